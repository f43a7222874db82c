/*
 * Converts typed dates to TDateTime and formats dates with Western or Japanese era years.
 * SystemDef.UseWareki picks the calendar for FormatPeriod, FormatDateSlash and FormatDateKanji,
 * while FormatDateWareki uses the era regardless. In the three style functions the style is
 * compared as literal text to choose a printf layout, kind chooses the era name through EraName,
 * and Finish trims the result for kind 0. If formatting throws a standard exception, they fall
 * back to a fixed Western layout.
 */
#include "db/common/date_styles.h"

#include "db/common/accrecord.h"
#include "db/common/eras.h"
#include "db/common/string_utils.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <initializer_list>
#include <string_view>
#include <vector>

using platform::FormatDateTime;

namespace {

bool OneOf(const std::string& style, std::initializer_list<const char*> styles)
{
    for (const char* s : styles)
        if (style == s) return true;
    return false;
}

// Strips blanks and control characters at both ends. The cast to unsigned char matters: where char
// is signed, the bytes of Japanese UTF-8 text would be negative and be stripped as well.
std::string Trim(std::string_view s)
{
    std::size_t b = 0, e = s.size();
    while (b < e && static_cast<unsigned char>(s[b]) <= ' ') ++b;
    while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ') --e;
    return std::string(s.substr(b, e - b));
}

// Kind 0 gives no name, 2 the short one, and 3 the short one in slash layouts but the full one
// elsewhere. Other kinds get the full name.
std::string EraName(int kind, const TWarekiRec& w, bool slash)
{
    switch (kind) {
    case 0: return std::string();
    case 2: return w.ShortName;
    case 3: return slash ? w.ShortName : w.Name;
    default: return w.Name;
    }
}

// With kind 0 the era name is empty, so layouts such as "%s %.2d" begin with a blank that has to
// go. The trim also removes the padding of a one-digit first number, in Western dates too.
std::string Finish(std::string s, int kind) { return kind == 0 ? Trim(s) : s; }

// Reads "n/n/n" in year, month, day order; a two-digit year is 20xx below 50, else 19xx.
bool ReadDatePart(std::string_view s, TDateTime& out)
{
    // The widths are kept because the value alone cannot tell "50" from "0050": the first becomes
    // 1950, the second stays year 50.
    std::vector<int> nums, widths;
    std::size_t i = 0;
    while (i < s.size()) {
        int v = 0, w = 0;
        // Stopping after five digits keeps v far from overflow; a sixth digit is then met where
        // "/" is expected, and the text is rejected.
        while (i < s.size() && s[i] >= '0' && s[i] <= '9' && w < 5) { v = v * 10 + (s[i] - '0'); ++i; ++w; }
        if (w == 0) return false;
        nums.push_back(v);
        widths.push_back(w);
        if (i == s.size()) break;
        if (s[i] != '/') return false;
        ++i;
        // A slash with nothing behind it is refused, so "2024/1/" fails.
        if (i == s.size()) return false;
    }
    if (nums.size() != 3) return false;
    int y = nums[0];
    // 49 becomes 2049 and 50 becomes 1950. Years typed with three or more digits are taken as they
    // are.
    if (widths[0] <= 2) y += y < 50 ? 2000 : 1900;
    return platform::TryEncodeDate(y, nums[1], nums[2], out);
}

// Reads hours and minutes with optional seconds, which stay 0 when left out. out is written only
// on success.
bool ReadTimePart(std::string_view s, TDateTime& out)
{
    int parts[3] = {0, 0, 0};
    int count = 0;
    std::size_t i = 0;
    while (i < s.size() && count < 3) {
        int v = 0, w = 0;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9' && w < 3) { v = v * 10 + (s[i] - '0'); ++i; ++w; }
        if (w == 0) return false;
        parts[count++] = v;
        if (i == s.size()) break;
        if (s[i] != ':') return false;
        ++i;
    }
    // A fourth field leaves i short of the end, and hours alone give a count of 1; both are
    // refused.
    if (i != s.size() || count < 2) return false;
    if (parts[0] > 23 || parts[1] > 59 || parts[2] > 59) return false;
    out = platform::EncodeTime(parts[0], parts[1], parts[2], 0);
    return true;
}

std::string EraDate(TDateTime d)
{
    const TWarekiRec w = DateToWareki(d);
    return FormatText("%s %.2d/%.2d/%.2d", w.ShortName.c_str(), w.Year, w.Month, w.Day);
}

}  // namespace

// Returns 0 for text that cannot be read, so callers cannot tell a failure from the date value 0.
TDateTime TextToDate(const std::string& text)
{
    const std::string t = Trim(text);
    const std::size_t blank = t.find(' ');
    TDateTime date = 0, time = 0;
    // Without a blank the position is npos, and substr then takes the whole text as the date.
    if (!ReadDatePart(std::string_view(t).substr(0, blank), date)) return 0;
    // A time that is present but unreadable rejects the date as well. Trim allows several blanks
    // between the two parts.
    if (blank != std::string::npos && !ReadTimePart(Trim(std::string_view(t).substr(blank)), time)) return 0;
    return date + time;
}

std::string FormatPeriod(TDateTime dateFrom, TDateTime dateTo)
{
    const bool era = SystemDef.UseWareki == 1;
    const std::string a = era ? EraDate(dateFrom) : FormatDateTime("yyyy/mm/dd", dateFrom);
    const std::string b = era ? EraDate(dateTo) : FormatDateTime("yyyy/mm/dd", dateTo);
    return a + " ～ " + b;
}

std::string FormatDateSlash(const std::string& style, int kind, TDateTime date)
{
    try {
        std::string s;
        if (SystemDef.UseWareki == 1) {
            const TWarekiRec w = DateToWareki(date);
            // n points into g, so g must stay alive and unchanged until the text is formatted.
            const std::string g = EraName(kind, w, true);
            const char* n = g.c_str();
            // Era years have no four-digit form, so the yyyy and yy spellings share a layout. "mm"
            // and "dd" fill with zeros, "m" and "d" with blanks. A style not listed in this branch
            // leaves s empty.
            if (OneOf(style, {"yyyy/mm/dd", "yy/mm/dd"})) s = FormatText("%s %.2d/%.2d/%.2d", n, w.Year, w.Month, w.Day);
            else if (OneOf(style, {"yyyy/mm", "yy/mm"})) s = FormatText("%s %.2d/%.2d", n, w.Year, w.Month);
            else if (OneOf(style, {"yyyy", "yy"})) s = FormatText("%s %.2d", n, w.Year);
            else if (OneOf(style, {"yyyy/m/d", "yy/m/d", "y/m/d"})) s = FormatText("%s %2d/%2d/%2d", n, w.Year, w.Month, w.Day);
            else if (OneOf(style, {"yyyy/m", "yy/m", "y/m"})) s = FormatText("%s %2d/%2d", n, w.Year, w.Month);
            else if (style == "y") s = FormatText("%s %2d", n, w.Year);
            else if (style == "yy2/mm/dd") s = FormatText("%s%.2d/%.2d/%.2d", n, w.Year, w.Month, w.Day);
            // Kind 3 is the compact form: the blank after the short name and the padding inside
            // the numbers are taken out.
            if (kind == 3) s = DeleteSpaces(s);
        } else {
            const platform::DateParts d = platform::DecodeDate(date);
            const int yy = d.year % 100;
            // These styles are formatted by hand to pad month and day to two places, so that
            // columns line up: 1 April 2024 gives "2024/ 4/ 1". Styles not listed go to
            // FormatDateTime unchanged.
            if (style == "yyyy/m/d") s = FormatText("%4d/%2d/%2d", d.year, d.month, d.day);
            else if (OneOf(style, {"yy/m/d", "y/m/d"})) s = FormatText("%2d/%2d/%2d", yy, d.month, d.day);
            else if (style == "yyyy/m") s = FormatText("%4d/%2d", d.year, d.month);
            else if (OneOf(style, {"yy/m", "y/m/"})) s = FormatText("%2d/%2d", yy, d.month);
            else if (style == "yy2/mm/dd") s = FormatDateTime("yy/mm/dd", date);
            else s = FormatDateTime(style, date);
        }
        return Finish(s, kind);
    } catch (const std::exception&) {
        // The fallback ignores style, kind and the era setting.
        return FormatDateTime("yyyy/mm/dd", date);
    }
}

std::string FormatDateKanji(const std::string& style, int kind, TDateTime date)
{
    try {
        std::string s;
        if (SystemDef.UseWareki == 1) {
            const TWarekiRec w = DateToWareki(date);
            const std::string g = EraName(kind, w, false);
            const char* n = g.c_str();
            // A blank after 年 in the style moves the spacing out of the number: for December
            // "y年m月" gives "年12月", but "y年 m月" gives "年 12月". Keep the two families apart, since
            // the styles differ by that blank alone.
            if (OneOf(style, {"yyyy年mm月dd日", "yy年mm月dd日"})) s = FormatText("%s %.2d年%.2d月%.2d日", n, w.Year, w.Month, w.Day);
            else if (OneOf(style, {"yyyy年mm月", "yy年mm月"})) s = FormatText("%s %.2d年%.2d月", n, w.Year, w.Month);
            else if (OneOf(style, {"yyyy年", "yy年"})) s = FormatText("%s %.2d年", n, w.Year);
            else if (OneOf(style, {"yyyy年m月d日", "yy年m月d日", "y年m月d日"})) s = FormatText("%s %2d年%2d月%2d日", n, w.Year, w.Month, w.Day);
            else if (OneOf(style, {"yyyy年m月", "yy年m月", "y年m月"})) s = FormatText("%s %2d年%2d月", n, w.Year, w.Month);
            else if (style == "y") s = FormatText("%s %2d年", n, w.Year);
            else if (OneOf(style, {"yyyy年 m月 d日", "yy年 m月 d日", "y年 m月 d日"})) s = FormatText("%s %2d年 %d月 %d日", n, w.Year, w.Month, w.Day);
            else if (OneOf(style, {"yyyy年 m月", "yy年 m月", "y年 m月"})) s = FormatText("%s %2d年 %d月", n, w.Year, w.Month);
            else if (OneOf(style, {"yyyy年 mm月 dd日", "yy年 mm月 dd日"})) s = FormatText("%s %.2d年 %.2d月 %.2d日", n, w.Year, w.Month, w.Day);
            else if (OneOf(style, {"yyyy年 mm月", "yy年 mm月"})) s = FormatText("%s %.2d年 %.2d月", n, w.Year, w.Month);
        } else {
            const platform::DateParts d = platform::DecodeDate(date);
            // The remainder drops the century, so 2005 becomes 5; the layout then decides between
            // " 5" and "05".
            const int yy = d.year % 100;
            if (style == "yyyy年m月d日") s = FormatText("%4d年%2d月%2d日", d.year, d.month, d.day);
            else if (OneOf(style, {"yy年m月d日", "y年m月d日"})) s = FormatText("%2d年%2d月%2d日", yy, d.month, d.day);
            else if (style == "yyyy年m月") s = FormatText("%4d年%2d月", d.year, d.month);
            else if (OneOf(style, {"yy年m月", "y年m月"})) s = FormatText("%.2d年%2d月", yy, d.month);
            else if (style == "yyyy年 m月 d日") s = FormatText("%4d年 %d月 %d日", d.year, d.month, d.day);
            else if (style == "yyyy年 m月") s = FormatText("%4d年 %d月", d.year, d.month);
            else if (OneOf(style, {"yy年 m月 d日", "y年 m月 d日"})) s = FormatText("%.2d年 %d月 %d日", yy, d.month, d.day);
            else if (OneOf(style, {"yy年 m月", "y年 m月"})) s = FormatText("%.2d年 %d月", yy, d.month);
            else s = FormatDateTime(style, date);
        }
        return Finish(s, kind);
    } catch (const std::exception&) {
        return FormatDateTime("yyyy年mm月dd日", date);
    }
}

// An empty style means "gg ee年". An unlisted one gives an empty string, since there is no
// FormatDateTime branch here.
std::string FormatDateWareki(const std::string& styleIn, int kind, TDateTime date)
{
    try {
        const std::string style = styleIn.empty() ? "gg ee年" : styleIn;
        // Date 0 is treated as "no date" by the styles that test this flag. The number styles then
        // return an empty string, and the dotted ones return blanks around the separators to hold
        // the column width. The styles with 年, and "gg", do not test it and print what
        // DateToWareki gives for 0.
        const bool zero = date == 0;
        const TWarekiRec w = DateToWareki(date);
        const std::string g = EraName(kind, w, false);
        const char* n = g.c_str();
        std::string s;
        if (style == "gg ee年") s = FormatText("%s %.2d年", n, w.Year);
        else if (style == "gg 2e年") s = FormatText("%s %2d年", n, w.Year);
        else if (style == "gg e年") s = FormatText("%s %d年", n, w.Year);
        else if (style == "gg ee年mm月dd日") s = FormatText("%s %.2d年%.2d月%.2d日", n, w.Year, w.Month, w.Day);
        else if (style == "gg e年 m月 d日") s = FormatText("%s %d年 %d月 %d日", n, w.Year, w.Month, w.Day);
        else if (style == "e") s = zero ? "" : FormatText("%d", w.Year);
        else if (style == "ee") s = zero ? "" : FormatText("%.2d", w.Year);
        else if (style == "ggee･mm･dd") s = zero ? FormatText("%3s･%2s･%2s", "", "", "") : FormatText("%s%.2d･%.2d･%.2d", n, w.Year, w.Month, w.Day);
        else if (style == "ggee.mm.dd") s = zero ? FormatText("%3s･%2s･%2s", "", "", "") : FormatText("%s%.2d.%.2d.%.2d", n, w.Year, w.Month, w.Day);
        else if (style == "ee.mm.dd") s = zero ? FormatText("%2s･%2s･%2s", "", "", "") : FormatText("%.2d.%.2d.%.2d", w.Year, w.Month, w.Day);
        else if (style == "gg") s = g;
        else if (style == "ee mm") s = zero ? "" : FormatText("%.2d %.2d", w.Year, w.Month);
        return Finish(s, kind);
    } catch (const std::exception&) {
        // Unlike the other two style functions, this falls back to the Western year alone, without
        // month and day.
        return FormatDateTime("yyyy年", date);
    }
}
