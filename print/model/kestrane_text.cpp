/*
 * Prepares texts for the fields of print records. Texts come in and go out as UTF-8, but widths
 * count Shift-JIS bytes, so Spans first maps each character to its place in both forms and the
 * fitting functions cut only between characters. ColonText, OneLineText and PrintableText replace
 * what a record cannot hold. FormatInts is a separate small formatter for integers that reports an
 * unusable format by returning nothing, which lets callers test a format before keeping it.
 */
#include "print/model/kestrane_text.h"

#include "platform/sjis.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace {

// One character of a UTF-8 text with its byte range in the Shift-JIS form.
struct CharSpan {
    std::size_t utf8Pos, utf8Len;
    int sjisPos, sjisLen;   // sjisPos from 0
};

// For "aあ" the spans are bytes 0-0 and 1-3 in UTF-8 but 0-0 and 1-2 in Shift-JIS, so SjisLength
// gives 3.
std::vector<CharSpan> Spans(std::string_view text)
{
    std::vector<CharSpan> spans;
    int sjis = 0;
    for (std::size_t pos = 0; pos < text.size();) {
        std::size_t len = 1;
        const int w = static_cast<int>(platform::SjisCharWidth(text, pos, &len));
        // Guarantees progress: a length of 0 would keep the loop at the same position for ever.
        len = std::max<std::size_t>(1, len);
        spans.push_back({pos, len, sjis, w});
        sjis += w;
        pos += len;
    }
    return spans;
}

int SjisLength(const std::vector<CharSpan>& spans)
{
    return spans.empty() ? 0 : spans.back().sjisPos + spans.back().sjisLen;
}

// The UTF-8 text of the characters that start at Shift-JIS bytes [from, to).
std::string Slice(std::string_view text, const std::vector<CharSpan>& spans, int from, int to)
{
    // A character that only partly lies in the range is left out whole, so the result can be a
    // byte shorter than asked.
    std::string out;
    for (const CharSpan& c : spans)
        if (c.sjisPos >= from && c.sjisPos + c.sjisLen <= to) out.append(text.substr(c.utf8Pos, c.utf8Len));
    return out;
}

// The blanks that Spaces(width) cut to width bytes adds to a text of len bytes.
std::string PadFor(int width, int len)
{
    // Callers make sure that len is below width, since a negative difference would turn into a
    // huge count. A width above 126 adds nothing, because Spaces is empty there.
    const std::string pad = Spaces(width);
    return pad.substr(0, std::min<std::size_t>(pad.size(), static_cast<std::size_t>(width - len)));
}

}  // namespace

std::string ColonText(std::string_view text)
{
    std::string out(text);
    std::replace(out.begin(), out.end(), ';', ':');
    return out;
}

// As ColonText: the bytes of CR and LF are never part of another UTF-8
// character, so each one found is a character of its own.
std::string OneLineText(std::string_view text)
{
    std::string out(text);
    std::replace_if(out.begin(), out.end(), [](char c) { return c == '\r' || c == '\n'; }, ' ');
    return out;
}

bool CutsCharacter(std::string_view text, int len)
{
    for (const CharSpan& c : Spans(text)) {
        // Positions start at 0 and len counts bytes, so a character starting at len - 1 has its
        // first byte as the last one kept. With "aあ" and len 2 that is あ, two bytes wide, and the
        // answer is true.
        if (c.sjisPos + 1 > len) break;
        if (c.sjisPos + 1 == len) return c.sjisLen == 2;
    }
    return false;
}

std::string Spaces(int n)
{
    if (n <= 0 || n > 126) return {};
    return std::string(static_cast<std::size_t>(n), ' ');
}

std::string FitTextLeft(std::string_view text, int width)
{
    if (width <= 0) return {};
    const auto spans = Spans(text);
    const int len = SjisLength(spans);
    if (len < width) return std::string(text) + PadFor(width, len);
    // A cut in the middle of a character gives width - 1 bytes with no blank added: "aあ" at width
    // 2 becomes "a".
    return Slice(text, spans, 0, CutsCharacter(text, width) ? width - 1 : width);
}

std::string FitTextRight(std::string_view text, int width)
{
    if (width <= 0) return {};
    const auto spans = Spans(text);
    const int len = SjisLength(spans);
    if (len < width) return PadFor(width, len) + std::string(text);
    // Keeps the end of the text. For "あいう" at width 3 the cut falls at byte 3, inside い (bytes
    // 2-3), so it moves to 4 and only "う" remains.
    int from = len - width;
    for (const CharSpan& c : spans)
        if (c.sjisPos < from && c.sjisPos + c.sjisLen > from) from = c.sjisPos + c.sjisLen;   // skip the trail byte
    return Slice(text, spans, from, len);
}

std::string OnOffText(std::string_view text)
{
    // The comparison is exact, so "off" in lower case passes unchanged.
    if (text == "OFF") return "1";
    return std::string(text);
}

int CountText(std::string text, std::string_view sub)
{
    if (sub.empty()) return 0;
    int count = 0;
    // Each search starts again at the front of the shortened text, so pieces that join after a
    // removal count too: "%%DD" holds "%D" twice.
    for (std::size_t at = text.find(sub); at != std::string::npos; at = text.find(sub)) {
        text.erase(at, sub.size());
        ++count;
    }
    return count;
}

// Accepts %[index:][-][width][.precision] followed by d, u or x in either case. Any other letter,
// an incomplete conversion or a missing argument gives nullopt; surplus arguments are ignored.
std::optional<std::string> FormatInts(std::string_view format, const std::vector<long long>& args)
{
    std::string out;
    std::size_t next = 0;   // the argument the next conversion takes
    auto takeArg = [&](long long& v) {
        if (next >= args.size()) return false;
        v = args[next++];
        return true;
    };
    // Reads digits or, for "*", takes the next argument; it fails only when that argument is
    // missing. Digits are capped at 100000, so a long run of them cannot overflow.
    auto readNumber = [&](std::size_t& i, long long& v, bool& present) {
        present = false;
        if (i < format.size() && format[i] == '*') {
            ++i;
            present = true;
            return takeArg(v);
        }
        v = 0;
        while (i < format.size() && std::isdigit(static_cast<unsigned char>(format[i]))) {
            v = std::min<long long>(v * 10 + (format[i] - '0'), 100000);
            present = true;
            ++i;
        }
        return true;
    };
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%') {
            out += format[i];
            continue;
        }
        if (++i >= format.size()) return std::nullopt;
        if (format[i] == '%') {
            out += '%';
            continue;
        }
        long long number = 0;
        bool present = false;
        if (!readNumber(i, number, present)) return std::nullopt;
        // The number was an index and not a width, so the width is read anew. With arguments 5 and
        // 7, "%1:d %0:d" gives "7 5"; later conversions go on from the index.
        if (present && i < format.size() && format[i] == ':') {   // argument index
            next = static_cast<std::size_t>(number);
            ++i;
            if (!readNumber(i, number, present)) return std::nullopt;
        }
        bool left = false;
        if (!present && i < format.size() && format[i] == '-') {
            left = true;
            ++i;
            if (!readNumber(i, number, present)) return std::nullopt;
        }
        const long long width = present ? number : 0;
        long long precision = -1;
        if (i < format.size() && format[i] == '.') {
            ++i;
            if (!readNumber(i, number, present)) return std::nullopt;
            precision = number;
        }
        if (i >= format.size()) return std::nullopt;
        const char type = static_cast<char>(std::toupper(static_cast<unsigned char>(format[i])));
        long long value = 0;
        if ((type != 'D' && type != 'U' && type != 'X') || !takeArg(value)) return std::nullopt;
        char buf[64];
        if (type == 'X') std::snprintf(buf, sizeof buf, "%llX", static_cast<unsigned long long>(value));
        else if (type == 'U') std::snprintf(buf, sizeof buf, "%llu", static_cast<unsigned long long>(value));
        else std::snprintf(buf, sizeof buf, "%lld", value < 0 ? -value : value);
        std::string digits = buf;
        // Zeros go in before the sign and the blanks after it, so precision counts digits only: -5
        // with "%6.3d" becomes "-005" and then "  -005".
        if (precision > static_cast<long long>(digits.size()))
            digits.insert(0, static_cast<std::size_t>(precision) - digits.size(), '0');
        if (type == 'D' && value < 0) digits.insert(0, "-");
        if (width > static_cast<long long>(digits.size())) {
            const std::string pad(static_cast<std::size_t>(width) - digits.size(), ' ');
            digits = left ? digits + pad : pad + digits;
        }
        out += digits;
    }
    return out;
}

std::string PrintableText(std::string_view text)
{
    // The replacement is the full-width mark, two bytes in Shift-JIS, so this has to run before a
    // text is fitted to a width.
    return platform::ReplaceNonSjis(text, "？");
}
