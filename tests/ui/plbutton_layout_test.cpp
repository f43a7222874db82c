#include "ui/model/plbutton_layout.h"

#include <gtest/gtest.h>

using namespace plbutton;

TEST(PlButtonLayout, EvenSpreadFillsTheRoomBetweenTheMargins)
{
    struct Case { int width, left, right; std::vector<int> widths; };
    const Case cases[] = {
        {90, 0, 0, {12, 12, 12, 12, 12}},
        {90, 5, 3, {12, 9, 12, 7, 12}},
        {90, 0, 0, {30, 30, 30, 30, 30}},   // wider than the room: gaps shrink
    };
    for (const Case& c : cases) {
        int textWidth = 0;
        for (int w : c.widths) textWidth += w;
        const int room = c.width - c.right - c.left - 4;
        const std::vector<int> xs = EvenSpreadX(c.left + 2, room, c.widths, textWidth);
        ASSERT_EQ(xs.size(), c.widths.size());
        EXPECT_EQ(xs.front(), c.left + 2);
        EXPECT_EQ(xs.back() + c.widths.back(), c.width - c.right - 2) << c.width << " " << c.left;
        for (size_t i = 1; i < xs.size(); ++i) {
            const int gap = xs[i] - xs[i - 1] - c.widths[i - 1];
            const int firstGap = xs[1] - xs[0] - c.widths[0];
            EXPECT_LE(std::abs(gap - firstGap), 1);   // gaps differ by the shared-out rest only
        }
    }
    EXPECT_EQ(EvenSpreadX(7, 50, {10}, 10), std::vector<int>{7});
    EXPECT_TRUE(EvenSpreadX(0, 50, {}, 0).empty());
}

TEST(PlButtonLayout, CaptionLinesAreCentredAsABlock)
{
    int captionTop = 0;
    CaptionTops t = CaptionLineTops(40, 12, 12, 4, false, false, true, captionTop);
    EXPECT_EQ(t.first, (40 - 24 - 4) / 2);
    EXPECT_EQ(t.second, t.first + 12 + 4);
    EXPECT_EQ(captionTop, t.first);
    // The block is centred: as much room above the first line as below the second.
    EXPECT_EQ(t.first, 40 - (t.second + 12));

    t = CaptionLineTops(26, 12, 12, 4, false, true, true, captionTop);
    EXPECT_EQ(t.first, (26 - 12) / 2 + 1);

    t = CaptionLineTops(26, 12, 10, 4, true, false, true, captionTop);
    EXPECT_EQ(t.second, (26 - 10) / 2);
    EXPECT_EQ(captionTop, t.second);

    captionTop = 3;
    t = CaptionLineTops(40, 12, 12, 4, false, false, false, captionTop);
    EXPECT_EQ(t.first, 3);
    EXPECT_EQ(t.second, 3 + 12 + 4);
    t = CaptionLineTops(40, 12, 12, 4, true, false, false, captionTop);
    EXPECT_EQ(t.second, 3);
}

TEST(PlButtonLayout, GradationRunsFromTheBeginToTheEndColour)
{
    EXPECT_EQ(GradationLine(0xFFFFFF, 0xC0C0C0, 0, 26), 0xFFFFFFu);
    EXPECT_EQ(GradationLine(0xFFFFFF, 0xC0C0C0, 25, 26), 0xC0C0C0u);
    EXPECT_EQ(GradationLine(0x000000, 0x0A1464, 5, 11), 0x050A32u);
    EXPECT_EQ(GradationLine(0x102030, 0x000000, 0, 1), 0x102030u);   // one line high: the begin colour
}
