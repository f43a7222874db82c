#pragma once
// Closing days, months and the period cells of a fiscal year.
//
// A company closes its books on a fixed day of the month (SimeDay 1-28, or 99
// for the month's end). Its fiscal year shows sixteen period cells: twelve
// month cells and a settlement cell after every third month, which covers the
// same dates as the month before it. Two numberings are in use:
//   month of the year   1 2 3 Q1  4 5 6 Q2  7 8  9 Q3 10 11 12 year-end
//   cell index (0-based) 0 1 2  3  4 5 6  7  8 9 10 11 12 13 14 15
//   cell number (1-based: GetKikanNo) = cell index + 1
// Dates are TDateTime day serials; 0 is the empty date.
#include "platform/datetime.h"

#include <array>

// Days per month, indexed 1-12 (index 0 unused; February's leap day is the
// routines' business).
extern const std::array<int, 13> MonthDays;

// 0-based cell of a month number of the fiscal year: 1-3 give 0-2, 4-6 give
// 4-6, 7-9 give 8-10, 10-12 give 12-14; any other value gives 0.
int MonthToKikanIndex(int month);

// Leap-year test that gives False for years outside 1..9999 instead of failing.
bool IsLeapYearSafe(int year);

TDateTime AddDays(int days, TDateTime date);
// The date months later (or earlier), time dropped, the day clamped to the
// target month.
TDateTime AddMonths(int months, TDateTime date);

// The closing date n months on from the closing period that contains date.
// A SimeDay outside 1..28 and 99 gives date unchanged.
TDateTime GetClosingDate(int n, int simeDay, TDateTime date);
// The first day of the n-th closing period after date's:
// GetClosingDate(n - 1, simeDay, date) + 1.
TDateTime ClosingPeriodStart(int n, int simeDay, TDateTime date);
// Closing months from dateFrom's closing period to dateTo's (negative when
// dateTo's lies before).
int CountClosingMonths(int simeDay, TDateTime dateFrom, TDateTime dateTo);

// 1-based cell number of the range dateFrom..dateTo inside the fiscal year
// starting kishu; -1 outside the year. With settle 1 a range ending in a
// quarter's last month gives the settlement cell (4, 8, 12, 16), and a
// one-day range (dateFrom == dateTo) gives 16.
int GetKikanNo(int simeDay, int settle, TDateTime kishu, TDateTime dateFrom, TDateTime dateTo);

// First and last day of a 0-based cell. A cell outside 1..15 starts on kishu.
// With clamp, a result after maxDate becomes maxDate.
TDateTime KikanStartDate(int cell, int simeDay, bool clamp, TDateTime kishu, TDateTime maxDate);
TDateTime KikanEndDate(int cell, int simeDay, bool clamp, TDateTime kishu, TDateTime maxDate);

int DayOfDate(TDateTime date);
