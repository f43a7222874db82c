/*
 * Checks the text splitter against a table of inputs and then its item access. SetText cuts the
 * text by the current Delimiter, so the delimiter is set first; Items and Count hold the result
 * until the next SetText or Clear.
 */
#include "export/moji_bunkatu.h"

#include <gtest/gtest.h>

using ComDataExp::TMojiBunkatu;

TEST(MojiBunkatu, SplitsByDelimiterBlanksAndQuotes)
{
    struct Case {
        char delimiter;
        std::string text;
        std::vector<std::string> items;
    };
    // A blank outside quotes separates like the comma, but blanks around a comma add no item.
    // Inside quotes a doubled quote stands for one, and a missing closing quote takes the rest.
    // Empty text still gives one empty item.
    const std::vector<Case> cases = {
        {'.', "12.0", {"12", "0"}},
        {'.', "12.0.3", {"12", "0", "3"}},
        {'.', "", {""}},
        {',', "", {""}},
        {',', "   ", {""}},
        {',', "a,b", {"a", "b"}},
        {',', "a , b", {"a", "b"}},
        {',', "a b,c", {"a", "b", "c"}},
        {',', "a,,b", {"a", "", "b"}},
        {',', "a,", {"a", ""}},
        {',', ",a", {"", "a"}},
        {',', "\"a b\",c", {"a b", "c"}},
        {',', "\"a\"\"b\",\"\"", {"a\"b", ""}},
        {',', "\"open", {"open"}},
        {'.', "１２.版", {"１２", "版"}},
    };
    for (const Case& c : cases) {
        TMojiBunkatu m;
        m.Delimiter = c.delimiter;
        m.SetText(c.text);
        EXPECT_EQ(m.Items, c.items) << c.text;
        EXPECT_EQ(m.Count, static_cast<int>(c.items.size())) << c.text;
    }
}

TEST(MojiBunkatu, GetItemOutsideTheItemsIsEmptyAndClearEmpties)
{
    TMojiBunkatu m;
    EXPECT_EQ(m.Delimiter, ',');
    EXPECT_EQ(m.Count, 0);
    m.Delimiter = '.';
    m.SetText("12.0");
    std::string s = "old";
    m.GetItem(1, s);
    EXPECT_EQ(s, "0");
    m.GetItem(2, s);
    EXPECT_EQ(s, "");
    s = "old";
    m.GetItem(-1, s);
    EXPECT_EQ(s, "");
    EXPECT_EQ(m.Item(0), "12");
    m.SetText("9");   // a new text replaces the items
    EXPECT_EQ(m.Items, (std::vector<std::string>{"9"}));
    m.Clear();
    EXPECT_EQ(m.Count, 0);
    EXPECT_TRUE(m.Items.empty());
    EXPECT_EQ(m.Item(0), "");
}
