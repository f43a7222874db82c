// Company steps 0.2.2 to 0.4.1 on embedded copies of a 0.2.1 database (the
// 0.1.0 fixture taken through steps 0.1.1 to 0.2.1 once per build): the
// GROUPM0 guard, the rebuilt tables and default rows, the balance, budget
// and trial-balance procedures, the management-analysis tables with the
// threshold sets, the system-account look-up and the audit items.
#include "dbupdate_fixture.h"

#include "db/common/accrecord.h"
#include "dbupdate/company_step_sql.h"
#include "tests/dbupdate/company_templates.h"

#include <filesystem>
#include <set>

namespace {

using StepFn = int (*)();

// Gives each test its own company database at 0.2.1. The helpers write rows straight into the
// tables and read results back as text, so expected values are strings and several columns can be
// compared in one joined string.
class Company03 : public dutest::UpdateRoot {
protected:
    void SetUp() override
    {
        UpdateRoot::SetUp();
        // AccInf is global and outlives a test. Other tests here leave it at data type 2 or 3, so
        // the corporation values are set again before every fixture test.
        AccInf.DATATYPE = 1;
        AccInf.CODETYPE = 1;
        dutest::CopyCompanyAtStep("0.2.1", CompanyDb());
        // A fatal failure in SetUp keeps the test body from running, so no step is tried on a
        // database with the wrong version.
        ASSERT_EQ(Version(), "0.2.1");
    }
    // The ASSERT leaves this helper only, not the calling test. After a failed step the later
    // checks still run, so read the first failure, which carries the log text, before the others.
    void Run(StepFn step, const char* version)
    {
        ASSERT_EQ(step(), kDbUpdateDone) << LogText("ErrDataup.txt");
        EXPECT_EQ(Version(), version);
    }
    std::string Count(const std::string& table) const { return Int("SELECT COUNT(*) FROM " + table); }
    // The source goes inside a derived table, so it may carry its own WHERE and ORDER BY, and LIST
    // joins the values in the order they arrive. LIST skips nulls: a row whose expression is null
    // disappears from the result instead of showing as an empty entry.
    std::string Rows(const std::string& what, const std::string& from) const
    {
        return ReadCompany("SELECT LIST(V, '|') FROM (SELECT " + what + " AS V FROM " + from + ")");
    }
    // Returns "1" or "0". Names must be in upper case, as the system tables store unquoted
    // identifiers; the blank padding there does not affect the comparison.
    std::string HasField(const std::string& relation, const std::string& field) const
    {
        return Int("SELECT COUNT(*) FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = '" + relation +
                   "' AND RDB$FIELD_NAME = '" + field + "'");
    }
    // A department and an account row of KAMOKU_SZ with its sixteen rates.
    void Department(const std::string& b) const
    {
        // Without a MATCHING clause the primary key decides, so a department that already exists
        // is renamed instead of causing an error.
        ExecCompany("UPDATE OR INSERT INTO BUMONMST (BCODE, BNAME) VALUES ('" + b + "', '部門" + b + "')");
    }
    // Writes an opening-balance row for the main facility ' '. A blank h or b stands for the
    // account without sub-account or department. The one rate goes into all sixteen slots, so a
    // test that needs a different rate in one slot has to update it afterwards.
    void Sz(const std::string& k, const std::string& h, const std::string& b, int kaisizan, int rate) const
    {
        std::string cols, vals;
        for (int s = 1; s <= 16; ++s) {
            cols += ", HAIBUN" + std::string(s < 10 ? "0" : "") + std::to_string(s);
            vals += ", " + std::to_string(rate);
        }
        ExecCompany("INSERT INTO KAMOKU_SZ (SCODE, KCODE, HCODE, BCODE, KAISIZAN" + cols + ") VALUES (' ', '" + k +
                    "', '" + h + "', '" + b + "', " + std::to_string(kaisizan) + vals + ")");
    }
    // Writes one slot of turnover and budget. The KAS columns stay 0, so a turnover read back
    // comes from kar and karTax alone.
    void Ms(const std::string& k, const std::string& h, const std::string& b, int mnum, int kar, int karTax,
            int byosan) const
    {
        ExecCompany("INSERT INTO KAMOKU_MS (SCODE, KCODE, HCODE, BCODE, MNUM, KAR_NUK, KAR_TAX, KAS_NUK, KAS_TAX, "
                    "BYOSAN) VALUES (' ', '" + k + "', '" + h + "', '" + b + "', " + std::to_string(mnum) + ", " +
                    std::to_string(kar) + ", " + std::to_string(karTax) + ", 0, 0, " + std::to_string(byosan) + ")");
    }
    // Writes one past-year slot; mnum may be negative. The tax column stays 0, so results depend
    // on nuk and, where costs are shared out, on the rate.
    void Pz(const std::string& k, const std::string& b, int mnum, int nuk, int haibun = 0) const
    {
        ExecCompany("INSERT INTO KAMOKU_PZ (SCODE, KCODE, HCODE, BCODE, MNUM, NUKIZAN, ZEIGAKU, HAIBUN) VALUES (' ', '" +
                    k + "', ' ', '" + b + "', " + std::to_string(mnum) + ", " + std::to_string(nuk) + ", 0, " +
                    std::to_string(haibun) + ")");
    }
    // The cast removes the decimals of the stored scale, so "70" can be compared instead of
    // "70.00". A fraction would be hidden too, which is why the rounding cases are worked out to
    // whole numbers.
    std::string Amount(const std::string& expr, const std::string& from) const
    {
        return ReadCompany("SELECT CAST(" + expr + " AS INTEGER) FROM " + from);
    }
};

// A database that already has GROUPM0 counts as converted. The CHARTINF row is the probe: the full
// step empties that table, so a row that survives shows that the rebuild was skipped.
TEST_F(Company03, Step022OnADatabaseWithGroupM0OnlyChangesTheVersion)
{
    // The column has to exist before BuildStep is called, because the guard shows in the SQL that
    // BuildStep returns.
    ExecCompany("ALTER TABLE KAMOKUMST ADD GROUPM0 VARCHAR(6) CHARACTER SET ASCII");
    const auto step = r6UserDbUpdate022::BuildStep();
    EXPECT_TRUE(step.InlineSql.empty());
    // Both values are read before the step, since the checks below are about nothing having
    // changed and not about fixed numbers.
    const std::string chart = HasField("CHARTINF", "BAKCOL"), cash = Count("CASHFMST");
    ExecCompany("INSERT INTO CHARTINF (OPCODE) VALUES (7)");
    Run(&r6UserDbUpdate022::ExecDbUpdateStep, "0.2.2");
    EXPECT_EQ(HasField("CHARTINF", "BAKCOL"), chart);
    EXPECT_EQ(Count("CHARTINF"), "1");
    // The table has the column but the view does not, which shows that the view was not recreated
    // either.
    EXPECT_EQ(HasField("KAMOKU_VIEW", "GROUPM0"), "0");
    EXPECT_EQ(Int("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME STARTING WITH 'UTIWAKE'"), "0");
    EXPECT_EQ(Count("CASHFMST"), cash);
}

// Seeds rows whose fate tells a rebuild from a plain change, runs the step once, then checks table
// by table. The later sections write more rows and alter accounts, so their order matters.
TEST_F(Company03, Step022RebuildsTheStructureAndTheDefaults)
{
    TDbUpdateListRec rec;
    r6UserDbUpdate022::SetDbUpdateListRec(rec);
    EXPECT_EQ(rec.BackupFlag, 1);
    EXPECT_EQ(rec.Title, "科目マスタの構造変更 他");
    // The lines of the memo are separated by a carriage return alone, without a line feed.
    EXPECT_EQ(rec.Memo, "1)科目マスタの構造を変更します。\r2)キャッシュフロー項目を再作成します。\r"
                        "3)青色申告決算書で上書入力に対応します。\r4)内訳書用テーブルを作成します。");
    // Rows the step discards, a second facility and a lettered group.
    ExecCompany("INSERT INTO CHARTINF (OPCODE) VALUES (7)");
    ExecCompany("INSERT INTO AO_RISI (REC, SIHARAISAKI1) VALUES (5, '銀行')");
    ExecCompany("INSERT INTO AO_SINKOKU (REC) VALUES (1)");
    ExecCompany("INSERT INTO SISETUMST (SCODE, SNAME) VALUES ('01', '支店')");
    // 'X1' matches no numeric group, so finding it in GROUPM0 afterwards proves that the value was
    // copied from GROUPM1 and not worked out from the account code.
    ExecCompany("UPDATE KAMOKUMST SET GROUPM1 = 'X1' WHERE KCODE = '2104'");
    // Emptied first, so that the 31 rows per facility counted below can only come from the step.
    ExecCompany("DELETE FROM KS_SETSWK");
    Run(&r6UserDbUpdate022::ExecDbUpdateStep, "0.2.2");

    // IS DISTINCT FROM also compares nulls: a row with null on one side only is counted, where <>
    // would pass over it.
    EXPECT_EQ(Int("SELECT COUNT(*) FROM KAMOKUMST WHERE GROUPM0 IS DISTINCT FROM GROUPM1"), "0");
    EXPECT_EQ(Rows("GROUPM0", "KAMOKUMST WHERE KCODE IN ('1401', '2104')"), "1400|X1");
    // Field positions count from 0, so 2 is the third column of the view. TRIM takes off the
    // padding of the system column.
    EXPECT_EQ(ReadCompany("SELECT TRIM(RDB$FIELD_NAME) FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = "
                          "'KAMOKU_VIEW' AND RDB$FIELD_POSITION = 2"),
              "GROUPM0");
    // Fixed-asset defaults numbered from 1, and rebuilt for both facilities
    // from the 31 accounts of groups 1400-1800.
    EXPECT_EQ(Rows("REC", "KS_SETSWK_INIT ORDER BY REC").substr(0, 8), "1|2|3|4|");
    // Three numbers run together: 70 rows, lowest REC 1, highest REC 70.
    EXPECT_EQ(Int("SELECT COUNT(*) || MIN(REC) || MAX(REC) FROM KS_SETSWK_INIT"), "70170");
    EXPECT_EQ(Int("SELECT COUNT(*) FROM KS_SETSWK_INIT WHERE ACCGROUP = 2 AND BAIEKIKCODE = '2205'"), "18");
    EXPECT_EQ(Int("SELECT COUNT(*) FROM KS_SETSWK WHERE SCODE = ' '"), "31");
    EXPECT_EQ(Int("SELECT COUNT(*) FROM KS_SETSWK WHERE SCODE = '01'"), "31");
    // Chart settings and the blue return.
    EXPECT_EQ(Count("CHARTINF"), "0");
    // Only OPCODE is given, so the values read next are the column defaults of the rebuilt table.
    ExecCompany("INSERT INTO CHARTINF (OPCODE) VALUES (3)");
    EXPECT_EQ(ReadCompany("SELECT BAKCOL||','||GRID||','||FONTSIZE||','||ECOL1||','||ECOL2||','||ECOL3||','||ECOL4||','||"
                          "THREE_D||','||HANREI||','||RESERVE3 FROM CHARTINF"),
              "16777215,3,2,16711680,65535,255,16776960,20,1,0");
    EXPECT_EQ(ReadCompany("SELECT TEGAKI FROM AO_SINKOKU"), "0");
    // The row with REC 5 is gone and two blank rows stand in its place. Their text is empty and
    // not null; a null would turn the whole expression null and LIST would drop the row.
    EXPECT_EQ(Rows("REC || ':' || SIHARAISAKI1 || CAST(KIMATU AS INTEGER)", "AO_RISI ORDER BY REC"), "1:0|2:0");
    EXPECT_EQ(HasField("AO_RISI", "KIMARU"), "0");
    EXPECT_EQ(HasField("AO_FUDOUSAN", "KAISI"), "0");
    EXPECT_EQ(HasField("AO_FUDOUSAN", "SHUURYOU_MM"), "1");
    EXPECT_EQ(Count("AO_FUDOUSAN"), "0");
    // The breakdown tables: 27 tables, the rows some of them start with.
    EXPECT_EQ(Int("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME STARTING WITH 'UTIWAKE'"), "27");
    EXPECT_EQ(Rows("REC", "UTIWAKE10B ORDER BY REC"), "1|2|3|4|5|6|7|8|9|10|11|12");
    EXPECT_EQ(Rows("REC", "UTIWAKE09B ORDER BY REC"), "1|2|3|4");
    for (const char* one : {"UTIWAKE05_INI", "UTIWAKE14B", "UTIWAKE17_TITLE"}) EXPECT_EQ(Count(one), "1") << one;
    // These four tables start without rows, so one sum of 0 covers them all.
    EXPECT_EQ(Int("SELECT SUM(C) FROM (SELECT COUNT(*) AS C FROM UTIWAKE_ORDER UNION ALL SELECT COUNT(*) FROM UTIWAKE01 "
                  "UNION ALL SELECT COUNT(*) FROM UTIWAKE10A UNION ALL SELECT COUNT(*) FROM UTIWAKE17)"),
              "0");
    // GOUKEI is not written here; the database derives it as 300 + 45.
    ExecCompany("INSERT INTO UTIWAKE12 (REC, URIAGE, TESURYO) VALUES (1, 300, 45)");
    EXPECT_EQ(Amount("GOUKEI", "UTIWAKE12"), "345");
    // Each amount fills a different decimal digit, so the total shows which columns were added.
    // 11111 contains the first five and leaves out TAISYOKU with its 500000.
    ExecCompany("INSERT INTO UTIWAKE14 (REC, SIYOUNIN, TEIKIDOUGAKU, JIZENTODOKE, RIEKIRENDOU, SONOTA, TAISYOKU) "
                "VALUES (1, 1, 10, 100, 1000, 10000, 500000)");
    EXPECT_EQ(Amount("GOUKEI", "UTIWAKE14"), "11111");
    // 1, 2 and 4 give 7 only when each is added once. The family total of 9 from a single column
    // shows that the two unset ones count as 0 and not as null.
    ExecCompany("UPDATE UTIWAKE14B SET SOUGAKU1 = 1, SOUGAKU2 = 2, SOUGAKU3 = 4, KAZOKU3 = 9");
    EXPECT_EQ(ReadCompany("SELECT CAST(SOUGAKU_KEI AS INTEGER) || ',' || CAST(KAZOKU_KEI AS INTEGER) FROM UTIWAKE14B"),
              "7,9");
    // A line tied to a sub-account loses the tie when the sub-account goes.
    ExecCompany("INSERT INTO HOJOMST (KCODE, HCODE, HNAME) VALUES ('1102', '01', '甲銀行')");
    ExecCompany("INSERT INTO UTIWAKE01 (REC, KCODE, HCODE, GINKOU) VALUES (1, '1102', '01', '甲銀行')");
    ExecCompany("DELETE FROM HOJOMST WHERE KCODE = '1102' AND HCODE = '01'");
    // COALESCE makes the cleared code visible; without it the null would swallow the bank name,
    // which must stay on the line.
    EXPECT_EQ(ReadCompany("SELECT COALESCE(KCODE, 'null') || GINKOU FROM UTIWAKE01"), "null甲銀行");
    // The cash-flow statement.
    EXPECT_EQ(Count("CASHFMST"), "102");
    EXPECT_EQ(Count("CASHFMKU"), "502");
    EXPECT_EQ(Int("SELECT COUNT(*) FROM CASHFMKU WHERE CF_REC = 97"), "4");
    // The procedures, and the fixed-asset call now by GROUPM0 with a code parameter.
    EXPECT_EQ(Int("SELECT COUNT(*) FROM RDB$PROCEDURES WHERE RDB$PROCEDURE_NAME IN ('SP_BUMONKAISIZAN_COUNT', "
                  "'SP_BUMONKAISIZAN_LIST', 'SP_KAISIZAN_COUNT', 'SP_KAISIZAN_LIST', 'SP_KANENDOZAN_YOMIKOMI', "
                  "'SP_KANENDO_BUMON_GROUPZANDAKA', 'SP_KANENDO_BUMON_ZANDAKA', 'SP_KANENDO_ZANDAKA', "
                  "'SP_MB_SELECT_KANENDOZAN', 'SP_MB_SELECT_YOSAN', 'SP_MB_SELECT_YOSOKU', 'SP_MB_UPDATE_JISSEKIYOSAN', "
                  "'SP_SISANHYO_BUMON', 'SP_SISANHYO_BUMON_GROUP', 'SP_YOSAN_READ', 'SP_ZENKURI')"),
              "16");
    EXPECT_EQ(Int("SELECT COUNT(*) FROM RDB$PROCEDURES WHERE RDB$PROCEDURE_NAME = 'ONE_TIME_PROC'"), "0");
    // Only GROUPM0 moves out of the range 1400-1800, while GROUPM1 keeps 1400. The drop from 31
    // rows to 30 therefore proves that the procedure selects by GROUPM0.
    ExecCompany("UPDATE KAMOKUMST SET GROUPM0 = '1900' WHERE KCODE = '1401'");
    ExecCompany("DELETE FROM KS_SETSWK");
    ExecCompany("EXECUTE PROCEDURE SP_KS_INSSETSWK_CALL_SISETU('01')");
    EXPECT_EQ(Int("SELECT COUNT(*) FROM KS_SETSWK WHERE SCODE = '01'"), "30");
}

// Runs the read procedures on amounts small enough to check by hand. KAISINO, the rates and the
// rows build up through the test, so a section moved elsewhere would see other figures.
TEST_F(Company03, Step022BalanceAndBudgetProcedures)
{
    Run(&r6UserDbUpdate022::ExecDbUpdateStep, "0.2.2");
    // Past-year balances of cash: slot k holds 10 k, slot -32 holds 5; the
    // profit line (group 9900) is left out.
    Sz("1101", " ", " ", 0, 0);
    Sz("9999", " ", " ", 0, 0);
    Pz("9999", " ", 1, 1);
    Pz("1101", " ", -32, 5);
    for (int k = 1; k <= 16; ++k) Pz("1101", " ", k, 10 * k);
    // One start value KAISINO with the last column it still fills and the first it leaves at 0.
    // Amounts are ten times the slot number, so "80" can only come from slot 8.
    struct Case {
        int kaisino;
        const char* lastFilled;
        const char* lastAmount;
        const char* firstEmpty;   // nullptr: none left
    };
    // KAISINO 6 reaches slot 7 and KAISINO 12 reaches slot 15, so the limit is not simply KAISINO.
    // With 1 no positive slot is filled, and slot -32 with its 5 is what remains.
    for (const Case& c : {Case{6, "ZANP07", "70", "ZANP08"}, Case{7, "ZANP08", "80", "ZANP09"},
                          Case{12, "ZANP15", "150", nullptr}, Case{1, "ZANM32", "5", "ZANP01"}}) {
        ExecCompany("UPDATE ACCDEF1 SET KAISINO = " + std::to_string(c.kaisino));
        const std::string from = "SP_KANENDOZAN_YOMIKOMI(' ', ' ')";
        EXPECT_EQ(Amount(c.lastFilled, from), c.lastAmount) << c.kaisino;
        if (c.firstEmpty) {
            EXPECT_EQ(Amount(c.firstEmpty, from), "0") << c.kaisino;
        }
        EXPECT_EQ(Int("SELECT COUNT(*) FROM " + from), "1") << "group 9900 is left out";
    }
    // Whole facility: past-year slots below KAISINO itself, budgets of slots 1-15.
    ExecCompany("UPDATE ACCDEF1 SET KAISINO = 4");
    Ms("1101", " ", " ", 2, 0, 0, 500);
    // The facility is passed as '' here and as ' ' in the ZANM32 check; both must find the rows
    // stored under a blank code.
    const std::string whole = "SP_KANENDO_ZANDAKA('') WHERE KCODE = '1101'";
    EXPECT_EQ(Amount("ZANP03", whole), "30");
    EXPECT_EQ(Amount("ZANP04", whole), "0");
    EXPECT_EQ(Amount("YOSAN02", whole), "500");
    EXPECT_EQ(Amount("ZANM32", "SP_KANENDO_ZANDAKA(' ') WHERE KCODE = '1101'"), "5");

    // Allocation of the common department '00' to department '01' at 30 %.
    Department("00");
    Department("01");
    // The two rates add up to 100, so what '00' keeps and what '01' receives make up the full
    // common amount.
    Sz("6107", " ", "00", 0, 70);
    Sz("6107", " ", "01", 0, 30);
    Ms("6107", " ", "00", 1, 1005, 80, 1000);
    Ms("6107", " ", "01", 1, 200, 20, 100);
    // 1001 does not divide evenly: 300.3 and 700.7 round to 300 and 701, which still add up to
    // 1001. An even amount would not test the rounding.
    Pz("6107", "00", 1, 1001, 70);
    Pz("6107", "01", 1, 10, 30);
    Pz("6107", "00", 2, 600, 70);
    Pz("6107", "01", 2, 0, 30);
    const std::string b01 = "SP_KANENDO_BUMON_ZANDAKA(' ', '01', 1)", b00 = "SP_KANENDO_BUMON_ZANDAKA(' ', '00', 1)";
    EXPECT_EQ(Amount("YOSAN01", b01), "400");                  // 100 + 1000 x 30 %
    EXPECT_EQ(Amount("YOSAN01", b00), "700");                  // 1000 x 70 %
    // The last argument switches the allocation; with 0 the common department shows its full 1000.
    EXPECT_EQ(Amount("YOSAN01", "SP_KANENDO_BUMON_ZANDAKA(' ', '00', 0)"), "1000");
    EXPECT_EQ(Amount("ZANP01", b01), "310");                   // 10 + FLOOR(0.5 + 300.3)
    EXPECT_EQ(Amount("ZANP01", b00), "701");                   // FLOOR(0.5 + 700.7)
    // Department '01' has 0 of its own in slot 2, so this is the share alone: 600 x 30 %.
    EXPECT_EQ(Amount("ZANP02", b01), "180");
    EXPECT_EQ(Amount("ZANP03", b01), "0") << "slots from KAISINO on stay 0";

    // Trial balance of one department: turnovers with and without the common share.
    struct Tb {
        int tax, hibun;
        const char* dept;
        const char* kar01;
    };
    for (const Tb& t : {Tb{0, 1, "01", "546"},     // 220 + FLOOR(0.5 + 1085 x 30 %) = 220 + 326
                        Tb{1, 1, "01", "502"},     // 200 + FLOOR(0.5 + 301.5)
                        Tb{1, 1, "00", "704"},     // FLOOR(0.5 + 1005 x 70 %) = FLOOR(704)
                        Tb{0, 0, "00", "1085"},
                        Tb{1, 0, "01", "200"}}) {
        // HCODE = '' picks the row of the account itself, not those of its sub-accounts.
        const std::string from = "SP_SISANHYO_BUMON(" + std::to_string(t.tax) + ", " + std::to_string(t.hibun) +
                                 ", ' ', '" + t.dept + "') WHERE KCODE = '6107' AND HCODE = ''";
        EXPECT_EQ(Amount("KAR01", from), t.kar01) << t.tax << t.hibun << t.dept;
    }
    // The common department whose own rates are all 0 keeps nothing.
    ExecCompany("UPDATE KAMOKU_SZ SET HAIBUN01 = 0 WHERE KCODE = '6107' AND BCODE = '00'");
    EXPECT_EQ(Amount("KAR01 + KAS01", "SP_SISANHYO_BUMON(0, 1, ' ', '00') WHERE KCODE = '6107' AND HCODE = ''"), "0");

    // Budget screens: months from slots, the department summed when ' '.
    EXPECT_EQ(Amount("T_YOSAN1", "SP_MB_SELECT_YOSAN(' ', '') WHERE KCODE = '6107'"), "1100");
    EXPECT_EQ(ReadCompany("SELECT BCODE || '/' || BNAME || '/' || CAST(T_YOSAN1 AS INTEGER) FROM "
                          "SP_MB_SELECT_YOSAN(' ', '01') WHERE KCODE = '6107'"),
              "01/部門01/100");
    // Past-year slots 1 and 2 over both departments: 1001 + 10 + 600 + 0.
    EXPECT_EQ(Amount("T_ZAN1 + T_ZAN2", "SP_MB_SELECT_KANENDOZAN(' ', ' ', 1) WHERE KCODE = '6107'"), "1611");
    EXPECT_EQ(Int("SELECT COUNT(*) FROM SP_MB_SELECT_KANENDOZAN(' ', ' ', 0)"), "2") << "1101 and 6107, not 9999";
}

TEST_F(Company03, Step022BudgetFromLastYearAndRetainedEarnings)
{
    Run(&r6UserDbUpdate022::ExecDbUpdateStep, "0.2.2");
    // Cumulative budgets of slots 1-16 (100 a month) and last year's
    // cumulative figures (200 a month, 250 from month 5 on).
    Sz("6107", " ", " ", 0, 0);
    // Both series are cumulative. Every fourth slot closes a quarter and has no month of its own,
    // so it repeats the figure before it: the budgets run 100, 200, 300, 300, 400 and so on.
    int cum = 0, last = 0;
    for (int s = 1; s <= 16; ++s) {
        if (s % 4) cum += 100;
        Ms("6107", " ", " ", s, 0, 0, cum);
    }
    for (int s = -15; s <= -1; ++s) {
        // s + 16 is last year's slot, 1 to 15. Taking off the quarter slots already passed gives
        // the month: slot 7 is 7 - 6/4 = 6, slot 9 is 9 - 8/4 = 7. For a quarter slot the month is
        // not used.
        const int month = (s + 16) - (s + 15) / 4;
        if ((s + 16) % 4) last += month >= 5 ? 250 : 200;
        Pz("6107", " ", s, last);
    }
    // Months 4 to 6 from last year at 110 %, the others kept.
    ExecCompany("EXECUTE PROCEDURE SP_MB_UPDATE_JISSEKIYOSAN(' ', '6107', ' ', 1.1, 4, 6)");
    // Months 4 to 6 become 220, 275 and 275, added to the 300 of slot 4: 520, 795, 1070. Later
    // months keep their 100 each, but their cumulative figures all rise by 470, so the last slot
    // goes from 1200 to 1670.
    EXPECT_EQ(Rows("CAST(BYOSAN AS INTEGER)", "KAMOKU_MS WHERE KCODE = '6107' ORDER BY MNUM"),
              "100|200|300|300|520|795|1070|1070|1170|1270|1370|1370|1470|1570|1670|1670");

    // Retained earnings of a corporation: other balance-sheet balances, debits less credits.
    ExecCompany("INSERT INTO KAMOKUMST (KCODE, USERCODE, GROUPM0, GROUPM1, KNAME, BPFLG, DAC) "
                "VALUES ('3111', '3111', '3100', '3100', '繰越利益', 'B', 2)");
    // ACCDEF2 ties the name of a system account to the account code the company uses for it.
    ExecCompany("INSERT INTO ACCDEF2 (KCODE, KNAME) VALUES ('3111', '繰越利益剰余金')");
    ExecCompany("UPDATE KAMOKUMST SET DAC = 1 WHERE KCODE = '1101'");
    ExecCompany("UPDATE KAMOKUMST SET DAC = 2 WHERE KCODE = '2104'");
    Sz("1101", " ", " ", 1000, 0);
    Sz("2104", " ", " ", 300, 0);
    // The 5 is an old balance that must be replaced; had it been added, the result would be 705.
    Sz("3111", " ", " ", 5, 0);
    // Selecting from this procedure also writes: the next check finds the 700 stored in KAMOKU_SZ.
    // DAC 1 counts as debit and DAC 2 as credit, so 1000 - 300.
    EXPECT_EQ(ReadCompany("SELECT BCODE || '|' || CAST(KAISIZAN AS INTEGER) FROM SP_ZENKURI(' ', '')"), " |700");
    EXPECT_EQ(Amount("KAISIZAN", "KAMOKU_SZ WHERE KCODE = '3111'"), "700");
    // For data type 2 the procedure returns no row. The kind of data is read from ACCDEF1 here,
    // not from AccInf.
    ExecCompany("UPDATE ACCDEF1 SET DATATYPE = 2");
    EXPECT_EQ(ReadCompany("SELECT COUNT(*) FROM SP_ZENKURI(' ', '')"), "0");
}

// Steps 0.3.0 to 0.4.1 after 0.2.2, for a corporation.
TEST_F(Company03, StepsTo041ForACorporation)
{
    TDbUpdateListRec rec;
    r6UserDbUpdate030::SetDbUpdateListRec(rec);
    EXPECT_EQ(rec.BackupFlag, 0);
    r6UserDbUpdate033::SetDbUpdateListRec(rec);
    EXPECT_EQ(rec.Memo, "比較経営分析表の初期値を設定します。\r元入金の繰り入れ計算を更新します。");
    // Counted before any step runs, for the comparison after 0.3.3.
    const std::string accounts = Count("KAMOKUMST");
    Run(&r6UserDbUpdate022::ExecDbUpdateStep, "0.2.2");
    Run(&r6UserDbUpdate030::ExecDbUpdateStep, "0.3.0");
    Sz("1101", " ", " ", 0, 0);
    Pz("1101", " ", -32, 9);
    Pz("1101", " ", -3, 0);
    Run(&r6UserDbUpdate031::ExecDbUpdateStep, "0.3.1");
    // The brackets tell an empty text from a null, which would make the whole expression null.
    EXPECT_EQ(ReadCompany("SELECT '[' || WEB_HOLDER || ']' FROM ACCDEF1"), "[]");
    // The past-year marker: the largest non-zero balance outside slot -32.
    ExecCompany("UPDATE KAMOKU_PZ SET NUKIZAN = 40 WHERE KCODE = '1101' AND MNUM = -3");
    EXPECT_EQ(Amount("KAKOZAN", "KAMOKU_SZ WHERE KCODE = '1101'"), "40");
    // This is the check that proves slot -32 is left out: with the other balance back at 0, its 9
    // would otherwise become the marker.
    ExecCompany("UPDATE KAMOKU_PZ SET NUKIZAN = 0 WHERE KCODE = '1101' AND MNUM = -3");
    EXPECT_EQ(Amount("KAKOZAN", "KAMOKU_SZ WHERE KCODE = '1101'"), "0");
    // Group balances summed over the departments of the group, slots below 16.
    Department("01");
    Department("02");
    ExecCompany("INSERT INTO GROUPLIST (GCODE, BCODE) VALUES ('G1', '01')");
    ExecCompany("INSERT INTO GROUPLIST (GCODE, BCODE) VALUES ('G1', '02')");
    Sz("6107", " ", "01", 0, 0);
    Sz("6107", " ", "02", 0, 0);
    Pz("6107", "01", 15, 30);
    Pz("6107", "02", 15, 12);
    // Slot 16 holds 99, which must not enter the 42 = 30 + 12 of slot 15.
    Pz("6107", "02", 16, 99);
    EXPECT_EQ(Amount("ZANP15", "SP_KANENDO_BUMON_GROUPZANDAKA(' ', 'G1')"), "42");

    Run(&r6UserDbUpdate032::ExecDbUpdateStep, "0.3.2");
    Run(&r6UserDbUpdate033::ExecDbUpdateStep, "0.3.3");
    EXPECT_EQ(Count("TESVORA_HIKAKU"), "35");
    EXPECT_EQ(Count("TESVORA_HIKAKU_COL"), "8");
    EXPECT_EQ(Rows("NUM || MEISHOU", "TESVORA_HIKAKU_COL WHERE REC IN (1, 8) ORDER BY REC"), "1過去3ヶ月|8２期平均");
    // Read the tail of the expected text as 1.0500, 1, 0.9500, 0, 4100, 7200. The fields are
    // joined without separators, so a shifted value shows as a mismatch.
    EXPECT_EQ(ReadCompany("SELECT MEISHOU||TANIMEI||BADRATE||BADKIND||GOODRATE||GOODKIND||GROUPA1||GROUPB2 FROM "
                          "TESVORA_HIKAKU WHERE REC = 23"),
              "売上高対支払利息比率％1.050010.9500041007200");
    EXPECT_EQ(ReadCompany("SELECT BUNRUI||MEISHOU||BADKIND||GOODKIND||'['||GROUPA1||GROUPB1||']' FROM TESVORA_HIKAKU "
                          "WHERE REC = 27"),
              "4従業員延人数10[]");
    // Splits into 0, 1, 1130, 1130, 4100, 4110; the two literals form one string.
    EXPECT_EQ(ReadCompany("SELECT BADKIND||GOODKIND||GROUPA1||GROUPA2||GROUPB1||GROUPB2 FROM TESVORA_HIKAKU WHERE REC = 13"),
              "01113011304100" "4110");
    const std::string thresholds = "TESVORA_BADRATE||','||TESVORA_BADKIND||','||TESVORA_GOODRATE||','||TESVORA_GOODKIND";
    EXPECT_EQ(ReadCompany("SELECT " + thresholds + " FROM KAMOKUMST WHERE KCODE = '9999'"), "0.0000,0,0.0000,0");
    // Cash has the low rate as bad and the high rate as good; the expense account 6212 below has
    // them the other way round. Kind 1 goes with 1.05 and kind 0 with 0.95 in both.
    EXPECT_EQ(ReadCompany("SELECT KKANA||':'||" + thresholds + " FROM KAMOKUMST WHERE KCODE = '1101'"),
              "genki:0.9500,0,1.0500,1");
    EXPECT_EQ(ReadCompany("SELECT '['||KKANA||']'||" + thresholds + " FROM KAMOKUMST WHERE KCODE = '6212'"),
              "[]1.0500,1,0.9500,0");
    EXPECT_EQ(Count("KAMOKUMST"), accounts) << "codes of the set that the company lacks add nothing";

    Run(&r6UserDbUpdate034::ExecDbUpdateStep, "0.3.4");
    // An unknown name still gives one row, with an empty code, so a caller cannot tell it by the
    // absence of a row.
    EXPECT_EQ(ReadCompany("SELECT COUNT(*) || '[' || MAX(CODE) || ']' FROM SYSKMKCODEINF('存在しない科目')"), "1[]");
    ExecCompany("INSERT INTO ACCDEF2 (KCODE, KNAME) VALUES ('2104', '未払金')");
    ExecCompany("INSERT INTO ACCDEF2 (KCODE, KNAME) VALUES ('1306', '未払金')");
    // Two accounts under one name also give a single row, here with 1306, the lower code. The
    // leading 1 is the row count.
    EXPECT_EQ(ReadCompany("SELECT COUNT(*) || MAX(CODE) FROM SYSKMKCODEINF('未払金')"), "11306");
    EXPECT_EQ(Rows("KCODE || GROUPM2", "KAMOKUMST WHERE KCODE IN ('1101', '1141', '1142') ORDER BY KCODE"),
              "1101|11411130|11421130");
    for (const char* table : {"EXTERA4", "EXTERA3"})
        EXPECT_EQ(Rows("REC || ':' || KGROUP || ':' || SUBREC", std::string(table) + " WHERE REC BETWEEN 6 AND 13 ORDER BY REC"),
                  "6:1100:6|7:1130:1|8:1130:2|9:1130:3|10:1130:4|11:1130:5|12:1130:6|13:1100:13")
            << table;

    Run(&r6UserDbUpdate040::ExecDbUpdateStep, "0.4.0");
    // REC 20 lies outside the twelve standard items, so it would survive unless the step clears
    // the table before filling it.
    ExecCompany("INSERT INTO KANSA_ITEM (REC, JUNJO, TEXT) VALUES (20, 20, '旧')");
    Run(&r6UserDbUpdate041::ExecDbUpdateStep, "0.4.1");
    EXPECT_EQ(Rows("REC", "KANSA_ITEM ORDER BY REC"), "1|2|3|4|5|6|7|8|9|10|11|12");
    EXPECT_EQ(Rows("MOT_KCODE", "KANSA_ITEM WHERE MOT_KCODE IS NOT NULL ORDER BY REC"), "1306|1101|6206|6212");
    // After the text come 3, 0, the account 1102, 0 and 0.
    EXPECT_EQ(ReadCompany("SELECT TEXT||CHOUBO||KENSAKU||TOZ_KCODE||PRINT||CHECKMARK FROM KANSA_ITEM WHERE REC = 3"),
              "当座残高調整表の作成30110200");
    EXPECT_EQ(ReadCompany("SELECT NOTE FROM KANSA_ITEM WHERE REC = 10"),
              "修繕費の中に資本的支出（維持管理・原状回復費用）が含まれているかどうかを確認しました。");
}

// The opening-balance lists of 0.2.2, then 0.3.0 to 0.4.1 for an individual
// of the general account system: the capital carry, the general set and the
// second ledger-account column of the audit items.
TEST_F(Company03, OpeningBalanceListsAndAnIndividualTo041)
{
    Run(&r6UserDbUpdate022::ExecDbUpdateStep, "0.2.2");
    Department("00");
    Department("01");
    ExecCompany("INSERT INTO HOJOMST (KCODE, HCODE, HNAME) VALUES ('1102', '01', '甲銀行')");
    ExecCompany("INSERT INTO ACCDEF2 (KCODE, KNAME) VALUES ('9999', '諸口')");
    // The accounts differ on purpose: 1101 is fully split into 40 and 60, 1102 has a balance on
    // its sub-account only, and 1141 has no department rows.
    Sz("1101", " ", " ", 100, 0);
    Sz("1101", " ", "00", 40, 0);
    Sz("1101", " ", "01", 60, 0);
    Sz("1102", " ", " ", 0, 0);
    Sz("1102", " ", "00", 0, 0);
    Sz("1102", "01", "00", 5, 0);
    Sz("1141", " ", " ", 70, 0);
    Sz("9999", " ", " ", 1, 0);
    // Department '00': 1101 with one row there, and the sub-account.
    EXPECT_EQ(Int("SELECT RECCOUNT FROM SP_BUMONKAISIZAN_COUNT(' ')"), "2");
    // BUMGOUKEI is the sum over the departments, so 1101 shows 40 + 60 = 100 under both. HCNT
    // counts the rows of the account in that department: two for 1102, the account and its
    // sub-account.
    EXPECT_EQ(Rows("BCODE || KCODE || '/' || TRIM(HCODE) || '/' || HCNT || '/' || CAST(BUMGOUKEI AS INTEGER)",
                   "SP_BUMONKAISIZAN_LIST(' ')"),
              "001101//1/100|001102//2/0|001102/01/0/5|011101//1/100");
    // For entry: the sub-account and the account kept without departments, not the clearing account.
    EXPECT_EQ(Rows("KCODE || '/' || TRIM(HCODE) || '/' || CAST(KAISIZAN AS INTEGER) || '/' || CAST(BUMONZAN AS INTEGER)",
                   "SP_KAISIZAN_LIST(' ', '')"),
              "1102/01/5/0|1141//70/0");
    EXPECT_EQ(Int("SELECT RECCOUNT FROM SP_KAISIZAN_COUNT(' ', '')"), "2");

    // An individual: capital 3101, drawings 1306, contributions 2104.
    AccInf.DATATYPE = 2;
    AccInf.CODETYPE = 1;
    ExecCompany("UPDATE ACCDEF1 SET DATATYPE = 2");
    // Clears the rows of the first half, so that the capital carry adds up just the four balances
    // entered below.
    ExecCompany("DELETE FROM KAMOKU_SZ");
    ExecCompany("INSERT INTO KAMOKUMST (KCODE, USERCODE, GROUPM0, GROUPM1, KNAME, BPFLG, DAC) "
                "VALUES ('3101', '3101', '3100', '3100', '元入金', 'B', 2)");
    for (const char* row : {"('3101', '元入金')", "('1306', '事業主貸')", "('2104', '事業主借')"})
        ExecCompany(std::string("INSERT INTO ACCDEF2 (KCODE, KNAME) VALUES ") + row);
    ExecCompany("UPDATE KAMOKUMST SET DAC = 1 WHERE KCODE IN ('1101', '1306')");
    ExecCompany("UPDATE KAMOKUMST SET DAC = 2 WHERE KCODE = '2104'");
    Sz("1101", " ", " ", 1000, 0);
    Sz("3101", " ", " ", 300, 0);
    Sz("1306", " ", " ", 200, 0);
    Sz("2104", " ", " ", 150, 0);
    // The ASSERT stands in the test body here, so a failed step ends the test. The steps run as
    // far as 0.3.3, which updates the capital calculation, before that procedure is called.
    for (StepFn step : {&r6UserDbUpdate030::ExecDbUpdateStep, &r6UserDbUpdate031::ExecDbUpdateStep,
                        &r6UserDbUpdate032::ExecDbUpdateStep, &r6UserDbUpdate033::ExecDbUpdateStep})
        ASSERT_EQ(step(), kDbUpdateDone) << LogText("ErrDataup.txt");
    // 300 + (1200 - 450) + 150 - 200: the assets less the liabilities.
    EXPECT_EQ(ReadCompany("SELECT BCODE || '|' || CAST(MOTOIREZAN AS INTEGER) || '|' || CAST(KIMATU_MOTOIREZAN AS INTEGER) "
                          "|| '|' || CAST(KIMATU_JIGYOKASIZAN AS INTEGER) || '|' || CAST(KIMATU_JIGYOKARIZAN AS INTEGER) "
                          "|| '|' || CAST(KIMATU_KARIZAN AS INTEGER) || '|' || CAST(KIMATU_KASIZAN AS INTEGER) "
                          "FROM SP_MOTOIREKIN_KURIIRE(' ')"),
              " |1000|300|200|150|1200|450");
    // The select has also posted the result: drawings and contributions are back at 0, and the
    // capital of 1000 equals the remaining asset.
    EXPECT_EQ(Rows("KCODE || ':' || CAST(KAISIZAN AS INTEGER)", "KAMOKU_SZ ORDER BY KCODE"),
              "1101:1000|1306:0|2104:0|3101:1000");
    const std::string thresholds = "TESVORA_BADRATE||','||TESVORA_BADKIND||','||TESVORA_GOODRATE||','||TESVORA_GOODKIND";
    EXPECT_EQ(ReadCompany("SELECT " + thresholds + " FROM KAMOKUMST WHERE KCODE = '6107'"), "1.0500,1,0.9500,0");
    // An account outside the set keeps null thresholds, unlike 9999, which is set to zeros. One
    // null makes the joined text null, which COALESCE turns into a word.
    EXPECT_EQ(ReadCompany("SELECT COALESCE(" + thresholds + ", 'null') FROM KAMOKUMST WHERE KCODE = '8101'"), "null")
        << "not in the general set";
    for (StepFn step : {&r6UserDbUpdate034::ExecDbUpdateStep, &r6UserDbUpdate040::ExecDbUpdateStep,
                        &r6UserDbUpdate041::ExecDbUpdateStep})
        ASSERT_EQ(step(), kDbUpdateDone) << LogText("ErrDataup.txt");
    EXPECT_EQ(Version(), "0.4.1");
    EXPECT_EQ(Rows("MOT_KCODE", "KANSA_ITEM WHERE MOT_KCODE IS NOT NULL ORDER BY REC"), "2104|1101|6109|6107");
}

// Checks the generated update lines without a database. The set depends on data type and code
// type, and some combinations have none.
TEST(CompanyThresholds, SetsByKindOfData)
{
    // accounts is the number of lines expected; 0 goes with empty codes, which are never looked
    // up.
    struct Case {
        int dataType, codeType;
        std::size_t accounts;
        const char* lowerIsBetter;   // a code with 1.05 / 1 / 0.95 / 0, or ""
        const char* higherIsBetter;
    };
    for (const Case& c : {Case{1, 3, 250, "8201", "3111"}, Case{2, 1, 222, "6226", "1101"},
                          Case{3, 1, 222, "6226", "7101"}, Case{2, 2, 162, "7202", "4115"}, Case{3, 2, 162, "7202", "4115"},
                          Case{2, 3, 0, "", ""}, Case{2, 4, 0, "", ""}, Case{3, 4, 0, "", ""}}) {
        const auto lines = r6UserDbUpdate033::ThresholdUpdates(c.dataType, c.codeType);
        EXPECT_EQ(lines.size(), c.accounts) << c.dataType << "/" << c.codeType;
        if (!c.accounts) continue;
        std::set<std::string> codes;
        // A line ends in the code followed by a quote and a semicolon, so the four characters
        // starting six from the end are the code. A change to the end of the statement breaks
        // this.
        for (const auto& l : lines) codes.insert(l.substr(l.size() - 6, 4));
        EXPECT_EQ(codes.size(), c.accounts) << "one update per account";
        // Returns an empty text when no line matches, so the searches below then fail and a
        // missing account is reported.
        auto line = [&](const std::string& code) {
            for (const auto& l : lines)
                if (l.find("WHERE KCODE = '" + code + "';") != std::string::npos) return l;
            return std::string();
        };
        EXPECT_NE(line(c.lowerIsBetter).find("TESVORA_BADRATE = 1.05, TESVORA_BADKIND = 1, TESVORA_GOODRATE = 0.95, "
                                             "TESVORA_GOODKIND = 0"),
                  std::string::npos)
            << c.lowerIsBetter;
        EXPECT_NE(line(c.higherIsBetter).find("TESVORA_BADRATE = 0.95, TESVORA_BADKIND = 0, TESVORA_GOODRATE = 1.05, "
                                              "TESVORA_GOODKIND = 1"),
                  std::string::npos)
            << c.higherIsBetter;
        EXPECT_NE(line("9999").find("TESVORA_BADRATE = 0, TESVORA_BADKIND = 0, TESVORA_GOODRATE = 0, TESVORA_GOODKIND = 0"),
                  std::string::npos);
        // Account 1142 has a different reading in the set for code type 2, so its KKANA shows
        // which set was chosen.
        EXPECT_EQ(line("1142").find(c.codeType == 2 && c.dataType != 1 ? "KKANA = 'misyu'" : "KKANA = 'urika'") !=
                      std::string::npos,
                  true);
    }
    // The corporation set has no 6226, the general set no 6200 and no 8xxx.
    const auto corp = r6UserDbUpdate033::ThresholdUpdates(1, 1), general = r6UserDbUpdate033::ThresholdUpdates(2, 1);
    // The closing quote and semicolon tie the match to the account code at the end of the line,
    // not to a quoted reading in the middle.
    auto has = [](const std::vector<std::string>& lines, const std::string& code) {
        for (const auto& l : lines)
            if (l.find("'" + code + "';") != std::string::npos) return true;
        return false;
    };
    EXPECT_TRUE(has(corp, "6200"));
    EXPECT_FALSE(has(corp, "6226"));
    EXPECT_FALSE(has(general, "6200"));
    EXPECT_FALSE(has(general, "8101"));
    EXPECT_TRUE(has(general, "6226"));
}

// BuildStep reads the global AccInf when it is called, so setting DATATYPE is enough and no
// database is needed. Types 2 and 3 must give the same accounts.
TEST(CompanyAuditItems, LedgerAccountsFollowTheKindOfData)
{
    for (int dataType : {1, 2, 3}) {
        AccInf.DATATYPE = dataType;
        const auto sql = r6UserDbUpdate041::BuildStep().InlineSql;
        // The delete, twelve inserts and the commit. The fixed size lets sql[n] stand for item n
        // and guards the indexing that follows.
        ASSERT_EQ(sql.size(), 14u);
        EXPECT_EQ(sql[0], "DELETE FROM KANSA_ITEM;");
        EXPECT_NE(sql[8].find("VALUES (8, 8, '経過勘定の確認', "), std::string::npos);
        EXPECT_NE(sql[8].find(dataType == 1 ? "'1306'" : "'2104'"), std::string::npos) << dataType;
        EXPECT_NE(sql[10].find(dataType == 1 ? "'6206'" : "'6109'"), std::string::npos) << dataType;
        EXPECT_EQ(sql[13], "COMMIT;");
    }
}

}  // namespace
