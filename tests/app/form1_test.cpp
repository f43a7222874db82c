/*
 * Builds TForm1 from argument lists and checks its pages, result code, message texts and the
 * messages posted to the program that started it. RecordingHost answers the dialogs and keeps
 * their texts, while FakeCaller plays the starting program's window. The form works on
 * process-wide state (the caller guard, SystemDef, the data module, LogonProc), so the WizardForm
 * fixture clears it around each test. Tests with a caller give the form an inner block and read
 * the posted messages after it, because the result goes out only once the form is gone.
 */
#include "app/caller_guard.h"
#include "app/data_module_seam.h"
#include "app/form1.h"
#include "db/common/accrecord.h"
#include "export/syohizei_data_export.h"
#include "platform/dialogs.h"
#include "tests/app/app_test_env.h"
#include "tests/support/fake_caller.h"
#include "ui/xwizard.h"

#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

class RecordingHost : public platform::IDialogHost {
public:
    int MessageDlg(const std::string& text, platform::MsgType type, unsigned buttons, const std::string&) override
    {
        texts.push_back(text);
        types.push_back(type);
        // The parameter hides the member of the same name, hence this->.
        this->buttons.push_back(buttons);
        // An answer of 0 means "not set" and yields the default result for the offered buttons; a
        // test that needs a certain button sets answer first, as the cancel test does with mrNo
        // and then mrYes.
        return answer ? answer : platform::DefaultResult(buttons);
    }
    std::vector<std::string> texts;
    std::vector<platform::MsgType> types;
    std::vector<unsigned> buttons;
    int answer = 0;
};

class WizardForm : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetAccRecordGlobals();
        callerguard::Reset();
        // The replaced host is kept so that TearDown can put it back.
        previous = platform::SetDialogHost(host);
        TForm1::LogonProc = nullptr;
    }
    void TearDown() override
    {
        platform::SetDialogHost(previous);
        // Removes a factory that a test installed; a throwing one left here would fail
        // InitApplication in the tests that follow.
        SetDataModuleFactory(nullptr);
        FreeProgramDataModule();
        TForm1::LogonProc = nullptr;
        callerguard::Reset();
        ResetAccRecordGlobals();
    }
    // A member initializer, so the environment stands before SetUp and before a test builds its
    // form.
    std::unique_ptr<apptest::ProgramEnv> env = std::make_unique<apptest::ProgramEnv>();
    std::shared_ptr<RecordingHost> host = std::make_shared<RecordingHost>();
    std::shared_ptr<platform::IDialogHost> previous;
};

const char* const Title = "消費税のMarvoli（令和元年度版 以降） from Quillon財務";

TEST_F(WizardForm, TheCallerArgumentIsReadAndClosingPostsOne)
{
    hxtest::FakeCaller caller(4711);
    {
        // The single argument holds four comma-separated fields: window 4711, message 1025,
        // function id 7 and the output path. The window number must equal the FakeCaller's for the
        // posts to reach it.
        TForm1 form({"4711,1025,7,/tmp/out.xml"});
        EXPECT_EQ(form.CallerWindow, 4711);
        EXPECT_EQ(form.CallerMessage, 1025u);
        EXPECT_EQ(form.FunctionId, 7);
        EXPECT_EQ(form.CallerPath, "/tmp/out.xml");
        // The code starts at 2 and turns to 1 when the user closes the window, so a run that ends
        // early reports 2.
        EXPECT_EQ(form.ResultCode, 2);
        // page4 is dropped because the caller has already named the output file.
        EXPECT_EQ(form.PageCaptions(), (std::vector<std::string>{"page1", "page2", "page3", "page5"}));
        EXPECT_EQ(form.Wizard1->ActivePage(), "page1");
        EXPECT_EQ(form.Export->CallerFunctionId, 7);
        EXPECT_EQ(form.Export->ExportFile, "/tmp/out.xml");
        EXPECT_NE(dynamic_cast<TSyohizeiDataExport*>(form.Export.get()), nullptr);
        EXPECT_TRUE(caller.Disabled(1000));
        EXPECT_TRUE(static_cast<bool>(RunProcessProc));
        EXPECT_TRUE(static_cast<bool>(MenuHostProc));
        ASSERT_TRUE(form.InitApplication());
        EXPECT_EQ(form.windowTitle().toStdString(), Title);
        EXPECT_EQ(SystemDef.GroupId, 10000);
        form.show();
        form.close();
        EXPECT_EQ(form.ResultCode, 1);
        EXPECT_TRUE(host->texts.empty());
    }
    // The post carries message 1025, function id 7 and result code 1, and comes after the caller's
    // window is enabled again.
    EXPECT_EQ(caller.Received(4), (std::vector<std::string>{"DISABLE", "FOREGROUND", "ENABLE", "POST 1025 7 1"}));
    EXPECT_FALSE(caller.Disabled());
    // The form's hooks must be empty once it is destroyed, or a later call would reach a dead
    // form.
    EXPECT_FALSE(static_cast<bool>(RunProcessProc));
    EXPECT_FALSE(static_cast<bool>(MenuHostProc));
    EXPECT_FALSE(static_cast<bool>(DataVerifyProc));
}

TEST_F(WizardForm, WithoutAnArgumentNothingIsSentAndAllPagesStay)
{
    hxtest::FakeCaller caller(4711);
    {
        TForm1 form({});
        EXPECT_EQ(form.CallerWindow, 0);
        EXPECT_EQ(form.CallerPath, "");
        EXPECT_EQ(form.PageCaptions(), (std::vector<std::string>{"page1", "page2", "page3", "page4", "page5"}));
        ASSERT_TRUE(form.InitApplication());
    }
    EXPECT_TRUE(caller.Received(1, 200).empty());
}

TEST_F(WizardForm, ANumberThatIsNoIntegerFailsTheInitialisation)
{
    const std::string failure = "アプリケーションの初期化に失敗しました。\rMarvoli連動コンポーネントを終了します。";
    {
        TForm1 form({"x,1,7,/tmp/out.xml"});
        // A bad number does not make the constructor throw; it surfaces here as false, with two
        // messages: the conversion error, then the general failure text.
        EXPECT_FALSE(form.InitApplication());
    }
    EXPECT_EQ(host->texts, (std::vector<std::string>{"'x' は有効な整数値ではありません。", failure}));
    EXPECT_EQ(host->types, (std::vector<platform::MsgType>{platform::MsgType::Error, platform::MsgType::Error}));
    EXPECT_EQ(host->buttons.back(), platform::mbYes);
    EXPECT_FALSE(callerguard::Armed());   // the window was not read: nothing to post

    // With the window read, the caller is told 2 (never left waiting).
    host->texts.clear();
    hxtest::FakeCaller caller(4711);
    {
        TForm1 form({"4711,x,7,/tmp/out.xml"});
        EXPECT_FALSE(form.InitApplication());
    }
    EXPECT_EQ(host->texts.size(), 2u);
    // Reading stopped at the second field, so message and function id are still 0, although the
    // argument has a valid 7 further on.
    EXPECT_EQ(caller.Received(3), (std::vector<std::string>{"FOREGROUND", "ENABLE", "POST 0 0 2"}));
}

TEST_F(WizardForm, TwoArgumentsEndTheProgram)
{
    // The first argument is well formed, yet the guard stays unarmed: the count is refused before
    // the window is taken from it.
    EXPECT_THROW(TForm1({"1,2,3,/a", "b"}), EEndProgram);
    ASSERT_EQ(host->texts.size(), 1u);
    EXPECT_EQ(host->texts[0], "不正な引数が渡されました。\r\rアプリケーションを強制終了します。");
    EXPECT_EQ(host->types[0], platform::MsgType::Error);
    EXPECT_FALSE(callerguard::Armed());
}

TEST_F(WizardForm, AnOldOrMissingProductIsRefused)
{
    for (const char* version : {"11.9.9", ""}) {
        host->texts.clear();
        // Each pass leaves the guard armed, so without this the second pass would find it armed by
        // the first.
        callerguard::Reset();
        // Ends the old environment before the next is built; the assignment alone would construct
        // the new one while the old still lived, and destroy the old one last.
        env.reset();
        env = std::make_unique<apptest::ProgramEnv>(version);
        EXPECT_THROW(TForm1({"4711,1025,7,/tmp/out.xml"}), EEndProgram) << version;
        ASSERT_EQ(host->texts.size(), 1u);
        EXPECT_EQ(host->texts[0], "このアプリケーションはインストールされている「ハルベクス財務」のバージョンに対応していません。\r"
                                  "バージョン:12.0.0以降をインストールしてください。\r\rアプリケーションを強制終了します。");
        EXPECT_TRUE(callerguard::Armed());   // the program block posts 2 on its way out
    }
}

TEST_F(WizardForm, AFailingDataModuleShowsTheFailureText)
{
    // InitApplication must catch this exception and return false; its own text is not shown, only
    // the general failure message.
    SetDataModuleFactory([] { throw std::runtime_error("no database client"); });
    TForm1 form({});
    EXPECT_FALSE(form.InitApplication());
    ASSERT_EQ(host->texts.size(), 1u);
    EXPECT_EQ(host->texts[0], "アプリケーションの初期化に失敗しました。\rMarvoli連動コンポーネントを終了します。");
}

TEST_F(WizardForm, CancelAsksAndOnlyYesCloses)
{
    hxtest::FakeCaller caller(4711);
    {
        // Function id 0 and an empty path are accepted, and the caller still gets its post, here
        // "1025 0 1".
        TForm1 form({"4711,1025,0,"});
        ASSERT_TRUE(form.InitApplication());
        form.show();
        host->answer = platform::mrNo;
        form.btnCancel->click();
        EXPECT_TRUE(form.isVisible());
        EXPECT_EQ(form.ResultCode, 2);
        ASSERT_EQ(host->texts.size(), 1u);
        EXPECT_EQ(host->texts[0], "[キャンセル]ボタンが押されました。\r連動データの作成ウィザードを終了してもよろしいですか？\r");
        EXPECT_EQ(host->buttons[0], platform::mbYes | platform::mbNo);
        host->answer = platform::mrYes;
        form.btnCancel->click();
        EXPECT_FALSE(form.isVisible());
        EXPECT_EQ(form.ResultCode, 1);
    }
    EXPECT_EQ(caller.Received(4).back(), "POST 1025 0 1");
}

TEST_F(WizardForm, TheFirstShowLogsOnOrEndsWithResultTwo)
{
    hxtest::FakeCaller caller(4711);
    {
        TForm1::LogonProc = [] { return true; };
        TForm1 form({});
        ASSERT_TRUE(form.InitApplication());
        form.show();
        // Lets the event loop run once before LoggedOn is checked.
        QCoreApplication::processEvents();
        EXPECT_TRUE(form.LoggedOn);
        EXPECT_EQ(SystemDef.AppCaption, "Marvoli連動コンポーネント");
    }
    {
        TForm1::LogonProc = [] { return false; };
        TForm1 form({"4711,1025,7,/tmp/out.xml"});
        ASSERT_TRUE(form.InitApplication());
        form.show();
        QCoreApplication::processEvents();
        EXPECT_FALSE(form.LoggedOn);
        form.close();   // the window goes as the application ends
        // After a refused logon, closing keeps the 2, where an ordinary close would give 1.
        EXPECT_EQ(form.ResultCode, 2);
    }
    // Without the application's loop nothing was ended: a dialog still runs its own.
    QDialog after;
    // The timer can fire only inside exec()'s own loop, so getting 7 back proves that the loop
    // ran; a loop ended at once would return another result.
    QTimer::singleShot(0, &after, [&] { after.done(7); });
    EXPECT_EQ(after.exec(), 7);
    // Only the second form was given a caller, so this post is the refused logon's.
    EXPECT_EQ(caller.Received(4).back(), "POST 1025 7 2");
}

}  // namespace
