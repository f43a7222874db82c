/*
 * Builds a date and time edit out of two combos and six digit fields and keeps them in step with a
 * model that holds the value, the part texts and the layout. PushParts writes the model into the
 * widgets and PullParts reads typed text back; what the user types stays in the widgets until such
 * a pull. pushing_ marks the program's own writes so that they do not send Changed. Keys pass
 * through eventFilter, which offers them to PartKey handlers before PartKeyPress decides. Leaving
 * the whole edit is seen through the application's focusChanged signal, since the parts hold the
 * focus and not the edit.
 */
#include "ui/ex_date_edit.h"

#include <algorithm>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QTimer>
#include <qdrawutil.h>

#include "platform/datetime.h"
#include "platform/kana_map.h"
#include "ui/key_nav.h"
#include "ui/qt_convert.h"

namespace {

// Sets the same colours in all three groups, so a part looks the same in an inactive window and a
// disabled one shows the given colours instead of the style's grey.
void SetColors(QWidget* w, const QColor& back, const QColor& text)
{
    QPalette pal = w->palette();
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        pal.setColor(g, QPalette::Base, back);
        pal.setColor(g, QPalette::Button, back);
        pal.setColor(g, QPalette::Text, text);
        pal.setColor(g, QPalette::ButtonText, text);
        pal.setColor(g, QPalette::WindowText, text);
    }
    w->setPalette(pal);
}

bool IsCombo(TExDatePart p) { return p == dpEra || p == dpAmpm; }

}  // namespace

// ---- THalvexExDateEditLabel ----

THalvexExDateEditLabel::THalvexExDateEditLabel(THalvexExDateEdit* edit, QWidget* parent)
    : QWidget(parent), edit_(edit), color_(228, 228, 228)
{
    setFocusPolicy(Qt::NoFocus);
}

void THalvexExDateEditLabel::SetCaption(const QString& c)
{
    caption_ = c;
    update();
}

void THalvexExDateEditLabel::SetColor(const QColor& c)
{
    color_ = c;
    update();
}

void THalvexExDateEditLabel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QRect r = rect();
    p.fillRect(r, color_);
    qDrawShadePanel(&p, r, palette(), false, 1);   // a flat raised frame
    p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
    p.drawText(r, Qt::AlignCenter | Qt::TextSingleLine, caption_);
}

// ---- THalvexExDateEdit ----

THalvexExDateEdit::THalvexExDateEdit(QWidget* parent) : QWidget(parent)
{
    // Every date edit sets the process-wide short date format.
    platform::FormatSettings().shortDateFormat = "yyyy/MM/dd";
    platform::FormatSettings().dateSeparator = '/';
    setFocusPolicy(Qt::NoFocus);   // the parts are the tab stops

    // Created in display order, which is also their tab order.
    static const char* const names[] = {"cmbGengo", "txtYear", "txtMonth", "txtDay",
                                        "cmbAmpm", "txtHour", "txtMinute", "txtSecond"};
    int label = 0;
    for (int i = 0; i < kExDatePartCount; ++i) {
        const auto p = static_cast<TExDatePart>(i);
        QWidget* w = nullptr;
        if (IsCombo(p)) {
            auto* c = new QComboBox(this);
            c->setEditable(false);
            // currentIndexChanged also fires when the program sets the index, hence the pushing_
            // test. activated below comes from the user's choice alone and needs none.
            connect(c, &QComboBox::currentIndexChanged, this, [this, c] {
                if (!pushing_) emit Changed(c);
            });
            connect(c, &QComboBox::activated, this, [this, c] { emit Clicked(c); });
            w = c;
        } else {
            auto* f = new QLineEdit(this);
            f->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            ApplyImeMode(f, imDisable);
            f->setInputMethodHints(Qt::ImhDigitsOnly);
            f->setContextMenuPolicy(Qt::NoContextMenu);
            f->setFrame(true);
            f->setTextMargins(0, 0, 1, 0);
            connect(f, &QLineEdit::textChanged, this, [this, f] {
                if (!pushing_) emit Changed(f);
            });
            w = f;
        }
        w->setObjectName(QString::fromLatin1(names[i]));
        w->installEventFilter(this);
        parts_[i] = w;
        if (!IsCombo(p)) {
            // Each digit field gets the label that belongs to it. Eight parts less the two combos
            // make six labels, which is the 6 used in RebuildParts and SetLabel.
            labels_[label] = new THalvexExDateEditLabel(this, this);
            labels_[label]->setObjectName(QStringLiteral("lbl%1").arg(label));
            ++label;
        }
    }
    // The order of the two entries must stay that of kAmpm, because AmpmIndex is used directly as
    // the combo's index.
    AmpmCombo()->addItem(QString::fromStdString(THalvexExDateEditModel::kAmpm[0]));
    AmpmCombo()->addItem(QString::fromStdString(THalvexExDateEditModel::kAmpm[1]));
    connect(qApp, &QApplication::focusChanged, this, &THalvexExDateEdit::FocusChanged);
    Refresh();
}

THalvexExDateEdit::~THalvexExDateEdit()
{
    // The child parts are destroyed later, in the base class, and can move the focus then;
    // FocusChanged must not run on a half-destroyed edit.
    disconnect(qApp, &QApplication::focusChanged, this, &THalvexExDateEdit::FocusChanged);
}

QComboBox* THalvexExDateEdit::EraCombo() const { return static_cast<QComboBox*>(parts_[dpEra]); }
QComboBox* THalvexExDateEdit::AmpmCombo() const { return static_cast<QComboBox*>(parts_[dpAmpm]); }
// Returns null for the combos and for dpNone, which lets the loops in PushParts and PullParts skip
// what is not a text field.
QLineEdit* THalvexExDateEdit::Field(TExDatePart p) const
{
    return IsCombo(p) || p == dpNone ? nullptr : static_cast<QLineEdit*>(parts_[p]);
}

void THalvexExDateEdit::Refresh()
{
    // Refilling the era list loses its selection, so it comes before PushParts, which sets the
    // index again. Layout and colours follow once the parts have their contents.
    RefillCombos();
    PushParts();
    RebuildParts();
    Recolor();
}

void THalvexExDateEdit::RefillCombos()
{
    QComboBox* era = EraCombo();
    pushing_ = true;
    era->clear();
    for (const std::string& item : model_.EraItems()) era->addItem(QString::fromStdString(item));
    pushing_ = false;
}

void THalvexExDateEdit::PushParts()
{
    pushing_ = true;
    for (int i = 0; i < kExDatePartCount; ++i) {
        const auto p = static_cast<TExDatePart>(i);
        if (QLineEdit* f = Field(p)) {
            // The length limit goes in before the text, since QLineEdit would cut a new text to
            // the old limit.
            f->setMaxLength(model_.MaxLength(p));
            const QString t = QString::fromStdString(model_.Text(p));
            // An unchanged text is not written again, because setText would move the caret and
            // clear the undo steps.
            if (f->text() != t) f->setText(t);
        }
    }
    EraCombo()->setCurrentIndex(model_.EraIndex);
    AmpmCombo()->setCurrentIndex(model_.AmpmIndex);
    pushing_ = false;
}

// Brings the typed text and the chosen entries into the model. Writers such as SetEditStyle call
// it first; without it the Refresh at their end would put the model's older texts over what was
// typed.
void THalvexExDateEdit::PullParts()
{
    THalvexExDateEditModel& m = model_;
    for (int i = 0; i < kExDatePartCount; ++i)
        if (QLineEdit* f = Field(static_cast<TExDatePart>(i))) m.Text(static_cast<TExDatePart>(i)) = f->text().toStdString();
    m.EraIndex = EraCombo()->currentIndex();
    m.AmpmIndex = AmpmCombo()->currentIndex();
}

void THalvexExDateEdit::RebuildParts()
{
    THalvexExDateEditModel::Metrics m;
    const QFontMetrics fm(font());
    // The lambda refers to the local fm, so m must not outlive this call.
    m.textWidth = [&fm](const std::string& s) { return fm.horizontalAdvance(QString::fromStdString(s)); };
    m.textHeight = fm.height();
    m.borderHeight = 1;
    const TExDateLayout l = model_.RebuildParts(m);
    auto apply = [](QWidget* w, const TExDateRect& r) {
        w->setGeometry(r.left, r.top, r.width, r.height);
        // A width of 0 is how the layout says that a part or label is not shown.
        w->setVisible(r.width > 0);
    };
    for (int i = 0; i < kExDatePartCount; ++i) apply(parts_[i], l.parts[i]);
    for (int i = 0; i < 6; ++i) {
        labels_[i]->SetCaption(QString::fromStdString(model_.Labels[i]));
        apply(labels_[i], l.labels[i]);
    }
    // The edit takes its size from its parts only.
    layingOut_ = true;
    setFixedSize(l.width, l.height);
    layingOut_ = false;
}

void THalvexExDateEdit::Recolor()
{
    const bool on = isEnabled();
    const QColor back = Rgb(on ? model_.Color : model_.DisableColor);
    const QColor text = on ? palette().color(QPalette::Active, QPalette::WindowText) : Rgb(model_.DisableFontColor);
    QWidget* focused = QApplication::focusWidget();
    for (QWidget* w : parts_) {
        // The focus colour goes to the one part that has the focus, and to none while the edit is
        // disabled. The part entered or left therefore makes Recolor run over all of them.
        SetColors(w, on && w == focused ? Rgb(model_.FocusedColor) : back, text);
        if (auto* c = qobject_cast<QComboBox*>(w)) {
            c->setEnabled(on);
            // Without AutoSelect a coloured focus marks the list's selected item.
            QPalette vp = c->view()->palette();
            // With AutoSelect on, or with white as the focus colour, the list keeps the ordinary
            // highlight.
            const bool mark = !model_.AutoSelect && model_.FocusedColor != hxcolor::clWhite;
            vp.setColor(QPalette::Highlight, mark ? Rgb(model_.FocusedColor) : palette().color(QPalette::Highlight));
            vp.setColor(QPalette::Base, Rgb(model_.Color));
            c->view()->setPalette(vp);
        }
    }
    for (THalvexExDateEditLabel* l : labels_) l->SetColor(Rgb(model_.LabelColor));
}

// ---- property writers ----

void THalvexExDateEdit::SetEditStyle(THalvexExDateEditStyle s)
{
    PullParts();
    model_.SetEditStyle(s);
    // The value is set again after the change, so that the part texts are written for the new
    // style before Refresh shows them.
    model_.SetDateTime(model_.Value());
    Refresh();
}

void THalvexExDateEdit::SetEditGengo(bool on)
{
    PullParts();
    model_.SetEditGengo(on);
    Refresh();
}

void THalvexExDateEdit::SetEditAmpm(bool on)
{
    PullParts();
    model_.EditAmpm = on;
    model_.SetDateTime(model_.Value());
    Refresh();
}

void THalvexExDateEdit::SetGengo(THalvexExRekiSet g)
{
    PullParts();
    model_.SetGengo(g);
    Refresh();
}

void THalvexExDateEdit::SetYeardigit(THalvexExYeardigitSet d)
{
    PullParts();
    model_.Yeardigit = d;
    model_.SetDateTime(model_.Value());
    Refresh();
}

void THalvexExDateEdit::SetUseWarekiTable(bool on)
{
    model_.UseWarekiTable = on;
    model_.SetDateTime(model_.Value());
    Refresh();
}

void THalvexExDateEdit::SetSpaceWidth(int w)
{
    model_.SpaceWidth = w;
    // Only positions depend on the spacing, so the texts are neither pulled nor pushed and typed
    // input stays.
    RebuildParts();
}

void THalvexExDateEdit::SetLabel(int index, const QString& text)
{
    if (index < 0 || index >= 6) return;
    model_.Labels[index] = text.toStdString();
    RebuildParts();
}

void THalvexExDateEdit::SetMinDate(TDateTime d)
{
    model_.SetMinDate(d);
    Refresh();
}

void THalvexExDateEdit::SetMaxDate(TDateTime d)
{
    model_.SetMaxDate(d);
    Refresh();
}

void THalvexExDateEdit::SetColor(TColorRGB c) { model_.Color = c; Recolor(); }
void THalvexExDateEdit::SetFocusedColor(TColorRGB c) { model_.FocusedColor = c; Recolor(); }
void THalvexExDateEdit::SetDisableColor(TColorRGB c) { model_.DisableColor = c; Recolor(); }
void THalvexExDateEdit::SetDisableFontColor(TColorRGB c) { model_.DisableFontColor = c; Recolor(); }
void THalvexExDateEdit::SetLabelColor(TColorRGB c) { model_.LabelColor = c; Recolor(); }
void THalvexExDateEdit::SetAutoSelect(bool on) { model_.AutoSelect = on; Recolor(); }

void THalvexExDateEdit::SetTabStop(bool on)
{
    tabStop_ = on;
    model_.TabStop = on;
    ApplyTabStops(on);
}

void THalvexExDateEdit::ApplyTabStops(bool on)
{
    // Without a tab stop a part can still be clicked. Once it has the focus, PartEnter turns the
    // tab stops on so that Tab moves between the parts, and FocusChanged puts the chosen setting
    // back on leaving.
    for (QWidget* w : parts_) w->setFocusPolicy(on ? Qt::StrongFocus : Qt::ClickFocus);
}

// ---- value ----

bool THalvexExDateEdit::SetDateTime(TDateTime value)
{
    const bool ok = model_.SetDateTime(value);
    // Pushed whether or not the model took the value, so the widgets show what the model holds;
    // the result tells the caller.
    PushParts();
    return ok;
}

// Reads the widgets, lets the model check them and returns the date. On a failed check it moves
// the focus to the part the check names and returns 0, leaving the typed text as it is. A caller
// that has to recognise the failure passes ok, which may be null. After a good check the model's
// texts are pushed back.
TDateTime THalvexExDateEdit::GetDateTime(bool* ok)
{
    PullParts();
    TExDateCheck check;
    const TDateTime v = model_.GetDateTime(check);
    if (ok) *ok = check.ok;
    if (!check.ok) {
        FocusPart(check.focus);
        return 0;
    }
    PushParts();
    return v;
}

void THalvexExDateEdit::ShowValue()
{
    model_.ShowValue();
    PushParts();
}

void THalvexExDateEdit::ClearValue()
{
    model_.ClearValue();
    PushParts();
}

void THalvexExDateEdit::SetEraDisplay(bool era)
{
    SetEditGengo(era);
    SetGengo(era ? rsWareki : rsSeireki);
}

void THalvexExDateEdit::SetGengoTable(const TGengoArray& table)
{
    PullParts();
    model_.SetGengoTable(table);
    model_.SetDateTime(model_.Value());
    Refresh();
}

// ---- keys and focus ----

void THalvexExDateEdit::FocusPart(TExDatePart p)
{
    // A part that is not shown cannot take the focus, so the first shown one stands in; if there
    // is none, the focus stays where it is.
    if (p == dpNone || !model_.PartShown(p)) p = model_.FirstPart();
    if (p != dpNone) parts_[p]->setFocus(Qt::OtherFocusReason);
}

// dpNone for an object that is not a part makes eventFilter hand the event on to the base class.
TExDatePart THalvexExDateEdit::PartOf(const QObject* o) const
{
    for (int i = 0; i < kExDatePartCount; ++i)
        if (parts_[i] == o) return static_cast<TExDatePart>(i);
    return dpNone;
}

void THalvexExDateEdit::focusInEvent(QFocusEvent* e)
{
    QWidget::focusInEvent(e);
    // The first shown and enabled part takes the focus.
    for (TExDatePart p : {dpEra, dpYear, dpAmpm, dpHour}) {
        if (model_.PartShown(p) && parts_[p]->isEnabled()) {
            parts_[p]->setFocus(e->reason());
            return;
        }
    }
}

// Returns true when the key is used up here and false when the part itself should handle it. The
// order of the tests matters, as each one relies on the keys before it being gone.
bool THalvexExDateEdit::PartKeyPress(QWidget* part, QKeyEvent* k)
{
    auto* combo = qobject_cast<QComboBox*>(part);
    const int key = k->key();
    const bool shift = k->modifiers() & Qt::ShiftModifier;
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        if (combo && combo->view()->isVisible()) combo->hidePopup();
        // Enter moves on like Tab, or back with Shift. Without EnterNext it is still used up and
        // does nothing more.
        if (model_.EnterNext) focusNextPrevChild(!shift);
        return true;
    }
    if (key == Qt::Key_Tab || key == Qt::Key_Backtab) return false;
    // Alt+Down is left out: it has no text, so it falls through to the combo, which opens its list
    // by itself.
    if (combo && key == Qt::Key_Down && model_.DropDownKey && !(k->modifiers() & Qt::AltModifier)) {
        if (!combo->view()->isVisible()) combo->showPopup();
        return true;
    }
    if (combo && key == Qt::Key_Delete) {
        const bool hadText = combo->currentIndex() >= 0;
        // pushing_ silences the combo's own signal, and Changed is sent by hand below, once, if an
        // entry was really taken away.
        pushing_ = true;
        combo->setCurrentIndex(-1);
        pushing_ = false;
        if (hadText) emit Changed(combo);
        return true;
    }
    if (key == Qt::Key_Backspace || key == Qt::Key_Escape) return false;
    if (k->matches(QKeySequence::Paste)) return true;   // only typed digits reach a field
    // Has to come after the paste test, or Ctrl+V would be let through here with the other
    // shortcuts such as Ctrl+C.
    if (k->modifiers() & (Qt::ControlModifier | Qt::MetaModifier)) return false;
    const QString t = Q(platform::FullWidthAsciiToHalf(S(k->text())));   // a full-width digit is the digit
    // Keys without text, such as the arrows, go to the part. A control character goes to a field
    // but is swallowed for a combo.
    if (t.isEmpty() || t.at(0).unicode() < 0x20) return combo != nullptr && !t.isEmpty();
    // Fields take the digits only; combos take no characters.
    if (combo) return true;
    // One character other than 0 to 9 swallows the key: "5" goes on to the field, "a" does not.
    for (QChar c : t)
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return true;
    return false;
}

void THalvexExDateEdit::PartEnter(QWidget* part)
{
    if (!tabStop_) ApplyTabStops(true);   // while the edit has the focus
    part->setToolTip(toolTip());
    Recolor();
    if (auto* f = qobject_cast<QLineEdit*>(part)) {
        // After the mouse press has placed the caret.
        QPointer<QLineEdit> guard(f);
        const bool select = model_.AutoSelect;
        QTimer::singleShot(0, f, [guard, select] {
            // The timer runs after the current event, when the field may be deleted or have lost
            // the focus again; then nothing is selected.
            if (!guard || !guard->hasFocus()) return;
            if (select) guard->selectAll(); else guard->setCursorPosition(0);
        });
    }
}

void THalvexExDateEdit::PartExit(QWidget*) { Recolor(); }

void THalvexExDateEdit::FocusChanged(QWidget* old, QWidget* now)
{
    // Only a move to another control leaves the edit; a window that closes
    // or loses the activation takes the focus to nothing.
    const bool wasIn = old && isAncestorOf(old);
    if (!wasIn || !now || isAncestorOf(now)) return;
    // Leaving the edit.
    ApplyTabStops(tabStop_);
    // If the check fails, GetDateTime moves the focus back into the edit, to the part it names.
    if (model_.ExitCheck) GetDateTime();
}

bool THalvexExDateEdit::eventFilter(QObject* watched, QEvent* e)
{
    const TExDatePart p = PartOf(watched);
    if (p == dpNone) return QWidget::eventFilter(watched, e);
    QWidget* part = parts_[p];
    switch (e->type()) {
    case QEvent::KeyPress: {
        auto* k = static_cast<QKeyEvent*>(e);
        // A PartKey handler takes a key by accepting it. The event is therefore ignored beforehand
        // and accepted again afterwards, so that a key PartKeyPress uses up does not travel on to
        // the parent widget.
        k->ignore();
        emit PartKey(part, k);
        if (k->isAccepted()) return true;
        k->accept();
        return PartKeyPress(part, k);
    }
    case QEvent::FocusIn:
        PartEnter(part);
        break;
    case QEvent::FocusOut:
        PartExit(part);
        break;
    case QEvent::MouseButtonRelease:
        // The combos send Clicked through activated, so only the fields report the mouse here.
        if (!IsCombo(p)) emit Clicked(part);
        break;
    case QEvent::InputMethod: {
        // No input method in any part: only digits it hands over (full width too) reach a field.
        const auto* im = static_cast<QInputMethodEvent*>(e);
        const QString t = Q(platform::FullWidthAsciiToHalf(S(im->commitString())));
        const bool digits = !IsCombo(p) && im->preeditString().isEmpty() && !t.isEmpty() &&
                            std::all_of(t.begin(), t.end(), [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); });
        // Returning true drops the event. A commit of "１２" becomes "12" and passes, "1a" is
        // dropped whole, and text still being composed does not appear in a field.
        return !digits;
    }
    default:
        break;
    }
    return QWidget::eventFilter(watched, e);
}

void THalvexExDateEdit::changeEvent(QEvent* e)
{
    QWidget::changeEvent(e);
    // Part sizes are measured from the font, so a new font needs a new layout; a change of the
    // enabled state needs only new colours.
    if (e->type() == QEvent::FontChange) RebuildParts();
    if (e->type() == QEvent::EnabledChange) Recolor();
}
