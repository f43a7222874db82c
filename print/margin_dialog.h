#pragma once
// The preview's margin dialog: the data's offsets on the paper (1/10 mm) and,
// when the printer's paper is the document's, the line and character spacing
// corrections (per mille, shown as the difference from 1000 in 1/10 %).
#include "print/edit_kvx.h"

#include <QDialog>

class QGroupBox;
class QPushButton;
class QToolButton;

// An up-down bound to an edit: the arrows step the edit's value within its
// limits and write it back as the edit's text.
class TUpDown : public QWidget {
    Q_OBJECT
public:
    TUpDown(QWidget* parent, int min, int max, int increment);
    void SetBuddy(QLineEdit* edit) { buddy_ = edit; }
    int Position() const { return position_; }
    void SetPosition(int v);
    void StepBy(int steps);   // +1 up, -1 down
    int Min() const { return min_; }
    int Max() const { return max_; }
    QToolButton* UpButton() const { return up_; }
    QToolButton* DownButton() const { return down_; }

private:
    int min_, max_, increment_;
    int position_ = 0;
    QLineEdit* buddy_ = nullptr;
    QToolButton* up_ = nullptr;
    QToolButton* down_ = nullptr;
};

class Tfmyohaku : public QDialog {
    Q_OBJECT
public:
    explicit Tfmyohaku(QWidget* owner = nullptr);

    int VertMargin = 0;   // TopMargin, 1/10 mm
    int HorzMargin = 0;   // LeftMargin, 1/10 mm
    int VertRatio = 0;    // VRatio, per mille
    int HorzRatio = 0;    // HRatio, per mille

    void SetVertMargin(int v);
    void SetHorzMargin(int v);
    void SetVertRatio(int r);
    void SetHorzRatio(int r);
    // The spacing group is offered only when the papers match.
    void ShowSpacing(bool on);

    // The edits leave: clamped to their limits and stored.
    void EditExit(TEditKVX* edit);
    // OK: the four fields from the edits.
    void Button1Click();

    TEditKVX* EdTop = nullptr;     // up-down margin
    TEditKVX* EdLeft = nullptr;    // left-right margin
    TEditKVX* EdVRatio = nullptr;  // vertical correction
    TEditKVX* EdHRatio = nullptr;  // horizontal correction
    TUpDown* UpDown1 = nullptr;    // left-right
    TUpDown* UpDown2 = nullptr;    // up-down
    TUpDown* UpDown3 = nullptr;    // vertical correction
    TUpDown* UpDown4 = nullptr;    // horizontal correction
    QGroupBox* SpacingGroup = nullptr;
    QPushButton* OkButton = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TEditKVX* MakeEdit(QWidget* group, int x, int y, TUpDown*& upDown, int min, int max, int step);
    bool IsMarginEdit(const TEditKVX* e) const { return e == EdTop || e == EdLeft; }
};

// The integer in an edit's text, 0 when it is none.
int EditValue(const QLineEdit* edit);
