// The data module's backup, restore and validation (services and gbak), the
// place-dependent file operations (this computer or the database server's
// procedures FILEOPERATION, DIRECTORYTEST, LONGTOSHORTFILENAME), the
// file-manager connection, the attachment test and the drop of a company
// database.
#include "db/data_module.h"

#include "db/backup_prefix.h"
#include "db/common/accrecord.h"
#include "db/common/desktop_host.h"
#include "db/common/file_ops.h"
#include "db/common/string_utils.h"
#include "db/common/utils_files.h"
#include "db/db_helpers.h"
#include "db/fb_error_handler.h"
#include "db/rebuild_work_files.h"
#include "platform/file_move.h"
#include "platform/firebird/fb_environment.h"
#include "platform/private_files.h"
#include "platform/process.h"
#include "platform/sjis.h"

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <optional>
#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;
using platform::fb::Database;
using platform::fb::FbError;
using platform::fb::Query;
using platform::fb::ServiceManager;
using platform::fb::TransactionScope;

namespace {

const char* const kBackupFailed = "データベースのバックアップに失敗しました。";
const char* const kRestoreFailed = "データベースのリストアに失敗しました。";
const char* const kInConnectionFailed = "データベースの使用情報の取得に失敗しました。";
const char* const kDropFailed = "ユーザーデータベースの削除処理に失敗しました。\r接続パスを確認して下さい。";
const char* const kTargetInUse = "復元先のデータベースが使用中のため、置き換えられませんでした。";
const char* const kReplaceFailed = "復元したデータベースを復元先に置き換えられませんでした。";

// Service option flags.
constexpr int kBackupOptions = 0x02 | 0x08 | 0x20;   // ignore limbo, no garbage collection, non-transportable
constexpr int kRestoreReplace = 0x1000, kRestoreCreate = 0x2000, kRestoreNoIndexes = 0x0100;
constexpr int kValidateOptions = 0x01 | 0x80 | 0x20;  // validate, full, ignore checksums
constexpr int kRestoreBuffers = 4096, kRestorePageSize = 16384;
constexpr int kBadDpb = 335544325;

std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Closes a connection and opens it again at the end of the scope (quietly).
class Reconnect {
public:
    explicit Reconnect(Database& db) : db_(db) {}
    void Close()
    {
        if (!db_.Connected()) return;
        name_ = db_.DatabaseName;
        params_ = db_.Params;
        dbhelp::CloseQuietly(db_);
        closed_ = true;
    }
    void Cancel() { closed_ = false; }
    ~Reconnect()
    {
        if (!closed_ || db_.Connected()) return;
        try {
            db_.DatabaseName = name_;
            db_.Params = params_;
            db_.Open();
        } catch (...) {
        }
    }
    Reconnect(const Reconnect&) = delete;
    Reconnect& operator=(const Reconnect&) = delete;

private:
    Database& db_;
    bool closed_ = false;
    std::string name_;
    std::vector<std::string> params_;
};

// After each output line of a service the user interface gets its messages.
void KeepAlive(const std::string&) { DesktopHost().ProcessMessages(); }

void PrepareService(ServiceManager& svc, int protocol, const std::string& host)
{
    svc.Detach();
    svc.Host = (protocol == TDM::kProtocolLocal) ? std::string() : host;
    svc.User = SystemDef.DbUser;
    svc.Password = SystemDef.DbPassword;
}

// Runs body; when it fails, cleanup runs and the failure is reported (text):
// a database error through the access handler (under where, reconnect as it
// takes it), any other with its message. True when body ran through.
template <typename Body, typename Cleanup>
bool RunReported(const char* where, const std::string& text, bool reconnect, Body body, Cleanup cleanup)
{
    try {
        body();
        return true;
    } catch (const FbError& e) {
        cleanup();
        HandleFbAccessError(e, where, text, reconnect);
    } catch (const std::exception& e) {
        cleanup();
        ShowErrorDetail(text, e.what(), platform::MsgType::Error);
    }
    return false;
}

// Runs body with a statement on the control database, in the transaction
// already started there or in one of its own; connects for it when the
// program is not connected, and closes again afterwards. A failure is
// reported (text, under where) and rolls back the transaction of its own.
// False when it could not connect or failed.
template <typename Body>
bool OnControlDatabase(TDM& dm, const char* where, const std::string& text, Body body)
{
    const bool connectedHere = !dm.IBDatabaseDEF.Connected();
    if (connectedHere && !dm.fnAccDefConnected(SystemDef.HostName, 1)) return false;
    bool done = false;
    {
        TransactionScope scope(dm.IBTransactionDEF);
        done = RunReported(
            where, text, false,
            [&] {
                Query q(&dm.IBDatabaseDEF, &dm.IBTransactionDEF);
                body(q);
                scope.Commit();
            },
            [&] {
                if (scope.Owned()) scope.Rollback();
            });
    }
    if (connectedHere) dbhelp::CloseQuietly(dm.IBDatabaseDEF);
    return done;
}

// Opens db, runs body with a statement in a read transaction of its own and
// closes again; on a failure the connection is closed quietly and the error
// reaches the caller.
template <typename Body>
void ReadInOwnTransaction(Database& db, Body body)
{
    db.Open();
    try {
        platform::fb::Transaction tr(&db);
        tr.StartTransaction();
        Query q(&db, &tr);
        body(q);
        q.Close();
        tr.Commit();
        db.Close();
    } catch (...) {
        dbhelp::CloseQuietly(db);
        throw;
    }
}

// The tables without which a restored file is not the database its target
// names: a company data set, the control database or the file manager.
std::vector<std::string> KindTables(const std::string& databasePath)
{
    if (dbhelp::Contains(databasePath, AccDataDefFile)) return {"OPERATOR", "DATALIST"};
    if (dbhelp::Contains(databasePath, AccDataFile)) return {"ACCDEF1", "SIWAKE"};
    if (dbhelp::Contains(databasePath, "hxfileman.fdb")) return {"FILETRANS"};
    return {};
}

// Why a restore through the services did not end as it should: the engine's
// error lines, or, when it stopped without its closing line (the embedded
// engine reports a cut backup only on the console), that; empty after a
// complete restore.
std::string ServiceErrors(const std::vector<std::string>& lines)
{
    std::string out;
    bool finished = false;
    for (const std::string& l : lines) {
        if (dbhelp::Contains(l, "ERROR:")) out += (out.empty() ? "" : "\r") + dbhelp::TrimControls(l);
        if (dbhelp::Contains(l, "finishing, closing, and going home")) finished = true;
    }
    if (out.empty() && !finished) {
        out = "リストアが最後まで終了しませんでした。バックアップファイルが途中で切れている可能性があります。";
        if (!lines.empty()) out += "\r" + dbhelp::TrimControls(lines.back());
    }
    return out;
}

// Opens a restored file (db is set up for it) and checks that it holds the
// tables of the database its target names and, given the counts of the
// backup's trailer, a company database's journal counts. Empty when it does,
// else the detail of the refusal; a database error reaches the caller.
std::string RestoredMismatch(TDM& dm, Database& db, const std::string& databasePath,
                             const std::optional<TBackupCounts>& expected)
{
    const std::vector<std::string> tables = KindTables(databasePath);
    std::vector<std::string> missing;
    std::optional<TBackupCounts> found;
    ReadInOwnTransaction(db, [&](Query& q) {
        q.SQL.Add("SELECT COUNT(*) AS N FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = :NAME");
        for (const std::string& t : tables) {
            q.ParamByName("NAME").SetString(t);
            q.ExecQuery();
            if (q.FieldByName("N").AsInteger() == 0) missing.push_back(t);
            q.Close();
        }
        if (missing.empty() && expected && dbhelp::Contains(databasePath, AccDataFile) && !dbhelp::Contains(databasePath, AccDataDefFile))
            found = dm.JournalCountsOf(q);
    });
    if (!missing.empty()) {
        std::string names;
        for (const std::string& t : missing) names += (names.empty() ? "" : ", ") + t;
        return "バックアップファイルは復元先と異なる種類のデータです。復元先を確認して下さい。\r(復元先: " + databasePath +
               "、見つからないテーブル: " + names + ")";
    }
    if (found && (found->Siwake != expected->Siwake || found->TotalSiwake != expected->TotalSiwake)) {
        const auto counts = [](const TBackupCounts& c) {
            return "有効仕訳 " + std::to_string(c.Siwake) + " 件、全仕訳 " + std::to_string(c.TotalSiwake) + " 件";
        };
        return "復元したデータの仕訳件数がバックアップ時の件数と一致しません。バックアップファイルが壊れている可能性があります。\r"
               "(バックアップ時: " + counts(*expected) + " / 復元後: " + counts(*found) + ")";
    }
    return {};
}

// The restored file opens and is the database its target names (with the
// backup's journal counts when they are known); otherwise the restore
// failure is reported.
bool RestoredFileAccepted(TDM& dm, Database& db, const std::string& databasePath,
                          const std::optional<TBackupCounts>& expected)
{
    bool accepted = false;
    RunReported(
        "TDM.RestoreFDB", kRestoreFailed, false,
        [&] {
            const std::string mismatch = RestoredMismatch(dm, db, databasePath, expected);
            accepted = mismatch.empty();
            if (!accepted) ShowErrorDetail(kRestoreFailed, mismatch, platform::MsgType::Error);
        },
        [] {});
    return accepted;
}

// The embedded engine asks on the console for a further volume when a
// backup ends early; while it restores, its console input is at end of file,
// so that it never waits for an answer nobody gives.
class ConsoleInputClosed {
public:
    ConsoleInputClosed()
    {
        const int null = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        if (null < 0) return;
        saved_ = ::fcntl(0, F_DUPFD_CLOEXEC, 3);
        if (saved_ >= 0) ::dup2(null, 0);
        ::close(null);
    }
    ~ConsoleInputClosed()
    {
        if (saved_ < 0) return;
        ::dup2(saved_, 0);
        ::close(saved_);
    }
    ConsoleInputClosed(const ConsoleInputClosed&) = delete;
    ConsoleInputClosed& operator=(const ConsoleInputClosed&) = delete;

private:
    int saved_ = -1;
};

struct GbakOutcome {
    bool ok = false;
    std::string failure;   // the detail shown when not ok
};

// Runs gbak with the arguments after the tool; the log is given with -y.
// The password travels in the child's environment, never in its arguments.
// Success: exit status 0, a log, and no "ERROR" in it. With onlyLog the tool
// makes no file but its log (in the work folder), which it then makes the
// user's alone (umask 077); otherwise the log is narrowed afterwards.
GbakOutcome RunGbak(const std::vector<std::string>& args, const std::string& log, const char* cannotStart,
                    const char* errorHeading, bool onlyLog, const std::string& inputFile = {},
                    std::int64_t inputLength = -1)
{
    std::string tool = SystemDef.ExeFolder + "/gbak";
    std::error_code ec;
    if (SystemDef.ExeFolder.empty() || !fs::is_regular_file(tool, ec)) tool = "gbak";
    std::vector<std::string> argv = {tool};
    argv.insert(argv.end(), args.begin(), args.end());
    // The engine's folders (its lock folder above all) are set before the
    // child inherits them, also when this process has opened no database yet.
    GbakOutcome out;
    try {
        platform::fb::PrepareFirebirdEnvironment();
    } catch (const std::exception& e) {
        out.failure = e.what();
        return out;
    }
    platform::ProcessOptions opt;
    opt.extraEnv = {{"ISC_USER", SystemDef.DbUser}, {"ISC_PASSWORD", SystemDef.DbPassword}};
    opt.whileWaiting = [] { DesktopHost().ProcessMessages(); };
    if (onlyLog) opt.fileMask = 077;
    if (inputLength >= 0) {
        opt.stdinFile = inputFile;
        opt.stdinLength = inputLength;
    }
    const platform::ProcessResult r = platform::RunProcess(argv, opt);
    platform::KeepFilePrivate(log);
    if (!r.started) {
        out.failure = cannotStart;
        return out;
    }
    const bool haveLog = fs::is_regular_file(log, ec);
    const std::string text = haveLog ? platform::SjisToUtf8(ReadText(log)) : std::string();
    if (haveLog && r.exitCode == 0 && !dbhelp::Contains(text, "ERROR")) {
        out.ok = true;
        return out;
    }
    out.failure = std::string(errorHeading) + "\r" +
                  (haveLog ? text : "gbak の終了状態: " + std::to_string(r.exitCode) +
                                        (r.signal ? " (シグナル " + std::to_string(r.signal) + ")" : ""));
    return out;
}

// A backup written straight into a work folder is made there beforehand,
// empty and the user's alone, so that the tool or the engine writes into it
// instead of into a file of its own mode. Elsewhere nothing is done. True
// when it was made.
bool PrepareBackupFile(const std::string& path)
{
    if (!platform::IsInPrivateFolder(path)) return false;
    std::FILE* f = platform::OpenNewFile(path);
    return f && std::fclose(f) == 0;
}

// The empty file of PrepareBackupFile goes again when nothing was written into it.
void DropEmptyBackupFile(const std::string& path)
{
    std::error_code ec;
    if (fs::is_regular_file(path, ec) && fs::file_size(path, ec) == 0 && !ec) fs::remove(path, ec);
}

}  // namespace

// ---- place-dependent file operations --------------------------------------------

bool TDM::ServerFileOperation(const std::string& operation, const std::string& path1, const std::string& path2)
{
    const std::string mode = dbhelp::AsciiUpper(operation);
    const bool fileOp = mode == "FEXIST" || mode == "FCOPY" || mode == "FDEL";
    const bool dirOp = mode == "DEXIST" || mode == "MKDIR" || mode == "RMDIR";
    if (!fileOp && !dirOp) return false;
    if (dbhelp::TrimControls(path1).empty() || (mode == "FCOPY" && dbhelp::TrimControls(path2).empty())) return false;

    NotifyFileOperation("server " + mode + " " + path1 + " " + path2);
    const std::string text = "サーバーへのファイル操作(" + operation + ")に失敗しました。";
    bool result = false;
    const bool done = OnControlDatabase(*this, "TDM.ServerFileOperation", text, [&](Query& q) {
        if (fileOp) {
            q.SQL.Add("SELECT WBOOL FROM FILEOPERATION(:MODE,:FILEPATH1,:FILEPATH2)");
            q.ParamByName("FILEPATH2").SetString(path2);
        } else {
            q.SQL.Add("SELECT WBOOL FROM DIRECTORYTEST(:MODE,:FILEPATH1)");
        }
        q.ParamByName("MODE").SetString(mode);
        q.ParamByName("FILEPATH1").SetString(path1);
        q.ExecQuery();
        result = !q.Eof() && q.FieldByName("WBOOL").AsInteger() == 1;
        q.Close();
    });
    return done && result;
}

std::string TDM::ServerLongToShortFileName(const std::string& longName)
{
    if (dbhelp::TrimControls(longName).empty()) return {};
    const char* text = "サーバーからのファイル名の変換(LongToShort)に失敗しました。";
    std::string shortName;
    const bool done = OnControlDatabase(*this, "TDM.ServerLongToShortFileName", text, [&](Query& q) {
        q.SQL.Add("SELECT SHORTNAME FROM LONGTOSHORTFILENAME(:LONGNAME)");
        q.ParamByName("LONGNAME").SetString(longName);
        q.ExecQuery();
        if (!q.Eof()) shortName = q.FieldByName("SHORTNAME").AsString();
        q.Close();
    });
    return done ? shortName : std::string();
}

bool TDM::DExist(const std::string& path, int place)
{
    std::error_code ec;
    if (place == 0) return fs::is_directory(path, ec);
    if (place == 1 || place == 2) return ServerFileOperation("DExist", path, "");
    return false;
}

bool TDM::MkDir(const std::string& path, int place)
{
    if (place == 0) return EnsureDirectory(path);
    if (place == 1 || place == 2) return ServerFileOperation("MkDir", path, "");
    return false;
}

bool TDM::RmDir(const std::string& path, int place, bool recycle)
{
    if (place == 0) return ShellDelete(path, FO_DELETE, recycle, true);
    if (place == 1 || place == 2) return ServerFileOperation("RmDir", path, "");
    return false;
}

bool TDM::FExist(const std::string& path, int place)
{
    std::error_code ec;
    if (place == 0) return fs::is_regular_file(path, ec);
    if (place == 1 || place == 2) return ServerFileOperation("FExist", path, "");
    return false;
}

bool TDM::FDel(const std::string& path, int place, bool recycle)
{
    if (place == 0) return ShellDelete(path, FO_DELETE, recycle, true);
    if (place == 1 || place == 2) return ServerFileOperation("FDel", path, "");
    return false;
}

bool TDM::FMove(const std::string& source, const std::string& dest, int place, std::string* why)
{
    if (place == 0) {
        const int rc = platform::MoveFileAcross(source, dest);
        if (rc != 0) {
            if (why) *why = platform::MoveFailureText(source, dest, rc);
            return false;
        }
        // Moved into a work folder, the file is the user's alone there.
        platform::KeepFilePrivate(dest);
        return true;
    }
    if (place == 1 || place == 2) return ServerFileOperation("FCopy", source, dest) && ServerFileOperation("FDel", source, "");
    return false;
}

bool TDM::FCopy(const std::string& source, const std::string& dest, int place)
{
    if (place == 0) return ShellCopyMove(source, dest, FO_COPY);
    if (place == 1 || place == 2) return ServerFileOperation("FCopy", source, dest);
    return false;
}

void TDM::LongToShortFileName(const std::string& path, int place, std::string& shortName)
{
    if (place == 0) {
        // No 8.3 names here: the resolved path, so that two spellings of one
        // file compare equal (as the server's procedure answers).
        try {
            shortName = GetShortPath(path);
        } catch (const std::exception&) {
            shortName = path;
        }
        std::error_code ec;
        const fs::path resolved = fs::weakly_canonical(shortName, ec);
        if (!ec && !shortName.empty()) shortName = resolved.string();
        return;
    }
    if (place == 1 || place == 2) {
        shortName = ServerLongToShortFileName(path);
        return;
    }
    shortName.clear();
}

// ---- backup and restore through the services ------------------------------------------

bool TDM::BackupFDB(int protocol, const std::string& host, const std::string& databasePath,
                    const std::string& backupPath, bool direct)
{
    std::string target = backupPath;
    std::optional<rebuild::TWorkFilesGuard> guard;   // the backup on its way is no leftover
    if (!direct) {
        guard.emplace(dbhelp::ParentFolder(databasePath));
        const std::string work = AccWorkBackupFile.substr(0, AccWorkBackupFile.find_last_of('.')) + ".fb_";
        target = dbhelp::ParentFolder(databasePath) + "/" + work;
    }
    ServiceManager& svc = IBBackupService1;
    bool prepared = false;
    const bool backedUp = RunReported(
        "TDM.BackupFDB", kBackupFailed, false,
        [&] {
            PrepareService(svc, protocol, host);
            if (direct && svc.Host.empty()) prepared = PrepareBackupFile(target);   // the engine writes it here
            svc.BackupWith(databasePath, target, kBackupOptions, true, KeepAlive);
            svc.Detach();
        },
        [&] {
            svc.Detach();
            if (prepared) DropEmptyBackupFile(target);
        });
    // A work file that holds no whole backup goes at once.
    const auto dropWork = [&] {
        if (!direct && FExist(target, ConnectMode)) FDel(target, ConnectMode, false);
    };
    if (!backedUp) {
        dropWork();
        return false;
    }
    if (!direct && dbhelp::AsciiLower(target) != dbhelp::AsciiLower(backupPath)) {
        // On this computer the backup that is there stays until the new one
        // takes its name whole; the server's copy wants the name free.
        if (ConnectMode != 0 && FExist(backupPath, ConnectMode)) FDel(backupPath, ConnectMode, false);
        std::string why;
        if (!FMove(target, backupPath, ConnectMode, &why)) {
            dropWork();
            std::string detail = "データベースバックアップファイルのMoveに失敗しました。";
            if (!why.empty()) detail += "\r" + why;
            ShowErrorDetail(kBackupFailed, detail, platform::MsgType::Error);
            return false;
        }
    }
    return true;
}

std::string TDM::RestoreWorkPath(const std::string& databasePath) { return databasePath + ".new"; }

bool TDM::EmptyOpInfOf(int protocol, const std::string& host, const std::string& databasePath)
{
    Database db;
    SetConnectionParams(db, protocol == kProtocolLocal || host.empty() ? databasePath : host + ":" + databasePath);
    return RunReported(
        "TDM.RestoreFDB", kRestoreFailed, false,
        [&] {
            db.Open();
            platform::fb::Transaction tr(&db);
            tr.StartTransaction();
            Query q(&db, &tr);
            q.SQL.Add("DELETE FROM OPINF");
            q.ExecQuery();
            tr.Commit();
            db.Close();
        },
        [&] { dbhelp::CloseQuietly(db); });
}

bool TDM::ReplaceRestoredDatabase(int protocol, const std::string& host, const std::string& restored,
                                  const std::string& databasePath)
{
    const bool company = dbhelp::Contains(databasePath, AccDataFile);
    const bool control = dbhelp::Contains(databasePath, AccDataDefFile);
    const int place = (protocol == kProtocolLocal) ? 0 : ConnectMode;
    if (company || control) {
        // Checked again just before: nobody may be attached to the old file.
        const std::string checkHost = protocol == kProtocolLocal ? std::string("127.0.0.1") : host;
        if (AccDatInConnection(company ? 1 : 0, checkHost, 0, dbhelp::ParentFolder(databasePath))) {
            ShowErrorDetail(kRestoreFailed, kTargetInUse, platform::MsgType::Error);
            return false;
        }
    }
    std::string why;
    if (!FMove(restored, databasePath, place, &why)) {
        ShowErrorDetail(kRestoreFailed, why.empty() ? std::string(kReplaceFailed) : std::string(kReplaceFailed) + "\r" + why,
                        platform::MsgType::Error);
        return false;
    }
    return true;
}

void TDM::DiscardRestored(int protocol, const std::string& restored)
{
    if (protocol == kProtocolLocal || ConnectMode == 0) {
        std::error_code ec;
        fs::remove(restored, ec);
        return;
    }
    if (ServerFileOperation("FExist", restored, "")) ServerFileOperation("FDel", restored, "");
}

bool TDM::FinishRestore(int protocol, const std::string& host, const std::string& databasePath, bool restoredOk,
                        const std::optional<TBackupCounts>& expected)
{
    const bool company = dbhelp::Contains(databasePath, AccDataFile);
    const std::string restored = RestoreWorkPath(databasePath);
    bool ok = restoredOk;
    if (company) fnAccDatDisconnect("", 0, 0);
    if (ok) {
        // Before it replaces anything the new file must be the database its
        // target names, with the journals its backup had.
        Database db;
        SetConnectionParams(db, protocol == kProtocolLocal || host.empty() ? restored : host + ":" + restored);
        ok = RestoredFileAccepted(*this, db, databasePath, expected);
    }
    if (ok && company) ok = EmptyOpInfOf(protocol, host, restored);
    if (ok) ok = ReplaceRestoredDatabase(protocol, host, restored, databasePath);
    if (!ok) DiscardRestored(protocol, restored);
    return ok;
}

bool TDM::RestoreFDB(int protocol, const std::string& host, const std::string& databasePath,
                     const std::string& backupPath, int indexActive, const std::optional<TBackupCounts>& expected,
                     std::int64_t dataLength)
{
    if (dataLength >= 0 && !BackupPrefixReadable(backupPath, dataLength)) return false;
    const rebuild::TWorkFilesGuard guard(dbhelp::ParentFolder(databasePath));   // the restored file is no leftover
    const std::string restored = RestoreWorkPath(databasePath);
    ServiceManager& svc = IBRestoreService1;
    bool ok = false;
    std::optional<TBackupPrefix> prefix;
    RunReported(
        "TDM.RestoreFDB", kRestoreFailed, false,
        [&] {
            PrepareService(svc, protocol, host);
            int options = kRestoreReplace | kRestoreCreate;
            if (indexActive == 0) options |= kRestoreNoIndexes;
            std::optional<ConsoleInputClosed> console;
            if (svc.Host.empty()) console.emplace();
            std::vector<std::string> lines;
            if (dataLength >= 0) {
                prefix.emplace(backupPath, dataLength);
                lines = svc.RestoreFromSource([&](char* buf, std::size_t max) { return prefix->Read(buf, max); },
                                              restored, options, kRestorePageSize, kRestoreBuffers, true, KeepAlive);
            } else {
                lines = svc.RestoreWith(backupPath, restored, options, kRestorePageSize, kRestoreBuffers, true, KeepAlive);
            }
            console.reset();
            svc.Detach();
            if (prefix && prefix->Failed()) {
                ShowBackupReadFailure();
                return;
            }
            // The service ends without an exception for a backup that was cut
            // short; only its output says so.
            const std::string errors = ServiceErrors(lines);
            ok = errors.empty();
            if (!ok) ShowErrorDetail(kRestoreFailed, "リストア中にエラーが発生しました。\r" + errors, platform::MsgType::Error);
        },
        [&] { svc.Detach(); });
    return FinishRestore(protocol, host, databasePath, ok, expected);
}

// ---- backup and restore through gbak ------------------------------------------------------

bool TDM::BackupFDBGbak(int /*protocol*/, const std::string& host, const std::string& databasePath,
                        const std::string& backupPath, bool direct)
{
    if (host == "127.0.0.1") return BackupFDB(kProtocolLocal, host, databasePath, backupPath, direct);
    const std::string log = SystemDef.WinTempFolder + "/gbak.log";
    std::error_code ec;
    fs::remove(log, ec);
    const std::string database = host.empty() ? databasePath : host + ":" + databasePath;
    const bool prepared = PrepareBackupFile(backupPath);
    const GbakOutcome r = RunGbak({"-b", "-g", "-user", SystemDef.DbUser, "-y", log, database, backupPath}, log,
                                  "バックアップツール(gbak.exe)が起動出来ませんでした。\r処理を終了します。",
                                  "バックアップ中にエラーが発生しました。", prepared);
    if (!r.ok) {
        if (prepared) DropEmptyBackupFile(backupPath);
        ShowErrorDetail(kBackupFailed, r.failure, platform::MsgType::Error);
        return false;
    }
    return true;
}

bool TDM::RestoreFDBGbak(int /*protocol*/, const std::string& host, const std::string& databasePath,
                         const std::string& backupPath, int indexActive, const std::optional<TBackupCounts>& expected,
                         std::int64_t dataLength)
{
    if (host == "127.0.0.1")
        return RestoreFDB(kProtocolLocal, host, databasePath, backupPath, indexActive, expected, dataLength);
    std::error_code ec;
    if (!fs::is_regular_file(backupPath, ec)) return false;
    if (dataLength >= 0 && !BackupPrefixReadable(backupPath, dataLength)) return false;
    const rebuild::TWorkFilesGuard guard(dbhelp::ParentFolder(databasePath));
    const std::string log = SystemDef.WinTempFolder + "/gbak.log";
    fs::remove(log, ec);
    const std::string restored = RestoreWorkPath(databasePath);
    const std::string database = host.empty() ? restored : host + ":" + restored;
    const int protocol = host.empty() ? kProtocolLocal : kProtocolTcp;
    const GbakOutcome r = RunGbak({"-rep", "-bu", std::to_string(kRestoreBuffers), "-p", std::to_string(kRestorePageSize),
                                   "-user", SystemDef.DbUser, "-y", log, dataLength >= 0 ? "stdin" : backupPath, database},
                                  log, "リストアツール(gbak.exe)が起動出来ませんでした。\r処理を終了します。",
                                  "リストア中にエラーが発生しました。", true, backupPath, dataLength);
    if (!r.ok) ShowErrorDetail(kRestoreFailed, r.failure, platform::MsgType::Error);
    return FinishRestore(protocol, host, databasePath, r.ok, expected);
}

// ---- validation -------------------------------------------------------------------------------

std::function<std::vector<std::string>(ServiceManager&, const std::string&)> TDM::ValidateRunProc =
    [](ServiceManager& svc, const std::string& databasePath) {
        return svc.ValidateWith(databasePath, kValidateOptions, KeepAlive);
    };

TDM::TValidateResult TDM::ValidateFDBResult(int protocol, const std::string& host, const std::string& databasePath)
{
    Reconnect again(IBDatabaseDAT);
    again.Close();
    ServiceManager& svc = IBValidationService1;
    TValidateResult result = TValidateResult::Sound;
    try {
        PrepareService(svc, protocol, host);
        for (const std::string& line : ValidateRunProc(svc, databasePath))
            if (!dbhelp::TrimControls(line).empty()) result = TValidateResult::Damaged;
    } catch (const FbError& e) {
        // A file that cannot be opened was not checked at all.
        result = (e.HasStatus(kBadDpb) || e.HasStatus(platform::fb::kIscIoError)) ? TValidateResult::NotChecked
                                                                                   : TValidateResult::Damaged;
    } catch (const std::exception&) {
        // Not the engine's answer about the file: the check itself failed.
        result = TValidateResult::Failed;
    }
    svc.Detach();
    return result;
}

bool TDM::ValidateFDB(int protocol, const std::string& host, const std::string& databasePath)
{
    const TValidateResult result = ValidateFDBResult(protocol, host, databasePath);
    return result == TValidateResult::Sound || result == TValidateResult::NotChecked;
}

// ---- file manager, attachments, drop ---------------------------------------------------------

bool TDM::fnFileManConnected(const std::string& host)
{
    try {
        if (!FExist(SystemDef.SysDir + "/hxfileman.fdb", ConnectMode)) return false;
        const std::string h = host.empty() ? SystemDef.HostName : host;
        if (IBFileMan.Connected()) return true;
        SetConnectionParams(IBFileMan, DatabasePath(h, SystemDef.SysDir, "hxfileman.fdb"));
        IBFileMan.Open();
        return IBFileMan.Connected();
    } catch (...) {
        return false;
    }
}

bool TDM::AccDatInConnection(int kind, const std::string& host, int keepConnection, const std::string& folder)
{
    const std::string h = host.empty() ? SystemDef.HostName : host;
    if (dbhelp::TrimControls(folder).empty()) return false;
    std::string target;
    LongToShortFileName(folder + "/" + (kind == 0 ? AccDataDefFile : AccDataFile), ConnectMode, target);
    if (target.empty()) return false;
    bool found = false;
    ServiceManager svc;
    svc.Host = (ConnectMode != 0 && h != "127.0.0.1") ? h : std::string();
    svc.User = SystemDef.DbUser;
    svc.Password = SystemDef.DbPassword;
    Reconnect again(kind == 0 ? IBDatabaseDEF : IBDatabaseDAT);
    if (keepConnection == 0) again.Close();
    RunReported(
        "TDM.AccDatInConnection", kInConnectionFailed, true,
        [&] {
            if (svc.Host.empty()) {
                // The embedded engine's services list no attachments (each process
                // is its own engine); the monitoring tables of the file itself
                // show those of every process that shares it.
                found = LocalAttachments(folder + "/" + (kind == 0 ? AccDataDefFile : AccDataFile)) > 0;
                return;
            }
            svc.Attach();
            const platform::fb::ServerDbInfo info = svc.DatabaseInfo();
            svc.Detach();
            for (const std::string& name : info.names) {
                std::string shortName;
                LongToShortFileName(name, ConnectMode, shortName);
                if (!shortName.empty() && shortName == target) {
                    found = true;
                    break;
                }
            }
        },
        [&] { svc.Detach(); });
    return found;
}

int TDM::LocalAttachments(const std::string& path)
{
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) return 0;
    Database db;
    SetConnectionParams(db, path);
    int n = 0;
    ReadInOwnTransaction(db, [&](Query& q) {
        q.SQL.Add("SELECT COUNT(*) AS N FROM MON$ATTACHMENTS");
        q.SQL.Add("WHERE MON$ATTACHMENT_ID <> CURRENT_CONNECTION AND MON$SYSTEM_FLAG = 0");
        q.ExecQuery();
        n = q.FieldByName("N").AsInteger();
    });
    return n;
}

bool TDM::AccDatDropDatabase(const std::string& host, const std::string& folder)
{
    const std::string h = host.empty() ? SystemDef.HostName : host;
    if (folder.empty()) return false;
    Database db;
    SetConnectionParams(db, ConnectMode != 0 ? h + ":" + folder + "/" + AccDataFile : folder + "/" + AccDataFile);
    return RunReported(
        "TDM.AccDatDropDatabase", kDropFailed, true,
        [&] {
            db.Open();
            db.DropDatabase();
        },
        [&] { dbhelp::CloseQuietly(db); });
}
