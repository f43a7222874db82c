#pragma once
// A tagged value as the settings stores return it: nothing, a text, a
// Boolean, a date-time, an integer, a currency amount or a floating value.
// The conversions never throw: what cannot be read gives 0, the zero date,
// False or "".
#include "platform/currency.h"
#include "platform/datetime.h"

#include <cstdint>
#include <string>

class TVariant {
public:
    enum class Kind { Empty, String, Boolean, DateTime, Integer, Money, Double };

    TVariant() = default;
    TVariant(const char* s) : kind_(Kind::String), str_(s) {}
    TVariant(std::string s) : kind_(Kind::String), str_(std::move(s)) {}
    TVariant(bool b) : kind_(Kind::Boolean), int_(b ? 1 : 0) {}
    TVariant(int i) : kind_(Kind::Integer), int_(i) {}
    TVariant(std::int64_t i) : kind_(Kind::Integer), int_(i) {}
    TVariant(Currency c) : kind_(Kind::Money), int_(c.Raw()) {}
    TVariant(double d) : kind_(Kind::Double), dbl_(d) {}
    // TDateTime is a double: dates are made by name.
    static TVariant DateTime(TDateTime d)
    {
        TVariant v;
        v.kind_ = Kind::DateTime;
        v.dbl_ = d;
        return v;
    }

    Kind GetKind() const { return kind_; }
    bool IsEmpty() const { return kind_ == Kind::Empty; }

    std::string AsString() const;       // Boolean "True"/"False"; a date in the short format ("c")
    bool AsBoolean() const;             // text: "TRUE"/"FALSE" in any case, else a number not 0
    std::int64_t AsInteger() const;     // rounded for fractions
    Currency AsCurrency() const;
    double AsDouble() const;
    TDateTime AsDateTime() const;       // text: "yyyy/mm/dd" optionally with " hh:nn[:ss]"

    bool operator==(const TVariant& o) const;

private:
    Kind kind_ = Kind::Empty;
    std::string str_;
    std::int64_t int_ = 0;
    double dbl_ = 0;
};

// "yyyy/mm/dd", "yyyy/mm/dd hh:nn" or "yyyy/mm/dd hh:nn:ss" (the short date
// format's order); 0 when unreadable.
TDateTime StrToDateTimeZero(const std::string& text);
// Floating value as the platform writes it (15 significant digits).
std::string FloatToStr(double v);
