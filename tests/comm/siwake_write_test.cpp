// The journal-entry writer against a company database: the checks in their
// order and wordings, the writes through the journal procedures with their
// history rules, deletion and revival, the lock-conflict retry, and the tax
// of a written entry against the tax helpers.
#include "comm/exchange/siwake_tax.h"
#include "comm/exchange/siwake_write.h"
#include "tax/core/entry_tax.h"
#include "tests/comm/exchange_fixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using exchtest::D;

namespace {

Currency Yen(long long y) { return Currency::FromYen(y); }

// Fixture for the writer tests. Entry builds a plain record, Check runs TestSiwake on it, and
// Write runs Check and then PutSiwake. Tests that change the journal finish with
// ExpectTotalsMatchJournal or read the rows back with SQL. The writer works in the fixture's
// transaction, so its uncommitted rows are visible to those queries.
class SiwakeWriteTest : public exchtest::CompanyFixture {
protected:
    void SetUp() override
    {
        // The base set-up has to come first, because the writer is handed the address of the
        // fixture's transaction. ImportWording 1 selects the import messages as the default here;
        // a test that expects the entry-screen messages sets it to 0 itself.
        CompanyFixture::SetUp();
        w = std::make_unique<TSiwakeWrite>();
        w->SetTransaction(&tr());
        w->ImportWording = 1;
    }
    void TearDown() override
    {
        // The writer holds a pointer to the fixture's transaction, so it is destroyed before the
        // base class tears that down.
        w.reset();
        CompanyFixture::TearDown();
    }

    // Cash against sales, no tax codes.
    TSWKREC Entry(TDateTime date, long long yen, const std::string& debit = "111", const std::string& credit = "411")
    {
        TSWKREC r;
        // InitSiwakeRec comes first because it clears the record; anything set before it would be
        // lost. It also supplies tax code 910 on both sides and the rate key of the date. With no
        // tax to split off, KINGAKU and both NUK fields carry the same amount, and NUK is what the
        // account totals add up.
        w->InitSiwakeRec(r, 0, date);
        r.L_KCODE = debit;
        r.R_KCODE = credit;
        r.KINGAKU = Yen(yen);
        r.L_NUK = r.R_NUK = Yen(yen);
        r.TEKTEXT = "摘要";
        return r;
    }

    // Runs TestSiwake and returns its code and message. The record is passed by reference because
    // the check also fills it in (MNUM, names, groups, rate key), and tests read those fields
    // afterwards. The start values -1 and "x" make an output that TestSiwake leaves untouched show
    // up as a mismatch. The return value must be true exactly when the code is 0.
    std::pair<int, std::string> Check(TSWKREC& r)
    {
        int code = -1;
        std::string msg = "x";
        const bool ok = w->TestSiwake(r, code, msg);
        EXPECT_EQ(ok, code == 0) << msg;
        return {code, msg};
    }

    // Checks the record, then stores it, and hands back PutSiwake's result: the new REC for a new
    // entry, 0 for a correction that went through, a negative value when the version is no longer
    // live. A failed check is only recorded, since a gtest ASSERT cannot be used in a function
    // that returns a value, so the write is still attempted.
    int Write(TSWKREC& r)
    {
        auto [code, msg] = Check(r);
        EXPECT_EQ(code, 0) << msg;
        return w->PutSiwake(r);
    }

    // Mismatches between the triggers' totals and the journal: per facility,
    // account, sub-account, department and slot, debit and credit; and the
    // live-entry count of the facility.
    void ExpectTotalsMatchJournal()
    {
        // Debit rows (TAISHAKU 1) must add up to KAR_NUK and credit rows (2) to KAS_NUK. COALESCE
        // turns both a NULL total and an empty sum into 0, so an account without live entries
        // matches as long as its total is zero or NULL.
        for (const auto& [taishaku, col] : {std::pair{1, "KAR_NUK"}, std::pair{2, "KAS_NUK"}}) {
            const std::string t = std::to_string(taishaku);
            const std::string c = col;
            EXPECT_EQ(ScalarInt("SELECT COUNT(*) FROM KAMOKU_MS M WHERE COALESCE(M." + c +
                                ", 0) <> COALESCE((SELECT SUM(S.NUK) FROM SIWAKE S WHERE S.DELFLG = 0 AND S.TAISHAKU = " +
                                t + " AND S.SCODE = M.SCODE AND S.KCODE = M.KCODE AND S.HCODE = M.HCODE AND "
                                    "S.BCODE = M.BCODE AND S.MNUM = M.MNUM), 0)"),
                      0)
                << c;
            // The query above starts from the account rows and cannot see a journal row whose
            // account, sub-account, department or slot has no row in KAMOKU_MS. This one looks
            // from the journal side and finds such rows.
            EXPECT_EQ(ScalarInt("SELECT COUNT(*) FROM SIWAKE S WHERE S.DELFLG = 0 AND S.TAISHAKU = " + t +
                                " AND NOT EXISTS (SELECT 1 FROM KAMOKU_MS M WHERE S.SCODE = M.SCODE AND "
                                "S.KCODE = M.KCODE AND S.HCODE = M.HCODE AND S.BCODE = M.BCODE AND S.MNUM = M.MNUM)"),
                      0)
                << c;
        }
        // An entry is stored as a debit and a credit row, so counting TAISHAKU 1 alone gives the
        // number of entries and not twice that.
        EXPECT_EQ(ScalarInt("SELECT SIWAKECOUNT FROM SISETUMST WHERE SCODE = ' '"),
                  ScalarInt("SELECT COUNT(*) FROM SIWAKE WHERE DELFLG = 0 AND TAISHAKU = 1 AND SCODE = ' '"));
    }

    std::unique_ptr<TSiwakeWrite> w;
};

// The record starts with leftovers in REC, TEKTEXT and L_NUK to prove that they are cleared. The
// two dates lie on either side of the rate change: 30 September 2019 gives key 3, the next day
// gives key 0, in OLDRATE and in the rate keys of the sides.
TEST_F(SiwakeWriteTest, InitSiwakeRecClearsAndTakesTheRateOfTheDate)
{
    SystemDef.ComputerName = "PC9";
    SystemDef.OpCode = 100020003;
    TSWKREC r;
    r.REC = 5;
    r.TEKTEXT = "old";
    r.L_NUK = Yen(3);
    w->InitSiwakeRec(r, 1, D(2019, 9, 30));
    EXPECT_EQ(r.PCNAME, "PC9");
    EXPECT_EQ(r.REC, 0);
    EXPECT_EQ(r.KESSAN, 1);
    EXPECT_EQ(r.HIZUKE, D(2019, 9, 30));
    EXPECT_EQ(r.TAISHAKU, 1);
    EXPECT_EQ(r.L_TAXCODE, 910);
    EXPECT_EQ(r.R_TAXCODE, 910);
    EXPECT_EQ(r.L_NUK, Currency());
    EXPECT_EQ(r.TEKTEXT, "");
    EXPECT_EQ(r.OPCODE, 100020003);
    EXPECT_EQ(r.OLDRATE, 3);   // 8 % was in force
    EXPECT_EQ(r.L_RATEKEY, 3);
    w->InitSiwakeRec(r, 0, D(2019, 10, 1));
    EXPECT_EQ(r.OLDRATE, 0);
    EXPECT_EQ(r.R_RATEKEY, 0);
}

TEST_F(SiwakeWriteTest, PeriodCellsAndDatesOutsideTheYear)
{
    // The data starts a month into the fiscal year, so 20 April 2020 is refused although it
    // belongs to the year, while the slots are still counted from April.
    AccInf.KAISI = D(2020, 5, 1);
    struct Case {
        int kessan;
        TDateTime date;
        int code, mnum;
    };
    // A quarter takes four slots: its three months and then a closing slot, chosen by kessan 1.
    // April is 1, May 2, June 3 and the June closing 4, so July is 5; the December closing is 12,
    // March 15 and the March closing 16. The same date can therefore lead to two slots, as 30 June
    // does with 3 and 4.
    const Case cases[] = {
        {0, D(2020, 5, 15), 0, 2},   {0, D(2020, 6, 30), 0, 3},  {1, D(2020, 6, 30), 0, 4},
        {0, D(2020, 7, 1), 0, 5},    {1, D(2020, 12, 10), 0, 12}, {0, D(2021, 3, 31), 0, 15},
        {1, D(2021, 3, 31), 0, 16},  {0, D(2021, 4, 1), 1, 0},    {1, D(2021, 4, 1), 1, 0},
        {0, D(2020, 4, 20), 1, 0},   // before the data's first day
        {0, D(2020, 3, 31), 1, 0},
    };
    for (const auto& c : cases) {
        TSWKREC r = Entry(c.date, 100);
        r.KESSAN = c.kessan;
        auto [code, msg] = Check(r);
        EXPECT_EQ(code, c.code) << platform::FormatDateTime("yyyy/mm/dd", c.date) << " kessan " << c.kessan;
        if (c.code == 0) {
            EXPECT_EQ(r.MNUM, c.mnum) << platform::FormatDateTime("yyyy/mm/dd", c.date);
        } else {
            EXPECT_EQ(msg, "日付が会計期間外または、決算区分の設定が不正です。");
        }
    }
    w->ImportWording = 0;
    TSWKREC r = Entry(D(2021, 4, 1), 100);
    EXPECT_EQ(Check(r).second, "日付が会計期間外または、決算区分の指定が不正です。");
}

TEST_F(SiwakeWriteTest, AuditLockSparesJobLevelNineAndTheOffice)
{
    // The lock is on and the books are fixed up to 30 June, so that day is refused with code 3 and
    // 1 July is accepted.
    AccInf.KANSA_LOCK = 1;
    AccInf.KANSA_DATE = D(2020, 7, 1);
    AccInf.KANSA_FIXDATE = D(2020, 6, 30);
    struct Case {
        int jobLevel;
        Byte office;
        bool audited;
        TDateTime date;
        int code;
        const char* msg;
    };
    // The second case lies after the fixed date, so its refusal with code 2 comes from the audit
    // time in CTIME alone. The last two cases have both an early date and an audit time, and pass
    // because of job level 9 or the office flag.
    const Case cases[] = {
        {0, 0, false, D(2020, 6, 30), 3, "日付に監査済みの日付が設定されました。"},
        {0, 0, true, D(2020, 8, 1), 2, "監査済みの仕訳が設定されました。"},
        {0, 0, false, D(2020, 7, 1), 0, ""},
        {9, 0, true, D(2020, 6, 1), 0, ""},
        {5, 1, true, D(2020, 6, 1), 0, ""},
    };
    for (const auto& c : cases) {
        SystemDef.JobLevel = c.jobLevel;
        SystemDef.Jimusho = c.office;
        TSWKREC r = Entry(c.date, 100);
        r.CTIME = c.audited ? D(2020, 7, 2) : 0;
        auto [code, msg] = Check(r);
        EXPECT_EQ(code, c.code) << c.jobLevel << "/" << int(c.office);
        EXPECT_EQ(msg, c.msg);
        if (c.code == 0) {
            // PutSiwake has to let the exempt users through as well, not just the check.
            EXPECT_GT(w->PutSiwake(r), 0);
        }
    }
    // KANSA_LOCK and KANSA_FIXDATE keep their values here, so it is the zero KANSA_DATE that
    // switches the date check off: 1 June passes for an ordinary user.
    AccInf.KANSA_DATE = 0;   // no audit run yet: dates are free
    SystemDef.JobLevel = 0;
    SystemDef.Jimusho = 0;
    TSWKREC r = Entry(D(2020, 6, 1), 100);
    EXPECT_EQ(Check(r).first, 0);
}

TEST_F(SiwakeWriteTest, AmountLimits)
{
    struct Case {
        long long yen;
        int code;
        const char* import;
        const char* entry;
    };
    // The upper limit is ten digits: 9,999,999,999 passes and 10,000,000,000 is refused. Zero,
    // negative and oversized amounts share code 31 and can be told apart only by the message,
    // which is why both wordings are compared.
    const Case cases[] = {
        {1, 0, "", ""},
        {0, 31, "金額の設定が不正です。（０円 または null）", "金額を入力してください。"},
        {-1, 31, "金額にマイナス値が設定されました。", "マイナス金額は入力できません。"},
        {9999999999LL, 0, "", ""},
        {10000000000LL, 31, "金額の設定が不正です。（桁数オーバー）", "金額桁数がオーバーしています。"},
    };
    for (const auto& c : cases) {
        for (Byte wording : {Byte(1), Byte(0)}) {
            w->ImportWording = wording;
            TSWKREC r = Entry(D(2020, 5, 1), c.yen);
            auto [code, msg] = Check(r);
            EXPECT_EQ(code, c.code) << c.yen;
            EXPECT_EQ(msg, wording ? c.import : c.entry) << c.yen;
        }
    }
    TSWKREC half = Entry(D(2020, 5, 1), 0);
    // Raw Currency values count ten-thousandths, so 5000 is 0.5 yen. It is greater than zero but
    // still refused, which pins the lower limit at one whole yen.
    half.KINGAKU = Currency::FromRaw(5000);   // half a yen is below one yen
    EXPECT_EQ(Check(half).first, 31);
}

TEST_F(SiwakeWriteTest, AccountLookupFillsTheSideAndRefusesWhatIsMissing)
{
    // Account 611 needs a department and 121 a sub-account, as the refusals further down show. A
    // code that is left empty comes back as a single blank, the form in which the tables store
    // "none"; L_HCODE shows this.
    TSWKREC r = Entry(D(2020, 5, 1), 100, "611", "121");
    r.L_BCODE = "01";
    r.R_HCODE = "002";
    auto [code, msg] = Check(r);
    ASSERT_EQ(code, 0) << msg;
    EXPECT_EQ(r.L_KGROUP, "6100");
    EXPECT_EQ(r.L_KNAME, "給料");
    EXPECT_EQ(r.L_BNAME, "営業部");
    EXPECT_EQ(r.L_HCODE, " ");
    EXPECT_EQ(r.L_SIKIN, 7);
    EXPECT_EQ(r.R_KNAME, "売掛金");
    EXPECT_EQ(r.R_HNAME, "補助002");
    EXPECT_EQ(r.R_SIKIN, 8);

    struct Case {
        const char* debit;
        const char* debitH;
        const char* debitB;
        const char* credit;
        const char* scode;
        int code;
        const char* msg;
    };
    // The order of the checks decides the message. The debit side is examined first, so facility
    // 02, which has no rows for either side, is reported as debit code 11. An overlong
    // sub-account, department or facility code is reported as a wrong account code. A required
    // code left empty has its own message, but a department without a row (611 with 02) falls back
    // to the account message.
    const Case cases[] = {
        {"1110000", "", "", "411", "", 11, "借方の科目コードの設定が不正です。"},
        {"111", "", "", "4110000", "", 21, "貸方の科目コードの設定が不正です。"},
        {"111", "0000001", "", "411", "", 11, "借方の科目コードの設定が不正です。"},
        {"611", "", "0000001", "411", "", 11, "借方の科目コードの設定が不正です。"},
        {"111", "", "", "411", "0000002", 11, "借方の科目コードの設定が不正です。"},
        {"888", "", "", "411", "", 11, "借方の科目コードの設定が不正です。"},
        {"111", "", "", "411", "02", 11, "借方の科目コードの設定が不正です。"},   // no rows in that facility
        {"121", "", "", "411", "", 11, "借方の補助コードの設定が不正です。"},
        {"111", "", "", "121", "", 21, "貸方の補助コードの設定が不正です。"},
        {"611", "", "", "411", "", 11, "借方の部門コードの設定が不正です。"},
        {"611", "", "02", "411", "", 11, "借方の科目コードの設定が不正です。"},   // no such department row
    };
    for (const auto& c : cases) {
        TSWKREC e = Entry(D(2020, 5, 1), 100, c.debit, c.credit);
        e.L_HCODE = c.debitH;
        e.L_BCODE = c.debitB;
        e.SCODE = c.scode;
        auto [code2, msg2] = Check(e);
        EXPECT_EQ(code2, c.code) << c.debit << "/" << c.debitH << "/" << c.debitB << "/" << c.credit << "/" << c.scode;
        EXPECT_EQ(msg2, c.msg) << c.debit;
    }
    w->ImportWording = 0;
    TSWKREC e = Entry(D(2020, 5, 1), 100, "111", "121");
    EXPECT_EQ(Check(e).second, "貸方の補助コードを入力してください。");
    e = Entry(D(2020, 5, 1), 100, "611", "411");
    EXPECT_EQ(Check(e).second, "借方の部門コードが見つかりません。");
    e = Entry(D(2020, 5, 1), 100, "888", "411");
    EXPECT_EQ(Check(e).second, "借方の科目コードが見つかりません。");
}

TEST_F(SiwakeWriteTest, TaxCodeRulesAndRates)
{
    struct Case {
        const char* debit;
        int debitTax;
        const char* credit;
        int creditTax;
        TDateTime date;
        int oldRate;
        int code;
    };
    // Rows four and five use the same debit code 711. On account 111 it fails with 13; on 151 it
    // gets past that rule and fails with 14 because of the taxed counter side.
    const Case cases[] = {
        {"111", 910, "411", 110, D(2020, 5, 1), 0, 0},
        {"111", 999, "411", 110, D(2020, 5, 1), 0, 12},    // no such tax code
        {"111", 910, "411", 999, D(2020, 5, 1), 0, 22},
        {"111", 711, "411", 110, D(2020, 5, 1), 0, 13},    // 700s only on the input-tax account
        {"151", 711, "111", 110, D(2020, 5, 1), 0, 14},    // the counter side of a tax account
        {"999", 110, "411", 110, D(2020, 5, 1), 0, 15},    // sundry account
        {"511", 551, "111", 910, D(2020, 5, 1), 4, 16},    // specified purchase at reduced 8 %
    };
    for (const auto& c : cases) {
        TSWKREC r = Entry(c.date, 1100, c.debit, c.credit);
        r.L_TAXCODE = c.debitTax;
        r.R_TAXCODE = c.creditTax;
        r.OLDRATE = c.oldRate;
        auto [code, msg] = Check(r);
        EXPECT_EQ(code, c.code) << c.debit << " " << c.debitTax << " / " << c.credit << " " << c.creditTax << ": " << msg;
        // For codes from 13 up only the presence of a message is tested, not its text.
        if (code >= 13) {
            EXPECT_FALSE(msg.empty());
        }
    }
    // Codes 12 and 22 in both wordings.
    TSWKREC r = Entry(D(2020, 5, 1), 100);
    r.R_TAXCODE = 999;
    EXPECT_EQ(Check(r).second, "貸方の消費税コードの設定が不正です。");
    w->ImportWording = 0;
    r = Entry(D(2020, 5, 1), 100);
    r.L_TAXCODE = 999;
    EXPECT_EQ(Check(r).second, "借方の消費税コードを確認してください。");
    w->ImportWording = 1;

    // Both sides taxed at different rates.
    r = Entry(D(2020, 5, 1), 1100);
    r.L_RIT = Yen(10);
    r.R_RIT = Yen(8);
    r.L_RATEKEY = 0;
    r.R_RATEKEY = 4;
    auto [code, msg] = Check(r);
    EXPECT_EQ(code, 41);
    EXPECT_EQ(msg, "借方と貸方の消費税率が違います。");
    // Only the rate key is changed, while the test leaves R_RIT at 8 against 10 on the debit side.
    // That this passes shows the comparison goes by the rate keys and not by the percentages.
    r.R_RATEKEY = 0;
    EXPECT_EQ(Check(r).first, 0);

    // No taxed side: the rate in force on the date, whatever the record said.
    AccInf.KISHU = AccInf.KAISI = D(2019, 4, 1);
    // The fiscal year is moved to April 2019 to March 2020 so that both sides of the rate change
    // on 1 October 2019 are valid dates. The key 4 set in the records must come back as 3 for 30
    // September and as 0 for 1 October.
    AccInf.KIMATU = D(2020, 3, 31);
    r = Entry(D(2019, 9, 30), 100);
    r.OLDRATE = 4;
    ASSERT_EQ(Check(r).first, 0);
    EXPECT_EQ(r.OLDRATE, 3);
    r = Entry(D(2019, 10, 1), 100);
    r.OLDRATE = 4;
    ASSERT_EQ(Check(r).first, 0);
    EXPECT_EQ(r.OLDRATE, 0);
}

TEST_F(SiwakeWriteTest, FacilityApprovalCostCodeAndTexts)
{
    // With SITEN on, a blank facility code is refused with code 5. It is switched off again below,
    // because the later records of this test leave SCODE blank and would otherwise stop at this
    // check.
    AccInf.SITEN = 1;
    TSWKREC r = Entry(D(2020, 5, 1), 100);
    r.SCODE = "  ";
    EXPECT_EQ(Check(r), (std::pair<int, std::string>{5, "本・支店コードが不正です。"}));
    // Data type 3 changes the noun in the message from head office and branch to facility, and the
    // entry wording adds the request to select the data again.
    AccInf.DATATYPE = 3;
    w->ImportWording = 0;
    EXPECT_EQ(Check(r).second, "施設コードが不正です。データを選択し直してください。");
    AccInf.SITEN = 0;
    w->ImportWording = 1;

    r = Entry(D(2020, 5, 1), 100);
    r.SHONIN_HIZUKE = D(2020, 5, 2);
    EXPECT_EQ(Check(r), (std::pair<int, std::string>{40, "承認済みの仕訳が設定されました。"}));

    // Individual-cost codes: no list is known, so the code is not refused.
    AccInf.KobetuGenkaUse = 1;
    AccInf.KobetuGenkaName = "工事";
    // The setting's name becomes the first word of the refusal (工事コード). With this digits setting
    // the number 5 is matched against the list key 0005, so the list has to hold zero-padded
    // codes.
    AccInf.KobetuGenkaDigits = 1;
    r = Entry(D(2020, 5, 1), 100);
    r.SNUM = 7;
    EXPECT_EQ(Check(r).first, 0);
    // With a list the code must be on it, at the width of the setting.
    w->GenkaCodeList = {{"0005", "本社工事"}};
    EXPECT_EQ(Check(r), (std::pair<int, std::string>{4, "工事コードの設定が不正です。"}));
    r.SNUM = 5;
    EXPECT_EQ(Check(r).first, 0);

    r = Entry(D(2020, 5, 1), 100);
    // Tabs and line breaks are dropped without a blank in their place, and the cleaned text is
    // written back into the record by the check, before anything is stored.
    r.TEKTEXT = "家賃\t5月\r\n分";
    r.TORTEXT = "大家\n";
    ASSERT_EQ(Check(r).first, 0);
    EXPECT_EQ(r.TEKTEXT, "家賃5月分");
    EXPECT_EQ(r.TORTEXT, "大家");
}

TEST_F(SiwakeWriteTest, NewEntryIsTwoRowsWithInternalCodes)
{
    TSWKREC r = Entry(D(2020, 5, 1), 5000, "611", "121");
    r.L_BCODE = "01";
    r.R_HCODE = "001";
    r.LINKKEY = "K1";
    r.RESERVE1 = 12;
    const int rec = Write(r);
    EXPECT_EQ(rec, r.REC);
    // The debit row's REC is always odd and the credit row follows it: entry 1 owns rows 1 and 2,
    // entry 7 owns 13 and 14. Other tests rely on this when they read the credit row as REC + 1.
    EXPECT_EQ(r.REC, 2 * r.SWKREC - 1);
    EXPECT_EQ(r.SWKNO, r.SWKREC);
    EXPECT_EQ(r.SDAYNUM, 1);
    EXPECT_EQ(r.SITREC, r.SWKREC);
    // The credit row swaps the two sides, so its own account is 1210 and its counter account 6110.
    // User codes 611 and 121 are stored as 6110 and 1210. A blank sub-account or department trims
    // to nothing, which gives the double colons.
    const std::string where = " FROM SIWAKE WHERE SWKREC = " + std::to_string(r.SWKREC);
    EXPECT_EQ(Scalar("SELECT LIST(REC || ':' || TAISHAKU || ':' || KCODE || ':' || TRIM(HCODE) || ':' || TRIM(BCODE) || "
                     "':' || R_KCODE || ':' || KNAME || ':' || MNUM, ' ')" +
                     where),
              std::to_string(r.REC) + ":1:6110::01:1210:給料:2 " + std::to_string(r.REC + 1) + ":2:1210:001::6110:売掛金:2");
    EXPECT_EQ(Scalar("SELECT LIST(LINKKEY || RESERVE1 || ':' || OPCODE)" + where), "K112:100010001,K112:100010001");

    // A second entry of the same day comes after it.
    TSWKREC second = Entry(D(2020, 5, 1), 10);
    Write(second);
    EXPECT_EQ(second.SDAYNUM, 2);
    ExpectTotalsMatchJournal();
    // The second entry was booked on 111 and 411, so the total of 6110 in slot 2 (May) is still
    // the 5000 of the first.
    EXPECT_EQ(Scalar("SELECT KAR_NUK FROM KAMOKU_MS WHERE KCODE = '6110' AND BCODE = '01' AND MNUM = 2"), "5000");
}

TEST_F(SiwakeWriteTest, GetSiwakeReadsUserCodes)
{
    TSWKREC r = Entry(D(2020, 6, 30), 3000, "611", "121");
    r.L_BCODE = "01";
    r.R_HCODE = "002";
    r.KESSAN = 1;
    r.COMMENT = "メモ";
    // The audit time includes a time of day. It is compared below with a tolerance of 1e-6 days,
    // about 0.09 seconds, because a floating-point time need not survive the database bit for bit.
    r.CTIME = platform::EncodeDate(2020, 7, 1) + platform::EncodeTime(10, 0, 0, 0);
    Write(r);
    TSWKREC back;
    w->GetSiwake(back, r.REC);
    EXPECT_EQ(back.REC, r.REC);
    EXPECT_EQ(back.SWKREC, r.SWKREC);
    EXPECT_EQ(back.L_KCODE, "611");
    EXPECT_EQ(back.R_KCODE, "121");
    EXPECT_EQ(back.R_HCODE, "002");
    EXPECT_EQ(back.L_BCODE, "01");
    EXPECT_EQ(back.MNUM, 4);
    EXPECT_EQ(back.KESSAN, 1);
    EXPECT_EQ(back.KINGAKU, Yen(3000));
    EXPECT_EQ(back.COMMENT, "メモ");
    EXPECT_NEAR(back.CTIME, r.CTIME, 1e-6);
    EXPECT_EQ(back.SHONIN_HIZUKE, 0);
    EXPECT_EQ(back.L_RATEKEY, back.OLDRATE);

    TSWKREC none;
    // A REC that does not exist raises nothing: the record comes back initialised, with REC 0 and
    // today's date, so a caller has to look at REC to know whether the entry was found.
    w->GetSiwake(none, 999);
    EXPECT_EQ(none.REC, 0);
    EXPECT_EQ(none.HIZUKE, platform::Today());
}

// Follows one entry through its versions. Changing only COMMENT or FUSEN2 updates the rows in
// place, while a changed amount or date writes a new pair and marks the old rows with DELFLG 2.
// SWKNO ties the versions together. Each step builds on the one before it, so the blocks cannot be
// reordered.
TEST_F(SiwakeWriteTest, CorrectionsKeepHistory)
{
    TSWKREC r = Entry(D(2020, 5, 1), 1000);
    Write(r);
    const int firstRec = r.REC, firstSwk = r.SWKREC;

    // Unchanged booking: updated in place.
    TSWKREC same;
    w->GetSiwake(same, firstRec);
    same.COMMENT = "注記";
    same.FUSEN2 = 3;
    EXPECT_EQ(Write(same), 0);
    EXPECT_EQ(same.REC, firstRec);
    EXPECT_EQ(same.SWKREC, firstSwk);
    EXPECT_EQ(ScalarInt("SELECT COUNT(*) FROM SIWAKE"), 2);
    EXPECT_EQ(Scalar("SELECT LIST(COMMENT || FUSEN2) FROM SIWAKE"), "注記3,注記3");

    // A changed amount: a new pair, the old rows history.
    TSWKREC changed;
    w->GetSiwake(changed, firstRec);
    // The amount and both NUK fields are changed together; the totals are summed from NUK, so
    // changing KINGAKU alone would leave them at 1000.
    changed.KINGAKU = changed.L_NUK = changed.R_NUK = Yen(1200);
    EXPECT_EQ(Write(changed), 0);
    EXPECT_NE(changed.REC, firstRec);
    EXPECT_NE(changed.SWKREC, firstSwk);
    EXPECT_EQ(changed.REC, 2 * changed.SWKREC - 1);
    EXPECT_EQ(changed.SWKNO, firstSwk);
    EXPECT_EQ(Scalar("SELECT LIST(DISTINCT DELFLG) FROM SIWAKE WHERE SWKREC = " + std::to_string(firstSwk)), "2");
    EXPECT_EQ(Scalar("SELECT LIST(DISTINCT SWKNO) FROM SIWAKE"), std::to_string(firstSwk));
    ExpectTotalsMatchJournal();
    EXPECT_EQ(Scalar("SELECT KAR_NUK FROM KAMOKU_MS WHERE KCODE = '1110' AND MNUM = 2"), "1200");

    // The old version again: replaced meanwhile, the live version named.
    TSWKREC stale = same;
    // The copy still carries the REC of the replaced version. PutSiwake answers -2, stores nothing
    // of it and sets REC to the live version, so the caller can load that one.
    stale.KINGAKU = Yen(5);
    EXPECT_EQ(w->PutSiwake(stale), -2);
    EXPECT_EQ(stale.REC, changed.REC);

    // A changed date renumbers the history to the new entry.
    TSWKREC moved;
    w->GetSiwake(moved, changed.REC);
    // If the entry was number 1 and its correction number 2 with SWKNO 1, the move creates number
    // 3 and sets SWKNO to 3 on all six rows. The day order starts again at 1 on the new date.
    moved.HIZUKE = D(2020, 8, 3);
    EXPECT_EQ(Write(moved), 0);
    EXPECT_EQ(moved.SWKNO, moved.SWKREC);
    EXPECT_EQ(Scalar("SELECT LIST(DISTINCT SWKNO) FROM SIWAKE"), std::to_string(moved.SWKREC));
    EXPECT_EQ(moved.SDAYNUM, 1);
    ExpectTotalsMatchJournal();

    // Deleted meanwhile.
    EXPECT_EQ(w->DeleteSiwake(moved.SWKREC), 1);
    TSWKREC gone = moved;
    // For a deleted entry the answer is -1 and REC stays as it was, since there is no live version
    // to point to.
    gone.KINGAKU = Yen(7);
    EXPECT_EQ(w->PutSiwake(gone), -1);
    EXPECT_EQ(gone.REC, moved.REC);
    ExpectTotalsMatchJournal();
}

TEST_F(SiwakeWriteTest, LinkedCorrectionPointsAtTheVersionItReplaced)
{
    TSWKREC r = Entry(D(2020, 5, 1), 1000);
    r.LINKKUB = 10;
    r.LINKKEY = "CB-1";
    Write(r);
    const int oldRec = r.REC;
    TSWKREC c;
    w->GetSiwake(c, oldRec);
    // Unlike a changed COMMENT, a changed TEKTEXT here leads to a new version.
    c.TEKTEXT = "訂正";
    ASSERT_EQ(Write(c), 0);
    EXPECT_EQ(ScalarInt("SELECT LINKREC FROM SIWAKE WHERE REC = " + std::to_string(c.REC)), oldRec);
    // The link moves to the new version: the old row loses its key and has 0 in LINKKUB and
    // LINKREC, hence "NULL00". COALESCE is needed because joining a NULL key with || would make
    // the whole string NULL.
    EXPECT_EQ(Scalar("SELECT COALESCE(LINKKEY, 'NULL') || LINKKUB || LINKREC FROM SIWAKE WHERE REC = " +
                     std::to_string(oldRec)),
              "NULL00");
}

TEST_F(SiwakeWriteTest, DeleteAndRestore)
{
    TSWKREC a = Entry(D(2020, 5, 1), 100);
    Write(a);
    TSWKREC b = Entry(D(2020, 5, 2), 200);
    Write(b);
    // Deletion keeps both rows and marks them with DELFLG 1, as distinct from the 2 of a replaced
    // version, so that RestoreSiwake can bring them back.
    EXPECT_EQ(w->DeleteSiwake(b.SWKREC), 1);
    EXPECT_EQ(Scalar("SELECT LIST(DELFLG || ':' || LINKKUB) FROM SIWAKE WHERE SWKREC = " + std::to_string(b.SWKREC)),
              "1:0,1:0");
    ExpectTotalsMatchJournal();
    // No live entry on the date: order 0.
    EXPECT_TRUE(w->RestoreSiwake(b.SWKREC));
    EXPECT_EQ(Scalar("SELECT LIST(DELFLG || ':' || SDAYNUM) FROM SIWAKE WHERE SWKREC = " + std::to_string(b.SWKREC)),
              "0:0,0:0");
    ExpectTotalsMatchJournal();
    // With live entries on the date: after the last of them.
    TSWKREC c = Entry(D(2020, 5, 1), 300);
    Write(c);
    // The order 3 expected below is one more than this 2, so the test stops here if it is not met.
    ASSERT_EQ(c.SDAYNUM, 2);
    // Entry a had order 1. Once it is deleted and revived it does not get its old place back but
    // goes behind c, with order 3.
    w->DeleteSiwake(a.SWKREC);
    EXPECT_TRUE(w->RestoreSiwake(a.SWKREC));
    EXPECT_EQ(ScalarInt("SELECT SDAYNUM FROM SIWAKE WHERE REC = " + std::to_string(a.REC)), 3);
    ExpectTotalsMatchJournal();
}

TEST_F(SiwakeWriteTest, OwnTransactionCommitsOneOperation)
{
    // The fixture's transaction is ended first, so that the writer can start and commit one of its
    // own on the same object.
    tr().Commit();
    TSWKREC r = Entry(D(2020, 5, 1), 100);
    w->OwnTransaction = true;
    int code = 0;
    std::string msg;
    ASSERT_TRUE(w->TestSiwake(r, code, msg)) << msg;
    EXPECT_FALSE(w->OwnTransaction);
    EXPECT_FALSE(tr().InTransaction());
    // The flag covers a single call: TestSiwake has cleared it, so it must be set again before
    // PutSiwake.
    w->OwnTransaction = true;
    EXPECT_GT(w->PutSiwake(r), 0);
    EXPECT_FALSE(tr().InTransaction());
    // Both rows are read in a new transaction, which proves that the writer committed them.
    tr().StartTransaction();
    EXPECT_EQ(ScalarInt("SELECT COUNT(*) FROM SIWAKE"), 2);
}

TEST_F(SiwakeWriteTest, LockConflictIsTriedAgain)
{
    TSWKREC r = Entry(D(2020, 5, 1), 100);
    Write(r);
    // The entry must be committed before the second transaction can see and lock its rows.
    tr().Commit();

    // Another transaction holds the entry's rows.
    platform::fb::Transaction other(&DM->IBDatabaseDAT);
    other.StartTransaction();
    {
        platform::fb::Query q(&DM->IBDatabaseDAT, &other);
        q.SQL.Add("UPDATE SIWAKE SET FUSEN5 = 9 WHERE SWKREC = " + std::to_string(r.SWKREC));
        q.ExecQuery();
    }
    std::vector<int> tries;
    // The hook runs before a repeated try and receives the number of that try, so a single
    // conflict gives the list {2}. Committing the other transaction here releases the rows and
    // lets the second try succeed.
    w->LockRetryWait = [&](int attempt) {
        tries.push_back(attempt);
        if (other.InTransaction()) other.Commit();
    };
    tr().StartTransaction();
    TSWKREC c;
    // This read happens while the other transaction still holds its FUSEN5 of 9 uncommitted, so c
    // carries 0. The update in place writes the record's own value, which is why the rows end with
    // 0.
    w->GetSiwake(c, r.REC);
    c.COMMENT = "後で";
    w->OwnTransaction = true;
    tr().Commit();
    EXPECT_EQ(w->PutSiwake(c), 0);
    EXPECT_EQ(tries, std::vector<int>{2});
    tr().StartTransaction();
    EXPECT_EQ(Scalar("SELECT LIST(COMMENT || FUSEN5) FROM SIWAKE"), "後で0,後で0");

    // A conflict that lasts is reported and raised after the last try.
    platform::fb::Transaction holder(&DM->IBDatabaseDAT);
    holder.StartTransaction();
    {
        platform::fb::Query q(&DM->IBDatabaseDAT, &holder);
        q.SQL.Add("UPDATE SIWAKE SET FUSEN4 = 1 WHERE SWKREC = " + std::to_string(r.SWKREC));
        q.ExecQuery();
    }
    tries.clear();
    // This hook only counts and leaves the rows locked. It runs between tries, not before the
    // first or after the last, so its count is one less than kLockTries. After that the error
    // reaches the caller and the log names the method.
    w->LockRetryWait = [&](int attempt) { tries.push_back(attempt); };
    c.COMMENT = "再";
    EXPECT_THROW(w->PutSiwake(c), platform::fb::FbError);
    EXPECT_EQ(tries.size(), static_cast<std::size_t>(TSiwakeWrite::kLockTries - 1));
    EXPECT_NE(LogText("ErrFbAccess.txt").find("TSiwakeWrite.PutSiwake"), std::string::npos);
    holder.Rollback();
}

// The tax fields go to the tax helpers and back unchanged.
TEST(SiwakeTaxTest, ConversionKeepsEveryTaxField)
{
    // Debit and credit get different values in every pair of fields, so a conversion that swapped
    // the sides would be noticed. The figures need not form a sensible entry, because the
    // conversion copies and does not calculate.
    TSWKREC r;
    r.L_KCODE = "511";
    r.L_TAXCODE = 511;
    r.L_TAXUH = 2;
    r.L_TAXDC = 1;
    r.L_NUK = Yen(1000);
    r.L_ZEI = Yen(100);
    r.L_RIT = Yen(10);
    r.L_RATEKEY = 0;
    r.R_KCODE = "111";
    r.R_TAXCODE = 910;
    r.R_TAXUH = 3;
    r.R_TAXDC = 4;
    r.R_NUK = Yen(1100);
    r.R_ZEI = Yen(5);
    r.R_RIT = Yen(8);
    r.R_RATEKEY = 4;
    r.KINGAKU = Yen(1100);
    r.ZEIGAKU = Yen(100);
    r.AUTCALCU = 1;
    r.TAXCALCU = 2;
    r.OLDRATE = 4;
    const SiwakeEntryRec e = SwkToEntry(r);
    EXPECT_EQ(e.Debit.AccountCode, "511");
    EXPECT_EQ(e.Debit.TaxKind, 2);
    EXPECT_EQ(e.Credit.TaxDC, 4);
    EXPECT_EQ(e.Credit.RateKey, 4);
    EXPECT_EQ(e.TaxCalc, 1);
    EXPECT_EQ(e.TaxMethod, 2);
    EXPECT_EQ(e.RateKey, 4);
    EXPECT_EQ(e.Tax, Yen(100));
    TSWKREC back;
    EntryToSwk(e, back);
    EXPECT_EQ(SwkToEntry(back).Credit.Zei, Yen(5));
    // Pointers to members let one loop compare the fields by name. A tax field added to the
    // conversion has to be added to these lists, or it goes untested.
    for (Currency TSWKREC::*f : {&TSWKREC::L_NUK, &TSWKREC::L_ZEI, &TSWKREC::L_RIT, &TSWKREC::R_NUK, &TSWKREC::R_ZEI,
                    &TSWKREC::R_RIT, &TSWKREC::KINGAKU, &TSWKREC::ZEIGAKU})
        EXPECT_EQ(back.*f, r.*f);
    for (int TSWKREC::*f : {&TSWKREC::L_TAXCODE, &TSWKREC::L_TAXUH, &TSWKREC::L_TAXDC, &TSWKREC::L_RATEKEY, &TSWKREC::R_TAXCODE,
                    &TSWKREC::R_TAXUH, &TSWKREC::R_TAXDC, &TSWKREC::R_RATEKEY, &TSWKREC::AUTCALCU, &TSWKREC::TAXCALCU,
                    &TSWKREC::OLDRATE})
        EXPECT_EQ(back.*f, r.*f);
}

// What PutSiwake stores is what the tax helpers compute for the same entry.
TEST_F(SiwakeWriteTest, WrittenTaxEqualsTheTaxHelpers)
{
    struct Case {
        const char* name;
        const char* debit;
        int debitTax;
        const char* credit;
        int creditTax;
        int rateKey;
        long long yen;
        int method;   // 0 tax included, 1 on top
    };
    // Expected tax by row: 11000 including 10 % holds 11000 × 10 / 110 = 1000; 10800 including 8 %
    // holds 800; 5500 including 10 % holds 500; 1000 with 8 % on top gives 80. The last three rows
    // give 0. Rate key 0 stands for 10 % and 4 for the reduced 8 %. The query after the loop lists
    // these figures.
    const Case cases[] = {
        {"sales 10%", "111", 910, "411", 110, 0, 11000, 0},
        {"sales reduced 8%", "111", 910, "411", 110, 4, 10800, 0},
        {"purchase 10%", "511", 511, "111", 910, 0, 5500, 0},
        {"purchase reduced 8% on top", "511", 511, "111", 910, 4, 1000, 1},
        {"specified purchase 10%", "511", 551, "111", 910, 0, 3000, 0},
        {"non-taxable sale", "111", 910, "411", 130, 0, 2000, 0},
        {"input tax 810/910", "151", 810, "111", 910, 0, 700, 0},
    };
    for (const auto& c : cases) {
        TSWKREC r = Entry(D(2020, 5, 1), c.yen, c.debit, c.credit);
        r.L_TAXCODE = c.debitTax;
        r.R_TAXCODE = c.creditTax;
        r.OLDRATE = r.L_RATEKEY = r.R_RATEKEY = c.rateKey;
        r.AUTCALCU = 1;
        r.TAXCALCU = c.method;

        // The expected entry is filled by hand and not through SwkToEntry, so an error in that
        // conversion cannot appear on both sides of the comparison and cancel out.
        SiwakeEntryRec expected;
        expected.Debit.AccountCode = c.debit;
        expected.Debit.TaxCode = c.debitTax;
        expected.Debit.RateKey = c.rateKey;
        expected.Credit.AccountCode = c.credit;
        expected.Credit.TaxCode = c.creditTax;
        expected.Credit.RateKey = c.rateKey;
        expected.Amount = Yen(c.yen);
        expected.TaxCalc = 1;
        expected.TaxMethod = c.method;
        expected.RateKey = c.rateKey;
        ASSERT_TRUE(CalcEntryTax(expected)) << c.name;

        // The tax is calculated before the check and the write, since Entry has put the full
        // amount into both NUK fields.
        ASSERT_TRUE(CalcSwkTax(r)) << c.name;
        auto [code, msg] = Check(r);
        ASSERT_EQ(code, 0) << c.name << ": " << msg;
        ASSERT_GT(w->PutSiwake(r), 0) << c.name;
        // The comparison uses a record read back from the database, so it covers storing and
        // loading as well as the calculation.
        TSWKREC back;
        w->GetSiwake(back, r.REC);
        EXPECT_EQ(back.L_NUK, expected.Debit.Nuk) << c.name;
        EXPECT_EQ(back.L_ZEI, expected.Debit.Zei) << c.name;
        EXPECT_EQ(back.L_RIT, expected.Debit.Rit) << c.name;
        EXPECT_EQ(back.R_NUK, expected.Credit.Nuk) << c.name;
        EXPECT_EQ(back.R_ZEI, expected.Credit.Zei) << c.name;
        EXPECT_EQ(back.R_RIT, expected.Credit.Rit) << c.name;
        EXPECT_EQ(back.ZEIGAKU, expected.Tax) << c.name;
        EXPECT_EQ(back.TAXCALCU, expected.TaxMethod) << c.name;
        EXPECT_EQ(back.L_TAXUH, expected.Debit.TaxKind) << c.name;
        EXPECT_EQ(back.R_TAXUH, expected.Credit.TaxKind) << c.name;
        // The credit row mirrors the sides.
        EXPECT_EQ(Scalar("SELECT NUK FROM SIWAKE WHERE REC = " + std::to_string(r.REC + 1)),
                  Scalar("SELECT R_NUK FROM SIWAKE WHERE REC = " + std::to_string(r.REC)))
            << c.name;
    }
    // Figures that the helpers give, so that the comparison above is not empty.
    EXPECT_EQ(Scalar("SELECT LIST(ZEIGAKU, ' ') FROM SIWAKE WHERE TAISHAKU = 1"),
              "1000.0000 800.0000 500.0000 80.0000 0.0000 0.0000 0.0000");
    ExpectTotalsMatchJournal();
}

}  // namespace
