#pragma once
// A stand-in for the program that starts the wizard: it listens on the caller
// endpoint of a window number and records every request it receives.
#include <cstdint>
#include <string>
#include <vector>

namespace hxtest {

class FakeCaller {
public:
    explicit FakeCaller(std::int64_t window);
    ~FakeCaller();
    FakeCaller(const FakeCaller&) = delete;
    FakeCaller& operator=(const FakeCaller&) = delete;

    // Requests received so far, waiting up to timeoutMs for at least `atLeast` of them.
    const std::vector<std::string>& Received(std::size_t atLeast = 0, int timeoutMs = 2000);
    // True while the last DISABLE was not followed by ENABLE.
    bool Disabled(int timeoutMs = 0);

private:
    void Drain(int timeoutMs);
    std::int64_t window_;
    int fd_ = -1;
    std::vector<std::string> received_;
};

}  // namespace hxtest
