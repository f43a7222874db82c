#include "ui/model/ex_date_edit_model.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "tests/support/recording_dialog_host.h"

namespace {

using platform::EncodeDate;

using Messages = ScopedDialogHost;

// A model with the built-in eras as its era table, fixed "today" 2026-12-15.
THalvexExDateEditModel WithTable(THalvexExRekiSet gengo = rsWareki)
{
    THalvexExDateEditModel m;
    m.TodayProc = [] { return EncodeDate(2026, 12, 15); };
    m.SetGengoTable(DefaultGengoArray());
    m.SetGengo(gengo);
    return m;
}

int EraItem(const THalvexExDateEditModel& m, const std::string& name)
{
    const auto items = m.EraItems();
    for (std::size_t i = 0; i < items.size(); ++i)
        if (items[i] == name) return static_cast<int>(i);
    return -1;
}

void Type(THalvexExDateEditModel& m, const std::string& era, const std::string& y, const std::string& mo,
          const std::string& d)
{
    m.EraIndex = era.empty() ? -1 : EraItem(m, era);
    m.Text(dpYear) = y;
    m.Text(dpMonth) = mo;
    m.Text(dpDay) = d;
}

}  // namespace

TEST(ExDateEditModel, EraYearsBecomeWesternDates)
{
    Messages msg;
    struct Case {
        THalvexExRekiSet gengo;
        THalvexExYeardigitSet digits;
        const char* era;
        const char* year;
        TDateTime expected;   // 0: refused with `message`
        const char* message;
    } cases[] = {
        {rsWareki, yddigit4, "令和", "1", EncodeDate(2019, 5, 1), ""},
        {rsWareki, yddigit4, "平成", "31", EncodeDate(2019, 5, 1), ""},
        {rsWareki, yddigit4, "", "1", EncodeDate(2019, 5, 1), ""},   // an empty era counts as the first
        {rsBoth, yddigit4, "", "2019", EncodeDate(2019, 5, 1), ""},  // rsBoth: the first entry is 西暦
        {rsBoth, yddigit4, "昭和", "64", EncodeDate(1989, 5, 1), ""},
        {rsSeireki, yddigit4, "", "2999", EncodeDate(2999, 5, 1), ""},
        {rsSeireki, yddigit2, "", "25", EncodeDate(2025, 5, 1), ""},
        {rsWareki, yddigit4, "令和", "981", 0, "2999年以降は元号に変換できません．　　"},
        {rsBoth, yddigit4, "西暦", "2999", 0, "2999年以降は元号に変換できません．　　"},
        {rsBoth, yddigit4, "西暦", "3100", 0, "2999年以降は元号に変換できません．　　"},
        {rsSeireki, yddigit4, "", "1872", 0, "1873年01月01日(明治6年01月01日)より前の日付は処理できません．　　"},
        {rsWareki, yddigit4, "明治", "5", 0, "1873年01月01日(明治6年01月01日)より前の日付は処理できません．　　"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.era) + " " + c.year);
        THalvexExDateEditModel m = WithTable(c.gengo);
        m.Yeardigit = c.digits;
        Type(m, c.era, c.year, "5", "1");
        msg.host->shown.clear();
        TExDateCheck check;
        const TDateTime v = m.GetDateTime(check);
        EXPECT_EQ(v, c.expected);
        EXPECT_EQ(check.ok, c.expected != 0);
        if (c.expected == 0) {
            EXPECT_EQ(check.message, c.message);
            EXPECT_EQ(check.focus, dpYear);
            ASSERT_EQ(msg.host->shown, std::vector<std::string>{c.message});
            EXPECT_EQ(msg.host->captions[0], "日付時刻入力");
        } else {
            EXPECT_TRUE(msg.host->shown.empty());
        }
    }
}

TEST(ExDateEditModel, BadDatesAndEmptyFields)
{
    Messages msg;
    THalvexExDateEditModel m = WithTable();
    Type(m, "令和", "7", "2", "30");
    TExDateCheck check = m.ValidateParts();
    EXPECT_EQ(check.message, "日付が正しくありません（変換できません）．　　");
    EXPECT_EQ(check.focus, dpYear);

    // All fields empty: the empty value with CanEmpty, a refusal without.
    Type(m, "令和", "", "", "");
    TDateTime v = m.GetDateTime(check);
    EXPECT_TRUE(check.ok);
    EXPECT_EQ(v, 0);
    m.CanEmpty = false;
    Type(m, "令和", "", " ", "");
    m.GetDateTime(check);
    EXPECT_EQ(check.message, "入力欄が全て空白です．　　");
    EXPECT_EQ(check.focus, dpEra);

    // One field empty: the first empty part in display order; the era combo
    // first when it is empty too.
    Type(m, "令和", "7", "", "");
    check = m.ValidateParts();
    EXPECT_EQ(check.message, "空白の入力欄があります．　　");
    EXPECT_EQ(check.focus, dpMonth);
    Type(m, "", "7", "3", "");
    EXPECT_EQ(m.ValidateParts().focus, dpEra);

    // DisplayError off: refused just the same, no box.
    msg.host->shown.clear();
    m.DisplayError = false;
    EXPECT_FALSE(m.ValidateParts().ok);
    EXPECT_TRUE(msg.host->shown.empty());
}

TEST(ExDateEditModel, TimeLimitsByClockMode)
{
    Messages msg;
    const std::string ampmLimit = "時刻の入力可能な値は11時59分59秒までです．　　";
    const std::string limit24 = "時刻の入力可能な値は23時59分59秒までです．　　";
    struct Case {
        bool ampm;
        const char* h;
        const char* mi;
        const char* s;
        std::string message;   // empty: accepted
        TExDatePart focus;
    } cases[] = {
        {true, "12", "0", "0", ampmLimit, dpHour},
        {true, "11", "60", "0", ampmLimit, dpMinute},
        {false, "24", "0", "0", limit24, dpHour},
        {false, "23", "60", "0", limit24, dpMinute},
        {false, "23", "59", "60", limit24, dpMinute},
        {false, "23", "59", "59", "", dpNone},
        {true, "11", "30", "15", "", dpNone},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.ampm ? "ampm " : "24h ") + c.h + ":" + c.mi + ":" + c.s);
        THalvexExDateEditModel m = WithTable(rsSeireki);
        m.SetEditStyle(desYearMonthDayHMS);
        m.EditAmpm = c.ampm;
        Type(m, "西暦", "2024", "6", "1");
        m.AmpmIndex = c.ampm ? 1 : -1;
        m.Text(dpHour) = c.h;
        m.Text(dpMinute) = c.mi;
        m.Text(dpSecond) = c.s;
        TExDateCheck check;
        const TDateTime v = m.GetDateTime(check);
        EXPECT_EQ(check.message, c.message);
        EXPECT_EQ(check.focus, c.focus);
        if (c.message.empty()) {
            const platform::TimeParts t = platform::DecodeTime(v);
            EXPECT_EQ(t.hour, 23);   // 午後 11, or 23 on the 24-hour clock
            EXPECT_EQ(platform::DateOf(v), EncodeDate(2024, 6, 1));
        }
    }

    // Time only: the date under it is today, or the date of the upper bound.
    THalvexExDateEditModel t;
    t.TodayProc = [] { return EncodeDate(2026, 12, 15); };
    t.SetEditStyle(desHourMinute);
    t.Text(dpHour) = "9";
    t.Text(dpMinute) = "5";
    TExDateCheck check;
    EXPECT_DOUBLE_EQ(t.GetDateTime(check), EncodeDate(2026, 12, 15) + platform::EncodeTime(9, 5, 0, 0));
    t.SetMaxDate(EncodeDate(2030, 1, 1) + 0.75);
    t.Text(dpHour) = "9";
    t.Text(dpMinute) = "5";
    EXPECT_DOUBLE_EQ(t.GetDateTime(check), EncodeDate(2030, 1, 1) + platform::EncodeTime(9, 5, 0, 0));
}

TEST(ExDateEditModel, BoundsFilterErasAndClampValues)
{
    Messages msg;
    THalvexExDateEditModel m = WithTable();
    EXPECT_EQ(m.EraItems(), (std::vector<std::string>{"令和", "平成", "昭和", "大正", "明治"}));
    m.SetMinDate(EncodeDate(2019, 5, 1));
    EXPECT_EQ(m.EraItems(), std::vector<std::string>{"令和"});
    m.SetDateTime(EncodeDate(2019, 4, 30));
    EXPECT_EQ(m.Value(), EncodeDate(2019, 5, 1));
    EXPECT_EQ(m.EraIndex, 0);
    EXPECT_EQ(m.Text(dpYear), "1");
    EXPECT_EQ(m.Text(dpMonth), "5");
    EXPECT_EQ(m.Text(dpDay), "1");

    // A typed date below the bound is raised to it too.
    Type(m, "令和", "1", "4", "1");
    TExDateCheck check;
    EXPECT_EQ(m.GetDateTime(check), EncodeDate(2019, 5, 1));

    // Both bounds: the eras from the upper one's down to the lower one's.
    m.SetMinDate(EncodeDate(1950, 1, 1));
    m.SetMaxDate(EncodeDate(2000, 1, 1));
    EXPECT_EQ(m.EraItems(), (std::vector<std::string>{"平成", "昭和"}));
    EXPECT_EQ(m.Value(), EncodeDate(2000, 1, 1));   // clamped again by the new bound
    // Bounds in the wrong order: the whole table.
    m.SetMinDate(EncodeDate(2020, 1, 1));
    EXPECT_EQ(m.EraItems().size(), 5u);
    // rsBoth lists 西暦 first.
    m.SetMinDate(0);
    m.SetMaxDate(0);
    m.SetGengo(rsBoth);
    EXPECT_EQ(m.EraItems().front(), "西暦");
    EXPECT_EQ(m.EraItems().size(), 6u);

    // Without a table the built-in calendar gives the eras.
    THalvexExDateEditModel os;
    os.SetMinDate(EncodeDate(2019, 5, 1));
    EXPECT_EQ(os.EraItems().size(), 5u);
    os.SetDateTime(EncodeDate(2024, 2, 29));
    EXPECT_EQ(os.EraIndex, 0);
    EXPECT_EQ(os.Text(dpYear), "6");
}

TEST(ExDateEditModel, ValuesShownAndEmptied)
{
    Messages msg;
    THalvexExDateEditModel m = WithTable(rsBoth);
    m.SetDateTime(EncodeDate(1989, 1, 7) + 0.5);   // the time is dropped by a date style
    EXPECT_EQ(m.Value(), EncodeDate(1989, 1, 7));
    EXPECT_EQ(m.EraIndex, EraItem(m, "昭和"));
    EXPECT_EQ(m.Text(dpYear), "64");

    for (TDateTime empty : {0.0, -1.0, EncodeDate(1880, 1, 1), THalvexExDateEditModel::EmptyDate()}) {
        m.SetDateTime(EncodeDate(2020, 1, 1));
        EXPECT_TRUE(m.SetDateTime(empty));
        EXPECT_EQ(m.Text(dpYear), "");
        EXPECT_EQ(m.Text(dpMonth), "");
        EXPECT_EQ(m.EraIndex, -1);
        TExDateCheck check;
        EXPECT_EQ(m.GetDateTime(check), 0);
    }
    EXPECT_TRUE(msg.host->shown.empty());
    EXPECT_FALSE(m.SetDateTime(1e9));
    EXPECT_EQ(msg.host->shown, std::vector<std::string>{"正しくない日付時刻型の値がセットされました．　　"});

    // Western form: four digits, or two with yddigit2; switching the form keeps the value.
    m.SetDateTime(EncodeDate(2005, 3, 9));
    m.SetGengo(rsSeireki);
    EXPECT_EQ(m.EraIndex, 0);
    EXPECT_EQ(m.Text(dpYear), "2005");
    m.Yeardigit = yddigit2;
    m.ShowValue();
    EXPECT_EQ(m.Text(dpYear), "05");
    m.SetGengo(rsWareki);
    EXPECT_EQ(m.Text(dpYear), "17");
    EXPECT_EQ(m.EraItems()[m.EraIndex], "平成");
    m.SetEditGengo(false);
    EXPECT_EQ(m.Gengo(), rsSeireki);
    m.SetGengo(rsWareki);   // forced back while EditGengo is off
    EXPECT_EQ(m.Gengo(), rsSeireki);
    EXPECT_EQ(m.Value(), EncodeDate(2005, 3, 9));

    // AM/PM: an afternoon hour shows 午後 and hour - 12; midnight leaves the time fields.
    THalvexExDateEditModel t;
    t.SetEditStyle(desYearMonthDayHMS);
    t.EditAmpm = true;
    t.SetDateTime(EncodeDate(2024, 1, 2) + platform::EncodeTime(15, 4, 5, 0));
    EXPECT_EQ(t.AmpmIndex, 1);
    EXPECT_EQ(t.Text(dpHour), "3");
    EXPECT_EQ(t.Text(dpMinute), "4");
    t.SetDateTime(EncodeDate(2024, 1, 3));
    EXPECT_EQ(t.Text(dpDay), "3");
    EXPECT_EQ(t.Text(dpHour), "3");
}

TEST(ExDateEditModel, EditEraConversion)
{
    THalvexExDateEditModel m = WithTable();
    TWarekiRec w;
    m.DateToWareki(EncodeDate(2019, 4, 30), w);
    EXPECT_EQ(w.Name, "平成");
    EXPECT_EQ(w.Year, 31);
    EXPECT_EQ(w.Month, 4);
    EXPECT_EQ(w.Day, 30);
    // Not positive: no era, the Western year (the era table's own conversion
    // would give 明治 for 1890).
    m.DateToWareki(EncodeDate(1890, 6, 1), w);
    EXPECT_EQ(w.Name, "");
    EXPECT_EQ(w.Year, 1890);
    TWarekiRec table;
    DateToWareki(table, EncodeDate(1890, 6, 1), DefaultGengoArray());
    EXPECT_EQ(table.Name, "明治");
    EXPECT_EQ(table.Year, 23);
    // An era table that begins later: an older date keeps its oldest era.
    m.SetGengoTable({{"令和", "R", EncodeDate(2019, 5, 1), 2019}, {"平成", "H", EncodeDate(1989, 1, 8), 1989}});
    m.DateToWareki(EncodeDate(1980, 1, 1), w);
    EXPECT_EQ(w.Name, "平成");
    EXPECT_EQ(w.Year, -8);
}

TEST(ExDateEditModel, StylesAndLayout)
{
    // Fixed metrics: 8 pixels a character, text height 12, border 1 (row 20).
    THalvexExDateEditModel::Metrics mt;
    mt.textWidth = [](const std::string& s) {
        int n = 0;
        for (unsigned char c : s) n += (c & 0xC0) != 0x80;
        return 8 * n;
    };
    mt.textHeight = 12;
    mt.borderHeight = 1;
    const int combo = 32 + 26, f2 = 16 + 16, f4 = 32 + 20, label = 8 + 14;

    struct Case {
        THalvexExDateEditStyle style;
        bool era, ampm;
        THalvexExRekiSet gengo;
        int space;
        std::vector<TExDatePart> shown;
        int width, height;
    } cases[] = {
        // era combo, year, month, day with three labels; no time part
        {desYearMonthDay, true, false, rsWareki, 7, {dpEra, dpYear, dpMonth, dpDay},
         combo - 2 + 3 * (f2 + label - 3) + 3, 20},
        {desYearMonth, true, false, rsWareki, 7, {dpEra, dpYear, dpMonth}, combo - 2 + 2 * (f2 + label - 3) + 3, 20},
        {desYear, false, false, rsSeireki, 7, {dpYear}, f4 + label, 20},
        {desHourMinute, false, true, rsSeireki, 7, {dpAmpm, dpHour, dpMinute}, combo - 2 + 2 * (f2 + label - 3) + 3, 20},
        // the time part SpaceWidth after the date part
        {desYearMonthDayH, false, false, rsSeireki, 7, {dpYear, dpMonth, dpDay, dpHour},
         (f4 + label - 3) + 2 * (f2 + label - 3) + 3 + 7 + f2 + label, 20},
        // a negative SpaceWidth: the time part on a second row
        {desYearMonthDayHMS, true, true, rsWareki, -4,
         {dpEra, dpYear, dpMonth, dpDay, dpAmpm, dpHour, dpMinute, dpSecond},
         combo - 2 + 3 * (f2 + label - 3) + 3, 2 * 20 + 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.style));
        THalvexExDateEditModel m;
        m.SetEditStyle(c.style);
        m.SetEditGengo(c.era);
        m.EditAmpm = c.ampm;
        m.SetGengo(c.gengo);
        m.SpaceWidth = c.space;
        m.ClearValue();
        const TExDateLayout l = m.RebuildParts(mt);
        for (int p = 0; p < kExDatePartCount; ++p) {
            const bool want = std::find(c.shown.begin(), c.shown.end(), p) != c.shown.end();
            EXPECT_EQ(m.PartShown(static_cast<TExDatePart>(p)), want) << p;
            EXPECT_EQ(l.parts[p].width > 0, want) << p;
        }
        EXPECT_EQ(l.width, c.width);
        EXPECT_EQ(l.height, c.height);
        if (c.style == desYearMonth) {
            EXPECT_EQ(m.Text(dpDay), "1");
        }
        if (c.space < 0) {
            EXPECT_EQ(l.parts[dpAmpm].left, 0);
            EXPECT_EQ(l.parts[dpAmpm].top, 24);
            EXPECT_EQ(l.parts[dpHour].left, combo - 2);
        }
    }

    // Labels follow their fields and the next field starts 3 pixels before the label's edge.
    THalvexExDateEditModel m;
    const TExDateLayout l = m.RebuildParts(mt);
    EXPECT_EQ(l.parts[dpYear].left, combo - 2);
    EXPECT_EQ(l.labels[0].left, l.parts[dpYear].Right());
    EXPECT_EQ(l.parts[dpMonth].left, l.labels[0].Right() - 3);
    EXPECT_EQ(l.labels[3].width, 0);   // hidden time labels
    EXPECT_EQ(m.MaxLength(dpYear), 2);
    m.SetGengo(rsSeireki);
    EXPECT_EQ(m.MaxLength(dpYear), 4);
    EXPECT_EQ(m.RebuildParts(mt).parts[dpYear].width, f4);
}
