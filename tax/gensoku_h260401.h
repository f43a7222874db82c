#pragma once
// General taxation on the return forms from 2014-04-01 (tax eras 1 .. 3):
// schedule 2 (ctx.Fuhyou2_H260401) and schedule 1 (ctx.Fuhyou1_H260401),
// each with element 0 the total and 1 .. 3 the rate columns 0 .. 2 (3 %, 5 %,
// 8 %), and the lines of the return. One pass, no old-rate subtotal and no
// single-rate form. Nothing is reported; every operation succeeds.
#include "tax/tax_calc_context.h"

// The whole chain: schedule 1 (after schedule 2), then the completion of the return.
bool TaxCalcu101(TaxCalcContext& ctx);
// Schedule 1 and the return lines taken from it.
bool TaxCalcu102(TaxCalcContext& ctx);
// Schedule 2, then the two sales totals of the ratio into the return.
bool TaxCalcu103(TaxCalcContext& ctx);
// Schedule 2.
bool TaxCalcu104(TaxCalcContext& ctx);

// Whether the return shows specified purchases: general taxation, some rate
// column of schedule 1 with specified purchases or their returns, and the
// total ratio of schedule 2 below 95 %.
bool HasSpecifiedPurchasesH260401(const TaxCalcContext& ctx, int mode);
