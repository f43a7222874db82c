#include "db/common/utils.h"

#include "db/common/string_utils.h"
#include "db/common/text_units.h"
#include "platform/folders.h"
#include "platform/inifile.h"
#include "platform/registry.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <sys/utsname.h>
#include <thread>
#include <vector>

using textunits::AppendUtf8;
using textunits::Unit;

// ---- Window, message and system helpers ----------------------------------------

int GetWinMajorVersion()
{
    utsname u{};
    if (::uname(&u) != 0) return 0;
    int major = 0;
    std::sscanf(u.release, "%d", &major);
    return major;
}

std::string GetLogonUserName() { return platform::UserName(); }

void ForceForegroundWindow(TWindowHandle wnd) { DesktopHost().ForceForeground(wnd); }

void FlushInputMessages(TWindowHandle wnd) { DesktopHost().FlushInput(wnd); }

bool WaitWithMessages(int milliseconds)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (std::chrono::steady_clock::now() < until) {
        DesktopHost().ProcessMessages();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

void ComposeCode(std::uint16_t& code, std::uint16_t high, std::uint16_t low, std::uint16_t base)
{
    code = static_cast<std::uint16_t>(low + high * base);
}

namespace {

// Half-width katakana U+FF61..U+FF9F and their full-width forms.
constexpr char16_t kHalfKana[] = {
    0x3002, 0x300C, 0x300D, 0x3001, 0x30FB, 0x30F2, 0x30A1, 0x30A3, 0x30A5, 0x30A7, 0x30A9, 0x30E3, 0x30E5,
    0x30E7, 0x30C3, 0x30FC, 0x30A2, 0x30A4, 0x30A6, 0x30A8, 0x30AA, 0x30AB, 0x30AD, 0x30AF, 0x30B1, 0x30B3,
    0x30B5, 0x30B7, 0x30B9, 0x30BB, 0x30BD, 0x30BF, 0x30C1, 0x30C4, 0x30C6, 0x30C8, 0x30CA, 0x30CB, 0x30CC,
    0x30CD, 0x30CE, 0x30CF, 0x30D2, 0x30D5, 0x30D8, 0x30DB, 0x30DE, 0x30DF, 0x30E0, 0x30E1, 0x30E2, 0x30E4,
    0x30E6, 0x30E8, 0x30E9, 0x30EA, 0x30EB, 0x30EC, 0x30ED, 0x30EF, 0x30F3, 0x309B, 0x309C,
};
constexpr char32_t kVoiced = 0xFF9E, kSemiVoiced = 0xFF9F;

bool IsHaToHo(char32_t kana) { return kana >= 0x30CF && kana <= 0x30DB && (kana - 0x30CF) % 3 == 0; }

char32_t VoicedForm(char32_t kana)
{
    if (kana == 0x30A6) return 0x30F4;   // ヴ
    if (kana >= 0x30AB && kana <= 0x30C2) return (kana - 0x30AB) % 2 == 0 ? kana + 1 : 0;
    if (kana >= 0x30C4 && kana <= 0x30C8) return (kana - 0x30C4) % 2 == 0 ? kana + 1 : 0;
    if (IsHaToHo(kana)) return kana + 1;
    return 0;
}

// Full-width kana to half width: the letter and, for a voiced one, its mark.
bool ToHalfKana(char32_t cp, std::string& out)
{
    for (std::size_t i = 0; i < std::size(kHalfKana); ++i) {
        if (kHalfKana[i] == cp) { AppendUtf8(out, 0xFF61 + static_cast<char32_t>(i)); return true; }
    }
    for (std::size_t i = 0; i < std::size(kHalfKana); ++i) {
        const char32_t base = kHalfKana[i];
        if (VoicedForm(base) != 0 && VoicedForm(base) == cp) {
            AppendUtf8(out, 0xFF61 + static_cast<char32_t>(i));
            AppendUtf8(out, kVoiced);
            return true;
        }
        if (IsHaToHo(base) && base + 2 == cp) {
            AppendUtf8(out, 0xFF61 + static_cast<char32_t>(i));
            AppendUtf8(out, kSemiVoiced);
            return true;
        }
    }
    return false;
}

std::vector<Unit> Units(std::string_view s)
{
    std::vector<Unit> units;
    textunits::ForEachUnit(s, [&](const Unit& u) { units.push_back(u); });
    return units;
}

char32_t MapCase(char32_t cp, unsigned flags)
{
    if (flags & LCMAP_UPPERCASE) {
        if (cp >= 'a' && cp <= 'z') return cp - 0x20;
        if (cp >= 0xFF41 && cp <= 0xFF5A) return cp - 0x20;
    } else if (flags & LCMAP_LOWERCASE) {
        if (cp >= 'A' && cp <= 'Z') return cp + 0x20;
        if (cp >= 0xFF21 && cp <= 0xFF3A) return cp + 0x20;
    }
    return cp;
}

char32_t MapKana(char32_t cp, unsigned flags)
{
    if ((flags & LCMAP_KATAKANA) && cp >= 0x3041 && cp <= 0x3096) return cp + 0x60;
    if ((flags & LCMAP_HIRAGANA) && cp >= 0x30A1 && cp <= 0x30F6) return cp - 0x60;
    return cp;
}

}  // namespace

std::string LCMapText(unsigned flags, std::string_view text)
{
    const std::vector<Unit> units = Units(text);
    std::string out;
    for (std::size_t i = 0; i < units.size(); ++i) {
        const Unit& u = units[i];
        if (!u.valid) { out.append(text.substr(u.pos, u.len)); continue; }
        char32_t cp = u.cp;
        if (flags & LCMAP_FULLWIDTH) {
            if (cp == ' ') cp = 0x3000;
            else if (cp >= 0x21 && cp <= 0x7E) cp = cp - 0x21 + 0xFF01;
            else if (cp >= 0xFF61 && cp <= 0xFF9F) {
                cp = kHalfKana[cp - 0xFF61];
                if (i + 1 < units.size() && units[i + 1].valid) {
                    const char32_t next = units[i + 1].cp;
                    if (next == kVoiced && VoicedForm(cp)) { cp = VoicedForm(cp); ++i; }
                    else if (next == kSemiVoiced && IsHaToHo(cp)) { cp += 2; ++i; }
                }
            }
        }
        cp = MapKana(MapCase(cp, flags), flags);
        if (flags & LCMAP_HALFWIDTH) {
            if (cp == 0x3000) cp = ' ';
            else if (cp >= 0xFF01 && cp <= 0xFF5E) cp = cp - 0xFF01 + 0x21;
            else if (cp >= 0x3001 && cp <= 0x30FC && ToHalfKana(cp, out)) continue;
        }
        AppendUtf8(out, cp);
    }
    return out;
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
    if (newPPI == oldPPI || oldPPI == 0) return value;
    return static_cast<int>(std::nearbyint(static_cast<double>(value) * newPPI / oldPPI));
}

void SetFlagBit(int& flags, int no)
{
    if (no >= 1 && no <= 24) flags = static_cast<int>(static_cast<unsigned>(flags) | (1u << (no - 1)));
}

int GetFlagBit(int flags, int no)
{
    return static_cast<int>((static_cast<unsigned>(flags) >> ((no - 1) & 31)) & 1u);
}

int AdjustFrameSize(int size, int kind)
{
    const int f = DesktopHost().SizingFrame();
    if (2 * f <= 8) return size;
    if (kind == 0) return size - 2 * f + 8;
    if (kind == 1) return size - 4 * f + 16;
    return size;
}

void ReadRegValue(const std::string& rootKey, const std::string& key, const std::string& name, TRegValue& value)
{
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
    const unsigned long long mag = negative ? 0ULL - static_cast<unsigned long long>(n) : static_cast<unsigned long long>(n);
    const std::string digits = std::to_string(mag);
    std::string out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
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
        const std::size_t pos = separator.empty() ? std::string_view::npos : text.find(separator);
        if (index == n) return std::string(text.substr(0, pos));
        if (pos == std::string_view::npos) return std::string();
        text.remove_prefix(pos + separator.size());
        ++index;
    }
}

std::string ZeroPadLeft(std::string_view text, int n) { return FitRight(std::string(256, '0') + std::string(text), n); }

long double FloorDigits(std::int16_t digits, long double x)
{
    const int e = digits - 1;
    const long double scale = std::pow(10.0L, static_cast<long double>(e < 0 ? -e : e));
    long double v = e >= 0 ? x * scale : x / scale;
    if (v > 0) v = std::trunc(v + 0.000001L);
    else if (v < 0) v = std::trunc(v + 0.000001L) - 1;
    return e >= 0 ? v / scale : v * scale;
}

long double PowerOf(long double base, long double exponent)
{
    if (base == 0) return 0;
    return std::pow(base, exponent);
}

std::string DeleteTabCrLf(std::string_view text)
{
    std::string out;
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
        if (eq != std::string_view::npos && platform::SameTextAscii(std::string(line.substr(0, eq)), std::string(name)))
            return std::string(line);
        if (end == std::string_view::npos) break;
        if (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ++end;
        text.remove_prefix(end + 1);
    }
    return std::string();
}
