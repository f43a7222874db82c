#include "export/moji_bunkatu.h"

namespace ComDataExp {
namespace {

bool IsBlank(char c) { return c >= 1 && c <= ' '; }

// A quoted item starting at text[pos] (the opening quote); pos ends after
// the closing quote, or at the end when the quote is not closed.
std::string QuotedItem(const std::string& text, std::size_t& pos)
{
    std::string item;
    ++pos;
    while (pos < text.size()) {
        if (text[pos] == '"') {
            if (pos + 1 < text.size() && text[pos + 1] == '"') {
                item += '"';
                pos += 2;
                continue;
            }
            ++pos;
            return item;
        }
        item += text[pos++];
    }
    return item;
}

}  // namespace

TMojiBunkatu::TMojiBunkatu() { Clear(); }

void TMojiBunkatu::Clear()
{
    Items.clear();
    Count = 0;
}

void TMojiBunkatu::SetText(const std::string& text)
{
    Clear();
    std::size_t pos = 0;
    const std::size_t n = text.size();
    while (pos < n && IsBlank(text[pos])) ++pos;
    while (pos < n && text[pos] != '\0') {
        if (text[pos] == '"') {
            Items.push_back(QuotedItem(text, pos));
        } else {
            const std::size_t start = pos;
            while (pos < n && static_cast<unsigned char>(text[pos]) > ' ' && text[pos] != Delimiter) ++pos;
            Items.push_back(text.substr(start, pos - start));
        }
        while (pos < n && IsBlank(text[pos])) ++pos;
        if (pos < n && text[pos] == Delimiter) {
            if (pos + 1 == n) Items.emplace_back();   // a delimiter at the end ends an empty item
            do {
                ++pos;
            } while (pos < n && IsBlank(text[pos]));
        }
    }
    if (Items.empty()) Items.emplace_back();
    Count = static_cast<int>(Items.size());
}

void TMojiBunkatu::GetItem(int index, std::string& s) const
{
    s.clear();
    if (index >= 0 && index < Count) s = Items[static_cast<std::size_t>(index)];
}

std::string TMojiBunkatu::Item(int index) const
{
    std::string s;
    GetItem(index, s);
    return s;
}

}  // namespace ComDataExp
