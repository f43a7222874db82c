// The control databases that the file routines of the embedded engine serve:
// the program names its own in HX_SERVER_CONTROL_DB of its process.
#include "platform/firebird/fb_environment.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

std::string Setting()
{
    const char* v = std::getenv("HX_SERVER_CONTROL_DB");
    return v ? v : "(unset)";
}

TEST(EmbeddedControlDatabase, NamedBesideTheOutsideSettingInPlaceOfTheOneBefore)
{
    using platform::fb::ServeEmbeddedControlDatabase;
    {
        hxtest::ScopedEnv env{"HX_SERVER_CONTROL_DB", std::string("/srv/data/hxaccdef.fdb")};
        ServeEmbeddedControlDatabase("/a/data/hxaccdef.fdb");
        EXPECT_EQ(Setting(), "/srv/data/hxaccdef.fdb:/a/data/hxaccdef.fdb");
        ServeEmbeddedControlDatabase("/b/data/hxaccdef.fdb");
        EXPECT_EQ(Setting(), "/srv/data/hxaccdef.fdb:/b/data/hxaccdef.fdb") << "one at a time, never growing";
        ServeEmbeddedControlDatabase("/srv/data/hxaccdef.fdb");
        EXPECT_EQ(Setting(), "/srv/data/hxaccdef.fdb");
        ServeEmbeddedControlDatabase("/c/hxaccdef.fdb");
        EXPECT_EQ(Setting(), "/srv/data/hxaccdef.fdb:/c/hxaccdef.fdb") << "what was set from outside stays";
        ServeEmbeddedControlDatabase("/d:e/hxaccdef.fdb");
        EXPECT_EQ(Setting(), "/srv/data/hxaccdef.fdb:/c/hxaccdef.fdb") << "a path with ':' cannot be named";
    }
    hxtest::ScopedEnv unset{"HX_SERVER_CONTROL_DB", std::nullopt};
    ServeEmbeddedControlDatabase("/a/data/hxaccdef.fdb");
    EXPECT_EQ(Setting(), "/a/data/hxaccdef.fdb");
}

}  // namespace
