#pragma once
// A path a routine was given, once it is known to lie inside a permitted
// folder, and the handles through which the routine reaches it: from the root
// folder "/" down, one name at a time, every name opened with openat and
// O_NOFOLLOW (folders with O_PATH | O_DIRECTORY), the permitted folder's own
// names included. The names are those of the path as it was resolved for the
// check; nothing is resolved again, so a name swapped for a link after the
// check makes the walk fail instead of leading outside.
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace hxudr {

// A file descriptor, closed with its owner.
class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd();
    Fd(Fd&& o) noexcept : fd_(o.fd_) { o.fd_ = -1; }
    Fd& operator=(Fd&& o) noexcept;
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    bool ok() const { return fd_ >= 0; }

private:
    int fd_;
};

// A permitted path: its resolved form and its names below "/", of which the
// first folderDepth are those of the permitted folder it lies in.
struct Place {
    std::filesystem::path full;
    std::vector<std::string> names;
    std::size_t folderDepth = 0;
    bool IsFolderItself() const { return names.size() <= folderDepth; }
    const std::string& Leaf() const { return names.back(); }
};

// The place of an absolute UTF-8 path when its resolved form lies inside one
// of the permitted folders (resolved); otherwise the call is refused.
Place Permitted(const std::string& utf8Path, const std::vector<std::filesystem::path>& folders);

// True when p is one of the permitted folders itself.
bool IsPermittedFolder(const std::filesystem::path& p, const std::vector<std::filesystem::path>& folders);

// The folder of the first count names, walked from "/"; a name that is not a
// folder (a link included) ends the walk without a handle.
Fd OpenFolder(const Place& p, std::size_t count);
// The folder that holds the last name (not for a permitted folder itself).
Fd OpenParent(const Place& p);
// The same walk, making each folder that is not there yet.
Fd MakeFolders(const Place& p);
// What the last name is, not following a link; false when it is not there.
bool LeafStat(const Place& p, const Fd& parent, struct stat& st);

}  // namespace hxudr
