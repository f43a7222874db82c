/*
 * Cuts an edit to a byte limit by finding what changed between two texts and shortening only that
 * part; widths are Shift-JIS bytes, while positions are code point indexes.
 */
#include "ui/model/text_limit.h"

#include <algorithm>

#include "db/common/text_units.h"
#include "platform/sjis.h"

std::size_t SjisWidth(char32_t c)
{
    std::string utf8;
    textunits::AppendUtf8(utf8, c);
    return platform::SjisCharWidth(utf8, 0);
}

std::size_t SjisBytes(const std::u32string& text)
{
    std::size_t n = 0;
    for (char32_t c : text) n += SjisWidth(c);
    return n;
}

std::u32string SjisFit(const std::u32string& s, std::size_t room)
{
    // Stops at the first character that does not fit, even if a narrower one follows.
    std::size_t used = 0, n = 0;
    while (n < s.size() && used + SjisWidth(s[n]) <= room) used += SjisWidth(s[n++]);
    return s.substr(0, n);
}

FittedEdit FitEdit(const std::u32string& before, const std::u32string& after, std::size_t maxBytes)
{
    // The change is what lies between the parts both texts share at either end.
    std::size_t head = 0;
    while (head < before.size() && head < after.size() && before[head] == after[head]) ++head;
    // Only what head left over is compared, so repeated characters count once: from "aa" to "aaa"
    // head is 2 and tail 0.
    std::size_t tail = 0;
    while (tail < before.size() - head && tail < after.size() - head &&
           before[before.size() - 1 - tail] == after[after.size() - 1 - tail])
        ++tail;
    const std::u32string kept = after.substr(0, head) + after.substr(after.size() - tail);
    const std::size_t keptBytes = SjisBytes(kept);
    const std::u32string inserted = after.substr(head, after.size() - head - tail);
    // The comparison keeps the unsigned subtraction from wrapping when the kept text alone passes
    // the limit.
    const std::u32string fits = SjisFit(inserted, maxBytes > keptBytes ? maxBytes - keptBytes : 0);
    FittedEdit r;
    r.text = after.substr(0, head) + fits + after.substr(after.size() - tail);
    r.caret = static_cast<int>(head + fits.size());
    return r;
}
