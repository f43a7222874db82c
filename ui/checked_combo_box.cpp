/*
 * Shows several ticked entries of a list in one line and opens a popup check list to change them.
 * A tick in the list goes to ClickCheck, the model decides what is checked, and SyncChecks writes
 * the model's answer back to the rows, with syncing_ set so that these writes are not taken for
 * the user's. Closing ends in the popup's hide event, which calls ClosedUp to reset the picture,
 * take back the focus and send closeUp. Setters that affect the text change the model first and
 * refresh the display after it.
 */
#include "ui/checked_combo_box.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QFocusEvent>
#include <QHideEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPolygon>
#include <QScreen>

namespace {

// The button's four 16 x 16 pictures: a down arrow on a button face.
QPixmap DropDownPicture(const QString& name)
{
    QPixmap pm(16, 16);
    QColor face(0xF0, 0xF0, 0xF0), arrow(Qt::black);
    // Another name, DROPDOWN_NORMAL included, keeps the plain face and the black arrow.
    if (name == QLatin1String("DROPDOWN_HOT")) face = QColor(0xE5, 0xF1, 0xFB);
    else if (name == QLatin1String("DROPDOWN_PRESS")) face = QColor(0xCC, 0xE4, 0xF7);
    else if (name == QLatin1String("DROPDOWN_GRAY")) arrow = QColor(0xA0, 0xA0, 0xA0);
    pm.fill(face);
    QPainter p(&pm);
    p.setPen(QColor(0xA0, 0xA0, 0xA0));
    // A one-pixel pen outlines one pixel more than the given size, so 15 covers pixels 0 to 15,
    // the whole picture.
    p.drawRect(0, 0, 15, 15);
    p.setPen(Qt::NoPen);
    p.setBrush(arrow);
    p.drawPolygon(QPolygon({QPoint(4, 6), QPoint(12, 6), QPoint(8, 10)}));
    return pm;
}

}  // namespace

// ---- the drop-down window ----

TxCheckedDropDown::TxCheckedDropDown(TxCheckedComboBox* owner)
    : QFrame(owner, Qt::Popup | Qt::FramelessWindowHint), owner_(owner)
{
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(Qt::white));
    setPalette(pal);
    List = new QListWidget(this);
    List->setFrameShape(QFrame::NoFrame);
    List->setAttribute(Qt::WA_InputMethodEnabled, false);
    // The list has the focus while the window is open, so Escape, Tab and Enter are caught here
    // and not in the control's keyPressEvent.
    List->installEventFilter(this);
    List->setContextMenuPolicy(Qt::CustomContextMenu);
    Menu = new QMenu(this);
    SelectAllItem = Menu->addAction(owner->CapSelectAll);
    DeSelectAllItem = Menu->addAction(owner->CapDeSelectAll);
    connect(SelectAllItem, &QAction::triggered, owner, [owner] { owner->SelectAll(); });
    connect(DeSelectAllItem, &QAction::triggered, owner, [owner] { owner->DeSelectAll(); });
    connect(List, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { Menu->popup(List->viewport()->mapToGlobal(at)); });
    // itemChanged also fires when the program sets a check state. Without the syncing_ test
    // SyncChecks would call ClickCheck again from inside itself.
    connect(List, &QListWidget::itemChanged, owner, [owner, this](QListWidgetItem* item) {
        if (!owner->syncing_) owner->ClickCheck(List->row(item), item->checkState() == Qt::Checked);
    });
}

void TxCheckedDropDown::hideEvent(QHideEvent* e)
{
    QFrame::hideEvent(e);
    if (owner_->drop_ == this) owner_->ClosedUp();   // not while the control is being destroyed
}

bool TxCheckedDropDown::eventFilter(QObject* o, QEvent* e)
{
    if (o == List && e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        // Enter on the numeric pad carries KeypadModifier; it is masked out so that this key
        // counts as plain too.
        const bool plain = (k->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
        if (k->key() == Qt::Key_Escape) {
            owner_->CloseUp();
            return true;
        }
        if (plain && (k->key() == Qt::Key_Tab || k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter)) {
            owner_->LeaveList(true);
            return true;
        }
        // Qt usually reports Shift+Tab as Key_Backtab; the second test covers a plain Key_Tab that
        // arrives with Shift.
        if (k->key() == Qt::Key_Backtab || (k->key() == Qt::Key_Tab && k->modifiers() == Qt::ShiftModifier)) {
            owner_->LeaveList(false);
            return true;
        }
    }
    return QFrame::eventFilter(o, e);
}

// ---- the control ----

TxCheckedComboBox::TxCheckedComboBox(QWidget* parent) : QWidget(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    panel_ = new QLabel(this);
    panel_->setFrameStyle(QFrame::Box | QFrame::Plain);
    panel_->setLineWidth(1);
    panel_->setAutoFillBackground(true);
    panel_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    panel_->setFocusPolicy(Qt::NoFocus);
    panel_->setIndent(2);
    panel_->installEventFilter(this);
    button_ = new QLabel(panel_);
    button_->setScaledContents(true);
    button_->installEventFilter(this);
    button_->setAttribute(Qt::WA_Hover, true);
    drop_ = new TxCheckedDropDown(this);
    SetPicture("DROPDOWN_NORMAL");
    resize(120, 20);
    model_.DropDownWidth = 120;
    // A widget that is not shown yet gets its resize event later, so the parts are placed here by
    // hand.
    Layout();
    RefreshDisplay();
}

TxCheckedComboBox::~TxCheckedComboBox()
{
    // Clearing drop_ first makes the test in hideEvent fail if the window hides while it is
    // deleted, so ClosedUp does not run on a control that is going away.
    TxCheckedDropDown* d = drop_;
    drop_ = nullptr;
    delete d;
}

QSize TxCheckedComboBox::sizeHint() const { return {120, height()}; }

// Gives DropRect the height of a line: the first row's, or the bare font height when the list is
// empty and has no row to measure.
int TxCheckedComboBox::ItemHeight() const
{
    if (drop_->List->count() > 0) return drop_->List->sizeHintForRow(0);
    return QFontMetrics(drop_->List->font()).height();
}

QString TxCheckedComboBox::DisplayText() const { return QString::fromStdString(model_.DisplayText()); }

void TxCheckedComboBox::SetPicture(const char* name)
{
    picture_ = QString::fromLatin1(name);
    button_->setPixmap(DropDownPicture(picture_));
}

void TxCheckedComboBox::Layout()
{
    // The height follows the font, whatever a form asked for.
    const int h = (Ctl3D ? 8 : 6) + QFontMetrics(font()).height();
    // setFixedHeight can bring a resize event and so a nested Layout. The nested call finds the
    // height already right, which ends the recursion.
    if (height() != h) setFixedHeight(h);
    panel_->setGeometry(0, 0, width(), h);
    QPalette pal = panel_->palette();
    // The colours depend on focus and enabled state, so focusInEvent, focusOutEvent and
    // changeEvent all have to come through here.
    if (isEnabled() && hasFocus()) {
        pal.setColor(QPalette::Window, palette().color(QPalette::Highlight));
        pal.setColor(QPalette::WindowText, QColor(Qt::white));
    } else {
        pal.setColor(QPalette::Window, QColor(Qt::white));
        pal.setColor(QPalette::WindowText, isEnabled() ? palette().color(QPalette::WindowText)
                                                       : palette().color(QPalette::Disabled, QPalette::WindowText));
    }
    panel_->setPalette(pal);
    // With a font height of 15 and Ctl3D off, h is 21 and the button 19 pixels square. In a
    // control 120 wide it starts at x 99, y 1 and leaves the last two columns for the frame.
    const int side = Ctl3D ? h - 4 : h - 2;
    button_->setGeometry(width() - h, Ctl3D ? 0 : 1, side, side);
}

void TxCheckedComboBox::RefreshDisplay() { panel_->setText(DisplayText()); }

void TxCheckedComboBox::LoadList()
{
    // An item built with the list as its parent is inserted at once, so setting its flags and
    // check state already raises itemChanged.
    syncing_ = true;
    drop_->List->clear();
    // Rows follow the order of the model's items, so a row number is also the model's index.
    // ClickCheck and SyncChecks rely on that.
    for (const std::string& s : model_.Items()) {
        auto* item = new QListWidgetItem(QString::fromStdString(s), drop_->List);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
    syncing_ = false;
}

// Rewrites each row from the model, so the ticks on screen are the model's, whatever it made of
// the user's last tick.
void TxCheckedComboBox::SyncChecks()
{
    syncing_ = true;
    for (int i = 0; i < drop_->List->count(); ++i)
        drop_->List->item(i)->setCheckState(model_.Checked(i) ? Qt::Checked : Qt::Unchecked);
    syncing_ = false;
}

QStringList TxCheckedComboBox::Items() const
{
    QStringList out;
    for (const std::string& s : model_.Items()) out << QString::fromStdString(s);
    return out;
}

void TxCheckedComboBox::SetItems(const QStringList& items)
{
    std::vector<std::string> v;
    for (const QString& s : items) v.push_back(s.toStdString());
    model_.SetItems(v);
    LoadList();
    RefreshDisplay();
}

// Passes the whole list through SetItems, so model, rows and display are rebuilt together;
// DeleteItem does the same.
void TxCheckedComboBox::AddItem(const QString& text) { SetItems(Items() << text); }

void TxCheckedComboBox::DeleteItem(int index)
{
    QStringList items = Items();
    // An index outside the list is ignored and nothing is rebuilt.
    if (index < 0 || index >= items.size()) return;
    items.removeAt(index);
    SetItems(items);
}

void TxCheckedComboBox::SetSorted(bool on)
{
    model_.SetSorted(on);
    LoadList();
    RefreshDisplay();
}

void TxCheckedComboBox::SetMultiSelect(bool on)
{
    model_.MultiSelect = on;
    // Only selecting all depends on multiple choice; deselecting all stays available.
    drop_->SelectAllItem->setEnabled(on);
}

void TxCheckedComboBox::SetDispStyle(TCHBDispStyle s)
{
    model_.DispStyle = s;
    RefreshDisplay();
}

void TxCheckedComboBox::SetEmptyValue(const QString& v)
{
    model_.SetEmptyValue(v.toStdString());
    RefreshDisplay();
    if (!hasFocus() && isVisible()) update();
}

void TxCheckedComboBox::SetKensuValueFormat(const QString& v)
{
    model_.KensuValueFormat = v.toStdString();
    RefreshDisplay();
}

void TxCheckedComboBox::SetSortDisplay(bool on)
{
    model_.SortDisplay = on;
    RefreshDisplay();
}

void TxCheckedComboBox::SetColumns(int n)
{
    model_.Columns = n;
    QListWidget* list = drop_->List;
    list->setFlow(QListView::TopToBottom);
    // From two columns on, rows run down and wrap at the foot of the window. The list is not told
    // n itself: the columns that fit follow from the geometry DropDownList gives it, and Adjust
    // lays them out again when that changes.
    list->setWrapping(n >= 2);
    list->setResizeMode(n >= 2 ? QListView::Adjust : QListView::Fixed);
}

// ---- drop-down and close-up ----

void TxCheckedComboBox::ButtonClick()
{
    DropDownList();
    // Sent even when DropDownList returned early, for an empty list or for a click that only
    // closed the window.
    emit buttonClick();
}

void TxCheckedComboBox::DropDownList()
{
    SetPicture("DROPDOWN_PRESS");
    setFocus();
    if (drop_->List->count() == 0) return;
    // ClosedUp sets the mark when the window closes with the cursor over the button. It serves one
    // click: it is cleared here, and the next click opens the list.
    if (closeMark_) {
        // The click that closed the window was on the button: it only closes.
        closeMark_ = false;
        return;
    }
    // Goes out before captions, font and row height are read, so what a handler changes in them
    // still shapes the window.
    emit clicked();
    drop_->SelectAllItem->setText(CapSelectAll);
    drop_->DeSelectAllItem->setText(CapDeSelectAll);
    drop_->setFont(font());
    const QPoint bottomLeft = mapToGlobal(QPoint(0, height()));
    const QScreen* s = screen() ? screen() : QApplication::primaryScreen();
    const int screenHeight = s ? s->geometry().height() : 768;
    const TCheckedDropRect r =
        model_.DropRect(bottomLeft.x(), bottomLeft.y(), width(), height(), ItemHeight(), screenHeight);
    drop_->setGeometry(r.Left, r.Top, r.Width, r.Height);
    drop_->List->setGeometry(0, 0, r.Width, r.Height);
    drop_->show();
    drop_->List->setFocus();
    update();
}

void TxCheckedComboBox::CloseUp()
{
    // Hiding is enough, because the window's hideEvent calls ClosedUp. If it is already hidden
    // nothing happens and no closeUp is sent.
    if (drop_->isVisible()) drop_->hide();
}

void TxCheckedComboBox::ClosedUp()
{
    SetPicture("DROPDOWN_NORMAL");
    const QPoint at = button_->mapFromGlobal(QCursor::pos());
    // The strict comparisons leave out the button's first row and column: on a 19-pixel button,
    // positions 1 to 18 count as inside.
    closeMark_ = at.x() > 0 && at.x() < button_->width() && at.y() > 0 && at.y() < button_->height();
    update();
    setFocus();
    emit closeUp();
}

void TxCheckedComboBox::LeaveList(bool forward)
{
    CloseUp();
    // The focus has to be back on the control before FocusNext, so that the next or previous
    // widget is found from here.
    setFocus();
    FocusNext(forward);
}

void TxCheckedComboBox::FocusNext(bool forward) { focusNextPrevChild(forward); }

// ---- checks ----

void TxCheckedComboBox::ClickCheck(int index, bool checked)
{
    // Model, rows and display are settled before the signals go out, so a handler reads the new
    // state. changed comes before clickCheck.
    model_.ClickCheck(index, checked);
    SyncChecks();
    RefreshDisplay();
    emit changed();
    emit clickCheck();
}

void TxCheckedComboBox::SelectAll()
{
    // When the model reports false, nothing is redrawn and changed is not sent.
    if (!model_.SelectAll()) return;
    SyncChecks();
    RefreshDisplay();
    update();
    emit changed();
}

void TxCheckedComboBox::DeSelectAll()
{
    model_.DeselectAll();
    SyncChecks();
    RefreshDisplay();
    // Sent on each call, even if nothing was checked before.
    emit changed();
}

// ---- events ----

void TxCheckedComboBox::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    Layout();
}

void TxCheckedComboBox::changeEvent(QEvent* e)
{
    QWidget::changeEvent(e);
    if (e->type() == QEvent::EnabledChange) {
        // Enabling again drops the grey picture, and Layout then picks the matching text colour.
        SetPicture(isEnabled() ? "DROPDOWN_NORMAL" : "DROPDOWN_GRAY");
        Layout();
    } else if (e->type() == QEvent::FontChange) {
        Layout();
    }
}

void TxCheckedComboBox::focusInEvent(QFocusEvent* e)
{
    QWidget::focusInEvent(e);
    Layout();
}

void TxCheckedComboBox::focusOutEvent(QFocusEvent* e)
{
    QWidget::focusOutEvent(e);
    Layout();
}

void TxCheckedComboBox::keyPressEvent(QKeyEvent* e)
{
    // Only F4 without modifiers opens the list, so Alt+F4 still reaches the window.
    if (e->key() == Qt::Key_F4 && e->modifiers() == Qt::NoModifier) {
        ButtonClick();
        e->accept();
        return;
    }
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        FocusNext(true);
        e->accept();
        return;
    }
    QWidget::keyPressEvent(e);
}

bool TxCheckedComboBox::eventFilter(QObject* o, QEvent* e)
{
    if (o == button_) {
        switch (e->type()) {
        case QEvent::Enter:
            // While the list is open the hover pictures are held back, so the pressed picture
            // stays until ClosedUp.
            if (!drop_->isVisible() && isEnabled()) SetPicture("DROPDOWN_HOT");
            break;
        case QEvent::Leave:
            if (!drop_->isVisible() && isEnabled()) SetPicture("DROPDOWN_NORMAL");
            break;
        case QEvent::MouseButtonPress:
            if (static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton) {
                setFocus();
                update();
            }
            // Consuming the press keeps it from travelling on to panel_, the button's parent,
            // where it would send panelClick as well.
            return true;
        case QEvent::MouseButtonRelease:
            // Letting go outside the button cancels the click, since the label keeps receiving the
            // mouse after the press.
            if (static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton && button_->rect().contains(
                    static_cast<QMouseEvent*>(e)->position().toPoint()))
                ButtonClick();
            update();
            return true;
        default:
            break;
        }
    } else if (o == panel_ && e->type() == QEvent::MouseButtonPress) {
        if (!hasFocus()) setFocus();
        emit panelClick();
        return true;
    }
    return QWidget::eventFilter(o, e);
}
