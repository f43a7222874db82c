#pragma once
// A message-box host for tests: records every text and caption shown and
// answers with the default button; ScopedDialogHost installs one for a scope.
#include <memory>
#include <string>
#include <vector>

#include "platform/dialogs.h"

class RecordingDialogHost : public platform::IDialogHost {
public:
    std::vector<std::string> shown;
    std::vector<std::string> captions;
    int MessageDlg(const std::string& text, platform::MsgType, unsigned buttons, const std::string& caption) override
    {
        shown.push_back(text);
        captions.push_back(caption);
        return platform::DefaultResult(buttons);
    }
};

struct ScopedDialogHost {
    std::shared_ptr<RecordingDialogHost> host = std::make_shared<RecordingDialogHost>();
    std::shared_ptr<platform::IDialogHost> previous = platform::SetDialogHost(host);
    ~ScopedDialogHost() { platform::SetDialogHost(previous); }
};
