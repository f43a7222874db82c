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
#include "tests/support/made_once.h"
#include "tests/support/test_support.h"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

using StepFn = int (*)();

const std::vector<StepFn> kTo105 = {
    &r6UserDbUpdate011::ExecDbUpdateStep, &r6UserDbUpdate012::ExecDbUpdateStep, &r6UserDbUpdate013::ExecDbUpdateStep,
    &r6UserDbUpdate014::ExecDbUpdateStep, &r6UserDbUpdate015::ExecDbUpdateStep, &r6UserDbUpdate020::ExecDbUpdateStep,
    &r6UserDbUpdate021::ExecDbUpdateStep, &r6UserDbUpdate022::ExecDbUpdateStep, &r6UserDbUpdate030::ExecDbUpdateStep,
    &r6UserDbUpdate031::ExecDbUpdateStep, &r6UserDbUpdate032::ExecDbUpdateStep, &r6UserDbUpdate033::ExecDbUpdateStep,
    &r6UserDbUpdate034::ExecDbUpdateStep, &r6UserDbUpdate040::ExecDbUpdateStep, &r6UserDbUpdate041::ExecDbUpdateStep,
    &r6UserDbUpdate100::ExecDbUpdateStep, &r6UserDbUpdate101::ExecDbUpdateStep, &r6UserDbUpdate102::ExecDbUpdateStep,
    &r6UserDbUpdate103::ExecDbUpdateStep, &r6UserDbUpdate105::ExecDbUpdateStep};

std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class Company05 : public dutest::UpdateRoot {
protected:
    void SetUp() override
    {
        UpdateRoot::SetUp();
        AccInf.DATATYPE = 1;
        AccInf.CODETYPE = 1;
        AccInf.SITEN = 0;
        hxtest::CreateCompanyDb010(CompanyDb());
        // The template follows the fixture and the sources of the steps up to 1.0.5.
        std::vector<std::string> files = {std::string(HX_SOURCE_DIR) + "/schema/fixtures/company-0.1.0/company.sql"};
        for (const auto& entry : std::filesystem::directory_iterator(std::string(HX_SOURCE_DIR) + "/dbupdate")) {
            const std::string name = entry.path().filename().string();
            if ((name.rfind("user_db_update_0", 0) == 0 || name.rfind("user_db_update_10", 0) == 0) ||
                name.rfind("company_", 0) == 0 || name.rfind("cash", 0) == 0 || name.rfind("acctotalname", 0) == 0)
                files.push_back(entry.path().string());
        }
        std::sort(files.begin(), files.end());
        const std::string made =
            hxtest::MadeOncePerBuild("company-1.0.5-" + hxtest::ContentKey(files) + ".fdb", [&](const std::string& part) {
                for (StepFn step : kTo105)
                    if (step() != kDbUpdateDone) throw std::runtime_error("step to 1.0.5 failed: " + LogText("ErrDataup.txt"));
                std::filesystem::copy_file(CompanyDb(), part);
            });
        template_ = made;
        Fresh();
        ASSERT_EQ(Version(), "1.0.5");
    }
    // The company database at 1.0.5 again.
    void Fresh() const
    {
        std::filesystem::remove(CompanyDb());
        std::filesystem::copy_file(template_, CompanyDb());
    }
    void Run(StepFn step, const char* version)
    {
        ASSERT_EQ(step(), kDbUpdateDone) << LogText("ErrDataup.txt");
        EXPECT_EQ(Version(), version);
    }
    std::string template_;
    std::string CountOf(const std::string& table) const { return Int("SELECT COUNT(*) FROM " + table); }
    std::string Rows(const std::string& what, const std::string& from) const
    {
        return ReadCompany("SELECT LIST(V, '|') FROM (SELECT " + what + " AS V FROM " + from + ")");
    }
    void Account(const std::string& k, const std::string& group) const
    {
        ExecCompany("UPDATE OR INSERT INTO KAMOKUMST (KCODE, USERCODE, GROUPM0, GROUPM1, KNAME, BPFLG, DAC) VALUES ('" +
                    k + "', '" + k + "', '" + group + "', '" + group + "', 'K" + k + "', '" +
                    (group >= "4000" ? "P" : "B") + "', 1) MATCHING (KCODE)");
    }
    // A journal entry of two rows written directly (position SITREC, history SWKNO).
    void Entry(int swkrec, int swkno, int sitrec, int delflg, const std::string& date = "2009-04-10",
               const char* scode = " ") const
    {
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
    auto at = sql.find("PROCEDURE " + name + " ");
    if (at == std::string::npos) return "<missing " + name + ">";
    const auto lineStart = sql.rfind('\n', at) + 1;
    auto commentStart = lineStart;
    while (commentStart > 1) {
        const auto prev = sql.rfind('\n', commentStart - 2) + 1;
        if (sql.compare(prev, 3, "-- ") != 0) break;
        commentStart = prev;
    }
    const auto end = sql.find("END^", at);
    std::string text = sql.substr(commentStart, lineStart - commentStart) + "CREATE " + sql.substr(at, end + 4 - at);
    return text;
}

}  // namespace

// The journal procedures of the steps are those of the schema tool's database.
TEST(Company05Text, JournalProceduresOfTheStepsAreTheSchemas)
{
    const std::string schema = ReadText(std::string(HX_SOURCE_DIR) + "/schema/company.sql");
    const std::string steps = std::string(InlineSqlPart("200/04_tesvora_journal.sql")) +
                              std::string(InlineSqlPart("204/07_cash_book.sql"));
    for (const char* name : {"SP_SIWAKE_DEL", "SIWAKE_PUT_PAIR", "SP_SIWAKE_UPD"}) {
        const std::string ours = ProcedureText(steps, name);
        EXPECT_NE(ours.find("END^"), std::string::npos) << name;
        EXPECT_EQ(ours, ProcedureText(schema, name)) << name;
    }
}

TEST_F(Company05, Step200ThresholdsTablesAndDictionaries)
{
    // Tables of the same names from an earlier attempt lose their rows.
    ExecCompany("CREATE TABLE TESVORA_YOJITUHENDOU (REC INTEGER NOT NULL PRIMARY KEY, MEISHOU VARCHAR(14))");
    ExecCompany("INSERT INTO TESVORA_YOJITUHENDOU (REC, MEISHOU) VALUES (9, '古い行')");
    ExecCompany("CREATE TABLE GAIKYOSYO_ITEM (FORMVER INTEGER, ID INTEGER)");
    ExecCompany("INSERT INTO GAIKYOSYO_ITEM VALUES (1, 1)");
    Account("4111", "4100");
    Account("1199", "1100");
    ExecCompany("UPDATE KAMOKUMST SET TESVORA_BADRATE = 0.9, TESVORA_BADKIND = 0, TESVORA_GOODRATE = 1.1, "
                "TESVORA_GOODKIND = 1 WHERE KCODE IN ('4111', '1199')");
    // A dictionary row of a department deleted while the key was not enforced.
    ExecCompany("UPDATE OR INSERT INTO BUMONMST (BCODE, BNAME) VALUES ('01', '営業')");
    ExecCompany("ALTER TABLE TEKDIC DROP CONSTRAINT TEKDIC_KAS_BCODE");
    ExecCompany("ALTER TABLE TEKDIC ADD CONSTRAINT TEKDIC_KAS_BCODE CHECK (1 = 1)");
    ExecCompany("INSERT INTO TEKDIC (TEKCODE, TEXT, KAS_BCODE) VALUES (901, '消えた部門', '77')");
    ExecCompany("INSERT INTO TEKDIC (TEKCODE, TEXT, KAS_BCODE) VALUES (902, 'ある部門', '01')");
    ExecCompany("INSERT INTO TORDIC (TEKCODE, TEXT, KAS_BCODE) VALUES (903, '取引先', '01')");
    ExecCompany("DELETE FROM CASHFMKU WHERE CF_KCODE = '9999'");
    Run(&r6UserDbUpdate200::ExecDbUpdateStep, "2.0.0");

    EXPECT_EQ(Rows("REC || ':' || MEISHOU || ':' || RATE1 || ':' || KIND1 || ':' || RATE2 || ':' || KIND2",
                   "TESVORA_YOJITUHENDOU ORDER BY REC"),
              "1:売    上:0.9500:0:1.0500:1|2:変 動 費:1.0500:1:0.9500:0|3:限界利益:0.9500:0:1.0500:1|"
              "4:固 定 費:1.0500:1:0.9500:0|5:営業利益:0.9500:0:1.0500:1");
    EXPECT_EQ(CountOf("GAIKYOSYO_ITEM"), "0");
    EXPECT_EQ(Rows("COALESCE(TESVORA_YOJITU_RATE1 || ',' || TESVORA_YOJITU_KIND1 || ',' || TESVORA_YOJITU_RATE2 || "
                   "',' || TESVORA_YOJITU_KIND2, 'NULL')",
                   "KAMOKUMST WHERE KCODE IN ('4111', '1199') ORDER BY KCODE"),
              "NULL|0.9000,0,1.1000,1");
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
    ExecCompany("INSERT INTO GAIKYOSYO_ITEM (FORMVER, ID, ITEMNO, KCODE, HCODE) VALUES (1, 1, '01', '4111', '001')");
    ExecCompany("DELETE FROM HOJOMST WHERE KCODE = '4111' AND HCODE = '001'");
    EXPECT_EQ(CountOf("GAIKYOSYO_ITEM"), "0");
    // The cash-flow rule of '9999' for a corporate general company, once.
    EXPECT_EQ(Rows("CF_REC || ':' || CF_CAL || ':' || CF_CTYPE", "CASHFMKU WHERE CM_REC = 2 AND CF_KCODE = '9999'"),
              "1:+:1");
}

TEST_F(Company05, Step200CashFlowRuleAndIndividualDefaultsByKindOfData)
{
    struct Case {
        int dataType, codeType;
        bool hasRule;
        const char* rules;      // CASHFMKU rows of '9999' after the step
        const char* defaults;   // GSKEIJYO, SYOKYAKU1_KCODE of the ACCGROUP 2 rows
    };
    for (const Case& c : {Case{1, 1, true, "1", "1:6204"}, Case{1, 1, false, "1", "1:6204"},
                          Case{1, 2, false, "0", "1:6204"}, Case{2, 1, false, "0", "0:6202"}}) {
        SCOPED_TRACE(std::to_string(c.dataType) + "/" + std::to_string(c.codeType) + (c.hasRule ? " with" : ""));
        Fresh();
        AccInf.DATATYPE = c.dataType;
        AccInf.CODETYPE = c.codeType;
        ExecCompany("UPDATE ACCDEF1 SET DATATYPE = " + std::to_string(c.dataType) +
                    ", CODETYPE = " + std::to_string(c.codeType));
        ExecCompany("DELETE FROM CASHFMKU WHERE CF_KCODE = '9999'");
        Account("6202", "6200");
        if (c.hasRule) ExecCompany("INSERT INTO CASHFMKU (CF_REC, CM_REC, CF_KCODE) VALUES (7, 2, '9999')");
        ExecCompany("UPDATE KS_SETSWK_INIT SET GSKEIJYO = 1, SYOKYAKU1_KCODE = '6204' WHERE ACCGROUP = 2 AND "
                    "SYOKYAKU1_KCODE IS NOT NULL");
        Run(&r6UserDbUpdate200::ExecDbUpdateStep, "2.0.0");
        EXPECT_EQ(CountOf("CASHFMKU WHERE CM_REC = 2 AND CF_KCODE = '9999'"), c.rules);
        EXPECT_EQ(Rows("DISTINCT GSKEIJYO || ':' || SYOKYAKU1_KCODE",
                       "KS_SETSWK_INIT WHERE ACCGROUP = 2 AND SYOKYAKU1_KCODE IS NOT NULL"),
                  c.defaults);
    }
}

TEST_F(Company05, Step200ProceduresMonitorBudgetsIndexAndCarryForward)
{
    Run(&r6UserDbUpdate200::ExecDbUpdateStep, "2.0.0");
    struct Slot {
        int month, slot;
    };
    for (const Slot& c : {Slot{3, 4}, Slot{12, 16}, Slot{0, 0}, Slot{1, 1}, Slot{6, 8}, Slot{7, 9}, Slot{13, 13}})
        EXPECT_EQ(Int("SELECT TNUM FROM SP_CONVERT_12TO16(" + std::to_string(c.month) + ")"), std::to_string(c.slot))
            << c.month;

    // Twelve months of 100 as running totals, the quarter closings repeating
    // the quarter's last month; a year given as running totals is kept.
    Account("6111", "6100");
    ExecCompany("EXECUTE PROCEDURE SP_UPDATE_YOSAN(1, 1, '', '6111', ' ', '', "
                "100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100)");
    EXPECT_EQ(Rows("CAST(RYOSAN AS INTEGER)", "KAMOKU_MS WHERE KCODE = '6111' ORDER BY MNUM"),
              "100|200|300|300|400|500|600|600|700|800|900|900|1000|1100|1200|1200");
    EXPECT_EQ(Rows("MNUM", "KAMOKU_MS WHERE KCODE = '6111' AND BYOSAN <> 0"), "");
    ExecCompany("EXECUTE PROCEDURE SP_UPDATE_YOSAN(0, 0, ' ', '6111', ' ', ' ', 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12)");
    EXPECT_EQ(Rows("CAST(BYOSAN AS INTEGER)", "KAMOKU_MS WHERE KCODE = '6111' ORDER BY MNUM"),
              "1|2|3|3|4|5|6|6|7|8|9|9|10|11|12|12");
    ExecCompany("INSERT INTO KAMOKU_SZ (SCODE, KCODE, HCODE, BCODE) VALUES (' ', '6111', ' ', ' ')");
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
    EXPECT_EQ(Int("SELECT MIN(SWKREC) FROM SP_MONITOR_LISTUP('03', 0, 0, -1, 0, 0, 0, 0)"), "6");
    EXPECT_EQ(Rows("RECORDCNT || ':' || SWKREC", "SP_MONITOR_LISTUP('03', 10, 10, -1, 0, 0, 0, 3)"), "1:10|2:9|3:8");
    EXPECT_EQ(Rows("RECORDCNT || ':' || SWKREC", "SP_MONITOR_LISTDOWN('03', 53, 53, -1, 0, 0, 0, 0)"),
              "1:53|2:54|3:55");
    EXPECT_EQ(Rows("SWKREC", "SP_MONITOR_LISTUP_ENTRYORDER('03', 3, 0, -1, 0, 0, 0, 0)"), "3|2|1");
    EXPECT_EQ(Rows("SWKREC", "SP_MONITOR_LISTDOWN_ENTRYORDER('03', 54, 0, -1, 0, 0, 1, 0)"), "55");

    // A new facility's business-partner index.
    ExecCompany("INSERT INTO SISETUMST (SCODE, SNAME) VALUES ('05', '新施設')");
    EXPECT_EQ(Rows("TEXT", "TORDICTI WHERE SCODE = '05' ORDER BY SORTCODE"),
              "あ|か|さ|た|な|は|ま|や|ら|わ|い|き|し|ち|に|ひ|み|　|り|　|う|く|す|つ|ぬ|ふ|む|ゆ|る|　|"
              "え|け|せ|て|ね|へ|め|　|れ|　|お|こ|そ|と|の|ほ|も|よ|ろ|　");

    // The carry-forward: balance-sheet rows take the year's movements, the
    // profit-and-loss rows 0; every row of an existing account is counted.
    Account("1111", "1100");
    ExecCompany("UPDATE KAMOKU_SZ SET KAISIZAN = 0");
    ExecCompany("INSERT INTO KAMOKU_SZ (SCODE, KCODE, HCODE, BCODE, KAISIZAN) VALUES (' ', '1111', ' ', ' ', 500)");
    ExecCompany("UPDATE KAMOKU_SZ SET KAISIZAN = 70 WHERE SCODE = ' ' AND KCODE = '6111'");
    ExecCompany("INSERT INTO KAMOKU_MS (SCODE, KCODE, HCODE, BCODE, MNUM, KAR_NUK, KAR_TAX, KAS_NUK) "
                "VALUES (' ', '1111', ' ', ' ', 3, 200, 20, 50)");
    ExecCompany("INSERT INTO KAMOKU_MS (SCODE, KCODE, HCODE, BCODE, MNUM, KAR_NUK) VALUES (' ', '1111', ' ', ' ', 17, 999)");
    EXPECT_EQ(Rows("CAST(KAR03 AS INTEGER) || ',' || CAST(KAS03 AS INTEGER) || ',' || CAST(KAISIZAN AS INTEGER) || ',' || "
                   "CAST(KAR17 AS INTEGER)",
                   "SP_KURIKOSIZANDAKA(0, ' ') WHERE KCODE = '1111'"),
              "220,50,500,0");
    EXPECT_EQ(Rows("CAST(KAR03 AS INTEGER)", "SP_KURIKOSIBUMONZANDAKA(1, ' ') WHERE KCODE = '1111'"), "200");
    const std::string rows = Int("SELECT COUNT(*) FROM KAMOKU_SZ Z WHERE EXISTS (SELECT 1 FROM KAMOKUMST K WHERE "
                                 "K.KCODE = Z.KCODE)");
    EXPECT_EQ(Int("SELECT BCOUNT + PCOUNT FROM SP_SETHOJOKAISIZAN(0)"), rows);
    EXPECT_EQ(Int("SELECT KAISIZAN FROM KAMOKU_SZ WHERE SCODE = ' ' AND KCODE = '1111'"), "670");
    EXPECT_EQ(Int("SELECT KAISIZAN FROM KAMOKU_SZ WHERE SCODE = ' ' AND KCODE = '6111'"), "0");
}
