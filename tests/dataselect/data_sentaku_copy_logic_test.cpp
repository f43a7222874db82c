// The copy and paste rules of the data-selection dialog that need no window.
#include "dataselect/data_sentaku.h"
#include "dataselect/forms/data_sentaku_copy_logic.h"
#include "dataselect/forms/server_sentaku_logic.h"
#include "platform/sjis.h"

#include <gtest/gtest.h>

namespace {

TEST(SentakuCopyName, IsTheNameWithTheMarkCutToFortyBytesAndTrimmed)
{
    // Lengths count in Shift-JIS, where the mark ～コピー takes 8 bytes. After 34 letters only 6 bytes
    // remain, so ～コピ fits whole and the last character drops out with no half left to blank.
    const struct {
        std::string name, want;
    } cases[] = {
        {"ABC", "ABC～コピー"},
        // 30 bytes + 2 + 8: exactly 40.
        {std::string(30, 'A') + "あ", std::string(30, 'A') + "あ～コピー"},
        // 33 bytes: "ー" is cut in half (a blank) and trimmed away.
        {std::string(33, 'A'), std::string(33, 'A') + "～コピ"},
        {std::string(34, 'A'), std::string(34, 'A') + "～コピ"},
        // A name of 40 bytes keeps only itself, its trailing blanks trimmed.
        {std::string(38, 'A') + "  ", std::string(38, 'A')},
        {"", "～コピー"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string got = CopyNameOf(c.name);
        EXPECT_EQ(got, c.want);
        // The limit holds for the Shift-JIS form, so the UTF-8 result is converted before
        // measuring: 30 letters plus あ～コピー is 40 bytes there but 45 in UTF-8.
        EXPECT_LE(platform::Utf8ToSjis(got).size(), 40u);
    }
}

TEST(SentakuPattern, RefusesOnlyTheFourCombinations)
{
    const int kinds[] = {gkNormal, gkGassan, gkHonshi, gkBunsan};
    // Running all sixteen pairs catches a refusal too many as well as one missing. Pasting a kind
    // onto itself must pass.
    for (int s : kinds)
        for (int t : kinds) {
            const bool refused = ((s == 0 || s == 10) && (t == 1 || t == 2)) || (s == 1 && t == 2) || (s == 2 && t == 1);
            EXPECT_EQ(PatternRefused(s, t), refused) << s << " onto " << t;
        }
    EXPECT_FALSE(PatternRefused(gkGassan, gkNormal));   // combined onto normal is allowed
    EXPECT_TRUE(PatternRefused(gkNormal, gkGassan));
    EXPECT_EQ(std::string(PatternLines[0]), "以下のパターンの復元（貼付）は禁止されています。");
}

TEST(SentakuPattern, GassanSettingsAfterAPaste)
{
    using R = std::optional<std::pair<int, int>>;
    // An empty want means there is nothing to write. The second number of a pair is the passed-in
    // 4 only when source and target are both 1 or 2; the other pairs carry 0, and with server set
    // even 1 onto 1 gives {0, 0}.
    const struct {
        bool server;
        int source, target;
        R want;
    } cases[] = {
        {false, 1, 2, R{{2, 4}}}, {false, 2, 1, R{{1, 4}}}, {false, 1, 1, R{{1, 4}}},
        {false, 2, 10, R{{10, 0}}}, {false, 10, 0, R{{0, 0}}}, {false, 10, 1, R{{0, 0}}},
        {false, 0, 10, R{{10, 0}}}, {false, 0, 0, std::nullopt}, {false, 1, 0, std::nullopt},
        {false, 10, 10, std::nullopt}, {true, 1, 1, R{{0, 0}}}, {true, 0, 0, R{{0, 0}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GassanKindToWrite(c.server, c.source, c.target, 4), c.want) << c.server << " " << c.source << " " << c.target;
}

TEST(SentakuCompare, ListsEachDifferenceWithBothSides)
{
    // Both sides start equal, so each line reported later comes from a field changed below.
    TDataInfomationRec s, t;
    s.Shougou = t.Shougou = "山田商店";
    s.Kishu = t.Kishu = "2021/04/01";
    s.Kimatu = t.Kimatu = "2022/03/31";
    s.TotalSiwake = t.TotalSiwake = 5;
    EXPECT_TRUE(CompareLines("貼り付け", s, t, false).empty());
    EXPECT_FALSE(InfoIsEmpty(s));

    t.Shougou = "佐藤医院";
    t.Kimatu = "2022/3/31";   // the same date written otherwise
    t.TotalSiwake = 12345;
    // The count is reported because the source's 5 is below the target's 12,345. The end date adds
    // no lines, since 2022/3/31 and 2022/03/31 compare as the same day.
    EXPECT_EQ(CompareLines("復元", s, t, true),
              (std::vector<std::string>{"会社名に違いがありました。", "　【復元元】：山田商店", "　【復元先】：佐藤医院",
                                        "　注）復元を続行した場合は配下の分散データは削除されます。",
                                        "仕訳件数(修正・削除仕訳含む)が減っています。", "　【復元元】：5 件",
                                        "　【復元先】：12,345 件"}));
    t.Kishu = "2020/04/01";
    const std::vector<std::string> paste = CompareLines("貼り付け", s, t, true);
    // Three differences, name, start date and count, give three lines each. The flag is true here
    // as well, so the note depends on the operation's label too.
    ASSERT_EQ(paste.size(), 9u);   // no note for a paste
    EXPECT_EQ(paste[3], "期首に違いがありました。");
    EXPECT_EQ(paste[4], "　【貼り付け元】：2021/04/01");
    EXPECT_EQ(paste[5], "　【貼り付け先】：2020/04/01");

    TDataInfomationRec empty;
    EXPECT_TRUE(InfoIsEmpty(empty));
    // A single filled field is enough to make the record count as not empty.
    empty.Kimatu = "2022/03/31";
    EXPECT_FALSE(InfoIsEmpty(empty));
}

}  // namespace
