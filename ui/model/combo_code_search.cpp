/*
 * Cuts a code out of the typed text, counting in code points rather than bytes, then walks the
 * items once as a ring from the current entry, so that entry wins while it still matches. When no
 * search is made, the kind stays Skipped.
 */
#include "ui/model/combo_code_search.h"

#include <cctype>

#include "platform/sjis.h"
#include "ui/model/halvex_edit_model.h"
#include "ui/model/trim_blanks.h"

namespace {

bool StartsWithNoCase(const std::string& text, const std::string& prefix)
{
    if (prefix.size() > text.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != std::tolower(static_cast<unsigned char>(prefix[i])))
            return false;
    return true;
}

}  // namespace

ComboCodeSearchResult ComboCodeSearch(const std::vector<std::string>& items, int current, const std::string& text,
                                      int keyLen, const std::string& keyTerm)
{
    ComboCodeSearchResult r;
    if (keyLen <= 0) return r;
    if (!text.empty() && platform::SjisCharWidth(text, 0) == 2) {
        r.index = current;
        return r;
    }
    std::u32string t = ToU32(text);
    std::size_t n = static_cast<std::size_t>(keyLen);
    if (!keyTerm.empty()) {
        std::size_t p = t.find(ToU32(keyTerm));
        // With keyLen 4 and keyTerm ":", "12:abc" gives p = 2 and the code "12"; "12345:abc" gives
        // p = 5, beyond n, and the code "1234".
        if (p != std::u32string::npos && p <= n) n = p;
    }
    r.code = TrimSpacesAndTabs(ToUtf8(t.substr(0, n)));
    const int count = static_cast<int>(items.size());
    const int start = (current >= 0 && current < count) ? current : 0;
    for (int k = 0; k < count; ++k) {
        const int i = (start + k) % count;
        // An empty code is a prefix of anything, so it matches the starting item.
        if (StartsWithNoCase(items[static_cast<std::size_t>(i)], r.code)) {
            r.kind = ComboCodeSearchResult::Found;
            r.index = i;
            return r;
        }
    }
    r.kind = ComboCodeSearchResult::NotFound;
    return r;
}
