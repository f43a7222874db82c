/*
 * Sends message boxes through one process-wide host that can be swapped at run time. ShowMessage
 * and MessageDlg both end in the current host; the initial one prints to stderr and answers at
 * once with DefaultResult. DialogHost returns a plain reference, valid only while some shared_ptr
 * still holds that host.
 */
#include "platform/dialogs.h"

#include <cstdio>

namespace platform {
namespace {

class ConsoleHost : public IDialogHost {
public:
    int MessageDlg(const std::string& text, MsgType, unsigned buttons, const std::string& caption) override
    {
        std::string t = text;
        for (char& c : t)
            if (c == '\r') c = '\n';
        std::fprintf(stderr, "%s%s%s\n", caption.c_str(), caption.empty() ? "" : ": ", t.c_str());
        return DefaultResult(buttons);
    }
};

std::shared_ptr<IDialogHost>& CurrentDialogHost()
{
    static std::shared_ptr<IDialogHost> host = std::make_shared<ConsoleHost>();
    return host;
}

}  // namespace

int DefaultResult(unsigned buttons)
{
    // Table order decides, not bit value: mbYes | mbOK gives mrOk. mbHelp has no entry, so alone
    // it falls through to mrOk, as does 0.
    static const struct { unsigned button; int result; } order[] = {
        {mbOK, mrOk}, {mbYes, mrYes}, {mbNo, mrNo}, {mbCancel, mrCancel}, {mbAbort, mrAbort}, {mbRetry, mrRetry},
        {mbIgnore, mrIgnore}, {mbAll, mrAll}, {mbNoToAll, mrNoToAll}, {mbYesToAll, mrYesToAll},
    };
    for (const auto& o : order)
        if (buttons & o.button) return o.result;
    return mrOk;
}

IDialogHost& DialogHost() { return *CurrentDialogHost(); }

std::shared_ptr<IDialogHost> SetDialogHost(std::shared_ptr<IDialogHost> host)
{
    // This copy keeps the old host alive once the slot is overwritten.
    auto previous = CurrentDialogHost();
    CurrentDialogHost() = host ? std::move(host) : std::make_shared<ConsoleHost>();
    return previous;
}

int MessageDlg(const std::string& text, MsgType type, unsigned buttons, const std::string& caption)
{
    return DialogHost().MessageDlg(text, type, buttons, caption);
}

void ShowMessage(const std::string& text) { MessageDlg(text, MsgType::Custom, mbOK); }

}  // namespace platform
