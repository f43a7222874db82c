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
};
TWorkFiles WorkFilesOf(const std::string& folder, const std::string& workFolder);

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
// The work folder's backup goes when no rebuild of the data root runs. The
// paths removed or put back, in that order.
std::vector<std::string> RecoverLeftovers(const std::string& folder, const std::string& workFolder);

}  // namespace rebuild
