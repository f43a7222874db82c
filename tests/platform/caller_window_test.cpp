/*
 * Sends window requests to a FakeCaller, which records each one as a line of text, and checks what
 * they return once no caller is there.
 */
#include "platform/caller_window.h"
#include "tests/support/fake_caller.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

using namespace platform;

TEST(CallerWindow, RequestsReachTheCallerInOrder)
{
    hxtest::TempDir dir;
    hxtest::ScopedEnv r("HX_RUNTIME_DIR", dir.Path());
    hxtest::FakeCaller caller(4711);
    EXPECT_TRUE(EnableCallerWindow(4711, false));
    EXPECT_TRUE(caller.Disabled());
    EXPECT_TRUE(BringCallerToFront(4711));
    EXPECT_TRUE(EnableCallerWindow(4711, true));
    EXPECT_TRUE(PostCallerMessage(4711, 1025, 7, 1));
    const auto& got = caller.Received(4);
    // The post's three numbers follow its word in argument order.
    EXPECT_EQ(got, (std::vector<std::string>{"DISABLE", "FOREGROUND", "ENABLE", "POST 1025 7 1"}));
    EXPECT_FALSE(caller.Disabled());
}

TEST(CallerWindow, ACallerThatIsGoneIsNoError)
{
    hxtest::TempDir dir;
    hxtest::ScopedEnv r("HX_RUNTIME_DIR", dir.Path());
    EXPECT_FALSE(PostCallerMessage(99, 1, 2, 3));
    EXPECT_FALSE(EnableCallerWindow(0, true));
    { hxtest::FakeCaller gone(99); }
    // A caller destroyed at the end of its block gives the same false as one that never existed.
    EXPECT_FALSE(PostCallerMessage(99, 1, 2, 3));
}
