// The embedded engine shares a file with gbak and isql-fb while the program
// holds it open.
#include "fb_fixture.h"

#include "platform/firebird/fb_environment.h"
#include "platform/process.h"

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <unistd.h>

using namespace platform::fb;

namespace {

class Sharing : public fbtest::ScratchDb {};

// Runs a tool with its output and errors merged into one file, so a test can search that file for
// a message whichever stream it came on. Input defaults to /dev/null, which keeps a tool from
// waiting at a prompt, and env reaches only the started process.
platform::ProcessResult RunTool(const std::vector<std::string>& argv, const std::string& out,
                                const std::string& in = "/dev/null",
                                const std::map<std::string, std::string>& env = {})
{
    platform::ProcessOptions opt;
    opt.stdoutFile = out;
    opt.mergeStderr = true;
    opt.stdinFile = in;
    opt.extraEnv = env;
    return platform::RunProcess(argv, opt);
}

TEST_P(Sharing, GbakAndIsqlOpenTheFileTheProgramHolds)
{
    Exec("CREATE TABLE T (ID INTEGER, S VARCHAR(10))");
    Exec("INSERT INTO T VALUES (1, '消費税')");
    tr_.StartTransaction();   // the program keeps the file open, with a transaction
    // The query and its transaction stay open through all the tool runs below; that is what makes
    // them a test of sharing rather than of a free file.
    Query q(&db_, &tr_);
    q.SQL.Add("SELECT COUNT(*) FROM T");
    q.ExecQuery();

    const std::string log = dir_ / "tool.log";
    auto r = RunTool({"gbak", "-b", "-user", "SYSDBA", path_, dir_ / "copy.fbk"}, log);
    EXPECT_EQ(r.exitCode, 0) << hxtest::ReadFileBytes(log);
    EXPECT_GT(std::filesystem::file_size(dir_ / "copy.fbk"), 0u);

    hxtest::WriteFileBytes(dir_ / "q.sql", "SELECT 'N=' || COUNT(*) FROM T;\n");
    // The statement joins N= to the count, so the one row inserted above appears as N=1, a text
    // easy to find among the tool's other output.
    r = RunTool({"isql-fb", "-q", "-ch", "SJIS_0208", "-user", "SYSDBA", "-i", dir_ / "q.sql", path_}, log);
    EXPECT_EQ(r.exitCode, 0) << hxtest::ReadFileBytes(log);
    EXPECT_NE(hxtest::ReadFileBytes(log).find("N=1"), std::string::npos) << hxtest::ReadFileBytes(log);

    // The same tool under the installed engine's own settings (Super) is refused:
    // this is what the prepared root folder is for.
    r = RunTool({"gbak", "-b", "-user", "SYSDBA", path_, dir_ / "copy2.fbk"}, log, "/dev/null", {{"FIREBIRD", InstalledFirebirdDir()}});
    EXPECT_NE(r.exitCode, 0);
    // The exit code alone could come from another failure, so the message is checked too.
    EXPECT_NE(hxtest::ReadFileBytes(log).find("incompatible"), std::string::npos) << hxtest::ReadFileBytes(log);
}

TEST(FirebirdEnvironment, RootFolderRunsSuperClassicWithRealIntlFiles)
{
    const std::string root = PrepareFirebirdEnvironment();
    ASSERT_FALSE(root.empty());
    // The call also exports the folder to this process's environment, where tools started later
    // find it.
    EXPECT_EQ(std::string(std::getenv("FIREBIRD")), root);
    EXPECT_NE(hxtest::ReadFileBytes(root + "/firebird.conf").find("ServerMode = SuperClassic"), std::string::npos);
    // is_regular_file follows links and would accept a link to a real file, hence the separate
    // is_symlink check.
    for (const char* f : {"/intl/libfbintl.so", "/intl/fbintl.conf"}) {
        EXPECT_TRUE(std::filesystem::is_regular_file(root + f)) << f;
        EXPECT_FALSE(std::filesystem::is_symlink(root + f)) << f;
    }
    // A second call must settle on the same folder.
    EXPECT_EQ(PrepareFirebirdEnvironment(), root);
}

// The engine's root folder is trusted only as this user wrote it: a copy
// changed in place (even to the same size), a folder or file others may
// write, a link or another owner makes it untrusted, and it is built again.
TEST(FirebirdEnvironment, ARootFolderSomeoneElseCouldChangeIsNotTrusted)
{
    hxtest::TempDir dir("hx-fbroot");
    const std::string root = dir / "root";
    // mkdtemp replaces the X characters in place, so the string must be writable and holds the
    // real folder name afterwards.
    std::string tmp = dir / "root.tmp-XXXXXX";
    ASSERT_NE(::mkdtemp(tmp.data()), nullptr);
    // Written once as a pattern; each case below spoils a fresh copy of it.
    WriteFirebirdRoot(tmp, "ServerMode = SuperClassic\n");
    const struct {
        const char* what;
        std::function<void(const std::string&)> spoil;
        // Set for the case that only root can prepare, as giving a file to another user needs that
        // right.
        bool rootOnly;
    } cases[] = {
        {"as written", [](const std::string&) {}, false},
        {"library of the same size", [](const std::string& r) {
             std::string bytes = hxtest::ReadFileBytes(r + "/intl/libfbintl.so");
             // XOR with a nonzero value always changes the byte while the length stays the same,
             // so a check of the size alone would miss it.
             bytes[bytes.size() / 2] ^= 0x5a;
             hxtest::WriteFileBytes(r + "/intl/libfbintl.so", bytes);
         }, false},
        {"folder open to all", [](const std::string& r) { ::chmod(r.c_str(), 0777); }, false},
        {"intl folder writable by the group", [](const std::string& r) { ::chmod((r + "/intl").c_str(), 0770); }, false},
        {"settings writable by others", [](const std::string& r) { ::chmod((r + "/intl/fbintl.conf").c_str(), 0666); }, false},
        {"library replaced by a link", [](const std::string& r) {
             // The file has to go first, because create_symlink fails on an existing path.
             std::filesystem::remove(r + "/intl/libfbintl.so");
             std::filesystem::create_symlink(InstalledFirebirdDir() + "/intl/libfbintl.so", r + "/intl/libfbintl.so");
         }, false},
        {"library of another user", [](const std::string& r) { (void)!::chown((r + "/intl/libfbintl.so").c_str(), 65534, 65534); }, true},
    };
    for (const auto& c : cases) {
        if (c.rootOnly && ::geteuid() != 0) continue;
        SCOPED_TRACE(c.what);
        // Starting from a new copy keeps one case's damage out of the next, so each refusal has a
        // single cause.
        std::filesystem::remove_all(root);
        std::filesystem::copy(tmp, root, std::filesystem::copy_options::recursive);
        ::chmod(root.c_str(), 0700);
        c.spoil(root);
        // The expected result hangs on the label: only the case called "as written" must be
        // trusted, so renaming it turns its expectation round. The std::string makes this a
        // comparison of text, not of pointers.
        EXPECT_EQ(FirebirdRootTrusted(root), std::string(c.what) == "as written");
    }
}

INSTANTIATE_TEST_SUITE_P(Fb, Sharing, ::testing::Values(fbtest::Mode::Embedded), fbtest::ModeName);

}  // namespace

namespace {

TEST(ServerConnection, ABrokenConnectionReadsAsTheNetworkError)
{
    hxtest::TempDir dir("hx-fb");
    hxtest::FirebirdServer server;
    Database db;
    db.DatabaseName = server.DatabaseName(dir / "s.fdb");
    db.Params = {"user_name=" + server.User(), "password=" + server.Password()};
    db.CreateDatabase();
    // Restarting the server ends the attachment behind db while the object still counts on it. The
    // server is running again by the next call, so the error comes from the old connection, not
    // from an absent server.
    server.Stop();
    server.Start();
    Transaction tr(&db);
    // Starting the transaction and running the query are both inside the try, since either may be
    // the first to notice the loss.
    try {
        tr.StartTransaction();
        Query q(&db, &tr);
        q.SQL.Add("SELECT 1 FROM RDB$DATABASE");
        q.ExecQuery();
        FAIL() << "the old connection still answered";
    } catch (const FbError& e) {
        EXPECT_EQ(e.IBErrorCode(), kIscNetworkError) << e.Message();
        // One of the three detail codes is enough, as the break can be noticed at different points
        // of the exchange.
        EXPECT_TRUE(e.HasStatus(335544726) || e.HasStatus(335544727) || e.HasStatus(335544741)) << e.Message();
        EXPECT_EQ(e.SQLCode(), -902);
    }
    EXPECT_FALSE(db.TestConnected());
    // Drops the dead attachment first, so that Open on the same object makes a new one.
    db.ForceClose();
    db.Open();   // the server answers again
    EXPECT_TRUE(db.TestConnected());
}

}  // namespace
