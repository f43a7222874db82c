// Paths the program can use, and the UTF-8 file names the engine is given
// whatever the locale of the environment.
#include "platform/path_text.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <langinfo.h>

namespace {

TEST(PathText, TheFirstCharacterWithoutAShiftJisFormIsNamed)
{
    const struct { const char* path; const char* character; } cases[] = {
        {"/home/事務所/ドキュメント/全角ＡＢＣ①㈱ ～/-x", ""},
        {"/data/😀/é", "😀"},
        {"/data/Café©", "é"},
        {"/data/𠮷野家", "𠮷"},
        {"/data/\xff\xfe", "\\xFF"},
        {"/data/\xe3\x81", "\\xE3"},   // a sequence cut short
    };
    for (const auto& c : cases) EXPECT_EQ(platform::UnusablePathCharacter(c.path), c.character) << c.path;
}

// In a child: the process environment and locale change.
TEST(PathText, ALocaleOfAnotherCharacterSetGivesUtf8FileNamesToTheProcessAndItsChildren)
{
    const struct { const char* lcAll; const char* lcCtype; } cases[] = {{"C", nullptr}, {nullptr, "POSIX"}};
    for (const auto& c : cases) {
        EXPECT_EXIT(
            {
                c.lcAll ? ::setenv("LC_ALL", c.lcAll, 1) : ::unsetenv("LC_ALL");
                c.lcCtype ? ::setenv("LC_CTYPE", c.lcCtype, 1) : ::unsetenv("LC_CTYPE");
                ::unsetenv("LANG");
                platform::UseUtf8FileNames();
                const bool utf8 = std::strcmp(::nl_langinfo(CODESET), "UTF-8") == 0;
                // What a child (or QApplication's own setlocale) takes from the environment.
                std::setlocale(LC_ALL, "");
                const bool again = std::strcmp(::nl_langinfo(CODESET), "UTF-8") == 0;
                std::_Exit(utf8 && again && !std::getenv("LC_ALL") ? 0 : 1);
            },
            ::testing::ExitedWithCode(0), "")
            << (c.lcAll ? c.lcAll : c.lcCtype);
    }
    // A UTF-8 locale is left as it is.
    EXPECT_EXIT(
        {
            ::setenv("LC_ALL", "C.UTF-8", 1);
            platform::UseUtf8FileNames();
            const char* all = std::getenv("LC_ALL");
            std::_Exit(all && std::strcmp(all, "C.UTF-8") == 0 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
