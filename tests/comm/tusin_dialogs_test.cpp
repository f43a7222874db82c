// The wait forms' place, stacking and title against the window they wait
// over, and the length rule of the password confirmation.
#include "comm/tusin_dialogs.h"
#include "tests/comm/tusin_test_support.h"
#include "tests/ui/widget_test_util.h"
#include "ui/dialog_host.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

using tusintest::ScopedDialogs;

// The wait forms as the cloud share opens them: owned by the hidden
// communication form (a window of the wizard's), they open centred on the screen, kept above the
// shown window below it, with a title of their own; nothing under them takes input, and
// neither Esc nor the window's close request ends the wait.
TEST(WaitForms, OpenCentredAboveTheShownWindowWithTheirOwnTitle)
{
    QWidget wizard;
    wizard.setWindowTitle(QStringLiteral("消費税の連動"));
    wizard.setGeometry(140, 90, 769, 540);
    wizard.show();
    QWidget tusin(&wizard, Qt::Window);   // the communication form, never shown
    ASSERT_FALSE(tusin.isVisible());
    const QPointer<QWidget> previousOwner = WaitMessOwner;
    WaitMessOwner = &tusin;
    struct Case {
        const char* name;
        std::function<std::unique_ptr<TWaitMessBase>()> make;
        QString title;
    };
    const Case cases[] = {
        {"steps", [] { return std::unique_ptr<TWaitMessBase>(new TfmWaitMess); }, QStringLiteral("データ通信")},
        {"cloud check", [] { return std::unique_ptr<TWaitMessBase>(new TfmWaitMess2); },
         QStringLiteral("クラウドシェア認証チェック")},
    };
    for (const Case& c : cases) {
        std::unique_ptr<TWaitMessBase> wait = c.make();
        wait->resize(435, 194);
        wait->show();
        QCoreApplication::processEvents();
        ASSERT_NE(wait->windowHandle(), nullptr) << c.name;
        EXPECT_EQ(wait->windowHandle()->transientParent(), wizard.windowHandle()) << c.name;
        EXPECT_EQ(wait->size(), QSize(435, 194)) << c.name;
        // Centred on the screen, wherever the owner was moved.
        const QPoint centre = wait->frameGeometry().center();
        EXPECT_LE((centre - wizard.screen()->geometry().center()).manhattanLength(), 2) << c.name;
        EXPECT_EQ(wait->windowTitle(), c.title) << c.name;
        EXPECT_EQ(QApplication::activeModalWidget(), wait.get()) << c.name;
        EXPECT_EQ(wait->minimumSize(), wait->maximumSize()) << c.name;
        QTest::keyClick(wait.get(), Qt::Key_Escape);
        QCloseEvent close;
        QApplication::sendEvent(wait.get(), &close);
        EXPECT_TRUE(wait->isVisible()) << c.name;
    }
    WaitMessOwner = previousOwner;
}

// A message box that ends a wait (a failed check) shows without the wait
// form behind it, which would stand there without its step; a step shown
// after a message (the wait goes on) brings the wait form back.
TEST(WaitForms, AWaitFormClosesBeforeAMessageAndComesBackWithTheNextStep)
{
    QWidget wizard;
    wizard.setGeometry(140, 90, 769, 540);
    wizard.show();
    const QPointer<QWidget> previousOwner = WaitMessOwner;
    WaitMessOwner = &wizard;
    struct Case {
        const char* name;
        std::function<std::unique_ptr<TWaitMessBase>()> make;
    };
    const Case cases[] = {
        {"steps", [] { return std::unique_ptr<TWaitMessBase>(new TfmWaitMess); }},
        {"cloud check", [] { return std::unique_ptr<TWaitMessBase>(new TfmWaitMess2); }},
    };
    for (const Case& c : cases) {
        std::unique_ptr<TWaitMessBase> wait = c.make();
        wait->show();
        wait->SetStep(1, QStringLiteral("クラウドシェア認証チェック"), StepState::Running);
        QCoreApplication::processEvents();
        ASSERT_TRUE(wait->isVisible()) << c.name;
        int boxes = 0;
        bool waitShown = true;
        tusintest::OnModal<QMessageBox>([&](QMessageBox* box) {
            ++boxes;
            waitShown = wait->isVisible();
            box->done(QMessageBox::Ok);
        });
        QtDialogHost().MessageDlg("認証に失敗しました。", platform::MsgType::Warning, platform::mbOK, "");
        EXPECT_EQ(boxes, 1) << c.name;
        EXPECT_FALSE(waitShown) << c.name << ": the wait form stood behind the message";
        EXPECT_FALSE(wait->isVisible()) << c.name;
        wait->SetStep(1, QStringLiteral("クラウドシェア認証チェック"), StepState::Done);
        EXPECT_TRUE(wait->isVisible()) << c.name;
    }
    WaitMessOwner = previousOwner;
}

// The password counts Shift-JIS bytes: a paste keeps the whole characters that fit.
TEST(PasswordForm, LengthCountsShiftJisBytes)
{
    ScopedDialogs dialogs;
    TfmTusinSettiPas form;
    ShowActive(form);
    using E = EditEntry;
    CheckEntries({
        {"password (6)", form.txtConPasswd(), E::Type, QStringLiteral("abc1234"), QStringLiteral("abc123")},
        {"password (6)", form.txtConPasswd(), E::Paste, QStringLiteral("山田川森"), QStringLiteral("山田川")},
        {"password (6)", form.txtConPasswd(), E::Paste, QStringLiteral("a山田川"), QStringLiteral("a山田")},
    });
}

}  // namespace
