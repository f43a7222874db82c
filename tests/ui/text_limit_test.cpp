/*
 * Checks how FitEdit shortens inserted text so that the whole stays within a limit in Shift-JIS
 * bytes, and where it leaves the caret.
 */
#include "ui/model/text_limit.h"

#include <gtest/gtest.h>

#include "ui/model/halvex_edit_model.h"

// What an edit keeps of a change that passes a limit in Shift-JIS bytes.
TEST(TextLimit, FitEditCutsTheInsertionFromItsEnd)
{
    struct Case {
        const char* what;
        std::u32string before, after;
        std::size_t maxBytes;
        std::u32string text;
        int caret;
    };
    // Pasting over the selection in "a山b": a and b take 2 of 6 bytes, leaving room for two
    // full-width characters, so 森 is dropped and the caret stands after 川, at 3.
    const Case cases[] = {
        {"within the limit", U"ab", U"abc", 4, U"abc", 3},
        {"a typed full-width character refused", U"abc", U"abc山", 4, U"abc", 3},
        {"a paste at the end, whole characters", U"山", U"山田川森", 5, U"山田", 2},
        {"a paste in the middle", U"ab", U"a山田川b", 6, U"a山田b", 3},
        {"a paste over a selection", U"a山b", U"a田川森b", 6, U"a田川b", 3},
        {"the same characters around the caret", U"山山", U"山山山山", 6, U"山山山", 3},
        {"a text too long already takes nothing", U"山田川", U"山田x川", 4, U"山田川", 2},
        {"no limit room at all", U"", U"山", 1, U"", 0},
    };
    for (const Case& c : cases) {
        const FittedEdit f = FitEdit(c.before, c.after, c.maxBytes);
        EXPECT_EQ(ToUtf8(f.text), ToUtf8(c.text)) << c.what;
        EXPECT_EQ(f.caret, c.caret) << c.what;
    }
    // 2 bytes for 山 and 1 each for the other four.
    EXPECT_EQ(SjisBytes(U"山ab¥ｶ"), 6u);
}
