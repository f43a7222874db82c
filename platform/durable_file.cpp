#include "platform/durable_file.h"

#include "platform/private_files.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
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

}  // namespace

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
    int rc = ::fsync(fd) == 0 ? 0 : errno;
    ::close(fd);
    if (rc == EINVAL) rc = 0;
    return rc != 0 ? rc : SyncFolder(FolderOf(path));
}

DurableFileWriter::DurableFileWriter(std::string path, mode_t newMode) : path_(std::move(path)), newMode_(newMode)
{
    std::string pattern = FolderOf(path_) + "/." + NameOf(path_) + ".XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    fd_ = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd_ < 0) {
        error_ = errno;
        return;
    }
    tmp_ = name.data();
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
    // In a private folder the file stays the user's alone.
    const mode_t keep = IsInPrivateFolder(path_) ? 0700 : 07777;
    int rc = 0;
    if (existed) {
        if (::fchmod(fd_, old.st_mode & keep) != 0) rc = errno;
        if (::fchown(fd_, old.st_uid, old.st_gid) != 0) { /* keeping the owner is best effort */ }
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        if (::fchmod(fd_, newMode_ & ~mask & keep) != 0) rc = errno;
    }
    if (rc == 0 && ::fsync(fd_) != 0) rc = errno;
    if (::close(fd_) != 0 && rc == 0) rc = errno;
    fd_ = -1;
    if (rc == 0 && ::rename(tmp_.c_str(), path_.c_str()) != 0) rc = errno;
    if (rc != 0) return error_ = rc;   // the destructor removes the temporary file
    committed_ = true;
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
