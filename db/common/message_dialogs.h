#pragma once
// The framework's two message boxes as records and a host interface: code
// without a window fills a record and calls ShowMessageBox2 / ShowMessageBox;
// the user interface installs the host that shows the real dialogs. Without
// a host the message goes to the standard error stream and the first button's
// result is returned.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

using TColor = int;   // Windows colour value, blue in the high byte
constexpr TColor clBlack = 0x000000;
constexpr TColor clRed = 0x0000FF;
constexpr TColor clBlue = 0xFF0000;
constexpr TColor clPurple = 0x800080;

// Button kinds of the second message box, by bit number.
enum TMsgBtnKind : int {
    mbkYes = 0, mbkNo, mbkOK, mbkCancel, mbkAbort, mbkRetry, mbkIgnore, mbkAll, mbkNoToAll, mbkYesToAll, mbkHelp,
    mbkCount
};
constexpr std::uint16_t MsgBtn(TMsgBtnKind k) { return static_cast<std::uint16_t>(1u << k); }
const char* MsgButtonCaption(TMsgBtnKind k);
int MsgButtonResult(TMsgBtnKind k);

struct TMessage2CaptionRec {
    std::string Text;
    TColor Color = clBlack;
    std::string URL;
};

struct TMessage2InfoRec {
    std::int32_t Code = 0;           // 0 free message, else a catalogue code
    std::uint8_t Kind = 0;           // 0 warning, 1 error, 2 information, 3 confirmation, 4 none
    std::uint16_t Buttons = 0;       // bit n = TMsgBtnKind n
    std::string Caption;
    std::array<TMessage2CaptionRec, 10> Lines;
    std::int32_t AgreeMode = 0;      // 0 no consent box, 1 first button only while ticked, else box only
    std::string AgreeCaption;
    bool AgreeChecked = false;
};

// Resets a record for a kind: caption "警告", "エラー", "情報", "確認" and
// buttons OK (OK and Cancel for kind 3); any kind above 3 becomes 4, OK, no caption.
void InitMessage2Info(std::uint8_t kind, TMessage2InfoRec& info);
// The record a catalogue code stands for (kind 2, "情報", OK, no lines for an
// unknown non-zero code); false when the code is 0.
bool LookupMessage2Code(std::int32_t code, TMessage2InfoRec& info);
// What the dialog shows for a record: the catalogue's record for a coded one,
// the record itself otherwise (blank consent caption meaning no consent box).
TMessage2InfoRec ResolveMessage2(const TMessage2InfoRec& info);
// The button kinds shown, in bit order, at most three.
std::vector<TMsgBtnKind> Message2Buttons(std::uint16_t buttons);
// The text Ctrl+C copies: separator, caption, separator, then the ten lines, each with CR LF.
std::string Message2ClipboardText(const TMessage2InfoRec& info);

struct TMessageInfoRec {
    std::int32_t Kind = 0;     // 0 OK and Cancel, 1 one OK, 2 consent box gating OK, 3 consent box, OK enabled
    std::uint8_t Position = 7; // the platform's form position value (7 centred over the owner)
    std::string Caption;
    std::string MainText;
    TColor MainColor = clRed;
    std::vector<std::string> Lines;
    std::string AgreeCaption;
};
void InitMessageInfo(TMessageInfoRec& info);

class IMessageBoxHost {
public:
    virtual ~IMessageBoxHost() = default;
    // Shows the second message box; stores the consent box's state into
    // info.AgreeChecked; returns the pressed button's result, 2 when closed.
    virtual int ShowMessageBox2(TMessage2InfoRec& info) = 0;
    // Shows the first message box; 1 OK, 2 Cancel or closed.
    virtual int ShowMessageBox(TMessageInfoRec& info) = 0;
};

IMessageBoxHost& MessageBoxHost();
// Installs a host (nullptr restores the console host); returns the previous one.
std::shared_ptr<IMessageBoxHost> SetMessageBoxHost(std::shared_ptr<IMessageBoxHost> host);

int ShowMessageBox2(TMessage2InfoRec& info);
int ShowMessageBox(TMessageInfoRec& info);
