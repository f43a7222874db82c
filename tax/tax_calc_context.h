#pragma once
// Everything one consumption-tax calculation works on: the tax parameter
// record, the return lines, the schedule tables, the second table of the
// return, the refund-detail statements and the special-calculation records.
// The caller owns one context per calculation (or reuses it: the clearing
// points below reset what a former run left), so nothing of a calculation
// survives in the process. One calculation runs on a context at a time.
#include "tax/indexed_array.h"
#include "tax/tax_par.h"
#include "tax/tax_refund.h"
#include "tax/tax_schedules.h"

struct TaxCalcContext {
    TTAXPAR TaxPar;
    TReturnLines ReturnLines;

    // 2014 forms: 0 total, 1 .. 3 rate columns 0 .. 2 (schedule 5: 0 working
    // total, 1 total, 2 .. 4 rate columns 0 .. 2).
    IndexedArray<TFuhyou1_H260401, 0, 3> Fuhyou1_H260401;
    IndexedArray<TFuhyou2_H260401, 0, 3> Fuhyou2_H260401;
    IndexedArray<TFuhyou4_H260401, 0, 3> Fuhyou4_H260401;
    IndexedArray<TFuhyou5_H260401, 0, 4> Fuhyou5_H260401;
    // 2019 forms: 0 .. 4 rate columns, -1 total, -2 working total, -3 old-rate subtotal.
    IndexedArray<TFuhyou1_H260401, -3, 4> Fuhyou1_R011001;
    IndexedArray<TFuhyou2_H260401, -3, 4> Fuhyou2_R011001;
    IndexedArray<TFuhyou41_R011001, -3, 4> Fuhyou41_R011001;
    IndexedArray<TFuhyou51_R011001, -3, 4> Fuhyou51_R011001;
    TKazeiHyoujunUchiwake KazeiHyoujunUchiwake;

    TKanpuMeisai_Hojin KanpuMeisai_Hojin;
    TKanpuMeisai_Kojin KanpuMeisai_Kojin;

    TTokureiKeisan_Uriage010_R011001 TokureiKeisan_Uriage010;
    TTokureiKeisan_Uriage020_R011001 TokureiKeisan_Uriage020;
    TTokureiKeisan_Siire010_R011001 TokureiKeisan_Siire010;

    // The start of a calculation: ReturnLines and every schedule table with
    // the clearing operation of its record. KazeiHyoujunUchiwake is left to
    // ClearReturnLinesAndBreakdown.
    void ClearScheduleRecords();
    // Just before the chain runs: ReturnLines and KazeiHyoujunUchiwake.
    void ClearReturnLinesAndBreakdown();
};
