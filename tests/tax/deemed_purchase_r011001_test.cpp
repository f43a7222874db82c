/*
 * Runs the deemed purchase calculation on hand-computed cases and checks the figures, the chosen
 * rule and the way the total is formed. Each test fills the period totals with Add and the taxes
 * with SetScheduleTaxes, then calls RunBothPasses, which calculates the old-rate subtotal first
 * and the grand total second. The rule is chosen on the total and then applied to the rate columns
 * and the subtotal, so a column can carry a rule that its own shares would not meet. Results stay
 * in the shared context, where E reads them.
 */
#include "tax/deemed_purchase_r011001.h"

#include "tax/tax_era.h"

#include <gtest/gtest.h>

namespace {

Currency Yen(std::int64_t yen) { return Currency::FromYen(yen); }
Currency Dec(const char* text) { return *Currency::Parse(text); }

class DeemedPurchase2019 : public ::testing::Test {
protected:
    void SetUp() override
    {
        ctx.TaxPar.Era = 5;
        ctx.TaxPar.KazeiHousiki = 1;
        // Indexed by business type; the rates are fractions, so 0.9 deems 90 % of the sales tax to
        // be purchase tax. Type 6 gets no rate here, so a test using it must set one.
        ctx.TaxPar.MinasiRitu[1] = Dec("0.9");
        ctx.TaxPar.MinasiRitu[2] = Dec("0.8");
        ctx.TaxPar.MinasiRitu[3] = Dec("0.7");
        ctx.TaxPar.MinasiRitu[4] = Dec("0.6");
        ctx.TaxPar.MinasiRitu[5] = Dec("0.5");
        ctx.ClearScheduleRecords();
    }

    // Amounts accumulate, so several calls with the same code add up. In the sales codes 111 to
    // 115 used below, the last digit is the business type.
    void Add(int block, int column, int code, std::int64_t yen)
    {
        ctx.TaxPar.Totals[block][column][TaxCodeToCategory(code)] += Yen(yen);
    }

    // What schedule 4-1 hands over before each pass: tax on the base, on
    // recovered bad debts and on returns of every rate column.
    void SetScheduleTaxes(int column, std::int64_t base, std::int64_t recovered = 0, std::int64_t returns = 0)
    {
        taxes[column] = {base, recovered, returns};
    }

    // The taxes are written again before each pass, columns 0 to 2 for the subtotal and 0 to 4 for
    // the total. Inputs must be complete before this call, as nothing is recalculated afterwards.
    void RunBothPasses()
    {
        for (int pass : {OldRateSubtotalColumn, TotalColumn}) {
            const int n = pass == TotalColumn ? 4 : 2;
            for (int c = 0; c <= n; ++c) {
                ctx.Fuhyou51_R011001[c].KazeiHyoujunZeigaku = Yen(taxes[c][0]);
                ctx.Fuhyou51_R011001[c].KasidaoreKaisyuZeigaku = Yen(taxes[c][1]);
                ctx.Fuhyou51_R011001[c].HenkanTouZeigaku = Yen(taxes[c][2]);
            }
            EXPECT_TRUE(TaxCalcuR011001_Kani_F51(ctx, pass));
        }
    }

    const TFuhyou51_R011001& E(int i) const { return ctx.Fuhyou51_R011001[i]; }

    TaxCalcContext ctx;
    // Indexed by rate column, then base, recovered bad debts and returns; columns a test does not
    // set stay zero.
    std::array<std::array<std::int64_t, 3>, 5> taxes{};
};

}  // namespace

// The principle cuts each product to whole yen before summing: 492,258 + 62,469 + 78,201 =
// 632,928, times 781,404 / 781,443 gives 632,896. Without those cuts the result would be 632,897.
// Pair (1,2) covers 79.98 % of sales; type 1 keeps 0.9 and all other tax, 234,489, takes 0.8, so
// 492,258 + 187,591 = 679,849 scales to 679,815 and wins.
TEST_F(DeemedPurchase2019, WorkedCaseThreeTypesPairOneTwoWins)
{
    Add(TotalsGrossBlock, 4, 111, 7'713'456);
    Add(TotalsGrossBlock, 4, 112, 1'101'234);
    Add(TotalsGrossBlock, 4, 115, 2'205'678);
    SetScheduleTaxes(4, 781'404);
    RunBothPasses();

    for (int i : {4, TotalColumn}) {
        SCOPED_TRACE(i);
        const TFuhyou51_R011001& e = E(i);
        // Net sales are cut to whole yen: 7,713,456 / 1.1 = 7,012,232.7. The tax per type is 7.8 %
        // of that, cut again to 546,954.
        EXPECT_EQ(e.Uriage[1], Yen(7'012'232));
        EXPECT_EQ(e.Uriage[2], Yen(1'001'121));
        EXPECT_EQ(e.Uriage[5], Yen(2'005'161));
        EXPECT_EQ(e.UriageKei, Yen(10'018'516));   // converted at once: 2 yen above the types' sum
        EXPECT_EQ(e.GyousyuZeigaku[1], Yen(546'954));
        EXPECT_EQ(e.GyousyuZeigaku[2], Yen(78'087));
        EXPECT_EQ(e.GyousyuZeigaku[5], Yen(156'402));
        EXPECT_EQ(e.GyousyuZeigakuKei, Yen(781'443));
        EXPECT_EQ(e.KisoZeigaku, Yen(781'404));
        EXPECT_EQ(e.GensokuKoujyo, Yen(632'896));
        EXPECT_EQ(e.Tokurei1Koujyo, Yen(0));            // 69.9 % is below 75 %
        EXPECT_EQ(e.Tokurei2Koujyo[1], Yen(679'815));   // pair (1,2)
        EXPECT_EQ(e.Tokurei2Koujyo[4], Yen(609'471));   // pair (1,5)
        EXPECT_EQ(e.Tokurei2Koujyo[7], Yen(0));         // pair (2,5) at 30.01 % does not qualify
        EXPECT_EQ(e.KoujyoTaisyoSiire, Yen(679'815));
        EXPECT_EQ(e.SengyouKoujyo, Yen(0));
    }
    // Shares are floored to one decimal, so they need not add up to 100; here they make 99.8.
    EXPECT_EQ(E(TotalColumn).Wariai[1], Dec("69.9"));
    EXPECT_EQ(E(TotalColumn).Wariai[2], Dec("9.9"));
    EXPECT_EQ(E(TotalColumn).Wariai[5], Dec("20.0"));
    EXPECT_EQ(E(TotalColumn).SengyouGyousyu, 0);
    // The tests below show the other values: 1 when the one-type rule wins and 0 when the
    // principle stands.
    EXPECT_EQ(ctx.TaxPar.TokureiSyubetu, 2);
    EXPECT_EQ(ctx.TaxPar.TokureiTekiyou, 1);
    EXPECT_EQ(ctx.TaxPar.TokureiAri, 1);
    EXPECT_EQ(ctx.TaxPar.GoukeiKeisan, 0);
    // Nothing at the old rates: the subtotal stays empty but takes the choice.
    EXPECT_EQ(E(OldRateSubtotalColumn).UriageKei, Yen(0));
    EXPECT_EQ(E(OldRateSubtotalColumn).KoujyoTaisyoSiire, Yen(0));
    EXPECT_EQ(E(0).KoujyoTaisyoSiire, Yen(0));
}

// With one business type the deduction goes to SengyouKoujyo, and the fields for the principle,
// the special rules and the shares stay zero. Code that reads KoujyoTaisyoSiire alone would see no
// deduction.
TEST_F(DeemedPurchase2019, SingleBusinessTypeTakesTheSingleDeduction)
{
    Add(TotalsGrossBlock, 4, 113, 2'200'000);   // type 3 only: 2,000,000 net
    SetScheduleTaxes(4, 156'000);
    RunBothPasses();

    EXPECT_EQ(E(TotalColumn).SengyouGyousyu, 3);
    for (int i : {4, TotalColumn}) {
        SCOPED_TRACE(i);
        EXPECT_EQ(E(i).SengyouKoujyo, Yen(109'200));   // floor1(156,000 x 0.7)
        EXPECT_EQ(E(i).KoujyoTaisyoSiire, Yen(0));
        EXPECT_EQ(E(i).GensokuKoujyo, Yen(0));
        EXPECT_EQ(E(i).Tokurei1Koujyo, Yen(0));
        for (Currency pair : E(i).Tokurei2Koujyo) EXPECT_EQ(pair, Yen(0));
        EXPECT_EQ(E(i).SengyouUriageKei, Yen(2'000'000));
        for (Currency share : E(i).Wariai) EXPECT_EQ(share, Yen(0));
    }
    EXPECT_EQ(ctx.TaxPar.TokureiTekiyou, 0);
    EXPECT_EQ(ctx.TaxPar.TokureiSyubetu, 0);
}

// Rounding 74.96 % up to 75.0 would let the one-type rule in and raise the deduction from 68,245
// to 70,200. With two types the only pair covers all sales and gives the same amount as the
// principle, so its slot is cleared.
TEST_F(DeemedPurchase2019, TwoTypesClearThePairsAndAShareJustBelowSeventyFiveFails)
{
    // Net sales booked with their tax: type 1 749,600 (74.96 %), type 2 250,400.
    Add(TotalsNetBlock, 4, 111, 749'600);
    Add(TotalsTaxBlock, 4, 111, 74'960);
    Add(TotalsNetBlock, 4, 112, 250'400);
    Add(TotalsTaxBlock, 4, 112, 25'040);
    SetScheduleTaxes(4, 78'000);
    RunBothPasses();

    const TFuhyou51_R011001& total = E(TotalColumn);
    EXPECT_EQ(total.Wariai[1], Dec("74.9"));
    EXPECT_EQ(E(WorkingColumn).Tokurei75Gyousyu, 0);
    EXPECT_EQ(total.Tokurei1Koujyo, Yen(0));
    // 58,468 x 0.9 and 19,531 x 0.8 over 77,999.
    EXPECT_EQ(total.GensokuKoujyo, Yen(68'245));
    for (int i = OldRateSubtotalColumn; i <= 4; ++i)
        for (Currency pair : E(i).Tokurei2Koujyo) EXPECT_EQ(pair, Yen(0)) << i;
    // The pair (1,2) equals the principle and does not win.
    EXPECT_EQ(total.KoujyoTaisyoSiire, Yen(68'245));
    EXPECT_EQ(ctx.TaxPar.TokureiSyubetu, 0);
    EXPECT_EQ(ctx.TaxPar.TokureiTekiyou, 0);
}

// The limit is inclusive: 750,000 of 1,000,000 qualifies. The 0.9 of type 1 then applies to the
// whole base, giving 70,200 against 64,350 under the principle.
TEST_F(DeemedPurchase2019, ShareOfExactlySeventyFivePercentWinsWithOneType)
{
    Add(TotalsNetBlock, 4, 111, 750'000);
    Add(TotalsTaxBlock, 4, 111, 75'000);
    Add(TotalsNetBlock, 4, 114, 250'000);
    Add(TotalsTaxBlock, 4, 114, 25'000);
    SetScheduleTaxes(4, 78'000);
    RunBothPasses();

    EXPECT_EQ(E(TotalColumn).Wariai[1], Dec("75.0"));
    EXPECT_EQ(E(WorkingColumn).Tokurei75Gyousyu, 1);
    EXPECT_EQ(E(TotalColumn).Tokurei1Koujyo, Yen(70'200));   // floor1(78,000 x 0.9)
    EXPECT_EQ(E(TotalColumn).KoujyoTaisyoSiire, Yen(70'200));
    EXPECT_EQ(E(4).KoujyoTaisyoSiire, Yen(70'200));
    EXPECT_EQ(ctx.TaxPar.TokureiSyubetu, 1);
    EXPECT_EQ(ctx.TaxPar.TokureiAri, 1);
}

// Type 2 nets 100,000 - 300,000 = -200,000, and 7.8 % of that is -15,600. GyousyuZeigakuMoto keeps
// the signed amount, while GyousyuZeigaku is held at zero for the deduction.
TEST_F(DeemedPurchase2019, ReturnsAboveATypesSalesSwitchTheTotalToItsOwnFigures)
{
    Add(TotalsGrossBlock, 4, 111, 1'100'000);
    Add(TotalsGrossBlock, 4, 112, 110'000);
    Add(TotalsGrossBlock, 4, 312, 330'000);   // returns of type 2 above its sales
    SetScheduleTaxes(4, 78'000, 0, 23'400);
    RunBothPasses();

    EXPECT_EQ(E(4).GyousyuZeigakuMoto[2], Yen(-15'600));
    EXPECT_EQ(E(4).GyousyuZeigaku[2], Yen(0));
    EXPECT_EQ(E(4).NoAdjustments, 0);
    EXPECT_EQ(E(WorkingColumn).NoAdjustments, 0);
    EXPECT_EQ(E(TotalColumn).NoAdjustments, 0);
    EXPECT_EQ(ctx.TaxPar.GoukeiKeisan, 1);
    // The check works per column: column 4 has returns, but the old-rate subtotal has no figures
    // at all and still counts as unadjusted.
    EXPECT_FALSE(Fuhyou51ColumnHasNoAdjustments(ctx, 4));
    EXPECT_TRUE(Fuhyou51ColumnHasNoAdjustments(ctx, OldRateSubtotalColumn));
    // The total's own base: 78,000 - 23,400.
    EXPECT_EQ(E(TotalColumn).KisoZeigaku, Yen(54'600));
    EXPECT_EQ(E(TotalColumn).Uriage[2], Yen(0));   // floored in the total
    EXPECT_EQ(E(4).Uriage[2], Yen(-200'000));
}

// The recovered bad debts are 10,000 net, taxed at 780, which already counts as an adjustment.
// With the setting at 2 GoukeiKeisan reports 2, not the 1 that an adjustment gives in the
// neighbouring tests.
TEST_F(DeemedPurchase2019, ASettingKeepsTheTotalComputedFromItsOwnFigures)
{
    ctx.TaxPar.GoukeiKeisanSettei = 2;
    Add(TotalsGrossBlock, 4, 111, 1'100'000);
    Add(TotalsGrossBlock, 4, 620, 11'000);
    SetScheduleTaxes(4, 78'000, 780, 0);
    RunBothPasses();
    EXPECT_EQ(E(WorkingColumn).NoAdjustments, 0);
    EXPECT_EQ(ctx.TaxPar.GoukeiKeisan, 2);
}

// Zero sales must not lead to a division by zero: both passes still return true, and
// SengyouGyousyu stays 0 because no type has sales.
TEST_F(DeemedPurchase2019, NoSalesGiveNoSharesAndNoDeduction)
{
    RunBothPasses();
    for (int i = OldRateSubtotalColumn; i <= 4; ++i) {
        for (Currency share : E(i).Wariai) EXPECT_EQ(share, Yen(0));
        EXPECT_EQ(E(i).KoujyoTaisyoSiire, Yen(0));
        EXPECT_EQ(E(i).GensokuKoujyo, Yen(0));
    }
    EXPECT_EQ(E(TotalColumn).SengyouGyousyu, 0);
    EXPECT_EQ(ctx.TaxPar.GoukeiKeisan, 0);
    EXPECT_EQ(ctx.TaxPar.TokureiSyubetu, 0);
}

// Column 4 alone has type 1 at only 66.7 %, yet it takes the one-type rule because the total
// reaches 3,000,000 of 4,000,000. The total is the sum of the columns, 56,700 + 210,600 = 267,300.
TEST_F(DeemedPurchase2019, OldRateSubtotalSumsColumnsZeroToTwo)
{
    // 8 % and 10 % sales of types 1 and 2.
    Add(TotalsGrossBlock, 2, 111, 1'080'000);   // 1,000,000 net, tax 63,000
    Add(TotalsGrossBlock, 4, 111, 2'200'000);   // 2,000,000 net, tax 156,000
    Add(TotalsGrossBlock, 4, 112, 1'100'000);   // 1,000,000 net, tax 78,000
    SetScheduleTaxes(2, 63'000);
    SetScheduleTaxes(4, 234'000);
    RunBothPasses();

    const TFuhyou51_R011001& old = E(OldRateSubtotalColumn);
    EXPECT_EQ(old.UriageKei, Yen(1'000'000));
    EXPECT_EQ(old.KisoZeigaku, Yen(63'000));
    EXPECT_EQ(old.GyousyuZeigaku[1], Yen(63'000));
    EXPECT_EQ(old.Wariai[1], Dec("100.0"));   // shares of its own pass
    const TFuhyou51_R011001& total = E(TotalColumn);
    EXPECT_EQ(total.UriageKei, Yen(4'000'000));
    EXPECT_EQ(total.Wariai[1], Dec("75.0"));
    EXPECT_EQ(total.KisoZeigaku, Yen(297'000));
    // One-type rule on type 1 (75.0 %): each column at 0.9, the subtotal re-summed.
    EXPECT_EQ(E(2).KoujyoTaisyoSiire, Yen(56'700));
    EXPECT_EQ(E(4).KoujyoTaisyoSiire, Yen(210'600));
    EXPECT_EQ(total.KoujyoTaisyoSiire, Yen(267'300));
    EXPECT_EQ(old.Tokurei1Koujyo, Yen(56'700));
    EXPECT_EQ(old.KoujyoTaisyoSiire, Yen(56'700));
    EXPECT_EQ(ctx.TaxPar.TokureiSyubetu, 1);
}

// Recovered bad debts of 1,000 raise the base above the tax per type, so the total is no longer a
// sum of columns. Its own figures give 119,100 x 142,000 / 141,000 = 119,944, whereas adding the
// columns would give 57,600 + 62,400 = 120,000.
TEST_F(DeemedPurchase2019, TotalFromItsOwnFiguresRecomputesTheOldRateSubtotal)
{
    // Types 1 and 2 at 8 % and 10 %, with recovered bad debts at 8 %.
    Add(TotalsGrossBlock, 2, 111, 1'080'000);   // tax 63,000
    Add(TotalsGrossBlock, 4, 112, 1'100'000);   // tax 78,000
    SetScheduleTaxes(2, 63'000, 1'000);
    SetScheduleTaxes(4, 78'000);
    RunBothPasses();

    EXPECT_EQ(ctx.TaxPar.GoukeiKeisan, 1);
    const TFuhyou51_R011001& old = E(OldRateSubtotalColumn);
    const TFuhyou51_R011001& total = E(TotalColumn);
    // The base is the tax on sales plus that on recovered bad debts, less that on returns: 63,000
    // + 1,000.
    EXPECT_EQ(old.KisoZeigaku, Yen(64'000));
    EXPECT_EQ(total.KisoZeigaku, Yen(142'000));
    EXPECT_EQ(total.Wariai[1], Dec("50.0"));
    // The principle on the element's own figures: (56,700 + 62,400) / 141,000.
    EXPECT_EQ(total.GensokuKoujyo, Yen(119'944));
    // The subtotal against the shares of the whole period: 63,000 x 0.9 over 63,000.
    EXPECT_EQ(old.GensokuKoujyo, Yen(57'600));
    // The subtotal takes over the total's flag, so both columns are treated the same way.
    EXPECT_EQ(old.NoAdjustments, total.NoAdjustments);
    EXPECT_EQ(total.NoAdjustments, 0);
}
