#pragma once
// A fresh folder on a second file system (the memory-backed /dev/shm) for
// the moves that cross file systems; removed with everything in it.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>
#include <sys/stat.h>

namespace hxtest {

class OtherFileSystemDir {
public:
    // Usable() only where /dev/shm lies on another device than near;
    // Reason() then says why not (the test skips with it).
    explicit OtherFileSystemDir(const std::string& near)
    {
        struct stat a{}, b{};
        if (::stat(near.c_str(), &a) != 0 || ::stat("/dev/shm", &b) != 0) {
            reason_ = "no /dev/shm to compare with " + near;
            return;
        }
        if (a.st_dev == b.st_dev) {
            reason_ = "/dev/shm lies on the same device as " + near;
            return;
        }
        std::string pattern = "/dev/shm/hx-other-XXXXXX";
        if (!::mkdtemp(pattern.data())) {
            reason_ = "no folder could be made in /dev/shm";
            return;
        }
        path_ = pattern;
    }
    ~OtherFileSystemDir()
    {
        std::error_code ec;
        if (!path_.empty()) std::filesystem::remove_all(path_, ec);
    }
    OtherFileSystemDir(const OtherFileSystemDir&) = delete;
    OtherFileSystemDir& operator=(const OtherFileSystemDir&) = delete;

    bool Usable() const { return !path_.empty(); }
    const std::string& Reason() const { return reason_; }
    const std::string& Path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_, reason_;
};

// The names in a folder, sorted: what a move or a save left there.
inline std::vector<std::string> FolderNames(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace hxtest
