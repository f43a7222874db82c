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
