#pragma once
// Folders and files that hold this user's locks, sockets and engine files
// must be this user's alone.
#include <stdexcept>
#include <string>

namespace platform {

// A runtime or work folder that another user made or may write into.
class UnsafeFolderError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Why path may not be trusted: a link, not of the expected type, owned by
// another user or writable by others. Empty when it may.
std::string TrustProblem(const std::string& path, bool folder);

}  // namespace platform
