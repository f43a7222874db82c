// A window that opens while work runs off the window thread, or right after
// it, is on the screen with its text once it is shown: soon after its show
// event the screen's pixels of the window (offscreen: its backing store) are
// those of its own rendering. A lost first paint never comes without an
// expose, so the limit is wide (a loaded machine takes its time for the first
// window of a kind, which is no fault). Run offscreen and, where Xvfb is there,
// under xcb (tests/ui/CMakeLists.txt).
#include "db/common/message_dialogs.h"
#include "db/input_dialog.h"
#include "platform/dialogs.h"
#include "ui/dialog_host.h"
#include "ui/input_dlg_box.h"
#include "ui/message_box.h"
#include "ui/off_window.h"
#include "ui/progress_dialog.h"
#include "ui/wait_form.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QImage>
#include <QPixmap>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <map>
#include <thread>

namespace {

constexpr qint64 kPaintLimitMs = 3000;

// The share of pixels two pictures have in common (0 when their sizes differ).
double SameShare(const QImage& a, const QImage& b)
{
    if (a.size() != b.size() || a.isNull()) return 0;
    const QImage x = a.convertToFormat(QImage::Format_RGB32), y = b.convertToFormat(QImage::Format_RGB32);
    qint64 same = 0;
    for (int r = 0; r < x.height(); ++r) {
        const auto* p = reinterpret_cast<const QRgb*>(x.constScanLine(r));
        const auto* q = reinterpret_cast<const QRgb*>(y.constScanLine(r));
        for (int c = 0; c < x.width(); ++c) same += (p[c] & 0xFFFFFF) == (q[c] & 0xFFFFFF);
    }
    return static_cast<double>(same) / (static_cast<double>(x.width()) * x.height());
}

// Notes, for each window shown meanwhile (by title), the milliseconds from its
// show event until the screen shows what the window draws; -1 when that did not
// come within a second. A dialog is closed once it is seen (or the second is
// over), so that the code that opened it goes on.
class FirstPaintWatch : public QObject {
public:
    FirstPaintWatch()
    {
        qApp->installEventFilter(this);
        poll_.setInterval(5);
        connect(&poll_, &QTimer::timeout, this, [this] { Poll(); });
        poll_.start();
    }
    ~FirstPaintWatch() override { qApp->removeEventFilter(this); }
    std::map<QString, qint64> seen;

protected:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        auto* w = qobject_cast<QWidget*>(o);
        if (e->type() == QEvent::Show && w && w->isWindow() && w != owner && !watched_.contains(w)) {
            watched_.insert(w, Watched{QPointer<QWidget>(w), {}});
            watched_[w].clock.start();
        }
        return false;
    }

public:
    QWidget* owner = nullptr;

private:
    struct Watched {
        QPointer<QWidget> window;
        QElapsedTimer clock;
    };
    void Poll()
    {
        for (auto it = watched_.begin(); it != watched_.end();) {
            QWidget* w = it->window;
            if (!w || !w->isVisible()) {
                it = watched_.erase(it);
                continue;
            }
            const qint64 ms = it->clock.elapsed();
            const QImage shown = w->screen()->grabWindow(w->winId()).toImage();
            const bool painted = SameShare(shown, w->grab().toImage()) >= 0.98;
            if (painted || ms > kPaintLimitMs) {
                seen[w->windowTitle()] = painted ? ms : -1;
                it = watched_.erase(it);
                if (auto* d = qobject_cast<QDialog*>(w); d && d->isModal()) d->done(2);
                continue;
            }
            ++it;
        }
    }
    QTimer poll_;
    QHash<QWidget*, Watched> watched_;
};

void Sleep(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

TMessageInfoRec StateBoxInfo(const std::string& caption)
{
    TMessageInfoRec box;
    InitMessageInfo(box);
    box.Kind = 1;
    box.Caption = caption;
    box.MainColor = clRed;
    box.MainText = "このデータは使用中のため処理が行えません。";
    box.Lines = {"【データフォルダ】", "　/data/0001", "", "【オペレータ】", "　10"};
    return box;
}

TMessage2InfoRec Box2Info(const std::string& caption)
{
    TMessage2InfoRec m;
    InitMessage2Info(2, m);
    m.Caption = caption;
    m.Lines[0].Text = "データを確認して下さい。";
    return m;
}

class OffWindowPaint : public ::testing::Test {
protected:
    void SetUp() override
    {
        dialogs_ = platform::SetDialogHost(std::make_shared<QtDialogHost>());
        boxes_ = SetMessageBoxHost(std::make_shared<QtMessageBoxHost>());
        input_ = SetInputDlgHost(std::make_shared<QtInputDlgHost>());
        owner_.setWindowTitle(QStringLiteral("owner"));
        owner_.resize(800, 600);
        owner_.show();
        owner_.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner_));
        watch_.owner = &owner_;
    }
    void TearDown() override
    {
        platform::SetDialogHost(dialogs_);
        SetMessageBoxHost(boxes_);
        SetInputDlgHost(input_);
    }
    void ExpectPaintedInTime(const std::vector<QString>& titles)
    {
        for (const QString& t : titles) {
            ASSERT_TRUE(watch_.seen.count(t)) << t.toStdString() << " was not shown";
            const qint64 ms = watch_.seen[t];
            EXPECT_GE(ms, 0) << t.toStdString() << ": its text was not on the screen within " << kPaintLimitMs << " ms";
        }
    }
    QWidget owner_;
    FirstPaintWatch watch_;

private:
    std::shared_ptr<platform::IDialogHost> dialogs_;
    std::shared_ptr<IMessageBoxHost> boxes_;
    std::shared_ptr<IInputDlgHost> input_;
};

// Asked for by the work (shown by the window thread while the work waits).
TEST_F(OffWindowPaint, BoxesAskedForByTheWork)
{
    offwindow::RunOffWindow([] {
        Sleep(20);
        TMessageInfoRec state = StateBoxInfo("内側の状態");
        ShowMessageBox(state);
        TMessage2InfoRec m = Box2Info("内側の確認");
        ShowMessageBox2(m);
        platform::MessageDlg("中間ファイルが作成されました。\r", platform::MsgType::Information, platform::mbOK, "内側の情報");
    });
    ExpectPaintedInTime({"内側の状態", "内側の確認", "内側の情報"});
}

// Opened on the window thread right after the work has ended, each after a
// step of its own; the wait form opens right after the step before it.
TEST_F(OffWindowPaint, WindowsOpenedRightAfterTheWork)
{
    const std::vector<std::function<void()>> opens = {
        [] {
            TMessageInfoRec state = StateBoxInfo("選択データの状態");
            ShowMessageBox(state);
        },
        [] {
            TMessage2InfoRec m = Box2Info("確認");
            ShowMessageBox2(m);
        },
        [] { platform::MessageDlg("中間ファイルが作成されました。\r", platform::MsgType::Information, platform::mbOK); },
        [] {
            TInputDlgBox d;
            d.DlgCaption = "パスワードの入力";
            d.DlgMessage = "パスワードを入力して下さい。";
            d.ApplySettings(1);
            d.ShowModal();
        },
        [this] { RunUnderWaitForm(&owner_, "待機", "処理中です…", [] { Sleep(300); }); },
    };
    for (const auto& open : opens) {
        offwindow::RunOffWindow([] { Sleep(20); });
        open();
    }
    ExpectPaintedInTime({"選択データの状態", "確認", "情報", "パスワードの入力", "待機"});
}

}  // namespace
