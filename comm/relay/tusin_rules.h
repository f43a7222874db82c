#pragma once
// The decisions of the data communication form that need no window: the
// operation kinds with their captions and help pages, the checks before a
// kind starts, the comparison of the local data with a relay-server row, the
// slot grid's layout and rows, and the rules of the function buttons. The
// form (comm/data_tusin*.cpp) shows what these decide.
#include "comm/relay/relay_server_info.h"
#include "db/common/accrecord.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace tusin {

// ---- kinds ----

// Caption and help page of a kind; both empty for kinds without them.
struct KindText {
    std::string Caption;
    std::string HelpPage;
};
KindText KindCaption(int kind);
// "hxacc.fbk" below kind 21, "jxacc.fbk" from 21 on.
std::string BackupFileName(int kind);
// "データ送受信" for editions 1 and 2, else "データ通信".
std::string OperationName(int editionKind);
// The cash-book kinds 3 to 10.
bool IsCashBookKind(int kind);
// Kinds that show the slot list of the data set (1, 2) or of the cloud-share areas (25, 26).
bool IsSlotListKind(int kind);

// The edition label of a data version: (11, 1) "19消改版", (6, 1) "14消改版",
// another non-zero minor "major.minor", major 1 "09版", major 2 "10版",
// otherwise major + 8 and "版".
std::string VersionLabel(int major, int minor);
// The label of a slot's "MMmm" version code; "" for a blank code.
std::string VersionCodeLabel(const std::string& code);

// ---- checks before a kind runs ----

enum class MsgKind { Warning, Information, Error, Confirmation };
struct Message {
    MsgKind Kind = MsgKind::Warning;
    std::string Text;
};

// "　\r\n" + text + "\r\n " as the communication messages are framed.
std::string Framed(const std::string& text);

// Kind 2 on cloud-share data outside server-based computing.
std::optional<Message> CloudReceiveRefusal(int connectMode, int cloudLine, int kind);
// A blank (after trimming) communication ID or password.
std::optional<Message> MissingIdOrPassword(const std::string& id, const std::string& password);
// The refusal of a kind while the menu host reports open processes
// (kinds 1 and 2 modal, and the slot-list preparation use their own text).
std::string OtherProcessesText(const std::string& operationName);
extern const char* const kOtherProcessesModalText;
extern const char* const kApprovedJournalsText;
extern const char* const kNoReceiveDataText;
// The in-use confirmation of a kind whose caption is given.
std::string InUseQuestion(const std::string& caption);
// Kinds 3, 4 and 5 on a combined data set (GassanKubun 1 or 2).
std::optional<Message> CombinedDataRefusal(int kind, int gassanKubun);

// ---- comparison with a relay-server row ----

// The period start as the server rows carry it: "yyyy/mm/dd".
std::string DateText(TDateTime date);
// The first ten characters of a server date text.
std::string ServerDate(const std::string& text);

// What differs between the connected data and a row: the cash-book password,
// the company name, the fiscal-year start.
struct Differences {
    bool Password = false;
    bool Name = false;
    bool Period = false;
    bool Any() const { return Password || Name || Period; }
};
Differences Compare(const TACCINF& acc, const RelaySlotInfo& row);

// The cash-book send is refused while row 2 holds full data of the same
// fiscal-year start.
bool FullDataBlocksSend(const TACCINF& acc, const RelayServerInfo& info);

// The comparison form's labels as a caller fills them: index 1 to 9 of the
// form's Label1 to Label9; a hidden label is not placed. The shown labels
// from 3 on are stacked from the top in their order.
struct HikakuLayout {
    std::array<std::string, 10> Text{};
    std::array<bool, 10> Visible{};
    std::string YesCaption = "はい";
    bool ShowNo = true;
};
extern const char* const kOnlyPasswordQuestion;
// Period lines of the local data and of the row (era forms when useWareki).
std::string LocalPeriodLine(const TACCINF& acc, bool useWareki);
std::string ServerPeriodLine(const RelaySlotInfo& row, bool useWareki);
// The question before a send when more than the password differs.
HikakuLayout SendComparison(const TACCINF& acc, const RelaySlotInfo& row, const Differences& d, bool useWareki);

// The outcome of comparing a cash-book receive's row (kinds 4, 6, 10).
struct ReceiveCheck {
    enum Step { Pass, WrongPassword, Refuse, AskName } Result = Pass;
    HikakuLayout Layout;   // for Refuse and AskName
};
extern const char* const kWrongPasswordText;
ReceiveCheck CheckCashBookReceive(const TACCINF& acc, const RelaySlotInfo& row, int slotRow, int kind);

// ---- slot grid ----

struct GridColumn {
    std::string Heading;
    int Width = 0;   // design pixels at 96 dpi
};
std::vector<GridColumn> SlotGridColumns(int kind);
// Column 0 of every row: "1" to "10", or "受信", "送信", "全送信" for the
// three-row layout of the cash-book kinds.
std::vector<std::string> RowHeadings(int kind);
// The cells after column 0 of every row; empty texts for an empty slot.
std::vector<std::vector<std::string>> SlotGridCells(int kind, const RelayServerInfo& info);
// The hint of a kind's grid ("" for none).
std::string GridHint(int kind);

// ---- function buttons ----

// Captions in the order ESC, F1 to F8, F12.
std::array<std::string, 10> ButtonCaptions(int kind);
struct AreaButtons {
    bool F4 = false;
    bool F5 = false;
};
// F4 and F5 on a focused row of the cloud-share kinds (20 and above):
// F5 only in share state "1", F4 only in "2". Nothing for other kinds.
std::optional<AreaButtons> AreaButtonsFor(int kind, const std::string& shareState);
// F4 releases an area only in kinds 20 and above, on a row with a data name in state "2".
bool CanReleaseArea(int kind, const std::string& dataName, const std::string& shareState);

// F12 on a row of the cloud-share area list (kinds 25 and 26).
struct AreaChoice {
    std::optional<Message> Shown;
    bool Chosen = false;   // FAreaChosen on and the form closes
};
AreaChoice ChooseArea(int kind, const std::string& dataName, const std::string& slotPassword,
                      const std::string& dataPassword);

}  // namespace tusin
