/*
 * Sends short text requests to a calling program over a Unix datagram socket whose path is built
 * from the caller's number. The public functions only compose the text; Send opens a socket for
 * each request and closes it again, so no connection is kept.
 */
#include "platform/caller_window.h"

#include "platform/folders.h"

#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace platform {
namespace {

bool Send(std::int64_t window, const std::string& text)
{
    if (window == 0) return false;
    const std::string path = CallerEndpointPath(window);
    sockaddr_un addr{};
    // The path needs room for its terminating zero, so a length equal to the array is already too
    // long.
    if (path.size() >= sizeof addr.sun_path) return false;
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    const int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    // With these flags a full receive queue makes the call fail instead of wait, and no SIGPIPE is
    // raised.
    const ssize_t n = ::sendto(fd, text.data(), text.size(), MSG_DONTWAIT | MSG_NOSIGNAL,
                               reinterpret_cast<const sockaddr*>(&addr), sizeof addr);
    ::close(fd);
    return n == static_cast<ssize_t>(text.size());
}

}  // namespace

std::string CallerEndpointPath(std::int64_t window)
{
    return RuntimeFolder() + "/caller-" + std::to_string(window) + ".sock";
}

bool EnableCallerWindow(std::int64_t window, bool enable) { return Send(window, enable ? "ENABLE" : "DISABLE"); }

bool BringCallerToFront(std::int64_t window) { return Send(window, "FOREGROUND"); }

bool PostCallerMessage(std::int64_t window, std::uint32_t message, std::int64_t wparam, std::int64_t lparam)
{
    return Send(window, "POST " + std::to_string(message) + " " + std::to_string(wparam) + " " + std::to_string(lparam));
}

}  // namespace platform
