/*
 * Runs one backup, restore, copy or rebuild of a database on a worker thread and leaves the
 * outcome in Ok, Failed and the Err fields. Execute picks the work by Job; a backup or restore may
 * first pass the personal-number check, whose MyNumberAnswer steers the later logging. The
 * database work goes through DM, either directly or by way of a server work file and the FILETRANS
 * table. The functions at the end write, find and parse the information trailer that follows the
 * backup's own bytes. The job fields must be set before the thread is resumed.
 */
#include "db/backup_restore_thread.h"

#include "db/common/accrecord.h"
#include "db/common/appinfo.h"
#include "db/common/desktop_host.h"
#include "db/common/message_dialogs.h"
#include "db/common/utils.h"
#include "db/common/utils_files.h"
#include "db/db_helpers.h"
#include "db/fb_error_handler.h"
#include "db/mynumber_io.h"
#include "platform/durable_file.h"
#include "platform/system_error_text.h"
#include "platform/sjis.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <optional>
#include <vector>

namespace fs = std::filesystem;
using platform::fb::FbError;
using platform::fb::Query;
using platform::fb::TransactionScope;

namespace {

const char* const kNotOurData = "指定されたファイルはハルベクス財務用のデータではありません。";
const char* const kBackupStopped = "データベースの保存処理を中止しました。";
const char* const kRestoreStopped = "データベースの復元処理を中止しました。";
const char* const kThreadBackupFailed = "データベースの保存に失敗しました。";
const char* const kThreadRestoreFailed = "データベースの復元に失敗しました。";
const char* const kTransferFailed = "バックアップファイルの転送処理（hxfileman.fdb）に失敗しました。";
const char* const kInUse = "このデータは、他のオペレータが使用中のため復元処理を行うことが出来ません。";
const char* const kMyNumberTarget = "マイナンバー情報を管理しているデータへの復元はおこなえません。";
const char* const kCopyFailed = "マイナンバー情報を除いた作業用データを作成できませんでした。";

// A decimal number; nullopt when the text is not one.
std::optional<std::int32_t> ParseInt(const std::string& text)
{
    const std::string t = dbhelp::TrimControls(text);
    // Steps over one sign; a sign with no digit after it is refused by the next line.
    std::size_t i = (!t.empty() && (t[0] == '-' || t[0] == '+')) ? 1 : 0;
    if (i >= t.size()) return std::nullopt;
    long long v = 0;
    for (; i < t.size(); ++i) {
        if (t[i] < '0' || t[i] > '9') return std::nullopt;
        v = v * 10 + (t[i] - '0');
        // Tested after each digit, so a long run of digits cannot overflow v. The sign is applied
        // later, so -2147483648 is refused as well.
        if (v > 2147483647LL) return std::nullopt;
    }
    return static_cast<std::int32_t>(t[0] == '-' ? -v : v);
}

// A decimal number; 0 when the text is not one.
std::int32_t ToInt(const std::string& text) { return ParseInt(text).value_or(0); }

void CloseFileMan()
{
    if (!DM->IBFileMan.Connected()) return;
    try {
        DM->IBFileMan.Close();
    } catch (const FbError&) {
        // A close that fails must not leave the connection open for the next job, so it is then
        // dropped by force.
        DM->IBFileMan.ForceClose();
    }
}

// Deletes the transfer row of key (it holds a whole backup).
void DeleteTransferRow(Query& q, const std::string& key)
{
    // The query may still be open on a SELECT of the same row when this is called.
    q.Close();
    q.SQL.Clear();
    q.SQL.Add("DELETE FROM FILETRANS");
    q.SQL.Add("WHERE CONTENT_ID=:CONTENT_ID");
    q.ParamByName("CONTENT_ID").SetString(key);
    q.ExecQuery();
}

// After a failed transfer: the row goes too, as far as the connection allows.
void DropTransferRow(Query& q, TransactionScope& scope, const std::string& key)
{
    // Errors are swallowed because the caller is already handling the failure that matters and
    // reports that one.
    try {
        DeleteTransferRow(q, key);
        scope.Commit();
    } catch (const std::exception&) {
    }
}

// The company connection as it was, given back at the end of the scope.
class KeepCompanyConnection {
public:
    // Takes copies of the name and parameters, so it must be constructed before anything points
    // IBDatabaseDAT at another database.
    KeepCompanyConnection()
        : was_(DM->IBDatabaseDAT.Connected()), name_(DM->IBDatabaseDAT.DatabaseName), params_(DM->IBDatabaseDAT.Params)
    {
    }
    ~KeepCompanyConnection()
    {
        platform::fb::Database& db = DM->IBDatabaseDAT;
        try {
            // A connection left on another database is closed first; the old one is reopened only
            // if it was open at the start. Nothing may escape, since an exception leaving a
            // destructor ends the program.
            if (db.Connected() && db.DatabaseName != name_) db.Close();
            if (was_ && !db.Connected()) {
                db.DatabaseName = name_;
                db.Params = params_;
                db.Open();
            }
        } catch (...) {
        }
    }
    KeepCompanyConnection(const KeepCompanyConnection&) = delete;
    KeepCompanyConnection& operator=(const KeepCompanyConnection&) = delete;

private:
    bool was_;
    std::string name_;
    std::vector<std::string> params_;
};

// True when the company database of the folder holds ＃USE 0 and neither
// ＃KEY nor ＃VALUE.
bool SettingsCleared(const std::string& host, const std::string& folder)
{
    if (!DM->fnAccDatConnected(host, folder, 0)) return false;
    bool cleared = false;
    try {
        TransactionScope scope(DM->IBTransactionDAT);
        Query q(&DM->IBDatabaseDAT, &DM->IBTransactionDAT);
        // Counts the rows that contradict a cleared state, so 0 means cleared. A ＃USE row with "0"
        // or " 0 " is not counted, one with "1" or NULL is, and a missing ＃USE row counts as
        // nothing.
        q.SQL.Add("SELECT COUNT(*) AS N FROM ACCREG");
        q.SQL.Add("WHERE AGROUP=:AGROUP AND (ACODE=:KEYCODE OR ACODE=:VALUECODE");
        q.SQL.Add("  OR (ACODE=:USECODE AND TRIM(COALESCE(ATEXT,'')) <> '0'))");
        q.ParamByName("AGROUP").SetString("基本設定");
        q.ParamByName("KEYCODE").SetString("＃KEY");
        q.ParamByName("VALUECODE").SetString("＃VALUE");
        q.ParamByName("USECODE").SetString("＃USE");
        q.ExecQuery();
        cleared = q.FieldByName("N").AsInteger() == 0;
        q.Close();
        scope.Commit();
    } catch (const std::exception&) {
        // When the query fails the state is unknown, and unknown is treated as not cleared so that
        // no backup is made from the copy.
        cleared = false;
    }
    DM->fnAccDatDisconnect(folder, 0, 0);
    return cleared;
}

}  // namespace

TBackupRestoreThread::TBackupRestoreThread(bool createSuspended)
{
    Caption = AppInfo.AppTitle;
    // A caller that sets Job and the paths after construction has to pass createSuspended, or the
    // thread may read them too early.
    if (!createSuspended) Resume();
}

// The thread works on this object's fields, so destruction waits until it has ended.
TBackupRestoreThread::~TBackupRestoreThread() { WaitFor(); }

std::string TBackupRestoreThread::ServerWorkFile()
{
    std::string name = AccWorkBackupFile;
    // The extension is replaced by the operator code: "work.fbk" with OpCode 12 becomes "work.12",
    // which keeps the files of different operators apart.
    const auto dot = name.find_last_of('.');
    if (dot != std::string::npos) name.erase(dot);
    return SystemDef.ServerTempDir + "/" + name + "." + std::to_string(SystemDef.OpCode);
}

// Each operator has one fixed key, so a transfer has to delete the old row before it inserts a new
// one.
std::string TBackupRestoreThread::TransferKey() { return "HXZ_" + std::to_string(SystemDef.OpCode); }

// A plain text comparison: any other spelling of this machine, "localhost" included, counts as
// remote and goes over TCP.
bool TBackupRestoreThread::RemoteHost() const { return !HostName.empty() && HostName != "127.0.0.1"; }

int TBackupRestoreThread::Protocol() const { return RemoteHost() ? TDM::kProtocolTcp : TDM::kProtocolLocal; }

// Only records the failure and does not throw, so the caller still has to return or skip the
// remaining steps.
void TBackupRestoreThread::Fail(const char* proc, const char* code, const std::string& message, const std::string& detail)
{
    Ok = false;
    Failed = true;
    ErrProc = proc;
    ErrCode = code;
    ErrMessage = message;
    ErrDetail = detail;
}

// ---- the thread body -------------------------------------------------------------

void TBackupRestoreThread::Execute()
{
    Ok = false;
    Failed = false;
    ErrProc.clear();
    ErrCode.clear();
    ErrMessage.clear();
    ErrDetail.clear();
    bool stopped = false;
    try {
        switch (Job) {
        case 0:
            if (MyNumberCheck) {
                // Data without personal numbers is neither asked about nor logged; only the value
                // 1 leads to the check.
                if (UseMyNumber == 0) MyNumberLog = false;
                if (UseMyNumber == 1) {
                    CheckMyNumber();
                    if (!Ok) {
                        stopped = true;
                        break;
                    }
                    // Ok carried the verdict of the check; it is cleared so that only the job
                    // itself can report success.
                    Ok = false;
                }
            }
            BackupDatabase();
            break;
        case 1:
            if (MyNumberCheck) {
                CheckMyNumber();
                if (!Ok) {
                    stopped = true;
                    break;
                }
                Ok = false;
            }
            RestoreDatabase();
            break;
        case 2: CopyDatabase(); break;
        case 3: RebuildDatabase(); break;
        default: break;
        }
        // A stopped check has already recorded its failure through Fail. An unknown Job leaves Ok
        // false and so ends as failed.
        if (!stopped) Failed = !Ok;
    } catch (...) {
        // No exception may leave the thread body. The Err fields keep whatever was recorded before
        // it, which may be nothing.
        Ok = false;
        Failed = true;
    }
    Terminate();
}

// ---- the personal-number check -----------------------------------------------------

void TBackupRestoreThread::CheckMyNumber()
{
    // 6 marks a backup that keeps the personal numbers and 7 a restore of a backup that has them;
    // with 0 BackupDatabase and RestoreDatabase skip their log steps.
    MyNumberAnswer = 0;
    Ok = true;
    if (Job == 0) {
        if (!MyNumberAsk) {
            MyNumberAnswer = 6;
            return;
        }
        // The questions on the window thread; the settings are read here
        // (a connection to the data set, on a server requests to its file routines).
        bool include = false;
        // The lambda writes to a local by reference, which works because Synchronize returns only
        // after the window thread has run it.
        platform::Synchronize([&] { include = AskMyNumberBackup(); });
        // Ok stays true here: leaving the numbers out is an answer, not a refusal, and
        // AskMyNumberBackup has set MyNumberClear for the job.
        if (!include) return;
        MyNumberAnswer = 6;
        TMyNumberIO io;
        io.ReadSettings(HostName, SourcePath, "", Caption);
        platform::Synchronize([&] { Ok = ConfirmMyNumberPassword(io.AdminPassword); });
        if (!Ok) Fail("BackupDatabase", "100", kBackupStopped, "");
    } else if (Job == 1) {
        // The target is only looked at: a refused restore leaves it as it was.
        TMyNumberIO io;
        io.PeekSettings(HostName, SourcePath);
        // UseMyNumber is the backup's own value, io.UseMyNumber that of the target. Target 1 with
        // backup 0 is refused, since the restore would replace managed data by data without it; 1
        // with 1 goes on with answer 7.
        if (io.UseMyNumber == 1 && UseMyNumber == 0) Fail("RestoreDatabase", "200", kMyNumberTarget, kRestoreStopped);
        if (UseMyNumber == 1) MyNumberAnswer = 7;
    }
}

// Shows dialogs, so it has to run on the window thread. An operator without MyNumberAdm is only
// told that the numbers are left out; for others any result but Yes has the same effect.
bool TBackupRestoreThread::AskMyNumberBackup()
{
    if (SystemDef.MyNumberAdm != 0) {
        TMessage2InfoRec m;
        InitMessage2Info(3, m);
        m.Buttons = MsgBtn(mbkYes) | MsgBtn(mbkNo);
        m.Lines[0].Text = "保存データにマイナンバー情報を含めますか？";
        if (ShowMessageBox2(m) == MsgButtonResult(mbkYes)) return true;
    } else {
        TMessage2InfoRec m;
        InitMessage2Info(2, m);
        m.Lines[0].Text = "保存データにマイナンバー情報は含まれません。";
        ShowMessageBox2(m);
    }
    MyNumberClear = true;
    return false;
}

// ---- backup ----------------------------------------------------------------------------

void TBackupRestoreThread::BackupDatabase()
{
    // The control database is tested first, so a path that contains both file names counts as
    // control and skips the personal-number steps.
    const bool control = dbhelp::Contains(SourcePath, AccDataDefFile);
    const bool company = !control && dbhelp::Contains(SourcePath, AccDataFile);
    if (!control && !company) {
        Fail("BackupDatabase", "101", kNotOurData, kBackupStopped);
        return;
    }
    // The log entry goes into the data set before the backup starts, so the backup contains the
    // entry about itself.
    if (company && MyNumberLog && MyNumberAnswer == 6) {
        TMyNumberIO io;
        TMyNumberLogRec rec;
        io.MakeLogRec(rec, 6, Caption);
        io.AddDataLog(rec, HostName, SourcePath);
    }
    const bool clear = company && MyNumberClear;
    std::int32_t heldUse = UseMyNumber;
    if (clear) {
        heldUse = UseMyNumber;
        // BackupInfoText writes UseMyNumber into the trailer, which must say 0 for a cleared copy.
        // The held value is put back at the end because the source data has not changed.
        UseMyNumber = 0;
        Ok = BackupClearedCopy();
    } else {
        Ok = BackupSource(SourcePath);
    }
    if (Ok) {
        // Without its trailer the backup is not the one asked for.
        if (WriteInfo != 0 && !WriteBackupInfo(BackupPath))
            Fail("BackupDatabase", "100", "バックアップファイルにバックアップ情報を書き込めませんでした。",
                 std::string(kBackupStopped) + "\r保存先の空き容量と書き込みの権限を確かめてから、もう一度保存してください。");
    } else if (!Failed) {
        // Reached only when no step has recorded its own error, so a more exact one, such as code
        // 102 of the transfer, is kept.
        Fail("BackupDatabase", "100", kThreadBackupFailed, kBackupStopped);
    }
    if (clear) UseMyNumber = heldUse;
}

bool TBackupRestoreThread::BackupSource(const std::string& source)
{
    // With UseGbak 0 DM writes straight to BackupPath. Otherwise the backup is made on the server
    // and fetched through FILETRANS, or handed to BackupFDBGbak when the file manager database
    // cannot be reached.
    if (UseGbak == 0) {
        if (RemoteHost()) return DM->BackupFDB(TDM::kProtocolTcp, HostName, source, BackupPath, true);
        return DM->BackupFDB(TDM::kProtocolLocal, "", source, BackupPath, false);
    }
    bool ok = false;
    if (DM->fnFileManConnected(SystemDef.HostName)) ok = BackupThroughFileMan(source);
    else ok = DM->BackupFDBGbak(TDM::kProtocolTcp, HostName, source, BackupPath, true);
    CloseFileMan();
    return ok;
}

bool TBackupRestoreThread::BackupThroughFileMan(const std::string& source)
{
    if (!DM->DExist(SystemDef.ServerTempDir, 0)) DM->MkDir(SystemDef.ServerTempDir, ConnectMode);
    const std::string work = ServerWorkFile();
    bool ok = DM->BackupFDB(TDM::kProtocolTcp, HostName, source, work, true);
    if (ok) {
        // The server's work file alone is no success: ok turns true again only once the contents
        // have arrived here.
        ok = false;
        TransactionScope scope(DM->IBTransFileMan);
        Query q(&DM->IBFileMan, &DM->IBTransFileMan);
        try {
            // An earlier run that broke off may have left a row under the same key.
            DeleteTransferRow(q, TransferKey());
            q.SQL.Clear();
            q.SQL.Add("INSERT INTO FILETRANS(CONTENT_ID,CONTENT)");
            q.SQL.Add("VALUES(:CONTENT_ID,SP_FILETOBLOB(:FILEPATH))");
            q.ParamByName("CONTENT_ID").SetString(TransferKey());
            q.ParamByName("FILEPATH").SetString(work);
            q.ExecQuery();
            // Makes the row permanent while the transaction stays usable for the SELECT. From here
            // on a rollback no longer removes the row, so every way out has to delete it.
            DM->IBTransFileMan.CommitRetaining();
            q.SQL.Clear();
            q.SQL.Add("SELECT CONTENT_ID,CONTENT FROM FILETRANS");
            q.SQL.Add("WHERE CONTENT_ID=:CONTENT_ID");
            q.ParamByName("CONTENT_ID").SetString(TransferKey());
            q.ExecQuery();
            if (!q.Eof()) {
                // Segment by segment beside the earlier backup, renamed over it once it is on the disk.
                platform::DurableFileWriter out(BackupPath);
                // Turns the writer's error number into an exception, so that a full disk, for
                // example, ends in the handler below with the row dropped and code 102 recorded.
                const auto check = [&](int err) {
                    if (err != 0)
                        throw std::runtime_error("バックアップファイルを書き込めません: " + BackupPath + "（" +
                                                 platform::SystemErrorText(err) + "）");
                };
                std::int64_t written = 0;
                q.FieldByName("CONTENT").ReadBlob([&](const char* data, std::size_t size) {
                    check(out.Write(std::string_view(data, size)));   // stops the read at the first failure
                    written += static_cast<std::int64_t>(size);
                });
                // An empty blob counts as a failure; without the Commit the earlier backup at
                // BackupPath stays in place.
                ok = written > 0;
                if (ok) check(out.Commit());
            }
            DeleteTransferRow(q, TransferKey());
            scope.Commit();
        } catch (const FbError& e) {
            ok = false;
            DropTransferRow(q, scope, TransferKey());
            char code[64];
            // The database's error number is shown with its message; the general handler below has
            // only a message to show.
            std::snprintf(code, sizeof code, "IBエラー: %lld", static_cast<long long>(e.IBErrorCode()));
            Fail("BackupDatabase", "102", kTransferFailed, std::string("[詳細]\r") + code + "\r" + e.what());
        } catch (const std::exception& e) {
            ok = false;
            DropTransferRow(q, scope, TransferKey());
            Fail("BackupDatabase", "102", kTransferFailed, std::string("[詳細]\r") + e.what());
        }
    }
    // The work file holds a whole backup: it goes as soon as it is not needed.
    if (DM->FExist(work, ConnectMode)) DM->FDel(work, ConnectMode, false);
    return ok;
}

// A backup without the personal-number settings is made from a copy of the
// data set whose settings are cleared; the data set itself is not changed.
bool TBackupRestoreThread::BackupClearedCopy()
{
    // Declared first because the steps below connect IBDatabaseDAT to the copy; its destructor
    // restores the connection after the cleanup at the end.
    KeepCompanyConnection keep;
    const bool remote = RemoteHost() || UseGbak != 0;
    const int protocol = RemoteHost() ? TDM::kProtocolTcp : TDM::kProtocolLocal;
    const std::string host = RemoteHost() ? HostName : std::string();
    // Place 0 means the folder is handled as a local one; otherwise the folder and files are
    // handled with ConnectMode, because the server creates them.
    const int place = remote ? ConnectMode : 0;
    const std::string folder = dbhelp::ParentFolder(SourcePath) + "/hxmnclear." + std::to_string(SystemDef.OpCode);
    const std::string copyDb = folder + "/" + AccDataFile;
    const std::string copyBackup = folder + "/" + AccWorkBackupFile;

    // Each step runs only if the one before succeeded: make the folder, back up the source,
    // restore it as the copy, clear the copy, check it, and only then make the real backup.
    bool ok = DM->MkDir(folder, place);
    if (ok) ok = DM->BackupFDB(protocol, host, SourcePath, copyBackup, true);
    if (ok) ok = DM->RestoreFDB(protocol, host, copyDb, copyBackup, 1);
    if (ok) {
        TMyNumberIO io;
        io.ReadSettings(HostName, copyDb, "MyNumber_Clear", Caption + "＞データ保存");
        // The clearing is verified by reading the copy again, so a clearing that did not take
        // effect stops the backup instead of letting the settings out.
        ok = SettingsCleared(HostName, folder);
        if (ok) {
            ok = BackupSource(copyDb);
        } else {
            ShowErrorDetail(kThreadBackupFailed, kCopyFailed, platform::MsgType::Error);
        }
    }
    // Runs after a failure too: copyBackup was made before the clearing and still holds the
    // settings that were to be left out.
    if (place == 0) {
        std::error_code ec;
        fs::remove_all(folder, ec);
    } else {
        // On the server the copy is removed by dropping the database, before the folder that
        // contains it goes.
        if (DM->FExist(copyDb, place)) DM->AccDatDropDatabase(HostName, folder);
        DM->RmDir(folder, place, false);
    }
    return ok;
}

// ---- restore -----------------------------------------------------------------------------

std::int64_t TBackupRestoreThread::RestoreDataLength() const
{
    // Uses the length remembered by ReadBackupInfo when it was called with cut, and searches the
    // file otherwise. A result of -1 means there is no trailer.
    return cutLength_ >= 0 ? cutLength_ : BackupDataLength(BackupPath);
}

bool TBackupRestoreThread::RestoreThroughFileMan(const std::string& work)
{
    if (!DM->DExist(SystemDef.ServerTempDir, 0)) DM->MkDir(SystemDef.ServerTempDir, ConnectMode);
    const std::int64_t length = RestoreDataLength();
    TransactionScope scope(DM->IBTransFileMan);
    Query q(&DM->IBFileMan, &DM->IBTransFileMan);
    try {
        // The backup without its trailer, read in pieces while the row is written.
        std::ifstream in(BackupPath, std::ios::binary);
        if (!in) throw std::runtime_error("cannot read " + BackupPath);
        // Without a trailer the limit is out of reach, so the file is read to its end.
        std::int64_t left = length >= 0 ? length : std::numeric_limits<std::int64_t>::max();
        DeleteTransferRow(q, TransferKey());
        q.SQL.Clear();
        q.SQL.Add("INSERT INTO FILETRANS(CONTENT_ID,CONTENT)");
        q.SQL.Add("VALUES(:CONTENT_ID,:CONTENT)");
        q.ParamByName("CONTENT_ID").SetString(TransferKey());
        // Called back while ExecQuery writes the row, so in and left must outlive that call.
        q.ParamByName("CONTENT").SetBlobSource([&](char* buf, std::size_t max) -> std::size_t {
            if (left <= 0) return 0;
            in.read(buf, static_cast<std::streamsize>(std::min<std::int64_t>(left, static_cast<std::int64_t>(max))));
            const std::streamsize got = in.gcount();
            // With a known length, reading nothing means the file is shorter than promised, and
            // throwing keeps a cut-off backup from being restored. Without one it is the normal
            // end of the file.
            if (in.bad() || (got == 0 && length >= 0)) throw std::runtime_error("cannot read " + BackupPath);
            left -= got;
            return static_cast<std::size_t>(got);
        });
        q.ExecQuery();
        DM->IBTransFileMan.CommitRetaining();
        q.SQL.Clear();
        // This SELECT is run for its side effect: SP_BLOBTOFILE writes the work file on the
        // server. No row in the result means that nothing was written.
        q.SQL.Add("SELECT CONTENT_ID,SP_BLOBTOFILE(:FILEPATH, CONTENT) AS CONTENT FROM FILETRANS");
        q.SQL.Add("WHERE CONTENT_ID=:CONTENT_ID");
        q.ParamByName("FILEPATH").SetString(work);
        q.ParamByName("CONTENT_ID").SetString(TransferKey());
        q.ExecQuery();
        const bool written = !q.Eof();
        DeleteTransferRow(q, TransferKey());
        scope.Commit();
        if (!written) throw std::runtime_error("no transfer row");
        return true;
    } catch (const std::exception&) {
        DropTransferRow(q, scope, TransferKey());
        // Recorded here so that RestoreDatabase, finding Failed set, does not replace it by its
        // general code 200.
        Fail("RestoreDatabase", "203", kTransferFailed, kRestoreStopped);
        return false;
    }
}

void TBackupRestoreThread::RestoreDatabase()
{
    const bool control = dbhelp::Contains(SourcePath, AccDataDefFile);
    const bool company = !control && dbhelp::Contains(SourcePath, AccDataFile);
    if (!control && !company) {
        Fail("RestoreDatabase", "201", kNotOurData, kRestoreStopped);
        return;
    }
    // Asked before anything is changed, since a restore replaces the database under whoever is
    // connected to it.
    if (DM->AccDatInConnection(company ? 1 : 0, HostName, 0, dbhelp::ParentFolder(SourcePath))) {
        Fail("RestoreDatabase", "202", kInUse, kRestoreStopped);
        return;
    }
    TMyNumberIO io;
    // The log of the target must be read now, because the restore overwrites it; io keeps it until
    // MergeLog at the end.
    if (company && MyNumberAnswer == 7) io.ReadDataLog(HostName, SourcePath);
    // The restored data set must have the journals its trailer counted.
    const std::optional<TBackupCounts> expected = company ? TrailerCounts(BackupPath) : std::nullopt;

    if (UseGbak == 0) {
        Ok = DM->RestoreFDB(Protocol(), RemoteHost() ? HostName : std::string(), SourcePath, BackupPath, IndexActive,
                            expected, RestoreDataLength());
    } else {
        if (DM->fnFileManConnected(SystemDef.HostName)) {
            const std::string work = ServerWorkFile();
            // The work file already lacks the trailer, so this restore gets no length, unlike the
            // two that read BackupPath themselves.
            if (RestoreThroughFileMan(work))
                Ok = DM->RestoreFDB(TDM::kProtocolTcp, HostName, SourcePath, work, IndexActive, expected);
            if (DM->FExist(work, ConnectMode)) DM->FDel(work, ConnectMode, false);
        } else {
            Ok = DM->RestoreFDBGbak(TDM::kProtocolTcp, HostName, SourcePath, BackupPath, IndexActive, expected,
                                    RestoreDataLength());
        }
        CloseFileMan();
    }
    if (!Ok && !Failed) Fail("RestoreDatabase", "200", kThreadRestoreFailed, kRestoreStopped);

    if (company && Ok && MyNumberAnswer == 7) {
        if (Caption.empty()) Caption = AppInfo.AppTitle;
        if (MyNumberLog) {
            TMyNumberLogRec rec;
            // The entry for this restore is added to the restored data first; the log saved from
            // the old data is merged in afterwards.
            io.MakeLogRec(rec, 7, Caption);
            io.AddDataLog(rec, HostName, SourcePath);
        }
        io.MergeLog(HostName, SourcePath);
    }
}

// ---- copy and rebuild ------------------------------------------------------------------------

void TBackupRestoreThread::CopyDatabase()
{
    if (UseGbak == 0) {
        const bool remote = RemoteHost();
        const std::string host = remote ? HostName : std::string();
        // BackupPath serves as the intermediate file. No trailer is appended to it, so the restore
        // needs no length.
        Ok = DM->BackupFDB(Protocol(), host, SourcePath, BackupPath, remote);
        if (Ok) Ok = DM->RestoreFDB(Protocol(), host, TargetPath, BackupPath, IndexActive);
    } else {
        Ok = DM->BackupFDBGbak(TDM::kProtocolTcp, HostName, SourcePath, BackupPath, true);
        if (Ok) Ok = DM->RestoreFDBGbak(TDM::kProtocolTcp, HostName, TargetPath, BackupPath, IndexActive);
    }
}

void TBackupRestoreThread::RebuildDatabase()
{
    // The database is restored over itself from its own fresh backup. CopyDatabase restores only
    // after a successful backup, so a failed one leaves the source as it was.
    TargetPath = SourcePath;
    CopyDatabase();
}

// ---- the backup information trailer -------------------------------------------------------

void TBackupRestoreThread::ClearBackupInfo()
{
    Shougou.clear();
    Kishu.clear();
    Kimatu.clear();
    Siwake = 0;
    TotalSiwake = 0;
    DataVersion.clear();
    Gassan = 0;
    UseMyNumber = 0;
}

std::string TBackupRestoreThread::BackupInfoText() const
{
    // The marker has to come first, as the reader searches for it. The names must match those in
    // ReadBackupInfo letter for letter, including the spelling DATAVARSION, or the values are not
    // found again.
    const std::vector<std::string> lines = {
        BackupInfoMarker,
        "SHOUGOU=" + Shougou,
        "KISHU=" + Kishu,
        "KIMATU=" + Kimatu,
        "SIWAKE=" + std::to_string(Siwake),
        "TOTALSIWAKE=" + std::to_string(TotalSiwake),
        "DATAVARSION=" + DataVersion,
        "GASSAN=" + std::to_string(Gassan),
        "USEMYNUMBER=" + std::to_string(UseMyNumber),
    };
    std::string text;
    for (const std::string& l : lines) text += l + "\r\n";
    return text;
}

bool TBackupRestoreThread::WriteBackupInfo(const std::string& backupPath)
{
    // Without a SHOUGOU value there is nothing to write, which counts as success; ReadBackupInfo
    // likewise reports a trailer without one as absent.
    if (Shougou.empty()) return true;
    // Taken before the append, as this is the length the file is cut back to when the append
    // fails.
    const std::int64_t backupLength = GetFileSizeOf(backupPath);
    bool ok = false;
    try {
        // The readers look only at the file's last BackupInfoMaxBytes bytes:
        // a longer trailer could not be found again, so none is written.
        const std::string text = BackupInfoText();
        // The limit is measured in Shift_JIS bytes, where a kanji takes two, and not by the length
        // of the string in memory.
        if (platform::SjisByteLength(text) > static_cast<std::size_t>(BackupInfoMaxBytes)) return false;
        ok = AppendToFile(backupPath, text);
    } catch (const std::exception&) {
        ok = false;
    }
    // A trailer written in part would be restored as the backup's own bytes:
    // the file goes back to the backup alone, or goes when it cannot.
    std::error_code ec;
    if (!ok && backupLength > 0 && GetFileSizeOf(backupPath) != backupLength) {
        fs::resize_file(backupPath, static_cast<std::uintmax_t>(backupLength), ec);
        if (ec) fs::remove(backupPath, ec);
    }
    return ok;
}

namespace {

// The trailer of a file: the offset of the marker's last occurrence within
// the file's last BackupInfoMaxBytes bytes plus the marker's length (not at
// offset 0), and up to BackupInfoMaxBytes bytes from it, up to a zero byte.
std::int64_t FindTrailer(const std::string& path, std::string& text)
{
    const std::int64_t tail = BackupInfoMaxBytes + static_cast<std::int64_t>(std::strlen(BackupInfoMarker));
    const std::int64_t offset = FindFileMarker(path, BackupInfoMarker, text, tail);
    // Offset 0 would mean a trailer with no backup in front of it, so it counts as not found.
    if (offset > 0) return offset;
    text.clear();
    return -1;
}

}  // namespace

std::int64_t TBackupRestoreThread::BackupDataLength(const std::string& backupPath)
{
    std::string text;
    // The trailer starts where the backup's own bytes end, so its offset is also the length of the
    // data to restore.
    return FindTrailer(backupPath, text);
}

namespace {

// Calls fn(NAME, value) for each name=value line of a trailer's text.
template <class Fn>
void ForEachTrailerValue(const std::string& text, Fn fn)
{
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        // The last line may lack its line feed and is still used.
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(pos, end - pos);
        pos = end + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const auto eq = line.find('=');
        if (eq == std::string::npos) continue;
        // The line is split at its first equals sign and only the name is normalised:
        // "shougou=A=B" gives SHOUGOU with the value "A=B". Lines without the sign were skipped
        // above.
        fn(dbhelp::AsciiUpper(dbhelp::TrimControls(line.substr(0, eq))), line.substr(eq + 1));
    }
}

}  // namespace

bool TBackupRestoreThread::ReadBackupInfo(const std::string& backupPath, bool cut)
{
    ClearBackupInfo();
    // Forgets the length of a backup read earlier, so it cannot be applied to this one.
    cutLength_ = -1;
    std::string text;
    const std::int64_t offset = FindTrailer(backupPath, text);
    if (offset < 0) return false;
    ForEachTrailerValue(text, [&](const std::string& name, const std::string& value) {
        if (name == "SHOUGOU") Shougou = value;
        else if (name == "KISHU") Kishu = value;
        else if (name == "KIMATU") Kimatu = value;
        else if (name == "SIWAKE") Siwake = ToInt(value);
        else if (name == "TOTALSIWAKE") TotalSiwake = ToInt(value);
        else if (name == "DATAVARSION") DataVersion = value;
        else if (name == "GASSAN") Gassan = ToInt(value);
        else if (name == "USEMYNUMBER") UseMyNumber = ToInt(value);
    });
    // The file itself is not cut; only the length is remembered for RestoreDataLength. This
    // happens even when SHOUGOU is empty and the result is false.
    if (cut) cutLength_ = offset;
    return !Shougou.empty();
}

// Reads the file afresh and leaves the info fields alone, so it works whether or not
// ReadBackupInfo was called before.
std::optional<TBackupCounts> TBackupRestoreThread::TrailerCounts(const std::string& backupPath)
{
    std::string text;
    if (FindTrailer(backupPath, text) < 0) return std::nullopt;
    std::optional<std::int32_t> siwake, total;
    ForEachTrailerValue(text, [&](const std::string& name, const std::string& value) {
        // ParseInt is used instead of ToInt because an unreadable number must mean "no counts" and
        // not zero.
        if (name == "SIWAKE") siwake = ParseInt(value);
        else if (name == "TOTALSIWAKE") total = ParseInt(value);
    });
    // A trailer written without the data set open carries zeros, not counts.
    if (!siwake || !total || *siwake < 0 || *total < *siwake || *total == 0) return std::nullopt;
    return TBackupCounts{*siwake, *total};
}

// Call it on the window thread with a worker that was created suspended and has its job fields
// set. The wait is moved off that thread because the worker's Synchronize calls need it; a direct
// WaitFor here could leave both waiting for each other.
void RunBackupRestoreJob(TBackupRestoreThread& worker, int /*intervalMs*/)
{
    worker.Resume();
    // The window thread paints and shows the worker's questions meanwhile.
    DesktopHost().RunOffWindow([&worker] { worker.WaitFor(); });
}
