/*
 * Tests the letters given to shared folders, which come from two sources: folders added by hand
 * and network mounts read from a mount table. The fixture points both the roots file and the mount
 * table into a temporary folder, so the machine's real mounts play no part. The tests then cover
 * how keys are assigned and kept, how a path finds its root, and how a folder is found regardless
 * of case.
 */
#include "platform/share_roots.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;

namespace {

class ShareRoots : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The roots are process-wide state, so what an earlier test left in memory is dropped
        // before the paths are redirected.
        platform::ResetShareRoots();
        platform::SetShareRootsFile(dir_ / "ini/ShareRoots.ini");
        platform::SetMountTableFile(dir_ / "mounts");
        hxtest::WriteFileBytes(dir_ / "mounts", "");
    }
    void TearDown() override
    {
        // The settings outlive the fixture, so they are put back for whatever runs next in this
        // process.
        platform::SetShareRootsFile("");
        platform::SetMountTableFile("/proc/self/mounts");
        platform::ResetShareRoots();
    }
    std::string Folder(const std::string& name)
    {
        fs::create_directories(dir_ / name);
        return dir_ / name;
    }
    // Flattens each root to key=last folder name, with (m) for a mount, so that expectations do
    // not depend on the temporary path.
    static std::vector<std::string> Listed()
    {
        std::vector<std::string> out;
        for (const auto& r : platform::ListShareRoots())
            out.push_back(r.Key + "=" + fs::path(r.Folder).filename().string() + (r.Mounted ? "(m)" : ""));
        return out;
    }
    hxtest::TempDir dir_;
};

TEST_F(ShareRoots, AddedFoldersAndNetworkMountsKeepTheirKeys)
{
    const std::string a = Folder("srvA"), b = Folder("srvB"), m = Folder("mnt point");
    std::string key;
    // The trailing slash is ignored: adding the same folder without it further down returns A
    // again instead of a new key.
    ASSERT_TRUE(platform::AddShareRoot(a + "/", key));
    EXPECT_EQ(key, "A");
    ASSERT_TRUE(platform::AddShareRoot(b, key));
    EXPECT_EQ(key, "B");
    ASSERT_TRUE(platform::AddShareRoot(a, key));   // already a root: same key
    EXPECT_EQ(key, "A");
    // On failure the key is cleared, so the B or A of an earlier call cannot be mistaken for a
    // result.
    EXPECT_FALSE(platform::AddShareRoot(dir_ / "missing", key));
    EXPECT_EQ(key, "");

    // Only network file systems count; the blank comes escaped in the table.
    std::string escaped = m;
    // The mount table separates fields by blanks and writes a blank inside a path as octal 040,
    // which must be decoded to find the folder.
    escaped.replace(escaped.find(' '), 1, "\\040");
    hxtest::WriteFileBytes(dir_ / "mounts", "/dev/sda1 / ext4 rw 0 0\n"
                                            "srv:/x " + escaped + " nfs4 rw 0 0\n"
                                            "tmpfs /tmp tmpfs rw 0 0\n");
    // The ext4 and tmpfs lines are skipped, and listing is what gives the nfs4 mount its key C.
    EXPECT_EQ(Listed(), (std::vector<std::string>{"A=srvA", "B=srvB", "C=mnt point(m)"}));

    // The keys come back from the file, and a mount that went away keeps its
    // key for when it is mounted again: a new mount gets the next one.
    platform::ResetShareRoots();
    const std::string n = Folder("other");
    hxtest::WriteFileBytes(dir_ / "mounts", "//h/s " + n + " cifs rw 0 0\n");
    // C stays reserved for the absent mount, so the cifs mount gets D and C is missing from the
    // list.
    EXPECT_EQ(Listed(), (std::vector<std::string>{"A=srvA", "B=srvB", "D=other(m)"}));
    hxtest::WriteFileBytes(dir_ / "mounts", "srv:/x " + escaped + " nfs rw 0 0\n");
    EXPECT_EQ(Listed(), (std::vector<std::string>{"A=srvA", "B=srvB", "C=mnt point(m)"}));
}

TEST_F(ShareRoots, APathBelongsToTheLongestRootThatHoldsIt)
{
    // The inner root lies inside the outer one, so paths below it match both and the longer must
    // win.
    const std::string outer = Folder("net"), inner = Folder("net/deep");
    std::string k1, k2;
    ASSERT_TRUE(platform::AddShareRoot(outer, k1));
    ASSERT_TRUE(platform::AddShareRoot(inner, k2));
    struct Case {
        std::string path, key;
    } cases[] = {
        {outer + "/rideraridir/sv0001", k1},
        {inner + "/rideraridir/sv0001", k2},
        {inner, k2},
        {outer + "x/rideraridir", ""},   // a sibling that only starts alike
        {"/elsewhere", ""},
        {"", ""},
    };
    // A root matches itself and what follows it after a slash, hence net does not claim netx; an
    // empty key means no root.
    for (const Case& c : cases) EXPECT_EQ(platform::ShareRootKeyOf(c.path), c.key) << c.path;
    EXPECT_EQ(platform::ShareRootFolder(k2), inner);
    EXPECT_EQ(platform::ShareRootFolder("Z"), "");
}

TEST_F(ShareRoots, TheSharedFolderIsFoundInAnyCase)
{
    const std::string root = Folder("r");
    Folder("r/RiderAriDir");
    // The result carries the spelling on disk, not the one asked for, because the path must open
    // on a case-sensitive file system.
    EXPECT_EQ(platform::FindFolderNoCase(root, "rideraridir"), root + "/RiderAriDir");
    EXPECT_EQ(platform::FindFolderNoCase(root, "RiderAriDir"), root + "/RiderAriDir");
    EXPECT_EQ(platform::FindFolderNoCase(root, "other"), "");
}

}  // namespace
