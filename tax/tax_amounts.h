#pragma once
// The truncations of the return lines: whole yen, 100 yen and 1,000 yen
// toward zero, and thousands of yen rounded as the business-type lines show them.
#include "platform/currency.h"

#include <cstdint>

namespace taxamount {

inline Currency TruncTo(Currency x, std::int64_t yen)
{
    const std::int64_t unit = yen * Currency::Scale;
    return Currency::FromRaw(x.Raw() / unit * unit);
}
inline Currency TruncYen(Currency x) { return TruncTo(x, 1); }
inline Currency Trunc100(Currency x) { return TruncTo(x, 100); }
inline Currency Trunc1000(Currency x) { return TruncTo(x, 1000); }
inline Currency NonNegative(Currency x) { return x < Currency() ? Currency() : x; }

// x / divisor kept to four decimals, the rest resolved half to even.
Currency DivideToCurrency(Currency x, std::int64_t divisor);
// A yen amount as whole thousands: / 1,000 kept to four decimals, then to a
// whole number half away from zero.
Currency RoundedThousands(Currency x);

}  // namespace taxamount
