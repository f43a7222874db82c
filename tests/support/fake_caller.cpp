/*
 * Binds a Unix datagram socket at the path that belongs to the window number and keeps what
 * arrives, one string per datagram, in order. No thread is involved: datagrams wait in the socket
 * until Received or Disabled drains them into the list both answer from.
 */
#include "tests/support/fake_caller.h"

#include "platform/caller_window.h"

#include <chrono>
#include <cstring>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace hxtest {

FakeCaller::FakeCaller(std::int64_t window) : window_(window)
{
    const std::string path = platform::CallerEndpointPath(window);
    ::unlink(path.c_str());
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
    fd_ = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0)
        throw std::runtime_error("fake caller cannot listen on " + path);
}

FakeCaller::~FakeCaller()
{
    if (fd_ >= 0) ::close(fd_);
    ::unlink(platform::CallerEndpointPath(window_).c_str());
}

void FakeCaller::Drain(int timeoutMs)
{
    pollfd p{fd_, POLLIN, 0};
    while (::poll(&p, 1, timeoutMs) > 0) {
        char buf[512];
        const ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
        if (n <= 0) break;
        received_.emplace_back(buf, static_cast<std::size_t>(n));
        // Only the first datagram is waited for; after it, just those already queued are taken.
        timeoutMs = 0;
    }
}

const std::vector<std::string>& FakeCaller::Received(std::size_t atLeast, int timeoutMs)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // Takes what is queued even with a timeout of zero; after that the wait goes in slices of at
    // most 20 ms.
    Drain(0);
    while (received_.size() < atLeast && std::chrono::steady_clock::now() < end) Drain(20);
    return received_;
}

bool FakeCaller::Disabled(int timeoutMs)
{
    Received(0, timeoutMs);
    // Replays the whole record, so DISABLE, ENABLE, DISABLE gives true and an empty record gives
    // false.
    bool disabled = false;
    for (const std::string& r : received_) {
        if (r == "DISABLE") disabled = true;
        if (r == "ENABLE") disabled = false;
    }
    return disabled;
}

}  // namespace hxtest
