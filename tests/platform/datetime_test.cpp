/*
 * Checks dates held as a count of days from 1899-12-30 with the time as a fraction of a day, along
 * with the calendar rules, formatting and parsing built on them.
 */
#include "platform/datetime.h"

#include <gtest/gtest.h>

using namespace platform;

TEST(DateTime, SerialMatchesTheOriginalEpoch)
{
    EXPECT_EQ(EncodeDate(1899, 12, 30), 0.0);
    EXPECT_EQ(EncodeDate(1900, 1, 1), 2.0);
    EXPECT_EQ(EncodeDate(2019, 10, 1), 43739.0);
    EXPECT_EQ(EncodeDate(1899, 12, 29), -1.0);
    // The whole part gives the date and the fraction the time: 0.75 of a day is 18 hours.
    const DateParts p = DecodeDate(43739.75);
    EXPECT_EQ(p.year, 2019);
    EXPECT_EQ(p.month, 10);
    EXPECT_EQ(p.day, 1);
    EXPECT_EQ(DecodeTime(43739.75).hour, 18);
}

TEST(DateTime, CalendarRules)
{
    EXPECT_TRUE(IsLeapYear(2000));
    EXPECT_FALSE(IsLeapYear(1900));
    EXPECT_EQ(DaysInMonth(2020, 2), 29);
    EXPECT_THROW(EncodeDate(2019, 2, 29), std::invalid_argument);
    // The day is cut to the length of the target month, so 31 March less one month is 29 February
    // in 2020.
    EXPECT_EQ(IncMonth(EncodeDate(2020, 3, 31), -1), EncodeDate(2020, 2, 29));
    EXPECT_EQ(IncMonth(EncodeDate(2019, 12, 15), 1), EncodeDate(2020, 1, 15));
    EXPECT_EQ(DayOfWeek(EncodeDate(2019, 10, 1)), 3);   // a Tuesday
}

TEST(DateTime, FormatPatterns)
{
    const TDateTime dt = EncodeDate(2020, 4, 1) + EncodeTime(9, 5, 7, 0);
    struct Case { const char* fmt; const char* out; };
    const Case cases[] = {
        {"yyyy/mm/dd hh:nn:ss", "2020/04/01 09:05:07"},
        {"yy/m/d", "20/4/1"},
        {"hh:mm", "09:05"},               // m after h is the minute
        {"yyyymmdd", "20200401"},
        {"'day' d", "day 1"},
        {"ddddd", "2020/04/01"},
        {"dddddd", "2020年04月01日"},
    };
    for (const Case& c : cases) EXPECT_EQ(FormatDateTime(c.fmt, dt), c.out) << c.fmt;
}

TEST(DateTime, ParseShortDate)
{
    TDateTime dt = 0;
    ASSERT_TRUE(TryStrToDate("2019/10/01", dt));
    EXPECT_EQ(dt, EncodeDate(2019, 10, 1));
    // A two-digit year 19 is read as 2019, and month and day need no leading zero.
    ASSERT_TRUE(TryStrToDate("19/1/2", dt));
    EXPECT_EQ(dt, EncodeDate(2019, 1, 2));
    // A day that does not exist gives false here, where EncodeDate throws.
    EXPECT_FALSE(TryStrToDate("2019/02/30", dt));
    EXPECT_FALSE(TryStrToDate("2019-10-01", dt));
}
