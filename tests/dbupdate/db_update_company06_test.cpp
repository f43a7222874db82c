// Company steps 3.0.0 to 8.0.3: the files each step runs by kind of data and
// edition (isql replaced by a recorder), the inline SQL that depends on the
// data, the work before and after the script on a real database, and the
// chain from the 0.1.0 fixture to the schema of 12.0.0.
#include "dbupdate/company_file_steps.h"
#include "dbupdate/company_step_sql.h"
#include "dbupdate/db_update_box.h"
#include "dbupdate_fixture.h"

#include "db/accreg.h"
#include "db/common/accrecord.h"
#include "db/data_module.h"
#include "db/data_password.h"
#include "platform/sjis.h"
#include "tests/dbupdate/company_templates.h"
#include "tests/support/recording_dialog_host.h"

#include <array>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// Splits at line feeds and drops one trailing CR, so CRLF and LF scripts compare alike. A final
// line break adds no empty last element, which is why script.back() can be compared with "EXIT;".
// Empty input gives an empty vector; blank lines in the middle are kept.
std::vector<std::string> Lines(const std::string& utf8)
{
    std::vector<std::string> lines;
    std::istringstream in(utf8);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

// Fixture for tests that steer the steps through the globals AccInf, EditionKind and RunMode. A
// step is fetched from box_ by version and called directly, so the tests set these globals before
// the call.
class Company06 : public dutest::UpdateRoot {
protected:
    // The base set-up runs first. Kind then replaces the whole AccInf, so a test starts as data
    // type 1, code type 1, whatever an earlier test left there.
    void SetUp() override
    {
        UpdateRoot::SetUp();
        Kind(1, 1);
        EditionKind = 0;
        RunMode = 0;
    }
    // EditionKind and RunMode are process-wide. They go back to 0 here so that tests of other
    // fixtures don't inherit an edition or run mode.
    void TearDown() override
    {
        EditionKind = 0;
        RunMode = 0;
        UpdateRoot::TearDown();
    }
    void Kind(int dataType, int codeType)
    {
        // The whole record is replaced, so fields such as SysKamokuCode, SITEN, CONVERT or KAISINO
        // must be set after Kind, not before it.
        AccInf = TACCINF();
        AccInf.DATATYPE = dataType;
        AccInf.CODETYPE = codeType;
        // The flag is 1 for type 3 with code type 1 alone. Type 3 with code type 2 gets 0, and
        // 5.0.5 then picks "01","02" as for the non-medical kinds.
        AccInf.IryouKubun = dataType == 3 && codeType == 1 ? 1 : 0;
    }
    std::function<int()> Routine(int a, int b, int c)
    {
        // Finds the row by its three version numbers and returns its routine. An unknown version
        // gives an empty std::function, and calling that throws std::bad_function_call; the
        // table-driven test asserts on the routine before the call.
        for (const auto& row : box_.CompanySteps())
            if (row.Major == a && row.Minor1 == b && row.Minor2 == c) return row.UpdateProc;
        return {};
    }
    // isql beside the program that keeps a copy of the script and succeeds.
    void RecordingIsql()
    {
        const std::string tool = exeDir_ + "/isql";
        std::ofstream(tool) << "#!/bin/sh\ncp \"$2\" '" << Recorded() << "'\n: > \"$6\"\n";
        fs::permissions(tool, fs::perms::owner_all);
    }
    std::string Recorded() const { return root_.Path() + "/recorded.sql"; }
    std::vector<std::string> RecordedScript() const
    {
        // No recording gives an empty vector. Reading also deletes the recording, so one step's
        // script can't be mistaken for the next one's, and a second call without a step between
        // returns nothing. The bytes are turned from Shift-JIS into UTF-8 to match the literals
        // here.
        if (!Exists(Recorded())) return {};
        auto lines = Lines(platform::SjisToUtf8(hxtest::ReadFileBytes(Recorded())));
        fs::remove(Recorded());
        return lines;
    }
    // The step files whose lines stand in the script, by their "/* 300/01 */"-style first line.
    static std::vector<std::string> FilesIn(const std::vector<std::string>& script, const std::string& folder)
    {
        std::vector<std::string> files;
        for (const auto& l : script)
            if (l.rfind("/* " + folder + "/", 0) == 0) files.push_back(l.substr(folder.size() + 4, l.find(' ', 3) - folder.size() - 4));
        return files;
    }

    // A statement sent as it is (":x" of a block is no parameter).
    void ExecRaw(const std::string& sql) const
    {
        platform::fb::Database db;
        db.DatabaseName = CompanyDb();
        db.Params = {"user_name=SYSDBA"};
        db.Open();
        platform::fb::Transaction tr(&db);
        tr.StartTransaction();
        platform::fb::Query q(&db, &tr);
        // Parameter parsing is switched off before the text is added. Otherwise the ":I" of the
        // block in Accounts would be taken for a query parameter without a value.
        q.ParamCheck = false;
        q.SQL.Add(sql);
        q.ExecSQL();
        tr.Commit();
        db.Close();
    }
    // Accounts 1000 .. 1000+n-1 and no others.
    void Accounts(int n) const
    {
        // The accounts' blank sub-accounts go with them (the account's insert trigger makes them).
        ExecCompany("DELETE FROM HOJOMST");
        ExecCompany("DELETE FROM KAMOKUMST");
        // The bound is written into the text, since the block takes no parameters. Accounts(377)
        // loops while I < 1377 and so makes the codes 1000 to 1376; with 0 the loop body doesn't
        // run.
        ExecRaw("EXECUTE BLOCK AS DECLARE I INTEGER = 1000; BEGIN WHILE (I < " + std::to_string(1000 + n) +
                ") DO BEGIN INSERT INTO KAMOKUMST(KCODE) VALUES(:I); I = I + 1; END END");
    }

    // Source of the step table that Routine searches and the chain tests walk through.
    TDbUpdateBox box_;
};

}  // namespace

namespace {

// The files each step runs (by their first line) for one kind of data.
struct FileChoice {
    // The step's version; together the three numbers also give the folder name, for example 3.0.4
    // and "304".
    int a, b, c;
    int dataType, codeType, edition;
    // Compared as a whole vector, so the order counts as well as the names. An empty list means
    // that the step still succeeds and writes a script, but with no file in it.
    std::vector<std::string> files;
};

const std::vector<std::string> k01To10 = {"01", "02", "03", "04", "05", "06", "07", "08", "09", "10"};

// The lists are in running order, which isn't always number order: 8.0.2 starts with "07", and
// 7.0.4 puts "70201" and "70202" before "01". Rows that differ only in data type, code type or
// edition show what that one value changes.
const FileChoice kChoices[] = {
    {3, 0, 0, 1, 1, 0, k01To10},
    {3, 0, 1, 3, 1, 0, {"01"}},
    {3, 0, 3, 3, 1, 0, {"01", "02", "03", "04", "05", "06"}},
    {3, 0, 3, 1, 1, 0, {}},
    {3, 0, 4, 1, 1, 0, {"01", "02", "03", "04"}},
    {3, 0, 6, 3, 1, 0, {}},   // no accounts: neither count
    {3, 0, 7, 3, 1, 0, {"01", "02", "03", "04", "05", "06", "07", "08"}},
    {3, 0, 7, 2, 1, 0, {"01", "08"}},
    {4, 0, 0, 3, 1, 0, {"01", "04", "05", "06", "09"}},
    {4, 0, 0, 1, 1, 0, {"01", "02", "03", "06", "07", "08"}},
    {4, 0, 2, 3, 1, 0, {"01", "03", "04", "05", "06"}},
    {4, 0, 2, 1, 1, 0, {"01", "02", "03", "04", "05", "06"}},
    {5, 0, 0, 3, 1, 0, {"01", "03", "04", "05", "06", "07", "08", "11"}},
    {5, 0, 0, 3, 1, 1, {"01", "03", "04", "05", "06", "07", "08", "09", "11"}},
    {5, 0, 0, 1, 1, 0, {"02", "04", "05", "06", "07", "08", "10", "11"}},
    {5, 0, 0, 2, 1, 2, {"02", "04", "05", "06", "07", "08", "09", "10", "11"}},
    {5, 0, 2, 3, 1, 0, {"02"}},
    {5, 0, 2, 1, 1, 0, {"01"}},
    {5, 0, 5, 3, 1, 1, {"01", "03"}},
    {5, 0, 5, 2, 1, 0, {"01", "02"}},
    {5, 0, 5, 2, 1, 1, {"01", "02"}},
    {5, 0, 5, 1, 1, 0, {"01", "02", "04"}},
    {5, 0, 5, 1, 1, 2, {"01", "02", "05"}},
    {5, 0, 5, 3, 2, 0, {"01", "02"}},   // a medical corporation without the medical layout
    {6, 0, 0, 3, 1, 0, {"01", "02", "10", "11", "12", "13", "14", "15", "17", "18"}},
    {6, 0, 0, 1, 1, 0, {"01", "02", "03", "04", "05", "06", "07", "08", "09", "15", "16", "18"}},
    {6, 1, 0, 3, 1, 0, {"01", "02", "03", "05"}},
    {6, 1, 0, 1, 1, 0, {"01", "02", "03", "04"}},
    {6, 1, 3, 3, 1, 0, {"01", "02", "04", "05", "07"}},
    {6, 1, 3, 2, 4, 0, {"01", "03", "04", "05", "06", "07"}},
    {7, 0, 0, 3, 1, 0, {"04", "05", "06", "07", "09", "10"}},
    {7, 0, 0, 1, 1, 0, {"01", "02", "03", "08", "10", "11"}},
    {7, 0, 2, 3, 1, 0, {"01", "02"}},
    {7, 0, 3, 3, 1, 0, {"01", "02", "03"}},
    {7, 0, 3, 1, 1, 0, {"02", "03"}},
    {7, 0, 4, 3, 1, 0, {"70201", "70202", "01", "02", "04"}},
    {7, 0, 4, 1, 1, 0, {"70201", "70202", "01", "02", "03"}},
    {8, 0, 0, 3, 1, 0, {"01", "02", "03", "04", "05", "06"}},
    {8, 0, 2, 3, 1, 0, {"07", "03", "04", "05", "06"}},
    {8, 0, 2, 1, 1, 0, {"07", "01", "02", "05", "06"}},
    {8, 0, 3, 3, 1, 0, {}},
    {8, 0, 3, 2, 1, 0, {"01"}},
};

// Runs the rows one after another on a single database. The recorder doesn't execute the scripts,
// so their SQL changes nothing there; work that a step does outside the script does reach the
// database.
TEST_F(Company06, EachStepRunsTheFilesOfItsKindOfData)
{
    MakeCompanyDb();   // the schema tool's 12.0.0 database: the steps' questions find nothing
    RecordingIsql();
    for (const auto& c : kChoices) {
        const std::string v = DbUpdateVersionText(c.a, c.b, c.c);
        SCOPED_TRACE(v + " data type " + std::to_string(c.dataType) + "/" + std::to_string(c.codeType) + " edition " +
                     std::to_string(c.edition));
        // The 8.0.2 and 8.0.3 rows fill these tables outside the script. Rows left over from an
        // earlier choice could make the next step fail, as the budget test below shows with a rule
        // that is already there.
        for (const char* t : {"KAMOKU_KOSEI_GROUP", "TESVORA_YOJITU_HYOKARULE"}) ExecCompany(std::string("DELETE FROM ") + t);
        Kind(c.dataType, c.codeType);
        EditionKind = static_cast<Byte>(c.edition);
        auto routine = Routine(c.a, c.b, c.c);
        ASSERT_TRUE(routine);
        ASSERT_EQ(routine(), kDbUpdateDone) << LogText("ErrDataup.txt");
        const auto script = RecordedScript();
        EXPECT_EQ(FilesIn(script, DbUpdateSubFolder(c.a, c.b, c.c)), c.files);
        // From 3.0.6 on the script is read as Shift-JIS; the version row stands
        // after the files up to 5.0.2 and before them from 5.0.5 on.
        const bool setNames = std::count(script.begin(), script.end(), "SET NAMES SJIS_0208;") == 1;
        // Within major 3 the last number decides: 3.0.4 gives false, 3.0.6 and 3.0.7 true. From
        // major 4 on the first half is true, so 4.0.0 passes in spite of its last 0.
        EXPECT_EQ(setNames, c.a > 3 || c.c >= 6);
        const auto version = std::find_if(script.begin(), script.end(), [](const std::string& l) {
            return l.rfind("UPDATE ACCVERSION SET", 0) == 0;
        });
        ASSERT_NE(version, script.end());
        // The text after MEMO=' is taken from the line itself because it changes from run to run.
        // What is really compared is the part before it, with the three version numbers.
        EXPECT_EQ(*version, "UPDATE ACCVERSION SET MAJOR=" + std::to_string(c.a) + ",MINOR1=" + std::to_string(c.b) +
                                ",MINOR2=" + std::to_string(c.c) + ",MEMO='" + version->substr(version->find("MEMO='") + 6));
        const std::string folder = "/* " + DbUpdateSubFolder(c.a, c.b, c.c) + "/";
        const auto firstFile = std::find_if(script.begin(), script.end(),
                                            [&](const std::string& l) { return l.rfind(folder, 0) == 0; });
        // Without files firstFile is end(), and the version row would count as standing before it
        // even for the old steps, so the order is checked only when there is a file.
        if (!c.files.empty()) {
            // 5.0.2 gives false, 5.0.5 and every 6.x to 8.x row true. The two sides are compared
            // for equality, so a version row on the wrong side fails in both directions.
            EXPECT_EQ(version < firstFile, c.a > 5 || (c.a == 5 && c.c >= 5));
        }
        EXPECT_EQ(script.back(), "EXIT;");
    }
}

TEST_F(Company06, StepQuestionsChooseTheFiles)
{
    MakeCompanyDb();
    RecordingIsql();
    // 3.0.4: data that has the account trigger runs the first three files only.
    ExecCompany("CREATE TRIGGER KAMOKUMST_AFTER_UPDATE2 FOR KAMOKUMST ACTIVE AFTER UPDATE POSITION 9 AS BEGIN END");
    // The kind is still 1/1 from SetUp, for which the table above expects four files; the trigger
    // alone takes away "04".
    ASSERT_EQ(Routine(3, 0, 4)(), kDbUpdateDone);
    EXPECT_EQ(FilesIn(RecordedScript(), "304"), (std::vector<std::string>{"01", "02", "03"}));
    // 7.0.4: with tax code 116 the two files of its codes are left out.
    Kind(3, 1);
    ExecCompany("INSERT INTO TAXMST(TAX_CODE) VALUES(116)");
    // Without the tax code the same medical data runs "70201" and "70202" first, as the table
    // above shows. The other three files stay in their order.
    ASSERT_EQ(Routine(7, 0, 4)(), kDbUpdateDone);
    EXPECT_EQ(FilesIn(RecordedScript(), "704"), (std::vector<std::string>{"01", "02", "04"}));
    // 3.0.6: the count of medical accounts chooses one file or none.
    for (const auto& [count, files] : std::vector<std::pair<int, std::vector<std::string>>>{
             {377, {"01"}}, {567, {"02"}}, {400, {}}}) {
        // 377 and 567 are the two counts that select a file; 400 is a count that matches neither.
        Accounts(count);
        // Makes sure that the table holds exactly the wanted number, since one account more or
        // less would change the step's choice.
        ASSERT_EQ(Int("SELECT COUNT(*) FROM KAMOKUMST"), std::to_string(count));
        ASSERT_EQ(Routine(3, 0, 6)(), kDbUpdateDone);
        EXPECT_EQ(FilesIn(RecordedScript(), "306"), files) << count;
        Kind(1, 1);   // other data: no count taken
        ASSERT_EQ(Routine(3, 0, 6)(), kDbUpdateDone);
        EXPECT_EQ(FilesIn(RecordedScript(), "306"), std::vector<std::string>{}) << count;
        // Back to medical data for the next count; the first round got this kind from the 7.0.4
        // check above.
        Kind(3, 1);
    }
}

}  // namespace

namespace {

// The lines between the comment and empty lines (and SET NAMES) and "EXIT;".
std::vector<std::string> Body(const std::vector<std::string>& script)
{
    // A shorter script has nothing between the two head lines and "EXIT;", and the iterator
    // arithmetic below would leave the vector. With exactly three lines begin already stands on
    // the last one, and the result is empty.
    if (script.size() < 3) return {};
    auto begin = script.begin() + 2;
    if (*begin == "SET NAMES SJIS_0208;") ++begin;
    return {begin, script.end() - 1};
}

// Looks at the text that the BuildStep functions produce and runs no step. Positions and sizes are
// in lines, so a changed line break in the inline SQL shows up here too.
TEST_F(Company06, InlineSqlThatDependsOnTheData)
{
    // 3.0.3: corporate data gets the version row only; real-estate data the name lock released first.
    auto body = Body(Script(r6UserDbUpdate303::BuildStep()));
    // Asserted, not just expected, because the next lines index into the vector. The three lines
    // are the UPDATE, its WHERE and the COMMIT.
    ASSERT_EQ(body.size(), 3u);
    EXPECT_EQ(body[0].rfind("UPDATE ACCVERSION SET MAJOR=3,MINOR1=0,MINOR2=3,MEMO='2026/12/15 09:08:07'", 0), 0u);
    EXPECT_EQ(body[1], "WHERE REC=1;");
    EXPECT_EQ(body[2], "COMMIT;");
    Kind(2, 2);
    body = Body(Script(r6UserDbUpdate303::BuildStep()));
    // Three lines that release the lock plus the three of the version row. The COMMIT between them
    // ends the first change before the version is written.
    ASSERT_EQ(body.size(), 6u);
    EXPECT_EQ(std::vector<std::string>(body.begin(), body.begin() + 3),
              (std::vector<std::string>{"UPDATE EXTERKS SET KNAMELOCK=0", "WHERE KGROUP='4100' AND SUBREC=3;", "COMMIT;"}));

    // 4.0.0: after the files, before the version row; the sundry code's quote doubled.
    Kind(1, 1);
    // The apostrophe shows that the code is quoted for SQL: 9'9 must appear as '9''9' in both
    // places of the statement. It is set after Kind, which would have cleared it.
    AccInf.SysKamokuCode[3] = "9'9";
    body = Body(Script(r6UserDbUpdate400::BuildStep()));
    auto at = std::find(body.begin(), body.end(),
                        "UPDATE KAMOKUMST SET HOJOSW=CASE WHEN (SELECT COUNT(*) FROM HOJOMST WHERE (KCODE='9''9' AND "
                        "HCODE<>''))=0 THEN '－' ELSE '○' END");
    // The following checks step on from this iterator, so the test must stop here if the statement
    // isn't found.
    ASSERT_NE(at, body.end());
    EXPECT_EQ(*(at + 1), "WHERE (KCODE='9''9') AND (HOJOSW='×');");
    EXPECT_EQ(*(at + 2), "COMMIT;");
    EXPECT_EQ((at + 3)->rfind("UPDATE ACCVERSION", 0), 0u);
    EXPECT_EQ(Count(body, "/* 400/08"), 1);
    // 08 is the last file for this kind, so finding it before the statement places the statement
    // after the files.
    EXPECT_LT(std::find_if(body.begin(), body.end(), [](const std::string& l) { return l.rfind("/* 400/08", 0) == 0; }), at);
    // These parts belong to medical data, run mode 3, branches and departments. None of them is
    // set here, so none may appear.
    EXPECT_EQ(Count(body, "CASHFMST"), 0);
    EXPECT_EQ(Count(body, "ACCDEF5"), 0);
    EXPECT_EQ(Count(body, "ACCREG"), 0);
    // Medical data, the cash-book product, branches and departments.
    Kind(3, 1);
    RunMode = 3;
    // SITEN and BUMON are both non-zero, which brings in the two ACCDEF5 statements checked below,
    // one for the blank SCODE and one for the blank BCODE.
    AccInf.SITEN = 1;
    AccInf.BUMON = 2;
    body = Body(Script(r6UserDbUpdate400::BuildStep()));
    EXPECT_EQ(Count(body, "UPDATE CASHFMST SET"), 6);
    EXPECT_EQ(Count(body, "INSERT INTO CASHFMST"), 2);
    EXPECT_EQ(Count(body, "VALUES(43,15,1,40,38,1,1,0,'Ⅳ　現金及び現金同等物に係る換算差額',0);"), 1);
    EXPECT_EQ(Count(body, "VALUES(89,15,0,40,36,1,1,0,'Ⅳ　現金及び現金同等物に係る換算差額',0);"), 1);
    EXPECT_EQ(Count(body, "DELETE FROM ACCREG WHERE AGROUP='基本設定' AND ACODE='合算データ"), 2);
    EXPECT_EQ(Count(body, "UPDATE ACCDEF5 SET NUM1=0 WHERE (SCODE='');"), 1);
    EXPECT_EQ(Count(body, "UPDATE ACCDEF5 SET NUM1=0 WHERE (BCODE='');"), 1);
}

TEST_F(Company06, MissingFiles)
{
    // The test deletes script files, so it works on a copy under its own root and points SqlFolder
    // there; the shared folder stays whole for the other tests.
    const std::string sql = root_.Path() + "/sql";
    fs::copy(SystemDef.SqlFolder, sql, fs::copy_options::recursive);
    SystemDef.SqlFolder = sql;
    MakeCompanyDb();
    RecordingIsql();
    // A folder that is missing entirely: corporate 3.0.3 runs no file and succeeds.
    fs::remove_all(sql + "/303");
    // The kind is 1/1, whose list for 3.0.3 is empty. The missing folder doesn't matter, and the
    // script holds just the three lines of the version row.
    ASSERT_EQ(Routine(3, 0, 3)(), kDbUpdateDone);
    EXPECT_EQ(Body(RecordedScript()).size(), 3u);
    // A file the data reads: 18, nothing run (late and early templates alike).
    fs::remove(sql + "/402/hxzup02.sql");
    Kind(3, 1);
    // The medical list of 4.0.2 is 01, 03, 04, 05, 06, so the deleted 02 isn't looked for. The
    // list for type 1 contains it and fails below.
    EXPECT_EQ(Routine(4, 0, 2)(), kDbUpdateDone);   // medical data passes it over
    Kind(1, 1);
    EXPECT_EQ(Routine(4, 0, 2)(), kDbUpdateFileMissing);
    fs::remove(sql + "/613/hxzup02.sql");
    EXPECT_EQ(Routine(6, 1, 3)(), kDbUpdateDone);
    Kind(3, 1);
    EXPECT_EQ(Routine(6, 1, 3)(), kDbUpdateFileMissing);
    // Strict: 8.0.3 on medical data runs no file but still needs hxzup01.sql.
    RecordedScript();
    fs::remove(sql + "/803/hxzup01.sql");
    EXPECT_EQ(Routine(8, 0, 3)(), kDbUpdateFileMissing);
    // The bare RecordedScript call above removed what the earlier successful runs had recorded. A
    // recording found here could therefore come only from the 8.0.3 run.
    EXPECT_FALSE(Exists(Recorded()));
    EXPECT_FALSE(Exists(WorkFile(kDbUpdateScriptName)));
    EXPECT_EQ(Version(), "12.0.0");
}

TEST_F(Company06, Step306MarksAndOpeningBalances)
{
    MakeCompanyDb();
    RecordingIsql();
    // Medical data with 400 accounts: no file, but the four accounts lose their sub-account mark.
    Kind(3, 1);
    // 400 is a count for which 3.0.6 runs no file, so the marks below are changed by the step's
    // own work and not by a script.
    Accounts(400);
    ExecCompany("UPDATE KAMOKUMST SET HOJOSW='○'");
    // The step finds the accounts by name. The first four are those it must unmark; the fifth is a
    // control that must keep its mark.
    const char* names[] = {"仮払消費税", "仮受消費税", "前期繰越利益", "諸口", "現金"};
    // Gives the names the codes 1001 to 1005. The check below then expects 1001 to 1004 with the
    // mark off, and 1005 must be missing from that list.
    for (int k = 0; k < 5; ++k)
        ExecCompany("INSERT INTO ACCDEF2(KCODE,KNAME) VALUES('" + std::to_string(1001 + k) + "','" + names[k] + "')");
    ASSERT_EQ(Routine(3, 0, 6)(), kDbUpdateDone);
    EXPECT_EQ(FilesIn(RecordedScript(), "306"), std::vector<std::string>{});
    EXPECT_EQ(ReadCompany("SELECT LIST(KCODE,',') FROM (SELECT KCODE FROM KAMOKUMST WHERE HOJOSW='×' ORDER BY KCODE)"),
              "1001,1002,1003,1004");
    EXPECT_EQ(Int("SELECT COUNT(*) FROM KAMOKU_PZ"), "0");   // not converted data

    // Converted data: balance sheet (group 1), profit and loss (group 5) and the owner's drawings.
    ExecCompany("DELETE FROM HOJOMST");
    ExecCompany("DELETE FROM KAMOKUMST");
    // 9001 has neither B nor P as its flag. It gets an opening balance like the others but must
    // not appear in any expected result.
    for (const char* row : {"('1101','1100','B')", "('1306','1300','B')", "('5101','5100','P')", "('9001','9000','X')"})
        ExecCompany(std::string("INSERT INTO KAMOKUMST(KCODE,GROUPM0,BPFLG) VALUES") + row);
    // The balance is the account code plus .5, so 1101 gets 1101.5. A value carried to the wrong
    // account would show at once, and the .5 shows that decimals survive.
    for (const char* k : {"1101", "1306", "5101", "9001"})
        ExecCompany(std::string("INSERT INTO KAMOKU_SZ(SCODE,KCODE,HCODE,BCODE,KAISIZAN) VALUES(' ','") + k +
                    "',' ',' '," + std::to_string(std::atoi(k)) + ".5)");
    // A row already in slot 4 with other amounts. The first case must leave one row there with
    // 1101.5 and tax 0 in place of 7 and 3.
    ExecCompany("INSERT INTO KAMOKU_PZ(SCODE,KCODE,HCODE,BCODE,MNUM,NUKIZAN,ZEIGAKU,KOMIZAN) VALUES(' ','1101',' ',' ',4,7,3,9)");
    // Writes the whole table as one text, ordered by account and slot, such as "1101@4=1101.5/0"
    // for account, slot, amount without tax and tax. Extra rows fail the comparison as well as
    // missing ones.
    auto slots = [&] {
        return ReadCompany("SELECT LIST(V,'|') FROM (SELECT TRIM(KCODE)||'@'||MNUM||'='||CAST(NUKIZAN AS NUMERIC(18,1))||'/'||"
                           "CAST(ZEIGAKU AS INTEGER) AS V FROM KAMOKU_PZ ORDER BY KCODE,MNUM)");
    };
    // The start month selects the slot: 1 gives 0, 4 gives 4 and 7 gives 8. For individual data
    // account 1306 is left out with month 1 but carried with month 7.
    struct Case {
        int dataType, kaisino;
        const char* expected;
    } const cases[] = {
        {1, 4, "1101@4=1101.5/0|1306@4=1306.5/0|5101@4=5101.5/0"},   // month 4: slot 4, the P row too
        {1, 1, "1101@0=1101.5/0|1306@0=1306.5/0"},                   // month 1: slot 0, balance sheet only
        {2, 1, "1101@0=1101.5/0"},                                   // individual: not the drawings
        {2, 7, "1101@8=1101.5/0|1306@8=1306.5/0|5101@8=5101.5/0"},
    };
    for (const auto& c : cases) {
        Kind(c.dataType, 1);
        // Set after Kind, which clears the record. CONVERT turns the transfer on; in the part
        // above it was unset and KAMOKU_PZ stayed empty.
        AccInf.CONVERT = 1;
        AccInf.KAISINO = c.kaisino;
        AccInf.SysKamokuCode[5] = "1306";
        // The first case keeps the row inserted above to test an existing slot. The later cases
        // start empty, so rows from another month's slot can't mix in.
        if (&c != &cases[0]) ExecCompany("DELETE FROM KAMOKU_PZ");
        ASSERT_EQ(Routine(3, 0, 6)(), kDbUpdateDone);
        EXPECT_EQ(slots(), c.expected) << c.dataType << " " << c.kaisino;
    }
    EXPECT_EQ(ReadCompany("SELECT CAST(KOMIZAN AS INTEGER) FROM KAMOKU_PZ WHERE KCODE='1101' AND MNUM=8"), "0");
}

TEST_F(Company06, Step307MakesTheEmptyTriggerOnce)
{
    MakeCompanyDb();
    RecordingIsql();
    // The second run meets the trigger of the first. It must succeed too and leave the same
    // definition.
    for (int run = 0; run < 2; ++run) {
        ASSERT_EQ(Routine(3, 0, 7)(), kDbUpdateDone) << run;
        // In Firebird's system table type 6 is AFTER DELETE, the sequence is the trigger's
        // position, and inactive 0 means that it is active.
        EXPECT_EQ(ReadCompany("SELECT TRIM(RDB$RELATION_NAME)||','||RDB$TRIGGER_TYPE||','||RDB$TRIGGER_SEQUENCE||','||"
                              "COALESCE(RDB$TRIGGER_INACTIVE,0) FROM RDB$TRIGGERS WHERE RDB$TRIGGER_NAME='KAMOKUSZ_AFTER_DELETE2'"),
                  "KAMOKU_SZ,6,0,0");
    }
    // Empty: a deleted balance row changes nothing else.
    ExecCompany("INSERT INTO KAMOKU_SZ(SCODE,KCODE,HCODE,BCODE) VALUES(' ','1',' ',' ')");
    // This delete fires the new trigger.
    ExecCompany("DELETE FROM KAMOKU_SZ");
    EXPECT_EQ(Int("SELECT COUNT(*) FROM KAMOKU_SZ"), "0");
}

}  // namespace

namespace {

class Company06Password : public Company06 {
protected:
    std::string Reg(const std::string& code) const
    {
        return ReadCompany("SELECT ATYPE||':'||COALESCE(ATEXT,'') FROM ACCREG WHERE AGROUP='基本設定' AND ACODE='" + code + "'");
    }
    void PutOld(const std::string& text) const
    {
        // Empties the whole table, so a V2 setting from an earlier part is gone too and can't pass
        // for the result of the next run. The text goes into the SQL unescaped and must not
        // contain an apostrophe.
        ExecCompany("DELETE FROM ACCREG");
        ExecCompany("INSERT INTO ACCREG(AGROUP,ACODE,ATYPE,ATEXT) VALUES('基本設定','データパスワード','文字','" + text + "')");
    }
};

// The move is done outside the script, so it is visible although isql is only recorded: the old
// setting disappears and the V2 setting takes its place.
TEST_F(Company06Password, Step700MovesThePasswordIntoTheScrambledSetting)
{
    MakeCompanyDb();
    RecordingIsql();
    PutOld("abc12345");
    ASSERT_EQ(Routine(7, 0, 0)(), kDbUpdateDone);
    EXPECT_EQ(Reg("データパスワード"), "<none>");
    const std::string v2 = Reg("データパスワードV2");
    ASSERT_EQ(v2.rfind("文字:", 0), 0u);
    // Cuts off the type by the byte length of the prefix, in UTF-8 3+3+1=7. The check before it is
    // an assertion because a shorter text would make substr throw.
    const std::string coded = v2.substr(std::string("文字:").size());
    EXPECT_NE(coded, "abc12345");
    std::string back;
    // Decoding is the real check: the coded text need only differ from the password and lead back
    // to it.
    ASSERT_TRUE(DecodeDataPasswordV2(coded, back));
    EXPECT_EQ(back, "abc12345");
    // The data module of a data version from 7 reads that password and nothing else.
    ExecCompany("INSERT INTO ACCDEF1 (REC, DATATYPE, CODETYPE, SHOUGOU, KISHU, KIMATU, KAISI, SIME, KAISINO, NENDO) "
                "VALUES (1, 1, 1, 'テスト商事', '2019-04-01', '2020-03-31', '2019-04-01', 99, 4, 2019)");
    // The recorded script didn't run, so the version row still says 12.0.0. The test sets 7.0.0
    // itself to have the data module read data of that version.
    ExecCompany("UPDATE ACCVERSION SET MAJOR=7,MINOR1=0,MINOR2=0");
    ASSERT_TRUE(DM->fnAccDatConnected("", dataDir_, 0));
    ASSERT_TRUE(DM->fnGetAccInfo());
    EXPECT_EQ(AccInf.DataPassword, "abc12345");
    // Closes the module's connection before the step is run on the same database again.
    DM->fnAccDatDisconnect(dataDir_, 0, 0);

    // Blanks only (half- and full-width): neither setting remains.
    PutOld(" 　 ");
    ASSERT_EQ(Routine(7, 0, 0)(), kDbUpdateDone);
    EXPECT_EQ(Reg("データパスワード"), "<none>");
    EXPECT_EQ(Reg("データパスワードV2"), "<none>");
    EXPECT_TRUE(dialogs_->shown.empty());
}

TEST_F(Company06Password, Step700KeepsAPasswordItCannotScramble)
{
    MakeCompanyDb();
    RecordingIsql();
    // Longer than eight, outside the alphabet: the old setting stays, no V2, no script, a message.
    for (const char* password : {"abcdefghij", "パスワード", "ab-c"}) {
        SCOPED_TRACE(password);
        PutOld(password);
        // Cleared for each password, so that the count of one below refers to this run.
        dialogs_->shown.clear();
        EXPECT_EQ(Routine(7, 0, 0)(), kDbUpdateWorkFailed);
        EXPECT_EQ(Reg("データパスワード"), std::string("文字:") + password);
        EXPECT_EQ(Reg("データパスワードV2"), "<none>");
        // The failure comes before the script is run. No earlier step in this test succeeded, so
        // the recorder can't have left a file either.
        EXPECT_FALSE(Exists(Recorded()));
        ASSERT_EQ(dialogs_->shown.size(), 1u);
        EXPECT_NE(dialogs_->shown[0].text.find("データパスワードを新しい形式に変換できません。"), std::string::npos);
    }
    EXPECT_EQ(Version(), "12.0.0");
}

class Company06Budget : public Company06 {
protected:
    void SetUp() override
    {
        // The order matters: the base set-up prepares the root, then the database must exist
        // before the rows below can be inserted.
        Company06::SetUp();
        MakeCompanyDb();
        RecordingIsql();
        // One account for each group the thresholds distinguish. 7100 and 8100 later get 0.95 and
        // 1.05, 7200 and 8200 the reverse, and 5100 is the account outside these groups.
        for (const char* row : {"('1','7100')", "('2','8100')", "('3','7200')", "('4','8200')", "('5','5100')"})
            ExecCompany(std::string("INSERT INTO KAMOKUMST(KCODE,GROUPM1) VALUES") + row);
        // Menu rights by position: level 200 and level 1200.
        int rec = 1;
        // Both levels get the same seven menu places. The counter runs on over them, giving REC 1
        // to 14 without a repeat.
        for (int level : {200, 1200})
            for (const auto& [page, menu] : std::vector<std::pair<int, int>>{{0, 10}, {2, 0}, {2, 17}, {3, 4}, {3, 15}, {4, 16}, {9, 1}})
                ExecCompany("INSERT INTO JOBCONTROL(REC,LEVELNO,PAGENO,MENUNO) VALUES(" + std::to_string(rec++) + "," +
                            std::to_string(level) + "," + std::to_string(page) + "," + std::to_string(menu) + ")");
    }
    std::string Groups() const
    {
        // LIST over no rows is NULL, which COALESCE turns into an empty text. An empty result
        // therefore means an empty table.
        return ReadCompany("SELECT COALESCE(LIST(V,'|'),'') FROM (SELECT TRIM(FGNAME)||':'||TRIM(FKCODE)||'['||FHCODE||']' AS V "
                           "FROM KAMOKU_KOSEI_GROUP ORDER BY FGNAME,FKCODE)");
    }
    std::string Rights() const
    {
        return ReadCompany("SELECT COALESCE(LIST(V,'|'),'') FROM (SELECT LEVELNO||':'||PROC_ID||'('||PROC_OPTION||')' AS V "
                           "FROM JOBCONTROL2 ORDER BY PROC_ID)");
    }
    std::string Thresholds() const
    {
        // A NULL rate is written as "-" and a stored zero as "0.00", so an account the step didn't
        // touch can be told from one it set to zero.
        return ReadCompany("SELECT LIST(V,'|') FROM (SELECT TRIM(KCODE)||'='||COALESCE(CAST(TESVORA_YOJITU_RATE1 AS NUMERIC(9,2)),'-')||','||"
                           "TESVORA_YOJITU_KIND1||','||COALESCE(CAST(TESVORA_YOJITU_RATE2 AS NUMERIC(9,2)),'-')||','||TESVORA_YOJITU_KIND2 AS V "
                           "FROM KAMOKUMST ORDER BY KCODE)");
    }
    std::string Rule(const char* code) const
    {
        return ReadCompany(std::string("SELECT TRIM(FMEISHOU)||','||CAST(FBAD_RATE AS NUMERIC(9,2))||','||FBAD_HANI||','||"
                                       "CAST(FGOOD_RATE AS NUMERIC(9,2))||','||FGOOD_HANI FROM TESVORA_YOJITU_HYOKARULE WHERE FGCODE='") +
                           code + "'");
    }
    void Clear() const
    {
        // Brings the tables back to their state before the step. Rules left in place would make
        // the next run fail, and old rights or groups would be counted again.
        for (const char* t : {"KAMOKU_KOSEI_GROUP", "TESVORA_YOJITU_HYOKARULE", "JOBCONTROL2"}) ExecCompany(std::string("DELETE FROM ") + t);
        ExecCompany("UPDATE KAMOKUMST SET TESVORA_YOJITU_RATE1=NULL,TESVORA_YOJITU_KIND1=0,TESVORA_YOJITU_RATE2=NULL,TESVORA_YOJITU_KIND2=0");
    }
};

TEST_F(Company06Budget, Step802ForCorporateMedicalAndIndividualData)
{
    // A corporation of the standard edition.
    ASSERT_EQ(Routine(8, 0, 2)(), kDbUpdateDone) << LogText("ErrDataup.txt");
    EXPECT_EQ(Int("SELECT COUNT(*) FROM KAMOKU_KOSEI_GROUP"), "12");
    EXPECT_EQ(Int("SELECT COUNT(*) FROM KAMOKU_KOSEI_GROUP WHERE FHCODE=' '"), "12");
    EXPECT_EQ(ReadCompany("SELECT LIST(TRIM(FKCODE),',') FROM (SELECT FKCODE FROM KAMOKU_KOSEI_GROUP WHERE FGNAME='期首期末棚卸' ORDER BY FKCODE)"),
              "5101,5301,5401,5411,5701,5801");
    EXPECT_EQ(Int("SELECT COUNT(*) FROM TESVORA_YOJITU_HYOKARULE"), "12");
    EXPECT_EQ(Rule("4800"), "売上,0.95,0,1.05,1");
    EXPECT_EQ(Rule("8280"), "特別損失,1.05,1,0.95,0");
    EXPECT_EQ(Rule("8290"), "税引前当期純利益,0.95,0,1.05,1");
    // Account 5 is in none of the four groups but still gets 0.00 and not "-": for a corporation
    // the step writes it as well.
    EXPECT_EQ(Thresholds(), "1=0.95,0,1.05,1|2=0.95,0,1.05,1|3=1.05,1,0.95,0|4=1.05,1,0.95,0|5=0.00,0,0.00,0");
    // Level 200 only; page 3 number 4 and page 2 number 17 have no program here, page 9 none at all.
    EXPECT_EQ(Rights(), "200:RvHikakuSuiihyo()|200:RvSiwake(SyoriType=0)|200:RvTaxSinkokusyoSyusei()|200:RvUtiwake17()");

    // Medical data: read at level 1200, written at 200, page 3 by its own table; no groups or rules.
    Clear();
    Kind(3, 1);
    ASSERT_EQ(Routine(8, 0, 2)(), kDbUpdateDone);
    EXPECT_EQ(Groups(), "");
    EXPECT_EQ(Int("SELECT COUNT(*) FROM TESVORA_YOJITU_HYOKARULE"), "0");
    EXPECT_EQ(Rights(), "200:RvHikakuSuiihyo()|200:RvMBHokukuKansa()|200:RvSiwake(SyoriType=0)|200:RvTaxSinkokusyoSyusei()|"
                        "200:RvUtiwake17()");
    EXPECT_EQ(Int("SELECT COUNT(*) FROM JOBCONTROL2 WHERE LEVELNO<>200"), "0");

    // Individual data: the rights only.
    Clear();
    Kind(2, 1);
    ASSERT_EQ(Routine(8, 0, 2)(), kDbUpdateDone);
    EXPECT_EQ(Groups(), "");
    EXPECT_EQ(Int("SELECT COUNT(*) FROM TESVORA_YOJITU_HYOKARULE"), "0");
    // Every account still shows "-", so the step left the thresholds of individual data alone.
    EXPECT_EQ(Thresholds(), "1=-,0,-,0|2=-,0,-,0|3=-,0,-,0|4=-,0,-,0|5=-,0,-,0");
    EXPECT_EQ(Int("SELECT COUNT(*) FROM JOBCONTROL2"), "4");

    // Edition 1: nineteen groups of five-digit codes and the individual cost ledgers of page 2.
    Clear();
    Kind(1, 1);
    // Kind doesn't touch EditionKind, so it is set separately and stays in force until it is
    // changed again below.
    EditionKind = 1;
    ASSERT_EQ(Routine(8, 0, 2)(), kDbUpdateDone);
    EXPECT_EQ(Int("SELECT COUNT(*) FROM KAMOKU_KOSEI_GROUP"), "19");
    EXPECT_EQ(Int("SELECT COUNT(*) FROM KAMOKU_KOSEI_GROUP WHERE FGNAME='法人税等' AND FKCODE='98500'"), "1");
    EXPECT_EQ(Int("SELECT COUNT(*) FROM JOBCONTROL2 WHERE PROC_ID='RvKobetuIchiranhyo' AND PROC_OPTION=''"), "1");
    // Another edition: no groups, but the rules.
    Clear();
    EditionKind = 3;
    ASSERT_EQ(Routine(8, 0, 2)(), kDbUpdateDone);
    EXPECT_EQ(Groups(), "");
    EXPECT_EQ(Int("SELECT COUNT(*) FROM TESVORA_YOJITU_HYOKARULE"), "12");

    // A failing post-processing (a rule already there) is rolled back and gives 19.
    EditionKind = 0;
    // Leaves the single rule 8290, which the step will try to insert again. The groups are already
    // empty from the edition 3 run and the rights are emptied next, so both checks at the end
    // would show anything that was not rolled back.
    ExecCompany("DELETE FROM TESVORA_YOJITU_HYOKARULE WHERE FGCODE<>'8290'");
    ExecCompany("DELETE FROM JOBCONTROL2");
    EXPECT_EQ(Routine(8, 0, 2)(), kDbUpdateWorkFailed);
    EXPECT_EQ(Groups(), "");
    EXPECT_EQ(Int("SELECT COUNT(*) FROM JOBCONTROL2"), "0");
}

TEST_F(Company06Budget, Step803ForIndividualDataOnly)
{
    // Edition and code type together choose the groups. Edition 0 uses four-digit codes, editions
    // 1 and 2 five-digit ones, and the last two combinations have no groups at all.
    struct Case {
        int edition, codeType;
        int groups;
        const char* depreciation;
    } const cases[] = {
        {0, 1, 10, "5606,6202"}, {0, 3, 10, "5606,6202"}, {0, 2, 3, "6202"}, {0, 4, 7, "6204"},
        {1, 1, 15, "55400,68400"}, {2, 2, 3, "68400"}, {1, 4, 7, "68400"}, {1, 3, 0, ""}, {3, 1, 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.edition) + "/" + std::to_string(c.codeType));
        Clear();
        Kind(2, c.codeType);
        EditionKind = static_cast<Byte>(c.edition);
        ASSERT_EQ(Routine(8, 0, 3)(), kDbUpdateDone) << LogText("ErrDataup.txt");
        EXPECT_EQ(Int("SELECT COUNT(*) FROM KAMOKU_KOSEI_GROUP"), std::to_string(c.groups));
        EXPECT_EQ(ReadCompany("SELECT COALESCE(LIST(TRIM(FKCODE),','),'') FROM (SELECT FKCODE FROM KAMOKU_KOSEI_GROUP "
                              "WHERE FGNAME='減価償却費' ORDER BY FKCODE)"),
                  c.depreciation);
        // Ten rules in each case, also where there are no groups: the rules don't depend on
        // edition or code type.
        EXPECT_EQ(Int("SELECT COUNT(*) FROM TESVORA_YOJITU_HYOKARULE"), "10");
        EXPECT_EQ(Rule("8400"), "青申特別控除前所得,0.95,0,1.05,1");
        EXPECT_EQ(Rule("8280"), "<none>");
        // Only the groups 7100 and 7200 get thresholds here. 8100 and 8200 stay NULL, and so does
        // 5100, which 8.0.2 sets to zero for a corporation.
        EXPECT_EQ(Thresholds(), "1=0.95,0,1.05,1|2=-,0,-,0|3=1.05,1,0.95,0|4=-,0,-,0|5=-,0,-,0");
        EXPECT_EQ(Int("SELECT COUNT(*) FROM JOBCONTROL2"), "0");
    }
    // Corporate and medical data: nothing.
    for (int dataType : {1, 3}) {
        Clear();
        Kind(dataType, 1);
        ASSERT_EQ(Routine(8, 0, 3)(), kDbUpdateDone);
        EXPECT_EQ(Groups(), "");
        // The rule count is the telling check, since individual data got its ten rules in each
        // edition tried above.
        EXPECT_EQ(Int("SELECT COUNT(*) FROM TESVORA_YOJITU_HYOKARULE"), "0");
    }
}

}  // namespace

namespace {

// Runs the real scripts: no recorder is installed, so each step changes the database that the next
// one finds.
TEST_F(Company06, ChainFrom105ReachesTheSchemaOf1200)
{
    dutest::CopyCompanyAtStep("1.0.5", CompanyDb());
    ASSERT_EQ(Version(), "1.0.5");
    for (const auto& row : box_.CompanySteps()) {
        // The copied database already stands at 1.0.5, so the rows of major 0 and 1 are passed
        // over. Rows without a routine have nothing to call.
        if (row.Major < 2 || !row.UpdateProc) continue;
        // Stops at the first failure, because the later steps build on the tables and columns of
        // this one. The version and the error log go into the message.
        ASSERT_EQ(row.UpdateProc(), kDbUpdateDone)
            << DbUpdateVersionText(row.Major, row.Minor1, row.Minor2) << LogText("ErrDataup.txt");
    }
    EXPECT_EQ(Version(), "12.0.0");
    // The yardstick is a database newly made by the schema tool, so the chain is compared with the
    // present schema and not with a list kept in this test.
    const std::string reference = root_.Path() + "/reference.fdb";
    hxtest::CreateCompanyDb(reference);
    EXPECT_EQ(dutest::MissingFromReference(CompanyDb(), reference), "");
}

// Every step's files through isql-fb on the schema tool's 12.0.0 database,
// medical and not: nothing fails and nothing of the schema goes.
TEST_F(Company06, StepFilesRunOnADatabaseThatHasTheirObjects)
{
    const std::string reference = root_.Path() + "/reference.fdb";
    hxtest::CreateCompanyDb(reference);
    for (int dataType : {3, 1}) {
        SCOPED_TRACE(dataType);
        // The second round needs a fresh database. In the first there is no file yet, and
        // fs::remove then just returns false.
        fs::remove(CompanyDb());
        MakeCompanyDb();
        Kind(dataType, 1);
        // Names the account whose mark 4.0.0 works out. It is inserted below with the mark off and
        // a sub-account 01, so the count of non-blank sub-accounts isn't 0 and the mark must turn
        // to "○".
        AccInf.SysKamokuCode[3] = "9999";
        ExecCompany("INSERT INTO KAMOKUMST(KCODE,HOJOSW) VALUES('9999','×')");
        ExecCompany("INSERT INTO HOJOMST(KCODE,HCODE) VALUES('9999','01')");
        for (const auto& row : box_.CompanySteps()) {
            // Covers the majors 3 to 8. The routine is called without a check, so each row in this
            // range must have one.
            if (row.Major < 3 || row.Major > 8) continue;
            ASSERT_EQ(row.UpdateProc(), kDbUpdateDone)
                << DbUpdateVersionText(row.Major, row.Minor1, row.Minor2) << LogText("ErrDataup.txt");
        }
        // Each script writes its own version, so the database that began at 12.0.0 ends at the
        // last step run.
        EXPECT_EQ(Version(), "8.0.3");
        EXPECT_EQ(ReadCompany("SELECT HOJOSW FROM KAMOKUMST WHERE KCODE='9999'"), "○");   // 4.0.0
        EXPECT_EQ(Int("SELECT COUNT(*) FROM TAXMST WHERE TAX_CODE IN (116,117)"), "2");     // 7.0.4
        EXPECT_EQ(dutest::MissingFromReference(CompanyDb(), reference), "");
    }
}

}  // namespace
