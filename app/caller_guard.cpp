/*
 * Tells the calling program how this process ended, at most once until Reset. SetCaller stores the
 * caller and has Prepare build the socket address and the failure message ahead of time. A normal
 * end goes through Finish, which posts the real result with the platform calls; exit, terminate
 * and signal handlers go through PostFailure, which sends the prepared requests. Both paths claim
 * the atomic flag posted first, so whichever comes second sends nothing.
 */
#include "app/caller_guard.h"

#include "platform/caller_window.h"

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace callerguard {
namespace {

constexpr int FailureResult = 2;

// What the handlers send, prepared while normal code runs.
struct Prepared {
    sockaddr_un addr{};
    bool valid = false;
    char post[96] = {};
};

Prepared prepared;
std::atomic<bool> armed{false};
std::atomic<bool> posted{false};
std::int64_t callerWindow = 0;
std::uint32_t callerMessage = 0;
int callerFunctionId = 0;

void Prepare()
{
    Prepared p;
    const std::string path = platform::CallerEndpointPath(callerWindow);
    // The strict comparison leaves room for the terminating zero. A longer path leaves valid
    // false, and SendPrepared then returns without sending.
    if (path.size() < sizeof p.addr.sun_path) {
        p.addr.sun_family = AF_UNIX;
        std::memcpy(p.addr.sun_path, path.c_str(), path.size() + 1);
        p.valid = true;
    }
    std::snprintf(p.post, sizeof p.post, "POST %u %d %d", callerMessage, callerFunctionId, FailureResult);
    // Disarmed while the structure is copied, so a signal arriving in between does not send a
    // half-written address or message. A window of 0 leaves the guard disarmed.
    armed = false;
    prepared = p;
    armed = callerWindow != 0;
}

// Async-signal-safe: socket, sendto and close only.
void SendPrepared()
{
    if (!prepared.valid) return;
    const int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return;
    // The same order as in Finish: front, enable, then the result. For message 1025 and function 3
    // the last request is "POST 1025 3 2".
    const char* requests[] = {"FOREGROUND", "ENABLE", prepared.post};
    for (const char* r : requests)
        ::sendto(fd, r, std::strlen(r), MSG_DONTWAIT | MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&prepared.addr),
                 sizeof prepared.addr);
    ::close(fd);
}

void PostFailure()
{
    // The armed test comes first, so a call without a caller does not use up the single post.
    if (!armed.load() || posted.exchange(true)) return;
    SendPrepared();
}

void OnExit() { PostFailure(); }

std::terminate_handler previousTerminate = nullptr;

void OnTerminate()
{
    PostFailure();
    if (previousTerminate) previousTerminate();
    std::abort();
}

void OnSignal(int sig)
{
    PostFailure();
    // The signal is blocked while its handler runs, so the raised one takes effect on return and
    // the process still ends by the original signal.
    std::signal(sig, SIG_DFL);
    ::raise(sig);
}

}  // namespace

void InstallHandlers()
{
    // A second installation would store OnTerminate as its own predecessor, and OnTerminate would
    // then call itself without end.
    static bool installed = false;
    if (installed) return;
    installed = true;
    std::atexit(OnExit);
    std::at_quick_exit(OnExit);
    previousTerminate = std::set_terminate(OnTerminate);
    for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTERM, SIGINT, SIGHUP, SIGQUIT}) {
        struct sigaction sa{};
        sa.sa_handler = OnSignal;
        sigemptyset(&sa.sa_mask);
        sa.sa_flags = SA_RESETHAND;
        ::sigaction(sig, &sa, nullptr);
    }
}

void SetCaller(std::int64_t window, std::uint32_t message, int functionId)
{
    callerWindow = window;
    callerMessage = message;
    callerFunctionId = functionId;
    // ParseCallerArgument leads here after each numeric field, so the guard is armed from the
    // window on, with 0 for fields not yet read.
    Prepare();
}

bool Finish(int result)
{
    if (!armed.load() || posted.exchange(true)) return false;
    platform::BringCallerToFront(callerWindow);
    platform::EnableCallerWindow(callerWindow, true);
    platform::PostCallerMessage(callerWindow, callerMessage, callerFunctionId, result);
    return true;
}

bool Armed() { return armed.load(); }
bool ResultPosted() { return posted.load(); }

void Reset()
{
    posted = false;
    SetCaller(0, 0, 0);
}

}  // namespace callerguard
