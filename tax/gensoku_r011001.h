#pragma once
// General taxation (input tax credited) on the return forms from 2019-10-01
// (tax eras 4 and 5): schedules 2-1 and 1-1 and the lines of the return.
//
// The chain runs a preparation pass over the old-rate subtotal (column -3,
// rate columns 0 .. 2) and a total pass (column -1, rate columns 0 .. 4);
// each pass computes schedule 2-1 before schedule 1-1. All inputs come from
// ctx.TaxPar and its aggregate table; the results go to ctx.Fuhyou2_R011001,
// ctx.Fuhyou1_R011001, ctx.KazeiHyoujunUchiwake, ctx.ReturnLines and
// ctx.TaxPar.OldRateColumns. Nothing is reported; every operation succeeds.
#include "tax/return_r011001.h"
#include "tax/tax_calc_context.h"

// The whole chain: both passes, then the completion of the return lines.
bool TaxCalcuR011001_Gensoku(TaxCalcContext& ctx);
// One pass of schedule 1-1 for column -3 or -1 (runs schedule 2-1 first).
bool TaxCalcuR011001_Gensoku_F11(TaxCalcContext& ctx, int column);
// The schedule 2-1 pass; the total pass also copies the two sales totals of
// the taxable-sales ratio into the return lines.
bool TaxCalcuR011001_Gensoku_F2(TaxCalcContext& ctx, int column);
// One pass of schedule 2-1 for column -3 or -1.
bool TaxCalcuR011001_Gensoku_F21(TaxCalcContext& ctx, int column);

// The 500,000,000-yen test of the full credit, with the sales of a period of
// fewer than twelve closing months annualised.
bool TaxableSalesWithinLimit(const TTAXPAR& taxPar, Currency amount);

// Column operations of the two schedules.
void ClearFuhyou2Column(TaxCalcContext& ctx, int column);
void SumPurchaseLines(TaxCalcContext& ctx, int column);
void ClearFuhyou1Column(TaxCalcContext& ctx, int column);
void SumFuhyou1Column(TaxCalcContext& ctx, int column);
// Whether the return shows specified purchases (mode 1: general taxation,
// rate columns below passColumnCount, total ratio below 95 %).
bool HasSpecifiedPurchases(const TaxCalcContext& ctx, int mode, int passColumnCount = 5);
// Whether the old-rate subtotal of schedule 1-1 holds any amount.
bool OldRateSubtotalHasAmounts(const TaxCalcContext& ctx);
