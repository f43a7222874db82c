#pragma once
// The export's own text splitter, with which the wizard compares version texts.
#include <string>
#include <vector>

namespace ComDataExp {

using TMojiArray = std::vector<std::string>;

// Splits a text by the delimited-text rules of a string list: items are
// separated by Delimiter and by blanks (characters 1 to 32) outside quotes;
// a double-quoted stretch is one item, a doubled quote inside standing for
// one quote. An empty text gives one empty item.
class TMojiBunkatu {
public:
    TMojiBunkatu();

    char Delimiter = ',';
    TMojiArray Items;
    int Count = 0;

    void SetText(const std::string& text);
    // S := Items[Index], or empty outside 0 .. Count - 1.
    void GetItem(int index, std::string& s) const;
    std::string Item(int index) const;
    void Clear();
};

}  // namespace ComDataExp
