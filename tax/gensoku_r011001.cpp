/*
 * Computes the general-taxation schedules and return lines in two passes over shared records in
 * ctx. The first pass sums rate columns 0 to 2 into the old-rate subtotal; the second recomputes
 * those columns together with 3 and 4, sums them into the total and refreshes most of the
 * subtotal. Within a pass, schedule 2-1 derives the taxable-sales ratio, picks one credit method
 * and leaves a deduction per rate column, which schedule 1-1 then sets against the tax on sales.
 * The passes must run subtotal first, because the second relies on subtotal lines the first one
 * left and replaces provisional figures in the rate columns.
 */
#include "tax/gensoku_r011001.h"

#include "tax/general_common.h"

#include "db/common/accrecord.h"
#include "db/common/dates.h"
#include "tax/rate_calc.h"
#include "tax/tax_era.h"

#include <vector>


namespace {

// The line schedule 1-1 adds to the tax before the credits are taken off.
constexpr Currency TFuhyou1_H260401::*kAddedToTax = &TFuhyou1_H260401::KoujyoKadaiTyousei;

const char* const kFullCredit = general::FullCreditText;
const char* const kItemised = general::ItemisedText;
const char* const kProportional = general::ProportionalText;

// Number of rate columns in a pass, counted from 0: three for the old-rate subtotal, five for the
// total.
int PassColumns(int column) { return column == OldRateSubtotalColumn ? 3 : 5; }
// True just in the total pass, for rate columns 0 to 2. In the subtotal pass the target column is
// the subtotal itself, so feeding it here as well would count each amount twice.
bool FeedsSubtotal(int column, int k) { return column == TotalColumn && k <= 2; }

// Applies the three adjustments of one rate column to its credit and books the result on one of
// two lines: a result of zero or more is a deduction, a negative one turns into a positive
// addition to the tax. A credit of 100 with adjustments of -150 gives a = -50, so
// KoujyoKadaiTyousei becomes 50 and KoujyoTaisyoSiire is not written. Both lines must therefore be
// zero beforehand, which the schedule 2-1 pass sees to.
void AddAdjustedCredit(TaxCalcContext& ctx, int column, int k, Currency credit)
{
    auto& f2 = ctx.Fuhyou2_R011001;
    const Currency a = credit + f2[k].TyouseiWariaiHendou + f2[k].TyouseiTenyou + f2[k].TyouseiKyojuyouTatemono;
    if (a >= general::Zero()) f2[k].KoujyoTaisyoSiire = a;
    else f2[k].KoujyoKadaiTyousei = -a;
    // Both lines are summed separately, so a deduction in one rate column is not netted against an
    // addition in another.
    f2[column].KoujyoTaisyoSiire += f2[k].KoujyoTaisyoSiire;
    f2[column].KoujyoKadaiTyousei += f2[k].KoujyoKadaiTyousei;
    if (FeedsSubtotal(column, k)) {
        f2[OldRateSubtotalColumn].KoujyoTaisyoSiire += f2[k].KoujyoTaisyoSiire;
        f2[OldRateSubtotalColumn].KoujyoKadaiTyousei += f2[k].KoujyoKadaiTyousei;
    }
}

// Zeroes one line in the whole table, totals and rate columns alike; the line is chosen by member
// pointer.
void ClearAllElements(TaxCalcContext& ctx, Currency TFuhyou2_H260401::*line)
{
    for (auto& rec : ctx.Fuhyou2_R011001) rec.*line = general::Zero();
}

// ---- the credit methods ------------------------------------------------------

void FullCredit(TaxCalcContext& ctx, int column, int n)
{
    auto& f2 = ctx.Fuhyou2_R011001;
    f2[column].KoujyoHousiki = kFullCredit;
    // Both sums restart from zero because the total pass adds to the two of them. This also wipes
    // the total's line during the subtotal pass, so that pass cannot come second.
    f2[TotalColumn].ZengakuKoujyo = general::Zero();
    f2[OldRateSubtotalColumn].ZengakuKoujyo = general::Zero();
    for (int k = 0; k < n; ++k) {
        f2[k].ZengakuKoujyo = f2[k].SiireZeigakuGoukei;
        f2[column].ZengakuKoujyo += f2[k].ZengakuKoujyo;
        if (FeedsSubtotal(column, k)) f2[OldRateSubtotalColumn].ZengakuKoujyo += f2[k].ZengakuKoujyo;
        AddAdjustedCredit(ctx, column, k, f2[k].ZengakuKoujyo);
    }
    // The two passes can choose different methods, since each tests its own ratio. The total pass
    // has the last word and clears the lines which another method may have filled in the first
    // pass.
    if (column == TotalColumn) {
        ClearAllElements(ctx, &TFuhyou2_H260401::KazeiUriageTaiou);
        ClearAllElements(ctx, &TFuhyou2_H260401::KyoutuuTaiou);
        ClearAllElements(ctx, &TFuhyou2_H260401::KobetuTaiouKoujyo);
        ClearAllElements(ctx, &TFuhyou2_H260401::HireiHaibunKoujyo);
    }
}

// Credits the whole input tax of each rate column in proportion to the taxable-sales ratio of the
// pass's target column, not a ratio of the rate column itself.
void ProportionalCredit(TaxCalcContext& ctx, int column, int n)
{
    auto& f2 = ctx.Fuhyou2_R011001;
    f2[column].KoujyoHousiki = kProportional;
    f2[TotalColumn].HireiHaibunKoujyo = general::Zero();
    f2[OldRateSubtotalColumn].HireiHaibunKoujyo = general::Zero();
    // A copy, so the apportioning works on fixed figures while the loop keeps adding to the same
    // record.
    const TFuhyou2_H260401 c = f2[column];
    for (int k = 0; k < n; ++k) {
        // A ratio of zero gives no credit; Apportion is not called then.
        f2[k].HireiHaibunKoujyo = c.KazeiUriageWariai > general::Zero() ? general::Apportion(f2[k].SiireZeigakuGoukei, c) : general::Zero();
        f2[column].HireiHaibunKoujyo += f2[k].HireiHaibunKoujyo;
        if (FeedsSubtotal(column, k)) f2[OldRateSubtotalColumn].HireiHaibunKoujyo += f2[k].HireiHaibunKoujyo;
        AddAdjustedCredit(ctx, column, k, f2[k].HireiHaibunKoujyo);
    }
    if (column == TotalColumn) {
        ClearAllElements(ctx, &TFuhyou2_H260401::ZengakuKoujyo);
        ClearAllElements(ctx, &TFuhyou2_H260401::KazeiUriageTaiou);
        ClearAllElements(ctx, &TFuhyou2_H260401::KyoutuuTaiou);
        ClearAllElements(ctx, &TFuhyou2_H260401::KobetuTaiouKoujyo);
    }
}

// Credits the input tax assigned to taxable sales in full and the common input tax in part. The
// two kinds are first stored and summed for all columns of the pass, then the credit is formed
// column by column.
void ItemisedCredit(TaxCalcContext& ctx, int column, int n)
{
    const TTAXPAR& p = ctx.TaxPar;
    auto& f2 = ctx.Fuhyou2_R011001;
    f2[column].KoujyoHousiki = kItemised;
    const bool below95 = !general::AtLeast95(f2[column].KazeiUriageWariai);
    for (int k = 0; k < n; ++k) {
        const general::ItemisedInput in = general::ItemisedInputTax(p, k, below95);
        f2[k].KazeiUriageTaiou = in.taxable;
        f2[k].KyoutuuTaiou = in.common;
    }
    for (int target : {TotalColumn, OldRateSubtotalColumn}) {
        f2[target].KazeiUriageTaiou = general::Zero();
        f2[target].KyoutuuTaiou = general::Zero();
        f2[target].KobetuTaiouKoujyo = general::Zero();
    }
    for (int k = 0; k < n; ++k) {
        f2[column].KazeiUriageTaiou += f2[k].KazeiUriageTaiou;
        f2[column].KyoutuuTaiou += f2[k].KyoutuuTaiou;
        if (FeedsSubtotal(column, k)) {
            f2[OldRateSubtotalColumn].KazeiUriageTaiou += f2[k].KazeiUriageTaiou;
            f2[OldRateSubtotalColumn].KyoutuuTaiou += f2[k].KyoutuuTaiou;
        }
    }
    const TFuhyou2_H260401 c = f2[column];
    for (int k = 0; k < n; ++k) {
        Currency credit = f2[k].KazeiUriageTaiou;
        // A non-zero AnbunWariai switches the common part to JunzuruWariai measured against
        // Percent100, even when the sales ratio is zero. Without it the sales ratio decides, and
        // at a ratio of zero just the part assigned to taxable sales is credited.
        if (p.AnbunWariai != 0)
            credit += general::MulDivTruncYen(f2[k].KyoutuuTaiou, p.JunzuruWariai, general::Percent100);
        else if (c.KazeiUriageWariai > general::Zero())
            credit += general::Apportion(f2[k].KyoutuuTaiou, c);
        // This line keeps the credit before adjustments; AddAdjustedCredit puts the adjusted
        // figure on the deduction lines.
        f2[k].KobetuTaiouKoujyo = credit;
        f2[column].KobetuTaiouKoujyo += credit;
        if (FeedsSubtotal(column, k)) f2[OldRateSubtotalColumn].KobetuTaiouKoujyo += credit;
        AddAdjustedCredit(ctx, column, k, credit);
    }
    if (column == TotalColumn) {
        ClearAllElements(ctx, &TFuhyou2_H260401::ZengakuKoujyo);
        ClearAllElements(ctx, &TFuhyou2_H260401::HireiHaibunKoujyo);
    }
}

}  // namespace

// ---- column operations ---------------------------------------------------------

void ClearFuhyou2Column(TaxCalcContext& ctx, int column) { ClearFuhyou2Record(ctx.Fuhyou2_R011001[column]); }

// Rebuilds the purchase lines of a target column from its rate columns. It resets them first, so
// the total pass can call it again for the subtotal.
void SumPurchaseLines(TaxCalcContext& ctx, int column)
{
    auto& f2 = ctx.Fuhyou2_R011001;
    auto& c = f2[column];
    c.KazeiSiireTaika = c.KazeiSiireZeigaku = c.KazeiKamotuZeigaku = c.NouzeiGimuTyousei = general::Zero();
    c.SiireZeigakuGoukei = c.TokuteiSiireTaika = c.TokuteiSiireZeigaku = general::Zero();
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

// Clears the target column and sums its rate columns, so it can be repeated, but the rate columns
// must be complete beforehand. The combined lines are differences and may be negative: SasihikiZei
// 500 with KoujyoFusokuKanpu 800 gives -300. The subtotal gets the combined local base only; its
// other two combined lines stay as cleared.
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
    if (column == TotalColumn) {
        c.GoukeiSasihikiZei = c.SasihikiZei - c.KoujyoFusokuKanpu;
        c.GoukeiJoutoSasihiki = c.JoutoSasihiki - c.JoutoKoujyoFusoku;
        c.GoukeiJouto = c.JoutoNouzei - c.JoutoKanpu;
    } else if (column == OldRateSubtotalColumn) {
        c.GoukeiJoutoSasihiki = c.JoutoSasihiki - c.JoutoKoujyoFusoku;
    }
}

// Needs finished schedules: the ratio comes from the total column of schedule 2-1 and the amounts
// from the rate columns of schedule 1-1. A single column with a positive purchase or return is
// enough. The mode argument has no effect.
bool HasSpecifiedPurchases(const TaxCalcContext& ctx, int /*mode*/, int passColumnCount)
{
    if (ctx.TaxPar.KazeiHousiki != 0) return false;
    if (general::AtLeast95(ctx.Fuhyou2_R011001[TotalColumn].KazeiUriageWariai)) return false;
    for (int k = 0; k < passColumnCount; ++k) {
        const auto& r = ctx.Fuhyou1_R011001[k];
        if (r.TokuteiSiireTaika > general::Zero() || r.TokuteiSiireHenkanTou > general::Zero()) return true;
    }
    return false;
}

bool OldRateSubtotalHasAmounts(const TaxCalcContext& ctx)
{
    const auto& c = ctx.Fuhyou1_R011001[OldRateSubtotalColumn];
    const Currency lines[] = {c.KazeiHyoujun, c.Syouhizei, c.KoujyoKadaiTyousei, c.KoujyoTaisyoSiire, c.HenkanTou,
                              c.Kasidaore, c.KoujyoZeiKei, c.KoujyoFusokuKanpu, c.SasihikiZei, c.GoukeiSasihikiZei,
                              c.JoutoKoujyoFusoku, c.JoutoSasihiki, c.GoukeiJoutoSasihiki};
    // Tests for non-zero rather than positive, so a negative line also counts as an amount.
    for (const Currency v : lines)
        if (!v.IsZero()) return true;
    return false;
}

// Compares sales with the limit, scaling short periods to twelve months first. With m = 5 the
// period counts as six months, so 300,000,000 yen becomes 600,000,000 and fails; exactly
// 500,000,000 passes. For m below 0 or above 10 the amount is compared as it is.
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
        // Rounds to the nearest raw unit, ties to the even one, and away from zero for negative
        // amounts. With den = 8, a raw amount of 1 gives 12 / 8 = 1.5 and becomes 2, while 3 gives
        // 4.5 and stays 4.
        if (twice > den || (twice == den && q % 2 != 0)) q += num < 0 ? -1 : 1;
        amount = general::TruncYen(Currency::FromRaw(static_cast<std::int64_t>(q)));
    }
    return amount <= Currency::FromYen(500000000);
}

// ---- schedule 2-1 ----------------------------------------------------------------

bool TaxCalcuR011001_Gensoku_F21(TaxCalcContext& ctx, int column)
{
    const TTAXPAR& p = ctx.TaxPar;
    auto& f2 = ctx.Fuhyou2_R011001;
    const int n = PassColumns(column);

    // Clears just the target column. In the total pass the subtotal thus keeps its sales,
    // adjustments and recovered bad debts from the first pass.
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
        // This adjustment counts only for periods ending on 2020-10-01 or later. The index
        // arithmetic needs the five KoujyoChousei3 entries to be consecutive.
        f2[k].TyouseiKyojuyouTatemono = residential ? p.KoujyoChousei[KoujyoChousei3A + k] : general::Zero();
    }
    for (int k = 0; k < n; ++k) {
        f2[column].TyouseiWariaiHendou += f2[k].TyouseiWariaiHendou;
        f2[column].TyouseiTenyou += f2[k].TyouseiTenyou;
        f2[column].TyouseiKyojuyouTatemono += f2[k].TyouseiKyojuyouTatemono;
    }

    // Sales of every rate column; exempt sales and exports only in the totals.
    for (int k = 0; k < 5; ++k) {
        f2[k].KazeiUriageGaku = general::TaxableSalesLine(p, k);
        f2[k].MenzeiUriageGaku = general::ExemptSalesLine(p, k);
        f2[k].HikazeiYusyutuGaku = general::NonTaxableExportsLine(p, k);
    }
    for (int k = 0; k < n; ++k) {
        f2[column].MenzeiUriageGaku += f2[k].MenzeiUriageGaku;
        f2[column].HikazeiYusyutuGaku += f2[k].HikazeiYusyutuGaku;
        // Moved into the target column, the amounts are removed from the rate columns. The total
        // pass can still sum them because the loop above reads them afresh from the settings for
        // all five columns.
        f2[k].MenzeiUriageGaku = f2[k].HikazeiYusyutuGaku = general::Zero();
    }
    auto& c = f2[column];
    for (int k = 0; k < n; ++k) c.KazeiUriageGaku += f2[k].KazeiUriageGaku;
    c.KazeiJoutoTaika = c.KazeiUriageGaku + c.MenzeiUriageGaku + c.HikazeiYusyutuGaku;
    // Keeps the sum before it is floored at zero, for the denominator below. With -100 here and
    // non-taxable sales of 300 the denominator is 200; from the floored figure it would be 300.
    c.KazeiJoutoTaikaMoto = c.KazeiJoutoTaika;
    c.KazeiJoutoTaika = general::NotNegative(c.KazeiJoutoTaika);

    // Non-taxable sales, securities at 5 %.
    for (int k = 0; k < n; ++k) {
        f2[k].HikazeiUriageGaku = general::NonTaxableSalesLine(p, k);
        c.HikazeiUriageGaku += f2[k].HikazeiUriageGaku;
        f2[k].HikazeiUriageGaku = general::Zero();
    }
    c.SisanJoutoTaika = general::NotNegative(c.KazeiJoutoTaikaMoto + c.HikazeiUriageGaku);
    c.KazeiUriageWariai = general::SalesRatio(c.KazeiJoutoTaika, c.SisanJoutoTaika);
    const bool ratio95 = general::AtLeast95(c.KazeiUriageWariai);

    // Purchases.
    for (int k = 0; k < n; ++k) {
        auto& r = f2[k];
        general::PurchaseLines(p, k, r);
        r.TokuteiSiireZeigaku = general::Z(p, k, "NUKI_KOKUZEI", general::Net(p, k, general::SpecifiedPurchases)) -
                                general::Z(p, k, "NUKI_KOKUZEI", general::Net(p, k, general::SpecifiedReturns));
        // Must come before the input tax is totalled, so that at 95 % or more specified purchases
        // neither show nor add to the credit.
        if (ratio95) r.TokuteiSiireTaika = r.TokuteiSiireZeigaku = general::Zero();
        r.SiireZeigakuGoukei = r.KazeiSiireZeigaku + r.KazeiKamotuZeigaku + r.NouzeiGimuTyousei + r.TokuteiSiireZeigaku;
    }
    SumPurchaseLines(ctx, column);
    // The subtotal is summed again because columns 0 to 2 have just been recomputed under the
    // ratio of the whole return.
    if (column == TotalColumn) SumPurchaseLines(ctx, OldRateSubtotalColumn);

    // Full credit: ratio of 95 % or more and sales within the limit (the
    // limit applies only under the rules from 2012-04-01).
    const bool limitApplies = CheckRuleChangeDate(p.UseKikanDates, p.KikanKaisi, p.KikanSyuryo);
    // The limit is tested on taxable and exempt sales without the non-taxable exports, although
    // those do count in the ratio.
    const bool within = !limitApplies || TaxableSalesWithinLimit(p, c.KazeiUriageGaku + c.MenzeiUriageGaku);
    c.ZengakuKoujyoTekiyou = (ratio95 && within) ? 1 : 0;

    // Cleared in all elements because AddAdjustedCredit sets one of the two lines per column and
    // adds to the subtotal in both passes. Leftovers from the first pass would otherwise be
    // counted twice.
    ClearAllElements(ctx, &TFuhyou2_H260401::KoujyoTaisyoSiire);
    ClearAllElements(ctx, &TFuhyou2_H260401::KoujyoKadaiTyousei);
    // Full credit takes precedence; KazeiUri95Miman matters only when the ratio or the sales limit
    // rules it out.
    if (f2[column].ZengakuKoujyoTekiyou == 1) FullCredit(ctx, column, n);
    else if (p.KazeiUri95Miman != 0) ProportionalCredit(ctx, column, n);
    else ItemisedCredit(ctx, column, n);

    // Tax on bad debts recovered.
    for (int k = 0; k < n; ++k) {
        f2[k].KasidaoreKaisyu = general::InputTax(p, k, general::RecoveredBadDebts);
        f2[column].KasidaoreKaisyu += f2[k].KasidaoreKaisyu;
    }

    // The subtotal takes over the sales totals and ratio of the whole return, replacing those the
    // first pass derived from three columns. Its credits were formed with the same ratio.
    if (column == TotalColumn) {
        f2[OldRateSubtotalColumn].KazeiJoutoTaika = f2[TotalColumn].KazeiJoutoTaika;
        f2[OldRateSubtotalColumn].SisanJoutoTaika = f2[TotalColumn].SisanJoutoTaika;
        f2[OldRateSubtotalColumn].KazeiUriageWariai = f2[TotalColumn].KazeiUriageWariai;
    }
    return true;
}

bool TaxCalcuR011001_Gensoku_F2(TaxCalcContext& ctx, int column)
{
    TaxCalcuR011001_Gensoku_F21(ctx, column);
    // The subtotal pass covers three rate columns only, so its sales totals must not reach the
    // return.
    if (column == TotalColumn) {
        ctx.ReturnLines.KazeiUriage = ctx.Fuhyou2_R011001[TotalColumn].KazeiJoutoTaika;
        ctx.ReturnLines.SisanJoutoTaika = ctx.Fuhyou2_R011001[TotalColumn].SisanJoutoTaika;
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
    const bool total95 = general::AtLeast95(f2[TotalColumn].KazeiUriageWariai);

    for (int k = 0; k < n; ++k) {
        auto& r = f1[k];
        const Currency netSales = general::Z(p, k, "KOMI2NUKI", general::Gross(p, k, general::TaxableSales));
        r.TaikaGaku = netSales + general::Net(p, k, general::TaxableSales);
        // Follows the ratio of the whole return, not that of the pass's own column.
        r.TokuteiSiireTaika = total95 ? general::Zero() : general::Net(p, k, general::SpecifiedPurchases);
        r.KazeiHyoujun = general::Thousands(r.TaikaGaku + r.TokuteiSiireTaika);
        // The booked tax of net amounts is taken as booked, not recomputed.
        r.Syouhizei = general::Z(p, k, "TAX_ZEIRITU", general::Thousands(netSales + r.TokuteiSiireTaika)) +
                      general::Z(p, k, "TAX_KOKUZEI", general::Tax(p, k, general::TaxableSales));

        r.KoujyoTaisyoSiire = f2[k].KoujyoTaisyoSiire;
        // Recovered bad debts join the negative adjusted credits on the one line that kAddedToTax
        // names, so both raise the tax before credits are taken off.
        r.KoujyoKadaiTyousei = f2[k].KoujyoKadaiTyousei + f2[k].KasidaoreKaisyu;

        r.UriageHenkanTou = general::InputTax(p, k, general::SalesReturns);
        r.TokuteiSiireHenkanTou = total95 ? general::Zero() : general::Z(p, k, "NUKI_KOKUZEI", general::Net(p, k, general::SpecifiedReturns));
        r.HenkanTou = r.UriageHenkanTou + r.TokuteiSiireHenkanTou;
        r.Kasidaore = general::InputTax(p, k, general::BadDebts);

        // Needs the tax, addition and credit lines of this column set above.
        r011001::ComputeNetTaxLines(r, kAddedToTax);
    }
    r011001::ComputeLocalTransferLines(f1, p, n - 1);
    SumFuhyou1Column(ctx, column);
    if (column != TotalColumn) return true;

    // Repeated because this pass has replaced the provisional figures of columns 0 to 2.
    SumFuhyou1Column(ctx, OldRateSubtotalColumn);
    // Single-rate form: the total is computed from its own lines and shown
    // in column 4.
    if (!OldRateSubtotalHasAmounts(ctx)) r011001::ApplySingleRateForm(f1, kAddedToTax, p);

    const auto& t = f1[TotalColumn];
    TReturnLines& rl = ctx.ReturnLines;
    // Has to follow the single-rate step, which may recompute the total that t refers to.
    r011001::TakeReturnLinesFromTotal(rl, t, kAddedToTax);
    rl.TokuteiSiireAri = HasSpecifiedPurchases(ctx, 1, n) ? 1 : 0;

    TKazeiHyoujunUchiwake& u = ctx.KazeiHyoujunUchiwake;
    u.KazeiHyoujun = t.KazeiHyoujun;
    for (int i = 0; i <= 5; ++i) {
        // The breakdown is shifted by one against the schedule: slot 0 is the total and slots 1 to
        // 5 are rate columns 0 to 4.
        const auto& src = f1[i == 0 ? TotalColumn : i - 1];
        u.TaikaGaku[i] = src.TaikaGaku;
        u.TokuteiSiireTaika[i] = src.TokuteiSiireTaika;
        u.Syouhizei[i] = src.Syouhizei;
        u.JoutoKazeiHyoujun[i] = src.GoukeiJoutoSasihiki;
    }
    u.HenkanTou = t.HenkanTou;
    u.UriageHenkanTou = t.UriageHenkanTou;
    u.TokuteiSiireHenkanTou = t.TokuteiSiireHenkanTou;
    // Slots 1 and 4, rate columns 0 and 3, show no local base of their own. The loop above has
    // filled them, so they are blanked afterwards.
    u.JoutoKazeiHyoujun[1] = general::Zero();
    u.JoutoKazeiHyoujun[4] = general::Zero();

    DetectOldRateColumnsR01(ctx, 1);
    return true;
}

// ---- the return --------------------------------------------------------------------

bool TaxCalcuR011001_Gensoku(TaxCalcContext& ctx)
{
    // This order is required: a subtotal pass run last would wipe the deduction lines of the total
    // and leave columns 0 to 2 with credits based on the partial ratio.
    TaxCalcuR011001_Gensoku_F11(ctx, OldRateSubtotalColumn);
    TaxCalcuR011001_Gensoku_F11(ctx, TotalColumn);

    // Runs last, on the return lines the total pass has filled.
    general::CompleteReturn(ctx);
    return true;
}
