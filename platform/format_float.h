#pragma once
// Number formatting by a format string as the original's RTL does it:
// up to three sections "positive;negative;zero", the digit placeholders
// "0" (always a digit) and "#" (a digit when significant), "." for the
// decimal point, "," anywhere in the integer part for thousands grouping,
// quoted text ("..." or '...') and other characters copied as they stand.
// Rounding is half away from zero on the decimal digits.
#include <optional>
#include <string>
#include <string_view>

namespace platform {

std::string FormatFloat(std::string_view format, double value);

// The RTL's text-to-float: optional blanks around, a sign, digits with one
// ".", an optional exponent; nullopt for anything else (also for "" and "-").
std::optional<double> StrToFloat(std::string_view text);
double StrToFloatDef(std::string_view text, double def);

// The RTL's float-to-text (15 significant digits, no grouping, no trailing zeros).
std::string FloatToStr(double value);

}  // namespace platform
