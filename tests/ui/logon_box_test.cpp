// The logon dialog over a control database (offscreen).
#include "tests/db/logon_fixture.h"

#include "ui/app_ini_create_box.h"
#include "ui/key_controls.h"
#include "ui/logon_box.h"
#include "tests/ui/widget_test_util.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>

using namespace logontest;

namespace {

class LogonDialog : public LogonRoot {
protected:
    void SetUp() override
    {
        LogonRoot::SetUp();
        MakeControlDb();
        AddOperator(10, "山田太郎", "pw");
    }
};

TEST_F(LogonDialog, CreationShowsTheOperatorModeAndTheStoredConnectionMode)
{
    WriteSettings("[APPLICATION]\r\nCONNECT=1\r\n");
    TLogonBox box;
    ASSERT_TRUE(box.Created());
    EXPECT_EQ(box.windowTitle(), "ログイン");
    EXPECT_EQ(box.Label1->text(), "連動ﾃﾞｰﾀの作成 を利用するには、");
    EXPECT_EQ(box.txtOpCode->maxLength(), 9);
    EXPECT_EQ(box.txtPassword->maxLength(), 16);
    EXPECT_EQ(box.txtPassword->echoMode(), QLineEdit::Password);
    box.show();
    EXPECT_FALSE(box.txtGroupID->isVisible());
    EXPECT_FALSE(box.btnUpPassword->isVisible());
    EXPECT_TRUE(box.btnCS->isChecked());
    EXPECT_TRUE(box.btnServerSettei->isEnabled());
    EXPECT_EQ(ConnectMode, 1);
    EXPECT_TRUE(box.AppIniBox()->btnCompShow->isEnabled());   // "参照" browses through the desktop host

    box.btnSA->click();
    EXPECT_EQ(ConnectMode, 0);
    EXPECT_FALSE(box.btnServerSettei->isEnabled());
    EXPECT_EQ(box.GetConnectMode(), 0);

    // The code field takes digits only.
    box.txtOpCode->setFocus();
    QTest::keyClicks(box.txtOpCode, "1a2b");
    EXPECT_EQ(box.txtOpCode->text(), "12");
}

TEST_F(LogonDialog, OkLogsOnClosesWithOkAndForgetsThePassword)
{
    WriteSettings();
    TLogonBox box;
    box.show();
    box.txtOpCode->setText("10");
    box.txtPassword->setText("pw");
    box.OKBtn->click();
    EXPECT_EQ(box.result(), platform::mrOk);
    EXPECT_FALSE(box.isVisible());
    EXPECT_TRUE(box.txtPassword->text().isEmpty());
    EXPECT_EQ(SystemDef.OpCode, 100000010);
    EXPECT_EQ(SystemDef.OpName, "山田太郎");
    EXPECT_TRUE(dialogs_->texts.empty());
}

// The platform's input method cannot be closed for the code: what it types
// full width is taken as the digit (and a full-width letter is refused).
TEST_F(LogonDialog, FullWidthDigitsInTheCodeAreDigitsAndLogOn)
{
    WriteSettings();
    TLogonBox box;
    ShowActive(box);
    ASSERT_TRUE(box.txtOpCode->hasFocus());
    TypeText(box.txtOpCode, QStringLiteral("１ａ０Ａ"));
    EXPECT_EQ(box.txtOpCode->text(), "10");

    box.txtOpCode->clear();
    CommitText(box.txtOpCode, QStringLiteral("１０"));
    EXPECT_EQ(box.txtOpCode->text(), "10");
    CommitText(box.txtOpCode, QStringLiteral("１２３４５６７８"));
    EXPECT_EQ(box.txtOpCode->text(), "101234567") << "nine digits at most";

    box.txtOpCode->clear();
    TypeText(box.txtOpCode, QStringLiteral("１０"));
    box.txtPassword->setText("pw");
    box.OKBtn->click();
    EXPECT_EQ(box.result(), platform::mrOk);
    EXPECT_EQ(SystemDef.OpCode, 100000010);
    EXPECT_TRUE(dialogs_->texts.empty());
}

TEST_F(LogonDialog, WrongPasswordKeepsTheDialogOpenWithTheFocusOnTheCode)
{
    WriteSettings();
    TLogonBox box;
    box.show();
    box.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&box));
    box.txtOpCode->setText("10");
    box.txtPassword->setText("nope");
    box.txtPassword->setFocus();
    // Enter in the password field moves to OK, F12 presses it.
    QTest::keyClick(box.txtPassword, Qt::Key_Return);
    EXPECT_TRUE(box.OKBtn->hasFocus());
    QTest::keyClick(&box, Qt::Key_F12);
    EXPECT_TRUE(box.isVisible());
    ASSERT_EQ(dialogs_->texts.size(), 1u);
    EXPECT_EQ(dialogs_->texts[0], kLogonWrongCode);
    EXPECT_TRUE(box.txtOpCode->hasFocus());
    EXPECT_EQ(SystemDef.OpCode, 0);

    box.CancelBtn->click();
    EXPECT_EQ(box.result(), platform::mrCancel);
    EXPECT_TRUE(box.txtPassword->text().isEmpty());
}

TEST_F(LogonDialog, ClientModeWithoutAHostIsRefusedInTheDialog)
{
    WriteSettings("[SERVER]\r\nHOSTNAME=\r\nSYSDIR=/srv/data\r\n");
    TLogonBox box;
    box.show();
    box.btnCS->click();
    box.txtOpCode->setText("10");
    box.txtPassword->setText("pw");
    box.OKBtn->click();
    EXPECT_TRUE(box.isVisible());
    ASSERT_EQ(dialogs_->texts.size(), 1u);
    EXPECT_EQ(dialogs_->texts[0],
              "データサーバーのコンピュータ名が設定されていません。\r[サーバー設定]ボタンを押して正しい情報を入力して下さい。");
    EXPECT_FALSE(DM->IBDatabaseDEF.Connected());
    box.CancelBtn->click();
}

TEST_F(LogonDialog, ReturnOrKeypadEnterOnTheFocusedOkLogsOn)
{
    WriteSettings();
    for (const Qt::KeyboardModifiers mods : {Qt::KeyboardModifiers(Qt::NoModifier), Qt::KeyboardModifiers(Qt::KeypadModifier)}) {
        const Qt::Key key = mods == Qt::KeypadModifier ? Qt::Key_Enter : Qt::Key_Return;
        SystemDef.OpCode = 0;
        TLogonBox box;
        box.show();
        box.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&box));
        box.txtOpCode->setText("10");
        box.txtPassword->setText("pw");
        // Enter in the password field moves to OK, the next Enter presses it.
        box.txtPassword->setFocus();
        QTest::keyClick(box.txtPassword, key, mods);
        ASSERT_TRUE(box.OKBtn->hasFocus());
        // ... and shows it as Tab would: the style draws the focus frame only after a keyboard move.
        QStyleOptionButton look;
        look.initFrom(box.OKBtn);
        EXPECT_TRUE(look.state & QStyle::State_HasFocus);
        EXPECT_TRUE(look.state & QStyle::State_KeyboardFocusChange) << "no focus frame on OK";
        QTest::keyClick(box.OKBtn, key, mods);
        EXPECT_EQ(box.result(), platform::mrOk) << key;
        EXPECT_FALSE(box.isVisible()) << key;
        EXPECT_EQ(SystemDef.OpCode, 100000010) << key;
    }
    // Enter on the focused Cancel cancels; Shift+Enter presses nothing.
    TLogonBox box;
    box.show();
    box.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&box));
    box.CancelBtn->setFocus();
    QTest::keyClick(box.CancelBtn, Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_TRUE(box.isVisible());
    QTest::keyClick(box.CancelBtn, Qt::Key_Return);
    EXPECT_FALSE(box.isVisible());
    EXPECT_EQ(box.result(), platform::mrCancel);
}

// The dialog does not take Esc: only Cancel or the close box end the logon.
TEST_F(LogonDialog, EscLeavesTheDialogOpenAndTheCloseBoxCancels)
{
    WriteSettings();
    TLogonBox box;
    box.show();
    box.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&box));
    for (QWidget* w : std::initializer_list<QWidget*>{box.txtOpCode, box.txtPassword, box.OKBtn}) {
        w->setFocus();
        QTest::keyClick(w, Qt::Key_Escape);
        EXPECT_TRUE(box.isVisible()) << w->metaObject()->className();
    }
    box.close();
    EXPECT_FALSE(box.isVisible());
    EXPECT_EQ(box.result(), platform::mrCancel);
}

// The logon keeps the size it was laid out for: no maximise button, and the
// window manager gets the same minimum and maximum size (nothing to maximise
// or resize), in both of its modes.
TEST_F(LogonDialog, TheWindowHasAFixedSizeAndNoMaximise)
{
    WriteSettings();
    for (const bool passwordMode : {false, true}) {
        SCOPED_TRACE(passwordMode ? "password mode" : "operator mode");
        TLogonBox box;
        if (passwordMode) box.SetPasswordMode();
        box.show();
        QCoreApplication::processEvents();
        EXPECT_FALSE(box.windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
        EXPECT_TRUE(box.windowFlags().testFlag(Qt::WindowCloseButtonHint));   // the close box cancels
        EXPECT_EQ(box.minimumSize(), box.maximumSize());
        EXPECT_EQ(box.size(), box.minimumSize());
        EXPECT_GT(box.width(), 100);
        box.close();
    }
}

}  // namespace
