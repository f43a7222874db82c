/*
 * Keeps a Qt line edit and a rule model in step: the model decides what a key does, the widget
 * shows the outcome. A key press copies caret and selection into the model, lets it act, then
 * copies text and caret back before focus moves. Text that Qt changes itself, such as by paste or
 * an input method commit, arrives through textChanged and is corrected afterwards. The syncing_
 * flag marks the widget's own writes so that they are not taken for edits. Positions are code
 * points in the model and UTF-16 units in Qt.
 */
#include "ui/halvex_edit.h"

#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>

#include "platform/kana_map.h"
#include "ui/edit_rule.h"
#include "ui/key_nav.h"

THalvexEdit::THalvexEdit(QWidget* parent) : QLineEdit(parent)
{
    connect(this, &QLineEdit::textChanged, this, &THalvexEdit::OnTextChanged);
}

void THalvexEdit::SetComma(bool on)
{
    model_.SetComma(on);
    SyncFromModel();
}

void THalvexEdit::SetMaxLength(int n)
{
    model_.SetMaxLength(n);
    SyncFromModel();
}

void THalvexEdit::SetText(const QString& s)
{
    model_.SetText(QStringToU32(s));
    SyncFromModel();
}

void THalvexEdit::FormatText()
{
    model_.FormatText();
    SyncFromModel();
}

void THalvexEdit::SetImeMode(TImeMode m)
{
    imeMode_ = m;
    ApplyImeMode(this, m);
}

void THalvexEdit::SetTransparent(bool on)
{
    transparent_ = on;
    setAutoFillBackground(!on);
    QPalette p = palette();
    p.setBrush(QPalette::Base, on ? QBrush(Qt::transparent) : brush_);
    setPalette(p);
}

void THalvexEdit::SetBrush(const QBrush& b)
{
    // Kept even while transparent, so that SetTransparent(false) can paint the latest brush.
    brush_ = b;
    if (!transparent_) {
        QPalette p = palette();
        p.setBrush(QPalette::Base, b);
        setPalette(p);
    }
}

void THalvexEdit::SyncToModel()
{
    const QString t = text();
    if (hasSelectedText()) {
        // A character outside the BMP takes two UTF-16 units but one code point: with one such
        // character before the caret, Qt position 2 is model position 1.
        const int s = CodePointIndex(t, selectionStart());
        const int e = CodePointIndex(t, selectionEnd());
        model_.SetSelection(s, e - s);
    } else {
        model_.SetSelection(CodePointIndex(t, cursorPosition()), 0);
    }
}

void THalvexEdit::SyncFromModel()
{
    syncing_ = true;
    const QString t = U32ToQString(model_.Text());
    // The limit goes first because QLineEdit cuts the text given to setText at maxLength.
    ApplyLimit(t);
    // setText clears the undo history and moves the caret to the end, so an unchanged text is left
    // alone.
    if (t != text()) setText(t);
    const int s = Utf16Index(t, model_.SelStart());
    if (model_.SelLength() > 0) setSelection(s, Utf16Index(t, model_.SelStart() + model_.SelLength()) - s);
    else setCursorPosition(s);
    syncing_ = false;
}

void THalvexEdit::ApplyLimit(const QString& shown)
{
    // Pasting and the input method meet the model's limit, in Shift-JIS bytes.
    SetSjisMaxLength(this, model_.Limit());
    // The platform's limit never cuts a text that is already there.
    if (shown.size() > maxLength()) setMaxLength(static_cast<int>(shown.size()));
}

void THalvexEdit::OnTextChanged(const QString& t)
{
    if (syncing_) return;
    model_.Edited(QStringToU32(t), CodePointIndex(t, cursorPosition()));
    // The model may have refused or reshaped the edit. When it agrees with the widget, nothing is
    // written and Qt's caret stays where it is.
    if (U32ToQString(model_.Text()) != t) SyncFromModel();
}

void THalvexEdit::Move(FocusMove m)
{
    if (m != FocusMove::None && !isWindow()) focusNextPrevChild(m == FocusMove::Next);
}

void THalvexEdit::ReportAutoNext()
{
    if (model_.AutoNextCtls_Result.Has(acSendEnter)) emit AutoNext();
}

void THalvexEdit::AddKana(const std::string& piece)
{
    if (kanaMode_ == TKanaMode::kmNone || piece.empty()) return;
    kana_ = KanaOf(kana_ + piece, kanaMode_ == TKanaMode::kmHankaku);
}

bool THalvexEdit::event(QEvent* e)
{
    // Tab and Shift+Tab come to the key handling instead of the platform's focus chain.
    if (e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        if (k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab) {
            keyPressEvent(k);
            return true;
        }
    }
    return QLineEdit::event(e);
}

namespace {

// The character a key press types, 0 for a key without one (or a shortcut).
std::u32string KeyChars(const QKeyEvent* e)
{
    switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: return U"\r";
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return U"\t";
    case Qt::Key_Backspace: return U"\b";
    case Qt::Key_Escape: return U"\x1b";
    default: break;
    }
    // Tested after the switch, so Ctrl+Enter still yields a carriage return, while Ctrl+V yields
    // nothing and goes on to the paste check.
    if (e->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return {};
    std::u32string s = QStringToU32(e->text());
    for (char32_t c : s)
        if (c < 32 || c == 127) return {};
    return s;
}

}  // namespace

void THalvexEdit::keyPressEvent(QKeyEvent* e)
{
    // Mouse clicks and the platform's caret keys move the caret without telling the model, so it
    // is read afresh before each key.
    SyncToModel();
    const KeyModifiers mods = ToKeyModifiers(e);
    const THalvexEditModel::KeyResult down = model_.KeyDown(ToNavKey(e), mods);
    if (down.discard) {
        // Written back before Move, since the focus change runs focusOutEvent, which calls
        // model_.Exit and may replace the text.
        SyncFromModel();
        e->accept();
        Move(down.move);
        ReportAutoNext();
        return;
    }
    std::u32string chars = KeyChars(e);
    if (TakesHalfWidth(imeMode_)) chars = ToU32(platform::FullWidthAsciiToHalf(ToUtf8(chars)));
    if (chars.empty()) {
        if (PasteBlocked() && e->matches(QKeySequence::Paste)) {
            e->accept();
            return;
        }
        // Delete, Home, End, caret moves and the clipboard shortcuts are the platform's.
        QLineEdit::keyPressEvent(e);
        return;
    }
    for (char32_t c : chars) {
        // Direct typing feeds the reading here; text from the input method is added in
        // inputMethodEvent instead.
        if (!imeOn_ && c > 31) AddKana(ToUtf8(std::u32string(1, c)));
        const THalvexEditModel::KeyResult r = model_.KeyPress(c, mods.shift);
        if (r.move != FocusMove::None) {
            SyncFromModel();
            e->accept();
            Move(r.move);
            ReportAutoNext();
            return;
        }
    }
    SyncFromModel();
    // Enter and Esc go on to the dialog (default and cancel buttons).
    if (chars == U"\r" || chars == U"\x1b") e->ignore();
    else e->accept();
    ReportAutoNext();
}

void THalvexEdit::focusInEvent(QFocusEvent* e)
{
    QLineEdit::focusInEvent(e);
    // A closing popup, such as a context menu, hands the focus back without a real entry, so Enter
    // is not run again; focusOutEvent skips the matching loss.
    if (e->reason() == Qt::PopupFocusReason) return;
    SyncToModel();
    const bool selectAll = model_.IsNumericStyle() && !model_.OutputFormat.empty() && !model_.Comma();
    model_.Enter();
    if (selectAll) SyncFromModel();
}

void THalvexEdit::focusOutEvent(QFocusEvent* e)
{
    if (e->reason() != Qt::PopupFocusReason) {
        model_.Exit();
        // Writes the text alone; SyncFromModel would also set a caret or selection in a field that
        // is being left.
        syncing_ = true;
        const QString t = U32ToQString(model_.Text());
        if (t != text()) {
            ApplyLimit(t);
            setText(t);
        }
        syncing_ = false;
    }
    QLineEdit::focusOutEvent(e);
}

void THalvexEdit::mousePressEvent(QMouseEvent* e)
{
    if (PasteBlocked() && (e->button() == Qt::RightButton || e->button() == Qt::MiddleButton)) {
        e->accept();
        return;
    }
    QLineEdit::mousePressEvent(e);
}

void THalvexEdit::contextMenuEvent(QContextMenuEvent* e)
{
    if (PasteBlocked()) {
        e->accept();
        return;
    }
    QLineEdit::contextMenuEvent(e);
}

void THalvexEdit::inputMethodEvent(QInputMethodEvent* e)
{
    const bool composing = !e->preeditString().isEmpty();
    if (composing && !imeOn_) {
        imeOn_ = true;
        emit ImeStatusChange();
    }
    if (composing) reading_.Preedit(e->preeditString().toStdString());
    if (!e->commitString().isEmpty()) AddKana(reading_.Commit(e->commitString().toStdString()));
    QLineEdit::inputMethodEvent(e);
    // Cleared only after the base class has inserted the commit, so handlers of that text change
    // still see ImeOnFlg as true.
    if (!composing && imeOn_) {
        imeOn_ = false;
        emit ImeStatusChange();
    }
}

void THalvexEdit::enterEvent(QEnterEvent* e)
{
    QLineEdit::enterEvent(e);
    emit MouseEnter(QGuiApplication::keyboardModifiers(), e->position().toPoint());
}

void THalvexEdit::leaveEvent(QEvent* e)
{
    QLineEdit::leaveEvent(e);
    emit MouseLeave();
}
