#include "ui/model/kana_reading.h"

#include <gtest/gtest.h>

TEST(KanaReading, CollectsTypedAndComposedReadings)
{
    KanaReadingCollector c;
    c.Typed(U'A');
    c.Typed(U'\b');   // control characters are not part of the reading
    c.Preedit("や");
    c.Preedit("やまだ");
    c.Preedit("山田");
    EXPECT_EQ(c.Commit("山田"), "やまだ");
    c.Preedit("たろう");
    EXPECT_EQ(c.Commit("たろう"), "たろう");
    EXPECT_EQ(c.Commit("漢"), "漢");   // no kana seen: the result itself
    EXPECT_EQ(c.Reading(), "Aやまだたろう漢");
    EXPECT_EQ(KanaOf(c.Reading(), false), "Aヤマダタロウ漢");
    EXPECT_EQ(KanaOf("がっこう", true), "ｶﾞｯｺｳ");
    // Cut at whole characters within the byte limit (CP932 bytes).
    EXPECT_EQ(KanaOf("ああああ", false, 7), "アアア");
    EXPECT_EQ(KanaOf("ああああ", true, 3), "ｱｱｱ");
}
