#pragma once
// The framework's text splitters: a string list with a delimited-text loader
// that keeps spaces inside items, and TMojiBunkatu, which splits one line at a
// separator character. Multi-byte characters never end an item.
#include <string>
#include <vector>

using TMojiArray = std::vector<std::string>;

struct TStringList2 {
    std::vector<std::string> Strings;
    char Delimiter = ',';
    char QuoteChar = '"';
    bool TrimItems = false;   // items read by LoadDelimitedText are trimmed
};

// Delimiter ',' and quote '"', then LoadDelimitedText.
void SetQuotedCommaText(TStringList2& list, const std::string& text);
// Replaces the items by those of text: quoted items (doubled quotes inside),
// unquoted items up to the delimiter or a control character (spaces stay).
void LoadDelimitedText(TStringList2& list, const std::string& text);
// The platform's standard parsing: as above, but a space also ends an
// unquoted item and is skipped around items.
std::vector<std::string> StandardDelimitedItems(const std::string& text, char delimiter, char quote = '"');

namespace uAccClasses {

class TMojiBunkatu {
public:
    char Delimiter = ',';
    TMojiArray Items;
    int Count = 0;
    unsigned char Mode = 0;   // 0 standard parsing, 1 TStringList2 with trimming

    void Clear();
    // Splits the text; Count is at least 1 (one empty item for an empty text).
    void SetText(const std::string& text);
    // The item, or "" outside 0..Count-1.
    std::string GetItem(int index) const;
};

}  // namespace uAccClasses

using uAccClasses::TMojiBunkatu;
