#include "tax/gensoku_r011001.h"

#include "db/common/accrecord.h"
#include "db/common/dates.h"
#include "tax/rate_calc.h"
#include "tax/tax_era.h"

#include <vector>

namespace {

constexpr int kSubtotal = OldRateSubtotalColumn;   // -3: rate columns 0 .. 2
constexpr int kTotal = TotalColumn;                // -1: rate columns 0 .. 4

// The line schedule 1-1 adds to the tax before the credits are taken off.
constexpr Currency TFuhyou1_H260401::*kAddedToTax = &TFuhyou1_H260401::KoujyoKadaiTyousei;

const char* const kFullCredit = "全額控除";
const char* const kItemised = "個別対応";
const char* const kProportional = "比例配分";

// ---- rounding, by name -----------------------------------------------------

Currency Zero() { return Currency(); }
Currency TruncYen(Currency x) { return Currency::FromYen(x.TruncYen()); }
Currency Thousands(Currency x) { return Currency::FromYen(x.TruncYen() / 1000 * 1000); }
Currency NotNegative(Currency x) { return x < Zero() ? Zero() : x; }

// a x b / d truncated toward zero to whole yen, exactly (d must not be 0).
Currency MulDivTruncYen(Currency a, Currency b, Currency d)
{
    const __int128 num = static_cast<__int128>(a.Raw()) * b.Raw();
    const __int128 den = static_cast<__int128>(d.Raw()) * Currency::Scale;
    return Currency::FromYen(static_cast<std::int64_t>(num / den));
}

const Currency kPercent95 = Currency::FromYen(95);
const Currency kPercent100 = Currency::FromYen(100);

// ---- code groups of the aggregate table ------------------------------------

struct CodeRange {
    int lo, hi;
    int sign;   // +1 added, -1 subtracted
};
using CodeGroup = std::vector<CodeRange>;

const CodeGroup kTaxableSales = {{110, 116, 1}, {610, 616, 1}};
const CodeGroup kSalesReturns = {{310, 316, 1}, {630, 636, 1}};
const CodeGroup kExemptSales = {{120, 120, 1}, {220, 220, 1}, {320, 320, -1}};
const CodeGroup kNonTaxableExports = {{150, 150, 1}, {250, 250, 1}, {350, 350, -1}};
const CodeGroup kNonTaxableSales = {{130, 130, 1}, {330, 330, -1}, {230, 230, 1}};
const CodeGroup kSecuritiesSales = {{140, 140, 1}, {340, 340, -1}, {240, 240, 1}};
const CodeGroup kRecoveredBadDebts = {{210, 210, 1}, {620, 620, 1}};
const CodeGroup kBadDebts = {{410, 410, 1}, {640, 640, 1}};
const CodeGroup kTaxablePurchases = {{511, 513, 1}, {711, 713, 1}};
const CodeGroup kPurchaseReturns = {{561, 563, 1}, {761, 763, 1}};
const CodeGroup kImports = {{521, 523, 1}, {721, 723, 1}};
const CodeGroup kImportReturns = {{571, 573, 1}, {771, 773, 1}};
const CodeGroup kNationalImportTax = {{724, 726, 1}, {774, 776, -1}};
const CodeGroup kInventoryAdjustments = {{531, 533, 1}, {731, 733, 1}};
const CodeGroup kSpecifiedPurchases = {{551, 553, 1}};
const CodeGroup kSpecifiedReturns = {{581, 583, 1}};
const CodeGroup kTaxableUseInput = {{511, 511, 1}, {521, 521, 1}, {531, 531, 1}, {711, 711, 1}, {721, 721, 1},
                                    {731, 731, 1}, {561, 561, -1}, {571, 571, -1}, {761, 761, -1}, {771, 771, -1}};
const CodeGroup kCommonUseInput = {{512, 512, 1}, {522, 522, 1}, {532, 532, 1}, {712, 712, 1}, {722, 722, 1},
                                   {732, 732, 1}, {562, 562, -1}, {572, 572, -1}, {762, 762, -1}, {772, 772, -1}};

Currency Sum(const TTAXPAR& par, int block, int k, const CodeGroup& group)
{
    Currency sum;
    for (const auto& r : group)
        for (int code = r.lo; code <= r.hi; ++code) {
            const Currency v = par.Totals[static_cast<std::size_t>(block)][static_cast<std::size_t>(k)]
                                         [static_cast<std::size_t>(TaxCodeToCategory(code))];
            sum += r.sign > 0 ? v : -v;
        }
    return sum;
}
Currency Net(const TTAXPAR& p, int k, const CodeGroup& g) { return Sum(p, TotalsNetBlock, k, g); }
Currency Tax(const TTAXPAR& p, int k, const CodeGroup& g) { return Sum(p, TotalsTaxBlock, k, g); }
Currency Gross(const TTAXPAR& p, int k, const CodeGroup& g) { return Sum(p, TotalsGrossBlock, k, g); }
Currency TaxOfCode(const TTAXPAR& p, int k, int code) { return Tax(p, k, {{code, code, 1}}); }
Currency NetOfCode(const TTAXPAR& p, int k, int code) { return Net(p, k, {{code, code, 1}}); }

// A conversion of the rate column truncated to whole yen.
Currency Z(const TTAXPAR& p, int k, const char* op, Currency amount) { return ZeiRituCalcTrunc(p, k, op, amount); }

// The national input tax of a code group: gross amounts by their contained
// tax, booked tax by its national part.
Currency InputTax(const TTAXPAR& p, int k, const CodeGroup& g)
{
    return Z(p, k, "KOMI_KOKUZEI", Gross(p, k, g)) + Z(p, k, "TAX_KOKUZEI", Tax(p, k, g));
}

int PassColumns(int column) { return column == kSubtotal ? 3 : 5; }
bool FeedsSubtotal(int column, int k) { return column == kTotal && k <= 2; }

bool AtLeast95(Currency ratio) { return ratio >= kPercent95; }

// The taxable-sales ratio of a schedule 2-1 column, truncated to one decimal.
Currency SalesRatio(Currency kazeiJoutoTaika, Currency sisanJoutoTaika)
{
    if (kazeiJoutoTaika > Zero() && sisanJoutoTaika > Zero()) {
        // N = r x 10,000,000 rounded to the nearest integer (ties to even),
        // then Trunc(N / 10,000) tenths of a percent.
        const __int128 num = static_cast<__int128>(kazeiJoutoTaika.Raw()) * 10000000;
        const __int128 den = sisanJoutoTaika.Raw();
        __int128 n = num / den;
        const __int128 twice = (num % den) * 2;
        if (twice > den || (twice == den && n % 2 != 0)) ++n;
        const std::int64_t tenths = static_cast<std::int64_t>(n / 10000);
        const Currency ratio = Currency::FromRaw(tenths * (Currency::Scale / 10));
        return ratio > kPercent100 ? kPercent100 : ratio;
    }
    if (sisanJoutoTaika.IsZero() && kazeiJoutoTaika > Zero()) return kPercent100;
    return Zero();
}

// The share of an input tax that the ratio of column c credits: the whole
// tax at a ratio of 100 % (also when the denominator is 0 or below the
// numerator), otherwise tax x numerator / denominator truncated.
Currency Apportion(Currency tax, const TFuhyou2_H260401& c)
{
    if (c.SisanJoutoTaika <= Zero() || c.KazeiJoutoTaika >= c.SisanJoutoTaika) return TruncYen(tax);
    return MulDivTruncYen(tax, c.KazeiJoutoTaika, c.SisanJoutoTaika);
}

void AddAdjustedCredit(TaxCalcContext& ctx, int column, int k, Currency credit)
{
    auto& f2 = ctx.Fuhyou2_R011001;
    const Currency a = credit + f2[k].TyouseiWariaiHendou + f2[k].TyouseiTenyou + f2[k].TyouseiKyojuyouTatemono;
    if (a >= Zero()) f2[k].KoujyoTaisyoSiire = a;
    else f2[k].KoujyoKadaiTyousei = -a;
    f2[column].KoujyoTaisyoSiire += f2[k].KoujyoTaisyoSiire;
    f2[column].KoujyoKadaiTyousei += f2[k].KoujyoKadaiTyousei;
    if (FeedsSubtotal(column, k)) {
        f2[kSubtotal].KoujyoTaisyoSiire += f2[k].KoujyoTaisyoSiire;
        f2[kSubtotal].KoujyoKadaiTyousei += f2[k].KoujyoKadaiTyousei;
    }
}

void ClearAllElements(TaxCalcContext& ctx, Currency TFuhyou2_H260401::*line)
{
    for (auto& rec : ctx.Fuhyou2_R011001) rec.*line = Zero();
}

// ---- the credit methods ------------------------------------------------------

void FullCredit(TaxCalcContext& ctx, int column, int n)
{
    auto& f2 = ctx.Fuhyou2_R011001;
    f2[column].KoujyoHousiki = kFullCredit;
    f2[kTotal].ZengakuKoujyo = Zero();
    f2[kSubtotal].ZengakuKoujyo = Zero();
    for (int k = 0; k < n; ++k) {
        f2[k].ZengakuKoujyo = f2[k].SiireZeigakuGoukei;
        f2[column].ZengakuKoujyo += f2[k].ZengakuKoujyo;
        if (FeedsSubtotal(column, k)) f2[kSubtotal].ZengakuKoujyo += f2[k].ZengakuKoujyo;
        AddAdjustedCredit(ctx, column, k, f2[k].ZengakuKoujyo);
    }
    if (column == kTotal) {
        ClearAllElements(ctx, &TFuhyou2_H260401::KazeiUriageTaiou);
        ClearAllElements(ctx, &TFuhyou2_H260401::KyoutuuTaiou);
        ClearAllElements(ctx, &TFuhyou2_H260401::KobetuTaiouKoujyo);
        ClearAllElements(ctx, &TFuhyou2_H260401::HireiHaibunKoujyo);
    }
}

void ProportionalCredit(TaxCalcContext& ctx, int column, int n)
{
    auto& f2 = ctx.Fuhyou2_R011001;
    f2[column].KoujyoHousiki = kProportional;
    f2[kTotal].HireiHaibunKoujyo = Zero();
    f2[kSubtotal].HireiHaibunKoujyo = Zero();
    const TFuhyou2_H260401 c = f2[column];
    for (int k = 0; k < n; ++k) {
        f2[k].HireiHaibunKoujyo = c.KazeiUriageWariai > Zero() ? Apportion(f2[k].SiireZeigakuGoukei, c) : Zero();
        f2[column].HireiHaibunKoujyo += f2[k].HireiHaibunKoujyo;
        if (FeedsSubtotal(column, k)) f2[kSubtotal].HireiHaibunKoujyo += f2[k].HireiHaibunKoujyo;
        AddAdjustedCredit(ctx, column, k, f2[k].HireiHaibunKoujyo);
    }
    if (column == kTotal) {
        ClearAllElements(ctx, &TFuhyou2_H260401::ZengakuKoujyo);
        ClearAllElements(ctx, &TFuhyou2_H260401::KazeiUriageTaiou);
        ClearAllElements(ctx, &TFuhyou2_H260401::KyoutuuTaiou);
        ClearAllElements(ctx, &TFuhyou2_H260401::KobetuTaiouKoujyo);
    }
}

void ItemisedCredit(TaxCalcContext& ctx, int column, int n)
{
    const TTAXPAR& p = ctx.TaxPar;
    auto& f2 = ctx.Fuhyou2_R011001;
    f2[column].KoujyoHousiki = kItemised;
    const bool below95 = !AtLeast95(f2[column].KazeiUriageWariai);
    for (int k = 0; k < n; ++k) {
        Currency taxable = InputTax(p, k, kTaxableUseInput) + TaxOfCode(p, k, 724) - TaxOfCode(p, k, 774);
        Currency common = InputTax(p, k, kCommonUseInput) + TaxOfCode(p, k, 725) - TaxOfCode(p, k, 775);
        if (below95) {
            // One truncation of the difference of the two conversions.
            taxable += Z(p, k, "NUKI_KOKUZEI", NetOfCode(p, k, 551) - NetOfCode(p, k, 581));
            common += Z(p, k, "NUKI_KOKUZEI", NetOfCode(p, k, 552) - NetOfCode(p, k, 582));
        }
        f2[k].KazeiUriageTaiou = taxable;
        f2[k].KyoutuuTaiou = common;
    }
    for (int target : {kTotal, kSubtotal}) {
        f2[target].KazeiUriageTaiou = Zero();
        f2[target].KyoutuuTaiou = Zero();
        f2[target].KobetuTaiouKoujyo = Zero();
    }
    for (int k = 0; k < n; ++k) {
        f2[column].KazeiUriageTaiou += f2[k].KazeiUriageTaiou;
        f2[column].KyoutuuTaiou += f2[k].KyoutuuTaiou;
        if (FeedsSubtotal(column, k)) {
            f2[kSubtotal].KazeiUriageTaiou += f2[k].KazeiUriageTaiou;
            f2[kSubtotal].KyoutuuTaiou += f2[k].KyoutuuTaiou;
        }
    }
    const TFuhyou2_H260401 c = f2[column];
    for (int k = 0; k < n; ++k) {
        Currency credit = f2[k].KazeiUriageTaiou;
        if (p.AnbunWariai != 0)
            credit += MulDivTruncYen(f2[k].KyoutuuTaiou, p.JunzuruWariai, kPercent100);
        else if (c.KazeiUriageWariai > Zero())
            credit += Apportion(f2[k].KyoutuuTaiou, c);
        f2[k].KobetuTaiouKoujyo = credit;
        f2[column].KobetuTaiouKoujyo += credit;
        if (FeedsSubtotal(column, k)) f2[kSubtotal].KobetuTaiouKoujyo += credit;
        AddAdjustedCredit(ctx, column, k, credit);
    }
    if (column == kTotal) {
        ClearAllElements(ctx, &TFuhyou2_H260401::ZengakuKoujyo);
        ClearAllElements(ctx, &TFuhyou2_H260401::HireiHaibunKoujyo);
    }
}

}  // namespace

// ---- column operations ---------------------------------------------------------

void ClearFuhyou2Column(TaxCalcContext& ctx, int column) { ClearFuhyou2Record(ctx.Fuhyou2_R011001[column]); }

void SumPurchaseLines(TaxCalcContext& ctx, int column)
{
    auto& f2 = ctx.Fuhyou2_R011001;
    auto& c = f2[column];
    c.KazeiSiireTaika = c.KazeiSiireZeigaku = c.KazeiKamotuZeigaku = c.NouzeiGimuTyousei = Zero();
    c.SiireZeigakuGoukei = c.TokuteiSiireTaika = c.TokuteiSiireZeigaku = Zero();
    for (int k = 0; k < PassColumns(column); ++k) {
        c.KazeiSiireTaika += f2[k].KazeiSiireTaika;
        c.KazeiSiireZeigaku += f2[k].KazeiSiireZeigaku;
        c.KazeiKamotuZeigaku += f2[k].KazeiKamotuZeigaku;
        c.NouzeiGimuTyousei += f2[k].NouzeiGimuTyousei;
        c.SiireZeigakuGoukei += f2[k].SiireZeigakuGoukei;
        c.TokuteiSiireTaika += f2[k].TokuteiSiireTaika;
        c.TokuteiSiireZeigaku += f2[k].TokuteiSiireZeigaku;
    }
}

void ClearFuhyou1Column(TaxCalcContext& ctx, int column) { ClearFuhyou1Record(ctx.Fuhyou1_R011001[column]); }

void SumFuhyou1Column(TaxCalcContext& ctx, int column)
{
    ClearFuhyou1Column(ctx, column);
    auto& f1 = ctx.Fuhyou1_R011001;
    auto& c = f1[column];
    for (int k = 0; k < PassColumns(column); ++k) {
        const auto& r = f1[k];
        c.KazeiHyoujun += r.KazeiHyoujun;
        c.TaikaGaku += r.TaikaGaku;
        c.TokuteiSiireTaika += r.TokuteiSiireTaika;
        c.Syouhizei += r.Syouhizei;
        c.KoujyoKadaiTyousei += r.KoujyoKadaiTyousei;
        c.KoujyoTaisyoSiire += r.KoujyoTaisyoSiire;
        c.HenkanTou += r.HenkanTou;
        c.UriageHenkanTou += r.UriageHenkanTou;
        c.TokuteiSiireHenkanTou += r.TokuteiSiireHenkanTou;
        c.Kasidaore += r.Kasidaore;
        c.KoujyoZeiKei += r.KoujyoZeiKei;
        c.KoujyoFusokuKanpu += r.KoujyoFusokuKanpu;
        c.SasihikiZei += r.SasihikiZei;
        c.JoutoKoujyoFusoku += r.JoutoKoujyoFusoku;
        c.JoutoSasihiki += r.JoutoSasihiki;
        c.JoutoKanpu += r.JoutoKanpu;
        c.JoutoNouzei += r.JoutoNouzei;
    }
    if (column == kTotal) {
        c.GoukeiSasihikiZei = c.SasihikiZei - c.KoujyoFusokuKanpu;
        c.GoukeiJoutoSasihiki = c.JoutoSasihiki - c.JoutoKoujyoFusoku;
        c.GoukeiJouto = c.JoutoNouzei - c.JoutoKanpu;
    } else if (column == kSubtotal) {
        c.GoukeiJoutoSasihiki = c.JoutoSasihiki - c.JoutoKoujyoFusoku;
    }
}

bool HasSpecifiedPurchases(const TaxCalcContext& ctx, int /*mode*/, int passColumnCount)
{
    if (ctx.TaxPar.KazeiHousiki != 0) return false;
    if (AtLeast95(ctx.Fuhyou2_R011001[kTotal].KazeiUriageWariai)) return false;
    for (int k = 0; k < passColumnCount; ++k) {
        const auto& r = ctx.Fuhyou1_R011001[k];
        if (r.TokuteiSiireTaika > Zero() || r.TokuteiSiireHenkanTou > Zero()) return true;
    }
    return false;
}

bool OldRateSubtotalHasAmounts(const TaxCalcContext& ctx)
{
    const auto& c = ctx.Fuhyou1_R011001[kSubtotal];
    const Currency lines[] = {c.KazeiHyoujun, c.Syouhizei, c.KoujyoKadaiTyousei, c.KoujyoTaisyoSiire, c.HenkanTou,
                              c.Kasidaore, c.KoujyoZeiKei, c.KoujyoFusokuKanpu, c.SasihikiZei, c.GoukeiSasihikiZei,
                              c.JoutoKoujyoFusoku, c.JoutoSasihiki, c.GoukeiJoutoSasihiki};
    for (const Currency v : lines)
        if (!v.IsZero()) return true;
    return false;
}

bool TaxableSalesWithinLimit(const TTAXPAR& taxPar, Currency amount)
{
    const int m = CountClosingMonths(AccInf.SIME, taxPar.KikanKaisi, taxPar.KikanSyuryo);
    if (m >= 0 && m <= 10) {
        // amount / (m + 1) x 12 to the Currency's precision, then whole yen.
        const __int128 num = static_cast<__int128>(amount.Raw()) * 12;
        const __int128 den = m + 1;
        __int128 q = num / den;
        const __int128 r = num % den;
        const __int128 twice = (r < 0 ? -r : r) * 2;
        if (twice > den || (twice == den && q % 2 != 0)) q += num < 0 ? -1 : 1;
        amount = TruncYen(Currency::FromRaw(static_cast<std::int64_t>(q)));
    }
    return amount <= Currency::FromYen(500000000);
}

// ---- schedule 2-1 ----------------------------------------------------------------

bool TaxCalcuR011001_Gensoku_F21(TaxCalcContext& ctx, int column)
{
    const TTAXPAR& p = ctx.TaxPar;
    auto& f2 = ctx.Fuhyou2_R011001;
    const int n = PassColumns(column);

    ClearFuhyou2Column(ctx, column);

    // Adjustments entered in the settings.
    const Currency wariai[5] = {p.KoujyoZei18A, p.KoujyoZei18B, p.KoujyoZei18C, p.KoujyoChousei[KoujyoChousei1D],
                                p.KoujyoChousei[KoujyoChousei1E]};
    const Currency tenyou[5] = {p.KoujyoZei19A, p.KoujyoZei19B, p.KoujyoZei19C, p.KoujyoChousei[KoujyoChousei2D],
                                p.KoujyoChousei[KoujyoChousei2E]};
    const bool residential = p.KikanSyuryo >= platform::EncodeDate(2020, 10, 1);
    for (int k = 0; k < 5; ++k) {
        f2[k].TyouseiWariaiHendou = wariai[k];
        f2[k].TyouseiTenyou = tenyou[k];
        f2[k].TyouseiKyojuyouTatemono = residential ? p.KoujyoChousei[KoujyoChousei3A + k] : Zero();
    }
    for (int k = 0; k < n; ++k) {
        f2[column].TyouseiWariaiHendou += f2[k].TyouseiWariaiHendou;
        f2[column].TyouseiTenyou += f2[k].TyouseiTenyou;
        f2[column].TyouseiKyojuyouTatemono += f2[k].TyouseiKyojuyouTatemono;
    }

    // Sales of every rate column; exempt sales and exports only in the totals.
    for (int k = 0; k < 5; ++k) {
        f2[k].KazeiUriageGaku = Z(p, k, "KOMI2NUKI", Gross(p, k, kTaxableSales)) -
                                Z(p, k, "KOMI2NUKI", Gross(p, k, kSalesReturns)) + Net(p, k, kTaxableSales) -
                                Net(p, k, kSalesReturns);
        f2[k].MenzeiUriageGaku = Gross(p, k, kExemptSales) + Net(p, k, kExemptSales);
        f2[k].HikazeiYusyutuGaku = Gross(p, k, kNonTaxableExports) + Net(p, k, kNonTaxableExports);
    }
    for (int k = 0; k < n; ++k) {
        f2[column].MenzeiUriageGaku += f2[k].MenzeiUriageGaku;
        f2[column].HikazeiYusyutuGaku += f2[k].HikazeiYusyutuGaku;
        f2[k].MenzeiUriageGaku = f2[k].HikazeiYusyutuGaku = Zero();
    }
    auto& c = f2[column];
    for (int k = 0; k < n; ++k) c.KazeiUriageGaku += f2[k].KazeiUriageGaku;
    c.KazeiJoutoTaika = c.KazeiUriageGaku + c.MenzeiUriageGaku + c.HikazeiYusyutuGaku;
    c.KazeiJoutoTaikaMoto = c.KazeiJoutoTaika;
    c.KazeiJoutoTaika = NotNegative(c.KazeiJoutoTaika);

    // Non-taxable sales, securities at 5 %.
    for (int k = 0; k < n; ++k) {
        const Currency securities = Gross(p, k, kSecuritiesSales) + Net(p, k, kSecuritiesSales);
        const Currency others = Gross(p, k, kNonTaxableSales) + Net(p, k, kNonTaxableSales);
        // others + 5 % of securities, exact, then one truncation to whole yen.
        const __int128 hundredfold = static_cast<__int128>(others.Raw()) * 100 + static_cast<__int128>(securities.Raw()) * 5;
        f2[k].HikazeiUriageGaku =
            Currency::FromYen(static_cast<std::int64_t>(hundredfold / (static_cast<__int128>(100) * Currency::Scale)));
        c.HikazeiUriageGaku += f2[k].HikazeiUriageGaku;
        f2[k].HikazeiUriageGaku = Zero();
    }
    c.SisanJoutoTaika = NotNegative(c.KazeiJoutoTaikaMoto + c.HikazeiUriageGaku);
    c.KazeiUriageWariai = SalesRatio(c.KazeiJoutoTaika, c.SisanJoutoTaika);
    const bool ratio95 = AtLeast95(c.KazeiUriageWariai);

    // Purchases.
    for (int k = 0; k < n; ++k) {
        auto& r = f2[k];
        r.KazeiSiireTaika = Gross(p, k, kTaxablePurchases) + Net(p, k, kTaxablePurchases) +
                            Tax(p, k, kTaxablePurchases) - Gross(p, k, kPurchaseReturns) -
                            Net(p, k, kPurchaseReturns) - Tax(p, k, kPurchaseReturns);
        r.KazeiSiireZeigaku = InputTax(p, k, kTaxablePurchases) - InputTax(p, k, kPurchaseReturns);
        r.KazeiKamotuZeigaku =
            InputTax(p, k, kImports) - InputTax(p, k, kImportReturns) + Tax(p, k, kNationalImportTax);
        r.NouzeiGimuTyousei = InputTax(p, k, kInventoryAdjustments);
        r.TokuteiSiireTaika = Net(p, k, kSpecifiedPurchases) - Net(p, k, kSpecifiedReturns);
        r.TokuteiSiireZeigaku = Z(p, k, "NUKI_KOKUZEI", Net(p, k, kSpecifiedPurchases)) -
                                Z(p, k, "NUKI_KOKUZEI", Net(p, k, kSpecifiedReturns));
        if (ratio95) r.TokuteiSiireTaika = r.TokuteiSiireZeigaku = Zero();
        r.SiireZeigakuGoukei = r.KazeiSiireZeigaku + r.KazeiKamotuZeigaku + r.NouzeiGimuTyousei + r.TokuteiSiireZeigaku;
    }
    SumPurchaseLines(ctx, column);
    if (column == kTotal) SumPurchaseLines(ctx, kSubtotal);

    // Full credit: ratio of 95 % or more and sales within the limit (the
    // limit applies only under the rules from 2012-04-01).
    const bool limitApplies = CheckRuleChangeDate(p.UseKikanDates, p.KikanKaisi, p.KikanSyuryo);
    const bool within = !limitApplies || TaxableSalesWithinLimit(p, c.KazeiUriageGaku + c.MenzeiUriageGaku);
    c.ZengakuKoujyoTekiyou = (ratio95 && within) ? 1 : 0;

    ClearAllElements(ctx, &TFuhyou2_H260401::KoujyoTaisyoSiire);
    ClearAllElements(ctx, &TFuhyou2_H260401::KoujyoKadaiTyousei);
    if (f2[column].ZengakuKoujyoTekiyou == 1) FullCredit(ctx, column, n);
    else if (p.KazeiUri95Miman != 0) ProportionalCredit(ctx, column, n);
    else ItemisedCredit(ctx, column, n);

    // Tax on bad debts recovered.
    for (int k = 0; k < n; ++k) {
        f2[k].KasidaoreKaisyu = InputTax(p, k, kRecoveredBadDebts);
        f2[column].KasidaoreKaisyu += f2[k].KasidaoreKaisyu;
    }

    if (column == kTotal) {
        f2[kSubtotal].KazeiJoutoTaika = f2[kTotal].KazeiJoutoTaika;
        f2[kSubtotal].SisanJoutoTaika = f2[kTotal].SisanJoutoTaika;
        f2[kSubtotal].KazeiUriageWariai = f2[kTotal].KazeiUriageWariai;
    }
    return true;
}

bool TaxCalcuR011001_Gensoku_F2(TaxCalcContext& ctx, int column)
{
    TaxCalcuR011001_Gensoku_F21(ctx, column);
    if (column == kTotal) {
        ctx.ReturnLines.KazeiUriage = ctx.Fuhyou2_R011001[kTotal].KazeiJoutoTaika;
        ctx.ReturnLines.SisanJoutoTaika = ctx.Fuhyou2_R011001[kTotal].SisanJoutoTaika;
    }
    return true;
}

// ---- schedule 1-1 ------------------------------------------------------------------

bool TaxCalcuR011001_Gensoku_F11(TaxCalcContext& ctx, int column)
{
    TaxCalcuR011001_Gensoku_F2(ctx, column);

    const TTAXPAR& p = ctx.TaxPar;
    auto& f1 = ctx.Fuhyou1_R011001;
    const auto& f2 = ctx.Fuhyou2_R011001;
    const int n = PassColumns(column);
    const bool total95 = AtLeast95(f2[kTotal].KazeiUriageWariai);

    for (int k = 0; k < n; ++k) {
        auto& r = f1[k];
        const Currency netSales = Z(p, k, "KOMI2NUKI", Gross(p, k, kTaxableSales));
        r.TaikaGaku = netSales + Net(p, k, kTaxableSales);
        r.TokuteiSiireTaika = total95 ? Zero() : Net(p, k, kSpecifiedPurchases);
        r.KazeiHyoujun = Thousands(r.TaikaGaku + r.TokuteiSiireTaika);
        // The booked tax of net amounts is taken as booked, not recomputed.
        r.Syouhizei = Z(p, k, "TAX_ZEIRITU", Thousands(netSales + r.TokuteiSiireTaika)) +
                      Z(p, k, "TAX_KOKUZEI", Tax(p, k, kTaxableSales));

        r.KoujyoTaisyoSiire = f2[k].KoujyoTaisyoSiire;
        r.KoujyoKadaiTyousei = f2[k].KoujyoKadaiTyousei + f2[k].KasidaoreKaisyu;

        r.UriageHenkanTou = InputTax(p, k, kSalesReturns);
        r.TokuteiSiireHenkanTou = total95 ? Zero() : Z(p, k, "NUKI_KOKUZEI", Net(p, k, kSpecifiedReturns));
        r.HenkanTou = r.UriageHenkanTou + r.TokuteiSiireHenkanTou;
        r.Kasidaore = InputTax(p, k, kBadDebts);

        r011001::ComputeNetTaxLines(r, kAddedToTax);
    }
    r011001::ComputeLocalTransferLines(f1, p, n - 1);
    SumFuhyou1Column(ctx, column);
    if (column != kTotal) return true;

    SumFuhyou1Column(ctx, kSubtotal);
    // Single-rate form: the total is computed from its own lines and shown
    // in column 4.
    if (!OldRateSubtotalHasAmounts(ctx)) r011001::ApplySingleRateForm(f1, kAddedToTax, p);

    const auto& t = f1[kTotal];
    TReturnLines& rl = ctx.ReturnLines;
    r011001::TakeReturnLinesFromTotal(rl, t, kAddedToTax);
    rl.TokuteiSiireAri = HasSpecifiedPurchases(ctx, 1, n) ? 1 : 0;

    TKazeiHyoujunUchiwake& u = ctx.KazeiHyoujunUchiwake;
    u.KazeiHyoujun = t.KazeiHyoujun;
    for (int i = 0; i <= 5; ++i) {
        const auto& src = f1[i == 0 ? kTotal : i - 1];
        u.TaikaGaku[i] = src.TaikaGaku;
        u.TokuteiSiireTaika[i] = src.TokuteiSiireTaika;
        u.Syouhizei[i] = src.Syouhizei;
        u.JoutoKazeiHyoujun[i] = src.GoukeiJoutoSasihiki;
    }
    u.HenkanTou = t.HenkanTou;
    u.UriageHenkanTou = t.UriageHenkanTou;
    u.TokuteiSiireHenkanTou = t.TokuteiSiireHenkanTou;
    u.JoutoKazeiHyoujun[1] = Zero();
    u.JoutoKazeiHyoujun[4] = Zero();

    DetectOldRateColumnsR01(ctx, 1);
    return true;
}

// ---- the return --------------------------------------------------------------------

bool TaxCalcuR011001_Gensoku(TaxCalcContext& ctx)
{
    TaxCalcuR011001_Gensoku_F11(ctx, kSubtotal);
    TaxCalcuR011001_Gensoku_F11(ctx, kTotal);

    r011001::CompleteReturnLines(ctx);
    return true;
}
