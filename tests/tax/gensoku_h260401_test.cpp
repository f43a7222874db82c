/*
 * Feeds small sets of totals into TaxCalcu101 and checks the two schedules and the return lines it
 * produces for a business year from April 2014. Amounts go in through Add, which places them by
 * block, rate column and tax category; F1, F2 and R read the results from the same context. A
 * schedule element is the rate column plus one, with element 0 as the total, so column 2 is read
 * as F1(3). The era and the credit settings must be in TaxPar before the calculation runs, because
 * they decide which lines are filled.
 */
#include "tax/gensoku_h260401.h"

#include "platform/datetime.h"
#include "tax/tax_era.h"

#include <gtest/gtest.h>

namespace {

Currency Yen(std::int64_t yen) { return Currency::FromYen(yen); }
// The text must parse, because the result is dereferenced directly. Decimal text keeps ratios such
// as 94.9 free of binary rounding.
Currency Dec(const char* text) { return *Currency::Parse(text); }

class General2014 : public ::testing::Test {
protected:
    // Leaves TaxPar.Totals as they are, so a test that calls this again in a loop has to empty
    // them itself.
    void SetUp() override
    {
        ResetAccRecordGlobals();
        AccInf.SIME = 99;
        AccInf.DATATYPE = 1;
        AccInf.KISHU = platform::EncodeDate(2014, 4, 1);
        AccInf.KIMATU = platform::EncodeDate(2015, 3, 31);
        ctx.TaxPar.Era = 1;
        ctx.TaxPar.KazeiHousiki = 0;
        ctx.TaxPar.KikanKaisi = AccInf.KISHU;
        ctx.TaxPar.KikanSyuryo = AccInf.KIMATU;
        ctx.ClearScheduleRecords();
    }
    void TearDown() override { ResetAccRecordGlobals(); }

    void Add(int block, int column, int code, std::int64_t yen)
    {
        ctx.TaxPar.Totals[block][column][TaxCodeToCategory(code)] += Yen(yen);
    }

    const TFuhyou1_H260401& F1(int element) const { return ctx.Fuhyou1_H260401[element]; }
    const TFuhyou2_H260401& F2(int element) const { return ctx.Fuhyou2_H260401[element]; }
    const TReturnLines& R() const { return ctx.ReturnLines; }

    TaxCalcContext ctx;
};

}  // namespace

TEST_F(General2014, FivePercentSalesInEraOne)
{
    // 12,962,961 x 100/105 is 12,345,677 after truncation. The base is cut to thousands,
    // 12,345,000, and 4 % of that is 493,800.
    Add(TotalsGrossBlock, 1, 110, 12'962'961);
    TaxCalcu101(ctx);

    EXPECT_EQ(F2(2).KazeiUriageGaku, Yen(12'345'677));
    EXPECT_EQ(F2(0).KazeiUriageWariai, Dec("100.0"));
    EXPECT_EQ(F2(0).KoujyoHousiki, "全額控除");
    EXPECT_EQ(F1(2).KazeiHyoujun, Yen(12'345'000));
    EXPECT_EQ(F1(2).Syouhizei, Yen(493'800));
    EXPECT_EQ(R().KazeiHyoujun, Yen(12'345'000));
    EXPECT_EQ(R().KazeiHyoujun4Sen, Yen(12'345));
    EXPECT_EQ(R().Syouhizei4, Yen(493'800));
    EXPECT_EQ(R().Syouhizei, Yen(493'800));
    EXPECT_EQ(R().SasihikiZei, Yen(493'800));
    EXPECT_EQ(F1(2).JoutoNouzei, Yen(123'450));   // 25 % of the net tax
    // The schedule keeps 123,450 to the yen, while the return line is cut to hundreds.
    EXPECT_EQ(R().JoutoNouzei, Yen(123'400));
    EXPECT_EQ(R().JoutoKazeiHyoujun4, Yen(493'800));
    EXPECT_EQ(R().GoukeiZei, Yen(493'800 + 123'400));
    EXPECT_EQ(R().KazeiUriage, Yen(12'345'677));
    EXPECT_EQ(ctx.TaxPar.OldRateColumns, -1);
    // Lines of era 3 only.
    EXPECT_EQ(F1(2).TaikaGaku, Yen(0));
    EXPECT_EQ(F1(0).TaikaGaku, Yen(0));
}

TEST_F(General2014, OnlyTheEightPercentColumnComputesTheLocalTaxOnce)
{
    Add(TotalsGrossBlock, 2, 110, 10'800'000);   // tax 630,000
    Add(TotalsNetBlock, 2, 511, 9'560'000);
    // 752,891 x 63/80 = 592,901.66, truncated. 630,000 - 592,901 leaves the 37,099 checked below.
    Add(TotalsTaxBlock, 2, 511, 752'891);        // national part 592,901
    TaxCalcu101(ctx);

    EXPECT_EQ(ctx.TaxPar.OldRateColumns, 2);
    EXPECT_EQ(F1(3).SasihikiZei, Yen(37'099));
    // Summed by column the local tax would be Hundreds(10,010) = 10,000.
    EXPECT_EQ(F1(3).JoutoNouzei, Yen(10'010));
    // The net tax is cut to hundreds before the local tax is taken from it: 37,000 x 17/63 =
    // 9,984, cut again to 9,900. Starting from 37,099 would give 10,000 instead.
    EXPECT_EQ(R().SasihikiZei, Yen(37'000));
    EXPECT_EQ(R().JoutoSasihiki, Yen(37'000));
    EXPECT_EQ(R().JoutoNouzei, Yen(9'900));       // Hundreds(17/63 x 37,000)
    EXPECT_EQ(R().JoutoNoufu, Yen(9'900));
    EXPECT_EQ(R().JoutoKazeiHyoujun4, Yen(0));
    EXPECT_EQ(R().JoutoKazeiHyoujun63, Yen(37'000));
    EXPECT_EQ(R().KazeiHyoujun63Sen, Yen(10'000));
    EXPECT_EQ(R().GoukeiZei, Yen(37'000 + 9'900));
}

TEST_F(General2014, EraTwoHasNoSpecifiedPurchaseLines)
{
    ctx.TaxPar.Era = 2;
    // A marker that differs from the 1 written in era 3, so an accidental write would show.
    ctx.ReturnLines.TokuteiSiireAri = 7;   // left as it is in era 2
    Add(TotalsGrossBlock, 2, 110, 1'080'000);
    Add(TotalsGrossBlock, 2, 310, 108'000);
    Add(TotalsNetBlock, 2, 130, 2'000'000);   // ratio far below 95 %
    Add(TotalsNetBlock, 2, 551, 100'000);
    Add(TotalsNetBlock, 2, 581, 10'000);
    TaxCalcu101(ctx);

    for (int element = 0; element <= 3; ++element) {
        EXPECT_EQ(F1(element).TaikaGaku, Yen(0)) << element;
        EXPECT_EQ(F1(element).TokuteiSiireTaika, Yen(0)) << element;
        EXPECT_EQ(F1(element).UriageHenkanTou, Yen(0)) << element;
        EXPECT_EQ(F1(element).TokuteiSiireHenkanTou, Yen(0)) << element;
    }
    // Ordinary sales returns are still credited in era 2: 108,000 x 6.3/108 = 6,300.
    EXPECT_EQ(F1(3).HenkanTou, Yen(6'300));
    EXPECT_EQ(R().TokuteiSiireAri, 7);
}

TEST_F(General2014, EraThreeShowsSpecifiedPurchasesBelowNinetyFivePercent)
{
    ctx.TaxPar.Era = 3;
    Add(TotalsGrossBlock, 2, 110, 1'080'000);
    // Brings the ratio down to 1,000,000 of 3,000,000, about 33 %.
    Add(TotalsNetBlock, 2, 130, 2'000'000);
    Add(TotalsNetBlock, 2, 551, 100'000);
    Add(TotalsNetBlock, 2, 581, 10'000);
    TaxCalcu101(ctx);

    EXPECT_LT(F2(0).KazeiUriageWariai, Dec("95"));
    // Schedule 2 nets the returned 10,000 against the 100,000. Schedule 1 shows the full 100,000
    // and puts the tax on the return, 630, on a line of its own.
    EXPECT_EQ(F2(3).TokuteiSiireTaika, Yen(90'000));
    EXPECT_EQ(F2(3).TokuteiSiireZeigaku, Yen(5'670));     // 6.3 % of 90,000
    EXPECT_EQ(F1(3).TokuteiSiireTaika, Yen(100'000));
    EXPECT_EQ(F1(3).TaikaGaku, Yen(1'000'000));
    // The specified purchases join the sales in the base: 1,000,000 + 100,000, and 6.3 % of that
    // is 69,300.
    EXPECT_EQ(F1(3).KazeiHyoujun, Yen(1'100'000));
    EXPECT_EQ(F1(3).Syouhizei, Yen(69'300));
    EXPECT_EQ(F1(3).TokuteiSiireHenkanTou, Yen(630));
    EXPECT_EQ(R().TokuteiSiireAri, 1);
}

TEST_F(General2014, FullCreditFromNinetyFivePercentOnTheTotalColumn)
{
    struct Case { std::int64_t taxable, exempt; const char* ratio; const char* method; std::int64_t credit; };
    const Case cases[] = {
        {950'000, 50'000, "95.0", "全額控除", 63'000},
        {949'000, 51'000, "94.9", "個別対応", 59'787},   // common input at 949,000 / 1,000,000
    };
    for (const Case& c : cases) {
        SetUp();
        // Add accumulates and ctx survives from one round to the next, so without this the second
        // ratio would mix both cases.
        ctx.TaxPar.Totals = TTaxTotals{};
        Add(TotalsNetBlock, 2, 110, c.taxable);
        Add(TotalsNetBlock, 2, 130, c.exempt);
        // At 95.0 % the whole 63,000 is credited; at 94.9 % the credit drops to 63,000 x 0.949 =
        // 59,787.
        Add(TotalsGrossBlock, 2, 512, 1'080'000);   // common-use purchases, national tax 63,000
        TaxCalcu101(ctx);
        EXPECT_EQ(F2(0).KazeiUriageWariai, Dec(c.ratio)) << c.ratio;
        EXPECT_EQ(F2(0).KoujyoHousiki, c.method) << c.ratio;
        EXPECT_EQ(F2(0).KoujyoTaisyoSiire, Yen(c.credit)) << c.ratio;
        EXPECT_EQ(F1(0).KoujyoTaisyoSiire, Yen(c.credit)) << c.ratio;
    }
}

TEST_F(General2014, ProportionalMethodAndAdjustments)
{
    // Selects the proportional method for a ratio below 95 %; left at 0, the itemised method would
    // apply.
    ctx.TaxPar.KazeiUri95Miman = 1;
    ctx.TaxPar.KoujyoZei18C = Yen(-100'000);   // a negative adjustment larger than the credit
    Add(TotalsNetBlock, 2, 110, 800'000);
    Add(TotalsNetBlock, 2, 130, 200'000);
    Add(TotalsGrossBlock, 2, 511, 1'080'000);
    Add(TotalsGrossBlock, 2, 210, 10'800);     // recovered bad debts, tax 630
    TaxCalcu101(ctx);
    EXPECT_EQ(F2(0).KoujyoHousiki, "比例配分");
    EXPECT_EQ(F2(3).HireiHaibunKoujyo, Yen(50'400));   // 63,000 x 80 %
    // 50,400 - 100,000 = -49,600. The credit line stops at zero and the excess appears as a
    // positive tax on the adjustment line.
    EXPECT_EQ(F2(3).KoujyoTaisyoSiire, Yen(0));
    EXPECT_EQ(F2(3).KoujyoKadaiTyousei, Yen(49'600));
    EXPECT_EQ(F2(0).KoujyoKadaiTyousei, Yen(49'600));
    EXPECT_EQ(F2(0).TyouseiWariaiHendou, Yen(-100'000));
    EXPECT_EQ(F1(3).KoujyoKadaiTyousei, Yen(49'600 + 630));
    EXPECT_EQ(R().KoujyoKadaiTyousei, Yen(50'230));
    // The net sales carry no booked tax here, so the tax on the base is 0.
    EXPECT_EQ(F1(3).KazeiHyoujun, Yen(800'000));
    EXPECT_EQ(F1(3).Syouhizei, Yen(0));
    // With no tax on the base and no credit, the balance is the adjustment plus the recovered bad
    // debts, 49,600 + 630.
    EXPECT_EQ(F1(3).SasihikiZei, Yen(50'230));
}
