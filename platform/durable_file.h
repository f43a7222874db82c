#pragma once
// Durable file replacement: a file is never left half-written under its own
// name, and what was renamed is on the disk when the call returns.
#include <functional>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace platform {

// Replaces path with data: the bytes go to a temporary file in the same
// folder, which is flushed to the disk and renamed over path; then the folder
// is flushed. The new file keeps the mode (and, where allowed, the owner) of
// the file it replaces; a new file gets newMode less the umask (in a private
// folder, private_files.h, only the owner's part of either). Returns 0, or
// the errno of the step that failed; the earlier file then stays byte for
// byte and the temporary file is removed.
[[nodiscard]] int WriteFileDurable(const std::string& path, std::string_view data, mode_t newMode = 0666);

// The same replacement written in pieces: the bytes go to a temporary file
// beside path as they come; Commit flushes it and renames it over path. A
// writer destroyed without a successful Commit removes its temporary file
// and leaves path as it was.
//
// The temporary file is ".<name>.hxtmp-XXXXXX", locked by its writer for as
// long as the writer lives. One that a killed writer left behind carries no
// lock any more: the next writer into the same folder removes it. Files of
// any other name, and those of writers still at work, are never touched.
class DurableFileWriter {
public:
    explicit DurableFileWriter(std::string path, mode_t newMode = 0666);
    ~DurableFileWriter();
    DurableFileWriter(const DurableFileWriter&) = delete;
    DurableFileWriter& operator=(const DurableFileWriter&) = delete;

    // 0, or the errno of the first step that failed (later steps then do nothing).
    int Error() const { return error_; }
    int Write(std::string_view data);
    int Commit();
    // Puts the file in place only where there is none yet: EEXIST, and path
    // left as it is, when a file is there. The temporary file goes either way.
    int CommitNew();

private:
    std::string path_, tmp_;
    mode_t newMode_;
    int fd_ = -1;
    int error_ = 0;
    bool committed_ = false;
};

// Removes the temporary files that killed writers left in folder (see
// DurableFileWriter); the number removed.
int RemoveDeadTemporaryFiles(const std::string& folder);

// rename(2) followed by a flush of the folders of both names. Returns 0 or errno.
[[nodiscard]] int RenameDurable(const std::string& from, const std::string& to);

// Flushes a file that was written elsewhere (a child process, a stream), and
// its folder. Returns 0 or errno.
[[nodiscard]] int SyncFileAndFolder(const std::string& path);

// Sees the name of every file this unit is about to flush to the disk
// (the writers' commits, SyncFileAndFolder), on the thread that flushes it:
// a flush after a large write can wait for the disk a long while (a
// diagnostic tap, as the statement observer). An empty observer removes it;
// the previous one is returned.
using SyncObserver = std::function<void(const std::string& path)>;
SyncObserver SetSyncObserver(SyncObserver observer);

// Makes flushes fail, for tests of what follows a disk that cannot keep a
// file: fault(path) is asked just before each flush the observer sees; a
// non-zero errno fails that flush with it. An empty fault removes it; the
// previous one is returned.
using SyncFault = std::function<int(const std::string& path)>;
SyncFault SetSyncFault(SyncFault fault);

// Flushes a folder's entries (after a rename, a create or a remove). Returns 0 or errno.
[[nodiscard]] int SyncFolder(const std::string& folder);

}  // namespace platform
