// The data communication form's decisions without the form: start checks,
// comparison with a server row, the receive checks, the slot grid and the
// function-button rules.
#include "comm/relay/tusin_rules.h"
#include "db/common/accrecord.h"
#include "platform/datetime.h"

#include <gtest/gtest.h>

namespace {

using namespace tusin;

// Holds the local side of the comparisons. SameRow() repeats these values as text, with the
// password matched from index 1, so a change here must be made there too or the no-difference
// check fails.
TACCINF Acc()
{
    TACCINF acc;
    acc.SHOUGOU = "株式会社山田商店";
    acc.KISHU = platform::EncodeDate(2024, 4, 1);
    acc.KIMATU = platform::EncodeDate(2025, 3, 31);
    acc.TusinPassword[1] = "cb01";
    return acc;
}

// A server row that matches Acc() in every compared field.
RelaySlotInfo SameRow()
{
    RelaySlotInfo r;
    r.DataName = "株式会社山田商店";
    // The period arrives as date and time text, while the comparison labels show only the date
    // part. The Show fields below hold the era form of the same days: R06 is 2024 and R07 is 2025.
    r.KishuText = "2024/04/01 00:00";
    r.KimatuText = "2025/03/31 00:00";
    r.KishuShow = "R06/04/01";
    r.KimatuShow = "R07/03/31";
    r.DataPassword = "cb01";
    return r;
}

// Layout lines are numbered from 1, so the loop runs 1 to 9 and skips hidden lines. The result
// keeps the order on screen but loses the line numbers.
std::vector<std::string> ShownLabels(const HikakuLayout& l)
{
    std::vector<std::string> r;
    for (int i = 1; i <= 9; ++i)
        if (l.Visible[i]) r.push_back(l.Text[i]);
    return r;
}

TEST(TusinRules, StartChecks)
{
    // Kind 2 on cloud-share data is refused unless the data is used through server-based computing.
    ASSERT_TRUE(CloudReceiveRefusal(0, 3, 2));
    // The result is dereferenced from here on, which is why the check before it is an ASSERT and
    // not an EXPECT.
    EXPECT_EQ(CloudReceiveRefusal(0, 3, 2)->Text, "クラウドシェアデータでデータ受信は実行できません。");
    EXPECT_EQ(CloudReceiveRefusal(1, 1, 2)->Kind, MsgKind::Information);
    // Each of these three calls changes one argument of the refused call (0, 3, 2): the first to
    // 2, the second to 0, the third to 1. Each change alone lifts the refusal.
    EXPECT_FALSE(CloudReceiveRefusal(2, 3, 2));
    EXPECT_FALSE(CloudReceiveRefusal(0, 0, 2));
    EXPECT_FALSE(CloudReceiveRefusal(0, 3, 1));

    const struct {
        std::string id, password, text;
    } ids[] = {
        {"", "pw", "　\r\n通信IDが設定されてません。通信設定で設定して下さい。\r\n "},
        {"  ", "pw", "　\r\n通信IDが設定されてません。通信設定で設定して下さい。\r\n "},
        {"ab12", " ", "　\r\nパスワードが設定されてません。通信設定で設定して下さい。\r\n "},
        {"", "", "　\r\n通信IDが設定されてません。通信設定で設定して下さい。\r\n "},
        {"ab12", "pw", ""},
    };
    // An empty expected text stands for no message at all. Values made only of blanks count as not
    // set, and with both values missing the ID message wins because the ID is checked first.
    for (const auto& c : ids) {
        const auto m = MissingIdOrPassword(c.id, c.password);
        EXPECT_EQ(m ? m->Text : "", c.text) << c.id << "/" << c.password;
    }

    EXPECT_EQ(OtherProcessesText(OperationName(0)),
              "　\r\n現在メニュー以外の画面を表示中なので、データ通信処理は行えません。\r\n ");
    EXPECT_EQ(OperationName(1), "データ送受信");
    EXPECT_EQ(OperationName(2), "データ送受信");
    EXPECT_TRUE(CombinedDataRefusal(3, 1));
    EXPECT_TRUE(CombinedDataRefusal(5, 2));
    EXPECT_NE(CombinedDataRefusal(4, 2)->Text.find("受信処理"), std::string::npos);
    // Both arguments matter: 3 is refused with 1 but passes with 0, and 7 passes with 1.
    EXPECT_FALSE(CombinedDataRefusal(7, 1));
    EXPECT_FALSE(CombinedDataRefusal(3, 0));
    EXPECT_EQ(InUseQuestion("現金出納帳送信"),
              "　\r\nこのデータは他のオペレータが使用中です。現金出納帳送信を開始しますか？\r\n ");
}

TEST(TusinRules, KindsAndVersionLabels)
{
    EXPECT_EQ(KindCaption(1).Caption, "データ送信");
    EXPECT_EQ(KindCaption(2).HelpPage, "tsusin02.html");
    EXPECT_EQ(KindCaption(8).Caption, "サーバー確認");
    EXPECT_EQ(KindCaption(26).HelpPage, "cloudshare_sel.html");
    // A kind without a caption gives an empty one instead of failing.
    EXPECT_EQ(KindCaption(6).Caption, "");
    // 20 still gets the first name and 21 the second, so the two calls pin where the name changes.
    EXPECT_EQ(BackupFileName(20), "hxacc.fbk");
    EXPECT_EQ(BackupFileName(21), "jxacc.fbk");
    // The minor number can select a label of its own (11.0 against 11.1). A pair without a named
    // label falls back to "major.minor", as 6.2 does.
    const struct {
        int major, minor;
        const char* label;
    } labels[] = {{11, 1, "19消改版"}, {11, 0, "19版"}, {12, 0, "20版"}, {6, 1, "14消改版"},
                  {6, 2, "6.2"},      {1, 0, "09版"},  {2, 0, "10版"},  {3, 0, "11版"}};
    for (const auto& c : labels) EXPECT_EQ(VersionLabel(c.major, c.minor), c.label) << c.major << "." << c.minor;
    // Four digits split into two and two: "1101" is read as 11 and 1 and gives the same label as
    // VersionLabel(11, 1). A blank code gives an empty label.
    EXPECT_EQ(VersionCodeLabel("1101"), "19消改版");
    EXPECT_EQ(VersionCodeLabel("1200"), "20版");
    EXPECT_EQ(VersionCodeLabel("  "), "");
}

TEST(TusinRules, ComparisonWithAServerRow)
{
    const TACCINF acc = Acc();
    // This baseline makes the later checks meaningful: whatever difference they report can come
    // only from the field they changed.
    EXPECT_FALSE(Compare(acc, SameRow()).Any());

    RelaySlotInfo pw = SameRow();
    pw.DataPassword = "zz99";
    const Differences onlyPassword = Compare(acc, pw);
    EXPECT_TRUE(onlyPassword.Password);
    EXPECT_FALSE(onlyPassword.Name || onlyPassword.Period);

    RelaySlotInfo other = SameRow();
    other.DataName = "有限会社別会社";
    other.KishuText = "2023/04/01 00:00";
    other.KimatuText = "2024/03/31 00:00";
    const Differences d = Compare(acc, other);
    EXPECT_FALSE(d.Password);
    EXPECT_TRUE(d.Name && d.Period);
    const HikakuLayout l = SendComparison(acc, other, d, false);
    EXPECT_FALSE(l.Visible[3]);
    const std::vector<std::string> expected = {
        "中継サーバーに下記相違点のあるデータが存在します。", "このまま送信して上書きしてもいいですか？",
        "商号が違います。", "現在利用中の商号　：　株式会社山田商店", "中継サーバーの商号：　有限会社別会社",
        "会計期間が違います。", "現在利用中の会計期間　：　2024/04/01 ～ 2025/03/31",
        "中継サーバーの会計期間：　2023/04/01 ～ 2024/03/31"};
    EXPECT_EQ(ShownLabels(l), expected);
    EXPECT_TRUE(l.ShowNo);
    EXPECT_EQ(l.YesCaption, "はい");
    // With the era display the server side shows the row's display forms.
    EXPECT_EQ(SendComparison(acc, other, d, true).Text[9], "中継サーバーの会計期間：　R06/04/01 ～ R07/03/31");
}

TEST(TusinRules, FullDataOfTheSameYearBlocksTheCashBookSend)
{
    const TACCINF acc = Acc();
    RelayServerInfo info;
    // Empty slots block nothing, so a server without data never stops the send here.
    EXPECT_FALSE(FullDataBlocksSend(acc, info));
    info.Slots[2] = SameRow();
    EXPECT_TRUE(FullDataBlocksSend(acc, info));
    // Only the start date moves while the end date stays equal, and that is enough to lift the
    // block.
    info.Slots[2].KishuText = "2023/04/01 00:00";
    EXPECT_FALSE(FullDataBlocksSend(acc, info));
    info.Slots[1] = SameRow();   // another row does not count
    EXPECT_FALSE(FullDataBlocksSend(acc, info));
}

TEST(TusinRules, CashBookReceiveChecks)
{
    const TACCINF acc = Acc();
    RelaySlotInfo pw = SameRow();
    pw.DataPassword = "x";
    // The third argument is the server row and the fourth the kind. A wrong password has a result
    // of its own, apart from the refusals for name and period.
    EXPECT_EQ(CheckCashBookReceive(acc, pw, 0, 4).Result, ReceiveCheck::WrongPassword);
    EXPECT_EQ(CheckCashBookReceive(acc, SameRow(), 1, 10).Result, ReceiveCheck::Pass);

    RelaySlotInfo name = SameRow();
    name.DataName = "別会社";
    RelaySlotInfo period = SameRow();
    period.KishuText = "2023/04/01 00:00";
    RelaySlotInfo both = name;
    both.KishuText = period.KishuText;

    // Row 2: another period refuses; only another name asks.
    const ReceiveCheck full = CheckCashBookReceive(acc, period, 2, 6);
    EXPECT_EQ(full.Result, ReceiveCheck::Refuse);
    EXPECT_TRUE(full.Layout.Visible[2]);
    EXPECT_FALSE(full.Layout.Visible[4]);
    EXPECT_TRUE(full.Layout.Visible[7]);
    EXPECT_FALSE(full.Layout.ShowNo);
    EXPECT_EQ(full.Layout.YesCaption, "ＯＫ");
    const ReceiveCheck ask = CheckCashBookReceive(acc, name, 2, 10);
    EXPECT_EQ(ask.Result, ReceiveCheck::AskName);
    EXPECT_EQ(ask.Layout.Text[1], "商号が違いますが、受信を続行しますか？");
    EXPECT_TRUE(ask.Layout.ShowNo);
    EXPECT_TRUE(ask.Layout.Visible[5] && ask.Layout.Visible[6]);

    // Rows 0 and 1: any difference refuses; the second line only for kind 6.
    const ReceiveCheck r0 = CheckCashBookReceive(acc, both, 0, 4);
    EXPECT_EQ(r0.Result, ReceiveCheck::Refuse);
    // Same rule as the kind 6 call below, but with kind 4 the second line stays hidden.
    EXPECT_FALSE(r0.Layout.Visible[2]);
    EXPECT_FALSE(r0.Layout.Visible[3]);
    EXPECT_TRUE(r0.Layout.Visible[4] && r0.Layout.Visible[7]);
    EXPECT_TRUE(CheckCashBookReceive(acc, name, 1, 6).Layout.Visible[2]);
    const ReceiveCheck r1 = CheckCashBookReceive(acc, period, 1, 10);
    EXPECT_EQ(r1.Result, ReceiveCheck::Refuse);
    EXPECT_FALSE(r1.Layout.Visible[4]);
    EXPECT_EQ(r1.Layout.Text[8], "現在利用中の会計期間　：　2024/04/01 ～ 2025/03/31");
}

TEST(TusinRules, SlotGridLayoutsAndRows)
{
    std::vector<int> widths;
    for (const auto& c : SlotGridColumns(1)) widths.push_back(c.Width);
    EXPECT_EQ(widths, (std::vector<int>{40, 300, 80, 180, 134, 134, 85}));
    // There is one column more than SlotGridCells gives values (8 against 7 here, 7 against 6 for
    // kind 1), because the first column holds the row headings.
    EXPECT_EQ(SlotGridColumns(25).size(), 8u);
    EXPECT_EQ(SlotGridColumns(8)[0].Heading, "処理");
    EXPECT_EQ(RowHeadings(8), (std::vector<std::string>{"受信", "送信", "全送信"}));
    EXPECT_EQ(RowHeadings(2).back(), "10");

    RelayServerInfo info;
    // A reference into info: each later change to s is seen by the next SlotGridCells call without
    // storing the row again.
    RelaySlotInfo& s = info.Slots[3];
    s = SameRow();
    s.Nendo = "7";
    s.KishuShow = "2024/04/01 00:00";
    s.KimatuShow = "2025/03/31 00:00";
    s.SendShow = "2024/05/01 10:20";
    s.RecvShow = "-";
    s.VersionCode = "1101";
    const auto cells = SlotGridCells(1, info);
    ASSERT_EQ(cells.size(), 10u);
    EXPECT_EQ(cells[3], (std::vector<std::string>{"株式会社山田商店", "7期", "2024/04/01 ～ 2025/03/31",
                                                  "2024/05/01 10:20", "-", "19消改版"}));
    // A slot without data still yields its full number of empty cells, so a grid filled from it is
    // cleared as well.
    EXPECT_EQ(cells[0], std::vector<std::string>(6));

    // Cloud-share areas: the state decides the status and the two time columns.
    s.RecvShow = "2024/06/01 08:00";
    s.ShareState = "2";
    auto cloud = SlotGridCells(25, info);
    EXPECT_EQ(cloud[3], (std::vector<std::string>{"使用中", "株式会社山田商店", "7期", "2024/04/01 ～ 2025/03/31",
                                                  "2024/06/01 08:00", "-", "19消改版"}));
    // State "1" reverses the time columns: the first becomes "-" and the second shows the send
    // time. Under state "2" above, the first showed the receive time and the second was "-".
    s.ShareState = "1";
    cloud = SlotGridCells(26, info);
    EXPECT_EQ(cloud[3][0], "未使用");
    EXPECT_EQ(cloud[3][4], "-");
    EXPECT_EQ(cloud[3][5], "2024/05/01 10:20");
    // An unknown state blanks the whole row, although the slot still holds a name and a period.
    s.ShareState = "9";
    EXPECT_EQ(SlotGridCells(25, info)[3], std::vector<std::string>(7));
}

TEST(TusinRules, FunctionButtons)
{
    // The index is the button's place in the row and not its key number: F4 and F5 sit at 4 and 5,
    // but F12 sits at 9.
    EXPECT_EQ(ButtonCaptions(1)[5], "F5:ﾃﾞｰﾀ削除");
    EXPECT_EQ(ButtonCaptions(1)[9], "F12:実  行");
    EXPECT_EQ(ButtonCaptions(25)[4], "F4: 解除");
    EXPECT_EQ(ButtonCaptions(26)[9], "F12: 選択");

    // No value means that this kind has no area rules. That differs from the empty state further
    // down, which gives a value with both buttons off.
    EXPECT_FALSE(AreaButtonsFor(2, "1"));
    const auto free = AreaButtonsFor(25, "1");
    ASSERT_TRUE(free);
    EXPECT_TRUE(free->F5);
    EXPECT_FALSE(free->F4);
    const auto used = AreaButtonsFor(20, "2");
    EXPECT_TRUE(used->F4);
    EXPECT_FALSE(used->F5);
    EXPECT_FALSE(AreaButtonsFor(26, "")->F4 || AreaButtonsFor(26, "")->F5);

    // Release needs an area kind, a name and state "2" together. Each refused call below breaks
    // exactly one of the three.
    EXPECT_TRUE(CanReleaseArea(25, "山田", "2"));
    EXPECT_FALSE(CanReleaseArea(25, "", "2"));
    EXPECT_FALSE(CanReleaseArea(25, "山田", "1"));
    EXPECT_FALSE(CanReleaseArea(2, "山田", "2"));

    // F12 on the area list.
    EXPECT_TRUE(ChooseArea(25, "山田", "a", "b").Shown);
    EXPECT_FALSE(ChooseArea(25, "山田", "a", "b").Chosen);
    // Equal third and fourth values are not enough for kind 26 when the row has a name, while the
    // last check shows kind 25 accepting the same values.
    EXPECT_FALSE(ChooseArea(26, "山田", "a", "a").Chosen);
    EXPECT_TRUE(ChooseArea(26, "", "", "a").Chosen);
    EXPECT_FALSE(ChooseArea(26, "", "", "a").Shown);
    // A single space counts as a blank name. Kind 25 then both chooses the area and shows a text,
    // whereas kind 26 chose a blank area silently.
    const AreaChoice blank25 = ChooseArea(25, " ", "", "a");
    EXPECT_TRUE(blank25.Chosen);
    EXPECT_EQ(blank25.Shown->Text, "お手元のデータをアップロードしてクラウドシェアを開始します。");
    EXPECT_TRUE(ChooseArea(25, "山田", "a", "a").Chosen);
}

}  // namespace
