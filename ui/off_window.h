#pragma once
// Long work started from a window runs on a worker thread while the window
// thread goes on handling its events: painting, timers (the wait forms'
// animation) and the calls that workers hand to it (Synchronize), among them
// the message boxes and input dialogs the work asks for. Input and close
// requests wait until the work has ended, so that nothing the user does
// meanwhile starts a second operation on the same form or touches the
// databases the work uses.
#include <functional>
#include <optional>
#include <type_traits>
#include <utility>

namespace offwindow {

// Runs work on a worker thread and waits for it, handling the window
// thread's events meanwhile; off the window thread, or without an
// application object, it runs work in place. The exception of work reaches
// the caller.
void RunOffWindow(const std::function<void()>& work);

// Waits the given seconds as RunOffWindow waits: painting and timers go
// on, input waits (in place of a sleep that would freeze the window).
void PauseKeepingWindow(double seconds);

// True while one of the waits above runs on the window thread: the user's
// input waits until it is over.
bool WindowHeld();

// The same for work with a result.
template <class F>
auto OffWindow(F&& work) -> std::invoke_result_t<F&>
{
    using R = std::invoke_result_t<F&>;
    if constexpr (std::is_void_v<R>) {
        RunOffWindow([&] { work(); });
    } else {
        std::optional<R> result;
        RunOffWindow([&] { result.emplace(work()); });
        return std::move(*result);
    }
}

}  // namespace offwindow
