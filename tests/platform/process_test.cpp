#include "platform/process.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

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

// Whether a process id stands for a running copy of this program: a forked
// copy while it runs, not once it has ended (also before its parent has
// collected it), not another program, and never an id of 0 or below.
TEST(Process, SameProgramRunsOnlyForALiveCopyOfThisProgram)
{
    EXPECT_TRUE(SameProgramRuns(CurrentProcessId()));
    for (const int pid : {0, -1}) EXPECT_FALSE(SameProgramRuns(pid));

    int go[2];
    ASSERT_EQ(::pipe(go), 0);
    const pid_t copy = ::fork();
    ASSERT_GE(copy, 0);
    if (copy == 0) {
        ::close(go[1]);
        char c;
        (void)!::read(go[0], &c, 1);
        ::_exit(0);
    }
    EXPECT_TRUE(SameProgramRuns(copy));
    ::close(go[1]);
    ::close(go[0]);
    for (int i = 0; i < 500 && ::kill(copy, 0) == 0 && SameProgramRuns(copy); ++i) ::usleep(2000);
    EXPECT_FALSE(SameProgramRuns(copy)) << "ended, not yet collected";
    int status = 0;
    ::waitpid(copy, &status, 0);
    EXPECT_FALSE(SameProgramRuns(copy)) << "collected";

    // Another program under its own id.
    const pid_t other = ::fork();
    ASSERT_GE(other, 0);
    if (other == 0) {
        ::execlp("sleep", "sleep", "30", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    for (int i = 0; i < 500 && SameProgramRuns(other); ++i) ::usleep(2000);   // until the exec is done
    EXPECT_FALSE(SameProgramRuns(other));
    ::kill(other, SIGKILL);
    ::waitpid(other, &status, 0);
}
