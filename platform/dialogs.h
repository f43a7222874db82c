#pragma once
// The platform's standard message boxes (ShowMessage, MessageDlg) as a small
// interface, so that code without a window can report to the user. The user
// interface installs a host that shows real dialogs; without one, messages go
// to the standard error stream and the default button is taken.
#include <memory>
#include <string>

namespace platform {

enum class MsgType { Warning, Error, Information, Confirmation, Custom };

// Buttons as a bit set, and the modal results they return.
enum MsgButton : unsigned {
    mbYes = 1u << 0, mbNo = 1u << 1, mbOK = 1u << 2, mbCancel = 1u << 3, mbAbort = 1u << 4,
    mbRetry = 1u << 5, mbIgnore = 1u << 6, mbAll = 1u << 7, mbNoToAll = 1u << 8, mbYesToAll = 1u << 9,
    mbHelp = 1u << 10,
};
enum ModalResult : int {
    mrNone = 0, mrOk = 1, mrCancel = 2, mrAbort = 3, mrRetry = 4, mrIgnore = 5, mrYes = 6, mrNo = 7,
    mrAll = 8, mrNoToAll = 9, mrYesToAll = 10,
};

class IDialogHost {
public:
    virtual ~IDialogHost() = default;
    // Shows a modal message; returns the modal result of the button pressed.
    virtual int MessageDlg(const std::string& text, MsgType type, unsigned buttons, const std::string& caption) = 0;
};

IDialogHost& DialogHost();
// Installs a host (nullptr restores the console host); returns the previous one.
std::shared_ptr<IDialogHost> SetDialogHost(std::shared_ptr<IDialogHost> host);

// "\r" in a text is a line break, as in the original's message texts.
int MessageDlg(const std::string& text, MsgType type, unsigned buttons, const std::string& caption = {});
void ShowMessage(const std::string& text);

// The result a host without a user takes: OK, else Yes, else the first button.
int DefaultResult(unsigned buttons);

}  // namespace platform
