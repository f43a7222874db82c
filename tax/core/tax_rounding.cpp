#include "tax/core/tax_rounding.h"

#include "db/common/string_utils.h"

// The tax rounding uses the same modes as the general whole-yen rounding.
Currency RoundTaxAmount(int mode, Currency amount) { return RoundCurrency(mode, amount); }
