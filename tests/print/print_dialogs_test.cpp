// The print dialogs over a control database: the operator's STYLECOLOR rows
// of a report (colours and option lines) and the colour box's custom colours.
#include "db/acc_classes.h"
#include "db/common/utils.h"
#include "print/model/kestrane.h"
#include "print/print_dialogs.h"
#include "tests/db/dm_fixture.h"
#include "ui/key_controls.h"
#include "ui/xplbutton.h"

#include <QCheckBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>

#include <gtest/gtest.h>

using namespace dmtest;
using platform::fb::Query;
using platform::fb::TransactionScope;

namespace {

// Each test gets the base fixture's data root plus a control database, so that what a dialog saved
// can be read back with SQL. The four environment colours are set to different values, which lets
// a test tell a stored colour from one taken over from SystemDef.
class PrintDialogs : public DataRoot {
protected:
    void SetUp() override
    {
        DataRoot::SetUp();
        MakeControlDb();
        // A fatal failure in SetUp keeps the test body from running, so no test goes on without
        // the connection.
        ASSERT_TRUE(DM->fnAccDefConnected("", 1));
        SystemDef.PLineColor1 = 0x000080;
        SystemDef.PLineColor2 = 0x008000;
        SystemDef.NetColor1 = 0xE0E0E0;
        SystemDef.NetColor2 = 0xC0C0C0;
    }
    // found tells a missing row from one that holds only zeros and an empty text.
    struct Row {
        bool found = false;
        int line1 = 0, line2 = 0, net1 = 0, net2 = 0;
        std::string sstr;
    };
    // Reads the row of the current operator. The name must be given as it is stored, with prefix
    // and capitals, because the query compares it exactly.
    Row StyleRow(const std::string& name)
    {
        TransactionScope scope(DM->IBTransactionDEF);
        Query q(&DM->IBDatabaseDEF, &DM->IBTransactionDEF);
        q.SQL.Add("SELECT LINECOLOR1,LINECOLOR2,NETCOLOR1,NETCOLOR2,SSTR FROM STYLECOLOR WHERE OPCODE=:O AND STYLENAME=:N");
        q.ParamByName("O").SetInteger(SystemDef.OpCode);
        q.ParamByName("N").SetString(name);
        q.ExecQuery();
        Row r;
        if (!q.Eof()) {
            // The braces fill Row in the order of its declaration and the indexes follow the
            // SELECT list, so struct, column list and this line have to change together.
            r = {true, q.Fields(0).AsInteger(), q.Fields(1).AsInteger(), q.Fields(2).AsInteger(),
                 q.Fields(3).AsInteger(), q.Fields(4).AsString()};
        }
        q.Close();
        scope.Commit();
        return r;
    }
    // A dialog of the report, prepared as a report does it.
    template <typename Dlg>
    std::unique_ptr<Dlg> Open(TDefaultPrintRec& rec, bool colour)
    {
        auto dlg = std::make_unique<Dlg>();
        // The dialog works on the caller's record through this pointer, so rec must outlive the
        // returned dialog; the tests declare it first for that reason.
        dlg->PrintRec = &rec;
        dlg->UseStyleColor = true;
        dlg->CaptionText = QStringLiteral("一覧表の印刷");
        dlg->MessageText = QStringLiteral("一覧表を印刷します。");
        dlg->ShowColor = dlg->ShowStartPage = dlg->ShowDuplex = colour;
        dlg->ShowPreview = true;
        // The fields come before this call because the tests look at the ticked buttons and the
        // visible groups as soon as Open returns.
        dlg->ApplySettings(1);
        dlg->show();
        return dlg;
    }
};

TEST_F(PrintDialogs, StartPageAndButtons)
{
    TDefaultPrintRec rec;
    TPrintDlgBox::InitDefaultPrintRec(rec);
    EXPECT_EQ(rec.LineColor1, 0x000080);
    EXPECT_EQ(rec.NetColor2, 0xC0C0C0);
    EXPECT_EQ(rec.StartPage, 1);
    EXPECT_EQ(rec.TitleSize, 16);
    EXPECT_EQ(rec.BodySize, 10);
    auto dlg = Open<TPrintDlgBox>(rec, true);
    EXPECT_EQ(dlg->windowTitle(), QStringLiteral("一覧表の印刷"));
    EXPECT_EQ(dlg->height(), 300);
    EXPECT_TRUE(dlg->btnPreview->isVisible());
    EXPECT_FALSE(dlg->btnCopy->isVisible());
    struct Case {
        const char* text;
        int page;
    };
    // Empty text, 0 and letters all give page 1, while 5 is taken as typed. ButtonClick(2) leaves
    // the dialog usable, so one dialog serves the four rounds.
    for (const Case c : {Case{"", 1}, Case{"0", 1}, Case{"abc", 1}, Case{"5", 5}}) {
        dlg->txtStartPage->setText(QString::fromUtf8(c.text));
        dlg->ButtonClick(2);
        EXPECT_EQ(rec.StartPage, c.page) << c.text;
        EXPECT_EQ(dlg->PressedButton, 2);
    }
    dlg->chkBoth->setChecked(true);
    dlg->ButtonClick(1);
    EXPECT_TRUE(rec.DuplexAdjust);
    // The exact match also shows that no C010 line is written as long as the colour choice is left
    // alone.
    EXPECT_EQ(rec.OptionText, "C020=1\r\n");
    EXPECT_EQ(dlg->PressedButton, 1);
}

// Saves through one dialog and reads back through another with a fresh record, so the values can
// only have come from the database or from SystemDef.
TEST_F(PrintDialogs, ColourChoiceAndColoursAreKeptPerOperatorAndReport)
{
    TDefaultPrintRec rec;
    TPrintDlgBox::InitDefaultPrintRec(rec);
    rec.StyleName = "UriageIchiran";
    {
        auto dlg = Open<TPrintDlgBox>(rec, true);
        EXPECT_TRUE(dlg->btnMono->isChecked());
        dlg->btnColor->setChecked(true);
        // The colour box: the frame lines changed, the rest as the environment's.
        dlg->RunColorBox = [](TPrnColorSetBox& box) {
            EXPECT_EQ(box.LineColor1, 0x000080);
            // The returned colour stands for the user's pick. ChangeClick(0) puts it into
            // LineColor1, and the record receives it once the box is accepted.
            box.PickColor = [](TColor, TPrnColorSetBox&) { return std::optional<TColor>(0x0000FF); };
            box.ChangeClick(0);
            box.btnOKClick();
            return int(QDialog::Accepted);
        };
        dlg->btnColorSelectClick();
        EXPECT_EQ(rec.LineColor1, 0x0000FF);
        dlg->ButtonClick(1);
        dlg->close();
    }
    // The row name is the prefix 020- followed by the style name in capitals.
    const Row row = StyleRow("020-URIAGEICHIRAN");
    ASSERT_TRUE(row.found);
    EXPECT_EQ(row.sstr, "C010=1\r\n");
    // Only a colour that differs from the environment is stored as a value: 0x0000FF against
    // 0x000080. The others are stored as -1, which keeps them tied to SystemDef.
    EXPECT_EQ(row.line1, 0x0000FF);
    EXPECT_EQ(row.line2, -1);   // equal to the environment's
    EXPECT_EQ(row.net1, -1);
    EXPECT_EQ(row.net2, -1);

    // The next dialog of the report checks colour printing again and takes
    // the stored colour; the environment's colours follow a change.
    SystemDef.PLineColor2 = 0x404040;
    TDefaultPrintRec next;
    TPrintDlgBox::InitDefaultPrintRec(next);
    next.StyleName = "UriageIchiran";
    auto dlg = Open<TPrintDlgBox>(next, true);
    EXPECT_TRUE(dlg->btnColor->isChecked());
    EXPECT_EQ(next.ColorMode, 1);
    EXPECT_EQ(next.LineColor1, 0x0000FF);
    // The row holds -1 here, so the record gets today's 0x404040 and not the 0x008000 that was in
    // force when the row was saved.
    EXPECT_EQ(next.LineColor2, 0x404040);

    // Without the colour row the C010 line is neither read nor written.
    TDefaultPrintRec plain;
    TPrintDlgBox::InitDefaultPrintRec(plain);
    plain.StyleName = "UriageIchiran";
    auto other = Open<TPrintDlgBox>(plain, false);
    EXPECT_EQ(plain.ColorMode, 0);
    other->ButtonClick(1);
    other->close();
    // The option text is replaced as a whole, so the C010=1 saved by the first dialog is gone.
    EXPECT_EQ(StyleRow("020-URIAGEICHIRAN").sstr, "");
}

TEST_F(PrintDialogs, DataListDialogKeepsThePaperOrientation)
{
    TDefaultPrintRec rec;
    TPrintDlgBox::InitDefaultPrintRec(rec);
    rec.StyleName = "DataSentakuList";
    {
        auto dlg = Open<TDataSentakuPrintDlg>(rec, true);
        // Open was called with true, so the dialog itself has turned the flag off.
        EXPECT_FALSE(dlg->ShowColor);   // the list has no colour or page options
        EXPECT_FALSE(dlg->grpColor->isVisible());
        EXPECT_TRUE(dlg->btnYousiTate->isChecked());
        dlg->btnYousiYoko->setChecked(true);
        dlg->ButtonClick(1);
        EXPECT_EQ(dlg->Orientation, 1);
        dlg->close();
    }
    EXPECT_EQ(StyleRow(StyleRowName("020-", "DataSentakuList")).sstr, "P010=1\r\n");
    TDefaultPrintRec again;
    TPrintDlgBox::InitDefaultPrintRec(again);
    again.StyleName = "DataSentakuList";
    auto dlg = Open<TDataSentakuPrintDlg>(again, true);
    EXPECT_TRUE(dlg->btnYousiYoko->isChecked());
    EXPECT_EQ(dlg->Orientation, 1);
    // Cancel saves the row as well.
    dlg->btnYousiTate->setChecked(true);
    dlg->ButtonClick(2);
    dlg->btnCancel->Click();
    dlg->close();
    // The row held P010=1 before, so the 0 can only come from the cancelled dialog.
    EXPECT_EQ(StyleRow(StyleRowName("020-", "DataSentakuList")).sstr, "P010=0\r\n");
}

TEST_F(PrintDialogs, ColourBoxCustomColoursAndEnvironmentLink)
{
    {
        TPrnColorSetBox box;
        box.UseStyleColor = true;
        box.ApplySettings(1);
        EXPECT_EQ(box.CustomColors, std::vector<TColor>(16, 0xFFFFFF));
        // The text holds one entry per colour, lettered from A and ended by a carriage return: 7
        // characters of name and equals sign, 6 of colour and the return make 14.
        EXPECT_EQ(box.CustomColorText.substr(0, 14), "ColorA=FFFFFF\r");
        // The box is not shown yet, so isVisible would be false in either case; isVisibleTo tells
        // whether the label would appear with it.
        EXPECT_TRUE(box.lblKankyoColor->isVisibleTo(&box));
        box.show();
        // The hook also receives the box, so it can change a custom colour the way a user does
        // inside the colour chooser. Index 1 is the entry ColorB.
        box.PickColor = [](TColor, TPrnColorSetBox& b) {
            b.CustomColors[1] = 0x123456;
            return std::optional<TColor>(0x00FF00);
        };
        box.ChangeClick(3);
        EXPECT_EQ(box.NetColor2, 0x00FF00);

        // The environment link asks first; No changes nothing.
        dialogs_->shown.clear();
        struct NoHost : platform::IDialogHost {
            int MessageDlg(const std::string&, platform::MsgType, unsigned, const std::string&) override
            {
                return platform::mrNo;
            }
        };
        // This host answers No and records nothing, so the single text counted further down
        // belongs to the second click alone.
        auto previous = platform::SetDialogHost(std::make_shared<NoHost>());
        box.KankyoColorClick();
        EXPECT_EQ(box.NetColor2, 0x00FF00);
        platform::SetDialogHost(previous);
        box.KankyoColorClick();   // the recording host answers Yes
        ASSERT_EQ(dialogs_->shown.size(), 1u);
        EXPECT_EQ(dialogs_->shown[0].text, "帳票の色を環境設定の色に戻します。\r\nよろしいですか？");
        // The colour is back at SystemDef.NetColor2, and accepting the box must not bring the
        // picked 0x00FF00 back.
        EXPECT_EQ(box.NetColor2, 0xC0C0C0);
        box.btnOKClick();
        EXPECT_EQ(box.NetColor2, 0xC0C0C0);
        box.close();
    }
    std::string stored;
    // The custom colours are kept per operator under a fixed name without a report, so a box
    // opened with no style at all finds them again.
    ASSERT_TRUE(DM->fnGetStyleColor(SystemDef.OpCode, "Pallet_CustomColor", stored));
    EXPECT_NE(stored.find("ColorB=123456\r"), std::string::npos) << stored;
    TPrnColorSetBox again;
    again.ApplySettings(1);
    EXPECT_EQ(again.CustomColors[1], 0x123456);
    EXPECT_EQ(again.CustomColors[0], 0xFFFFFF);
    EXPECT_FALSE(again.lblKankyoColor->isVisibleTo(&again));
}

TEST(PrintColorMode, MonochromeTurnsColoursBlackAndGrey)
{
    TKestrane k;
    k.UserColor1 = 0x0000FF;
    k.UserColor2 = 0x00FF00;
    k.NetColor1 = 0x0000FF;   // grey 85
    k.NetColor2 = 0xFFFFFF;
    ApplyPrintColorMode(1, k);
    EXPECT_EQ(k.UserColor1, 0x0000FF);
    EXPECT_EQ(k.OcrGreen, kOcrGreen);
    // Mode 0 turns the user and OCR colours black but the net colours grey. White is its own grey,
    // which is why NetColor2 keeps its value.
    ApplyPrintColorMode(0, k);
    for (TColor c : {k.UserColor1, k.UserColor2, k.OcrGreen, k.OcrBlue, k.OcrBrown, k.OcrPink, k.OcrOrange, k.OcrViolet,
                     k.OcrPurple})
        EXPECT_EQ(c, clBlack);
    EXPECT_EQ(k.NetColor1, ColorToGray(0x0000FF));
    EXPECT_EQ(k.NetColor2, 0xFFFFFF);
}

}  // namespace
