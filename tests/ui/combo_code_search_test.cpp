#include "ui/model/combo_code_search.h"

#include <gtest/gtest.h>

TEST(ComboCodeSearch, FindsByCodeFromCurrentThenTop)
{
    const std::vector<std::string> items = {"選択なし", "10:現金", "11:小口現金", "AB:預金", "10:重複"};
    auto r = ComboCodeSearch(items, 0, "11", 2, ":");
    EXPECT_EQ(r.kind, ComboCodeSearchResult::Found);
    EXPECT_EQ(r.index, 2);
    // From the current item on: the later "10" is found first, then the top wraps.
    EXPECT_EQ(ComboCodeSearch(items, 3, "10", 2, ":").index, 4);
    EXPECT_EQ(ComboCodeSearch(items, 0, "10", 2, ":").index, 1);
    // Case is ignored; the code stops at KeyTerm or at KeyLen characters.
    r = ComboCodeSearch(items, 0, "ab:xyz", 4, ":");
    EXPECT_EQ(r.code, "ab");
    EXPECT_EQ(r.index, 3);
    EXPECT_EQ(ComboCodeSearch(items, 0, "11 extra", 2, ":").code, "11");
    EXPECT_EQ(ComboCodeSearch(items, 0, " 1", 2, ":").code, "1");
}

TEST(ComboCodeSearch, NotFoundSkippedAndOff)
{
    const std::vector<std::string> items = {"10:現金", "20:売掛金"};
    auto r = ComboCodeSearch(items, 1, "99", 2, ":");
    EXPECT_EQ(r.kind, ComboCodeSearchResult::NotFound);
    EXPECT_EQ(r.code, "99");
    r = ComboCodeSearch(items, 1, "現金", 2, ":");
    EXPECT_EQ(r.kind, ComboCodeSearchResult::Skipped);
    EXPECT_EQ(r.index, 1);
    // Half-width katakana is single-byte: searched.
    EXPECT_EQ(ComboCodeSearch(items, 0, "ｶ", 2, ":").kind, ComboCodeSearchResult::NotFound);
    EXPECT_EQ(ComboCodeSearch(items, 0, "10", 0, ":").kind, ComboCodeSearchResult::Skipped);
}
