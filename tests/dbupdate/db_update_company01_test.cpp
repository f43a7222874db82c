// Company steps 0.1.1 to 0.1.3 on embedded copies of the 0.1.0 fixture: the
// scripts, what they install (fixed-asset settings, journal and master
// triggers, the reconciliation procedures, the audit tables) and the chain
// through the update run.
#include "dbupdate_fixture.h"

#include "dbupdate/company_step_sql.h"
#include "dbupdate/db_update_box.h"
#include "platform/datetime.h"

#include <algorithm>
#include <regex>

namespace {

// Each test gets its own company database at 0.1.0. The step is not run in SetUp, so a test can
// first put in rows that the step has to drop, convert or build on, and then call Run011.
class Company01 : public dutest::UpdateRoot {
protected:
    void SetUp() override
    {
        UpdateRoot::SetUp();
        hxtest::CreateCompanyDb010(CompanyDb());
    }
    void Run011()
    {
        // An ASSERT in a helper returns from the helper only; the calling test goes on. The log
        // text is printed here because later failures in that test would only be results of this
        // one.
        ASSERT_EQ(r6UserDbUpdate011::ExecDbUpdateStep(), kDbUpdateDone) << LogText("ErrDataup.txt");
    }
    // A journal row (its REC is its number, the entry its own).
    void Journal(int rec, int taishaku, const std::string& scode, const std::string& kcode, const std::string& bcode,
                 int nuk, int zei, int delflg = 0)
    {
        // Every row falls in period 1 with a blank sub-account, so rows with the same facility,
        // account and department add to the same totals. REC must be new for each call, as it also
        // serves as SWKREC.
        ExecCompany("INSERT INTO SIWAKE (REC, SWKREC, TAISHAKU, HIZUKE, MNUM, SCODE, KCODE, HCODE, BCODE, TAXUH, NUK, "
                    "ZEI, DELFLG) VALUES (" + std::to_string(rec) + ", " + std::to_string(rec) + ", " +
                    std::to_string(taishaku) + ", '2009-04-10', 1, '" + scode + "', '" + kcode + "', ' ', '" + bcode +
                    "', 1, " + std::to_string(nuk) + ", " + std::to_string(zei) + ", " + std::to_string(delflg) + ")");
    }
};

TEST_F(Company01, Script011IsInlineWithTheVersionRowLast)
{
    const auto lines = Script(r6UserDbUpdate011::BuildStep());
    ASSERT_GT(lines.size(), 10u);
    EXPECT_EQ(lines[0], "/* 2026/12/15 09:08:07,PC01,100010001 */");
    EXPECT_EQ(lines[1], "");
    EXPECT_EQ(lines[2], "DROP PROCEDURE SP_KS_BUMONHB_ADD;");
    EXPECT_EQ(Count(lines, "SET NAMES"), 0);
    EXPECT_EQ(Count(lines, "INSERT INTO KS_SETSWK_INIT"), 70);
    // The procedure is created twice under one name with a plain CREATE, which fails if the name
    // exists. Each creation therefore needs its own drop before the next one.
    EXPECT_EQ(Count(lines, "CREATE PROCEDURE ONE_TIME_PROC"), 2);
    EXPECT_EQ(Count(lines, "DROP PROCEDURE ONE_TIME_PROC;"), 2);
    // The last four lines are the version update with its WHERE, the commit and the exit, so no
    // other change may be placed after the new version number. The MEMO holds the same stamp as
    // the first line of the script.
    const std::vector<std::string> tail(lines.end() - 4, lines.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"UPDATE ACCVERSION SET MAJOR=0,MINOR1=1,MINOR2=1,MEMO='2026/12/15 09:08:07'",
                                              "WHERE REC=1;", "COMMIT;", "EXIT;"}));
    // The order of the parts: removal, tables, procedures, rows, headcounts, version repair.
    auto at = [&](const std::string& part) {
        // Gives the index of the first line containing the part. A part that is not found gives
        // lines.size(), so a missing left-hand part fails the EXPECT_LT below.
        return std::find_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(part) != std::string::npos; }) -
               lines.begin();
    };
    EXPECT_LT(at("DROP TABLE KS_SISAN;"), at("CREATE TABLE KS_SETSWK_INIT"));
    EXPECT_LT(at("CREATE TABLE KS_DAICHO"), at("CREATE OR ALTER PROCEDURE SP_KS_INSSETSWK ("));
    // The first creation of the trigger is compared with the first settings row, so the order of
    // tables, triggers and rows is fixed by the first match of each text.
    EXPECT_LT(at("CREATE TRIGGER KAMOKUMST_AFTER_INSERT"), at("INSERT INTO KS_SETSWK_INIT"));
    EXPECT_LT(at("'リース期間定額法'"), at("ALTER PROCEDURE SP_MB_SELECT_SYUGYOU"));
    EXPECT_LT(at("ALTER PROCEDURE SP_MB_SELECT_SYUGYOU"), at("DELETE FROM ACCVERSION;"));
    EXPECT_LT(at("DELETE FROM ACCVERSION;"), at("ADD SDAI_HASUU3 INTEGER DEFAULT 0;"));
}

// The two groups of ACCDEF1 columns follow what the database already has.
TEST_F(Company01, ConditionalColumnsFollowTheDatabase)
{
    // The columns in present are added before the scripts are built; sdai and kessan say whether
    // the script must then still add that group itself.
    struct Case {
        std::vector<std::string> present;
        bool sdai, kessan;
    };
    const std::vector<Case> cases = {
        {{}, true, true},
        {{"SDAI_HASUU3 INTEGER"}, false, true},
        {{"KESSAN_KIKAN INTEGER"}, true, false},
        {{"SDAI_HASUU3 INTEGER", "KESSAN_KIKAN INTEGER"}, false, false},
    };
    for (const auto& c : cases) {
        for (const auto& col : c.present) ExecCompany("ALTER TABLE ACCDEF1 ADD " + col);
        // Both steps carry the same conditional part. BuildStep looks at the database while it
        // builds, so it is called after the columns were added; the scripts are only inspected
        // here, not run.
        for (const auto& step : {r6UserDbUpdate011::BuildStep(), r6UserDbUpdate013::BuildStep()}) {
            const auto lines = Script(step);
            EXPECT_EQ(Count(lines, "ADD SDAI_HASUU3 INTEGER DEFAULT 0;"), c.sdai ? 1 : 0) << c.present.size();
            EXPECT_EQ(Count(lines, "UPDATE ACCDEF1 SET SDAI_HASUU3=0 WHERE REC=1;"), c.sdai ? 1 : 0);
            EXPECT_EQ(Count(lines, "ADD KESSAN_KIKAN INTEGER DEFAULT -1,"), c.kessan ? 1 : 0) << c.present.size();
            // KESSAN_KIKAN decides for its whole group: with that column alone present,
            // CASHFLOW_KIKAN2 is not added either.
            EXPECT_EQ(Count(lines, "ADD CASHFLOW_KIKAN2 INTEGER DEFAULT -1;"), c.kessan ? 1 : 0);
            // Each group is one ALTER TABLE statement, so the total is 2, 1, 1 and 0 over the four
            // cases. It also shows that the script alters ACCDEF1 nowhere else.
            EXPECT_EQ(Count(lines, "ALTER TABLE ACCDEF1"), (c.sdai ? 1 : 0) + (c.kessan ? 1 : 0));
        }
        // Takes the name in front of the blank, as in "SDAI_HASUU3 INTEGER" to SDAI_HASUU3, and
        // drops the column so that the next case starts from the plain fixture again.
        for (const auto& col : c.present) ExecCompany("ALTER TABLE ACCDEF1 DROP " + col.substr(0, col.find(' ')));
    }
    EXPECT_FALSE(DM->IBDatabaseDAT.Connected()) << "the column test leaves the database closed";
}

TEST_F(Company01, Step011InstallsTheFixedAssetSettings)
{
    // These rows go in before the step: a facility that must receive settings, one account inside
    // the range of groups and one just outside it, and an asset that is lost when KS_SISAN is
    // dropped and created anew.
    ExecCompany("INSERT INTO SISETUMST (SCODE, SNAME) VALUES ('S1', 'x')");
    ExecCompany("INSERT INTO KAMOKUMST (KCODE, USERCODE, GROUPM1) VALUES ('1801', '1801', '1800')");
    ExecCompany("INSERT INTO KAMOKUMST (KCODE, USERCODE, GROUPM1) VALUES ('1851', '1851', '1850')");
    ExecCompany("INSERT INTO KS_SISAN (REC, SCODE, KCODE, HCODE) VALUES (1, 'S1', '1401', ' ')");
    Run011();
    EXPECT_EQ(Version(), "0.1.1");
    // The memo is the time of the run, so only its form can be checked here; the version repair
    // test below compares it with the clock.
    EXPECT_TRUE(std::regex_match(ReadCompany("SELECT MEMO FROM ACCVERSION"),
                                 std::regex(R"(\d{4}/\d{2}/\d{2} \d{2}:\d{2}:\d{2})")));
    EXPECT_EQ(Int("SELECT COUNT(*) FROM KS_SISAN"), "0") << "the old rows are gone";
    EXPECT_EQ(Int("SELECT COUNT(*) FROM KS_SETSWK_INIT"), "70");
    EXPECT_EQ(Int("SELECT COUNT(*) FROM KS_SETSWK_INIT WHERE ACCGROUP = 2 AND BAIEKIKCODE = '2205'"), "18");
    EXPECT_EQ(ReadCompany("SELECT TEKIYO || SYOKYAKUTEKIYO || JYOSONTEKIYO FROM KS_SETSWK_INIT WHERE REC = 1"),
              "購入償却除却");
    EXPECT_EQ(ReadCompany("SELECT GDNAM FROM GENKADIV WHERE CODE = 6"), "リース期間定額法");
    // Accounts in 1400-1800 (the fixture's 31 and 1801), none for 1850.
    const std::string fixed = Int("SELECT COUNT(*) FROM KAMOKUMST WHERE GROUPM1 BETWEEN '1400' AND '1800'");
    EXPECT_EQ(fixed, "32");
    for (const char* s : {" ", "S1"}) {
        EXPECT_EQ(Int(std::string("SELECT COUNT(*) FROM KS_SETSWK WHERE SCODE = '") + s + "'"), fixed) << s;
        // The number of rows and the number of distinct accounts are both 32, so each account has
        // exactly one row per facility. The blank facility has a set of its own.
        EXPECT_EQ(Int(std::string("SELECT COUNT(DISTINCT KCODE) FROM KS_SETSWK WHERE SCODE = '") + s + "'"), fixed);
    }
    EXPECT_EQ(Int("SELECT COUNT(*) FROM KS_SETSWK WHERE KCODE = '1851'"), "0");
    // An account's own row; 1801 (group 3) has none and takes the group's fallback.
    EXPECT_EQ(ReadCompany("SELECT GSTAISYOU||','||GSKEIJYO||','||GSKAHI||','||GSHOUHOU||','||SETSWK||','||"
                          "COALESCE(RUIKEIKCODE,'-')||','||COALESCE(RUIKEIHCODE,'-')||','||BAISONKCODE "
                          "FROM KS_SETSWK WHERE SCODE = 'S1' AND KCODE = '1401'"),
              "0,1,0,1,1,1416,-,8201");
    EXPECT_EQ(ReadCompany("SELECT GSTAISYOU||','||GSKEIJYO||','||GSKAHI||','||GSHOUHOU FROM KS_SETSWK "
                          "WHERE SCODE = 'S1' AND KCODE = '1801'"),
              "0,0,3,1");
    // The fixture has neither group of columns, so the step has to add all four, each once.
    for (const char* col : {"SDAI_HASUU3", "KESSAN_KIKAN", "CASHFLOW_KIKAN1", "CASHFLOW_KIKAN2"})
        EXPECT_EQ(Int(std::string("SELECT COUNT(*) FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = 'ACCDEF1' "
                                  "AND RDB$FIELD_NAME = '") + col + "'"),
                  "1")
            << col;
    EXPECT_EQ(Int("SELECT KESSAN_KIKAN FROM ACCDEF1 WHERE REC = 1"), "-1");
    // ONE_TIME_PROC serves the script only while it runs and must be gone afterwards.
    EXPECT_EQ(Int("SELECT COUNT(*) FROM RDB$PROCEDURES WHERE RDB$PROCEDURE_NAME IN ('ONE_TIME_PROC', 'SP_KS_SISAN_MUJUN')"),
              "0");
}

TEST_F(Company01, Step011RepairsAVersionTableWithoutTheRow010)
{
    // Replaces the version row by two others, neither of them 0.1.0 and neither with REC 1. The
    // closing update of the script addresses REC=1 and would change nothing here, so the repair
    // has to leave one row with that number first.
    ExecCompany("DELETE FROM ACCVERSION");
    ExecCompany("INSERT INTO ACCVERSION (REC, MAJOR, MINOR1, MINOR2, MEMO) VALUES (4, 0, 0, 9, 'a')");
    ExecCompany("INSERT INTO ACCVERSION (REC, MAJOR, MINOR1, MINOR2, MEMO) VALUES (7, 0, 1, 1, 'b')");
    const TDateTime before = platform::Now();
    Run011();
    EXPECT_EQ(Int("SELECT COUNT(*) FROM ACCVERSION"), "1");
    EXPECT_EQ(ReadCompany("SELECT REC||':'||MAJOR||'.'||MINOR1||'.'||MINOR2 FROM ACCVERSION"), "1:0.1.1");
    // The step's time stamp: between the times before and after the run.
    const std::string memo = ReadCompany("SELECT MEMO FROM ACCVERSION");
    EXPECT_LE(DbUpdateCommentLine(before).substr(3, 19), memo);
    EXPECT_GE(DbUpdateCommentLine(platform::Now()).substr(3, 19), memo);
    EXPECT_EQ(memo.size(), 19u);
}

TEST_F(Company01, NewFacilitiesAndAccountsAreSeeded)
{
    // Departments and dictionary templates must exist before the facilities are inserted, as the
    // insert copies from them. The heading and its entry belong together through CREC 10, and H9
    // is a sub-account that HOJOMST does not have.
    ExecCompany("INSERT INTO BUMONMST (BCODE, BNAME) VALUES ('00', 'c')");
    ExecCompany("INSERT INTO BUMONMST (BCODE, BNAME) VALUES ('B1', 'b')");
    ExecCompany("INSERT INTO ORGDIC_1 (REC, CREC, SORTCODE, TEXT) VALUES (1, 10, 3, '見出し')");
    ExecCompany("INSERT INTO ORGDIC_2 (REC, CREC, KANA, TEXT, KAR_KCODE, KAR_HCODE, KAS_KCODE, KAS_HCODE) "
                "VALUES (1, 10, 'ｱ', '摘要', '1401', 'H9', '1402', ' ')");
    Run011();
    // Inserted after the step because the triggers it installs do the seeding. The two facilities
    // differ in BUMEX: S2 with 1 gets a row for each department, S3 with 0 gets none.
    ExecCompany("INSERT INTO SISETUMST (SCODE, SNAME, BUMEX) VALUES ('S2', 'x', 1)");
    ExecCompany("INSERT INTO SISETUMST (SCODE, SNAME, BUMEX) VALUES ('S3', 'y', 0)");
    EXPECT_EQ(ReadCompany("SELECT LIST(BCODE, ',') FROM (SELECT BCODE FROM SISETUBUM WHERE SCODE = 'S2' ORDER BY BCODE)"),
              "00,B1");
    EXPECT_EQ(Int("SELECT COUNT(*) FROM SISETUBUM WHERE SCODE = 'S3'"), "0");
    // One row with a blank department for each sub-account in HOJOMST; compared with the table so
    // that the test does not depend on the size of the fixture.
    EXPECT_EQ(Int("SELECT COUNT(*) FROM KAMOKU_SZ WHERE SCODE = 'S3' AND BCODE = ' '"),
              Int("SELECT COUNT(*) FROM HOJOMST"));
    EXPECT_EQ(Int("SELECT COUNT(*) FROM TORDICTI WHERE SCODE = 'S3'"), "50");
    EXPECT_EQ(Int("SELECT COUNT(*) FROM SWKDICTI WHERE SCODE = 'S3' AND E_HIZUKE = 1 AND E_KINGAKU = 1"), "50");
    // The slots -31 to 16 are 31 + 1 + 16 = 48 numbers, that is three years of 16 slots. The
    // headcount test below shows how they are read.
    EXPECT_EQ(Int("SELECT COUNT(*) FROM ACCDEF5 WHERE SCODE = 'S3' AND MNUM BETWEEN -31 AND 16"), "48");
    EXPECT_EQ(Int("SELECT COUNT(*) FROM YOSOKUINF WHERE SCODE = 'S3'"), "1");
    EXPECT_EQ(Int("SELECT COUNT(*) FROM KS_TRANSSWK WHERE SCODE = 'S3' AND TRANS1 = -1"), "1");
    EXPECT_GT(std::stoi(Int("SELECT COUNT(*) FROM KAMOKU_TAX WHERE SCODE = 'S3'")), 0);
    EXPECT_EQ(Int("SELECT COUNT(*) FROM KS_SETSWK WHERE SCODE = 'S3'"),
              Int("SELECT COUNT(*) FROM KAMOKUMST WHERE GROUPM1 BETWEEN '1400' AND '1800'"));
    // The description dictionary from the templates; an unknown sub-account becomes ' '.
    EXPECT_EQ(ReadCompany("SELECT TEXT FROM TEKDICTI WHERE SCODE = 'S3'"), "見出し");
    // The copy is found through the join on CREC, which shows that the entry hangs on the heading
    // of S3. H9 turns into a blank, while the known account codes are taken over unchanged.
    EXPECT_EQ(ReadCompany("SELECT T.TEXT||','||T.KAR_KCODE||','||T.KAR_HCODE||','||T.KAS_KCODE FROM TEKDIC T "
                          "JOIN TEKDICTI D ON (D.CREC = T.CREC) WHERE D.SCODE = 'S3'"),
              "摘要,1401, ,1402");

    // A new account of group 1 (1600-1699) without its own default row: the group's fallback.
    ExecCompany("INSERT INTO KAMOKUMST (KCODE, USERCODE, GROUPM1, TAX_LCODE, BPFLG) VALUES ('1655', '1655', '1650', 12, 'B')");
    // The insert into KAMOKUMST also creates the blank sub-account, which takes TAX_LCODE and
    // BPFLG from the account. Its name is empty and not NULL: a NULL would make the whole joined
    // text NULL.
    EXPECT_EQ(ReadCompany("SELECT HNAME||','||TAX_LCODE||','||BPFLG FROM HOJOMST WHERE KCODE = '1655' AND HCODE = ' '"),
              ",12,B");
    EXPECT_EQ(Int("SELECT COUNT(*) FROM KS_SETSWK WHERE KCODE = '1655'"), Int("SELECT COUNT(*) FROM SISETUMST"));
    // The settings are joined to one text per facility, and MIN reduces them to a single value to
    // compare.
    EXPECT_EQ(ReadCompany("SELECT MIN(GSTAISYOU||','||GSKEIJYO||','||GSKAHI||','||GSHOUHOU) FROM KS_SETSWK WHERE KCODE = '1655'"),
              "0,0,1,3");
    // Accounts outside the fixed-asset groups, and one without a group, get no settings.
    ExecCompany("INSERT INTO KAMOKUMST (KCODE, USERCODE, GROUPM1) VALUES ('1852', '1852', '1850')");
    ExecCompany("INSERT INTO KAMOKUMST (KCODE, USERCODE, GROUPM1) VALUES ('9001', '9001', '')");
    // Group 1850 lies just past the end of the range, and an empty group sorts before its start.
    EXPECT_EQ(Int("SELECT COUNT(*) FROM KS_SETSWK WHERE KCODE IN ('1852', '9001')"), "0");
}

TEST_F(Company01, JournalTriggersKeepTheRunningTotals)
{
    ExecCompany("INSERT INTO BUMONMST (BCODE, BNAME) VALUES ('B1', 'b')");
    Run011();
    ExecCompany("INSERT INTO SISETUMST (SCODE, SNAME) VALUES ('S1', 'x')");
    // The rows that hold the totals are put in place before the first journal row: the tax rows of
    // S1 and B1 by the procedure, the monthly rows by hand for the blank department and for B1.
    ExecCompany("EXECUTE PROCEDURE SP_KAMOKU_TAX_INSERT ('S1', 'B1')");
    for (const char* b : {" ", "B1"})
        ExecCompany(std::string("INSERT INTO KAMOKU_MS (SCODE, KCODE, HCODE, BCODE, MNUM) VALUES ('S1', '1401', ' ', '") + b +
                    "', 1)");
    // Reads one column of the monthly totals of account 1401 in period 1. KAR columns belong to
    // debit rows (TAISHAKU 1) and KAS columns to credit rows (TAISHAKU 2).
    auto ms = [&](const std::string& col, const std::string& b) {
        return Int("SELECT " + col + " FROM KAMOKU_MS WHERE SCODE = 'S1' AND KCODE = '1401' AND BCODE = '" + b + "' AND MNUM = 1");
    };
    // Reads the tax totals, which are kept by department but not by account. Which department a
    // row is added to depends on ACCDEF1.BUMON, so the tests look at both the blank one and B1.
    auto tax = [&](const std::string& col, const std::string& b) {
        return Int("SELECT " + col + " FROM KAMOKU_TAX WHERE SCODE = 'S1' AND BCODE = '" + b + "' AND KKUBUN = 1 AND MNUM = 1");
    };
    auto count = [&] { return Int("SELECT SIWAKECOUNT FROM SISETUMST WHERE SCODE = 'S1'"); };

    Journal(1, 1, "S1", "1401", "B1", 1000, 80);   // debit, BUMON 0: tax on ' '
    EXPECT_EQ(ms("KAR_NUK", "B1"), "1000");
    EXPECT_EQ(ms("KAR_TAX", "B1"), "80");
    EXPECT_EQ(count(), "1");
    // The same row goes to two places: its amount and tax to B1 in the monthly totals, its tax to
    // the blank department here, because BUMON is still 0.
    EXPECT_EQ(tax("KAR", " "), "80");
    EXPECT_EQ(tax("KAR", "B1"), "0");

    Journal(2, 2, "S1", "1401", "B1", 500, 40);    // credit
    EXPECT_EQ(ms("KAS_NUK", "B1"), "500");
    EXPECT_EQ(ms("KAS_TAX", "B1"), "40");
    EXPECT_EQ(ms("KAR_NUK", "B1"), "1000");
    EXPECT_EQ(count(), "1") << "credit rows are not counted";
    EXPECT_EQ(tax("KAS", " "), "40");

    // The setting acts on rows booked from now on. The 80 already booked stays on the blank
    // department, and only the 16 of entry 3 goes to B1.
    ExecCompany("UPDATE ACCDEF1 SET BUMON = 2 WHERE REC = 1");
    Journal(3, 1, "S1", "1401", "B1", 200, 16);    // BUMON 2: the row's department
    EXPECT_EQ(tax("KAR", "B1"), "16");
    EXPECT_EQ(tax("KAR", " "), "80");
    EXPECT_EQ(ms("KAR_NUK", "B1"), "1200");

    // Deleting takes a row out; reviving from 1 adds it back, from 2 not.
    ExecCompany("UPDATE SIWAKE SET DELFLG = 1 WHERE REC = 3");
    // Marking entry 3 as deleted takes out its 200 (1200 to 1000), its tax of 16 and its count,
    // all by an update of DELFLG; the row itself stays in SIWAKE.
    EXPECT_EQ(ms("KAR_NUK", "B1"), "1000");
    EXPECT_EQ(tax("KAR", "B1"), "0");
    EXPECT_EQ(count(), "1");
    ExecCompany("UPDATE SIWAKE SET DELFLG = 0 WHERE REC = 3");
    EXPECT_EQ(ms("KAR_NUK", "B1"), "1200");
    EXPECT_EQ(count(), "2");
    // Value 2 takes the row out of the totals just as 1 does. The difference shows only on the way
    // back: from 1 to 0 the 200 returns, from 2 to 0 the total stays at 1000.
    ExecCompany("UPDATE SIWAKE SET DELFLG = 2 WHERE REC = 3");
    EXPECT_EQ(ms("KAR_NUK", "B1"), "1000");
    ExecCompany("UPDATE SIWAKE SET DELFLG = 0 WHERE REC = 3");
    EXPECT_EQ(ms("KAR_NUK", "B1"), "1000") << "a replaced row does not come back";
    EXPECT_EQ(count(), "1");
    ExecCompany("UPDATE SIWAKE SET TEKTEXT = 'x' WHERE REC = 1");
    EXPECT_EQ(ms("KAR_NUK", "B1"), "1000") << "other updates change no total";
}

TEST_F(Company01, FixedAssetLinkAndShareRepair)
{
    ExecCompany("INSERT INTO BUMONMST (BCODE, BNAME) VALUES ('00', 'c')");
    ExecCompany("INSERT INTO BUMONMST (BCODE, BNAME) VALUES ('B1', 'b')");
    ExecCompany("INSERT INTO BUMONMST (BCODE, BNAME) VALUES ('B2', 'd')");
    Run011();
    // Comes after the departments and has BUMEX 1, so S1 is given all three of them. The nine
    // share rows at the end rest on this.
    ExecCompany("INSERT INTO SISETUMST (SCODE, SNAME, BUMEX) VALUES ('S1', 'x', 1)");
    // Gives the blank sub-account of 1402 a known number, which the second journal row below uses
    // in LINKREC.
    ExecCompany("UPDATE HOJOMST SET REC = 77 WHERE KCODE = '1402' AND HCODE = ' '");
    for (int rec : {1, 2, 3})
        ExecCompany("INSERT INTO KS_SISAN (REC, SCODE, KCODE, HCODE, SIHAKCODE, SIHAHCODE, SYUNYUKCODE, SYUNYUHCODE) "
                    "VALUES (" + std::to_string(rec) + ", 'S1', '" + (rec == 3 ? "1402" : "1401") +
                    "', ' ', NULL, NULL, NULL, NULL)");
    // Linked journal rows mark their assets: by REC, or with "2-A" by the sub-account REC.
    ExecCompany("INSERT INTO SIWAKE (REC, SWKREC, TAISHAKU, HIZUKE, MNUM, SCODE, KCODE, LINKKUB, LINKKEY, LINKREC) "
                "VALUES (1, 1, 1, '2009-04-10', 1, 'S1', '1401', 8, '1-B', 2)");
    ExecCompany("INSERT INTO SIWAKE (REC, SWKREC, TAISHAKU, HIZUKE, MNUM, SCODE, KCODE, LINKKUB, LINKKEY, LINKREC) "
                "VALUES (2, 2, 1, '2009-04-10', 1, 'S1', '1401', 8, '2-A1', 77)");
    // Entry 1 names asset 2 directly by its REC. Entry 2 names sub-account 77, which is 1402 with
    // a blank sub-account, and so reaches asset 3. Asset 1 is linked to nothing and keeps NULL,
    // shown as -1.
    EXPECT_EQ(ReadCompany("SELECT LIST(COALESCE(TRANSKBN, -1), ',') FROM (SELECT TRANSKBN FROM KS_SISAN ORDER BY REC)"),
              "-1,1,1");

    // Department shares: 30 + 50 + 10 on "00" is repaired to 20 on "00"; a total of 100 is left alone.
    auto share = [&](int rec, const std::string& b, int haibun) {
        ExecCompany("EXECUTE PROCEDURE SP_KS_BUMONHB_REC_ADD (" + std::to_string(rec) + ", 'S1', '" + b + "', " +
                    std::to_string(haibun) + ", '')");
    };
    // Asset 1 totals 30 + 50 + 10 = 90. The other departments keep their shares and "00" takes the
    // rest, 100 - 30 - 50 = 20. Asset 2 totals 60 + 40 = 100 and needs no repair.
    share(1, "B1", 30);
    share(1, "B2", 50);
    share(1, "00", 10);
    share(2, "B1", 60);
    share(2, "00", 40);
    share(2, "00", 40);   // unchanged: no update
    // Selecting from this procedure carries out the repair, so the order of the checks matters:
    // the first call reports 1 and changes the share, and the later call finds nothing left to do
    // and reports 0.
    EXPECT_EQ(Int("SELECT SYUFUKU FROM SP_KS_SISAN_SYUFUKU_HAIBUNRITU ('S1')"), "1");
    EXPECT_EQ(Int("SELECT HAIBUN FROM KS_BUMONHB WHERE KS_REC = 1 AND BCODE = '00'"), "20");
    EXPECT_EQ(Int("SELECT HAIBUN FROM KS_BUMONHB WHERE KS_REC = 2 AND BCODE = '00'"), "40");
    EXPECT_EQ(Int("SELECT SYUFUKU FROM SP_KS_SISAN_SYUFUKU_HAIBUNRITU ('S1')"), "0") << "all total 100 now";
    EXPECT_EQ(ReadCompany("SELECT COUNT(*) FROM SP_KS_SISAN_SYUFUKU_HAIBUNRITU ('S9')"), "0") << "no departments: no row";

    // Every asset gets a row for every department of the facility, existing shares kept.
    ExecCompany("EXECUTE PROCEDURE SP_KS_BUMONHB_ADD ('S1')");
    // Three assets times three departments. Five rows exist already, so the call adds four: B2 for
    // asset 2 and all three for asset 3, each with a share of 0.
    EXPECT_EQ(Int("SELECT COUNT(*) FROM KS_BUMONHB WHERE SCODE = 'S1'"), "9");
    EXPECT_EQ(Int("SELECT HAIBUN FROM KS_BUMONHB WHERE KS_REC = 2 AND BCODE = 'B1'"), "60");
    EXPECT_EQ(Int("SELECT HAIBUN FROM KS_BUMONHB WHERE KS_REC = 3 AND BCODE = 'B2'"), "0");

    // The register line: inserted, then rewritten when a value differs.
    ExecCompany("EXECUTE PROCEDURE SP_KS_DAICHO_UPDATE (1, '2009-05-01', 1, '取得', 100, 0, 0, 100, '')");
    ExecCompany("EXECUTE PROCEDURE SP_KS_DAICHO_UPDATE (1, '2009-05-01', 1, '取得', 100, 0, 10, 90, '')");
    // Both calls name the same asset, date and number, so the second one changes the line of the
    // first: depreciation from 0 to 10 and book value from 100 to 90. The casts keep decimals out
    // of the compared text.
    EXPECT_EQ(ReadCompany("SELECT TEKIYO||','||CAST(SYOKYAKU AS INTEGER)||','||CAST(BOKAGAKU AS INTEGER) FROM KS_DAICHO"),
              "取得,10,90");
}

TEST_F(Company01, HeadcountsOfThreeYears)
{
    Run011();
    // Slots 1, 4 and 0 (settlement slots, ignored), 15, -1 and -31 of facility ' '.
    for (const auto& [m, n] : std::vector<std::pair<int, int>>{{1, 3}, {4, 99}, {15, 5}, {0, 8}, {-1, 7}, {-31, 2}})
        ExecCompany("INSERT INTO ACCDEF5 (SCODE, BCODE, MNUM, NUM1) VALUES (' ', ' ', " + std::to_string(m) + ", " +
                    std::to_string(n) + ")");
    ExecCompany("INSERT INTO ACCDEF5 (SCODE, BCODE, MNUM, NUM1) VALUES ('S1', ' ', 1, 4)");
    // A year has 16 slots, of which some are for settlement, so month 12 of this year is slot 15.
    // The year before lies 16 lower (15 - 16 = -1) and the one before that 32 lower (1 - 32 =
    // -31). Month 1 is 3 from the blank facility plus 4 from S1, 7 in all; the 99 in slot 4 must
    // not turn up under month 4.
    EXPECT_EQ(ReadCompany("SELECT T_NINZU1||','||T_NINZU3||','||T_NINZU4||','||T_NINZU12||','||Z_NINZU12||','||ZZ_NINZU1"
                          " FROM SP_MB_SELECT_SYUGYOU ('', '')"),
              "7,0,0,5,7,2");
    // A blank and an empty facility code both add up all facilities, while 'S1' gives only its own
    // 4.
    EXPECT_EQ(ReadCompany("SELECT T_NINZU1 FROM SP_MB_SELECT_SYUGYOU (' ', ' ')"), "7") << "' ' is every facility";
    EXPECT_EQ(ReadCompany("SELECT T_NINZU1 FROM SP_MB_SELECT_SYUGYOU ('S1', '')"), "4");
}

// The reconciliation procedures need only the base objects: step 0.1.2 runs
// on the fixture itself.
class Company012 : public Company01 {
protected:
    // Adds account 1110, to which all lines of these tests are posted. A failed ASSERT in SetUp
    // keeps the test body from running, so the tests can rely on the procedures being there.
    void SetUp() override
    {
        Company01::SetUp();
        ASSERT_EQ(r6UserDbUpdate012::ExecDbUpdateStep(), kDbUpdateDone) << LogText("ErrDataup.txt");
        ExecCompany("INSERT INTO KAMOKUMST (KCODE, USERCODE, GROUPM1) VALUES ('1110', '1110', '1100')");
    }
    void Line(int swkno, const std::string& date, int kessan, int taishaku, int nuk, int fusen2 = 0, int mnum = 2)
    {
        // One number serves as REC, SWKREC and SWKNO, so each line is an entry of its own and a
        // test can name it by that number. KESSAN 1 makes it a settlement line, FUSEN2 1 marks it
        // as reconciled.
        ExecCompany("INSERT INTO SIWAKE (REC, SWKREC, SWKNO, TAISHAKU, HIZUKE, MNUM, KESSAN, SCODE, KCODE, NUK, FUSEN2) "
                    "VALUES (" + std::to_string(swkno) + ", " + std::to_string(swkno) + ", " + std::to_string(swkno) + ", " +
                    std::to_string(taishaku) + ", '" + date + "', " + std::to_string(mnum) + ", " + std::to_string(kessan) +
                    ", ' ', '1110', " + std::to_string(nuk) + ", " + std::to_string(fusen2) + ")");
    }
    // The SWKNO of the lines a paging procedure returns, in order.
    std::string Page(const std::string& proc, const std::string& args, const std::string& what = "SWKNO")
    {
        // The inner SELECT has no ORDER BY, so the joined text shows the order in which the
        // procedure itself returns its lines.
        return ReadCompany("SELECT LIST(" + what + ", ',') FROM (SELECT " + what + " FROM " + proc +
                           " (" + args + "))");
    }
    void FiveLines()
    {
        // The order by date, settlement flag and number is 4, 1, 3, 2, 5. Entry 2 is the
        // settlement line and has a lower number than 3, so a procedure that ignored KESSAN would
        // put it in the wrong place.
        Line(4, "2009-05-09", 0, 1, 100);
        Line(1, "2009-05-10", 0, 1, 200);
        Line(2, "2009-05-10", 1, 1, 300);   // a settlement line of the day
        Line(3, "2009-05-10", 0, 2, 50);
        Line(5, "2009-05-11", 0, 1, 400);
    }
};

TEST_F(Company012, Script012HoldsTheThreeProceduresInTheirBlocks)
{
    const auto lines = Script(r6UserDbUpdate012::BuildStep());
    EXPECT_EQ(lines[2], "SET TERM ^ ;");
    EXPECT_EQ(lines[3], "CREATE OR ALTER PROCEDURE SP_TOUZACHOSEIHYO_LISTUP (");
    // The procedure bodies contain semicolons, so each one needs the terminator changed before it
    // and set back after it: three procedures, three pairs.
    EXPECT_EQ(Count(lines, "SET TERM ^ ;"), 3);
    EXPECT_EQ(Count(lines, "SET TERM ; ^"), 3);
    EXPECT_EQ(Count(lines, "PROCEDURE SP_TOUZACHOSEIHYO_"), 3);
    EXPECT_EQ(Count(lines, "SET NAMES"), 0);
    EXPECT_EQ(lines[lines.size() - 4], "UPDATE ACCVERSION SET MAJOR=0,MINOR1=1,MINOR2=2,MEMO='2026/12/15 09:08:07'");
    EXPECT_EQ(Version(), "0.1.2");
    // The outputs in order: RECORDCNT, then the view's columns.
    EXPECT_EQ(ReadCompany("SELECT LIST(TRIM(RDB$PARAMETER_NAME), ',') FROM (SELECT RDB$PARAMETER_NAME FROM "
                          "RDB$PROCEDURE_PARAMETERS WHERE RDB$PROCEDURE_NAME = 'SP_TOUZACHOSEIHYO_LISTDOWN' AND "
                          "RDB$PARAMETER_TYPE = 1 AND RDB$PARAMETER_NUMBER < 4 ORDER BY RDB$PARAMETER_NUMBER)"),
              "RECORDCNT,REC,SWKREC,SWKNO");
}

TEST_F(Company012, ListUpPagesBackwardsFromThePosition)
{
    FiveLines();
    const std::string tail = ", 0, 0, 0, 0, 0";   // PSWKNO, PTAISHAKU, PDELFLG, POFFSET, PLIMIT
    // Before the end of 2009-05-10: the settlement line of the day counts after it.
    EXPECT_EQ(Page("SP_TOUZACHOSEIHYO_LISTUP", "0, '', '1110', '', '', 2, 0, '2009-04-01', '2009-05-10'" + tail), "3,1,4");
    // The position is that settlement line itself (entry 2, debit).
    EXPECT_EQ(Page("SP_TOUZACHOSEIHYO_LISTUP", "0, '', '1110', '', '', 2, 1, '2009-04-01', '2009-05-10', 2, 1, 0, 0, 0"),
              "2,3,1,4");
    // The position is entry 1 (debit): entry 3 and the settlement line come after it.
    EXPECT_EQ(Page("SP_TOUZACHOSEIHYO_LISTUP", "0, '', '1110', '', '', 2, 0, '2009-04-01', '2009-05-10', 1, 1, 0, 0, 0"),
              "1,4");
    // An end before the start lists from the start of the fiscal year.
    EXPECT_EQ(Page("SP_TOUZACHOSEIHYO_LISTUP", "0, '', '1110', '', '', 2, 0, '2009-07-01', '2009-05-10'" + tail), "3,1,4");
    // Reconciliation mode leaves out the marked lines.
    ExecCompany("UPDATE SIWAKE SET FUSEN2 = 1 WHERE SWKNO = 1");
    // Entry 1 carries the mark now and is dropped when the first argument is 1; with 0 the next
    // call lists it as before.
    EXPECT_EQ(Page("SP_TOUZACHOSEIHYO_LISTUP", "1, '', '1110', '', '', 2, 0, '2009-04-01', '2009-05-10'" + tail), "3,4");
    EXPECT_EQ(Page("SP_TOUZACHOSEIHYO_LISTUP", "0, '', '1110', '', '', 2, 0, '2009-04-01', '2009-05-10'" + tail), "3,1,4");
}

TEST_F(Company012, ListDownPagesForwardsFromThePosition)
{
    FiveLines();
    EXPECT_EQ(Page("SP_TOUZACHOSEIHYO_LISTDOWN", "0, '', '1110', '', '', 16, 0, '2009-05-10', '2009-05-31', 0, 0, 0, 0, 0"),
              "1,3,2,5");
    // Entry 3 is a credit line, hence the 2 after its number. It is listed itself, and entry 1 of
    // the same day lies before it.
    EXPECT_EQ(Page("SP_TOUZACHOSEIHYO_LISTDOWN", "0, '', '1110', '', '', 16, 0, '2009-05-10', '2009-05-31', 3, 2, 0, 0, 0"),
              "3,2,5");
    // Lines of later periods than PMNUM stay out (entry 5 in period 3).
    ExecCompany("UPDATE SIWAKE SET MNUM = 3 WHERE SWKNO = 5");
    EXPECT_EQ(Page("SP_TOUZACHOSEIHYO_LISTDOWN", "0, '', '1110', '', '', 2, 0, '2009-05-10', '2009-05-31', 0, 0, 0, 0, 0"),
              "1,3,2");
}

TEST_F(Company012, LimitAndOffset)
{
    // Puts in 60 lines, numbered 101 to 160, all on one day and in one period, so that only the
    // number decides their order. That is more than one page holds without a limit.
    const auto r = schematool::RunIsql("SET TERM ^ ;\nEXECUTE BLOCK AS DECLARE VARIABLE K INTEGER = 101; BEGIN "
                                       "WHILE (K <= 160) DO BEGIN INSERT INTO SIWAKE (REC, SWKREC, SWKNO, TAISHAKU, "
                                       "HIZUKE, MNUM, SCODE, KCODE, NUK) VALUES (:K, :K, :K, 1, '2009-06-01', 2, ' ', "
                                       "'1110', 1); K = K + 1; END END^\nSET TERM ; ^\nCOMMIT;\n",
                                       CompanyDb());
    ASSERT_TRUE(r.Ok()) << r.output;
    const std::string head = "0, '', '1110', '', '', 3, 0, '2009-04-01', '2009-06-30', 0, 0, 0, ";
    // A limit of 0 means 50 lines and not all of them: 50 of the 60 come back, and RECORDCNT runs
    // up to 50.
    EXPECT_EQ(ReadCompany("SELECT COUNT(*)||','||MAX(RECORDCNT) FROM SP_TOUZACHOSEIHYO_LISTUP (" + head + "0, 0)"), "50,50");
    // RECORDCNT counts the skipped lines too: after an offset of 5 the ten lines are numbered 6 to
    // 15.
    EXPECT_EQ(ReadCompany("SELECT COUNT(*)||','||MIN(RECORDCNT)||','||MAX(RECORDCNT) FROM SP_TOUZACHOSEIHYO_LISTUP (" +
                          head + "5, 10)"),
              "10,6,15");
    // Only 60 - 55 = 5 lines are left after the offset, fewer than the default page.
    EXPECT_EQ(ReadCompany("SELECT COUNT(*) FROM SP_TOUZACHOSEIHYO_LISTDOWN (" + head + "55, 0)"), "5");
    EXPECT_EQ(ReadCompany("SELECT MAX(SWKNO)||','||MIN(SWKNO) FROM SP_TOUZACHOSEIHYO_LISTUP (" + head + "0, 3)"), "160,158");
}

TEST_F(Company012, BalanceUpToALine)
{
    FiveLines();
    // Debit lines of the month: 100 (entry 4), 200 (1), 300 (2, settlement); credit 50 (3). Seen from the
    // bank's side a debit line lowers a debit-natured balance, a credit line raises it.
    auto zenzan = [&](int calc, int swkrec, int taishaku, const std::string& date = "2009-05-10") {
        // Only the calculation mode, the line and the date vary; the last argument is the opening
        // balance of 1000 from which each expected value is worked out.
        return Int("SELECT ZANDAKA FROM SP_TOUZACHOSEIHYO_ZENZAN (0, " + std::to_string(calc) +
                   ", '', '1110', '', '', 1, 2, '" + date + "', 0, 1, " + std::to_string(swkrec) + ", " +
                   std::to_string(taishaku) + ", 1000)");
    };
    EXPECT_EQ(zenzan(0, 4, 1), "1000") << "the first line of the month";
    // The line asked for is not included itself, only those before it: 1000 - 100 for entry 4.
    EXPECT_EQ(zenzan(0, 1, 1), "900");
    // 1000 - 100 - 200 = 700. The 300 of entry 2 is missing although its number is lower, because
    // settlement lines come last in their day.
    EXPECT_EQ(zenzan(0, 3, 2), "700") << "entries 4 and 1 come first, the settlement line 2 after";
    // With no line to stop at, the whole day counts, the settlement line too: 1000 - 100 - 200 +
    // 50 - 300 = 450.
    EXPECT_EQ(zenzan(0, 999, 1), "450") << "no such line: the month up to the date";
    EXPECT_EQ(zenzan(0, 999, 1, "2009-05-09"), "900");
    // Mode 1 does not stop at the date, so the 400 of entry 5 is taken off as well: 450 - 400 =
    // 50.
    EXPECT_EQ(zenzan(1, 999, 1), "50") << "every line up to the period, 2009-05-11 too";
}

TEST_F(Company01, Step013ReplacesTheAuditTables)
{
    ExecCompany("INSERT INTO KANSA (REC, TITLE) VALUES (2, 'old')");
    ExecCompany("INSERT INTO KANSA_ITEM (REC, TEXT) VALUES (5, 'old')");
    ExecCompany("INSERT INTO KANSA_ITEM (REC, TEXT) VALUES (6, 'old')");
    // One of the two column groups is already there, so the run itself and not only the script
    // text is tested with a condition that is partly met. The count of 4 at the end shows that the
    // other group was added and this one left in place.
    ExecCompany("ALTER TABLE ACCDEF1 ADD SDAI_HASUU3 INTEGER DEFAULT 0");
    ASSERT_EQ(r6UserDbUpdate013::ExecDbUpdateStep(), kDbUpdateDone) << LogText("ErrDataup.txt");
    EXPECT_EQ(Version(), "0.1.3");
    EXPECT_EQ(Int("SELECT COUNT(*) FROM KANSA"), "1");
    EXPECT_EQ(Int("SELECT COUNT(*) FROM KANSA_ITEM"), "1");
    // The last two columns are joined without a comma, so the trailing comma shows that both are
    // empty. Were either NULL, the whole text would be NULL.
    EXPECT_EQ(ReadCompany("SELECT REC||','||TITLE||','||NOTE||','||JIMUSHO||TANTOU FROM KANSA"),
              "1,監査報告書,監査対象期間において、下記項目の監査が完了致しましたのでご報告申し上げます。,");
    // SWK_KENSAKU is expected to be NULL; COALESCE turns it into -1, as it would otherwise wipe
    // out the joined text.
    EXPECT_EQ(ReadCompany("SELECT REC||','||JUNJO||','||TEXT||','||NOTE||','||PRINT||','||CHECKMARK||','||CHOUBO||','||"
                          "KENSAKU||','||COALESCE(SWK_KENSAKU, -1) FROM KANSA_ITEM"),
              "1,1,現・預金の残高確認,現・預金の残高を確認しました。,0,0,0,0,-1");
    EXPECT_EQ(Int("SELECT COUNT(*) FROM RDB$RELATION_CONSTRAINTS WHERE RDB$RELATION_NAME = 'KANSA_ITEM' "
                  "AND RDB$CONSTRAINT_TYPE = 'FOREIGN KEY'"),
              "8");
    EXPECT_EQ(Int("SELECT COUNT(*) FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = 'ACCDEF1' "
                  "AND RDB$FIELD_NAME IN ('SDAI_HASUU3', 'KESSAN_KIKAN', 'CASHFLOW_KIKAN1', 'CASHFLOW_KIKAN2')"),
              "4");
}

TEST_F(Company01, Step013FailsWithoutTheEarlierAuditItems)
{
    // The step relies on this constraint from the 0.1.0 tables. Without it the script fails, and
    // the step reports that through its return value.
    ExecCompany("ALTER TABLE KANSA_ITEM DROP CONSTRAINT KANSA_ITEM_TOZKCODE");
    EXPECT_EQ(r6UserDbUpdate013::ExecDbUpdateStep(), kDbUpdateLogFailed);
}

// The chain from 0.1.0 through the update run with the real step units up to
// 1.0.5; the later steps are stood in for, whatever units they have by then.
TEST_F(Company01, ChainThroughTheUpdateRun)
{
    MakeControlDb();
    ASSERT_TRUE(DM->fnAccDefConnected("", 1));
    // Both databases are connected before the box is set up, because the empty version text makes
    // Setup read the version from the company database.
    ASSERT_TRUE(DM->fnAccDatConnected("", dataDir_, 0));
    AccInf.DATATYPE = 1;   // the company's settings, as the data selection loaded them
    AccInf.CODETYPE = 1;
    TDbUpdateBox box;
    box.Setup(1, "");
    ASSERT_EQ(box.FirstIndex(), 0);
    // A reference to the table inside the box, so the procedures replaced below are the ones
    // btnOkClick runs.
    auto& table = box.Steps(1);
    const std::vector<std::string> real = {"0.1.1", "0.1.2", "0.1.3", "0.1.4", "0.1.5", "0.2.0", "0.2.1", "0.2.2",
                                           "0.3.0", "0.3.1", "0.3.2", "0.3.3", "0.3.4", "0.4.0", "0.4.1",
                                           "1.0.0", "1.0.1", "1.0.2", "1.0.3", "1.0.5"};
    ASSERT_GE(table.size(), real.size());
    for (std::size_t k = 0; k < real.size(); ++k) {
        EXPECT_EQ(DbUpdateVersionText(table[k].Major, table[k].Minor1, table[k].Minor2), real[k]);
        ASSERT_TRUE(table[k].UpdateProc) << k;
    }
    // These lambdas only report success and write no version row. The run therefore goes through
    // to the last step while the database stays at 1.0.5, the last step that really ran.
    for (std::size_t k = real.size(); k < table.size(); ++k) table[k].UpdateProc = [] { return kDbUpdateDone; };
    EXPECT_EQ(box.btnOkClick(), platform::mrOk) << LogText("ErrDataup.txt");
    // Item k is table step k only because the first pending index is 0, as asserted above.
    for (std::size_t k = 0; k < real.size(); ++k) EXPECT_EQ(box.Items[k].Status, "完了") << k;
    EXPECT_EQ(Version(), "1.0.5");
    EXPECT_EQ(Int("SELECT COUNT(*) FROM ACCTOTALNAME"), "38");
    EXPECT_EQ(Int("SELECT COUNT(*) FROM KAMOKUMST WHERE TESVORA_BADRATE IS NOT NULL"), "48");
    EXPECT_EQ(ReadCompany("SELECT MOT_KCODE FROM KANSA_ITEM WHERE REC = 8"), "1306");
    EXPECT_EQ(Int("SELECT COUNT(*) FROM KS_SETSWK_INIT"), "70");
    // Step 0.1.3 alone leaves one row here, so the other eleven come from the steps after it.
    EXPECT_EQ(Int("SELECT COUNT(*) FROM KANSA_ITEM"), "12");
    EXPECT_EQ(Int("SELECT COUNT(*) FROM TESVORA_HIKAKU"), "35");
    EXPECT_EQ(Int("SELECT COUNT(*) FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = 'KAMOKU_VIEW' "
                  "AND RDB$FIELD_NAME = 'GROUPM0'"),
              "1");
    EXPECT_EQ(Int("SELECT COUNT(*) FROM RDB$PROCEDURES WHERE RDB$PROCEDURE_NAME STARTING WITH 'SP_TOUZACHOSEIHYO_'"), "3");
    EXPECT_EQ(Int("SELECT COUNT(*) FROM CASHFMST"), "102");
    EXPECT_EQ(Int("SELECT COUNT(*) FROM CASHFMKU"), "502");
    EXPECT_EQ(Int("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME STARTING WITH 'AO_'"), "8");
    EXPECT_EQ(Int("SELECT COUNT(*) FROM RDB$TRIGGERS WHERE RDB$TRIGGER_NAME = 'BUMONMST_BEFORE_DELETE'"), "1");
    // The update run hands the company database back connected, as it was before the button was
    // clicked.
    EXPECT_TRUE(DM->IBDatabaseDAT.Connected());
}

}  // namespace

namespace {

// The whole script of step 0.1.3 on a database that lacks both column groups.
TEST_F(Company01, GoldenScript013)
{
    const auto step = r6UserDbUpdate013::BuildStep();   // asks the fixture for the columns
    std::string text;
    // Script returns the lines without their ends, so the golden file needs a plain line feed
    // after each line, the last one included. The comparison is byte for byte, and a change to the
    // text of step 0.1.3 has to be made in that file too.
    for (const auto& l : Script(step)) text += l + "\n";
    EXPECT_EQ(text, hxtest::ReadFileBytes(hxtest::TestDataPath("dbupdate/golden/user_db_update_013.sql")));
}

}  // namespace
