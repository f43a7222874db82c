// Server-side file operations of the program's databases, as a Firebird UDR
// module (loaded by the server and by the embedded engine alike):
//   control database      FILEOPERATION (MODE, FILEPATH1, FILEPATH2) -> WBOOL
//                         DIRECTORYTEST (MODE, FILEPATH1) -> WBOOL
//                         LONGTOSHORTFILENAME (LONGNAME) -> SHORTNAME
//   file-manager database SP_FILETOBLOB (FILEPATH) -> BLOB
//                         SP_BLOBTOFILE (FILEPATH, CONTENT) -> bytes written
//
// Paths arrive as raw bytes (parameters of CHARACTER SET NONE) in Shift-JIS
// (CP932), as the client program sends them, and are turned into the UTF-8
// names of the file system here.
//
// Every path must lie inside one of the permitted folders, else the call fails
// with an error and touches nothing:
//   - the folder of the attached control database (the program's SysDir),
//   - the server's work folders: HX_SERVER_WORK_DIR of the server process
//     (several separated by ':'), else "/rideraridir/temp",
//   - the folder of a row of DATAPLACEMAN (control database only), but only
//     when it lies inside one of the above or inside a folder of
//     HX_SERVER_DATA_ROOTS of the server process (':'-separated): a row of the
//     table alone never widens what the routines reach.
// A path is absolute. It is resolved as the kernel will follow it: its
// longest existing part with every link followed, then the names that do not
// exist yet, which may not climb with ".." (nothing on disk says where they
// lead). The file-manager functions accept only the work folders.
// The operation then reaches the file from the permitted folder, opened by
// handle, one name at a time and never through a link (openat with
// O_NOFOLLOW): a name swapped for a link after the check makes it fail
// instead of leading outside.
#include <firebird/Interface.h>
#include <ibase.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <iconv.h>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using namespace Firebird;

namespace {

const char* const kDefaultWorkDir = "/rideraridir/temp";

// ---- errors -----------------------------------------------------------------

struct Refusal {
    std::string text;
};

[[noreturn]] void Refuse(const std::string& text) { throw Refusal{text}; }

// Puts a refusal into the engine's status (the routine then fails with it).
void SetRefusal(IStatus* status, const std::string& text)
{
    const std::string msg = "hxfileops: " + text;
    const ISC_STATUS v[] = {isc_arg_gds, isc_random, isc_arg_string, reinterpret_cast<ISC_STATUS>(msg.c_str()),
                            isc_arg_end};
    status->setErrors(v);   // the status keeps its own copy of the text
}

// ---- text ----------------------------------------------------------------------

std::string Convert(const std::string& in, const char* to, const char* from)
{
    iconv_t cd = ::iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) Refuse("no character conversion from " + std::string(from));
    std::string out(in.size() * 4 + 16, '\0');
    char* src = const_cast<char*>(in.data());
    size_t srcLeft = in.size();
    char* dst = out.data();
    size_t dstLeft = out.size();
    const size_t r = ::iconv(cd, &src, &srcLeft, &dst, &dstLeft);
    ::iconv_close(cd);
    if (r == static_cast<size_t>(-1)) Refuse("a path holds bytes that are not " + std::string(from));
    out.resize(out.size() - dstLeft);
    return out;
}

std::string FromClient(const std::string& sjis) { return Convert(sjis, "UTF-8", "CP932"); }
std::string ToClient(const std::string& utf8) { return Convert(utf8, "CP932", "UTF-8"); }

std::string Trim(const std::string& s)
{
    const auto b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return {};
    return s.substr(b, s.find_last_not_of(" \t\r\n") - b + 1);
}

std::string Upper(std::string s)
{
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

// ---- paths ---------------------------------------------------------------------

fs::path RealPath(const fs::path& p)
{
    char* real = ::realpath(p.c_str(), nullptr);
    if (!real) return {};
    fs::path r(real);
    std::free(real);
    return r;
}

// A permitted folder as configured: resolved when it exists, else as spelt
// (normalised); without a trailing separator.
fs::path FolderResolved(const fs::path& p)
{
    fs::path r = RealPath(p);
    if (r.empty()) r = p.lexically_normal();
    if (!r.has_filename() && r.has_parent_path() && r != r.root_path()) r = r.parent_path();
    return r;
}

// The path a caller's absolute path leads to: its longest existing part with
// every link followed (as the kernel follows it), then the names that do not
// exist yet. ".." among those is refused: text cannot tell where it leads
// once a folder is created or a link appears.
fs::path Resolved(const fs::path& p)
{
    fs::path existing = p.root_path();
    std::vector<std::string> missing;
    for (const fs::path& part : p.relative_path()) {
        const std::string name = part.string();
        if (name.empty() || name == ".") continue;
        if (missing.empty()) {
            const fs::path next = existing / name;
            struct stat st{};
            if (::lstat(next.c_str(), &st) == 0) {
                existing = next;
                continue;
            }
        }
        if (name == "..") Refuse("\"..\" after a folder that does not exist: " + p.string());
        missing.push_back(name);
    }
    fs::path r = RealPath(existing);
    if (r.empty()) Refuse("cannot resolve " + p.string() + ": " + std::strerror(errno));
    for (const std::string& name : missing) r /= name;
    return r;
}

bool Inside(const fs::path& path, const fs::path& root)
{
    auto r = root.begin();
    auto p = path.begin();
    for (; r != root.end(); ++r, ++p) {
        if (p == path.end() || *p != *r) return false;
    }
    return true;
}

// The absolute folders of a ':'-separated list of the server's environment.
std::vector<fs::path> FolderList(const char* variable, const char* fallback)
{
    std::vector<fs::path> out;
    const char* env = std::getenv(variable);
    const std::string list = (env && *env) ? env : fallback;
    std::size_t start = 0;
    while (start <= list.size()) {
        const std::size_t end = std::min(list.find(':', start), list.size());
        const std::string one = Trim(list.substr(start, end - start));
        if (!one.empty() && fs::path(one).is_absolute()) out.push_back(FolderResolved(one));
        start = end + 1;
    }
    return out;
}

std::vector<fs::path> WorkFolders() { return FolderList("HX_SERVER_WORK_DIR", kDefaultWorkDir); }

// ---- messages ------------------------------------------------------------------

// One message buffer read and written through its metadata.
class Message {
public:
    Message(ThrowStatusWrapper* st, IMessageMetadata* meta, void* buf)
        : st_(st), meta_(meta), buf_(static_cast<unsigned char*>(buf)) {}

    bool IsNull(unsigned i) const { return *reinterpret_cast<short*>(buf_ + meta_->getNullOffset(st_, i)) != 0; }

    std::string Text(unsigned i) const
    {
        if (IsNull(i)) return {};
        const unsigned char* p = buf_ + meta_->getOffset(st_, i);
        switch (meta_->getType(st_, i) & ~1u) {
        case SQL_VARYING: {
            ISC_USHORT len;
            std::memcpy(&len, p, sizeof len);
            return std::string(reinterpret_cast<const char*>(p) + 2, len);
        }
        case SQL_TEXT: {
            std::string s(reinterpret_cast<const char*>(p), meta_->getLength(st_, i));
            s.erase(s.find_last_not_of(' ') + 1);
            return s;
        }
        default: Refuse("a text parameter of an unexpected type");
        }
    }

    ISC_QUAD Blob(unsigned i) const
    {
        ISC_QUAD q;
        std::memcpy(&q, buf_ + meta_->getOffset(st_, i), sizeof q);
        return q;
    }

    void SetInteger(unsigned i, long long v)
    {
        unsigned char* p = buf_ + meta_->getOffset(st_, i);
        switch (meta_->getType(st_, i) & ~1u) {
        case SQL_SHORT: { const ISC_SHORT x = static_cast<ISC_SHORT>(v); std::memcpy(p, &x, sizeof x); break; }
        case SQL_LONG: { const ISC_LONG x = static_cast<ISC_LONG>(v); std::memcpy(p, &x, sizeof x); break; }
        case SQL_INT64: { const ISC_INT64 x = v; std::memcpy(p, &x, sizeof x); break; }
        default: Refuse("an integer result of an unexpected type");
        }
        SetNotNull(i);
    }

    void SetText(unsigned i, const std::string& s)
    {
        unsigned char* p = buf_ + meta_->getOffset(st_, i);
        const unsigned cap = meta_->getLength(st_, i);
        switch (meta_->getType(st_, i) & ~1u) {
        case SQL_VARYING: {
            if (s.size() > cap) Refuse("a result longer than its column");
            const ISC_USHORT len = static_cast<ISC_USHORT>(s.size());
            std::memcpy(p, &len, sizeof len);
            std::memcpy(p + 2, s.data(), s.size());
            break;
        }
        case SQL_TEXT:
            if (s.size() > cap) Refuse("a result longer than its column");
            std::memset(p, ' ', cap);
            std::memcpy(p, s.data(), s.size());
            break;
        default: Refuse("a text result of an unexpected type");
        }
        SetNotNull(i);
    }

    void SetBlob(unsigned i, const ISC_QUAD& q)
    {
        std::memcpy(buf_ + meta_->getOffset(st_, i), &q, sizeof q);
        SetNotNull(i);
    }

private:
    void SetNotNull(unsigned i) { *reinterpret_cast<short*>(buf_ + meta_->getNullOffset(st_, i)) = 0; }
    ThrowStatusWrapper* st_;
    IMessageMetadata* meta_;
    unsigned char* buf_;
};

// ---- the calling database --------------------------------------------------------

// The file of the attached database, as the engine opened it.
fs::path DatabaseFile(ThrowStatusWrapper* st, IAttachment* att)
{
    const unsigned char item = isc_info_db_id;
    unsigned char buf[2048] = {};
    att->getInfo(st, 1, &item, sizeof buf, buf);
    // isc_info_db_id, length (2), count (1), then length-prefixed strings; the first is the file.
    if (buf[0] != isc_info_db_id) Refuse("the database file name is not known");
    const unsigned nameLen = buf[4];
    if (5 + nameLen > sizeof buf) Refuse("the database file name is not known");
    return fs::path(std::string(reinterpret_cast<const char*>(buf) + 5, nameLen));
}

// The PATH column of every row of DATAPLACEMAN (UTF-8, non-empty, absolute).
std::vector<std::string> DataPlaceFolders(ThrowStatusWrapper* st, IAttachment* att, ITransaction* tra)
{
    std::vector<std::string> out;
    const char* sql = "SELECT CAST(PATH AS VARCHAR(1024) CHARACTER SET OCTETS) FROM DATAPLACEMAN";
    IStatement* stmt = att->prepare(st, tra, 0, sql, 3, IStatement::PREPARE_PREFETCH_METADATA);
    IMessageMetadata* meta = nullptr;
    IResultSet* rs = nullptr;
    try {
        meta = stmt->getOutputMetadata(st);
        std::vector<unsigned char> row(meta->getMessageLength(st));
        rs = stmt->openCursor(st, tra, nullptr, nullptr, meta, 0);
        Message m(st, meta, row.data());
        while (rs->fetchNext(st, row.data()) == IStatus::RESULT_OK) {
            const std::string raw = Trim(m.Text(0));
            if (raw.empty()) continue;
            std::string utf8;
            try {
                utf8 = FromClient(raw);
            } catch (const Refusal&) {
                continue;   // a row that names no usable folder permits nothing
            }
            if (fs::path(utf8).is_absolute()) out.push_back(utf8);
        }
        rs->close(st);
        rs = nullptr;
        meta->release();
        meta = nullptr;
        stmt->free(st);
    } catch (...) {
        if (rs) rs->release();
        if (meta) meta->release();
        stmt->release();
        throw;
    }
    return out;
}

enum class Scope { Control, WorkOnly };

std::vector<fs::path> PermittedFolders(ThrowStatusWrapper* st, IExternalContext* ctx, Scope scope)
{
    std::vector<fs::path> roots = WorkFolders();
    if (scope == Scope::Control) {
        IAttachment* att = ctx->getAttachment(st);
        ITransaction* tra = ctx->getTransaction(st);
        roots.push_back(FolderResolved(DatabaseFile(st, att).parent_path()));
        // A data place counts only inside a folder the server itself permits.
        std::vector<fs::path> allowed = FolderList("HX_SERVER_DATA_ROOTS", "");
        allowed.insert(allowed.end(), roots.begin(), roots.end());
        std::vector<fs::path> places;
        for (const std::string& f : DataPlaceFolders(st, att, tra)) {
            const fs::path place = FolderResolved(f);
            if (std::any_of(allowed.begin(), allowed.end(), [&](const fs::path& a) { return Inside(place, a); }))
                places.push_back(place);
        }
        roots.insert(roots.end(), places.begin(), places.end());
    }
    return roots;
}

// ---- handles ---------------------------------------------------------------------

class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd()
    {
        if (fd_ >= 0) ::close(fd_);
    }
    Fd(Fd&& o) noexcept : fd_(o.fd_) { o.fd_ = -1; }
    Fd& operator=(Fd&& o) noexcept
    {
        if (this != &o) {
            if (fd_ >= 0) ::close(fd_);
            fd_ = o.fd_;
            o.fd_ = -1;
        }
        return *this;
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    bool ok() const { return fd_ >= 0; }

private:
    int fd_;
};

// A permitted path: its resolved form, the permitted folder it lies in
// (opened) and the names below that folder.
struct Place {
    fs::path full;
    Fd root;
    std::vector<std::string> names;
    bool IsFolderItself() const { return names.empty(); }
    const std::string& Leaf() const { return names.back(); }
};

// The folder of the first count names below the permitted folder, walked from
// its handle one name at a time; a name that is not a folder (a link
// included) ends the walk without a handle.
Fd OpenFolder(const Place& p, std::size_t count)
{
    Fd fd(::fcntl(p.root.get(), F_DUPFD_CLOEXEC, 0));
    for (std::size_t i = 0; fd.ok() && i < count; ++i) {
        Fd next(::openat(fd.get(), p.names[i].c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        struct stat st{};
        if (!next.ok() || ::fstat(next.get(), &st) != 0 || !S_ISDIR(st.st_mode)) return Fd();
        fd = std::move(next);
    }
    return fd;
}

// The folder that holds the path's last name (not for a permitted folder itself).
Fd OpenParent(const Place& p) { return OpenFolder(p, p.names.size() - 1); }

// What the last name is, not following a link; false when it is not there.
bool LeafStat(const Place& p, const Fd& parent, struct stat& st)
{
    return parent.ok() && ::fstatat(parent.get(), p.Leaf().c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

// The resolved path when it lies inside a permitted folder, held by that
// folder; otherwise the call fails.
Place Permitted(const std::string& clientPath, const std::vector<fs::path>& roots)
{
    const std::string utf8 = FromClient(clientPath);
    if (!fs::path(utf8).is_absolute()) Refuse("not an absolute path: " + utf8);
    Place place;
    place.full = Resolved(utf8);
    for (const fs::path& r : roots) {
        if (!Inside(place.full, r)) continue;
        for (const fs::path& part : place.full.lexically_relative(r)) {
            const std::string name = part.string();
            if (name.empty() || name == ".") continue;
            if (name == "..") Refuse("path outside the permitted folders: " + utf8);
            place.names.push_back(name);
        }
        place.root = Fd(::open(r.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        // A data place whose folder is not made yet is reached from its
        // nearest existing parent, walked down by name like the rest: the
        // path still lies inside the place, so nothing beside it is reached.
        for (fs::path base = r; !place.root.ok() && errno == ENOENT && base != base.root_path();) {
            place.names.insert(place.names.begin(), base.filename().string());
            base = base.parent_path();
            place.root = Fd(::open(base.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        }
        if (!place.root.ok()) Refuse("cannot open the folder " + r.string() + ": " + std::strerror(errno));
        return place;
    }
    Refuse("path outside the permitted folders: " + utf8);
}

bool IsRoot(const fs::path& p, const std::vector<fs::path>& roots)
{
    return std::any_of(roots.begin(), roots.end(), [&](const fs::path& r) { return r == p; });
}

// All of a buffer to a file; false on a write error.
bool WriteAll(int fd, const char* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// A file written beside its target in the target's folder (never through a
// link at the temporary name) and renamed over it once it is complete and
// flushed; removed again when it is given up.
class FileBeside {
public:
    FileBeside(const Place& target, const char* tag, mode_t mode)
        : parent_(OpenParent(target)), leaf_(target.Leaf()), tmp_(leaf_ + tag + std::to_string(::getpid()))
    {
        if (parent_.ok())
            fd_ = Fd(::openat(parent_.get(), tmp_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, mode));
    }
    ~FileBeside()
    {
        if (fd_.ok() || !done_) {
            fd_ = Fd();
            if (parent_.ok()) ::unlinkat(parent_.get(), tmp_.c_str(), 0);
        }
    }
    FileBeside(const FileBeside&) = delete;
    FileBeside& operator=(const FileBeside&) = delete;
    bool ok() const { return fd_.ok(); }
    int fd() const { return fd_.get(); }
    bool Commit()
    {
        if (!fd_.ok() || ::fsync(fd_.get()) != 0) return false;
        fd_ = Fd();
        if (::renameat(parent_.get(), tmp_.c_str(), parent_.get(), leaf_.c_str()) != 0) return false;
        done_ = true;
        ::fsync(parent_.get());
        return true;
    }

private:
    Fd parent_;
    std::string leaf_, tmp_;
    Fd fd_;
    bool done_ = false;
};

// ---- the operations ------------------------------------------------------------

// Copies a file; the target appears whole or not at all (written beside it, then renamed).
bool CopyFile(const Place& from, const Place& to)
{
    if (from.IsFolderItself() || to.IsFolderItself()) return false;
    const Fd fromParent = OpenParent(from);
    if (!fromParent.ok()) return false;
    const Fd in(::openat(fromParent.get(), from.Leaf().c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    struct stat st{};
    if (!in.ok() || ::fstat(in.get(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    struct stat target{};
    if (LeafStat(to, OpenParent(to), target) && S_ISDIR(target.st_mode)) return false;
    FileBeside out(to, ".hxcp-", st.st_mode & 0777);
    if (!out.ok() || ::fchmod(out.fd(), st.st_mode & 0777) != 0) return false;
    std::vector<char> buf(1 << 16);
    while (true) {
        const ssize_t n = ::read(in.get(), buf.data(), buf.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) break;
        if (!WriteAll(out.fd(), buf.data(), static_cast<std::size_t>(n))) return false;
    }
    return out.Commit();
}

int FileOperation(const std::string& mode, const Place& p1, const Place* p2)
{
    if (mode == "FEXIST" || mode == "FDEL") {
        if (p1.IsFolderItself()) return 0;
        const Fd parent = OpenParent(p1);
        struct stat st{};
        if (!LeafStat(p1, parent, st) || !S_ISREG(st.st_mode)) return 0;
        if (mode == "FEXIST") return 1;
        return ::unlinkat(parent.get(), p1.Leaf().c_str(), 0) == 0 ? 1 : 0;
    }
    if (mode == "FCOPY") return p2 && CopyFile(p1, *p2) ? 1 : 0;
    return 0;
}

// Removes name in the folder dirfd with all it holds; a link is removed, never
// followed. True when nothing is left under the name.
bool RemoveTree(int dirfd, const std::string& name)
{
    struct stat st{};
    if (::fstatat(dirfd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return errno == ENOENT;
    if (!S_ISDIR(st.st_mode)) return ::unlinkat(dirfd, name.c_str(), 0) == 0;
    const int fd = ::openat(dirfd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return false;
    }
    std::vector<std::string> entries;
    while (const dirent* e = ::readdir(dir)) {
        const std::string n = e->d_name;
        if (n != "." && n != "..") entries.push_back(n);
    }
    bool ok = true;
    for (const std::string& n : entries) ok = RemoveTree(::dirfd(dir), n) && ok;
    ::closedir(dir);
    return ok && ::unlinkat(dirfd, name.c_str(), AT_REMOVEDIR) == 0;
}

// given: the path as the caller spelt it (its last name is never followed by RMDIR).
int DirectoryTest(const std::string& mode, const Place& p, const std::string& given, const std::vector<fs::path>& roots)
{
    if (mode == "DEXIST") return OpenFolder(p, p.names.size()).ok() ? 1 : 0;
    if (mode == "MKDIR") {
        Fd fd(::fcntl(p.root.get(), F_DUPFD_CLOEXEC, 0));
        for (const std::string& name : p.names) {
            if (!fd.ok()) return 0;
            if (::mkdirat(fd.get(), name.c_str(), 0777) != 0 && errno != EEXIST) return 0;
            Fd next(::openat(fd.get(), name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            struct stat st{};
            if (!next.ok() || ::fstat(next.get(), &st) != 0 || !S_ISDIR(st.st_mode)) return 0;
            fd = std::move(next);
        }
        return fd.ok() ? 1 : 0;
    }
    if (mode == "RMDIR") {
        if (p.IsFolderItself() || IsRoot(p.full, roots)) Refuse("a permitted folder itself is not removed: " + p.full.string());
        std::string last = given;
        while (last.size() > 1 && last.back() == '/') last.pop_back();
        struct stat st{};
        if (::lstat(last.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) return 0;
        const Fd parent = OpenParent(p);
        if (!LeafStat(p, parent, st) || !S_ISDIR(st.st_mode)) return 0;
        return RemoveTree(parent.get(), p.Leaf()) ? 1 : 0;
    }
    return 0;
}

// ---- routine plumbing ----------------------------------------------------------

class Routine {
public:
    Routine(ThrowStatusWrapper* st, IRoutineMetadata* md)
        : in_(md->getInputMetadata(st)), out_(md->getOutputMetadata(st)) {}
    ~Routine()
    {
        if (in_) in_->release();
        if (out_) out_->release();
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;

protected:
    IMessageMetadata* in_;
    IMessageMetadata* out_;
};

// A result set of the one row that open() has filled in.
class OneRow : public IExternalResultSetImpl<OneRow, ThrowStatusWrapper> {
public:
    void dispose() override { delete this; }
    FB_BOOLEAN fetch(ThrowStatusWrapper*) override
    {
        const bool first = !done_;
        done_ = true;
        return first ? FB_TRUE : FB_FALSE;
    }

private:
    bool done_ = false;
};

enum class ProcKind { FileOperation, DirectoryTest, LongToShort };

class Procedure : public IExternalProcedureImpl<Procedure, ThrowStatusWrapper>, Routine {
public:
    Procedure(ThrowStatusWrapper* st, IRoutineMetadata* md, ProcKind kind) : Routine(st, md), kind_(kind) {}
    void dispose() override { delete this; }
    void getCharSet(ThrowStatusWrapper*, IExternalContext*, char*, unsigned) override {}

    IExternalResultSet* open(ThrowStatusWrapper* st, IExternalContext* ctx, void* inBuf, void* outBuf) override
    {
        try {
            Message in(st, in_, inBuf);
            Message out(st, out_, outBuf);
            if (kind_ == ProcKind::LongToShort) {
                out.SetText(0, ToClient(ShortName(st, ctx, in.Text(0))));
                return new OneRow;
            }
            const std::string mode = Upper(Trim(in.Text(0)));
            const std::string path1 = in.Text(1);
            int result = 0;
            if (!Trim(path1).empty()) {
                const auto roots = PermittedFolders(st, ctx, Scope::Control);
                const Place p1 = Permitted(path1, roots);
                if (kind_ == ProcKind::FileOperation) {
                    const std::string path2 = in.Text(2);
                    if (mode == "FCOPY") {
                        if (!Trim(path2).empty()) {
                            const Place p2 = Permitted(path2, roots);
                            result = FileOperation(mode, p1, &p2);
                        }
                    } else {
                        result = FileOperation(mode, p1, nullptr);
                    }
                } else {
                    result = DirectoryTest(mode, p1, FromClient(path1), roots);
                }
            }
            out.SetInteger(0, result);
            return new OneRow;
        } catch (const Refusal& r) {
            SetRefusal(st, r.text);
            return nullptr;
        }
    }

private:
    // Linux has no 8.3 names: the resolved form of the path, so that two
    // spellings of one file compare equal. Outside the permitted folders only
    // the text is normalised (nothing of the file system is looked at).
    static std::string ShortName(ThrowStatusWrapper* st, IExternalContext* ctx, const std::string& clientPath)
    {
        const std::string utf8 = FromClient(Trim(clientPath));
        if (utf8.empty()) return {};
        const fs::path lexical = fs::path(utf8).lexically_normal();
        if (!lexical.is_absolute()) return lexical.string();
        fs::path resolved;
        try {
            resolved = Resolved(lexical);
        } catch (const Refusal&) {
            return lexical.string();
        }
        for (const fs::path& r : PermittedFolders(st, ctx, Scope::Control))
            if (Inside(resolved, r)) return resolved.string();
        return lexical.string();
    }

    ProcKind kind_;
};

class ProcedureFactory : public IUdrProcedureFactoryImpl<ProcedureFactory, ThrowStatusWrapper> {
public:
    explicit ProcedureFactory(ProcKind kind) : kind_(kind) {}
    void dispose() override {}
    void setup(ThrowStatusWrapper*, IExternalContext*, IRoutineMetadata*, IMetadataBuilder*, IMetadataBuilder*) override
    {
    }
    IExternalProcedure* newItem(ThrowStatusWrapper* st, IExternalContext*, IRoutineMetadata* md) override
    {
        return new Procedure(st, md, kind_);
    }

private:
    ProcKind kind_;
};

enum class FuncKind { FileToBlob, BlobToFile };

class Function : public IExternalFunctionImpl<Function, ThrowStatusWrapper>, Routine {
public:
    Function(ThrowStatusWrapper* st, IRoutineMetadata* md, FuncKind kind) : Routine(st, md), kind_(kind) {}
    void dispose() override { delete this; }
    void getCharSet(ThrowStatusWrapper*, IExternalContext*, char*, unsigned) override {}

    void execute(ThrowStatusWrapper* st, IExternalContext* ctx, void* inBuf, void* outBuf) override
    {
        try {
            Message in(st, in_, inBuf);
            Message out(st, out_, outBuf);
            const std::string path = in.Text(0);
            if (Trim(path).empty()) Refuse("no file named");
            const Place p = Permitted(path, PermittedFolders(st, ctx, Scope::WorkOnly));
            if (p.IsFolderItself()) Refuse("a folder is not a file: " + p.full.string());
            IAttachment* att = ctx->getAttachment(st);
            ITransaction* tra = ctx->getTransaction(st);
            if (kind_ == FuncKind::FileToBlob)
                out.SetBlob(0, FileToBlob(st, att, tra, p));
            else
                out.SetInteger(0, in.IsNull(1) ? -1 : BlobToFile(st, att, tra, in.Blob(1), p));
        } catch (const Refusal& r) {
            SetRefusal(st, r.text);
        }
    }

private:
    static ISC_QUAD FileToBlob(ThrowStatusWrapper* st, IAttachment* att, ITransaction* tra, const Place& p)
    {
        const Fd parent = OpenParent(p);
        const Fd file(parent.ok() ? ::openat(parent.get(), p.Leaf().c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC) : -1);
        struct stat info{};
        if (!file.ok() || ::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode)) Refuse("cannot read " + p.full.string());
        ISC_QUAD id{};
        IBlob* blob = att->createBlob(st, tra, &id, 0, nullptr);
        try {
            std::vector<char> buf(32768);
            while (true) {
                const ssize_t n = ::read(file.get(), buf.data(), buf.size());
                if (n < 0 && errno == EINTR) continue;
                if (n < 0) Refuse("cannot read " + p.full.string());
                if (n == 0) break;
                blob->putSegment(st, static_cast<unsigned>(n), buf.data());
            }
            blob->close(st);
        } catch (...) {
            blob->release();
            throw;
        }
        return id;
    }

    // Writes beside the target and renames it into place; the bytes written.
    static long long BlobToFile(ThrowStatusWrapper* st, IAttachment* att, ITransaction* tra, ISC_QUAD id,
                                const Place& p)
    {
        long long total = 0;
        FileBeside file(p, ".hxbf-", 0666);
        if (!file.ok()) Refuse("cannot write " + p.full.string());
        IBlob* blob = att->openBlob(st, tra, &id, 0, nullptr);
        try {
            std::vector<char> buf(32768);
            while (true) {
                unsigned got = 0;
                const int r = blob->getSegment(st, static_cast<unsigned>(buf.size()), buf.data(), &got);
                if (r == IStatus::RESULT_NO_DATA) break;
                if (!WriteAll(file.fd(), buf.data(), got)) Refuse("cannot write " + p.full.string());
                total += got;
            }
            blob->close(st);
            blob = nullptr;
        } catch (...) {
            if (blob) blob->release();
            throw;
        }
        if (!file.Commit()) Refuse("cannot write " + p.full.string());
        return total;
    }

    FuncKind kind_;
};

class FunctionFactory : public IUdrFunctionFactoryImpl<FunctionFactory, ThrowStatusWrapper> {
public:
    explicit FunctionFactory(FuncKind kind) : kind_(kind) {}
    void dispose() override {}
    void setup(ThrowStatusWrapper*, IExternalContext*, IRoutineMetadata*, IMetadataBuilder*, IMetadataBuilder*) override
    {
    }
    IExternalFunction* newItem(ThrowStatusWrapper* st, IExternalContext*, IRoutineMetadata* md) override
    {
        return new Function(st, md, kind_);
    }

private:
    FuncKind kind_;
};

ProcedureFactory gFileOperation(ProcKind::FileOperation);
ProcedureFactory gDirectoryTest(ProcKind::DirectoryTest);
ProcedureFactory gLongToShort(ProcKind::LongToShort);
FunctionFactory gFileToBlob(FuncKind::FileToBlob);
FunctionFactory gBlobToFile(FuncKind::BlobToFile);

FB_BOOLEAN gUnloaded = FB_FALSE;

}  // namespace

extern "C" FB_DLL_EXPORT FB_BOOLEAN* FB_UDR_PLUGIN_ENTRY_POINT(IStatus* status, FB_BOOLEAN* /*theirUnloadFlag*/,
                                                              IUdrPlugin* plugin)
{
    CheckStatusWrapper st(status);
    plugin->registerProcedure(&st, "fileoperation", &gFileOperation);
    plugin->registerProcedure(&st, "directorytest", &gDirectoryTest);
    plugin->registerProcedure(&st, "longtoshortfilename", &gLongToShort);
    plugin->registerFunction(&st, "file_to_blob", &gFileToBlob);
    plugin->registerFunction(&st, "blob_to_file", &gBlobToFile);
    return &gUnloaded;
}
