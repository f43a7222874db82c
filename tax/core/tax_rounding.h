#pragma once
// Whole-yen rounding of tax amounts by the company's rounding mode.
#include "platform/currency.h"

// Mode 0 truncates toward zero; mode 2 moves to the next whole yen away from
// zero when any fraction remains; mode 1 and every other mode round half away
// from zero. The result is a whole number of yen.
Currency RoundTaxAmount(int mode, Currency amount);
