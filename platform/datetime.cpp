/*
 * Converts between calendar dates, clock times and a day serial held in a double, whose whole part
 * counts days from 1899-12-30 and whose fraction is the time of day. Two civil-date helpers carry
 * the calendar arithmetic, and the encoding, decoding and month functions build on them.
 * FormatInto turns a pattern into text and TryStrToDate reads a date back. Both consult the one
 * settings object behind FormatSettings, so a change there affects later calls.
 */
#include "platform/datetime.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <ctime>
#include <stdexcept>
#include <vector>

namespace platform {
namespace {

constexpr long kEpochOffset = 25569;   // 1970-01-01 as a day serial

// Days since 1970-01-01 of a civil date (proleptic Gregorian).
long DaysFromCivil(int y, int m, int d)
{
    // The year is counted from March, so a leap day falls at its end and month lengths follow one
    // formula. 1970-01-01 becomes year 1969 with day 306, which gives 4 * 146097 + 135080 - 719468
    // = 0.
    y -= m <= 2;
    const long era = (y >= 0 ? y : y - 399) / 400;
    const long yoe = y - era * 400;
    const long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

// The inverse of DaysFromCivil, through the same 400-year eras of 146097 days. For 0 it finds era
// 4, year 369 of it and day 306, hence month index 10, which is January; January and February then
// add one to the year.
DateParts CivilFromDays(long z)
{
    z += 719468;
    const long era = (z >= 0 ? z : z - 146096) / 146097;
    const long doe = z - era * 146097;
    const long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const long mp = (5 * doy + 2) / 153;
    DateParts p;
    p.day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    p.month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    p.year = static_cast<int>(yoe + era * 400 + (p.month <= 2));
    return p;
}

// Truncates toward zero, so before the epoch the fraction still counts forward from midnight:
// -1.25 is day -1 at 06:00. DecodeTime takes the absolute fraction for the same reason.
long DaySerial(TDateTime dt) { return static_cast<long>(std::trunc(dt)); }

}  // namespace

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysInMonth(int year, int month)
{
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // A month outside 1 to 12 has no days, which also keeps the index inside the table.
    if (month < 1 || month > 12) return 0;
    return month == 2 && IsLeapYear(year) ? 29 : days[month - 1];
}

bool IsValidDate(int year, int month, int day)
{
    return year >= 1 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 && day <= DaysInMonth(year, month);
}

bool TryEncodeDate(int year, int month, int day, TDateTime& out)
{
    // On failure out keeps the value it had.
    if (!IsValidDate(year, month, day)) return false;
    out = static_cast<double>(DaysFromCivil(year, month, day) + kEpochOffset);
    return true;
}

TDateTime EncodeDate(int year, int month, int day)
{
    TDateTime dt = 0;
    if (!TryEncodeDate(year, month, day, dt)) throw std::invalid_argument("invalid date");
    return dt;
}

TDateTime EncodeTime(int hour, int minute, int second, int msec)
{
    return (((hour * 60.0 + minute) * 60.0 + second) * 1000.0 + msec) / 86400000.0;
}

DateParts DecodeDate(TDateTime dt) { return CivilFromDays(DaySerial(dt) - kEpochOffset); }

TimeParts DecodeTime(TDateTime dt)
{
    double frac = std::fabs(dt - std::trunc(dt));
    long ms = std::lround(frac * 86400000.0);
    // Rounding can reach a full day just before midnight. It is held at 23:59:59.999, because
    // DecodeDate still gives the old day and an hour of 24 would not fit it.
    if (ms >= 86400000) ms = 86399999;
    TimeParts t;
    t.hour = static_cast<int>(ms / 3600000);
    t.minute = static_cast<int>(ms / 60000 % 60);
    t.second = static_cast<int>(ms / 1000 % 60);
    t.msec = static_cast<int>(ms % 1000);
    return t;
}

TDateTime DateOf(TDateTime dt) { return std::trunc(dt); }

TDateTime Now()
{
    // The clock is read once, so the date, the time and the milliseconds belong to the same
    // instant. The date and time are local.
    const auto now = std::chrono::system_clock::now();
    const std::time_t t = std::chrono::system_clock::to_time_t(now);
    std::tm tm{};
    localtime_r(&t, &tm);
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    return EncodeDate(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday) +
           EncodeTime(tm.tm_hour, tm.tm_min, tm.tm_sec, static_cast<int>(ms));
}

TDateTime Today() { return DateOf(Now()); }

int DayOfWeek(TDateTime dt)
{
    // 1899-12-30 was a Saturday.
    long d = DaySerial(dt) % 7;
    // The remainder of a negative number is negative in C++, so it is moved into 0 to 6. The
    // result runs from 1 for Sunday to 7 for Saturday: serial 2, 1900-01-01, gives 8 % 7 + 1 = 2,
    // a Monday.
    if (d < 0) d += 7;
    return static_cast<int>((d + 6) % 7) + 1;
}

TDateTime IncMonth(TDateTime dt, int months)
{
    DateParts p = DecodeDate(dt);
    // Counting months from year 0 makes the carry over a year plain division. For 2024-01-31 plus
    // 1, the total 24289 gives February 2024, and the day is cut to 29. A result outside the years
    // 1 to 9999 makes EncodeDate throw.
    long total = static_cast<long>(p.year) * 12 + (p.month - 1) + months;
    int year = static_cast<int>(total / 12);
    int month = static_cast<int>(total % 12) + 1;
    int day = std::min(p.day, DaysInMonth(year, month));
    return EncodeDate(year, month, day) + (dt - std::trunc(dt));
}

FormatSettingsRec& FormatSettings()
{
    static FormatSettingsRec settings;
    return settings;
}

namespace {

std::string Pad(int value, int width)
{
    std::string s = std::to_string(value);
    while (static_cast<int>(s.size()) < width) s.insert(s.begin(), '0');
    return s;
}

// Length of the run of one letter from i on, upper and lower case alike, so yyYY counts as 4.
int CountRun(std::string_view f, std::size_t i)
{
    const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(f[i])));
    std::size_t j = i;
    while (j < f.size() && std::tolower(static_cast<unsigned char>(f[j])) == c) ++j;
    return static_cast<int>(j - i);
}

// depth is 0 for the caller's pattern and 1 for a pattern taken from the settings. The letters
// that insert such a pattern do so only at depth 0, so settings that contain them cannot recurse
// without end.
void FormatInto(std::string& out, std::string_view f, TDateTime dt, int depth)
{
    const DateParts d = DecodeDate(dt);
    const TimeParts t = DecodeTime(dt);
    bool lastWasHour = false;
    for (std::size_t i = 0; i < f.size();) {
        const char c = f[i];
        const char lc = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (c == '"' || c == '\'') {
            // Quoted text is copied as it is; without a closing quote it runs to the end of the
            // pattern.
            const std::size_t end = f.find(c, i + 1);
            const std::size_t stop = end == std::string_view::npos ? f.size() : end;
            out.append(f.substr(i + 1, stop - i - 1));
            i = stop == f.size() ? stop : stop + 1;
            continue;
        }
        if (c == '/') { out += FormatSettings().dateSeparator; ++i; continue; }
        if (c == ':') { out += FormatSettings().timeSeparator; ++i; continue; }
        // Other characters get a run of 0 and reach the default case, which steps by one itself;
        // adding the run would leave i in place.
        const int run = std::string_view("ymdhnszct").find(lc) != std::string_view::npos ? CountRun(f, i) : 0;
        switch (lc) {
        case 'y':
            out += run <= 2 ? Pad(d.year % 100, 2) : Pad(d.year, 4);
            lastWasHour = false;
            break;
        case 'm':
            // m means minutes after an hour and the month otherwise: in yyyy/mm/dd hh:mm the first
            // pair is the month, the second the minutes. Separators and quoted text between do not
            // clear the flag.
            if (lastWasHour) out += Pad(t.minute, run >= 2 ? 2 : 1);
            else out += Pad(d.month, run >= 2 ? 2 : 1);
            lastWasHour = false;
            break;
        case 'd':
            if (run >= 6 && depth == 0) FormatInto(out, FormatSettings().longDateFormat, dt, 1);
            else if (run == 5 && depth == 0) FormatInto(out, FormatSettings().shortDateFormat, dt, 1);
            else out += Pad(d.day, run >= 2 ? 2 : 1);
            break;
        case 'h': out += Pad(t.hour, run >= 2 ? 2 : 1); lastWasHour = true; break;
        case 'n': out += Pad(t.minute, run >= 2 ? 2 : 1); lastWasHour = false; break;
        case 's': out += Pad(t.second, run >= 2 ? 2 : 1); break;
        case 'z': out += Pad(t.msec, run >= 3 ? 3 : 1); break;
        case 't':
            if (depth == 0) FormatInto(out, run >= 2 ? FormatSettings().longTimeFormat : FormatSettings().shortTimeFormat, dt, 1);
            lastWasHour = false;
            break;
        case 'c':
            if (depth == 0) {
                FormatInto(out, FormatSettings().shortDateFormat, dt, 1);
                // The time is left out at midnight. Milliseconds do not count, so half a second
                // past midnight shows the date alone.
                if (t.hour || t.minute || t.second) {
                    out += ' ';
                    FormatInto(out, FormatSettings().longTimeFormat, dt, 1);
                }
            }
            break;
        default:
            out += c;
            i += 1;
            continue;
        }
        i += run;
    }
}

}  // namespace

std::string FormatDateTime(std::string_view format, TDateTime dt)
{
    std::string out;
    FormatInto(out, format, dt, 0);
    return out;
}

std::string DateToStr(TDateTime dt) { return FormatDateTime(FormatSettings().shortDateFormat, dt); }

bool TryStrToDate(std::string_view text, TDateTime& out)
{
    std::vector<int> nums;
    std::vector<int> widths;
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    while (i < text.size()) {
        if (text[i] < '0' || text[i] > '9') return false;
        int v = 0, w = 0;
        // At most five digits are taken, which keeps the value small. A sixth is no separator, so
        // the loop ends there and the text is refused as not fully read.
        while (i < text.size() && text[i] >= '0' && text[i] <= '9' && w < 5) { v = v * 10 + (text[i] - '0'); ++i; ++w; }
        nums.push_back(v);
        widths.push_back(w);
        if (i < text.size() && text[i] == FormatSettings().dateSeparator) ++i;
        else break;
    }
    while (i < text.size() && text[i] == ' ') ++i;
    if (i != text.size() || nums.size() != 3) return false;
    // Order of y, m, d as in the short date format.
    std::string order;
    // Only the first appearance of each letter counts, so yyyy/mm/dd gives ymd. A format that
    // lacks one of the three falls back to ymd.
    for (char c : FormatSettings().shortDateFormat) {
        const char lc = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if ((lc == 'y' || lc == 'm' || lc == 'd') && order.find(lc) == std::string::npos) order += lc;
    }
    if (order.size() != 3) order = "ymd";
    int y = 0, m = 0, d = 0;
    for (int k = 0; k < 3; ++k) {
        // One or two digits are widened to a full year: 49 becomes 2049 and 50 becomes 1950. The
        // width decides, not the value, so 0049 stays the year 49.
        if (order[k] == 'y') { y = nums[k]; if (widths[k] <= 2) y += y < 50 ? 2000 : 1900; }
        else if (order[k] == 'm') m = nums[k];
        else d = nums[k];
    }
    return TryEncodeDate(y, m, d, out);
}

}  // namespace platform
