// Company steps 1.0.0 to 1.0.5 on embedded copies of a 0.4.1 database (the
// 0.1.0 fixture taken through steps 0.1.1 to 0.4.1 once per build, as a
// corporation): the opening-balance trigger by kind of data, the past-year
// writer and procedures, the balance repair before the script and its
// failure, the journal re-totalling, the head-and-branch clear, the tax
// amounts and the renamable totals.
#include "dbupdate_fixture.h"

#include "db/common/accrecord.h"
#include "db/data_module.h"
#include "dbupdate/company_step_sql.h"
#include "platform/datetime.h"
#include "tests/dbupdate/company_templates.h"

#include <filesystem>

namespace {

using StepFn = int (*)();

// Fixture for the company steps. SetUp gives a case a corporation's database at 0.4.1 and AccInf
// globals to match. The step builders take the kind of data and the branch setting from AccInf,
// while the trigger of step 1.0.0 goes by ACCDEF1 in the database. A case that changes the kind of
// data therefore has to change the side its subject reads.
class Company04 : public dutest::UpdateRoot {
protected:
    void SetUp() override
    {
        UpdateRoot::SetUp();
        AccInf.DATATYPE = 1;
        AccInf.CODETYPE = 1;
        AccInf.SITEN = 0;
        dutest::CopyCompanyAtStep("0.4.1", CompanyDb());
        // A fatal failure in SetUp keeps the test body from running, so no case goes on with a
        // database at the wrong step.
        ASSERT_EQ(Version(), "0.4.1");
    }
    // The database after the steps up to version, for the cases about the
    // step after it.
    void FreshAt(const std::string& version)
    {
        // Replaces the copy SetUp made, so rows a test wrote before this call are gone and the
        // call belongs at its start. A failed ASSERT here returns from this helper only; the test
        // body continues with the failure recorded.
        dutest::CopyCompanyAtStep(version, CompanyDb());
        ASSERT_EQ(Version(), version);
    }
    // Runs one step and compares the version it leaves. The return code is checked first because a
    // failed step makes the version comparison pointless; the step's error log is added to the
    // message to show which statement failed.
    void Run(StepFn step, const char* version)
    {
        ASSERT_EQ(step(), kDbUpdateDone) << LogText("ErrDataup.txt");
        EXPECT_EQ(Version(), version);
    }
    std::string CountOf(const std::string& table) const { return Int("SELECT COUNT(*) FROM " + table); }
    // Packs one expression over several rows into a single string, in the order the inner query
    // gives, so a whole result compares as one literal such as "2:100|3:110". LIST skips NULL and
    // a concatenation with a NULL part is NULL, so a row with one NULL column drops out of the
    // text unless the expression uses COALESCE.
    std::string Rows(const std::string& what, const std::string& from) const
    {
        return ReadCompany("SELECT LIST(V, '|') FROM (SELECT " + what + " AS V FROM " + from + ")");
    }
    // The cast removes the decimals so that expected values can be written as whole numbers. It
    // rounds: a balance of 123.4567 reads as "123", so a check of exact decimals has to read the
    // column directly.
    std::string Amount(const std::string& expr, const std::string& from) const
    {
        return ReadCompany("SELECT CAST(" + expr + " AS INTEGER) FROM " + from);
    }
    // A plain INSERT of an opening balance for the blank facility and blank sub-account. A case
    // that may already have the row must delete it first, as the key would be there twice.
    void Sz(const std::string& k, const std::string& b, int kaisizan) const
    {
        ExecCompany("INSERT INTO KAMOKU_SZ (SCODE, KCODE, HCODE, BCODE, KAISIZAN) VALUES (' ', '" + k + "', ' ', '" + b +
                    "', " + std::to_string(kaisizan) + ")");
    }
    // Writes the same amount to the balance without tax and the balance with tax, so both columns
    // start equal and a later change to NUKIZAN stands out against a known figure.
    void Pz(const std::string& k, int mnum, int nuk) const
    {
        ExecCompany("INSERT INTO KAMOKU_PZ (SCODE, KCODE, HCODE, BCODE, MNUM, NUKIZAN, KOMIZAN) VALUES (' ', '" + k +
                    "', ' ', ' ', " + std::to_string(mnum) + ", " + std::to_string(nuk) + ", " + std::to_string(nuk) +
                    ")");
    }
    // Filters by account and slot alone, not by facility, sub-account or department. The answer is
    // unambiguous only while the account has one row in that slot.
    std::string PzAt(const std::string& k, int mnum) const
    {
        return Amount("NUKIZAN", "KAMOKU_PZ WHERE KCODE = '" + k + "' AND MNUM = " + std::to_string(mnum));
    }
    void Account(const std::string& k, const std::string& group, const char* bpflg, int dac) const
    {
        ExecCompany("INSERT INTO KAMOKUMST (KCODE, USERCODE, GROUPM0, GROUPM1, KNAME, BPFLG, DAC) VALUES ('" + k +
                    "', '" + k + "', '" + group + "', '" + group + "', 'K" + k + "', '" + bpflg + "', " +
                    std::to_string(dac) + ")");
    }
};

// The trigger copies a changed opening balance into the past-year slot of the month before the
// data starts. Twelve months and four quarter closings make 16 slots, with the closing after the
// quarter's last month: a start in month 4 means slot 4, month 7 means slot 8 and month 1 means
// slot 0.
TEST_F(Company04, Step100TriggerKeepsTheSlotBeforeTheStart)
{
    Run(&r6UserDbUpdate100::ExecDbUpdateStep, "1.0.0");
    EXPECT_EQ(ReadCompany("SELECT MEISHOU FROM TESVORA_HIKAKU WHERE REC = 31"), "一人当たり人件費");
    // A corporation starting in month 4: slot 4, but not for retained earnings.
    Account("3111", "3100", "B", 2);
    ExecCompany("INSERT INTO ACCDEF2 (KCODE, KNAME) VALUES ('3111', '繰越利益剰余金')");
    // The trigger looks at ACCDEF1 when it fires, so changing this row redirects the next balance
    // UPDATE without running the step again.
    ExecCompany("UPDATE ACCDEF1 SET KAISINO = 4, DATATYPE = 1");
    for (const char* k : {"1101", "3111"}) {
        Sz(k, " ", 0);
        Pz(k, 4, 7);
        // Slot 3 gets the same 7 as slot 4. After the update it must still be 7, which shows that
        // the quarter's closing slot was written and not the month's own slot beside it.
        Pz(k, 3, 7);
    }
    ExecCompany("UPDATE KAMOKU_SZ SET KAISIZAN = 500 WHERE KCODE IN ('1101', '3111')");
    EXPECT_EQ(PzAt("1101", 4), "500");
    EXPECT_EQ(PzAt("1101", 3), "7");
    EXPECT_EQ(PzAt("3111", 4), "7");
    // An individual starting in month 1: slot 0, the owner's accounts left alone,
    // unless a carry-forward form is open and the start is later.
    ExecCompany("UPDATE ACCDEF1 SET KAISINO = 1, DATATYPE = 2");
    ExecCompany("INSERT INTO ACCDEF2 (KCODE, KNAME) VALUES ('1306', '事業主貸')");
    for (const char* k : {"1101", "1306"}) {
        // Sz is a plain INSERT, so the opening row left by the corporation part has to go before
        // the account can be set up again.
        ExecCompany(std::string("DELETE FROM KAMOKU_SZ WHERE KCODE = '") + k + "'");
        Sz(k, " ", 0);
        Pz(k, 0, 1);
    }
    ExecCompany("UPDATE KAMOKU_SZ SET KAISIZAN = 60 WHERE KCODE IN ('1101', '1306')");
    EXPECT_EQ(PzAt("1101", 0), "60");
    EXPECT_EQ(PzAt("1306", 0), "1");
    ExecCompany("UPDATE ACCDEF1 SET KAISINO = 7");
    // With a start in month 7 the month before is June, whose closing slot is 8. The row is set to
    // 1 so that the 61 written next is recognisable.
    Pz("1306", 8, 1);
    ExecCompany("UPDATE KAMOKU_SZ SET KAISIZAN = 61 WHERE KCODE = '1306'");
    EXPECT_EQ(PzAt("1306", 8), "61") << "no carry-forward open, mid-year start: every account";
    ExecCompany("INSERT INTO OPINF (OPCODE, JOBNAME) VALUES (1, '繰越残高調整')");
    // A different amount from the last one, so a slot still at 61 proves that the trigger passed
    // over the owner's account this time.
    ExecCompany("UPDATE KAMOKU_SZ SET KAISIZAN = 62 WHERE KCODE = '1306'");
    EXPECT_EQ(PzAt("1306", 8), "61");
    // A medical corporation never writes.
    ExecCompany("UPDATE ACCDEF1 SET DATATYPE = 3");
    Pz("1101", 8, 1);
    ExecCompany("UPDATE KAMOKU_SZ SET KAISIZAN = 63 WHERE KCODE = '1101'");
    EXPECT_EQ(PzAt("1101", 8), "1");
}

TEST_F(Company04, Step101PastYearWriterAndProcedures)
{
    // A job row put in before the steps, so that the count of 0 after step 1.0.1 shows the table
    // was emptied and was not simply empty to begin with.
    ExecCompany("INSERT INTO OPINF (OPCODE, JOBNAME) VALUES (1, '仕訳入力')");
    Run(&r6UserDbUpdate100::ExecDbUpdateStep, "1.0.0");
    Run(&r6UserDbUpdate101::ExecDbUpdateStep, "1.0.1");
    EXPECT_EQ(CountOf("OPINF"), "0");
    EXPECT_EQ(Rows("REC || ':' || GROUPA1 || GROUPA2 || GROUPB1 || GROUPB2",
                   "TESVORA_HIKAKU WHERE REC IN (1, 2, 13, 26, 28, 35) ORDER BY REC"),
              "1:41005820|2:41006100|13:41004110|26:|28:5100530055105530|35:14001410");
    // Movements from slot 3 on: the balance of slot 2 carried for a balance-sheet account.
    Sz("1101", " ", 0);
    Pz("1101", 2, 100);
    std::string values;
    // Sixteen movements, 10 in the first, 5 in the second and 0 in the rest. A running total then
    // stops changing after two slots, and the last slot written shows how far the procedure went.
    for (int k = 1; k <= 16; ++k) values += ", " + std::to_string(k == 1 ? 10 : k == 2 ? 5 : 0);
    // Starting at slot 3, the sixteen values fill slots 3 to 18. Slot 2 holds 100, so slot 3
    // becomes 100 + 10 = 110, slot 4 becomes 115, and the zeros carry 115 to slot 18.
    ExecCompany("EXECUTE PROCEDURE SP_UPDATE_KANENDOZAN(1, ' ', '1101', ' ', ' ', 3, 0" + values + ")");
    EXPECT_EQ(Rows("MNUM || ':' || CAST(NUKIZAN AS INTEGER)", "KAMOKU_PZ WHERE KCODE = '1101' AND MNUM IN (2, 3, 4, 18) ORDER BY MNUM"),
              "2:100|3:110|4:115|18:115");
    // A profit-and-loss account starts from 0; balances pass unchanged.
    Pz("6107", 2, 100);
    ExecCompany("EXECUTE PROCEDURE SP_UPDATE_KANENDOZAN(1, ' ', '6107', ' ', ' ', 3, 0" + values + ")");
    // Slot 2 holds 100 here as well, but a profit-and-loss account does not carry it: slot 4 is 10
    // + 5 = 15, not 115.
    EXPECT_EQ(PzAt("6107", 4), "15");
    ExecCompany("EXECUTE PROCEDURE SP_UPDATE_KANENDOZAN(0, ' ', '6107', ' ', ' ', 3, 0" + values + ")");
    // With the first argument 0 the values are taken as balances already, so slot 4 simply
    // receives the second value, 5.
    EXPECT_EQ(PzAt("6107", 4), "5");
    // Every slot now, in account order; the facility group sums its facilities.
    ExecCompany("UPDATE ACCDEF1 SET KAISINO = 1");
    EXPECT_EQ(Amount("ZANP03", "SP_KANENDO_ZANDAKA('') WHERE KCODE = '1101'"), "110");
    // 6107 has past-year balances too, but this test gave it no KAMOKU_SZ row, and the list holds
    // 1101 alone.
    EXPECT_EQ(Rows("KCODE", "SP_KANENDO_ZANDAKA('')"), "1101");
    ExecCompany("INSERT INTO SISETUMST (SCODE, SNAME) VALUES ('01', '支店')");
    // UPDATE OR INSERT works whether or not the new facility already has a row for the account.
    ExecCompany("UPDATE OR INSERT INTO KAMOKU_SZ (SCODE, KCODE, HCODE, BCODE, KAISIZAN) VALUES ('01', '1101', ' ', ' ', 0)");
    ExecCompany("UPDATE OR INSERT INTO KAMOKU_PZ (SCODE, KCODE, HCODE, BCODE, MNUM, NUKIZAN) "
                "VALUES ('01', '1101', ' ', ' ', 3, 1)");
    ExecCompany("INSERT INTO SISETUGROUPLIST (GCODE, SCODE) VALUES ('G', ' ')");
    ExecCompany("INSERT INTO SISETUGROUPLIST (GCODE, SCODE) VALUES ('G', '01')");
    // The group holds the blank facility with 110 in slot 3 and '01' with 1, which gives 111.
    EXPECT_EQ(Amount("ZANP03", "SP_KANENDO_GROUPZANDAKA('G') WHERE KCODE = '1101'"), "111");
}

// The step first copies opening balances into past-year slots and then runs its script. The first
// run covers a start on the first day of the year, the second a start within it, because the two
// differ in both the slot and the accounts they take.
TEST_F(Company04, Step102RepairsThePastYearBalanceBeforeTheScript)
{
    FreshAt("1.0.1");
    // An individual from the first day of the year: balance-sheet rows into slot 0, but not the owner's.
    AccInf.DATATYPE = 2;
    // The repair goes by the dates and start month in AccInf; ACCDEF1 is left as it was. KAISI
    // equal to KISHU is what makes this a start on the first day.
    AccInf.KISHU = platform::EncodeDate(2009, 1, 1);
    AccInf.KAISI = AccInf.KISHU;
    AccInf.KAISINO = 1;
    for (const char* row : {"('1306', '事業主貸')", "('2104', '事業主借')", "('9999', '諸口')", "('1101', '現金')",
                            "('1102', '預金')"})
        ExecCompany(std::string("INSERT INTO ACCDEF2 (KCODE, KNAME) VALUES ") + row);
    for (const char* k : {"1101", "1306", "2104", "6107"}) {
        ExecCompany(std::string("DELETE FROM KAMOKU_SZ WHERE KCODE = '") + k + "'");
        Sz(k, " ", 0);
        // Four decimals show whether the repair keeps the exact amount. This UPDATE can also fire
        // the trigger installed by step 1.0.0.
        ExecCompany(std::string("UPDATE KAMOKU_SZ SET KAISIZAN = 123.4567 WHERE KCODE = '") + k + "'");
        // The slots are reset after the balance UPDATE because the trigger may have written one of
        // them. Set earlier, a slot could hold the expected amount before the repair had run.
        for (int m : {0, 8}) {
            ExecCompany(std::string("DELETE FROM KAMOKU_PZ WHERE KCODE = '") + k + "' AND MNUM = " + std::to_string(m));
            Pz(k, m, 1);
        }
    }
    // Makes 6107 a profit-and-loss account, so its slot 0 must keep the 1.
    ExecCompany("UPDATE KAMOKUMST SET BPFLG = 'P' WHERE KCODE = '6107'");
    Run(&r6UserDbUpdate102::ExecDbUpdateStep, "1.0.2");
    // Read without Amount, whose cast would round the decimals this line is about.
    EXPECT_EQ(ReadCompany("SELECT NUKIZAN FROM KAMOKU_PZ WHERE KCODE = '1101' AND MNUM = 0"), "123.4567");
    for (const char* k : {"1306", "2104", "6107"}) EXPECT_EQ(PzAt(k, 0), "1") << k;
    // Five names went in above and four are left: the row of 1102, '預金', is gone after the step.
    EXPECT_EQ(Rows("KNAME", "ACCDEF2 ORDER BY KCODE"), "現金|事業主貸|事業主借|諸口");
    EXPECT_EQ(Int("SELECT COUNT(*) FROM RDB$PROCEDURES WHERE RDB$PROCEDURE_NAME = 'SP_SIWAKE_REPAIR'"), "1");

    // Data starting in month 7: slot 8 for every row, profit-and-loss included.
    AccInf.KAISI = platform::EncodeDate(2009, 7, 1);
    AccInf.KAISINO = 7;
    // The step runs a second time on a database already at 1.0.2; it does not refuse, and the
    // repair writes by the new start date.
    ASSERT_TRUE(r6UserDbUpdate102::ExecDbUpdateStep() == kDbUpdateDone) << LogText("ErrDataup.txt");
    // 123.4567 rounded by the cast in Amount. The owner's accounts and 6107, skipped in the first
    // run, are now included.
    for (const char* k : {"1101", "1306", "2104", "6107"}) EXPECT_EQ(PzAt(k, 8), "123") << k;
}

// The repair needs the database before a script exists, so a folder that is not there must end the
// step with its own message and code, before anything is written or run.
TEST_F(Company04, Step102FailsWithoutTheDatabase)
{
    // A script left from earlier work would make the later check for its absence meaningless.
    std::filesystem::remove(WorkFile(kDbUpdateScriptName));
    SystemDef.DataDir = dataDir_ + "/missing";
    EXPECT_EQ(r6UserDbUpdate102::ExecDbUpdateStep(), kDbUpdateLogFailed);
    bool shown = false;
    // The message may be in any recorded box and on any of its lines, so both levels are searched.
    for (const auto& lines : boxes_->boxes2)
        for (const auto& l : lines)
            if (l == "Ver 1.0.2のデータベース更新に失敗しました。(過年度残高の評価と修復)") shown = true;
    EXPECT_TRUE(shown);
    EXPECT_FALSE(Exists(WorkFile(kDbUpdateScriptName))) << "no script is written";
    // The folder is put back before the version is read. It is still 0.4.1, the version SetUp
    // left.
    SystemDef.DataDir = dataDir_;
    EXPECT_EQ(Version(), "0.4.1");
}

// The procedure rebuilds monthly totals, tax totals and entry counts from the journal rows. The
// test writes two live entries and one deleted one, spoils the stored totals in several ways and
// expects the journal's figures back.
TEST_F(Company04, SiwakeRepairRetotalsTheJournal)
{
    FreshAt("1.0.2");
    // Creates the tax rows for the blank facility and department. Without rows, the later UPDATE
    // to 42 would have nothing to spoil.
    ExecCompany("EXECUTE PROCEDURE SP_KAMOKU_TAX_INSERT(' ', ' ')");
    for (const char* k : {"1101", "6107"}) Sz(k, " ", 0);
    ExecCompany("EXECUTE PROCEDURE SP_SIWAKE_REPAIR");   // the monthly rows of both accounts
    auto line = [&](int rec, int taishaku, const char* k, int nuk, int zei, int del) {
        // Two rows make one entry: (rec + 1) / 2 gives SWKREC 1 for rows 1 and 2, 2 for rows 3 and
        // 4, and 3 for rows 5 and 6. April belongs to slot 5, because slot 4 is the closing of the
        // first quarter.
        ExecCompany("INSERT INTO SIWAKE (REC, SWKREC, TAISHAKU, HIZUKE, MNUM, SCODE, KCODE, HCODE, BCODE, TAXUH, NUK, "
                    "ZEI, DELFLG) VALUES (" + std::to_string(rec) + ", " + std::to_string((rec + 1) / 2) + ", " +
                    std::to_string(taishaku) + ", '2009-04-10', 5, ' ', '" + k + "', ' ', ' ', 2, " +
                    std::to_string(nuk) + ", " + std::to_string(zei) + ", " + std::to_string(del) + ")");
    };
    line(1, 1, "6107", 1000, 100, 0);
    line(2, 2, "1101", 1000, 100, 0);
    line(3, 1, "6107", 50, 5, 0);
    line(4, 2, "1101", 50, 5, 0);
    line(5, 1, "6107", 7000, 700, 1);   // deleted
    line(6, 2, "1101", 7000, 700, 1);
    // Spoilt totals.
    ExecCompany("UPDATE KAMOKU_MS SET KAR_NUK = 999, KAS_TAX = 9 WHERE MNUM = 5");
    ExecCompany("UPDATE KAMOKU_TAX SET KAR = 42");
    ExecCompany("UPDATE SISETUMST SET SIWAKECOUNT = 77");
    // A missing monthly row is a different case from a wrong one: the repair has to create it
    // again, not just correct it.
    ExecCompany("DELETE FROM KAMOKU_MS WHERE KCODE = '1101' AND MNUM = 5");
    // Selecting from the procedure performs the repair, so the checks below depend on this line.
    // The 4 equals the number of journal rows that are not deleted.
    EXPECT_EQ(Int("SELECT RPCNT FROM SP_SIWAKE_REPAIR"), "4");
    // 1000 + 50 without tax and 100 + 5 tax, on the credit side for 1101 and the debit side for
    // 6107. The deleted 7000 and 700 would show at once if they were counted.
    EXPECT_EQ(Rows("KCODE || ':' || CAST(KAR_NUK AS INTEGER) || '/' || CAST(KAR_TAX AS INTEGER) || '/' || "
                   "CAST(KAS_NUK AS INTEGER) || '/' || CAST(KAS_TAX AS INTEGER)",
                   "KAMOKU_MS WHERE MNUM = 5 AND KCODE IN ('1101', '6107') ORDER BY KCODE"),
              "1101:0/0/1050/105|6107:1050/105/0/0");
    // Summed over the whole table, so a 42 left in another slot or tax class would spoil the
    // result.
    EXPECT_EQ(Int("SELECT SUM(KAR) FROM KAMOKU_TAX"), "105");
    EXPECT_EQ(Int("SELECT SUM(KAS) FROM KAMOKU_TAX WHERE KKUBUN = 2 AND MNUM = 5"), "105");
    // Counts entries, not rows: four live rows are two entries.
    EXPECT_EQ(Int("SELECT SIWAKECOUNT FROM SISETUMST WHERE SCODE = ' '"), "2");
    EXPECT_EQ(Int("SELECT COUNT(*) FROM KAMOKU_PZ WHERE KCODE = '6107' AND HCODE = ' ' AND BCODE = ' '"), "48");
}

// The clear depends on AccInf.SITEN when the script is built, so the step runs twice on one
// database: with 0 the figures must survive, with 1 they must go. The rest checks the tax
// procedure and the department trial balance installed by the step.
TEST_F(Company04, Step103ClearsHeadAndBranchDataAndAddsTax)
{
    FreshAt("1.0.2");
    AccInf.SITEN = 0;
    // Checked on the script's text as well, since the statement is to be absent with SITEN 0, not
    // merely without effect.
    EXPECT_EQ(Count(r6UserDbUpdate103::BuildStep().InlineSql, "UPDATE KAMOKU_MS SET BYOSAN = 0"), 0);
    Sz("1101", " ", 0);
    Pz("1101", -3, 40);
    ExecCompany("INSERT INTO KAMOKU_MS (SCODE, KCODE, HCODE, BCODE, MNUM, BYOSAN) VALUES (' ', '1101', ' ', ' ', 1, 30)");
    Run(&r6UserDbUpdate103::ExecDbUpdateStep, "1.0.3");
    EXPECT_EQ(PzAt("1101", -3), "40");
    EXPECT_EQ(Amount("BYOSAN", "KAMOKU_MS WHERE KCODE = '1101' AND MNUM = 1"), "30");
    AccInf.SITEN = 1;
    // A second run at the same version is accepted, which lets the figures that have just survived
    // serve as the input here.
    Run(&r6UserDbUpdate103::ExecDbUpdateStep, "1.0.3");
    EXPECT_EQ(PzAt("1101", -3), "0");
    EXPECT_EQ(Amount("BYOSAN", "KAMOKU_MS WHERE KCODE = '1101' AND MNUM = 1"), "0");
    EXPECT_EQ(Amount("KAKOZAN", "KAMOKU_SZ WHERE KCODE = '1101'"), "0");

    // Tax totals: the company, a facility, or a department at its rates.
    ExecCompany("EXECUTE PROCEDURE SP_KAMOKU_TAX_INSERT(' ', ' ')");
    ExecCompany("EXECUTE PROCEDURE SP_KAMOKU_TAX_INSERT(' ', '01')");
    ExecCompany("UPDATE KAMOKU_TAX SET KAR = 10 WHERE KKUBUN = 1 AND MNUM = 2 AND BCODE = ' '");
    ExecCompany("UPDATE KAMOKU_TAX SET KAR = 25 WHERE KKUBUN = 1 AND MNUM = 2 AND BCODE = '01'");
    std::string args;
    // 32 amounts of 1 followed by 16 rates of 0.3. These rates are fractions, while the HAIBUN
    // columns used further down hold percentages.
    for (int k = 1; k <= 32; ++k) args += ", 1";
    for (int k = 1; k <= 16; ++k) args += ", 0.3";
    // The 1 passed in for slot 2, plus 10 without a department and 25 of department '01', makes
    // 36. With no department asked for, the rates do not reduce the tax.
    EXPECT_EQ(Amount("RKAR02", "SP_ZEIGAKU_ADD('', '', 1" + args + ")"), "36");
    EXPECT_EQ(Amount("RKAR02", "SP_ZEIGAKU_ADD(' ', '', 1" + args + ")"), "36");
    EXPECT_EQ(Amount("RKAR02", "SP_ZEIGAKU_ADD(' ', '01', 1" + args + ")"), "9");   // 1 + FLOOR(0.5 + 7.5)
    // Slot 3 and the credit side of slot 2 have no tax, so both ones come back unchanged and add
    // up to 2.
    EXPECT_EQ(Amount("RKAR03 + RKAS02", "SP_ZEIGAKU_ADD(' ', '01', 1" + args + ")"), "2");

    // The trial balance of a department, tax excluded: the suspense tax account
    // 1141 takes its own tax, then its share of the common department's
    // turnovers and tax (30 % in '01', 70 % kept by '00').
    ExecCompany("INSERT INTO ACCDEF2 (KCODE, KNAME) VALUES ('1141', '仮払消費税')");
    for (const char* b : {"00", "01"})
        ExecCompany(std::string("UPDATE OR INSERT INTO BUMONMST (BCODE, BNAME) VALUES ('") + b + "', '部門')");
    auto sz = [&](const char* b, int rate) {
        ExecCompany(std::string("INSERT INTO KAMOKU_SZ (SCODE, KCODE, HCODE, BCODE, KAISIZAN) VALUES (' ', '1141', ' ', '") +
                    b + "', 0)");
        // The shares are set by an UPDATE after the INSERT, so they hold whatever the insert
        // itself put into HAIBUN01 to HAIBUN16. The column names need two digits, hence the
        // leading zero below 10.
        std::string set = "KAISIZAN = 0";
        for (int k = 1; k <= 16; ++k)
            set += ", HAIBUN" + std::string(k < 10 ? "0" : "") + std::to_string(k) + " = " + std::to_string(rate);
        ExecCompany("UPDATE KAMOKU_SZ SET " + set + " WHERE KCODE = '1141' AND BCODE = '" + b + "'");
    };
    sz("00", 70);
    sz("01", 30);
    ExecCompany("INSERT INTO KAMOKU_MS (SCODE, KCODE, HCODE, BCODE, MNUM, KAR_NUK, KAR_TAX) VALUES (' ', '1141', ' ', '00', 2, 1000, 0)");
    ExecCompany("INSERT INTO KAMOKU_MS (SCODE, KCODE, HCODE, BCODE, MNUM, KAR_NUK, KAR_TAX) VALUES (' ', '1141', ' ', '01', 2, 100, 0)");
    ExecCompany("EXECUTE PROCEDURE SP_KAMOKU_TAX_INSERT(' ', '00')");
    // Rows of KKUBUN 2 feed the account. The 25 put into KKUBUN 1 for '01' in the same slot above
    // does not appear in the 444.
    ExecCompany("UPDATE KAMOKU_TAX SET KAR = 80 WHERE KKUBUN = 2 AND MNUM = 2 AND BCODE = '00'");
    ExecCompany("UPDATE KAMOKU_TAX SET KAR = 20 WHERE KKUBUN = 2 AND MNUM = 2 AND BCODE = '01'");
    const std::string tb = " WHERE KCODE = '1141' AND HCODE = ''";
    EXPECT_EQ(Amount("KAR02", "SP_SISANHYO_BUMON(1, 1, ' ', '01')" + tb), "444");   // 100 + 20 + 300 + 24
    EXPECT_EQ(Amount("KAR02", "SP_SISANHYO_BUMON(1, 1, ' ', '00')" + tb), "756");   // (1000 + 80) x 70 %
    // With the second argument 0 the common department is not shared out: 100 + 20 of its own tax.
    EXPECT_EQ(Amount("KAR02", "SP_SISANHYO_BUMON(1, 0, ' ', '01')" + tb), "120");
}

// The trial balance in the print layouts: lines of accounts, the common
// department's share, the suspense tax account's tax and the opening balance
// of a mid-year start at the rate of the month before the start.
TEST_F(Company04, Step103LayoutTrialBalances)
{
    FreshAt("1.0.3");
    ExecCompany("INSERT INTO ACCDEF2 (KCODE, KNAME) VALUES ('1141', '仮払消費税')");
    // A start in month 1 has no month before it in the year; the mid-year case at the end of the
    // test changes this row.
    ExecCompany("UPDATE ACCDEF1 SET KAISINO = 1, BUMON = 2");
    for (const char* b : {"00", "01"})
        ExecCompany(std::string("UPDATE OR INSERT INTO BUMONMST (BCODE, BNAME) VALUES ('") + b + "', '部門')");
    // Department '01' takes 30 % of '00', which keeps 70 %.
    auto sz = [&](const char* k, const char* b, int kaisizan) {
        std::string set = "KAISIZAN = " + std::to_string(kaisizan);
        // All sixteen shares get the same value, so until one is changed the result does not
        // depend on which slot a procedure reads.
        for (int m = 1; m <= 16; ++m)
            set += ", HAIBUN" + std::string(m < 10 ? "0" : "") + std::to_string(m) + " = " +
                   (std::string(b) == "00" ? "70" : "30");
        ExecCompany(std::string("INSERT INTO KAMOKU_SZ (SCODE, KCODE, HCODE, BCODE) VALUES (' ', '") + k + "', ' ', '" +
                    b + "')");
        ExecCompany("UPDATE KAMOKU_SZ SET " + set + " WHERE SCODE = ' ' AND KCODE = '" + k + "' AND BCODE = '" + b + "'");
    };
    auto ms = [&](const char* k, const char* b, int mnum, const std::string& cols, const std::string& values) {
        // Column names and values are pasted in as text, so both strings must list the same
        // columns in the same order.
        ExecCompany(std::string("INSERT INTO KAMOKU_MS (SCODE, KCODE, HCODE, BCODE, MNUM, ") + cols + ") VALUES (' ', '" +
                    k + "', ' ', '" + b + "', " + std::to_string(mnum) + ", " + values + ")");
    };
    sz("1101", "00", 1000);
    sz("1101", "01", 100);
    sz("1102", "00", 0);
    sz("1102", "01", 50);
    // 6107 exists in department '01' alone, so its line is missing when '00' is asked for.
    sz("6107", "01", 0);
    sz("1141", "00", 0);
    sz("1141", "01", 0);
    sz("1142", "01", 90);   // no turnover rows: its line is left out
    // Net and tax are kept apart to tell the two modes: '01' receives 30 % of 220 with tax and 30
    // % of 200 without.
    ms("1101", "00", 2, "KAR_NUK, KAR_TAX", "200, 20");
    ms("1101", "01", 2, "KAR_NUK, KAR_TAX", "10, 1");
    ms("1102", "01", 5, "KAS_NUK", "7");
    ms("6107", "01", 3, "KAR_NUK", "40");
    ms("1141", "00", 2, "KAR_NUK", "1000");
    ms("1141", "01", 2, "KAR_NUK", "100");
    ExecCompany("EXECUTE PROCEDURE SP_KAMOKU_TAX_INSERT(' ', '00')");
    ExecCompany("EXECUTE PROCEDURE SP_KAMOKU_TAX_INSERT(' ', '01')");
    ExecCompany("UPDATE KAMOKU_TAX SET KAR = 80 WHERE KKUBUN = 2 AND MNUM = 2 AND BCODE = '00'");
    ExecCompany("UPDATE KAMOKU_TAX SET KAR = 20 WHERE KKUBUN = 2 AND MNUM = 2 AND BCODE = '01'");
    // A4: cash and deposits on line 1, 6107 alone on the named line 2, the tax
    // account on line 3 (moved to the front), 1142 on line 4.
    ExecCompany("UPDATE EXTERA4 SET KNAME1 = '現金預金' WHERE REC = 1");
    ExecCompany("UPDATE EXTERA4 SET KNAME1 = 'その他' WHERE REC = 2");
    ExecCompany("UPDATE EXTERA4 SET KGROUP = '1000' WHERE REC = 3");
    ExecCompany("UPDATE KAMOKUMST SET EXT1_A4 = 1 WHERE KCODE IN ('1101', '1102')");
    ExecCompany("UPDATE KAMOKUMST SET EXT1_A4 = 2, EXT1_A3 = 2 WHERE KCODE = '6107'");
    ExecCompany("UPDATE KAMOKUMST SET EXT1_A4 = 3 WHERE KCODE = '1141'");
    ExecCompany("UPDATE KAMOKUMST SET EXT1_A4 = 4 WHERE KCODE = '1142'");
    // A3: both cash accounts on line 5, which has no name of its own.
    ExecCompany("UPDATE KAMOKUMST SET EXT1_A3 = 5 WHERE KCODE IN ('1101', '1102')");
    ExecCompany("UPDATE EXTERA3 SET KNAME1 = '' WHERE REC = 5");

    // Line, codes, name, opening balance and three turnovers in one text. A line that joins
    // several accounts has '-' in place of both codes.
    const std::string row = "MSTREC || ':' || USERCODE || ':' || KCODE || ':' || KNAME || ':' || "
                            "CAST(KAISIZAN AS INTEGER) || ':' || CAST(KAR02 AS INTEGER) || ':' || "
                            "CAST(KAR03 AS INTEGER) || ':' || CAST(KAS05 AS INTEGER)";
    struct Case {
        const char* call;
        const char* rows;
    };
    for (const Case& c : {
             // Opening balance 100 + 30 % of 1000 and 50; turnovers 11 + 30 % of 220.
             Case{"SP_SISANHYO_BUMON_A4(0, 1, ' ', '01')",
                  "3:1141:1141:K1141:0:400:0:0|1:-:-:現金預金:450:77:0:7|2:6107:6107:K6107:0:0:40:0"},
             // Tax excluded: the tax account adds 20 of its own and 30 % of 80.
             Case{"SP_SISANHYO_BUMON_A4(1, 1, ' ', '01')",
                  "3:1141:1141:K1141:0:444:0:0|1:-:-:現金預金:450:70:0:7|2:6107:6107:K6107:0:0:40:0"},
             // The common department keeps 70 % of its own, tax included.
             Case{"SP_SISANHYO_BUMON_A4(1, 1, ' ', '00')", "3:1141:1141:K1141:0:756:0:0|1:-:-:現金預金:700:140:0:0"},
             Case{"SP_SISANHYO_BUMON_A4(0, 0, ' ', '01')",
                  "3:1141:1141:K1141:0:100:0:0|1:-:-:現金預金:150:11:0:7|2:6107:6107:K6107:0:0:40:0"},
             Case{"SP_SISANHYO_BUMON_A3(0, 1, ' ', '01')", "2:6107:6107:K6107:0:0:40:0|5:-:-:K1101:450:77:0:7"},
         })
        EXPECT_EQ(Rows(row, c.call), c.rows) << c.call;

    // A start in month 7: the opening balance is June's, at slot 7's rate,
    // where the plain trial balance takes the start month's slot 9.
    ExecCompany("UPDATE ACCDEF1 SET KAISINO = 7");
    // Only slot 7 differs now, so the result tells which rate was used: 150 + 50 % of 1000 = 650
    // on A4, against 100 + 30 % of 1000 = 400 in the plain trial balance.
    ExecCompany("UPDATE KAMOKU_SZ SET HAIBUN07 = 50 WHERE BCODE = '01'");
    EXPECT_EQ(Amount("KAISIZAN", "SP_SISANHYO_BUMON_A4(0, 1, ' ', '01') WHERE MSTREC = 1"), "650");
    EXPECT_EQ(Amount("KAISIZAN", "SP_SISANHYO_BUMON(0, 1, ' ', '01') WHERE KCODE = '1101' AND HCODE = ''"), "400");
    EXPECT_EQ(Amount("KAISIZAN", "SP_SISANHYO_BUMON_A4(0, 0, ' ', '01') WHERE MSTREC = 1"), "150");
}

// The journal monitor's pages: debit rows of one facility, upward from the
// newest entry or a position, downward from a position, by deletion state,
// with the offset and the page size.
TEST_F(Company04, Step103JournalMonitorPages)
{
    FreshAt("1.0.3");
    // Writes both sides of an entry, rows 2N-1 and 2N, each naming the other's account in R_KCODE.
    // The pages must list an entry once although it has two rows.
    auto entry = [&](int swkrec, int swkno, int sitrec, int delflg, const char* scode) {
        for (int side : {1, 2})
            ExecCompany("INSERT INTO SIWAKE (REC, SWKREC, SWKNO, SITREC, DELFLG, TAISHAKU, HIZUKE, MNUM, SCODE, KCODE, "
                        "R_KCODE, NUK, TEKTEXT) VALUES (" + std::to_string(swkrec * 2 - 2 + side) + ", " +
                        std::to_string(swkrec) + ", " + std::to_string(swkno) + ", " + std::to_string(sitrec) + ", " +
                        std::to_string(delflg) + ", " + std::to_string(side) + ", '2009-04-10', 5, '" + scode + "', '" +
                        (side == 1 ? "6107" : "1101") + "', '" + (side == 1 ? "1101" : "6107") + "', 100, '摘要" +
                        std::to_string(swkrec) + "')");
    };
    entry(1, 1, 1, 0, " ");
    entry(2, 2, 2, 0, " ");
    entry(3, 2, 3, 1, " ");   // deleted, the same number as entry 2
    entry(4, 3, 5, 0, " ");
    // Entries 4 and 5 have SITREC 5 and 4, the reverse of their SWKREC. The expected pages start
    // 4, 5, which shows that SITREC decides the order.
    entry(5, 4, 4, 0, " ");   // entered before entry 4's position
    entry(6, 9, 9, 0, "02");  // another facility
    const std::string row = "RECORDCNT || ':' || SWKREC";
    struct Case {
        const char* call;
        const char* rows;
    };
    // The two arguments after the facility are a position and an entry number, 0 meaning the end
    // where the listing begins. Then comes the deletion state: -1 for both, 0 live, 1 deleted. The
    // last two are offset and page size. Skipped rows still count, so offset 1 with size 2 returns
    // numbers 2 and 3.
    for (const Case& c : {
             Case{"SP_MONITOR_LISTUP(' ', 0, 0, -1, 0, 0, 0, 0)", "1:4|2:5|3:3|4:2|5:1"},
             Case{"SP_MONITOR_LISTUP(' ', 0, 0, 0, 0, 0, 0, 0)", "1:4|2:5|3:2|4:1"},
             Case{"SP_MONITOR_LISTUP(' ', 0, 0, 1, 1, 1, 0, 0)", "1:3"},
             Case{"SP_MONITOR_LISTUP(' ', 2, 2, -1, 0, 0, 0, 0)", "1:2|2:1"},
             Case{"SP_MONITOR_LISTUP(' ', 3, 2, -1, 0, 0, 0, 0)", "1:3|2:2|3:1"},
             Case{"SP_MONITOR_LISTUP(' ', 0, 0, -1, 0, 0, 1, 2)", "2:5|3:3"},
             Case{"SP_MONITOR_LISTDOWN(' ', 2, 2, -1, 0, 0, 0, 0)", "1:2|2:3|3:5|4:4"},
             Case{"SP_MONITOR_LISTDOWN(' ', 3, 2, -1, 0, 0, 0, 0)", "1:3|2:5|3:4"},
             Case{"SP_MONITOR_LISTDOWN(' ', 0, 0, 0, 0, 0, 0, 0)", "1:1|2:2|3:5|4:4"},
             Case{"SP_MONITOR_LISTDOWN(' ', 0, 0, -1, 0, 0, 2, 1)", "3:3"},
             Case{"SP_MONITOR_LISTUP('02', 0, 0, -1, 0, 0, 0, 0)", "1:6"},
             Case{"SP_MONITOR_LISTUP('03', 0, 0, -1, 0, 0, 0, 0)", ""},
         })
        EXPECT_EQ(Rows(row, c.call), c.rows) << c.call;
    EXPECT_EQ(Rows("KCODE || '/' || R_KCODE || '/' || R_USERCODE || '/' || TEKTEXT",
                   "SP_MONITOR_LISTUP(' ', 0, 0, -1, 0, 0, 0, 1)"),
              "6107/1101/1101/摘要4");
    // A page holds 50 rows unless told otherwise.
    ExecCompany("INSERT INTO SIWAKE (REC, SWKREC, SWKNO, SITREC, TAISHAKU, HIZUKE, SCODE, KCODE) "
                "WITH RECURSIVE N (I) AS (SELECT 1 FROM RDB$DATABASE UNION ALL SELECT I + 1 FROM N WHERE I < 55) "
                "SELECT 100 + I, 100 + I, I, I, 1, '2009-05-01', '03', '6107' FROM N");
    // Facility '03' has 55 rows of its own, so size 0 must stop at 50, while a size of 60 returns
    // the 55 there are.
    EXPECT_EQ(Int("SELECT COUNT(*) FROM SP_MONITOR_LISTUP('03', 0, 0, -1, 0, 0, 0, 0)"), "50");
    EXPECT_EQ(Int("SELECT COUNT(*) FROM SP_MONITOR_LISTDOWN('03', 0, 0, -1, 0, 0, 0, 60)"), "55");
}

// First the choice of a name set by kind of data, then the whole step on tables prepared with old
// contents, and last the settings loader reading the result.
TEST_F(Company04, Step105TotalNamesByKindOfData)
{
    struct Case {
        int dataType, codeType, set;
        std::size_t rows;
    };
    // A corporation gets set 1 for both code types, while an individual's set depends on the code
    // type. Set 0 means no names and must yield no statements.
    for (const Case& c : {Case{1, 1, 1, 38}, Case{1, 2, 1, 38}, Case{2, 1, 2, 31}, Case{2, 2, 3, 24}, Case{2, 3, 0, 0},
                          Case{3, 1, 0, 0}}) {
        EXPECT_EQ(r6UserDbUpdate105::TotalNameSet(c.dataType, c.codeType), c.set);
        EXPECT_EQ(r6UserDbUpdate105::TotalNameInserts(c.set).size(), c.rows) << c.set;
    }
    // CREC 0 is to be filled with the row's own REC, giving 5:5, while the 2 of the next row is
    // already set and must stay.
    ExecCompany("INSERT INTO ORGDIC_1 (REC, CREC) VALUES (5, 0)");
    ExecCompany("INSERT INTO ORGDIC_1 (REC, CREC) VALUES (6, 2)");
    // A narrower table with a row in it. Afterwards four columns and no rows are expected, so the
    // step has to replace the table, not just empty it.
    ExecCompany("RECREATE TABLE JOBCONTROL (REC INTEGER NOT NULL PRIMARY KEY)");
    ExecCompany("INSERT INTO JOBCONTROL (REC) VALUES (1)");
    // An extra row outside the set: a count of exactly 38 later means it was removed.
    ExecCompany("INSERT INTO ACCTOTALNAME (REC, KGROUP) VALUES (99, '0000')");
    for (StepFn step : {&r6UserDbUpdate100::ExecDbUpdateStep, &r6UserDbUpdate101::ExecDbUpdateStep,
                        &r6UserDbUpdate102::ExecDbUpdateStep, &r6UserDbUpdate103::ExecDbUpdateStep})
        ASSERT_EQ(step(), kDbUpdateDone) << LogText("ErrDataup.txt");
    Run(&r6UserDbUpdate105::ExecDbUpdateStep, "1.0.5");
    EXPECT_EQ(Rows("REC || ':' || CREC", "ORGDIC_1 WHERE REC IN (5, 6) ORDER BY REC"), "5:5|6:2");
    EXPECT_EQ(CountOf("JOBCONTROL"), "0");
    EXPECT_EQ(Int("SELECT COUNT(*) FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = 'JOBCONTROL'"), "4");
    EXPECT_EQ(CountOf("ACCTOTALNAME"), "38");
    EXPECT_EQ(ReadCompany("SELECT KGROUP||'/'||PLUSNAME||'/'||MINUSNAME||'/'||MODIFY||'/'||VERSION||'/'||LAYOUT_USE FROM "
                          "ACCTOTALNAME WHERE REC = 29"),
              "5900/売上総利益/売上総損失/1/1/1");
    EXPECT_EQ(ReadCompany("SELECT KOUMOKU||'/'||LAYOUT_TEXT||'/'||LAYOUT_MAX||'/'||KESSAN_TEXT FROM ACCTOTALNAME WHERE REC = 28"),
              "当期製造原価/当期製造原価/12/製造原価報告書");
    // The settings loader reads a renamed total.
    ExecCompany("UPDATE ACCTOTALNAME SET PLUSNAME = '製造原価合計' WHERE KGROUP = '5880'");
    // AccInf is filled from the open database, so connecting must come before fnGetAccInfo, and
    // both are asserted because the name checks mean nothing without them.
    ASSERT_TRUE(DM->fnAccDatConnected("", dataDir_, 0));
    ASSERT_TRUE(DM->fnGetAccInfo());
    EXPECT_EQ(AccInf.PlusName5880, "製造原価合計");
    // Not renamed, so it shows the name the step itself wrote.
    EXPECT_EQ(AccInf.PlusName5580, "材料費計");
    DM->fnAccDatDisconnect(dataDir_, 0, 0);
}

TEST_F(Company04, Step105ForAMedicalCorporationLeavesTheTotalsEmpty)
{
    // BuildStep reads AccInf when it is called, so the kind is set first. The test inspects the
    // script's text and runs nothing.
    AccInf.DATATYPE = 3;
    const auto sql = r6UserDbUpdate105::BuildStep().InlineSql;
    EXPECT_EQ(Count(sql, "INSERT INTO ACCTOTALNAME"), 0);
    // The old table is still dropped although no names follow.
    EXPECT_EQ(Count(sql, "DROP TABLE ACCTOTALNAME;"), 1);
    AccInf.DATATYPE = 2;
    AccInf.CODETYPE = 2;
    EXPECT_EQ(Count(r6UserDbUpdate105::BuildStep().InlineSql, "INSERT INTO ACCTOTALNAME"), 24);
}

}  // namespace
