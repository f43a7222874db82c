#pragma once
// The calling program waits, with its window disabled, until this program
// posts its result. Once the caller's window has been read from the
// argument, the guard makes sure that every way this process ends brings the
// caller to the front, re-enables it and posts the result: the form's own
// destruction posts the real result; a process that ends otherwise (exit()
// from anywhere, an uncaught exception, a fatal or terminating signal) posts
// result 2. The requests are prepared in advance so that a signal handler
// only has to send them.
#include <cstdint>

namespace callerguard {

// Installs the exit, terminate and signal handlers (once per process).
void InstallHandlers();

// The caller's window, message and function identifier as far as they were
// read; window 0 disarms the guard.
void SetCaller(std::int64_t window, std::uint32_t message, int functionId);

// Brings the caller to the front, enables it and posts (message, function
// identifier, result) unless a result was posted before. Returns true when
// the requests were sent now.
bool Finish(int result);

bool Armed();
bool ResultPosted();

// Forgets the caller and that a result was posted (tests).
void Reset();

}  // namespace callerguard
