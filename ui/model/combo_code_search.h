#pragma once
// The code search of the combo box: typing a code finds the first entry
// whose text begins with it.
#include <string>
#include <vector>

struct ComboCodeSearchResult {
    enum Kind { Skipped, Found, NotFound } kind = Skipped;
    int index = -1;        // the item found
    std::string code;      // the code searched for
};

// The code is the text up to keyTerm, or its first keyLen characters when
// keyTerm comes later or not at all, trimmed. A text that begins with a
// double-byte character is not searched. The search runs from `current` to
// the end and then from the top, comparing ASCII letters without case.
ComboCodeSearchResult ComboCodeSearch(const std::vector<std::string>& items, int current, const std::string& text,
                                      int keyLen, const std::string& keyTerm);
