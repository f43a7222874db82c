#pragma once
// Fixed-point money: ten-thousandths of a yen in a signed 64-bit integer, the
// same representation as the original's Currency type. Money never passes
// through double except where a rule computes a ratio and says so.
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

class Currency {
public:
    static constexpr std::int64_t Scale = 10000;   // units per yen

    constexpr Currency() = default;
    static constexpr Currency FromRaw(std::int64_t raw) { Currency c; c.raw_ = raw; return c; }
    static constexpr Currency FromYen(std::int64_t yen) { return FromRaw(yen * Scale); }
    // Rounds to the nearest ten-thousandth, ties to even, as the FPU store into
    // a Currency does. Out-of-range values throw std::out_of_range.
    static Currency FromDouble(double value);
    // Parses "1234", "-1,234.5", "12.3456"; more than four decimals, stray
    // characters or overflow give nullopt.
    static std::optional<Currency> Parse(std::string_view text);

    constexpr std::int64_t Raw() const { return raw_; }
    double ToDouble() const { return static_cast<double>(raw_) / Scale; }
    // Whole yen, truncated toward zero.
    constexpr std::int64_t TruncYen() const { return raw_ / Scale; }
    constexpr bool HasFraction() const { return raw_ % Scale != 0; }
    constexpr bool IsZero() const { return raw_ == 0; }
    // Plain text: "-1234.5", "0", "12.3456" (no grouping, no trailing zeros).
    std::string ToString() const;

    constexpr Currency operator-() const { return FromRaw(-raw_); }
    constexpr Currency operator+(Currency o) const { return FromRaw(raw_ + o.raw_); }
    constexpr Currency operator-(Currency o) const { return FromRaw(raw_ - o.raw_); }
    constexpr Currency operator*(std::int64_t k) const { return FromRaw(raw_ * k); }
    constexpr Currency& operator+=(Currency o) { raw_ += o.raw_; return *this; }
    constexpr Currency& operator-=(Currency o) { raw_ -= o.raw_; return *this; }
    constexpr auto operator<=>(const Currency&) const = default;

private:
    std::int64_t raw_ = 0;
};

constexpr Currency operator*(std::int64_t k, Currency c) { return c * k; }
