/*
 * Converts the fixed-point amount to and from double and text. Parse and ToString work in integers
 * throughout, so text of up to four decimals survives a round trip exactly.
 */
#include "platform/currency.h"

#include <cmath>
#include <limits>
#include <stdexcept>

Currency Currency::FromDouble(double value)
{
    const double scaled = value * static_cast<double>(Scale);
    // The limit lies just below 2^63, about 9.22e18, so the cast to 64 bits cannot overflow. NaN
    // and infinity are refused as well.
    if (!std::isfinite(scaled) || std::fabs(scaled) >= 9.2e18)
        throw std::out_of_range("Currency value out of range");
    return FromRaw(static_cast<std::int64_t>(std::nearbyint(scaled)));
}

std::optional<Currency> Currency::Parse(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    __int128 whole = 0;
    int wholeDigits = 0;
    for (; i < text.size() && (text[i] == ',' || (text[i] >= '0' && text[i] <= '9')); ++i) {
        if (text[i] == ',') continue;
        whole = whole * 10 + (text[i] - '0');
        if (++wholeDigits > 16) return std::nullopt;
    }
    std::int64_t frac = 0;
    int fracDigits = 0;
    if (i < text.size() && text[i] == '.') {
        for (++i; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
            if (++fracDigits > 4) return std::nullopt;
            frac = frac * 10 + (text[i] - '0');
        }
    }
    while (i < text.size() && text[i] == ' ') ++i;
    if (i != text.size() || (wholeDigits == 0 && fracDigits == 0)) return std::nullopt;
    // Fills up to four decimals: -1,234.5 has whole 1234 and frac 5, which becomes 5000, so raw is
    // -12345000.
    for (int d = fracDigits; d < 4; ++d) frac *= 10;
    // Sixteen digits times Scale can exceed 64 bits, so the range is tested on the 128-bit value.
    __int128 raw = whole * Scale + frac;
    if (negative) raw = -raw;
    if (raw > std::numeric_limits<std::int64_t>::max() || raw < std::numeric_limits<std::int64_t>::min()) return std::nullopt;
    return FromRaw(static_cast<std::int64_t>(raw));
}

std::string Currency::ToString() const
{
    const bool negative = raw_ < 0;
    // Work on the magnitude as unsigned so that the minimum value is safe.
    const std::uint64_t mag = negative ? 0 - static_cast<std::uint64_t>(raw_) : static_cast<std::uint64_t>(raw_);
    std::string out = negative ? "-" : "";
    out += std::to_string(mag / Scale);
    std::uint64_t frac = mag % Scale;
    if (frac != 0) {
        // Adding Scale puts a 1 in front that substr removes: 500 gives 10500, then 0500, and
        // finally .05.
        std::string digits = std::to_string(frac + Scale).substr(1);   // four digits, leading zeros kept
        while (!digits.empty() && digits.back() == '0') digits.pop_back();
        out += "." + digits;
    }
    return out;
}
