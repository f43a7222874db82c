/*
 * Names the temporary files of a database rebuild, guards the folders they lie in and clears up
 * what an interrupted run left. TWorkFilesGuard holds named mutexes for the data folder and the
 * work folder; RecoverLeftovers tries the same names and passes over a folder that is held, so
 * files in use stay untouched. The names come from WorkFilesOf, which lets a recovery find what
 * PutBackWorkCopy or MarkWorkCopy put there.
 */
#include "db/rebuild_work_files.h"

#include "db/common/accrecord.h"
#include "db/data_module.h"
#include "platform/durable_file.h"
#include "platform/folders.h"
#include "platform/named_mutex.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

namespace fs = std::filesystem;

namespace rebuild {
namespace {

// The guard's name for a folder, the same for every spelling of it.
std::string GuardName(const char* kind, const std::string& folder)
{
    // weakly_canonical also accepts a path whose last parts do not exist; if it fails, the folder
    // counts as spelled.
    std::error_code ec;
    const fs::path resolved = fs::weakly_canonical(folder, ec);
    const std::string key = ec ? folder : resolved.string();
    char buf[32];
    std::snprintf(buf, sizeof buf, "%016zx", std::hash<std::string>{}(key));
    return std::string("hxrebuild-") + kind + "-" + buf;
}

// The guards this program holds, with how often each is held.
struct Held {
    std::unique_ptr<platform::NamedMutex> mutex;
    int count = 0;
};
// Guards held, including the counts; Hold, Release and TakeFree lock it.
std::mutex heldMutex;
std::map<std::string, Held> held;

// Takes name for a holder (nested within this program; attempts tries
// against other programs); empty when it could not.
std::string Hold(const std::string& name, int attempts)
{
    for (int i = 0;; ++i) {
        {
            const std::lock_guard<std::mutex> lock(heldMutex);
            auto it = held.find(name);
            if (it != held.end()) {
                ++it->second.count;
                return name;
            }
            if (auto m = platform::NamedMutex::Create(name)) {
                held[name] = Held{std::move(m), 1};
                return name;
            }
        }
        // The lock is released before the pause, so other threads can release their guards
        // meanwhile. 100 attempts mean 99 pauses of 20 ms, about two seconds.
        if (i + 1 >= attempts) return {};
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

void Release(const std::string& name)
{
    if (name.empty()) return;
    const std::lock_guard<std::mutex> lock(heldMutex);
    auto it = held.find(name);
    // Erasing the entry destroys the NamedMutex; until the last holder leaves, it stays.
    if (it != held.end() && --it->second.count == 0) held.erase(it);
}

// Taken by a recovery for its moment: not while anyone, this program
// included, holds it.
std::unique_ptr<platform::NamedMutex> TakeFree(const std::string& name)
{
    const std::lock_guard<std::mutex> lock(heldMutex);
    // The mutex returned is not entered in held, so a Hold in this program cannot nest into a
    // running recovery.
    if (held.count(name)) return nullptr;
    return platform::NamedMutex::Create(name);
}

bool Exists(const std::string& path)
{
    // The link itself is examined, so a dangling link exists; a status that cannot be read counts
    // as absent.
    std::error_code ec;
    return fs::exists(fs::symlink_status(path, ec));
}

}  // namespace

TWorkFiles WorkFilesOf(const std::string& folder, const std::string& workFolder)
{
    const std::string database = folder + "/" + AccDataFile;
    const std::string backupName = platform::ChangeFileExt(AccWorkBackupFile, ".fb_");
    TWorkFiles files{platform::ChangeFileExt(database, ".fd_"), TDM::RestoreWorkPath(database), folder + "/" + backupName,
                     {}, {}, {}, {}};
    // Without a work folder these names stay empty, which RecoverLeftovers takes as nothing to
    // look for.
    if (!workFolder.empty()) {
        files.Backup = workFolder + "/" + backupName;
        files.WorkCopy = workFolder + "/" + AccDataFile;
        files.WorkRestored = TDM::RestoreWorkPath(files.WorkCopy);
        files.WorkCopyMark = workFolder + "/" + platform::ChangeFileExt(AccDataFile, ".rb_");
    }
    return files;
}

bool MarkWorkCopy(const std::string& workFolder)
{
    const std::string mark = WorkFilesOf({}, workFolder).WorkCopyMark;
    std::FILE* f = std::fopen(mark.c_str(), "wb");
    // The mark's presence is its whole message; the file is empty.
    return f && std::fclose(f) == 0;
}

void DropWorkCopyMark(const std::string& workFolder)
{
    if (workFolder.empty()) return;
    std::error_code ec;
    fs::remove(WorkFilesOf({}, workFolder).WorkCopyMark, ec);
}

bool PutBackWorkCopy(const std::string& workCopy, const std::string& folder, int place)
{
    const std::string database = folder + "/" + AccDataFile;
    if (place != 0) return DM->FCopy(workCopy, database, place);
    const std::string beside = WorkFilesOf(folder, {}).Copy;
    // On the disk before it takes the database's name.
    if (!DM->FCopy(workCopy, beside, 0) || platform::SyncFileAndFolder(beside) != 0) return false;
    std::error_code ec;
    // The rename stays within one folder, so the database's name never stands for a half-written
    // copy. If the run stops before it, RecoverLeftovers finds the copy.
    fs::rename(beside, database, ec);
    return !ec;
}

// Waits up to about two seconds for the data folder but tries the work folder once. A guard not
// obtained leaves an empty name, which Release ignores.
TWorkFilesGuard::TWorkFilesGuard(const std::string& folder, const std::string& workFolder)
    : dataSet_(Hold(GuardName("data", folder), 100)),
      workFolder_(workFolder.empty() ? std::string() : Hold(GuardName("work", workFolder), 1))
{
}

TWorkFilesGuard::~TWorkFilesGuard()
{
    Release(workFolder_);
    Release(dataSet_);
}

std::vector<std::string> RecoverLeftovers(const std::string& folder, const std::string& workFolder)
{
    std::vector<std::string> done;
    if (folder.empty()) return done;
    const TWorkFiles files = WorkFilesOf(folder, workFolder);
    std::error_code ec;
    if (Exists(files.Copy) || Exists(files.Restored) || Exists(files.FolderBackup)) {
        if (const auto guard = TakeFree(GuardName("data", folder))) {
            const std::string database = folder + "/" + AccDataFile;
            // Comes before the deletions: with the database gone, the copy beside it takes its
            // place instead of being removed.
            if (!Exists(database) && Exists(files.Copy)) {
                fs::rename(files.Copy, database, ec);
                if (!ec) done.push_back(files.Copy);
            }
            const bool there = Exists(database);
            for (const std::string& path : {files.Copy, files.Restored, files.FolderBackup}) {
                // While there is no database, the restored file is kept, as it may be the only
                // data left.
                if (!Exists(path) || (path == files.Restored && !there)) continue;
                if (fs::remove(path, ec)) done.push_back(path);
            }
        }
    }
    const bool marked = !files.WorkCopyMark.empty() && Exists(files.WorkCopyMark);
    if (marked || (!files.Backup.empty() && Exists(files.Backup))) {
        if (const auto guard = TakeFree(GuardName("work", workFolder))) {
            std::vector<std::string> paths{files.Backup};
            // Only a mark shows that the database in the work folder is a temporary copy. The mark
            // goes last, so an interrupted clean-up is recognised again next time.
            if (marked) paths.insert(paths.end(), {files.WorkCopy, files.WorkRestored, files.WorkCopyMark});
            for (const std::string& path : paths)
                if (Exists(path) && fs::remove(path, ec)) done.push_back(path);
        }
    }
    return done;
}

}  // namespace rebuild
