#pragma once
// Named mutexes between processes, as lock files in the runtime folder held
// with flock(2). Another program tests and holds a name the same way: open
// <runtime folder>/<name>.lock and take an exclusive non-blocking flock. The
// lock goes with the process, also when it dies.
#include <memory>
#include <string>

namespace platform {

class NamedMutex {
public:
    // Takes the mutex; nullptr when another process holds it or the lock file
    // cannot be made.
    static std::unique_ptr<NamedMutex> Create(const std::string& name);
    // True when some process holds the mutex now.
    static bool IsHeld(const std::string& name);
    static std::string LockFilePath(const std::string& name);

    ~NamedMutex();
    NamedMutex(const NamedMutex&) = delete;
    NamedMutex& operator=(const NamedMutex&) = delete;

private:
    explicit NamedMutex(int fd) : fd_(fd) {}
    int fd_;
};

}  // namespace platform
