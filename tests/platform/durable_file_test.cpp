#include "platform/durable_file.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Names in a folder, to see that no temporary file is left behind.
std::vector<std::string> Names(const std::string& folder)
{
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(folder)) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

TEST(DurableFile, ReplacesTheFileAndKeepsItsMode)
{
    hxtest::TempDir dir;
    const std::string path = dir / "a.ini";
    hxtest::WriteFileBytes(path, "old");
    ::chmod(path.c_str(), 0640);
    ASSERT_EQ(platform::WriteFileDurable(path, "new contents"), 0);
    EXPECT_EQ(hxtest::ReadFileBytes(path), "new contents");
    struct stat st{};
    ::stat(path.c_str(), &st);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{"a.ini"});

    const mode_t mask = ::umask(022);
    ASSERT_EQ(platform::WriteFileDurable(dir / "b.xml", "x", 0666), 0);
    ::umask(mask);
    ::stat((dir / "b.xml").c_str(), &st);
    EXPECT_EQ(st.st_mode & 07777, 0644u);
}

TEST(DurableFile, WriterInPiecesReplacesOnlyOnCommit)
{
    hxtest::TempDir dir;
    const std::string path = dir / "a.fbk";
    hxtest::WriteFileBytes(path, "old");
    {
        platform::DurableFileWriter w(path);
        ASSERT_EQ(w.Write("first "), 0);
        ASSERT_EQ(w.Write("second"), 0);
        EXPECT_EQ(hxtest::ReadFileBytes(path), "old");   // not before the commit
        EXPECT_EQ(Names(dir.Path()).size(), 2u);
        ASSERT_EQ(w.Commit(), 0);
        EXPECT_EQ(w.Write("late"), EBADF);
    }
    EXPECT_EQ(hxtest::ReadFileBytes(path), "first second");
    EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{"a.fbk"});
    {
        // Given up half way: the earlier file stays, the temporary file goes.
        platform::DurableFileWriter w(path);
        ASSERT_EQ(w.Write("half"), 0);
    }
    EXPECT_EQ(hxtest::ReadFileBytes(path), "first second");
    EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{"a.fbk"});

    platform::DurableFileWriter missing(dir / "no/such/x");
    EXPECT_EQ(missing.Error(), ENOENT);
    EXPECT_EQ(missing.Write("x"), ENOENT);
    EXPECT_EQ(missing.Commit(), ENOENT);
}

// A full disk, a kill in the middle of the write and a folder that cannot
// take the file: the earlier file stays byte for byte, and without one no
// file appears under the name.
TEST(DurableFile, AFailedWriteLeavesTheEarlierFile)
{
    const std::string big(64 * 1024, 'n');
    for (const bool earlier : {true, false}) {
        for (const bool killed : {false, true}) {
            hxtest::TempDir dir;
            const std::string path = dir / "out.xml";
            const std::string before(10000, 'o');
            if (earlier) hxtest::WriteFileBytes(path, before);
            const int status = hxtest::RunWithFileLimit(8192, killed, [&] {
                const int err = platform::WriteFileDurable(path, big);
                return err == EFBIG ? 0 : 1;
            });
            if (killed) {
                EXPECT_TRUE(WIFSIGNALED(status)) << status;
            } else {
                ASSERT_TRUE(WIFEXITED(status));
                EXPECT_EQ(WEXITSTATUS(status), 0);
                // The failed write removed its temporary file.
                EXPECT_EQ(Names(dir.Path()).size(), earlier ? 1u : 0u);
            }
            if (earlier) EXPECT_EQ(hxtest::ReadFileBytes(path), before);
            else EXPECT_FALSE(fs::exists(path));
        }
    }

    hxtest::TempDir dir;
    EXPECT_EQ(platform::WriteFileDurable(dir / "no/such/folder/x", "x"), ENOENT);
    hxtest::WriteFileBytes(dir / "file", "f");
    EXPECT_EQ(platform::WriteFileDurable(dir / "file/x", "x"), ENOTDIR);
    EXPECT_EQ(hxtest::ReadFileBytes(dir / "file"), "f");

    // A folder the writer may not write to (run as another user when root).
    const std::string ro = dir / "ro";
    fs::create_directory(ro);
    hxtest::WriteFileBytes(ro + "/keep", "earlier");
    ::chmod((ro + "/keep").c_str(), 0666);
    ::chmod(ro.c_str(), 0555);
    const int status = hxtest::RunInChild([&] {
        if (::geteuid() == 0 && ::setgid(65534) != 0) return 2;
        if (::geteuid() == 0 && ::setuid(65534) != 0) return 2;
        return platform::WriteFileDurable(ro + "/keep", "new") == EACCES ? 0 : 1;
    });
    ::chmod(ro.c_str(), 0755);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(hxtest::ReadFileBytes(ro + "/keep"), "earlier");
}

TEST(DurableFile, RenameMovesTheFile)
{
    hxtest::TempDir dir;
    fs::create_directory(dir / "sub");
    hxtest::WriteFileBytes(dir / "a", "1");
    ASSERT_EQ(platform::RenameDurable(dir / "a", dir / "sub/b"), 0);
    EXPECT_EQ(hxtest::ReadFileBytes(dir / "sub/b"), "1");
    EXPECT_EQ(platform::RenameDurable(dir / "a", dir / "c"), ENOENT);
    EXPECT_EQ(platform::SyncFileAndFolder(dir / "sub/b"), 0);
    EXPECT_EQ(platform::SyncFileAndFolder(dir / "gone"), ENOENT);
}

}  // namespace
