/*
 * Exercises the simplified tax calculation with deemed purchase ratios, from the sales totals to
 * the finished return. Tests put yen amounts into TaxPar.Totals by block, rate column and tax
 * code, run a calculation, then read the schedule records and return lines from the same context.
 * TaxCalcu106 runs the whole chain; tests that call TaxCalcu109 directly cover the deduction
 * schedule alone and must first enter the tax on the base in schedule 5 themselves. The expected
 * figures show where amounts stay in whole yen and where they are cut to hundreds or shown in
 * thousands.
 */
#include "tax/deemed_purchase_common.h"
#include "tax/deemed_purchase_h260401.h"
#include "tax/old_rate_columns_h260401.h"
#include "tax/simplified_h260401.h"
#include "tax/tax_era.h"

#include <gtest/gtest.h>

namespace {

Currency Yen(std::int64_t yen) { return Currency::FromYen(yen); }
Currency Dec(const char* text) { return *Currency::Parse(text); }

// Holds one context with ratios for business types 1 to 5. Schedules and totals are numbered
// differently: the 8 % column is column 2 in Totals, element 3 in schedule 4 and element 4 in
// schedule 5, whose total is element 1 while schedule 4 keeps it in element 0.
class Simplified2014 : public ::testing::Test {
protected:
    void SetUp() override
    {
        ctx.TaxPar.Era = 3;
        ctx.TaxPar.KazeiHousiki = 1;
        const char* ratios[] = {"0.9", "0.8", "0.7", "0.6", "0.5"};
        // Ratios are indexed by business type, so slot 0 is not set here. Type 6 has its own
        // field, MinasiRitu6, which also keeps its default.
        for (int t = 1; t <= 5; ++t) ctx.TaxPar.MinasiRitu[t] = Dec(ratios[t - 1]);
        ctx.ClearScheduleRecords();
    }

    void Add(int block, int column, int code, std::int64_t yen)
    {
        // Amounts accumulate, so repeated calls for codes of one category add up instead of
        // replacing each other.
        ctx.TaxPar.Totals[block][column][TaxCodeToCategory(code)] += Yen(yen);
    }

    // The worked case: all sales tax-inclusive at 8 %, type 1 8,640,000 and type 5 2,160,000.
    void WorkedCase()
    {
        // Net of 8 % these are 8,000,000 and 2,000,000 yen, with national tax of 504,000 and
        // 126,000: shares of 80 % and 20 %.
        Add(TotalsGrossBlock, 2, 111, 8'640'000);
        Add(TotalsGrossBlock, 2, 115, 2'160'000);
    }

    const TFuhyou5_H260401& S5(int element) const { return ctx.Fuhyou5_H260401[element]; }
    const TFuhyou4_H260401& S4(int element) const { return ctx.Fuhyou4_H260401[element]; }
    const TReturnLines& R() const { return ctx.ReturnLines; }

    TaxCalcContext ctx;
};

}  // namespace

TEST_F(Simplified2014, WorkedCaseCandidatesNeedTheGuardedFloor)
{
    // The candidate step is called directly on hand-filled records, s with the sales and shares, e
    // with the tax by type, so that its rounding is tested apart from the rest of the schedule.
    TFuhyou5_H260401 s;
    s.Uriage[1] = s.ZettaiUriage[1] = Yen(8'000'000);
    s.Uriage[5] = s.ZettaiUriage[5] = Yen(2'000'000);
    s.UriageKei = Yen(10'000'000);
    s.Wariai[1] = Dec("80.0");
    s.Wariai[5] = Dec("20.0");
    TFuhyou5_H260401 e;
    e.KisoZeigaku = Yen(630'000);
    e.GyousyuZeigaku[1] = Yen(504'000);
    e.GyousyuZeigaku[5] = Yen(126'000);
    e.GyousyuZeigakuKei = Yen(630'000);
    deemed::ComputeCandidates(e, s, ctx.TaxPar);

    // The raw product lies a hair below the whole yen.
    const double quotient = 516'600.0 / 630'000.0;
    // The quotient is rounded to double but multiplied in long double, which keeps the error
    // visible. A plain floor of this product would give 516,599 instead of 504,000 x 0.9 + 126,000
    // x 0.5 = 516,600.
    EXPECT_LT(630'000.0L * quotient, 516'600.0L);
    EXPECT_EQ(e.GensokuKoujyo, Yen(516'600));
    EXPECT_EQ(s.Tokurei75Gyousyu, 1);
    // Type 1 holds 80 % of the sales, above the 75 % limit, so its ratio applies to the whole tax:
    // 630,000 x 0.9.
    EXPECT_EQ(e.Tokurei1Koujyo, Yen(567'000));
    // Only types 1 and 5 have sales, so this pair gives the same amount as the general method.
    EXPECT_EQ(e.Tokurei2Koujyo[4], Yen(516'600));   // pair (1,5)
}

TEST_F(Simplified2014, WorkedCaseOneTypeCandidateWinsAndPairsAreCleared)
{
    WorkedCase();
    // Element 4 is the 8 % column and element 1 the total; with sales at one rate both carry the
    // same tax.
    ctx.Fuhyou5_H260401[4].KazeiHyoujunZeigaku = Yen(630'000);
    ctx.Fuhyou5_H260401[1].KazeiHyoujunZeigaku = Yen(630'000);
    TaxCalcu109(ctx);

    const TFuhyou5_H260401& col8 = S5(Fuhyou5Element(2));
    EXPECT_EQ(col8.Uriage[1], Yen(8'000'000));
    EXPECT_EQ(col8.Uriage[5], Yen(2'000'000));
    EXPECT_EQ(col8.GyousyuZeigaku[1], Yen(504'000));
    EXPECT_EQ(col8.GyousyuZeigaku[5], Yen(126'000));
    EXPECT_EQ(col8.KisoZeigaku, Yen(630'000));
    EXPECT_EQ(S5(0).Wariai[1], Dec("80.0"));
    EXPECT_EQ(S5(0).Wariai[5], Dec("20.0"));
    for (int element : {1, 4}) {
        SCOPED_TRACE(element);
        EXPECT_EQ(S5(element).GensokuKoujyo, Yen(516'600));
        EXPECT_EQ(S5(element).Tokurei1Koujyo, Yen(567'000));
        EXPECT_EQ(S5(element).KoujyoTaisyoSiire, Yen(567'000));
    }
    // The one-type deduction of 567,000 beats the pair's 516,600, and the losing pair candidates
    // must not remain in any element.
    for (int element = 0; element <= 4; ++element)
        for (Currency pair : S5(element).Tokurei2Koujyo) EXPECT_EQ(pair, Yen(0)) << element;
    EXPECT_EQ(ctx.TaxPar.GoukeiKeisan, 0);
}

TEST_F(Simplified2014, WorkedCaseThroughTheReturn)
{
    WorkedCase();
    TaxCalcu106(ctx);

    EXPECT_EQ(R().KazeiHyoujun, Yen(10'000'000));
    EXPECT_EQ(R().Syouhizei, Yen(630'000));
    EXPECT_EQ(R().KoujyoTaisyoSiire, Yen(567'000));
    EXPECT_EQ(R().SasihikiZei, Yen(63'000));
    EXPECT_EQ(R().JoutoSasihiki, Yen(63'000));
    // Net tax is 630,000 - 567,000 = 63,000 and the local tax 63,000 x 17 / 63 = 17,000; together
    // they make the 80,000 below.
    EXPECT_EQ(R().JoutoNouzei, Yen(17'000));
    EXPECT_EQ(R().NoufuZei, Yen(63'000));
    EXPECT_EQ(R().JoutoNoufu, Yen(17'000));
    EXPECT_EQ(R().GoukeiZei, Yen(80'000));
    // With amounts at 8 % only, the result is that column's index; a mix of rates gives -1.
    EXPECT_EQ(ctx.TaxPar.OldRateColumns, 2);
    EXPECT_EQ(R().JoutoKazeiHyoujun4, Yen(0));
    EXPECT_EQ(R().JoutoKazeiHyoujun63, Yen(63'000));
    EXPECT_EQ(R().KazeiHyoujun63Sen, Yen(10'000));
    EXPECT_EQ(R().Syouhizei63, Yen(630'000));
    EXPECT_EQ(R().KazeiUriage, Yen(10'000'000));
    EXPECT_EQ(R().GyousyuUriage[1], Yen(8'000));
    EXPECT_EQ(R().GyousyuUriage[5], Yen(2'000));
    EXPECT_EQ(R().GyousyuWariai[1], Dec("80.0"));
    EXPECT_EQ(R().GyousyuUriageKei, Yen(10'000));
    EXPECT_EQ(S4(3).KoujyoTaisyoSiire, Yen(567'000));
    EXPECT_EQ(S4(0).KoujyoTaisyoSiire, Yen(567'000));
}

TEST_F(Simplified2014, BaseAndTaxAtEightPercent)
{
    Add(TotalsGrossBlock, 2, 111, 1'080'000);
    TaxCalcu106(ctx);
    EXPECT_EQ(S4(3).KazeiHyoujun, Yen(1'000'000));
    EXPECT_EQ(S4(3).Syouhizei, Yen(63'000));
    EXPECT_EQ(R().KazeiHyoujun, Yen(1'000'000));
    EXPECT_EQ(R().Syouhizei, Yen(63'000));
    // One business type: its deduction, its sales with share 100.0.
    EXPECT_EQ(R().KoujyoTaisyoSiire, Yen(56'700));
    EXPECT_EQ(R().GyousyuUriage[1], Yen(1'000));
    EXPECT_EQ(R().GyousyuWariai[1], Dec("100.0"));
}

TEST_F(Simplified2014, NetTaxAndInterimPaymentTruncateToHundreds)
{
    // Net sales with booked tax: national tax 156,762 x 6.3/8 = 123,450; one type at 0.9.
    Add(TotalsNetBlock, 2, 111, 1'959'000);
    Add(TotalsTaxBlock, 2, 111, 156'762);
    // The payment is cut to 20,000 before it is compared with the net tax, which is what makes the
    // refund 20,000 - 12,300 = 7,700.
    ctx.TaxPar.TyuukanNoufu = Yen(20'050);
    TaxCalcu106(ctx);
    EXPECT_EQ(S4(3).Syouhizei, Yen(123'450));
    // Tax of 123,450 less 111,105 deducted. The schedule's rate column keeps whole yen; the cut to
    // hundreds shows on the return.
    EXPECT_EQ(S4(3).SasihikiZei, Yen(12'345));
    EXPECT_EQ(R().SasihikiZei, Yen(12'300));
    EXPECT_EQ(R().TyuukanNoufu, Yen(20'000));
    EXPECT_EQ(R().NoufuZei, Yen(0));
    EXPECT_EQ(R().TyuukanKanpu, Yen(7'700));
}

TEST_F(Simplified2014, OneTypeSalesInThousandsRoundHalfAwayFromZero)
{
    struct Case { std::int64_t net; std::int64_t thousands; };
    for (const Case& c : {Case{1'500'499, 1'500}, Case{1'500'500, 1'501}}) {
        SetUp();
        // SetUp does not assign Totals and Add accumulates, so without this the second case would
        // start from the first case's sales and show 3,001 thousand.
        ctx.TaxPar.Totals = TTaxTotals{};
        Add(TotalsNetBlock, 1, 114, c.net);
        TaxCalcu106(ctx);
        EXPECT_EQ(R().GyousyuUriage[4], Yen(c.thousands)) << c.net;
        EXPECT_EQ(R().GyousyuWariai[4], Dec("100.0")) << c.net;
        EXPECT_EQ(R().GyousyuUriageKei, Yen(c.thousands)) << c.net;
        for (int t : {1, 2, 3, 5, 6}) EXPECT_EQ(R().GyousyuUriage[t], Yen(0));
    }
}

TEST_F(Simplified2014, OldRatesSumTheLocalTaxOfTheFiveAndEightPercentColumns)
{
    Add(TotalsGrossBlock, 0, 111, 1'030'000);   // 3 %: 1,000,000 net, 30,000 tax
    Add(TotalsGrossBlock, 1, 112, 1'050'000);   // 5 %: 1,000,000 net, 40,000 tax
    Add(TotalsGrossBlock, 2, 112, 1'080'000);   // 8 %: 1,000,000 net, 63,000 tax
    TaxCalcu106(ctx);
    EXPECT_EQ(ctx.TaxPar.OldRateColumns, -1);
    EXPECT_EQ(S4(1).JoutoNouzei, Yen(0));   // the 3 % column bears no local tax
    EXPECT_EQ(S4(1).SasihikiZei, Yen(3'000));   // 30,000 less 27,000 (type 1 at 0.9)
    // Net tax here is 40,000 less 80 %, and in the 8 % column 63,000 less 80 %. Each has its own
    // local factor, so the two bases stay apart on the return.
    EXPECT_EQ(S4(2).JoutoNouzei, Yen(2'000));    // 8,000 x 25 %
    EXPECT_EQ(S4(3).JoutoNouzei, Yen(3'400));    // 12,600 x 17/63
    EXPECT_EQ(R().JoutoNouzei, Yen(5'400));
    EXPECT_EQ(R().SasihikiZei, Yen(23'600));      // 3,000 + 8,000 + 12,600
    EXPECT_EQ(R().JoutoKazeiHyoujun4, Yen(8'000));
    EXPECT_EQ(R().JoutoKazeiHyoujun63, Yen(12'600));
    EXPECT_EQ(R().KazeiHyoujun3Sen, Yen(1'000));
    EXPECT_EQ(R().KazeiHyoujun4Sen, Yen(1'000));
    EXPECT_EQ(R().Syouhizei4, Yen(40'000));
    EXPECT_EQ(R().GyousyuWariai[1], Dec("33.3"));
    // Shares are truncated to one decimal, not rounded: two thirds gives 66.6, and the shares need
    // not add up to 100.
    EXPECT_EQ(R().GyousyuWariai[2], Dec("66.6"));
}

TEST_F(Simplified2014, ExemptSalesCountOnlyThroughTheGrossBlock)
{
    Add(TotalsGrossBlock, 2, 111, 1'080'000);
    Add(TotalsGrossBlock, 2, 120, 50'000);
    Add(TotalsNetBlock, 2, 120, 7'000);
    Add(TotalsGrossBlock, 2, 350, 1'000);
    TaxCalcu106(ctx);
    // The 50,000 counts in full without a tax part taken out, the 7,000 in the net block is
    // ignored, and code 350 is subtracted.
    EXPECT_EQ(R().KazeiUriage, Yen(1'000'000 + 50'000 - 1'000));
}

TEST_F(Simplified2014, RecoveredBadDebtsComputeTheTotalFromItsOwnLines)
{
    Add(TotalsGrossBlock, 2, 111, 1'080'000);
    Add(TotalsGrossBlock, 2, 620, 10'800);   // tax 630 on recovered bad debts
    TaxCalcu106(ctx);
    // Recovered bad debts switch this flag to 1; the plain worked case leaves it at 0.
    EXPECT_EQ(ctx.TaxPar.GoukeiKeisan, 1);
    EXPECT_EQ(S4(0).KasidaoreKaisyu, Yen(630));
    // The total's base: 63,000 + 630; one type at 0.9.
    EXPECT_EQ(S5(1).KisoZeigaku, Yen(63'630));
    EXPECT_EQ(S4(0).KoujyoTaisyoSiire, Yen(57'267));
    // This is 6,363 yen: the schedule's total is not cut to hundreds here.
    EXPECT_EQ(S4(0).SasihikiZei, Yen(63'630 - 57'267));
}

TEST_F(Simplified2014, InterimReturnRefundShowsZero)
{
    Add(TotalsGrossBlock, 2, 111, 1'080'000);
    ctx.TaxPar.TyuukanNoufu = Yen(100'000);
    ctx.TaxPar.SinkokuSyo = 1;
    TaxCalcu106(ctx);
    EXPECT_EQ(R().GoukeiZei, Yen(0));
    // Totals and the interim payment stay, so the second run differs from the first only in
    // SinkokuSyo.
    ctx.ClearScheduleRecords();
    ctx.TaxPar.SinkokuSyo = 0;
    TaxCalcu106(ctx);
    EXPECT_LT(R().GoukeiZei, Yen(0));
}

TEST_F(Simplified2014, NoEntriesGiveZeroEverywhere)
{
    TaxCalcu106(ctx);
    EXPECT_EQ(R(), TReturnLines{});
    // An empty period gives -1 as well, so -1 alone does not prove that several rates are in use.
    EXPECT_EQ(ctx.TaxPar.OldRateColumns, -1);
}

TEST(OldRateColumns2014, GeneralSchedulesDecideForGeneralTaxation)
{
    TaxCalcContext ctx;
    ctx.TaxPar.KazeiHousiki = 0;
    // A single yen in one field is enough to mark a column as used; element 3 is the 8 % column,
    // reported as 2.
    ctx.Fuhyou2_H260401[3].KazeiSiireZeigaku = Currency::FromYen(1);
    EXPECT_EQ(DetectOldRateColumns(ctx, 1), 2);
    // A second column, used only in the other schedule, is enough to turn the result into -1.
    ctx.Fuhyou1_H260401[2].Kasidaore = Currency::FromYen(1);
    EXPECT_EQ(DetectOldRateColumns(ctx, 1), -1);
    EXPECT_EQ(ctx.TaxPar.OldRateColumns, -1);
    ctx.Fuhyou1_H260401[2].Kasidaore = Currency();
    ctx.Fuhyou2_H260401[0].KazeiUriageGaku = Currency::FromYen(1);   // the total column is not tested
    EXPECT_EQ(DetectOldRateColumns(ctx, 1), 2);
    // Only the total column still holds an amount, which counts as no rate column at all.
    ctx.Fuhyou2_H260401[3] = TFuhyou2_H260401{};
    EXPECT_EQ(DetectOldRateColumns(ctx, 1), -1);
}

TEST_F(Simplified2014, ReturnsAboveATypesSalesInOneColumnOffsetInTheTotal)
{
    Add(TotalsGrossBlock, 1, 111, 1'050'000);   // type 1 at 5 %: tax 40,000
    Add(TotalsGrossBlock, 1, 112, 105'000);     // type 2 at 5 %: tax 4,000
    Add(TotalsGrossBlock, 1, 312, 210'000);     // its returns: tax 8,000
    Add(TotalsGrossBlock, 2, 112, 1'080'000);   // type 2 at 8 %: tax 63,000
    for (int element : {1, 3}) ctx.Fuhyou5_H260401[element].KazeiHyoujunZeigaku = Yen(40'000);
    ctx.Fuhyou5_H260401[3].HenkanTouZeigaku = Yen(8'000);
    ctx.Fuhyou5_H260401[4].KazeiHyoujunZeigaku = Yen(63'000);
    TaxCalcu109(ctx);

    // Type 2's returns exceed its sales at 5 %, 4,000 - 8,000 of tax. The Moto field keeps the
    // negative figure while the field beside it is floored at 0.
    EXPECT_EQ(S5(3).GyousyuZeigakuMoto[2], Yen(-4'000));
    EXPECT_EQ(S5(3).GyousyuZeigaku[2], Yen(0));
    // 63,000 - 4,000; adding the floored columns would give 63,000 and lose the excess returns.
    EXPECT_EQ(S5(0).GyousyuZeigaku[2], Yen(59'000));   // the unfloored columns added
    EXPECT_EQ(S5(1).GyousyuZeigaku[2], Yen(59'000));
    EXPECT_FALSE(ColumnHasNoAdjustments(ctx, WorkingColumn));
    // The flag is set here although no recovered bad debts were entered.
    EXPECT_EQ(ctx.TaxPar.GoukeiKeisan, 1);
}

TEST_F(Simplified2014, TypeSixCountsAtItsOwnRatioWhichIsZeroByDefault)
{
    Add(TotalsGrossBlock, 2, 111, 1'080'000);   // type 1: tax 63,000
    Add(TotalsGrossBlock, 2, 116, 1'080'000);   // type 6: tax 63,000
    ctx.Fuhyou5_H260401[4].KazeiHyoujunZeigaku = Yen(126'000);
    TaxCalcu109(ctx);
    // floor1(126,000 x (56,700 + 0) / 126,000)
    EXPECT_EQ(S5(1).GensokuKoujyo, Yen(56'700));
    // Type 6 now adds 63,000 x 0.4 = 25,200 to the deduction; before, its sales only enlarged the
    // divisor.
    ctx.TaxPar.MinasiRitu6 = Dec("0.4");
    TaxCalcu109(ctx);
    EXPECT_EQ(S5(1).GensokuKoujyo, Yen(56'700 + 25'200));
}
