/*
 * Hands calls from worker threads to the main thread through one locked queue, and runs the worker
 * bodies. Synchronize queues a call and sleeps on a condition variable until CheckSynchronize,
 * polled by the main thread, has run it and set its done flag. WaitFor polls in the same way, so
 * the main thread can wait for a worker whose body is itself waiting in Synchronize.
 */
#include "platform/thread.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>

namespace platform {
namespace {

struct Handed {
    std::function<void()> fn;
    bool done = false;
    std::exception_ptr error;
};

struct Queue {
    std::mutex mutex;
    std::condition_variable doneCv;
    std::deque<std::shared_ptr<Handed>> pending;
};

Queue& TheQueue()
{
    static Queue q;
    return q;
}

std::thread::id& MainId()
{
    static std::thread::id id = std::this_thread::get_id();
    return id;
}

// Taken during static initialisation, on the thread that starts the program.
[[maybe_unused]] const std::thread::id gMainAtStart = MainId();

thread_local bool tRunningHanded = false;

}  // namespace

bool IsMainThread() { return std::this_thread::get_id() == MainId(); }

void SetMainThread() { MainId() = std::this_thread::get_id(); }

void Synchronize(const std::function<void()>& fn)
{
    if (IsMainThread()) {
        fn();
        return;
    }
    auto h = std::make_shared<Handed>();
    h->fn = fn;
    Queue& q = TheQueue();
    std::unique_lock<std::mutex> lock(q.mutex);
    q.pending.push_back(h);
    // The wait releases the mutex, so the main thread can take the entry; testing done ignores
    // wake-ups meant for other waiting workers.
    q.doneCv.wait(lock, [&] { return h->done; });
    if (h->error) std::rethrow_exception(h->error);
}

bool CheckSynchronize()
{
    if (!IsMainThread() || tRunningHanded) return false;
    Queue& q = TheQueue();
    bool ran = false;
    for (;;) {
        std::shared_ptr<Handed> h;
        {
            std::lock_guard<std::mutex> lock(q.mutex);
            if (q.pending.empty()) break;
            h = q.pending.front();
            q.pending.pop_front();
        }
        // The call runs without the mutex, so workers can queue more meanwhile; the flag makes a
        // nested CheckSynchronize return false instead of starting the next call inside this one.
        tRunningHanded = true;
        try {
            h->fn();
        } catch (...) {
            h->error = std::current_exception();
        }
        tRunningHanded = false;
        ran = true;
        {
            std::lock_guard<std::mutex> lock(q.mutex);
            h->done = true;
        }
        q.doneCv.notify_all();
    }
    return ran;
}

bool RunningHandedCall() { return IsMainThread() && tRunningHanded; }

Thread::~Thread() { WaitFor(); }

void Thread::Resume()
{
    if (started_.exchange(true)) return;
    thread_ = std::thread([this] {
        try {
            Execute();
        } catch (...) {
        }
        finished_ = true;
    });
}

void Thread::WaitFor()
{
    if (!thread_.joinable()) return;
    // A body that waited for itself would never end.
    if (thread_.get_id() == std::this_thread::get_id()) return;
    while (!finished_) {
        if (!CheckSynchronize()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    thread_.join();
}

}  // namespace platform
