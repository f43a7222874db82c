/*
 * Checks the password prompt that guards a data set and the input dialog it uses. A test puts one
 * callback per expected dialog into input_->script, and fnDataPasswordCheck then opens the
 * dialogs. The callback plays the user and returns the dialog's result, while input_->seen keeps
 * how the dialog looked for later checks. The key filter and length rules are tested on the dialog
 * alone, without the data module.
 */
#include "dm_fixture.h"

using namespace dmtest;

namespace {

using DataPassword = DataRoot;

// The stored password is "Ab12". Two of the wrong tries differ from it only in case and one in its
// last digit, and the third failure makes the check return False.
TEST_F(DataPassword, ThreeTriesCaseSensitiveAndAnEmptyOkCostsNoTry)
{
    AccInf.DataPassword = "Ab12";
    platform::MsgType none{};
    (void)none;
    input_->script = {
        [&](TInputDlgBox& d) {
            EXPECT_EQ(d.DlgCaption, "パスワードの確認");
            EXPECT_EQ(d.InputMode, 1);
            EXPECT_TRUE(d.InputRequired);
            EXPECT_TRUE(d.Masked());
            EXPECT_EQ(d.MaxInputLength, 8);
            EXPECT_EQ(d.InputImeMode, imDisable);
            EXPECT_EQ(d.KeyFilter, 30);
            EXPECT_EQ(d.InputHint, "パスワード(英数字8文字以内)を入力し、[OK]ボタンを押して下さい。3回続けて失敗すると「データ選択」画面に戻ります。");
            // OK on an empty (or blank) input keeps the dialog open.
            EXPECT_EQ(TypeAndOk(d, U""), 0);
            // A result of 0 means the dialog is still open, so the same callback can type again.
            // Both attempts belong to the first try.
            EXPECT_EQ(TypeAndOk(d, U"   "), 0);
            return TypeAndOk(d, U"ab12");
        },
        [&](TInputDlgBox& d) { return TypeAndOk(d, U"AB12"); },
        [&](TInputDlgBox& d) { return TypeAndOk(d, U"Ab13"); },
    };
    EXPECT_FALSE(DM->fnDataPasswordCheck());
    ASSERT_EQ(input_->seen.size(), 3u);
    EXPECT_EQ(input_->seen[0].message, "パスワードを入力して下さい。");
    EXPECT_EQ(input_->seen[0].color, clWindowText);
    // The second and third dialogs start with an emptied field and a red message, so a wrong try
    // does not leave its text behind.
    for (int i : {1, 2}) {
        EXPECT_EQ(input_->seen[i].message, "正しいパスワードを入力して下さい。");
        EXPECT_EQ(input_->seen[i].color, clRed);
        EXPECT_EQ(input_->seen[i].inputText, "");
    }
    // Both boxes come from the empty and the blank input. A wrong password shows none and is
    // reported in the next dialog's message instead.
    ASSERT_EQ(dialogs_->shown.size(), 2u);
    EXPECT_EQ(dialogs_->shown[0].text, "入力してから[OK]ボタンを押して下さい。");
    EXPECT_EQ(dialogs_->shown[0].type, platform::MsgType::Information);
}

TEST_F(DataPassword, RightPasswordOnTheThirdTryAndCancel)
{
    AccInf.DataPassword = "Ab12";
    input_->script = {
        [](TInputDlgBox& d) { return TypeAndOk(d, U"x"); },
        [](TInputDlgBox& d) { return TypeAndOk(d, U"y"); },
        // Keys outside letters and digits are dropped, a ninth character never arrives.
        [](TInputDlgBox& d) { return TypeAndOk(d, U"A-b_1 2"); },
    };
    // The third text is accepted because it is "Ab12" once '-', '_' and the space are dropped.
    EXPECT_TRUE(DM->fnDataPasswordCheck());
    input_->seen.clear();
    // A result of 2 cancels: the check returns False after one dialog and offers no further try.
    input_->script = {[](TInputDlgBox&) { return 2; }};
    EXPECT_FALSE(DM->fnDataPasswordCheck());
    EXPECT_EQ(input_->seen.size(), 1u);
}

TEST_F(DataPassword, NotAskedWithoutPasswordOrInViewerModes)
{
    AccInf.DataPassword = "";
    EXPECT_TRUE(DM->fnDataPasswordCheck());
    AccInf.DataPassword = "Ab12";
    for (Byte mode : {Byte(1), Byte(3)}) {
        RunMode = mode;
        EXPECT_TRUE(DM->fnDataPasswordCheck());
    }
    // No dialog was seen, so the True results came without asking, even in modes 1 and 3 where a
    // password is set.
    EXPECT_TRUE(input_->seen.empty());
}

TEST(InputDialog, KeyFiltersAndLength)
{
    struct Case {
        int mode;
        const char32_t* accepted;
        const char32_t* refused;
    } cases[] = {
        {10, U"0123456789-.\b\r", U"a,_ "},
        {20, U"azAZ\b\r", U"0-_"},
        {30, U"az09\b\r", U"-_ ."},
        {40, U"-aZ9 \x6D88", U":\\*,/;<>?|\""},
        {0, U"-:*\x6D88", U""},
    };
    // Both inner loops stop at the terminating zero, so the empty refused list of mode 0 checks
    // nothing.
    for (const auto& c : cases) {
        for (const char32_t* p = c.accepted; *p; ++p) EXPECT_TRUE(TInputDlgBox::KeyFilterAccepts(c.mode, *p)) << c.mode << " " << int(*p);
        for (const char32_t* p = c.refused; *p; ++p) EXPECT_FALSE(TInputDlgBox::KeyFilterAccepts(c.mode, *p)) << c.mode << " " << int(*p);
    }
    TInputDlgBox d;
    d.MaxInputLength = 8;
    EXPECT_TRUE(d.AcceptKey("1234567", U'8'));
    EXPECT_FALSE(d.AcceptKey("12345678", U'9'));
    // Backspace has to pass when the field is full, or the user could not correct the text.
    EXPECT_TRUE(d.AcceptKey("12345678", U'\b'));
    // The limit counts Shift-JIS bytes: a full-width character takes two.
    EXPECT_TRUE(d.AcceptKey("山田川", U'森'));
    // Three full-width characters and "1" take 7 bytes, so another full-width one would make 9 and
    // is refused. A digit makes exactly 8 and fits.
    EXPECT_FALSE(d.AcceptKey("山田川1", U'森'));
    EXPECT_TRUE(d.AcceptKey("山田川1", U'2'));
    // Mode 3: an empty amount is "0".
    d.InputMode = 3;
    EXPECT_TRUE(d.OkClick(""));
    EXPECT_EQ(d.InputText, "0");
}

}  // namespace
