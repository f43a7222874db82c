#include "tax/kani_r011001.h"

#include "tax/tax_era.h"
#include "tests/support/currency_print.h"

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace {

Currency Yen(std::int64_t yen) { return Currency::FromYen(yen); }
Currency Dec(const char* text) { return *Currency::Parse(text); }

constexpr int Net = TotalsNetBlock, Tax = TotalsTaxBlock, Gross = TotalsGrossBlock;

class Kani2019 : public ::testing::Test {
protected:
    void SetUp() override
    {
        ctx = std::make_unique<TaxCalcContext>();
        ctx->TaxPar.Era = 5;
        ctx->TaxPar.KazeiHousiki = 1;
        ctx->TaxPar.MinasiRitu[1] = Dec("0.9");
        ctx->TaxPar.MinasiRitu[2] = Dec("0.8");
        ctx->TaxPar.MinasiRitu[3] = Dec("0.7");
        ctx->TaxPar.MinasiRitu[4] = Dec("0.6");
        ctx->TaxPar.MinasiRitu[5] = Dec("0.5");
        ctx->ClearScheduleRecords();
        ctx->ClearReturnLinesAndBreakdown();
    }

    void Put(int block, int column, int code, std::int64_t yen)
    {
        ctx->TaxPar.Totals[static_cast<std::size_t>(block)][static_cast<std::size_t>(column)]
                          [static_cast<std::size_t>(TaxCodeToCategory(code))] += Yen(yen);
    }
    // The sales of the deemed purchase worked case: business types 1, 2 and
    // 5, tax-inclusive at 10 %.
    void PutWorkedCase()
    {
        Put(Gross, 4, 111, 7'713'456);
        Put(Gross, 4, 112, 1'101'234);
        Put(Gross, 4, 115, 2'205'678);
    }
    void Run() { ASSERT_TRUE(TaxCalcuR011001_Kani(*ctx)); }

    const TFuhyou41_R011001& F(int c) const { return ctx->Fuhyou41_R011001[c]; }
    const TReturnLines& RL() const { return ctx->ReturnLines; }
    const TKazeiHyoujunUchiwake& U() const { return ctx->KazeiHyoujunUchiwake; }

    std::unique_ptr<TaxCalcContext> ctx;
};

// Lines 8 .. 16 of schedule 4-1.
std::vector<Currency> Lines8To16(const TFuhyou41_R011001& r)
{
    return {r.KoujyoFusokuKanpu, r.SasihikiZei,  r.GoukeiSasihikiZei, r.JoutoKoujyoFusoku, r.JoutoSasihiki,
            r.GoukeiJoutoSasihiki, r.JoutoKanpu, r.JoutoNouzei,      r.GoukeiJouto};
}
std::vector<Currency> YenList(std::initializer_list<std::int64_t> values)
{
    std::vector<Currency> out;
    for (auto v : values) out.push_back(Yen(v));
    return out;
}

struct Figure {
    std::string name;
    Currency actual;
    Currency expected;
};
void ExpectFigures(const std::vector<Figure>& figures)
{
    for (const Figure& f : figures) EXPECT_EQ(f.actual, f.expected) << f.name;
}

}  // namespace

// Three business types at 10 %, the pair (1, 2) of the 75 % rule giving the
// deduction; nothing at the old rates, so the single-rate form.
TEST_F(Kani2019, WorkedCaseThroughTheChain)
{
    PutWorkedCase();
    Run();

    const TFuhyou41_R011001& t = F(TotalColumn);
    ExpectFigures({
        {"line 1-1", t.TaikaGaku, Yen(10'018'516)},
        {"line 1-1 of 10 %", F(4).TaikaGaku, Yen(10'018'516)},
        {"line 1", t.KazeiHyoujun, Yen(10'018'000)},
        {"line 2", t.Syouhizei, Yen(781'404)},
        {"line 4", t.KoujyoTaisyoSiire, Yen(679'815)},
        {"line 4 of 10 %", F(4).KoujyoTaisyoSiire, Yen(679'815)},
        {"line 7", t.KoujyoZeiKei, Yen(679'815)},
        {"line 9", t.SasihikiZei, Yen(101'500)},   // 101,589 truncated to 100 yen
        {"line 15", t.JoutoNouzei, Yen(28'600)},   // 28,628 truncated to 100 yen
        {"return line 1", RL().KazeiHyoujun, Yen(10'018'000)},
        {"return line 2", RL().Syouhizei, Yen(781'404)},
        {"return line 4", RL().KoujyoTaisyoSiire, Yen(679'815)},
        {"return line 7", RL().KoujyoZeiKei, Yen(679'815)},
        {"KazeiUriage", RL().KazeiUriage, Yen(10'018'516)},
        {"SasihikiZei", RL().SasihikiZei, Yen(101'500)},
        {"KoujyoFusokuKanpu", RL().KoujyoFusokuKanpu, Yen(0)},
        {"NoufuZei", RL().NoufuZei, Yen(101'500)},
        {"JoutoSasihiki", RL().JoutoSasihiki, Yen(101'500)},
        {"JoutoNouzei", RL().JoutoNouzei, Yen(28'600)},
        {"JoutoNoufu", RL().JoutoNoufu, Yen(28'600)},
        {"GoukeiZei", RL().GoukeiZei, Yen(130'100)},
        {"GyousyuUriage 1", RL().GyousyuUriage[1], Yen(7'012)},
        {"GyousyuUriage 2", RL().GyousyuUriage[2], Yen(1'001)},
        {"GyousyuUriage 3", RL().GyousyuUriage[3], Yen(0)},
        {"GyousyuUriage 4", RL().GyousyuUriage[4], Yen(0)},
        {"GyousyuUriage 5", RL().GyousyuUriage[5], Yen(2'005)},
        {"GyousyuUriage 6", RL().GyousyuUriage[6], Yen(0)},
        {"GyousyuWariai 1", RL().GyousyuWariai[1], Dec("69.9")},
        {"GyousyuWariai 2", RL().GyousyuWariai[2], Dec("9.9")},
        {"GyousyuWariai 5", RL().GyousyuWariai[5], Dec("20.0")},
        // 10,018,514 yen, the sum of the types, rounded once.
        {"GyousyuUriageKei", RL().GyousyuUriageKei, Yen(10'019)},
        {"second table base", U().KazeiHyoujun, Yen(10'018'000)},
        {"second table consideration, total", U().TaikaGaku[0], Yen(10'018'516)},
        {"second table consideration, 10 %", U().TaikaGaku[5], Yen(10'018'516)},
        {"second table tax, total", U().Syouhizei[0], Yen(781'404)},
        {"second table tax, 10 %", U().Syouhizei[5], Yen(781'404)},
        {"second table local base, total", U().JoutoKazeiHyoujun[0], Yen(101'500)},
        {"second table local base, 10 %", U().JoutoKazeiHyoujun[5], Yen(101'500)},
    });
    EXPECT_EQ(ctx->TaxPar.TokureiSyubetu, 2);
    EXPECT_EQ(ctx->TaxPar.OldRateColumns, 4);
    // The lines the chain does not write stay 0.
    EXPECT_EQ(RL().KiKakuteiZei, Yen(0));
    EXPECT_EQ(RL().KiKakuteiJouto, Yen(0));
    EXPECT_EQ(RL().TokuteiSiireAri, 0);
}

// A tax-exclusive value of 1,234,999 yen: line 1-1 keeps it, line 1 drops
// the part below 1,000 yen and line 2 is the national rate on line 1.
TEST_F(Kani2019, TaxableBaseIsTruncatedToThousands)
{
    struct Case {
        int column;
        std::int64_t gross;
        std::int64_t tax;
    };
    const Case cases[] = {
        {2, 1'333'799, 77'742},   // 6.3 %
        {3, 1'333'799, 77'001},   // 6.24 %
        {4, 1'358'499, 96'252},   // 7.8 %
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.column);
        SetUp();
        Put(Gross, c.column, 111, c.gross);
        Run();
        for (int i : {c.column, TotalColumn}) {
            EXPECT_EQ(F(i).TaikaGaku, Yen(1'234'999));
            EXPECT_EQ(F(i).KazeiHyoujun, Yen(1'234'000));
            EXPECT_EQ(F(i).Syouhizei, Yen(c.tax));
        }
        EXPECT_EQ(RL().KazeiHyoujun, Yen(1'234'000));
        EXPECT_EQ(RL().Syouhizei, Yen(c.tax));
        EXPECT_EQ(U().TaikaGaku[c.column + 1], Yen(1'234'999));
    }
}

// Tax-exclusive sales enter line 2 only through their booked tax.
TEST_F(Kani2019, BookedTaxOfNetSalesIsTakenAsBooked)
{
    Put(Net, 4, 111, 1'234'999);
    Put(Tax, 4, 111, 98'800);   // national part: 98,800 x 7.8 / 10 = 77,064
    Put(Gross, 4, 111, 110'000);
    Run();
    EXPECT_EQ(F(4).TaikaGaku, Yen(1'334'999));
    EXPECT_EQ(F(4).KazeiHyoujun, Yen(1'334'000));
    EXPECT_EQ(F(4).Syouhizei, Yen(7'800 + 77'064));
}

// Reduced 8 % and 10 % only: the old-rate subtotal is empty, the rate
// columns' lines 8 .. 16 are cleared and the 10 % column shows the total,
// whose net tax and local tax are in hundreds of yen.
TEST_F(Kani2019, NewRatesOnlyGiveTheSingleRateForm)
{
    Put(Gross, 3, 111, 540'000);     // 500,000 net, tax 31,200
    Put(Gross, 4, 111, 1'100'000);   // 1,000,000 net, tax 78,000
    Run();

    EXPECT_FALSE(HasOldRateSubtotal(*ctx));
    // One business type: 90 % of each column's tax.
    EXPECT_EQ(F(3).KoujyoTaisyoSiire, Yen(28'080));
    EXPECT_EQ(F(4).KoujyoTaisyoSiire, Yen(70'200));
    EXPECT_EQ(F(TotalColumn).KoujyoTaisyoSiire, Yen(98'280));
    // 10,920 of net tax; local tax 10,900 x 22 / 78 = 3,074.
    const auto total = YenList({0, 10'900, 10'900, 0, 10'900, 10'900, 0, 3'000, 3'000});
    EXPECT_EQ(Lines8To16(F(TotalColumn)), total);
    EXPECT_EQ(Lines8To16(F(4)), total);
    for (int k = 0; k <= 3; ++k) EXPECT_EQ(Lines8To16(F(k)), YenList({0, 0, 0, 0, 0, 0, 0, 0, 0})) << k;
    EXPECT_EQ(RL().SasihikiZei, Yen(10'900));
    EXPECT_EQ(RL().JoutoSasihiki, Yen(10'900));
    EXPECT_EQ(RL().JoutoNouzei, Yen(3'000));
    EXPECT_EQ(RL().GoukeiZei, Yen(13'900));
    EXPECT_EQ(U().JoutoKazeiHyoujun[0], Yen(10'900));
    EXPECT_EQ(U().JoutoKazeiHyoujun[1], Yen(0));
    EXPECT_EQ(U().JoutoKazeiHyoujun[4], Yen(0));
    EXPECT_EQ(U().JoutoKazeiHyoujun[5], Yen(10'900));
    EXPECT_EQ(U().TaikaGaku[4], Yen(500'000));
    EXPECT_EQ(U().Syouhizei[4], Yen(31'200));
    EXPECT_EQ(U().Syouhizei[0], Yen(109'200));
    EXPECT_EQ(ctx->TaxPar.OldRateColumns, 4);
}

// 8 % and 10 % with bad debts at 8 % and a recovered bad debt at 10 %: the
// transitional form. The recovery makes schedule 5-1 compute its total from
// its own figures, and schedule 4-1's total follows for lines 7 to 9.
TEST_F(Kani2019, OldRateAmountsKeepTheTransitionalForm)
{
    Put(Gross, 2, 111, 1'081'234);   // 1,001,142 net, tax 63,063
    Put(Gross, 2, 410, 216'000);     // tax 12,600
    Put(Gross, 4, 111, 3'300'000);   // 3,000,000 net, tax 234,000
    Put(Gross, 4, 210, 110'000);     // tax 7,800
    // Whatever the schedule holds in the 3 % and reduced-rate local bases.
    ctx->Fuhyou41_R011001[0].GoukeiJoutoSasihiki = Yen(999);
    ctx->Fuhyou41_R011001[3].GoukeiJoutoSasihiki = Yen(555);
    Run();

    EXPECT_TRUE(HasOldRateSubtotal(*ctx));
    EXPECT_EQ(ctx->TaxPar.GoukeiKeisan, 1);
    EXPECT_EQ(F(2).KoujyoTaisyoSiire, Yen(56'756));
    EXPECT_EQ(F(4).KoujyoTaisyoSiire, Yen(217'620));
    EXPECT_EQ(F(TotalColumn).KoujyoTaisyoSiire, Yen(274'376));
    EXPECT_EQ(F(OldRateSubtotalColumn).KoujyoTaisyoSiire, Yen(56'756));

    // 8 %: credits 69,356 above the tax 63,063; local refund 6,293 x 17 / 63.
    EXPECT_EQ(Lines8To16(F(2)), YenList({6'293, 0, 0, 6'293, 0, -6'293, 1'698, 0, 0}));
    // 10 %: 241,800 - 217,620; local 24,180 x 22 / 78.
    EXPECT_EQ(Lines8To16(F(4)), YenList({0, 24'180, 0, 0, 24'180, 24'180, 0, 6'820, 0}));
    // The total's lines 8 and 9 from its own lines, the local lines summed.
    EXPECT_EQ(Lines8To16(F(TotalColumn)),
              YenList({0, 17'887, 17'887, 6'293, 24'180, 17'887, 1'698, 6'820, 5'122}));
    EXPECT_EQ(Lines8To16(F(OldRateSubtotalColumn)),
              YenList({6'293, 0, -6'293, 6'293, 0, -6'293, 1'698, 0, -1'698}));

    ExpectFigures({
        {"line 1", RL().KazeiHyoujun, Yen(4'001'000)},
        {"line 2", RL().Syouhizei, Yen(297'063)},
        {"line 3", RL().KoujyoKadaiTyousei, Yen(7'800)},
        {"line 4", RL().KoujyoTaisyoSiire, Yen(274'376)},
        {"line 6", RL().Kasidaore, Yen(12'600)},
        {"line 7", RL().KoujyoZeiKei, Yen(286'976)},
        {"SasihikiZei", RL().SasihikiZei, Yen(17'800)},
        {"JoutoSasihiki", RL().JoutoSasihiki, Yen(17'800)},
        {"JoutoNouzei", RL().JoutoNouzei, Yen(5'100)},
        {"GoukeiZei", RL().GoukeiZei, Yen(22'900)},
        {"KazeiUriage", RL().KazeiUriage, Yen(4'001'142)},
        {"JoutoKazeiHyoujun4", RL().JoutoKazeiHyoujun4, Yen(0)},
        {"JoutoKazeiHyoujun63", RL().JoutoKazeiHyoujun63, Yen(-6'293)},
        {"second table local base, total", U().JoutoKazeiHyoujun[0], Yen(17'887)},
        {"second table local base, 3 %", U().JoutoKazeiHyoujun[1], Yen(0)},
        {"second table local base, 8 %", U().JoutoKazeiHyoujun[3], Yen(-6'293)},
        {"second table local base, reduced 8 %", U().JoutoKazeiHyoujun[4], Yen(0)},
        {"second table local base, 10 %", U().JoutoKazeiHyoujun[5], Yen(24'180)},
    });
    EXPECT_EQ(ctx->TaxPar.OldRateColumns, -1);
}

// Bad debts above the tax: the shortfall is refunded in whole yen, on the
// final return; an interim return shows a combined total of 0.
TEST_F(Kani2019, DeductionsAboveTheTax)
{
    for (int sinkokuSyo : {0, 1}) {
        SCOPED_TRACE(sinkokuSyo);
        SetUp();
        SetSinkokuSyo(ctx->TaxPar, sinkokuSyo);
        Put(Gross, 4, 111, 1'100'000);   // tax 78,000, deduction 70,200
        Put(Gross, 4, 410, 2'234'567);   // tax 158,451
        Run();
        EXPECT_EQ(RL().Kasidaore, Yen(158'451));
        EXPECT_EQ(RL().KoujyoZeiKei, Yen(228'651));
        EXPECT_EQ(RL().KoujyoFusokuKanpu, Yen(150'651));
        EXPECT_EQ(RL().SasihikiZei, Yen(0));
        EXPECT_EQ(RL().JoutoKoujyoFusoku, Yen(150'651));
        EXPECT_EQ(RL().JoutoSasihiki, Yen(0));
        EXPECT_EQ(RL().JoutoKanpu, Yen(42'491));   // 150,651 x 22 / 78
        EXPECT_EQ(RL().JoutoNouzei, Yen(0));
        EXPECT_EQ(RL().NoufuZei, Yen(0));
        EXPECT_EQ(RL().GoukeiZei, sinkokuSyo == 1 ? Yen(0) : Yen(-193'142));
        EXPECT_EQ(U().JoutoKazeiHyoujun[0], Yen(-150'651));
    }
}

// Interim payments against the worked case's 101,500 and 28,600 yen.
TEST_F(Kani2019, InterimPayments)
{
    struct Case {
        std::int64_t tyuukanNoufu, tyuukanJouto;
        std::int64_t noufuZei, tyuukanKanpu, joutoNoufu, tyuukanJoutoKanpu, goukeiZei;
    };
    const Case cases[] = {
        {0, 0, 101'500, 0, 28'600, 0, 130'100},
        {101'500, 28'600, 0, 0, 0, 0, 0},         // equal: nothing either way
        {101'599, 28'699, 0, 0, 0, 0, 0},         // equal once in hundreds
        {50'000, 10'000, 51'500, 0, 18'600, 0, 70'100},
        {120'000, 30'000, 0, 18'500, 0, 1'400, -19'900},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tyuukanNoufu);
        SetUp();
        PutWorkedCase();
        ctx->TaxPar.TyuukanNoufu = Yen(c.tyuukanNoufu);
        ctx->TaxPar.TyuukanJouto = Yen(c.tyuukanJouto);
        Run();
        EXPECT_EQ(RL().TyuukanNoufu, Yen(c.tyuukanNoufu / 100 * 100));
        EXPECT_EQ(RL().TyuukanJouto, Yen(c.tyuukanJouto / 100 * 100));
        EXPECT_EQ(RL().NoufuZei, Yen(c.noufuZei));
        EXPECT_EQ(RL().TyuukanKanpu, Yen(c.tyuukanKanpu));
        EXPECT_EQ(RL().JoutoNoufu, Yen(c.joutoNoufu));
        EXPECT_EQ(RL().TyuukanJoutoKanpu, Yen(c.tyuukanJoutoKanpu));
        EXPECT_EQ(RL().GoukeiZei, Yen(c.goukeiZei));
        EXPECT_EQ(RL().SasihikiNoufuZei, Yen(0));
        EXPECT_EQ(RL().SasihikiJoutoNoufu, Yen(0));
    }
}

TEST_F(Kani2019, BasePeriodSalesGoToTheReturn)
{
    ctx->TaxPar.KijyunKikanUri = Yen(45'678'901);
    PutWorkedCase();
    Run();
    EXPECT_EQ(RL().SisanJoutoTaika, Yen(45'678'901));
}

// One business type: its line shows the whole sales in thousands (rounded
// half away from zero) with a share of 100.0, the other lines 0.
TEST_F(Kani2019, SingleBusinessType)
{
    Put(Gross, 4, 113, 2'200'550);   // 2,000,500 net
    Run();
    EXPECT_EQ(F(TotalColumn).KoujyoTaisyoSiire, Yen(109'200));   // 156,000 x 0.7
    EXPECT_EQ(F(4).KoujyoTaisyoSiire, Yen(109'200));
    for (int t = 1; t <= 6; ++t) {
        SCOPED_TRACE(t);
        EXPECT_EQ(RL().GyousyuUriage[t], t == 3 ? Yen(2'001) : Yen(0));
        EXPECT_EQ(RL().GyousyuWariai[t], t == 3 ? Yen(100) : Yen(0));
    }
    EXPECT_EQ(RL().GyousyuUriageKei, Yen(2'001));
    EXPECT_EQ(RL().SasihikiZei, Yen(46'800));
}

// Taxable sales of the period take the net sales less returns of every
// column and the exempt sales and exports from the tax-inclusive block.
TEST_F(Kani2019, TaxableSalesOfThePeriod)
{
    Put(Gross, 4, 111, 1'100'000);   // 1,000,000
    Put(Gross, 4, 311, 110'000);     // returns 100,000
    Put(Gross, 2, 112, 54'000);      // 50,000 at 8 %
    Put(Gross, 0, 120, 30'000);      // exempt sales
    Put(Gross, 0, 320, 5'000);
    Put(Gross, 0, 150, 7'000);       // exports of non-taxable assets
    Run();
    EXPECT_EQ(RL().KazeiUriage, Yen(1'000'000 - 100'000 + 50'000 + 30'000 - 5'000 + 7'000));
    EXPECT_EQ(RL().HenkanTou, Yen(7'800));
    EXPECT_EQ(U().UriageHenkanTou, Yen(7'800));
    EXPECT_EQ(U().HenkanTou, Yen(7'800));
}

// Which rate columns carry amounts.
TEST_F(Kani2019, OldRateColumns)
{
    struct Case {
        const char* name;
        int column;
        int code;
        int expected;
    };
    const Case cases[] = {
        {"3 %", 0, 111, -1},
        {"5 %", 1, 111, -1},
        {"8 %", 2, 111, -1},
        {"bad debts at 8 %", 2, 410, -1},
        {"reduced 8 %", 3, 111, 4},
        {"10 %", 4, 111, 4},
        {"nothing", -1, 0, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        if (c.column >= 0) Put(Gross, c.column, c.code, 1'050'000);
        Run();
        EXPECT_EQ(ctx->TaxPar.OldRateColumns, c.expected);
        EXPECT_EQ(HasOldRateSubtotal(*ctx), c.expected == -1);
    }
}

// Sales at 5 %: national 4 %, local a quarter of it, on the 5 % lines.
TEST_F(Kani2019, FivePercentColumn)
{
    Put(Gross, 1, 111, 1'050'000);   // 1,000,000 net, tax 40,000, deduction 36,000
    Run();
    EXPECT_EQ(Lines8To16(F(1)), YenList({0, 4'000, 0, 0, 4'000, 4'000, 0, 1'000, 0}));
    EXPECT_EQ(RL().SasihikiZei, Yen(4'000));
    EXPECT_EQ(RL().JoutoNouzei, Yen(1'000));
    EXPECT_EQ(RL().JoutoKazeiHyoujun4, Yen(4'000));
    EXPECT_EQ(U().JoutoKazeiHyoujun[2], Yen(4'000));
}
