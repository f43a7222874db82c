#pragma once
// Helpers shared by the tests.
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <vector>
#include <string>
#include <sys/types.h>

namespace hxtest {

// A fresh folder under the system temp folder, removed with everything in it.
class TempDir {
public:
    explicit TempDir(const std::string& tag = "hx");
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& Path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }
private:
    std::string path_;
};

// Sets (or with nullopt unsets) environment variables for one scope.
class ScopedEnv {
public:
    ScopedEnv(const std::string& name, const std::optional<std::string>& value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;
private:
    std::string name_;
    std::optional<std::string> old_;
};

// Runs body in a forked child and returns its wait status; the child ends
// with body's result through _exit (no destructors, no test output).
int RunInChild(const std::function<int()>& body);

// Runs body in a forked child that has become user uid (its group uid too,
// no other groups): only a root process can. Returns body's result, or 96
// when the child could not become that user.
int RunAsUser(uid_t uid, const std::function<int()>& body);

// Runs body in a child whose files may grow to at most limit bytes: with
// killed false a write past it fails with EFBIG (a full disk), with killed
// true the child dies by a signal in the middle of that write. Returns the
// wait status.
int RunWithFileLimit(std::size_t limit, bool killed, const std::function<int()>& body);

// A tmpfs of a given size mounted on a fresh folder, for a disk that is
// really full. The mount lies in a mount namespace of the calling thread's
// own (private, so nothing leaks to the machine; it goes with the process at
// the latest). Mounting needs the rights to: without them Mounted() is false
// and Error() says why (the test then skips).
class SmallTmpfs {
public:
    explicit SmallTmpfs(std::size_t bytes);
    ~SmallTmpfs();
    SmallTmpfs(const SmallTmpfs&) = delete;
    SmallTmpfs& operator=(const SmallTmpfs&) = delete;
    bool Mounted() const { return mounted_; }
    const std::string& Error() const { return error_; }
    const std::string& Path() const { return dir_.Path(); }
    std::string operator/(const std::string& name) const { return dir_ / name; }
    // Bytes that can still be written.
    std::size_t Free() const;
    // Takes the space with the file "filler" until at most left bytes are free.
    void FillLeaving(std::size_t left);
    void RemoveFiller();

private:
    TempDir dir_{"hx-tmpfs"};
    bool mounted_ = false;
    std::string error_;
};

std::string ReadFileBytes(const std::string& path);
void WriteFileBytes(const std::string& path, const std::string& bytes);
// A file beside the tests (tests/<relative>).
std::string TestDataPath(const std::string& relative);

// Empty databases of schema/ (the file must not exist yet), without forced
// writes: copies of a template the schema tool makes once per build and schema
// (in <build>/test-db-templates); they throw schematool::SchemaError with
// isql's output when making the template fails.
void CreateControlDb(const std::string& path);
void CreateCompanyDb(const std::string& path);
void CreateFileManDb(const std::string& path);
// The control database of an old release, before the first update step
// (schema/fixtures/control-old), made the same way.
void CreateOldControlDb(const std::string& path);
// A company database of the fixture folder schema/fixtures/<fixture>, made and
// copied the same way; CreateCompanyDb010 is the one at data version 0.1.0,
// the start of the company update steps.
void CreateCompanyFixtureDb(const std::string& fixture, const std::string& path);
void CreateCompanyDb010(const std::string& path);
// A derived table of the numbers 1 to n in its column R, for statements that
// make rows ("INSERT ... SELECT R, ... FROM " + NumberRows(n)): a recursive
// count to about the root of n joined with itself, so that it reads about n
// rows (a window over a cross product numbers the whole product first). The
// count stays under the engine's recursion limit of 1024 up to n = 1,000,000.
std::string NumberRows(int n);
// Overwrites the first pointer page of KAMOKUMST in a company database (a
// file no one has open) with junk: a damage the full validation reports,
// wherever the schema puts that page.
void DamageCompanyDb(const std::string& path);
// The first column of every row of one statement on a database file, as text
// ("" for NULL); the transaction is committed. Without params SYSDBA signs on
// (embedded).
std::vector<std::string> ColumnOf(const std::string& path, const std::string& sql, std::vector<std::string> params = {});

// A loopback port that was free a moment ago (test servers retry when it is
// taken by then), and whether something accepts connections on it.
int FreeLoopbackPort();
bool PortAccepts(int port);

// A listener on a loopback port that never takes a connection: the system
// completes the connects its queue holds (a server that never says a word);
// once FillQueue has filled that queue, further connects get no answer at
// all (a firewall that drops the packets).
class SilentListener {
public:
    SilentListener();
    ~SilentListener();
    SilentListener(const SilentListener&) = delete;
    SilentListener& operator=(const SilentListener&) = delete;
    int Port() const { return port_; }
    void FillQueue();

private:
    int fd_ = -1;
    int port_ = 0;
    std::vector<int> queued_;
};
// Stops a child server by its pid: SIGTERM, SIGKILL after the grace time,
// then waits for it; pid becomes -1. Nothing when pid is not positive.
void StopChild(pid_t& pid, int graceSeconds);

}  // namespace hxtest
