#pragma once
// General helpers without state: window and system helpers (through the
// desktop host), text and number helpers.
#include "db/common/desktop_host.h"
#include "platform/currency.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

// ---- Window, message and system helpers ----------------------------------------

// The Windows major version this program behaves as: 10, whatever the Linux
// kernel's release (a system with the user-account question).
int GetWinMajorVersion();
// The logon user's name; "" when it cannot be read.
std::string GetLogonUserName();
void ForceForegroundWindow(TWindowHandle wnd);
void FlushInputMessages(TWindowHandle wnd);
// Waits the interval while handling window messages and the calls that worker
// threads hand to the main thread (platform/thread.h), 1 ms per round; True.
bool WaitWithMessages(int milliseconds);
// code := low + high * base (16-bit).
void ComposeCode(std::uint16_t& code, std::uint16_t high, std::uint16_t low, std::uint16_t base);

// Character mappings of LCMapText (the Windows flag values).
constexpr unsigned LCMAP_LOWERCASE = 0x00000100;
constexpr unsigned LCMAP_UPPERCASE = 0x00000200;
constexpr unsigned LCMAP_HIRAGANA = 0x00100000;
constexpr unsigned LCMAP_KATAKANA = 0x00200000;
constexpr unsigned LCMAP_HALFWIDTH = 0x00400000;
constexpr unsigned LCMAP_FULLWIDTH = 0x00800000;
// Maps the text as the Japanese locale does (through platform/kana_map.h): full width turns ASCII into its
// full-width forms, the space into "　" and half-width katakana into
// full-width (a voiced mark joins its letter: "ｶﾞ" is "ガ"); half width is the
// reverse; hiragana and katakana swap kana; upper and lower case change Latin
// letters, half and full width.
std::string LCMapText(unsigned flags, std::string_view text);
// Full-width small Latin letters ("ａ"-"ｚ") become capitals; nothing else changes.
std::string UpperCaseFullWidth(std::string_view text);

// value scaled from oldPPI to newPPI pixels per inch, rounded (half to even);
// oldPPI 0 means the main form's pixels per inch.
int ScaleForDpi(int value, int newPPI, int oldPPI);
// Bit no-1 of flags, for no 1..24 (other numbers leave flags).
void SetFlagBit(int& flags, int no);
int GetFlagBit(int flags, int no);
// A form size corrected for a sizing frame thicker than 4 pixels (kind 0:
// one frame on each side, kind 1: two).
int AdjustFrameSize(int size, int kind);

// A registry value: an integer or a text; 0 when there is none.
using TRegValue = std::variant<long long, std::string>;
// Reads a value of the registry store (platform::RegistryStore): a "dword:"
// value as integer, any other as text. Missing key or value: 0. "EnableLUA"
// is not read on a system of major version 5 or less.
void ReadRegValue(const std::string& rootKey, const std::string& key, const std::string& name, TRegValue& value);
// A window by class and/or caption; "desktop" (any case) is the desktop's
// icon view; 0 when both are empty or nothing matches.
TWindowHandle FindWindowByName(const std::string& className, const std::string& caption);

// ---- Texts and numbers -------------------------------------------------------------

// "△" becomes "-"; "," and the yen sign ("\" and "¥", one byte 0x5C in
// Shift-JIS) are removed.
std::string CleanAmountText(std::string_view text);
// The amount of an amount text ("△1,234" is -1234); 0 when unreadable.
Currency TextToCurr(std::string_view text);
// "#,##0": 1234567 is "1,234,567", -1234 is "-1,234".
std::string FormatThousands(long long n);
// Item n (1-based) of text split at every separator; "" when out of range.
std::string GetSeparatedItem(std::string_view text, std::string_view separator, int n);
// text right-aligned in n bytes with leading zeros; a longer text loses its
// leading characters ("123456" in 4 is "3456").
std::string ZeroPadLeft(std::string_view text, int n);
// x rounded down at a digit: digits 1 to whole units, 2 to one decimal, 0 to
// tens, 12 to eleven decimals. The scaled value gets a guard of one
// millionth first, so that a value a hair below a boundary lands on it:
//   V = x * 10^(digits-1); V > 0: Trunc(V + 0.000001); V < 0: Trunc(V + 0.000001) - 1
//   result V * 10^(1-digits)
long double FloorDigits(std::int16_t digits, long double x);
// base to the power exponent; 0 when base is 0.
long double PowerOf(long double base, long double exponent);
std::string DeleteTabCrLf(std::string_view text);
// The grey (r+g+b)/3 of a colour 0x00BBGGRR; white and 0 stay.
int ColorToGray(int color);
// The whole "name=value" line of a multi-line text whose name is name
// (compared without regard to ASCII case); "" when absent or either is empty.
std::string GetNameValueLine(std::string_view text, std::string_view name);
