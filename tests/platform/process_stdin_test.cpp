// A child whose standard input is the first bytes of a file, fed through a pipe.
#include "platform/process.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <string>

using namespace platform;

namespace {

std::string Pattern(std::size_t n)
{
    std::string s(n, '\0');
    for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
    return s;
}

// Both ways of starting a child (with and without its own umask), prefixes
// of every size up to the whole file: the child reads exactly that many bytes.
TEST(ProcessInput, TheChildReadsOnlyThePrefix)
{
    hxtest::TempDir dir;
    const std::string data = Pattern(3 * 65536 + 123);
    hxtest::WriteFileBytes(dir / "in.bin", data);
    for (const int mask : {-1, 077}) {
        for (const long long length : {0LL, 1LL, 65536LL, 65537LL, static_cast<long long>(data.size()) - 7,
                                       static_cast<long long>(data.size())}) {
            SCOPED_TRACE("mask " + std::to_string(mask) + ", length " + std::to_string(length));
            ProcessOptions opt;
            opt.stdinFile = dir / "in.bin";
            opt.stdinLength = length;
            opt.stdoutFile = dir / "out.bin";
            opt.fileMask = mask;
            const ProcessResult r = RunProcess({"cat"}, opt);
            ASSERT_TRUE(r.started);
            EXPECT_EQ(r.exitCode, 0);
            EXPECT_TRUE(r.inputComplete);
            EXPECT_TRUE(hxtest::ReadFileBytes(dir / "out.bin") == data.substr(0, static_cast<std::size_t>(length)));
        }
    }
}

// A child that ends without reading, a prefix longer than the file and a
// file that is not there: the run comes back and says the input was not given.
TEST(ProcessInput, InputThatCannotBeGivenWholeIsReported)
{
    hxtest::TempDir dir;
    hxtest::WriteFileBytes(dir / "in.bin", Pattern(4 << 20));
    ProcessOptions opt;
    opt.stdinFile = dir / "in.bin";
    opt.stdinLength = 4 << 20;
    ProcessResult r = RunProcess({"true"}, opt);
    ASSERT_TRUE(r.started);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_FALSE(r.inputComplete);

    opt.stdinLength = (4 << 20) + 1;
    opt.stdoutFile = dir / "out.bin";
    r = RunProcess({"cat"}, opt);
    ASSERT_TRUE(r.started);
    EXPECT_FALSE(r.inputComplete);
    EXPECT_EQ(hxtest::ReadFileBytes(dir / "out.bin").size(), std::size_t{4} << 20);

    opt.stdinFile = dir / "missing.bin";
    r = RunProcess({"cat"}, opt);
    EXPECT_FALSE(r.started);
    EXPECT_FALSE(r.errorText.empty());
}

}  // namespace
