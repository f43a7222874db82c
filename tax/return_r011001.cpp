/*
 * Turns the signed totals of the 2019 schedules into the paired refund and payable lines of the
 * return, and decides whether old-rate columns are in use. The column test reads schedules 4-1 and
 * 5-1 or 1-1 and 2-1, depending on KazeiHousiki, so those must be filled first.
 */
#include "tax/return_r011001.h"

namespace r011001 {

using taxamount::Trunc100;

void TakeTotalDifferences(TReturnLines& rl, Currency goukeiSasihikiZei, Currency goukeiJoutoSasihiki,
                          Currency goukeiJouto)
{
    const Currency zero;
    // Clearing both sides first leaves a zero difference with two zero lines and removes values
    // from an earlier run.
    rl.KoujyoFusokuKanpu = rl.SasihikiZei = zero;
    rl.JoutoKoujyoFusoku = rl.JoutoSasihiki = zero;
    rl.JoutoKanpu = rl.JoutoNouzei = zero;
    // A difference of -12,345 gives a refund of 12,345; +12,345 gives 12,300 payable.
    if (goukeiSasihikiZei < zero) rl.KoujyoFusokuKanpu = -goukeiSasihikiZei;
    else if (goukeiSasihikiZei > zero) rl.SasihikiZei = Trunc100(goukeiSasihikiZei);
    if (goukeiJoutoSasihiki < zero) rl.JoutoKoujyoFusoku = -goukeiJoutoSasihiki;
    else if (goukeiJoutoSasihiki > zero) rl.JoutoSasihiki = Trunc100(goukeiJoutoSasihiki);
    if (goukeiJouto < zero) rl.JoutoKanpu = -goukeiJouto;
    else if (goukeiJouto > zero) rl.JoutoNouzei = Trunc100(goukeiJouto);
}

}  // namespace r011001

namespace {

bool AnyNonZero(std::initializer_list<Currency> values)
{
    // Values are tested one by one, not summed, so amounts that cancel out still count, as do
    // negative ones.
    for (Currency v : values)
        if (!v.IsZero()) return true;
    return false;
}

bool GeneralColumnHasAmounts(const TaxCalcContext& ctx, int k)
{
    const auto& f1 = ctx.Fuhyou1_R011001[k];
    const auto& f2 = ctx.Fuhyou2_R011001[k];
    return AnyNonZero({f1.Kasidaore, f2.KazeiUriageGaku, f2.KazeiSiireTaika, f2.KazeiSiireZeigaku,
                       f2.KazeiKamotuZeigaku, f2.NouzeiGimuTyousei, f2.TyouseiWariaiHendou, f2.TyouseiTenyou,
                       f2.KasidaoreKaisyu, f2.TokuteiSiireTaika, f2.TokuteiSiireZeigaku, f2.TyouseiKyojuyouTatemono});
}

bool SimplifiedColumnHasAmounts(const TaxCalcContext& ctx, int k)
{
    const auto& f41 = ctx.Fuhyou41_R011001[k];
    const auto& f51 = ctx.Fuhyou51_R011001[k];
    if (AnyNonZero({f41.Kasidaore, f51.KazeiHyoujunZeigaku, f51.KasidaoreKaisyuZeigaku, f51.HenkanTouZeigaku}))
        return true;
    for (Currency v : f51.ZettaiUriage)
        if (!v.IsZero()) return true;
    return false;
}

}  // namespace

int DetectOldRateColumnsR01(TaxCalcContext& ctx, int /*mode*/)
{
    const bool simplified = ctx.TaxPar.KazeiHousiki == 1;
    bool oldRates = false;
    // Stops at the first old-rate column with an amount. An entirely empty period therefore gives
    // 4, not -1.
    for (int k = 0; k <= 2 && !oldRates; ++k)
        oldRates = simplified ? SimplifiedColumnHasAmounts(ctx, k) : GeneralColumnHasAmounts(ctx, k);
    // No old-rate amounts: the return uses the single-rate form, whatever
    // the reduced and standard columns hold.
    ctx.TaxPar.OldRateColumns = oldRates ? -1 : 4;
    return ctx.TaxPar.OldRateColumns;
}
