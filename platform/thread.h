#pragma once
// Worker threads whose work runs on the main (user-interface) thread: a
// worker hands a call to the main thread with Synchronize and waits until it
// has run; the main thread runs the handed calls in CheckSynchronize, which
// the waiting loops of the program call (WaitWithMessages). A worker thus
// never touches program state itself, and the main thread stays in its own
// loop while the work goes on.
#include <atomic>
#include <functional>
#include <thread>

namespace platform {

// True on the thread that started the program (the one that ran the static
// initialisers) or the one that last called SetMainThread.
bool IsMainThread();
void SetMainThread();

// Runs fn on the main thread and waits for it; on the main thread it runs at
// once. An exception of fn reaches the caller.
void Synchronize(const std::function<void()>& fn);
// Main thread: runs the calls handed over so far; True when one ran. A call
// made while a handed call is running (a nested wait) runs nothing.
bool CheckSynchronize();
// True on the main thread while it runs a call a worker handed over.
bool RunningHandedCall();

// A thread whose body is Execute. It starts with Resume, once. Terminated is
// the flag that Terminate sets; the body may set it itself when it is done.
class Thread {
public:
    Thread() = default;
    // Waits for the body (see WaitFor). A derived class whose Execute uses
    // its own members must wait in its own destructor.
    virtual ~Thread();
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    void Resume();
    void Terminate() { terminated_ = true; }
    bool Terminated() const { return terminated_; }
    // The body has returned.
    bool Finished() const { return finished_; }
    // Waits until the body has returned; on the main thread it runs the
    // handed calls meanwhile, so that a body waiting in Synchronize goes on.
    void WaitFor();

protected:
    virtual void Execute() = 0;

private:
    std::thread thread_;
    std::atomic<bool> started_{false};
    std::atomic<bool> terminated_{false};
    std::atomic<bool> finished_{false};
};

}  // namespace platform
