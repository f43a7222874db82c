/*
 * Carries a screen of the program from construction through its first show, its keys and hints, to
 * its close. showEvent runs FormShow, which does its work once, and then queues ShowingChanged,
 * which either closes a form whose initialisation failed or hands over to FormShowing. An event
 * filter and a focus connection on the application feed the hints and FormKeyUp, so both have to
 * sort out which widgets belong to this form. Closing runs through done, which calls FormClose to
 * save size and history before Qt hides the window. The main form, the value store's factory and
 * the settings refresh are shared by all forms, and the two procedures can be exchanged.
 */
#include "ui/sdi.h"
#include "ui/key_nav.h"

#include <QApplication>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QHideEvent>
#include <QInputMethod>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTextEdit>
#include <QTimer>
#include <QToolTip>

#include <algorithm>
#include <stdexcept>

#include "db/acc_classes.h"
#include "db/common/accrecord.h"
#include "db/common/utils.h"
#include "db/data_module.h"
#include "db/form_records.h"
#include "platform/datetime.h"
#include "platform/dialogs.h"
#include "ui/fonts.h"
#include "ui/model/form_placement.h"
#include "ui/xkikanpanel.h"
#include "ui/xplbutton.h"

namespace {

// The control database's store, once the data module exists.
class GamenKeyValueStore : public IGamenKeyValue {
public:
    void FukugenValue(const std::string& screen, std::string& values) override { store_.FukugenValue(screen, values); }
    void HozonValue(const std::string& screen, const std::string& values) override { store_.HozonValue(screen, values); }

private:
    TGamenKeyValue store_;
};

// A static inside a function is built at its first use, so callers do not depend on the order in
// which globals are initialised. While there is no data module the default factory returns null,
// and a form created then has no value store.
TGamenKeyValueFactory& GamenFactory()
{
    static TGamenKeyValueFactory f = []() -> std::unique_ptr<IGamenKeyValue> {
        if (!DM) return nullptr;
        return std::make_unique<GamenKeyValueStore>();
    };
    return f;
}

// The data module re-reads the company settings; its result is not looked at.
std::function<void()>& AccInfoRefresh()
{
    static std::function<void()> f = [] {
        if (DM) DM->fnGetAccInfo();
    };
    return f;
}

// The QPointer turns null when the main form is destroyed, so users of ApplicationMainForm must
// test the result.
QPointer<QWidget>& MainFormPtr()
{
    static QPointer<QWidget> p;
    return p;
}

// Override cursors form a stack, and this empties it, including entries pushed by other code; a
// single restore would bring back just the one below.
void ResetScreenCursor()
{
    while (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
}

// Names are placed in the SQL text itself, where a bound parameter cannot stand, so other
// characters are refused: "SP_1" passes, "1SP" and "A B" do not. Testing for empty first also
// makes s[0] valid at the end.
bool IsIdentifier(const std::string& s)
{
    if (s.empty() || s.size() > 63) return false;
    for (char c : s) {
        const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '$';
        if (!ok) return false;
    }
    return !(s[0] >= '0' && s[0] <= '9');
}

form_placement::Rect ToRect(const QRect& r) { return {r.x(), r.y(), r.width(), r.height()}; }

}  // namespace

// The former factory is returned so that the caller can put it back later. An empty one is
// allowed: the constructor then creates no store.
TGamenKeyValueFactory SetGamenKeyValueFactory(TGamenKeyValueFactory factory)
{
    TGamenKeyValueFactory previous = std::move(GamenFactory());
    GamenFactory() = std::move(factory);
    return previous;
}

// Works like the factory's setter; with an empty procedure FormShow leaves the refresh out.
std::function<void()> SetAccInfoRefreshProc(std::function<void()> proc)
{
    std::function<void()> previous = std::move(AccInfoRefresh());
    AccInfoRefresh() = std::move(proc);
    return previous;
}

void SetApplicationMainForm(QWidget* form) { MainFormPtr() = form; }
QWidget* ApplicationMainForm() { return MainFormPtr().data(); }

// ---- creation ----

TBSDI::TBSDI(QWidget* parent, bool dialogBorder)
    : QDialog(parent),
      IBTransactionDAT(DM ? &DM->IBDatabaseDAT : nullptr, {"read_committed", "rec_version", "nowait"}),
      dialogBorder_(dialogBorder)
{
    if (dialogBorder_)
        setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    else
        setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                       Qt::WindowCloseButtonHint);
    QFont f = WindowsFont(QStringLiteral("ＭＳ Ｐゴシック"), 10);
    // Setting pixels replaces the size the font came with, so the starting font does not vary with
    // the screen's resolution.
    f.setPixelSize(13);
    setFont(f);

    platform::FormatSettings().shortDateFormat = "YYYY/MM/DD";
    platform::FormatSettings().dateSeparator = '/';
    ShowHint = SystemDef.ShowHint != 0;

    // Resizable forms keep a history and a saved size by default; dialogs do not.
    const bool def = !dialogBorder_;
    // One default for five switches: true for a resizable form, false for a dialog.
    FProcRireki = FIgnoreOtherProcesses = FFormSizeSave = FAccInfoRefresh = FActivateFlag = def;
    if (GamenFactory()) FGamenKeyValue = GamenFactory()();
    // The form's own window is its first owner; a caller attaches its own later.
    FOwnerWnd = this;
    FOwnerCaption = windowTitle();

    // Installed on the application, the filter sees the events of other forms as well, hence the
    // OwnsWidget tests in eventFilter.
    qApp->installEventFilter(this);
    focusConnection_ = connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { FocusChanged(now); });
}

TBSDI::~TBSDI()
{
    // This must happen before the base classes take the child controls down, since a focus change
    // at that point would call FocusChanged on a form already half destroyed.
    disconnect(focusConnection_);
    qApp->removeEventFilter(this);
    FreeLayout();
    FGamenKeyValue.reset();
}

QString TBSDI::InitFailedText(const QString& caption)
{
    return QStringLiteral("%1画面の初期化に失敗しました。\r処理を終了します。").arg(caption);
}

bool TBSDI::OwnsWidget(const QObject* o) const
{
    const auto* w = qobject_cast<const QWidget*>(o);
    // A control in a dialog opened from this form has that dialog as its window(), so it does not
    // count as this form's, even though the form is an ancestor.
    return w && (w == this || w->window() == this);
}

// ---- services ----

void TBSDI::ShowControlHint(QWidget* control, QWidget* memo)
{
    if (!control || !memo) return;
    const QString text =
        QString::fromStdString(form_placement::HintMemoText(control->toolTip().toStdString()));
    if (auto* p = qobject_cast<QPlainTextEdit*>(memo)) p->setPlainText(text);
    else if (auto* t = qobject_cast<QTextEdit*>(memo)) t->setPlainText(text);
    else if (auto* l = qobject_cast<QLabel*>(memo)) l->setText(text);
}

bool TBSDI::ShowShortHint(QWidget* control, const QHelpEvent* e)
{
    // A hint "short|long": the tooltip is the short half (the long one is the hint memo's).
    const QString hint = control->toolTip();
    // False lets Qt show the tooltip in its usual way; true tells the event filter that the event
    // has been dealt with, also when the short half is empty and nothing is shown.
    if (!hint.contains(QLatin1Char('|'))) return false;
    const QString tip = QString::fromStdString(form_placement::ShortHintText(hint.toStdString()));
    if (tip.isEmpty()) QToolTip::hideText();
    else QToolTip::showText(e->globalPos(), tip, control, QRect(), control->toolTipDuration());
    return true;
}

void TBSDI::FocusChanged(QWidget* now)
{
    // now is null when the focus leaves the program; the memo then keeps its last text. The memo's
    // own focus does not overwrite that text either, though FormFocusChanged is still told.
    if (!now || !OwnsWidget(now)) return;
    if (FHintMemo && now != FHintMemo) ShowControlHint(now, FHintMemo);
    FormFocusChanged(now);
}

void TBSDI::AttachOwnerWindow(QWidget* wnd)
{
    FOwnerWnd = wnd;
    if (!wnd || wnd == this) return;
    QWidget* owner = wnd->window();
    // The owner's window keeps this form above it (a transient child window).
    const Qt::WindowFlags flags = windowFlags();
    // setParent hides the widget, and without the flags it would turn the form into an embedded
    // child, so both are noted first and restored. The owner's window now also owns this form as a
    // QObject and deletes it with itself.
    const bool visible = isVisible();
    setParent(owner, flags);
    if (visible) show();
    FOwnerCaption = owner->windowTitle();
}

void TBSDI::SetupKikanPanels()
{
    if (auto* p = findChild<TxKikanPanel16*>(QStringLiteral("KikanPanel16"))) {
        p->SetKikanDates(AccInf.KISHU, AccInf.KIMATU, AccInf.KAISI, AccInf.SIME);
        p->SetStno(MonthToKikanCell(AccInf.KAISINO));
        // A movable period runs to the last cell, 15; otherwise it begins and ends in the same
        // cell.
        p->SetEdno(p->KikanMove() ? 15 : p->Stno());
    }
    if (auto* p = findChild<TxKikanPanel12*>(QStringLiteral("KikanPanel12"))) {
        p->SetKikanDates(AccInf.KISHU, AccInf.KIMATU, AccInf.KAISI, AccInf.SIME);
        // KAISINO counts from 1 and cells from 0: KAISINO 4 starts in cell 3, and the end is cell
        // 11 for a movable period, else cell 3.
        p->SetStno(AccInf.KAISINO - 1);
        p->SetEdno(p->KikanMove() ? 11 : AccInf.KAISINO - 1);
    }
    for (const char* name : {"KikanPanel4", "KikanPanel2"}) {
        if (auto* p = findChild<TxKikanPanel4*>(QString::fromLatin1(name)))
            p->SetKikanDates(AccInf.KISHU, AccInf.KIMATU, AccInf.KAISI, AccInf.SIME);
    }
    for (QWidget* w : findChildren<QWidget*>()) {
        // The era display is an interface that different widget classes can implement, so each
        // child is asked by dynamic_cast.
        if (auto* d = dynamic_cast<IEraDateEdit*>(w)) {
            d->SetEraDisplay(SystemDef.UseWareki != 0);
            d->SetGengoTable(GengoTable);
        }
    }
}

// Takes d pixels out of a resizable form's left side. With d = 8 a left-aligned panel at x 0 and
// 200 wide becomes 192 wide, a control at x 210 moves to 202, and one at x 5 stops at 0.
void TBSDI::ShiftControls()
{
    if (dialogBorder_) return;
    const int d = SystemDef.ShiftOffset;
    auto isLeftPanel = [](const QWidget* w) {
        return qobject_cast<const QFrame*>(w) && w->property("Align").toString() == QLatin1String("alLeft");
    };
    for (QWidget* w : findChildren<QWidget*>()) {
        if (w->isWindow()) continue;
        if (isLeftPanel(w)) {
            if (w->x() == 0) w->resize(w->width() - d, w->height());
            else if (w->property("AnchorsAll").toBool()) w->resize(w->width() + d, w->height());
            continue;
        }
        QWidget* parent = w->parentWidget();
        // Positions are relative to the parent, so the direct children of a group box keep their
        // places inside it and travel with the box.
        if (qobject_cast<QGroupBox*>(parent)) continue;
        bool inFixedPanel = false;
        // Climbs through an unbroken chain of frames only; the first parent that is not a frame
        // ends the search.
        for (QWidget* p = parent; p && p != this && qobject_cast<QFrame*>(p); p = p->parentWidget()) {
            if (p->objectName() == QLatin1String("pnlSwkInA") || p->objectName() == QLatin1String("pnlChoseiNasi")) {
                inFixedPanel = true;
                break;
            }
        }
        if (inFixedPanel) continue;
        w->move(std::max(0, w->x() - d), w->y());
    }
}

void TBSDI::CaptureLayout() { ::CaptureLayout(this, FLayoutTable, FFormSizeSave, dialogBorder_); }

// Works on the table that CaptureLayout hands out, so the capture has to come first.
void TBSDI::ScaleFont() { ::ScaleFont(this, FLayoutTable, ScalingScreenPpi); }

void TBSDI::GetFormSize()
{
    if (!FFormSizeSave) return;
    const int ppi = FormPixelsPerInch(this);
    TFormBounds defaults;
    // The default size is stated for 96 pixels per inch and converted to the form's own resolution
    // before the frame is allowed for.
    defaults.Height = AdjustFrameSize(::ScaleForDpi(648, ppi, 96), 0);
    defaults.Width = AdjustFrameSize(::ScaleForDpi(1012, ppi, 96), 0);
    TFormBounds b;
    // After a failed read the form keeps the place and size it was laid out with.
    if (::GetFormSize(objectName().toStdString(), defaults, b) == TFormSizeRead::Failed) return;
    move(b.Left, b.Top);
    resize(b.Width, b.Height);
}

void TBSDI::PutFormSize()
{
    if (!FFormSizeSave) return;
    FreeLayout();
    QWidget* main = ApplicationMainForm();
    // The area handed over as the limit is the main form's, else the screen's free area; with
    // neither, 1 << 20 is large enough to act as no limit.
    const QSize client = main ? main->size() : (screen() ? screen()->availableSize() : QSize(1 << 20, 1 << 20));
    TFormBounds form;
    // x() and y() include the frame while width() and height() do not. move and resize in
    // GetFormSize follow the same convention, so a form does not creep across the screen with each
    // save.
    form.Top = y();
    form.Left = x();
    form.Height = height();
    form.Width = width();
    const TFormBounds b =
        FormBoundsToSave(isMaximized(), form, client.height(), client.width(), SystemDef.FrameHeight);
    ::PutFormSize(objectName().toStdString(), b);
}

void TBSDI::PutProcRirekiInfo(int kind)
{
    // Without a data module the transaction was built with no database. The exception ends in
    // ReportError, by way of showEvent for kind 0 and of done for kind 1.
    if (!IBTransactionDAT.GetDatabase()) throw std::runtime_error("データモジュールがありません。");
    ::PutProcRirekiInfo(IBTransactionDAT, kind, windowTitle().toStdString());
}

void TBSDI::SetFormPosition(int x, int y, int w, int h, int kind)
{
    const QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
    form_placement::PositionInput in;
    in.X = x;
    in.Y = y;
    in.W = w;
    in.H = h;
    in.Kind = kind;
    in.PlaceAlways = FPlaceAlways;
    in.Dialog = dialogBorder_;
    // The size with the frame is used because that is what has to fit on the screen; pos()
    // likewise counts from the frame's corner.
    const QRect frame = frameGeometry();
    in.Form = {pos().x(), pos().y(), frame.width(), frame.height()};
    in.WorkArea = s ? ToRect(s->availableGeometry()) : form_placement::Rect{0, 0, 1 << 20, 1 << 20};
    QWidget* main = ApplicationMainForm();
    in.MainShowing = main && main->isVisible();
    if (main) in.Main = ToRect(main->frameGeometry());
    in.Frame = SystemDef.FrameHeight;
    in.Caption = SystemDef.CaptionHeight;
    in.Menu = SystemDef.MenuHeight;
    const form_placement::PositionResult r = form_placement::SetFormPosition(in);
    if (!r.Changed) return;
    // Remembered for showEvent, which centres again once the first show has settled the size.
    screenCenter_ = r.ScreenCenter;
    move(r.Left, r.Top);
    // A form already on screen gets no further show event, so it is centred here, in place of the
    // position just set. On a screen 1920 wide, a frame of 800 starts at 560.
    if (screenCenter_ && isVisible() && s) {
        const QRect g = s->geometry();
        move(g.x() + (g.width() - frame.width()) / 2, g.y() + (g.height() - frame.height()) / 2);
    }
}

// "SP_X" with the parameters A and B gives "EXECUTE PROCEDURE SP_X(:A, :B)"; without parameters
// the brackets are left out. A bad name, a missing data module or an exception gives null, so the
// caller must test the result. The query works in the form's own transaction and should not
// outlive the form.
std::unique_ptr<platform::fb::Query> TBSDI::CreateStoredProc(const std::string& name,
                                                             const std::vector<std::string>& params)
{
    try {
        if (!DM || !IsIdentifier(name)) return nullptr;
        std::string sql = "EXECUTE PROCEDURE " + name;
        for (std::size_t i = 0; i < params.size(); ++i) {
            if (!IsIdentifier(params[i])) return nullptr;
            sql += (i == 0 ? "(:" : ", :") + params[i];
        }
        if (!params.empty()) sql += ")";
        auto q = std::make_unique<platform::fb::Query>(&DM->IBDatabaseDAT, &IBTransactionDAT);
        q->SQL.Add(sql);
        return q;
    } catch (...) {
        return nullptr;
    }
}

std::unique_ptr<platform::fb::Query> TBSDI::CreateQuery()
{
    try {
        if (!DM) return nullptr;
        return std::make_unique<platform::fb::Query>(&DM->IBDatabaseDAT, &IBTransactionDAT);
    } catch (...) {
        return nullptr;
    }
}

void TBSDI::GetGamenValue()
{
    // Cleared first, so a form without a store ends up with no values instead of those of an
    // earlier read.
    FGamenValue.clear();
    if (FGamenKeyValue) FGamenKeyValue->FukugenValue(objectName().toStdString(), FGamenValue);
}

void TBSDI::PutGamenValue()
{
    if (FGamenKeyValue) FGamenKeyValue->HozonValue(objectName().toStdString(), FGamenValue);
}

// ---- showing ----

void TBSDI::ReportError(const std::exception& e)
{
    platform::MessageDlg(e.what(), platform::MsgType::Error, platform::mbOK);
}

void TBSDI::FormShow()
{
    if (FShown) return;
    if (FProcRireki) PutProcRirekiInfo(0);
    if (FAccInfoRefresh && AccInfoRefresh()) AccInfoRefresh()();
    // The order matters: the capture must see the shifted positions, scaling needs the captured
    // table, and the saved size comes last so that scaling does not change it again.
    ShiftControls();
    CaptureLayout();
    ScaleFont();
    GetFormSize();
    FShown = true;
}

void TBSDI::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // A spontaneous show comes from the window system, for instance when a minimized window
    // returns, and is not a new opening of the form.
    if (e->spontaneous()) return;
    try {
        FormShow();
    } catch (const std::exception& ex) {
        // Reported here: an exception cannot leave the event handler. The
        // first show is not done, so the next show tries again.
        ReportError(ex);
    }
    // A dialog keeps the size it was laid out for: the window manager offers
    // no maximize and no resizing (the limits go again when it is hidden).
    // A form that keeps its size for the operator is one the operator sizes.
    if (dialogBorder_ && !FFormSizeSave) setFixedSize(size());
    if (screenCenter_) {
        if (const QScreen* s = screen()) {
            const QRect g = s->geometry();
            const QRect f = frameGeometry();
            move(g.x() + (g.width() - f.width()) / 2, g.y() + (g.height() - f.height()) / 2);
        }
    }
    // The rest runs once the window is on screen.
    QTimer::singleShot(0, this, [self = QPointer<TBSDI>(this)] {
        // The form may be hidden or deleted before the timer fires; the QPointer is null in the
        // second case.
        if (self && self->isVisible()) self->ShowingChanged();
    });
}

void TBSDI::ShowingChanged()
{
    FlushInputMessages(static_cast<TWindowHandle>(winId()));
    if (MenuHostProc) {
        // A positive answer clears the flag for the rest of this form's life, so calls 11 and 4
        // are left out now and at later shows.
        if (FMenuNotify && MenuHostProc(10, "") > 0) FMenuNotify = false;
        if (FMenuNotify) {
            MenuHostProc(11, "SelvaneMenu");
            MenuHostProc(4, "");
        }
    }
    // Done before the message box or FormShowing, so the operator does not meet a leftover wait
    // cursor.
    ResetScreenCursor();
    if (!FInitOK) {
        platform::MessageDlg(InitFailedText(windowTitle()).toStdString(), platform::MsgType::Error, platform::mbYes);
        close();
        return;
    }
    FormShowing();
}

// ---- keys ----

void TBSDI::keyPressEvent(QKeyEvent* e)
{
    // Esc closes on its release (FormKeyUp), not on the press.
    if (e->key() == Qt::Key_Escape) {
        // QDialog would reject the form on the press already, so the key must not reach it.
        e->accept();
        return;
    }
    if (PressFocusedButton(this, e)) return;
    QDialog::keyPressEvent(e);
}

bool TBSDI::eventFilter(QObject* watched, QEvent* e)
{
    // Takes back the limits that setFixedSize put on in showEvent. A spontaneous hide, such as
    // minimizing, leaves them, because no new showEvent work follows it.
    if (watched == this && e->type() == QEvent::Hide && dialogBorder_ && !FFormSizeSave &&
        !static_cast<QHideEvent*>(e)->spontaneous()) {
        setMinimumSize(0, 0);
        setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    }
    if (e->type() == QEvent::ToolTip && OwnsWidget(watched)) {
        // Returning true swallows the event, so no tooltip appears when hints are switched off.
        if (!ShowHint) return true;
        if (ShowShortHint(static_cast<QWidget*>(watched), static_cast<QHelpEvent*>(e))) return true;
    }
    // A new press starts a new stroke, so the record of the last release no longer applies.
    if (e->type() == QEvent::KeyPress && OwnsWidget(watched)) keyUpSeen_ = {};
    if (e->type() == QEvent::KeyRelease && isVisible() && OwnsWidget(watched)) {
        auto* k = static_cast<QKeyEvent*>(e);
        if (k->isAutoRepeat()) return false;
        // The form sees each key once, before its controls: a release that a
        // control left alone travels on to the control's parents (a group
        // box, a panel, the form) and is not handled again there.
        if (keyUpSeen_.IsPropagationOf(k, watched)) return false;
        // FormKeyUp works on this copy and sets it to 0 when it has used the key; the control then
        // never sees the release. Only a release left unused is recorded, since only that one can
        // travel on to the parents.
        int key = k->key();
        FormKeyUp(key, k->modifiers());
        if (key == 0) return true;
        keyUpSeen_ = {k, k->key(), k->timestamp(), watched};
    }
    return QDialog::eventFilter(watched, e);
}

// The address of an event can be used again by a later one, so key, time and receiver are compared
// too. A release in an edit field inside a panel is recorded with the field; when it then arrives
// at the panel, an ancestor of the field, it is recognised. The same widget again counts as a new
// release.
bool TBSDI::TKeyUpSeen::IsPropagationOf(const QKeyEvent* e, const QObject* watched) const
{
    if (e != Event || e->key() != Key || e->timestamp() != Timestamp || !Receiver) return false;
    const auto* parent = qobject_cast<const QWidget*>(watched);
    const auto* first = qobject_cast<const QWidget*>(Receiver.data());
    return parent && first && parent != first && parent->isAncestorOf(first);
}

void TBSDI::FormKeyUp(int& key, Qt::KeyboardModifiers shift)
{
    // A key released together with a modifier or a held mouse button is left to the controls.
    if (shift != Qt::NoModifier || QGuiApplication::mouseButtons() != Qt::NoButton) return;
    if (key == Qt::Key_Escape) {
        // Esc closes dialogs only; on a resizable form the key stays unused and goes on to the
        // control.
        if (dialogBorder_) {
            close();
            key = 0;
        }
        return;
    }
    if (key != Qt::Key_F12) return;
    if (!dialogBorder_) {
        close();
        key = 0;
        return;
    }
    // In a dialog F12 stands for its close button, so a hidden or disabled button, or one without
    // a handler, makes the key do nothing here.
    TxPlButton* b = FCloseButton;
    if (!b || !b->isVisible() || !b->isEnabled()) return;
    if (!b->HasClickHandler()) return;
    // Taking the focus makes the control being edited lose it before the button's handler runs.
    if (FFocusCloseButton) b->setFocus();
    key = 0;
    b->Click();
}

// ---- closing ----

void TBSDI::FormClose(TCloseAction& action)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The destructor also runs when a save below throws, so typed input is committed, the wait
    // cursor goes and the action is set in either case. The action is a reference into done, which
    // therefore sees caFree even after it has caught the exception. With FKeepOnClose it stays as
    // done passed it, caHide.
    struct Finally {
        TBSDI* form;
        TCloseAction& action;
        ~Finally()
        {
            if (QInputMethod* im = QGuiApplication::inputMethod()) {
                im->commit();
                im->hide();
            }
            ResetScreenCursor();
            if (!form->FKeepOnClose) action = caFree;
        }
    } finally{this, action};
    if (FFormSizeSave) PutFormSize();
    if (FProcRireki) PutProcRirekiInfo(1);
}

void TBSDI::done(int r)
{
    // While FormClose runs, a second call goes directly to Qt, so size and history are not saved
    // twice. A form that is not visible skips them as well.
    if (closing_ || !isVisible()) {
        QDialog::done(r);
        return;
    }
    closing_ = true;
    TCloseAction action = caHide;
    try {
        FormClose(action);
    } catch (const std::exception& ex) {
        // The form closes all the same: a database error must not keep it open.
        ReportError(ex);
    }
    closing_ = false;
    // caNone keeps the form open, so the result is put back to 0.
    if (action == caNone) {
        setResult(0);
        return;
    }
    if (action == caMinimize) {
        showMinimized();
        return;
    }
    QDialog::done(r);
    // Deletion waits for the event loop, because key handlers and others further up the call stack
    // may still be using the form. A form that is not on the heap, or that the caller reads after
    // closing, needs FKeepOnClose.
    if (action == caFree) deleteLater();
}

// close() and the window's close button arrive here through QDialog's close event, so they too
// pass through FormClose. The result is 2, not Qt's own Rejected, which is 0.
void TBSDI::reject() { done(2); }
