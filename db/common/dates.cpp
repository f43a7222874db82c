/*
 * Date arithmetic for closing periods and the cells of a fiscal year. The cell logic rests on
 * GetClosingDate, which turns a date into the last day of its period: ClosingPeriodStart takes the
 * day after the previous closing, CountClosingMonths subtracts two closings as calendar months,
 * and the cell functions map such month counts to cell numbers or cells back to dates.
 */
#include "db/common/dates.h"

using platform::DecodeDate;
using platform::EncodeDate;

const std::array<int, 13> MonthDays = {0, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

namespace {

int LastDay(int year, int month) { return month == 2 && IsLeapYearSafe(year) ? 29 : MonthDays[static_cast<std::size_t>(month)]; }

}  // namespace

int MonthToKikanIndex(int month)
{
    if (month < 1 || month > 12) return 0;
    // One settlement cell is skipped for each full quarter before the month: month 5 gives 4 + 1 =
    // 5, month 10 gives 9 + 3 = 12.
    return month - 1 + (month - 1) / 3;
}

bool IsLeapYearSafe(int year)
{
    if (year < 1 || year > 9999) return false;
    return platform::IsLeapYear(year);
}

TDateTime AddDays(int days, TDateTime date) { return date + days; }

TDateTime AddMonths(int months, TDateTime date)
{
    const platform::DateParts d = DecodeDate(date);
    const int t = d.year * 12 + d.month + months;
    int y = t / 12, m = t % 12;
    // December leaves remainder 0: 2023 * 12 + 12 divides to year 2024, month 0, which is put back
    // to 2023, month 12.
    if (m == 0) { y -= 1; m = 12; }
    return EncodeDate(y, m, d.day > LastDay(y, m) ? LastDay(y, m) : d.day);
}

TDateTime GetClosingDate(int n, int simeDay, TDateTime date)
{
    if ((simeDay < 1 || simeDay > 28) && simeDay != 99) return date;
    const platform::DateParts d = DecodeDate(date);
    // With closing day 20, 25 June belongs to the period that closes on 20 July.
    if (simeDay < d.day) n += 1;   // past this month's closing day (never for 99)
    const platform::DateParts target = DecodeDate(AddMonths(n, date));
    const int day = simeDay == 99 ? LastDay(target.year, target.month) : simeDay;
    return EncodeDate(target.year, target.month, day);
}

TDateTime ClosingPeriodStart(int n, int simeDay, TDateTime date) { return GetClosingDate(n - 1, simeDay, date) + 1; }

int CountClosingMonths(int simeDay, TDateTime dateFrom, TDateTime dateTo)
{
    const platform::DateParts a = DecodeDate(GetClosingDate(0, simeDay, dateFrom));
    const platform::DateParts b = DecodeDate(GetClosingDate(0, simeDay, dateTo));
    return (b.year - a.year) * 12 + b.month - a.month;
}

int GetKikanNo(int simeDay, int settle, TDateTime kishu, TDateTime dateFrom, TDateTime dateTo)
{
    const int from = CountClosingMonths(simeDay, kishu, dateFrom);
    const int to = CountClosingMonths(simeDay, kishu, dateTo);
    const int g = from < to ? from : to;
    int flag = settle == 1 ? 1 : 0;
    if (flag == 1) {
        if (dateFrom == dateTo) return 16;
        if (g != 2 && g != 5 && g != 8 && g != 11) flag = 0;
    }
    if (g < 0 || g > 11) return -1;
    // Count 4 without settlement gives 0 + 4 + 1 + 1 = 6; count 2 with settlement gives 1 + 2 + 1
    // + 0 = 4.
    return flag + g + 1 + g / 3;
}

TDateTime KikanStartDate(int cell, int simeDay, bool clamp, TDateTime kishu, TDateTime maxDate)
{
    // Month count of each cell: a settlement cell starts with the month before it.
    static constexpr int kMonths[16] = {0, 1, 2, 2, 3, 4, 5, 5, 6, 7, 8, 8, 9, 10, 11, 11};
    TDateTime result = kishu;
    if (cell >= 1 && cell <= 15) result = ClosingPeriodStart(kMonths[cell], simeDay, kishu);
    if (clamp && result > maxDate) result = maxDate;
    return result;
}

TDateTime KikanEndDate(int cell, int simeDay, bool clamp, TDateTime kishu, TDateTime maxDate)
{
    TDateTime result = GetClosingDate(0, simeDay, KikanStartDate(cell, simeDay, clamp, kishu, maxDate));
    if (clamp && result > maxDate) result = maxDate;
    return result;
}

int DayOfDate(TDateTime date) { return DecodeDate(date).day; }
