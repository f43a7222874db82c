#pragma once
// Deemed purchase tax of simplified taxation, forms from 2019-10-01
// (schedule 5-1), on the calculation context's Fuhyou51_R011001.
#include "tax/tax_calc_context.h"

// One pass for column -3 (rate columns 0 .. 2) or -1 (rate columns 0 .. 4).
// Expects the first three fields of every rate column of the pass to be set
// from schedule 4-1. Always True.
bool TaxCalcuR011001_Kani_F51(TaxCalcContext& ctx, int column);

// The check flag of an element: False when the element holds tax on
// recovered bad debts, or returns tax while some business type's tax is
// negative (the working total -2 tests every rate column); -3 is always True.
bool Fuhyou51ColumnHasNoAdjustments(const TaxCalcContext& ctx, int column);
