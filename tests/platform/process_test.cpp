#include "platform/process.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

using namespace platform;

TEST(Process, ArgumentsReachTheChildUnchangedAndExitCodesComeBack)
{
    hxtest::TempDir dir;
    ProcessOptions opt;
    opt.stdoutFile = dir / "out.txt";
    opt.extraEnv["HX_PROBE"] = "値";
    const ProcessResult r = RunProcess({"sh", "-c", "printf '%s|%s' \"$1\" \"$HX_PROBE\"; exit 3", "sh", "a b;$(x)'"}, opt);
    ASSERT_TRUE(r.started);
    EXPECT_EQ(r.exitCode, 3);
    EXPECT_EQ(hxtest::ReadFileBytes(dir / "out.txt"), "a b;$(x)'|値");
}

TEST(Process, MissingProgram)
{
    const ProcessResult r = RunProcess({"hx-no-such-program"});
    EXPECT_NE(r.exitCode, 0);
    EXPECT_FALSE(r.errorText.empty());
    EXPECT_FALSE(StartDetached({"hx-no-such-program"}));
    EXPECT_EQ(FindOnPath("sh").empty(), false);
}
