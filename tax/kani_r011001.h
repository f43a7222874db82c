#pragma once
// Simplified taxation (deemed purchase tax) on the return forms from
// 2019-10-01 (tax eras 4 and 5): schedule 4-1, the tax by rate column, with
// its deduction from schedule 5-1, the lines of the return, the business-type
// lines and the second table.
//
// The chain runs a preparation pass over the old-rate subtotal (column -3,
// rate columns 0 .. 2) and a total pass (column -1, rate columns 0 .. 4). All
// inputs come from ctx.TaxPar and its aggregate table; the results go to
// ctx.Fuhyou41_R011001, ctx.Fuhyou51_R011001, ctx.KazeiHyoujunUchiwake,
// ctx.ReturnLines and ctx.TaxPar.OldRateColumns. Nothing is reported; every
// operation succeeds.
#include "tax/return_r011001.h"
#include "tax/tax_calc_context.h"

// The whole chain: both passes, then the completion of the return lines.
bool TaxCalcuR011001_Kani(TaxCalcContext& ctx);
// One pass of schedule 4-1 for column -3 or -1; the total pass also writes
// the return lines 1 to 9, 15 and 17 to 20 and the second table.
bool TaxCalcuR011001_Kani_F41(TaxCalcContext& ctx, int column);
// Schedule 5-1 for the column; after the total pass its deduction goes to
// line 4 of every schedule 4-1 element and its sales to the business-type
// lines of the return.
bool TaxCalcuR011001_Kani_F5(TaxCalcContext& ctx, int column);

// Column operations of schedule 4-1.
void ClearFuhyou41Column(TaxCalcContext& ctx, int column);
// Lines 7 to 16 of column -1 (rate columns 0 .. 4) or -3 (0 .. 2) from the
// rate columns, or lines 7 to 9 from the column's own lines when
// TTAXPAR::GoukeiKeisan is 1.
void TotalFuhyou41Column(TaxCalcContext& ctx, int column);
// Whether the old-rate subtotal holds any amount in lines 1 to 13.
bool HasOldRateSubtotal(const TaxCalcContext& ctx);
