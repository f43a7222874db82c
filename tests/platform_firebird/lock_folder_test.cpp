// The embedded engine's lock folder: one per user, shared by every process
// of that user on a database (copies of the program and the tools they start),
// and a clear message when it cannot be made or used.
#include "platform/firebird/database.h"
#include "platform/firebird/fb_environment.h"
#include "platform/trusted_folder.h"
#include "tests/support/child_instance.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using platform::fb::FirebirdLockFolder;

// The message of FirebirdLockFolder's failure, "" when it returned.
std::string LockFolderFailure()
{
    try {
        FirebirdLockFolder();
        return {};
    } catch (const platform::UnsafeFolderError& e) {
        return e.what();
    }
}

TEST(LockFolder, OneRuleAndTheUsersOwnFolder)
{
    hxtest::TempDir dir("hx-lock");
    const std::string run = dir / "run";
    hxtest::ScopedEnv runtime("HX_RUNTIME_DIR", run);
    {
        SCOPED_TRACE("no FIREBIRD_LOCK: a private folder in the runtime folder");
        hxtest::ScopedEnv lock("FIREBIRD_LOCK", std::nullopt);
        EXPECT_EQ(FirebirdLockFolder(), run + "/firebird-lock");
        struct stat st{};
        ASSERT_EQ(::lstat((run + "/firebird-lock").c_str(), &st), 0);
        EXPECT_TRUE(S_ISDIR(st.st_mode));
        EXPECT_EQ(st.st_mode & 0777, 0700u);
        EXPECT_EQ(st.st_uid, ::geteuid());
        EXPECT_EQ(FirebirdLockFolder(), run + "/firebird-lock") << "the same folder again";
    }
    {
        SCOPED_TRACE("the user's FIREBIRD_LOCK, made when missing");
        hxtest::ScopedEnv lock("FIREBIRD_LOCK", dir / "mine/lock");
        EXPECT_EQ(FirebirdLockFolder(), dir / "mine/lock");
        EXPECT_TRUE(fs::is_directory(dir / "mine/lock"));
    }
}

TEST(LockFolder, AFolderThatCannotBeUsedIsNamedWithWhatToDo)
{
    hxtest::TempDir dir("hx-lock");
    hxtest::WriteFileBytes(dir / "file", "x");
    const std::string run = dir / "run";
    hxtest::ScopedEnv runtime("HX_RUNTIME_DIR", run);
    fs::create_directories(run);
    const struct {
        const char* what;
        std::optional<std::string> given;   // FIREBIRD_LOCK
        std::function<void()> prepare;
        std::string named;
        const char* advice;
    } cases[] = {
        {"FIREBIRD_LOCK names a file", dir / "file", [] {}, dir / "file", "FIREBIRD_LOCK に指定する"},
        {"FIREBIRD_LOCK below a file", dir / "file/lock", [] {}, dir / "file/lock", "FIREBIRD_LOCK に指定する"},
        {"the runtime folder's lock folder open to all", std::nullopt,
         [&] {
             fs::create_directory(run + "/firebird-lock");
             ::chmod((run + "/firebird-lock").c_str(), 0777);
         },
         run + "/firebird-lock", "このフォルダを削除するか"},
        {"the runtime folder's lock folder a link", std::nullopt,
         [&] { fs::create_directory_symlink(dir.Path(), run + "/firebird-lock"); }, run + "/firebird-lock",
         "このフォルダを削除するか"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(run + "/firebird-lock");
        c.prepare();
        hxtest::ScopedEnv lock("FIREBIRD_LOCK", c.given);
        const std::string message = LockFolderFailure();
        EXPECT_NE(message.find("ロック用フォルダ " + c.named + " "), std::string::npos) << message;
        EXPECT_NE(message.find(c.advice), std::string::npos) << message;
    }
    fs::remove(run + "/firebird-lock");
}

// ---- processes of one user on one database -------------------------------------------

// The environment of a process the user starts: the engine's variables of
// this test left out, the runtime folder given.
std::vector<std::string> UserEnvironment(const std::map<std::string, std::string>& given)
{
    std::vector<std::string> env;
    for (char** e = ::environ; *e; ++e) {
        const std::string entry = *e;
        const std::string name = entry.substr(0, entry.find('='));
        if (name == "FIREBIRD" || name == "FIREBIRD_LOCK" || name == "HX_FIREBIRD_ROOT" || given.count(name)) continue;
        env.push_back(entry);
    }
    for (const auto& [k, v] : given) env.push_back(k + "=" + v);
    return env;
}

// Two copies of the program of one user (one runtime folder, no engine
// variable of their own) and the isql-fb that one of them starts, on one
// database at once: all three in the one lock folder of the user, which the
// engine's monitoring shows by seeing all three processes attached.
TEST(LockFolder, TwoCopiesOfTheProgramAndTheirIsqlShareOneFolder)
{
    hxtest::TempDir dir("hx-lock");
    const std::string database = dir / "shared.fdb";
    {
        // Made and closed before the copies start: this test process has a
        // lock folder of its own.
        platform::fb::Database db;
        db.DatabaseName = database;
        db.Params = {"user_name=SYSDBA"};
        db.CreateDatabase();
        db.Close();
    }
    const std::vector<std::string> env = UserEnvironment({{"HX_RUNTIME_DIR", dir / "run"}});
    // engine_instance_child: a copy of the program on the database.
    const std::vector<std::string> argv = {HX_ENGINE_INSTANCE_CHILD, database};
    hxtest::ChildInstance first(argv, env), second(argv, env);
    ASSERT_EQ(first.Ask("open"), "open");
    ASSERT_EQ(second.Ask("open"), "open");
    const std::string folder = dir / "run/firebird-lock";
    EXPECT_EQ(first.Ask("lock"), folder);
    EXPECT_EQ(second.Ask("lock"), folder);
    EXPECT_EQ(first.Ask("isql"), "N=3");
}

// A lock folder that cannot be made reaches the user as the program's message
// naming it, not as the engine's failed system call.
TEST(LockFolder, AnUnusableFolderIsTheMessageOfTheFirstAttach)
{
    hxtest::TempDir dir("hx-lock");
    hxtest::WriteFileBytes(dir / "file", "x");
    const std::string database = dir / "one.fdb";
    {
        platform::fb::Database db;
        db.DatabaseName = database;
        db.Params = {"user_name=SYSDBA"};
        db.CreateDatabase();
        db.Close();
    }
    hxtest::ChildInstance instance(
        {HX_ENGINE_INSTANCE_CHILD, database},
        UserEnvironment({{"HX_RUNTIME_DIR", dir / "run"}, {"FIREBIRD_LOCK", dir / "file/lock"}}));
    const std::string answer = instance.Ask("open");
    EXPECT_NE(answer.find("ロック用フォルダ " + dir / "file/lock"), std::string::npos) << answer;
    EXPECT_EQ(answer.find("operating system directive"), std::string::npos) << answer;
}

}  // namespace
