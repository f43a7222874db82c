#pragma once
// Deemed purchase tax of simplified taxation, forms from 2014-04-01
// (schedule 5), on the calculation context's Fuhyou5_H260401: element 0 the
// working total, 1 the total column, 2 .. 4 the rate columns 0 .. 2.
#include "tax/tax_calc_context.h"

// Expects elements 1 .. 4 to hold their first three fields from schedule 4.
// Leaves in every element the business-type detail and the deduction
// (KoujyoTaisyoSiire, or SengyouKoujyo for a single business type) and sets
// TTAXPAR::GoukeiKeisan. Always True.
bool TaxCalcu109(TaxCalcContext& ctx);

// True when none of the rate columns holds tax on recovered bad debts or a
// negative business-type tax (column -2: the working total's test).
bool ColumnHasNoAdjustments(const TaxCalcContext& ctx, int column);

// Element of Fuhyou5_H260401 for a column number: -2 working total, -1 total,
// 0 .. 2 rate columns.
inline int Fuhyou5Element(int column) { return column + 2; }
