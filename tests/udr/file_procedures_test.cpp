// The server-side file procedures of the control and file-manager databases,
// through the embedded engine and through a real server.
#include "platform/firebird/database.h"
#include "platform/firebird/fb_environment.h"
#include "platform/firebird/query.h"
#include "tests/support/firebird_server.h"
#include "tests/support/test_support.h"
#include "tools/schema_tool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <stdexcept>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using platform::fb::Database;
using platform::fb::FbError;
using platform::fb::Query;
using platform::fb::Transaction;
using platform::fb::TransactionScope;

namespace {

enum class Mode { Embedded, Server };

// The folder under which the server lets data places lie.
const std::string& PlacesRoot()
{
    static hxtest::TempDir dir{"hx-udr-places"};
    return dir.Path();
}

// The control databases the procedures answer to: one in the sys folder of
// each test's own folder (hxtest::TempDir "hx-udr").
std::string ControlDbPattern() { return (fs::temp_directory_path() / "hx-udr-*/sys/hxaccdef.fdb").string(); }

// A second work folder, on a memory file system where there is one: a copy
// flushes its target to disk, and the race test copies hundreds of times.
const std::string& FastWorkDir()
{
    struct Dir {
        std::string path;
        ~Dir()
        {
            std::error_code ec;
            fs::remove_all(path, ec);
        }
    };
    static const Dir dir = [] {
        std::error_code ec;
        const fs::path base = fs::is_directory("/dev/shm", ec) && ::access("/dev/shm", W_OK) == 0
                                  ? fs::path("/dev/shm")
                                  : fs::temp_directory_path();
        std::string pattern = (base / "hx-udr-fast-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        return Dir{pattern};
    }();
    return dir.path;
}

// The work folders the procedures permit, the data-place folder and the
// control databases, set before the engine or server starts.
const std::string& WorkDir()
{
    static hxtest::TempDir dir{"hx-udr-work"};
    static const std::string path = [] {
        ::setenv("HX_SERVER_WORK_DIR", (dir.Path() + ":" + FastWorkDir()).c_str(), 1);
        ::setenv("HX_SERVER_DATA_ROOTS", PlacesRoot().c_str(), 1);
        ::setenv("HX_SERVER_CONTROL_DB", ControlDbPattern().c_str(), 1);
        return dir.Path();
    }();
    return path;
}

hxtest::FirebirdServer& Server()
{
    WorkDir();
    static auto server = std::make_unique<hxtest::FirebirdServer>();
    return *server;
}

void WriteText(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

class FileProcedures : public ::testing::TestWithParam<Mode> {
protected:
    void SetUp() override
    {
        WorkDir();
        platform::fb::PrepareFirebirdEnvironment();
        sysDir_ = dir_.Path() + "/sys";
        std::string place = PlacesRoot() + "/place-XXXXXX";
        ASSERT_NE(::mkdtemp(place.data()), nullptr);
        place_ = place;
        outside_ = dir_.Path() + "/outside";
        for (const auto& d : {sysDir_, outside_}) fs::create_directories(d);
        hxtest::CreateControlDb(sysDir_ + "/hxaccdef.fdb");
        Open(def_, sysDir_ + "/hxaccdef.fdb");
        Exec("INSERT INTO DATAPLACEMAN (REC, NAME, PATH) VALUES (1, 'A', '" + place_ + "')");
    }
    void TearDown() override
    {
        def_.Close();
        std::error_code ec;
        fs::remove_all(place_, ec);
    }

    // Names db for path, as SYSDBA unless another user is given.
    void Name(Database& db, const std::string& path, const std::string& user = "", const std::string& password = "")
    {
        if (GetParam() == Mode::Server) {
            db.DatabaseName = Server().DatabaseName(path);
            db.Params = {"user_name=" + (user.empty() ? Server().User() : user),
                         "password=" + (user.empty() ? Server().Password() : password), "lc_ctype=SJIS_0208"};
        } else {
            db.DatabaseName = path;
            db.Params = {"user_name=" + (user.empty() ? std::string("SYSDBA") : user), "lc_ctype=SJIS_0208"};
        }
    }
    void Open(Database& db, const std::string& path)
    {
        Name(db, path);
        db.Open();
    }

    static void ExecOn(Database& db, const std::string& sql)
    {
        Transaction tr(&db);
        TransactionScope scope(tr);
        Query q(&db, &tr);
        q.SQL.Add(sql);
        q.ExecQuery();
        scope.Commit();
    }
    void Exec(const std::string& sql) { ExecOn(def_, sql); }

    // WBOOL of FILEOPERATION or DIRECTORYTEST; throws FbError when refused.
    int Call(const std::string& mode, const std::string& p1, const std::string& p2 = "", bool dir = false)
    {
        return CallOn(def_, mode, p1, p2, dir);
    }
    static int CallOn(Database& db, const std::string& mode, const std::string& p1, const std::string& p2 = "",
                      bool dir = false)
    {
        Transaction tr(&db);
        TransactionScope scope(tr);
        Query q(&db, &tr);
        if (dir) {
            q.SQL.Add("SELECT WBOOL FROM DIRECTORYTEST(:MODE,:FILEPATH1)");
        } else {
            q.SQL.Add("SELECT WBOOL FROM FILEOPERATION(:MODE,:FILEPATH1,:FILEPATH2)");
            q.ParamByName("FILEPATH2").SetString(p2);
        }
        q.ParamByName("MODE").SetString(mode);
        q.ParamByName("FILEPATH1").SetString(p1);
        q.ExecQuery();
        const int r = q.FieldByName("WBOOL").AsInteger();
        scope.Commit();
        return r;
    }
    int Dir(const std::string& mode, const std::string& p) { return Call(mode, p, "", true); }

    std::string ShortName(const std::string& p) { return ShortNameOn(def_, p); }
    static std::string ShortNameOn(Database& db, const std::string& p)
    {
        return SelectOn(db, "SELECT SHORTNAME AS V FROM LONGTOSHORTFILENAME(:P)", p, true);
    }
    // The bytes of SP_FILETOBLOB (path) on db; throws FbError when refused.
    static std::string FileToBlobOn(Database& db, const std::string& path)
    {
        return SelectOn(db, "SELECT SP_FILETOBLOB(:P) AS V FROM RDB$DATABASE", path, false);
    }
    // V of a one-row SELECT with the parameter P, as text or as raw bytes.
    static std::string SelectOn(Database& db, const std::string& sql, const std::string& p, bool text)
    {
        Transaction tr(&db);
        TransactionScope scope(tr);
        Query q(&db, &tr);
        q.SQL.Add(sql);
        q.ParamByName("P").SetString(p);
        q.ExecQuery();
        return text ? q.FieldByName("V").AsString() : q.FieldByName("V").AsBytes();
    }

    // A database of a second server user, who may do no more than create
    // databases, with the routines (and the table of data places they read)
    // declared as in a control database; left attached in db.
    void MakeForeignDatabase(Database& db, const std::string& file)
    {
        if (GetParam() == Mode::Server) {
            Exec("CREATE OR ALTER USER " + kOtherUser + " PASSWORD '" + kOtherPassword + "'");
            Exec("GRANT CREATE DATABASE TO USER " + kOtherUser);
        }
        Name(db, file, kOtherUser, kOtherPassword);
        db.CreateDatabase();
        ExecOn(db, "CREATE TABLE DATAPLACEMAN (REC INTEGER NOT NULL, NAME VARCHAR(20), PATH VARCHAR(127))");
        ExecOn(db, "CREATE PROCEDURE FILEOPERATION (MODE VARCHAR(10) CHARACTER SET NONE, "
                   "FILEPATH1 VARCHAR(1024) CHARACTER SET NONE, FILEPATH2 VARCHAR(1024) CHARACTER SET NONE) "
                   "RETURNS (WBOOL INTEGER) EXTERNAL NAME 'hxfileops!fileoperation' ENGINE UDR");
        ExecOn(db, "CREATE PROCEDURE DIRECTORYTEST (MODE VARCHAR(10) CHARACTER SET NONE, "
                   "FILEPATH1 VARCHAR(1024) CHARACTER SET NONE) "
                   "RETURNS (WBOOL INTEGER) EXTERNAL NAME 'hxfileops!directorytest' ENGINE UDR");
        ExecOn(db, "CREATE PROCEDURE LONGTOSHORTFILENAME (LONGNAME VARCHAR(1024) CHARACTER SET NONE) "
                   "RETURNS (SHORTNAME VARCHAR(1024) CHARACTER SET NONE) "
                   "EXTERNAL NAME 'hxfileops!longtoshortfilename' ENGINE UDR");
        ExecOn(db, "CREATE FUNCTION SP_FILETOBLOB (FILEPATH VARCHAR(1024) CHARACTER SET NONE) "
                   "RETURNS BLOB SUB_TYPE 0 EXTERNAL NAME 'hxfileops!file_to_blob' ENGINE UDR");
    }
    void DropForeignDatabase(Database& db)
    {
        db.DropDatabase();
        if (GetParam() == Mode::Server) {
            Exec("REVOKE CREATE DATABASE FROM USER " + kOtherUser);
            Exec("DROP USER " + kOtherUser);
        }
    }
    const std::string kOtherUser = "HXOTHER", kOtherPassword = "o7x2k9q4";

    hxtest::TempDir dir_{"hx-udr"};
    std::string sysDir_, place_, outside_;
    Database def_;
};

TEST_P(FileProcedures, FileOperationsInsidePermittedFolders)
{
    const std::string src = place_ + "/src.txt";
    WriteText(src, "content");
    EXPECT_EQ(Call("FEXIST", src), 1);
    EXPECT_EQ(Call("fexist", place_ + "/none.txt"), 0);
    EXPECT_EQ(Call("FEXIST", place_), 0) << "a folder is not a file";
    // Copy across permitted folders (data place to SysDir and to the work folder).
    EXPECT_EQ(Call("FCOPY", src, sysDir_ + "/copy.txt"), 1);
    EXPECT_EQ(hxtest::ReadFileBytes(sysDir_ + "/copy.txt"), "content");
    WriteText(WorkDir() + "/old.txt", "old");
    EXPECT_EQ(Call("fcopy", src, WorkDir() + "/old.txt"), 1) << "an existing target is replaced";
    EXPECT_EQ(hxtest::ReadFileBytes(WorkDir() + "/old.txt"), "content");
    EXPECT_EQ(Call("FCOPY", src, ""), 0);
    EXPECT_EQ(Call("FCOPY", place_ + "/none.txt", place_ + "/x.txt"), 0);
    EXPECT_FALSE(fs::exists(place_ + "/x.txt"));
    EXPECT_EQ(Call("FDEL", src), 1);
    EXPECT_FALSE(fs::exists(src));
    EXPECT_EQ(Call("FDEL", src), 0);
    EXPECT_EQ(Call("COPY", sysDir_ + "/copy.txt", place_ + "/y.txt"), 0) << "unknown mode";
    EXPECT_EQ(Call("FEXIST", ""), 0);
}

TEST_P(FileProcedures, DirectoryOperations)
{
    const std::string sub = place_ + "/0001/deep";
    EXPECT_EQ(Dir("DEXIST", sub), 0);
    EXPECT_EQ(Dir("MKDIR", sub), 1);
    EXPECT_TRUE(fs::is_directory(sub));
    EXPECT_EQ(Dir("dexist", sub), 1);
    WriteText(sub + "/f.txt", "x");
    EXPECT_EQ(Dir("RMDIR", place_ + "/0001"), 1) << "removed with its contents";
    EXPECT_FALSE(fs::exists(place_ + "/0001"));
    EXPECT_EQ(Dir("RMDIR", place_ + "/0001"), 0);
    EXPECT_EQ(Dir("MKDIR", WorkDir() + "/10001"), 1);
    // A Japanese folder name travels as Shift-JIS and lands as UTF-8 on disk.
    EXPECT_EQ(Dir("MKDIR", place_ + "/決算データ"), 1);
    EXPECT_TRUE(fs::is_directory(place_ + "/決算データ"));
    EXPECT_EQ(Dir("DEXIST", place_ + "/決算データ"), 1);

    // A new place's row comes first; then its folder can be asked for and made.
    const std::string fresh = place_ + "07";
    Exec("INSERT INTO DATAPLACEMAN (REC, NAME, PATH) VALUES (7, 'N', '" + fresh + "')");
    EXPECT_EQ(Dir("DEXIST", fresh), 0);
    EXPECT_EQ(Dir("MKDIR", fresh + "/0001"), 1);
    EXPECT_TRUE(fs::is_directory(fresh + "/0001"));
    EXPECT_EQ(Dir("DEXIST", fresh), 1);
    EXPECT_THROW(Dir("RMDIR", fresh), FbError) << "the place itself stays";
    EXPECT_THROW(Dir("MKDIR", place_ + "08"), FbError) << "a folder beside it without a row";
    fs::remove_all(fresh);
}

TEST_P(FileProcedures, PathsOutsideThePermittedFoldersAreRefused)
{
    WriteText(outside_ + "/secret.txt", "secret");
    fs::create_directories(outside_ + "/keep");
    WriteText(outside_ + "/keep/file.txt", "kept");
    WriteText(place_ + "/src.txt", "src");
    fs::create_symlink(outside_, place_ + "/link");
    fs::create_symlink(outside_ + "/secret.txt", place_ + "/flink");
    // A name that does not exist, then "..": as text it folds away, but the
    // kernel follows the link once the missing folder exists.
    const std::string folded = place_ + "/absent/../link";
    const struct {
        std::string mode, p1, p2;
        bool dir;
    } cases[] = {
        {"FEXIST", outside_ + "/secret.txt", "", false},
        {"FDEL", outside_ + "/secret.txt", "", false},
        {"FEXIST", place_ + "/../outside/secret.txt", "", false},
        {"FDEL", place_ + "/link/secret.txt", "", false},
        {"FCOPY", outside_ + "/secret.txt", place_ + "/stolen.txt", false},
        {"FCOPY", sysDir_ + "/hxaccdef.fdb", outside_ + "/db.fdb", false},
        {"FEXIST", "relative/secret.txt", "", false},
        {"MKDIR", outside_ + "/new", "", true},
        {"RMDIR", outside_, "", true},
        {"RMDIR", sysDir_, "", true},
        {"RMDIR", place_ + "/", "", true},
        {"FEXIST", place_ + "/flink", "", false},
        {"FDEL", place_ + "/flink", "", false},
        {"FCOPY", place_ + "/flink", place_ + "/stolen.txt", false},
        {"MKDIR", folded + "/new", "", true},
        {"FEXIST", folded + "/secret.txt", "", false},
        {"FCOPY", folded + "/secret.txt", place_ + "/stolen.txt", false},
        {"FCOPY", place_ + "/src.txt", folded + "/planted.txt", false},
        {"FDEL", folded + "/secret.txt", "", false},
        {"RMDIR", folded + "/keep", "", true},
        {"RMDIR", folded, "", true},
        {"MKDIR", "relative/new", "", true},
        {"RMDIR", place_ + "/link", "", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode + " " + c.p1 + " " + c.p2);
        EXPECT_THROW(c.dir ? Dir(c.mode, c.p1) : Call(c.mode, c.p1, c.p2), FbError);
    }
    EXPECT_EQ(hxtest::ReadFileBytes(outside_ + "/secret.txt"), "secret");
    EXPECT_FALSE(fs::exists(place_ + "/stolen.txt"));
    EXPECT_FALSE(fs::exists(outside_ + "/db.fdb"));
    EXPECT_FALSE(fs::exists(outside_ + "/new"));
    EXPECT_FALSE(fs::exists(outside_ + "/planted.txt"));
    EXPECT_FALSE(fs::exists(place_ + "/absent"));
    EXPECT_EQ(hxtest::ReadFileBytes(outside_ + "/keep/file.txt"), "kept");
    EXPECT_TRUE(fs::is_directory(sysDir_));
    EXPECT_TRUE(fs::is_directory(place_));
    // A link inside the place to a folder inside it is not followed by RMDIR.
    fs::create_directories(place_ + "/real");
    fs::create_symlink(place_ + "/real", place_ + "/inner");
    EXPECT_EQ(Dir("RMDIR", place_ + "/inner"), 0);
    EXPECT_TRUE(fs::is_directory(place_ + "/real"));

    // A row of DATAPLACEMAN cannot widen the permitted folders: neither '/'
    // nor a folder outside those the server permits.
    Exec("INSERT INTO DATAPLACEMAN (REC, NAME, PATH) VALUES (2, 'R', '/')");
    Exec("INSERT INTO DATAPLACEMAN (REC, NAME, PATH) VALUES (3, 'O', '" + outside_ + "')");
    for (const std::string& p : {outside_ + "/secret.txt", std::string("/etc/passwd")}) {
        SCOPED_TRACE(p);
        EXPECT_THROW(Call("FEXIST", p), FbError);
        EXPECT_THROW(Call("FCOPY", p, place_ + "/stolen.txt"), FbError);
    }
    EXPECT_THROW(Dir("MKDIR", outside_ + "/new"), FbError);
    EXPECT_FALSE(fs::exists(place_ + "/stolen.txt"));
    EXPECT_EQ(Call("FEXIST", place_ + "/src.txt"), 1) << "the permitted place still works";
    // A data place removed from DATAPLACEMAN permits nothing any more.
    Exec("DELETE FROM DATAPLACEMAN");
    EXPECT_THROW(Dir("DEXIST", place_), FbError);
}

// Exchanges two names (a folder and a link) again and again on a thread of its
// own once started; a is the folder again when it stops. Holds a handle of the
// folder itself, through which a test reaches it whatever its name.
class NameExchange {
public:
    NameExchange(std::string a, std::string b)
        : a_(std::move(a)), b_(std::move(b)), folder_(::open(a_.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC))
    {
        works_ = folder_ >= 0 && Exchange() && Exchange();
        if (!works_) error_ = std::strerror(errno);
    }
    ~NameExchange()
    {
        Stop();
        if (folder_ >= 0) ::close(folder_);
    }
    NameExchange(const NameExchange&) = delete;
    NameExchange& operator=(const NameExchange&) = delete;
    // False (with the reason) when this file system cannot exchange two names.
    bool Works() const { return works_; }
    const std::string& Error() const { return error_; }
    int Folder() const { return folder_; }
    void Start()
    {
        thread_ = std::thread([this] {
            while (!stop_) {
                Exchange();
                std::this_thread::yield();
            }
        });
    }
    void Stop()
    {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        struct stat st{};
        if (::lstat(a_.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) Exchange();
    }

private:
    bool Exchange() { return ::renameat2(AT_FDCWD, a_.c_str(), AT_FDCWD, b_.c_str(), RENAME_EXCHANGE) == 0; }
    std::string a_, b_, error_;
    int folder_;
    bool works_ = false;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// A folder of the place swapped for a link to outside while the routines run
// (a second thread exchanges the two names over and over): whatever passed the
// check is reached from the place's own handle, never through the link, so
// nothing outside is deleted or written.
TEST_P(FileProcedures, ANameSwappedForALinkDuringTheCallLeadsNowhere)
{
    const std::string d = place_ + "/d", alt = place_ + "/alt";
    fs::create_directories(d);
    fs::create_symlink(outside_, alt);
    WriteText(outside_ + "/x", "outside");
    WriteText(place_ + "/src.txt", "src");
    NameExchange swap(d, alt);
    if (!swap.Works()) GTEST_SKIP() << "this file system cannot exchange two names (" << swap.Error() << ")";
    swap.Start();
    int reached = 0;
    for (int round = 0; round < 300 && fs::exists(outside_ + "/x") && !fs::exists(outside_ + "/planted"); ++round) {
        const int fd = ::openat(swap.Folder(), "x", O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        if (fd >= 0) ::close(fd);
        try {
            reached += round % 2 == 0 ? Call("FDEL", d + "/x") : Call("FCOPY", place_ + "/src.txt", d + "/planted");
        } catch (const FbError&) {
            // refused: the name was the link when it was checked
        }
    }
    swap.Stop();
    ASSERT_TRUE(fs::exists(outside_ + "/x")) << "the file outside was deleted through the link";
    EXPECT_EQ(hxtest::ReadFileBytes(outside_ + "/x"), "outside");
    for (const auto& e : fs::directory_iterator(outside_))
        EXPECT_EQ(e.path().filename().string().rfind("planted", 0), std::string::npos) << e.path();
    EXPECT_GT(reached, 0) << "the inside folder was reached too";
}

// Writes text to name in the folder dirfd (the test's own handle of a folder).
void WriteAt(int dirfd, const char* name, const std::string& text)
{
    const int fd = ::openat(dirfd, name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return;
    const ssize_t n = ::write(fd, text.data(), text.size());
    (void)n;
    ::close(fd);
}

// The data place's folder itself exchanged, name for name, with a link to a
// folder outside while the routines copy out of the place, delete in it and
// copy into it: the place is reached from "/" by handle, its own name
// included, never through the link, so nothing outside is read, deleted or
// written.
TEST_P(FileProcedures, ThePlaceItselfSwappedForALinkLeadsNowhere)
{
    const std::string alt = dir_.Path() + "/place-alt";
    fs::create_symlink(outside_, alt);
    WriteText(outside_ + "/x", "outside");
    WriteText(outside_ + "/secret", "outside");
    const std::string got = FastWorkDir() + "/got", give = FastWorkDir() + "/give";
    WriteText(give, "given");
    NameExchange swap(place_, alt);
    if (!swap.Works()) GTEST_SKIP() << "this file system cannot exchange two names (" << swap.Error() << ")";
    swap.Start();
    int reached = 0, leaked = 0;
    for (int round = 0; round < 1000 && leaked == 0 && fs::exists(outside_ + "/x"); ++round) {
        WriteAt(swap.Folder(), "x", "inside");
        WriteAt(swap.Folder(), "secret", "inside");
        try {
            switch (round % 3) {
            case 0:
                if (Call("FCOPY", place_ + "/secret", got) == 1) {
                    ++reached;
                    if (hxtest::ReadFileBytes(got) != "inside") ++leaked;
                }
                break;
            case 1: reached += Call("FDEL", place_ + "/x"); break;
            default: reached += Call("FCOPY", give, place_ + "/planted"); break;
            }
        } catch (const FbError&) {
            // refused: the place was the link when it was checked
        }
    }
    swap.Stop();
    fs::remove(got);
    fs::remove(give);
    EXPECT_EQ(leaked, 0) << "a file outside was copied out through the link";
    ASSERT_TRUE(fs::exists(outside_ + "/x")) << "the file outside was deleted through the link";
    EXPECT_EQ(hxtest::ReadFileBytes(outside_ + "/x"), "outside");
    EXPECT_EQ(hxtest::ReadFileBytes(outside_ + "/secret"), "outside");
    EXPECT_FALSE(fs::exists(outside_ + "/planted")) << "a file was written outside through the link";
    EXPECT_EQ(std::distance(fs::directory_iterator(outside_), fs::directory_iterator()), 2);
    EXPECT_GT(reached, 0) << "the place was reached too";
}

// A second server user who may do no more than create databases makes one in
// the server's own folder (named like a control database), declares the
// routines in it and calls them: the server's configuration does not name that
// database, so every call fails and nothing is read, written or deleted.
TEST_P(FileProcedures, RoutinesDeclaredInAnotherDatabaseAreRefused)
{
    hxtest::TempDir other{"hx-udr-other"};
    const bool server = GetParam() == Mode::Server;
    const std::string folder = server ? Server().RootFolder() : other.Path();
    const std::string secret = folder + "/secret.txt";
    WriteText(secret, "secret");
    WriteText(folder + "/victim.txt", "victim");
    fs::create_directories(folder + "/keep");
    WriteText(folder + "/keep/file.txt", "kept");
    WriteText(WorkDir() + "/work.txt", "work");
    // What the server itself keeps there (its user database) and what anyone may reach.
    std::vector<std::string> readable = {secret, WorkDir() + "/work.txt"};
    if (server) readable.push_back(folder + "/security3.fdb");

    Database evil;
    MakeForeignDatabase(evil, folder + "/hxaccdef.fdb");
    const struct {
        std::string mode, p1, p2;
        bool dir;
    } cases[] = {
        {"FDEL", folder + "/victim.txt", "", false},
        {"FCOPY", WorkDir() + "/work.txt", folder + "/planted.txt", false},
        {"MKDIR", folder + "/made", "", true},
        {"RMDIR", folder + "/keep", "", true},
        {"DEXIST", folder, "", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode + " " + c.p1 + " " + c.p2);
        EXPECT_THROW(CallOn(evil, c.mode, c.p1, c.p2, c.dir), FbError);
    }
    for (const std::string& p : readable) {
        SCOPED_TRACE(p);
        EXPECT_THROW(CallOn(evil, "FEXIST", p), FbError);
        EXPECT_THROW(CallOn(evil, "FCOPY", p, WorkDir() + "/stolen"), FbError);
        EXPECT_THROW(FileToBlobOn(evil, p), FbError);
        EXPECT_THROW(ShortNameOn(evil, p), FbError);
    }
    DropForeignDatabase(evil);
    EXPECT_EQ(hxtest::ReadFileBytes(secret), "secret");
    EXPECT_EQ(hxtest::ReadFileBytes(folder + "/victim.txt"), "victim");
    EXPECT_EQ(hxtest::ReadFileBytes(folder + "/keep/file.txt"), "kept");
    EXPECT_FALSE(fs::exists(folder + "/planted.txt"));
    EXPECT_FALSE(fs::exists(folder + "/made"));
    EXPECT_FALSE(fs::exists(WorkDir() + "/stolen"));
    for (const char* name : {"keep", "victim.txt", "secret.txt"}) fs::remove_all(folder + "/" + name);
    fs::remove(WorkDir() + "/work.txt");
}

// Such a database made in a folder of its own, whose folder is then replaced by
// a link to the control database's folder while it stays attached: it is still
// the database it was, and is served no more than before.
TEST_P(FileProcedures, AForeignDatabaseWhoseFolderBecomesALinkIsStillRefused)
{
    hxtest::TempDir other{"hx-udr-other"};
    const std::string folder = other.Path();
    WriteText(sysDir_ + "/src.txt", "src");
    Database evil;
    MakeForeignDatabase(evil, folder + "/hxaccdef.fdb");
    fs::rename(folder, folder + ".real");
    fs::create_directory_symlink(sysDir_, folder);
    EXPECT_THROW(CallOn(evil, "FEXIST", sysDir_ + "/src.txt"), FbError);
    EXPECT_THROW(CallOn(evil, "FCOPY", sysDir_ + "/hxaccdef.fdb", WorkDir() + "/stolen"), FbError);
    EXPECT_THROW(CallOn(evil, "FDEL", sysDir_ + "/src.txt"), FbError);
    EXPECT_THROW(CallOn(evil, "DEXIST", sysDir_, "", true), FbError);
    EXPECT_THROW(ShortNameOn(evil, sysDir_ + "/src.txt"), FbError);
    fs::remove(folder);
    fs::rename(folder + ".real", folder);
    DropForeignDatabase(evil);
    EXPECT_TRUE(fs::exists(sysDir_ + "/src.txt"));
    EXPECT_FALSE(fs::exists(WorkDir() + "/stolen"));
}

// Which databases the routines answer to comes from HX_SERVER_CONTROL_DB of
// the process they run in (here the embedded engine's: this test's own):
// a control database it names, by path or by a pattern, and the file-manager
// database in the same folder; no other.
TEST_P(FileProcedures, OnlyTheDatabasesTheConfigurationNamesAreServed)
{
    if (GetParam() == Mode::Server) GTEST_SKIP() << "the server's configuration is fixed when it starts";
    const std::string file = sysDir_ + "/src.txt";
    WriteText(file, "x");
    const std::string fm = sysDir_ + "/hxfileman.fdb";
    hxtest::CreateFileManDb(fm);
    fs::create_directories(dir_.Path() + "/fm2");
    const std::string fm2 = dir_.Path() + "/fm2/hxfileman.fdb";
    hxtest::CreateFileManDb(fm2);
    WriteText(WorkDir() + "/w.bin", "work");
    fs::create_directory_symlink(sysDir_, dir_.Path() + "/ln");
    const struct {
        std::optional<std::string> setting;
        bool control, fileMan, otherFileMan;
    } cases[] = {
        {std::nullopt, false, false, false},   // the default names the standard server folder only
        {"", false, false, false},
        {sysDir_ + "/hxaccdef.fdb", true, true, false},
        {"/elsewhere/hxaccdef.fdb:" + sysDir_ + "/./hxaccdef.fdb", true, true, false},
        {dir_.Path() + "/ln/hxaccdef.fdb", true, true, false},
        {sysDir_ + "/other.fdb", false, true, false},
        {dir_.Path() + "/s?s/hxaccdef.fdb", true, true, false},
        {dir_.Path() + "/*/hxaccdef.fdb", true, true, true},
        {dir_.Path() + "/*/hxaccdef.fd", false, true, true},
        {dir_.Path() + "/hxaccdef.fdb", false, false, false},
        {dir_.Path() + "/*", false, false, false},
        {"relative/sys/hxaccdef.fdb", false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.setting.value_or("(unset)"));
        hxtest::ScopedEnv env{"HX_SERVER_CONTROL_DB", c.setting};
        if (c.control) {
            EXPECT_EQ(Call("FEXIST", file), 1);
            EXPECT_EQ(ShortName(file), file);
        } else {
            EXPECT_THROW(Call("FEXIST", file), FbError);
            EXPECT_THROW(ShortName(file), FbError);
        }
        for (const auto& [path, served] : {std::pair{fm, c.fileMan}, std::pair{fm2, c.otherFileMan}}) {
            SCOPED_TRACE(path);
            Database db;
            Open(db, path);
            if (served) {
                EXPECT_EQ(FileToBlobOn(db, WorkDir() + "/w.bin"), "work");
            } else {
                EXPECT_THROW(FileToBlobOn(db, WorkDir() + "/w.bin"), FbError);
            }
            db.Close();
        }
    }
    fs::remove(WorkDir() + "/w.bin");
}

TEST_P(FileProcedures, ShortNameIsTheResolvedPath)
{
    EXPECT_EQ(ShortName(sysDir_ + "/./x/../hxaccdef.fdb"), sysDir_ + "/hxaccdef.fdb");
    fs::create_symlink(sysDir_, place_ + "/sys");
    EXPECT_EQ(ShortName(place_ + "/sys/hxaccdef.fdb"), sysDir_ + "/hxaccdef.fdb");
    // Outside: only the text is normalised.
    EXPECT_EQ(ShortName("/elsewhere//a/./b.fdb"), "/elsewhere/a/b.fdb");
    EXPECT_EQ(ShortName(""), "");
}

TEST_P(FileProcedures, FileManagerMovesFilesThroughBlobs)
{
    const std::string fm = sysDir_ + "/hxfileman.fdb";
    hxtest::CreateFileManDb(fm);
    Database db;
    Open(db, fm);
    std::string bytes(70000, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7);
    WriteText(WorkDir() + "/hxacc.10001", bytes);
    Transaction tr(&db);
    {
        TransactionScope scope(tr);
        Query ins(&db, &tr);
        ins.SQL.Add("INSERT INTO FILETRANS(CONTENT_ID,CONTENT) VALUES(:ID,SP_FILETOBLOB(:PATH))");
        ins.ParamByName("ID").SetString("HXZ_10001");
        ins.ParamByName("PATH").SetString(WorkDir() + "/hxacc.10001");
        ins.ExecQuery();
        Query sel(&db, &tr);
        sel.SQL.Add("SELECT CONTENT, SP_BLOBTOFILE(:PATH, CONTENT) AS N FROM FILETRANS WHERE CONTENT_ID='HXZ_10001'");
        sel.ParamByName("PATH").SetString(WorkDir() + "/back.10001");
        sel.ExecQuery();
        ASSERT_FALSE(sel.Eof());
        EXPECT_EQ(sel.FieldByName("CONTENT").AsBytes(), bytes);
        EXPECT_EQ(sel.FieldByName("N").AsInteger(), 70000);
        sel.Close();
        scope.Commit();
    }
    EXPECT_EQ(hxtest::ReadFileBytes(WorkDir() + "/back.10001"), bytes);
    // Only the work folder: SysDir is refused here.
    TransactionScope scope(tr);
    Query bad(&db, &tr);
    bad.SQL.Add("SELECT SP_FILETOBLOB(:PATH) AS C FROM RDB$DATABASE");
    bad.ParamByName("PATH").SetString(sysDir_ + "/hxaccdef.fdb");
    EXPECT_THROW(bad.ExecQuery(), FbError);
    db.Close();
}

INSTANTIATE_TEST_SUITE_P(Modes, FileProcedures, ::testing::Values(Mode::Embedded, Mode::Server),
                         [](const auto& info) { return info.param == Mode::Embedded ? "Embedded" : "Server"; });

}  // namespace
