/*
 * Text, date and amount helpers for the framework. The parsing helpers turn unreadable input into
 * zero, not an error. Functions that cut or filter by character walk the text in units from
 * text_units.h, each with a byte position, a byte length and a column width, so that a multi-byte
 * character is not split. FitLeft cleans its result through RepairSjisText, and ShowMessageList
 * takes its lines from SplitStr.
 */
#include "db/common/string_utils.h"

#include "db/common/accrecord.h"
#include "db/common/text_units.h"
#include "platform/folders.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

using textunits::Unit;
using textunits::UnitAt;

namespace {

constexpr std::string_view kFullWidthSpace = "\xE3\x80\x80";   // "　"

// Blanks and control characters (every byte up to the space) off both ends.
std::string TrimBlanks(std::string_view s)
{
    // The casts below matter: where char is signed, UTF-8 bytes from 0x80 up would be negative and
    // count as blanks.
    std::size_t b = 0, e = s.size();
    while (b < e && static_cast<unsigned char>(s[b]) <= ' ') ++b;
    while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ') --e;
    return std::string(s.substr(b, e - b));
}

// Lets FitRight walk backwards, which needs the unit boundaries found from the start of the text.
std::vector<Unit> Units(std::string_view s)
{
    std::vector<Unit> units;
    textunits::ForEachUnit(s, [&](const Unit& u) { units.push_back(u); });
    return units;
}

}  // namespace

std::string GetPCName()
{
    // The result is never empty; a fixed text stands in for a missing name in both branches.
    if (ConnectMode == 2) return SystemDef.WinUserName.empty() ? std::string("ANONYMOUS") : SystemDef.WinUserName;
    const std::string name = platform::ComputerName();
    return name.empty() ? std::string("PCNAME-ERROR") : name;
}

Currency RoundCurrency(int mode, Currency amount)
{
    // Mode 0 drops the fraction, mode 2 rounds away from zero, and any other mode rounds halves
    // away from zero. So 1.2 gives 1, 2 and 1, and -1.5 gives -1, -2 and -2.
    constexpr std::int64_t unit = Currency::Scale;
    const std::int64_t raw = amount.Raw();
    std::int64_t yen = raw / unit;   // toward zero
    switch (mode) {
    case 0:
        break;
    case 2:
        if (raw % unit != 0) yen += raw > 0 ? 1 : -1;
        break;
    default:
        // Half a yen is added with the sign of the amount, because the division cuts toward zero
        // on both sides.
        yen = (raw >= 0 ? raw + unit / 2 : raw - unit / 2) / unit;
        break;
    }
    return Currency::FromYen(yen);
}

std::string DateToRegText(int kind, TDateTime date)
{
    // Zero stands for no date and gives an empty text for every kind.
    if (date == 0) return std::string();
    switch (kind) {
    case 2: return platform::FormatDateTime("yy/mm/dd", date);
    case 4: return platform::FormatDateTime("yyyy/mm/dd", date);
    default: return platform::FormatDateTime("yyyy/mm/dd hh:nn", date);
    }
}

Currency StrToCurrZero(std::string_view text)
{
    // The caller cannot tell unreadable text from a real zero.
    return Currency::Parse(text).value_or(Currency());
}

TDateTime StrToDateZero(std::string_view text)
{
    TDateTime d = 0;
    return platform::TryStrToDate(text, d) ? d : 0;
}

std::string XmlEscaped(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    // Goes through the source once, so the "&" of an entity just written is not escaped again.
    // Calling it on escaped text does escape it again: "&amp;" becomes "&amp;amp;".
    for (const char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&apos;"; break;
        default: out += c; break;
        }
    }
    return out;
}

std::string TrimFullWidth(std::string_view text)
{
    // Blanks are trimmed again after each full-width space, so mixed runs of both sorts disappear
    // from the ends completely.
    std::string s = TrimBlanks(text);
    while (s.starts_with(kFullWidthSpace)) s = TrimBlanks(std::string_view(s).substr(kFullWidthSpace.size()));
    while (s.ends_with(kFullWidthSpace)) s = TrimBlanks(std::string_view(s).substr(0, s.size() - kFullWidthSpace.size()));
    return s;
}

std::string DeleteSpaces(std::string_view text)
{
    std::string out;
    textunits::ForEachUnit(text, [&](const Unit& u) {
        // Invalid units are kept byte for byte; only the ASCII and the full-width space go.
        if (u.valid && (u.cp == ' ' || u.cp == 0x3000)) return;
        out.append(text.substr(u.pos, u.len));
    });
    return out;
}

std::string SpaceText(int count)
{
    // A count of 511 or more gives an empty text, not a shortened one, so FitLeft and FitRight do
    // not pad at such widths.
    if (count <= 0 || count >= 511) return std::string();
    return std::string(static_cast<std::size_t>(count), ' ');
}

std::string FitLeft(std::string_view text, int count)
{
    if (count <= 0) return std::string();
    // Padding by the full count is more than needed, and the loop cuts the rest: "AB" at 4 becomes
    // "AB  ". With "あい" at 3, the second character would need column 4, so a space takes its
    // place.
    const std::string padded = std::string(text) + SpaceText(count);
    const std::size_t limit = static_cast<std::size_t>(count);
    std::string out;
    std::size_t used = 0;
    for (std::size_t pos = 0; pos < padded.size() && used < limit;) {
        const Unit u = UnitAt(padded, pos);
        if (used + u.width > limit) {
            out += ' ';   // the first half of a double-byte character
            break;
        }
        out.append(padded, pos, u.len);
        used += u.width;
        pos += u.len;
    }
    return RepairSjisText(out);
}

std::string FitRight(std::string_view text, int count)
{
    if (count <= 0) return std::string();
    // Mirror of FitLeft: "AB" at 4 becomes "  AB", and "あい" at 3 becomes a space followed by "い".
    const std::string padded = SpaceText(count) + std::string(text);
    const std::vector<Unit> units = Units(padded);
    const std::size_t limit = static_cast<std::size_t>(count);
    std::size_t used = 0, start = units.size();
    bool halfAtStart = false;
    while (start > 0 && used < limit) {
        const Unit& u = units[start - 1];
        if (used + u.width > limit) {
            halfAtStart = true;   // the second half of a double-byte character
            break;
        }
        used += u.width;
        --start;
    }
    std::string out = halfAtStart ? " " : "";
    if (start < units.size()) out.append(padded, units[start].pos);
    return out;
}

// Returns the index of the last item, not the count: "a,b,c" gives 2. Zero means either one item
// or an empty text, and in the second case items is left untouched.
int SplitStr(std::string_view text, std::string_view separator, std::vector<std::string>& items, std::size_t maxItems)
{
    const std::size_t comment = text.find("//");
    // Everything from the first "//" on is dropped, even where it stands inside an item.
    if (comment != std::string_view::npos) text = text.substr(0, comment);
    if (text.empty()) return 0;
    auto put = [&](std::size_t index, std::string_view value) {
        // The list only grows, so entries beyond the returned index may still hold values from
        // before the call.
        if (items.size() <= index) items.resize(index + 1);
        items[index] = std::string(value);
    };
    std::size_t n = 0;
    if (!separator.empty()) {
        const std::size_t sepFirst = UnitAt(separator, 0).len;
        // The last permitted item takes the unsplit rest: "a,b,c,d" with maxItems 3 ends in "c,d".
        while (maxItems == 0 || n + 1 < maxItems) {
            const std::size_t pos = text.find(separator);
            if (pos == std::string_view::npos) break;
            put(n++, text.substr(0, pos));
            text.remove_prefix(pos + sepFirst);
        }
    }
    put(n, text);
    return static_cast<int>(n);
}

std::string RepairSjisText(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    textunits::ForEachUnit(text, [&](const Unit& u) {
        // One space replaces the whole unit, so the text can become shorter in bytes.
        if (!u.valid || u.cp == 0xFFFD) out += ' ';
        else out.append(text.substr(u.pos, u.len));
    });
    return out;
}

std::string RepairSjisBytes(std::string_view sjis)
{
    std::string out(sjis);
    for (std::size_t i = 0; i < out.size();) {
        if (!IsSjisLeadByte(static_cast<std::uint8_t>(out[i]))) { ++i; continue; }
        if (i + 1 == out.size()) { out[i] = ' '; break; }
        if (!IsSjisTrailByte(static_cast<std::uint8_t>(out[i + 1]))) out[i] = out[i + 1] = ' ';
        // Lead and trail byte are passed together, since a trail byte can itself look like a lead
        // byte. Each bad byte is overwritten in place, so the length stays the same.
        i += 2;
    }
    return out;
}

void ShowMessageList(std::string_view text, platform::MsgType type)
{
    constexpr std::size_t kMaxLines = 51;
    // Sized beforehand so that index 0 exists even when SplitStr returns without storing anything.
    // The 51st line holds whatever is left, commas included.
    std::vector<std::string> items(kMaxLines);
    const int last = SplitStr(text, ",", items, kMaxLines);
    std::string message;
    for (int i = 0; i <= last; ++i) message += items[static_cast<std::size_t>(i)] + "\r";
    platform::MessageDlg(message, type, platform::mbOK);
}

std::string FormatText(const char* format, ...)
{
    va_list ap;
    va_start(ap, format);
    va_list again;
    // The measuring call uses up ap, so the second pass needs its own copy.
    va_copy(again, ap);
    const int n = std::vsnprintf(nullptr, 0, format, ap);
    va_end(ap);
    std::string out;
    if (n > 0) {
        // One extra byte for the final zero that vsnprintf writes; the resize after it takes that
        // byte off again.
        out.resize(static_cast<std::size_t>(n) + 1);
        std::vsnprintf(out.data(), out.size(), format, again);
        out.resize(static_cast<std::size_t>(n));
    }
    va_end(again);
    return out;
}
