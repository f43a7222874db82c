#include "platform/durable_file.h"

#include "platform/observer_slot.h"
#include "platform/private_files.h"

#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <string_view>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace platform {
namespace {

std::string FolderOf(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string NameOf(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Marks the temporary files of DurableFileWriter: ".<name>" + this + six characters.
constexpr std::string_view kTempMark = ".hxtmp-";
constexpr std::size_t kTempRandom = 6;
constexpr std::size_t kMaxName = 255;

bool IsTempName(std::string_view name)
{
    if (name.size() < 1 + kTempMark.size() + kTempRandom || name[0] != '.') return false;
    const std::size_t mark = name.size() - kTempRandom - kTempMark.size();
    if (name.substr(mark, kTempMark.size()) != kTempMark) return false;
    for (const char c : name.substr(name.size() - kTempRandom)) {
        const bool alnum = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (!alnum) return false;
    }
    return true;
}

// The target's name, cut (at a whole UTF-8 character) so that the temporary
// name stays within the file system's limit.
std::string TempStem(const std::string& name)
{
    const std::size_t room = kMaxName - 1 - kTempMark.size() - kTempRandom;
    if (name.size() <= room) return name;
    std::size_t cut = room;
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
    return name.substr(0, cut);
}

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// The mode bits that path may keep: in a private folder the file stays the user's alone.
mode_t KeptBits(const std::string& path) { return IsInPrivateFolder(path) ? 0700 : 07777; }

// The mode of a new file: newMode less the umask.
mode_t NewFileBits(const std::string& path, mode_t newMode)
{
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return newMode & ~mask & KeptBits(path);
}

int WriteAll(int fd, std::string_view data)
{
    std::size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        if (n == 0) return EIO;
        done += static_cast<std::size_t>(n);
    }
    return 0;
}

ObserverSlot<std::string>& Observer()
{
    static ObserverSlot<std::string> slot;
    return slot;
}

void NotifyObserver(const std::string& path)
{
    Observer().Notify([&] { return path; });
}

std::mutex faultMutex;
SyncFault syncFault;

int InjectedFault(const std::string& path)
{
    SyncFault fault;
    {
        const std::lock_guard<std::mutex> lock(faultMutex);
        if (!syncFault) return 0;
        fault = syncFault;
    }
    return fault(path);
}

}  // namespace

SyncObserver SetSyncObserver(SyncObserver observer) { return Observer().Set(std::move(observer)); }

SyncFault SetSyncFault(SyncFault fault)
{
    const std::lock_guard<std::mutex> lock(faultMutex);
    SyncFault previous = std::move(syncFault);
    syncFault = std::move(fault);
    return previous;
}

int SyncFolder(const std::string& folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return errno;
    const int rc = ::fsync(fd) == 0 ? 0 : errno;
    ::close(fd);
    // Some file systems cannot flush a folder; the rename itself stands.
    return rc == EINVAL || rc == EROFS ? 0 : rc;
}

int SyncFileAndFolder(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return errno;
    NotifyObserver(path);
    int rc = InjectedFault(path);
    if (rc == 0 && ::fsync(fd) != 0) rc = errno;
    ::close(fd);
    if (rc == EINVAL) rc = 0;
    return rc != 0 ? rc : SyncFolder(FolderOf(path));
}

int RemoveDeadTemporaryFiles(const std::string& folder)
{
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return 0;
    int removed = 0;
    while (const dirent* e = ::readdir(dir)) {
        if (!IsTempName(e->d_name)) continue;
        const std::string path = folder + "/" + e->d_name;
        const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat held{}, named{};
        // A writer at work holds the lock; the name must still be the file locked here.
        if (::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
            ::lstat(path.c_str(), &named) == 0 && SameFile(held, named) && ::unlink(path.c_str()) == 0)
            ++removed;
        ::close(fd);
    }
    ::closedir(dir);
    return removed;
}

DurableFileWriter::DurableFileWriter(std::string path, mode_t newMode) : path_(std::move(path)), newMode_(newMode)
{
    const std::string folder = FolderOf(path_);
    RemoveDeadTemporaryFiles(folder);
    const std::string pattern = folder + "/." + TempStem(NameOf(path_)) + std::string(kTempMark) + "XXXXXX";
    // The lock is taken right after the file is made; should a cleaner have
    // removed the file in between, the name no longer leads to it: again.
    for (int attempt = 0; attempt < 8; ++attempt) {
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        const int fd = ::mkostemp(name.data(), O_CLOEXEC);
        if (fd < 0) {
            error_ = errno;
            return;
        }
        // Where the file system has no locks the file stays unlocked; no
        // cleaner can lock it there either, so none removes it.
        int locked = -1;
        do {
            locked = ::flock(fd, LOCK_EX);
        } while (locked != 0 && errno == EINTR);
        struct stat held{}, named{};
        if (::fstat(fd, &held) != 0) {
            error_ = errno;
            ::close(fd);
            ::unlink(name.data());
            return;
        }
        if (locked != 0 || (::lstat(name.data(), &named) == 0 && SameFile(held, named))) {
            fd_ = fd;
            tmp_ = name.data();
            return;
        }
        ::close(fd);
    }
    error_ = EAGAIN;
}

DurableFileWriter::~DurableFileWriter()
{
    if (fd_ >= 0) ::close(fd_);
    if (!committed_ && !tmp_.empty()) ::unlink(tmp_.c_str());
}

int DurableFileWriter::Write(std::string_view data)
{
    if (error_ == 0 && fd_ < 0) error_ = EBADF;   // after Commit
    if (error_ == 0) error_ = WriteAll(fd_, data);
    return error_;
}

int DurableFileWriter::Commit()
{
    if (error_ != 0) return error_;
    if (fd_ < 0) return error_ = EBADF;
    struct stat old{};
    const bool existed = ::stat(path_.c_str(), &old) == 0 && S_ISREG(old.st_mode);
    int rc = 0;
    if (existed) {
        if (::fchmod(fd_, old.st_mode & KeptBits(path_)) != 0) rc = errno;
        if (::fchown(fd_, old.st_uid, old.st_gid) != 0) { /* keeping the owner is best effort */ }
    } else {
        if (::fchmod(fd_, NewFileBits(path_, newMode_)) != 0) rc = errno;
    }
    if (rc == 0) NotifyObserver(path_);
    if (rc == 0) rc = InjectedFault(path_);
    if (rc == 0 && ::fsync(fd_) != 0) rc = errno;
    // Renamed while still locked, so that no cleaner takes it for a leftover.
    if (rc == 0 && ::rename(tmp_.c_str(), path_.c_str()) != 0) rc = errno;
    if (rc == 0) committed_ = true;
    if (::close(fd_) != 0 && rc == 0) rc = errno;
    fd_ = -1;
    if (rc != 0) return error_ = rc;   // the destructor removes the temporary file unless it was renamed
    return error_ = SyncFolder(FolderOf(path_));
}

int DurableFileWriter::CommitNew()
{
    if (error_ != 0) return error_;
    if (fd_ < 0) return error_ = EBADF;
    int rc = ::fchmod(fd_, NewFileBits(path_, newMode_)) == 0 ? 0 : errno;
    if (rc == 0) NotifyObserver(path_);
    if (rc == 0) rc = InjectedFault(path_);
    if (rc == 0 && ::fsync(fd_) != 0) rc = errno;
    // A second name while it is still locked; the temporary one goes after it.
    if (rc == 0 && ::link(tmp_.c_str(), path_.c_str()) != 0) rc = errno;
    ::unlink(tmp_.c_str());
    tmp_.clear();
    if (::close(fd_) != 0 && rc == 0) rc = errno;
    fd_ = -1;
    if (rc != 0) return error_ = rc;
    return error_ = SyncFolder(FolderOf(path_));
}

int WriteFileDurable(const std::string& path, std::string_view data, mode_t newMode)
{
    DurableFileWriter w(path, newMode);
    w.Write(data);
    return w.Commit();
}

int RenameDurable(const std::string& from, const std::string& to)
{
    if (::rename(from.c_str(), to.c_str()) != 0) return errno;
    const std::string a = FolderOf(from), b = FolderOf(to);
    int rc = SyncFolder(b);
    if (rc == 0 && a != b) rc = SyncFolder(a);
    return rc;
}

}  // namespace platform
