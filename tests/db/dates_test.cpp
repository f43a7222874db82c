/*
 * Pins the arithmetic on closing dates and the mapping between dates and the cells of an
 * accounting year. A closing day is 1 to 28, or 99 for the last day of the month. GetKikanNo goes
 * from a date range to a cell, while KikanStartDate and KikanEndDate go from a cell to its dates.
 * After every third month comes an extra settlement cell, which is why cell numbers and month
 * numbers drift apart. The functions are called with plain values, and no test prepares or
 * restores shared state.
 */
#include "db/common/dates.h"

#include <gtest/gtest.h>

using platform::EncodeDate;

namespace {
TDateTime D(int y, int m, int d) { return EncodeDate(y, m, d); }
}  // namespace

// A date after the closing day belongs to the next month's closing, and n months are added to
// that. For n 2, day 25 and 2019-12-26, the 26th is past the 25th, so counting starts in January
// 2020 and ends at 2020-03-25.
TEST(ClosingDates, GetClosingDate)
{
    struct Case { int n, sime; TDateTime date, expected; };
    const Case cases[] = {
        {0, 99, D(2020, 2, 10), D(2020, 2, 29)},
        {1, 99, D(2019, 1, 31), D(2019, 2, 28)},
        {0, 20, D(2020, 3, 21), D(2020, 4, 20)},
        {0, 20, D(2020, 3, 20), D(2020, 3, 20)},
        {0, 20, D(2020, 3, 1), D(2020, 3, 20)},
        {2, 25, D(2019, 12, 26), D(2020, 3, 25)},
        {-1, 99, D(2020, 3, 15), D(2020, 2, 29)},
        {11, 99, D(2019, 4, 1), D(2020, 3, 31)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetClosingDate(c.n, c.sime, c.date), c.expected) << c.n << "/" << c.sime << "/" << c.date;
    // A closing day outside 1..28 and 99 leaves the date as it is, time and all.
    const TDateTime withTime = D(2020, 5, 17) + 0.25;
    // 31 is not taken as the end of the month; only 99 is. The added 0.25 is six hours and shows
    // that the value comes back untouched.
    EXPECT_EQ(GetClosingDate(0, 31, withTime), withTime);
    EXPECT_EQ(GetClosingDate(3, 0, withTime), withTime);
}

TEST(ClosingDates, AddMonthsClampsTheDay)
{
    EXPECT_EQ(AddMonths(1, D(2020, 1, 31)), D(2020, 2, 29));
    EXPECT_EQ(AddMonths(-1, D(2020, 3, 31)), D(2020, 2, 29));
    // The day number is carried over, not the fact that it was the month's last day: 2019-02-28
    // becomes 2020-02-28 and not the 29th.
    EXPECT_EQ(AddMonths(12, D(2019, 2, 28)), D(2020, 2, 28));
    EXPECT_EQ(AddMonths(1, D(2019, 1, 31)), D(2019, 2, 28));
    EXPECT_EQ(AddMonths(-13, D(2020, 1, 15)), D(2018, 12, 15));
    EXPECT_EQ(AddMonths(11, D(2019, 1, 31) + 0.5), D(2019, 12, 31));   // time dropped
    EXPECT_EQ(AddDays(3, D(2020, 2, 27)), D(2020, 3, 1));
    EXPECT_EQ(DayOfDate(D(2020, 2, 27)), 27);
}

// Counts the months between the closings that the two dates belong to. With day 20, April 20
// closes in April and April 21 in May, which gives 1, while April 21 and May 20 both close in May
// and give 0. A full year therefore gives 11, and a second date that is earlier gives a negative
// count.
TEST(ClosingDates, CountClosingMonths)
{
    EXPECT_EQ(CountClosingMonths(99, D(2019, 4, 1), D(2020, 3, 31)), 11);
    EXPECT_EQ(CountClosingMonths(20, D(2019, 4, 21), D(2019, 5, 20)), 0);
    EXPECT_EQ(CountClosingMonths(20, D(2019, 4, 20), D(2019, 4, 21)), 1);
    EXPECT_EQ(CountClosingMonths(99, D(2019, 4, 1), D(2019, 2, 1)), -2);
}

TEST(PeriodCells, MonthToKikanIndex)
{
    // Indexes 3, 7 and 11 are skipped because they are settlement cells. For months 1 to 12 the
    // value is m - 1 + (m - 1) / 3 in whole numbers, so month 12 gives 11 + 3 = 14. Month 0 and
    // values out of range give 0, the same as month 1.
    const int expected[13] = {0, 0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14};
    for (int m = 0; m <= 12; ++m) EXPECT_EQ(MonthToKikanIndex(m), expected[m]) << m;
    EXPECT_EQ(MonthToKikanIndex(13), 0);
    EXPECT_EQ(MonthToKikanIndex(-1), 0);
}

TEST(PeriodCells, GetKikanNo)
{
    const TDateTime kishu = D(2019, 4, 1);
    EXPECT_EQ(GetKikanNo(99, 0, kishu, D(2019, 6, 1), D(2019, 6, 30)), 3);
    EXPECT_EQ(GetKikanNo(99, 1, kishu, D(2019, 6, 1), D(2019, 6, 30)), 4);
    // With Settle 1 a single day inside July gives 16, while the whole of July gives 5 in the
    // table below.
    EXPECT_EQ(GetKikanNo(99, 1, kishu, D(2019, 7, 15), D(2019, 7, 15)), 16);
    // The year runs from 2019-04-01, so the month after its end and the month before its start
    // both give -1.
    EXPECT_EQ(GetKikanNo(99, 0, kishu, D(2020, 4, 1), D(2020, 4, 30)), -1);
    EXPECT_EQ(GetKikanNo(99, 1, kishu, D(2020, 4, 1), D(2020, 4, 30)), -1);
    EXPECT_EQ(GetKikanNo(99, 0, kishu, D(2019, 3, 1), D(2019, 3, 31)), -1);
    // Month cells of the whole year with Settle 0, and settlement cells with Settle 1.
    const int monthCells[12] = {1, 2, 3, 5, 6, 7, 9, 10, 11, 13, 14, 15};
    // Settle 1 changes only every third month, moving it one cell on: 3 to 4, 7 to 8, 11 to 12 and
    // 15 to 16.
    const int settleCells[12] = {1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, 16};
    for (int g = 0; g < 12; ++g) {
        const TDateTime from = AddMonths(g, kishu);
        const TDateTime to = GetClosingDate(0, 99, from);
        EXPECT_EQ(GetKikanNo(99, 0, kishu, from, to), monthCells[g]) << g;
        EXPECT_EQ(GetKikanNo(99, 1, kishu, from, to), settleCells[g]) << g;
    }
    // The earlier end of a range decides.
    EXPECT_EQ(GetKikanNo(99, 0, kishu, D(2019, 5, 1), D(2019, 9, 30)), 2);
}

// Cells count from 0 here, as in MonthToKikanIndex, so June is cell 2 and its settlement cell 3,
// whereas GetKikanNo returns 3 for June. Passing its result on unchanged would hit the next cell.
// Out of range cells such as -1 and 16 give the start of the year.
TEST(PeriodCells, StartAndEndDates)
{
    const TDateTime kishu = D(2019, 4, 1);
    EXPECT_EQ(KikanStartDate(3, 99, false, kishu, 0), D(2019, 6, 1));
    EXPECT_EQ(KikanEndDate(3, 99, false, kishu, 0), D(2019, 6, 30));
    EXPECT_EQ(KikanStartDate(15, 99, false, kishu, 0), D(2020, 3, 1));
    EXPECT_EQ(KikanEndDate(15, 99, false, kishu, 0), D(2020, 3, 31));
    EXPECT_EQ(KikanStartDate(14, 99, false, kishu, 0), D(2020, 3, 1));
    EXPECT_EQ(KikanStartDate(0, 99, false, kishu, 0), kishu);
    EXPECT_EQ(KikanEndDate(0, 99, false, kishu, 0), D(2019, 4, 30));
    EXPECT_EQ(KikanStartDate(16, 99, false, kishu, 0), kishu);
    EXPECT_EQ(KikanStartDate(-1, 99, false, kishu, 0), kishu);
    // Every settlement cell covers the month before it.
    for (int cell : {3, 7, 11, 15}) {
        EXPECT_EQ(KikanStartDate(cell, 99, false, kishu, 0), KikanStartDate(cell - 1, 99, false, kishu, 0));
        EXPECT_EQ(KikanEndDate(cell, 99, false, kishu, 0), KikanEndDate(cell - 1, 99, false, kishu, 0));
    }
    // Closing day 20: cell 1 runs from 4-21 to 5-20.
    EXPECT_EQ(KikanStartDate(1, 20, false, D(2019, 3, 21), 0), D(2019, 4, 21));
    EXPECT_EQ(KikanEndDate(1, 20, false, D(2019, 3, 21), 0), D(2019, 5, 20));
    // Clamped to a short year.
    const TDateTime kimatu = D(2019, 12, 31);
    // Cell 15 would begin in March 2020, after the year has ended, so both its dates become the
    // end date. Cell 12 is January and is only cut from the 31st to the 15th, and cell 3 lies
    // inside the year and keeps its dates.
    EXPECT_EQ(KikanStartDate(15, 99, true, kishu, kimatu), kimatu);
    EXPECT_EQ(KikanEndDate(15, 99, true, kishu, kimatu), kimatu);
    EXPECT_EQ(KikanEndDate(12, 99, true, kishu, D(2020, 1, 15)), D(2020, 1, 15));
    EXPECT_EQ(KikanEndDate(3, 99, true, kishu, kimatu), D(2019, 6, 30));
}

TEST(Dates, LeapYearSafe)
{
    EXPECT_TRUE(IsLeapYearSafe(2020));
    EXPECT_FALSE(IsLeapYearSafe(1900));
    EXPECT_TRUE(IsLeapYearSafe(2000));
    // 0 and 10000 are divisible by 400 but are not valid years, so they give False instead of
    // following the leap rule.
    EXPECT_FALSE(IsLeapYearSafe(0));
    EXPECT_FALSE(IsLeapYearSafe(10000));
    // The table is indexed by month number from 1 and holds the 28 days of a common February, so a
    // leap day has to be added separately.
    EXPECT_EQ(MonthDays[2], 28);
    EXPECT_EQ(MonthDays[12], 31);
}
