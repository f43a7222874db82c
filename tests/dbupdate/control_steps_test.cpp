// The control-database steps through isql-fb, from a control database of an
// old release (schema/fixtures/control-old) up to 12.0.0.
#include "dbupdate_fixture.h"

#include "dataselect/data_sentaku.h"
#include "db/common/appinfo.h"
#include "db/common/eras.h"
#include "db/logon.h"
#include "dbupdate/db_update_box.h"
#include "tests/support/firebird_server.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <set>

namespace fs = std::filesystem;

namespace {

using Rows = std::vector<std::vector<std::string>>;

// Common ground for the tests: MakeOld lays down an old control database, Exec puts rows into it,
// Step or RunAllSteps runs routines from the box's table, and Select or One reads the outcome
// back. The reading and writing helpers open the file by its path on a connection of their own,
// apart from the DM one the program uses.
class ControlSteps : public dutest::UpdateRoot {
protected:
    void SetUp() override
    {
        UpdateRoot::SetUp();
        // The group of the seeded rows, and the one the password test looks for the system
        // operator in.
        SystemDef.GroupId = 10000;
        // AppInfo is global; TearDown gives it back before the base class cleans up, the reverse
        // of the order here.
        savedAppInfo_ = AppInfo;
        AppInfo = DefaultAppInfo();
    }
    void TearDown() override
    {
        AppInfo = savedAppInfo_;
        UpdateRoot::TearDown();
    }

    // Worked out from SysDir at each call, so once MakeOld has switched folders Select and Exec
    // follow to the new database.
    static std::string ControlDb() { return SystemDef.SysDir + "/hxaccdef.fdb"; }
    // An old control database in the data folder, which becomes folder.
    void MakeOld(const std::string& folder)
    {
        fs::create_directories(folder);
        // Must come before the next line, since ControlDb() reads SysDir.
        SystemDef.SysDir = folder;
        hxtest::CreateOldControlDb(ControlDb());
    }
    void MakeOld() { MakeOld(sysDir_); }

    // Each call connects, commits and disconnects, so what it wrote is there for the next step's
    // isql-fb and no connection stays open between calls. With read false the statement only runs
    // and the result is empty.
    static Rows On(const std::string& path, const std::string& sql, bool read)
    {
        platform::fb::Database db;
        db.DatabaseName = path;
        db.Params = {"user_name=SYSDBA", "lc_ctype=SJIS_0208"};
        db.Open();
        Rows rows;
        {
            platform::fb::Transaction tr(&db);
            tr.StartTransaction();
            platform::fb::Query q(&db, &tr);
            // The statements are complete as they stand, with literals such as 'C:\OLD\DATA\0001'
            // and a trigger body, so nothing in them is to be taken for a parameter.
            q.ParamCheck = false;
            q.SQL.Add(sql);
            q.ExecQuery();
            // read is tested first, so for a statement without a result set neither Eof nor the
            // fields are touched.
            for (; read && !q.Eof(); q.Next()) {
                std::vector<std::string> row;
                for (std::size_t i = 0; i < q.FieldCount(); ++i) row.push_back(q.Fields(i).AsString());
                rows.push_back(row);
            }
            q.Close();
            tr.Commit();
        }
        db.Close();
        return rows;
    }
    static Rows Select(const std::string& sql) { return On(ControlDb(), sql, true); }
    static void Exec(const std::string& sql) { On(ControlDb(), sql, false); }
    static std::string One(const std::string& sql)
    {
        const Rows rows = Select(sql);
        return rows.empty() || rows[0].empty() ? std::string("<none>") : rows[0][0];
    }
    // The first column of every row.
    static std::vector<std::string> Column(const std::string& path, const std::string& sql)
    {
        std::vector<std::string> v;
        for (const auto& r : On(path, sql, true)) v.push_back(r[0]);
        return v;
    }

    // The step routine of the control table, as the runner calls it.
    int Step(int a, int b, int c)
    {
        for (const auto& row : box_.ControlSteps())
            if (row.Major == a && row.Minor1 == b && row.Minor2 == c) {
                // -1 is a row without a routine and -2 below is no such row, so a failed
                // comparison shows which of the two it was.
                if (!row.UpdateProc) return -1;
                return row.UpdateProc();
            }
        return -2;
    }
    // Step 0.3.1's numbering of VERSION, without running the step.
    static void NumberVersions()
    {
        // On an empty table MAX is null and COALESCE makes it 0, so the first row gets 1 and the
        // next 2. Tests that begin at a later step need this; those that run 0.3.1 itself must not
        // call it, as the step brings its own.
        Exec("CREATE TRIGGER VERSION_REC FOR VERSION ACTIVE BEFORE INSERT POSITION 0 AS BEGIN "
             "NEW.REC = COALESCE((SELECT MAX(REC) FROM VERSION), 0) + 1; END");
    }
    static std::string Versions() { return One("SELECT LIST(MAJOR||'.'||MINOR1||'.'||MINOR2, ' ') FROM VERSION"); }
    // The log of the last failed script and the boxes shown.
    std::string LastLog() const
    {
        // Gathers all that a failed step may have left behind, for the message of the assertion.
        std::string text = LogText("ErrDataup.txt");
        for (const auto& box : boxes_->boxes2)
            for (const auto& line : box) text += "\n" + line;
        for (const auto& shown : dialogs_->shown) text += "\n" + shown.text;
        return text;
    }

    static void SeedOldRelease();

    TDbUpdateBox box_;
    TAppInfoRec savedAppInfo_;
};

// The structure the schema tool gives a control database: tables, columns with
// their types, procedures with their parameters.
std::vector<std::string> Structure(const std::string& path)
{
    // Tagged text lines, such as "table OPERATOR", let one comparison of two vectors cover the
    // whole structure and name the object that differs.
    std::vector<std::string> all;
    // Takes only the first column, which is why the queries below join their values into one text.
    auto add = [&](const std::string& tag, const std::string& sql) {
        platform::fb::Database db;
        db.DatabaseName = path;
        db.Params = {"user_name=SYSDBA"};
        db.Open();
        {
            platform::fb::Transaction tr(&db);
            tr.StartTransaction();
            platform::fb::Query q(&db, &tr);
            q.SQL.Add(sql);
            for (q.ExecQuery(); !q.Eof(); q.Next()) all.push_back(tag + " " + q.Fields(0).AsString());
            q.Close();
            tr.Commit();
        }
        db.Close();
    };
    add("table", "SELECT TRIM(RDB$RELATION_NAME) FROM RDB$RELATIONS WHERE RDB$SYSTEM_FLAG = 0");
    // In SQL one null makes the whole joined text null, hence the COALESCEs: a column that is not
    // text has no character length and shows its byte length, one without a character set shows
    // -1, and a missing null flag counts as 0.
    add("column",
        "SELECT TRIM(RF.RDB$RELATION_NAME) || '.' || TRIM(RF.RDB$FIELD_NAME) || ' type ' || F.RDB$FIELD_TYPE || "
        "' len ' || COALESCE(F.RDB$CHARACTER_LENGTH, F.RDB$FIELD_LENGTH) || ' cs ' || COALESCE(F.RDB$CHARACTER_SET_ID, -1) || "
        "' notnull ' || COALESCE(RF.RDB$NULL_FLAG, 0) "
        "FROM RDB$RELATION_FIELDS RF JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE "
        "JOIN RDB$RELATIONS R ON R.RDB$RELATION_NAME = RF.RDB$RELATION_NAME WHERE R.RDB$SYSTEM_FLAG = 0");
    add("procedure", "SELECT TRIM(RDB$PROCEDURE_NAME) FROM RDB$PROCEDURES WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0");
    // The parameter type tells inputs (0) from outputs (1), so a parameter that changed sides
    // shows up as a difference.
    add("parameter",
        "SELECT TRIM(P.RDB$PROCEDURE_NAME) || '.' || TRIM(P.RDB$PARAMETER_NAME) || ' ' || P.RDB$PARAMETER_TYPE || "
        "' type ' || F.RDB$FIELD_TYPE || ' len ' || COALESCE(F.RDB$CHARACTER_LENGTH, F.RDB$FIELD_LENGTH) "
        "FROM RDB$PROCEDURE_PARAMETERS P JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = P.RDB$FIELD_SOURCE "
        "WHERE COALESCE(P.RDB$SYSTEM_FLAG, 0) = 0");
    // The system tables are read without ORDER BY; sorting makes two databases comparable.
    std::sort(all.begin(), all.end());
    return all;
}

// The chain tests expect one VERSION row for each of these 18 steps, so a new step changes the
// numbers there as well.
TEST_F(ControlSteps, EveryStepHasItsRoutine)
{
    ASSERT_EQ(box_.ControlSteps().size(), 18u);
    for (const auto& row : box_.ControlSteps())
        EXPECT_TRUE(row.UpdateProc) << row.Major << "." << row.Minor1 << "." << row.Minor2;
}

// The rows an old release might hold: an operator, two data lists, menu
// rights by position, dictionary settings, an office record.
void ControlSteps::SeedOldRelease()
{
    Exec("INSERT INTO OPERATOR (GROUPID, OPCODE, OPNAME, PASWORD, JOBLEVEL, JIMUSHO) VALUES (10000, 10, '山田太郎', 'pw', 5, 1)");
    // Row 1 has a Windows path and row 2 a Unix one with empty texts. The stand-alone chain must
    // leave both paths alone, the chain through a server must rewrite both.
    Exec("INSERT INTO DATALIST (REC, GROUPID, ENTTEXT, SHOUGOU, PASNAME, NETDRIVE, DATATYPE, CODETYPE, NENDO) "
         "VALUES (1, 10000, 'A001', '株式会社山田', 'C:\\OLD\\DATA\\0001', 0, 1, 1, 30)");
    Exec("INSERT INTO DATALIST (REC, GROUPID, ENTTEXT, SHOUGOU, PASNAME, NETDRIVE, DATATYPE, CODETYPE, NENDO) "
         "VALUES (2, 10000, '', '', '/old/data/0002', 0, 0, 0, 0)");
    // Input of both menu steps. For level 1001 the pages 10, 11 and 12 become 11, 12 and 10, so
    // "10, 19" ends as 11, 19 and "12, 3" as 10, 3. The rows of level 5 stay as they are, although
    // two of them are on pages 10 and 11 too.
    for (const char* row : {"5, 8, 0", "5, 1, 7", "5, 10, 0", "5, 11, 19", "1001, 10, 0", "1001, 10, 19",
                            "1001, 11, 19", "1001, 12, 3"})
        Exec(std::string("INSERT INTO JOBCONTROL (LEVELNO, PAGENO, MENUNO) VALUES (") + row + ")");
    // Two operators with opposite settings: DICTORAUTO 1 for the first must come out as 1 in
    // 取引先＿自動開く区分, and 0 for the second as 0.
    Exec("INSERT INTO SYSDEF (OPCODE, DICTEKAUTO, DICTORAUTO) VALUES (100000010, 0, 1)");
    Exec("INSERT INTO SYSDEF (OPCODE, DICTEKAUTO, DICTORAUTO) VALUES (100000011, 2, 0)");
    Exec("INSERT INTO SYSREG (OPCODE, SCODE, STYPE, STEXT) VALUES (100000011, '摘要項目の入力区分', '整数', '3')");
    Exec("INSERT INTO SYSTEMINI (REC, RESERVE1, RESERVE2, RESERVE3, SSTR) VALUES (10, 1, 5, 7, "
         "'NAME=山田会計事務所' || ASCII_CHAR(13) || 'JYUSHO=東京都' || ASCII_CHAR(13) || 'TEL=03-1234')");
}

// Every step in table order, as the runner calls them.
void RunAllSteps(const TDbUpdateBox& box, const std::function<std::string()>& lastLog)
{
    for (const auto& row : box.ControlSteps()) {
        const std::string v = DbUpdateVersionText(row.Major, row.Minor1, row.Minor2);
        // ASSERT leaves only this function, so the chain stops at the first step that fails, but
        // the calling test goes on and has to ask HasFatalFailure itself. lastLog is called only
        // on a failure, when the log is that of the step in question.
        ASSERT_EQ(row.UpdateProc(), kDbUpdateDone) << v << "\n" << lastLog();
    }
}

// The whole chain on the embedded engine, in a data folder whose name holds an
// apostrophe; afterwards the program logs on and lists the data sets.
TEST_F(ControlSteps, ChainFromTheOldReleaseReaches1200)
{
    // The apostrophe would end an SQL literal early if a step put the folder into its script
    // without doubling it.
    MakeOld(root_ / "o'data");
    ConnectMode = 0;
    SeedOldRelease();
    // No version rows at the start, so the 18 counted below all come from the steps.
    ASSERT_EQ(Select("SELECT * FROM VERSION").size(), 0u);
    RunAllSteps(box_, [this] { return LastLog(); });
    if (HasFatalFailure()) return;
    EXPECT_TRUE(dialogs_->shown.empty());
    EXPECT_TRUE(boxes_->boxes2.empty());
    EXPECT_FALSE(Exists(logDir_ + "/ErrDataup.log"));
    EXPECT_FALSE(DM->IBDatabaseDEF.Connected());

    // One version row per step, numbered by the trigger.
    EXPECT_EQ(One("SELECT LIST(REC, ',') FROM (SELECT REC FROM VERSION ORDER BY REC)"),
              "1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18");
    EXPECT_EQ(One("SELECT MAJOR||'.'||MINOR1||'.'||MINOR2 FROM VERSION WHERE REC=18"), "12.0.0");
    EXPECT_EQ(One("SELECT MAJOR||'.'||MINOR1||'.'||MINOR2 FROM VERSION WHERE REC=1"), "0.3.1");

    // The folder as spelt, apostrophe and all, in the data lists and the places.
    const std::string dir = SystemDef.SysDir;
    // Stand-alone, step 1.0.1 records its version and leaves the folders of the lists as they
    // were.
    EXPECT_EQ(Select("SELECT PASNAME FROM DATALIST ORDER BY REC"), (Rows{{"C:\\OLD\\DATA\\0001"}, {"/old/data/0002"}}));
    EXPECT_EQ(One("SELECT COUNT(*) FROM DATAPLACEMAN"), "100");
    // The places are REC 0 to 99, with ORDERKBN one higher. REC 0 is the data folder itself; the
    // others add their number in two digits, so REC 1 gives dir + "01". The name of REC 0 equals
    // the folder only while that fits in 40 bytes, so the test root has to be short.
    EXPECT_EQ(Select("SELECT ORDERKBN, NAME, PATH FROM DATAPLACEMAN WHERE REC IN (0, 1, 99) ORDER BY REC"),
              (Rows{{"1", dir, dir}, {"2", "", dir + "01"}, {"100", "", dir + "99"}}));

    // 3.0.7 turned the medical pages once; 8.0.2 read the positions after it.
    EXPECT_EQ(Select("SELECT LEVELNO, PAGENO, MENUNO FROM JOBCONTROL ORDER BY LEVELNO, PAGENO, MENUNO"),
              (Rows{{"5", "1", "7"}, {"5", "8", "0"}, {"5", "10", "0"}, {"5", "11", "19"},
                    {"1001", "10", "3"}, {"1001", "11", "0"}, {"1001", "11", "19"}, {"1001", "12", "19"}}));
    // The eight rights by position come out as four by PROC_ID, two for each level; the server
    // test counts the same four.
    EXPECT_EQ(Select("SELECT LEVELNO, PROC_ID, PROC_OPTION FROM JOBCONTROL2 ORDER BY LEVELNO, PROC_ID"),
              (Rows{{"5", "RvDataTusin", "SyoriType=1"}, {"5", "RvTesvora1", ""},
                    {"1001", "RvFuzokuIkkatu", ""}, {"1001", "RvFuzokuKikan", ""}}));

    // 9.0.4: the dictionary settings of both operators.
    Rows settings = Select("SELECT OPCODE, SCODE, STEXT FROM SYSREG WHERE SCODE LIKE '%＿%'");
    // The ＿ in the LIKE pattern is the full-width character and not the wildcard _, so the seeded
    // row 摘要項目の入力区分 stays out and eight rows for each operator remain. Both sides are sorted here,
    // so the order the database would give does not matter.
    std::sort(settings.begin(), settings.end());
    Rows expected = {{"100000010", "取引先＿入力なし区分", "0"}, {"100000010", "取引先＿自動開く区分", "1"},
                    {"100000010", "取引先＿辞書開く区分", "1"}, {"100000010", "取引先＿連想開く区分", "0"},
                    {"100000010", "摘要＿入力なし区分", "0"}, {"100000010", "摘要＿自動開く区分", "0"},
                    {"100000010", "摘要＿辞書開く区分", "1"}, {"100000010", "摘要＿連想開く区分", "0"},
                    {"100000011", "取引先＿入力なし区分", "0"}, {"100000011", "取引先＿自動開く区分", "0"},
                    {"100000011", "取引先＿辞書開く区分", "1"}, {"100000011", "取引先＿連想開く区分", "0"},
                    {"100000011", "摘要＿入力なし区分", "1"}, {"100000011", "摘要＿自動開く区分", "1"},
                    {"100000011", "摘要＿辞書開く区分", "0"}, {"100000011", "摘要＿連想開く区分", "1"}};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(settings, expected);

    // 4.0.0 and 7.0.0: the office record in its new form; 11.0.1: the new era.
    EXPECT_EQ(Select("SELECT RESERVE1, RESERVE2, RESERVE3, RESERVE4, RESERVE5, SSTR FROM SYSTEMINI WHERE REC=10"),
              (Rows{{"1", "63", "1", "0", "0", "NAME=山田会計事務所\rJYUSHO=東京都\rTEL=03-1234\r"}}));
    // Nothing in the test loads these two, so the chain itself must have filled SystemDef from the
    // office record.
    EXPECT_EQ(SystemDef.OfficeName, "山田会計事務所");
    EXPECT_EQ(SystemDef.OfficeTel, "03-1234");
    // The inner query sorts by YEAROFFSET, which puts the new era's R last, while the table in
    // memory has the new era in front.
    EXPECT_EQ(One("SELECT LIST(GSIGN, '') FROM (SELECT GSIGN FROM GENGO ORDER BY YEAROFFSET)"), "MTSHR");
    ASSERT_FALSE(GengoTable.empty());
    EXPECT_EQ(GengoTable.front().Name, "令和");
    // 0.3.2 and 0.3.3: the system operator, without a password in the end.
    EXPECT_EQ(Select("SELECT OPNAME, JOBLEVEL, PASWORD FROM OPERATOR WHERE OPCODE=1"),
              (Rows{{"システムユーザー", "9", ""}}));

    // The structure is the schema tool's 12.0.0 one (the old folder procedure included).
    const std::string fresh = root_ / "fresh.fdb";
    // A database made directly at the current structure; any table, column, procedure or parameter
    // that the steps leave different shows up in the comparison.
    hxtest::CreateControlDb(fresh);
    EXPECT_EQ(Structure(ControlDb()), Structure(fresh));

    // The program logs operator 10 on against it and lists its data sets.
    ConnectMode = 0;
    // The logon gets an ini file that names the converted folder and, to match ConnectMode 0, no
    // host.
    SystemDef.IniFileName = root_ / "hxzaimu.ini";
    hxtest::WriteFileBytes(SystemDef.IniFileName,
                           "[LOCAL]\r\nHOSTNAME=\r\nSYSDIR=" + dir + "\r\nUSER=HALVEX\r\nPASSWORD=tarnix\r\n");
    TLogonLogic logon;
    logon.Create();
    const TLogonOkResult r = logon.OKBtnClick("10", "pw");
    ASSERT_EQ(r.ModalResult, platform::mrOk) << (dialogs_->shown.empty() ? "" : dialogs_->shown.back().text);
    EXPECT_EQ(SystemDef.OpName, "山田太郎");
    ASSERT_TRUE(DM->fnGetSysDef());
    // Taken from the converted database, whose last step is 12.0.0.
    EXPECT_EQ(SystemDef.SysDbVerMajor, 12);
    TDataSentakuListCtl list;
    list.ConnectMode = 0;
    list.SetDataPlace(0);
    list.Execute(0, 1, false, "");
    // ASSERT, because the lines below index into Rows.
    ASSERT_EQ(list.RowCount, 2);
    EXPECT_EQ(list.Rows[0].ENTTEXT, "A001");
    EXPECT_EQ(list.Rows[0].SHOUGOU, "株式会社山田");
    EXPECT_EQ(list.Rows[1].PASNAME, "/old/data/0002");
    EXPECT_TRUE(DM->DeleteLogonInfo());
}

// As a client of a data server: isql and the program reach the control
// database through the server, and the data lists get the folder as spelt.
TEST_F(ControlSteps, ChainThroughADataServerRewritesTheListsFolders)
{
    MakeOld(root_ / "o'srv");
    SeedOldRelease();
    // Started only after the old database is made and seeded, as those helpers open the file by
    // path. From here on the test reads through the server, with onServer.
    hxtest::FirebirdServer server;
    ConnectMode = 1;
    SystemDef.HostName = server.Host();
    SystemDef.DbUser = server.User();
    SystemDef.DbPassword = server.Password();
    RunAllSteps(box_, [this] { return LastLog(); });
    if (HasFatalFailure()) return;
    EXPECT_TRUE(boxes_->boxes2.empty());
    const std::string dir = SystemDef.SysDir;
    // Does what On does, but under the server's name for the database and with the server's user.
    auto onServer = [&](const std::string& sql) {
        platform::fb::Database db;
        db.DatabaseName = server.DatabaseName(ControlDb());
        db.Params = {"user_name=" + server.User(), "password=" + server.Password(), "lc_ctype=SJIS_0208"};
        db.Open();
        Rows rows;
        {
            platform::fb::Transaction tr(&db);
            tr.StartTransaction();
            platform::fb::Query q(&db, &tr);
            q.SQL.Add(sql);
            for (q.ExecQuery(); !q.Eof(); q.Next()) {
                std::vector<std::string> row;
                for (std::size_t i = 0; i < q.FieldCount(); ++i) row.push_back(q.Fields(i).AsString());
                rows.push_back(row);
            }
            q.Close();
            tr.Commit();
        }
        db.Close();
        return rows;
    };
    // Unlike in the stand-alone chain, both folders are replaced and only the last part stays:
    // C:\OLD\DATA\0001 becomes dir + "/0001".
    EXPECT_EQ(onServer("SELECT PASNAME FROM DATALIST ORDER BY REC"), (Rows{{dir + "/0001"}, {dir + "/0002"}}));
    // Count and highest REC agree, so the trigger numbers rows that arrive through the server as
    // well.
    EXPECT_EQ(onServer("SELECT COUNT(*), MAX(REC) FROM VERSION"), (Rows{{"18", "18"}}));
    EXPECT_EQ(onServer("SELECT PATH FROM DATAPLACEMAN WHERE REC=99"), (Rows{{dir + "99"}}));
    EXPECT_EQ(onServer("SELECT COUNT(*) FROM JOBCONTROL2"), (Rows{{"4"}}));
    EXPECT_EQ(onServer("SELECT RESERVE3 FROM SYSTEMINI WHERE REC=10"), (Rows{{"1"}}));
}

TEST_F(ControlSteps, FolderStepOnlyRecordsTheVersionWhenStandAlone)
{
    MakeOld();
    // Step 0.3.1 is not run here, so its numbering has to be supplied.
    NumberVersions();
    Exec("INSERT INTO DATALIST (REC, GROUPID, PASNAME) VALUES (1, 10000, '/elsewhere/0001')");
    ConnectMode = 0;
    ASSERT_EQ(Step(1, 0, 1), kDbUpdateDone) << LastLog();
    EXPECT_EQ(Versions(), "1.0.1");
    EXPECT_EQ(One("SELECT PASNAME FROM DATALIST"), "/elsewhere/0001");
    // As a client of a data server the folder is the data folder's, as spelt.
    ConnectMode = 1;
    // The same step again on the same database, where the first run left the path alone; only
    // ConnectMode differs, so the new path is due to the mode.
    ASSERT_EQ(Step(1, 0, 1), kDbUpdateDone) << LastLog();
    EXPECT_EQ(One("SELECT PASNAME FROM DATALIST"), SystemDef.SysDir + "/0001");
}

// The standard place is named after the data folder while the name column
// holds it (40 Shift-JIS bytes); editions 1 and 2 also import the code systems.
TEST_F(ControlSteps, DataPlacesByFolderLengthAndEdition)
{
    struct Case {
        std::size_t bytes;
        int edition;
    };
    // Either side of the limit: 40 bytes just fit the name column, 41 do not. The edition changes
    // along with the length, so each case checks two independent things.
    for (const Case c : {Case{40, 0}, Case{41, 1}}) {
        std::string folder = std::string(root_ / "p") + std::to_string(c.bytes);
        // Also guards the subtraction below: the sizes are unsigned, so a longer folder would wrap
        // to a huge count instead of giving a negative one.
        ASSERT_LT(folder.size(), c.bytes);
        folder += std::string(c.bytes - folder.size(), 'x');
        MakeOld(folder);
        NumberVersions();
        EditionKind = static_cast<Byte>(c.edition);
        // Starts at 0 so that the change to 1 can be seen; it is expected for edition 1 and not
        // for edition 0.
        Exec("INSERT INTO SYSREG (OPCODE, SCODE, STYPE, STEXT) VALUES (1, '試算表集計出力区分', '整数', '0')");
        ASSERT_EQ(Step(5, 0, 0), kDbUpdateDone) << LastLog();
        // At 41 bytes the fixed name 標準の場所 takes the folder's place, while PATH still holds the
        // folder in full.
        EXPECT_EQ(One("SELECT NAME FROM DATAPLACEMAN WHERE REC=0"), c.bytes == 40 ? folder : "標準の場所");
        EXPECT_EQ(One("SELECT PATH FROM DATAPLACEMAN WHERE REC=0"), folder);
        EXPECT_EQ(One("SELECT COUNT(*) FROM DATAPLACEMAN"), "100");
        EXPECT_EQ(One("SELECT STEXT FROM SYSREG WHERE SCODE='試算表集計出力区分'"), c.edition ? "1" : "0");
        // The records 1 to 10 are there in both editions. In edition 0 their names are empty; the
        // import fills them except for number 7.
        const std::string names = One("SELECT LIST(RECNO||'='||NAME, ',') FROM (SELECT * FROM USERCODE ORDER BY RECNO)");
        if (c.edition == 0) {
            EXPECT_EQ(names, "1=,2=,3=,4=,5=,6=,7=,8=,9=,10=");
        } else {
            EXPECT_EQ(names, "1=販売業,2=製造業,3=建設業,4=運送業,5=病院,6=その他,7=,8=個人　一般,9=個人　不動産,10=個人　医業");
            // The imported lines are joined by CR LF, with none after the last.
            EXPECT_EQ(One("SELECT INIDAT2 FROM USERCODE WHERE RECNO=5"), "2,111,現金\r\n2,131,普通預金\r\n2,511,売上高");
        }
        // The new list procedure fills a data place.
        EXPECT_EQ(Select("SELECT REC, PATHNAME FROM SP_DATALIST_INSERT(3, '/p3', 2)"), (Rows{{"1", "/p3/0001"}, {"2", "/p3/0002"}}));
        // EditionKind is global and would otherwise carry over into the next case.
        EditionKind = 0;
    }
}

// RESERVE1 decides: with 0 the record stays as it is. With 1 the text is put in the order NAME,
// JYUSHO, TEL, a missing line is added empty and each line ends in CR, so TEL=1 before NAME=a
// becomes NAME=a, JYUSHO=, TEL=1. RESERVE3 becomes 1 and RESERVE4 goes from 9 to 0, while RESERVE2
// keeps its 4.
TEST_F(ControlSteps, OfficeRecordOnlyRewrittenWhenItIsAnOffice)
{
    const std::vector<std::pair<std::string, Rows>> cases = {
        {"", Rows{}},
        {"INSERT INTO SYSTEMINI (REC, RESERVE1, RESERVE2, SSTR) VALUES (10, 0, 4, 'NAME=a')",
         Rows{{"0", "4", "0", "0", "0", "NAME=a"}}},
        {"INSERT INTO SYSTEMINI (REC, RESERVE1, RESERVE2, RESERVE4, SSTR) VALUES (10, 1, 4, 9, 'TEL=1' || ASCII_CHAR(13) || 'NAME=a')",
         Rows{{"1", "4", "1", "0", "0", "NAME=a\rJYUSHO=\rTEL=1\r"}}},
    };
    int n = 0;
    for (const auto& [insert, expected] : cases) {
        // A folder for each case, so that each starts from an untouched old database with a single
        // VERSION row to come.
        MakeOld(sysDir_ + std::to_string(++n));
        NumberVersions();
        if (!insert.empty()) Exec(insert);
        ASSERT_EQ(Step(7, 0, 0), kDbUpdateDone) << LastLog();
        EXPECT_EQ(Select("SELECT RESERVE1, RESERVE2, RESERVE3, RESERVE4, RESERVE5, SSTR FROM SYSTEMINI"), expected) << insert;
        // The version is recorded in each case, also when there is no record to rewrite.
        EXPECT_EQ(Versions(), "7.0.0");
    }
}

// Step 0.3.2 takes the first of the two settings and 0.3.3 puts the second in its place, so the
// password is read after each. Without these settings, as in the stand-alone chain, it ends up
// empty.
TEST_F(ControlSteps, PasswordsOfTheSystemOperatorComeFromTheSettings)
{
    MakeOld();
    SystemDef.IniFileName = root_ / "hxzaimu.ini";
    // The apostrophe in the first value has to come through the step's SQL unchanged.
    hxtest::WriteFileBytes(SystemDef.IniFileName, "[DBUPDATE]\r\nSYSOPPASSWORD=7'x\r\nSYSOPRESETPASSWORD=9\r\n");
    // Comes first because it sets up the numbering of VERSION, which is why NumberVersions is not
    // called here.
    ASSERT_EQ(Step(0, 3, 1), kDbUpdateDone) << LastLog();
    ASSERT_EQ(Step(0, 3, 2), kDbUpdateDone) << LastLog();
    EXPECT_EQ(One("SELECT PASWORD FROM OPERATOR WHERE GROUPID=10000 AND OPCODE=1"), "7'x");
    ASSERT_EQ(Step(0, 3, 3), kDbUpdateDone) << LastLog();
    EXPECT_EQ(One("SELECT PASWORD FROM OPERATOR WHERE GROUPID=10000 AND OPCODE=1"), "9");
    EXPECT_EQ(Versions(), "0.3.1 0.3.2 0.3.3");
}

// A conversion that fails part-way leaves no rows and reports 19.
TEST_F(ControlSteps, MenuConversionFailureGives19)
{
    MakeOld();
    NumberVersions();
    Exec("INSERT INTO JOBCONTROL (LEVELNO, PAGENO, MENUNO) VALUES (5, 1, 1)");
    Exec("INSERT INTO JOBCONTROL (LEVELNO, PAGENO, MENUNO) VALUES (5, 8, 0)");
    // RvSiwake fits, RvDataTusin does not.
    Exec("DROP TABLE JOBCONTROL2");
    // RvSiwake has exactly 8 characters and fits the column; RvDataTusin has 11, so its insert
    // fails after the other row could already have gone in.
    Exec("CREATE TABLE JOBCONTROL2 (LEVELNO INTEGER NOT NULL, PROC_ID VARCHAR(8) CHARACTER SET ASCII NOT NULL, "
         "PROC_OPTION VARCHAR(100) DEFAULT '')");
    EXPECT_EQ(Step(8, 0, 2), kDbUpdateWorkFailed);
    // Not even the row that fits may stay, so the conversion has to be undone as a whole.
    EXPECT_EQ(One("SELECT COUNT(*) FROM JOBCONTROL2"), "0");
    // The shared connection has to be closed after a failure too, as it is after the successful
    // chain.
    EXPECT_FALSE(DM->IBDatabaseDEF.Connected());
}

}  // namespace
