/*
 * Proves that a named mutex is visible across processes, using a forked child as the holder. Two
 * pipes set the order: the child reports that it holds the name, the parent probes, then lets the
 * child end and takes the name itself. The runtime folder is set before the fork so that both look
 * in the same place.
 */
#include "platform/named_mutex.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

using platform::NamedMutex;

TEST(NamedMutex, HeldInOneProcessIsSeenByAnother)
{
    hxtest::TempDir dir;
    hxtest::ScopedEnv r("HX_RUNTIME_DIR", dir.Path());
    EXPECT_FALSE(NamedMutex::IsHeld("MARVOLI_RENDO"));

    int ready[2], release[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(release), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        auto m = NamedMutex::Create("MARVOLI_RENDO");
        const char ok = m ? '1' : '0';
        (void)!::write(ready[1], &ok, 1);
        char c;
        (void)!::read(release[0], &c, 1);
        ::_exit(0);
    }
    // Blocks until the child has tried to take the name; probing earlier would race with it.
    char ok = 0;
    ASSERT_EQ(::read(ready[0], &ok, 1), 1);
    ASSERT_EQ(ok, '1');
    EXPECT_TRUE(NamedMutex::IsHeld("MARVOLI_RENDO"));
    EXPECT_FALSE(NamedMutex::IsHeld("SELVANE000"));
    EXPECT_EQ(NamedMutex::Create("MARVOLI_RENDO"), nullptr);
    EXPECT_TRUE(NamedMutex::IsHeld("MARVOLI_RENDO"));   // the failed attempt took nothing away

    (void)!::write(release[1], "x", 1);
    int status = 0;
    ::waitpid(child, &status, 0);
    // The child left through _exit, which runs no destructors, so the name is freed by the end of
    // the process alone.
    EXPECT_FALSE(NamedMutex::IsHeld("MARVOLI_RENDO"));
    auto mine = NamedMutex::Create("MARVOLI_RENDO");
    EXPECT_NE(mine, nullptr);
    EXPECT_TRUE(NamedMutex::IsHeld("MARVOLI_RENDO"));
    mine.reset();
    EXPECT_FALSE(NamedMutex::IsHeld("MARVOLI_RENDO"));
}
