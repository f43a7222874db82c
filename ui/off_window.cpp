#include "ui/off_window.h"

#include "db/common/message_dialogs.h"
#include "db/input_dialog.h"
#include "platform/dialogs.h"
#include "platform/thread.h"

#include <QCoreApplication>
#include <QEvent>
#include <QThread>
#include <QWidget>

#include <chrono>
#include <exception>
#include <memory>
#include <thread>

namespace offwindow {
namespace {

class OffWindowWorker : public platform::Thread {
public:
    explicit OffWindowWorker(const std::function<void()>& work) : work_(work) {}
    ~OffWindowWorker() override { WaitFor(); }
    std::exception_ptr error;

protected:
    void Execute() override
    {
        try {
            work_();
        } catch (...) {
            error = std::current_exception();
        }
    }

private:
    const std::function<void()>& work_;
};

// Message boxes and input dialogs asked for by the worker are shown by the
// window thread (Synchronize); on the window thread they are shown at once.
class SynchronizedDialogs : public platform::IDialogHost {
public:
    explicit SynchronizedDialogs(std::shared_ptr<platform::IDialogHost> host) : host_(std::move(host)) {}
    int MessageDlg(const std::string& text, platform::MsgType type, unsigned buttons, const std::string& caption) override
    {
        int r = 0;
        platform::Synchronize([&] { r = host_->MessageDlg(text, type, buttons, caption); });
        return r;
    }
    std::shared_ptr<platform::IDialogHost> host_;
};

class SynchronizedBoxes : public IMessageBoxHost {
public:
    explicit SynchronizedBoxes(std::shared_ptr<IMessageBoxHost> host) : host_(std::move(host)) {}
    int ShowMessageBox2(TMessage2InfoRec& info) override
    {
        int r = 0;
        platform::Synchronize([&] { r = host_->ShowMessageBox2(info); });
        return r;
    }
    int ShowMessageBox(TMessageInfoRec& info) override
    {
        int r = 0;
        platform::Synchronize([&] { r = host_->ShowMessageBox(info); });
        return r;
    }
    std::shared_ptr<IMessageBoxHost> host_;
};

class SynchronizedInput : public IInputDlgHost {
public:
    explicit SynchronizedInput(std::shared_ptr<IInputDlgHost> host) : host_(std::move(host)) {}
    int ShowInputDlg(TInputDlgBox& dlg) override
    {
        if (!host_) return dlg.ModalResult = 2;   // as without a host
        int r = 0;
        platform::Synchronize([&] { r = host_->ShowInputDlg(dlg); });
        return r;
    }
    std::shared_ptr<IInputDlgHost> host_;
};

// The message and input hosts of the program routed to the window thread
// while the worker runs; the hosts as they were come back at the end of the scope.
class SynchronizedHosts {
public:
    SynchronizedHosts()
        : dialogs_(std::make_shared<SynchronizedDialogs>(platform::SetDialogHost(nullptr))),
          boxes_(std::make_shared<SynchronizedBoxes>(SetMessageBoxHost(nullptr))),
          input_(std::make_shared<SynchronizedInput>(SetInputDlgHost(nullptr)))
    {
        platform::SetDialogHost(dialogs_);
        SetMessageBoxHost(boxes_);
        SetInputDlgHost(input_);
    }
    ~SynchronizedHosts()
    {
        platform::SetDialogHost(dialogs_->host_);
        SetMessageBoxHost(boxes_->host_);
        SetInputDlgHost(input_->host_);
    }
    SynchronizedHosts(const SynchronizedHosts&) = delete;
    SynchronizedHosts& operator=(const SynchronizedHosts&) = delete;

private:
    std::shared_ptr<SynchronizedDialogs> dialogs_;
    std::shared_ptr<SynchronizedBoxes> boxes_;
    std::shared_ptr<SynchronizedInput> input_;
};

// Holds back what would let the user act while the work runs: a close
// request of the window system is refused (input events stay queued by the loop).
class CloseHold : public QObject {
public:
    CloseHold() { QCoreApplication::instance()->installEventFilter(this); }
    ~CloseHold() override { QCoreApplication::instance()->removeEventFilter(this); }
    CloseHold(const CloseHold&) = delete;
    CloseHold& operator=(const CloseHold&) = delete;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Close && event->spontaneous() && watched->isWidgetType() &&
            static_cast<QWidget*>(watched)->isWindow()) {
            event->ignore();
            return true;
        }
        return false;
    }
};

bool OnWindowThread()
{
    QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

int gHeld = 0;   // waits running on the window thread

// Handles the window thread's events (no input) until done() holds.
void KeepWindowUntil(const std::function<bool()>& done)
{
    CloseHold hold;
    ++gHeld;
    struct Release {
        ~Release() { --gHeld; }
    } release;
    while (!done()) {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 10);
        platform::CheckSynchronize();
        if (!done()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

}  // namespace

void RunOffWindow(const std::function<void()>& work)
{
    if (!OnWindowThread()) {
        work();
        return;
    }
    SynchronizedHosts hosts;
    OffWindowWorker worker(work);
    worker.Resume();
    KeepWindowUntil([&worker] { return worker.Finished(); });
    worker.WaitFor();
    if (worker.error) std::rethrow_exception(worker.error);
}

bool WindowHeld() { return gHeld > 0; }

void PauseKeepingWindow(double seconds)
{
    if (seconds <= 0) return;
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    if (!OnWindowThread()) {
        std::this_thread::sleep_until(until);
        return;
    }
    KeepWindowUntil([until] { return std::chrono::steady_clock::now() >= until; });
}

}  // namespace offwindow
