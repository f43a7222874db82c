/*
 * Implements helpers that either pass a request on to the desktop host or turn one text or number
 * into another. The character-level functions walk UTF-8 one unit at a time with
 * textunits::ForEachUnit and copy malformed bytes through unchanged. An amount text goes through
 * CleanAmountText before StrToCurrZero reads it, and ZeroPadLeft leaves the measuring in Shift-JIS
 * bytes to FitRight. Nothing is kept between calls.
 */
#include "db/common/utils.h"

#include "db/common/string_utils.h"
#include "db/common/text_units.h"
#include "platform/folders.h"
#include "platform/inifile.h"
#include "platform/kana_map.h"
#include "platform/registry.h"
#include "platform/thread.h"

#include <chrono>
#include <cmath>
#include <thread>

using textunits::AppendUtf8;
using textunits::Unit;

// ---- Window, message and system helpers ----------------------------------------

// The kernel's release says nothing about the system the callers mean: this
// program behaves as on the Windows major version it stands for, one that
// has the user-account question (EnableLUA).
int GetWinMajorVersion() { return 10; }

std::string GetLogonUserName() { return platform::UserName(); }

void ForceForegroundWindow(TWindowHandle wnd) { DesktopHost().ForceForeground(wnd); }

void FlushInputMessages(TWindowHandle wnd) { DesktopHost().FlushInput(wnd); }

bool WaitWithMessages(int milliseconds)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    // Handlers run inside this loop, so a slow one makes the wait longer than asked, and the
    // caller can be re-entered. For 0 or a negative interval the loop body does not run and no
    // message is handled.
    while (std::chrono::steady_clock::now() < until) {
        DesktopHost().ProcessMessages();
        platform::CheckSynchronize();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

void ComposeCode(std::uint16_t& code, std::uint16_t high, std::uint16_t low, std::uint16_t base)
{
    code = static_cast<std::uint16_t>(low + high * base);
}

namespace {

char32_t MapCase(char32_t cp, unsigned flags)
{
    // Upper case wins when both case flags are set. Full-width letters lie 0x20 apart just as
    // ASCII ones do: U+FF41 becomes U+FF21.
    if (flags & LCMAP_UPPERCASE) {
        if (cp >= 'a' && cp <= 'z') return cp - 0x20;
        if (cp >= 0xFF41 && cp <= 0xFF5A) return cp - 0x20;
    } else if (flags & LCMAP_LOWERCASE) {
        if (cp >= 'A' && cp <= 'Z') return cp + 0x20;
        if (cp >= 0xFF21 && cp <= 0xFF3A) return cp + 0x20;
    }
    return cp;
}

}  // namespace

std::string LCMapText(unsigned flags, std::string_view text)
{
    // The order of the steps matters when flags are combined. Widening comes first so that
    // half-width katakana is already full-width when the kana step sees it; narrowing comes last
    // so that hiragana turned into katakana can still become half-width.
    std::string s = (flags & LCMAP_FULLWIDTH) ? platform::ToFullWidth(text) : std::string(text);
    if (flags & (LCMAP_UPPERCASE | LCMAP_LOWERCASE)) {
        std::string cased;
        textunits::ForEachUnit(s, [&](const Unit& u) {
            // For an invalid unit cp is the raw byte; encoding it would turn a lone 0xE3 into the
            // two bytes C3 A3, so the byte is copied instead.
            if (u.valid) AppendUtf8(cased, MapCase(u.cp, flags));
            else cased.append(s, u.pos, u.len);
        });
        s = std::move(cased);
    }
    if (flags & LCMAP_KATAKANA) s = platform::ToKatakana(s);
    else if (flags & LCMAP_HIRAGANA) s = platform::ToHiragana(s);
    if (flags & LCMAP_HALFWIDTH) s = platform::ToHalfWidth(s);
    return s;
}

std::string UpperCaseFullWidth(std::string_view text)
{
    std::string out;
    textunits::ForEachUnit(text, [&](const Unit& u) {
        if (u.valid && u.cp >= 0xFF41 && u.cp <= 0xFF5A) AppendUtf8(out, u.cp - 0x20);
        else out.append(text.substr(u.pos, u.len));
    });
    return out;
}

int ScaleForDpi(int value, int newPPI, int oldPPI)
{
    if (oldPPI == 0) oldPPI = DesktopHost().PixelsPerInch();
    // A host that reports 0 pixels per inch leaves the value unscaled, which also keeps the
    // division below from dividing by zero.
    if (newPPI == oldPPI || oldPPI == 0) return value;
    // Ties go to the even number in the default rounding mode: from 96 to 144, 3 gives 4.5 and
    // becomes 4, while 5 gives 7.5 and becomes 8.
    return static_cast<int>(std::nearbyint(static_cast<double>(value) * newPPI / oldPPI));
}

void SetFlagBit(int& flags, int no)
{
    if (no >= 1 && no <= 24) flags = static_cast<int>(static_cast<unsigned>(flags) | (1u << (no - 1)));
}

int GetFlagBit(int flags, int no)
{
    // The number is not range-checked as in SetFlagBit; the mask keeps the shift within 0..31, so
    // no 33 reads the same bit as no 1.
    return static_cast<int>((static_cast<unsigned>(flags) >> ((no - 1) & 31)) & 1u);
}

int AdjustFrameSize(int size, int kind)
{
    const int f = DesktopHost().SizingFrame();
    // Frames of up to 4 pixels need no correction. With a frame of 8, kind 0 takes off 8 pixels
    // and kind 1 takes off 16.
    if (2 * f <= 8) return size;
    if (kind == 0) return size - 2 * f + 8;
    if (kind == 1) return size - 4 * f + 16;
    return size;
}

void ReadRegValue(const std::string& rootKey, const std::string& key, const std::string& name, TRegValue& value)
{
    // Set first, so that each early return below leaves the integer 0 and not the caller's old
    // value.
    value = 0LL;
    if (name == "EnableLUA" && GetWinMajorVersion() <= 5) return;
    try {
        platform::RegistryStore store;
        const auto text = store.ReadString(rootKey, key, name);
        if (!text) return;
        if (text->rfind("dword:", 0) == 0) {
            if (const auto n = store.ReadInteger(rootKey, key, name)) value = *n;
            return;
        }
        value = *text;
    } catch (const std::exception&) {
        value = 0LL;   // an unreadable store is a key that cannot be opened
    }
}

TWindowHandle FindWindowByName(const std::string& className, const std::string& caption)
{
    if (platform::SameTextAscii(className, "desktop")) return DesktopHost().DesktopView();
    if (className.empty() && caption.empty()) return 0;
    return DesktopHost().FindWindow(className, caption);
}

// ---- Texts and numbers -------------------------------------------------------------

std::string CleanAmountText(std::string_view text)
{
    std::string out;
    textunits::ForEachUnit(text, [&](const Unit& u) {
        if (u.valid && u.cp == 0x25B3) out += '-';                                   // △
        else if (u.valid && (u.cp == ',' || u.cp == '\\' || u.cp == 0x00A5)) return;  // , \ ¥
        else out.append(text.substr(u.pos, u.len));
    });
    return out;
}

Currency TextToCurr(std::string_view text) { return StrToCurrZero(CleanAmountText(text)); }

std::string FormatThousands(long long n)
{
    const bool negative = n < 0;
    // Negating in unsigned arithmetic also works for the smallest long long, whose magnitude does
    // not fit the signed type.
    const unsigned long long mag = negative ? 0ULL - static_cast<unsigned long long>(n) : static_cast<unsigned long long>(n);
    const std::string digits = std::to_string(mag);
    std::string out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A comma goes in where the digits still to come are a multiple of three: in 1234567
        // before index 1 (6 left) and index 4 (3 left).
        if (i != 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return negative ? "-" + out : out;
}

std::string GetSeparatedItem(std::string_view text, std::string_view separator, int n)
{
    if (n < 1) return std::string();
    int index = 1;
    while (true) {
        // An empty separator counts as not found, so the whole text is item 1 and there is no item
        // 2.
        const std::size_t pos = separator.empty() ? std::string_view::npos : text.find(separator);
        if (index == n) return std::string(text.substr(0, pos));
        if (pos == std::string_view::npos) return std::string();
        text.remove_prefix(pos + separator.size());
        ++index;
    }
}

// FitRight keeps the last n bytes of 256 zeros followed by the text: "42" in 5 is "00042".
std::string ZeroPadLeft(std::string_view text, int n) { return FitRight(std::string(256, '0') + std::string(text), n); }

long double FloorDigits(std::int16_t digits, long double x)
{
    const int e = digits - 1;
    // The power is taken with a positive exponent and then multiplied or divided by, because 10 to
    // the power -1 has no exact binary form.
    const long double scale = std::pow(10.0L, static_cast<long double>(e < 0 ? -e : e));
    long double v = e >= 0 ? x * scale : x / scale;
    if (v > 0) v = std::trunc(v + 0.000001L);
    else if (v < 0) v = std::trunc(v + 0.000001L) - 1;
    return e >= 0 ? v / scale : v * scale;
}

long double PowerOf(long double base, long double exponent)
{
    // Tested first because std::pow gives 1 for 0 to the power 0 and infinity for a negative
    // exponent.
    if (base == 0) return 0;
    return std::pow(base, exponent);
}

std::string DeleteTabCrLf(std::string_view text)
{
    std::string out;
    // Going byte by byte is enough, since the bytes of a multi-byte UTF-8 character are all 0x80
    // or above.
    for (char c : text)
        if (c != '\t' && c != '\r' && c != '\n') out += c;
    return out;
}

int ColorToGray(int color)
{
    if (color == 0xFFFFFF || color == 0) return color;
    const int r = color & 0xFF, g = (color >> 8) & 0xFF, b = (color >> 16) & 0xFF;
    const int c = static_cast<int>(std::lround((r + g + b) / 3.0));
    return c | (c << 8) | (c << 16);
}

std::string GetNameValueLine(std::string_view text, std::string_view name)
{
    if (text.empty() || name.empty()) return std::string();
    while (!text.empty()) {
        std::size_t end = text.find_first_of("\r\n");
        const std::string_view line = text.substr(0, end);
        const std::size_t eq = line.find('=');
        // The name ends at the first "=", so the value may contain more of them. Blanks are not
        // trimmed, and the first matching line wins.
        if (eq != std::string_view::npos && platform::SameTextAscii(std::string(line.substr(0, eq)), std::string(name)))
            return std::string(line);
        if (end == std::string_view::npos) break;
        if (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ++end;
        text.remove_prefix(end + 1);
    }
    return std::string();
}
