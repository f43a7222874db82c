#include "tax/gensoku_r011001.h"

#include "tax/general_common.h"

#include "db/common/accrecord.h"
#include "db/common/dates.h"
#include "tax/rate_calc.h"
#include "tax/tax_era.h"

#include <vector>

using namespace general;

namespace {

constexpr int kSubtotal = OldRateSubtotalColumn;   // -3: rate columns 0 .. 2
constexpr int kTotal = TotalColumn;                // -1: rate columns 0 .. 4

// The line schedule 1-1 adds to the tax before the credits are taken off.
constexpr Currency TFuhyou1_H260401::*kAddedToTax = &TFuhyou1_H260401::KoujyoKadaiTyousei;

const char* const kFullCredit = FullCreditText;
const char* const kItemised = ItemisedText;
const char* const kProportional = ProportionalText;

int PassColumns(int column) { return column == kSubtotal ? 3 : 5; }
bool FeedsSubtotal(int column, int k) { return column == kTotal && k <= 2; }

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
        const ItemisedInput in = ItemisedInputTax(p, k, below95);
        f2[k].KazeiUriageTaiou = in.taxable;
        f2[k].KyoutuuTaiou = in.common;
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
            credit += MulDivTruncYen(f2[k].KyoutuuTaiou, p.JunzuruWariai, Percent100);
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
        f2[k].KazeiUriageGaku = TaxableSalesLine(p, k);
        f2[k].MenzeiUriageGaku = ExemptSalesLine(p, k);
        f2[k].HikazeiYusyutuGaku = NonTaxableExportsLine(p, k);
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
        f2[k].HikazeiUriageGaku = NonTaxableSalesLine(p, k);
        c.HikazeiUriageGaku += f2[k].HikazeiUriageGaku;
        f2[k].HikazeiUriageGaku = Zero();
    }
    c.SisanJoutoTaika = NotNegative(c.KazeiJoutoTaikaMoto + c.HikazeiUriageGaku);
    c.KazeiUriageWariai = SalesRatio(c.KazeiJoutoTaika, c.SisanJoutoTaika);
    const bool ratio95 = AtLeast95(c.KazeiUriageWariai);

    // Purchases.
    for (int k = 0; k < n; ++k) {
        auto& r = f2[k];
        PurchaseLines(p, k, r);
        r.TokuteiSiireZeigaku = Z(p, k, "NUKI_KOKUZEI", Net(p, k, SpecifiedPurchases)) -
                                Z(p, k, "NUKI_KOKUZEI", Net(p, k, SpecifiedReturns));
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
        f2[k].KasidaoreKaisyu = InputTax(p, k, RecoveredBadDebts);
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
        const Currency netSales = Z(p, k, "KOMI2NUKI", Gross(p, k, TaxableSales));
        r.TaikaGaku = netSales + Net(p, k, TaxableSales);
        r.TokuteiSiireTaika = total95 ? Zero() : Net(p, k, SpecifiedPurchases);
        r.KazeiHyoujun = Thousands(r.TaikaGaku + r.TokuteiSiireTaika);
        // The booked tax of net amounts is taken as booked, not recomputed.
        r.Syouhizei = Z(p, k, "TAX_ZEIRITU", Thousands(netSales + r.TokuteiSiireTaika)) +
                      Z(p, k, "TAX_KOKUZEI", Tax(p, k, TaxableSales));

        r.KoujyoTaisyoSiire = f2[k].KoujyoTaisyoSiire;
        r.KoujyoKadaiTyousei = f2[k].KoujyoKadaiTyousei + f2[k].KasidaoreKaisyu;

        r.UriageHenkanTou = InputTax(p, k, SalesReturns);
        r.TokuteiSiireHenkanTou = total95 ? Zero() : Z(p, k, "NUKI_KOKUZEI", Net(p, k, SpecifiedReturns));
        r.HenkanTou = r.UriageHenkanTou + r.TokuteiSiireHenkanTou;
        r.Kasidaore = InputTax(p, k, BadDebts);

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

    CompleteReturn(ctx);
    return true;
}
