/*
 * Checks the rules that turn a navigation key, the enabled key styles, the modifiers and the state
 * of the control into a FocusMove, without creating a widget. The family rule is the common base;
 * the combo and edit rules hold a move back in certain states.
 */
#include "ui/model/key_styles.h"

#include <gtest/gtest.h>

TEST(KeyStyles, BitsAndDefaults)
{
    EXPECT_EQ((TKeyStyles{ksEnter}).Bits(), 1);
    EXPECT_EQ((TKeyStyles{ksLeft, ksDown}).Bits(), 2 | 16);
    EXPECT_EQ(kDefaultKeyStyles.Bits(), 1 | 4);
    // Five styles use the bits 1, 2, 4, 8 and 16, so the mask is 0x1F and the higher bits of 0xFF
    // are dropped.
    EXPECT_EQ(TKeyStyles::FromBits(0xFF).Bits(), 0x1F);
}

TEST(KeyStyles, FamilyRule)
{
    const KeyModifiers none{}, shift{true, false, false};
    EXPECT_EQ(FamilyKeyMove(NavKey::Enter, kDefaultKeyStyles, none), FocusMove::Next);
    EXPECT_EQ(FamilyKeyMove(NavKey::Up, kDefaultKeyStyles, none), FocusMove::Previous);
    // Up is enabled here, so it is Shift that suppresses the move.
    EXPECT_EQ(FamilyKeyMove(NavKey::Up, kDefaultKeyStyles, shift), FocusMove::None);
    EXPECT_EQ(FamilyKeyMove(NavKey::Down, kDefaultKeyStyles, none), FocusMove::None);
    EXPECT_EQ(FamilyKeyMove(NavKey::Left, TKeyStyles{ksLeft}, none), FocusMove::Previous);
    EXPECT_EQ(FamilyKeyMove(NavKey::Right, TKeyStyles{ksRight}, none), FocusMove::Next);
    EXPECT_EQ(FamilyKeyMove(NavKey::Enter, TKeyStyles{ksUp}, none), FocusMove::None);
    // The two calls differ in the last argument alone: true holds back the move that Up would
    // otherwise make.
    EXPECT_EQ(ComboKeyMove(NavKey::Up, kDefaultKeyStyles, none, true), FocusMove::None);
    EXPECT_EQ(ComboKeyMove(NavKey::Up, kDefaultKeyStyles, none, false), FocusMove::Previous);
}

TEST(KeyStyles, EditRuleForLeftAndRight)
{
    // Every style is on, so each None in the table comes from the caret and selection, not from a
    // disabled key.
    const TKeyStyles all{ksEnter, ksLeft, ksUp, ksRight, ksDown};
    struct Case {
        NavKey key;
        int len, selStart, selLen;
        FocusMove expected;
    };
    // Left leaves at position 0 with no selection or the whole text selected, Right when the text
    // is empty or fully selected. Up and Down ignore the caret.
    const Case cases[] = {
        {NavKey::Left, 3, 2, 0, FocusMove::None},      // "AB|C": edits
        {NavKey::Right, 3, 2, 0, FocusMove::None},
        {NavKey::Right, 3, 3, 0, FocusMove::None},     // caret at the end alone does not move on
        {NavKey::Right, 3, 0, 3, FocusMove::Next},     // whole text selected
        {NavKey::Right, 0, 0, 0, FocusMove::Next},     // empty text
        {NavKey::Left, 3, 0, 0, FocusMove::Previous},
        {NavKey::Left, 3, 0, 3, FocusMove::Previous},
        {NavKey::Left, 3, 0, 2, FocusMove::None},
        {NavKey::Up, 3, 1, 0, FocusMove::Previous},
        {NavKey::Down, 3, 1, 1, FocusMove::Next},
    };
    for (const Case& c : cases)
        EXPECT_EQ(EditKeyMove(c.key, all, {}, c.len, c.selStart, c.selLen), c.expected)
            << static_cast<int>(c.key) << " " << c.len << " " << c.selStart << " " << c.selLen;
    EXPECT_EQ(EditKeyMove(NavKey::Down, kDefaultKeyStyles, {}, 3, 0, 0), FocusMove::None);
}
