#pragma once
// The application object's end request (Application.Terminate): code without
// a window asks the program to end; the user interface installs the handler
// that leaves its event loop. The request is remembered, so that a loop that
// starts later, or a test, sees it.
#include <functional>

namespace platform {

// Asks the program to end: sets the flag and calls the installed handler.
void ApplicationTerminate();
bool ApplicationTerminated();
// Installs the handler (an empty one removes it); returns the previous one.
std::function<void()> SetTerminateHandler(std::function<void()> handler);
// Clears the flag (tests, a second run in one process).
void ResetApplicationTerminated();

}  // namespace platform
