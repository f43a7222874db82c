/*
 * Shows a message record as a dialog whose size follows its text. SetMessageInfo stores a copy of
 * the record, replaces it through the catalogue look-up when it carries a code, and calls Layout
 * for lines, links, buttons and size. ApplySettings runs UpdateControls, which repeats Layout and
 * then adds the consent row below the message, so it must follow SetMessageInfo. Clicks close the
 * box with the result that Layout stored for that button, while the event filter handles clicks on
 * link lines.
 */
#include "ui/message_box2.h"
#include "ui/dialog_buttons.h"
#include "ui/key_nav.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QStyle>

#include "platform/shell.h"
#include "ui/fonts.h"

// Red is in the lowest byte: 0xFF8000 gives red 0, green 128, blue 255. Bits above the third byte
// are dropped.
QColor ToQColor(TColor c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

namespace {

constexpr int kGap = 10;   // between the buttons and the form's middle

// Layout calls this for kinds 0 to 3 only, so the default branch stands for 3; a higher kind shows
// no icon.
QStyle::StandardPixmap IconOf(std::uint8_t kind)
{
    switch (kind) {
    case 0: return QStyle::SP_MessageBoxWarning;
    case 1: return QStyle::SP_MessageBoxCritical;
    case 2: return QStyle::SP_MessageBoxInformation;
    default: return QStyle::SP_MessageBoxQuestion;
    }
}

}  // namespace

TMessageBox2::TMessageBox2(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("警告"));
    setWindowFlags(Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    setFont(WindowsFont(QStringLiteral("MS UI Gothic"), 9));

    clientPanel_ = new QWidget(this);
    icon_ = new QLabel(clientPanel_);
    icon_->setGeometry(24, 16, 41, 41);
    icon_->setAlignment(Qt::AlignCenter);
    for (int i = 0; i < 10; ++i) {
        auto* l = new QLabel(clientPanel_);
        l->setObjectName(QStringLiteral("Label%1").arg(i + 1));
        l->move(kLabelLeft, LabelTop(i));
        // Plain text keeps message text that looks like markup from being rendered as rich text.
        l->setTextFormat(Qt::PlainText);
        // Labels have no click signal, so the form watches their mouse events itself to make links
        // work.
        l->installEventFilter(this);
        labels_[static_cast<std::size_t>(i)] = l;
    }
    agreePanel_ = new QWidget(this);
    agree_ = new QCheckBox(QStringLiteral("同意する"), agreePanel_);
    agree_->setObjectName(QStringLiteral("btnAgree"));
    agree_->move(kLabelLeft, 8);
    bottomPanel_ = new QWidget(this);
    static const char* const design[3] = {"はい(&Y)", "ｷｬﾝｾﾙ(&C)", "ｷｬﾝｾﾙ(&C)"};
    for (int i = 0; i < 3; ++i) {
        auto* b = new QPushButton(QString::fromUtf8(design[i]), bottomPanel_);
        // QDialog would otherwise let Enter press an auto-default button that does not have the
        // focus.
        b->setAutoDefault(false);
        b->resize(kDialogButtonWidth, kDialogButtonHeight);
        connect(b, &QPushButton::clicked, this, [this, i] {
            // The result is looked up at click time because Layout assigns new meanings to the
            // same three buttons for each record.
            const int r = results_[static_cast<std::size_t>(i)];
            if (r != 0) done(r);   // a button without a result (Help) leaves the box open
        });
        buttons_[static_cast<std::size_t>(i)] = b;
    }
    connect(agree_, &QCheckBox::toggled, this, [this](bool on) {
        // Only mode 1 ties the first button to the tick; other non-zero modes show the box without
        // gating anything.
        if (info_.AgreeMode == 1) buttons_[0]->setEnabled(on);
    });
    resize(kDesignWidth, kClientPanelHeight + kAgreePanelHeight + kBottomPanelHeight);
    InitMessage2Info(0, info_);
}

void TMessageBox2::ApplySettings(std::uint8_t displayKind)
{
    displayKind_ = displayKind;
    UpdateControls();
}

void TMessageBox2::SetMessageCode(std::int32_t code)
{
    LookupMessage2Code(code, info_);
}

void TMessageBox2::SetMessageInfo(const TMessage2InfoRec& info)
{
    info_ = info;
    // The record is copied first, so the look-up works on the form's own copy and the caller's
    // record stays as it was.
    if (info_.Code != 0) SetMessageCode(info_.Code);
    Layout();
}

void TMessageBox2::Layout()
{
    setWindowTitle(QString::fromStdString(info_.Caption));
    if (info_.Kind <= 3) {
        const QIcon ic = style()->standardIcon(IconOf(info_.Kind));
        icon_->setPixmap(ic.pixmap(32, 32));
    } else {
        icon_->clear();
    }

    int w = kDesignWidth;
    int counted = 0;
    for (std::size_t i = 0; i < labels_.size(); ++i) {
        QLabel* l = labels_[i];
        const TMessage2CaptionRec& line = info_.Lines[i];
        QFont f = font();
        QPalette pal = l->palette();
        l->setText(QString::fromStdString(line.Text));
        // Cursor and link are reset on each pass, since a label that was a link for the former
        // record may now be a plain line.
        l->setCursor(Qt::ArrowCursor);
        l->setProperty("url", QString());
        if (!line.URL.empty()) {
            f.setUnderline(true);
            pal.setColor(QPalette::WindowText, ToQColor(clBlue));
            l->setCursor(Qt::PointingHandCursor);
            l->setProperty("url", QString::fromStdString(line.URL));
        } else {
            pal.setColor(QPalette::WindowText, ToQColor(line.Color));
        }
        l->setFont(f);
        l->setPalette(pal);
        l->adjustSize();
        // The form grows with its longest line but never gets narrower than the design width. A
        // label 450 wide ends at 80 + 450 = 530, which makes the client 560 wide.
        w = std::max(w, l->x() + l->width());
        if (!line.Text.empty()) ++counted;
    }
    const int clientWidth = 30 + w;
    int y;
    // Leaves one empty row under the text: three lines end the panel at LabelTop(4) = 120, eight
    // at 240. A single line still gets 72, which leaves room for the icon, and nine or ten take
    // the full 265.
    if (counted <= 1) y = LabelTop(2);
    else if (counted <= 8) y = LabelTop(counted + 1);
    else y = kClientPanelHeight;
    messageHeight_ = y;

    const auto kinds = Message2Buttons(info_.Buttons);
    for (std::size_t i = 0; i < buttons_.size(); ++i) {
        if (i < kinds.size()) {
            buttons_[i]->setText(QString::fromUtf8(MsgButtonCaption(kinds[i])));
            results_[i] = MsgButtonResult(kinds[i]);
            buttons_[i]->setVisible(true);
        } else {
            // Zero makes a button without a meaning in this record harmless to the click handler,
            // which ignores such results.
            results_[i] = 0;
            buttons_[i]->setVisible(false);
        }
    }
    // The size must be final before PlaceButtons, which centres the buttons on the form's current
    // width.
    setFixedSize(clientWidth, messageHeight_ + kBottomPanelHeight);
    clientPanel_->setGeometry(0, 0, clientWidth, messageHeight_);
    agreePanel_->setVisible(false);
    bottomPanel_->setGeometry(0, messageHeight_, clientWidth, kBottomPanelHeight);
    PlaceButtons();
}

void TMessageBox2::PlaceButtons()
{
    const int width = this->width();
    const int mid = width / 2;
    std::array<QPushButton*, 3> shown{};
    std::size_t n = 0;
    for (QPushButton* b : buttons_)
        if (!b->isHidden()) shown[n++] = b;
    const int top = (kBottomPanelHeight - kDialogButtonHeight) / 2;
    if (n == 1) {
        shown[0]->move((width - kDialogButtonWidth) / 2, top);
    } else if (n == 2) {
        // The pair stands symmetrically about the middle: in a form 530 wide the first ends at 255
        // and the second starts at 275.
        shown[0]->move(mid - kGap - kDialogButtonWidth, top);
        shown[1]->move(mid + kGap, top);
    } else if (n == 3) {
        // With three buttons the second is centred and the others are placed from it, 10 pixels
        // away on each side.
        const int second = (width - kDialogButtonWidth) / 2;
        shown[1]->move(second, top);
        shown[0]->move(second - kGap - kDialogButtonWidth, top);
        shown[2]->move(second + kDialogButtonWidth + kGap, top);
    }
}

void TMessageBox2::UpdateControls()
{
    Layout();
    agreePanel_->setVisible(false);
    // A consent caption that is empty or only spaces switches the consent mode off, so no box
    // without a text can block the first button.
    bool blank = true;
    for (char c : info_.AgreeCaption)
        if (c != ' ') blank = false;
    if (blank) info_.AgreeMode = 0;
    // Undoes the gating of an earlier record before the current mode is applied.
    buttons_[0]->setEnabled(true);
    if (info_.AgreeMode != 0) {
        agree_->setText(QString::fromStdString(info_.AgreeCaption));
        agree_->adjustSize();
        agree_->setChecked(info_.AgreeChecked);
        // Needed besides the toggled handler, which does not run when setChecked leaves the state
        // unchanged.
        if (info_.AgreeMode == 1) buttons_[0]->setEnabled(agree_->isChecked());
        const int w = width();
        agreePanel_->setGeometry(0, messageHeight_, w, kAgreePanelHeight);
        agreePanel_->setVisible(true);
        // Layout has fixed the size without the consent row, so the buttons move down and the
        // height is fixed anew: 120 for the message becomes 120 + 32 + 38 = 190.
        bottomPanel_->move(0, messageHeight_ + kAgreePanelHeight);
        setFixedSize(w, messageHeight_ + kAgreePanelHeight + kBottomPanelHeight);
    }
}

bool TMessageBox2::GetAgreeChecked() const { return agree_->isChecked(); }

// QDialog sends Esc and the title bar's close button here. Its own version would end with 0; this
// box reports 2.
void TMessageBox2::reject() { done(2); }

void TMessageBox2::keyPressEvent(QKeyEvent* e)
{
    // The second test also accepts Ctrl+C with a further modifier held, which the standard copy
    // sequence does not match. The text comes from the record after the catalogue look-up.
    if (e->matches(QKeySequence::Copy) ||
        (e->key() == Qt::Key_C && (e->modifiers() & Qt::ControlModifier))) {
        QApplication::clipboard()->setText(QString::fromStdString(Message2ClipboardText(info_)));
        e->accept();
        return;
    }
    if (PressFocusedButton(this, e)) return;
    QDialog::keyPressEvent(e);
}

void TMessageBox2::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    if (const QScreen* s = screen()) {
        const QRect a = s->availableGeometry();
        move(a.x() + (a.width() - frameGeometry().width()) / 2, a.y() + (a.height() - frameGeometry().height()) / 2);
    }
    // With gated consent the first button may be disabled and could not take the focus, so the
    // operator starts on the tick box.
    if (info_.AgreeMode == 1 && agreePanel_->isVisible()) agree_->setFocus();
    else if (buttons_[0]->isEnabled()) buttons_[0]->setFocus();
}

bool TMessageBox2::eventFilter(QObject* o, QEvent* e)
{
    if (e->type() == QEvent::MouseButtonRelease) {
        auto* l = qobject_cast<QLabel*>(o);
        // Layout leaves this property empty on lines without a link, so clicks on them go on to
        // the normal handling.
        const QString url = l ? l->property("url").toString() : QString();
        if (!url.isEmpty() && static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton) {
            platform::ShellOpener().Open(url.toStdString());   // the result is not looked at
            QPalette pal = l->palette();
            // The line stays purple until the next Layout, which sets the colours again.
            pal.setColor(QPalette::WindowText, ToQColor(clPurple));
            l->setPalette(pal);
            return true;
        }
    }
    return QDialog::eventFilter(o, e);
}
