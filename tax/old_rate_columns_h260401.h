#pragma once
// Which rate columns of the 2014 forms carry amounts (eras 1 .. 3): 2 when
// only the 8 % column does, else -1. General taxation tests schedules 1 and
// 2, simplified taxation schedules 4 and 5.
#include "db/common/accrecord.h"
#include "tax/tax_calc_context.h"

// Sets and returns ctx.TaxPar.OldRateColumns. Mode 1 is the only mode used.
int DetectOldRateColumns(TaxCalcContext& ctx, Byte mode);
