#include "db/common/file_ops.h"

#include "platform/dialogs.h"
#include "tests/support/other_file_system.h"
#include "tests/support/test_support.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

class RecordingHost : public platform::IDialogHost {
public:
    int MessageDlg(const std::string& text, platform::MsgType type, unsigned, const std::string&) override
    {
        texts.push_back(text);
        types.push_back(type);
        return platform::mrOk;
    }
    std::vector<std::string> texts;
    std::vector<platform::MsgType> types;
};

class FileOpsTest : public ::testing::Test {
protected:
    void SetUp() override { previous_ = platform::SetDialogHost(host); }
    void TearDown() override { platform::SetDialogHost(previous_); }
    std::shared_ptr<RecordingHost> host = std::make_shared<RecordingHost>();
    hxtest::TempDir dir{"hx-fileops"};
private:
    std::shared_ptr<platform::IDialogHost> previous_;
};

// As many ".." as it takes to reach the root from the working folder.
std::string UpToRoot()
{
    std::string up;
    for (const auto& part : fs::current_path()) { (void)part; up += "../"; }
    return up + "../../";
}

}  // namespace

TEST_F(FileOpsTest, GuardRefusesRootAndSystemFoldersHoweverSpelt)
{
    const std::vector<std::string> refused = {
        "", "   ", "/", "//", "///", "/.", "/..", "/../..",
        "/usr", "/usr/", "/usr//", "//usr", "/usr/.", "/usr/lib/..", "/tmp/../usr", "/./usr/./",
        "/etc", "/etc/", "/home//", "/var/log/", " /usr ", UpToRoot(), UpToRoot() + "usr", UpToRoot() + "etc/",
        GetSystemDirText(), GetSystemDirText() + "/",
    };
    for (const std::string& p : refused) EXPECT_FALSE(IsSafePath(p)) << "'" << p << "'";

    const std::vector<std::string> allowed = {dir.Path(), dir / "sub", dir / "sub/", "/usr/share/doc-hx-none", "/tmpx"};
    for (const std::string& p : allowed) EXPECT_TRUE(IsSafePath(p)) << p;

    EXPECT_EQ(NormalisePath("/usr//lib/../share/"), "/usr/share");
    EXPECT_EQ(NormalisePath(""), "");
}

TEST_F(FileOpsTest, GuardFollowsLinkedFoldersOnTheWay)
{
    // dir/up -> "/" : dir/up/usr is /usr spelt through a link.
    fs::create_directory_symlink("/", dir / "up");
    EXPECT_FALSE(IsSafePath(dir / "up/usr"));
    EXPECT_FALSE(IsSafePath(dir / "up/usr/"));
    // The link itself may go, and deleting it (even spelt "link/") removes the
    // link, not what it points to; shown on a link to a folder of our own.
    EXPECT_TRUE(IsSafePath(dir / "up"));
    fs::create_directories(dir / "target");
    hxtest::WriteFileBytes(dir / "target/keep.txt", "k");
    fs::create_directory_symlink(dir / "target", dir / "link");
    EXPECT_TRUE(ShellDelete(dir / "link/", FO_DELETE, false, true));
    EXPECT_FALSE(fs::exists(fs::symlink_status(dir / "link")));
    EXPECT_EQ(hxtest::ReadFileBytes(dir / "target/keep.txt"), "k");
}

// The refusals below use folders where a broken guard could do no harm (the
// kernel's /proc and /sys refuse deletion); every spelling of the root and of
// the other system folders is covered by the IsSafePath test above.
TEST_F(FileOpsTest, ShellDeleteRefusesBeforeTouchingAnything)
{
    for (const std::string& p : {std::string("/proc/"), std::string("/sys/../proc//"), std::string("/proc/*"),
                                 std::string("/proc/self/.."), std::string("")}) {
        host->texts.clear();
        EXPECT_FALSE(ShellDelete(p, FO_DELETE, false, true)) << p;
        ASSERT_EQ(host->texts.size(), 1u) << p;
        EXPECT_EQ(host->texts[0], "ルート・システムディレクトリは、削除できません。<" + p + "> \r");
        EXPECT_EQ(host->types[0], platform::MsgType::Error);
    }
    EXPECT_TRUE(fs::exists("/proc/self"));
}

TEST_F(FileOpsTest, ShellDeleteRemovesAFolderTreeAndWildcardMatches)
{
    fs::create_directories(dir / "data/a/b");
    hxtest::WriteFileBytes(dir / "data/a/b/f.txt", "x");
    hxtest::WriteFileBytes(dir / "data/top.txt", "y");
    EXPECT_TRUE(ShellDelete(dir / "data//", FO_DELETE, false, true));
    EXPECT_FALSE(fs::exists(dir / "data"));

    hxtest::WriteFileBytes(dir / "hxacc.fdb", "1");
    hxtest::WriteFileBytes(dir / "hxacc.bak", "2");
    hxtest::WriteFileBytes(dir / "other.fdb", "3");
    EXPECT_TRUE(ShellDelete(dir / "hxacc.*", FO_DELETE, false, false));
    EXPECT_FALSE(fs::exists(dir / "hxacc.fdb"));
    EXPECT_FALSE(fs::exists(dir / "hxacc.bak"));
    EXPECT_TRUE(fs::exists(dir / "other.fdb"));

    // Nothing to delete: False, and with errors shown a message.
    EXPECT_TRUE(host->texts.empty());
    EXPECT_FALSE(ShellDelete(dir / "missing", FO_DELETE, false, false));
    EXPECT_TRUE(host->texts.empty());
    EXPECT_FALSE(ShellDelete(dir / "missing", FO_DELETE, false, true));
    EXPECT_EQ(host->texts.size(), 1u);
    // The rename has no destination and does nothing.
    EXPECT_FALSE(ShellDelete(dir / "other.fdb", FO_RENAME, false, true));
    EXPECT_TRUE(fs::exists(dir / "other.fdb"));
}

TEST_F(FileOpsTest, ShellDeleteWithUndoMovesToTheTrash)
{
    hxtest::ScopedEnv data("XDG_DATA_HOME", dir / "share");
    fs::create_directories(dir / "work/sub");
    hxtest::WriteFileBytes(dir / "work/sub/f.txt", "keep me");
    EXPECT_TRUE(ShellDelete(dir / "work", FO_DELETE, true, true));
    EXPECT_FALSE(fs::exists(dir / "work"));
    EXPECT_EQ(hxtest::ReadFileBytes(dir / "share/Trash/files/work/sub/f.txt"), "keep me");
    const std::string info = hxtest::ReadFileBytes(dir / "share/Trash/info/work.trashinfo");
    EXPECT_NE(info.find("Path=" + dir.Path() + "/work\n"), std::string::npos);
}

TEST_F(FileOpsTest, ShellCopyMove)
{
    fs::create_directories(dir / "src/sub");
    hxtest::WriteFileBytes(dir / "src/hxacc.fdb", "db");
    hxtest::WriteFileBytes(dir / "src/hxacc.ini", "ini");
    hxtest::WriteFileBytes(dir / "src/sub/x.txt", "x");

    // A folder into an existing folder lands under its own name.
    fs::create_directories(dir / "dst");
    EXPECT_TRUE(ShellCopyMove(dir / "src", dir / "dst", FO_COPY));
    EXPECT_EQ(hxtest::ReadFileBytes(dir / "dst/src/sub/x.txt"), "x");
    // A folder to a new path becomes that path.
    EXPECT_TRUE(ShellCopyMove(dir / "src", dir / "copy", FO_COPY));
    EXPECT_EQ(hxtest::ReadFileBytes(dir / "copy/hxacc.fdb"), "db");
    // Wildcards copy the matches into the (created) destination folder, replacing files.
    hxtest::WriteFileBytes(dir / "copy/hxacc.fdb", "old");
    EXPECT_TRUE(ShellCopyMove(dir / "src/hxacc.*", dir / "copy", FO_COPY));
    EXPECT_EQ(hxtest::ReadFileBytes(dir / "copy/hxacc.fdb"), "db");
    EXPECT_TRUE(ShellCopyMove(dir / "src/*", dir / "all", FO_COPY));
    EXPECT_EQ(hxtest::ReadFileBytes(dir / "all/sub/x.txt"), "x");
    // A move.
    EXPECT_TRUE(ShellCopyMove(dir / "copy", dir / "moved", FO_MOVE));
    EXPECT_FALSE(fs::exists(dir / "copy"));
    EXPECT_EQ(hxtest::ReadFileBytes(dir / "moved/hxacc.ini"), "ini");
    EXPECT_TRUE(host->texts.empty());

    // Refusals on either side, also for the folder of a wildcard source.
    // (Only copies from system folders, so that a broken guard could not move them.)
    EXPECT_FALSE(ShellCopyMove("/etc/", dir / "x", FO_COPY));
    EXPECT_FALSE(ShellCopyMove(dir / "src", "/tmp/", FO_MOVE));
    EXPECT_FALSE(ShellCopyMove("/etc//*", dir / "x", FO_COPY));
    ASSERT_EQ(host->texts.size(), 3u);
    EXPECT_EQ(host->texts[0], "指定ディレクトリ[/etc/->" + (dir / "x") + "]の複写・移動はできません。 \r");
    EXPECT_TRUE(fs::exists(dir / "src"));
    EXPECT_FALSE(fs::exists(dir / "x"));

    // A folder into itself and a missing source are failures with a message.
    EXPECT_FALSE(ShellCopyMove(dir / "src", dir / "src/inner", FO_COPY));
    EXPECT_FALSE(ShellCopyMove(dir / "nothing", dir / "y", FO_COPY));
    EXPECT_EQ(host->texts.size(), 5u);
}

// A copy that the disk cannot hold, and a folder copied into itself: the
// message says what failed, where, and why, in Japanese.
TEST_F(FileOpsTest, FailuresNameTheSystemReasonInJapanese)
{
    hxtest::WriteFileBytes(dir / "big", std::string(64 * 1024, 'x'));
    const int status = hxtest::RunWithFileLimit(4096, false, [&] {
        if (ShellCopyMove(dir / "big", dir / "copy", FO_COPY) || host->texts.size() != 1) return 10;
        // The library reports the cut copy as EFBIG or EIO; either way a Japanese reason.
        const std::string head = "ファイルまたはフォルダを複写できませんでした。\r" + (dir / "big") + " → " + (dir / "copy") + "\r理由: ";
        const std::string& t = host->texts[0];
        const bool japanese = t.size() > head.size() && std::none_of(t.begin() + static_cast<long>(head.size()), t.end(),
                                                                     [](unsigned char c) { return std::isalpha(c); });
        if (t.rfind(head, 0) == 0 && japanese) return 0;
        hxtest::WriteFileBytes(dir / "message", host->texts[0]);
        return 11;
    });
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0) << (fs::exists(dir / "message") ? hxtest::ReadFileBytes(dir / "message") : "");

    EXPECT_FALSE(ShellCopyMove(dir.Path(), dir / "inner", FO_COPY));
    ASSERT_EQ(host->texts.size(), 1u);
    EXPECT_EQ(host->texts[0], "フォルダをそのフォルダ自身の中へ複写することはできません。\r" + dir.Path() + " → " + (dir / "inner"));
}

TEST_F(FileOpsTest, CopyFileToReplaces)
{
    hxtest::WriteFileBytes(dir / "a", "new");
    hxtest::WriteFileBytes(dir / "b", "old");
    EXPECT_TRUE(CopyFileTo(dir / "a", dir / "b"));
    EXPECT_EQ(hxtest::ReadFileBytes(dir / "b"), "new");
    EXPECT_FALSE(CopyFileTo(dir / "none", dir / "c"));
}

// A file moved onto another file system whose copy breaks off (the disk
// refuses the write): the file that was there and the source both stay whole.
TEST_F(FileOpsTest, AMoveOntoAnotherDiskThatBreaksOffKeepsBothFiles)
{
    hxtest::OtherFileSystemDir other(dir.Path());
    if (!other.Usable()) GTEST_SKIP() << other.Reason();
    const std::string bytes(256 * 1024, 'x');
    hxtest::WriteFileBytes(dir / "hxacc.fbk", bytes);
    hxtest::WriteFileBytes(other / "hxacc.fbk", "earlier");
    const int status = hxtest::RunWithFileLimit(64 * 1024, false, [&] {
        return ShellCopyMove(dir / "hxacc.fbk", other / "hxacc.fbk", FO_MOVE) ? 10 : 0;
    });
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the move reports its failure";
    EXPECT_TRUE(hxtest::ReadFileBytes(other / "hxacc.fbk") == "earlier") << "the earlier file stays whole";
    EXPECT_EQ(fs::directory_iterator(other.Path())->path().filename(), "hxacc.fbk");
    EXPECT_EQ(std::distance(fs::directory_iterator(other.Path()), fs::directory_iterator()), 1);
    EXPECT_TRUE(hxtest::ReadFileBytes(dir / "hxacc.fbk") == bytes);
    // With room it moves.
    EXPECT_TRUE(ShellCopyMove(dir / "hxacc.fbk", other / "hxacc.fbk", FO_MOVE));
    EXPECT_FALSE(fs::exists(dir / "hxacc.fbk"));
    EXPECT_TRUE(hxtest::ReadFileBytes(other / "hxacc.fbk") == bytes);
}
