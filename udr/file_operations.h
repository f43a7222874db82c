#pragma once
// The file and folder operations of the routines, on places already known to
// be permitted (udr/permitted_path.h), each reached by handle.
#include "udr/permitted_path.h"

#include <cstddef>
#include <string>
#include <sys/types.h>
#include <vector>

namespace hxudr {

// All of a buffer to a file; false on a write error.
bool WriteAll(int fd, const char* data, std::size_t size);

// A file written beside its target in the target's folder (never through a
// link at the temporary name) and renamed over it once it is complete and
// flushed; removed again when it is given up.
class FileBeside {
public:
    FileBeside(const Place& target, const char* tag, mode_t mode);
    ~FileBeside();
    FileBeside(const FileBeside&) = delete;
    FileBeside& operator=(const FileBeside&) = delete;
    bool ok() const { return fd_.ok(); }
    int fd() const { return fd_.get(); }
    bool Commit();

private:
    Fd parent_;
    std::string leaf_, tmp_;
    Fd fd_;
    bool done_ = false;
};

// FEXIST, FDEL (p1) and FCOPY (p1 to p2): 1 for success or yes, else 0.
int FileOperation(const std::string& mode, const Place& p1, const Place* p2);

// DEXIST, MKDIR and RMDIR (with all the folder holds): 1 for success or yes,
// else 0. given is the path as the caller spelt it (RMDIR never follows its
// last name); a permitted folder itself is never removed.
int DirectoryTest(const std::string& mode, const Place& p, const std::string& given,
                  const std::vector<std::filesystem::path>& folders);

}  // namespace hxudr
