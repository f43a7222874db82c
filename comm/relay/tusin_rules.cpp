/*
 * Holds the decisions and texts of the communication screens as functions that return messages,
 * layouts and grid contents and display nothing themselves. The kind number steers most of them: 1
 * and 2 send and receive a data set, 3 to 10 count as cash-book kinds, and 25 and 26 choose a
 * cloud-share area. For a cash-book send, Compare finds the differences and SendComparison lays
 * them out; for a receive, CheckCashBookReceive does both and also decides whether to refuse or
 * ask. The grid functions must agree with one another on columns and rows for each kind.
 */
#include "comm/relay/tusin_rules.h"

#include "db/common/date_styles.h"
#include "db/common/string_utils.h"
#include "platform/datetime.h"

#include <cstdlib>

namespace tusin {

namespace {

std::string Trimmed(const std::string& s) { return TrimFullWidth(s); }

// First n characters (UTF-8 code points) of a text.
std::string FirstChars(const std::string& s, std::size_t n)
{
    std::size_t i = 0, count = 0;
    while (i < s.size() && count < n) {
        const auto c = static_cast<unsigned char>(s[i]);
        // The lead byte gives the length of the character, so a cut never falls inside one: two
        // characters of "平成31年" are 6 bytes.
        i += c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        ++count;
    }
    // A text that ends in the middle of a character can push i past its end, hence the limit.
    return s.substr(0, std::min(i, s.size()));
}

bool Blank(const std::string& s) { return Trimmed(s).empty(); }

std::string CompanyLineLocal(const TACCINF& acc) { return "現在利用中の商号　：　" + acc.SHOUGOU; }
std::string CompanyLineServer(const RelaySlotInfo& row) { return "中継サーバーの商号：　" + row.DataName; }

// Sets text and visibility together; a label that is never passed here keeps the defaults of
// HikakuLayout.
void Show(HikakuLayout& l, int label, const std::string& text)
{
    l.Text[label] = text;
    l.Visible[label] = true;
}

}  // namespace

// ---- kinds ----

KindText KindCaption(int kind)
{
    switch (kind) {
    case 1: return {"データ送信", "tsusin01.html"};
    case 2: return {"データ受信", "tsusin02.html"};
    case 3: return {"現金出納帳送信", "tsusin06.html"};
    case 4: return {"現金出納帳受信", "tsusin07.html"};
    case 5: return {"マスター送信", "tsusin10.html"};
    case 8: return {"サーバー確認", "tsusin09.html"};
    case 25:
    case 26: return {"クラウドシェア領域を選択", "cloudshare_sel.html"};
    default: return {};
    }
}

std::string BackupFileName(int kind) { return kind < 21 ? "hxacc.fbk" : "jxacc.fbk"; }

std::string OperationName(int editionKind)
{
    return editionKind == 1 || editionKind == 2 ? "データ送受信" : "データ通信";
}

bool IsCashBookKind(int kind) { return kind >= 3 && kind <= 10; }

bool IsSlotListKind(int kind) { return kind == 1 || kind == 2 || kind == 25 || kind == 26; }

std::string VersionLabel(int major, int minor)
{
    // The two named versions must come before the test for a minor number, or 11.1 would be shown
    // as "11.1".
    if (major == 11 && minor == 1) return "19消改版";
    if (major == 6 && minor == 1) return "14消改版";
    if (minor != 0) return std::to_string(major) + "." + std::to_string(minor);
    // Major 1 needs its own case for the leading zero, since the sum below would give "9版". Major
    // 5 with minor 0 gives "13版".
    if (major == 1) return "09版";
    if (major == 2) return "10版";
    return std::to_string(major + 8) + "版";
}

std::string VersionCodeLabel(const std::string& code)
{
    const std::string c = Trimmed(code);
    if (c.empty()) return {};
    // The first two characters are the major and the last two the minor: "0502" gives 5 and 2,
    // shown as "5.2", and "1101" gives "19消改版". atoi turns text that is no number into 0.
    const int major = std::atoi(c.substr(0, 2).c_str());
    const int minor = std::atoi(c.size() >= 2 ? c.substr(c.size() - 2).c_str() : c.c_str());
    return VersionLabel(major, minor);
}

// ---- checks ----

std::string Framed(const std::string& text) { return "　\r\n" + text + "\r\n "; }

const char* const kOtherProcessesModalText =
    "メニュー以外の処理が開いています。\r全ての処理を閉じてから処理を実行してください。";
const char* const kApprovedJournalsText =
    "現在ご利用中のデータは承認済み仕訳が含まれます。\r\n現金出納帳通信処理は行えません。";
const char* const kNoReceiveDataText = "　\r\n受信データがありません。\r\n ";

std::optional<Message> CloudReceiveRefusal(int connectMode, int cloudLine, int kind)
{
    // Only kind 2 is refused, and only when cloudLine is set; connectMode 2 is exempt.
    if (connectMode != 2 && cloudLine != 0 && kind == 2)
        return Message{MsgKind::Information, "クラウドシェアデータでデータ受信は実行できません。"};
    return std::nullopt;
}

std::optional<Message> MissingIdOrPassword(const std::string& id, const std::string& password)
{
    // The ID is tested first, so when both are missing the user is told only about the ID.
    if (Blank(id)) return Message{MsgKind::Warning, Framed("通信IDが設定されてません。通信設定で設定して下さい。")};
    if (Blank(password))
        return Message{MsgKind::Warning, Framed("パスワードが設定されてません。通信設定で設定して下さい。")};
    return std::nullopt;
}

std::string OtherProcessesText(const std::string& operationName)
{
    return Framed("現在メニュー以外の画面を表示中なので、" + operationName + "処理は行えません。");
}

std::string InUseQuestion(const std::string& caption)
{
    return Framed("このデータは他のオペレータが使用中です。" + caption + "を開始しますか？");
}

std::optional<Message> CombinedDataRefusal(int kind, int gassanKubun)
{
    if (gassanKubun != 1 && gassanKubun != 2) return std::nullopt;
    // Kinds 3 and 5 are both sends and share one text; kind 4 is the receive. Other kinds pass
    // even for combined data.
    if (kind == 3 || kind == 5)
        return Message{MsgKind::Warning,
                       "現在選択中のデータは合算データのため、現金出納帳の送信処理は行えません。\r\n "};
    if (kind == 4)
        return Message{MsgKind::Warning,
                       "現在選択中のデータは合算データのため、現金出納帳の受信処理は行えません。\r\n "};
    return std::nullopt;
}

// ---- comparison ----

std::string DateText(TDateTime date) { return platform::FormatDateTime("yyyy/mm/dd", date); }

// Cuts "2024/04/01 00:00" to "2024/04/01", the form DateText produces, so that local and server
// dates can be compared as plain strings.
std::string ServerDate(const std::string& text) { return FirstChars(text, 10); }

Differences Compare(const TACCINF& acc, const RelaySlotInfo& row)
{
    Differences d;
    d.Password = acc.TusinPassword[1] != row.DataPassword;
    d.Name = acc.SHOUGOU != row.DataName;
    // Only the start of the fiscal year is compared; a different end date alone is not reported as
    // a difference.
    d.Period = DateText(acc.KISHU) != ServerDate(row.KishuText);
    return d;
}

bool FullDataBlocksSend(const TACCINF& acc, const RelayServerInfo& info)
{
    const RelaySlotInfo& full = info.Slots[2];
    // Slots[2] is slot 3 on the server, the row RowHeadings calls "全送信". It blocks the send only
    // when it is filled and starts on the same date as the local fiscal year; data of another year
    // does not.
    return !full.DataName.empty() && ServerDate(full.KishuText) == DateText(acc.KISHU);
}

const char* const kOnlyPasswordQuestion =
    "中継サーバーに下記相違点のあるデータが存在します。このまま送信して上書きしてもいいですか？\r\n\r\n"
    "パスワードが違います。";

std::string LocalPeriodLine(const TACCINF& acc, bool useWareki)
{
    const std::string from = useWareki ? FormatDateSlash("yy/mm/dd", 2, acc.KISHU) : DateText(acc.KISHU);
    const std::string to = useWareki ? FormatDateSlash("yy/mm/dd", 2, acc.KIMATU) : DateText(acc.KIMATU);
    return "現在利用中の会計期間　：　" + from + " ～ " + to;
}

std::string ServerPeriodLine(const RelaySlotInfo& row, bool useWareki)
{
    // The server already delivers a display form of its dates, so that one is used for useWareki,
    // while LocalPeriodLine has to format its own.
    const std::string from = useWareki ? row.KishuShow : ServerDate(row.KishuText);
    const std::string to = useWareki ? row.KimatuShow : ServerDate(row.KimatuText);
    return "中継サーバーの会計期間：　" + from + " ～ " + to;
}

// Each difference has fixed labels: 3 for the password, 4 to 6 for the name, 7 to 9 for the
// period. If only the name differs, labels 1, 2, 4, 5 and 6 are shown.
HikakuLayout SendComparison(const TACCINF& acc, const RelaySlotInfo& row, const Differences& d, bool useWareki)
{
    HikakuLayout l;
    Show(l, 1, "中継サーバーに下記相違点のあるデータが存在します。");
    Show(l, 2, "このまま送信して上書きしてもいいですか？");
    if (d.Password) Show(l, 3, "パスワードが違います。");
    if (d.Name) {
        Show(l, 4, "商号が違います。");
        Show(l, 5, CompanyLineLocal(acc));
        Show(l, 6, CompanyLineServer(row));
    }
    if (d.Period) {
        Show(l, 7, "会計期間が違います。");
        Show(l, 8, LocalPeriodLine(acc, useWareki));
        Show(l, 9, ServerPeriodLine(row, useWareki));
    }
    return l;
}

const char* const kWrongPasswordText = "　\r\nパスワードが違います。\r\n ";

namespace {

// The refusal layout: no password line, the present differences, "ＯＫ" alone.
HikakuLayout RefusalLayout(const TACCINF& acc, const RelaySlotInfo& row, bool name, bool period, bool secondLine)
{
    HikakuLayout l;
    Show(l, 1, "中継サーバーのデータと下記相違点があるため受信出来ません。");
    if (secondLine) Show(l, 2, "データを切り換えて実行して下さい。");
    if (name) {
        Show(l, 4, "商号が違います。");
        Show(l, 5, CompanyLineLocal(acc));
        Show(l, 6, CompanyLineServer(row));
    }
    if (period) {
        Show(l, 7, "会計期間が違います。");
        // Refusals use the Western dates whatever the user's calendar setting, as no such setting
        // is passed in.
        Show(l, 8, LocalPeriodLine(acc, false));
        Show(l, 9, ServerPeriodLine(row, false));
    }
    l.YesCaption = "ＯＫ";
    l.ShowNo = false;
    return l;
}

}  // namespace

// The password comes first, and a wrong one ends the check before any name or period is revealed.
// For slotRow 2 a different period refuses, while a different name alone only asks; for other rows
// either one refuses and both are listed. When nothing differs, the result is the one ReceiveCheck
// starts with.
ReceiveCheck CheckCashBookReceive(const TACCINF& acc, const RelaySlotInfo& row, int slotRow, int kind)
{
    ReceiveCheck c;
    if (acc.TusinPassword[1] != row.DataPassword) {
        c.Result = ReceiveCheck::WrongPassword;
        return c;
    }
    const bool period = DateText(acc.KISHU) != ServerDate(row.KishuText);
    const bool name = acc.SHOUGOU != row.DataName;
    const bool secondLine = kind == 6 || slotRow == 2;
    if (slotRow == 2) {
        if (period) {
            c.Result = ReceiveCheck::Refuse;
            // The name is passed as false, so a name that differs as well is not mentioned here.
            c.Layout = RefusalLayout(acc, row, false, true, secondLine);
        } else if (name) {
            c.Result = ReceiveCheck::AskName;
            Show(c.Layout, 1, "商号が違いますが、受信を続行しますか？");
            Show(c.Layout, 5, CompanyLineLocal(acc));
            Show(c.Layout, 6, CompanyLineServer(row));
        }
        return c;
    }
    if (name || period) {
        c.Result = ReceiveCheck::Refuse;
        c.Layout = RefusalLayout(acc, row, name, period, secondLine);
    }
    return c;
}

// ---- slot grid ----

std::vector<GridColumn> SlotGridColumns(int kind)
{
    // The first column holds the row heading. SlotGridCells takes its width from this list less
    // that column, so a column added here also needs a value there, in the same order.
    if (kind == 1 || kind == 2)
        return {{"No.", 40}, {"データ名", 300}, {"会計年度", 80}, {"会計期間", 180},
                {"送信日時", 134}, {"受信日時", 134}, {"バージョン", 85}};
    if (kind == 25 || kind == 26)
        return {{"No.", 40}, {"状況", 75}, {"データ名", 266}, {"年度", 53}, {"会計期間", 175},
                {"使用開始日時", 128}, {"最終更新日時", 128}, {"バージョン", 85}};
    return {{"処理", 55}, {"データ名", 285}, {"会計年度", 80}, {"会計期間", 180},
            {"送信日時", 134}, {"受信日時", 134}, {"バージョン", 85}};
}

std::vector<std::string> RowHeadings(int kind)
{
    // Ten rows match the ten server slots; the cash-book kinds and the server check show just the
    // first three.
    if (kind == 1 || kind == 2 || kind == 25 || kind == 26) {
        std::vector<std::string> r;
        for (int i = 1; i <= 10; ++i) r.push_back(std::to_string(i));
        return r;
    }
    return {"受信", "送信", "全送信"};
}

std::vector<std::vector<std::string>> SlotGridCells(int kind, const RelayServerInfo& info)
{
    const bool cloud = kind == 25 || kind == 26;
    const std::size_t rows = RowHeadings(kind).size();
    // Seven columns leave six cells per row, and the eight of the cloud kinds leave seven.
    const std::size_t cols = SlotGridColumns(kind).size() - 1;
    std::vector<std::vector<std::string>> cells(rows, std::vector<std::string>(cols));
    for (std::size_t i = 0; i < rows; ++i) {
        const RelaySlotInfo& s = info.Slots[i];
        // An empty slot keeps its row of blank cells, so row i still stands for slot i+1.
        if (s.DataName.empty()) continue;
        auto& c = cells[i];
        const std::string period = FirstChars(s.KishuShow, 10) + " ～ " + FirstChars(s.KimatuShow, 10);
        if (!cloud) {
            c = {s.DataName, s.Nendo + "期", period, s.SendShow, s.RecvShow, VersionCodeLabel(s.VersionCode)};
            continue;
        }
        // A free area shows its send time as the last update and "-" as the start of use; an area
        // in use shows its receive time as the start and "-" as the last update. With any other
        // state the row stays blank even though the slot has a name.
        if (s.ShareState == "1")
            c = {"未使用", s.DataName, s.Nendo + "期", period, "-", s.SendShow, {}};
        else if (s.ShareState == "2")
            c = {"使用中", s.DataName, s.Nendo + "期", period, s.RecvShow, "-", {}};
        else
            continue;
        // Both states leave the seventh cell empty for this line to fill; the index is valid
        // because each list above has seven entries.
        c[6] = VersionCodeLabel(s.VersionCode);
    }
    return cells;
}

std::string GridHint(int kind)
{
    switch (kind) {
    case 1:
        return "［F12］を押すと現在利用中のデータが中継先サーバーの選択したフォルダに送信されます。\r\n\r\n"
               "［F5］を押すと中継先サーバーのデータが削除されます。";
    case 2:
        return "［F12］を押すと選択したデータを受信して、現在利用中のデータに上書きします。\r\n\r\n"
               "［F5］を押すと中継先サーバーのデータが削除されます。";
    case 8:
        return "１行目は現金出納帳から送信されたデータです。　　　２行目はハルベクス財務が送信したデータです。\r\n"
               "３行目はハルベクス財務が送信したマスターデータです。\r\n\r\n"
               "［F5］を押すと中継先サーバーのデータが削除されます。";
    case 25:
    case 26:
        return "どの行でクラウドシェアするかを選んで［F12：選択］を押します。\r\n"
               "これからクラウドシェアを始める場合は空白行を、クラウドシェアがスタートしている場合は該当行を選択します。\r\n"
               "［F4：解除］は誰も使用してない筈なのに「使用中」のままになってしまった場合に使用します。\r\n"
               "［F5：削除］は既にクラウドシェアを止めたデータがリストに残っている場合に使用します。";
    default: return {};
    }
}

// ---- function buttons ----

std::array<std::string, 10> ButtonCaptions(int kind)
{
    const bool area = kind == 25 || kind == 26;
    // The position stands for the key: 0 is ESC, 1 to 8 are F1 to F8, and 9 is F12. Keys without a
    // function keep a bare label so that the later ones do not shift.
    return {"ESC:ｷｬﾝｾﾙ", "F1:ヘルプ", "F2:", "F3:", area ? "F4: 解除" : "F4:", area ? "F5: 削除" : "F5:ﾃﾞｰﾀ削除",
            "F6:", "F7:", "F8:", area ? "F12: 選択" : "F12:実  行"};
}

std::optional<AreaButtons> AreaButtonsFor(int kind, const std::string& shareState)
{
    if (kind < 20) return std::nullopt;
    // The first value is set for an area in use and the second for a free one; with any other
    // state, such as that of an empty row, both are false.
    return AreaButtons{shareState == "2", shareState == "1"};
}

bool CanReleaseArea(int kind, const std::string& dataName, const std::string& shareState)
{
    // Release needs a cloud kind, a named area and state "2"; a free or empty area has nothing to
    // release.
    return kind >= 20 && !Trimmed(dataName).empty() && Trimmed(shareState) == "2";
}

AreaChoice ChooseArea(int kind, const std::string& dataName, const std::string& slotPassword,
                      const std::string& dataPassword)
{
    AreaChoice a;
    const bool named = !Trimmed(dataName).empty();
    // The order of the tests matters: a password mismatch on a filled area stops both kinds before
    // anything else is looked at. An empty area skips this test, having no password to match.
    if (named && slotPassword != dataPassword) {
        a.Shown = Message{MsgKind::Warning, "クラウド領域のデータと現在選択中のデータのパスワードが一致しません。"};
    } else if (kind == 26 && named) {
        a.Shown = Message{MsgKind::Information, "翌年度更新処理中の場合は、空白行を選択してください。"};
    } else if (kind == 25 && !named) {
        a.Shown = Message{MsgKind::Information, "お手元のデータをアップロードしてクラウドシェアを開始します。"};
        // The message here is only a notice: the empty area is chosen all the same and the upload
        // starts the sharing.
        a.Chosen = true;
    } else {
        // Left for kind 25 on a filled area with the matching password and for kind 26 on an empty
        // one; both are chosen without a message.
        a.Chosen = true;
    }
    return a;
}

}  // namespace tusin
