#pragma once
// Simplified taxation, forms from 2014-04-01 (tax eras 1 .. 3): schedule 4 on
// ctx.Fuhyou4_H260401 (0 total, 1 .. 3 rate columns 0 .. 2), the deemed
// purchase tax of schedule 5 and the lines of the return.
#include "tax/tax_calc_context.h"

// The whole chain: schedule 4 and the return, then interim payments, local
// transfer tax and the combined total. Always True.
bool TaxCalcu106(TaxCalcContext& ctx);
// Schedule 4 and the main return lines.
bool TaxCalcu107(TaxCalcContext& ctx);
// Schedule 5, then the deduction into line 5 of schedule 4 and the
// business-type lines of the return.
bool TaxCalcu108(TaxCalcContext& ctx);
