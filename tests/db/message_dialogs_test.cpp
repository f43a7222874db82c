/*
 * Checks how message records are prepared, resolved and shown. InitMessage2Info resets a record
 * for its kind, the caller fills in lines, buttons or a catalogue code, and ResolveMessage2 yields
 * what is to be displayed. Display itself goes through one installed host shared by the whole
 * program, so the test that replaces the host puts the previous one back.
 */
#include "db/common/message_dialogs.h"

#include <gtest/gtest.h>

TEST(Message2, InitByKind)
{
    struct Case { int kind; int gotKind; std::uint16_t buttons; const char* caption; };
    const Case cases[] = {
        {0, 0, MsgBtn(mbkOK), "警告"},
        {1, 1, MsgBtn(mbkOK), "エラー"},
        {2, 2, MsgBtn(mbkOK), "情報"},
        {3, 3, static_cast<std::uint16_t>(MsgBtn(mbkOK) | MsgBtn(mbkCancel)), "確認"},
        {7, 4, MsgBtn(mbkOK), ""},
    };
    for (const Case& c : cases) {
        TMessage2InfoRec r;
        // Leftovers from an earlier use are put in first, so the checks below prove that
        // initialising clears them. Kind 7 lies outside the known kinds and becomes 4, with an OK
        // button and no caption.
        r.Code = 5;
        r.Lines[3].Text = "old";
        r.Lines[3].Color = clRed;
        r.AgreeMode = 1;
        r.AgreeChecked = true;
        InitMessage2Info(static_cast<std::uint8_t>(c.kind), r);
        EXPECT_EQ(r.Kind, c.gotKind);
        EXPECT_EQ(r.Buttons, c.buttons);
        EXPECT_EQ(r.Caption, c.caption);
        EXPECT_EQ(r.Code, 0);
        EXPECT_TRUE(r.Lines[3].Text.empty());
        EXPECT_EQ(r.Lines[3].Color, clBlack);
        EXPECT_EQ(r.AgreeMode, 0);
        EXPECT_FALSE(r.AgreeChecked);
    }
}

TEST(Message2, CatalogueCodesReplaceTheCallersLines)
{
    TMessage2InfoRec r;
    InitMessage2Info(0, r);
    // The catalogue code overrides what the caller set: kind 0 becomes 2, both caller's lines
    // vanish, and the consent box is switched off although it has a caption.
    r.Code = 0x1011;
    r.Lines[0].Text = "caller's line";
    r.Lines[6].Text = "another";
    r.AgreeMode = 1;
    r.AgreeCaption = "同意する";
    const TMessage2InfoRec shown = ResolveMessage2(r);
    EXPECT_EQ(shown.Kind, 2);
    EXPECT_EQ(shown.Caption, "情報");
    EXPECT_EQ(shown.Lines[0].Text, "このデータは「データの更新」処理を行うことが禁止されています。");
    EXPECT_EQ(shown.Lines[3].Text, "または、過去バージョンのプログラムを起動し選択してください。");
    EXPECT_TRUE(shown.Lines[4].Text.empty());
    EXPECT_TRUE(shown.Lines[6].Text.empty());
    EXPECT_EQ(shown.AgreeMode, 0);

    // A code the catalogue does not have still gives a usable box, an information message with an
    // OK button, but neither the caller's lines nor lines from the previous code appear.
    r.Code = 0x9999;
    const TMessage2InfoRec unknown = ResolveMessage2(r);
    EXPECT_EQ(unknown.Kind, 2);
    EXPECT_EQ(unknown.Buttons, MsgBtn(mbkOK));
    EXPECT_EQ(unknown.Caption, "情報");
    for (const auto& l : unknown.Lines) EXPECT_TRUE(l.Text.empty());

    // Colour belongs to the single catalogue line: the third is red while the first stays black.
    r.Code = 0x10002011;
    EXPECT_EQ(ResolveMessage2(r).Lines[2].Color, clRed);
    EXPECT_EQ(ResolveMessage2(r).Lines[0].Color, clBlack);
}

TEST(Message2, AtMostThreeButtonsInBitOrderAndBlankConsent)
{
    // Four buttons are asked for and three are kept. The order follows the bits and not the order
    // written here, so Cancel is the one that drops out.
    const auto b = Message2Buttons(MsgBtn(mbkCancel) | MsgBtn(mbkOK) | MsgBtn(mbkNo) | MsgBtn(mbkYes));
    EXPECT_EQ(b, (std::vector<TMsgBtnKind>{mbkYes, mbkNo, mbkOK}));
    EXPECT_STREQ(MsgButtonCaption(mbkCancel), "ｷｬﾝｾﾙ(&C)");
    EXPECT_EQ(MsgButtonResult(mbkYesToAll), 10);
    // Help gives 0, so it cannot be taken for one of the answers that have a result number.
    EXPECT_EQ(MsgButtonResult(mbkHelp), 0);
    TMessage2InfoRec r;
    InitMessage2Info(0, r);
    r.AgreeMode = 1;
    // A caption of blanks counts as none, and a consent box without a caption is not shown.
    r.AgreeCaption = "   ";
    EXPECT_EQ(ResolveMessage2(r).AgreeMode, 0);
}

TEST(Message2, ClipboardText)
{
    TMessage2InfoRec r;
    InitMessage2Info(1, r);
    r.Lines[0].Text = "一行目";
    r.Lines[2].Text = "三行目";
    std::string want = "---------------------------\r\nエラー\r\n---------------------------\r\n一行目\r\n\r\n三行目\r\n";
    for (int i = 3; i < 10; ++i) want += "\r\n";
    EXPECT_EQ(Message2ClipboardText(r), want);
}

namespace {
// Stands in for the real display: keeps a copy of what it was given and answers with fixed
// numbers, so a test can tell that the call and its result went through it.
class Host : public IMessageBoxHost {
public:
    int ShowMessageBox2(TMessage2InfoRec& info) override
    {
        // Copied before the consent is set, so last2 shows the record as the caller passed it.
        last2 = info;
        info.AgreeChecked = true;
        return 6;
    }
    int ShowMessageBox(TMessageInfoRec& info) override
    {
        last = info;
        return 2;
    }
    TMessage2InfoRec last2;
    TMessageInfoRec last;
};
}  // namespace

TEST(MessageBoxHost, InstalledHostShowsAndReportsConsent)
{
    auto host = std::make_shared<Host>();
    auto previous = SetMessageBoxHost(host);
    TMessage2InfoRec r;
    InitMessage2Info(3, r);
    r.Buttons = MsgBtn(mbkYes) | MsgBtn(mbkNo);
    EXPECT_EQ(ShowMessageBox2(r), 6);
    // The host works on the caller's own record, which is how the state of the consent box gets
    // back.
    EXPECT_TRUE(r.AgreeChecked);
    TMessageInfoRec m;
    InitMessageInfo(m);
    EXPECT_EQ(m.MainColor, clRed);
    EXPECT_EQ(m.Position, 7);
    m.MainText = "本文";
    EXPECT_EQ(ShowMessageBox(m), 2);
    EXPECT_EQ(host->last.MainText, "本文");
    // The host is shared by the whole program, so it is restored here; the last call below already
    // runs on the restored one.
    SetMessageBoxHost(previous);
    TMessage2InfoRec plain;
    InitMessage2Info(3, plain);
    // Kind 3 offers OK and Cancel, so the first button is OK with the result 1.
    EXPECT_EQ(ShowMessageBox2(plain), 1);   // console host: the first button
}
