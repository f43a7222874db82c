/*
 * Checks how CalcEntryTax splits a two-sided journal entry into net amount (Nuk), tax (Zei) and
 * rate (Rit) on its debit and credit sides. A test builds an entry with Entry, changes the fields
 * it cares about, runs the calculation and reads the results from the same record. The calculation
 * takes settings from the global AccInf, so the fixture fills the globals before a test and clears
 * them afterwards. A recording dialog host replaces the message box, which lets a test read a
 * reported error.
 */
#include "db/common/accrecord.h"
#include "platform/dialogs.h"
#include "tax/core/entry_tax.h"
#include "tax/core/zeiritu.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

Currency Yen(double yen) { return Currency::FromDouble(yen); }

// Answers mrOk at once, so a reported error cannot hold up the run, and stores text and type at
// the same index for later checks.
struct Recorder : platform::IDialogHost {
    int MessageDlg(const std::string& text, platform::MsgType type, unsigned, const std::string&) override
    {
        texts.push_back(text);
        types.push_back(type);
        return platform::mrOk;
    }
    std::vector<std::string> texts;
    std::vector<platform::MsgType> types;
};

class EntryTax : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The reset goes first because it would otherwise wipe the settings made below.
        ResetAccRecordGlobals();
        ZeiRituTable.clear();
        AccInf.DataVerMajor = 11;
        AccInf.DataVerMinor1 = 1;
        AccInf.SysKamokuUserCode[0] = "111";
        AccInf.SysKamokuUserCode[1] = "188";
        AccInf.SysKamokuUserCode[2] = "345";
        AccInf.SysKamokuUserCode[3] = "999";
        BuildZeiRituList();
        // The swap outlives the fixture, so the earlier host is kept for TearDown to put back.
        previous_ = platform::SetDialogHost(rec_);
    }
    void TearDown() override
    {
        platform::SetDialogHost(previous_);
        ResetAccRecordGlobals();
        ZeiRituTable.clear();
    }
    // Both sides receive the entry's RateKey, so a test of differing keys must overwrite a side
    // after this call. The debit side starts on 111, one of the system codes set in SetUp.
    static SiwakeEntryRec Entry(double amount, int rateKey, int method, int calc, int debitCode, int creditCode)
    {
        SiwakeEntryRec e;
        e.Amount = Yen(amount);
        e.RateKey = rateKey;
        e.TaxMethod = method;
        e.TaxCalc = calc;
        e.Debit.AccountCode = "111";
        e.Debit.TaxCode = debitCode;
        e.Debit.RateKey = rateKey;
        e.Credit.AccountCode = "500";
        e.Credit.TaxCode = creditCode;
        e.Credit.RateKey = rateKey;
        return e;
    }
    // Shared ownership leaves the fixture a handle on the messages after the host has been
    // installed.
    std::shared_ptr<Recorder> rec_ = std::make_shared<Recorder>();
    std::shared_ptr<platform::IDialogHost> previous_;
};

}  // namespace

TEST_F(EntryTax, SaleWithTaxOnTopBalancesTheCashSide)
{
    SiwakeEntryRec e = Entry(1000, 0, 1, 1, 810, 110);
    // 1,000 at 10 % on top gives 100 of tax on the credit side. With TaxCalc 1 the cash side,
    // which has no tax of its own, is raised to 1,000 + 100 = 1,100 so that both sides agree.
    ASSERT_TRUE(CalcEntryTax(e));
    EXPECT_EQ(e.Credit.Nuk, Yen(1000));
    EXPECT_EQ(e.Credit.Zei, Yen(100));
    EXPECT_EQ(e.Credit.Rit, Yen(10));
    EXPECT_EQ(e.Credit.TaxKind, 1);
    EXPECT_EQ(e.Credit.TaxDC, 3);
    EXPECT_EQ(e.Debit.Nuk, Yen(1100));
    EXPECT_EQ(e.Debit.Zei, Yen(0));
    EXPECT_EQ(e.Debit.Rit, Yen(0));
    EXPECT_EQ(e.Tax, Yen(100));
    EXPECT_TRUE(rec_->texts.empty());
}

TEST_F(EntryTax, ComputedTaxByMethodAndRounding)
{
    // amount, key, method, sales rounding, purchase rounding, code side credit(1)/debit(0), code -> Nuk, Zei
    const struct { double amount; int key; int method; int uMode, hMode; bool credit; int code; double nuk, zei; } cases[] = {
        {1080, 4, 0, 0, 0, true, 110, 1000, 80},
        {1000, 0, 0, 0, 0, true, 110, 910, 90},      // 90.909 truncated
        {1000, 0, 0, 1, 0, true, 110, 909, 91},      // 90.909 half up
        {1000, 0, 0, 0, 2, false, 511, 909, 91},     // purchase side takes TAXH_HASUU
        {1005, 0, 1, 1, 0, true, 110, 1005, 101},    // 100.5 half away from zero
        {1004, 0, 1, 1, 0, true, 110, 1004, 100},
        {-1005, 0, 1, 1, 0, true, 110, -1005, -101},
        {-1001, 0, 1, 2, 0, true, 110, -1001, -101},
        {1000, 2, 1, 0, 0, true, 110, 1000, 50},
        {1000, 0, 2, 0, 0, true, 110, 1000, 0},      // no split
        {1000.75, 0, 1, 0, 0, true, 110, 1000, 100}, // the amount is truncated to yen first
    };
    for (const auto& c : cases) {
        // Mode 0 cuts toward zero, 1 rounds to nearest with halves away from zero, 2 rounds away
        // from zero: 90.909 gives 90, 91 and 91, and -100.1 in mode 2 gives -101.
        AccInf.TAXU_HASUU = c.uMode;
        AccInf.TAXH_HASUU = c.hMode;
        SiwakeEntryRec e = c.credit ? Entry(c.amount, c.key, c.method, 2, 810, c.code)
                                    : Entry(c.amount, c.key, c.method, 2, c.code, 810);
        if (!c.credit) e.Debit.AccountCode = "600";
        ASSERT_TRUE(CalcEntryTax(e));
        const SiwakeSideRec& s = c.credit ? e.Credit : e.Debit;
        EXPECT_EQ(s.Nuk, Yen(c.nuk)) << c.amount << " method " << c.method;
        EXPECT_EQ(s.Zei, Yen(c.zei)) << c.amount << " method " << c.method;
        // Rows with a negative tax check the side's own figures but make no statement about the
        // entry's Tax.
        if (c.zei >= 0) {
            EXPECT_EQ(e.Tax, s.Zei);
        }
    }
}

TEST_F(EntryTax, HandEnteredTaxAndTaxAccounts)
{
    SiwakeEntryRec e = Entry(1100, 0, 0, 0, 810, 110);
    // The typed tax is cut to whole yen, 95.6 to 95, before it is taken out of the inclusive
    // amount: 1,100 - 95 = 1,005.
    e.Tax = Yen(95.6);
    ASSERT_TRUE(CalcEntryTax(e));
    EXPECT_EQ(e.Credit.Nuk, Yen(1005));
    EXPECT_EQ(e.Credit.Zei, Yen(95));
    EXPECT_EQ(e.Tax, Yen(95));
    EXPECT_EQ(e.Debit.Nuk, Yen(1100));   // TaxCalc 0: no balancing

    e = Entry(1000, 0, 1, 0, 810, 110);
    // Under method 1 the amount is already net, so the typed 77 is stored beside it and nothing is
    // subtracted.
    e.Tax = Yen(77);
    ASSERT_TRUE(CalcEntryTax(e));
    EXPECT_EQ(e.Credit.Nuk, Yen(1000));
    EXPECT_EQ(e.Credit.Zei, Yen(77));

    // On the input-tax account: the whole amount, no tax, the rate kept.
    e = Entry(100, 3, 1, 1, 711, 810);
    e.Debit.AccountCode = "188";
    ASSERT_TRUE(CalcEntryTax(e));
    EXPECT_EQ(e.Debit.Nuk, Yen(100));
    EXPECT_EQ(e.Debit.Zei, Yen(0));
    EXPECT_EQ(e.Debit.Rit, Yen(8));
    EXPECT_EQ(e.Debit.TaxKind, 0);
    // ...and a taxable code posted on it is not split either.
    e = Entry(1100, 0, 0, 1, 511, 810);
    e.Debit.AccountCode = "188";
    ASSERT_TRUE(CalcEntryTax(e));
    EXPECT_EQ(e.Debit.Nuk, Yen(1100));
    EXPECT_EQ(e.Debit.Zei, Yen(0));
    EXPECT_EQ(e.Debit.Rit, Yen(10));
    // The record is reused, so the rate of 10 left by the previous run has to be overwritten with
    // 0 for code 810.
    e.Debit.TaxCode = 810;
    ASSERT_TRUE(CalcEntryTax(e));
    EXPECT_EQ(e.Debit.Rit, Yen(0));
}

TEST_F(EntryTax, RateKeysOfTheSides)
{
    // The side's own key wins over the entry's; the entry follows the only rated side.
    SiwakeEntryRec e = Entry(1080, 0, 0, 1, 810, 110);
    // Key 4 means 8 % here: 1,080 x 8/108 = 80. The entry's key 0 would have applied 10 %.
    e.Credit.RateKey = 4;
    ASSERT_TRUE(CalcEntryTax(e));
    EXPECT_EQ(e.Credit.Rit, Yen(8));
    EXPECT_EQ(e.Credit.Zei, Yen(80));
    EXPECT_EQ(e.RateKey, 4);

    // Both sides rated with different keys: the entry's key stays.
    e = Entry(1100, 0, 0, 2, 511, 110);
    e.Debit.AccountCode = "600";
    e.Debit.RateKey = 3;
    ASSERT_TRUE(CalcEntryTax(e));
    EXPECT_EQ(e.RateKey, 0);
    EXPECT_EQ(e.Debit.Zei, Yen(81));   // 8 % of 1,100 included, truncated
    EXPECT_EQ(e.Credit.Zei, Yen(100));
    EXPECT_EQ(e.Tax, Yen(100));        // the larger side's tax

    // Both agree: that key.
    e = Entry(1100, 0, 0, 2, 511, 110);
    e.Debit.AccountCode = "600";
    e.Debit.RateKey = 3;
    e.Credit.RateKey = 3;
    ASSERT_TRUE(CalcEntryTax(e));
    EXPECT_EQ(e.RateKey, 3);
}

TEST_F(EntryTax, SpecifiedPurchaseIsNeverSplit)
{
    // Method 1 is passed in, but code 551 forces method 2. TaxMethod is therefore an output as
    // well as an input.
    SiwakeEntryRec e = Entry(1000, 0, 1, 1, 551, 810);
    e.Debit.AccountCode = "600";
    ASSERT_TRUE(CalcEntryTax(e));
    EXPECT_EQ(e.TaxMethod, 2);
    EXPECT_EQ(e.Debit.Nuk, Yen(1000));
    EXPECT_EQ(e.Debit.Zei, Yen(0));
    EXPECT_EQ(e.Tax, Yen(0));
}

TEST_F(EntryTax, AnAmountThatCannotBeComputedIsReported)
{
    SiwakeEntryRec e = Entry(0, 0, 0, 0, 810, 110);
    // The amount lies five raw units above the smallest 64-bit value, so taking ten yen of tax out
    // of it would leave the range.
    e.Amount = Currency::FromRaw(INT64_MIN + 5);
    e.Tax = Yen(10);
    EXPECT_FALSE(CalcEntryTax(e));
    ASSERT_EQ(rec_->texts.size(), 1u);
    EXPECT_EQ(rec_->texts[0], "仕訳の消費税額が計算できません。\r");
    EXPECT_EQ(rec_->types[0], platform::MsgType::Error);
}
