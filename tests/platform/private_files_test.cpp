// Private folders: the work folder and the folders made private inside the
// shared temporary folder; what is made inside them is the user's alone,
// what lies elsewhere keeps its ordinary modes.
#include "platform/durable_file.h"
#include "platform/folders.h"
#include "platform/private_files.h"
#include "platform/process.h"
#include "platform/trusted_folder.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr uid_t kOther = 65534;

mode_t ModeOf(const std::string& path)
{
    struct stat st{};
    return ::lstat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 07777;
}

// A folder of its own mode in a sticky, world-writable folder like /tmp.
class PrivateFolders : public ::testing::Test {
protected:
    void SetUp() override
    {
        ::chmod(dir_.Path().c_str(), 01777);
        mask_ = ::umask(022);
    }
    void TearDown() override { ::umask(mask_); }
    std::string Folder(const std::string& name, mode_t mode)
    {
        const std::string f = dir_ / name;
        ::mkdir(f.c_str(), 0700);
        ::chmod(f.c_str(), mode);
        return f;
    }
    hxtest::TempDir dir_{"hx-private"};
    mode_t mask_ = 0;
};

TEST_F(PrivateFolders, MadeOrNarrowedTo0700AndRefusedWhenOthersMayChangeThem)
{
    // Missing folders are made 0700 down to the folder; the user's own open one is narrowed.
    EXPECT_EQ(platform::MakePrivateFolder(dir_ / "a/b/ComS"), "");
    for (const char* f : {"a", "a/b", "a/b/ComS"}) EXPECT_EQ(ModeOf(dir_ / f), 0700u) << f;
    const std::string open = Folder("open", 0755);
    EXPECT_EQ(platform::MakePrivateFolder(open), "");
    EXPECT_EQ(ModeOf(open), 0700u);

    const std::string real = Folder("real", 0700);
    ::symlink(real.c_str(), (dir_ / "link").c_str());
    const std::string shared = Folder("shared", 0777);
    struct Case {
        std::string folder, faulty, problem;
    } cases[] = {
        {dir_ / "link", dir_ / "link", "リンクである"},
        {shared, shared, "他のユーザーが書き込める"},
        {Folder("group", 0770), dir_ / "group", "他のユーザーが書き込める"},
        {shared + "/ComS", shared, "他のユーザーが書き込める"},   // others could swap it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        EXPECT_EQ(platform::MakePrivateFolder(c.folder), "作業用フォルダ " + c.faulty + " は" + c.problem + "ため使用できません。");
    }
    EXPECT_FALSE(std::filesystem::exists(shared + "/ComS"));
    // The user's own link to a folder of theirs may hold a private folder (HX_TEMP_DIR may name one).
    EXPECT_EQ(platform::MakePrivateFolder(dir_ / "link/ComS"), "");
    EXPECT_EQ(ModeOf(real + "/ComS"), 0700u);

    if (::geteuid() != 0) GTEST_SKIP() << "another user's folder needs root to prepare";
    const std::string theirs = Folder("theirs", 0755);
    ASSERT_EQ(::chown(theirs.c_str(), kOther, kOther), 0);
    for (const std::string& f : {theirs, theirs + "/ComS"})
        EXPECT_EQ(platform::MakePrivateFolder(f),
                  "作業用フォルダ " + theirs + " は他のユーザー (uid 65534) の所有であるため使用できません。") << f;
    ::symlink(real.c_str(), (dir_ / "their-link").c_str());
    ASSERT_EQ(::lchown((dir_ / "their-link").c_str(), kOther, kOther), 0);
    EXPECT_EQ(platform::MakePrivateFolder(dir_ / "their-link/ComR"),
              "作業用フォルダ " + (dir_ / "their-link") + " は他のユーザー (uid 65534) のリンクであるため使用できません。");
}

// A folder that cannot be made, and one inside a link that leads nowhere:
// the refusal gives the system's reason in Japanese, whatever the locale.
TEST_F(PrivateFolders, RefusalsGiveTheSystemsReasonInJapanese)
{
    const std::string tooLong = dir_ / std::string(300, 'x');
    ASSERT_EQ(::symlink((dir_ / "nowhere").c_str(), (dir_ / "gone").c_str()), 0);
    struct Case {
        std::string folder, refusal;
    } cases[] = {
        {tooLong, "作業用フォルダ " + tooLong + " を作成できません (ファイル名またはパスが長すぎます)。"},
        {dir_ / "gone/ComS",
         "作業用フォルダ " + (dir_ / "gone") + " は存在しない (ファイルまたはフォルダが見つかりません)ため使用できません。"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        EXPECT_EQ(platform::MakePrivateFolder(c.folder), c.refusal);
    }
}

TEST_F(PrivateFolders, WhatIsMadeInsideIsTheUsersAloneAndElsewhereKeepsItsModes)
{
    const std::string inside = dir_ / "work", outside = Folder("chosen", 0700);
    ASSERT_EQ(platform::MakePrivateFolder(inside), "");
    EXPECT_TRUE(platform::IsInPrivateFolder(inside + "/ComS/../x.fbk"));
    EXPECT_FALSE(platform::IsInPrivateFolder(dir_ / "workshop/x.fbk"));
    EXPECT_FALSE(platform::IsInPrivateFolder(outside + "/x.fbk")) << "a 0700 folder the user chose is not a work folder";

    struct Case {
        std::string folder;
        mode_t file, folderMode;
    } cases[] = {{inside, 0600, 0700}, {outside, 0644, 0755}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        ASSERT_TRUE(platform::MakeFolders(c.folder + "/receive/x"));
        EXPECT_EQ(ModeOf(c.folder + "/receive"), c.folderMode);
        EXPECT_EQ(ModeOf(c.folder + "/receive/x"), c.folderMode);
        ASSERT_EQ(platform::WriteFileDurable(c.folder + "/durable.txt", "x"), 0);
        EXPECT_EQ(ModeOf(c.folder + "/durable.txt"), c.file);
        std::FILE* f = platform::OpenNewFile(c.folder + "/new.txt");
        ASSERT_NE(f, nullptr);
        std::fclose(f);
        EXPECT_EQ(ModeOf(c.folder + "/new.txt"), c.file);
        // What another writer left (a copy, the engine's 0660) is narrowed inside only.
        hxtest::WriteFileBytes(c.folder + "/engine.fdb", "db");
        ::chmod((c.folder + "/engine.fdb").c_str(), 0660);
        EXPECT_EQ(platform::KeepFilePrivate(c.folder + "/engine.fdb"), 0);
        EXPECT_EQ(ModeOf(c.folder + "/engine.fdb"), c.file == 0600 ? 0600u : 0660u);
        // A child with the mask 077 makes its files 0600 wherever it writes.
        platform::ProcessOptions opt;
        opt.fileMask = 077;
        const auto r = platform::RunProcess({"sh", "-c", "echo log > \"$0\"", c.folder + "/child.log"}, opt);
        ASSERT_TRUE(r.started);
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_EQ(ModeOf(c.folder + "/child.log"), 0600u);
    }
    platform::ProcessOptions masked;
    masked.fileMask = 077;
    EXPECT_FALSE(platform::RunProcess({"hx-no-such-program"}, masked).started);

    // A new file is never written through a name that was there before.
    const std::string target = outside + "/target";
    hxtest::WriteFileBytes(target, "keep");
    ::symlink(target.c_str(), (inside + "/planted").c_str());
    std::FILE* f = platform::OpenNewFile(inside + "/planted");
    ASSERT_NE(f, nullptr);
    std::fputs("new", f);
    std::fclose(f);
    EXPECT_EQ(hxtest::ReadFileBytes(target), "keep");
    EXPECT_EQ(ModeOf(inside + "/planted"), 0600u);
    ::symlink(target.c_str(), (inside + "/link").c_str());
    EXPECT_EQ(platform::KeepFilePrivate(inside + "/link"), 0);
    EXPECT_EQ(ModeOf(target), 0644u) << "no link is followed";
}

// The work folder is the user's own folder inside the shared one: made 0700,
// refused with a message naming it when another user prepared it.
TEST_F(PrivateFolders, WorkFolderInsideTheSharedTemporaryFolder)
{
    hxtest::ScopedEnv temp("HX_TEMP_DIR", dir_.Path());
    const std::string work = dir_ / ("hx-" + std::to_string(::getuid()));
    EXPECT_EQ(platform::WorkFolder(), work);
    EXPECT_EQ(ModeOf(work), 0700u);
    EXPECT_TRUE(platform::IsInPrivateFolder(work + "/ComS/hxacc.fbk"));
    ASSERT_EQ(::rmdir(work.c_str()), 0);
    ::mkdir(work.c_str(), 0777);
    ::chmod(work.c_str(), 0777);
    try {
        platform::WorkFolder();
        ADD_FAILURE() << "used";
    } catch (const platform::UnsafeFolderError& e) {
        EXPECT_EQ(std::string(e.what()), "作業用フォルダ " + work +
                                             " は他のユーザーが書き込めるため使用できません。\rこのフォルダを削除するか、環境変数 "
                                             "HX_TEMP_DIR で自分だけが書き込めるフォルダを指定して下さい。");
    }
    EXPECT_FALSE(platform::IsInPrivateFolder(work + "/ComS/hxacc.fbk")) << "open to others now";
}

}  // namespace
