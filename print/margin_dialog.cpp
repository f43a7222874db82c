/*
 * Builds the margin dialog in code and keeps the edits, their arrows and the public fields in
 * step. While the dialog is open the text of an edit is what counts: the arrows reread it before
 * they step, and leaving an edit clamps it and stores it. An event filter on the edits does the
 * key check and that clamping. Values enter through the setters and are taken from the fields
 * after OK, which reads all four edits again.
 */
#include "print/margin_dialog.h"

#include "platform/kana_map.h"
#include "print/model/numeric_key.h"
#include "ui/fonts.h"

#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>

#include <algorithm>

// Empty text, a lone "-" or a number too large for int counts as 0; spaces around the number are
// ignored.
int EditValue(const QLineEdit* edit)
{
    bool ok = false;
    const int v = edit->text().trimmed().toInt(&ok);
    return ok ? v : 0;
}

// ---- TUpDown ----

TUpDown::TUpDown(QWidget* parent, int min, int max, int increment)
    : QWidget(parent), min_(min), max_(max), increment_(increment)
{
    up_ = new QToolButton(this);
    down_ = new QToolButton(this);
    up_->setArrowType(Qt::UpArrow);
    down_->setArrowType(Qt::DownArrow);
    up_->setAutoRepeat(true);
    down_->setAutoRepeat(true);
    // As the arrows take no focus, a click on them leaves the focus in the edit and does not set
    // off its FocusOut handling.
    up_->setFocusPolicy(Qt::NoFocus);
    down_->setFocusPolicy(Qt::NoFocus);
    resize(16, 20);
    up_->setGeometry(0, 0, 16, 10);
    down_->setGeometry(0, 10, 16, 10);
    connect(up_, &QToolButton::clicked, this, [this] { StepBy(1); });
    connect(down_, &QToolButton::clicked, this, [this] { StepBy(-1); });
}

void TUpDown::SetPosition(int v)
{
    // A value beyond the limits moves to the nearest one: 130 within -100 to 100 becomes 100.
    // Without a buddy only the position changes.
    position_ = std::clamp(v, min_, max_);
    if (buddy_) buddy_->setText(QString::number(position_));
}

// With an increment of 10 and the text 95, one step up gives 105, which SetPosition clamps to 100.
// The text 7 becomes 17, as values are not rounded to the increment.
void TUpDown::StepBy(int steps)
{
    // The edit's text is the position (the user may have typed in it).
    if (buddy_) position_ = std::clamp(EditValue(buddy_), min_, max_);
    SetPosition(position_ + steps * increment_);
}

// ---- Tfmyohaku ----

Tfmyohaku::Tfmyohaku(QWidget* owner) : QDialog(owner)
{
    setWindowTitle(QStringLiteral("設定"));
    setFont(WindowsFont(QStringLiteral("ＭＳ Ｐゴシック"), 12));
    setFixedSize(235, 286);

    auto* margins = new QGroupBox(QStringLiteral("余白設定"), this);
    margins->setGeometry(8, 4, 219, 124);
    auto* hint = new QLabel(QStringLiteral("逆方向はマイナス （max=100）"), margins);
    hint->setGeometry(8, 100, 205, 18);
    auto* lr = new QLabel(QStringLiteral("左右"), margins);
    lr->setGeometry(124, 33, 30, 20);
    lr->hide();
    auto* ud = new QLabel(QStringLiteral("上下"), margins);
    ud->setGeometry(64, 68, 30, 20);
    ud->hide();
    auto* sketch = new QPlainTextEdit(margins);
    sketch->setReadOnly(true);
    sketch->setFocusPolicy(Qt::NoFocus);
    sketch->setPlainText(QStringLiteral("  ・→\n  ↓\n(1/10)mm"));
    sketch->setGeometry(130, 56, 80, 42);

    EdLeft = MakeEdit(margins, 88, 33, UpDown1, -100, 100, 10);
    EdTop = MakeEdit(margins, 28, 68, UpDown2, -100, 100, 10);

    SpacingGroup = new QGroupBox(QStringLiteral("行間隔・文字間隔"), this);
    SpacingGroup->setGeometry(8, 132, 219, 100);
    auto* v = new QLabel(QStringLiteral("縦補正"), SpacingGroup);
    v->setGeometry(24, 25, 60, 20);
    auto* h = new QLabel(QStringLiteral("横補正"), SpacingGroup);
    h->setGeometry(24, 49, 60, 20);
    auto* unit = new QLabel(QStringLiteral("(1/10) ％"), SpacingGroup);
    unit->setGeometry(140, 37, 70, 20);
    auto* max = new QLabel(QStringLiteral("(max=50)"), SpacingGroup);
    max->setGeometry(89, 74, 80, 20);
    EdVRatio = MakeEdit(SpacingGroup, 89, 25, UpDown3, -50, 50, 1);
    EdHRatio = MakeEdit(SpacingGroup, 89, 49, UpDown4, -50, 50, 1);

    OkButton = new QPushButton(QStringLiteral("ＯＫ"), this);
    OkButton->setDefault(true);
    OkButton->setGeometry(80, 246, 75, 28);
    // The fields are filled before done() ends the dialog, so that they are complete when the
    // result is known.
    connect(OkButton, &QPushButton::clicked, this, [this] {
        Button1Click();
        done(QDialog::Accepted);
    });
    setTabOrder(EdLeft, EdTop);
    setTabOrder(EdTop, EdVRatio);
    setTabOrder(EdVRatio, EdHRatio);
    setTabOrder(EdHRatio, OkButton);
}

// Returns the edit and hands out its arrows, joined to its right side, through upDown. Both are
// children of group, which deletes them.
TEditKVX* Tfmyohaku::MakeEdit(QWidget* group, int x, int y, TUpDown*& upDown, int min, int max, int step)
{
    auto* e = new TEditKVX(group);
    e->setGeometry(x, y, 30, 20);
    e->SetMaxLength(3);
    e->setText(QStringLiteral("0"));
    e->SetAlignment(taRightJustify);
    e->SetImeMode(imDisable);
    e->installEventFilter(this);
    upDown = new TUpDown(group, min, max, step);
    upDown->move(x + 30, y);
    upDown->SetBuddy(e);
    return e;
}

void Tfmyohaku::SetVertMargin(int v)
{
    if (v == VertMargin) return;
    UpDown2->SetPosition(v);
    VertMargin = v;
}

void Tfmyohaku::SetHorzMargin(int v)
{
    if (v == HorzMargin) return;
    UpDown1->SetPosition(v);
    HorzMargin = v;
}

// The edit shows the difference from 1000: 1003 appears as 3 and 950 as -50. A ratio outside 950
// to 1050, such as 0, appears as 0, while the field keeps r as given.
void Tfmyohaku::SetVertRatio(int r)
{
    UpDown3->SetPosition(r >= 950 && r <= 1050 ? r - 1000 : 0);
    VertRatio = r;
}

void Tfmyohaku::SetHorzRatio(int r)
{
    UpDown4->SetPosition(r >= 950 && r <= 1050 ? r - 1000 : 0);
    HorzRatio = r;
}

void Tfmyohaku::ShowSpacing(bool on)
{
    SpacingGroup->setVisible(on);
    // With the group the button sits at 280, below the group's lower edge at 232; without it the
    // button moves up to 180, into the space the group leaves.
    const int height = on ? 320 : 220;
    setFixedSize(235, height);
    OkButton->move(80, height - 40);
}

void Tfmyohaku::EditExit(TEditKVX* edit)
{
    const int limit = IsMarginEdit(edit) ? 100 : 50;
    const int value = EditValue(edit);
    if (value < -limit) edit->setText(QString::number(-limit));
    if (value > limit) edit->setText(QString::number(limit));
    // Read again, because the clamping above may have replaced the text.
    const int stored = EditValue(edit);
    if (edit == EdTop) VertMargin = stored;
    else if (edit == EdLeft) HorzMargin = stored;
    else if (edit == EdVRatio) VertRatio = stored;
    else if (edit == EdHRatio) HorzRatio = stored;
}

// The correction edits hold differences, so 1000 is added back: -5 becomes 995 per mille, and an
// empty edit becomes 1000.
void Tfmyohaku::Button1Click()
{
    VertMargin = EditValue(EdTop);
    HorzMargin = EditValue(EdLeft);
    VertRatio = EditValue(EdVRatio) + 1000;
    HorzRatio = EditValue(EdHRatio) + 1000;
}

// Gets the edits' events before they do. Returning true swallows a refused key; FocusOut is only
// observed and still reaches the edit.
bool Tfmyohaku::eventFilter(QObject* watched, QEvent* event)
{
    auto* edit = qobject_cast<TEditKVX*>(watched);
    if (edit && (edit == EdTop || edit == EdLeft || edit == EdVRatio || edit == EdHRatio)) {
        if (event->type() == QEvent::FocusOut) {
            EditExit(edit);
        } else if (event->type() == QEvent::KeyPress) {
            auto* k = static_cast<QKeyEvent*>(event);
            // The edits have no input method: a full-width digit or sign is the key's own.
            const QString text = QString::fromStdString(platform::FullWidthAsciiToHalf(k->text().toStdString()));
            const bool enter = k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter;
            // Typed characters and backspace; Delete, Esc and the navigation keys pass.
            const char16_t c = text.size() == 1 ? text.at(0).unicode() : 0;
            const bool typed = c == 8 || (c >= 0x20 && c != 0x7F);
            // Enter is let through for the default button, and combinations with Ctrl or Alt for
            // shortcuts.
            if (!enter && typed && !(k->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
                const QString current = edit->text();
                // Also true for an empty edit. When everything is selected, the typed key replaces
                // the text instead of adding to it.
                const bool allSelected = edit->selectedText().size() == current.size();
                if (FilterNumericKey(current.toStdString(), c, 3, allSelected) == 0) return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}
