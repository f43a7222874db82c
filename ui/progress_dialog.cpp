/*
 * Shows a small window with a drawn animation, a label and an optional cancel button over a parent
 * window. Execute builds and fills it, then takes one of two ways. With OnShow set, the job runs
 * inside the window's modal loop and the window is gone when Execute returns. Otherwise the window
 * is shown over a disabled parent, Execute returns to the caller, and CloseDialog takes the window
 * down later. Caption, label text and animation choice are kept in the dialog object, so they can
 * be set before a window exists.
 */
#include "ui/progress_dialog.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QThread>
#include <QTimer>
#include <QWindow>
#include <chrono>
#include <cmath>
#include <thread>

// ---- animation ----

TxProgressAnimation::TxProgressAnimation(QWidget* parent) : QWidget(parent), timer_(new QTimer(this))
{
    timer_->setInterval(90);
    // Eight frames of 90 ms make one turn in 720 ms.
    connect(timer_, &QTimer::timeout, this, [this] {
        frame_ = (frame_ + 1) % 8;
        update();
    });
}

void TxProgressAnimation::SetActive(bool on)
{
    active_ = on;
    if (on) timer_->start();
    else timer_->stop();
    update();
}

void TxProgressAnimation::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF c(width() / 2.0, height() / 2.0);
    const double radius = std::min(width(), height()) / 2.0 - 4;
    for (int i = 0; i < 8; ++i) {
        // Dot 0 sits at the top, since -pi/2 points up when y grows downwards.
        const double a = i * M_PI / 4 - M_PI / 2;
        // Steps since the bright head stood on this dot. Adding 8 keeps the remainder from going
        // negative: frame 2 and dot 7 give age 3 and alpha 255 - 84 = 171; the oldest dot still
        // has 59.
        const int age = (frame_ - i + 8) % 8;
        QColor col(0, 84, 166);
        col.setAlpha(active_ ? 255 - age * 28 : 90);
        p.setPen(Qt::NoPen);
        p.setBrush(col);
        p.drawEllipse(QPointF(c.x() + radius * std::cos(a), c.y() + radius * std::sin(a)), 3.2, 3.2);
    }
}

// ---- window ----

TxProgressForm::TxProgressForm(QWidget* parent) : QDialog(parent)
{
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFixedSize(380, 100);
    animation_ = new TxProgressAnimation(this);
    animation_->setGeometry(20, 16, 32, 32);
    label_ = new QLabel(this);
    label_->setTextFormat(Qt::PlainText);
    label_->resize(300, label_->fontMetrics().boundingRect(QStringLiteral("Wq")).height());
}

void TxProgressForm::AddCancelButton()
{
    if (cancel_) return;
    cancel_ = new QPushButton(QStringLiteral("キャンセル"), this);
    cancel_->setGeometry(152, 67, 76, 23);
    // An auto-default button would be pressed by Enter in a QDialog.
    cancel_->setAutoDefault(false);
}

void TxProgressForm::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    if (onShown) onShown();
}

void TxProgressForm::closeEvent(QCloseEvent* e)
{
    // No close box: only the dialog object closes the window.
    e->ignore();
}

void TxProgressForm::reject()
{
    // Escape reaches a dialog through reject. It counts as a click on Cancel and leaves the window
    // open; without a usable button it does nothing.
    if (cancel_ && cancel_->isVisible() && cancel_->isEnabled()) cancel_->click();
}

void TxProgressForm::done(int r)
{
    // The base call hides the window and ends exec; the form itself still exists when onClosed
    // runs.
    QDialog::done(r);
    if (onClosed) onClosed();
}

// ---- dialog ----

TxAnimeProgressDialog::TxAnimeProgressDialog(QObject* owner) : QObject(owner) {}

TxAnimeProgressDialog::~TxAnimeProgressDialog()
{
    // The parent must not stay disabled if the object is destroyed while the window shows.
    EnableParent();
    delete window_.data();
}

void TxAnimeProgressDialog::WaitMs(int ms)
{
    const auto start = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - start < std::chrono::milliseconds(ms))
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void TxAnimeProgressDialog::SetCaption(const QString& c)
{
    caption_ = c;
    if (window_) window_->setWindowTitle(c);
}

void TxAnimeProgressDialog::SetInfoLabel(const QString& s)
{
    info_ = s;
    if (!window_) return;
    window_->Label()->setText(s);
    // repaint draws at once, so the new text appears even while the caller keeps the event loop
    // from running.
    window_->repaint();
    WaitMs(1);
}

void TxAnimeProgressDialog::SetLabelPosition(TxLabelPosition p)
{
    labelPosition_ = p;
    if (window_) ArrangeControls();
}

bool TxAnimeProgressDialog::HasAnimation() const { return commonAvi_ != aviNone || !aviFile_.isEmpty(); }

void TxAnimeProgressDialog::SetCommonAVI(TCommonAVI a)
{
    commonAvi_ = a;
    if (window_) {
        window_->Animation()->setVisible(HasAnimation());
        if (!HasAnimation()) window_->Animation()->SetActive(false);
    }
}

void TxAnimeProgressDialog::SetAviFile(const QString& f)
{
    aviFile_ = f;
    if (!window_) return;
    // A path is checked only once there is a window; until then it is kept as given, and Execute
    // passes it through here again.
    if (!aviFile_.isEmpty() && !QFile::exists(aviFile_)) aviFile_.clear();
    window_->Animation()->setVisible(HasAnimation());
    if (!HasAnimation()) window_->Animation()->SetActive(false);
}

bool TxAnimeProgressDialog::AnimeActive() const { return window_ && window_->Animation()->Active(); }

void TxAnimeProgressDialog::SetAnimeActive(bool on)
{
    if (window_) window_->Animation()->SetActive(on && HasAnimation());
}

void TxAnimeProgressDialog::PlayAnimation(bool active)
{
    if (!window_) return;
    if (HasAnimation()) window_->Animation()->SetActive(active);
    window_->update();
}

void TxAnimeProgressDialog::ArrangeControls()
{
    TxProgressForm* w = window_;
    w->Animation()->move(20, 16);
    w->Label()->move(labelPosition_ == xlpRight ? QPoint(60, 24) : QPoint(20, 52));
    // Without a button the contents move to the middle: at height 100 the animation's top is 30
    // and the label's is 42 on the right or 70 below.
    if (!w->CancelButton()) {
        const int half = w->height() / 2;
        w->Animation()->move(20, half - 20);
        w->Label()->move(w->Label()->x(), labelPosition_ == xlpRight ? half - 8 : half + 20);
    }
    w->update();
}

void TxAnimeProgressDialog::CenterOnParent(QWidget* wnd)
{
    const QRect r = parentHandle_ ? parentHandle_->frameGeometry() : QRect();
    if (r.width() == 0 && r.height() == 0) {
        wnd->setWindowFlag(Qt::WindowStaysOnTopHint, true);
        if (const QScreen* s = QGuiApplication::primaryScreen()) {
            const QRect a = s->availableGeometry();
            wnd->move(a.x() + (a.width() - wnd->width()) / 2, a.y() + (a.height() - wnd->height()) / 2);
        }
        return;
    }
    wnd->move(r.x() + (r.width() - wnd->width()) / 2, r.y() + (r.height() - wnd->height()) / 2);
}

void TxAnimeProgressDialog::DisableParent()
{
    // Focus must be read before the window is disabled, and a repeated call must not replace the
    // remembered control. parentHandle_ must not be null here.
    if (!disabled_) focused_ = parentHandle_->focusWidget();
    parentHandle_->setEnabled(false);
    disabled_ = parentHandle_;
}

void TxAnimeProgressDialog::EnableParent()
{
    // A second call finds both pointers null and changes nothing, so CloseDialog and the
    // destructor may both come here.
    if (disabled_) disabled_->setEnabled(true);
    disabled_ = nullptr;
    // Disabling the window took the focus from its control; without it the
    // window would give it to its first control when it is active again.
    if (focused_ && focused_->isEnabled() && focused_->isVisible()) focused_->setFocus(Qt::OtherFocusReason);
    focused_ = nullptr;
}

void TxAnimeProgressDialog::Execute(QWidget* parentForm)
{
    parentForm_ = parentForm;
    // With a null parentForm the earlier parentHandle_ stays in use.
    if (parentForm) parentHandle_ = parentForm->window();
    if (!window_) window_ = new TxProgressForm(nullptr);
    TxProgressForm* w = window_;
    if (parentHandle_) {
        // Owned by the parent's window without being its child, so that
        // disabling the parent leaves the progress window usable.
        w->winId();
        // The form's windowHandle() is null until winId above has created the native window.
        if (parentHandle_->windowHandle()) w->windowHandle()->setTransientParent(parentHandle_->windowHandle());
        w->setFont(parentForm ? parentForm->font() : parentHandle_->font());
        w->Label()->resize(300, w->Label()->fontMetrics().boundingRect(QStringLiteral("Wq")).height());
    }
    w->setWindowTitle(caption_);
    w->onClosed = [this] {
        if (OnClose) OnClose();
    };
    // These setters run again with their own stored values to bring a new window up to date.
    SetCommonAVI(commonAvi_);
    SetAviFile(aviFile_);
    w->Label()->setText(info_);
    Cancelled = false;
    // A window left from an earlier Execute may still have its button disabled by a click.
    if (w->CancelButton()) w->CancelButton()->setEnabled(true);
    // The click is connected only when the button is created, so a reused window does not get a
    // second connection.
    if (cancelBtnShow_ && !w->CancelButton()) {
        w->AddCancelButton();
        connect(w->CancelButton(), &QPushButton::clicked, this, [this, w] {
            Cancelled = true;
            w->CancelButton()->setEnabled(false);   // taken: the work stops at its next step
        });
    }
    // Must follow the button's creation, because the layout depends on whether there is one.
    ArrangeControls();
    Showing = true;
    PlayAnimation(true);

    if (OnShow) {
        jobException_ = nullptr;
        // The job is queued rather than called inside showEvent, so it starts from the event loop
        // once the window has been shown.
        w->onShown = [this, w] {
            QMetaObject::invokeMethod(
                w,
                [this, w] {
                    // Nothing may leave through the event loop: the exception
                    // is kept and raised again once the window is gone.
                    try {
                        OnShow(w);
                    } catch (...) {
                        jobException_ = std::current_exception();
                    }
                    // Reached after success and after an exception alike; without it exec would
                    // not return.
                    w->done(1);
                },
                Qt::QueuedConnection);
        };
        if (parentHandle_) CenterOnParent(w);
        // exec makes the window modal, which keeps input from the parent without DisableParent.
        w->exec();
        w->onShown = nullptr;
        delete window_.data();
        QApplication::processEvents();
        WaitMs(50);
        if (jobException_) {
            // The member is emptied before the throw, so the dialog object does not hold on to the
            // exception.
            std::exception_ptr e = jobException_;
            jobException_ = nullptr;
            std::rethrow_exception(e);
        }
        return;
    }
    if (parentHandle_) {
        CenterOnParent(w);
        DisableParent();
        w->show();
    } else {
        // Changing a window flag hides a widget in Qt, so this comes before show.
        w->setWindowFlag(Qt::WindowStaysOnTopHint, true);
        w->show();
    }
    QApplication::processEvents();
    WaitMs(50);
}

void TxAnimeProgressDialog::CloseDialog()
{
    // What the window system held back while work ran off the window thread
    // (clicks, keys, a close request) arrives while the wait still shows over
    // its disabled parent, and goes unanswered as it would have during the wait.
    if (window_ && window_->isVisible() && QThread::currentThread() == qApp->thread()) QApplication::processEvents();
    // Has to be read while the window still exists; it decides below whether the parent is
    // activated.
    const bool wasActive = window_ && window_->isActiveWindow();
    // The parent is enabled before the progress window is deleted, since a disabled window cannot
    // take the focus that EnableParent gives back.
    if (parentHandle_) parentHandle_->setEnabled(true);
    EnableParent();
    Showing = false;
    delete window_.data();
    // The window the wait was over takes the keys again (no window manager
    // may be there to do it).
    if (parentHandle_ && parentHandle_->isVisible() && (wasActive || !QApplication::activeWindow()))
        parentHandle_->activateWindow();
}
