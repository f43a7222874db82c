#include "tax/core/tax_rounding.h"

Currency RoundTaxAmount(int mode, Currency amount)
{
    // Exact on the ten-thousandths: quotient and remainder of the yen.
    const std::int64_t raw = amount.Raw();
    std::int64_t yen = raw / Currency::Scale;
    const std::int64_t rest = raw % Currency::Scale;
    const std::int64_t away = raw < 0 ? -1 : 1;
    switch (mode) {
    case 0:
        break;
    case 2:
        if (rest != 0) yen += away;
        break;
    default:
        if (rest >= Currency::Scale / 2 || -rest >= Currency::Scale / 2) yen += away;
        break;
    }
    return Currency::FromYen(yen);
}
