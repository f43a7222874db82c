#pragma once
// The calling program's window. A caller names its endpoint by a number (the
// first field of the command-line argument); the endpoint is a datagram
// socket "caller-<number>.sock" in the runtime folder. Each request is one
// datagram of text:
//   "DISABLE"  "ENABLE"  "FOREGROUND"  "POST <message> <wparam> <lparam>"
// Sending never waits for the caller, and a caller that is gone is no error.
#include <cstdint>
#include <string>

namespace platform {

std::string CallerEndpointPath(std::int64_t window);

// Each returns true when the datagram was delivered to a listening caller.
bool EnableCallerWindow(std::int64_t window, bool enable);
bool BringCallerToFront(std::int64_t window);
bool PostCallerMessage(std::int64_t window, std::uint32_t message, std::int64_t wparam, std::int64_t lparam);

}  // namespace platform
