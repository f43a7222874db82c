#include "tax/kani_r011001.h"

#include "tax/deemed_purchase_common.h"
#include "tax/deemed_purchase_r011001.h"
#include "tax/general_common.h"

namespace {

constexpr int kWorking = WorkingColumn;

// The line schedule 4-1 adds to the tax before the credits are taken off.
constexpr Currency TFuhyou41_R011001::*kAddedToTax41 = &TFuhyou41_R011001::KasidaoreKaisyu;

constexpr int kSales[] = {110, 111, 112, 113, 114, 115, 116, 610, 611, 612, 613, 614, 615, 616};
constexpr int kReturns[] = {310, 311, 312, 313, 314, 315, 316, 630, 631, 632, 633, 634, 635, 636};
constexpr int kRecoveries[] = {210, 620};
constexpr int kBadDebts[] = {410, 640};

template <std::size_t N>
Currency NetOf(const TTAXPAR& p, int c, const int (&codes)[N])
{
    return deemed::NetOf(p, c, codes, static_cast<int>(N));
}
template <std::size_t N>
Currency TaxOf(const TTAXPAR& p, int c, const int (&codes)[N])
{
    return deemed::TaxOf(p, c, codes, static_cast<int>(N));
}
template <std::size_t N>
Currency BlockOf(const TTAXPAR& p, int block, int c, const int (&codes)[N])
{
    return deemed::SumTotals(p, block, c, codes, static_cast<int>(N));
}

// Lines 1 to 6 of one rate column from the aggregate table.
void ComputeFuhyou41Column(TaxCalcContext& ctx, int c)
{
    const TTAXPAR& p = ctx.TaxPar;
    TFuhyou41_R011001& r = ctx.Fuhyou41_R011001[c];
    r.TaikaGaku = NetOf(p, c, kSales);
    r.KazeiHyoujun = taxamount::Trunc1000(r.TaikaGaku);
    // The rate applies to the tax-inclusive sales alone; tax-exclusive sales
    // enter through their booked tax.
    const Currency netOfGross = ZeiRituCalcTrunc(p, c, "KOMI2NUKI", BlockOf(p, TotalsGrossBlock, c, kSales));
    r.Syouhizei = ZeiRituCalcTrunc(p, c, "TAX_ZEIRITU", taxamount::Trunc1000(netOfGross)) +
                  ZeiRituCalcTrunc(p, c, "TAX_KOKUZEI", BlockOf(p, TotalsTaxBlock, c, kSales));
    r.KasidaoreKaisyu = TaxOf(p, c, kRecoveries);
    r.HenkanTou = TaxOf(p, c, kReturns);
    r.Kasidaore = TaxOf(p, c, kBadDebts);
}

// Lines 1 to 6 of the target column as sums of the pass's rate columns.
void SumRateColumns(TaxCalcContext& ctx, int column)
{
    auto& f = ctx.Fuhyou41_R011001;
    TFuhyou41_R011001& t = f[column];
    for (int c = 0; c <= LastRateColumn(column); ++c) {
        t.KazeiHyoujun = taxamount::Trunc1000(t.KazeiHyoujun + f[c].KazeiHyoujun);
        t.TaikaGaku += f[c].TaikaGaku;
        t.Syouhizei += f[c].Syouhizei;
        t.KasidaoreKaisyu += f[c].KasidaoreKaisyu;
        t.HenkanTou += f[c].HenkanTou;
        t.Kasidaore += f[c].Kasidaore;
    }
    t.KoujyoTaisyoSiire = Currency();
}

// The taxes schedule 5-1 computes its deduction on.
void HandTaxesToSchedule51(TaxCalcContext& ctx, int column)
{
    for (int i = TotalColumn; i <= LastRateColumn(column); ++i) {
        const TFuhyou41_R011001& r = ctx.Fuhyou41_R011001[i];
        TFuhyou51_R011001& e = ctx.Fuhyou51_R011001[i];
        e.KazeiHyoujunZeigaku = r.Syouhizei;
        e.KasidaoreKaisyuZeigaku = r.KasidaoreKaisyu;
        e.HenkanTouZeigaku = r.HenkanTou;
    }
}

// The sum over the rate columns of the net sales of a code set.
template <std::size_t N>
Currency NetOverRateColumns(const TTAXPAR& p, const int (&codes)[N])
{
    Currency sum;
    for (int c = 0; c <= 4; ++c) sum += NetOf(p, c, codes);
    return sum;
}

// Taxable sales of the period on the return: net sales less net returns,
// plus the exempt sales and the exports of non-taxable assets (tax-inclusive
// block only).
Currency TaxableSalesOfPeriod(const TTAXPAR& p)
{
    Currency sum = NetOverRateColumns(p, kSales) - NetOverRateColumns(p, kReturns);
    for (int c = 0; c <= 4; ++c) {
        auto gross = [&p, c](int code) { return deemed::SumTotals(p, TotalsGrossBlock, c, {code}); };
        sum += gross(120) - gross(320) + gross(220) - gross(420);
        sum += gross(150) - gross(350) + gross(250) - gross(450);
    }
    return sum;
}

// The return lines and the second table from the total pass.
void WriteReturnLines(TaxCalcContext& ctx)
{
    const auto& f = ctx.Fuhyou41_R011001;
    const TFuhyou41_R011001& t = f[TotalColumn];
    TReturnLines& rl = ctx.ReturnLines;

    r011001::TakeReturnLinesFromTotal(rl, t, kAddedToTax41);
    rl.KazeiUriage = TaxableSalesOfPeriod(ctx.TaxPar);
    // The local bases of the 5 % and 8 % columns, as the second table shows them.
    if (!t.GoukeiJoutoSasihiki.IsZero()) {
        rl.JoutoKazeiHyoujun4 = f[1].GoukeiJoutoSasihiki;
        rl.JoutoKazeiHyoujun63 = f[2].GoukeiJoutoSasihiki;
    }

    TKazeiHyoujunUchiwake& u = ctx.KazeiHyoujunUchiwake;
    u.KazeiHyoujun = t.KazeiHyoujun;
    for (int i = 0; i <= 5; ++i) {
        const TFuhyou41_R011001& src = f[i == 0 ? TotalColumn : i - 1];
        u.TaikaGaku[i] = src.TaikaGaku;
        u.TokuteiSiireTaika[i] = Currency();
        u.Syouhizei[i] = src.Syouhizei;
        u.JoutoKazeiHyoujun[i] = src.GoukeiJoutoSasihiki;
    }
    u.HenkanTou = t.HenkanTou;
    u.UriageHenkanTou = t.HenkanTou;
    u.TokuteiSiireHenkanTou = Currency();
    // No local transfer tax on 3 %; the reduced rate's is in the 10 % slot.
    u.JoutoKazeiHyoujun[1] = Currency();
    u.JoutoKazeiHyoujun[4] = Currency();

    DetectOldRateColumnsR01(ctx, 1);
}

// The business-type lines: sales in thousands of yen and the shares.
void WriteBusinessTypeLines(TaxCalcContext& ctx)
{
    const TFuhyou51_R011001& e = ctx.Fuhyou51_R011001[TotalColumn];
    TReturnLines& rl = ctx.ReturnLines;
    const int single = e.SengyouGyousyu;
    if (single > 0) {
        rl.GyousyuUriage.Fill(Currency());
        rl.GyousyuWariai.Fill(Currency());
        if (single <= 6) {
            rl.GyousyuUriage[single] = taxamount::RoundedThousands(e.SengyouUriageKei);
            rl.GyousyuWariai[single] = Currency::FromYen(100);
        }
        rl.GyousyuUriageKei = taxamount::RoundedThousands(e.SengyouUriageKei);
        return;
    }
    Currency sum;
    for (int t = 1; t <= 6; ++t) {
        rl.GyousyuUriage[t] = taxamount::RoundedThousands(e.Uriage[t]);
        rl.GyousyuWariai[t] = e.Wariai[t];
        sum += e.Uriage[t];
    }
    // The sum of the types rounded once.
    rl.GyousyuUriageKei = taxamount::RoundedThousands(sum);
}

}  // namespace

void ClearFuhyou41Column(TaxCalcContext& ctx, int column) { ClearFuhyou4Record(ctx.Fuhyou41_R011001[column]); }

void TotalFuhyou41Column(TaxCalcContext& ctx, int column)
{
    auto& f = ctx.Fuhyou41_R011001;
    TFuhyou41_R011001& t = f[column];
    t.KoujyoZeiKei = t.KoujyoFusokuKanpu = t.SasihikiZei = t.GoukeiSasihikiZei = Currency();
    t.JoutoKoujyoFusoku = t.JoutoSasihiki = t.GoukeiJoutoSasihiki = Currency();
    t.JoutoKanpu = t.JoutoNouzei = t.GoukeiJouto = Currency();
    for (int c = 0; c <= LastRateColumn(column); ++c) {
        t.KoujyoZeiKei += f[c].KoujyoZeiKei;
        t.KoujyoFusokuKanpu += f[c].KoujyoFusokuKanpu;
        t.SasihikiZei += f[c].SasihikiZei;
        t.JoutoKoujyoFusoku += f[c].JoutoKoujyoFusoku;
        t.JoutoSasihiki += f[c].JoutoSasihiki;
        t.JoutoKanpu += f[c].JoutoKanpu;
        t.JoutoNouzei += f[c].JoutoNouzei;
    }
    // The schedule 5-1 total was computed from its own figures: so is this one.
    if (ctx.TaxPar.GoukeiKeisan == 1) r011001::ComputeNetTaxLines(t, kAddedToTax41);
    t.GoukeiSasihikiZei = t.SasihikiZei - t.KoujyoFusokuKanpu;
    t.GoukeiJoutoSasihiki = t.JoutoSasihiki - t.JoutoKoujyoFusoku;
    t.GoukeiJouto = t.JoutoNouzei - t.JoutoKanpu;
}

bool HasOldRateSubtotal(const TaxCalcContext& ctx)
{
    const TFuhyou41_R011001& c = ctx.Fuhyou41_R011001[OldRateSubtotalColumn];
    for (Currency v : {c.KazeiHyoujun, c.TaikaGaku, c.Syouhizei, c.KasidaoreKaisyu, c.KoujyoTaisyoSiire, c.HenkanTou,
                       c.Kasidaore, c.KoujyoZeiKei, c.KoujyoFusokuKanpu, c.SasihikiZei, c.GoukeiSasihikiZei,
                       c.JoutoKoujyoFusoku, c.JoutoSasihiki, c.GoukeiJoutoSasihiki})
        if (!v.IsZero()) return true;
    return false;
}

bool TaxCalcuR011001_Kani_F5(TaxCalcContext& ctx, int column)
{
    TaxCalcuR011001_Kani_F51(ctx, column);
    if (column != TotalColumn) return true;

    const auto& e = ctx.Fuhyou51_R011001;
    auto& f = ctx.Fuhyou41_R011001;
    const bool single = e[TotalColumn].SengyouGyousyu > 0;
    for (int i = OldRateSubtotalColumn; i <= 4; ++i)
        f[i].KoujyoTaisyoSiire = i == kWorking ? Currency() : single ? e[i].SengyouKoujyo : e[i].KoujyoTaisyoSiire;
    WriteBusinessTypeLines(ctx);
    return true;
}

bool TaxCalcuR011001_Kani_F41(TaxCalcContext& ctx, int column)
{
    auto& f = ctx.Fuhyou41_R011001;
    const TTAXPAR& p = ctx.TaxPar;

    ClearFuhyou41Column(ctx, column);
    for (int c = 0; c <= LastRateColumn(column); ++c) ComputeFuhyou41Column(ctx, c);
    SumRateColumns(ctx, column);
    HandTaxesToSchedule51(ctx, column);
    TaxCalcuR011001_Kani_F5(ctx, column);

    for (int c = 0; c <= 4; ++c) r011001::ComputeNetTaxLines(f[c], kAddedToTax41);
    r011001::ComputeLocalTransferLines(f, p, 4);
    TotalFuhyou41Column(ctx, column);
    if (column != TotalColumn) return true;

    // The old-rate subtotal again, now with its final deduction.
    TotalFuhyou41Column(ctx, OldRateSubtotalColumn);
    if (!HasOldRateSubtotal(ctx)) r011001::ApplySingleRateForm(f, kAddedToTax41, p);
    WriteReturnLines(ctx);
    return true;
}

bool TaxCalcuR011001_Kani(TaxCalcContext& ctx)
{
    TaxCalcuR011001_Kani_F41(ctx, OldRateSubtotalColumn);
    TaxCalcuR011001_Kani_F41(ctx, TotalColumn);

    ctx.ReturnLines.SisanJoutoTaika = ctx.TaxPar.KijyunKikanUri;
    // Interim payments, payable and refund lines and the combined total
    // follow the same rules under both methods.
    general::CompleteReturn(ctx);
    return true;
}
