#pragma once
// The date and time edit without a window: the parts each style shows, the
// value with its bounds, the era list and the era combo's items, the parts'
// texts shown for a value, the check of typed parts with its messages, and
// the layout arithmetic. The widget (ui/ex_date_edit.h) mirrors the parts'
// texts and hands the model every change.
//
// Values are the project's date type: 0 is empty. Inside, an empty edit holds
// the day before the earliest date it handles (1872-12-31).
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "db/common/eras.h"
#include "platform/datetime.h"
#include "ui/model/colors.h"

enum THalvexExDateEditStyle {
    desYearMonthDayHMS, desYearMonthDayHM, desYearMonthDayH, desYearMonthDay, desYearMonth, desYear,
    desHourMinuteSecond, desHourMinute, desHour
};
enum THalvexExYeardigitSet { yddigit2, yddigit4 };
enum THalvexExRekiSet { rsSeireki, rsWareki, rsBoth };

// The parts in display order.
enum TExDatePart { dpEra = 0, dpYear, dpMonth, dpDay, dpAmpm, dpHour, dpMinute, dpSecond, dpNone };
constexpr int kExDatePartCount = 8;

// Parts a style shows, before the era and AM/PM combos are switched on or off.
struct TExDateStyleParts {
    bool date, year, month, day, time, hour, minute, second;
};
TExDateStyleParts ExDateStyleParts(THalvexExDateEditStyle style);

// The result of checking the typed parts: ok, or the message and the part to focus.
struct TExDateCheck {
    bool ok = true;
    std::string message;
    TExDatePart focus = dpNone;
};

struct TExDateRect {
    int left = 0, top = 0, width = 0, height = 0;
    int Right() const { return left + width; }
};

struct TExDateLayout {
    std::array<TExDateRect, kExDatePartCount> parts;
    std::array<TExDateRect, 6> labels;   // 年 月 日 時 分 秒
    int width = 0, height = 0;
};

class THalvexExDateEditModel {
public:
    static const std::string kEraWestern;            // "西暦"
    static const std::array<std::string, 2> kAmpm;   // "午前", "午後"
    static TDateTime EarliestDate();                 // 1873-01-01
    static TDateTime EmptyDate();                    // 1872-12-31

    THalvexExDateEditModel();

    // ---- settings ----
    THalvexExDateEditStyle EditStyle() const { return style_; }
    void SetEditStyle(THalvexExDateEditStyle s) { style_ = s; }
    bool EditGengo() const { return editGengo_; }
    // On: the year is an era year (2 characters); off: Western (rsSeireki, 4).
    void SetEditGengo(bool on);
    bool EditAmpm = false;
    THalvexExRekiSet Gengo() const { return gengo_; }
    // Forced to rsSeireki while EditGengo is off.
    void SetGengo(THalvexExRekiSet g);
    THalvexExYeardigitSet Yeardigit = yddigit4;
    bool UseWarekiTable = false;
    bool CanEmpty = true;
    bool DisplayError = true;
    std::string DialogCaption = "日付時刻入力";
    std::array<std::string, 6> Labels{"年", "月", "日", "時", "分", "秒"};
    int SpaceWidth = 7;
    TColorRGB LabelColor = 0xE4E4E4;
    TColorRGB Color = hxcolor::clWhite;
    TColorRGB FocusedColor = hxcolor::clWhite;
    TColorRGB DisableColor = hxcolor::clGrayText;
    TColorRGB DisableFontColor = hxcolor::clWhite;
    bool AutoSelect = true;
    bool DropDownKey = true;
    bool EnterNext = true;
    bool ExitCheck = false;
    bool TabStop = true;
    // The date the time-only styles put under the time (today by default).
    std::function<TDateTime()> TodayProc;

    // Bounds: 0 is none. Setting one refilters the eras and clamps the value.
    TDateTime MinDate() const { return Unbound(minDate_); }
    TDateTime MaxDate() const { return Unbound(maxDate_); }
    void SetMinDate(TDateTime d);
    void SetMaxDate(TDateTime d);

    // Copies the era table (newest first), UseWarekiTable on, refilters.
    void SetGengoTable(const TGengoArray& table);
    const TGengoArray& FullEras() const { return fullEras_; }
    const TGengoArray& WorkingEras() const { return eras_; }
    // The eras in use: the working list with UseWarekiTable, else the
    // built-in calendar.
    const TGengoArray& Eras() const;
    void FilterEras();
    std::vector<std::string> EraItems() const;

    // ---- the parts ----
    bool PartShown(TExDatePart p) const;
    TExDatePart FirstPart() const;
    int MaxLength(TExDatePart p) const;   // characters a field takes
    bool WesternYearField() const { return Yeardigit == yddigit4 && gengo_ != rsWareki; }
    // Field texts (year ... second); the combos hold an item index (-1 none).
    std::string& Text(TExDatePart p) { return texts_[p]; }
    const std::string& Text(TExDatePart p) const { return texts_[p]; }
    int EraIndex = -1;
    int AmpmIndex = -1;

    // ---- the value ----
    // False for a value that cannot be handled ("正しくない日付時刻型の値がセットされました．　　").
    bool SetDateTime(TDateTime value);
    // The value, 0 for an empty edit or one that is not positive; `check`
    // tells a refusal (its message is already shown when DisplayError).
    TDateTime GetDateTime(TExDateCheck& check);
    TDateTime Value() const { return value_; }
    void ShowValue();
    void ClearValue();
    // Checks the parts, forms and clamps the value and shows it again; a
    // refusal is shown in a message box (with DisplayError) and returned.
    TExDateCheck ValidateParts();

    // Era form of a date over the eras in use.
    void DateToWareki(TDateTime date, TWarekiRec& rec) const;

    // ---- layout ----
    struct Metrics {
        std::function<int(const std::string&)> textWidth;
        int textHeight = 13;
        int borderHeight = 1;   // the system's border height
    };
    TExDateLayout RebuildParts(const Metrics& m) const;

private:
    TDateTime Clamp(TDateTime v) const;
    TDateTime Unbound(TDateTime d) const { return d == EmptyDate() ? 0 : d; }
    bool BoundSet(TDateTime d) const { return d > EmptyDate(); }
    TExDateCheck Fail(const std::string& message, TExDatePart focus) const;

    THalvexExDateEditStyle style_ = desYearMonthDay;
    bool editGengo_ = true;
    THalvexExRekiSet gengo_ = rsWareki;
    TDateTime minDate_, maxDate_, value_;
    TGengoArray fullEras_, eras_;
    TGengoArray calendar_;   // the built-in calendar, used without a table
    std::array<std::string, kExDatePartCount> texts_;
};
