// The data communication form's runs: the process start with the checks
// before each kind, the slot-list preparation, the cash-book kinds, the
// comparison with a server row, the company database of the form and the
// operator group's data list.
#include "comm/data_tusin.h"

#include "comm/data_tusin_package.h"
#include "comm/off_window.h"
#include "comm/tusin_dialogs.h"
#include "comm/tusin_messages.h"
#include "db/accreg.h"
#include "db/common/date_styles.h"
#include "db/common/string_utils.h"
#include "db/common/utils.h"
#include "db/data_module.h"
#include "db/fb_error_handler.h"
#include "platform/dialogs.h"
#include "ui/xplbutton.h"

#include <QApplication>
#include <QCheckBox>
#include <QTableWidget>

#include <cxxabi.h>
#include <memory>
#include <typeinfo>

namespace {

using platform::MsgType;
using tusin::MsgKind;

MsgType TypeOf(MsgKind k)
{
    switch (k) {
    case MsgKind::Warning: return MsgType::Warning;
    case MsgKind::Information: return MsgType::Information;
    case MsgKind::Error: return MsgType::Error;
    case MsgKind::Confirmation: return MsgType::Confirmation;
    }
    // Reached only by a kind without a case above; it is then shown as a warning.
    return MsgType::Warning;
}

void Show(const tusin::Message& m) { platform::MessageDlg(m.Text, TypeOf(m.Kind), platform::mbOK); }

// The menu host's count of open processes besides the menu (0 without a host).
bool OtherProcessesOpen() { return MenuHostProc && MenuHostProc(10, "") > 0; }

// Gives the readable name of the exception's real class, not of the reference type: with GCC's
// naming, St13runtime_error becomes std::runtime_error. If demangling fails, the raw name is used.
std::string ClassName(const std::exception& e)
{
    int status = 0;
    // The demangler allocates its result with malloc, so the pointer must be released with free
    // and not with delete.
    std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(typeid(e).name(), nullptr, nullptr, &status),
                                                std::free);
    return status == 0 && name ? name.get() : typeid(e).name();
}

const bool kSendError = true;
const bool kReceiveError = false;
const char* const kServerInfoBox = "中継サーバー情報確認";
const char* const kCloudInfoBox = "クラウドシェア情報確認";

}  // namespace

void TfmDataTusin::ShowTransferError(bool send, const std::exception& e)
{
    ShowExceptionError(send ? "送信処理中にエラーになりました。\r\n" : "受信処理中にエラーになりました。\r\n", e);
}

void TfmDataTusin::ShowExceptionError(const std::string& head, const std::exception& e)
{
    // The operator sees the head line followed by, for example, "std::runtime_error error , with
    // message : " and the exception's own text.
    platform::MessageDlg(head + ClassName(e) + " error , with message : " + e.what(), MsgType::Error, platform::mbOK);
}

// Kinds below 20 work on the company data set that is open in the program, the others on the data
// set chosen in the form: kind 5 gives SystemDef.DataDir, kind 25 gives FDataPath. The own
// connection and the connect and disconnect routines follow this choice.
std::string TfmDataTusin::Folder() const { return FSyoriType < 20 ? SystemDef.DataDir : FDataPath; }

// ---- process start ----

int TfmDataTusin::Execute(bool modal)
{
    // Takes back one override cursor set before the call, so that the checks and dialogs below do
    // not run under a wait cursor.
    QApplication::restoreOverrideCursor();
    const int kind = FSyoriType;
    int result = -1;
    // A form started by name that ends without showing frees itself here.
    struct FreeUnshown {
        // Runs on every return below. A form left open by show() is visible and survives; after a
        // refusal or a closed modal list it is not. deleteLater frees it only from the event loop,
        // so it stays valid until this call is over.
        TfmDataTusin* form;
        ~FreeUnshown()
        {
            if (form->startedByName_ && !form->isVisible() && form->FSyoriType <= 24) form->deleteLater();
        }
    } freeUnshown{this};
    if (startedByName_ && kind <= 24) FKeepOnClose = false;

    if (const auto m = tusin::CloudReceiveRefusal(ConnectMode, AccInf.CLOUD_LINE, kind)) {
        Show(*m);
        return -1;
    }
    // The registry is read only while company data is connected; otherwise FCloudKind keeps its
    // value.
    if (tusinmsg::CompanyConnected()) FCloudKind = static_cast<int>(GetAccReg("通信設定", "クラウド区分", "整数", "0").AsInteger());
    FBackupFileName = tusin::BackupFileName(kind);
    // Set before the form can be shown; PrepareServerList takes it back when it starts on a
    // slot-list kind.
    FPrepareOnActivate = true;
    FOperationName = tusin::OperationName(EditionKind);

    // Kinds 1 and 2 sign on with WEB_HOLDER and PASWORD, while the cash-book kinds use
    // TusinHolder[1] and TusinPassword[1], checked in ExecuteCashBook.
    if (kind == 1 || kind == 2) {
        if (const auto m = tusin::MissingIdOrPassword(AccInf.WEB_HOLDER, AccInf.PASWORD)) {
            Show(*m);
            return -1;
        }
        // Without modal the call returns 0 at once while the form stays open. The check for other
        // processes is then left to PrepareServerList.
        if (!modal) {
            SetKindCaption();
            show();
            return 0;
        }
        if (!FIgnoreOtherProcesses && OtherProcessesOpen()) {
            tusinpkg::Warning(tusin::kOtherProcessesModalText);
            return -1;
        }
        return ShowModalSlotList();
    }
    result = ExecuteCashBook();
    return result;
}

int TfmDataTusin::ShowModalSlotList()
{
    if (!FInitOK) {
        platform::MessageDlg(InitFailedText(windowTitle()).toStdString(), MsgType::Error, platform::mbOK);
        return -1;
    }
    if (!tusinmsg::CompanyConnected()) FProcRireki = false;   // no company data: no history
    SetFormPosition(0, 0, 0, 0, 3);
    ApplySettings(true);
    SetKindCaption();
    // Reset before the dialog runs, so that the result tells only of this showing: 1 when the flag
    // was set meanwhile, 0 when the list was closed without it.
    FDone = false;
    exec();
    return FDone ? 1 : 0;
}

int TfmDataTusin::ExecuteCashBook()
{
    // Order matters here: the checks that need no server come first, then the history entry and
    // the in-use question, and only then the query to the relay server. The slot information read
    // there decides what the run may do.
    const int kind = FSyoriType;
    // Kind 7 is the only one here that goes on while other processes are open.
    if (kind != 7 && OtherProcessesOpen()) {
        tusinpkg::Warning(tusin::OtherProcessesText(FOperationName));
        return -1;
    }
    if (const auto m = tusin::MissingIdOrPassword(AccInf.TusinHolder[1], AccInf.TusinPassword[1])) {
        Show(*m);
        // Kind 6 reports missing sign-on data as 0, the same result as when nothing is waiting to
        // be received.
        return kind == 6 ? 0 : -1;
    }

    bool historyOpen = false;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Every way out: cursor, wait form, caption and the history entry.
    struct End {
        // Declared right after the cursor is set, so each return below undoes it. The history flag
        // is held by reference because it turns true only later; a return before that point closes
        // no entry.
        TfmDataTusin* form;
        bool& history;
        ~End()
        {
            QApplication::restoreOverrideCursor();
            form->FreeWaitForms();
            form->SetKindCaption();
            if (history) form->CloseHistoryEntry();
        }
    } end{this, historyOpen};

    if ((kind >= 3 && kind <= 5) || kind == 8) {
        if (HasApprovedJournals()) {
            tusinpkg::Warning(tusin::kApprovedJournalsText);
            return -1;
        }
    }
    // The sending kinds are 3, 5, 7 and 9. Both branches refuse unsuitable combined data, but only
    // a send looks for the updating cash book and asks for confirmation.
    if (kind == 3 || kind == 5 || kind == 7 || kind == 9) {
        if (const auto m = tusin::CombinedDataRefusal(kind, AccInf.GassanKubun)) {
            Show(*m);
            return -1;
        }
        // Not while the cash book updates itself (never a window of this program).
        if (FindWindowByName("", "現金出納帳バージョンアップ") != 0) return -1;
        if (!tusinmsg::Confirm("  \r\n中継サーバーにデータを送信します。\r\n ")) return -1;
    } else if (const auto m = tusin::CombinedDataRefusal(kind, AccInf.GassanKubun)) {
        Show(*m);
        return -1;
    }

    ShowWaitForm(kServerInfoBox);
    SetKindCaption();
    // Kinds 3 to 5 open a history entry with 0, which CloseHistoryEntry completes with 1. The flag
    // is set after the call, so an entry whose opening threw is not closed.
    if (kind >= 3 && kind <= 5 && tusinmsg::CompanyConnected()) {
        PutProcRirekiInfo(0);
        historyOpen = true;
    }
    // A "no" to the question leaves after the history entry was opened; End still completes that
    // entry.
    if (DataInUse(SystemDef.DataDir) && !tusinmsg::Confirm(tusin::InUseQuestion(windowTitle().toStdString()))) return -1;
    WaitStep(kServerInfoBox);
    // GetServerInfo has shown its own message where it had one, so only the 0 is passed on.
    if (!GetServerInfo()) return 0;
    FreeWaitForms();
    FFullData = false;
    switch (kind) {
    case 3:
    case 7:
    case 9: return RunCashBookSend();
    case 5: return RunMasterSend();
    case 4:
    case 6:
    case 10: return RunCashBookReceive();
    // The list works by itself as a modal dialog; whether something was done in it is not passed
    // on.
    case 8: ShowModalSlotList(); return -1;
    default: return -1;
    }
}

int TfmDataTusin::RunCashBookSend()
{
    // Refuses while full data waits on the server, then asks about differences if the target slot
    // is taken, then sends.
    const int kind = FSyoriType;
    if (tusin::FullDataBlocksSend(AccInf, FServerInfo)) {
        tusinpkg::Warning(tusin::Framed("中継サーバーに未受信の全データが存在しますので送信できません。"));
        return -1;
    }
    // The row is the slot less one and must agree with CashBookSendSlot: kind 3 goes to slot 2, so
    // row 1 is compared, while kinds 7 and 9 go to slot 1, row 0.
    const int row = kind == 3 ? 1 : 0;
    // An empty slot has nothing to compare. Of the answers only -1 stops the send; 1 (accepted)
    // and 2 (no difference) go on.
    if (!FServerInfo.Slots[static_cast<std::size_t>(row)].DataName.empty() && CompareWithServer(row) == -1) return -1;
    try {
        // Kind 7 ends without the closing message.
        if (SendCashBookData() && kind != 7) tusinmsg::Inform("　\r\n送信処理が終了しました。\r\n　");
    } catch (const std::exception& e) {
        ShowTransferError(kSendError, e);
    }
    // 1 says that the send was run, not that it succeeded.
    return 1;
}

int TfmDataTusin::RunMasterSend()
{
    const auto& rows = FServerInfo.Slots;
    // The three slots are judged in turn: cash-book data waiting in row 0 blocks the send, a
    // master for another period in row 2 needs the operator's consent, and data in row 1 is
    // deleted after a question.
    if (!rows[0].DataName.empty()) {
        tusinpkg::Warning(tusin::Framed("受信処理を行ってから、マスター送信して下さい。"));
        return -1;
    }
    // The comparison opens only when the start of the period on the server differs from the own
    // one; a master for the same period is replaced without a question. Here only 1 goes on,
    // whereas the cash-book send also accepts 2.
    if (!rows[2].DataName.empty() && tusin::ServerDate(rows[2].KishuText) != tusin::DateText(AccInf.KISHU) &&
        CompareWithServer(2) != 1)
        return -1;
    if (!rows[1].DataName.empty()) {
        if (!tusinmsg::Confirm("中継サーバーに現金出納帳データが存在します。\r\nこのままマスター送信をすると、削除されます。続行しますか？"))
            return -1;
        // Row 1 is slot 2, the one a kind 3 send fills. Outside kind 8 the delete leaves the grid
        // alone and shows no success message.
        DeleteCashBookData(1);
    }
    try {
        if (SendCashBookData() && FSyoriType != 7) tusinmsg::Inform("　\r\n送信処理が終了しました。\r\n ");
    } catch (const std::exception& e) {
        ShowTransferError(kSendError, e);
    }
    return 1;
}

int TfmDataTusin::RunCashBookReceive()
{
    const int kind = FSyoriType;
    const auto& rows = FServerInfo.Slots;
    // These two kinds look for data from another installation and prefer row 2, the full data,
    // over row 1. If both are filled, row 2 is received and row 1 stays on the server.
    if (kind == 6 || kind == 10) {
        if (!rows[2].DataName.empty())
            FCashSlot = 2;
        else if (!rows[1].DataName.empty())
            FCashSlot = 1;
        else {
            // Kind 6 finds nothing silently; kind 10 tells the operator.
            if (kind == 10) tusinmsg::Inform(tusin::kNoReceiveDataText);
            return 0;
        }
    } else {
        // The remaining kind, 4, takes only a client's cash book from row 0.
        FCashSlot = 0;
        if (rows[0].DataName.empty()) {
            tusinmsg::Inform(tusin::kNoReceiveDataText);
            return 0;
        }
    }
    // Full data replaces the accounting data in MergeReceivedCashBook, while rows 0 and 1 are
    // merged into it.
    FFullData = FCashSlot == 2;
    int result = -1;
    const tusin::ReceiveCheck check =
        tusin::CheckCashBookReceive(AccInf, rows[static_cast<std::size_t>(FCashSlot)], FCashSlot, kind);
    switch (check.Result) {
    case tusin::ReceiveCheck::WrongPassword: tusinpkg::Warning(tusin::kWrongPasswordText); return result;
    // The comparison is shown for information only; whatever the operator answers, the receive
    // does not start.
    case tusin::ReceiveCheck::Refuse: AskHikaku(check.Layout); return result;
    case tusin::ReceiveCheck::AskName:
        if (!AskHikaku(check.Layout)) return result;
        // Once the operator has accepted a differing name, a receive of kind 4 or 10 that fails
        // later returns 1 instead of -1.
        result = 1;
        break;
    case tusin::ReceiveCheck::Pass: break;
    }
    // Kind 6 starts without this question.
    if ((kind == 4 || kind == 10) && !tusinmsg::Confirm(tusin::Framed("これよりデータを受信します。"))) return 0;
    try {
        // MergeReceivedCashBook sets this flag when the loader has already shown its report. It is
        // cleared first so that an earlier run cannot suppress the general message below.
        FLoaderFailed = false;
        if (ReceiveCashBookData(FCashSlot)) {
            // The package is deleted on the server only after the merge succeeded. After a failure
            // it stays there and can be received again.
            DeleteCashBookData(FCashSlot);
            // 2 tells the caller that full data replaced the accounting data, 1 that data was
            // merged.
            return FCashSlot == 2 ? 2 : 1;
        }
        if (!FLoaderFailed)
            platform::MessageDlg(tusin::Framed("受信処理が正常に終了していません。"), MsgType::Error, platform::mbOK);
        if (kind == 6) return 0;
    } catch (const std::exception& e) {
        ShowTransferError(kReceiveError, e);
    }
    return result;
}

// ---- comparison ----

int TfmDataTusin::CompareWithServer(int row)
{
    // Gives 2 without a difference, 1 when the operator accepts the differences and -1 when not. A
    // row outside the slots makes at() throw.
    const RelaySlotInfo& slot = FServerInfo.Slots.at(static_cast<std::size_t>(row));
    const tusin::Differences d = tusin::Compare(AccInf, slot);
    if (!d.Any()) return 2;
    // If the password alone differs, a plain question is enough; a differing name or period opens
    // the full comparison.
    if (d.Password && !d.Name && !d.Period) return tusinmsg::Confirm(tusin::kOnlyPasswordQuestion) ? 1 : -1;
    return AskHikaku(tusin::SendComparison(AccInf, slot, d, SystemDef.UseWareki != 0)) ? 1 : -1;
}

bool TfmDataTusin::AskHikaku(const tusin::HikakuLayout& layout)
{
    TfmHikakuMess2 form;
    form.ApplyLayout(layout);
    form.exec();
    // The answer is read from HikakuAnswer after the dialog has closed, not from the result of
    // exec.
    return HikakuAnswer;
}

// ---- slot-list preparation ----

int TfmDataTusin::PrepareServerList()
{
    const int kind = FSyoriType;
    if (!tusin::IsSlotListKind(kind)) return 0;
    // Cleared before any dialog opens here, because closing a dialog activates the form again.
    FPrepareOnActivate = false;
    QApplication::restoreOverrideCursor();
    FBackupFileName = tusin::BackupFileName(kind);
    if (OtherProcessesOpen()) {
        tusinpkg::Warning(tusin::OtherProcessesText(FOperationName));
        return -1;
    }
    const bool cloud = kind == 25 || kind == 26;
    const char* third = cloud ? kCloudInfoBox : kServerInfoBox;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // From here on every way out fills the grid, also after a refusal or a failed query. The grid
    // then shows what FServerInfo holds, since a failed query leaves the earlier information in
    // place.
    struct End {
        TfmDataTusin* form;
        ~End()
        {
            form->FreeWaitForms();
            QApplication::restoreOverrideCursor();
            form->FillSlotGrid();
        }
    } end{this};
    ShowWaitForm(third);
    if (kind == 1 || kind == 2) SetKindCaption();
    // A data set chosen in the form is refused outright while in use. For the company data the
    // operator may decide, and a "no" switches off both action buttons while the list stays open.
    if (kind > 20) {
        if (DataInUse(FDataPath)) {
            tusinpkg::Warning("このデータは他のオペレータが使用中です。 ");
            return -1;
        }
    } else if (DataInUse(SystemDef.DataDir) && !tusinmsg::Confirm(tusin::InUseQuestion(windowTitle().toStdString()))) {
        F12()->setEnabled(false);
        F5()->setEnabled(false);
        return -1;
    }
    WaitStep(third);
    return GetServerInfo() ? -1 : 0;
}

// ---- wait form ----

void TfmDataTusin::ShowWaitForm(const char* thirdBox)
{
    FreeWaitForms();
    WaitMessOwner = this;
    waitMess_ = std::make_unique<TfmWaitMess>();
    waitMess_->resize(435, 194);
    // The preparation has only two steps, shown in boxes 2 and 3, so the other boxes are hidden.
    waitMess_->Box(1)->hide();
    waitMess_->Box(4)->hide();
    waitMess_->Box(5)->hide();
    waitMess_->SetStep(2, QStringLiteral("認証チェック"), StepState::Running);
    waitMess_->SetStep(3, QString::fromUtf8(thirdBox), StepState::Pending);
    waitMess_->show();
    StepPause();
}

void TfmDataTusin::WaitStep(const char* thirdBox)
{
    // Does nothing without a wait form, so a caller need not know whether one is shown.
    if (!waitMess_) return;
    waitMess_->SetStep(2, QStringLiteral("認証チェック"), StepState::Done);
    waitMess_->SetStep(3, QString::fromUtf8(thirdBox), StepState::Running);
    StepPause();
}

void TfmDataTusin::FreeWaitForms()
{
    // Resetting an empty pointer does nothing, so the routines can free the forms early and the
    // guards may call this again on the way out.
    waitMess_.reset();
    waitMess2_.reset();
}

void TfmDataTusin::StepPause() const
{
    // The steps stay readable for a moment; no input is taken meanwhile, but the windows repaint.
    if (waitMess_) waitMess_->repaint();
    tusinwork::PauseKeepingWindow(FStepPause);
}

// ---- company data ----

bool TfmDataTusin::DataInUse(const std::string& folder)
{
    // Without a data module or a folder the answer is "not in use", and the connection is not
    // asked.
    return DM && !folder.empty() && DM->AccDatInConnection(1, SystemDef.HostName, 0, folder);
}

bool TfmDataTusin::ConnectCompanyData(bool defaultResult)
{
    // defaultResult counts only when the data is already connected. Otherwise the result comes
    // from the attempt: true after the connect, the summary and the facility check have all
    // succeeded.
    if (!DM) return false;
    bool result = defaultResult;
    if (!DM->IBDatabaseDAT.Connected()) {
        result = false;
        // The in-use mark reads the summary, journal counts included.
        if (tusinwork::OffWindow([this] { return DM->fnAccDatConnected(SystemDef.HostName, Folder(), 1); })) {
            if (!DM->fnGetAccInfo()) {
                tusinpkg::Warning(tusinmsg::kConnectFailed);
            } else if (!DM->fnGetExistsOpeDefSisetu()) {
                // The connection itself stands at this point; the flag marks it to be ended on
                // closing, and the caller gets false without a message.
                FDisconnectOnClose = true;
            } else {
                result = true;
            }
        } else {
            tusinpkg::Warning(tusinmsg::kConnectFailed);
        }
    }
    // The reads above may have left a transaction open on the shared connection; it is ended on
    // success and on failure.
    if (DM->IBTransactionDEF.InTransaction()) DM->IBTransactionDEF.Commit();
    return result;
}

bool TfmDataTusin::DisconnectCompanyData()
{
    if (!DM) return true;
    try {
        // Data that is already disconnected counts as success, but reconnectOnClose_ is set only
        // when this call ended the connection. FormCloseQuery then connects only what was
        // disconnected here.
        if (DM->IBDatabaseDAT.Connected()) {
            // The release mark's flush waits for the disk after a large backup.
            const std::string folder = Folder();
            tusinwork::RunOffWindow([&] { DM->fnAccDatDisconnect(folder, 1, 0); });
            reconnectOnClose_ = true;
        }
        if (DM->IBTransactionDEF.InTransaction()) DM->IBTransactionDEF.Commit();
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

void TfmDataTusin::CloseHistoryEntry()
{
    if (!tusinmsg::CompanyConnected()) return;
    // Joins a transaction that is already running and leaves its end to whoever started it; only a
    // transaction started here is committed or rolled back here.
    const bool started = !IBTransactionDAT.InTransaction();
    try {
        if (started) IBTransactionDAT.StartTransaction();
        PutProcRirekiInfo(1);
        if (started && IBTransactionDAT.InTransaction()) IBTransactionDAT.Commit();
    } catch (const std::exception&) {
        // The exception must stop here: ExecuteCashBook calls this from a destructor, and an
        // exception leaving a destructor ends the program.
        if (started && IBTransactionDAT.InTransaction()) IBTransactionDAT.Rollback();
    }
}

int TfmDataTusin::GetDataListRecord()
{
    // The list is emptied first, so without a connection the caller finds an empty list and a
    // count of 0, not the rows of an earlier call.
    FDataList.clear();
    if (!DM || !DM->IBDatabaseDEF.Connected()) return 0;
    platform::fb::Transaction& tr = DM->IBTransactionDEF;
    const bool started = !tr.InTransaction();
    try {
        if (started) tr.StartTransaction();
        platform::fb::Query q(&DM->IBDatabaseDEF, &tr);
        q.SQL.Add("SELECT REC,ENTTEXT,SHOUGOU,PASNAME,NETDRIVE,DATATYPE,CODETYPE,NENDO,KISHU,KIMATU,DATALOCK,"
                  "KYOYULOCK,TANTOU,VER_MAJOR,VER_MINOR1,VER_MINOR2,VER_TEXT FROM DATALIST");
        q.SQL.Add("WHERE (GROUPID=:GROUPID)");
        q.SQL.Add("ORDER BY REC");
        q.ParamByName("GROUPID").SetInteger(SystemDef.GroupId);
        q.ExecQuery();
        while (!q.Eof()) {
            TDataSentakuRec r;
            r.REC = q.FieldByName("REC").AsInteger();
            // The query does not select GROUPID; its filter already fixes the value, so each
            // record takes it from there.
            r.GROUPID = SystemDef.GroupId;
            r.ENTTEXT = q.FieldByName("ENTTEXT").AsString();
            r.SHOUGOU = q.FieldByName("SHOUGOU").AsString();
            r.NENDO = q.FieldByName("NENDO").AsInteger();
            r.KISHU = q.FieldByName("KISHU").AsDateTime();
            r.KIMATU = q.FieldByName("KIMATU").AsDateTime();
            r.KikanText = tusin::DateText(r.KISHU) + " ～ " + tusin::DateText(r.KIMATU);
            r.NETDRIVE = q.FieldByName("NETDRIVE").AsInteger();
            r.PASNAME = q.FieldByName("PASNAME").AsString();   // "/" separators on this system
            r.TANTOU = q.FieldByName("TANTOU").AsInteger();
            r.DATATYPE = q.FieldByName("DATATYPE").AsInteger();
            r.CODETYPE = q.FieldByName("CODETYPE").AsInteger();
            r.DATALOCK = q.FieldByName("DATALOCK").AsInteger();
            r.KYOYULOCK = q.FieldByName("KYOYULOCK").AsInteger();
            r.VER_MAJOR = q.FieldByName("VER_MAJOR").AsInteger();
            r.VER_MINOR1 = q.FieldByName("VER_MINOR1").AsInteger();
            r.VER_MINOR2 = q.FieldByName("VER_MINOR2").AsInteger();
            r.VER_TEXT = q.FieldByName("VER_TEXT").AsString();
            FDataList.push_back(std::move(r));
            q.Next();
        }
        q.Close();
        // The transaction stays open for the caller to end.
    } catch (const EIBError& e) {
        HandleFbAccessError(e, "TDataSentakuBox.GetDataListRecord", "データリストの取得に失敗しました。", true);
        // Only a transaction started here is ended before the error goes on to the caller. Rows
        // read up to then remain in FDataList.
        if (started && tr.InTransaction()) tr.Commit();
        throw;
    }
    return static_cast<int>(FDataList.size());
}

// ---- closing ----

void TfmDataTusin::FormCloseQuery()
{
    // reconnectOnClose_ comes from DisconnectCompanyData. If the data has been connected again
    // meanwhile, there is nothing to restore.
    if (DM && reconnectOnClose_ && !DM->IBDatabaseDAT.Connected()) {
        // A receive left the data disconnected: connect it again.
        reconnectOnClose_ = false;
        if (!ConnectCompanyData(true)) {
            // If the reconnect fails, the program must not go on pointing to a data set that is
            // not open, so the folder is cleared.
            SystemDef.DataDir.clear();
        } else if (HostStatusTextProc || HostStatusRefreshProc) {
            const std::string period = tusin::DateText(AccInf.KISHU) + " ～ " + tusin::DateText(AccInf.KIMATU);
            // The host gets two texts, number 0 with the company name and number 1 with the
            // facility, both with the period. The refresh comes last, when both are set.
            CallHostStatusTextProc(0, AccInf.SHOUGOU, AccInf.SITEN, period);
            std::string facility;
            DM->GetOpeDefSisetu(facility);
            CallHostStatusTextProc(1, facility, AccInf.SITEN, period);
            CallHostStatusRefreshProc(0, 1);
        }
    }
    // Ends a transaction left open by the reads, such as the one GetDataListRecord leaves to its
    // caller.
    if (DM && DM->IBTransactionDEF.InTransaction()) DM->IBTransactionDEF.Commit();
}
