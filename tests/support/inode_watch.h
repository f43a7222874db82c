#pragma once
// Every file and folder that appears under some folders while a test runs,
// with the mode it has in the end: the watch holds each new one open (by
// inotify, without reading it), so that a file written, narrowed and
// deleted again still shows its last mode.
#include <atomic>
#include <map>
#include <set>
#include <string>
#include <sys/types.h>
#include <thread>
#include <utility>
#include <vector>

namespace hxtest {

class InodeWatch {
public:
    // Watches the folders and all folders that come to lie in them; what is
    // in them already counts as well.
    explicit InodeWatch(const std::vector<std::string>& folders);
    ~InodeWatch();
    InodeWatch(const InodeWatch&) = delete;
    InodeWatch& operator=(const InodeWatch&) = delete;

    struct Entry {
        std::vector<std::string> paths;   // the names it was seen under, first one first
        mode_t mode = 0;                  // file type and permission bits in the end
        uid_t uid = 0;
    };
    // Ends the watch and gives what was seen, in the order it was seen.
    std::vector<Entry> Stop();
    // Every name that appeared, also of a file that was gone before the
    // watch could hold it (after Stop).
    const std::set<std::string>& Named() const { return named_; }

private:
    void AddTree(const std::string& folder);
    void Hold(const std::string& path);
    void Drain();

    int fd_ = -1;
    std::map<int, std::string> folders_;                    // watch descriptor -> folder
    struct Held {
        int fd;   // O_PATH, keeps the inode however it is renamed or deleted
        std::vector<std::string> paths;
    };
    std::map<std::pair<dev_t, ino_t>, std::size_t> seen_;   // inode -> index into held_
    std::vector<Held> held_;
    std::set<std::string> named_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

}  // namespace hxtest
