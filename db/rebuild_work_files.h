#pragma once
// The work files a data set's rebuild, restore and backup leave beside its
// database (the copy hxacc.fd_, the restored hxacc.fdb.new, the backup on
// its way hxacc.fb_) and the rebuild's backup hxacc.fb_ in the work folder of
// the data root. Whoever makes them holds the data set's guard meanwhile;
// what a program that was killed left behind goes at the next access of the
// data set, or is put back where the database itself is gone.
#include <memory>
#include <string>
#include <vector>

namespace rebuild {

struct TWorkFiles {
    std::string Copy;           // <folder>/hxacc.fd_
    std::string Restored;       // <folder>/hxacc.fdb.new
    std::string FolderBackup;   // <folder>/hxacc.fb_
    std::string Backup;         // <work folder>/hxacc.fb_
    // The rebuild of a shared server's data set works on a copy in the work
    // folder, marked as the rebuild's while it lives (the work folder's
    // hxacc.fdb is also the trial restores' file).
    std::string WorkCopy;       // <work folder>/hxacc.fdb
    std::string WorkRestored;   // <work folder>/hxacc.fdb.new
    std::string WorkCopyMark;   // <work folder>/hxacc.rb_
};
TWorkFiles WorkFilesOf(const std::string& folder, const std::string& workFolder);

// The mark of the rebuild's work copy: set before the copy is made, dropped
// once it is gone, and dropped by whoever takes the work folder's hxacc.fdb
// over for a file of its own. False when it could not be set.
bool MarkWorkCopy(const std::string& workFolder);
void DropWorkCopyMark(const std::string& workFolder);

// Puts the rebuilt work copy in place of the database: written beside it as
// its copy hxacc.fd_ and renamed over it on this computer (place 0), so that
// a kill leaves the database whole; copied over it on the server otherwise.
bool PutBackWorkCopy(const std::string& workCopy, const std::string& folder, int place);

// Held while the work files are made and used: the data set's guard (waits
// a moment for a recovery that holds it) and, given a work folder, its guard
// when it is free (two rebuilds of one data root share its backup). Guards
// of one program nest: a restore inside a rebuild holds the same guard.
class TWorkFilesGuard {
public:
    explicit TWorkFilesGuard(const std::string& folder, const std::string& workFolder = {});
    ~TWorkFilesGuard();
    TWorkFilesGuard(const TWorkFilesGuard&) = delete;
    TWorkFilesGuard& operator=(const TWorkFilesGuard&) = delete;
    bool Held() const { return !dataSet_.empty(); }

private:
    std::string dataSet_, workFolder_;   // the names held, empty when not
};

// Removes the work files of folder that nobody holds the guard of. When the
// database is missing and its copy is there, the copy is put back as the
// database instead (and the restored file is left for the user to look at).
// The work folder's backup, and the rebuild's marked work copy, go when no
// rebuild of the data root runs. The paths removed or put back, in that order.
std::vector<std::string> RecoverLeftovers(const std::string& folder, const std::string& workFolder);

}  // namespace rebuild
