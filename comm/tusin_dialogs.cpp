/*
 * Builds the small windows around a transfer. A wait form takes WaitMessOwner as its parent when
 * it is created, then follows its caller through SetStep. Its filter on the whole application
 * hides it when another modal dialog opens, and the next SetStep brings it back. The comparison
 * form is filled through ApplyLayout and leaves its answer in the global HikakuAnswer, which must
 * be read before another such form is created. The password form compares the typed text with a
 * hidden label that its creator fills.
 */
#include "comm/tusin_dialogs.h"

#include "db/common/string_utils.h"
#include "platform/dialogs.h"
#include "ui/fonts.h"
#include "ui/edit_rule.h"
#include "ui/progress_dialog.h"
#include "ui/sdi.h"
#include "ui/xplbutton.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QThread>
#include <QTimer>
#include <QWindow>

QPointer<QWidget> WaitMessOwner;
bool HikakuAnswer = true;

namespace {

// Falls back from the widget's screen to the primary one and then to 96 dpi. Adding 0.5 before the
// cast rounds to the nearest whole number, so 119.6 gives 120.
int ScreenPpi(const QWidget* w)
{
    const QScreen* s = w && w->screen() ? w->screen() : QGuiApplication::primaryScreen();
    return s ? static_cast<int>(s->logicalDotsPerInch() + 0.5) : 96;
}

// Adding 48, half of 96, rounds to the nearest pixel for values from 0 up: 190 at 120 dpi is
// (22800 + 48) / 96 = 238.
int ScaledToPpi(int value, int ppi) { return (value * ppi + 48) / 96; }

const QString kRunning = QStringLiteral("　実行中");
const QString kDone = QStringLiteral("　終了");

}  // namespace

// ---- wait forms ----

QWidget* WaitFormOwnerWindow(QWidget* owner)
{
    for (QWidget* w = owner; w; w = w->parentWidget()) {
        // Jumping to the top-level window first means that the loop's step to parentWidget() goes
        // from one window to the window owning it, so hidden windows are passed over.
        w = w->window();
        if (w->isVisible()) return w;
    }
    QWidget* main = ApplicationMainForm();
    return main && main->isVisible() ? main : nullptr;
}

// boxes must be 1 to 5: captions and boxes_ hold five entries, and the first box is ticked
// unconditionally. WaitMessOwner is a QPointer, so an owner destroyed in the meantime arrives here
// as a null parent.
TWaitMessBase::TWaitMessBase(int boxes, const std::array<const char*, 5>& captions)
    : QDialog(WaitMessOwner.data(), Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    // Nothing under the wait takes a click or a key: it has no way out but the caller's.
    setWindowModality(Qt::ApplicationModal);
    count_ = boxes;
    // Both wait forms take this size. The fifth box lies at 16 + 4 * 28 = 128 and ends at 150,
    // inside the height of 214.
    resize(TfmWaitMess::kDesignWidth, TfmWaitMess::kDesignHeight);
    for (int i = 0; i < boxes; ++i) {
        auto* b = new QCheckBox(QString::fromUtf8(captions[static_cast<std::size_t>(i)]), this);
        b->setObjectName(QStringLiteral("CheckBox%1").arg(i + 1));
        b->setGeometry(96, 16 + i * 28, 320, 22);
        b->setAttribute(Qt::WA_TransparentForMouseEvents);   // the caller ticks them
        boxes_[static_cast<std::size_t>(i)] = b;
    }
    boxes_[0]->setChecked(true);
    // Scale factors 100 / 100: the design bounds as they are.
    animation_ = new TxProgressAnimation(this);
    animation_->setGeometry(40, 16, 32, 32);
    timer_ = new QTimer(this);
    timer_->setObjectName(QStringLiteral("Timer1"));
    timer_->setInterval(100);
    connect(timer_, &QTimer::timeout, this, [this] { TimerTick(); });
    // The filter sits on the application because the dialogs to watch for are created elsewhere.
    // Qt drops it by itself when this form is destroyed.
    if (QCoreApplication* app = QCoreApplication::instance()) app->installEventFilter(this);
}

TWaitMessBase::~TWaitMessBase()
{
    // What the window system held back while work ran off the window thread
    // (clicks, keys, a close request) arrives while the modal wait still
    // shows, and goes unanswered as it would have during the wait.
    if (isVisible() && QThread::currentThread() == qApp->thread()) QCoreApplication::processEvents();
}

bool TWaitMessBase::eventFilter(QObject* watched, QEvent* e)
{
    if (e->type() == QEvent::Show && isVisible() && watched != this && watched->isWidgetType()) {
        auto* w = static_cast<QWidget*>(watched);
        // Another wait form or a progress form is a dialog too, but is no message to the user, so
        // it must not push this one away.
        const bool otherWait = qobject_cast<TWaitMessBase*>(w) || qobject_cast<TxProgressForm*>(w);
        if (w->isWindow() && qobject_cast<QDialog*>(w) && !otherWait &&
            (w->testAttribute(Qt::WA_ShowModal) || w->isModal())) {
            // The flag separates this hiding from one the caller asked for: SetStep shows the form
            // again only when it is set. The event is still passed on below, so the message opens
            // normally.
            putAway_ = true;
            hide();
        }
    }
    return QDialog::eventFilter(watched, e);
}

void TWaitMessBase::PlaceOverOwner()
{
    // The size the caller gave stays while the form shows: nothing to maximize.
    setFixedSize(size());
    QWidget* owner = WaitFormOwnerWindow(parentWidget());
    // Kept above its owner by the window manager, centred on the owner's screen
    // (where the wizard itself opens centred).
    winId();
    // windowHandle() can be used before the first show because winId() has just forced the native
    // window into being. An owner without a native window of its own gets no such link.
    if (owner && windowHandle() && owner->windowHandle()) windowHandle()->setTransientParent(owner->windowHandle());
    const QScreen* s = owner && owner->screen() ? owner->screen() : screen();
    if (!s) return;
    const QRect r = s->geometry();
    const QRect f = frameGeometry();
    // r.x() and r.y() matter on a second screen, whose origin is not 0. A frame 435 wide on a
    // screen of 1920 starting at x = 1920 goes to 1920 + 742 = 2662.
    move(r.x() + (r.width() - f.width()) / 2, r.y() + (r.height() - f.height()) / 2);
}

void TWaitMessBase::showEvent(QShowEvent* e)
{
    // A spontaneous show comes from the window system, for instance on restoring a minimized
    // window; the form then keeps its place.
    if (!e->spontaneous()) PlaceOverOwner();
    QDialog::showEvent(e);
    // Sets the animation at about half the height: (214 + 1) / 2 - 20 = 87 for the design size.
    animation_->move(animation_->x(), (height() + 1) / 2 - 20);
    animation_->SetActive(true);
    timer_->start();
}

void TWaitMessBase::TimerTick()
{
    if (!animation_->Active()) animation_->SetActive(true);
    animation_->update();
}

// box counts from 1 and must not exceed BoxCount(): TfmWaitMess2 has one box, and its other four
// slots stay null.
void TWaitMessBase::SetStep(int box, const QString& caption, StepState state)
{
    if (putAway_) {
        putAway_ = false;
        show();
    }
    QCheckBox* b = Box(box);
    QPalette p = b->palette();
    switch (state) {
    case StepState::Running:
        b->setText(caption + kRunning);
        p.setColor(QPalette::WindowText, Qt::blue);
        b->setChecked(true);
        b->setFocus();
        break;
    // The tick is left alone, so a step that was Running before stays ticked when it is done.
    case StepState::Done:
        b->setText(caption + kDone);
        p.setColor(QPalette::WindowText, Qt::gray);
        break;
    case StepState::Pending:
        b->setText(caption);
        p.setColor(QPalette::WindowText, Qt::black);
        b->setChecked(false);
        break;
    }
    b->setPalette(p);
    // repaint() draws at once, where update() would wait for the event loop. The new state is
    // therefore visible even if the caller goes straight on to work that blocks the window thread.
    b->repaint();
}

TfmWaitMess::TfmWaitMess()
    : TWaitMessBase(5, {"送信用データ保存", "送信用データ圧縮", "送信用データ暗号化", "中継サーバーへデータ送信",
                        "経営テスボラ（クラウド）へデータ送信"})
{
    setObjectName(QStringLiteral("fmWaitMess"));
    setWindowTitle(QStringLiteral("データ通信"));
}

// The four empty captions merely fill the array; with one box the base constructor does not read
// them.
TfmWaitMess2::TfmWaitMess2() : TWaitMessBase(1, {"クラウドシェア認証チェック", "", "", "", ""})
{
    setObjectName(QStringLiteral("fmWaitMess2"));
    setWindowTitle(QStringLiteral("クラウドシェア認証チェック"));
}

// ---- comparison form ----

TfmHikakuMess2::TfmHikakuMess2(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("fmHikakuMess2"));
    setWindowTitle(QStringLiteral("確認"));
    QFont f = WindowsFont(QStringLiteral("ＭＳ ゴシック"), 9);
    f.setPixelSize(12);
    setFont(f);
    // Each new form starts from yes, which wipes the answer of the one before.
    HikakuAnswer = true;
    const int ppi = ScreenPpi(this);
    setFixedSize(ScaledToPpi(456, ppi), ScaledToPpi(190, ppi));
    static const char* const captions[] = {
        "", "中継サーバーに下記相違点のあるデータが存在します。", "このまま送信して上書きしてもいいですか？",
        "パスワードが違います。", "商号が違います。", "現在利用中の商号", "中継サーバーの商号", "会計期間が違います。",
        "現在利用中の会計期間", "中継サーバーの会計期間"};
    // Entry 0 stays unused so that the index equals the number in the label's name. Label3 comes
    // to y = 12 + 2 * 16 = 44.
    for (int i = 1; i <= 9; ++i) {
        auto* l = new QLabel(QString::fromUtf8(captions[i]), this);
        l->setObjectName(QStringLiteral("Label%1").arg(i));
        l->setGeometry(16, 12 + (i - 1) * 16, 424, 15);
        labels_[static_cast<std::size_t>(i)] = l;
    }
    for (int i : {5, 8}) labels_[static_cast<std::size_t>(i)]->setStyleSheet(QStringLiteral("color: #0000ff;"));
    for (int i : {6, 9}) labels_[static_cast<std::size_t>(i)]->setStyleSheet(QStringLiteral("color: #800000;"));
    button1_ = new QPushButton(QStringLiteral("はい"), this);
    button1_->setObjectName(QStringLiteral("Button1"));
    button2_ = new QPushButton(QStringLiteral("いいえ"), this);
    button2_->setObjectName(QStringLiteral("Button2"));
    button1_->setGeometry(width() / 2 - 100, height() - 36, 90, 26);
    button2_->setGeometry(width() / 2 + 10, height() - 36, 90, 26);
    button1_->setDefault(true);
    button1_->setAutoDefault(true);
    button2_->setAutoDefault(true);
    // The answer is stored before done(), because done() ends a modal run and the caller may read
    // HikakuAnswer right after it.
    connect(button1_, &QPushButton::clicked, this, [this] {
        HikakuAnswer = true;
        done(QDialog::Accepted);
    });
    connect(button2_, &QPushButton::clicked, this, [this] {
        HikakuAnswer = false;
        done(QDialog::Rejected);
    });
}

void TfmHikakuMess2::ApplyLayout(const tusin::HikakuLayout& layout)
{
    // The first two lines keep their places; the difference lines follow
    // from the place of Label3 without gaps.
    const int top = labels_[3]->y();
    // Relies on the labels still standing where the constructor put them: 60 - 44 = 16.
    const int step = labels_[4]->y() - labels_[3]->y();
    int y = top;
    for (int i = 1; i <= 9; ++i) {
        QLabel* l = labels_[static_cast<std::size_t>(i)];
        l->setText(QString::fromStdString(layout.Text[static_cast<std::size_t>(i)]));
        l->setVisible(layout.Visible[static_cast<std::size_t>(i)]);
        // With only Label4, Label5 and Label6 shown of the lines from 3 on, they go to 44, 60 and
        // 76. A hidden label neither moves nor takes up a line.
        if (i >= 3 && layout.Visible[static_cast<std::size_t>(i)]) {
            l->move(l->x(), y);
            y += step;
        }
    }
    button1_->setText(QString::fromStdString(layout.YesCaption));
    button2_->setVisible(layout.ShowNo);
    // A single button is centred: (456 - 90) / 2 = 183 at 96 dpi.
    if (!layout.ShowNo) button1_->move((width() - button1_->width()) / 2, button1_->y());
}

// ---- password confirmation ----

namespace {
// Serves as the box's caption and as the mark of the delete mode in btnOKClick, so both must use
// this one text.
const char* const kDeleteCheck = "削除処理を実行します";
}

bool PasswordKeyAccepted(int key, const QString& text, Qt::KeyboardModifiers modifiers)
{
    // Tested before the text, since Enter and Backspace carry control characters that the checks
    // below would refuse. Keys without text, such as the arrows, are refused here and need the
    // filter's own exception.
    if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Backspace) return true;
    if ((modifiers & Qt::ControlModifier) && (key == Qt::Key_C || key == Qt::Key_V)) return true;
    if (text.size() != 1) return false;
    const QChar c = text.at(0);
    return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}

TfmTusinSettiPas::TfmTusinSettiPas(QWidget* owner) : TBSDI(owner)
{
    setObjectName(QStringLiteral("fmTusinSettiPas"));
    setWindowTitle(QStringLiteral("削除"));
    setFixedSize(452, 242);
    checkBox1_ = new QCheckBox(QString::fromUtf8(kDeleteCheck), this);
    checkBox1_->setObjectName(QStringLiteral("CheckBox1"));
    checkBox1_->setGeometry(40, 20, 300, 22);
    auto* label16 = new QLabel(QStringLiteral("パスワード:"), this);
    label16->setGeometry(40, 60, 80, 22);
    password_ = new QLineEdit(this);
    password_->setObjectName(QStringLiteral("txtConPasswd"));
    password_->setGeometry(124, 60, 90, 22);
    SetSjisMaxLength(password_, 6);
    password_->setAttribute(Qt::WA_InputMethodEnabled, false);
    password_->installEventFilter(this);
    auto* label3 = new QLabel(QStringLiteral("（英数半角６桁以内）"), this);
    label3->setGeometry(224, 60, 180, 22);
    auto* label1 = new QLabel(QStringLiteral("例： ABC123"), this);
    label1->setGeometry(124, 86, 180, 22);
    // Out of sight, this label carries the expected password; btnOKClick compares the edit with
    // its text.
    label2_ = new QLabel(this);
    label2_->setObjectName(QStringLiteral("Label2"));
    label2_->hide();
    hint_ = new QPlainTextEdit(this);
    hint_->setObjectName(QStringLiteral("HintArea"));
    hint_->setReadOnly(true);
    hint_->setFocusPolicy(Qt::NoFocus);
    hint_->setGeometry(8, 120, 436, 60);
    hint_->setPlainText(QStringLiteral("「削除処理を実行します」 にチェックをして、パスワードを入力します。"));
    ok_ = new TxPlButton(this);
    ok_->setObjectName(QStringLiteral("btnOK"));
    ok_->CaptionA().SetCaption(QStringLiteral("ＯＫ"));
    ok_->SetModalResult(platform::mrOk);
    ok_->setGeometry(250, 196, 90, 32);
    connect(ok_, &TxPlButton::clicked, this, [this] { btnOKClick(); });
    esc_ = new TxPlButton(this);
    esc_->setObjectName(QStringLiteral("ESC"));
    esc_->CaptionA().SetCaption(QStringLiteral("ESC:ｷｬﾝｾﾙ"));
    esc_->SetModalResult(platform::mrCancel);
    esc_->setGeometry(350, 196, 90, 32);
    FHintMemo = hint_;
    FCloseButton = ok_;
    FInitOK = true;
}

void TfmTusinSettiPas::SetReleaseMode()
{
    setWindowTitle(QStringLiteral("解除"));
    checkBox1_->setText(QStringLiteral("解除処理を実行します"));
    hint_->setPlainText(QStringLiteral("「解除処理を実行します」をチェックして、パスワードを入力します。"));
}

// The tick comes first: without it the password is not looked at. Each refusal sets the result
// back to 0 and returns the focus to the edit, while a matching password leaves the result
// untouched.
void TfmTusinSettiPas::btnOKClick()
{
    if (checkBox1_->isChecked()) {
        if (password_->text() != label2_->text()) {
            platform::MessageDlg("パスワードが違います。", platform::MsgType::Information, platform::mbYes);
            setResult(0);
            password_->setFocus();
        }
        return;
    }
    // SetReleaseMode keeps no flag, so the mode is read back from the check box's caption.
    const bool deleteMode = checkBox1_->text() == QString::fromUtf8(kDeleteCheck);
    platform::MessageDlg(deleteMode ? "「削除処理を実行します」をチェックしてください。"
                                    : "「解除処理を実行します」をチェックしてください。",
                         platform::MsgType::Information, platform::mbOK);
    setResult(0);
    password_->setFocus();
}

bool TfmTusinSettiPas::txtConPasswdExit()
{
    const std::string text = password_->text().toStdString();
    if (text == DeleteSpaces(text)) return true;
    platform::MessageDlg("パスワードはスペース（空白）なしの英数６桁以内で入力して下さい。",
                         platform::MsgType::Information, platform::mbOK);
    password_->setFocus();
    return false;
}

bool TfmTusinSettiPas::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == password_) {
        if (e->type() == QEvent::KeyPress) {
            auto* k = static_cast<QKeyEvent*>(e);
            // PasswordKeyAccepted turns these keys down, yet the user needs them to move about, to
            // delete and to leave the form.
            const bool navigation = k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab ||
                                    k->key() == Qt::Key_Escape || k->key() == Qt::Key_Left ||
                                    k->key() == Qt::Key_Right || k->key() == Qt::Key_Delete;
            if (!navigation && !PasswordKeyAccepted(k->key(), k->text(), k->modifiers())) return true;
        } else if (e->type() == QEvent::FocusOut) {
            auto* f = static_cast<QFocusEvent*>(e);
            // Switching to another window or opening a popup is no leaving of the edit. The check
            // is queued with a zero timer so that the focus change is finished before a message
            // box opens, and it lapses if the form is destroyed first.
            if (f->reason() != Qt::ActiveWindowFocusReason && f->reason() != Qt::PopupFocusReason && isVisible())
                QTimer::singleShot(0, this, [this] { txtConPasswdExit(); });
        }
    }
    return TBSDI::eventFilter(watched, e);
}
