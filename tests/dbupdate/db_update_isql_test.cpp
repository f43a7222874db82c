// Steps through isql-fb on embedded company databases: a failing body and its
// logs, isql that cannot be started, the strict template's missing file, a
// step while the program holds the database, data roots of any name, and the
// direct work.
#include "dbupdate_fixture.h"

#include "platform/sjis.h"
#include "tests/support/firebird_server.h"

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

// The runs that never reach a database need none.
class IsqlTool : public dutest::UpdateRoot {
protected:
    // Builds a company step (Kind 1) whose SQL comes from the caller, so no step file has to
    // exist. The Inline template puts this SQL ahead of the version row: InlineStep(9, 0, 1, ...)
    // runs the body first and then sets 9.0.1.
    static TDbUpdateStep InlineStep(int a, int b, int c, std::vector<std::string> sql)
    {
        TDbUpdateStep s;
        s.Kind = 1;
        s.Major = a;
        s.Minor1 = b;
        s.Minor2 = c;
        s.Template = TDbUpdateTemplate::Inline;
        s.InlineSql = std::move(sql);
        return s;
    }
};

// Adds the company database for the tests whose script really reaches isql-fb. Tests on IsqlTool
// alone end before a connection is made, so they skip the cost of creating one.
class Isql : public IsqlTool {
protected:
    void SetUp() override
    {
        IsqlTool::SetUp();
        MakeCompanyDb();
    }
    // isql beside the program: records its arguments and environment, then runs isql-fb.
    void RecordingIsql()
    {
        // An isql in the program's folder is taken before the one on PATH, which is how a test
        // slips its own tool in.
        const std::string tool = exeDir_ + "/isql";
        // printf writes one argument per line, which the checks on args.txt count on. exec
        // replaces the shell, so the exit code the program sees is isql-fb's own. The stream is a
        // temporary and closes at the end of the statement, so the script is complete before it is
        // started.
        std::ofstream(tool) << "#!/bin/sh\n"
                            << "printf '%s\\n' \"$@\" > '" << root_.Path() << "/args.txt'\n"
                            << "env > '" << root_.Path() << "/env.txt'\n"
                            << "exec isql-fb \"$@\"\n";
        // A new file has no execute permission, and without it the tool could not be started.
        fs::permissions(tool, fs::perms::owner_all);
    }
};

TEST_F(Isql, FailingBodyGives16WithItsLogsAndNoPassword)
{
    RecordingIsql();
    // Older text in the log shows that a run appends to ErrDataup.log, while ErrDataup.txt holds
    // the latest run alone.
    hxtest::WriteFileBytes(logDir_ + "/ErrDataup.log", "earlier\r\n");
    const int result = ExecDbUpdateScript(InlineStep(9, 0, 1, {"DROP PROCEDURE NO_SUCH_PROC;"}));
    EXPECT_EQ(result, kDbUpdateLogFailed);
    ASSERT_EQ(dialogs_->shown.size(), 1u);
    EXPECT_EQ(dialogs_->shown[0].text, "Ver 9.0.1のデータベース更新に失敗しました。");
    EXPECT_EQ(dialogs_->shown[0].type, platform::MsgType::Error);

    const std::string txt = LogText("ErrDataup.txt");
    EXPECT_NE(txt.find("NO_SUCH_PROC"), std::string::npos) << txt;
    EXPECT_NE(txt.find("failed"), std::string::npos) << txt;
    EXPECT_EQ(LogText("ErrDataup.log"), "earlier\r\n" + txt);
    // Once isql has run, the work files go even after a failure; only an isql that cannot start
    // leaves the script behind.
    EXPECT_FALSE(Exists(WorkFile("hxzdataup.sql")));
    EXPECT_FALSE(Exists(WorkFile("hxzdataup.log")));

    const std::string args = hxtest::ReadFileBytes(root_ / "args.txt");
    // With one argument per line, the line break after -i means that the script path is the very
    // next argument.
    EXPECT_NE(args.find("-i\n" + WorkFile("hxzdataup.sql")), std::string::npos) << args;
    // Cuts out the last argument. The text ends in a line break, so the search starts one
    // character before it: in "-i\nx\ndb\n" (8 characters) it starts at 6, finds the break at 4
    // and leaves "db\n".
    EXPECT_EQ(args.substr(args.rfind('\n', args.size() - 2) + 1), CompanyDb() + "\n") << "the database last";
    // The password must not be among the arguments; isql reads it from ISC_PASSWORD in its
    // environment instead.
    EXPECT_EQ(args.find("tarnix"), std::string::npos);
    EXPECT_NE(hxtest::ReadFileBytes(root_ / "env.txt").find("ISC_PASSWORD=tarnix"), std::string::npos);
    for (const auto& f : {txt, LogText("ErrDataup.log")}) {
        EXPECT_EQ(f.find("tarnix"), std::string::npos);
        EXPECT_EQ(f.find("HALVEX"), std::string::npos);
    }
}

TEST_F(IsqlTool, NonZeroExitIsAFailureWhateverTheLogSays)
{
    // A tool that fails without a word: an empty log would count as success.
    const std::string tool = exeDir_ + "/isql";
    // This tool prints nothing and touches no database, so the exit code 3 is the only sign of
    // failure.
    std::ofstream(tool) << "#!/bin/sh\nexit 3\n";
    fs::permissions(tool, fs::perms::owner_all);
    EXPECT_EQ(ExecDbUpdateScript(InlineStep(9, 0, 1, {"COMMIT;"})), kDbUpdateLogFailed);
    EXPECT_FALSE(Exists(WorkFile("hxzdataup.sql")));
}

TEST_F(IsqlTool, IsqlThatCannotStartGives17AndKeepsTheScript)
{
    // The folder does not exist and no isql stands beside the program, so neither place offers a
    // tool. ScopedEnv puts the old PATH back when the test ends.
    hxtest::ScopedEnv path("PATH", root_.Path() + "/nowhere");
    EXPECT_EQ(ExecDbUpdateScript(InlineStep(9, 0, 1, {"COMMIT;"})), kDbUpdateNoIsql);
    ASSERT_EQ(dialogs_->shown.size(), 1u);
    EXPECT_EQ(dialogs_->shown[0].text, "ISQL.EXEが起動できません。\r処理を中止します。");
    // The script stays here, unlike after a run that started, which lets the test read what would
    // have been run.
    EXPECT_TRUE(Exists(WorkFile("hxzdataup.sql")));
    const std::string script = platform::SjisToUtf8(hxtest::ReadFileBytes(WorkFile("hxzdataup.sql")));
    EXPECT_NE(script.find("\r\nEXIT;\r\n"), std::string::npos);
    EXPECT_EQ(script.find("tarnix"), std::string::npos);
}

TEST_F(IsqlTool, MissingScriptGives18WithItsPath)
{
    // Called directly, without the step that writes the script, so the work file is not there.
    // CompanyDb() is only a path here; no database stands behind it.
    EXPECT_EQ(RunIsqlScript("9.0.1", CompanyDb()), kDbUpdateFileMissing);
    ASSERT_EQ(dialogs_->shown.size(), 1u);
    EXPECT_EQ(dialogs_->shown[0].text, "更新ファイル(" + WorkFile("hxzdataup.sql") + ")が見つかりません。\r処理を中止します。");
}

TEST_F(Isql, StrictTemplateStopsBeforeTheFirstFileRuns)
{
    hxtest::TempDir sql("hx-sql");
    // The folder name is the version's digits joined, 10.0.5 giving 1005. Only the first of the
    // two listed files is written, so the step could begin its work if the files were checked one
    // at a time while running.
    fs::create_directories(sql / "1005");
    hxtest::WriteFileBytes(sql / "1005/hxzup01.sql", "UPDATE ACCVERSION SET MEMO='ran';\r\n");
    SystemDef.SqlFolder = sql.Path();
    // Fields left unset keep their defaults, which make this a StrictFiles step on the company
    // database.
    TDbUpdateStep step;
    step.Major = 10;
    step.Minor2 = 5;
    step.Files = {{"hxzup01.sql"}, {"hxzup02.sql"}};
    EXPECT_EQ(ExecDbUpdateScript(step), kDbUpdateFileMissing);
    EXPECT_FALSE(Exists(WorkFile("hxzdataup.sql")));
    // A missing step file is told by the result alone; the message is left to the caller, whereas
    // a missing work script shows its own dialog.
    EXPECT_TRUE(dialogs_->shown.empty());
    EXPECT_TRUE(boxes_->boxes2.empty());
    // The memo and version are still those of the new database, so nothing from hxzup01.sql ran.
    EXPECT_EQ(ReadCompany("SELECT MEMO FROM ACCVERSION"), "");
    EXPECT_EQ(Version(), "12.0.0");
}

TEST_F(Isql, StepRunsWhileTheProgramHoldsTheDatabase)
{
    // Puts the data one step back, so that reading 10.0.5 afterwards proves the version row was
    // written.
    ExecCompany("UPDATE ACCVERSION SET MAJOR=10,MINOR1=0,MINOR2=4");
    // The program's own connection stays open across the step, and the Connected() check below
    // makes sure it is still usable as such afterwards.
    ASSERT_TRUE(DM->fnAccDatConnected("", dataDir_, 0));
    SystemDef.OpName = "担当";
    SystemDef.LoginCode = 1;
    TDbUpdateStep step;
    step.Major = 10;
    step.Minor2 = 5;
    step.Files = {{"hxzup01.sql"}};
    EXPECT_EQ(ExecDbUpdateScript(step), kDbUpdateDone) << LogText("ErrDataup.txt");
    EXPECT_TRUE(dialogs_->shown.empty());
    EXPECT_TRUE(DM->IBDatabaseDAT.Connected());
    EXPECT_EQ(Version(), "10.0.5");
    const std::string memo = ReadCompany("SELECT MEMO FROM ACCVERSION");
    // From 10.0.1 on the company memo holds time, login code, operator and computer, so the part
    // after the time is fixed and can be searched for.
    EXPECT_NE(memo.find(",1,担当,PC01"), std::string::npos) << memo;
    EXPECT_FALSE(Exists(WorkFile("hxzdataup.sql")));
    EXPECT_FALSE(Exists(WorkFile("hxzdataup.log")));
}

TEST_F(Isql, AComputerNameCannotEndTheCommentLine)
{
    // What the name would run if it closed the comment: a table in another database.
    const std::string other = root_ / "other/hxacc.fdb";
    fs::create_directories(fs::path(other).parent_path());
    // The copy is a real database, so the CONNECT in the name would succeed if it were ever run; a
    // path to nothing would prove little.
    fs::copy_file(CompanyDb(), other);
    SystemDef.ComputerName = "*/ CONNECT '" + other + "'; CREATE TABLE X (A INTEGER); COMMIT; /*";
    ExecCompany("UPDATE ACCVERSION SET MAJOR=9,MINOR1=0,MINOR2=0");
    EXPECT_EQ(ExecDbUpdateScript(InlineStep(9, 0, 1, {"COMMIT;"})), kDbUpdateDone) << LogText("ErrDataup.txt");
    // The step itself must still go through, or the missing table X would only show that the
    // script had stopped early.
    EXPECT_EQ(Version(), "9.0.1");
    const std::string dataDir = dataDir_;
    // The list is built before the loop changes dataDir_, so CompanyDb() here is still the first
    // database. Int() reads the database under dataDir_, which is why it is pointed at each in
    // turn and put back afterwards.
    for (const std::string& db : {CompanyDb(), other}) {
        dataDir_ = fs::path(db).parent_path();
        EXPECT_EQ(Int("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'X'"), "0") << db;
    }
    dataDir_ = dataDir;
}

TEST_F(Isql, StepsRunWhateverTheDataRootIsCalled)
{
    // isql gets the database as the system spells its path: quotes of either
    // kind, blanks and characters beyond ASCII in the folder names never reach
    // the Shift-JIS script, whose own Japanese text still arrives whole. Not
    // even one without a Shift-JIS form ("𠮷") keeps the script from being written.
    hxtest::ScopedEnv locale("LC_ALL", "C.UTF-8");   // the children's, as the program leaves it
    MakeControlDb();
    ExecCompany("UPDATE ACCVERSION SET MAJOR=10,MINOR1=0,MINOR2=4");
    SystemDef.OpName = "全角担当";
    const std::string control = sysDir_ + "/hxaccdef.fdb", company = CompanyDb();
    // Read through a copy: this process took its locale before the test.
    auto readCopy = [&](const std::string& db, const std::string& sql) {
        const std::string copy = root_ / "read.fdb";
        // The same copy is used for every read, and copy_file would throw on an existing target
        // without this option.
        fs::copy_file(db, copy, fs::copy_options::overwrite_existing);
        return dutest::ScalarOn(copy, sql);
    };
    for (const std::string folder : {"o'brien", "say \"hi\"", "o'b \"x\"", "デモ 全角データ①", "𠮷"}) {
        SCOPED_TRACE(folder);
        SystemDef.SysDir = root_ / (folder + "/data");
        SystemDef.DataDir = SystemDef.SysDir + "/d1";
        // Creates the system folder as well, since d1 lies beneath it.
        fs::create_directories(SystemDef.DataDir);
        fs::copy_file(control, SystemDef.SysDir + "/hxaccdef.fdb");
        fs::copy_file(company, SystemDef.DataDir + "/hxacc.fdb");
        dialogs_->shown.clear();
        TDbUpdateStep controlStep = InlineStep(12, 0, 1, {"COMMIT;"});
        controlStep.Kind = 0;
        EXPECT_EQ(ExecDbUpdateScript(controlStep), kDbUpdateDone) << LogText("ErrDataup.txt");
        EXPECT_EQ(ExecDbUpdateScript(InlineStep(10, 0, 5, {"COMMIT;"})), kDbUpdateDone) << LogText("ErrDataup.txt");
        EXPECT_TRUE(dialogs_->shown.empty());
        // A control step inserts a new row into VERSION, so the row is picked by its version; a
        // company step updates the one row of ACCVERSION, which needs no condition.
        EXPECT_NE(readCopy(SystemDef.SysDir + "/hxaccdef.fdb", "SELECT MEMO FROM VERSION WHERE MAJOR=12 AND MINOR2=1")
                      .find(",全角担当,"),
                  std::string::npos);
        const std::string row = "SELECT MAJOR||'.'||MINOR1||'.'||MINOR2||','||MEMO FROM ACCVERSION";
        EXPECT_EQ(readCopy(SystemDef.DataDir + "/hxacc.fdb", row).rfind("10.0.5,", 0), 0u);
        EXPECT_NE(readCopy(SystemDef.DataDir + "/hxacc.fdb", row).find(",全角担当,"), std::string::npos);
    }
}

TEST_F(Isql, DirectWorkThatThrowsIsRolledBackAndGives19)
{
    const int result = RunDbUpdateDirectWork(1, [](platform::fb::Query& q) {
        q.SQL.Add("UPDATE ACCVERSION SET MEMO='half done'");
        q.ExecSQL();
        // The UPDATE has been executed but not committed when this is thrown, so an empty memo
        // afterwards proves the rollback.
        throw std::runtime_error("the rest failed");
    });
    EXPECT_EQ(result, kDbUpdateWorkFailed);
    EXPECT_EQ(ReadCompany("SELECT MEMO FROM ACCVERSION"), "");
    EXPECT_FALSE(DM->IBDatabaseDAT.Connected()) << "connected for the work only";

    // The same work without the exception is committed, shown by reading the memo back.
    EXPECT_EQ(RunDbUpdateDirectWork(1, [](platform::fb::Query& q) {
                  q.SQL.Add("UPDATE ACCVERSION SET MEMO='done'");
                  q.ExecSQL();
              }),
              kDbUpdateDone);
    EXPECT_EQ(ReadCompany("SELECT MEMO FROM ACCVERSION"), "done");
}

}  // namespace

namespace {

// Client/server: isql connects "host:path" with the user and password from its environment.
class IsqlServer : public dutest::UpdateRoot {
protected:
    void SetUp() override
    {
        UpdateRoot::SetUp();
        MakeCompanyDb();
        // The database is made and set to 10.0.4 while the settings are still local; only after
        // that does the connection switch to the server.
        ExecCompany("UPDATE ACCVERSION SET MAJOR=10,MINOR1=0,MINOR2=4");
        ConnectMode = 1;
        SystemDef.HostName = server_.Host();
        SystemDef.DbUser = server_.User();
        SystemDef.DbPassword = server_.Password();
    }
    // As a member it is constructed before SetUp() runs, so host, user and password can be read
    // there.
    hxtest::FirebirdServer server_;
};

TEST_F(IsqlServer, StepThroughTheServerTakesTheLogonFromTheEnvironment)
{
    TDbUpdateStep step;
    step.Major = 10;
    step.Minor2 = 5;
    step.Files = {{"hxzup01.sql"}};
    // The refused logon leaves the data at 10.0.4, so the same step can run again below with the
    // right password. The log must not repeat the password that was tried.
    SystemDef.DbPassword = "wrong";
    EXPECT_EQ(ExecDbUpdateScript(step), kDbUpdateLogFailed);
    EXPECT_EQ(LogText("ErrDataup.txt").find("wrong"), std::string::npos);

    SystemDef.DbPassword = server_.Password();
    EXPECT_EQ(ExecDbUpdateScript(step), kDbUpdateDone) << LogText("ErrDataup.txt");
    // Version() reads the file locally, so the settings go back to local before it is called.
    SystemDef.HostName.clear();
    ConnectMode = 0;
    EXPECT_EQ(Version(), "10.0.5");
}

}  // namespace
