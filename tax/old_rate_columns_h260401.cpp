/*
 * Tests whether a period's amounts lie solely in the 8 % column of the 2014 schedules.
 * DetectOldRateColumns picks the pair of schedules by KazeiHousiki and asks one helper about each
 * rate column. It reads the schedules, not the aggregate sums, so they must be filled before it
 * runs.
 */
#include "tax/old_rate_columns_h260401.h"

#include "tax/deemed_purchase_h260401.h"

namespace {

// Rate column 0 .. 2 of the general schedules (element column + 1).
bool GeneralColumnHasAmountsH260401(const TaxCalcContext& ctx, int column)
{
    if (!ctx.Fuhyou1_H260401[column + 1].Kasidaore.IsZero()) return true;
    const TFuhyou2_H260401& f = ctx.Fuhyou2_H260401[column + 1];
    for (Currency v : {f.KazeiUriageGaku, f.KazeiSiireTaika, f.KazeiSiireZeigaku, f.KazeiKamotuZeigaku,
                       f.NouzeiGimuTyousei, f.TyouseiWariaiHendou, f.TyouseiTenyou, f.KasidaoreKaisyu,
                       f.TokuteiSiireTaika, f.TokuteiSiireZeigaku})
        if (!v.IsZero()) return true;
    return false;
}

// Rate column 0 .. 2 of the simplified schedules (schedule 4 element column + 1,
// schedule 5 element column + 2).
bool SimplifiedColumnHasAmountsH260401(const TaxCalcContext& ctx, int column)
{
    if (!ctx.Fuhyou4_H260401[column + 1].Kasidaore.IsZero()) return true;
    const TFuhyou5_H260401& f = ctx.Fuhyou5_H260401[Fuhyou5Element(column)];
    for (Currency v : {f.KazeiHyoujunZeigaku, f.KasidaoreKaisyuZeigaku, f.HenkanTouZeigaku})
        if (!v.IsZero()) return true;
    for (Currency v : f.ZettaiUriage)
        if (!v.IsZero()) return true;
    return false;
}

}  // namespace

int DetectOldRateColumns(TaxCalcContext& ctx, Byte /*mode*/)
{
    TTAXPAR& par = ctx.TaxPar;
    par.OldRateColumns = -1;
    auto has = [&ctx, &par](int column) {
        return par.KazeiHousiki == 1 ? SimplifiedColumnHasAmountsH260401(ctx, column) : GeneralColumnHasAmountsH260401(ctx, column);
    };
    // Columns 0 and 1 must be empty and column 2 must not: a period without amounts gives -1, as
    // does one mixing 5 % and 8 %.
    if (!has(0) && !has(1) && has(2)) par.OldRateColumns = 2;
    return par.OldRateColumns;
}
