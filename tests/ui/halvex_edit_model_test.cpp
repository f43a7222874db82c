#include "ui/model/halvex_edit_model.h"

#include <gtest/gtest.h>

namespace {

// Types characters as the widget hands them over: key down, then key press.
void Type(THalvexEditModel& m, const std::u32string& chars)
{
    for (char32_t c : chars) {
        m.KeyDown(NavKey::Other, {});
        m.KeyPress(c);
    }
}

std::string Text(const THalvexEditModel& m) { return ToUtf8(m.Text()); }

THalvexEditModel AmountField()
{
    THalvexEditModel m;
    m.EditStyle = TEditStyle::esNumericMinus;
    m.OutputFormat = "#,##0";
    m.SetComma(true);
    m.Zero3Key = TZeroKey::zkDot;
    m.KeyStyles = TKeyStyles{ksEnter, ksUp};
    m.SetMaxLength(11);
    return m;
}

TEST(HalvexEditModel, AmountFieldZeroKeyAndSign)
{
    THalvexEditModel m = AmountField();
    Type(m, U"12.");
    EXPECT_EQ(Text(m), "12,000");
    EXPECT_EQ(m.Caret(), 6);
    Type(m, U"-");
    EXPECT_EQ(Text(m), "-12,000");
    EXPECT_EQ(m.Caret(), 7);
    Type(m, U"-");
    EXPECT_EQ(Text(m), "12,000");
    EXPECT_EQ(m.Caret(), 6);
}

TEST(HalvexEditModel, AmountFieldSeparatorsWhileTyping)
{
    THalvexEditModel m = AmountField();
    Type(m, U"1234567");
    EXPECT_EQ(Text(m), "1,234,567");
    EXPECT_EQ(m.Caret(), 9);
    // The limit counts digits; the separators come on top.
    Type(m, U"89012345");
    EXPECT_EQ(Text(m), "12,345,678,901");
    EXPECT_EQ(m.Limit(), 14);
    // Backspace that removes a separator moves the caret back with it.
    Type(m, U"\b");
    EXPECT_EQ(Text(m), "1,234,567,890");
    EXPECT_EQ(m.Caret(), 13);
    // Backspacing everything formats the empty text as 0, caret after it.
    for (int i = 0; i < 10; ++i) Type(m, U"\b");
    EXPECT_EQ(Text(m), "0");
    EXPECT_EQ(m.Caret(), 1);
}

TEST(HalvexEditModel, MinusInEmptyFieldTypesSign)
{
    THalvexEditModel m = AmountField();
    Type(m, U"-");
    EXPECT_EQ(Text(m), "-");
    EXPECT_EQ(m.Caret(), 1);
    Type(m, U"5000");
    EXPECT_EQ(Text(m), "-5,000");
}

TEST(HalvexEditModel, ZeroKeyWithinMaxLength)
{
    THalvexEditModel m = AmountField();
    Type(m, U"123456789");
    Type(m, U".");   // only two of the three zeros fit into 11 digits
    EXPECT_EQ(Text(m), "12,345,678,900");
    EXPECT_TRUE(m.AutoNextCtls_Result.Has(acMaxLength));
    EXPECT_FALSE(m.AutoNextCtls_Result.Has(acSendEnter));
}

TEST(HalvexEditModel, SignWithoutCommaIsPlainUntilLeft)
{
    THalvexEditModel m;
    m.EditStyle = TEditStyle::esNumericMinus;
    m.OutputFormat = "#,##0";
    m.SetText(U"1,500");
    m.Enter();   // Comma off: separators go, everything selected
    EXPECT_EQ(Text(m), "1500");
    EXPECT_EQ(m.SelLength(), 4);
    m.SetSelection(4, 0);
    Type(m, U"-");
    EXPECT_EQ(Text(m), "-1500");
    EXPECT_EQ(m.Caret(), 5);
    m.Exit();
    EXPECT_EQ(Text(m), "-1,500");
}

TEST(HalvexEditModel, CharacterFilterByStyle)
{
    struct Case {
        TEditStyle style;
        std::u32string typed;
        std::string shown;
    };
    const Case cases[] = {
        {TEditStyle::esNumeric, U"1a-.2", "12"},
        {TEditStyle::esNumericMinus, U"1a.2", "12"},
        {TEditStyle::esFloat, U"1a-.2", "1.2"},
        {TEditStyle::esFloatMinus, U"x1.5", "1.5"},
        {TEditStyle::esNone, U"a-.1", "a-.1"},
    };
    for (const Case& c : cases) {
        THalvexEditModel m;
        m.EditStyle = c.style;
        Type(m, c.typed);
        EXPECT_EQ(Text(m), c.shown) << static_cast<int>(c.style);
    }
}

TEST(HalvexEditModel, FloatFieldRefusesFirstAndSecondPoint)
{
    THalvexEditModel m;
    m.EditStyle = TEditStyle::esFloat;
    Type(m, U".");
    EXPECT_EQ(Text(m), "");
    Type(m, U"3.1.4");
    EXPECT_EQ(Text(m), "3.14");
}

TEST(HalvexEditModel, ZeroKeysInactiveWhereTheKeyHasItsOwnMeaning)
{
    THalvexEditModel f;
    f.EditStyle = TEditStyle::esFloat;
    f.Zero3Key = TZeroKey::zkDot;   // "." stays the decimal point
    Type(f, U"1.5");
    EXPECT_EQ(Text(f), "1.5");

    THalvexEditModel n;
    n.EditStyle = TEditStyle::esNumericMinus;
    n.Zero2Key = TZeroKey::zkMinus;   // "-" stays the sign key
    Type(n, U"7-");
    EXPECT_EQ(Text(n), "-7");

    THalvexEditModel p;
    p.EditStyle = TEditStyle::esNumeric;
    p.Zero2Key = TZeroKey::zkPlus;
    p.Zero3Key = TZeroKey::zkAsterisk;
    Type(p, U"5+*");
    EXPECT_EQ(Text(p), "500000");

    THalvexEditModel none;
    none.Zero2Key = TZeroKey::zkPlus;   // not in a text field
    Type(none, U"5+");
    EXPECT_EQ(Text(none), "5+");
}

TEST(HalvexEditModel, LeavingEmptyFieldShowsZeroUnlessBlankAllowed)
{
    THalvexEditModel m;
    m.EditStyle = TEditStyle::esNumeric;
    m.OutputFormat = "#,##0";
    m.Exit();
    EXPECT_EQ(Text(m), "0");

    THalvexEditModel b;
    b.EditStyle = TEditStyle::esNumeric;
    b.OutputFormat = "#,##0";
    b.AllowBlank = true;
    b.Exit();
    EXPECT_EQ(Text(b), "");
    // Not a number: formatted as 0.
    b.SetText(U"abc");
    b.Exit();
    EXPECT_EQ(Text(b), "0");
}

TEST(HalvexEditModel, CommaOffRestoresLimit)
{
    THalvexEditModel m = AmountField();
    Type(m, U"1234");
    EXPECT_EQ(m.Limit(), 12);
    m.SetComma(false);
    EXPECT_EQ(m.Limit(), 11);
}

TEST(HalvexEditModel, NavigationKeys)
{
    THalvexEditModel m;
    m.KeyStyles = TKeyStyles{ksEnter, ksUp, ksLeft, ksRight, ksDown};
    m.SetText(U"AB");
    m.SetSelection(1, 0);
    EXPECT_EQ(m.KeyDown(NavKey::Left, {}).move, FocusMove::None);
    EXPECT_EQ(m.KeyDown(NavKey::Right, {}).move, FocusMove::None);
    m.SetSelection(0, 0);
    EXPECT_EQ(m.KeyDown(NavKey::Left, {}).move, FocusMove::Previous);
    m.SetSelection(2, 0);
    EXPECT_EQ(m.KeyDown(NavKey::Right, {}).move, FocusMove::Next);
    m.SetSelection(0, 2);   // a selection keeps Left and Right in the edit
    EXPECT_EQ(m.KeyDown(NavKey::Left, {}).move, FocusMove::None);
    EXPECT_EQ(m.KeyDown(NavKey::Enter, {}).move, FocusMove::Next);
    EXPECT_EQ(m.KeyDown(NavKey::Up, {}).move, FocusMove::Previous);
    EXPECT_EQ(m.KeyDown(NavKey::Down, {}).move, FocusMove::Next);
    EXPECT_EQ(m.KeyDown(NavKey::Tab, {}).move, FocusMove::Next);
    EXPECT_EQ(m.KeyDown(NavKey::Tab, {true, false, false}).move, FocusMove::Previous);
    EXPECT_EQ(m.KeyDown(NavKey::Tab, {false, true, false}).move, FocusMove::None);
    EXPECT_FALSE(m.Typed());

    THalvexEditModel d;   // default KeyStyles: Enter only
    EXPECT_EQ(d.KeyDown(NavKey::Up, {}).move, FocusMove::None);
    EXPECT_EQ(d.KeyDown(NavKey::Enter, {}).move, FocusMove::Next);
}

TEST(HalvexEditModel, AutoNextSettings)
{
    // Down with acDownKey asks the owner to move on.
    THalvexEditModel d;
    d.AutoNextCtls = TAutoNextCtls{acDownKey};
    auto r = d.KeyDown(NavKey::Down, {});
    EXPECT_TRUE(r.discard);
    EXPECT_EQ(r.move, FocusMove::None);
    EXPECT_TRUE(d.AutoNextCtls_Result.Has(acDownKey));
    EXPECT_TRUE(d.AutoNextCtls_Result.Has(acSendEnter));
    d.KeyPress(8);   // Backspace clears the request
    EXPECT_TRUE(d.AutoNextCtls_Result.Empty());

    // Tab with acTabKey: no focus move of its own, the owner is asked.
    THalvexEditModel t;
    t.AutoNextCtls = TAutoNextCtls{acTabKey};
    EXPECT_EQ(t.KeyDown(NavKey::Tab, {}).move, FocusMove::None);
    t.KeyPress(9);
    EXPECT_TRUE(t.AutoNextCtls_Result.Has(acTabKey));
    EXPECT_TRUE(t.AutoNextCtls_Result.Has(acSendEnter));
    EXPECT_TRUE(t.KeyPress(9, true).discard);

    // acMaxLength alone: the last character is typed and the focus moves.
    THalvexEditModel m;
    m.SetMaxLength(3);
    m.AutoNextCtls = TAutoNextCtls{acMaxLength};
    Type(m, U"ab");
    m.KeyDown(NavKey::Other, {});
    r = m.KeyPress(U'c');
    EXPECT_EQ(r.move, FocusMove::Next);
    EXPECT_EQ(Text(m), "abc");
    EXPECT_TRUE(m.AutoNextCtls_Result.Has(acMaxLength));

    // With acSendEnter the character is typed and the owner asked instead.
    THalvexEditModel s;
    s.SetMaxLength(2);
    s.AutoNextCtls = TAutoNextCtls{acMaxLength, acSendEnter};
    Type(s, U"xy");
    EXPECT_EQ(Text(s), "xy");
    EXPECT_TRUE(s.AutoNextCtls_Result.Has(acSendEnter));
    // A character over the limit is not typed.
    Type(s, U"z");
    EXPECT_EQ(Text(s), "xy");
}

TEST(HalvexEditModel, EscClearsResultAndIsDropped)
{
    THalvexEditModel m;
    m.AutoNextCtls_Result.Include(acSendEnter);
    EXPECT_TRUE(m.KeyPress(27).discard);
    EXPECT_TRUE(m.AutoNextCtls_Result.Empty());
    EXPECT_EQ(Text(m), "");
}

TEST(HalvexEditModel, EditedByPlatformFormatsOnlyAfterAKey)
{
    THalvexEditModel m = AmountField();
    Type(m, U"12345");
    EXPECT_EQ(Text(m), "12,345");
    // Delete key of the platform: key down, then the edit's own change.
    m.KeyDown(NavKey::Other, {});
    m.Edited(U"2,345", 0);
    EXPECT_EQ(Text(m), "2,345");
    m.KeyDown(NavKey::Other, {});
    m.Edited(U"2345", 1);
    EXPECT_EQ(Text(m), "2,345");
    EXPECT_EQ(m.Caret(), 2);
    // A paste from the menu (no key) stays as pasted.
    m.Edited(U"99999", 5);
    EXPECT_EQ(Text(m), "99999");
}

}  // namespace

// MaxLength counts Shift-JIS bytes: a full-width character takes two, and the
// character that would pass the limit is refused whole.
TEST(HalvexEditModel, MaxLengthCountsShiftJisBytes)
{
    struct Case {
        const char* what;
        int maxLength;
        std::u32string typed, kept;
    };
    const Case cases[] = {
        {"full width only", 40, std::u32string(40, U'山'), std::u32string(20, U'山')},
        {"odd room refuses a full-width character", 5, U"ab山田川", U"ab山"},
        {"half-width katakana counts one", 4, U"ｶﾀｶﾅｶ", U"ｶﾀｶﾅ"},
        {"a half-width character still fits", 5, U"山田川ab", U"山田a"},
    };
    for (const Case& c : cases) {
        THalvexEditModel m;
        m.SetMaxLength(c.maxLength);
        Type(m, c.typed);
        EXPECT_EQ(Text(m), ToUtf8(c.kept)) << c.what;
    }

    // Over a selection the selected bytes make room.
    THalvexEditModel s;
    s.SetMaxLength(4);
    Type(s, U"山田");
    s.SetSelection(1, 1);
    s.KeyDown(NavKey::Other, {});
    s.KeyPress(U'川');
    EXPECT_EQ(Text(s), "山川");

    // InsertText (the zero keys) is cut by bytes too, whole characters only.
    THalvexEditModel z;
    z.SetMaxLength(5);
    Type(z, U"山");
    z.SetSelection(1, 0);
    z.InsertText(U"田川");
    EXPECT_EQ(Text(z), "山田");

    // acMaxLength is reached by bytes.
    THalvexEditModel a;
    a.SetMaxLength(4);
    a.AutoNextCtls = TAutoNextCtls{acMaxLength};
    Type(a, U"山");
    a.KeyDown(NavKey::Other, {});
    EXPECT_EQ(a.KeyPress(U'田').move, FocusMove::Next);
    EXPECT_EQ(Text(a), "山田");
}
