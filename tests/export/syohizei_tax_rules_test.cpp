// The export's calculation records against figures worked by hand from the
// consumption-tax rules: the deemed purchase tax of a real-estate business
// (the sixth business type) and the bad debts of the refund statement.
#include "export/syohizei_data_export.h"

#include "tax/tax_schedules.h"
#include "tests/export/syohizei_fixture.h"
#include "tests/export/xml_test_util.h"

#include <memory>

using namespace exporttest;
using platform::EncodeDate;

namespace {

Currency Yen(std::int64_t yen) { return Currency::FromYen(yen); }

// The data module's calculation, keeping a copy of the simplified pass as
// its run leaves it (the export itself keeps only the general pass).
class KeepingCalc : public ISyohizeiCalc {
public:
    std::unique_ptr<TaxCalcContext> simplified;

    int GetTaxEra(TTAXPAR& taxPar) override { return real_->GetTaxEra(taxPar); }
    void InitSyohizeiCalc(const std::vector<TaxCalcContext*>& passes) override { real_->InitSyohizeiCalc(passes); }
    bool AggregateSiwake(const std::vector<TaxCalcContext*>& passes, int oldRateEra) override
    {
        return real_->AggregateSiwake(passes, oldRateEra);
    }
    void RunSyohizeiCalc(TaxCalcContext& ctx, bool messages) override
    {
        real_->RunSyohizeiCalc(ctx, messages);
        if (ctx.TaxPar.KazeiHousiki == 1) simplified = std::make_unique<TaxCalcContext>(ctx);
    }

private:
    std::shared_ptr<ISyohizeiCalc> real_ = DataModuleSyohizeiCalc();
};

class TaxRules : public CompanyData {
protected:
    // A company of the fiscal year starting on the first day of month of year.
    void FiscalYear(int year, int month)
    {
        AccInf.NENDO = year;
        AccInf.KISHU = EncodeDate(year, month, 1);
        AccInf.KIMATU = platform::IncMonth(AccInf.KISHU, 12) - 1;
    }

    // A row on its code's natural side against cash: sales (1xx) on the
    // credit side, everything else on the debit side. Date 0: 2019-11-15.
    void AddTaxRow(const char* kcode, int taxCode, std::int64_t nuk, std::int64_t zei, Currency rate = Yen(10),
                   TDateTime date = 0)
    {
        Row r;
        r.Taishaku = taxCode < 200 ? 2 : 1;
        r.TaxDc = r.Taishaku == 2 ? 3 : 1;
        r.Hizuke = date;
        r.Kcode = kcode;
        r.TaxCode = taxCode;
        r.Nuk = Yen(nuk);
        r.Zei = Yen(zei);
        r.Rit = rate;
        AddRow(r);
    }

    std::shared_ptr<KeepingCalc> calc_ = std::make_shared<KeepingCalc>();
};

// The children of KANPUH by name.
std::string Child(const std::string& path, const std::string& name)
{
    for (const auto& [child, text] : ChildTexts(path, "REPORT/DATA/KANPUH"))
        if (child == name) return text;
    return "<none>";
}

}  // namespace

// A real-estate company with some service sales under simplified taxation:
// type 5 (50 %) and type 6 (40 %).
//
// 2019 forms, 10 %: type 5 sells 2,200,011 and type 6 8,800,011 tax included.
//   net:          2,200,011 x 100/110 = 2,000,010;  8,800,011 x 100/110 = 8,000,010
//   national tax: 2,200,011 x 7.8/110 = 156,000.78 -> 156,000
//                 8,800,011 x 7.8/110 = 624,000.78 -> 624,000   (sum 780,000)
//   shares:       2,000,010 / 10,000,020 = 20.0 %, type 6 80.0 %
//   tax on the base: 10,000,020 cut to 10,000,000 x 7.8 % = 780,000
//   principle:    780,000 x (156,000 x 50 % + 624,000 x 40 %) / 780,000
//                 = 78,000 + 249,600 = 327,600
//   75 % rule:    type 6 holds 80 %: 780,000 x 40 % = 312,000
//   deduction:    the larger, the principle: 327,600; net tax 780,000 - 327,600 = 452,400.
// 2014 forms, 8 % (a year from 2016-04-01): type 5 sells 2,160,000 and type 6 8,640,000.
//   net 2,000,000 and 8,000,000; national tax x 6.3/108: 126,000 and 504,000
//   tax on the base: 10,000,000 x 6.3 % = 630,000
//   principle:    126,000 x 50 % + 504,000 x 40 % = 63,000 + 201,600 = 264,600
//   75 % rule:    630,000 x 40 % = 252,000
//   deduction:    264,600; net tax 630,000 - 264,600 = 365,400.
// 2014 forms, a year from 2014-04-01 or from 2015-03-01: there is no sixth
//   type yet, so all 10,000,000 is type 5 alone: 630,000 x 50 % = 315,000;
//   net tax 315,000.
TEST_F(TaxRules, SixthBusinessTypeIsDeemedAtFortyPercentFromItsFirstPeriod)
{
    AddChart();
    struct Case {
        const char* what;
        int year, month;
        TDateTime date;
        int rate;
        std::int64_t nuk5, zei5, nuk6, zei6;
        int era;
        std::int64_t principle, oneType, deduction, netTax;
    };
    const std::vector<Case> cases = {
        {"2019 forms", 2019, 4, EncodeDate(2019, 11, 15), 10, 2'000'010, 200'001, 8'000'010, 800'001, 5,
         327'600, 312'000, 327'600, 452'400},
        {"2014 forms from 2015-04-01", 2016, 4, EncodeDate(2016, 11, 15), 8, 2'000'000, 160'000, 8'000'000, 640'000,
         3, 264'600, 252'000, 264'600, 365'400},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Exec("DELETE FROM SIWAKE");
        Exec("DELETE FROM SIWAKE2");
        FiscalYear(c.year, c.month);
        AddTaxRow(kSales, 115, c.nuk5, c.zei5, Yen(c.rate), c.date);
        AddTaxRow(kSales, 116, c.nuk6, c.zei6, Yen(c.rate), c.date);
        TSyohizeiDataExport e(0, "", calc_);
        Export(e);
        ASSERT_TRUE(calc_->simplified);
        const TaxCalcContext& s = *calc_->simplified;
        EXPECT_EQ(s.TaxPar.Era, c.era);
        EXPECT_EQ(s.TaxPar.MinasiRitu6, *Currency::Parse("0.4"));
        const TFuhyou51_R011001& total = c.era >= 4 ? s.Fuhyou51_R011001[TotalColumn] : s.Fuhyou5_H260401[1];
        EXPECT_EQ(total.GensokuKoujyo, Yen(c.principle));
        EXPECT_EQ(total.Tokurei1Koujyo, Yen(c.oneType));
        EXPECT_EQ(total.KoujyoTaisyoSiire, Yen(c.deduction));
        EXPECT_EQ(s.ReturnLines.KoujyoTaisyoSiire, Yen(c.deduction));
        EXPECT_EQ(s.ReturnLines.SasihikiZei, Yen(c.netTax));
    }

    // The same company in years that start before 2015-04-01, the second
    // one ending in 2016 (era 3).
    struct Year {
        int year, month, era;
    };
    for (const Year& y : std::vector<Year>{{2014, 4, 1}, {2015, 3, 3}}) {
        SCOPED_TRACE(y.year);
        Exec("DELETE FROM SIWAKE");
        Exec("DELETE FROM SIWAKE2");
        FiscalYear(y.year, y.month);
        const TDateTime date = platform::IncMonth(AccInf.KISHU, 9);
        AddTaxRow(kSales, 115, 2'000'000, 160'000, Yen(8), date);
        AddTaxRow(kSales, 116, 8'000'000, 640'000, Yen(8), date);
        TSyohizeiDataExport e(0, "", calc_);
        Export(e);
        ASSERT_TRUE(calc_->simplified);
        const TaxCalcContext& s = *calc_->simplified;
        EXPECT_EQ(s.TaxPar.Era, y.era);
        const TFuhyou5_H260401& total = s.Fuhyou5_H260401[1];
        EXPECT_EQ(total.SengyouGyousyu, 5);
        EXPECT_EQ(total.SengyouUriageKei, Yen(10'000'000));
        EXPECT_EQ(total.SengyouKoujyo, Yen(315'000));
        EXPECT_EQ(s.ReturnLines.KoujyoTaisyoSiire, Yen(315'000));
        EXPECT_EQ(s.ReturnLines.SasihikiZei, Yen(315'000));
    }
}

// A bad debt is no purchase: the refund statement shows it in the line's
// settlement amount and again in the part that is no taxable purchase.
// Tax included, in thousands of yen:
//   selling and general expenses: bad debt 220,000 + supplies 55,000
//     settlement 275 (thousand), not a taxable purchase 220
//   non-operating expenses: bad debt 330,000: settlement 330, not taxable 330
TEST_F(TaxRules, BadDebtsAreNoTaxablePurchasesInTheRefundStatement)
{
    AccInf.TAXKANNI = 0;
    AddChart();
    const char* const kBadDebt = "761";          // 貸倒損失, selling and general expenses
    const char* const kSupplies = "721";         // 消耗品費
    const char* const kBadDebtOther = "831";     // 貸倒損失, non-operating expenses
    AddAccount(kBadDebt, "6150", 4);
    AddAccount(kSupplies, "6120", 4);
    AddAccount(kBadDebtOther, "7250", 4);
    AddTaxRow(kBadDebt, 410, 200'000, 20'000);
    AddTaxRow(kSupplies, 511, 50'000, 5'000);
    AddTaxRow(kBadDebtOther, 410, 300'000, 30'000);

    TSyohizeiDataExport e(0, "", calc_);
    const std::string path = Export(e);
    const TKanpuMeisai_Hojin& k = e.CalcContext().KanpuMeisai_Hojin;
    EXPECT_EQ(k.SonekiSiire[2].Kessankin, Yen(275));
    EXPECT_EQ(k.SonekiSiire[2].NotKazeiSiirekin, Yen(220));
    EXPECT_EQ(k.SonekiSiire[2].KazeiSiirekin, Yen(55));
    EXPECT_EQ(k.SonekiSiire[3].Kessankin, Yen(330));
    EXPECT_EQ(k.SonekiSiire[3].NotKazeiSiirekin, Yen(330));
    EXPECT_EQ(k.SonekiSiire[3].KazeiSiirekin, Yen(0));
    EXPECT_EQ(k.SonekiSiire[5].KazeiSiirekin, Yen(55));
    EXPECT_EQ(Child(path, "HANBAIIPPAN1"), "275000");
    EXPECT_EQ(Child(path, "HANBAIIPPAN2"), "220000");
    EXPECT_EQ(Child(path, "EIGYOGAIHIYOU1"), "330000");
    EXPECT_EQ(Child(path, "EIGYOGAIHIYOU2"), "330000");
}
