/*
 * Keeps one date-time value beside the texts and combo indexes that show it, and converts between
 * the two. SetDateTime goes from value to parts: it checks the range, drops what the style does
 * not hold, clamps and shows the result. ValidateParts goes from parts to value and, when nothing
 * is refused, also ends by showing the value, so typing comes back in normal form. Both directions
 * depend on the same style table and on the order of the era list. The setters for the era form
 * take in the typed parts first and then show the value anew.
 */
#include "ui/model/ex_date_edit_model.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "platform/dialogs.h"
#include "ui/model/trim_blanks.h"

namespace {

const char* const kMsgBadValue = "正しくない日付時刻型の値がセットされました．　　";
const char* const kMsgAllEmpty = "入力欄が全て空白です．　　";
const char* const kMsgSomeEmpty = "空白の入力欄があります．　　";
const char* const kMsgAmpmLimit = "時刻の入力可能な値は11時59分59秒までです．　　";
const char* const kMsg24Limit = "時刻の入力可能な値は23時59分59秒までです．　　";
const char* const kMsgBadTime = "時刻が正しくありません．　　";
const char* const kMsgBefore1873 = "1873年01月01日(明治6年01月01日)より前の日付は処理できません．　　";
const char* const kMsgNoEra = "2999年以降は元号に変換できません．　　";
const char* const kMsgBadDate = "日付が正しくありません（変換できません）．　　";
const char* const kMsgBadDateTime = "日付または時刻が正しくありません．　　";

// Digits only (what the fields accept from the keyboard); false for anything else.
bool ParseNumber(const std::string& s, int& out)
{
    // Six digits at most keep the sum below within an int, and an empty text is not read as 0.
    if (s.empty() || s.size() > 6) return false;
    out = 0;
    for (char c : s) {
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
        out = out * 10 + (c - '0');
    }
    return true;
}

// The values the system's date type can hold (0001-01-01 to 9999-12-31).
bool Representable(TDateTime v)
{
    static const TDateTime lo = platform::EncodeDate(1, 1, 1);
    // The upper bound is the midnight after the last day and is exclusive, so any time on
    // 9999-12-31 still passes.
    static const TDateTime hi = platform::EncodeDate(9999, 12, 31) + 1;
    return std::isfinite(v) && v >= lo && v < hi;
}

}  // namespace

const std::string THalvexExDateEditModel::kEraWestern = "西暦";
const std::array<std::string, 2> THalvexExDateEditModel::kAmpm{"午前", "午後"};

TDateTime THalvexExDateEditModel::EarliestDate()
{
    static const TDateTime d = platform::EncodeDate(1873, 1, 1);
    return d;
}

TDateTime THalvexExDateEditModel::EmptyDate() { return EarliestDate() - 1; }

TExDateStyleParts ExDateStyleParts(THalvexExDateEditStyle style)
{
    //            date   year   month  day    time   hour   minute second
    switch (style) {
    case desYearMonthDayHMS: return {true, true, true, true, true, true, true, true};
    case desYearMonthDayHM: return {true, true, true, true, true, true, true, false};
    case desYearMonthDayH: return {true, true, true, true, true, true, false, false};
    case desYearMonthDay: return {true, true, true, true, false, false, false, false};
    case desYearMonth: return {true, true, true, false, false, false, false, false};
    case desYear: return {true, true, false, false, false, false, false, false};
    case desHourMinuteSecond: return {false, false, false, false, true, true, true, true};
    case desHourMinute: return {false, false, false, false, true, true, true, false};
    case desHour: return {false, false, false, false, true, true, false, false};
    }
    return {};
}

THalvexExDateEditModel::THalvexExDateEditModel()
    : minDate_(EmptyDate()), maxDate_(EmptyDate()), value_(EmptyDate()), calendar_(DefaultGengoArray())
{
    TodayProc = [] { return platform::Today(); };
    ClearValue();
}

void THalvexExDateEditModel::SetEditGengo(bool on)
{
    // What was typed is taken in the old form before the form changes.
    const bool display = DisplayError;
    // Messages are off because this check comes from a setting, not from the user. If the parts
    // are refused, value_ keeps the last accepted value and the display below starts from that.
    DisplayError = false;
    ValidateParts();
    DisplayError = display;
    editGengo_ = on;
    // Turning the era off forces the Western form; turning it on leaves gengo_ as it is until
    // SetGengo is called.
    if (!on) gengo_ = rsSeireki;
    if (value_ > 0) ShowValue(); else ClearValue();
}

void THalvexExDateEditModel::SetGengo(THalvexExRekiSet g)
{
    const bool display = DisplayError;
    DisplayError = false;
    ValidateParts();
    DisplayError = display;
    gengo_ = editGengo_ ? g : rsSeireki;
    if (value_ > 0) ShowValue(); else ClearValue();
}

void THalvexExDateEditModel::SetMinDate(TDateTime d)
{
    // No bound is stored as EmptyDate(), the value that BoundSet() rejects and Unbound() turns
    // back into 0.
    minDate_ = d == 0 ? EmptyDate() : d;
    // The eras are filtered before SetDateTime, which ends in ShowValue and looks up EraIndex in
    // the filtered list.
    FilterEras();
    SetDateTime(value_);
}

void THalvexExDateEditModel::SetMaxDate(TDateTime d)
{
    maxDate_ = d == 0 ? EmptyDate() : d;
    FilterEras();
    SetDateTime(value_);
}

void THalvexExDateEditModel::SetGengoTable(const TGengoArray& table)
{
    UseWarekiTable = true;
    fullEras_ = table;
    FilterEras();
}

const TGengoArray& THalvexExDateEditModel::Eras() const
{
    // The switch alone is not enough: while the working list is empty, the built-in calendar still
    // serves.
    return UseWarekiTable && !eras_.empty() ? eras_ : calendar_;
}

// Cuts the full table down to the run of eras between the bounds. It starts again from fullEras_
// each time, so widening a bound brings eras back.
void THalvexExDateEditModel::FilterEras()
{
    eras_ = fullEras_;
    const int n = static_cast<int>(fullEras_.size());
    if (n == 0) return;
    const TDateTime setAfter = platform::EncodeDate(1873, 1, 2);
    // The era holding a date: started on or before it, the next newer one after it.
    auto eraOf = [&](TDateTime d, int fallback) {
        // The table is newest first, so entry i - 1 is the next newer era. With starts 2019-05-01,
        // 1989-01-08 and 1926-12-25, a date in 2000 fails at 0 and matches at 1, since entry 0
        // starts after it.
        for (int i = 0; i < n; ++i)
            if (fullEras_[i].StartDate <= d && (i == 0 || fullEras_[i - 1].StartDate > d)) return i;
        return fallback;
    };
    // An unset bound lies before setAfter and leaves its end of the list uncut. A bound older than
    // every era takes the fallback, which also cuts nothing at that end.
    const int newest = maxDate_ > setAfter ? eraOf(maxDate_, 0) : 0;
    const int oldest = minDate_ > setAfter ? eraOf(minDate_, n - 1) : n - 1;
    // When the minimum falls in a newer era than the maximum there is no run to keep, and the full
    // list stays.
    if (newest > oldest) return;
    eras_.assign(fullEras_.begin() + newest, fullEras_.begin() + oldest + 1);
}

std::vector<std::string> THalvexExDateEditModel::EraItems() const
{
    std::vector<std::string> items;
    // The Western item takes index 0 in rsSeireki and rsBoth, while in rsWareki index 0 is the
    // first era. ShowValue and ValidateParts both allow for this shift, so the three must change
    // together.
    if (gengo_ != rsWareki) items.push_back(kEraWestern);
    for (const TGengoRec& e : Eras()) items.push_back(e.Name);
    return items;
}

// The era and AM/PM combos need both a fitting style and their own switch. The check of the parts
// and the layout both ask here, so a part without a place in the layout is not demanded from the
// user.
bool THalvexExDateEditModel::PartShown(TExDatePart p) const
{
    const TExDateStyleParts s = ExDateStyleParts(style_);
    switch (p) {
    case dpEra: return s.date && editGengo_;
    case dpYear: return s.year;
    case dpMonth: return s.month;
    case dpDay: return s.day;
    case dpAmpm: return s.time && EditAmpm;
    case dpHour: return s.hour;
    case dpMinute: return s.minute;
    case dpSecond: return s.second;
    default: return false;
    }
}

TExDatePart THalvexExDateEditModel::FirstPart() const
{
    // Month, day, minute and second need no test: a style that has them also shows the year or the
    // hour before them.
    for (TExDatePart p : {dpEra, dpYear, dpAmpm, dpHour})
        if (PartShown(p)) return p;
    return dpNone;
}

int THalvexExDateEditModel::MaxLength(TExDatePart p) const
{
    if (p == dpYear) return gengo_ == rsSeireki ? 4 : 2;
    return 2;
}

TDateTime THalvexExDateEditModel::Clamp(TDateTime v) const
{
    // An empty value passes untouched; otherwise a minimum bound would turn an empty edit into
    // that date.
    if (v == EmptyDate() || v == 0) return v;
    if (BoundSet(minDate_) && v < minDate_) return minDate_;
    if (BoundSet(maxDate_) && v > maxDate_) return maxDate_;
    return v;
}

bool THalvexExDateEditModel::SetDateTime(TDateTime value)
{
    if (!Representable(value)) {
        if (DisplayError) platform::MessageDlg(kMsgBadValue, platform::MsgType::Information, platform::mbOK, DialogCaption);
        return false;
    }
    const TExDateStyleParts s = ExDateStyleParts(style_);
    TDateTime v = value;
    // A value of 45000.75 becomes 45000 in a date-only style and 0.75 in a time-only one.
    if (s.date && !s.time) v = std::trunc(v);
    else if (!s.date && s.time) v = v - std::trunc(v);
    v = Clamp(v);
    value_ = v;
    // Zero and below count as empty, so 0:00:00 in a time-only style clears the parts, and value_
    // goes back to EmptyDate().
    if (v > 0) ShowValue(); else ClearValue();
    return true;
}

void THalvexExDateEditModel::DateToWareki(TDateTime date, TWarekiRec& rec) const
{
    // Unlike the era table's own conversion (only date 0 is special there),
    // the edit gives no era to any date that is not positive.
    if (date <= 0) {
        rec = TWarekiRec();
        const platform::DateParts d = platform::DecodeDate(date);
        rec.Year = static_cast<std::int16_t>(d.year);
        rec.Month = static_cast<std::int16_t>(d.month);
        rec.Day = static_cast<std::int16_t>(d.day);
        return;
    }
    ::DateToWareki(rec, date, Eras());
}

void THalvexExDateEditModel::ShowValue()
{
    const TExDateStyleParts s = ExDateStyleParts(style_);
    // EmptyDate() is one day below this limit, so an empty value writes no date parts.
    if (s.date && value_ >= EarliestDate()) {
        const platform::DateParts d = platform::DecodeDate(value_);
        texts_[dpMonth] = s.month ? std::to_string(d.month) : "1";
        texts_[dpDay] = s.day ? std::to_string(d.day) : "1";
        if (gengo_ == rsSeireki) {
            EraIndex = 0;   // "西暦"
            // Built digit by digit to keep the leading zero: 2005 gives "05".
            texts_[dpYear] = Yeardigit == yddigit2 ? std::string(1, char('0' + d.year / 10 % 10)) + char('0' + d.year % 10)
                                                   : std::to_string(d.year);
        } else {
            TWarekiRec w;
            DateToWareki(value_, w);
            const TGengoArray& eras = Eras();
            const auto it = std::find_if(eras.begin(), eras.end(), [&](const TGengoRec& e) { return e.Name == w.Name; });
            // In rsBoth the Western item comes first and moves the eras down by one: the second
            // era is index 1 in rsWareki and 2 in rsBoth. A date without a listed era selects
            // nothing.
            EraIndex = it == eras.end() || w.Name.empty() ? -1
                                                          : static_cast<int>(it - eras.begin()) + (gengo_ == rsBoth ? 1 : 0);
            texts_[dpYear] = std::to_string(w.Year);
        }
    }
    const TDateTime frac = value_ - std::trunc(value_);
    // A midnight value writes no time parts, so zeros typed by the user stay as typed after
    // ValidateParts.
    if (s.time && frac > 0) {
        platform::TimeParts t = platform::DecodeTime(value_);
        if (EditAmpm) {
            AmpmIndex = t.hour >= 12 ? 1 : 0;
            // The 12-hour form runs from 0 to 11: 15:00 shows as 午後 3 and noon as 午後 0.
            // ValidateParts adds the 12 back.
            if (t.hour >= 12) t.hour -= 12;
        }
        texts_[dpHour] = std::to_string(t.hour);
        texts_[dpMinute] = s.minute ? std::to_string(t.minute) : "";
        texts_[dpSecond] = s.second ? std::to_string(t.second) : "";
    }
}

void THalvexExDateEditModel::ClearValue()
{
    const TExDateStyleParts s = ExDateStyleParts(style_);
    for (std::string& t : texts_) t.clear();
    if (s.date) {   // a hidden month or day stands for the first
        if (!s.month) texts_[dpMonth] = "1";
        if (!s.day) texts_[dpDay] = "1";
    }
    EraIndex = -1;
    AmpmIndex = -1;
    value_ = EmptyDate();
}

// Leaves value_ and the texts alone, so what was typed remains for correction.
TExDateCheck THalvexExDateEditModel::Fail(const std::string& message, TExDatePart focus) const
{
    if (DisplayError) platform::MessageDlg(message, platform::MsgType::Information, platform::mbOK, DialogCaption);
    TExDateCheck c;
    c.ok = false;
    c.message = message;
    c.focus = focus;
    return c;
}

// Works in stages that each return at the first refusal. value_ is written only by ClearValue for
// an empty edit or at the very end, so a refusal halfway leaves the old value whole.
TExDateCheck THalvexExDateEditModel::ValidateParts()
{
    const TExDateStyleParts s = ExDateStyleParts(style_);
    // 1. Trimmed texts; hidden parts stand for the first day and midnight.
    std::array<std::string, kExDatePartCount> t;
    // The text of a part that is not shown is ignored, even if an earlier style left something in
    // it. The era has no text and is read from EraIndex instead.
    for (int p = dpYear; p <= dpSecond; ++p)
        t[p] = PartShown(static_cast<TExDatePart>(p)) ? TrimSpacesAndTabs(texts_[p]) : std::string();
    if (!s.month) t[dpMonth] = "1";
    if (!s.day) t[dpDay] = "1";
    if (!s.hour) t[dpHour] = "0";
    if (!s.minute) t[dpMinute] = "0";
    if (!s.second) t[dpSecond] = "0";
    const bool ampmShown = PartShown(dpAmpm);

    // 2-3. Empty fields.
    static constexpr TExDatePart order[] = {dpYear, dpMonth, dpDay, dpAmpm, dpHour, dpMinute, dpSecond};
    bool allEmpty = true;
    TExDatePart firstEmpty = dpNone;
    for (TExDatePart p : order) {
        if (!PartShown(p)) continue;
        // AM/PM is empty when its combo has no selection. The era is not in the order list, so an
        // edit with only an era chosen still counts as all empty.
        const bool empty = p == dpAmpm ? AmpmIndex < 0 : t[p].empty();
        if (empty && firstEmpty == dpNone) firstEmpty = p;
        if (!empty) allEmpty = false;
    }
    if (allEmpty) {
        if (!CanEmpty) return Fail(kMsgAllEmpty, FirstPart());
        ClearValue();
        return {};
    }
    if (firstEmpty != dpNone)
        return Fail(kMsgSomeEmpty, PartShown(dpEra) && EraIndex < 0 ? dpEra : firstEmpty);

    // 4. The Western year.
    int year = 0, month = 1, day = 1;
    if (s.year) {
        int typed = 0;
        if (!ParseNumber(t[dpYear], typed) || !ParseNumber(t[dpMonth], month) || !ParseNumber(t[dpDay], day))
            return Fail(kMsgBadDate, dpYear);
        const int items = static_cast<int>(EraItems().size());
        // With no era selected this falls to 0: Western in rsSeireki and rsBoth, and the first
        // listed era in rsWareki after the step below.
        int era = PartShown(dpEra) && EraIndex >= 0 && EraIndex < items ? EraIndex : 0;
        if (gengo_ == rsWareki) ++era;   // 0 Western, n the n-th era
        const TGengoArray& eras = Eras();
        if (era > 0 && era <= static_cast<int>(eras.size())) {
            // Year 1 of an era is its StartYear, hence the - 1: year 5 of an era starting in 2019
            // is 5 + 2019 - 1 = 2023.
            year = typed + eras[era - 1].StartYear - 1;
        } else {
            year = typed;
            if (Yeardigit == yddigit2 && typed < 100) {
                const int now = platform::DecodeDate(TodayProc()).year;
                // A two-digit year goes into the current century: with today in 2025, 24 becomes
                // 2024 and 99 becomes 2099.
                year += now / 100 * 100;
            }
        }
    }

    // 5. The time.
    TDateTime time = 0;
    if (s.hour) {
        int hour = 0, minute = 0, second = 0;
        if (!ParseNumber(t[dpHour], hour) || !ParseNumber(t[dpMinute], minute) || !ParseNumber(t[dpSecond], second))
            return Fail(kMsgBadTime, ampmShown ? dpAmpm : dpHour);
        const bool ampm = ampmShown && (AmpmIndex == 0 || AmpmIndex == 1);
        const char* limit = ampm ? kMsgAmpmLimit : kMsg24Limit;
        // With AM/PM the hour must be below 12, so noon is entered as 午後 0 and 12 is refused.
        if (hour >= (ampm ? 12 : 24)) return Fail(limit, dpHour);
        if (minute > 59 || second > 59) return Fail(limit, dpMinute);
        if (ampm && AmpmIndex == 1) hour += 12;
        time = platform::EncodeTime(hour, minute, second, 0);
    }

    // 6. The date.
    TDateTime date = 0;
    if (s.year) {
        if (year < 1873) return Fail(kMsgBefore1873, dpYear);
        if (year >= 2999 && gengo_ != rsSeireki) return Fail(kMsgNoEra, dpYear);
        // Catches days that the month does not have, such as February 30.
        if (!platform::TryEncodeDate(year, month, day, date)) return Fail(kMsgBadDate, dpYear);
    } else {
        // A style without a year still needs a day under the time: that of the maximum bound if
        // one is set, else today's.
        date = BoundSet(maxDate_) ? std::trunc(maxDate_) : std::trunc(TodayProc());
    }

    // 7. The value, clamped and shown again.
    const TDateTime v = Clamp(date + time);
    if (!Representable(v)) return Fail(kMsgBadDateTime, FirstPart());
    value_ = v;
    // Shows what was accepted, so a clamped date replaces the typed one and a month typed as "05"
    // returns as "5".
    ShowValue();
    return {};
}

// Not a plain read: it runs the full check, which may show a message, clamp value_ and rewrite the
// texts. Both an empty edit and a refusal return 0, so test check.ok first.
TDateTime THalvexExDateEditModel::GetDateTime(TExDateCheck& check)
{
    check = ValidateParts();
    if (!check.ok) return 0;
    return value_ > 0 ? value_ : 0;
}

// Lays the parts out from left to right with a shared cursor, x and top, which the lambdas below
// advance. The calls must therefore stay in display order.
TExDateLayout THalvexExDateEditModel::RebuildParts(const Metrics& m) const
{
    TExDateLayout out;
    const int row = m.textHeight + 8 * m.borderHeight;
    const int combo = m.textWidth("0000") + 26;
    const int field2 = m.textWidth("00") + 16;
    const int field4 = m.textWidth("0000") + 20;
    const TExDateStyleParts s = ExDateStyleParts(style_);

    int x = 0, top = 0;
    auto place = [&](TExDateRect& r, int width, bool shown) {
        // A hidden part gets width 0 at the cursor and does not advance it, so the next shown part
        // closes the gap.
        r = {x, top, shown ? width : 0, row};
    };
    auto combo_ = [&](TExDatePart p) {
        const bool shown = PartShown(p);
        place(out.parts[p], combo, shown);
        // Stepping back 2 pixels makes the next part overlap this one's edge.
        if (shown) x = out.parts[p].Right() - 2;
    };
    auto field = [&](TExDatePart p, int width, int label, int gap) {
        const bool shown = PartShown(p);
        place(out.parts[p], width, shown);
        const int right = out.parts[p].Right();
        out.labels[label] = {right, top, shown ? m.textWidth(Labels[label]) + 14 : 0, row};
        if (shown) x = out.labels[label].Right() - gap;
    };

    combo_(dpEra);
    field(dpYear, WesternYearField() ? field4 : field2, 0, 3);
    field(dpMonth, field2, 1, style_ == desYearMonth ? 2 : 3);
    field(dpDay, field2, 2, 3);
    // The date's right edge is measured from the rectangles, because x has already been moved back
    // by the last gap.
    int dateRight = 0;
    for (TExDatePart p : {dpEra, dpYear, dpMonth, dpDay}) dateRight = std::max(dateRight, out.parts[p].Right());
    for (int l = 0; l < 3; ++l) dateRight = std::max(dateRight, out.labels[l].Right());

    int height = row;
    if (s.date && s.time) {
        if (SpaceWidth >= 0) {
            x = dateRight + SpaceWidth;
        } else {
            x = 0;
            // A negative SpaceWidth puts the time on a second row with that much space between.
            // With row 21 and SpaceWidth -4, top is 25 and the height is 46.
            top = row - SpaceWidth;
            height = 2 * row - SpaceWidth;
        }
    } else {
        // In a date-only style this puts the hidden time parts at the left edge, where they add
        // nothing to the width.
        x = 0;
    }
    combo_(dpAmpm);
    field(dpHour, field2, 3, 3);
    field(dpMinute, field2, 4, 3);
    field(dpSecond, field2, 5, 3);

    int width = 0;
    for (const TExDateRect& r : out.parts) width = std::max(width, r.Right());
    for (const TExDateRect& r : out.labels) width = std::max(width, r.Right());
    out.width = width;
    out.height = height;
    return out;
}
