/*
 * Runs work on a worker thread while the window thread goes on handling its events, user input
 * left out, until the work ends. RunOffWindow and PauseKeepingWindow share the loop in
 * KeepWindowUntil, which refuses close requests and counts itself in gHeld for WindowHeld. Off the
 * window thread neither enters that loop: the work runs directly, the pause is a plain sleep.
 */
#include "comm/off_window.h"

#include "platform/thread.h"

#include <QCoreApplication>
#include <QEvent>
#include <QThread>
#include <QWidget>

#include <chrono>
#include <exception>
#include <thread>

namespace tusinwork {
namespace {

class ExchangeWorker : public platform::Thread {
public:
    // Keeps only a reference, so the function must outlive the worker.
    explicit ExchangeWorker(const std::function<void()>& work) : work_(work) {}
    ~ExchangeWorker() override { WaitFor(); }
    std::exception_ptr error;

protected:
    void Execute() override
    {
        try {
            work_();
        } catch (...) {
            // An exception must not leave the thread; it is kept until RunOffWindow raises it
            // again on the caller's thread.
            error = std::current_exception();
        }
    }

private:
    const std::function<void()>& work_;
};

// Holds back what would let the user act while an exchange runs: a close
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
        // Only close events from the window system are spontaneous; a close made by the program
        // itself passes.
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
    // Lowers the count also when done() or an event handler throws.
    struct Release {
        ~Release() { --gHeld; }
    } release;
    while (!done()) {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 10);
        platform::CheckSynchronize();
        // Asked again so that finished work is not delayed by another sleep; the sleep keeps the
        // loop from spinning when no events are waiting.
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
    ExchangeWorker worker(work);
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

}  // namespace tusinwork
