/*
 * Connects the period panel's widgets to KikanPanelModel, which holds the selection, cell
 * rectangles and colours. Mouse, key, focus and enable events are turned into model calls, and
 * Sync then copies the model's state to the cell widgets. Listeners learn of a selection through
 * mouseUp, which keyboard and focus handling emit as well as the mouse.
 */
#include "ui/xkikanpanel.h"

#include "ui/qt_convert.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

// ---- cell ----

TxKikanCell::TxKikanCell(QWidget* parent)
    : QWidget(parent)
{
    // Mouse events fall through to the panel, which finds the cell by position; a drag across
    // several cells thus stays with one widget.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
}

void TxKikanCell::SetLook(const QString& text, TColorRGB back, TColorRGB font)
{
    // Sync calls this for every cell after any change, so unchanged cells skip the repaint.
    if (text == text_ && back == back_ && font == font_) return;
    text_ = text;
    back_ = back;
    font_ = font;
    update();
}

void TxKikanCell::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), Rgb(back_));
    if (text_.isEmpty()) return;
    p.setPen(Rgb(font_));
    p.setFont(font());
    p.drawText(rect(), Qt::AlignCenter, text_);
}

// ---- panel ----

TxKikanPanelBase::TxKikanPanelBase(KikanPanelModel::Kind kind, QSize size, QWidget* parent)
    : QFrame(parent), model_(kind)
{
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setLineWidth(1);
    setFocusPolicy(Qt::StrongFocus);
    setAutoFillBackground(true);
    SetFrameColor(hxcolor::clBtnFace);
    for (int i = 0; i < model_.CellCount(); ++i) {
        auto* cell = new TxKikanCell(this);
        cell->setObjectName(QStringLiteral("No%1").arg(i + 1));
        cells_.append(cell);
    }
    resize(size);
    // Laid out explicitly, because Qt holds back the resize event of a widget that is not yet
    // shown.
    model_.Layout(size.width(), size.height(), false);
    Sync();
}

void TxKikanPanelBase::SetFrameColor(TColorRGB c)
{
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Rgb(c));
    setPalette(pal);
}

// Has to follow a model change that affects the display; the cell widgets keep copies and do not
// watch the model.
void TxKikanPanelBase::Sync()
{
    for (int i = 0; i < cells_.size(); ++i) {
        const KikanCell& c = model_.Cell(i);
        TxKikanCell* w = cells_[i];
        w->setGeometry(c.rect.left, c.rect.top, c.rect.width, c.rect.height);
        // A cell without width is hidden even when the model calls it visible.
        w->setVisible(c.visible && c.rect.width > 0);
        w->setEnabled(c.enabled);
        w->SetLook(QString::fromStdString(c.text), c.back, c.font);
    }
}

void TxKikanPanelBase::SetStno(int v) { model_.SetStno(v); Sync(); }
void TxKikanPanelBase::SetEdno(int v) { model_.SetEdno(v); Sync(); }
void TxKikanPanelBase::SetKikanMove(bool v) { model_.SetKikanMove(v); Sync(); }
void TxKikanPanelBase::SetBackColor(TColorRGB v) { model_.SetBackColor(v); Sync(); }
void TxKikanPanelBase::SetFontColor(TColorRGB v) { model_.SetFontColor(v); Sync(); }

void TxKikanPanelBase::SetKikanDates(TDateTime fiscalStart, TDateTime fiscalEnd, TDateTime dataStart, int closingDay)
{
    // An invalid closing day only beeps here; the dates and the day still go to the model.
    if (!KikanPanelModel::ValidClosingDay(closingDay)) QApplication::beep();
    model_.SetKikanDates(fiscalStart, fiscalEnd, dataStart, closingDay);
    model_.Layout(width(), height(), false);
    Sync();
}

bool TxKikanPanelBase::event(QEvent* e)
{
    // The left and right arrows belong to the panel, not to the dialog's navigation.
    if (e->type() == QEvent::ShortcutOverride) {
        auto* k = static_cast<QKeyEvent*>(e);
        if (k->key() == Qt::Key_Left || k->key() == Qt::Key_Right) {
            // Accepting the override makes Qt deliver the arrow as an ordinary key press, which
            // reaches keyPressEvent instead of a shortcut.
            e->accept();
            return true;
        }
    }
    return QFrame::event(e);
}

void TxKikanPanelBase::resizeEvent(QResizeEvent* e)
{
    QFrame::resizeEvent(e);
    if (resizing_) return;
    // The model may answer with another width than the one offered, and the panel takes it. If 242
    // is offered and 240 returned, the panel resizes to 240; resizing_ makes the nested resize
    // event return early, and the Sync below serves both.
    const int w = model_.Layout(width(), height(), true);
    if (w != width()) {
        resizing_ = true;
        resize(w, height());
        resizing_ = false;
    }
    Sync();
}

void TxKikanPanelBase::PressCell(QMouseEvent* e)
{
    const QPoint pos = e->position().toPoint();
    const int cell = model_.CellAt(pos.x(), pos.y());
    // Only a left press on an enabled cell starts a selection, but mouseDown is emitted for every
    // press.
    if (e->button() == Qt::LeftButton && cell >= 0 && model_.Cell(cell).enabled) {
        setFocus(Qt::MouseFocusReason);
        model_.CellMouseDown(cell);
        pressCell_ = cell;
        Sync();
    }
    emit mouseDown(e->button(), e->modifiers(), pos.x(), pos.y());
}

void TxKikanPanelBase::mousePressEvent(QMouseEvent* e)
{
    PressCell(e);
}

void TxKikanPanelBase::mouseDoubleClickEvent(QMouseEvent* e)
{
    const QPoint pos = e->position().toPoint();
    const int cell = model_.CellAt(pos.x(), pos.y());
    if (cell >= 0 && model_.Cell(cell).enabled) emit doubleClicked();
    // Qt sends the double click in place of the second press, so the press is handled here too;
    // otherwise a drag begun with it would be ignored.
    PressCell(e);
}

void TxKikanPanelBase::mouseMoveEvent(QMouseEvent* e)
{
    // pressCell_ is -1 unless a drag started on an enabled cell, so other moves leave the
    // selection alone.
    if (pressCell_ < 0) return;
    const QPoint pos = e->position().toPoint();
    model_.CellMouseMove(model_.CellAt(pos.x(), pos.y()));
    Sync();
}

void TxKikanPanelBase::mouseReleaseEvent(QMouseEvent* e)
{
    const QPoint pos = e->position().toPoint();
    if (e->button() == Qt::LeftButton && pressCell_ >= 0) {
        // The drag ends in the model before mouseUp is emitted, so a listener reads the finished
        // range from Stno() and Edno().
        pressCell_ = -1;
        model_.CellMouseUp();
        Sync();
    }
    emit mouseUp(e->button(), e->modifiers(), pos.x(), pos.y());
}

void TxKikanPanelBase::keyPressEvent(QKeyEvent* e)
{
    // The mask leaves out the keypad flag that some arrow keys carry, so Shift with such a key
    // still counts as Shift alone; Ctrl+Shift does not.
    const Qt::KeyboardModifiers mods = e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    const bool shiftAlone = mods == Qt::ShiftModifier;
    switch (e->key()) {
    case Qt::Key_Left:
        model_.KeyLeft(shiftAlone);
        Sync();
        e->accept();
        return;
    case Qt::Key_Right:
        model_.KeyRight(shiftAlone);
        Sync();
        e->accept();
        return;
    case Qt::Key_Up:
        e->accept();
        focusPreviousChild();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        e->accept();
        model_.KeyEnter();
        // Enter reports like a mouse release, at position 0,0, so one handler serves both. The
        // focus moves on only afterwards.
        emit mouseUp(Qt::LeftButton, Qt::NoModifier, 0, 0);
        focusNextChild();
        return;
    default: break;
    }
    QFrame::keyPressEvent(e);
}

void TxKikanPanelBase::keyReleaseEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Shift) {
        model_.ShiftReleased();
        Sync();
        e->accept();
        return;
    }
    QFrame::keyReleaseEvent(e);
}

void TxKikanPanelBase::focusInEvent(QFocusEvent* e)
{
    QFrame::focusInEvent(e);
    model_.FocusEnter();
    SetFrameColor(hxcolor::clGray);
    Sync();
}

void TxKikanPanelBase::focusOutEvent(QFocusEvent* e)
{
    QFrame::focusOutEvent(e);
    SetFrameColor(hxcolor::clBtnFace);
    // Leaving the panel emits mouseUp only when the model's FocusExit returns true.
    if (model_.FocusExit()) emit mouseUp(Qt::LeftButton, Qt::NoModifier, 0, 0);
}

void TxKikanPanelBase::changeEvent(QEvent* e)
{
    QFrame::changeEvent(e);
    if (e->type() == QEvent::EnabledChange) {
        // isEnabled() also turns false when a parent is disabled, so the model follows the
        // effective state.
        model_.SetPanelEnabled(isEnabled());
        Sync();
    } else if (e->type() == QEvent::FontChange) {
        model_.Layout(width(), height(), false);
        Sync();
    }
}

// ---- Kakutei ----

void TxKikanPanelKakutei::SetKakuteiMode(bool v) { model_.SetKakuteiMode(v); Sync(); }
void TxKikanPanelKakutei::SetKakuteiMNo(int v) { model_.SetKakuteiMNo(v); Sync(); }
void TxKikanPanelKakutei::SetKakuteiBackColor(TColorRGB v) { model_.SetKakuteiBackColor(v); Sync(); }
void TxKikanPanelKakutei::SetKakuteiFontColor(TColorRGB v) { model_.SetKakuteiFontColor(v); Sync(); }

// ---- the three panels ----

TxKikanPanel16::TxKikanPanel16(QWidget* parent)
    : TxKikanPanelKakutei(KikanPanelModel::Kind::Panel16, QSize(242, 22), parent)
{
}

void TxKikanPanel16::SetKESSAN(bool v)
{
    model_.SetKESSAN(v);
    Sync();
}

TxKikanPanel12::TxKikanPanel12(QWidget* parent)
    : TxKikanPanelKakutei(KikanPanelModel::Kind::Panel12, QSize(242, 22), parent)
{
}

TxKikanPanel4::TxKikanPanel4(QWidget* parent)
    : TxKikanPanelBase(KikanPanelModel::Kind::Panel4, QSize(80, 22), parent)
{
}

void TxKikanPanel4::SetBtnCnt(int v)
{
    model_.SetBtnCnt(v);
    // The cell rectangles come from Layout, so it has to run between the new count and Sync.
    model_.Layout(width(), height(), false);
    Sync();
}
