/*
 * Builds and runs a modal message box, and adapts both message box forms to the host interface.
 * The host copies a record into the form's public fields, calls ApplySettings and then exec.
 * ApplySettings puts the form back to its design size and hands over to UpdateControls, which
 * derives captions, modal results, consent state and height from Kind and the detail lines.
 * LayoutControls then places the controls from the resulting size and visibility, and Place
 * centres the box when it is shown.
 */
#include "ui/message_box.h"

#include <QApplication>
#include <QCheckBox>
#include <QGuiApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScreen>
#include <memory>

#include "ui/dialog_buttons.h"
#include "ui/message_box2.h"
#include "ui/xplbutton.h"

TMessageBox::TMessageBox(QWidget* parent) : TBSDI(parent)
{
    MainColor = palette().color(QPalette::WindowText);

    lblMain_ = new QLabel(QStringLiteral("メッセージ"), this);
    lblMain_->setObjectName(QStringLiteral("lblMain"));
    lblMain_->setWordWrap(true);
    lblMain_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    messageArea_ = new QPlainTextEdit(this);
    messageArea_->setObjectName(QStringLiteral("MessageArea"));
    messageArea_->setReadOnly(true);
    messageArea_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    messageArea_->setLineWrapMode(QPlainTextEdit::NoWrap);
    cboxAgree_ = new QCheckBox(QStringLiteral("同意する。"), this);
    cboxAgree_->setObjectName(QStringLiteral("cboxAgree"));
    bottomPanel_ = new QWidget(this);
    btnOK_ = new TxPlButton(bottomPanel_);
    btnOK_->setObjectName(QStringLiteral("btnOK"));
    btnCancel_ = new TxPlButton(bottomPanel_);
    btnCancel_->setObjectName(QStringLiteral("btnCancel"));
    for (TxPlButton* b : {btnOK_, btnCancel_}) b->resize(kDialogButtonWidth, kDialogButtonHeight);
    // Kind is read at the moment of the toggle because the caller sets it after construction. Only
    // in Kind 2 does the tick decide whether OK can be pressed.
    connect(cboxAgree_, &QCheckBox::toggled, this, [this](bool on) {
        if (Kind == 2) btnOK_->setEnabled(on);
    });
    resize(kDesignWidth, kDesignHeight);
    FCloseButton = btnOK_;
    FInitOK = true;
}

void TMessageBox::FormClose(TCloseAction& action)
{
    TBSDI::FormClose(action);
    // Set after the base handler so that its choice is overridden: the form object must outlive
    // the close for its creator to read the result.
    action = caHide;
}

void TMessageBox::LayoutControls()
{
    const int w = width(), h = height();
    lblMain_->setGeometry(24, 12, 445, 49);
    // isHidden reads the control's own flag, so the layout also works before the box is shown,
    // when isVisible is still false for the children.
    const bool memo = !messageArea_->isHidden();
    const int bottom = h - kBottomPanelHeight;
    int y = bottom;
    // The space is shared out upwards from the button panel. At 504 x 293 the panel starts at 252;
    // the consent row takes 26 pixels, which leaves the memo 68 to 226, or 68 to 252 without
    // consent.
    if (!cboxAgree_->isHidden()) {
        y -= 26;
        cboxAgree_->setGeometry(24, y + 4, 445, 20);
    }
    if (memo) messageArea_->setGeometry(20, 68, w - 39, std::max(0, y - 68));
    bottomPanel_->setGeometry(0, bottom, w, kBottomPanelHeight);
    const int top = (kBottomPanelHeight - kDialogButtonHeight) / 2;
    btnCancel_->move(w - 20 - kDialogButtonWidth, top);
    btnOK_->move(w - 20 - 2 * kDialogButtonWidth - 10, top);
}

void TMessageBox::resizeEvent(QResizeEvent* e)
{
    TBSDI::resizeEvent(e);
    LayoutControls();
}

void TMessageBox::ApplySettings(std::uint8_t displayKind)
{
    displayKind_ = displayKind;
    cboxAgree_->setVisible(Kind == 2 || Kind == 3);
    // UpdateControls ends in setFixedSize, and on a second call those limits would clamp the
    // resize below, so they are lifted first.
    setMinimumSize(0, 0);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    resize(kDesignWidth, kDesignHeight);
    messageArea_->setVisible(true);   // the design state; UpdateControls hides it without lines
    UpdateControls();
    FPlaceAlways = false;
}

void TMessageBox::UpdateControls()
{
    btnOK_->setVisible(true);
    SetButtonCaption(btnOK_, QStringLiteral("OK"));
    btnOK_->SetModalResult(1);
    btnCancel_->setVisible(true);
    SetButtonCaption(btnCancel_, QStringLiteral("キャンセル"));
    btnCancel_->SetModalResult(2);
    // The single OK is really the Cancel button with another caption and result 1, which keeps it
    // at the right-hand end. The defaults set above undo this when Kind changes between calls.
    if (Kind == 1) {
        btnOK_->setVisible(false);
        SetButtonCaption(btnCancel_, QStringLiteral("OK"));
        btnCancel_->SetModalResult(1);
    }
    setWindowTitle(MsgCaption);
    lblMain_->setText(MainText);
    QPalette pal = lblMain_->palette();
    pal.setColor(QPalette::WindowText, MainColor);
    lblMain_->setPalette(pal);

    messageArea_->setPlainText(msgLines_.join(QLatin1Char('\n')));
    int h = height();
    if (msgLines_.isEmpty()) {
        // The height is reduced only while the memo still counts as shown, so a repeated call
        // without lines does not shrink the box twice: 293 becomes 137 and stays there.
        if (!messageArea_->isHidden()) h -= kMemoHeight;
        messageArea_->setVisible(false);
    } else {
        messageArea_->setVisible(true);
    }
    cboxAgree_->setText(AgreeCaption);
    cboxAgree_->setChecked(false);
    // Set explicitly because setChecked emits no signal when the box was already clear, and the
    // toggled handler would then not run.
    btnOK_->setEnabled(Kind != 2);
    setFixedSize(width(), h);
    LayoutControls();
}

void TMessageBox::Place()
{
    QWidget* over = nullptr;
    // Position 7 without a parent leaves no window to centre on, and the box falls back to the
    // middle of its screen, as with 4 and 5.
    if (position_ == 7) over = parentWidget() ? parentWidget()->window() : nullptr;
    else if (position_ == 6) over = QApplication::activeWindow();
    if (position_ != 4 && position_ != 5 && position_ != 6 && position_ != 7) return;
    QRect r;
    // The active window can be this box itself, which is no use as a reference. Over a window 1000
    // wide at x 100, a frame 504 wide goes to 100 + 248 = 348.
    if (over && over != this) r = over->frameGeometry();
    else if (const QScreen* s = screen()) r = s->availableGeometry();
    const QRect f = frameGeometry();
    move(r.x() + (r.width() - f.width()) / 2, r.y() + (r.height() - f.height()) / 2);
}

void TMessageBox::showEvent(QShowEvent* e)
{
    TBSDI::showEvent(e);
    setFixedSize(size());   // the first show's layout capture lifted the limits; a dialog keeps its size
    Place();
    update();
    btnCancel_->setFocus();
}

// ---- host ----

int QtMessageBoxHost::ShowMessageBox2(TMessage2InfoRec& info)
{
    auto box = std::make_unique<TMessageBox2>(QApplication::activeWindow());
    box->SetMessageInfo(info);
    // SetMessageInfo lays the box out without the consent row; this call adds it, so it has to
    // come second.
    box->ApplySettings(1);
    const int r = box->exec();
    // The tick is written back whichever way the box was closed; the caller has to look at the
    // result as well.
    info.AgreeChecked = box->GetAgreeChecked();
    return r;
}

int QtMessageBoxHost::ShowMessageBox(TMessageInfoRec& info)
{
    auto box = std::make_unique<TMessageBox>(QApplication::activeWindow());
    box->Kind = info.Kind;
    box->MsgCaption = QString::fromStdString(info.Caption);
    box->MainText = QString::fromStdString(info.MainText);
    box->MainColor = ToQColor(info.MainColor);
    QStringList lines;
    for (const std::string& l : info.Lines) lines << QString::fromStdString(l);
    box->SetMessageLines(lines);
    if (!info.AgreeCaption.empty()) box->AgreeCaption = QString::fromStdString(info.AgreeCaption);
    box->SetPosition(info.Position);
    box->ApplySettings(1);
    const int r = box->exec();
    // Every result other than 1 is reported as 2, so callers have two outcomes to handle.
    return r == 1 ? 1 : 2;
}
