/*
 * Checks a path text once and then reaches it by handles instead of by the text. Permitted fills a
 * Place; OpenFolder and MakeFolders replay its names from "/", each handle anchoring the next
 * open. A path that fails the check throws through Refuse, while a failed walk returns an Fd whose
 * ok() is false.
 */
#include "udr/permitted_path.h"

#include "udr/refusal.h"
#include "udr/server_config.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace hxudr {
namespace {

std::vector<std::string> NamesOf(const fs::path& p)
{
    std::vector<std::string> names;
    for (const fs::path& part : p.relative_path()) {
        const std::string name = part.string();
        if (!name.empty() && name != ".") names.push_back(name);
    }
    return names;
}

Fd OpenRoot() { return Fd(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC)); }

// The folder name in dir, never through a link.
Fd OpenSubfolder(const Fd& dir, const std::string& name)
{
    // O_NOFOLLOW with O_PATH alone would yield a handle to the link itself; O_DIRECTORY is what
    // makes a link fail.
    Fd next(::openat(dir.get(), name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat st{};
    if (!next.ok() || ::fstat(next.get(), &st) != 0 || !S_ISDIR(st.st_mode)) return Fd();
    return next;
}

}  // namespace

Fd::~Fd()
{
    if (fd_ >= 0) ::close(fd_);
}

Fd& Fd::operator=(Fd&& o) noexcept
{
    if (this != &o) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = o.fd_;
        o.fd_ = -1;
    }
    return *this;
}

Place Permitted(const std::string& utf8Path, const std::vector<fs::path>& folders)
{
    if (!fs::path(utf8Path).is_absolute()) Refuse("not an absolute path: " + utf8Path);
    Place place;
    place.full = Resolved(utf8Path);
    for (const fs::path& folder : folders) {
        if (!Inside(place.full, folder)) continue;
        // For folder /a/b and path /a/b/c/d.txt the names are a, b, c, d.txt and folderDepth is 2.
        place.names = NamesOf(place.full);
        place.folderDepth = NamesOf(folder).size();
        if (std::find(place.names.begin(), place.names.end(), "..") != place.names.end())
            Refuse("path outside the permitted folders: " + utf8Path);
        return place;
    }
    Refuse("path outside the permitted folders: " + utf8Path);
}

bool IsPermittedFolder(const fs::path& p, const std::vector<fs::path>& folders)
{
    return std::any_of(folders.begin(), folders.end(), [&](const fs::path& f) { return f == p; });
}

Fd OpenFolder(const Place& p, std::size_t count)
{
    Fd fd = OpenRoot();
    // The next folder is opened before the assignment closes the current one.
    for (std::size_t i = 0; fd.ok() && i < count && i < p.names.size(); ++i) fd = OpenSubfolder(fd, p.names[i]);
    return fd;
}

// With no names, size() - 1 would wrap round to a huge count.
Fd OpenParent(const Place& p) { return p.names.empty() ? Fd() : OpenFolder(p, p.names.size() - 1); }

Fd MakeFolders(const Place& p)
{
    Fd fd = OpenRoot();
    for (const std::string& name : p.names) {
        if (!fd.ok()) break;
        Fd next = OpenSubfolder(fd, name);
        // EEXIST means the name appeared in between; it goes through OpenSubfolder again, so a
        // link put there still fails.
        if (!next.ok() && errno == ENOENT && (::mkdirat(fd.get(), name.c_str(), 0777) == 0 || errno == EEXIST))
            next = OpenSubfolder(fd, name);
        fd = std::move(next);
    }
    return fd;
}

bool LeafStat(const Place& p, const Fd& parent, struct stat& st)
{
    return parent.ok() && !p.names.empty() && ::fstatat(parent.get(), p.Leaf().c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

}  // namespace hxudr
