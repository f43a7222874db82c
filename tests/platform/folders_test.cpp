/*
 * Checks how the program's folders are found from environment variables, what they fall back to,
 * and which runtime folders are refused, then the path string helpers. The expected results depend
 * on the environment, so each test sets the variables it relies on, with std::nullopt for one that
 * must be absent. When run as root, some tests also hand a folder to uid 65534 to stand for
 * another user's.
 */
#include "platform/folders.h"
#include "platform/trusted_folder.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

using namespace platform;
namespace fs = std::filesystem;

TEST(Folders, EnvironmentMovesEachFolder)
{
    hxtest::TempDir dir;
    // The trailing slash is part of the test: the folder comes back without it.
    hxtest::ScopedEnv a("HX_APPDATA_DIR", dir / "appdata/");
    hxtest::ScopedEnv d("HX_DOCUMENTS_DIR", dir / "docs");
    hxtest::ScopedEnv t("HX_TEMP_DIR", dir / "tmp");
    hxtest::ScopedEnv r("HX_RUNTIME_DIR", dir / "run");
    // With this variable absent, the registry file is expected inside the application data folder.
    hxtest::ScopedEnv g("HX_REGISTRY_FILE", std::nullopt);
    EXPECT_EQ(CommonAppDataFolder(), dir / "appdata");
    EXPECT_EQ(DocumentsFolder(), dir / "docs");
    EXPECT_EQ(TempFolder(), dir / "tmp");
    EXPECT_EQ(RegistryFile(), dir / "appdata/hx-registry.ini");
    EXPECT_EQ(RuntimeFolder(), dir / "run");
    struct stat st{};
    // Nothing in the test makes "run", so asking for the folder must have created it.
    EXPECT_EQ(::stat((dir / "run").c_str(), &st), 0);
}

// The runtime folder holds locks, sockets and the engine's files: one that
// another user made first or may write into is refused with a message that
// names it; the program's own is made 0700.
TEST(Folders, RuntimeFolderMustBeTheUsersOwn)
{
    hxtest::TempDir dir;
    {
        hxtest::ScopedEnv r("HX_RUNTIME_DIR", dir / "own");
        EXPECT_EQ(RuntimeFolder(), dir / "own");
        struct stat st{};
        // lstat looks at the entry itself, so a link would not pass as the folder it points to.
        ASSERT_EQ(::lstat((dir / "own").c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0700u);
    }
    ::mkdir((dir / "open").c_str(), 0700);
    ::chmod((dir / "open").c_str(), 0777);
    ::mkdir((dir / "group").c_str(), 0770);
    ::chmod((dir / "group").c_str(), 0770);
    ::mkdir((dir / "real").c_str(), 0700);
    ::symlink((dir / "real").c_str(), (dir / "link").c_str());
    // "open" is writable by everyone and "group" by its group; the chmod after mkdir sets those
    // bits whatever the umask. "link" leads to a folder with mode 0700, so it is the link itself
    // that is refused.
    std::vector<std::string> refused = {"open", "group", "link"};
    // Giving a folder to another user takes root, so this case is added only then.
    if (::geteuid() == 0) {
        ::mkdir((dir / "theirs").c_str(), 0700);
        ASSERT_EQ(::chown((dir / "theirs").c_str(), 65534, 65534), 0);
        refused.push_back("theirs");
    }
    for (const std::string& name : refused) {
        SCOPED_TRACE(name);
        hxtest::ScopedEnv r("HX_RUNTIME_DIR", dir / name);
        try {
            RuntimeFolder();
            // Reached only when no exception came; the failure is recorded and the loop goes on to
            // the next name.
            ADD_FAILURE() << "used";
        } catch (const UnsafeFolderError& e) {
            // rfind with position 0 matches only at the start, so the message must open with the
            // folder's full path.
            EXPECT_EQ(std::string(e.what()).rfind("実行用フォルダ " + (dir / name) + " は", 0), 0u) << e.what();
            EXPECT_NE(std::string(e.what()).find("HX_RUNTIME_DIR"), std::string::npos);
        }
    }
    // Without either variable and without a login session: the folder under
    // /tmp, this user's and 0700.
    hxtest::ScopedEnv r("HX_RUNTIME_DIR", std::nullopt);
    hxtest::ScopedEnv x("XDG_RUNTIME_DIR", std::nullopt);
    const std::string fallback = RuntimeFolder();
    EXPECT_EQ(fallback, DefaultRuntimeFolder());
    struct stat st{};
    ASSERT_EQ(::lstat(fallback.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, ::geteuid());
    // The mask 022 picks out the write bits of group and others.
    EXPECT_EQ(st.st_mode & 022, 0u);
}

// A process started without the variables (a cron job, su) meets the
// desktop's processes in the login's runtime folder, which is the one that
// XDG_RUNTIME_DIR names there; another user's folder of that name is not taken.
TEST(Folders, RuntimeFolderWithoutVariablesIsTheLoginsOwn)
{
    // This folder takes the place of the one that holds the login folders, each named by its
    // user's uid, so the test does not depend on a real login.
    hxtest::TempDir dir("hx-login");
    const std::string uid = std::to_string(::getuid());
    const std::string tmp = "/tmp/hx-runtime-" + uid;
    EXPECT_EQ(DefaultRuntimeFolder(dir.Path()), tmp) << "no login session";
    fs::create_directory(dir / uid);
    EXPECT_EQ(DefaultRuntimeFolder(dir.Path()), dir / uid) << "the login's folder";
    if (::geteuid() == 0) {
        // The name still matches, but the owner no longer does, so the choice falls back to the
        // folder under /tmp.
        ASSERT_EQ(::chown((dir / uid).c_str(), 65534, 65534), 0);
        EXPECT_EQ(DefaultRuntimeFolder(dir.Path()), tmp) << "another user's folder";
    }
    // The name must be free before the link can take it. The link's target belongs to the user
    // running the test, so ownership is not what rules it out.
    fs::remove(dir / uid);
    fs::create_directory_symlink(dir.Path(), dir / uid);
    EXPECT_EQ(DefaultRuntimeFolder(dir.Path()), tmp) << "a link";
}

TEST(Folders, XdgDefaults)
{
    hxtest::ScopedEnv a("HX_APPDATA_DIR", std::nullopt);
    hxtest::ScopedEnv x("XDG_DATA_HOME", "/srv/xdg");
    hxtest::ScopedEnv d("HX_DOCUMENTS_DIR", std::nullopt);
    hxtest::ScopedEnv xd("XDG_DOCUMENTS_DIR", std::nullopt);
    // With both documents variables absent, the folder is built from HOME, while XDG_DATA_HOME
    // above is used as it stands.
    hxtest::ScopedEnv h("HOME", "/home/op");
    EXPECT_EQ(CommonAppDataFolder(), "/srv/xdg");
    EXPECT_EQ(DocumentsFolder(), "/home/op/Documents");
}

TEST(Folders, ProgramFolderIsTheExecutablesFolder)
{
    hxtest::ScopedEnv p("HX_PROGRAM_DIR", std::nullopt);
    // Comparing the parts with the whole holds wherever the test program was built.
    EXPECT_EQ(ProgramFolder() + "/" + ExtractFileName(ProgramFile()), ProgramFile());
    hxtest::ScopedEnv q("HX_PROGRAM_DIR", "/opt/hx/bin/");
    EXPECT_EQ(ProgramFolder(), "/opt/hx/bin");
}

TEST(Folders, PathHelpers)
{
    EXPECT_EQ(IncludeTrailingPathDelimiter("/a/b"), "/a/b/");
    // Every trailing slash goes, not just one, but the root below keeps its only slash.
    EXPECT_EQ(ExcludeTrailingPathDelimiter("/a/b//"), "/a/b");
    EXPECT_EQ(ExcludeTrailingPathDelimiter("/"), "/");
    EXPECT_EQ(ExtractFilePath("/a/b/c.ini"), "/a/b/");
    EXPECT_EQ(ExtractFileDir("/a/b/c.ini"), "/a/b");
    EXPECT_EQ(ExtractFileName("/a/b/c.ini"), "c.ini");
    // The dot belongs to the folder name, so the file has no extension.
    EXPECT_EQ(ExtractFileExt("/a.b/c"), "");
    EXPECT_EQ(ChangeFileExt("/a/hxzaimu.exe", ".ini"), "/a/hxzaimu.ini");
    // Slashes on both sides of the joint become one, and the second part is not taken as an
    // absolute path.
    EXPECT_EQ(JoinPath("/a/", "/b"), "/a/b");
    EXPECT_EQ(NativeSeparators("brentix\\rideraridir"), "brentix/rideraridir");
}
