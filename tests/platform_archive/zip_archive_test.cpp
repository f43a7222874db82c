// The ZIP archiver on libzip: the archive of the web upload read by Info-ZIP's
// unzip (one entry under its own name, the password checked, the bytes
// unchanged), the encryption check, and failures that leave no archive.
#include "platform/archive/zip_archive.h"
#include "tests/platform_archive/run_tool.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace std::string_literals;

namespace {

using hxtest::ReadFileBytes;
using hxtest::RunTool;
using hxtest::TempDir;
using hxtest::WriteFileBytes;

std::string Quoted(const std::string& s) { return "\"" + s + "\""; }

std::string Noise(std::size_t n)
{
    std::string s;
    unsigned x = 12345;
    for (std::size_t i = 0; i < n; ++i) {
        x = x * 1103515245u + 12345u;
        s.push_back(static_cast<char>(i % 3 == 0 ? (x >> 16) : 'a' + i % 7));
    }
    return s + "\r\n\x1a\0"s;
}

struct EncryptionAnswer {
    explicit EncryptionAnswer(int (*answer)()) { platform::SetZipQueryEncryptionForTest(answer); }
    ~EncryptionAnswer() { platform::SetZipQueryEncryptionForTest(nullptr); }
};

TEST(ZipArchive, UploadArchiveHoldsTheFileAloneEncryptedAndUnchanged)
{
    TempDir dir("zip");
    std::filesystem::create_directories(dir / "sub folder");
    const std::string data = Noise(300000);
    const std::string file = dir / "sub folder/hxacc.sql";
    WriteFileBytes(file, data);
    const std::string archive = dir / "hxacc.zip";
    WriteFileBytes(archive, "an old archive");

    ASSERT_EQ(platform::ZipFiles("-D -P Pw5061x -q -j", Quoted(archive), Quoted(file)), 0);

    const auto list = RunTool({"unzip", "-Z1", archive});
    EXPECT_EQ(list.code, 0) << list.output;
    EXPECT_EQ(list.output, "hxacc.sql\n");
    const auto test = RunTool({"unzip", "-P", "Pw5061x", "-t", archive});
    EXPECT_EQ(test.code, 0) << test.output;
    EXPECT_EQ(RunTool({"unzip", "-P", "wrong", "-t", archive}).code, 82);
    EXPECT_EQ(RunTool({"unzip", "-o", "-P", "Pw5061x", "-d", dir / "out", archive}).code, 0);
    EXPECT_EQ(ReadFileBytes(dir / "out/hxacc.sql"), data);
    // Without -j the folders are kept (without the leading "/"); without -P nothing is encrypted.
    const std::string rel = dir / "plain.zip";
    ASSERT_EQ(platform::ZipFiles("-q", Quoted(rel), Quoted(file)), 0);
    EXPECT_EQ(RunTool({"unzip", "-t", rel}).code, 0);
    EXPECT_EQ(RunTool({"unzip", "-Z1", rel}).output, std::filesystem::path(file).relative_path().string() + "\n");
}

TEST(ZipArchive, FailuresLeaveNoArchive)
{
    TempDir dir("zip");
    const std::string file = dir / "hxacc.sql";
    WriteFileBytes(file, "DROP DATABASE x;\r\n");
    const std::string archive = dir / "hxacc.zip";
    struct Case {
        const char* what;
        std::string options, files;
        int expected;
    };
    const Case cases[] = {
        {"missing file", "-D -P pw -q -j", Quoted(dir / "none.sql"), platform::kZipErrOpen},
        {"folder", "-D -P pw -q -j", Quoted(dir.Path()), platform::kZipErrOpen},
        {"no file", "-D -P pw -q -j", "", platform::kZipErrNothing},
        {"password missing", "-D -q -j -P", "", platform::kZipErrParams},
        {"unknown option", "-D -r -j", Quoted(file), platform::kZipErrParams},
    };
    for (const Case& c : cases) {
        WriteFileBytes(archive, "an old archive");
        EXPECT_EQ(platform::ZipFiles(c.options, Quoted(archive), c.files), c.expected) << c.what;
        EXPECT_FALSE(std::filesystem::exists(archive)) << c.what;
    }
}

TEST(ZipArchive, PasswordNeedsTheEncryptionMethod)
{
    TempDir dir("zip");
    const std::string file = dir / "hxacc.sql";
    WriteFileBytes(file, "x");
    const std::string archive = dir / "hxacc.zip";
    EXPECT_EQ(platform::ZipQueryEncryption(), 1) << "libzip of the stack encrypts with the PKWARE method";
    EncryptionAnswer none([] { return 0; });
    EXPECT_EQ(platform::ZipQueryEncryption(), 0);
    EXPECT_EQ(platform::ZipFiles("-D -P pw -q -j", Quoted(archive), Quoted(file)), platform::kZipNoEncryption);
    EXPECT_FALSE(std::filesystem::exists(archive));
    // Without a password the check does not matter.
    EXPECT_EQ(platform::ZipFiles("-D -q -j", Quoted(archive), Quoted(file)), 0);
    EXPECT_EQ(RunTool({"unzip", "-t", archive}).code, 0);
}

}  // namespace
