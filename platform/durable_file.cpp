#include "platform/durable_file.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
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

int WriteFileDurable(const std::string& path, std::string_view data, mode_t newMode)
{
    const std::string folder = FolderOf(path);
    struct stat old{};
    const bool existed = ::stat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode);
    std::string pattern = folder + "/." + NameOf(path) + ".XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) return errno;
    const std::string tmp(name.data());
    int rc = WriteAll(fd, data);
    if (rc == 0) {
        if (existed) {
            if (::fchmod(fd, old.st_mode & 07777) != 0) rc = errno;
            if (::fchown(fd, old.st_uid, old.st_gid) != 0) { /* keeping the owner is best effort */ }
        } else {
            const mode_t mask = ::umask(0);
            ::umask(mask);
            if (::fchmod(fd, newMode & ~mask & 07777) != 0) rc = errno;
        }
    }
    if (rc == 0 && ::fsync(fd) != 0) rc = errno;
    if (::close(fd) != 0 && rc == 0) rc = errno;
    if (rc == 0 && ::rename(tmp.c_str(), path.c_str()) != 0) rc = errno;
    if (rc != 0) {
        ::unlink(tmp.c_str());
        return rc;
    }
    return SyncFolder(folder);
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
