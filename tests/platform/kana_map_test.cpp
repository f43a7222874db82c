#include "platform/kana_map.h"

#include <gtest/gtest.h>

TEST(KanaMap, Conversions)
{
    struct Case {
        std::string (*fn)(std::string_view);
        std::string in, out;
    };
    const Case cases[] = {
        {platform::ToKatakana, "ひらがな・ゔゝー漢字ABC", "ヒラガナ・ヴヽー漢字ABC"},
        {platform::ToHiragana, "カタカナー ｶﾀ", "かたかなー ｶﾀ"},
        {platform::ToHalfWidth, "ガッコウ　ＡＢ１２ー「」。、", "ｶﾞｯｺｳ AB12ｰ｢｣｡､"},
        {platform::ToHalfWidth, "ひらがな漢字", "ひらがな漢字"},
        {platform::ToFullWidth, "ｶﾞｯｺｳ AB12ﾊﾟ", "ガッコウ　ＡＢ１２パ"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.fn(c.in), c.out) << c.in;
}

// Boxes without an input method take the full-width forms of ASCII as ASCII.
TEST(KanaMap, FullWidthAsciiToHalf)
{
    struct Case {
        std::string in, out;
    };
    const Case cases[] = {
        {"１０", "10"},
        {"ＡＺａｚ０９", "AZaz09"},
        {"！＂＃＄％＆＇（）＊＋，－．／：；＜＝＞？＠［＼］＾＿｀｛｜｝～", "!\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~"},
        {"　Ａ　", " A "},
        {"ガ漢字ひらがなｶﾞ", "ガ漢字ひらがなｶﾞ"},        // kana and kanji stay
        {"｟｠￥ー−", "｟｠￥ー−"},                   // next to the block, not in it
        {"12ab", "12ab"},
        {"a\xEF\xBC", "a\xEF\xBC"},                  // a cut character passes unchanged
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(platform::FullWidthAsciiToHalf(c.in), c.out) << c.in;
}
