// The one off-window runner: the work runs on another thread while the window
// thread's timers fire, the messages and input dialogs it asks for are shown
// by the window thread, its exception reaches the caller, and the hosts come
// back after it.
#include "db/common/message_dialogs.h"
#include "db/input_dialog.h"
#include "platform/dialogs.h"
#include "ui/off_window.h"

#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>
#include <thread>

namespace {

struct ThreadRecordingHosts : platform::IDialogHost, IMessageBoxHost, IInputDlgHost {
    std::vector<std::thread::id> shownOn;
    int MessageDlg(const std::string&, platform::MsgType, unsigned, const std::string&) override
    {
        shownOn.push_back(std::this_thread::get_id());
        return 6;
    }
    int ShowMessageBox2(TMessage2InfoRec&) override
    {
        shownOn.push_back(std::this_thread::get_id());
        return 7;
    }
    int ShowMessageBox(TMessageInfoRec&) override
    {
        shownOn.push_back(std::this_thread::get_id());
        return 1;
    }
    int ShowInputDlg(TInputDlgBox& dlg) override
    {
        shownOn.push_back(std::this_thread::get_id());
        dlg.InputText = "入力";
        return dlg.ModalResult = 1;
    }
};

TEST(OffWindow, TheWorkRunsAsideAndItsMessagesAreShownByTheWindowThread)
{
    auto hosts = std::make_shared<ThreadRecordingHosts>();
    const auto previousDialogs = platform::SetDialogHost(std::shared_ptr<platform::IDialogHost>(hosts, hosts.get()));
    const auto previousBoxes = SetMessageBoxHost(std::shared_ptr<IMessageBoxHost>(hosts, hosts.get()));
    const auto previousInput = SetInputDlgHost(std::shared_ptr<IInputDlgHost>(hosts, hosts.get()));
    int fired = 0;
    QTimer timer;
    timer.setInterval(10);
    QObject::connect(&timer, &QTimer::timeout, [&] { ++fired; });
    timer.start();
    std::thread::id workOn;
    int dlg = 0, box = 0, input = 0;
    std::string typed;
    offwindow::RunOffWindow([&] {
        workOn = std::this_thread::get_id();
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        dlg = platform::MessageDlg("確認", platform::MsgType::Confirmation, platform::mbYes | platform::mbNo);
        TMessage2InfoRec m;
        InitMessage2Info(3, m);
        box = ShowMessageBox2(m);
        TInputDlgBox d;
        input = d.ShowModal();
        typed = d.InputText;
    });
    timer.stop();
    EXPECT_NE(workOn, std::this_thread::get_id());
    EXPECT_GE(fired, 5) << "the window thread's timer fired during the work";
    EXPECT_EQ(dlg, 6);
    EXPECT_EQ(box, 7);
    EXPECT_EQ(input, 1);
    EXPECT_EQ(typed, "入力");
    const std::thread::id window = std::this_thread::get_id();
    EXPECT_EQ(hosts->shownOn, (std::vector<std::thread::id>{window, window, window}));

    // The failure of the work reaches the caller; the hosts are the caller's again.
    EXPECT_THROW(offwindow::RunOffWindow([] { throw std::runtime_error("failed"); }), std::runtime_error);
    platform::MessageDlg("後", platform::MsgType::Information, platform::mbOK);
    EXPECT_EQ(hosts->shownOn.size(), 4u);
    platform::SetDialogHost(previousDialogs);
    SetMessageBoxHost(previousBoxes);
    SetInputDlgHost(previousInput);
}

}  // namespace
