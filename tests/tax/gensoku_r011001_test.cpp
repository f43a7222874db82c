/*
 * Checks TaxCalcuR011001_Gensoku, which turns a table of totals into two schedules, the return
 * lines and a breakdown of the tax base. A test fills the table with Put, sets options in TaxPar,
 * calls Run and compares the results held in the same context. Expected figures are worked by
 * hand, many of them at thresholds or at points where an amount is cut to hundreds. Two layouts
 * recur: a single-rate form, marked by OldRateColumns 4, and a transitional form, marked by -1,
 * which appears when old-rate amounts are present.
 */
#include "db/common/accrecord.h"
#include "tax/gensoku_r011001.h"
#include "tax/tax_era.h"

#include <gtest/gtest.h>

#include <memory>

using platform::EncodeDate;

namespace {

Currency Yen(std::int64_t yen) { return Currency::FromYen(yen); }
Currency Pct(double p) { return Currency::FromDouble(p); }

class Gensoku : public ::testing::Test {
protected:
    // Builds a new context, so calling it again inside a test drops totals, options and results of
    // the previous round. Options must therefore be set after this call, not before it.
    void SetUp() override
    {
        ResetAccRecordGlobals();
        AccInf.DATATYPE = 1;
        AccInf.SIME = 99;
        AccInf.KISHU = EncodeDate(2020, 4, 1);
        AccInf.KIMATU = EncodeDate(2021, 3, 31);
        ctx = std::make_unique<TaxCalcContext>();
        ctx->TaxPar.KazeiHousiki = 0;
        ctx->TaxPar.KikanKaisi = AccInf.KISHU;
        ctx->TaxPar.KikanSyuryo = AccInf.KIMATU;
        ctx->TaxPar.Era = 5;
    }
    void TearDown() override { ResetAccRecordGlobals(); }

    // Adds yen to the aggregate table: block 0 net, 1 tax, 2 gross.
    void Put(int block, int column, int code, std::int64_t yen)
    {
        ctx->TaxPar.Totals[static_cast<std::size_t>(block)][static_cast<std::size_t>(column)]
                          [static_cast<std::size_t>(TaxCodeToCategory(code))] += Yen(yen);
    }
    // A failed ASSERT in a helper leaves the helper alone, so the test body carries on and its own
    // checks fail as well.
    void Run() { ASSERT_TRUE(TaxCalcuR011001_Gensoku(*ctx)); }
    // Index -1 is the total, -3 the old-rate subtotal, and 0 to 4 are the rate columns, used
    // without a shift.
    const TFuhyou1_H260401& F1(int c) const { return ctx->Fuhyou1_R011001[c]; }
    const TFuhyou2_H260401& F2(int c) const { return ctx->Fuhyou2_R011001[c]; }
    const TReturnLines& RL() const { return ctx->ReturnLines; }

    std::unique_ptr<TaxCalcContext> ctx;
};

// A Gross amount is split into base and tax by the calculation. A Net amount counts as base and
// brings no tax unless TaxB holds some.
constexpr int Net = 0, TaxB = 1, Gross = 2;

// Lines 8 .. 16 of schedule 1-1.
std::vector<Currency> Lines8To16(const TFuhyou1_H260401& r)
{
    // Packing the nine lines into one vector lets a single comparison cover them, including one
    // against nine zeros for a blank column.
    return {r.KoujyoFusokuKanpu, r.SasihikiZei,  r.GoukeiSasihikiZei, r.JoutoKoujyoFusoku, r.JoutoSasihiki,
            r.GoukeiJoutoSasihiki, r.JoutoKanpu, r.JoutoNouzei,      r.GoukeiJouto};
}

}  // namespace

// Taxable sales of 11,000,000 yen and purchases of 5,500,000 yen, both
// tax-inclusive at 10 %, every sale taxable (ratio 100 %).
TEST_F(Gensoku, HandWorkedSingleRateReturn)
{
    Put(Gross, 4, 110, 11000000);
    Put(Gross, 4, 511, 5500000);
    Run();

    TFuhyou2_H260401 f2r;   // rate column 4
    f2r.KazeiUriageGaku = Yen(10000000);      // 11,000,000 x 100/110
    f2r.KazeiSiireTaika = Yen(5500000);
    f2r.KazeiSiireZeigaku = Yen(390000);      // 5,500,000 x 7.8/110
    f2r.SiireZeigakuGoukei = Yen(390000);
    f2r.ZengakuKoujyo = Yen(390000);
    f2r.KoujyoTaisyoSiire = Yen(390000);
    EXPECT_EQ(F2(4), f2r);

    // With one rate in use the money lines equal those of column 4; the sales total, ratio and
    // credit method come on top.
    TFuhyou2_H260401 f2t = f2r;   // total column
    f2t.KazeiJoutoTaika = f2t.KazeiJoutoTaikaMoto = f2t.SisanJoutoTaika = Yen(10000000);
    f2t.KazeiUriageWariai = Pct(100);
    f2t.KoujyoHousiki = "全額控除";
    f2t.ZengakuKoujyoTekiyou = 1;
    EXPECT_EQ(F2(-1), f2t);

    // The old-rate subtotal: the preparation pass saw no sales of its own.
    TFuhyou2_H260401 f2s;
    // Even with no old-rate amount entered, the subtotal carries the sales and ratio of the whole
    // return.
    f2s.KazeiJoutoTaika = f2s.SisanJoutoTaika = Yen(10000000);
    f2s.KazeiUriageWariai = Pct(100);
    f2s.KoujyoHousiki = "個別対応";
    EXPECT_EQ(F2(-3), f2s);
    // Comparing with a fresh record also catches a value that strays into a column without
    // entries.
    for (int k = 0; k <= 3; ++k) EXPECT_EQ(F2(k), TFuhyou2_H260401{}) << k;

    TFuhyou1_H260401 f1t;
    f1t.KazeiHyoujun = Yen(10000000);
    f1t.TaikaGaku = Yen(10000000);
    f1t.Syouhizei = Yen(780000);              // 10,000,000 x 7.8 %
    f1t.KoujyoTaisyoSiire = Yen(390000);
    f1t.KoujyoZeiKei = Yen(390000);
    f1t.SasihikiZei = f1t.GoukeiSasihikiZei = Yen(390000);
    f1t.JoutoSasihiki = f1t.GoukeiJoutoSasihiki = Yen(390000);
    f1t.JoutoNouzei = f1t.GoukeiJouto = Yen(110000);   // 390,000 x 22/78
    EXPECT_EQ(F1(-1), f1t);
    EXPECT_EQ(F1(4), f1t);                     // the single-rate form shows the total in column 4
    EXPECT_EQ(F1(-3), TFuhyou1_H260401{});
    for (int k = 0; k <= 3; ++k) EXPECT_EQ(F1(k), TFuhyou1_H260401{}) << k;

    TReturnLines rl;
    rl.KazeiHyoujun = Yen(10000000);
    rl.Syouhizei = Yen(780000);
    rl.KoujyoTaisyoSiire = Yen(390000);
    rl.KoujyoZeiKei = Yen(390000);
    rl.SasihikiZei = Yen(390000);
    rl.NoufuZei = Yen(390000);
    rl.KazeiUriage = Yen(10000000);
    rl.SisanJoutoTaika = Yen(10000000);
    rl.JoutoSasihiki = Yen(390000);
    rl.JoutoNouzei = Yen(110000);
    rl.JoutoNoufu = Yen(110000);
    // National and local tax together: 390,000 + 110,000.
    rl.GoukeiZei = Yen(500000);
    EXPECT_EQ(RL(), rl);

    TKazeiHyoujunUchiwake u;
    u.KazeiHyoujun = Yen(10000000);
    // Slot 0 is the total and slot 5 is rate column 4, so these arrays use the column plus one,
    // unlike the schedule index above.
    u.TaikaGaku[0] = u.TaikaGaku[5] = Yen(10000000);
    u.Syouhizei[0] = u.Syouhizei[5] = Yen(780000);
    u.JoutoKazeiHyoujun[0] = u.JoutoKazeiHyoujun[5] = Yen(390000);
    EXPECT_EQ(ctx->KazeiHyoujunUchiwake, u);
    EXPECT_EQ(ctx->TaxPar.OldRateColumns, 4);
}

TEST_F(Gensoku, RatioIsTruncatedToOneDecimal)
{
    const struct { std::int64_t taxable, nonTaxable; double ratio; const char* method; } cases[] = {
        {956780, 43220, 95.6, "全額控除"},   // 95.678 %
        {950000, 50000, 95.0, "全額控除"},
        {949000, 51000, 94.9, "個別対応"},
        {999999, 1, 99.9, "全額控除"},
    };
    for (const auto& c : cases) {
        SetUp();
        // The two amounts add up to 1,000,000, so the ratio can be read off the first: 956,780 is
        // 95.678 %, cut to 95.6 where rounding would give 95.7.
        Put(Net, 4, 110, c.taxable);
        Put(Net, 4, 130, c.nonTaxable);
        Run();
        EXPECT_EQ(F2(-1).KazeiJoutoTaika, Yen(c.taxable));
        EXPECT_EQ(F2(-1).SisanJoutoTaika, Yen(c.taxable + c.nonTaxable));
        EXPECT_EQ(F2(-1).KazeiUriageWariai, Pct(c.ratio)) << c.taxable;
        EXPECT_EQ(F2(-1).KoujyoHousiki, c.method) << c.taxable;
    }
}

TEST_F(Gensoku, SalesLimitOfTheFullCredit)
{
    // Twelve closing months: no annualisation.
    EXPECT_TRUE(TaxableSalesWithinLimit(ctx->TaxPar, Yen(500000000)));
    // The limit itself still passes; one yen more does not.
    EXPECT_FALSE(TaxableSalesWithinLimit(ctx->TaxPar, Yen(500000001)));
    // Six months (CountClosingMonths 5): doubled.
    ctx->TaxPar.KikanKaisi = EncodeDate(2020, 10, 1);
    // 250,000,000 x 2 meets the limit exactly, and 250,000,001 x 2 = 500,000,002 exceeds it.
    EXPECT_TRUE(TaxableSalesWithinLimit(ctx->TaxPar, Yen(250000000)));
    EXPECT_FALSE(TaxableSalesWithinLimit(ctx->TaxPar, Yen(250000001)));
    // One month: twelvefold.
    ctx->TaxPar.KikanKaisi = EncodeDate(2021, 3, 1);
    // 41,666,667 x 12 = 500,000,004 is over the limit, while 41,666,666 x 12 = 499,999,992 is
    // under it.
    EXPECT_FALSE(TaxableSalesWithinLimit(ctx->TaxPar, Yen(41666667)));
    EXPECT_TRUE(TaxableSalesWithinLimit(ctx->TaxPar, Yen(41666666)));

    // Through the chain: taxable plus exempt sales.
    for (std::int64_t extra : {0, 1}) {
        SetUp();
        Put(Net, 4, 110, 400000000);
        // Exempt sales count in both parts of the ratio, which stays at 100 %, so the flag can
        // change through the limit alone. One extra yen makes 500,000,001.
        Put(Net, 4, 120, 100000000 + extra);
        Run();
        EXPECT_EQ(F2(-1).ZengakuKoujyoTekiyou, extra == 0 ? 1 : 0) << extra;
        EXPECT_EQ(F2(-1).KazeiUriageWariai, Pct(100));
    }
    // Before the rule change the limit does not apply.
    SetUp();
    // TaxPar.KikanKaisi stays in 2020, so it is AccInf.KISHU that decides whether the limit
    // applies.
    AccInf.KISHU = EncodeDate(2012, 1, 1);
    Put(Net, 4, 110, 900000000);
    Run();
    EXPECT_EQ(F2(-1).ZengakuKoujyoTekiyou, 1);
}

TEST_F(Gensoku, OnlyNewRatesGiveTheSingleRateForm)
{
    Put(Gross, 4, 110, 1234567);
    Put(Gross, 3, 110, 543210);
    Put(Gross, 4, 511, 333333);
    Put(Gross, 3, 511, 111111);
    Run();

    EXPECT_EQ(F1(-3), TFuhyou1_H260401{});
    const std::vector<Currency> zeros(9, Currency());
    for (int k = 0; k <= 3; ++k) EXPECT_EQ(Lines8To16(F1(k)), zeros) << k;
    EXPECT_EQ(Lines8To16(F1(4)), Lines8To16(F1(-1)));

    const auto& t = F1(-1);
    // Rebuilds the balance from the total's own lines, so the check does not depend on figures
    // worked out for the two columns.
    const Currency raw = t.Syouhizei + t.KoujyoKadaiTyousei - t.KoujyoZeiKei;
    // Integer division drops the last two digits, as 12,345 becomes 12,300. In the single-rate
    // form this cut is already made on the schedule total.
    EXPECT_EQ(t.SasihikiZei, Currency::FromYen(raw.TruncYen() / 100 * 100));
    EXPECT_FALSE(raw.TruncYen() % 100 == 0) << "the case must show the truncation";
    EXPECT_EQ(t.JoutoNouzei.TruncYen() % 100, 0);
    EXPECT_GT(t.JoutoNouzei, Currency());
    EXPECT_EQ(RL().SasihikiZei, t.SasihikiZei);
    EXPECT_EQ(RL().JoutoNouzei, t.JoutoNouzei);
    EXPECT_EQ(ctx->TaxPar.OldRateColumns, 4);
}

TEST_F(Gensoku, OldRateAmountsKeepTheTransitionalForm)
{
    // 105,000 x 100/105 = 100,000, and 4 % of it is 4,000. This one old-rate amount is enough to
    // bring in the transitional form.
    Put(Gross, 1, 110, 105000);
    Put(Gross, 4, 110, 1100000);
    Run();
    EXPECT_EQ(ctx->TaxPar.OldRateColumns, -1);
    // The subtotal takes in column 1 and leaves out the 1,000,000 of column 4.
    EXPECT_EQ(F1(-3).KazeiHyoujun, Yen(100000));
    EXPECT_EQ(F1(1).Syouhizei, Yen(4000));
    EXPECT_EQ(F1(1).JoutoNouzei, Yen(1000));   // 4,000 x 25 %
    EXPECT_EQ(F1(4).JoutoNouzei, Yen(22000));  // 78,000 x 22/78
    EXPECT_EQ(F1(-1).GoukeiJouto, Yen(23000));
    EXPECT_EQ(RL().SasihikiZei, Yen(82000));

    // Only the reduced rate, or nothing at all: the single-rate form.
    SetUp();
    // Column 3 counts as a new rate, so it does not call for the transitional form.
    Put(Gross, 3, 110, 108000);
    Run();
    EXPECT_EQ(ctx->TaxPar.OldRateColumns, 4);
    SetUp();
    Run();
    EXPECT_EQ(ctx->TaxPar.OldRateColumns, 4);
}

TEST_F(Gensoku, InterimPaymentsAndTheCombinedTotal)
{
    // Purchases above sales: a refund.
    Put(Gross, 4, 110, 1100000);
    // 3,300,000 x 7.8/110 = 234,000 of input tax stands against 78,000 on sales. The refund of
    // 156,000 gives a local refund of 156,000 x 22/78 = 44,000.
    Put(Gross, 4, 511, 3300000);
    ctx->TaxPar.TyuukanNoufu = Yen(12345);
    ctx->TaxPar.TyuukanJouto = Yen(3456);
    // With 1 here a refund leaves the combined total at 0. With 0, as set further down, the total
    // is the negative sum of the four refund lines, -215,700.
    ctx->TaxPar.SinkokuSyo = 1;
    Run();
    EXPECT_EQ(RL().TyuukanNoufu, Yen(12300));
    EXPECT_EQ(RL().TyuukanJouto, Yen(3400));
    EXPECT_EQ(RL().KoujyoFusokuKanpu, Yen(156000));   // 234,000 - 78,000
    EXPECT_EQ(RL().TyuukanKanpu, Yen(12300));
    EXPECT_EQ(RL().JoutoKanpu, Yen(44000));
    EXPECT_EQ(RL().TyuukanJoutoKanpu, Yen(3400));
    EXPECT_EQ(RL().JoutoNoufu, Yen(0));
    EXPECT_EQ(RL().GoukeiZei, Yen(0));

    ctx->TaxPar.SinkokuSyo = 0;
    // Runs a second time on the same context without SetUp, so results must be overwritten rather
    // than added to.
    Run();
    EXPECT_EQ(RL().GoukeiZei, Yen(-(156000 + 12300 + 44000 + 3400)));

    // Tax due with a larger interim local payment.
    SetUp();
    Put(Gross, 4, 110, 1100000);
    // 30,000 paid against 22,000 due: the amount payable stops at zero and the excess of 8,000
    // moves to the refund line.
    ctx->TaxPar.TyuukanJouto = Yen(30000);
    Run();
    EXPECT_EQ(RL().JoutoNouzei, Yen(22000));
    EXPECT_EQ(RL().JoutoNoufu, Yen(0));
    EXPECT_EQ(RL().TyuukanJoutoKanpu, Yen(8000));
}

TEST_F(Gensoku, ResidentialBuildingAdjustmentFromOctober2020)
{
    for (int day : {30, 1}) {
        SetUp();
        // One day's difference in the period's end switches the adjustment on. AccInf.KIMATU stays
        // at March 2021 in both rounds, so it is not the date being tested.
        ctx->TaxPar.KikanSyuryo = day == 30 ? EncodeDate(2020, 9, 30) : EncodeDate(2020, 10, 1);
        ctx->TaxPar.KikanKaisi = EncodeDate(2019, 10, 1);
        // The amounts differ so that a mix-up would show: 3A lands in column 0, 3E in column 4,
        // and the total takes 100 + 300 + 500 = 900.
        ctx->TaxPar.KoujyoChousei[KoujyoChousei3A] = Yen(100);
        ctx->TaxPar.KoujyoChousei[KoujyoChousei3C] = Yen(300);
        ctx->TaxPar.KoujyoChousei[KoujyoChousei3E] = Yen(500);
        Put(Gross, 4, 110, 1100000);
        Put(Gross, 4, 511, 110000);
        Run();
        const std::int64_t e = day == 30 ? 0 : 500;
        EXPECT_EQ(F2(4).TyouseiKyojuyouTatemono, Yen(e)) << day;
        EXPECT_EQ(F2(0).TyouseiKyojuyouTatemono, Yen(day == 30 ? 0 : 100)) << day;
        EXPECT_EQ(F2(-1).TyouseiKyojuyouTatemono, Yen(day == 30 ? 0 : 900)) << day;
        // 110,000 x 7.8/110 = 7,800. The adjustment is added to the credit, giving 8,300 in the
        // October round.
        EXPECT_EQ(F2(4).KoujyoTaisyoSiire, Yen(7800 + e)) << day;
    }
}

// Non-taxable returns as large as all other sales: the ratio is 100 % with a
// zero denominator; when the sales limit refuses the full credit the input
// tax is apportioned at 100 %, in full.
TEST_F(Gensoku, ZeroDenominatorApportionsTheWholeInputTax)
{
    for (int method : {1, 0}) {
        SetUp();
        ctx->TaxPar.KazeiUri95Miman = method;
        // Above the sales limit of 500,000,000, so a ratio of 100 % does not give the full credit
        // and the apportioning is reached.
        Put(Net, 4, 110, 600000000);
        // Code 330 lowers the denominator but not the numerator: 600,000,000 - 600,000,000 = 0.
        Put(Net, 4, 330, 600000000);
        Put(Gross, 4, 511, 110000);   // taxable use: 7,800
        Put(Gross, 4, 512, 220000);   // common use: 15,600
        Run();
        const auto& t = F2(-1);
        EXPECT_EQ(t.SisanJoutoTaika, Yen(0));
        EXPECT_EQ(t.KazeiUriageWariai, Pct(100));
        EXPECT_EQ(t.ZengakuKoujyoTekiyou, 0);
        EXPECT_EQ(t.KoujyoHousiki, method ? "比例配分" : "個別対応");
        // At 100 % both methods agree: 23,400 as a whole, or 7,800 plus all of the common 15,600.
        EXPECT_EQ(method ? t.HireiHaibunKoujyo : t.KobetuTaiouKoujyo, Yen(23400)) << method;
        EXPECT_EQ(t.KoujyoTaisyoSiire, Yen(23400)) << method;
    }
    // A denominator below the numerator (the ratio capped at 100 %) likewise.
    SetUp();
    ctx->TaxPar.KazeiUri95Miman = 1;
    Put(Net, 4, 110, 600000000);
    // The denominator is now 500,000,000 against a numerator of 600,000,000, which would be 120 %
    // without the cap.
    Put(Net, 4, 330, 100000000);
    Put(Gross, 4, 511, 110000);
    Run();
    EXPECT_EQ(F2(-1).SisanJoutoTaika, Yen(500000000));
    EXPECT_EQ(F2(-1).KazeiUriageWariai, Pct(100));
    EXPECT_EQ(F2(-1).HireiHaibunKoujyo, Yen(7800));
}

TEST_F(Gensoku, CreditMethodsBelow95Percent)
{
    // Ratio 80 %: 800,000 taxable, 200,000 non-taxable.
    auto fill = [this] {
        // The lambda captures the fixture and looks up ctx when called, so it also works after
        // SetUp has replaced the context.
        Put(Net, 4, 110, 800000);
        Put(Net, 4, 130, 200000);
        Put(Gross, 4, 511, 110000);   // 7,800
        Put(Gross, 4, 512, 110000);   // 7,800
        Put(Gross, 4, 513, 110000);   // 7,800, non-taxable use only
    };
    fill();
    ctx->TaxPar.KazeiUri95Miman = 1;
    Run();
    EXPECT_EQ(F2(-1).KazeiUriageWariai, Pct(80));
    // The proportional method applies the ratio to all three purchases, even the one for
    // non-taxable use.
    EXPECT_EQ(F2(-1).HireiHaibunKoujyo, Yen(18720));   // 23,400 x 80 %
    EXPECT_EQ(F2(-1).KazeiUriageTaiou, Yen(0));

    SetUp();
    fill();
    Run();
    EXPECT_EQ(F2(-1).KoujyoHousiki, "個別対応");
    EXPECT_EQ(F2(-1).KazeiUriageTaiou, Yen(7800));
    EXPECT_EQ(F2(-1).KyoutuuTaiou, Yen(7800));
    // The itemised method credits the taxable use in full and 80 % of the common use, 7,800 x 0.8
    // = 6,240. The purchase under code 513 gives nothing.
    EXPECT_EQ(F2(-1).KobetuTaiouKoujyo, Yen(7800 + 6240));
    EXPECT_EQ(F2(-1).HireiHaibunKoujyo, Yen(0));

    // An approved ratio replaces the sales ratio for the common input.
    SetUp();
    fill();
    // Switches on the ratio in JunzuruWariai. It changes the common part alone, 7,800 x 50 % =
    // 3,900; the 7,800 for taxable use stays whole.
    ctx->TaxPar.AnbunWariai = 1;
    ctx->TaxPar.JunzuruWariai = Pct(50);
    Run();
    EXPECT_EQ(F2(-1).KobetuTaiouKoujyo, Yen(7800 + 3900));
}

TEST_F(Gensoku, SpecifiedPurchasesOnlyBelow95Percent)
{
    auto fill = [this](std::int64_t nonTaxable) {
        Put(Net, 4, 110, 1000000);
        Put(Net, 4, 130, nonTaxable);
        Put(Net, 4, 551, 100000);
        Put(Net, 4, 581, 10000);
    };
    fill(500000);   // ratio 66.6 %
    Run();
    // Schedule 2 shows the purchase less its return, 100,000 - 10,000, and the tax of both at 7.8
    // %.
    EXPECT_EQ(F2(-1).TokuteiSiireTaika, Yen(90000));
    EXPECT_EQ(F2(-1).TokuteiSiireZeigaku, Yen(7800 - 780));
    EXPECT_EQ(F1(4).TokuteiSiireTaika, Yen(100000));
    // 1,000,000 of sales plus 100,000 of specified purchases. The returned 10,000 does not reduce
    // the base; its tax of 780 is credited on a separate line.
    EXPECT_EQ(F1(-1).KazeiHyoujun, Yen(1100000));
    EXPECT_EQ(F1(-1).TokuteiSiireHenkanTou, Yen(780));
    EXPECT_EQ(F1(-1).Syouhizei, Yen(7800));   // 7.8 % of the specified purchases; the net sales add their booked tax (0)
    EXPECT_EQ(RL().TokuteiSiireAri, 1);

    SetUp();
    // The same purchases are still entered, but at a ratio of 100 % they disappear from the lines
    // and from the base.
    fill(0);   // ratio 100 %
    Run();
    EXPECT_EQ(F2(-1).TokuteiSiireTaika, Yen(0));
    EXPECT_EQ(F2(-1).TokuteiSiireZeigaku, Yen(0));
    EXPECT_EQ(F1(-1).TokuteiSiireTaika, Yen(0));
    EXPECT_EQ(F1(-1).KazeiHyoujun, Yen(1000000));
    EXPECT_EQ(F1(-1).TokuteiSiireHenkanTou, Yen(0));
    EXPECT_EQ(RL().TokuteiSiireAri, 0);
}

TEST_F(Gensoku, NegativeCreditBecomesAnAdjustmentTax)
{
    Put(Gross, 4, 110, 1100000);
    Put(Gross, 4, 511, 110000);
    Put(Gross, 4, 620, 11000);   // bad debts recovered: 780
    // 7,800 - 10,000 = -2,200: the credit stops at zero and 2,200 is carried as a tax instead.
    ctx->TaxPar.KoujyoChousei[KoujyoChousei1E] = Yen(-10000);
    Run();
    EXPECT_EQ(F2(4).KoujyoTaisyoSiire, Yen(0));
    EXPECT_EQ(F2(4).KoujyoKadaiTyousei, Yen(2200));
    EXPECT_EQ(F2(4).KasidaoreKaisyu, Yen(780));
    // 2,200 from the negative credit plus 780 of recovered bad debts.
    EXPECT_EQ(F1(-1).KoujyoKadaiTyousei, Yen(2980));
    EXPECT_EQ(RL().KoujyoKadaiTyousei, Yen(2980));
}

TEST_F(Gensoku, SalesReturnsAboveSales)
{
    ctx->TaxPar.KazeiUri95Miman = 1;
    Put(Net, 4, 110, 100000);
    // 100,000 - 300,000 = -200,000. KazeiJoutoTaikaMoto keeps the signed result, while
    // KazeiJoutoTaika stops at zero and makes the ratio 0.
    Put(Net, 4, 310, 300000);
    Put(Gross, 4, 511, 110000);
    ctx->TaxPar.KoujyoChousei[KoujyoChousei2E] = Yen(500);
    Run();
    EXPECT_EQ(F2(-1).KazeiJoutoTaika, Yen(0));
    EXPECT_EQ(F2(-1).KazeiJoutoTaikaMoto, Yen(-200000));
    EXPECT_EQ(F2(-1).KazeiUriageWariai, Yen(0));
    EXPECT_EQ(F2(-1).HireiHaibunKoujyo, Yen(0));
    // The purchase tax of 7,800 apportioned at 0 % gives nothing, so the 500 is the adjustment
    // alone, added after the apportioning.
    EXPECT_EQ(F2(-1).KoujyoTaisyoSiire, Yen(500));
}

TEST_F(Gensoku, TransitionalFormReturnLinesAreHundreds)
{
    Put(Gross, 1, 110, 105000);
    Put(Gross, 4, 110, 1234567);
    Run();
    EXPECT_EQ(F1(4).Syouhizei, Yen(87516));     // 1,122,000 x 7.8 %
    EXPECT_EQ(F1(4).JoutoNouzei, Yen(24684));   // 87,516 x 22/78
    // 4,000 from column 1 plus 87,516. In this form the schedule total keeps single yen, and the
    // cut to hundreds comes with the return lines.
    EXPECT_EQ(F1(-1).GoukeiSasihikiZei, Yen(91516));
    EXPECT_EQ(F1(-1).GoukeiJouto, Yen(25684));
    EXPECT_EQ(RL().SasihikiZei, Yen(91500));
    EXPECT_EQ(RL().JoutoSasihiki, Yen(91500));
    // 1,000 + 24,684 = 25,684, cut to hundreds.
    EXPECT_EQ(RL().JoutoNouzei, Yen(25600));
    EXPECT_EQ(RL().GoukeiZei, Yen(91500 + 25600));
    // Slots 2 and 5 are rate columns 1 and 4, again the column plus one.
    EXPECT_EQ(ctx->KazeiHyoujunUchiwake.JoutoKazeiHyoujun[2], Yen(4000));
    EXPECT_EQ(ctx->KazeiHyoujunUchiwake.JoutoKazeiHyoujun[5], Yen(87516));
}
