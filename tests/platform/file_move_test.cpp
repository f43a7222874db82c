// The move of a file onto the same or another file system: the target holds
// its earlier file or the whole new one, never a part, and a failure leaves
// the source where it was.
#include "platform/durable_file.h"
#include "platform/file_move.h"
#include "tests/support/other_file_system.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {


// Three pieces and a bit, each byte telling where it lies.
std::string Payload()
{
    std::string bytes(3 * (1 << 20) + 12345, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>((i * 7 + i / 4096) & 0xFF);
    return bytes;
}

enum class Fault { None, CopyHalfway, Flush, SourceUnreadable, SourceMissing };

struct MoveCase {
    const char* name;
    bool across;        // the target's folder on the other file system
    bool targetThere;   // an earlier file under the target's name
    Fault fault;
    int expected;       // the errno returned, 0 for a move
};

class FileMove : public ::testing::TestWithParam<MoveCase> {
protected:
    void TearDown() override
    {
        platform::MoveCopyFault = nullptr;
        platform::SetSyncFault(nullptr);
    }
    hxtest::TempDir dir_;
    hxtest::OtherFileSystemDir other_{dir_.Path()};
};

TEST_P(FileMove, TargetIsTheEarlierFileOrTheWholeNewOne)
{
    const MoveCase& c = GetParam();
    if (c.across && !other_.Usable()) GTEST_SKIP() << other_.Reason();
    const std::string source = dir_ / "hxacc.fb_";
    const std::string folder = c.across ? other_.Path() : dir_ / "media";
    fs::create_directories(folder);
    const std::string target = folder + "/hxacc.fbk";
    const std::string bytes = Payload();
    if (c.fault != Fault::SourceMissing) hxtest::WriteFileBytes(source, bytes);
    if (c.targetThere) hxtest::WriteFileBytes(target, "earlier backup");

    if (c.fault == Fault::CopyHalfway)
        platform::MoveCopyFault = [](std::uint64_t written) { return written >= (1u << 20) ? ENOSPC : 0; };
    if (c.fault == Fault::Flush)
        platform::SetSyncFault([&](const std::string& path) { return path == target ? EIO : 0; });
    int rc = -1;
    if (c.fault == Fault::SourceUnreadable) {
        ::chmod(source.c_str(), 0);
        if (::geteuid() == 0) {
            // Root reads any file: the move runs as an ordinary user.
            for (const std::string& d : {dir_.Path(), folder}) ::chmod(d.c_str(), 0777);
            if (c.targetThere) ::chmod(target.c_str(), 0666);
            rc = hxtest::RunAsUser(65534, [&] { return platform::MoveFileAcross(source, target); });
        } else {
            rc = platform::MoveFileAcross(source, target);
        }
        ::chmod(source.c_str(), 0644);
    } else {
        rc = platform::MoveFileAcross(source, target);
    }

    EXPECT_EQ(rc, c.expected) << platform::MoveFailureText(source, target, rc);
    if (c.expected == 0) {
        EXPECT_FALSE(fs::exists(source));
        EXPECT_TRUE(hxtest::ReadFileBytes(target) == bytes) << "the whole file under the target's name";
    } else {
        if (c.fault != Fault::SourceMissing) {
            EXPECT_TRUE(hxtest::ReadFileBytes(source) == bytes) << "the source stays";
        }
        if (c.targetThere) {
            EXPECT_EQ(hxtest::ReadFileBytes(target), "earlier backup");
        }
        const std::vector<std::string> left = c.targetThere ? std::vector<std::string>{"hxacc.fbk"} : std::vector<std::string>{};
        EXPECT_EQ(hxtest::FolderNames(folder), left) << "no partial copy beside the target";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FileMove,
    ::testing::Values(MoveCase{"SameDisk", false, false, Fault::None, 0},
                      MoveCase{"SameDiskOverAnEarlierFile", false, true, Fault::None, 0},
                      // A rename copies nothing, so a copy or flush fault cannot touch it.
                      MoveCase{"SameDiskRenamesWithoutCopying", false, true, Fault::CopyHalfway, 0},
                      MoveCase{"SameDiskFlushFaultUnused", false, true, Fault::Flush, 0},
                      MoveCase{"SameDiskSourceMissing", false, true, Fault::SourceMissing, ENOENT},
                      MoveCase{"OtherDisk", true, false, Fault::None, 0},
                      MoveCase{"OtherDiskOverAnEarlierFile", true, true, Fault::None, 0},
                      MoveCase{"OtherDiskCopyFailsHalfway", true, true, Fault::CopyHalfway, ENOSPC},
                      MoveCase{"OtherDiskCopyFailsWithoutEarlierFile", true, false, Fault::CopyHalfway, ENOSPC},
                      MoveCase{"OtherDiskFlushFails", true, true, Fault::Flush, EIO},
                      MoveCase{"OtherDiskSourceUnreadable", true, true, Fault::SourceUnreadable, EACCES},
                      MoveCase{"OtherDiskSourceMissing", true, false, Fault::SourceMissing, ENOENT}),
    [](const ::testing::TestParamInfo<MoveCase>& info) { return std::string(info.param.name); });

// A real full disk on the other side: the write itself fails (the file-size
// limit of a child stands in for it), and the partial copy goes.
TEST(FileMoveDisk, AWriteTheDiskRefusesLeavesTheTargetAsItWas)
{
    hxtest::TempDir dir;
    hxtest::OtherFileSystemDir other(dir.Path());
    if (!other.Usable()) GTEST_SKIP() << other.Reason();
    const std::string source = dir / "hxacc.fb_", target = other / "hxacc.fbk";
    hxtest::WriteFileBytes(source, Payload());
    hxtest::WriteFileBytes(target, "earlier backup");
    const int status = hxtest::RunWithFileLimit(1 << 20, false, [&] { return platform::MoveFileAcross(source, target); });
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), EFBIG);
    EXPECT_EQ(hxtest::ReadFileBytes(target), "earlier backup");
    EXPECT_EQ(hxtest::FolderNames(other.Path()), std::vector<std::string>{"hxacc.fbk"});
    EXPECT_TRUE(fs::exists(source));
}

// A move killed halfway leaves its work file; the next move into the folder
// takes it away, and the target never held a part.
TEST(FileMoveDisk, AKilledMovesWorkFileGoesAtTheNextMove)
{
    hxtest::TempDir dir;
    hxtest::OtherFileSystemDir other(dir.Path());
    if (!other.Usable()) GTEST_SKIP() << other.Reason();
    const std::string source = dir / "hxacc.fb_", target = other / "hxacc.fbk";
    hxtest::WriteFileBytes(source, Payload());
    hxtest::WriteFileBytes(target, "earlier backup");
    const int status = hxtest::RunWithFileLimit(1 << 20, true, [&] { return platform::MoveFileAcross(source, target); });
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    EXPECT_EQ(hxtest::ReadFileBytes(target), "earlier backup");
    ASSERT_EQ(hxtest::FolderNames(other.Path()).size(), 2u) << "the killed move's work file is there";
    ASSERT_EQ(platform::MoveFileAcross(source, target), 0);
    EXPECT_EQ(hxtest::FolderNames(other.Path()), std::vector<std::string>{"hxacc.fbk"});
    EXPECT_TRUE(hxtest::ReadFileBytes(target) == Payload());
}

TEST(FileMoveText, NamesBothFilesAndTheReasonInJapanese)
{
    EXPECT_EQ(platform::MoveFailureText("/a/hxacc.fb_", "/m/hxacc.fbk", ENOSPC),
              "ファイルを移動できませんでした。\r/a/hxacc.fb_ → /m/hxacc.fbk\r理由: ディスクの空き容量が不足しています");
}

}  // namespace
