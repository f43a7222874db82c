#include "platform/durable_file.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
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

// A save killed during its write leaves its temporary file; the next write
// into the folder removes it, but neither the file of a writer still at
// work in another process nor any file of another name.
TEST(DurableFile, TheNextWriteRemovesWhatAKilledWriterLeft)
{
    hxtest::TempDir dir;
    const std::vector<std::string> others = {".profile.backup", ".a.fbk.Ab12Cd", ".x.hxtmp-12345", "x.hxtmp-ABCDEF",
                                             ".y.hxtmp-ABC_EF"};
    for (const std::string& n : others) hxtest::WriteFileBytes(dir / n, "keep");
    fs::create_directory(dir / ".d.hxtmp-ABCDEF");
    hxtest::WriteFileBytes(dir / "outside", "keep");
    fs::create_symlink(dir / "outside", dir / ".l.hxtmp-ABCDEF");

    // Killed in the middle of its write, by a signal and by a full disk; the
    // second writer already removes what the first left.
    auto leftovers = [&] {
        std::vector<std::string> left;
        for (const std::string& n : Names(dir.Path()))
            if (n.rfind(".a.fbk.hxtmp-", 0) == 0) left.push_back(n);
        return left;
    };
    std::vector<std::string> left;
    for (const bool fileLimit : {false, true}) {
        const int status = fileLimit ? hxtest::RunWithFileLimit(8192, true, [&] {
            return platform::WriteFileDurable(dir / "a.fbk", std::string(64 * 1024, 'k'));
        })
                                     : hxtest::RunInChild([&] {
                                           platform::DurableFileWriter w(dir / "a.fbk");
                                           w.Write("half");
                                           ::raise(SIGKILL);
                                           return 0;
                                       });
        ASSERT_TRUE(WIFSIGNALED(status)) << status;
        const std::vector<std::string> now = leftovers();
        ASSERT_EQ(now.size(), 1u);
        EXPECT_NE(now, left);
        left = now;
    }

    // A writer at work in another process: it writes, waits, then commits.
    int ready[2], go[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(go), 0);
    const pid_t writer = ::fork();
    ASSERT_GE(writer, 0);
    if (writer == 0) {
        platform::DurableFileWriter w(dir / "b.fbk");
        char c = w.Write("busy") == 0 ? 'r' : 'x';
        (void)!::write(ready[1], &c, 1);
        (void)!::read(go[0], &c, 1);
        ::_exit(w.Commit() == 0 ? 0 : 1);
    }
    char c = 0;
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    ASSERT_EQ(c, 'r');

    ASSERT_EQ(platform::WriteFileDurable(dir / "c.ini", "next"), 0);
    std::vector<std::string> names = Names(dir.Path());
    int busy = 0;
    for (const std::string& n : names) {
        EXPECT_NE(n.rfind(".a.fbk.hxtmp-", 0), 0u) << n;
        busy += n.rfind(".b.fbk.hxtmp-", 0) == 0;
    }
    EXPECT_EQ(busy, 1) << "the live writer's file stays";

    (void)!::write(go[1], &c, 1);
    int status = 0;
    ::waitpid(writer, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    for (int fd : {ready[0], ready[1], go[0], go[1]}) ::close(fd);
    EXPECT_EQ(hxtest::ReadFileBytes(dir / "b.fbk"), "busy");

    std::vector<std::string> expected = others;
    for (const char* n : {".d.hxtmp-ABCDEF", ".l.hxtmp-ABCDEF", "outside", "b.fbk", "c.ini"}) expected.push_back(n);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Names(dir.Path()), expected);
}

// A file made only where there is none: in place when the name is free,
// the file there left as it is otherwise; no temporary file stays either way.
TEST(DurableFile, ANewFileIsPutOnlyWhereThereIsNone)
{
    hxtest::TempDir dir;
    for (const std::string text : {"first", "second"}) {
        SCOPED_TRACE(text);
        platform::DurableFileWriter w(dir / "id");
        ASSERT_EQ(w.Write(text), 0);
        EXPECT_EQ(w.CommitNew(), text == "first" ? 0 : EEXIST);
        EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{"id"});
    }
    EXPECT_EQ(hxtest::ReadFileBytes(dir / "id"), "first");
}

// A target name at the file system's limit still gets its temporary file.
TEST(DurableFile, LongNamesAreWrittenToo)
{
    hxtest::TempDir dir;
    std::string name;
    while (name.size() < 250) name += "帳";
    while (name.size() > 255) name.resize(name.size() - 3);
    ASSERT_EQ(platform::WriteFileDurable(dir / name, "x"), 0);
    EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{name});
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
