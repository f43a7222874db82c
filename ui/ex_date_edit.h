#pragma once
// The framework's date and time edit: one small field per part of the value
// (era, year, month, day, AM/PM, hour, minute, second), each field followed
// by a fixed label. The behaviour without a window is the model
// (ui/model/ex_date_edit_model.h); this widget lays the parts out, routes
// their keys, focus and colours, and mirrors their texts into the model.
//
// A refused entry shows its message (DisplayError), focuses the faulty part
// and comes back from GetDateTime as not ok; the caller stops what it was
// doing (an input dialog stays open).
#include <QColor>
#include <QPointer>
#include <QWidget>

#include <array>

#include "ui/model/ex_date_edit_model.h"
#include "ui/sdi.h"

class QComboBox;
class QKeyEvent;
class QLineEdit;
class THalvexExDateEdit;

// One fixed label of a date edit: a flat raised frame and the caption
// centred on one line.
class THalvexExDateEditLabel : public QWidget {
    Q_OBJECT
public:
    THalvexExDateEditLabel(THalvexExDateEdit* edit, QWidget* parent);
    THalvexExDateEdit* DateEdit() const { return edit_; }
    QString Caption() const { return caption_; }
    void SetCaption(const QString& c);
    QColor Color() const { return color_; }
    void SetColor(const QColor& c);

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    THalvexExDateEdit* edit_;
    QString caption_;
    QColor color_;
};

class THalvexExDateEdit : public QWidget, public IEraDateEdit {
    Q_OBJECT
public:
    explicit THalvexExDateEdit(QWidget* parent = nullptr);
    ~THalvexExDateEdit() override;

    const THalvexExDateEditModel& Model() const { return model_; }

    // ---- properties (each writer lays out and shows the parts again) ----
    void SetEditStyle(THalvexExDateEditStyle s);
    void SetEditGengo(bool on);
    void SetEditAmpm(bool on);
    void SetGengo(THalvexExRekiSet g);
    void SetYeardigit(THalvexExYeardigitSet d);
    void SetUseWarekiTable(bool on);
    void SetSpaceWidth(int w);
    void SetLabel(int index, const QString& text);   // 0 年 ... 5 秒
    void SetMinDate(TDateTime d);
    void SetMaxDate(TDateTime d);
    void SetColor(TColorRGB c);
    void SetFocusedColor(TColorRGB c);
    void SetDisableColor(TColorRGB c);
    void SetDisableFontColor(TColorRGB c);
    void SetLabelColor(TColorRGB c);
    void SetTabStop(bool on);
    void SetCanEmpty(bool on) { model_.CanEmpty = on; }
    void SetDisplayError(bool on) { model_.DisplayError = on; }
    void SetExitCheck(bool on) { model_.ExitCheck = on; }
    void SetEnterNext(bool on) { model_.EnterNext = on; }
    void SetDropDownKey(bool on) { model_.DropDownKey = on; }
    void SetAutoSelect(bool on);
    void SetDialogCaption(const std::string& c) { model_.DialogCaption = c; }
    // The date the time-only styles put under a typed time (tests).
    void SetTodayProc(std::function<TDateTime()> p) { model_.TodayProc = std::move(p); }

    // ---- value ----
    // False (and a message) for a value the edit cannot hold.
    bool SetDateTime(TDateTime value);
    // The value typed, 0 for an empty edit; *ok false when the entry is refused.
    TDateTime GetDateTime(bool* ok = nullptr);
    void ShowValue();
    void ClearValue();

    // IEraDateEdit
    void SetEraDisplay(bool era) override;
    void SetGengoTable(const TGengoArray& table) override;

    // The parts (the combos are QComboBox, the fields QLineEdit).
    QWidget* Part(TExDatePart p) const { return parts_[p]; }
    QComboBox* EraCombo() const;
    QComboBox* AmpmCombo() const;
    QLineEdit* Field(TExDatePart p) const;
    THalvexExDateEditLabel* Label(int i) const { return labels_[i]; }
    void RebuildParts();

signals:
    // A part changed or was clicked (the part is the sender's argument).
    void Changed(QWidget* part);
    void Clicked(QWidget* part);
    // A key in a part, before the part's own handling (the edit's OnKeyDown
    // and OnKeyPress): a slot that accepts the event stops it there.
    void PartKey(QWidget* part, QKeyEvent* key);

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;
    void changeEvent(QEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;

private:
    void Refresh();
    void RefillCombos();
    void PushParts();
    void PullParts();
    void Recolor();
    void FocusPart(TExDatePart p);
    TExDatePart PartOf(const QObject* o) const;
    bool PartKeyPress(QWidget* part, QKeyEvent* k);
    void PartEnter(QWidget* part);
    void PartExit(QWidget* part);
    void FocusChanged(QWidget* old, QWidget* now);
    void ApplyTabStops(bool on);

    THalvexExDateEditModel model_;
    std::array<QWidget*, kExDatePartCount> parts_{};
    std::array<THalvexExDateEditLabel*, 6> labels_{};
    bool tabStop_ = true;
    bool pushing_ = false;
    bool layingOut_ = false;
};
