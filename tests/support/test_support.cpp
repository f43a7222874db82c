/*
 * Gives tests their surroundings: scratch folders, environment values, child processes, a disk
 * that can really fill up, Firebird databases and loopback ports. The scoped classes take their
 * resource in the constructor and give it back in the destructor. The RunAsUser and
 * RunWithFileLimit variants wrap the body and pass it to RunInChild, so lost rights and lowered
 * limits end with the child. The database makers go through CopyTemplate and TemplateFor to
 * MadeOncePerBuild, which has the schema tool make a template only when no file of that name
 * exists. The name carries a hash of schema and code, so a changed input leads to a new template.
 */
#include "tests/support/test_support.h"
#include "tests/support/made_once.h"

#include "platform/firebird/database.h"
#include "platform/firebird/query.h"
#include "tools/schema_tool.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <sys/file.h>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <chrono>
#include <csignal>
#include <thread>

namespace hxtest {

TempDir::TempDir(const std::string& tag)
{
    std::string pattern = (std::filesystem::temp_directory_path() / (tag + "-XXXXXX")).string();
    // mkdtemp writes the chosen name over the six X in place, so pattern must be a writable buffer
    // and holds the real path afterwards.
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempDir::~TempDir()
{
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

ScopedEnv::ScopedEnv(const std::string& name, const std::optional<std::string>& value) : name_(name)
{
    // The old value is copied before setenv, which may invalidate the pointer getenv gave. old_
    // stays empty for a variable that was not set, and the destructor then unsets it rather than
    // leaving an empty string. Nested scopes on one name must end in reverse order.
    if (const char* v = std::getenv(name.c_str())) old_ = v;
    if (value) ::setenv(name.c_str(), value->c_str(), 1);
    else ::unsetenv(name.c_str());
}

ScopedEnv::~ScopedEnv()
{
    if (old_) ::setenv(name_.c_str(), old_->c_str(), 1);
    else ::unsetenv(name_.c_str());
}

int RunInChild(const std::function<int()>& body)
{
    // Output still buffered at the fork would exist in both processes and could be printed twice
    // if body flushes.
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        int rc = 99;
        try {
            rc = body();
        } catch (...) {
            // An exception must not unwind into the child's copy of the test runner, so it becomes
            // exit code 98. The exit status keeps only the low 8 bits of a result: 256 would
            // arrive as 0.
            rc = 98;
        }
        ::_exit(rc);
    }
    int status = 0;
    // A signal handled in the parent can interrupt the wait; only that case is retried.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return status;
}

int RunAsUser(uid_t uid, const std::function<int()>& body)
{
    const int status = RunInChild([&] {
        // The order matters: once setuid has given up root, the process may no longer change its
        // groups.
        if (::setgroups(0, nullptr) != 0 || ::setgid(uid) != 0 || ::setuid(uid) != 0) return 96;
        return body();
    });
    // 95 stands for a child that ended by a signal. As 96 and 98 also have meanings here, a body
    // should return other codes.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 95;
}

int RunWithFileLimit(std::size_t limit, bool killed, const std::function<int()>& body)
{
    return RunInChild([&] {
        // The default action of SIGXFSZ dumps core; a core limit of zero keeps that file from
        // being written.
        const rlimit none{0, 0};
        ::setrlimit(RLIMIT_CORE, &none);
        // Soft and hard limit are equal, so an unprivileged body cannot raise it again.
        const rlimit size{static_cast<rlim_t>(limit), static_cast<rlim_t>(limit)};
        if (::setrlimit(RLIMIT_FSIZE, &size) != 0) return 97;
        // With the signal ignored, the write itself returns EFBIG; with the default action the
        // signal ends the process.
        std::signal(SIGXFSZ, killed ? SIG_DFL : SIG_IGN);
        return body();
    });
}

SmallTmpfs::SmallTmpfs(std::size_t bytes)
{
    // Once per thread: a namespace of its own whose mounts do not propagate back.
    static thread_local std::string unshared = [] {
        // The lambda's result is kept per thread: empty for success, otherwise the reason. A later
        // SmallTmpfs on the same thread reuses it, so a failure is reported again without another
        // try.
        if (::unshare(CLONE_NEWNS) != 0) return std::string("unshare: ") + std::strerror(errno);
        // A new namespace starts with copies of the mounts that may still share events with the
        // originals; making them private recursively cuts that link before the tmpfs is mounted.
        if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            return std::string("mount --make-rprivate /: ") + std::strerror(errno);
        return std::string();
    }();
    if (!unshared.empty()) {
        error_ = unshared;
        return;
    }
    const std::string options = "size=" + std::to_string(bytes) + ",mode=0700";
    if (::mount("tmpfs", dir_.Path().c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0) {
        error_ = std::string("mount tmpfs: ") + std::strerror(errno);
        return;
    }
    mounted_ = true;
}

SmallTmpfs::~SmallTmpfs()
{
    // Runs before dir_ is destroyed, so the mount is off the folder when TempDir removes it.
    // MNT_DETACH works even while files on it are open. The object must be destroyed in the mount
    // namespace it was made in, or the path names a folder without this mount.
    if (mounted_) ::umount2(dir_.Path().c_str(), MNT_DETACH);
}

std::size_t SmallTmpfs::Free() const
{
    struct statvfs st {};
    // A failure counts as no space, which also ends the loop in FillLeaving at once.
    if (::statvfs(dir_.Path().c_str(), &st) != 0) return 0;
    return static_cast<std::size_t>(st.f_bavail) * st.f_frsize;
}

void SmallTmpfs::FillLeaving(std::size_t left)
{
    const std::string path = dir_ / "filler";
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) throw std::runtime_error("cannot write " + path);
    const std::string block(4096, '\0');
    // Free space is measured anew each round because tmpfs hands out whole pages. With 4096-byte
    // pages, 12288 free and left = 5000, the first round writes 4096 and leaves 8192; the second
    // writes 3192 but takes a full page, leaving 4096, and the loop stops below the target.
    while (Free() > left) {
        const std::size_t n = std::min(block.size(), Free() - left);
        if (::write(fd, block.data(), n) <= 0) break;
    }
    ::close(fd);
}

void SmallTmpfs::RemoveFiller() { ::unlink((dir_ / "filler").c_str()); }

std::string ReadFileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    std::stringstream ss;
    // Inserting an empty buffer sets the fail bit of ss, but str() still returns "", so an empty
    // file reads as an empty string.
    ss << in.rdbuf();
    return ss.str();
}

void WriteFileBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) throw std::runtime_error("cannot write " + path);
    out << bytes;
}

std::string NumberRows(int n)
{
    // The bounds keep side between 1 and 1000, so side * side fits an int and the recursion counts
    // no further than 999.
    if (n < 1 || n > 1000000) throw std::invalid_argument("NumberRows: " + std::to_string(n) + " rows");
    int side = 1;
    while (side * side < n) ++side;
    const std::string s = std::to_string(side);
    // A gives the row and B the column of a square. For n = 10, side is 4 and A.I stays below (10
    // + 3) / 4 = 3, giving 12 pairs; the last condition drops the two values 10 and 11, and adding
    // 1 turns 0 to 9 into 1 to 10.
    return "(WITH RECURSIVE HX_D (I) AS (SELECT 0 FROM RDB$DATABASE UNION ALL SELECT I + 1 FROM HX_D WHERE I < " +
           std::to_string(side - 1) + ") SELECT A.I * " + s + " + B.I + 1 AS R FROM HX_D A CROSS JOIN HX_D B WHERE A.I < " +
           std::to_string((n + side - 1) / side) + " AND A.I * " + s + " + B.I < " + std::to_string(n) + ")";
}

std::string TestDataPath(const std::string& relative) { return std::string(HX_SOURCE_DIR) + "/tests/" + relative; }

namespace {

// FNV-1a over the inputs that decide what the schema tool makes.
std::uint64_t Fnv1a(const std::string& bytes, std::uint64_t h = 1469598103934665603ull)
{
    // Passing an earlier result as h continues that hash, as if the inputs were one string. The
    // unsigned char keeps bytes above 127 from being sign-extended, and the multiplication wraps
    // at 64 bits.
    for (unsigned char c : bytes) {
        h ^= c;
        h *= 1099511628211ull;
    }
    return h;
}

// The code key is written by the build from the libraries that make a
// template (the schema tool and the platform and database code it calls), so
// a change to any of them makes new templates as a schema change does.
const std::string& TemplateCodeKey()
{
    // Read on the first call and kept for the process. If the lambda throws, the static stays
    // uninitialized and the next call tries again.
    static const std::string key = [] {
        const std::string path = HX_TEMPLATE_CODE_KEY;
        if (!std::filesystem::exists(path))
            throw std::runtime_error("the test-database code key " + path + " is missing: build the target hx_template_key");
        return ReadFileBytes(path);
    }();
    return key;
}

std::string TemplateKey(schematool::DbKind kind, const std::string& schemaDir)
{
    std::uint64_t h = Fnv1a(ReadFileBytes(schematool::SchemaFile(kind, schemaDir)));
    h = Fnv1a(TemplateCodeKey(), h);
    // Sixteen hex digits, zero-padded, and the terminator.
    char buf[17];
    std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(h));
    return buf;
}

}  // namespace

// Hashes the files' bytes one after another, so their order counts and their names do not. An
// empty list gives the hash's start value.
std::string ContentKey(const std::vector<std::string>& files)
{
    std::uint64_t h = Fnv1a("");
    for (const std::string& f : files) h = Fnv1a(ReadFileBytes(f), h);
    char buf[17];
    std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(h));
    return buf;
}

std::string MadeOncePerBuild(const std::string& name, const std::function<void(const std::string& part)>& make)
{
    const std::string dir = std::string(HX_BINARY_DIR) + "/test-db-templates";
    std::filesystem::create_directories(dir);
    const std::string path = dir + "/" + name;
    // This check needs no lock, since path only appears by the rename below and is then complete.
    if (std::filesystem::exists(path)) return path;

    // The lock file is left in place: were it deleted, one process could hold the old file while
    // another locks a new one. O_CLOEXEC keeps programs started by make from holding the lock.
    const int lock = ::open((path + ".lock").c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0600);
    if (lock < 0) throw std::runtime_error("cannot open the template lock in " + dir);
    ::flock(lock, LOCK_EX);
    try {
        // Another process may have made the file while this one waited for the lock.
        if (!std::filesystem::exists(path)) {
            // make works on a name of its own, so a failed or killed run never leaves a half-made
            // file at path. A leftover from an earlier process with the same pid is cleared first.
            const std::string part = path + ".part-" + std::to_string(::getpid());
            std::error_code ec;
            std::filesystem::remove_all(part, ec);
            make(part);
            std::filesystem::rename(part, path);
        }
    } catch (...) {
        ::close(lock);
        throw;
    }
    ::close(lock);
    return path;
}

namespace {

// The template of one kind, made by the schema tool once per build and schema.
std::string TemplateFor(schematool::DbKind kind, const std::string& schemaDir = schematool::DefaultSchemaDir())
{
    const std::string name = std::string(schematool::DbKindName(kind)) + "-" + TemplateKey(kind, schemaDir) + ".fdb";
    return MadeOncePerBuild(name, [&](const std::string& part) { schematool::CreateDatabase(kind, part, schemaDir, false); });
}

// A page-level copy of the closed template is an independent database with the
// template's settings (no forced writes: test data need not survive a crash).
void CopyTemplate(schematool::DbKind kind, const std::string& path,
                  const std::string& schemaDir = schematool::DefaultSchemaDir())
{
    if (path.empty()) throw schematool::SchemaError("no database path given");
    // Checked before TemplateFor, so a wrong path fails without the cost of making a template.
    if (std::filesystem::exists(path)) throw schematool::SchemaError("the database " + path + " exists already");
    std::filesystem::copy_file(TemplateFor(kind, schemaDir), path);
}

}  // namespace

void CreateControlDb(const std::string& path) { CopyTemplate(schematool::DbKind::Control, path); }
void CreateCompanyDb(const std::string& path) { CopyTemplate(schematool::DbKind::Company, path); }
void CreateFileManDb(const std::string& path) { CopyTemplate(schematool::DbKind::FileMan, path); }
void CreateOldControlDb(const std::string& path)
{
    CopyTemplate(schematool::DbKind::Control, path, std::string(HX_SOURCE_DIR) + "/schema/fixtures/control-old");
}

schematool::DemoRoot CreateDemoRoot(schematool::DemoOptions options)
{
    // The template shortcut copies the default schema, so it is installed only when the caller
    // names no schema folder of its own.
    if (options.schemaDir.empty())
        options.createDatabase = [](schematool::DbKind kind, const std::string& path) { CopyTemplate(kind, path); };
    options.forcedWrites = false;
    return schematool::CreateDemoRoot(options);
}
void CreateCompanyFixtureDb(const std::string& fixture, const std::string& path)
{
    CopyTemplate(schematool::DbKind::Company, path, std::string(HX_SOURCE_DIR) + "/schema/fixtures/" + fixture);
}
void CreateCompanyDb010(const std::string& path) { CreateCompanyFixtureDb("company-0.1.0", path); }

std::vector<std::string> ColumnOf(const std::string& path, const std::string& sql, std::vector<std::string> params)
{
    platform::fb::Database db;
    db.DatabaseName = path;
    db.Params = params.empty() ? std::vector<std::string>{"user_name=SYSDBA"} : std::move(params);
    db.Open();
    platform::fb::Transaction tr(&db);
    platform::fb::TransactionScope scope(tr);
    platform::fb::Query q(&db, &tr);
    q.SQL.Add(sql);
    q.ExecQuery();
    std::vector<std::string> rows;
    // A statement without result columns gives no rows instead of a read of field 0. NULL and an
    // empty text both come back as "".
    for (; q.FieldCount() > 0 && !q.Eof(); q.Next()) rows.push_back(q.Fields(0).IsNull() ? "" : q.Fields(0).AsString());
    q.Close();
    scope.Commit();
    return rows;
}

void DamageCompanyDb(const std::string& path)
{
    const std::vector<std::string> found =
        ColumnOf(path, "SELECT P.RDB$PAGE_NUMBER || ' ' || (SELECT MON$PAGE_SIZE FROM MON$DATABASE) FROM RDB$PAGES P "
                       "JOIN RDB$RELATIONS R ON R.RDB$RELATION_ID = P.RDB$RELATION_ID "
                       "WHERE R.RDB$RELATION_NAME = 'KAMOKUMST' AND P.RDB$PAGE_TYPE = 4 AND P.RDB$PAGE_SEQUENCE = 0");
    // An empty result means the table or its pointer page was not found; without this check
    // found[0] would be out of range.
    if (found.empty()) throw std::runtime_error("no pointer page of KAMOKUMST in " + path);
    std::int64_t page = 0, pageSize = 0;
    if (!(std::istringstream(found[0]) >> page >> pageSize) || pageSize <= 0)
        throw std::runtime_error("unreadable page of KAMOKUMST in " + path + ": " + found[0]);
    std::fstream f(path, std::ios::binary | std::ios::in | std::ios::out);
    const std::string junk(static_cast<std::size_t>(pageSize), '\x5a');
    // Pages lie one after another from the start of the file: page 200 at 8192 bytes each begins
    // at 1638400, and the junk covers exactly that page.
    f.seekp(static_cast<std::streamoff>(page * pageSize));
    f.write(junk.data(), static_cast<std::streamsize>(junk.size()));
    // A failed open, seek or write leaves the stream in a failed state, so this one test reports
    // them all.
    if (!f.flush()) throw std::runtime_error("cannot damage " + path);
}

int FreeLoopbackPort()
{
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    if (s < 0) throw std::runtime_error("socket failed");
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system choose; getsockname then reads the choice back into a.
    a.sin_port = 0;
    socklen_t len = sizeof a;
    if (::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
        ::close(s);
        throw std::runtime_error("cannot find a free port");
    }
    ::close(s);
    return ntohs(a.sin_port);
}

SilentListener::SilentListener()
{
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd_ < 0) throw std::runtime_error("socket failed");
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    // A queue of one: the fewest connects fill it.
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd_, 0) != 0 ||
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
        ::close(fd_);
        // The destructor does not run for a constructor that throws, so the socket is closed by
        // hand first.
        throw std::runtime_error("cannot listen on a loopback port");
    }
    port_ = ntohs(a.sin_port);
}

SilentListener::~SilentListener()
{
    for (const int fd : queued_) ::close(fd);
    ::close(fd_);
}

void SilentListener::FillQueue()
{
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<uint16_t>(port_));
    for (int i = 0; i < 4; ++i) {
        // Non-blocking, because connects beyond the queue get no answer and would hold up the
        // test. Their results are ignored for the same reason.
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (fd < 0) continue;
        ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        // The sockets stay open until the destructor; closing one would give up its pending
        // connect.
        queued_.push_back(fd);
    }
}

bool PortAccepts(int port)
{
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    if (s < 0) return false;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<uint16_t>(port));
    // The system completes a connect for a listening socket, so true does not mean that the server
    // has called accept. The call blocks, and on a filled SilentListener it waits until the
    // connect times out.
    const bool ok = ::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    ::close(s);
    return ok;
}

void StopChild(pid_t& pid, int graceSeconds)
{
    // kill with 0 would signal the caller's whole process group, and with -1 every process it may
    // signal.
    if (pid <= 0) return;
    ::kill(pid, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(graceSeconds);
    int status = 0;
    // WNOHANG returns 0 while the child runs. The child's pid, or -1 when there is no such child
    // to wait for, ends the loop.
    while (::waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // The reaped pid may be given to another process, so it is cleared; a second StopChild then
    // does nothing.
    pid = -1;
}

}  // namespace hxtest
