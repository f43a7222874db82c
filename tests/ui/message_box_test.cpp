/*
 * Checks the two framework message boxes, TMessageBox2 and TMessageBox, and the platform message
 * dialogs, on real Qt widgets. Layout tests fill a box directly, call ApplySettings and read
 * texts, positions and heights, mostly without showing it. Host tests install a host, queue a
 * callback with WhenModal and then make the blocking show call; the callback operates the box, and
 * the call's return value is checked after it closes. Hosts and the shell opener are shared by the
 * whole process, so each test that sets one puts the previous one back or clears it.
 */
#include "ui/message_box.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

#include "platform/shell.h"
#include "tests/ui/widget_test_util.h"
#include "ui/dialog_host.h"
#include "ui/message_box2.h"
#include "ui/xplbutton.h"

namespace {

// Fills the first n lines with numbered text and leaves the rest as InitMessage2Info set them. The
// index is not checked, so n must fit the record's Lines; the tests go up to 10.
TMessage2InfoRec Lines(int n, std::uint8_t kind = 2)
{
    TMessage2InfoRec r;
    InitMessage2Info(kind, r);
    for (int i = 0; i < n; ++i) r.Lines[static_cast<std::size_t>(i)].Text = "行" + std::to_string(i + 1) + "：消費税の集計";
    return r;
}

std::vector<QString> VisibleButtons(const TMessageBox2& box)
{
    std::vector<QString> out;
    // Asks isHidden rather than isVisible: in a box that was never shown, isVisible is false for
    // each child, whatever the layout decided.
    for (int i = 0; i < 3; ++i)
        if (!box.Button(i)->isHidden()) out.push_back(box.Button(i)->text());
    return out;
}

TEST(MessageBox2, CodedMessageShowsCatalogueLines)
{
    // Seven lines and a consent caption are given on purpose: with a code set, the catalogue's
    // four lines replace them, the remaining lines are emptied and the consent panel stays hidden.
    TMessage2InfoRec r = Lines(7);
    r.Code = 0x1011;
    r.AgreeMode = 1;
    r.AgreeCaption = "同意する";
    TMessageBox2 box;
    box.SetMessageInfo(r);
    box.ApplySettings(1);
    EXPECT_EQ(box.windowTitle(), QStringLiteral("情報"));
    EXPECT_EQ(box.Line(0)->text(), QStringLiteral("このデータは「データの更新」処理を行うことが禁止されています。"));
    EXPECT_EQ(box.Line(3)->text(), QStringLiteral("または、過去バージョンのプログラムを起動し選択してください。"));
    for (int i = 4; i < 10; ++i) EXPECT_TRUE(box.Line(i)->text().isEmpty()) << i;
    EXPECT_TRUE(box.AgreePanel()->isHidden());
    EXPECT_EQ(VisibleButtons(box), std::vector<QString>{QStringLiteral("OK(&O)")});
    // Four lines: the message area ends at the top of Label6.
    EXPECT_EQ(box.height(), TMessageBox2::LabelTop(5) + TMessageBox2::kBottomPanelHeight);

    TMessage2InfoRec u = Lines(3, 0);
    // A code that yields no text still gives a usable box: kind 0 becomes 2, with its title and
    // icon, the three lines passed in are dropped, and one OK button remains.
    u.Code = 0x9999;
    TMessageBox2 empty;
    empty.SetMessageInfo(u);
    empty.ApplySettings(1);
    EXPECT_EQ(empty.windowTitle(), QStringLiteral("情報"));
    EXPECT_EQ(empty.Info().Kind, 2);
    for (int i = 0; i < 10; ++i) EXPECT_TRUE(empty.Line(i)->text().isEmpty());
    EXPECT_EQ(VisibleButtons(empty), std::vector<QString>{QStringLiteral("OK(&O)")});
    EXPECT_FALSE(empty.IconImage()->pixmap().isNull());
}

TEST(MessageBox2, AtMostThreeButtonsPlacedAroundTheMiddle)
{
    TMessage2InfoRec r = Lines(1);
    // Four buttons are asked for and three are placed, in the order Yes, No, OK; Cancel is the one
    // left out.
    r.Buttons = MsgBtn(mbkYes) | MsgBtn(mbkNo) | MsgBtn(mbkOK) | MsgBtn(mbkCancel);
    TMessageBox2 box;
    box.SetMessageInfo(r);
    box.ApplySettings(1);
    EXPECT_EQ(VisibleButtons(box),
              (std::vector<QString>{QStringLiteral("はい(&Y)"), QStringLiteral("いいえ(&N)"), QStringLiteral("OK(&O)")}));
    const int w = box.width();
    // With three buttons the middle one is centred: at width 530 it starts at (530 - 75) / 2 =
    // 227, and its neighbours start at 142 and 312, leaving gaps of 10.
    EXPECT_EQ(box.Button(1)->x(), (w - 75) / 2);
    EXPECT_EQ(box.Button(0)->x() + 75 + 10, box.Button(1)->x());
    EXPECT_EQ(box.Button(2)->x(), box.Button(1)->x() + 75 + 10);

    r.Buttons = MsgBtn(mbkOK) | MsgBtn(mbkCancel);
    box.SetMessageInfo(r);
    box.ApplySettings(1);
    // With two buttons the gap is centred instead: the middle is 265, so the first ends at 255 and
    // the second starts at 275. The width read for the previous layout still applies, since the
    // line is the same.
    EXPECT_EQ(box.Button(0)->x() + 75, w / 2 - 10);
    EXPECT_EQ(box.Button(1)->x(), w / 2 + 10);
    EXPECT_TRUE(box.Button(2)->isHidden());
    // Width: design 500 plus 30 unless a line is longer.
    EXPECT_EQ(w, 530);
    TMessage2InfoRec wide = Lines(1);
    wide.Lines[0].Text = std::string(40, 'W') + "とても長い行とても長い行とても長い行とても長い行";
    // The width is measured as soon as the lines are set, so it can be checked without another
    // ApplySettings.
    box.SetMessageInfo(wide);
    EXPECT_EQ(box.width(), box.Line(0)->x() + box.Line(0)->width() + 30);
    EXPECT_GT(box.width(), 530);
}

TEST(MessageBox2, HeightFollowsLineCount)
{
    struct Case {
        int lines, height;
    };
    // Each height is the message area plus the 38 pixel button panel. One line takes 72 and each
    // further line adds 24, so eight lines need 72 + 7 * 24 = 240. No lines count as one, and nine
    // and ten share the height 265.
    const Case cases[] = {
        {0, 72 + 38}, {1, 72 + 38}, {2, 96 + 38}, {8, 240 + 38}, {9, 265 + 38}, {10, 265 + 38},
    };
    for (const Case& c : cases) {
        // A new box for each case, so that no height carries over from the one before.
        TMessageBox2 box;
        box.SetMessageInfo(Lines(c.lines));
        box.ApplySettings(1);
        EXPECT_EQ(box.height(), c.height) << c.lines;
    }
}

TEST(MessageBox2, ConsentGatesFirstButton)
{
    TMessage2InfoRec r = Lines(2, 3);
    r.AgreeMode = 1;
    r.AgreeCaption = "内容を確認しました";
    TMessageBox2 box;
    box.SetMessageInfo(r);
    box.ApplySettings(1);
    EXPECT_FALSE(box.AgreePanel()->isHidden());
    // Two lines (96), the consent panel (32) and the button panel (38).
    EXPECT_EQ(box.height(), 96 + 32 + 38);
    EXPECT_FALSE(box.Button(0)->isEnabled());
    box.AgreeBox()->setChecked(true);
    EXPECT_TRUE(box.Button(0)->isEnabled());
    box.AgreeBox()->setChecked(false);
    EXPECT_FALSE(box.Button(0)->isEnabled());

    r.AgreeMode = 2;   // the box without the rule
    // The consent box was last unticked, so an enabled button here can come only from the mode.
    box.SetMessageInfo(r);
    box.ApplySettings(1);
    EXPECT_TRUE(box.Button(0)->isEnabled());

    r.AgreeMode = 1;
    r.AgreeCaption = "   ";   // blank: no consent box at all
    box.SetMessageInfo(r);
    box.ApplySettings(1);
    EXPECT_TRUE(box.AgreePanel()->isHidden());
    EXPECT_TRUE(box.Button(0)->isEnabled());
    // The consent panel gives back its 32 pixels as well.
    EXPECT_EQ(box.height(), 96 + 38);
}

TEST(MessageBox2, CtrlCCopiesCaptionAndTenLines)
{
    TMessage2InfoRec r = Lines(2, 1);
    r.Caption = "集計エラー";
    TMessageBox2 box;
    box.SetMessageInfo(r);
    box.ApplySettings(1);
    box.show();
    // Emptied first, so that text left by something else cannot satisfy the comparison.
    QApplication::clipboard()->clear();
    QTest::keyClick(&box, Qt::Key_C, Qt::ControlModifier);
    std::string want = "---------------------------\r\n集計エラー\r\n---------------------------\r\n";
    want += "行1：消費税の集計\r\n行2：消費税の集計\r\n";
    // The copy has all ten line positions, so the eight unused ones each add an empty line.
    for (int i = 0; i < 8; ++i) want += "\r\n";
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(), want);
}

// Takes the place of the system's opener: it notes each target and starts nothing, so the test can
// tell what a click would have opened.
class RecordingOpener : public platform::IShellOpener {
public:
    int Open(const std::string& target) override
    {
        opened.push_back(target);
        return 0;
    }
    std::vector<std::string> opened;
};

TEST(MessageBox2, LinkLineOpensAndTurnsPurple)
{
    auto opener = std::make_shared<RecordingOpener>();
    // The opener is process-wide, so the old one is kept and set again at the end of the test.
    auto previous = platform::SetShellOpener(opener);
    TMessage2InfoRec r = Lines(2);
    r.Lines[1].URL = "https://example.invalid/help";
    TMessageBox2 box;
    box.SetMessageInfo(r);
    box.ApplySettings(1);
    ShowActive(box);
    QLabel* link = box.Line(1);
    EXPECT_TRUE(link->font().underline());
    EXPECT_EQ(link->palette().color(QPalette::WindowText), ToQColor(clBlue));
    EXPECT_EQ(link->cursor().shape(), Qt::PointingHandCursor);
    QTest::mouseClick(link, Qt::LeftButton);
    EXPECT_EQ(opener->opened, std::vector<std::string>{"https://example.invalid/help"});
    EXPECT_EQ(link->palette().color(QPalette::WindowText), ToQColor(clPurple));
    // A line without a URL must not open anything, so the count stays at one.
    QTest::mouseClick(box.Line(0), Qt::LeftButton);
    EXPECT_EQ(opener->opened.size(), 1u);
    platform::SetShellOpener(previous);
}

TEST(MessageBox2, HostReturnsResultAndConsent)
{
    auto previous = SetMessageBoxHost(std::make_shared<QtMessageBoxHost>());
    TMessage2InfoRec r = Lines(3, 3);
    r.Caption = "確認";
    r.AgreeMode = 1;
    r.AgreeCaption = "同意する";
    QString shot;
    // Must be queued before ShowMessageBox2, which does not return until the box is closed; the
    // callback is what closes it.
    WhenModal([&](QWidget* w) {
        auto* box = qobject_cast<TMessageBox2*>(w);
        ASSERT_NE(box, nullptr);
        // With the first button waiting for consent, the focus starts on the consent box.
        EXPECT_EQ(box->focusWidget(), box->AgreeBox());
        box->AgreeBox()->setChecked(true);
        shot = SaveScreenshot(*box, QStringLiteral("message_box2"));
        box->Button(0)->click();
    });
    EXPECT_EQ(ShowMessageBox2(r), 1);
    // The tick is written back into the caller's record, apart from the returned result.
    EXPECT_TRUE(r.AgreeChecked);
    EXPECT_FALSE(shot.isEmpty());

    TMessage2InfoRec esc = Lines(1, 0);
    WhenModal([](QWidget* w) { QTest::keyClick(w, Qt::Key_Escape); });
    EXPECT_EQ(ShowMessageBox2(esc), 2);
    SetMessageBoxHost(previous);
}

// ---- TMessageBox ----

TEST(MessageBox, KindsButtonsAndConsent)
{
    // One box serves all three kinds. Kind is a plain member, so a change shows only after the
    // next ApplySettings.
    TMessageBox box;
    box.Kind = 1;
    box.MsgCaption = QStringLiteral("データの確認");
    box.MainText = QStringLiteral("次のデータを確認してください。");
    box.SetMessageLines({QStringLiteral("株式会社サンプル"), QStringLiteral("第12期")});
    box.ApplySettings(1);
    // Kind 1 has a single button, and it is the Cancel button that stays: it takes the caption OK
    // and the result 1, so code that looks for the button must not go by its name.
    EXPECT_TRUE(box.OkButton()->isHidden());
    EXPECT_EQ(box.CancelButton()->CaptionA().Caption(), QStringLiteral("OK"));
    EXPECT_EQ(box.CancelButton()->ModalResult(), 1);
    EXPECT_TRUE(box.AgreeBox()->isHidden());
    EXPECT_EQ(box.height(), TMessageBox::kDesignHeight);
    EXPECT_GT(box.CancelButton()->x(), box.width() / 2);

    box.Kind = 2;
    box.ApplySettings(1);
    EXPECT_FALSE(box.OkButton()->isHidden());
    EXPECT_EQ(box.CancelButton()->CaptionA().Caption(), QStringLiteral("キャンセル"));
    EXPECT_FALSE(box.AgreeBox()->isHidden());
    EXPECT_EQ(box.AgreeBox()->text(), QStringLiteral("同意する"));
    // Kind 2 gates OK: it follows the tick both ways, not just the first time.
    EXPECT_FALSE(box.OkButton()->isEnabled());
    box.AgreeBox()->setChecked(true);
    EXPECT_TRUE(box.OkButton()->isEnabled());
    box.AgreeBox()->setChecked(false);
    EXPECT_FALSE(box.OkButton()->isEnabled());

    box.Kind = 3;
    box.ApplySettings(1);
    EXPECT_FALSE(box.AgreeBox()->isHidden());
    EXPECT_FALSE(box.AgreeBox()->isChecked());
    // Kind 3 shows the same consent box, but OK works without the tick.
    EXPECT_TRUE(box.OkButton()->isEnabled());
}

TEST(MessageBox, NoDetailLinesMakesTheFormShorterByTheMemo)
{
    TMessageBox with;
    with.SetMessageLines({QStringLiteral("明細")});
    with.ApplySettings(1);
    TMessageBox without;
    without.ApplySettings(1);
    EXPECT_TRUE(without.MessageArea()->isHidden());
    EXPECT_FALSE(with.MessageArea()->isHidden());
    // The memo's height is the whole difference; nothing else in the form moves with the detail
    // lines.
    EXPECT_EQ(with.height() - without.height(), TMessageBox::kMemoHeight);
    // A second ApplySettings starts from the design size again.
    without.ApplySettings(1);
    EXPECT_EQ(without.height(), TMessageBox::kDesignHeight - TMessageBox::kMemoHeight);
    // Removing the lines from a box that had them must give the same form as never setting them.
    with.SetMessageLines({});
    with.ApplySettings(1);
    EXPECT_EQ(with.height(), without.height());
}

TEST(MessageBox, HostShowsRecordAndKeys)
{
    auto previous = SetMessageBoxHost(std::make_shared<QtMessageBoxHost>());
    TMessageInfoRec m;
    InitMessageInfo(m);
    m.Kind = 0;
    m.Caption = "データの削除";
    m.MainText = "以下のデータを削除します。よろしいですか？";
    m.Lines = {"0001 株式会社サンプル 令和6年度", "0002 有限会社テスト 令和6年度"};
    QString shot;
    WhenModal([&](QWidget* w) {
        auto* box = qobject_cast<TMessageBox*>(w);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->windowTitle(), QStringLiteral("データの削除"));
        EXPECT_EQ(box->MainLabel()->palette().color(QPalette::WindowText), ToQColor(clRed));
        // Kind 0 starts on Cancel, so a Return pressed without reading does not confirm the
        // deletion.
        EXPECT_EQ(box->focusWidget(), box->CancelButton());
        // Lines are joined by single line feeds with none after the last.
        EXPECT_EQ(box->MessageArea()->toPlainText(),
                  QStringLiteral("0001 株式会社サンプル 令和6年度\n0002 有限会社テスト 令和6年度"));
        EXPECT_EQ(box->minimumSize(), box->maximumSize());   // not resizable
        shot = SaveScreenshot(*box, QStringLiteral("message_box"));
        // Ctrl+F12 does nothing; F12 clicks OK.
        QTest::keyClick(box, Qt::Key_F12, Qt::ControlModifier);
        EXPECT_TRUE(box->isVisible());
        QTest::keyClick(box, Qt::Key_F12);
    });
    EXPECT_EQ(ShowMessageBox(m), 1);
    EXPECT_FALSE(shot.isEmpty());

    WhenModal([](QWidget* w) { QTest::keyClick(w, Qt::Key_Escape); });
    EXPECT_EQ(ShowMessageBox(m), 2);

    m.Kind = 2;   // OK gated: F12 does nothing until the box is ticked
    WhenModal([](QWidget* w) {
        auto* box = qobject_cast<TMessageBox*>(w);
        // This press must leave the box open; the same key closes it once the consent box is
        // ticked.
        QTest::keyClick(box, Qt::Key_F12);
        EXPECT_TRUE(box->isVisible());
        box->AgreeBox()->setChecked(true);
        QTest::keyClick(box, Qt::Key_F12);
    });
    EXPECT_EQ(ShowMessageBox(m), 1);
    SetMessageBoxHost(previous);
}

// Return presses the focused button of either framework box, as Space does.
TEST(MessageBoxes, ReturnPressesTheFocusedButton)
{
    auto previous = SetMessageBoxHost(std::make_shared<QtMessageBoxHost>());
    // A box that the key left open is closed with a third result.
    auto closeLeftOpen = [](QDialog* box) {
        // Ends the modal loop even when the key did nothing, so a failing check does not leave the
        // run waiting for input.
        if (box->isVisible()) box->done(99);
    };
    TMessageInfoRec m;
    InitMessageInfo(m);
    m.Kind = 0;
    m.Caption = "データの削除";
    m.MainText = "削除しますか？";
    WhenModal([&](QWidget* w) {
        auto* box = qobject_cast<TMessageBox*>(w);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->focusWidget(), box->CancelButton());
        QTest::keyClick(box->CancelButton(), Qt::Key_Return);
        closeLeftOpen(box);
    });
    EXPECT_EQ(ShowMessageBox(m), 2);
    int shown = 0;
    WhenModal([&](QWidget* w) {
        auto* box = qobject_cast<TMessageBox*>(w);
        ASSERT_NE(box, nullptr);
        box->OkButton()->setFocus();
        // The keypad's key arrives as Key_Enter with the keypad modifier, not as Key_Return, so it
        // needs its own check.
        QTest::keyClick(box->OkButton(), Qt::Key_Enter, Qt::KeypadModifier);
        // Noted inside the callback, before closeLeftOpen, because afterwards the box is closed
        // either way.
        shown = box->isVisible() ? 2 : 1;
        closeLeftOpen(box);
    });
    ShowMessageBox(m);
    EXPECT_EQ(shown, 1);   // closed by the key (ShowMessageBox folds other results into 2)

    // The confirmation's OK and Cancel are push buttons.
    TMessage2InfoRec r = Lines(2, 3);
    for (const int button : {0, 1}) {
        WhenModal([&](QWidget* w) {
            auto* box = qobject_cast<TMessageBox2*>(w);
            ASSERT_NE(box, nullptr);
            EXPECT_TRUE(box->Button(button)->isVisible());
            box->Button(button)->setFocus();
            QTest::keyClick(box->Button(button), Qt::Key_Return);
            closeLeftOpen(box);
        });
        // The first button gives 1 and the second gives 2.
        EXPECT_EQ(ShowMessageBox2(r), button == 0 ? 1 : 2) << button;
    }
    SetMessageBoxHost(previous);
}

// ---- platform message boxes ----

TEST(DialogHost, IconsCaptionsAndButtons)
{
    // An empty caption takes the title that belongs to the message type, and the carriage return
    // in the text becomes a line feed.
    auto box = BuildMessageDlg("データを更新します。\rよろしいですか？", platform::MsgType::Confirmation,
                               platform::mbYes | platform::mbNo, "");
    EXPECT_EQ(box->windowTitle(), QStringLiteral("確認"));
    EXPECT_EQ(box->icon(), QMessageBox::Question);
    EXPECT_EQ(box->text(), QStringLiteral("データを更新します。\nよろしいですか？"));
    ASSERT_EQ(box->buttons().size(), 2);
    EXPECT_EQ(box->defaultButton()->text(), QStringLiteral("はい(&Y)"));
    // Esc falls to No when the dialog has no Cancel button; where Cancel is present, as in the
    // next dialog, it goes there.
    EXPECT_EQ(box->escapeButton()->text(), QStringLiteral("いいえ(&N)"));

    auto err = BuildMessageDlg("失敗しました。", platform::MsgType::Error, platform::mbOK | platform::mbCancel, "接続");
    EXPECT_EQ(err->windowTitle(), QStringLiteral("接続"));
    EXPECT_EQ(err->icon(), QMessageBox::Critical);
    EXPECT_EQ(err->escapeButton()->text(), QStringLiteral("キャンセル"));
    EXPECT_EQ(BuildMessageDlg("x", platform::MsgType::Warning, platform::mbOK, "")->windowTitle(), QStringLiteral("警告"));
    EXPECT_EQ(BuildMessageDlg("x", platform::MsgType::Information, platform::mbOK, "")->icon(), QMessageBox::Information);
}

TEST(DialogHost, HostReturnsModalResults)
{
    InstallDialogHosts();
    QString shot;
    WhenModal([&](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        ASSERT_NE(box, nullptr);
        shot = SaveScreenshot(*box, QStringLiteral("message_dlg"));
        // Finds the button by its caption, as QMessageBox may order the buttons differently on
        // each platform.
        for (QAbstractButton* b : box->buttons())
            if (b->text() == QStringLiteral("いいえ(&N)")) b->click();
    });
    EXPECT_EQ(platform::MessageDlg("処理を続けますか？", platform::MsgType::Confirmation,
                                   platform::mbYes | platform::mbNo | platform::mbCancel),
              platform::mrNo);
    EXPECT_FALSE(shot.isEmpty());
    WhenModal([](QWidget* w) { QTest::keyClick(w, Qt::Key_Escape); });
    // With only Yes and No, Esc is reported as mrNo.
    EXPECT_EQ(platform::MessageDlg("中断", platform::MsgType::Warning, platform::mbYes | platform::mbNo), platform::mrNo);
    // Both hosts are cleared, so that tests run later do not open Qt dialogs through them.
    platform::SetDialogHost(nullptr);
    SetMessageBoxHost(nullptr);
}

}  // namespace
