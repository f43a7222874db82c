#pragma once
// Date-times as the original's day serial: a double counting days from
// 1899-12-30, the time of day as fraction. 0 is the empty date throughout.
#include <string>
#include <string_view>

using TDateTime = double;

namespace platform {

struct DateParts { int year = 1899, month = 12, day = 30; };
struct TimeParts { int hour = 0, minute = 0, second = 0, msec = 0; };

bool IsLeapYear(int year);
int DaysInMonth(int year, int month);
bool IsValidDate(int year, int month, int day);
// Throws std::invalid_argument for an impossible date.
TDateTime EncodeDate(int year, int month, int day);
bool TryEncodeDate(int year, int month, int day, TDateTime& out);
TDateTime EncodeTime(int hour, int minute, int second, int msec);
DateParts DecodeDate(TDateTime dt);
TimeParts DecodeTime(TDateTime dt);
TDateTime DateOf(TDateTime dt);          // the day, time dropped
TDateTime Now();                         // local time
TDateTime Today();
int DayOfWeek(TDateTime dt);             // 1 = Sunday ... 7 = Saturday
// Adds months, clamping the day to the target month's length.
TDateTime IncMonth(TDateTime dt, int months);

// Process-wide date and time formats (the RTL's format settings).
struct FormatSettingsRec {
    char dateSeparator = '/';
    char timeSeparator = ':';
    std::string shortDateFormat = "yyyy/MM/dd";
    std::string longDateFormat = "yyyy年MM月dd日";
    std::string shortTimeFormat = "hh:mm";
    std::string longTimeFormat = "hh:mm:ss";
};
FormatSettingsRec& FormatSettings();

// Formats with the RTL's pattern letters: y yy yyyy, m mm (month, or minute
// after h), d dd, h hh, n nn, s ss, z zzz, "/" and ":" as the separators,
// quoted literals, ddddd (short date), dddddd (long date), t, tt, c.
std::string FormatDateTime(std::string_view format, TDateTime dt);
std::string DateToStr(TDateTime dt);     // short date format
// Reads a date in the order of the short date format (y, m, d) with the date
// separator; a two-digit year is taken as 20xx below 50, else 19xx.
bool TryStrToDate(std::string_view text, TDateTime& out);

}  // namespace platform
