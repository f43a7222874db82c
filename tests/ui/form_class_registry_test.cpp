/*
 * Runs forms by their registered identifier and checks what they receive, what comes back, and
 * when a second start is refused. The registry creates the forms itself, so the test forms write
 * to the global rec, and the tests steer a run through rec.duringExecute. Messages go to a
 * recording dialog host instead of the screen. The fixture registers the classes once and renews
 * rec and the host around each test.
 */
#include "db/common/accrecord.h"
#include "platform/dialogs.h"
#include "ui/form_class_registry.h"

#include <QApplication>
#include <gtest/gtest.h>

namespace {

// Shared between the tests and the forms, since a test never holds a pointer to the form that was
// started. duringExecute runs inside Execute and supplies its result; without one Execute returns
// 1.
struct Recorded {
    std::vector<std::string> params;
    std::vector<bool> executes;
    int created = 0;
    int destroyed = 0;
    std::function<int()> duringExecute;
};
Recorded rec;

// A process form that records what it is given and frees itself when run.
class TRecordingProcessForm : public QWidget, public IProcessForm {
public:
    explicit TRecordingProcessForm(QWidget* owner) : QWidget(owner) { ++rec.created; }
    ~TRecordingProcessForm() override { ++rec.destroyed; }
    int Execute(bool modal) override
    {
        rec.executes.push_back(modal);
        const int r = rec.duringExecute ? rec.duringExecute() : 1;
        // Deferred because Execute is still running on this object; destroyed rises only when the
        // deferred delete is processed.
        deleteLater();
        return r;
    }
    void SetParams(const std::vector<std::string>& params) override { rec.params = params; }
};

// Can be created by the registry but lacks IProcessForm, so it reaches the path where a form
// exists and still cannot be run.
class TPlainForm : public QWidget {
public:
    explicit TPlainForm(QWidget* owner) : QWidget(owner) { ++rec.created; }
    ~TPlainForm() override { ++rec.destroyed; }
};

class RecordingHost : public platform::IDialogHost {
public:
    int MessageDlg(const std::string& text, platform::MsgType type, unsigned buttons, const std::string&) override
    {
        texts.push_back(text);
        types.push_back(type);
        // Answers at once with the default button, so no test waits for a user.
        return platform::DefaultResult(buttons);
    }
    std::vector<std::string> texts;
    std::vector<platform::MsgType> types;
};

class FormRegistry : public ::testing::Test {
protected:
    // Once for the suite: registrations outlive a single test, and a repeated one returns false.
    static void SetUpTestSuite()
    {
        RegisterFormClass<TRecordingProcessForm>("RvDataSenkaku");
        RegisterFormClass<TPlainForm>("PlainForm");
    }
    void SetUp() override
    {
        rec = Recorded{};
        previous = platform::SetDialogHost(host);
    }
    void TearDown() override
    {
        // No event loop runs here, so forms that called deleteLater are destroyed by this call,
        // before the next SetUp clears the counters.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        platform::SetDialogHost(previous);
    }
    std::shared_ptr<RecordingHost> host = std::make_shared<RecordingHost>();
    std::shared_ptr<platform::IDialogHost> previous;
};

TEST_F(FormRegistry, AModalStartGivesTheFormTheLinesAndFormStyle2)
{
    rec.duringExecute = [] { return 6; };
    // The lower-case identifier still finds the class, and the 6 returned by Execute comes back
    // unchanged.
    EXPECT_EQ(RunRegisteredProcess("rvdatasenkaku", 1, "SyoriType=3\rJyokenSet=1\rDataVerMajor=12"), 6);
    EXPECT_EQ(rec.created, 1);
    EXPECT_EQ(rec.params,
              (std::vector<std::string>{"SyoriType=3", "JyokenSet=1", "DataVerMajor=12", "FormStyle=2"}));
    EXPECT_EQ(rec.executes, std::vector<bool>{true});
    EXPECT_TRUE(host->texts.empty());
    EXPECT_FALSE(ProcessStartInProgress());
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST_F(FormRegistry, AnyOtherModalValueStartsWithoutWaitingAndFormStyle0)
{
    for (int modal : {0, 2, -1}) {
        // Cleared on each pass because executes collects one value per run.
        rec = Recorded{};
        // "\r\n" counts as one line break and the final "\n" adds no empty parameter, so two lines
        // plus FormStyle arrive.
        EXPECT_EQ(RunRegisteredProcess("RVDATASENKAKU", modal, "A=1\r\nB=2\n"), 1);
        EXPECT_EQ(rec.params, (std::vector<std::string>{"A=1", "B=2", "FormStyle=0"})) << modal;
        EXPECT_EQ(rec.executes, std::vector<bool>{false});
    }
}

TEST_F(FormRegistry, MissingInterfaceOrIdentifierShowsTheMessageAndReturnsMinusOne)
{
    const std::string message = "処理を起動するためのインターフェースが実装されていません。\r"
                                "ライブラリのロードに失敗した可能性があります。";
    // An unknown identifier creates nothing, while PlainForm is created and then found to lack the
    // interface. Both give the same message, but created ends at 1, not 2.
    EXPECT_EQ(RunRegisteredProcess("RvKihonWiz", 1, "SyoriType=1"), -1);
    EXPECT_EQ(RunRegisteredProcess("PlainForm", 1, ""), -1);
    EXPECT_EQ(host->texts, (std::vector<std::string>{message, message}));
    EXPECT_EQ(host->types, (std::vector<platform::MsgType>{platform::MsgType::Error, platform::MsgType::Error}));
    EXPECT_EQ(rec.created, 1);     // the plain form was made and freed again
    EXPECT_EQ(rec.destroyed, 1);
    // An empty identifier also returns -1 but silently: the message count stays at 2.
    EXPECT_EQ(RunRegisteredProcess("", 1, "A=1"), -1);
    EXPECT_EQ(host->texts.size(), 2u);
    EXPECT_FALSE(ProcessStartInProgress());
}

TEST_F(FormRegistry, AStartBeforeTheStartedFormIsShownDoesNothing)
{
    int nested = 0;
    rec.duringExecute = [&] {
        EXPECT_TRUE(ProcessStartInProgress());
        EXPECT_NE(QGuiApplication::overrideCursor(), nullptr);
        nested = RunRegisteredProcess("RvDataSenkaku", 1, "");
        return 1;
    };
    EXPECT_EQ(RunRegisteredProcess("RvDataSenkaku", 1, ""), 1);
    // The refused start gives -1 like a missing form, so the checks on created and texts below are
    // what tell the two apart.
    EXPECT_EQ(nested, -1);
    EXPECT_EQ(rec.created, 1);
    EXPECT_TRUE(host->texts.empty());
    // The flag is cleared again, also when a form's run throws.
    rec.duringExecute = [] () -> int { throw std::runtime_error("boom"); };
    EXPECT_THROW(RunRegisteredProcess("RvDataSenkaku", 1, ""), std::runtime_error);
    EXPECT_FALSE(ProcessStartInProgress());
    // Proves that starts work again after the exception: a start still blocked would also return
    // -1, but without the message counted below.
    EXPECT_EQ(RunRegisteredProcess("PlainForm", 1, ""), -1);
    EXPECT_EQ(host->texts.size(), 1u);
}

TEST_F(FormRegistry, AShownStartedFormMayStartFurtherProcesses)
{
    // The started form's own run (as a modal dialog starting an inner
    // dialog or reporting a missing one) is no longer guarded once shown.
    std::vector<int> nested;
    int depth = 0;
    rec.duringExecute = [&] {
        // Ends the inner run at once with 7; otherwise each nested form would start another
        // without end.
        if (++depth > 1) return 7;
        // The outer form shows itself, as a modal run does.
        for (QWidget* w : QApplication::allWidgets())
            if (dynamic_cast<IProcessForm*>(w) && !w->isVisible()) w->show();
        // Showing the form is what lifts the guard, although its Execute has not returned yet.
        EXPECT_FALSE(ProcessStartInProgress());
        nested.push_back(RunRegisteredProcess("RvDataSenkaku", 1, ""));
        nested.push_back(RunRegisteredProcess("RvKihonWiz", 1, ""));
        return 1;
    };
    EXPECT_EQ(RunRegisteredProcess("RvDataSenkaku", 1, ""), 1);
    // The inner form ran and gave 7; the unregistered one gave -1 and accounts for the single
    // message.
    EXPECT_EQ(nested, (std::vector<int>{7, -1}));
    EXPECT_EQ(rec.created, 2);
    ASSERT_EQ(host->texts.size(), 1u);
    EXPECT_EQ(host->texts[0], "処理を起動するためのインターフェースが実装されていません。\r"
                              "ライブラリのロードに失敗した可能性があります。");
    EXPECT_FALSE(ProcessStartInProgress());
}

TEST_F(FormRegistry, AClassRegisteredTwiceKeepsItsFirstIdentifier)
{
    const std::size_t before = FormClassRegistry().Count();
    // Uniqueness goes by class, not by identifier: the new name is free, yet the call is refused
    // and the name is not added.
    EXPECT_FALSE(RegisterFormClass<TRecordingProcessForm>("RvDataTusin"));
    EXPECT_EQ(FormClassRegistry().Count(), before);
    EXPECT_EQ(FormClassRegistry().IndexOf("RvDataTusin"), -1);
    EXPECT_GE(FormClassRegistry().IndexOf("rvDataSenkaku"), 0);
    EXPECT_EQ(CreateRegisteredForm("nothing"), nullptr);
}

TEST(MenuHost, TheStubReportsNoOtherProcesses)
{
    EXPECT_EQ(MenuHostStub(10, ""), 0);
    EXPECT_EQ(MenuHostStub(11, "SelvaneMenu"), 0);
}

}  // namespace
