// The entry side of a calculation run: preparation, folding, dispatch, the
// refund-detail completion and the two-run contract against a company database.
#include "company_db_fixture.h"

#include "platform/firebird/fb_error.h"
#include "tax/aggregate_siwake.h"
#include "tax/calc_dispatch.h"
#include "tax/tax_company_tables.h"
#include "tax/tax_era.h"
#include "tests/support/made_once.h"
#include "tools/demo_data.h"
#include "db/data_module.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using platform::EncodeDate;
using namespace taxdb;

namespace {

Currency Yen(std::int64_t yen) { return Currency::FromYen(yen); }

// Gives write access to the cell of a tax code. A code without a category maps to category 0, so a
// mistyped code would quietly use that cell.
Currency& At(TTAXPAR& par, int block, int column, int code)
{
    return par.Totals[static_cast<std::size_t>(block)][static_cast<std::size_t>(column)]
                     [static_cast<std::size_t>(TaxCodeToCategory(code))];
}

// The codes 110 .. 116 with a non-zero cell in block 2, column 4, as "code=yen".
std::vector<std::string> SalesFamily(TTAXPAR& par)
{
    std::vector<std::string> out;
    // Looks at block 2, column 4 only; amounts in other blocks or columns have to be checked
    // through At.
    for (int code = 110; code <= 116; ++code)
        if (!At(par, 2, 4, code).IsZero()) out.push_back(std::to_string(code) + "=" + At(par, 2, 4, code).ToString());
    return out;
}

// Works on a context in memory, without a database. Era 5 and data kind 1 are the starting point.
// A test that replaces ctx has to set the era again, and one that changes AccInf can rely on
// TearDown to reset it.
class Dispatch : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetAccRecordGlobals();
        AccInf.DATATYPE = 1;
        ctx = std::make_unique<TaxCalcContext>();
        ctx->TaxPar.Era = 5;
    }
    void TearDown() override { ResetAccRecordGlobals(); }
    // Reads through the current ctx on each call, so it stays right after a test has replaced the
    // context. It is the total column of the form used in era 5; the check for era 3 uses a
    // different one.
    TFuhyou2_H260401& TotalF2() { return ctx->Fuhyou2_R011001[TotalColumn]; }
    std::unique_ptr<TaxCalcContext> ctx;
};

}  // namespace

// With default type 2 the target is the code ending in 2. An amount on 110 takes its whole family
// along, even codes that name a type: 1,000 + 200 + 30 gives 1,230 on 112. Without an amount on
// 110, a typed code such as 113 stays where it is. In era 1, 116 also counts as 115, so 500 + 5
// gives 505.
TEST_F(Dispatch, CodesWithoutABusinessTypeFoldIntoTheDefaultType)
{
    using Strings = std::vector<std::string>;
    struct Case {
        const char* what;
        int era;
        int housiki;
        std::vector<std::pair<int, int>> sales;   // code, yen
        Strings after;
    };
    const std::vector<Case> cases = {
        {"110 folds with its family into 112", 5, 1, {{110, 1000}, {111, 200}, {116, 30}}, {"112=1230"}},
        {"113 alone stays", 5, 1, {{113, 1000}}, {"113=1000"}},
        {"general taxation folds nothing", 5, 0, {{110, 1000}}, {"110=1000"}},
        {"116 keeps its category in era 2", 2, 1, {{116, 500}}, {"116=500"}},
        {"116 counts as 115 in era 1", 1, 1, {{116, 500}, {115, 5}}, {"115=505"}},
        {"era 1: the family folds into 112 first", 1, 1, {{110, 1}, {116, 500}}, {"112=501"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new record for each case, as folding changes the table in place.
        TTAXPAR par;
        par.Era = c.era;
        par.KazeiHousiki = c.housiki;
        par.DefaultGyousyu = 2;
        for (const auto& [code, yen] : c.sales) At(par, 2, 4, code) = Yen(yen);
        FoldTaxCodesWithoutBusinessType(par);
        EXPECT_EQ(SalesFamily(par), c.after);
    }
    // Every block and column folds, and the other families too.
    TTAXPAR par;
    par.Era = 5;
    par.KazeiHousiki = 1;
    par.DefaultGyousyu = 2;
    At(par, 0, 1, 310) = Yen(7);
    // Unlike 113 above, 614 and 636 are expected to move although no other code of their family
    // holds an amount. The three cells lie in different blocks and columns to show that the
    // folding is not limited to block 2, column 4.
    At(par, 1, 3, 614) = Yen(9);
    At(par, 2, 0, 636) = Yen(11);
    FoldTaxCodesWithoutBusinessType(par);
    EXPECT_EQ(At(par, 0, 1, 312), Yen(7));
    // The source cell has to be emptied, or the amount would count twice in later sums.
    EXPECT_EQ(At(par, 0, 1, 310), Yen(0));
    EXPECT_EQ(At(par, 1, 3, 612), Yen(9));
    EXPECT_EQ(At(par, 1, 3, 614), Yen(0));
    EXPECT_EQ(At(par, 2, 0, 632), Yen(11));
}

// The date test matters in era 3 only. It uses the start of the fiscal year, KISHU, or the start
// of the period when UseKikanDates is 1. Each of the two is varied while the other holds a date
// that would give the opposite answer or, in the last two cases, the same early one.
TEST_F(Dispatch, SixthTypeCountsAsTheFifthBeforeItsFirstYear)
{
    // A simplified year from 2015-03-01 ends in 2016: era 3, yet the sixth
    // business type only exists for years from 2015-04-01.
    using Strings = std::vector<std::string>;
    struct Case {
        const char* what;
        int era;
        TDateTime kishu;
        int useKikanDates;
        TDateTime kikanKaisi;
        Strings after;
    };
    const TDateTime march = EncodeDate(2015, 3, 1);
    const TDateTime april = EncodeDate(2015, 4, 1);
    const std::vector<Case> cases = {
        {"era 3, year from 2015-03-01", 3, march, 0, april, {"115=505"}},
        {"era 3, year from 2015-04-01", 3, april, 0, april, {"115=5", "116=500"}},
        {"era 3, the period tested, from 2015-04-01", 3, march, 1, april, {"115=5", "116=500"}},
        {"era 3, the period tested, from 2015-03-01", 3, march, 1, march, {"115=505"}},
        {"era 5 folds nothing", 5, march, 0, march, {"115=5", "116=500"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        AccInf.KISHU = c.kishu;
        TTAXPAR par;
        par.Era = c.era;
        par.KazeiHousiki = 1;
        par.DefaultGyousyu = 5;
        par.UseKikanDates = c.useKikanDates;
        par.KikanKaisi = c.kikanKaisi;
        // The amounts 5 and 500 make the outcome readable: a single entry of 505 means that 116
        // was merged into 115, two entries mean that nothing moved. Code 110 is left empty so that
        // the folding of the whole family does not set in.
        At(par, 2, 4, 115) = Yen(5);
        At(par, 2, 4, 116) = Yen(500);
        FoldTaxCodesWithoutBusinessType(par);
        EXPECT_EQ(SalesFamily(par), c.after);
    }
}

TEST_F(Dispatch, ThousandsOfYenRoundToTheTenThousandthThenTruncate)
{
    EXPECT_EQ(ToThousandsOfYen(Yen(1234567)), Yen(1234));
    // Truncation goes towards zero; rounding down would give -1,235.
    EXPECT_EQ(ToThousandsOfYen(Yen(-1234567)), Yen(-1234));
    // FromRaw counts ten-thousandths of a yen. The division by 1,000 rounds to four decimals
    // before the fraction is cut off, which is why an amount just under a million can still reach
    // 1,000.
    EXPECT_EQ(ToThousandsOfYen(Currency::FromRaw(9999999500)), Yen(1000));    // 999,999.95 -> 999.99995 -> 1,000.0000
    EXPECT_EQ(ToThousandsOfYen(Currency::FromRaw(9999998500)), Yen(999));     // tie to even: 999.9998
    // Just below the tie: 999,999.9499 becomes 999.9999 and is cut to 999.
    EXPECT_EQ(ToThousandsOfYen(Currency::FromRaw(9999999499)), Yen(999));
}

// The two basic amounts give 123,456 + 10,000 = 133,456. The 1,000 of specified purchases is added
// only when the taxable-sales ratio is below 95 %, which makes 134,456. Corporations, including
// kind 3, are reported in thousands (133 or 134), individuals in full yen.
TEST_F(Dispatch, PurchaseTaxOfTheRefundDetail)
{
    struct Case {
        int dataKind;
        double ratio;
        std::int64_t expected;
    };
    for (const Case& c : {Case{1, 97.0, 133}, Case{1, 80.0, 134}, Case{3, 95.0, 133}, Case{2, 97.0, 133456},
                          Case{2, 80.0, 134456}}) {
        SCOPED_TRACE(std::to_string(c.dataKind) + " at " + std::to_string(c.ratio));
        AccInf.DATATYPE = c.dataKind;
        ctx = std::make_unique<TaxCalcContext>();
        ctx->TaxPar.Era = 5;
        TotalF2().KazeiSiireZeigaku = Yen(123456);
        TotalF2().KazeiKamotuZeigaku = Yen(10000);
        TotalF2().TokuteiSiireZeigaku = Yen(1000);
        TotalF2().KazeiUriageWariai = Currency::FromDouble(c.ratio);
        SetSiirekinZeigaku(*ctx);
        const auto& h = ctx->KanpuMeisai_Hojin;
        const auto& k = ctx->KanpuMeisai_Kojin;
        // The data kind decides which statement receives the result; the other one is not looked
        // at.
        const Currency got = c.dataKind == 2 ? k.SiirekinZeigaku : h.SiirekinZeigaku;
        const Currency copy = c.dataKind == 2 ? k.SiirekinZeigakuCopy : h.SiirekinZeigakuCopy;
        EXPECT_EQ(got, Yen(c.expected));
        // The copy has to hold the same figure as the main field right after the calculation.
        EXPECT_EQ(copy, Yen(c.expected));
    }
    // The 2014 forms read the total column 0.
    AccInf.DATATYPE = 1;
    ctx = std::make_unique<TaxCalcContext>();
    ctx->TaxPar.Era = 3;
    // A different table of the context is filled here, so a result of 5 shows that era 3 does not
    // read the newer form, which is still empty.
    ctx->Fuhyou2_H260401[0].KazeiSiireZeigaku = Yen(5500);
    ctx->Fuhyou2_H260401[0].KazeiUriageWariai = Yen(100);
    SetSiirekinZeigaku(*ctx);
    EXPECT_EQ(ctx->KanpuMeisai_Hojin.SiirekinZeigaku, Yen(5));
}

// The four values of a line are Kessankin, NotKazei, Tokutei and Kazei, in this order. NotKazei
// becomes 1,000 + 2,500 = 3,500, cut to 3 thousand, and Kazei is the difference of the reported
// figures, 1,234 - 3 = 1,231. Tokutei itself stays in yen.
TEST_F(Dispatch, PurchaseLinesOfACorporation)
{
    auto& h = ctx->KanpuMeisai_Hojin;
    h.SonekiSiire[1] = {Yen(1234567), Yen(1000), Yen(2500), Yen(0)};
    h.SonekiSiire[4] = {Yen(10000), Yen(0), Yen(0), Yen(0)};
    h.SisanSiire[3] = {Yen(3000000), Yen(0), Yen(0), Yen(0)};
    h.SiirekinZeigaku = Yen(99);
    TotalF2().KazeiUriageWariai = Yen(95);   // exactly 95.0: specified purchases are not taxable
    FinishKanpuMeisai(*ctx);
    EXPECT_EQ(h.SonekiSiire[1], (TKanpuSiire{Yen(1234), Yen(3), Yen(2500), Yen(1231)}));
    EXPECT_EQ(h.SonekiSiire[4], (TKanpuSiire{Yen(10), Yen(0), Yen(0), Yen(10)}));
    // The total line: 1,234 + 10 = 1,244 and 1,231 + 10 = 1,241. Tokutei is not summed and stays
    // 0.
    EXPECT_EQ(h.SonekiSiire[5], (TKanpuSiire{Yen(1244), Yen(3), Yen(0), Yen(1241)}));
    EXPECT_EQ(h.SisanSiire[4], (TKanpuSiire{Yen(3000), Yen(0), Yen(0), Yen(3000)}));
    // The 99 set above is replaced by a fresh calculation, and the form holds no purchase tax in
    // this test.
    EXPECT_EQ(h.SiirekinZeigaku, Yen(0));

    // From here on h refers to a context that no longer exists, so the second part goes through
    // ctx.
    ctx = std::make_unique<TaxCalcContext>();
    ctx->TaxPar.Era = 5;
    ctx->KanpuMeisai_Hojin.SonekiSiire[1] = {Yen(1234567), Yen(1000), Yen(2500), Yen(0)};
    TotalF2().KazeiUriageWariai = Currency::FromDouble(94.9);
    FinishKanpuMeisai(*ctx);
    // Below 95 % the 2,500 of specified purchases stays taxable, and only the 1,000 is cut to 1
    // thousand.
    EXPECT_EQ(ctx->KanpuMeisai_Hojin.SonekiSiire[1].NotKazeiSiirekin, Yen(1));
}

// Checks the sums without any conversion. The first group gives 1,234,567 + 500 = 1,235,067, less
// 1,000 non-taxable. KazeiSiireKei adds the taxable totals of the three groups: 1,234,067 + 300 +
// 20 = 1,234,387.
TEST_F(Dispatch, PurchaseLinesOfAnIndividualStayInYen)
{
    AccInf.DATATYPE = 2;
    auto& k = ctx->KanpuMeisai_Kojin;
    k.JigyouSiire[1] = {Yen(1234567), Yen(1000), Yen(0), Yen(0)};
    k.JigyouSiire[3] = {Yen(500), Yen(0), Yen(0), Yen(0)};
    k.FudousanSiire[2] = {Yen(300), Yen(0), Yen(100), Yen(0)};
    k.SonotaSiire[1] = {Yen(20), Yen(0), Yen(0), Yen(0)};
    TotalF2().KazeiUriageWariai = Yen(100);
    ctx->TaxPar.KazeiHousiki = 1;   // simplified: specified purchases stay taxable
    FinishKanpuMeisai(*ctx);
    EXPECT_EQ(k.JigyouSiire[1], (TKanpuSiire{Yen(1234567), Yen(1000), Yen(0), Yen(1233567)}));
    EXPECT_EQ(k.JigyouSiire[4], (TKanpuSiire{Yen(1235067), Yen(1000), Yen(0), Yen(1234067)}));
    // The specified 100 lowers neither the taxable amount nor appears in the total line.
    EXPECT_EQ(k.FudousanSiire[3], (TKanpuSiire{Yen(300), Yen(0), Yen(0), Yen(300)}));
    EXPECT_EQ(k.SonotaSiire[4], (TKanpuSiire{Yen(20), Yen(0), Yen(0), Yen(20)}));
    EXPECT_EQ(k.KazeiSiireKei, Yen(1234387));
}

TEST_F(Dispatch, InitPreparesTheStatementOfTheDataKind)
{
    // Fields of several parts are made dirty first, so that the zeros checked below can only come
    // from the preparation.
    ctx->ReturnLines.KazeiHyoujun = Yen(5);
    ctx->Fuhyou1_R011001[4].KazeiHyoujun = Yen(6);
    ctx->KanpuMeisai_Hojin.SonekiSiire[1].Kessankin = Yen(7);
    ctx->KanpuMeisai_Kojin.JigyouSiire[1].Kessankin = Yen(8);
    InitSyohizeiCalc(*ctx, 0, 1);
    EXPECT_EQ(ctx->ReturnLines.KazeiHyoujun, Yen(0));
    EXPECT_EQ(ctx->Fuhyou1_R011001[4].KazeiHyoujun, Yen(0));
    EXPECT_EQ(ctx->KanpuMeisai_Hojin.SonekiSiire[1].Kessankin, Yen(0));
    EXPECT_EQ(ctx->KanpuMeisai_Hojin.TaxDefuh, 0);
    EXPECT_EQ(ctx->KanpuMeisai_Hojin.TaxDefuhLink, 1);
    EXPECT_EQ(ctx->KanpuMeisai_Kojin.JigyouSiire[1].Kessankin, Yen(8));   // not this data kind

    AccInf.DATATYPE = 0;
    // Set to differ from the 0 passed below: for data kind 0 neither statement is touched, so the
    // 1 has to survive.
    ctx->KanpuMeisai_Hojin.TaxDefuh = 1;
    InitSyohizeiCalc(*ctx, 0, 0);
    EXPECT_EQ(ctx->KanpuMeisai_Hojin.TaxDefuh, 1);
    EXPECT_EQ(ctx->KanpuMeisai_Kojin.JigyouSiire[1].Kessankin, Yen(8));
}

TEST_F(Dispatch, ChainsByEraAndMethod)
{
    const auto* general = FindTaxCalcChain(5, 0);
    ASSERT_NE(general, nullptr);
    EXPECT_STREQ(general->Name, "TaxCalcuR011001_Gensoku");
    // Compares addresses: eras 4 and 5 share one and the same entry, and not just entries with
    // equal names.
    EXPECT_EQ(FindTaxCalcChain(4, 0), general);
    ASSERT_NE(FindTaxCalcChain(1, 0), nullptr);
    EXPECT_STREQ(FindTaxCalcChain(3, 0)->Name, "TaxCalcu101");
    ASSERT_NE(FindTaxCalcChain(2, 1), nullptr);
    EXPECT_STREQ(FindTaxCalcChain(2, 1)->Name, "TaxCalcu106");
    ASSERT_NE(FindTaxCalcChain(5, 1), nullptr);
    EXPECT_STREQ(FindTaxCalcChain(4, 1)->Name, "TaxCalcuR011001_Kani");
    // Eras outside 1 to 5 and methods other than 0 and 1 have no chain. The lookup then returns
    // null, and DispatchTaxCalc turns this into false instead of an exception.
    EXPECT_EQ(FindTaxCalcChain(0, 0), nullptr);
    EXPECT_EQ(FindTaxCalcChain(6, 0), nullptr);
    EXPECT_EQ(FindTaxCalcChain(5, 2), nullptr);
    ctx->TaxPar.Era = 6;
    EXPECT_FALSE(DispatchTaxCalc(*ctx));
}

// Skips the journal and sets the table cells directly, then checks that a general run ends with
// the refund detail finished: lines cut to thousands, the total line filled and the purchase tax
// taken from the form.
TEST_F(Dispatch, GeneralRunCompletesTheRefundDetail)
{
    ctx->TaxPar.KazeiHousiki = 0;
    ctx->TaxPar.KikanKaisi = EncodeDate(2020, 4, 1);
    ctx->TaxPar.KikanSyuryo = EncodeDate(2021, 3, 31);
    AccInf.KISHU = ctx->TaxPar.KikanKaisi;
    AccInf.KIMATU = ctx->TaxPar.KikanSyuryo;
    At(ctx->TaxPar, 2, 4, 110) = Yen(11000000);
    At(ctx->TaxPar, 2, 4, 511) = Yen(5500000);
    ctx->KanpuMeisai_Hojin.SonekiSiire[1].Kessankin = Yen(1234567);
    ASSERT_TRUE(RunSyohizeiCalc(*ctx));
    EXPECT_EQ(ctx->KanpuMeisai_Hojin.SonekiSiire[1].Kessankin, Yen(1234));
    EXPECT_EQ(ctx->KanpuMeisai_Hojin.SonekiSiire[5].KazeiSiirekin, Yen(1234));
    // 500,000 yen of input tax: 7.8 / 110 of 5,500,000 is 390,000 national tax.
    EXPECT_EQ(ctx->KanpuMeisai_Hojin.SiirekinZeigaku, ToThousandsOfYen(TotalF2().KazeiSiireZeigaku));
    // Without this check the comparison above would also hold if both figures were 0.
    EXPECT_FALSE(TotalF2().KazeiSiireZeigaku.IsZero());
}

// ---- the two runs of the export against a company database -----------------

class TwoRuns : public CompanyDb {
protected:
    // One run of the export's contract on a fresh record.
    TTAXPAR RunOnce(int kazeiHousiki)
    {
        TTAXPAR par;
        par.KikanKaisi = EncodeDate(2019, 10, 1);
        par.KikanSyuryo = EncodeDate(2020, 3, 31);
        par.KazeiHousiki = kazeiHousiki;
        // The new record drops the totals that a former run has folded, while the rest of the
        // context stays as it was. This is what lets the tests look for leftovers between runs.
        ctx->TaxPar = par;
        // The era is derived from the period, so the period has to be in place first.
        ctx->TaxPar.Era = GetTaxEra(ctx->TaxPar);
        // Has to come before the aggregation: it sets the accounting basis by which
        // AggregateSiwake fills the refund lines.
        InitSyohizeiCalc(*ctx, 0, 0);
        AggregateSiwake(*ctx, Company());
        RunSyohizeiCalc(*ctx);
        return ctx->TaxPar;
    }
    void AddJournal()
    {
        JournalRow sale;
        sale.Taishaku = 2;
        sale.Kcode = kSales;
        sale.RKcode = kCash;
        sale.TaxCode = 110;
        sale.TaxDc = 3;
        sale.Nuk = Yen(100000);
        sale.Zei = Yen(10000);
        sale.Hizuke = EncodeDate(2019, 11, 1);
        AddRow(sale);
        // A second sale of 110,000 with its business type named. Together with the sale of 110, it
        // gives the simplified run something to fold.
        sale.TaxCode = 113;
        AddRow(sale);
        JournalRow purchase;
        purchase.Taishaku = 1;
        purchase.Kcode = kPurchase;
        purchase.RKcode = kCash;
        purchase.TaxCode = 511;
        purchase.TaxDc = 1;
        purchase.Nuk = Yen(40000);
        purchase.Zei = Yen(4000);
        purchase.Hizuke = EncodeDate(2020, 1, 10);
        AddRow(purchase);
    }
    void SetCompany()
    {
        // The fiscal year starts half a year before the period that RunOnce calculates.
        AccInf.KISHU = EncodeDate(2019, 4, 1);
        AccInf.KIMATU = EncodeDate(2020, 3, 31);
        AccInf.TAXJIGYOU = 2;
        AccInf.TAXKANNI = 1;
    }
};

// The general method is run alone, then again after a simplified run on the same context. Both
// results have to agree, so nothing the simplified run folded or computed may leak into the second
// one.
TEST_F(TwoRuns, SimplifiedThenGeneralGivesTheGeneralTotalsOfGeneralAlone)
{
    SetCompany();
    AddJournal();
    const TTAXPAR generalAlone = RunOnce(0);
    // A copy, because the context it comes from is replaced on the next step.
    const TKanpuMeisai_Hojin refundAlone = ctx->KanpuMeisai_Hojin;

    ctx = std::make_unique<TaxCalcContext>();
    const TTAXPAR simplified = RunOnce(1);
    // Makes sure that the simplified run did change the totals; otherwise the equality below would
    // prove nothing.
    EXPECT_NE(simplified.Totals, generalAlone.Totals);   // the folding moved the sale of 110
    const TTAXPAR general = RunOnce(0);
    EXPECT_EQ(general.Totals, generalAlone.Totals);
    EXPECT_EQ(general.OldRateColumns, generalAlone.OldRateColumns);
    EXPECT_EQ(ctx->KanpuMeisai_Hojin.SonekiSiire[5], refundAlone.SonekiSiire[5]);
    EXPECT_EQ(ctx->KanpuMeisai_Hojin.SiirekinZeigaku, refundAlone.SiirekinZeigaku);
}

TEST_F(TwoRuns, MissingSpecialCalculationTableFailsTheCalculation)
{
    SetCompany();
    AddJournal();
    Exec("DROP TABLE TAX_TOKUREI_SIIRE_COMMON");
    // A try block instead of EXPECT_THROW, since the error code of the caught exception is checked
    // too.
    try {
        RunOnce(1);
        FAIL() << "no error";
    } catch (const platform::fb::FbError& e) {
        EXPECT_NE(e.IBErrorCode(), 0);
    }
}

// ---- the demo company data sets ---------------------------------------------

namespace {

// The company settings the calculation reads, from ACCDEF1 and ACCDEF2.
void ReadCompanySettings(platform::fb::Database& db)
{
    ResetAccRecordGlobals();
    platform::fb::Transaction tr(&db);
    tr.StartTransaction();
    platform::fb::Query q(&db, &tr);
    q.SQL.Add("SELECT DATATYPE,CODETYPE,KISHU,KIMATU,SIME,TAXDEFUH,TAXKANNI,TAXJIGYOU FROM ACCDEF1 WHERE REC=1");
    q.ExecQuery();
    // An ASSERT leaves only this helper and not the calling test, which is why the test checks the
    // tax account again afterwards.
    ASSERT_FALSE(q.Eof());
    AccInf.DATATYPE = q.FieldByName("DATATYPE").AsInteger();
    AccInf.CODETYPE = q.FieldByName("CODETYPE").AsInteger();
    AccInf.KISHU = q.FieldByName("KISHU").AsDateTime();
    AccInf.KIMATU = q.FieldByName("KIMATU").AsDateTime();
    AccInf.SIME = q.FieldByName("SIME").AsInteger();
    AccInf.TAXDEFUH = q.FieldByName("TAXDEFUH").AsInteger();
    AccInf.TAXKANNI = q.FieldByName("TAXKANNI").AsInteger();
    AccInf.TAXJIGYOU = q.FieldByName("TAXJIGYOU").AsInteger();
    q.Close();
    // Add appends to the statement text, so the first query has to be cleared before the second is
    // entered.
    q.SQL.Clear();
    q.SQL.Add("SELECT KCODE,KNAME FROM ACCDEF2");
    q.ExecQuery();
    for (; !q.Eof(); q.Next()) {
        const std::string name = q.FieldByName("KNAME").AsString();
        // The tax accounts are found by their exact names, "suspense paid consumption tax" for
        // slot 1 and "suspense received consumption tax" for slot 2. AggregateSiwake compares
        // counter accounts with these codes.
        if (name == "仮払消費税") AccInf.SysKamokuCode[1] = q.FieldByName("KCODE").AsString();
        if (name == "仮受消費税") AccInf.SysKamokuCode[2] = q.FieldByName("KCODE").AsString();
    }
    tr.Commit();
    AccInf.DataVerMajor = 12;
    BuildZeiRituList();
}

}  // namespace

TEST(DemoCompanies, BothPassesRunEndToEndForTheFiscalYear2019)
{
    hxtest::TempDir dir("hx-taxdemo");
    schematool::DemoOptions options;
    options.appDataDir = dir / "appdata";
    options.entriesPerCompany = 300;
    const schematool::DemoRoot root = hxtest::CreateDemoRoot(options);
    ASSERT_EQ(root.companies.size(), 2u);
    for (const auto& company : root.companies) {
        SCOPED_TRACE(company.name);
        platform::fb::Database db;
        db.DatabaseName = company.folder + "/hxacc.fdb";
        db.Params = {"user_name=SYSDBA", "lc_ctype=SJIS_0208"};
        db.Open();
        platform::fb::Transaction tr(&db);
        // Concurrency is Firebird's snapshot isolation, which gives the whole read one unchanging
        // view of the journal; nowait turns a lock conflict into an error at once.
        platform::fb::Transaction snapshot(&db, {"concurrency", "nowait"});
        const TaxCompanyDb company_db{db, tr, snapshot};
        ReadCompanySettings(db);
        // Stops here when the settings could not be read or the company has no input-tax account.
        ASSERT_NE(AccInf.SysKamokuCode[1], "");

        auto ctx = std::make_unique<TaxCalcContext>();
        // Starts as true, so the EXPECT_FALSE after the loop can hold only if the simplified pass
        // really asked the database.
        bool cargo = true;
        // The simplified pass comes first and the general pass second, on one context, the same
        // order that TwoRuns checks for leftovers.
        for (int housiki : {1, 0}) {
            TTAXPAR par;
            par.KikanKaisi = EncodeDate(2019, 4, 1);
            par.KikanSyuryo = EncodeDate(2020, 3, 31);
            par.KazeiHousiki = housiki;
            ctx->TaxPar = par;
            ctx->TaxPar.Era = GetTaxEra(ctx->TaxPar);
            if (housiki == 1) cargo = HasOldRateCargoEntries(ctx->TaxPar.Era, ctx->TaxPar, company_db);
            InitSyohizeiCalc(*ctx, AccInf.TAXDEFUH, AccInf.TAXDEFUH);
            ASSERT_NO_THROW(AggregateSiwake(*ctx, company_db));
            const bool computed = RunSyohizeiCalc(*ctx);
            EXPECT_TRUE(computed);
        }
        EXPECT_FALSE(cargo);
        EXPECT_FALSE(snapshot.InTransaction());
        // The journal reached the table: the general run holds every live row's amount somewhere.
        Currency absolute;
        // Counts one yen for each non-zero cell instead of adding the amounts, so that positive
        // and negative cells cannot cancel out to zero.
        for (const auto& block : ctx->TaxPar.Totals)
            for (const auto& column : block)
                for (const auto& cell : column) absolute += cell.IsZero() ? Currency() : Currency::FromYen(1);
        EXPECT_GT(absolute, Currency());
        EXPECT_NE(ctx->TaxPar.OldRateColumns, 0);
        db.Close();
    }
    ResetAccRecordGlobals();
    BuildZeiRituList();
}

TEST(DataModuleCompanyDb, BindsTheDataModulesCompanyConnection)
{
    // Has to come before CreateDataModule, as the error is expected while no data module exists.
    EXPECT_THROW(DataModuleCompanyDb(), std::logic_error);
    CreateDataModule();
    const TaxCompanyDb db = DataModuleCompanyDb();
    // The addresses are compared because the result has to refer to the data module's own objects;
    // separate ones would not share its connection and transactions.
    EXPECT_EQ(&db.Database, &DM->IBDatabaseDAT);
    EXPECT_EQ(&db.Transaction, &DM->IBTransactionDAT);
    EXPECT_EQ(&db.Snapshot, &DM->IBTransactionDATSS);
    FreeDataModule();
}

TEST_F(TwoRuns, InitTakesTheDataModulesAccountingMethods)
{
    CreateDataModule();
    // The data module opens a second connection to the scratch database, so it sees the rows that
    // the fixture adds.
    DM->IBDatabaseDAT.DatabaseName = db_.DatabaseName;
    DM->IBDatabaseDAT.Params = db_.Params;
    DM->IBDatabaseDAT.Open();
    AccInf.TAXDEFUH = 0;
    InitSyohizeiCalc(*ctx);
    EXPECT_EQ(ctx->KanpuMeisai_Hojin.TaxDefuh, 0);
    EXPECT_EQ(ctx->KanpuMeisai_Hojin.TaxDefuhLink, 0);

    JournalRow linked;
    linked.Taishaku = 1;
    linked.Kcode = kPurchase;
    linked.TaxCode = 521;
    linked.TaxDc = 1;
    linked.Nuk = Yen(100);
    // A single linked entry is enough to switch TaxDefuhLink to 1, although the company's own
    // method, TAXDEFUH, stays 0.
    linked.LinkKub = 9;
    AddRow(linked);
    InitSyohizeiCalc(*ctx);
    EXPECT_EQ(ctx->KanpuMeisai_Hojin.TaxDefuh, 0);
    EXPECT_EQ(ctx->KanpuMeisai_Hojin.TaxDefuhLink, 1);   // linked entries: reported net
    // Both passes of an export get the same methods.
    auto other = std::make_unique<TaxCalcContext>();
    // A value that must not survive: the call for several contexts has to set the methods anew in
    // each of them.
    ctx->KanpuMeisai_Hojin.TaxDefuhLink = 7;
    InitSyohizeiCalc(std::vector<TaxCalcContext*>{ctx.get(), other.get()});
    for (const TaxCalcContext* c : {ctx.get(), other.get()}) {
        EXPECT_EQ(c->KanpuMeisai_Hojin.TaxDefuh, 0);
        EXPECT_EQ(c->KanpuMeisai_Hojin.TaxDefuhLink, 1);
    }
    DM->IBDatabaseDAT.Close();
    FreeDataModule();
    EXPECT_THROW(InitSyohizeiCalc(*ctx), std::logic_error);
}
