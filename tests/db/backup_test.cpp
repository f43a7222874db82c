// Backup, restore, validation, gbak and the place-dependent file operations of
// the data module, through the embedded engine and a real server.
#include "dm_fixture.h"

#include "platform/firebird/fb_error.h"
#include "tests/support/firebird_server.h"

#include <cstdlib>
#include <fstream>

using namespace dmtest;
using platform::fb::Database;
using platform::fb::Query;
using platform::fb::Transaction;
using platform::fb::TransactionScope;
namespace fs = std::filesystem;

namespace {

// The test parameter: the engine inside the process, or a real server reached over TCP.
enum class Mode { Embedded, Server };

// Built on the first call and then shared by the whole run, since starting a server for each test
// would be slow. The embedded tests never call it, so they do not need one.
hxtest::FirebirdServer& Server()
{
    static auto server = std::make_unique<hxtest::FirebirdServer>();
    return *server;
}

// The stream is flushed and closed on return, so the file is complete before another program opens
// or runs it.
void WriteText(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

// Looks for a part of the text in every box shown, because the messages carry details that vary.
bool AnyShown(const RecordingDialogs& d, const std::string& part)
{
    for (const auto& s : d.shown)
        if (s.text.find(part) != std::string::npos) return true;
    return false;
}

// Runs each test once per mode. The tests hand protocol_ and host_ to the data module, so the same
// body covers the local and the TCP route.
class Backup : public DataRoot, public ::testing::WithParamInterface<Mode> {
protected:
    void SetUp() override
    {
        // The server's work folder; the databases lie in SysDir and below.
        ::setenv("HX_SERVER_WORK_DIR", "/nonexistent-hx-work", 1);
        DataRoot::SetUp();
        MakeControlDb();
        MakeCompanyDb();
        fs::create_directories(sysDir_ + "/bk");
        SystemDef.WinTempFolder = root_.Path();
        // The switch to the server comes last, after both databases have been made with the
        // settings of the base set-up.
        if (GetParam() == Mode::Server) {
            ConnectMode = 1;
            SystemDef.HostName = Server().Host();
            SystemDef.DbUser = Server().User();
            SystemDef.DbPassword = Server().Password();
            protocol_ = TDM::kProtocolTcp;
            host_ = Server().Host();
        }
    }

    void Open(Database& db, const std::string& path)
    {
        // The server needs its own form of the database name, while the embedded engine takes the
        // bare path. User and password come from SystemDef and so follow the mode.
        db.DatabaseName = GetParam() == Mode::Server ? Server().DatabaseName(path) : path;
        db.Params = {"user_name=" + SystemDef.DbUser, "password=" + SystemDef.DbPassword, "lc_ctype=SJIS_0208"};
        db.Open();
    }

    // Runs one statement in a connection of its own and returns the column N, or -1 when there is
    // no row or N is null. The connection is closed before returning, so it does not count as
    // another user when a restore follows.
    int Exec(const std::string& path, const std::string& sql)
    {
        Database db;
        Open(db, path);
        Transaction tr(&db);
        TransactionScope scope(tr);
        Query q(&db, &tr);
        q.SQL.Add(sql);
        q.ExecQuery();
        // Eof is asked first because an INSERT or DELETE has no column N to look up.
        const int n = q.Eof() || q.FieldByName("N").IsNull() ? -1 : q.FieldByName("N").AsInteger();
        q.Close();
        scope.Commit();
        db.Close();
        return n;
    }
    int Count(const std::string& path, const std::string& table)
    {
        // The alias is required, as Exec reads its result by the name N.
        return Exec(path, "SELECT COUNT(*) AS N FROM " + table);
    }

    std::string Db() const { return dataDir_ + "/hxacc.fdb"; }
    std::string BackupFile() const { return sysDir_ + "/bk/hxacc.gbk"; }

    int protocol_ = TDM::kProtocolLocal;
    std::string host_;
};

// The older file is ten bytes long, so comparing the first ten bytes, together with the size,
// shows that it was replaced and not merely extended.
TEST_P(Backup, BackupThroughTheWorkFileReplacesAnOlderBackup)
{
    WriteText(BackupFile(), "old backup");
    ASSERT_TRUE(DM->BackupFDB(protocol_, host_, Db(), BackupFile(), false));
    EXPECT_TRUE(dialogs_->shown.empty());
    EXPECT_FALSE(fs::exists(dataDir_ + "/hxacc.fb_")) << "the work file was moved onto the backup";
    EXPECT_GT(fs::file_size(BackupFile()), 100000u);
    EXPECT_NE(hxtest::ReadFileBytes(BackupFile()).substr(0, 10), "old backup");
}

TEST_P(Backup, RestoreGivesAnEmptyOperationHistoryAndReplacesTheTarget)
{
    // This row is in the backup and must still be gone after the restore, which empties the
    // history. Without that step the count would be 1, and if the target were not replaced the
    // later row would show up too.
    Exec(Db(), "INSERT INTO OPINF (OPCODE, JOBNAME) VALUES (1, 'before')");
    ASSERT_TRUE(DM->BackupFDB(protocol_, host_, Db(), BackupFile(), true));
    Exec(Db(), "INSERT INTO OPINF (OPCODE, JOBNAME) VALUES (2, 'after the backup')");
    ASSERT_TRUE(DM->RestoreFDB(protocol_, host_, Db(), BackupFile(), 1)) << (dialogs_->shown.empty() ? "" : dialogs_->shown[0].text);
    EXPECT_EQ(Count(Db(), "OPINF"), 0);
    EXPECT_FALSE(fs::exists(TDM::RestoreWorkPath(Db())));
    EXPECT_FALSE(DM->IBDatabaseDAT.Connected());
    // A restore into a new data set's folder works too.
    fs::create_directories(dataDir_ + "/../d2");
    // The target does not exist yet, so the last argument is 0 here, where the restore over an
    // existing database passed 1.
    ASSERT_TRUE(DM->RestoreFDB(protocol_, host_, sysDir_ + "/d2/hxacc.fdb", BackupFile(), 0));
    EXPECT_EQ(Count(sysDir_ + "/d2/hxacc.fdb", "OPINF"), 0);
}

TEST_P(Backup, FailedRestoreLeavesTheOldDatabaseIntact)
{
    // The old database is compared byte for byte, which would also reveal a restore that had
    // started to write into it.
    const std::string before = hxtest::ReadFileBytes(Db());
    WriteText(BackupFile(), std::string(100000, 'x'));
    EXPECT_FALSE(DM->RestoreFDB(protocol_, host_, Db(), BackupFile(), 1));
    EXPECT_TRUE(AnyShown(*dialogs_, "データベースのリストアに失敗しました。"));
    EXPECT_EQ(hxtest::ReadFileBytes(Db()), before);
    EXPECT_FALSE(fs::exists(TDM::RestoreWorkPath(Db())));
}

// An open connection of someone else must block the replacement. The row added after the backup is
// the proof: a restore that went through would have left OPINF empty.
TEST_P(Backup, RestoreOverAnAttachedDatabaseIsRefused)
{
    ASSERT_TRUE(DM->BackupFDB(protocol_, host_, Db(), BackupFile(), true));
    Exec(Db(), "INSERT INTO OPINF (OPCODE, JOBNAME) VALUES (2, 'kept')");
    Database other;   // another user of the data set
    Open(other, Db());
    EXPECT_FALSE(DM->RestoreFDB(protocol_, host_, Db(), BackupFile(), 1));
    EXPECT_TRUE(AnyShown(*dialogs_, "使用中"));
    other.Close();
    EXPECT_EQ(Count(Db(), "OPINF"), 1) << "the old database stays";
    EXPECT_FALSE(fs::exists(TDM::RestoreWorkPath(Db())));
}

TEST_P(Backup, ServerFileOperationsAndPlaces)
{
    const std::string src = dataDir_ + "/a.txt";
    WriteText(src, "a");
    // Refused before any round trip: the control database is not even there.
    const std::string sys = SystemDef.SysDir;
    // With this folder any attempt to reach the control database would fail and show a box. The
    // calls are refused for their arguments alone: a missing second path, a blank path, the name
    // "copy", or the place 3.
    SystemDef.SysDir = root_.Path() + "/no-such-folder";
    EXPECT_FALSE(DM->ServerFileOperation("copy", src, dataDir_ + "/b.txt"));
    EXPECT_FALSE(DM->ServerFileOperation("fcopy", "a", ""));
    EXPECT_FALSE(DM->ServerFileOperation("FEXIST", "  ", ""));
    EXPECT_FALSE(DM->DExist(dataDir_, 3));
    EXPECT_FALSE(DM->FExist(src, 3));
    EXPECT_FALSE(DM->FMove(src, dataDir_ + "/b.txt", 3));
    // Starts non-empty to show that a refused call clears the result instead of leaving it.
    std::string shortName = "x";
    DM->LongToShortFileName(src, 3, shortName);
    EXPECT_EQ(shortName, "");
    EXPECT_TRUE(dialogs_->shown.empty());
    EXPECT_FALSE(DM->IBDatabaseDEF.Connected());
    SystemDef.SysDir = sys;

    // The operation name is accepted in lower case.
    EXPECT_TRUE(DM->ServerFileOperation("dexist", dataDir_, ""));
    EXPECT_TRUE(DM->DExist(dataDir_, 1));
    EXPECT_TRUE(DM->FExist(src, 2));
    EXPECT_FALSE(DM->IBDatabaseDEF.Connected()) << "connected for the call only";
    EXPECT_TRUE(DM->MkDir(dataDir_ + "/sub", 1));
    // FMove on the server deletes the source only after the copy succeeded.
    EXPECT_FALSE(DM->FMove(src, dataDir_ + "/missing-folder/b.txt", 1));
    EXPECT_TRUE(fs::exists(src));
    EXPECT_TRUE(DM->FMove(src, dataDir_ + "/sub/b.txt", 1));
    EXPECT_FALSE(fs::exists(src));
    EXPECT_EQ(hxtest::ReadFileBytes(dataDir_ + "/sub/b.txt"), "a");
    // The result is the path with its ".." resolved, not a shortened name.
    DM->LongToShortFileName(dataDir_ + "/sub/../sub/b.txt", 1, shortName);
    EXPECT_EQ(shortName, dataDir_ + "/sub/b.txt");
    // The folder still holds b.txt from the move above, so RmDir has to remove the contents as
    // well.
    EXPECT_TRUE(DM->RmDir(dataDir_ + "/sub", 1, false));
    EXPECT_FALSE(fs::exists(dataDir_ + "/sub"));
    EXPECT_TRUE(dialogs_->shown.empty());
    // A path outside the permitted folders is refused and reported.
    EXPECT_FALSE(DM->FExist("/etc/passwd", 1));
    // The box names the operation that failed. None had been shown before this call, so the
    // message belongs to it.
    EXPECT_TRUE(AnyShown(*dialogs_, "サーバーへのファイル操作(FExist)に失敗しました。"));
}

// With 1 as the third argument the module's own connection stays open and counts as a user. With 0
// it is dropped for the check and opened again afterwards, so the answer covers other users only.
TEST_P(Backup, AttachmentsFileManagerAndDrop)
{
    EXPECT_FALSE(DM->AccDatInConnection(1, "", 0, "  "));
    ASSERT_TRUE(DM->fnAccDatConnected("", dataDir_, 0));
    EXPECT_TRUE(DM->AccDatInConnection(1, "", 1, dataDir_)) << "the program's own attachment, kept";
    EXPECT_FALSE(DM->AccDatInConnection(1, "", 0, dataDir_));
    EXPECT_TRUE(DM->IBDatabaseDAT.Connected()) << "connected again";
    DM->fnAccDatDisconnect("", 0, 0);

    // Before the file manager database exists the connection just fails, without a box, as the
    // last check of the test confirms.
    EXPECT_FALSE(DM->fnFileManConnected(""));
    hxtest::CreateFileManDb(sysDir_ + "/hxfileman.fdb");
    EXPECT_TRUE(DM->fnFileManConnected(""));
    DM->IBFileMan.Close();

    fs::create_directories(sysDir_ + "/d3");
    // A plain file copy needs a database nobody is writing to, hence the disconnect above.
    fs::copy_file(Db(), sysDir_ + "/d3/hxacc.fdb");
    EXPECT_TRUE(DM->AccDatDropDatabase("", sysDir_ + "/d3"));
    EXPECT_FALSE(fs::exists(sysDir_ + "/d3/hxacc.fdb"));
    EXPECT_FALSE(DM->AccDatDropDatabase("", ""));
    EXPECT_TRUE(dialogs_->shown.empty());
}

TEST_P(Backup, GbakBackupAndRestore)
{
    ASSERT_TRUE(DM->BackupFDBGbak(0, host_, Db(), root_.Path() + "/g.fbk", true)) << (dialogs_->shown.empty() ? "" : dialogs_->shown[0].text);
    EXPECT_GT(fs::file_size(root_.Path() + "/g.fbk"), 100000u);
    // Added after the backup, so the count of 0 shows that the target was really replaced.
    Exec(Db(), "INSERT INTO OPINF (OPCODE, JOBNAME) VALUES (2, 'x')");
    ASSERT_TRUE(DM->RestoreFDBGbak(0, host_, Db(), root_.Path() + "/g.fbk", 1)) << (dialogs_->shown.empty() ? "" : dialogs_->shown[0].text);
    EXPECT_EQ(Count(Db(), "OPINF"), 0);
    EXPECT_FALSE(fs::exists(TDM::RestoreWorkPath(Db())));
}

// A backup cut short (a copy that broke off, a full disk) never replaces the
// data set, through the services or gbak; nor does a company backup replace
// the control database.
TEST_P(Backup, ACutBackupOrOneOfAnotherKindIsRefused)
{
    // The 3000 entries act as a mark: they are counted after every refused restore to show that
    // the data set is still whole.
    Exec(Db(), "INSERT INTO SIWAKE (REC, SWKREC, TAISHAKU, HIZUKE, KCODE, TEKTEXT) "
               "SELECT R, R, 1, DATE '2025-04-01', '100', 'entry ' || R || ' of a full backup' FROM " +
                   hxtest::NumberRows(3000));
    ASSERT_EQ(Count(Db(), "SIWAKE"), 3000);
    ASSERT_TRUE(DM->BackupFDB(protocol_, host_, Db(), BackupFile(), true));
    const std::string whole = hxtest::ReadFileBytes(BackupFile());
    const std::string cut = sysDir_ + "/bk/cut.gbk";
    for (const int percent : {30, 50, 99}) {
        // The multiplication comes first because 99 / 100 is 0 in integers. A backup of 200000
        // bytes cut at 99 percent keeps 198000.
        hxtest::WriteFileBytes(cut, whole.substr(0, whole.size() * percent / 100));
        for (const bool gbak : {false, true}) {
            SCOPED_TRACE(std::to_string(percent) + (gbak ? "% gbak" : "% services"));
            dialogs_->shown.clear();
            // Both routes must notice the cut, since they judge a restore by different signs: the
            // services through the engine, gbak through its log and exit status.
            const bool ok = gbak ? DM->RestoreFDBGbak(0, host_, Db(), cut, 1) : DM->RestoreFDB(protocol_, host_, Db(), cut, 1);
            EXPECT_FALSE(ok);
            EXPECT_TRUE(AnyShown(*dialogs_, "データベースのリストアに失敗しました。"));
            EXPECT_EQ(Count(Db(), "SIWAKE"), 3000);
            EXPECT_FALSE(fs::exists(TDM::RestoreWorkPath(Db())));
        }
    }

    const std::string control = sysDir_ + "/hxaccdef.fdb";
    for (const bool gbak : {false, true}) {
        SCOPED_TRACE(gbak ? "gbak" : "services");
        dialogs_->shown.clear();
        // The backup itself is whole here. It is refused because it holds a company data set and
        // the target is the control database.
        const bool ok = gbak ? DM->RestoreFDBGbak(0, host_, control, BackupFile(), 1)
                             : DM->RestoreFDB(protocol_, host_, control, BackupFile(), 1);
        EXPECT_FALSE(ok);
        EXPECT_TRUE(AnyShown(*dialogs_, "異なる種類のデータ"));
        EXPECT_GE(Count(control, "OPERATOR"), 0);   // the control database is still there
        EXPECT_FALSE(fs::exists(TDM::RestoreWorkPath(control)));
    }
    // The whole backup still restores.
    dialogs_->shown.clear();
    ASSERT_TRUE(DM->RestoreFDB(protocol_, host_, Db(), BackupFile(), 1)) << (dialogs_->shown.empty() ? "" : dialogs_->shown[0].text);
    EXPECT_EQ(Count(Db(), "SIWAKE"), 3000);
}

// The journal counts of the backup's trailer, when the caller has them, must
// be those of the restored data set before it replaces the target.
TEST_P(Backup, TrailerCountsMustMatchTheRestoredData)
{
    // Rows 1 to 5 are marked as deleted, so of the 60 entries 55 are live and the total is five
    // higher than the valid count.
    Exec(Db(), "INSERT INTO SIWAKE (REC, SWKREC, TAISHAKU, HIZUKE, KCODE, TEKTEXT, DELFLG) "
               "SELECT R, R, 1, DATE '2025-04-01', '100', 'entry ' || R, IIF(R <= 5, 1, 0) FROM " +
                   hxtest::NumberRows(60));
    // The valid count is the sum kept in SISETUMST, not a count of the journal rows. The deleted
    // ones are added from SIWAKE itself.
    const int valid = Exec(Db(), "SELECT SUM(SIWAKECOUNT) AS N FROM SISETUMST");
    const int total = valid + Exec(Db(), "SELECT COUNT(*) AS N FROM SIWAKE WHERE DELFLG IN (1,2) AND TAISHAKU=1");
    ASSERT_GT(valid, 0);
    ASSERT_GT(total, valid);
    ASSERT_TRUE(DM->BackupFDB(protocol_, host_, Db(), BackupFile(), true));
    // The first two rows are off by one in one count each, so both counts must be compared. The
    // matching pair comes last and must be accepted.
    const struct {
        int siwake, total;
        bool ok;
    } cases[] = {{valid, total - 1, false}, {valid - 1, total, false}, {valid, total, true}};
    for (const bool gbak : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::to_string(c.siwake) + "/" + std::to_string(c.total) + (gbak ? " gbak" : " services"));
            // The history is emptied and given one row before each case, whatever the last case
            // left. After the call a count of 1 means the old data set stayed, and 0 means the
            // restore replaced it.
            Exec(Db(), "DELETE FROM OPINF");
            Exec(Db(), "INSERT INTO OPINF (OPCODE, JOBNAME) VALUES (7, 'the old data set')");
            dialogs_->shown.clear();
            const TBackupCounts expected{c.siwake, c.total};
            const bool ok = gbak ? DM->RestoreFDBGbak(0, host_, Db(), BackupFile(), 1, expected)
                                 : DM->RestoreFDB(protocol_, host_, Db(), BackupFile(), 1, expected);
            EXPECT_EQ(ok, c.ok) << (dialogs_->shown.empty() ? "" : dialogs_->shown[0].text);
            EXPECT_EQ(Count(Db(), "OPINF"), c.ok ? 0 : 1) << "the old data set stays when refused";
            EXPECT_EQ(AnyShown(*dialogs_, "仕訳件数がバックアップ時の件数と一致しません"), !c.ok);
            EXPECT_FALSE(fs::exists(TDM::RestoreWorkPath(Db())));
        }
    }
    // The control database carries no journal counts: they are not asked of it.
    const std::string control = sysDir_ + "/hxaccdef.fdb";
    ASSERT_TRUE(DM->BackupFDB(protocol_, host_, control, sysDir_ + "/bk/def.gbk", true));
    dialogs_->shown.clear();
    // The counts 3 and 4 are made up. The restore succeeds only because they are not compared for
    // this kind of database.
    EXPECT_TRUE(DM->RestoreFDB(protocol_, host_, control, sysDir_ + "/bk/def.gbk", 1, TBackupCounts{3, 4}))
        << (dialogs_->shown.empty() ? "" : dialogs_->shown[0].text);
}

// The generator gives the runs readable names, so one mode can be picked with a test filter.
INSTANTIATE_TEST_SUITE_P(Modes, Backup, ::testing::Values(Mode::Embedded, Mode::Server),
                         [](const auto& info) { return info.param == Mode::Embedded ? "Embedded" : "Server"; });

// gbak's outcome, with a stand-in tool that records how it was started.
class GbakRules : public DataRoot {
protected:
    void SetUp() override
    {
        DataRoot::SetUp();
        SystemDef.ExeFolder = root_.Path() + "/bin";
        SystemDef.WinTempFolder = root_.Path();
        fs::create_directories(SystemDef.ExeFolder);
        // A password that occurs nowhere else, so that a search of the recorded arguments is
        // conclusive.
        SystemDef.DbPassword = "s3cret-pw";
    }
    // The tool writes its arguments and ISC_PASSWORD, then runs the body.
    void Tool(const std::string& body)
    {
        const std::string path = SystemDef.ExeFolder + "/gbak";
        // The recording comes before the body because the body usually ends with exit, and nothing
        // after it would run. The status of the body is thus the status of the tool.
        WriteText(path, "#!/bin/sh\necho \"$@\" > " + root_.Path() + "/args\necho \"$ISC_PASSWORD\" > " +
                            root_.Path() + "/env\n" + body + "\n");
        // A newly written file has no execute permission, and without it the tool could not be
        // started.
        fs::permissions(path, fs::perms::owner_all);
    }
    std::string Log() const { return root_.Path() + "/gbak.log"; }
    std::string Shown() const { return dialogs_->shown.empty() ? "" : dialogs_->shown.back().text; }
};

TEST_F(GbakRules, FailuresAndTheirDetail)
{
    const std::string db = dataDir_ + "/hxacc.fdb";
    // Success takes a status of 0 and a log without an error line. The last row also shows that an
    // old log is removed first: the row before it wrote "done", and that text with exit 0 would
    // otherwise pass.
    const struct {
        std::string body, detail;
    } cases[] = {
        {"exit 3", "バックアップ中にエラーが発生しました。\r"},          // no log: the exit status
        {"echo 'gbak: ERROR:I/O error' > " + Log() + "\nexit 0", "バックアップ中にエラーが発生しました。\rgbak: ERROR:I/O error"},
        {"echo 'done' > " + Log() + "\nexit 1", "バックアップ中にエラーが発生しました。\rdone"},
        {"exit 0", "バックアップ中にエラーが発生しました。\r"},          // success needs a log
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        dialogs_->shown.clear();
        Tool(c.body);
        EXPECT_FALSE(DM->BackupFDBGbak(0, "server1", db, root_.Path() + "/x.fbk", true));
        ASSERT_EQ(dialogs_->shown.size(), 1u);
        // A search from the end that may only start at 0 tests whether the text begins with this
        // sentence.
        EXPECT_EQ(Shown().rfind("データベースのバックアップに失敗しました。", 0), 0u);
        EXPECT_NE(Shown().find(c.detail), std::string::npos) << Shown();
    }
    // The loop only compared the text ahead of the status, so this run checks that the number 3
    // itself appears.
    Tool("exit 3");
    DM->BackupFDBGbak(0, "server1", db, root_.Path() + "/x.fbk", true);
    EXPECT_NE(Shown().find("3"), std::string::npos);
    // The password is in the environment, never among the arguments.
    const std::string args = hxtest::ReadFileBytes(root_.Path() + "/args");
    EXPECT_EQ(args.find("s3cret-pw"), std::string::npos) << args;
    // The host is put before the path with a colon. "server1" is no loopback name, so the tool is
    // really started.
    EXPECT_NE(args.find("server1:" + db), std::string::npos);
    EXPECT_EQ(hxtest::ReadFileBytes(root_.Path() + "/env"), "s3cret-pw\n");

    Tool("echo 'gbak: done' > " + Log() + "\nexit 0");
    dialogs_->shown.clear();
    EXPECT_TRUE(DM->BackupFDBGbak(0, "server1", db, root_.Path() + "/x.fbk", true));
    EXPECT_TRUE(dialogs_->shown.empty());
}

// The missing file is noticed before the tool is started, so there is no "ran" file. The call
// reports this by its result alone and shows no box.
TEST_F(GbakRules, RestoreFromAMissingBackupRunsNothing)
{
    Tool("echo ran > " + root_.Path() + "/ran");
    EXPECT_FALSE(DM->RestoreFDBGbak(0, "server1", dataDir_ + "/hxacc.fdb", root_.Path() + "/none.fbk", 1));
    EXPECT_TRUE(dialogs_->shown.empty());
    EXPECT_FALSE(fs::exists(root_.Path() + "/ran"));
}

TEST_F(GbakRules, LoopbackHostUsesTheServicesNotGbak)
{
    MakeCompanyDb();
    Tool("echo ran > " + root_.Path() + "/ran\nexit 1");
    EXPECT_TRUE(DM->BackupFDBGbak(0, "127.0.0.1", dataDir_ + "/hxacc.fdb", root_.Path() + "/l.fbk", true));
    EXPECT_FALSE(fs::exists(root_.Path() + "/ran"));
    EXPECT_TRUE(fs::exists(root_.Path() + "/l.fbk"));
}

// Validation through the services (embedded).
class Validation : public DataRoot {};

TEST_F(Validation, SoundDamagedAndNotChecked)
{
    MakeCompanyDb();
    const std::string db = dataDir_ + "/hxacc.fdb";
    // The module itself holds the database open here. The validation has to give up that
    // connection and take it back when done.
    ASSERT_TRUE(DM->fnAccDatConnected("", dataDir_, 0));
    EXPECT_EQ(DM->ValidateFDBResult(TDM::kProtocolLocal, "", db), TDM::TValidateResult::Sound);
    EXPECT_TRUE(DM->IBDatabaseDAT.Connected()) << "connected again after the validation";
    DM->fnAccDatDisconnect("", 0, 0);

    // A copy with a page overwritten.
    const std::string broken = dataDir_ + "/broken.fdb";
    // Copied while nobody is connected, so the only damage in the copy is what is added next.
    fs::copy_file(db, broken);
    hxtest::DamageCompanyDb(broken);
    EXPECT_EQ(DM->ValidateFDBResult(TDM::kProtocolLocal, "", broken), TDM::TValidateResult::Damaged);
    EXPECT_FALSE(DM->ValidateFDB(TDM::kProtocolLocal, "", broken));
    EXPECT_TRUE(DM->ValidateFDB(TDM::kProtocolLocal, "", db));

    // A file that cannot be opened is not checked: neither sound nor broken.
    EXPECT_EQ(DM->ValidateFDBResult(TDM::kProtocolLocal, "", dataDir_ + "/missing.fdb"),
              TDM::TValidateResult::NotChecked);
    // ValidateFDB has just two answers. It gives false for a damaged file but true for one that
    // could not be checked, so callers that need the difference must use ValidateFDBResult.
    EXPECT_TRUE(DM->ValidateFDB(TDM::kProtocolLocal, "", dataDir_ + "/missing.fdb"));
    EXPECT_TRUE(dialogs_->shown.empty());
}

}  // namespace
