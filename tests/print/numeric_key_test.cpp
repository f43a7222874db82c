/*
 * Runs FilterNumericKey over a table of edit kinds, texts and keys. The filter is given the text
 * before the key and whether the whole text is selected, and returns the key to admit it or 0 to
 * drop it.
 */
#include "print/model/numeric_key.h"

#include <gtest/gtest.h>
#include <string>

namespace {

// Backspace comes through the filter as a character: kind 0 drops it, kinds 1 to 4 keep it.
constexpr char32_t BS = 8;

TEST(FilterNumericKey, KindsTable)
{
    // Many rows come in pairs that differ in one input. With all selected the key replaces the
    // text, so kind 3 takes "-" over a selected "5" but not after it. Kind 2 still refuses "."
    // over a selected "1.5".
    const struct {
        int kind;
        const char* text;
        char32_t key;
        bool allSelected;
        bool kept;
    } cases[] = {
        // kind 0: digits only; a "0" after a zero value is dropped whatever is selected
        {0, "", U'0', true, true},    {0, "0", U'0', true, false},  {0, "00", U'0', false, false},
        {0, "5", U'0', false, true},  {0, "", U'7', true, true},    {0, "1", BS, false, false},
        {0, "", U'-', true, false},   {0, "", U'a', true, false},
        // kind 1: backspace too
        {1, "1", BS, false, true},    {1, "0", U'0', false, false}, {1, "", U'.', true, false},
        // kind 2: "." once and never first; "0" after "0" or "." unless all selected
        {2, "", U'.', true, false},   {2, "1", U'.', false, true},  {2, "1.5", U'.', false, false},
        {2, "1.5", U'.', true, false}, {2, "0", U'0', false, false}, {2, ".", U'0', false, false},
        {2, "0", U'0', true, true},   {2, "1", U'-', false, false}, {2, "1", BS, false, true},
        // kind 3: the margin edits
        {3, "0", U'0', false, false}, {3, "0", U'5', false, true},  {3, "-", U'0', false, false},
        {3, "0", U'0', true, true},   {3, "", U'-', true, true},    {3, "5", U'-', false, false},
        {3, "5", U'-', true, true},   {3, "-9", U'9', false, true}, {3, "1", U'.', false, false},
        {3, "12", BS, false, true},   {3, "", U'x', true, false},   {3, "10", U'0', false, true},
        // kind 4: signed decimals
        {4, "", U'-', true, true},    {4, "3", U'-', false, false}, {4, "3", U'.', false, true},
        {4, "", U'.', true, false},   {4, ".", U'0', false, false}, {4, "-", U'0', false, false},
        {4, "3.1", U'.', false, false}, {4, "3", BS, false, true},
        // unknown kinds admit nothing
        {5, "", U'1', true, false},
    };
    for (const auto& c : cases) {
        // The key is traced as a number, because backspace would not be readable.
        SCOPED_TRACE(std::to_string(c.kind) + " \"" + c.text + "\" + " + std::to_string(static_cast<int>(c.key)) +
                     (c.allSelected ? " (all selected)" : ""));
        EXPECT_EQ(FilterNumericKey(c.text, c.key, c.kind, c.allSelected), c.kept ? c.key : char32_t{0});
    }
}

}  // namespace
