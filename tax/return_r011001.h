#pragma once
// What the general and the simplified chains of the 2019 forms (tax eras 4
// and 5) compute by the same rules, on schedule 1-1 (TFuhyou1_H260401) or
// schedule 4-1 (TFuhyou41_R011001): the net tax and the local transfer tax
// of the rate columns, the single-rate form of the total, the return lines
// taken from the total and the old-rate column test. The two schedules name
// these lines alike; they differ in the line added to the tax before the
// credits are taken off (the excess-credit adjustment tax of schedule 1-1,
// the tax on recovered bad debts of 4-1). The completion of the return after
// the schedules is general::CompleteReturn under both methods.
#include "tax/indexed_array.h"
#include "tax/rate_calc.h"
#include "tax/tax_amounts.h"
#include "tax/tax_calc_context.h"

#include <initializer_list>

namespace r011001 {

template <class Schedule>
using ScheduleTable = IndexedArray<Schedule, -3, 4>;

inline constexpr int ReducedRateColumn = 3;    // its local transfer tax is carried in column 4
inline constexpr int StandardRateColumn = 4;   // 10 %

// Lines 7 to 9 of one column: the credits, the credits above the tax and the
// tax above the credits (neither side negative).
template <class Schedule>
void ComputeNetTaxLines(Schedule& r, Currency Schedule::*addedToTax)
{
    r.KoujyoZeiKei = r.KoujyoTaisyoSiire + r.HenkanTou + r.Kasidaore;
    r.KoujyoFusokuKanpu = taxamount::NonNegative(r.KoujyoZeiKei - r.Syouhizei - r.*addedToTax);
    r.SasihikiZei = taxamount::NonNegative(r.Syouhizei + r.*addedToTax - r.KoujyoZeiKei);
}

// The local transfer tax of the rate columns 1, 2 and 4 up to lastColumn:
// none on 3 %, and the reduced rate's base carried in the 10 % column.
template <class Schedule>
void ComputeLocalTransferLines(ScheduleTable<Schedule>& f, const TTAXPAR& taxPar, int lastColumn)
{
    for (int k : {1, 2, StandardRateColumn}) {
        if (k > lastColumn) continue;
        Schedule& r = f[k];
        r.JoutoKoujyoFusoku = r.KoujyoFusokuKanpu;
        r.JoutoSasihiki = r.SasihikiZei;
        if (k == StandardRateColumn) {
            r.JoutoKoujyoFusoku += f[ReducedRateColumn].KoujyoFusokuKanpu;
            r.JoutoSasihiki += f[ReducedRateColumn].SasihikiZei;
        }
        r.GoukeiJoutoSasihiki = r.JoutoSasihiki - r.JoutoKoujyoFusoku;
        r.JoutoKanpu = ZeiRituCalcTrunc(taxPar, k, "JYOTOWARI", r.JoutoKoujyoFusoku);
        r.JoutoNouzei = ZeiRituCalcTrunc(taxPar, k, "JYOTOWARI", r.JoutoSasihiki);
    }
}

// The single-rate form, for a period without old-rate amounts: the refund,
// net-tax and local lines (8 to 16 of the form) of the rate columns are
// cleared, the total computes them from its own lines, the payable sides
// truncated to 100 yen, and the 10 % column shows the total's.
template <class Schedule>
void ApplySingleRateForm(ScheduleTable<Schedule>& f, Currency Schedule::*addedToTax, const TTAXPAR& taxPar)
{
    constexpr Currency Schedule::*lines[] = {
        &Schedule::KoujyoFusokuKanpu, &Schedule::SasihikiZei,   &Schedule::GoukeiSasihikiZei,
        &Schedule::JoutoKoujyoFusoku, &Schedule::JoutoSasihiki, &Schedule::GoukeiJoutoSasihiki,
        &Schedule::JoutoKanpu,        &Schedule::JoutoNouzei,   &Schedule::GoukeiJouto,
    };
    for (int k = 0; k <= 4; ++k)
        for (auto line : lines) f[k].*line = Currency();
    Schedule& t = f[TotalColumn];
    t.KoujyoZeiKei = t.KoujyoTaisyoSiire + t.HenkanTou + t.Kasidaore;
    t.KoujyoFusokuKanpu = taxamount::NonNegative(t.KoujyoZeiKei - t.Syouhizei - t.*addedToTax);
    t.SasihikiZei = taxamount::NonNegative(taxamount::Trunc100(t.Syouhizei + t.*addedToTax - t.KoujyoZeiKei));
    t.JoutoKoujyoFusoku = t.KoujyoFusokuKanpu;
    t.JoutoSasihiki = t.SasihikiZei;
    t.JoutoKanpu = ZeiRituCalcTrunc(taxPar, StandardRateColumn, "JYOTOWARI", t.JoutoKoujyoFusoku);
    t.JoutoNouzei = taxamount::Trunc100(ZeiRituCalcTrunc(taxPar, StandardRateColumn, "JYOTOWARI", t.JoutoSasihiki));
    t.GoukeiSasihikiZei = t.SasihikiZei - t.KoujyoFusokuKanpu;
    t.GoukeiJoutoSasihiki = t.JoutoSasihiki - t.JoutoKoujyoFusoku;
    t.GoukeiJouto = t.JoutoNouzei - t.JoutoKanpu;
    for (auto line : lines) f[StandardRateColumn].*line = t.*line;
}

// The return lines from the total's three differences: a negative one gives
// its refund line in whole yen, a positive one its payable line truncated to
// 100 yen; the other side reads 0.
void TakeTotalDifferences(TReturnLines& rl, Currency goukeiSasihikiZei, Currency goukeiJoutoSasihiki,
                          Currency goukeiJouto);

// Lines 1 to 7 of the return and the lines of the three differences, from the
// total column of the schedule.
template <class Schedule>
void TakeReturnLinesFromTotal(TReturnLines& rl, const Schedule& t, Currency Schedule::*addedToTax)
{
    rl.KazeiHyoujun = t.KazeiHyoujun;
    rl.Syouhizei = t.Syouhizei;
    rl.KoujyoKadaiTyousei = t.*addedToTax;
    rl.KoujyoTaisyoSiire = t.KoujyoTaisyoSiire;
    rl.HenkanTou = t.HenkanTou;
    rl.Kasidaore = t.Kasidaore;
    rl.KoujyoZeiKei = t.KoujyoZeiKei;
    TakeTotalDifferences(rl, t.GoukeiSasihikiZei, t.GoukeiJoutoSasihiki, t.GoukeiJouto);
}

}  // namespace r011001

// Which rate columns carry amounts, on the schedules of the method
// (TTAXPAR::KazeiHousiki 1: schedules 4-1 and 5-1, otherwise 1-1 and 2-1):
// -1 when any old-rate column (3 %, 5 %, 8 %) has amounts, otherwise 4.
// Sets and returns ctx.TaxPar.OldRateColumns. Mode 1 is the only mode used.
int DetectOldRateColumnsR01(TaxCalcContext& ctx, int mode);
