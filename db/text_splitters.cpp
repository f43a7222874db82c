/*
 * Cuts a delimited text into items with one parser run under two rules: the standard one, where a
 * space ends an unquoted item, and the string list's, where spaces stay inside. TMojiBunkatu picks
 * the rule by Mode and reads Delimiter during SetText, so both must be set before that call. Items
 * and Count are then replaced together.
 */
#include "db/text_splitters.h"

namespace {

// One parser for both rules: maxSkip is the highest character code that is
// skipped around items and ends an unquoted item (32 standard, 31 keeps spaces).
std::vector<std::string> Parse(const std::string& text, char delimiter, char quote, unsigned char maxSkip, bool trim)
{
    std::vector<std::string> items;
    const std::size_t n = text.size();
    std::size_t p = 0;
    // Unsigned, so that the bytes of multi-byte characters compare above maxSkip instead of as
    // negative numbers. Past the end it gives 0, which no loop here takes for text.
    auto at = [&](std::size_t i) -> unsigned char { return i < n ? static_cast<unsigned char>(text[i]) : 0; };
    auto skip = [&] {
        while (p < n && at(p) >= 1 && at(p) <= maxSkip) ++p;
    };
    auto add = [&](std::string s) {
        if (trim) {
            // The length 33 must be given: the set begins with a NUL, at which a plain C string
            // would end and leave the set empty.
            const auto b = s.find_first_not_of(std::string("\0\x01\x02\x03\x04\x05\x06\x07\x08\t\n\x0b\x0c\r\x0e\x0f\x10\x11\x12\x13\x14\x15\x16\x17\x18\x19\x1a\x1b\x1c\x1d\x1e\x1f ", 33));
            s = b == std::string::npos ? std::string() : s.substr(b);
            while (!s.empty() && static_cast<unsigned char>(s.back()) <= 32) s.pop_back();
        }
        items.push_back(std::move(s));
    };
    skip();
    // A NUL met between items ends the parsing, even when more text follows.
    while (p < n && at(p) != 0) {
        std::string s;
        if (at(p) == static_cast<unsigned char>(quote)) {
            ++p;
            while (p < n) {
                if (text[p] == quote) {
                    // A doubled quote stands for one quote inside the item: "a""b" gives a"b.
                    if (p + 1 < n && text[p + 1] == quote) {
                        s += quote;
                        p += 2;
                        continue;
                    }
                    ++p;
                    break;
                }
                s += text[p++];   // an unclosed quote takes the rest of the text
            }
        } else {
            // For a b,c the limit 32 gives the three items a, b and c, the limit 31 the two items
            // "a b" and c. A quote after the first character is ordinary text here.
            const std::size_t start = p;
            while (p < n && at(p) > maxSkip && text[p] != delimiter) ++p;
            s = text.substr(start, p - start);
        }
        add(std::move(s));
        skip();
        if (p < n && text[p] == delimiter) {
            // A delimiter at the very end still has an empty item behind it: "a," gives two items.
            // In "a,,b" the empty middle item comes from the unquoted branch, which stops at once
            // on the second delimiter.
            if (p + 1 >= n) add(std::string());
            ++p;
            skip();
        }
    }
    return items;
}

}  // namespace

void SetQuotedCommaText(TStringList2& list, const std::string& text)
{
    list.Delimiter = ',';
    list.QuoteChar = '"';
    LoadDelimitedText(list, text);
}

void LoadDelimitedText(TStringList2& list, const std::string& text)
{
    list.Strings = Parse(text, list.Delimiter, list.QuoteChar, 31, list.TrimItems);
}

std::vector<std::string> StandardDelimitedItems(const std::string& text, char delimiter, char quote)
{
    return Parse(text, delimiter, quote, 32, false);
}

namespace uAccClasses {

void TMojiBunkatu::Clear()
{
    Items.clear();
    Count = 0;
}

void TMojiBunkatu::SetText(const std::string& text)
{
    Clear();
    if (Mode == 1) {
        TStringList2 list;
        list.TrimItems = true;
        if (Delimiter == ',') {
            SetQuotedCommaText(list, text);
        } else {
            list.Delimiter = Delimiter;
            LoadDelimitedText(list, text);
        }
        Items = std::move(list.Strings);
    } else {
        Items = StandardDelimitedItems(text, Delimiter);
    }
    // Parsing an empty text gives no items; adding one lets callers read item 0 without asking
    // first.
    if (Items.empty()) Items.push_back(std::string());
    Count = static_cast<int>(Items.size());
}

std::string TMojiBunkatu::GetItem(int index) const
{
    if (index < 0 || index >= Count) return std::string();
    return Items[static_cast<std::size_t>(index)];
}

}  // namespace uAccClasses
