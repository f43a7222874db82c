/*
 * Turns doubles into text and back without using the locale. FormatFloat splits the format into
 * sections, parses each into tokens, picks one by the sign of the value, rounds the value as
 * decimal digit strings and lets Render lay those digits over the tokens. Since the choice of
 * section depends on the rounded result, rounding can happen twice. StrToFloat checks the syntax
 * itself before it lets the library convert.
 */
#include "platform/format_float.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace platform {
namespace {

struct Token {
    enum Kind { Literal, Digit, Point } kind;
    char digit = 0;        // '0' or '#'
    std::string text;      // literal
};

struct Section {
    std::vector<Token> tokens;
    bool grouping = false;
    bool empty = true;
};

std::vector<std::string> SplitSections(std::string_view fmt)
{
    // Starts with one section, so even a format without ";" gives the caller an element 0.
    std::vector<std::string> out(1);
    char quote = 0;
    for (char c : fmt) {
        if (quote) {
            if (c == quote) quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == ';') {
            out.emplace_back();
            continue;
        }
        // Quote marks are kept in the text because ParseSection needs them to tell literals from
        // placeholders. A ";" inside quotes arrives here too and does not split.
        out.back() += c;
    }
    return out;
}

Section ParseSection(std::string_view s)
{
    Section sec;
    // Records that the section's text was empty, as the middle one in "0;;z"; FormatFloat then
    // falls back to the first section.
    sec.empty = s.empty();
    bool point = false;
    auto literal = [&](std::string_view t) {
        // Neighbouring literal characters are joined into one token.
        if (!sec.tokens.empty() && sec.tokens.back().kind == Token::Literal) sec.tokens.back().text += t;
        else sec.tokens.push_back({Token::Literal, 0, std::string(t)});
    };
    for (std::size_t i = 0; i < s.size(); ++i) {
        char c = s[i];
        if (c == '"' || c == '\'') {
            std::size_t end = s.find(c, i + 1);
            // A quote that is never closed runs to the end of the section.
            if (end == std::string_view::npos) end = s.size();
            literal(s.substr(i + 1, end - i - 1));
            i = end;
        } else if (c == '0' || c == '#') {
            sec.tokens.push_back({Token::Digit, c, {}});
        } else if (c == '.' && !point) {
            point = true;
            sec.tokens.push_back({Token::Point, 0, {}});
        } else if (c == ',') {
            // A comma is never output as a literal: before the point it switches grouping on,
            // after it it has no effect.
            if (!point) sec.grouping = true;
        } else {
            literal(std::string_view(&s[i], 1));
        }
    }
    return sec;
}

// Decimal digits of |value| rounded to 15 significant digits, as integer and fraction digit strings.
void DecimalDigits(double value, std::string& intPart, std::string& fracPart)
{
    char buf[64];
    // Precision 14 in scientific form gives one digit before the point and 14 after it, 15 in all.
    // The sign is dropped here; FormatFloat puts it back.
    auto r = std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::scientific, 14);
    std::string s(buf, r.ptr);
    std::size_t e = s.find('e');
    int exp = std::atoi(s.c_str() + e + 1);
    std::string mant;
    for (std::size_t i = 0; i < e; ++i)
        if (s[i] != '.') mant += s[i];
    // mant holds 15 digits, the first one at 10^exp.
    int pointPos = exp + 1;   // digits before the decimal point
    if (pointPos <= 0) {
        intPart = "0";
        // 0.05 is 5.00000000000000e-02, so pointPos is -1 and one zero goes before the mantissa:
        // the fraction starts "05".
        fracPart = std::string(static_cast<std::size_t>(-pointPos), '0') + mant;
    } else if (pointPos >= static_cast<int>(mant.size())) {
        // Values of 10^14 and up have no fraction digits left; zeros fill the places beyond the 15
        // known digits.
        intPart = mant + std::string(static_cast<std::size_t>(pointPos) - mant.size(), '0');
        fracPart.clear();
    } else {
        intPart = mant.substr(0, static_cast<std::size_t>(pointPos));
        fracPart = mant.substr(static_cast<std::size_t>(pointPos));
    }
}

// Rounds the digit strings half away from zero to `decimals` fraction digits.
void RoundDigits(std::string& intPart, std::string& fracPart, std::size_t decimals)
{
    if (fracPart.size() <= decimals) {
        fracPart.append(decimals - fracPart.size(), '0');
        return;
    }
    // Only the first dropped digit decides, since the digits are already decimal. 9.996 to two
    // places: the 6 rounds up, "999" turns into "000", a 1 is put in front, and "1000" is split
    // again into "10" and "00".
    bool up = fracPart[decimals] >= '5';
    fracPart.resize(decimals);
    if (!up) return;
    std::string all = intPart + fracPart;
    int i = static_cast<int>(all.size()) - 1;
    while (i >= 0 && all[static_cast<std::size_t>(i)] == '9') all[static_cast<std::size_t>(i--)] = '0';
    if (i < 0) all.insert(all.begin(), '1');
    else ++all[static_cast<std::size_t>(i)];
    intPart = all.substr(0, all.size() - decimals);
    fracPart = all.substr(all.size() - decimals);
}

bool AllZero(const std::string& a, const std::string& b)
{
    for (char c : a) if (c != '0') return false;
    for (char c : b) if (c != '0') return false;
    return true;
}

std::string Render(const Section& sec, const std::string& intIn, const std::string& fracIn)
{
    std::size_t intSlots = 0, minInt = 0, fracSlots = 0, minFrac = 0;
    bool point = false, seenZero = false;
    for (const Token& t : sec.tokens) {
        if (t.kind == Token::Point) point = true;
        if (t.kind != Token::Digit) continue;
        if (!point) {
            ++intSlots;
            if (t.digit == '0') seenZero = true;
            // From the first "0" on, every integer placeholder demands a digit, even a "#": "#0#0"
            // needs at least three.
            if (seenZero) ++minInt;
        } else {
            ++fracSlots;
            // The last "0" after the point sets the minimum, so "0.0#0#" keeps at least three
            // decimals.
            if (t.digit == '0') minFrac = fracSlots;
        }
    }
    std::string intDigits = intIn;
    while (intDigits.size() > 1 && intDigits[0] == '0') intDigits.erase(0, 1);
    // Without a "0" before the point a zero integer part vanishes: 0.5 with "#.00" gives ".50".
    if (intDigits == "0" && minInt == 0) intDigits.clear();
    if (intDigits.size() < minInt) intDigits.insert(0, minInt - intDigits.size(), '0');
    if (sec.grouping) {
        std::string g;
        for (std::size_t i = 0; i < intDigits.size(); ++i) {
            // A comma goes in wherever a multiple of three digits remains: 1234567 gets one before
            // the 2 and one before the 5.
            if (i > 0 && (intDigits.size() - i) % 3 == 0) g += ',';
            g += intDigits[i];
        }
        intDigits = g;
    }
    std::string frac = fracIn;
    while (frac.size() > minFrac && frac.back() == '0') frac.pop_back();

    // Literals before the first placeholder lead, the others follow the part they stand in.
    std::string out, middle;
    bool numberOut = false, inFrac = false;
    std::size_t fracUsed = 0;
    for (const Token& t : sec.tokens) {
        switch (t.kind) {
        case Token::Literal:
            if (!numberOut) out += t.text;
            else if (inFrac) out += t.text;
            else middle += t.text;
            break;
        case Token::Digit:
            // The first placeholder outputs the whole integer part, however many placeholders
            // there are, so large numbers are never cut. Literals between later integer
            // placeholders wait in middle and come out before the point: 123 with "0-0" gives
            // "123-".
            if (!numberOut) { out += intDigits; numberOut = true; }
            if (inFrac && fracUsed < frac.size()) out += frac[fracUsed++];
            break;
        case Token::Point:
            if (!numberOut) { out += intDigits; numberOut = true; }
            out += middle;
            middle.clear();
            inFrac = true;
            // The point is left out when no decimals remain, so 5 with "0.##" gives "5".
            if (!frac.empty()) out += '.';
            break;
        }
    }
    if (!numberOut) out += intDigits;
    out += middle;
    return out;
}

}  // namespace

std::string FormatFloat(std::string_view format, double value)
{
    if (format.empty()) return FloatToStr(value);
    std::vector<std::string> texts = SplitSections(format);
    std::vector<Section> secs;
    for (const auto& t : texts) secs.push_back(ParseSection(t));

    const Section* sec = &secs[0];
    bool minus = value < 0;
    if (minus && secs.size() >= 2 && !secs[1].empty) {
        sec = &secs[1];
        // The negative section brings its own sign marks: -5 with "0;(0)" gives "(5)", without a
        // minus.
        minus = false;
    }
    auto fracSlots = [](const Section& s) {
        std::size_t n = 0;
        bool point = false;
        for (const Token& t : s.tokens) {
            if (t.kind == Token::Point) point = true;
            else if (t.kind == Token::Digit && point) ++n;
        }
        return n;
    };
    std::string ip, fp;
    DecimalDigits(value, ip, fp);
    std::string rip = ip, rfp = fp;
    RoundDigits(rip, rfp, fracSlots(*sec));
    // Tested after rounding, so -0.004 with "0.00" counts as zero and gives "0.00" without a
    // minus.
    if (AllZero(rip, rfp)) {
        minus = false;
        sec = (secs.size() >= 3 && !secs[2].empty) ? &secs[2] : &secs[0];
        // Starts again from the unrounded digits, because the section now chosen may have a
        // different number of decimals.
        rip = ip;
        rfp = fp;
        RoundDigits(rip, rfp, fracSlots(*sec));
    }
    return (minus ? "-" : "") + Render(*sec, rip, rfp);
}

std::optional<double> StrToFloat(std::string_view text)
{
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    if (text.empty()) return std::nullopt;
    std::string_view body = text;
    if (body.front() == '+' || body.front() == '-') body.remove_prefix(1);
    std::size_t digits = 0, i = 0;
    bool point = false;
    for (; i < body.size(); ++i) {
        char c = body[i];
        if (c >= '0' && c <= '9') ++digits;
        else if (c == '.' && !point) point = true;
        else break;
    }
    // Rejects "", "-" and ".", which have no digit. This check also keeps out "inf" and "nan",
    // which from_chars would accept.
    if (digits == 0) return std::nullopt;
    if (i < body.size()) {
        if (body[i] != 'e' && body[i] != 'E') return std::nullopt;
        std::size_t j = i + 1;
        if (j < body.size() && (body[j] == '+' || body[j] == '-')) ++j;
        if (j == body.size()) return std::nullopt;
        for (; j < body.size(); ++j)
            if (body[j] < '0' || body[j] > '9') return std::nullopt;
    }
    std::string s(text);
    // from_chars accepts no leading plus sign, so it is removed.
    if (s[0] == '+') s.erase(0, 1);
    if (s.size() > 1 && s[0] == '-' && s[1] == '.') s.insert(1, "0");
    if (s[0] == '.') s.insert(0, "0");
    double v = 0;
    auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    // A number outside the range of double, such as "1e999", also gives nullopt.
    if (r.ec != std::errc() || r.ptr != s.data() + s.size()) return std::nullopt;
    return v;
}

double StrToFloatDef(std::string_view text, double def)
{
    auto v = StrToFloat(text);
    return v ? *v : def;
}

std::string FloatToStr(double value)
{
    // Catches negative zero as well, which would otherwise print as "-0".
    if (value == 0) return "0";
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 15);
    std::string s(buf, r.ptr);
    std::size_t e = s.find('e');
    if (e != std::string::npos) {
        // 1e+20 -> 1E20, 1e-07 -> 1E-7
        std::string mant = s.substr(0, e);
        int exp = std::atoi(s.c_str() + e + 1);
        s = mant + "E" + std::to_string(exp);
    }
    return s;
}

}  // namespace platform
