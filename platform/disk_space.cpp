// Free space and reserved room through statvfs and posix_fallocate.
#include "platform/disk_space.h"

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace platform {

std::optional<DiskSpace> DiskSpaceOf(const std::string& path)
{
    // An empty path means the current folder. The loop then climbs to something that exists: with
    // only /data present, /data/new/x is measured at /data. The root is its own parent, which ends
    // the climb.
    fs::path p = path.empty() ? fs::path(".") : fs::path(path);
    std::error_code ec;
    while (!fs::exists(p, ec) && p.has_parent_path() && p.parent_path() != p) p = p.parent_path();
    struct statvfs vfs {};
    struct stat st {};
    if (::statvfs(p.c_str(), &vfs) != 0 || ::stat(p.c_str(), &st) != 0) return std::nullopt;
    DiskSpace d;
    // f_bavail counts in units of f_frsize: 1000 free blocks of 4096 give 4096000 bytes.
    d.available = static_cast<std::uint64_t>(vfs.f_bavail) * static_cast<std::uint64_t>(vfs.f_frsize);
    d.device = static_cast<std::uint64_t>(st.st_dev);
    return d;
}

int ReserveSpace(const std::string& path, std::uint64_t bytes)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return errno;
    // posix_fallocate returns its error instead of setting errno, and rejects a zero length with
    // EINVAL.
    int rc = bytes == 0 ? 0 : ::posix_fallocate(fd, 0, static_cast<off_t>(bytes));
    if (rc == 0 && ::fsync(fd) != 0) rc = errno;
    if (::close(fd) != 0 && rc == 0) rc = errno;
    if (rc != 0) ::unlink(path.c_str());
    return rc;
}

}  // namespace platform
