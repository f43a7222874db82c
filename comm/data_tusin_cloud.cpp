// The data communication form's relay-server requests (server information,
// share flag, completion of a check-out) and the small routines it runs on
// its own connection to the data set: approved journals, the combined-data
// kind kept across a receive, and the cloud-share fields of ACCDEF1.
#include "comm/data_tusin.h"

#include "comm/data_tusin_package.h"
#include "comm/off_window.h"
#include "comm/relay/relay_client.h"
#include "comm/tusin_messages.h"
#include "db/common/accrecord.h"
#include "db/fb_error_handler.h"
#include "platform/dialogs.h"
#include "ui/xplbutton.h"


namespace {

using platform::fb::EIBError;
using platform::fb::Query;

const char* const kBasicInfoFailed = "基本情報の取得に失敗しました。\r";
const char* const kCloudFailed = "クラウドシェア";

// Data later than 11.0.0.
bool LaterThan1100(const TfmDataTusin::CloudVersion& v)
{
    // Compared part by part: 11.0.0 itself fails all three conditions, 11.0.1 passes by the third,
    // 11.1.0 by the second and 12.0.0 by the first, while 10.9.9 fails because its major number is
    // below 11.
    return v.Major > 11 || (v.Major > 10 && v.Minor > 0) || (v.Major > 10 && v.Minor == 0 && v.Revision > 0);
}

// A statement error of the routines: database errors through the shared
// handler (reconnection allowed), others with their text.
void ReportStatementError(const std::exception& e, const char* tag, const char* message)
{
    if (const auto* fb = dynamic_cast<const EIBError*>(&e))
        HandleFbAccessError(*fb, tag, message, true);
    else
        ShowErrorDetail(message, e.what(), platform::MsgType::Error);
}

}  // namespace

// ---- relay server ----

bool TfmDataTusin::GetServerInfo()
{
    // The kind chooses the request: 1 and 2 ask for the data-set slots, the listed cloud kinds for
    // the share areas, and the remaining kinds for the cash-book slots. The answer lands in
    // FServerInfo, which the send, receive and delete routines read afterwards.
    const int kind = FSyoriType;
    relay::Request request;
    const bool dataSetKind = kind == 1 || kind == 2;
    const bool cloudKind = kind == 20 || kind == 21 || kind == 22 || kind == 25 || kind == 26;
    if (dataSetKind)
        request = relay::SlotInfoRequest(AccInf, EditionKind);
    else if (cloudKind)   // the further editions ask 1723 whoever started the operation
        request = relay::CloudAreaInfoRequest(AccInf, EditionKind,
                                              FExternalCaller && EditionKind != 1 && EditionKind != 2);
    else
        request = relay::CashBookSlotInfoRequest(AccInf);
    // The worker fills a copy; the form's information changes only on success.
    RelayServerInfo info = FServerInfo;
    const relay::Outcome out = tusinpkg::RelayExchange(
        [&](const relay::Client& c) { return c.ServerInfo(request, kind, info); }, relay::Use::ServerInfo);
    if (out.Ok) {
        FServerInfo = info;
        return true;
    }
    // A failure to connect or to read the answer, also after its status line:
    // stale slot information must not start a delete or a transfer.
    const bool refused = !out.Status.empty() && out.Status != relay::kStatusOk;
    // Refused means that the server answered with a status other than OK; then the buttons stay as
    // they are. With an empty status, or an OK status followed by an unreadable answer, both
    // buttons go off.
    if (!refused) {
        F5()->setEnabled(false);
        F12()->setEnabled(false);
    }
    // An outcome without a message fails silently, and the caller learns of it only through the
    // false.
    if (!out.Message.empty()) tusinpkg::NetFailure(out.Message);
    return false;
}

// Only the relay server is told. FServerInfo is not touched here, so its ShareState keeps the old
// value until GetServerInfo succeeds again.
bool TfmDataTusin::SetCloudShareFlag(int area, int flag)
{
    const relay::Request request = relay::SetShareFlagRequest(AccInf, area, flag);
    const relay::Outcome out = tusinpkg::RelayExchange(
        [&](const relay::Client& c) { return c.Status(request, relay::Use::ShareFlag); }, relay::Use::ShareFlag);
    if (out.Ok) return true;
    if (!out.Message.empty()) tusinpkg::NetFailure(out.Message);
    return false;
}

// Two steps in a fixed order: the relay server records that the area was taken, then the server's
// time goes into the local data set. The local time is written only after the relay accepted, so a
// false can also mean that the relay step is done and the local write failed.
bool TfmDataTusin::CompleteCloudUse()
{
    const relay::Request request = relay::CloudAreaTakenRequest(AccInf, AccInf.CLOUD_LINE);
    const relay::Outcome out = tusinpkg::RelayExchange(
        [&](const relay::Client& c) { return c.Stamped(request, relay::Use::CheckOutComplete); },
        relay::Use::CheckOutComplete);
    // The time is taken over before the outcome is judged, so a failed exchange can still update
    // FServerTime. Without a time in the answer the earlier value stays.
    if (out.HasServerTime) FServerTime = out.ServerTime;
    if (!out.Ok) {
        if (!out.Message.empty()) tusinpkg::NetFailure(out.Message);
        return false;
    }
    if (!WriteCloudTime(FServerTime)) {
        platform::MessageDlg("ローカルデータの最終更新日付更新エラー", platform::MsgType::Error, platform::mbOK);
        return false;
    }
    return true;
}

std::string TfmDataTusin::VersionLabel(int major, int minor) { return tusin::VersionLabel(major, minor); }

// ---- the form's own connection ----

std::exception_ptr TfmDataTusin::OpenOwnConnection()
{
    // A connection left over from an earlier run is committed and closed first, because the
    // properties below are set anew for the current folder.
    CloseOwnConnection();
    const std::string file = Folder() + "/" + AccDataFile;
    // Unlike the data module, a host of 127.0.0.1 is addressed through the server here.
    ownDat_.DatabaseName = ConnectMode != 0 && !SystemDef.HostName.empty() ? SystemDef.HostName + ":" + file : file;
    ownDat_.SQLDialect = 3;
    ownDat_.Params = {"user_name=" + SystemDef.DbUser, "password=" + SystemDef.DbPassword, "lc_ctype=SJIS_0208"};
    try {
        ownDat_.Open();
    } catch (const std::exception&) {
        // The failure is handed back instead of shown, since OwnStatement calls this off the
        // window thread, where no dialog may open.
        return std::current_exception();
    }
    return nullptr;
}

void TfmDataTusin::ReportOwnConnectFailure(const std::exception_ptr& failure)
{
    // Rethrowing recovers the concrete type of the stored exception. The handler for database
    // errors must stand before the general one, which would otherwise catch them too. Unlike a
    // statement error, a failed connect is passed on with reconnection switched off.
    try {
        std::rethrow_exception(failure);
    } catch (const EIBError& e) {
        HandleFbAccessError(e, "Bunsan DatConnected", tusinmsg::kOwnConnectFailed, false);
    } catch (const std::exception& e) {
        ShowErrorDetail(tusinmsg::kOwnConnectFailed, e.what(), platform::MsgType::Error);
    }
}

void TfmDataTusin::CloseOwnConnection()
{
    // Ends the work of OwnStatement: a transaction still open is committed here, which is why the
    // statement bodies contain no commit of their own.
    if (!ownDat_.Connected()) return;
    try {
        if (IBTransaction1.InTransaction()) IBTransaction1.Commit();
        ownDat_.Close();
    } catch (const std::exception&) {
        ownDat_.ForceClose();
    }
}

// Runs in the caller's query and transaction, and closes the query again so that the caller can
// load its next statement into it. Without a row for REC 1 the version stays as CloudVersion
// constructs it.
TfmDataTusin::CloudVersion TfmDataTusin::ReadOwnVersion(Query& q)
{
    q.SQL.Clear();
    q.SQL.Add("SELECT * FROM ACCVERSION");
    q.SQL.Add("WHERE REC=:REC");
    q.ParamByName("REC").SetInteger(1);
    q.ExecQuery();
    CloudVersion v;
    if (!q.Eof()) {
        v.Major = q.FieldByName("MAJOR").AsInteger();
        v.Minor = q.FieldByName("MINOR1").AsInteger();
        v.Revision = q.FieldByName("MINOR2").AsInteger();
    }
    q.Close();
    return v;
}

// The common frame of the routines below: open, start a transaction, run the body, commit and
// close. The body runs off the window thread and must not touch widgets; it hands results back
// through captured variables, read once the run is over. The result is false when the transaction
// start or the body threw.
bool TfmDataTusin::OwnStatement(const char* tag, const char* message, bool rollbackOnError,
                                const std::function<void(Query&)>& body)
{
    // The open, the statements and the commit wait for the database (on a
    // server, for the server): off the window thread. Their failures are
    // reported here afterwards, in their order.
    std::exception_ptr openFailure, failure, rollbackFailure;
    tusinwork::RunOffWindow([&] {
        // A failed open does not end the run. If the steps below then throw as well, that is kept
        // as a second failure and reported after the first.
        openFailure = OpenOwnConnection();
        try {
            if (!IBTransaction1.InTransaction()) IBTransaction1.StartTransaction();
            // The query lives inside the try block, so it is destroyed before the rollback and the
            // close.
            Query q(&ownDat_, &IBTransaction1);
            body(q);
        } catch (const std::exception&) {
            failure = std::current_exception();
            try {
                // With rollbackOnError a half-done change is discarded. Without it, whatever ran
                // before the error is committed by CloseOwnConnection.
                if (rollbackOnError && IBTransaction1.InTransaction()) IBTransaction1.Rollback();
            } catch (...) {
                rollbackFailure = std::current_exception();
                // This way out skips the close; the next OpenOwnConnection closes the connection
                // before it opens again.
                return;
            }
        }
        CloseOwnConnection();   // commits what is still open
    });
    if (openFailure) ReportOwnConnectFailure(openFailure);
    if (failure) {
        try {
            std::rethrow_exception(failure);
        } catch (const std::exception& e) {
            ReportStatementError(e, tag, message);
        }
    }
    // A failed rollback reaches the caller as an exception, after the statement error has been
    // shown, so these routines can throw despite their bool result.
    if (rollbackFailure) std::rethrow_exception(rollbackFailure);
    return !failure;
}

bool TfmDataTusin::HasApprovedJournals()
{
    if (Folder().empty()) return false;   // no data set: nothing to check
    bool found = false;
    // A journal counts as approved when its SHONIN_OPCODE is not 0. One such row is enough for
    // ExecuteCashBook to turn down kinds 3, 4, 5 and 8.
    OwnStatement("SIWAKE_VIEW", kBasicInfoFailed, false, [&](Query& q) {
        q.SQL.Add("SELECT COUNT(*) ");
        q.SQL.Add("FROM SIWAKE_VIEW WHERE (SHONIN_OPCODE <> 0) ");
        q.ExecQuery();
        found = !q.Eof() && q.Fields(0).AsInteger() > 0;
        q.Close();
    });
    return found;
}

// Counterpart of WriteGassanKubun: the two values are held in the form while a receive replaces
// the data. The result is true even after an error, which OwnStatement has then shown.
bool TfmDataTusin::ReadGassanKubun()
{
    OwnStatement("ACCREG", kBasicInfoFailed, false, [&](Query& q) {
        const auto read = [&q](const char* code) {
            q.SQL.Clear();
            q.SQL.Add("SELECT * FROM ACCREG");
            q.SQL.Add("WHERE AGROUP=:AGROUP and ACODE=:ACODE");
            q.ParamByName("AGROUP").SetString("基本設定");
            q.ParamByName("ACODE").SetString(code);
            q.ExecQuery();
            // A missing entry reads as an empty text, the same as an entry whose text is empty.
            std::string text = q.Eof() ? std::string() : q.FieldByName("ATEXT").AsString();
            q.Close();
            return text;
        };
        FGassanKubun = read("合算データ区分");
        FGassanCount = read("合算データ数");
    });
    return true;
}

bool TfmDataTusin::WriteGassanKubun()
{
    // Updates only: where the data set has no such entry, no row matches and nothing is stored.
    // Both updates share one transaction, but rollbackOnError is false, so a first update is kept
    // when the second one fails.
    OwnStatement("ACCREG", kBasicInfoFailed, false, [&](Query& q) {
        const auto write = [&q](const char* code, const std::string& text) {
            q.SQL.Clear();
            q.SQL.Add("UPDATE ACCREG SET ATEXT=:ATEXT");
            q.SQL.Add("WHERE (AGROUP=:AGROUP) AND (ACODE=:ACODE)");
            q.ParamByName("ATEXT").SetString(text);
            q.ParamByName("AGROUP").SetString("基本設定");
            q.ParamByName("ACODE").SetString(code);
            q.ExecQuery();
            q.Close();
        };
        write("合算データ区分", FGassanKubun);
        write("合算データ数", FGassanCount);
    });
    return true;
}

bool TfmDataTusin::ClearCloudLine(bool readVersionOnly)
{
    // With readVersionOnly the data set is left unchanged and only FCloudVersion is filled.
    // Otherwise CLOUD_LINE is set to 0.
    return OwnStatement("Cloud_Crear", kCloudFailed, true, [&](Query& q) {
        const CloudVersion v = ReadOwnVersion(q);
        if (readVersionOnly) {
            FCloudVersion = v;
        } else if (LaterThan1100(v)) {
            // The query still holds the version statement, so its text is cleared first. Data of
            // 11.0.0 or earlier skips this branch, and the call still counts as a success.
            q.SQL.Clear();
            // The second condition leaves a row alone that already holds 0, so no needless record
            // version is written. The parameter appears twice but is set once by name.
            q.SQL.Add("UPDATE ACCDEF1 SET CLOUD_LINE=:CLOUD_LINE WHERE (REC=:REC) and (CLOUD_LINE<>:CLOUD_LINE) ");
            q.ParamByName("REC").SetInteger(1);
            q.ParamByName("CLOUD_LINE").SetInteger(0);
            q.ExecQuery();
            q.Close();
        }
    });
}

bool TfmDataTusin::WriteCloudTime(TDateTime time)
{
    return OwnStatement("Cloud_Time", kCloudFailed, true, [&](Query& q) {
        // Leaving the body early is not an error: for data of 11.0.0 or earlier nothing is written
        // and the result is true, so CompleteCloudUse succeeds there as well.
        if (!LaterThan1100(ReadOwnVersion(q))) return;
        q.SQL.Clear();
        q.SQL.Add("UPDATE ACCDEF1 SET CLOUD_TIME=:CLOUD_TIME WHERE REC=:REC ");
        q.ParamByName("CLOUD_TIME").SetDateTime(time);
        q.ParamByName("REC").SetInteger(1);
        q.ExecQuery();
        q.Close();
    });
}
