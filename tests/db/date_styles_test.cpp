/*
 * Pins the exact text that the date formatters give for a style, a kind and a date, along with the
 * period text, the parser for typed dates and the comparison of version numbers. Most tests run a
 * table of cases through one function. Whether a date comes out in era or Western form depends on
 * process-wide state, namely SystemDef.UseWareki and the era table, so the fixture resets both
 * around each formatter test. The parser and version tests do without the fixture.
 */
#include "db/common/date_styles.h"

#include "db/common/accrecord.h"
#include "db/common/eras.h"
#include "db/common/versions.h"

#include <gtest/gtest.h>

using platform::EncodeDate;

namespace {

class DateStylesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetAccRecordGlobals();
        LoadDefaultGengo();
    }
    void TearDown() override
    {
        ClearGengoTable();
        ResetAccRecordGlobals();
    }
    // 2020 is the second year of Reiwa (2020 - 2018 = 2). The other date has a day and a two-digit
    // year below ten, so blank and zero padding can be told apart.
    const TDateTime d20200401 = EncodeDate(2020, 4, 1);
    const TDateTime d20051203 = EncodeDate(2005, 12, 3);
};

}  // namespace

// Kind 0 gives no era, 1 the era's name, 2 its letter and a blank, 3 the letter joined on, and 9
// comes out like 1. Single-letter parts are padded with a blank, as in "R  2/ 4/ 1", but kind 3
// drops that padding and gives "R2/4/1". "yy2" joins the letter on even for kind 2.
TEST_F(DateStylesTest, SlashStylesInEraForm)
{
    SystemDef.UseWareki = 1;
    struct Case { const char* style; int kind; const char* expected; };
    const Case cases[] = {
        {"yyyy/mm/dd", 0, "02/04/01"},
        {"yyyy/mm/dd", 1, "令和 02/04/01"},
        {"yy/mm/dd", 2, "R 02/04/01"},
        {"yyyy/mm/dd", 3, "R02/04/01"},
        {"yyyy/mm/dd", 9, "令和 02/04/01"},
        {"yyyy/mm", 2, "R 02/04"},
        {"yy", 2, "R 02"},
        {"yyyy/m/d", 2, "R  2/ 4/ 1"},
        {"y/m", 2, "R  2/ 4"},
        {"y", 1, "令和  2"},
        {"yy2/mm/dd", 2, "R02/04/01"},
        {"yyyy/m/d", 3, "R2/4/1"},
        {"yyyy-mm-dd", 1, ""},   // a style of no list
    };
    for (const Case& c : cases) EXPECT_EQ(FormatDateSlash(c.style, c.kind, d20200401), c.expected) << c.style << " " << c.kind;
}

// "yyyy" gives four digits and the shorter year styles two. Kind 0 removes the blank in front of
// the year but keeps the one in front of the day, so " 5/12/ 3" becomes "5/12/ 3". The closing
// slash of "y/m/" is not printed.
TEST_F(DateStylesTest, SlashStylesInWesternForm)
{
    struct Case { const char* style; int kind; const char* expected; };
    const Case cases[] = {
        {"yyyy/m/d", 1, "2005/12/ 3"},
        {"yy/m/d", 1, " 5/12/ 3"},
        {"yy/m/d", 0, "5/12/ 3"},
        {"yyyy/m", 1, "2005/12"},
        {"yy/m", 1, " 5/12"},
        {"y/m/", 1, " 5/12"},
        {"yy2/mm/dd", 1, "05/12/03"},
        {"yyyy/mm/dd", 1, "2005/12/03"},
        {"yyyy", 1, "2005"},
    };
    for (const Case& c : cases) EXPECT_EQ(FormatDateSlash(c.style, c.kind, d20051203), c.expected) << c.style;
}

// Styles are matched as whole strings, so one written with slashes gives an empty text here. Even
// the bare "y" gets its 年.
TEST_F(DateStylesTest, KanjiStyles)
{
    SystemDef.UseWareki = 1;
    struct Case { const char* style; int kind; const char* expected; };
    const Case era[] = {
        {"yyyy年mm月dd日", 1, "令和 02年04月01日"},
        {"yy年mm月", 2, "R 02年04月"},
        {"yyyy年", 0, "02年"},
        {"y年m月d日", 1, "令和  2年 4月 1日"},
        {"yy年m月", 1, "令和  2年 4月"},
        {"y", 1, "令和  2年"},
        {"yyyy年 m月 d日", 1, "令和  2年 4月 1日"},
        {"y年 m月", 2, "R  2年 4月"},
        {"yyyy年 mm月 dd日", 3, "令和 02年 04月 01日"},   // kind 3 is the era's name here
        {"yy年 mm月", 1, "令和 02年 04月"},
        {"yyyy/mm/dd", 1, ""},
    };
    for (const Case& c : era) EXPECT_EQ(FormatDateKanji(c.style, c.kind, d20200401), c.expected) << c.style;

    // The padding of a short year depends on the whole style and not on the number of y's:
    // "yy年m月d日" gives " 5年", while "y年m月" and "yy年 m月 d日" give "05年".
    SystemDef.UseWareki = 0;
    const Case western[] = {
        {"yyyy年m月d日", 1, "2005年12月 3日"},
        {"yy年m月d日", 1, " 5年12月 3日"},
        {"yyyy年m月", 1, "2005年12月"},
        {"y年m月", 1, "05年12月"},
        {"yyyy年 m月 d日", 1, "2005年 12月 3日"},
        {"yyyy年 m月", 1, "2005年 12月"},
        {"yy年 m月 d日", 1, "05年 12月 3日"},
        {"y年 m月", 1, "05年 12月"},
        {"yyyy年mm月dd日", 1, "2005年12月03日"},
    };
    for (const Case& c : western) EXPECT_EQ(FormatDateKanji(c.style, c.kind, d20051203), c.expected) << c.style;
}

// 2019 is year 1 of Reiwa, so the three forms of the year are visible: "ee" gives 01, "2e" a blank
// and 1, "e" just 1. An empty style works like "gg ee年", and an unknown one gives an empty text.
TEST_F(DateStylesTest, WarekiStyles)
{
    struct Case { const char* style; int kind; TDateTime date; const char* expected; };
    const TDateTime d = EncodeDate(2019, 5, 7);
    const Case cases[] = {
        {"", 1, d, "令和 01年"},
        {"gg ee年", 2, d, "R 01年"},
        {"gg 2e年", 1, d, "令和  1年"},
        {"gg e年", 1, d, "令和 1年"},
        {"gg ee年mm月dd日", 1, d, "令和 01年05月07日"},
        {"gg e年 m月 d日", 1, d, "令和 1年 5月 7日"},
        {"e", 1, d, "1"},
        {"ee", 0, d, "01"},
        {"ggee･mm･dd", 2, d, "R01･05･07"},
        {"ggee.mm.dd", 2, d, "R01.05.07"},
        {"ee.mm.dd", 1, d, "01.05.07"},
        {"gg", 1, d, "令和"},
        {"ee mm", 1, d, "01 05"},
        {"unknown", 1, d, ""},
        // The empty date.
        {"ee", 0, 0, ""},
        {"e", 1, 0, ""},
        {"ee mm", 1, 0, ""},
        {"ggee･mm･dd", 1, 0, "   ･  ･  "},
        {"ggee.mm.dd", 1, 0, "   ･  ･  "},
        {"ee.mm.dd", 1, 0, "  ･  ･  "},
        {"gg ee年", 1, 0, " 1899年"},
    };
    // For date 0 the short styles give an empty text and the dotted ones keep their separators
    // between blanks, with ･ even where the style has a full stop. "gg ee年" has no such case: day
    // 0 is 1899-12-30, so it prints 1899 without an era name.
    for (const Case& c : cases) EXPECT_EQ(FormatDateWareki(c.style, c.kind, c.date), c.expected) << c.style << " " << c.date;
    // Always era form, whatever the setting says.
    SystemDef.UseWareki = 0;
    EXPECT_EQ(FormatDateWareki("gg e年", 1, d), "令和 1年");
}

TEST_F(DateStylesTest, PeriodText)
{
    const TDateTime to = EncodeDate(2021, 3, 31);
    EXPECT_EQ(FormatPeriod(d20200401, to), "2020/04/01 ～ 2021/03/31");
    SystemDef.UseWareki = 1;
    EXPECT_EQ(FormatPeriod(d20200401, to), "R 02/04/01 ～ R 03/03/31");
    // UseWareki is still 1 here, so the blank that follows the era letter stays although the name
    // is missing. That explains the leading blank and the two blanks after ～.
    ClearGengoTable();   // before the era table is loaded: Western years without a name
    EXPECT_EQ(FormatPeriod(d20200401, to), " 2020/04/01 ～  2021/03/31");
}

// Blanks around the text and one-digit months and days are accepted. Two-digit years are placed in
// a century: 20 becomes 2020 and 99 becomes 1999.
TEST(TextToDate, FixedSettings)
{
    EXPECT_EQ(TextToDate("2020/04/01"), EncodeDate(2020, 4, 1));
    EXPECT_EQ(TextToDate(" 2020/4/1 "), EncodeDate(2020, 4, 1));
    EXPECT_EQ(TextToDate("20/04/01"), EncodeDate(2020, 4, 1));
    EXPECT_EQ(TextToDate("99/04/01"), EncodeDate(1999, 4, 1));
    // The time is a fraction of a day, 12:30 being 45000 / 86400 or about 0.5208, so the
    // comparison allows for rounding.
    EXPECT_DOUBLE_EQ(TextToDate("2020/04/01 12:30"), EncodeDate(2020, 4, 1) + platform::EncodeTime(12, 30, 0, 0));
    EXPECT_DOUBLE_EQ(TextToDate("2020/04/01 12:30:15"), EncodeDate(2020, 4, 1) + platform::EncodeTime(12, 30, 15, 0));
    // Text that can't be read gives 0, the same value as the empty date, and a bad time part
    // spoils the whole text. 2020/02/30 has the right form but is no date.
    for (const char* bad : {"", "2020-04-01", "2020/02/30", "2020/04", "abc", "2020/04/01 25:00", "2020/04/01 x"})
        EXPECT_EQ(TextToDate(bad), 0.0) << bad;
    // Independent of the process-wide format.
    platform::FormatSettings().dateSeparator = '.';
    // EXPECT does not leave the test on failure, so the separator, which is process-wide, is put
    // back in either case.
    EXPECT_EQ(TextToDate("2020/04/01"), EncodeDate(2020, 4, 1));
    platform::FormatSettings().dateSeparator = '/';
}

TEST(Versions, ParseAndCompare)
{
    const TVersionRec v = ParseVersionText("12.0.3.45.9");
    EXPECT_EQ(v.Major, 12);
    EXPECT_EQ(v.Minor, 0);
    EXPECT_EQ(v.Release, 3);
    EXPECT_EQ(v.Build, 45);
    EXPECT_EQ(v.Text, "12.0.3.45.9");
    // A part that is no number or is empty counts as 0 but keeps its place, so 7 is still the
    // fourth part. In the text above, the fifth part survives only in Text.
    const TVersionRec w = ParseVersionText("11.x..7");
    EXPECT_EQ(w.Major, 11);
    EXPECT_EQ(w.Minor, 0);
    EXPECT_EQ(w.Release, 0);
    EXPECT_EQ(w.Build, 7);
    EXPECT_EQ(ParseVersionText("").Major, 0);

    struct Case { const char* a; const char* b; bool newer, atLeast; };
    // The results fit a weight of 256 per part: 1.256.0 is 65536 + 256 * 256 = 131072, the same as
    // 2.0.0. Likewise 12 is 786432, just one more than 11.255.255. Parts left out count as 0.
    const Case cases[] = {
        {"12.0.3", "12.0.0", true, true},
        {"11.1.0", "11.1.0", false, true},
        {"1.2.3.9", "1.2.3.1", false, true},   // the fourth part takes no part
        {"1.256.0", "2.0.0", false, true},     // spills into the next part: equal
        {"2.0.0", "1.256.0", false, true},
        {"11.9.9", "12.0.0", false, false},
        {"12", "11.255.255", true, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(VersionNewer(c.a, c.b), c.newer) << c.a << " > " << c.b;
        EXPECT_EQ(VersionAtLeast(c.a, c.b), c.atLeast) << c.a << " >= " << c.b;
    }
}
