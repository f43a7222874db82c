#pragma once
// Small helpers the data-selection dialog's management functions share:
// the message boxes they show, the connection mode test, the information
// object in the current mode and a scope guard.
#include "db/common/accrecord.h"
#include "db/common/message_dialogs.h"
#include "db/data_infomation.h"
#include "platform/dialogs.h"

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

namespace sentaku_ui {

inline void Inform(const std::string& text) { platform::MessageDlg(text, platform::MsgType::Information, platform::mbOK); }
inline void Warn(const std::string& text) { platform::MessageDlg(text, platform::MsgType::Warning, platform::mbYes); }

// The whole text as a decimal number; def when it is empty or not one.
inline int IntDef(const std::string& s, int def)
{
    if (s.empty()) return def;
    char* end = nullptr;
    const long v = std::strtol(s.c_str(), &end, 10);
    return (end && *end == '\0') ? static_cast<int>(v) : def;
}

// printf of two numbers into at most 63 bytes.
inline std::string Fmt2(const char* format, int a, int b)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, format, a, b);
    return buf;
}

inline bool ServerMode() { return ConnectMode == 1 || ConnectMode == 2; }

// An operator's code as the data list's locks keep it (modulo the group × 10000).
inline int LockCode(int opCode)
{
    const int group = SystemDef.GroupId * 10000;
    return group != 0 ? opCode % group : opCode;
}
inline int OwnLock() { return LockCode(SystemDef.OpCode); }

// The framed box of a data folder's state: kind 1, a red text, the folder,
// the holder's code and name.
inline void StateBox(const std::string& caption, const std::string& text, const std::string& folder, int holder,
                     const std::string& holderName)
{
    TMessageInfoRec box;
    InitMessageInfo(box);
    box.Kind = 1;
    box.Caption = caption;
    box.MainColor = clRed;
    box.MainText = text;
    box.Lines = {"【データフォルダ】", "　" + folder, "", "【オペレータ】", "　" + std::to_string(LockCode(holder)), "",
                 "【オペレータ名】", "　" + holderName};
    box.AgreeCaption.clear();
    ShowMessageBox(box);
}

// The framework's box of the kind with up to two lines; true on OK.
inline bool Box2(std::uint8_t kind, const std::string& first, const std::string& second = std::string())
{
    TMessage2InfoRec m;
    InitMessage2Info(kind, m);
    m.Lines[0].Text = first;
    m.Lines[1].Text = second;
    return ShowMessageBox2(m) == 1;
}
inline bool Confirm2(const std::string& first, const std::string& second = std::string()) { return Box2(3, first, second); }

inline TDataInfomation Info()
{
    TDataInfomation di;
    di.DataConnectMode = static_cast<std::uint8_t>(ConnectMode);
    return di;
}

// Runs at the end of a scope, also when it is left by an exception.
struct Finally {
    std::function<void()> f;
    ~Finally()
    {
        try {
            if (f) f();
        } catch (...) {
        }
    }
};

}  // namespace sentaku_ui
