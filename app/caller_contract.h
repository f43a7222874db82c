#pragma once
// The command-line contract with a calling program: none or exactly one
// argument of four comma-separated fields (window, message number, function
// identifier, output path). Also the small rules of the start-up that need
// no window.
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

// A text that is not an integer, with the platform's conversion message.
class EConvertError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The caller as kept by the wizard form; all zero or empty without a caller.
struct TCallerArgs {
    std::int64_t CallerWindow = 0;
    std::uint32_t CallerMessage = 0;
    int FunctionId = 0;
    std::string CallerPath;
};

// Piece n (from 1) of the text between commas; empty when missing.
std::string ArgumentItem(const std::string& text, int n);

// Strict integer conversion; throws EConvertError ("'x' は有効な整数値ではありません。").
std::int64_t StrToInt64Strict(const std::string& text);

// A converted number that must fit into T; throws EConvertError with the
// conversion message for the text otherwise (never wraps).
template <class T>
T StrToIntStrictAs(const std::string& text)
{
    const std::int64_t v = StrToInt64Strict(text);
    if (v < static_cast<std::int64_t>(std::numeric_limits<T>::min()) ||
        (v > 0 && static_cast<std::uint64_t>(v) > static_cast<std::uint64_t>(std::numeric_limits<T>::max())))
        throw EConvertError("'" + text + "' は有効な整数値ではありません。");
    return static_cast<T>(v);
}

// Reads the four fields in order into args. Each numeric field is stored as
// soon as it is converted, so a conversion error leaves the fields before it
// read; onField is told after each field is stored.
template <class OnField>
void ParseCallerArgument(const std::string& arg, TCallerArgs& args, OnField onField);

// The installed version against the required one: each text split at "."
// into up to three numbers (0 for a part that is no number, all 0 for more
// than three parts), written "%.2d%.2d%.2d" and compared as one integer;
// true when the installed one is above 0 and not below the required one.
bool CheckVersion(const std::string& installed, const std::string& required);

// Frame allowance of the form: 0 for a frame height of 4 or less, else twice
// (frame height - 4).
int FrameAllowance(int frameHeight);

// ---- implementation of the template --------------------------------------

template <class OnField>
void ParseCallerArgument(const std::string& arg, TCallerArgs& args, OnField onField)
{
    args.CallerWindow = StrToInt64Strict(ArgumentItem(arg, 1));
    onField();
    args.CallerMessage = StrToIntStrictAs<std::uint32_t>(ArgumentItem(arg, 2));
    onField();
    args.FunctionId = StrToIntStrictAs<int>(ArgumentItem(arg, 3));
    onField();
    args.CallerPath = ArgumentItem(arg, 4);
}
