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
#include <memory>
#include <thread>
#include <unistd.h>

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

// The work folder the procedures permit and the data-place folder, set before
// the engine or server starts.
const std::string& WorkDir()
{
    static hxtest::TempDir dir{"hx-udr-work"};
    static const std::string path = [] {
        ::setenv("HX_SERVER_WORK_DIR", dir.Path().c_str(), 1);
        ::setenv("HX_SERVER_DATA_ROOTS", PlacesRoot().c_str(), 1);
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

    void Open(Database& db, const std::string& path)
    {
        if (GetParam() == Mode::Server) {
            db.DatabaseName = Server().DatabaseName(path);
            db.Params = {"user_name=" + Server().User(), "password=" + Server().Password(), "lc_ctype=SJIS_0208"};
        } else {
            db.DatabaseName = path;
            db.Params = {"user_name=SYSDBA", "lc_ctype=SJIS_0208"};
        }
        db.Open();
    }

    void Exec(const std::string& sql)
    {
        Transaction tr(&def_);
        TransactionScope scope(tr);
        Query q(&def_, &tr);
        q.SQL.Add(sql);
        q.ExecQuery();
        scope.Commit();
    }

    // WBOOL of FILEOPERATION or DIRECTORYTEST; throws FbError when refused.
    int Call(const std::string& mode, const std::string& p1, const std::string& p2 = "", bool dir = false)
    {
        Transaction tr(&def_);
        TransactionScope scope(tr);
        Query q(&def_, &tr);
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

    std::string ShortName(const std::string& p)
    {
        Transaction tr(&def_);
        TransactionScope scope(tr);
        Query q(&def_, &tr);
        q.SQL.Add("SELECT SHORTNAME FROM LONGTOSHORTFILENAME(:LONGNAME)");
        q.ParamByName("LONGNAME").SetString(p);
        q.ExecQuery();
        return q.FieldByName("SHORTNAME").AsString();
    }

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

// A folder of the place swapped for a link to outside while the routines run
// (a second thread exchanges the two names without pause): whatever passed the
// check is reached from the place's own handle, never through the link, so
// nothing outside is deleted or written.
TEST_P(FileProcedures, ANameSwappedForALinkDuringTheCallLeadsNowhere)
{
    const std::string d = place_ + "/d", alt = place_ + "/alt";
    fs::create_directories(d);
    fs::create_symlink(outside_, alt);
    WriteText(outside_ + "/x", "outside");
    WriteText(place_ + "/src.txt", "src");
    const int inner = ::open(d.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(inner, 0);
    if (::renameat2(AT_FDCWD, d.c_str(), AT_FDCWD, alt.c_str(), RENAME_EXCHANGE) != 0) {
        ::close(inner);
        GTEST_SKIP() << "this file system cannot exchange two names (" << std::strerror(errno) << ")";
    }
    std::atomic<bool> stop{false};
    std::thread swapper([&] {
        while (!stop) ::renameat2(AT_FDCWD, d.c_str(), AT_FDCWD, alt.c_str(), RENAME_EXCHANGE);
    });
    int reached = 0;
    for (int round = 0; round < 300 && fs::exists(outside_ + "/x") && !fs::exists(outside_ + "/planted"); ++round) {
        const int fd = ::openat(inner, "x", O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        if (fd >= 0) ::close(fd);
        try {
            reached += round % 2 == 0 ? Call("FDEL", d + "/x") : Call("FCOPY", place_ + "/src.txt", d + "/planted");
        } catch (const FbError&) {
            // refused: the name was the link when it was checked
        }
    }
    stop = true;
    swapper.join();
    ::close(inner);
    ASSERT_TRUE(fs::exists(outside_ + "/x")) << "the file outside was deleted through the link";
    EXPECT_EQ(hxtest::ReadFileBytes(outside_ + "/x"), "outside");
    for (const auto& e : fs::directory_iterator(outside_))
        EXPECT_EQ(e.path().filename().string().rfind("planted", 0), std::string::npos) << e.path();
    EXPECT_GT(reached, 0) << "the inside folder was reached too";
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
