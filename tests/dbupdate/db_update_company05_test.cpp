// Company steps 2.0.0 and 2.0.4 on embedded copies of a 1.0.5 database (the
// 0.1.0 fixture taken through steps 0.1.1 to 1.0.5 once per build, as a
// corporation): the thresholds and budgets, the monitor pages, the
// dictionaries' keys, the partner index of a new facility, the cash-flow rule
// of '9999', the carry-forward, the journal update that keeps history, the
// sub-account registration and the depreciation postings of real-estate data.
#include "dbupdate_fixture.h"

#include "db/common/accrecord.h"
#include "dbupdate/company_step_sql.h"
#include "dbupdate/inline_sql.h"
#include "tests/dbupdate/company_templates.h"
#include "tests/support/test_support.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <tuple>
#include <sstream>

namespace {

using StepFn = int (*)();

// Binary mode keeps line ends as they are, since the texts are compared character by character. A
// file that cannot be opened yields an empty string, which ProcedureText then reports as a missing
// procedure.
std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Fixture for steps 2.0.0 and 2.0.4. It keeps the path of the 1.0.5 template, so a test that goes
// through several kinds of data can restore the database between cases with Fresh. As in the
// company04 tests, AccInf steers the step builders and ACCDEF1 the procedures in the database.
class Company05 : public dutest::UpdateRoot {
protected:
    void SetUp() override
    {
        UpdateRoot::SetUp();
        AccInf.DATATYPE = 1;
        AccInf.CODETYPE = 1;
        AccInf.SITEN = 0;
        // The path is stored before Fresh, which copies from it.
        template_ = dutest::CompanyAtStep("1.0.5");
        Fresh();
        ASSERT_EQ(Version(), "1.0.5");
    }
    // The company database at 1.0.5 again.
    void Fresh() const
    {
        // copy_file without options refuses an existing target, so the old database is removed
        // first. Removing one that is not there is no error, which lets SetUp use the same
        // function.
        std::filesystem::remove(CompanyDb());
        std::filesystem::copy_file(template_, CompanyDb());
    }
    // The company database after steps 2.0.0 and 2.0.4, for the cases about
    // what they installed.
    void FreshAt204() const { dutest::CopyCompanyAtStep("2.0.4", CompanyDb()); }
    // Stops at a failed return code, with the error log in the message, before comparing the
    // version. The fatal check leaves this helper only, not the calling test.
    void Run(StepFn step, const char* version)
    {
        ASSERT_EQ(step(), kDbUpdateDone) << LogText("ErrDataup.txt");
        EXPECT_EQ(Version(), version);
    }
    std::string template_;
    // The text goes straight after FROM, so a caller can append a WHERE clause to the table name.
    // The count comes back as text and is compared with a string.
    std::string CountOf(const std::string& table) const { return Int("SELECT COUNT(*) FROM " + table); }
    // Joins the rows into one string for a single comparison. Rows whose expression is NULL are
    // skipped by LIST, and no rows at all read as an empty string, which several cases expect.
    std::string Rows(const std::string& what, const std::string& from) const
    {
        return ReadCompany("SELECT LIST(V, '|') FROM (SELECT " + what + " AS V FROM " + from + ")");
    }
    // Returns the statement instead of running it, so that many accounts can be sent together
    // through ExecCompanyAll. MATCHING on KCODE makes it usable for an account the database
    // already has. The flag follows from comparing four-digit groups as text: "1100" sorts before
    // "4000" and gives B, "6100" gives P.
    static std::string AccountSql(const std::string& k, const std::string& group)
    {
        return "UPDATE OR INSERT INTO KAMOKUMST (KCODE, USERCODE, GROUPM0, GROUPM1, KNAME, BPFLG, DAC) VALUES ('" + k +
               "', '" + k + "', '" + group + "', '" + group + "', 'K" + k + "', '" + (group >= "4000" ? "P" : "B") +
               "', 1) MATCHING (KCODE)";
    }
    void Account(const std::string& k, const std::string& group) const { ExecCompany(AccountSql(k, group)); }
    // A journal entry of two rows written directly (position SITREC, history SWKNO).
    void Entry(int swkrec, int swkno, int sitrec, int delflg, const std::string& date = "2009-04-10",
               const char* scode = " ") const
    {
        // Entry N takes rows 2N-1 for the debit and 2N for the credit, so entry 3 is rows 5 and 6;
        // tests rely on these numbers. MNUM stays 5 whatever date is passed, so the rows suit
        // listings by date but not monthly totals of other months.
        for (int side : {1, 2})
            ExecCompany("INSERT INTO SIWAKE (REC, SWKREC, SWKNO, SITREC, DELFLG, TAISHAKU, HIZUKE, MNUM, SCODE, KCODE, "
                        "R_KCODE, NUK, KINGAKU, TEKTEXT, COMMENT) VALUES (" + std::to_string(swkrec * 2 - 2 + side) + ", " +
                        std::to_string(swkrec) + ", " + std::to_string(swkno) + ", " + std::to_string(sitrec) + ", " +
                        std::to_string(delflg) + ", " + std::to_string(side) + ", '" + date + "', 5, '" + scode +
                        "', '" + (side == 1 ? "6107" : "1101") + "', '" + (side == 1 ? "1101" : "6107") +
                        "', 100, 100, '摘要', '')");
    }
};

// A procedure's text from its comment to "END^", the verb made CREATE.
std::string ProcedureText(const std::string& sql, const std::string& name)
{
    // The space after the name keeps a longer name with the same beginning from matching.
    auto at = sql.find("PROCEDURE " + name + " ");
    // The marker contains no "END^", which is how the caller tells a procedure that was not found.
    if (at == std::string::npos) return "<missing " + name + ">";
    // On the first line of the text rfind finds nothing, and npos + 1 wraps to 0, the correct
    // start.
    const auto lineStart = sql.rfind('\n', at) + 1;
    auto commentStart = lineStart;
    // Climbs line by line while the line above is a comment. Position commentStart - 1 is the line
    // break that ends the previous line, so the search begins one before it; the bound of 1 keeps
    // that subtraction from going below zero.
    while (commentStart > 1) {
        const auto prev = sql.rfind('\n', commentStart - 2) + 1;
        if (sql.compare(prev, 3, "-- ") != 0) break;
        commentStart = prev;
    }
    const auto end = sql.find("END^", at);
    // The copy starts at the word PROCEDURE with CREATE put before it. Definitions that differ
    // only in the verb ahead of it, such as CREATE OR ALTER, therefore compare equal.
    std::string text = sql.substr(commentStart, lineStart - commentStart) + "CREATE " + sql.substr(at, end + 4 - at);
    return text;
}

}  // namespace

// The journal procedures of the steps are those of the schema tool's database.
TEST(Company05Text, JournalProceduresOfTheStepsAreTheSchemas)
{
    const std::string schema = ReadText(std::string(HX_SOURCE_DIR) + "/schema/company.sql");
    // The two script parts are searched as one text, and the first definition of a name in this
    // order is the one compared.
    const std::string steps = std::string(InlineSqlPart("200/04_tesvora_journal.sql")) +
                              std::string(InlineSqlPart("204/07_cash_book.sql"));
    for (const char* name : {"SP_SIWAKE_DEL", "SIWAKE_PUT_PAIR", "SP_SIWAKE_UPD"}) {
        const std::string ours = ProcedureText(steps, name);
        // Needed beside the equality check: a procedure missing from both texts would give the
        // same marker twice and pass as equal.
        EXPECT_NE(ours.find("END^"), std::string::npos) << name;
        EXPECT_EQ(ours, ProcedureText(schema, name)) << name;
    }
}

// Prepares leftovers the step has to cope with: tables of the same names, a dictionary row
// pointing to a department that is gone, and a missing cash-flow rule. After the step it checks
// the tables, the foreign keys and what deleting a referenced row does.
TEST_F(Company05, Step200ThresholdsTablesAndDictionaries)
{
    // Tables of the same names from an earlier attempt lose their rows.
    ExecCompany("CREATE TABLE TESVORA_YOJITUHENDOU (REC INTEGER NOT NULL PRIMARY KEY, MEISHOU VARCHAR(14))");
    ExecCompany("INSERT INTO TESVORA_YOJITUHENDOU (REC, MEISHOU) VALUES (9, '古い行')");
    ExecCompany("CREATE TABLE GAIKYOSYO_ITEM (FORMVER INTEGER, ID INTEGER)");
    ExecCompany("INSERT INTO GAIKYOSYO_ITEM VALUES (1, 1)");
    Account("4111", "4100");
    Account("1199", "1100");
    // Both accounts get the same older rates. Afterwards 4111 has them in the budget columns and
    // 1199 has NULL, so the copy depends on the account and not on the rates being there.
    ExecCompany("UPDATE KAMOKUMST SET TESVORA_BADRATE = 0.9, TESVORA_BADKIND = 0, TESVORA_GOODRATE = 1.1, "
                "TESVORA_GOODKIND = 1 WHERE KCODE IN ('4111', '1199')");
    // A dictionary row of a department deleted while the key was not enforced.
    ExecCompany("UPDATE OR INSERT INTO BUMONMST (BCODE, BNAME) VALUES ('01', '営業')");
    ExecCompany("ALTER TABLE TEKDIC DROP CONSTRAINT TEKDIC_KAS_BCODE");
    // A check that is always true takes the key's name. Rows with an unknown department can now be
    // inserted, while a constraint called TEKDIC_KAS_BCODE still exists when the step starts.
    ExecCompany("ALTER TABLE TEKDIC ADD CONSTRAINT TEKDIC_KAS_BCODE CHECK (1 = 1)");
    ExecCompany("INSERT INTO TEKDIC (TEKCODE, TEXT, KAS_BCODE) VALUES (901, '消えた部門', '77')");
    // Its department exists, so this row must keep '01' while the one before it is set to NULL.
    ExecCompany("INSERT INTO TEKDIC (TEKCODE, TEXT, KAS_BCODE) VALUES (902, 'ある部門', '01')");
    ExecCompany("INSERT INTO TORDIC (TEKCODE, TEXT, KAS_BCODE) VALUES (903, '取引先', '01')");
    // Removed so that the rule found after the step is one the step added.
    ExecCompany("DELETE FROM CASHFMKU WHERE CF_KCODE = '9999'");
    Run(&r6UserDbUpdate200::ExecDbUpdateStep, "2.0.0");

    // Five rows and no row 9: the older table's content was not kept. The two rates change places
    // between lines where a higher figure is good and lines of cost.
    EXPECT_EQ(Rows("REC || ':' || MEISHOU || ':' || RATE1 || ':' || KIND1 || ':' || RATE2 || ':' || KIND2",
                   "TESVORA_YOJITUHENDOU ORDER BY REC"),
              "1:売    上:0.9500:0:1.0500:1|2:変 動 費:1.0500:1:0.9500:0|3:限界利益:0.9500:0:1.0500:1|"
              "4:固 定 費:1.0500:1:0.9500:0|5:営業利益:0.9500:0:1.0500:1");
    EXPECT_EQ(CountOf("GAIKYOSYO_ITEM"), "0");
    EXPECT_EQ(Rows("COALESCE(TESVORA_YOJITU_RATE1 || ',' || TESVORA_YOJITU_KIND1 || ',' || TESVORA_YOJITU_RATE2 || "
                   "',' || TESVORA_YOJITU_KIND2, 'NULL')",
                   "KAMOKUMST WHERE KCODE IN ('4111', '1199') ORDER BY KCODE"),
              "NULL|0.9000,0,1.1000,1");
    // IS DISTINCT FROM also counts NULL, which a plain comparison with 0 would miss.
    EXPECT_EQ(Int("SELECT COUNT(*) FROM KAMOKU_MS WHERE RYOSAN IS DISTINCT FROM 0"), "0");
    EXPECT_EQ(Int("SELECT COUNT(*) FROM RDB$TRIGGERS WHERE RDB$TRIGGER_NAME IN ('ACCDEF1_BEFORE_UPDATE', "
                  "'SIWAKE_AFTER_DELETE')"),
              "0");
    EXPECT_EQ(Rows("TEKCODE || ':' || COALESCE(KAS_BCODE, 'NULL')", "TEKDIC WHERE TEKCODE > 900 ORDER BY TEKCODE"),
              "901:NULL|902:01");
    // The keys again, emptied when their department goes.
    EXPECT_EQ(Rows("TRIM(C.RDB$RELATION_NAME) || ':' || TRIM(R.RDB$UPDATE_RULE) || ':' || TRIM(R.RDB$DELETE_RULE)",
                   "RDB$RELATION_CONSTRAINTS C JOIN RDB$REF_CONSTRAINTS R ON (R.RDB$CONSTRAINT_NAME = "
                   "C.RDB$CONSTRAINT_NAME) WHERE C.RDB$CONSTRAINT_NAME IN ('TEKDIC_KAS_BCODE', 'TORDIC_KAS_BCODE') "
                   "ORDER BY 1"),
              "TEKDIC:CASCADE:SET NULL|TORDIC:CASCADE:SET NULL");
    // An overview item goes with its sub-account.
    ExecCompany("INSERT INTO HOJOMST (KCODE, HCODE, HNAME) VALUES ('4111', '001', '補助')");
    // The item refers to the sub-account just created. Deleting that sub-account must remove the
    // item without a statement of its own.
    ExecCompany("INSERT INTO GAIKYOSYO_ITEM (FORMVER, ID, ITEMNO, KCODE, HCODE) VALUES (1, 1, '01', '4111', '001')");
    ExecCompany("DELETE FROM HOJOMST WHERE KCODE = '4111' AND HCODE = '001'");
    EXPECT_EQ(CountOf("GAIKYOSYO_ITEM"), "0");
    // The cash-flow rule of '9999' for a corporate general company, once.
    EXPECT_EQ(Rows("CF_REC || ':' || CF_CAL || ':' || CF_CTYPE", "CASHFMKU WHERE CM_REC = 2 AND CF_KCODE = '9999'"),
              "1:+:1");
}

// Runs the step from a fresh copy for each kind of data, because two of its changes depend on it:
// the cash-flow rule of '9999' and the depreciation defaults.
TEST_F(Company05, Step200CashFlowRuleAndIndividualDefaultsByKindOfData)
{
    struct Case {
        int dataType, codeType;
        bool hasRule;
        const char* rules;      // CASHFMKU rows of '9999' after the step
        const char* defaults;   // GSKEIJYO, SYOKYAKU1_KCODE of the ACCGROUP 2 rows
    };
    // The rule is added for DATATYPE 1 with CODETYPE 1 only, and the first case, which already has
    // one, must end with 1 and not 2. The defaults change from 1:6204 to 0:6202 for the individual
    // alone.
    for (const Case& c : {Case{1, 1, true, "1", "1:6204"}, Case{1, 1, false, "1", "1:6204"},
                          Case{1, 2, false, "0", "1:6204"}, Case{2, 1, false, "0", "0:6202"}}) {
        SCOPED_TRACE(std::to_string(c.dataType) + "/" + std::to_string(c.codeType) + (c.hasRule ? " with" : ""));
        // The step changes the database, so a case must not start from the one the previous case
        // left.
        Fresh();
        AccInf.DATATYPE = c.dataType;
        // The kind is set both in AccInf and in ACCDEF1, so the script's builder and the SQL it
        // runs see the same kind of data.
        AccInf.CODETYPE = c.codeType;
        ExecCompany("UPDATE ACCDEF1 SET DATATYPE = " + std::to_string(c.dataType) +
                    ", CODETYPE = " + std::to_string(c.codeType));
        ExecCompany("DELETE FROM CASHFMKU WHERE CF_KCODE = '9999'");
        Account("6202", "6200");
        if (c.hasRule) ExecCompany("INSERT INTO CASHFMKU (CF_REC, CM_REC, CF_KCODE) VALUES (7, 2, '9999')");
        // Gives the rows a known starting value, so that 0:6202 afterwards can only come from the
        // step.
        ExecCompany("UPDATE KS_SETSWK_INIT SET GSKEIJYO = 1, SYOKYAKU1_KCODE = '6204' WHERE ACCGROUP = 2 AND "
                    "SYOKYAKU1_KCODE IS NOT NULL");
        Run(&r6UserDbUpdate200::ExecDbUpdateStep, "2.0.0");
        EXPECT_EQ(CountOf("CASHFMKU WHERE CM_REC = 2 AND CF_KCODE = '9999'"), c.rules);
        // DISTINCT reduces the rows to their different values; a single pair means that no row was
        // left out.
        EXPECT_EQ(Rows("DISTINCT GSKEIJYO || ':' || SYOKYAKU1_KCODE",
                       "KS_SETSWK_INIT WHERE ACCGROUP = 2 AND SYOKYAKU1_KCODE IS NOT NULL"),
                  c.defaults);
    }
}

// One run of step 2.0.0 serves all parts here, so the order matters: the budget part creates 6111,
// and the carry-forward at the end uses it again as its profit-and-loss account.
TEST_F(Company05, Step200ProceduresMonitorBudgetsIndexAndCarryForward)
{
    Run(&r6UserDbUpdate200::ExecDbUpdateStep, "2.0.0");
    struct Slot {
        int month, slot;
    };
    // A month's slot is the month plus the quarters completed with it: 3 + 1 = 4, 6 + 2 = 8, 7 + 2
    // = 9, 12 + 4 = 16. Outside 1 to 12 the number comes back unchanged, so 13 stays 13 and does
    // not become 17.
    for (const Slot& c : {Slot{3, 4}, Slot{12, 16}, Slot{0, 0}, Slot{1, 1}, Slot{6, 8}, Slot{7, 9}, Slot{13, 13}})
        EXPECT_EQ(Int("SELECT TNUM FROM SP_CONVERT_12TO16(" + std::to_string(c.month) + ")"), std::to_string(c.slot))
            << c.month;

    // Twelve months of 100 as running totals, the quarter closings repeating
    // the quarter's last month; a year given as running totals is kept.
    Account("6111", "6100");
    // Twelve months go in and sixteen slots come out. Slot 3 is 300 for the third month and slot 4
    // repeats it as the closing, so the fourth month's 400 stands in slot 5 and the year's 1200 in
    // slots 15 and 16.
    ExecCompany("EXECUTE PROCEDURE SP_UPDATE_YOSAN(1, 1, '', '6111', ' ', '', "
                "100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100)");
    EXPECT_EQ(Rows("CAST(RYOSAN AS INTEGER)", "KAMOKU_MS WHERE KCODE = '6111' ORDER BY MNUM"),
              "100|200|300|300|400|500|600|600|700|800|900|900|1000|1100|1200|1200");
    // The budget written was RYOSAN, so BYOSAN must still be 0 in all slots. The next call fills
    // BYOSAN with values that are already totals.
    EXPECT_EQ(Rows("MNUM", "KAMOKU_MS WHERE KCODE = '6111' AND BYOSAN <> 0"), "");
    ExecCompany("EXECUTE PROCEDURE SP_UPDATE_YOSAN(0, 0, ' ', '6111', ' ', ' ', 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12)");
    EXPECT_EQ(Rows("CAST(BYOSAN AS INTEGER)", "KAMOKU_MS WHERE KCODE = '6111' ORDER BY MNUM"),
              "1|2|3|3|4|5|6|6|7|8|9|9|10|11|12|12");
    ExecCompany("INSERT INTO KAMOKU_SZ (SCODE, KCODE, HCODE, BCODE) VALUES (' ', '6111', ' ', ' ')");
    // The YOSAN columns count months, not slots: YOSAN04 is 400, the fourth month, although slot 4
    // holds 300. The reader has to leave out the quarter closings again.
    EXPECT_EQ(Rows("CAST(YOSAN01 AS INTEGER) || ',' || CAST(YOSAN03 AS INTEGER) || ',' || CAST(YOSAN04 AS INTEGER) || "
                   "',' || CAST(YOSAN12 AS INTEGER)",
                   "SP_YOSAN_READ(1, ' ', ' ') WHERE KCODE = '6111'"),
              "100,300,400,1200");
    EXPECT_EQ(Rows("CAST(YOSAN12 AS INTEGER)", "SP_YOSAN_READ(0, ' ', ' ') WHERE KCODE = '6111'"), "12");

    // The monitor: a page of 50 from the newest entry, then onwards.
    ExecCompany("INSERT INTO SIWAKE (REC, SWKREC, SWKNO, SITREC, TAISHAKU, HIZUKE, SCODE, KCODE) "
                "WITH RECURSIVE N (I) AS (SELECT 1 FROM RDB$DATABASE UNION ALL SELECT I + 1 FROM N WHERE I < 55) "
                "SELECT 2 * I - 1, I, I, I, 1, '2009-05-01', '03', '6107' FROM N");
    EXPECT_EQ(Int("SELECT COUNT(*) FROM SP_MONITOR_LISTUP('03', 0, 0, -1, 0, 0, 0, 0)"), "50");
    EXPECT_EQ(Int("SELECT FIRST 1 SWKREC FROM SP_MONITOR_LISTUP('03', 0, 0, -1, 0, 0, 0, 0)"), "55");
    // Together with the 55 above this fixes the page: entries 55 down to 6 are exactly 50.
    EXPECT_EQ(Int("SELECT MIN(SWKREC) FROM SP_MONITOR_LISTUP('03', 0, 0, -1, 0, 0, 0, 0)"), "6");
    EXPECT_EQ(Rows("RECORDCNT || ':' || SWKREC", "SP_MONITOR_LISTUP('03', 10, 10, -1, 0, 0, 0, 3)"), "1:10|2:9|3:8");
    EXPECT_EQ(Rows("RECORDCNT || ':' || SWKREC", "SP_MONITOR_LISTDOWN('03', 53, 53, -1, 0, 0, 0, 0)"),
              "1:53|2:54|3:55");
    // The entry-order variants take an entry as their position. Upward from 3 gives 3, 2, 1;
    // downward from 54 with an offset of 1 skips 54 itself and leaves 55.
    EXPECT_EQ(Rows("SWKREC", "SP_MONITOR_LISTUP_ENTRYORDER('03', 3, 0, -1, 0, 0, 0, 0)"), "3|2|1");
    EXPECT_EQ(Rows("SWKREC", "SP_MONITOR_LISTDOWN_ENTRYORDER('03', 54, 0, -1, 0, 0, 1, 0)"), "55");

    // A new facility's business-partner index.
    ExecCompany("INSERT INTO SISETUMST (SCODE, SNAME) VALUES ('05', '新施設')");
    // Inserting the facility is enough to create its index. SORTCODE runs through one vowel after
    // another, with a wide blank where the table has no character, so each of the five groups has
    // ten places.
    EXPECT_EQ(Rows("TEXT", "TORDICTI WHERE SCODE = '05' ORDER BY SORTCODE"),
              "あ|か|さ|た|な|は|ま|や|ら|わ|い|き|し|ち|に|ひ|み|　|り|　|う|く|す|つ|ぬ|ふ|む|ゆ|る|　|"
              "え|け|せ|て|ね|へ|め|　|れ|　|お|こ|そ|と|の|ほ|も|よ|ろ|　");

    // The carry-forward: balance-sheet rows take the year's movements, the
    // profit-and-loss rows 0; every row of an existing account is counted.
    Account("1111", "1100");
    // Clears the other opening balances, so that the amounts set below are the only ones in play.
    ExecCompany("UPDATE KAMOKU_SZ SET KAISIZAN = 0");
    ExecCompany("INSERT INTO KAMOKU_SZ (SCODE, KCODE, HCODE, BCODE, KAISIZAN) VALUES (' ', '1111', ' ', ' ', 500)");
    ExecCompany("UPDATE KAMOKU_SZ SET KAISIZAN = 70 WHERE SCODE = ' ' AND KCODE = '6111'");
    ExecCompany("INSERT INTO KAMOKU_MS (SCODE, KCODE, HCODE, BCODE, MNUM, KAR_NUK, KAR_TAX, KAS_NUK) "
                "VALUES (' ', '1111', ' ', ' ', 3, 200, 20, 50)");
    // Slot 17 lies beyond the year's 16 slots. Its 999 must not reach the carry-forward, and KAR17
    // is expected to read 0.
    ExecCompany("INSERT INTO KAMOKU_MS (SCODE, KCODE, HCODE, BCODE, MNUM, KAR_NUK) VALUES (' ', '1111', ' ', ' ', 17, 999)");
    EXPECT_EQ(Rows("CAST(KAR03 AS INTEGER) || ',' || CAST(KAS03 AS INTEGER) || ',' || CAST(KAISIZAN AS INTEGER) || ',' || "
                   "CAST(KAR17 AS INTEGER)",
                   "SP_KURIKOSIZANDAKA(0, ' ') WHERE KCODE = '1111'"),
              "220,50,500,0");
    // With 1 as the first argument the tax stays out: 200 instead of the 220 that 0 gives.
    EXPECT_EQ(Rows("CAST(KAR03 AS INTEGER)", "SP_KURIKOSIBUMONZANDAKA(1, ' ') WHERE KCODE = '1111'"), "200");
    // The expected number is taken from the database before the procedure runs, so the check does
    // not depend on how many accounts the template has.
    const std::string rows = Int("SELECT COUNT(*) FROM KAMOKU_SZ Z WHERE EXISTS (SELECT 1 FROM KAMOKUMST K WHERE "
                                 "K.KCODE = Z.KCODE)");
    // Selecting from the procedure carries the balances forward; the two checks after it read what
    // it wrote.
    EXPECT_EQ(Int("SELECT BCOUNT + PCOUNT FROM SP_SETHOJOKAISIZAN(0)"), rows);
    // 500 + 220 - 50 = 670: the opening balance plus debits with tax, less credits.
    EXPECT_EQ(Int("SELECT KAISIZAN FROM KAMOKU_SZ WHERE SCODE = ' ' AND KCODE = '1111'"), "670");
    // The 70 set above is replaced by 0, since a profit-and-loss account starts the new year
    // empty.
    EXPECT_EQ(Int("SELECT KAISIZAN FROM KAMOKU_SZ WHERE SCODE = ' ' AND KCODE = '6111'"), "0");
}

namespace {

// The parameters of SP_SIWAKE_UPD for an entry written by Company05::Entry,
// with some values replaced.
std::string UpdateCall(int rec, int swkrec, int swkno, const std::map<std::string, std::string>& changed)
{
    // SP_SIWAKE_UPD takes its arguments by position, so the order of this list is the call. The
    // names serve only to pick a value to replace. Values are SQL text, so a string must bring its
    // own quotes.
    const std::vector<std::pair<std::string, std::string>> params = {
        {"REC", std::to_string(rec)}, {"SWKREC", std::to_string(swkrec)}, {"SWKNO", std::to_string(swkno)},
        {"DELFLG", "0"}, {"HIZUKE", "'2009-04-10'"}, {"MNUM", "5"}, {"KESSAN", "0"}, {"SDAYNUM", "0"},
        {"MDAYNUM", "0"}, {"DNUM", "0"}, {"SNUM", "0"}, {"SCODE", "' '"},
        {"L_KGROUP", "''"}, {"L_KCODE", "'6107'"}, {"L_HCODE", "' '"}, {"L_BCODE", "' '"}, {"L_KNAME", "''"},
        {"L_HNAME", "''"}, {"L_BNAME", "''"}, {"L_TAXCODE", "910"}, {"L_TAXUH", "0"}, {"L_TAXDC", "0"},
        {"L_NUK", "100"}, {"L_ZEI", "0"}, {"L_RIT", "0"}, {"L_SIKIN", "0"},
        {"R_KGROUP", "''"}, {"R_KCODE", "'1101'"}, {"R_HCODE", "' '"}, {"R_BCODE", "' '"}, {"R_KNAME", "''"},
        {"R_HNAME", "''"}, {"R_BNAME", "''"}, {"R_TAXCODE", "910"}, {"R_TAXUH", "0"}, {"R_TAXDC", "0"},
        {"R_NUK", "0"}, {"R_ZEI", "0"}, {"R_RIT", "0"}, {"R_SIKIN", "0"},
        {"KINGAKU", "100"}, {"ZEIGAKU", "0"}, {"ZEIRITUNO", "0"}, {"AUTCALCU", "1"}, {"TAXCALCU", "0"},
        {"OLDRATE", "0"}, {"TEKCODE", "0"}, {"TEKTEXT", "'摘要'"}, {"TORCODE", "0"}, {"TORTEXT", "''"},
        {"FUSEN1", "0"}, {"FUSEN2", "0"}, {"FUSEN3", "0"}, {"FUSEN4", "0"}, {"FUSEN5", "0"}, {"CTIME", "NULL"},
        {"COMMENT", "''"}, {"AO_COMMENT", "''"}, {"LINKKEY", "''"}, {"LINKKUB", "0"}, {"LINKREC", "0"},
        {"LOCALFLG", "0"}, {"RESERVE1", "0"}, {"RESERVE2", "0"}, {"OPCODE", "7"}};
    std::string values;
    for (const auto& [name, value] : params) {
        // A name in changed that is not in the list has no effect: the call goes out with the
        // default value, so spelling matters.
        const auto it = changed.find(name);
        values += (values.empty() ? "" : ", ") + (it == changed.end() ? value : it->second);
    }
    return "SP_SIWAKE_UPD(" + values + ")";
}

}  // namespace

// Changing an entry that matters to the books does not overwrite it: the old pair stays as history
// and a new pair takes its position. The calls build on each other, since each new pair takes the
// next number, so their order cannot be changed.
TEST_F(Company05, Step204JournalUpdateKeepsHistory)
{
    ExecCompany("UPDATE TUSIN_ID SET HOLDER = 'ID0001', PASWORD = 'secret'");
    ExecCompany("INSERT INTO TUSIN_ID (REC, HOLDER) VALUES (2, 'ID0002')");
    Run(&r6UserDbUpdate200::ExecDbUpdateStep, "2.0.0");
    Run(&r6UserDbUpdate204::ExecDbUpdateStep, "2.0.4");
    // Two rows with content went in and one empty row is left. Its fields are empty strings, not
    // NULL, or the row would be missing from the list.
    EXPECT_EQ(Rows("REC || ':' || HOLDER || ':' || PASWORD", "TUSIN_ID"), "1::");
    EXPECT_EQ(CountOf("SUITOTYO_SABUN"), "0");

    Account("6107", "6100");
    Account("1101", "1100");
    // Entries 1 to 5 fill rows 1 to 10. Entry 4 is deleted, for the case that must be refused.
    for (int e = 1; e <= 5; ++e) Entry(e, e, e, e == 4 ? 1 : 0);
    // The next number drawn is 11, clear of the entries above, and a new entry N gets rows 2N-1
    // and 2N: 21 and 22.
    ExecCompany("SET GENERATOR SIWAKE_REC_GEN TO 10");
    const std::string out = "NEWREC || ':' || NEWSWKREC || ':' || NEWSWKNO || ':' || UPREC";
    // A new comment: the same entry, updated in place.
    EXPECT_EQ(Rows(out, UpdateCall(1, 1, 1, {{"COMMENT", "'見直し'"}})), "1:1:1:0");
    // REC, SWKREC and DELFLG are as before: a comment alone makes no new version, and both sides
    // receive it.
    EXPECT_EQ(Rows("REC || ':' || DELFLG || ':' || COMMENT", "SIWAKE WHERE SWKREC = 1 ORDER BY REC"),
              "1:0:見直し|2:0:見直し");
    // A new amount: the old rows kept as history, a new pair 2N-1 / 2N at the old position.
    EXPECT_EQ(Rows(out, UpdateCall(3, 2, 2, {{"KINGAKU", "250"}, {"L_NUK", "250"}})), "21:11:2:0");
    // DELFLG 2 marks the replaced pair, unlike the 1 of a deleted entry. Both versions keep SWKNO
    // 2 and SITREC 2, so the history is found by the number and the live pair stays in its place
    // in the lists.
    EXPECT_EQ(Rows("REC || ':' || SWKREC || ':' || SWKNO || ':' || SITREC || ':' || DELFLG || ':' || TAISHAKU || ':' || "
                   "KCODE || ':' || R_KCODE || ':' || CAST(KINGAKU AS INTEGER)",
                   "SIWAKE WHERE SWKNO = 2 ORDER BY REC"),
              "3:2:2:2:2:1:6107:1101:100|4:2:2:2:2:2:1101:6107:100|21:11:2:2:0:1:6107:1101:250|"
              "22:11:2:2:0:2:1101:6107:250");
    // The replaced version again: -2 and the live version's REC.
    EXPECT_EQ(Rows(out, UpdateCall(3, 2, 2, {{"KINGAKU", "300"}})), "21:0:2:-2");
    // A deleted entry: -1, nothing written.
    EXPECT_EQ(Rows(out, UpdateCall(7, 4, 4, {{"KINGAKU", "300"}})), "-1:0:4:-1");
    // A new date: the history takes the new entry's number.
    EXPECT_EQ(Rows(out, UpdateCall(5, 3, 3, {{"HIZUKE", "'2009-04-11'"}})), "23:12:12:0");
    // Both pairs now carry SWKNO 12: the old rows left number 3 to follow the new entry. The new
    // entry is 12, right after 11, so the two refused calls before it used up no number.
    EXPECT_EQ(Rows("REC || ':' || SWKNO || ':' || DELFLG", "SIWAKE WHERE SWKREC IN (3, 12) ORDER BY REC"),
              "5:12:2|6:12:2|23:12:0|24:12:0");
    // An entry of the cash book: the new rows link to the version they replace.
    EXPECT_EQ(Rows(out, UpdateCall(9, 5, 5, {{"KINGAKU", "120"}, {"LINKKUB", "10"}, {"LINKREC", "77"}})), "25:13:5:0");
    // The 77 passed in is not stored. LINKREC becomes 9, the debit row of the version that was
    // replaced.
    EXPECT_EQ(Rows("LINKKUB || ':' || LINKREC", "SIWAKE WHERE SWKREC = 13 ORDER BY REC"), "10:9|10:9");
    // The replaced rows carry no link. COALESCE is needed because LINKKEY is NULL, which would
    // otherwise drop the rows from the list.
    EXPECT_EQ(Rows("COALESCE(LINKKEY, 'NULL') || ':' || LINKKUB || ':' || LINKREC", "SIWAKE WHERE SWKREC = 5 ORDER BY REC"),
              "NULL:0:0|NULL:0:0");
    // Deleted: both rows, unlinked, by the operator.
    EXPECT_EQ(Rows("RESULT", "SP_SIWAKE_DEL(13, 9)"), "0");
    // The delete call passed 9 as the operator, which replaces the 7 from the update.
    EXPECT_EQ(Rows("DELFLG || ':' || LINKKUB || ':' || LINKREC || ':' || OPCODE", "SIWAKE WHERE SWKREC = 13"),
              "1:0:0:9|1:0:0:9");
}

// Registering a sub-account also creates its opening rows. How many depends on ACCDEF1.BUMON and
// on the account; the cases change BUMON between calls on one database.
TEST_F(Company05, Step204SubAccountRowsFollowTheDepartmentSetting)
{
    FreshAt204();
    ASSERT_EQ(Version(), "2.0.4");
    ExecCompany("UPDATE ACCDEF1 SET BUMON = 1, HOJO_INS_MODE = 0");
    for (const char* b : {"00", "01"})
        ExecCompany(std::string("UPDATE OR INSERT INTO BUMONMST (BCODE, BNAME) VALUES ('") + b + "', '部門')");
    Account("8111", "8100");
    Account("4111", "4100");
    // Gives both accounts rows without a department, for '00' and for '01', so a missing
    // sub-account row comes from the setting and not from a missing account row.
    for (const char* k : {"8111", "4111"})
        for (const char* b : {" ", "00", "01"})
            ExecCompany(std::string("UPDATE OR INSERT INTO KAMOKU_SZ (SCODE, KCODE, HCODE, BCODE) VALUES (' ', '") + k +
                        "', ' ', '" + b + "')");
    // NULL is shown as -1, so a row left without a value differs from one set to 0 and does not
    // vanish from the list.
    const std::string rows = "SCODE || ':' || BCODE || ':' || CAST(COALESCE(KAISIZAN, -1) AS INTEGER) || ':' || "
                             "CAST(COALESCE(HAIBUN01, -1) AS INTEGER) || ':' || CAST(COALESCE(HAIBUN16, -1) AS INTEGER)";
    struct Case {
        int bumon;
        const char* kcode;
        const char* rows;
    };
    int sub = 0;
    // With BUMON 1 account 4111 gets department rows but 8111 does not, although both carry the
    // profit-and-loss flag; with BUMON 2 account 8111 gets them too, and with 0 a single row
    // remains. Department '00' starts with a share of 100 and '01' with 0, so nothing is allocated
    // yet.
    for (const Case& c : {Case{1, "8111", " : :0:0:0"}, Case{1, "4111", " : :0:0:0| :00:0:100:100| :01:0:0:0"},
                          Case{2, "8111", " : :0:0:0| :00:0:100:100| :01:0:0:0"}, Case{0, "4111", " : :0:0:0"}}) {
        // A new code per case keeps the rows of earlier cases out of the comparison.
        const std::string hcode = "H" + std::to_string(++sub);
        ExecCompany("UPDATE ACCDEF1 SET BUMON = " + std::to_string(c.bumon));
        // Selecting from the procedure inserts the rows and returns the key it worked on, so this
        // must come before the rows are read.
        EXPECT_EQ(Rows("OUT_SCODE || ':' || OUT_KCODE || ':' || OUT_HCODE",
                       std::string("SP_HOJO_KAMOKUSZ_INS(' ', '") + c.kcode + "', '" + hcode + "')"),
                  std::string(" :") + c.kcode + ":" + hcode);
        EXPECT_EQ(Rows(rows, std::string("KAMOKU_SZ WHERE KCODE = '") + c.kcode + "' AND HCODE = '" + hcode +
                                 "' ORDER BY SCODE, BCODE"),
                  c.rows)
            << c.bumon << " " << c.kcode;
    }
}

// Step 2.0.4 rebuilds the depreciation defaults and postings for DATATYPE 2 with CODETYPE 2, and
// then only if the defaults have no row for '1401'. In the other cases the tables must come out as
// they went in.
TEST_F(Company05, Step204DepreciationPostingsOfRealEstateData)
{
    struct Case {
        int dataType, codeType, siten;
        bool has1401;
        const char* initRows;   // KS_SETSWK_INIT rows after the step
        const char* postings;   // facilities with postings, or "kept"
    };
    // Accounts created in advance for the defaults and postings. The group is the first two digits
    // followed by "00", so "1401" belongs to "1400".
    const char* const kCodes[] = {"1401", "1402", "1403", "1404", "1405", "1406", "1407", "1408", "1409", "1410",
                                  "1411", "1412", "1416", "1501", "1502", "1503", "1504", "1505", "1506", "1601",
                                  "1602", "1603", "1604", "1605", "1606", "1607", "1608", "1620", "1701", "1702",
                                  "1703", "6202", "2205"};
    // Without branches only the blank facility gets postings; with SITEN 1 the two others follow.
    // The text "keep" is not compared, because the kept cases leave the loop earlier.
    for (const Case& c : {Case{2, 2, 0, false, "35", " "}, Case{2, 2, 1, false, "35", " |01|O'K"},
                          Case{2, 2, 1, true, "keep", "kept"}, Case{1, 2, 1, false, "keep", "kept"},
                          Case{3, 2, 1, false, "keep", "kept"}}) {
        SCOPED_TRACE(std::to_string(c.dataType) + "/" + std::to_string(c.codeType) + "/" + std::to_string(c.siten) +
                     (c.has1401 ? " with 1401" : ""));
        Fresh();
        AccInf.DATATYPE = c.dataType;
        AccInf.CODETYPE = c.codeType;
        AccInf.SITEN = c.siten;
        std::vector<std::string> accounts;
        for (const char* k : kCodes) accounts.push_back(AccountSql(k, std::string(k).substr(0, 2) + "00"));
        ExecCompanyAll(accounts);
        // Step 2.0.0 runs before ACCDEF1 is changed, so the kind of data in the database is the
        // case's own from here on, just ahead of step 2.0.4.
        Run(&r6UserDbUpdate200::ExecDbUpdateStep, "2.0.0");
        ExecCompany("UPDATE ACCDEF1 SET DATATYPE = " + std::to_string(c.dataType) +
                    ", CODETYPE = " + std::to_string(c.codeType));
        ExecCompany("INSERT INTO SISETUMST (SCODE, SNAME) VALUES ('01', '一号棟')");
        // A code with a quote in it: a script that pasted it in unescaped would fail on this
        // facility.
        ExecCompany("INSERT INTO SISETUMST (SCODE, SNAME) VALUES ('O''K', '二号棟')");
        // The defaults of 0.1.1 hold a row for '1401'.
        if (!c.has1401) ExecCompany("DELETE FROM KS_SETSWK_INIT WHERE KCODE = '1401'");
        // A marked posting. Its text shows later whether the table was rebuilt or left alone,
        // which a count by itself could not tell.
        ExecCompany("INSERT INTO KS_SETSWK (REC, SCODE, KCODE, TEKIYO, RUIKEIKCODE, SYOKYAKU1_KCODE, SYOKYAKU2_KCODE, "
                    "JIGYOUNUSI_KCODE, BAISONKCODE, JYOSONKCODE, BAIEKIKCODE) "
                    "VALUES (0, '01', '1401', '目印', NULL, NULL, NULL, NULL, NULL, NULL, NULL)");
        // Counted after the preparation and just before the step, so a kept case compares with
        // what the step actually found.
        const std::string initBefore = CountOf("KS_SETSWK_INIT");
        const std::string postingsBefore = CountOf("KS_SETSWK");
        Run(&r6UserDbUpdate204::ExecDbUpdateStep, "2.0.4");
        if (std::string(c.postings) == "kept") {
            EXPECT_EQ(CountOf("KS_SETSWK_INIT"), initBefore);
            EXPECT_EQ(CountOf("KS_SETSWK"), postingsBefore);
            EXPECT_EQ(CountOf("KS_SETSWK WHERE TEKIYO = '目印'"), "1");
            continue;
        }
        EXPECT_EQ(CountOf("KS_SETSWK_INIT"), c.initRows);
        // The four groups add up to the 35 rows: 14 + 7 + 10 + 4. Each has exactly one row without
        // an account.
        EXPECT_EQ(Rows("KGROUP || ':' || COUNT(*) || ':' || SUM(IIF(KCODE IS NULL, 1, 0))",
                       "KS_SETSWK_INIT GROUP BY KGROUP ORDER BY KGROUP"),
                  "0:14:1|1:7:1|2:10:1|3:4:1");
        // The facility list shows that the quoted code arrived as O'K, with a single quote.
        EXPECT_EQ(Rows("DISTINCT SCODE", "KS_SETSWK ORDER BY SCODE"), c.postings);
        EXPECT_EQ(CountOf("KS_SETSWK WHERE TEKIYO = '目印'"), "0");
    }
}

// Building the script for real-estate data needs a look into the database, and the other kinds
// must manage without one. With a folder that does not exist, the difference shows in the result
// code.
TEST_F(Company05, Step204ReadsTheDatabaseOnlyForRealEstateData)
{
    SystemDef.DataDir = std::string(root_ / "nowhere");
    struct Case {
        int dataType, codeType, result;
    };
    for (const Case& c : {Case{1, 1, kDbUpdateDone}, Case{1, 2, kDbUpdateDone}, Case{3, 2, kDbUpdateDone},
                          Case{2, 1, kDbUpdateDone}, Case{2, 2, kDbUpdateWorkFailed}}) {
        AccInf.DATATYPE = c.dataType;
        AccInf.CODETYPE = c.codeType;
        int result = 0;
        // The result comes back through the argument, since the return value is the step itself.
        const auto step = r6UserDbUpdate204::BuildStep(result);
        EXPECT_EQ(result, c.result) << c.dataType << "/" << c.codeType;
        if (result == kDbUpdateDone) {
            // For the other kinds the script does not mention the depreciation tables at all,
            // which fits their tables being kept in the test above.
            EXPECT_EQ(Count(step.InlineSql, "KS_SETSWK"), 0);
        }
    }
    // A facility code with a quote stays one literal.
    const auto lines = r6UserDbUpdate204::DepreciationPostings({" ", "A'B"});
    // Doubling the quote is how SQL writes one inside a literal, so A'B has to appear as 'A''B' in
    // the call.
    EXPECT_EQ(Count(lines, "EXECUTE PROCEDURE SP_KS_INSSETSWK_CALL_SISETU('A''B');"), 1);
    EXPECT_EQ(Count(lines, "INSERT INTO KS_SETSWK_INIT"), 35);
}

// The journal book and the ledger: pages between two dates from a position,
// a closing entry counting one day later, by deletion state.
TEST_F(Company05, Step200JournalBookAndLedgerPages)
{
    Run(&r6UserDbUpdate200::ExecDbUpdateStep, "2.0.0");
    // Sets the first and last day of the term around the dates used below.
    ExecCompany("UPDATE ACCDEF1 SET KISHU = '2009-04-01', KIMATU = '2010-03-31'");
    Account("6107", "6100");
    Account("1101", "1100");
    Entry(1, 1, 1, 0, "2009-04-05");
    Entry(2, 2, 2, 0, "2009-04-10");
    Entry(3, 3, 3, 0, "2009-04-10");
    Entry(4, 4, 4, 0, "2009-04-10");
    Entry(5, 5, 5, 1, "2009-04-20");
    Entry(6, 6, 6, 0, "2009-05-01");
    // SDAYNUM orders the entries within a day. Entry 3 then gets 1 and so comes before entry 2 on
    // the 10th; entry 4, as a closing entry, counts as the 11th and follows both.
    ExecCompany("UPDATE SIWAKE SET SDAYNUM = SWKREC");
    ExecCompany("UPDATE SIWAKE SET SDAYNUM = 1 WHERE SWKREC = 3");   // before entry 2 on its day
    ExecCompany("UPDATE SIWAKE SET KESSAN = 1 WHERE SWKREC = 4");    // a closing entry
    // Tax on a single row, for the ledger of '9999' further down, which must find this entry
    // alone.
    ExecCompany("UPDATE SIWAKE SET TAXUH = 1, ZEI = 10 WHERE REC = 1");
    struct Case {
        const char* call;
        const char* rows;
    };
    // The book follows date and SDAYNUM, so upward it gives 2 before 3. The start position is
    // compared with the entry's own number: downward from 3 on the 10th, entry 3 is listed
    // although its SDAYNUM is 1, and entry 2 is not. An end date before the start sets no limit,
    // so entry 6 of May appears. The LISTIN calls go by order of entry and give 3 before 2.
    for (const Case& c : {
             Case{"SP_SIWAKE_LISTUP(' ', 0, '2009-04-01', '2009-04-30', 0, -1, 0, 0)", "1:5|2:4|3:2|4:3|5:1"},
             Case{"SP_SIWAKE_LISTUP(' ', 0, '2009-04-01', '2009-04-30', 0, 0, 0, 0)", "1:4|2:2|3:3|4:1"},
             Case{"SP_SIWAKE_LISTUP(' ', 0, '2009-04-01', '2009-04-10', 3, -1, 0, 0)", "1:2|2:3|3:1"},
             Case{"SP_SIWAKE_LISTUP(' ', 1, '2009-04-01', '2009-04-10', 4, -1, 0, 0)", "1:4|2:2|3:3|4:1"},
             Case{"SP_SIWAKE_LISTUP(' ', 0, '2009-04-01', '2009-04-30', 0, -1, 1, 2)", "2:4|3:2"},
             Case{"SP_SIWAKE_LISTDOWN(' ', 0, '2009-04-10', '2009-04-30', 3, -1, 0, 0)", "1:3|2:4|3:5"},
             Case{"SP_SIWAKE_LISTDOWN(' ', 0, '2009-04-20', '2009-01-01', 0, -1, 0, 0)", "1:5|2:6"},
             Case{"SP_SIWAKE_LISTIN(' ', -1, '2009-04-01', '2009-04-10', 3, 0, 0, 0)", "1:3|2:2|3:1"},
             Case{"SP_SIWAKE_LISTIN(' ', 1, '2009-04-01', '2009-04-10', 0, 0, 0, 0)", "1:4"},
             Case{"SP_MOTOCHO_LISTUP(0, '', '1101', '', '', 0, '2009-04-01', '2009-04-30', 0, 0, -1, 0, 0)",
                  "1:5|2:4|3:2|4:3|5:1"},
             Case{"SP_MOTOCHO_LISTUP(1, '', '9999', '', '', 0, '2009-04-01', '2009-04-30', 0, 0, -1, 0, 0)", "1:1"},
             Case{"SP_MOTOCHO_LISTDOWN(0, ' ', '6107', ' ', ' ', 0, '2009-04-10', '2009-04-30', 2, 1, 0, 0, 0)",
                  "1:3|2:2|3:4"},
             Case{"SP_MOTOCHO_LISTIN(0, '', '6107', '', '', -1, '2009-04-01', '2009-04-10', 0, 0, 0, 0, 0)",
                  "1:4|2:3|3:2|4:1"},
         })
        EXPECT_EQ(Rows("RECORDCNT || ':' || SWKREC", c.call), c.rows) << c.call;
    // Both halves of an entry in the ledger of an account on both sides, by side.
    ExecCompany("UPDATE SIWAKE SET KCODE = '1101' WHERE SWKREC = 6");
    // Entry 6 now has 1101 on both sides, so the position needs the side as well. Downward from
    // side 2 leaves only that row, while upward gives side 2 and then side 1.
    EXPECT_EQ(Rows("TAISHAKU", "SP_MOTOCHO_LISTDOWN(0, '', '1101', '', '', 0, '2009-05-01', '2009-05-01', 6, 2, -1, 0, 0)"),
              "2");
    EXPECT_EQ(Rows("TAISHAKU", "SP_MOTOCHO_LISTUP(0, '', '1101', '', '', 0, '2009-05-01', '2009-05-01', 6, 2, -1, 0, 0)"),
              "2|1");
}

// Budget against actual: the accounts of the profit-and-loss groups, their
// sub-accounts, the tax rule, a start within the year, a facility group and
// the allocated common department.
TEST_F(Company05, Step200BudgetAgainstActual)
{
    Run(&r6UserDbUpdate200::ExecDbUpdateStep, "2.0.0");
    ExecCompany("INSERT INTO SISETUMST (SCODE, SNAME) VALUES ('02', '支店')");
    for (const char* b : {"00", "01"})
        ExecCompany(std::string("UPDATE OR INSERT INTO BUMONMST (BCODE, BNAME) VALUES ('") + b + "', '部門')");
    // The group holds facility '02' alone, so its figures must leave out the blank facility's.
    ExecCompany("INSERT INTO SISETUGROUPLIST (GCODE, SCODE) VALUES ('G1', '02')");
    ExecCompany("UPDATE ACCDEF1 SET KAISINO = 1");
    Account("4111", "4100");
    Account("7111", "7100");
    // DAC 2 puts the account on the credit side, which matters for the start within the year
    // below, where past balances are turned into turnovers.
    ExecCompany("UPDATE KAMOKUMST SET DAC = 2, TESVORA_YOJITU_RATE1 = 0.95, TESVORA_YOJITU_KIND1 = 0 WHERE KCODE = '4111'");
    ExecCompany("INSERT INTO HOJOMST (KCODE, HCODE, HNAME) VALUES ('4111', '001', '補助一')");
    auto ms = [&](const char* s, const char* k, const char* h, const char* b, int mnum, const std::string& cols,
                  const std::string& values) {
        // The opening row is written first and may exist from an earlier call for the same key.
        // The monthly row is a plain INSERT, so a key and month can be used once.
        ExecCompany(std::string("UPDATE OR INSERT INTO KAMOKU_SZ (SCODE, KCODE, HCODE, BCODE) VALUES ('") + s + "', '" +
                    k + "', '" + h + "', '" + b + "')");
        ExecCompany(std::string("INSERT INTO KAMOKU_MS (SCODE, KCODE, HCODE, BCODE, MNUM, ") + cols + ") VALUES ('" + s +
                    "', '" + k + "', '" + h + "', '" + b + "', " + std::to_string(mnum) + ", " + values + ")");
    };
    ms(" ", "4111", " ", " ", 1, "KAS_NUK, KAS_TAX, RYOSAN", "1000, 100, 900");
    ms(" ", "4111", "001", " ", 2, "KAS_NUK", "50");
    ms("02", "4111", " ", " ", 1, "KAS_NUK", "7");
    // 7111 has a turnover but must not appear in the results, since its group is not among those
    // listed.
    ms(" ", "7111", " ", " ", 1, "KAR_NUK", "5");
    const std::string row = "KCODE || ':' || HCODE || ':' || HNAME || ':' || HOJCNT || ':' || CAST(KAS01 AS INTEGER) || ':' || "
                            "CAST(KAS02 AS INTEGER) || ':' || CAST(YOSAN01 AS INTEGER) || ':' || COALESCE(CAST(BRATE AS VARCHAR(20)), 'N')";
    // Three lines for one account: its total, its own figures and the sub-account. The total has
    // 1000 + 100 tax + 7 of facility '02' = 1107 in slot 1 and the sub-account's 50 in slot 2.
    // HOJCNT 2 is the number of lines under the total.
    EXPECT_EQ(Rows(row, "SP_YOJITU_HENDOU_SONEKI(0, '', '')"),
              "4111:::2:1107:50:900:0.9500|4111: :K4111:2:1107:0:900:0.9500|4111:001:補助一:2:0:50:0:0.9500");
    // Tax is left out here, and ' ' means the blank facility alone, where '' took them all
    // together; both the 100 and the 7 disappear.
    EXPECT_EQ(Rows(row, "SP_YOJITU_HENDOU_SONEKI(1, ' ', '')"),
              "4111:::2:1000:50:900:0.9500|4111: :K4111:2:1000:0:900:0.9500|4111:001:補助一:2:0:50:0:0.9500");
    EXPECT_EQ(Rows(row, "SP_YOJITU_HENDOU_SONEKI(0, '', 'G1')"), "4111:::1:7:0:0:0.9500|4111: :K4111:1:7:0:0:0.9500");
    // Started in month 4: slots 1 to 4 from the past balances, on the credit side.
    ExecCompany("UPDATE ACCDEF1 SET KAISINO = 4");
    // Past balances are running totals, so a slot's turnover is the difference from the slot
    // before: 300, 500 - 300 = 200 and 800 - 500 = 300. Slot 4 has no balance and gives 0.
    for (const auto& [mnum, zan] : {std::pair{1, 300}, std::pair{2, 500}, std::pair{3, 800}})
        ExecCompany("INSERT INTO KAMOKU_PZ (SCODE, KCODE, HCODE, BCODE, MNUM, NUKIZAN) VALUES (' ', '4111', ' ', ' ', " +
                    std::to_string(mnum) + ", " + std::to_string(zan) + ")");
    EXPECT_EQ(Rows("CAST(KAS01 AS INTEGER) || ',' || CAST(KAS02 AS INTEGER) || ',' || CAST(KAS03 AS INTEGER) || ',' || "
                   "CAST(KAS04 AS INTEGER) || ',' || CAST(KAR01 AS INTEGER)",
                   "SP_YOJITU_HENDOU_SONEKI(0, ' ', '') WHERE HNAME = ''"),
              "300,200,300,0,0");
    // The month is set back so that the department cases read the turnovers again and not the past
    // balances.
    ExecCompany("UPDATE ACCDEF1 SET KAISINO = 1");
    // Departments: '01' takes 30 % of '00', which keeps 70 %.
    Account("6111", "6100");
    // Only HAIBUN01 is set, because the amounts are all in slot 1.
    for (const auto& [b, rate, amount] : {std::tuple{"00", 70, 1000}, std::tuple{"01", 30, 100}}) {
        ms(" ", "6111", " ", b, 1, "KAR_NUK", std::to_string(amount));
        ExecCompany("UPDATE KAMOKU_SZ SET HAIBUN01 = " + std::to_string(rate) +
                    " WHERE SCODE = ' ' AND KCODE = '6111' AND BCODE = '" + b + "'");
    }
    struct Case {
        const char* call;
        const char* kar01;
    };
    // Department '01' has 100 + 30 % of 1000 = 400, and '00' keeps 70 % of its 1000. With the
    // second argument 0 nothing is allocated and '01' stays at 100.
    for (const Case& c : {Case{"SP_YOJITU_HENDOUSONEKI_BUMON(1, 1, ' ', '01')", "400"},
                          Case{"SP_YOJITU_HENDOUSONEKI_BUMON(1, 1, ' ', '00')", "700"},
                          Case{"SP_YOJITU_HENDOUSONEKI_BUMON(1, 0, ' ', '01')", "100"}})
        EXPECT_EQ(Rows("CAST(KAR01 AS INTEGER)", std::string(c.call) + " WHERE KCODE = '6111' AND HNAME = ''"), c.kar01)
            << c.call;
}

// The trial balances in the print layouts and the closing one: the lines'
// accounts, the name rule of each step, the tax accounts and the year before.
TEST_F(Company05, TrialBalanceLinesAndNameRules)
{
    Run(&r6UserDbUpdate200::ExecDbUpdateStep, "2.0.0");
    ExecCompany("INSERT INTO ACCDEF2 (KCODE, KNAME) VALUES ('1141', '仮払消費税')");
    for (const char* k : {"1101", "1102", "1141", "1142"}) Account(k, "1100");
    Account("6107", "6100");
    for (const auto& [k, zan] : {std::pair{"1101", 100}, std::pair{"1102", 50}, std::pair{"1141", 0},
                                 std::pair{"1142", 9}, std::pair{"6107", 0}})
        ExecCompany(std::string("UPDATE OR INSERT INTO KAMOKU_SZ (SCODE, KCODE, HCODE, BCODE, KAISIZAN) VALUES (' ', '") +
                    k + "', ' ', ' ', " + std::to_string(zan) + ")");
    ExecCompany("UPDATE OR INSERT INTO KAMOKU_MS (SCODE, KCODE, HCODE, BCODE, MNUM, KAR_NUK, KAR_TAX) "
                "VALUES (' ', '1101', ' ', ' ', 2, 200, 20)");
    ExecCompany("UPDATE OR INSERT INTO KAMOKU_MS (SCODE, KCODE, HCODE, BCODE, MNUM, KAR_NUK) "
                "VALUES (' ', '1141', ' ', ' ', 2, 1000)");
    ExecCompany("EXECUTE PROCEDURE SP_KAMOKU_TAX_INSERT(' ', ' ')");
    // This tax belongs to the suspense tax account 1141 and appears only when the trial balance is
    // asked for without tax.
    ExecCompany("UPDATE KAMOKU_TAX SET KAR = 80 WHERE SCODE = ' ' AND KKUBUN = 2 AND MNUM = 2");
    ExecCompany("UPDATE EXTERA4 SET KNAME1 = '' WHERE REC IN (1, 4)");
    ExecCompany("UPDATE EXTERA4 SET KNAME1 = 'その他' WHERE REC = 2");
    ExecCompany("UPDATE EXTERA4 SET KNAME1 = 'K1141' WHERE REC = 3");
    // Takes all accounts off both layouts first, so the lines hold only what the test puts there.
    ExecCompany("UPDATE KAMOKUMST SET EXT1_A4 = NULL, EXT1_KS = NULL");
    ExecCompany("UPDATE KAMOKUMST SET EXT1_A4 = 1 WHERE KCODE IN ('1101', '1102')");
    ExecCompany("UPDATE KAMOKUMST SET EXT1_A4 = 2 WHERE KCODE = '6107'");
    ExecCompany("UPDATE KAMOKUMST SET EXT1_A4 = 3 WHERE KCODE = '1141'");
    ExecCompany("UPDATE KAMOKUMST SET EXT1_A4 = 4 WHERE KCODE = '1142'");
    const std::string row = "MSTREC || ':' || USERCODE || ':' || KCODE || ':' || KNAME || ':' || "
                            "CAST(KAISIZAN AS INTEGER) || ':' || CAST(KAR02 AS INTEGER)";
    const std::string lines = " WHERE MSTREC IN (1, 2, 3, 4) ORDER BY MSTREC";
    EXPECT_EQ(Rows(row, "SP_SISANHYO_A4(0, '', '')" + lines),
              "1:-:-:K1101:150:220|2:-:-:その他:0:0|3:-:-:K1141:0:1000|4:1142:1142:K1142:9:0");
    // Without tax the cash line falls to 200, while 1141 takes up the tax total: 1000 + 80.
    EXPECT_EQ(Rows("MSTREC || ':' || CAST(KAR02 AS INTEGER)", "SP_SISANHYO_A4(1, ' ', '')" + lines),
              "1:200|2:0|3:1080|4:0");
    // Facility '02' has no rows in this test, so its lines are left out and not shown as zeros.
    EXPECT_EQ(Rows("MSTREC", "SP_SISANHYO_A4(0, '02', '') WHERE MSTREC IN (1, 2, 3, 4)"), "");

    // The closing trial balance with the year before.
    ExecCompany("INSERT INTO EXTERKS (REC, KGROUP, SUBREC, KNAME1) VALUES (9001, '0000', 0, '')");
    ExecCompany("UPDATE KAMOKUMST SET EXT1_KS = 9001 WHERE KCODE = '1101'");
    // Negative slots belong to earlier years. The tax of 1 in each row tells the two modes apart.
    for (const auto& [mnum, nuk] : {std::pair{-15, 10}, std::pair{0, 20}, std::pair{3, 30}})
        ExecCompany("UPDATE OR INSERT INTO KAMOKU_PZ (SCODE, KCODE, HCODE, BCODE, MNUM, NUKIZAN, ZEIGAKU) VALUES "
                    "(' ', '1101', ' ', ' ', " + std::to_string(mnum) + ", " + std::to_string(nuk) + ", 1)");
    const std::string closing = "USERCODE || ':' || CAST(KAR02 AS INTEGER) || ':' || CAST(ZANM15 AS INTEGER) || ':' || "
                                "CAST(ZANM00 AS INTEGER)";
    // The column names carry the slot: ZANM15 is slot -15 and ZANM00 slot 0. With tax they read 10
    // + 1 and 20 + 1, and the next check without tax gives 10 and 20.
    EXPECT_EQ(Rows(closing, "SP_SISANHYO_KESSAN(0) WHERE MSTREC = 9001"), "1101:220:11:21");
    EXPECT_EQ(Rows(closing, "SP_SISANHYO_KESSAN(1) WHERE MSTREC = 9001"), "1101:200:10:20");

    // The step runs on the same data halfway through the test, so the differences that follow come
    // from the replaced procedures alone.
    Run(&r6UserDbUpdate204::ExecDbUpdateStep, "2.0.4");
    // A line named as its one account now shows that account's codes.
    EXPECT_EQ(Rows("MSTREC || ':' || USERCODE || ':' || KNAME", "SP_SISANHYO_A4(0, '', '')" + lines),
              "1:-:K1101|2:-:その他|3:1141:K1141|4:1142:K1142");
    EXPECT_EQ(Rows("CAST(ZANM00 AS INTEGER) || ':' || CAST(ZANP03 AS INTEGER)", "SP_SISANHYO_KESSAN(1) WHERE MSTREC = 9001"),
              "20:30");
}

// Past-year balances and budgets of a department along the A4 lines.
TEST_F(Company05, Step204PastYearBalancesOfADepartment)
{
    FreshAt204();
    ASSERT_EQ(Version(), "2.0.4");
    for (const char* b : {"00", "01"})
        ExecCompany(std::string("UPDATE OR INSERT INTO BUMONMST (BCODE, BNAME) VALUES ('") + b + "', '部門')");
    Account("6107", "6100");
    // Two accounts with equal figures on one line, so a joined row shows twice the amount of a
    // single one.
    Account("6108", "6100");
    ExecCompany("UPDATE KAMOKUMST SET EXT1_A4 = NULL");
    ExecCompany("UPDATE KAMOKUMST SET EXT1_A4 = 1 WHERE KCODE IN ('6107', '6108')");
    // '01' takes 30 % of '00', which keeps 70 %, in the balances and the budgets.
    for (const auto& [b, rate, zan, yosan] : {std::tuple{"00", 70, 1000, 100}, std::tuple{"01", 30, 100, 10}}) {
        // The shares are stored in two places: HAIBUN in KAMOKU_PZ beside the past balance, and
        // HAIBUN01 in KAMOKU_SZ for the first month, where the budgets are. Both get the same rate
        // here.
        for (const char* k : {"6107", "6108"}) {
            ExecCompany(std::string("UPDATE OR INSERT INTO KAMOKU_SZ (SCODE, KCODE, HCODE, BCODE, HAIBUN01) VALUES "
                                    "(' ', '") + k + "', ' ', '" + b + "', " + std::to_string(rate) + ")");
            ExecCompany(std::string("UPDATE OR INSERT INTO KAMOKU_PZ (SCODE, KCODE, HCODE, BCODE, MNUM, NUKIZAN, "
                                    "HAIBUN) VALUES (' ', '") + k + "', ' ', '" + b + "', 0, " + std::to_string(zan) +
                        ", " + std::to_string(rate) + ")");
            ExecCompany(std::string("UPDATE OR INSERT INTO KAMOKU_MS (SCODE, KCODE, HCODE, BCODE, MNUM, BYOSAN) VALUES "
                                    "(' ', '") + k + "', ' ', '" + b + "', 1, " + std::to_string(yosan) + ")");
        }
    }
    // A far earlier slot for one account of '01' only. It shows which of the two accounts a row
    // belongs to when they are listed apart.
    ExecCompany("UPDATE OR INSERT INTO KAMOKU_PZ (SCODE, KCODE, HCODE, BCODE, MNUM, NUKIZAN) VALUES "
                "(' ', '6107', ' ', '01', -32, 5)");
    const std::string row = "MSTREC || ':' || GROUPM1 || ':' || CAST(ZANM32 AS INTEGER) || ':' || "
                            "CAST(ZANM00 AS INTEGER) || ':' || CAST(YOSAN01 AS INTEGER)";
    // With the last argument 0 the line is one row under the layout's own group, without a share
    // of the common department: 100 + 100 = 200 and 10 + 10 = 20.
    EXPECT_EQ(Rows(row, "SP_KANENDO_BUMON_ZANDAKA_A4(' ', '01', 0) WHERE MSTREC = 1"),
              "1:" + ReadCompany("SELECT KGROUP FROM EXTERA4 WHERE REC = 1") + ":5:200:20");
    // With 1 the accounts come as separate rows under their own group, with the common
    // department's share added: 100 + 30 % of 1000 = 400, and 10 + 30 % of 100 = 40.
    EXPECT_EQ(Rows(row, "SP_KANENDO_BUMON_ZANDAKA_A4(' ', '01', 1) WHERE MSTREC = 1"),
              "1:6100:5:400:40|1:6100:0:400:40");
    // The common department keeps 70 % of its own, 700 and 70. The 5 in slot -32 is on '01' and
    // does not show here.
    EXPECT_EQ(Rows(row, "SP_KANENDO_BUMON_ZANDAKA_A4(' ', '00', 1) WHERE MSTREC = 1"),
              "1:6100:0:700:70|1:6100:0:700:70");
}
