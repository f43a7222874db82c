// The data communication form and its small dialogs: the checks before a
// kind starts, the comparison with a server row, the slot grid and its
// buttons, the server overview started by name, the password and comparison
// forms, the Esc block, and the cloud-share entry points without a data set.
#include "comm/data_tusin.h"
#include "comm/escape_key_hook.h"
#include "comm/tusin_dialogs.h"
#include "db/common/accrecord.h"
#include "db/common/message_dialogs.h"
#include "db/data_module.h"
#include "platform/datetime.h"
#include "platform/dialogs.h"
#include "platform/firebird/query.h"
#include "platform/net/connection_state.h"
#include "platform/shell.h"
#include "tests/comm/tusin_test_support.h"
#include "tests/support/fake_relay_server.h"
#include "tests/support/test_support.h"
#include "ui/form_class_registry.h"
#include "ui/progress_dialog.h"
#include "ui/xplbutton.h"

#include <QApplication>
#include <QCheckBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <functional>
#include <memory>

namespace {

using tusintest::OnModal;
using tusintest::RelayEnv;
using tusintest::ScopedDialogs;
using tusintest::ScriptedDialogs;

// ---- helpers ----

class RecordingBoxes : public IMessageBoxHost {
public:
    // Holds the TMessage2InfoRec boxes, each answered with 1. The TMessageInfoRec variant below
    // also answers 1 but adds no entry here.
    std::vector<TMessage2InfoRec> shown;
    int ShowMessageBox2(TMessage2InfoRec& info) override
    {
        shown.push_back(info);
        return 1;
    }
    int ShowMessageBox(TMessageInfoRec&) override { return 1; }
};

// Reads one column as text. A cell without an item becomes an empty string, so the result has one
// entry for each row and can be indexed by row number.
std::vector<std::string> Column(QTableWidget* grid, int col)
{
    std::vector<std::string> r;
    for (int i = 0; i < grid->rowCount(); ++i)
        r.push_back(grid->item(i, col) ? grid->item(i, col)->text().toStdString() : "");
    return r;
}

// The connected data of the tests.
void SetCompany()
{
    // These values are the counterpart of SlotLines: the name, the period 2024/04/01 to 2025/03/31
    // and TusinPassword[1] "cb01" have to match a slot for it to count as equal. TusinHolder[1]
    // turns up again as sFName in the cash-book request, so a change here must be carried into the
    // expected request text.
    AccInf.SHOUGOU = "株式会社山田商店";
    AccInf.ENTTEXT = "山田商店";
    AccInf.KISHU = platform::EncodeDate(2024, 4, 1);
    AccInf.KIMATU = platform::EncodeDate(2025, 3, 31);
    AccInf.NENDO = 7;
    AccInf.WEB_HOLDER = "abcd1234efgh";
    AccInf.PASWORD = "pw12";
    AccInf.TusinHolder[1] = "cash0001";
    AccInf.TusinPassword[1] = "cb01";
}

// Builds the ten lines of one server slot, in the order the relay answer needs them. The name goes
// through RelayNameField first. The end of the period is fixed at 2025/03/31, so a slot made with
// another start differs from the company in its start alone.
hxtest::RelaySlotLines SlotLines(const std::string& name, const std::string& kishu, const std::string& password,
                                 const std::string& version = "1200")
{
    return {"01", hxtest::RelayNameField(name), "7", kishu, "2025/03/31 00:00", "2024/05/01 10:20:30", password,
            version, "2024/05/02 10:20:30", ""};
}

// A form whose transfers count their calls.
class TestTusin : public TfmDataTusin {
public:
    using TfmDataTusin::TfmDataTusin;
    // The answer HasApprovedJournals gives. With the default false a cash-book kind gets past that
    // check and goes on to ask the server.
    bool approved = false;
    // Calls counted by the two overrides below. Both answer true, so the form carries on as after
    // a successful transfer although nothing was sent.
    int sends = 0, releases = 0;
    bool HasApprovedJournals() override { return approved; }

protected:
    bool SendCashBookData() override
    {
        ++sends;
        return true;
    }
    bool SetCloudShareFlag(int, int) override
    {
        ++releases;
        return true;
    }
};

class TusinTest : public ::testing::Test {
protected:
    // AccInf is global and shared by the tests, so it is reset first and filled with the company
    // afterwards; the other way round the reset would wipe the company. The step pause is a static
    // default, set to zero so that the forms do not wait between steps.
    void SetUp() override
    {
        ResetAccRecordGlobals();
        TfmDataTusin::DefaultStepPause = 0;
        SetCompany();
    }
    // Tests that never call MakeControlDb have no data module, hence the check of DM. The module
    // is freed before the globals are reset. The pause is written back as the literal 0.48, not as
    // a value saved by SetUp.
    void TearDown() override
    {
        if (DM) FreeDataModule();
        ResetAccRecordGlobals();
        TfmDataTusin::DefaultStepPause = 0.48;
    }
    // A data module with a control database; rows of the group's data list.
    void MakeControlDb(int listRows)
    {
        // The order matters: the folders and SystemDef are set up before the data module is
        // created, and the database file must exist before fnAccDefConnected opens it. The rows go
        // in last, through the open connection.
        const std::string sys = dir_ / "data";
        std::filesystem::create_directories(sys);
        std::filesystem::create_directories(dir_ / "log");
        SystemDef.SysDir = sys;
        SystemDef.LogFolder = dir_ / "log";
        SystemDef.GroupId = 10000;
        SystemDef.OpCode = 100010001;
        SystemDef.ComputerName = "PC01";
        SystemDef.DbUser = "HALVEX";
        SystemDef.DbPassword = "tarnix";
        CreateDataModule();
        hxtest::CreateControlDb(sys + "/hxaccdef.fdb");
        ASSERT_TRUE(DM->fnAccDefConnected("", 1));
        // Each row is inserted and committed in a transaction of its own. The rows differ in REC
        // only and share the data path ending in /0001; their GROUPID equals SystemDef.GroupId
        // above. With listRows 0 the loop does nothing and the list stays empty.
        for (int i = 1; i <= listRows; ++i) {
            platform::fb::TransactionScope scope(DM->IBTransactionDEF);
            platform::fb::Query q(&DM->IBDatabaseDEF, &DM->IBTransactionDEF);
            q.SQL.Add("INSERT INTO DATALIST (REC,GROUPID,ENTTEXT,SHOUGOU,PASNAME,KISHU,KIMATU,NENDO) VALUES (" +
                      std::to_string(i) + ",10000,'山田','株式会社山田商店','" + sys +
                      "/0001','2024-04-01','2025-03-31',7)");
            q.ExecQuery();
            scope.Commit();
        }
    }
    // As a member of the fixture the directory outlives the data module, because TearDown runs
    // before the members are destroyed.
    hxtest::TempDir dir_{"hx-tusin"};
};

// ---- checks before a kind starts ----

TEST_F(TusinTest, RefusalsComeBeforeAnyRequest)
{
    // The server is given a successful default answer, so a request sent too early would get
    // through and be recorded. The empty request list at the end therefore shows that the refusals
    // come from local checks.
    RelayEnv relay;
    relay.server.SetDefaultAnswer(hxtest::RelayServerInfoAnswer("000", "ftp", "x", {}, false));
    ScopedDialogs dialogs;
    {
        TfmDataTusin form;
        form.SetParams({"SyoriType=2"});
        // With CLOUD_LINE 3 receiving is refused both for ConnectMode 0 and for 1, which gives the
        // first two messages of the list below.
        AccInf.CLOUD_LINE = 3;
        ::ConnectMode = 0;
        EXPECT_EQ(form.Execute(true), -1);
        ::ConnectMode = 1;
        EXPECT_EQ(form.Execute(true), -1);
        AccInf.CLOUD_LINE = 0;
        // An ID of blanks counts as not set. CLOUD_LINE is back at 0, so the cloud check cannot
        // answer first.
        AccInf.WEB_HOLDER = "  ";
        form.SetParams({"SyoriType=1"});
        EXPECT_EQ(form.Execute(true), -1);
        // The ID has to be valid again here, or the missing password would never be reached.
        AccInf.WEB_HOLDER = "abcd1234efgh";
        AccInf.PASWORD = "";
        EXPECT_EQ(form.Execute(true), -1);
        // Server-based computing receives cloud-share data; the ID check comes next.
        ::ConnectMode = 2;
        AccInf.CLOUD_LINE = 3;
        // PASWORD is still empty from the step before. Getting the ID message and not the password
        // message shows that the ID is checked first.
        AccInf.WEB_HOLDER = "";
        form.SetParams({"SyoriType=2"});
        EXPECT_EQ(form.Execute(true), -1);
        EXPECT_FALSE(form.isVisible());
    }
    const std::string cloud = "クラウドシェアデータでデータ受信は実行できません。";
    const std::string noId = "　\r\n通信IDが設定されてません。通信設定で設定して下さい。\r\n ";
    const std::string noPassword = "　\r\nパスワードが設定されてません。通信設定で設定して下さい。\r\n ";
    // One message for each of the five Execute calls, in call order, so a missing or an extra box
    // breaks the comparison.
    EXPECT_EQ(dialogs.host->shown, (std::vector<std::string>{cloud, cloud, noId, noPassword, noId}));
    EXPECT_TRUE(relay.server.Requests().empty());
}

TEST_F(TusinTest, SetParamsReadsTheKind)
{
    TfmDataTusin form;
    // The order of the cases counts, since one form runs through all of them. "-1" and "x" come
    // after 8 and are expected to leave 8, and "Other=5" comes after 3 and leaves 3.
    const struct {
        const char* line;
        int kind;
    } cases[] = {{"SyoriType=8", 8}, {"SyoriType=-1", 8}, {"SyoriType=x", 8}, {"SyoriType=3", 3}, {"Other=5", 3}};
    for (const auto& c : cases) {
        form.SetParams({c.line, "FormStyle=2"});
        EXPECT_EQ(form.FSyoriType, c.kind) << c.line;
    }
    // Each SetParams call replaces the list: after five calls with two lines each, only the two
    // lines of the last call are left.
    EXPECT_EQ(form.FParams, (std::vector<std::string>{"Other=5", "FormStyle=2"}));
}

TEST_F(TusinTest, CashBookKindsRefuseApprovedJournalsAndUnreceivedFullData)
{
    RelayEnv relay;
    std::vector<hxtest::RelaySlotLines> lines(10);
    // Slots are counted from 0. The server overview further down heads index 0 with 受信, index 1
    // with 送信 and index 2 with 全送信, so this fills the full-data slot.
    lines[2] = SlotLines("株式会社山田商店", "2024/04/01 00:00", "cb01");
    relay.server.SetDefaultAnswer(hxtest::RelayServerInfoAnswer("000", "ftp", "x", lines, false));
    const std::string approved =
        "現在ご利用中のデータは承認済み仕訳が含まれます。\r\n現金出納帳通信処理は行えません。";
    for (int kind : {3, 4, 5}) {
        // A new dialog host for each kind, so the list compared below holds the boxes of this kind
        // alone.
        ScopedDialogs dialogs;
        TestTusin form;
        form.approved = true;
        form.SetParams({"SyoriType=" + std::to_string(kind)});
        EXPECT_EQ(form.Execute(true), -1) << kind;
        EXPECT_EQ(dialogs.host->shown, std::vector<std::string>{approved}) << kind;
        EXPECT_EQ(form.sends, 0);
    }
    EXPECT_TRUE(relay.server.Requests().empty());

    // Row 2 holds full data of this fiscal year: nothing is sent.
    ScopedDialogs dialogs;
    TestTusin form;
    form.SetParams({"SyoriType=3"});
    EXPECT_EQ(form.Execute(true), -1);
    ASSERT_EQ(dialogs.host->shown.size(), 2u);
    // The box that announces sending comes before the refusal, because the refusal depends on the
    // slots that the server returns.
    EXPECT_EQ(dialogs.host->shown[0], "  \r\n中継サーバーにデータを送信します。\r\n ");
    EXPECT_EQ(dialogs.host->shown[1], "　\r\n中継サーバーに未受信の全データが存在しますので送信できません。\r\n ");
    EXPECT_EQ(form.sends, 0);
    const auto requests = relay.server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    // The cash-book kinds ask with TusinHolder[1], here cash0001, as sFName and not with
    // WEB_HOLDER.
    EXPECT_NE(requests[0].find("Scode=1720&sSno=S1&sFName=cash0001&sTRKubn=2"), std::string::npos) << requests[0];

    // Full data of another year does not block; an equal row 1 sends at once.
    std::vector<hxtest::RelaySlotLines> other(10);
    other[1] = SlotLines("株式会社山田商店", "2024/04/01 00:00", "cb01");
    // This slot differs from the blocking one in its start only, 2023/04/01 against the company's
    // 2024/04/01, and that alone lifts the block. Index 1 equals the company in name, period and
    // password, so no question comes up before sending.
    other[2] = SlotLines("株式会社山田商店", "2023/04/01 00:00", "cb01");
    relay.server.SetDefaultAnswer(hxtest::RelayServerInfoAnswer("000", "ftp", "x", other, false));
    // The outer ScopedDialogs is still alive. The boxes of the second form go to this inner one,
    // so its messages have to be read from here.
    ScopedDialogs again;
    TestTusin sender;
    sender.SetParams({"SyoriType=3"});
    EXPECT_EQ(sender.Execute(true), 1);
    EXPECT_EQ(sender.sends, 1);
    EXPECT_EQ(again.host->shown.back(), "　\r\n送信処理が終了しました。\r\n　");
}

// ---- comparison with a server row ----

TEST_F(TusinTest, CompareWithServer)
{
    ScopedDialogs dialogs;
    TfmDataTusin form;
    // A reference into the form's own server data: each change to row below is seen by the next
    // CompareWithServer call, without a request. The call answers 2 for an equal row, 1 when the
    // user accepts the differences and -1 when the user declines.
    RelaySlotInfo& row = form.FServerInfo.Slots[1];
    row.DataName = AccInf.SHOUGOU;
    row.KishuText = "2024/04/01 00:00";
    row.KimatuText = "2025/03/31 00:00";
    row.DataPassword = "cb01";
    EXPECT_EQ(form.CompareWithServer(1), 2);
    EXPECT_TRUE(dialogs.host->shown.empty());

    row.DataPassword = "zz99";
    // The answers are used up in order, one for each question: Yes makes the first call return 1,
    // No makes the second return -1.
    dialogs.host->answers = {platform::mrYes, platform::mrNo};
    EXPECT_EQ(form.CompareWithServer(1), 1);
    EXPECT_EQ(form.CompareWithServer(1), -1);
    ASSERT_EQ(dialogs.host->shown.size(), 2u);
    EXPECT_EQ(dialogs.host->shown[0], tusin::kOnlyPasswordQuestion);

    // Name and period differ: the comparison form lists both from the top.
    row.DataPassword = "cb01";
    row.DataName = "有限会社別会社";
    row.KishuText = "2023/04/01 00:00";
    row.KimatuText = "2024/03/31 00:00";
    std::vector<std::string> seen;
    int firstTop = -1, thirdTop = -1, label4Top = -1;
    bool passwordShown = true;
    // The handler is set before the call, because CompareWithServer does not return until the form
    // is closed. It has to end with a click on a button, and it copies out what is checked
    // afterwards.
    OnModal<TfmHikakuMess2>([&](TfmHikakuMess2* f) {
        for (int i = 1; i <= 9; ++i)
            if (f->Label(i)->isVisibleTo(f)) seen.push_back(f->Label(i)->text().toStdString());
        passwordShown = f->Label(3)->isVisibleTo(f);
        firstTop = f->Label(2)->y();
        label4Top = f->Label(4)->y();
        thirdTop = f->Label(7)->y();
        f->Button1()->click();
    });
    EXPECT_EQ(form.CompareWithServer(1), 1);
    EXPECT_FALSE(passwordShown);
    // Nine labels less the hidden Label(3) leave eight. From seen[2] on, the index is therefore
    // two below the label number: seen[2] is Label(4), seen[5] is Label(7) and seen[7] is
    // Label(9).
    ASSERT_EQ(seen.size(), 8u);
    EXPECT_EQ(seen[2], "商号が違います。");
    EXPECT_EQ(seen[5], "会計期間が違います。");
    EXPECT_EQ(seen[7], "中継サーバーの会計期間：　2023/04/01 ～ 2024/03/31");
    EXPECT_GT(label4Top, firstTop);
    // One row is 16 pixels high. firstTop is the top of Label(2), so Label(4) has moved up by one
    // row to directly below it.
    EXPECT_EQ(label4Top - firstTop, 16);   // in the password heading's place
    // Labels 4, 5 and 6 take three rows, which puts Label(7) 48 pixels below Label(4).
    EXPECT_EQ(thirdTop - label4Top, 3 * 16);
    OnModal<TfmHikakuMess2>([](TfmHikakuMess2* f) { f->Button2()->click(); });
    EXPECT_EQ(form.CompareWithServer(1), -1);
    // The two boxes are still the password questions from above. Differences in name or period go
    // through TfmHikakuMess2 and not through a message box.
    EXPECT_EQ(dialogs.host->shown.size(), 2u);   // no plain box for these
}

// ---- slot grid ----

TEST_F(TusinTest, SlotGridOfKindsOneAndTwo)
{
    // One list row is needed for the full grid; with an empty data list the grid keeps zero rows,
    // as the next test shows.
    MakeControlDb(1);
    for (int kind : {1, 2}) {
        TfmDataTusin form;
        form.FSyoriType = kind;
        // Only the first slot is filled, yet the grid is expected to have ten rows, numbered from
        // 1 in column 0.
        RelaySlotInfo& s = form.FServerInfo.Slots[0];
        s.DataName = "山田商店";
        s.Nendo = "7";
        s.KishuShow = "2024/04/01 00:00";
        s.KimatuShow = "2025/03/31 00:00";
        s.SendShow = "2024/05/01 10:20";
        s.RecvShow = "-";
        s.VersionCode = "1101";
        // The widths below are pixels at 96 dpi. On another scale they would not be comparable, so
        // the test stops here.
        ASSERT_EQ(form.logicalDpiX(), 96);
        form.FillSlotGrid();
        QTableWidget* grid = form.PerfectGrid1();
        std::vector<int> widths;
        for (int c = 0; c < grid->columnCount(); ++c) widths.push_back(grid->columnWidth(c));
        EXPECT_EQ(widths, (std::vector<int>{40, 300, 80, 180, 134, 134, 85})) << kind;
        // A fatal check, because item(9, 0) would be null in a shorter grid and is dereferenced on
        // the next line.
        ASSERT_EQ(grid->rowCount(), 10);
        EXPECT_EQ(grid->item(9, 0)->text(), QStringLiteral("10"));
        EXPECT_EQ(grid->item(0, 6)->text(), QStringLiteral("19消改版"));
        EXPECT_EQ(grid->item(0, 2)->text(), QStringLiteral("7期"));
        EXPECT_EQ(form.windowTitle(), kind == 1 ? QStringLiteral("データ送信") : QStringLiteral("データ受信"));
        EXPECT_EQ(form.FDataList.size(), 1u);
        EXPECT_EQ(form.FDataList[0].KikanText, "2024/04/01 ～ 2025/03/31");
    }
}

TEST_F(TusinTest, EmptyDataListKeepsTheDesignGridAndDisablesF12AndF5)
{
    MakeControlDb(0);
    RelayEnv relay;
    std::vector<hxtest::RelaySlotLines> lines(10);
    lines[0] = SlotLines("山田商店", "2024/04/01 00:00", "pw12");
    relay.server.SetDefaultAnswer(hxtest::RelayServerInfoAnswer("000", "ftp", "x", lines, false));
    ScopedDialogs dialogs;
    TfmDataTusin form;
    form.SetParams({"SyoriType=1"});
    // The start values are the opposite of what is expected, so the checks fail if the handler
    // never runs.
    int rows = -1, cols = -1;
    bool f12 = true, f5 = true;
    std::string heading;
    // The second lambda is the condition for running the first. While FPrepareOnActivate is still
    // set the form has not finished preparing itself, and grid and buttons would be read too
    // early.
    OnModal<TfmDataTusin>(
        [&](TfmDataTusin* f) {
            rows = f->PerfectGrid1()->rowCount();
            cols = f->PerfectGrid1()->columnCount();
            heading = f->PerfectGrid1()->horizontalHeaderItem(1)->text().toStdString();
            f12 = f->F12()->isEnabled();
            f5 = f->F5()->isEnabled();
            f->ESC()->Click();
        },
        [](TfmDataTusin* f) { return !f->FPrepareOnActivate; });
    // Closing the prepared form with Esc gives 0, unlike the -1 of a kind that is refused before
    // it starts.
    EXPECT_EQ(form.Execute(true), 0);
    EXPECT_EQ(rows, 0);
    EXPECT_EQ(cols, 7);
    EXPECT_EQ(heading, "データ名");
    EXPECT_FALSE(f12);
    EXPECT_FALSE(f5);
    EXPECT_EQ(form.FServerInfo.Slots[0].DataName, "山田商店");   // the server was asked
    EXPECT_EQ(relay.server.Requests().size(), 1u);
}

TEST_F(TusinTest, AreaRowsDecideF4AndF5AndF4ReleasesOnlyAnAreaInUse)
{
    MakeControlDb(1);
    ScopedDialogs dialogs;
    TestTusin form;
    form.FSyoriType = 25;
    // A reference to the form's live slots, so the state after the release can be read from
    // lines[1] at the end. ShareState "1" is shown as 未使用 and "2" as 使用中.
    auto& lines = form.FServerInfo.Slots;
    lines[0].DataName = "山田商店";
    lines[0].ShareState = "1";
    lines[0].SendShow = "2024/05/01 10:20";
    lines[1].DataName = "鈴木商店";
    lines[1].ShareState = "2";
    lines[1].RecvShow = "2024/06/01 08:00";
    lines[1].SendShow = "2024/05/03 09:00";
    lines[1].DataPassword = "ab12";
    form.FillSlotGrid();
    QTableWidget* grid = form.PerfectGrid1();
    EXPECT_EQ(form.Label1()->text(), QString());
    EXPECT_EQ(Column(grid, 1)[0], "未使用");
    EXPECT_EQ(Column(grid, 1)[1], "使用中");

    // Moving the current cell is what switches the two buttons: a free row allows F5 only, a row
    // in use F4 only.
    grid->setCurrentCell(0, 0);
    EXPECT_TRUE(form.F5()->isEnabled());
    EXPECT_FALSE(form.F4()->isEnabled());
    // F4 on a free row opens nothing.
    form.F1Click(form.F4());
    // F1Click was called directly with the button as its argument, so the disabled state of F4 did
    // not stop it. The handler has to check the row itself, and no dialog handler is waiting here
    // to close a password form.
    EXPECT_EQ(form.releases, 0);

    grid->setCurrentCell(1, 0);
    EXPECT_TRUE(form.F4()->isEnabled());
    EXPECT_FALSE(form.F5()->isEnabled());
    QString caption;
    // The release needs both the tick and the password of the selected slot, here "ab12" from
    // lines[1].
    OnModal<TfmTusinSettiPas>([&](TfmTusinSettiPas* p) {
        caption = p->windowTitle();
        p->CheckBox1()->setChecked(true);
        p->txtConPasswd()->setText(QStringLiteral("ab12"));
        p->btnOK()->Click();
    });
    form.F1Click(form.F4());
    EXPECT_EQ(caption, QStringLiteral("解除"));
    EXPECT_EQ(form.releases, 1);
    // After the release the cell, the slot behind it and the buttons have to change together.
    // Column 5 falls back to "-", while column 6 keeps the send time 2024/05/03 09:00.
    EXPECT_EQ(Column(grid, 1)[1], "未使用");
    EXPECT_EQ(Column(grid, 5)[1], "-");
    EXPECT_EQ(Column(grid, 6)[1], "2024/05/03 09:00");
    EXPECT_EQ(lines[1].ShareState, "1");
    EXPECT_FALSE(form.F4()->isEnabled());
    EXPECT_TRUE(form.F5()->isEnabled());
    EXPECT_EQ(dialogs.host->shown.back(), "使用中を解除しました。");
}

// ---- the server overview started by name ----

TEST_F(TusinTest, ServerOverviewByNameShowsThreeRowsAndAnswersMinusOne)
{
    MakeControlDb(1);
    RelayEnv relay;
    std::vector<hxtest::RelaySlotLines> lines(10);
    lines[1] = SlotLines("株式会社山田商店", "2024/04/01 00:00", "cb01");
    relay.server.SetDefaultAnswer(hxtest::RelayServerInfoAnswer("000", "ftp", "x", lines, false));
    ScopedDialogs dialogs;
    // The form is started by name below, so its class has to be registered first.
    RegisterTusinForms();
    std::vector<std::string> headings, names;
    QString title;
    bool f12Visible = true;
    // The form is created inside RunRegisteredProcess and cannot be reached from here afterwards,
    // so the handler copies what is needed before it closes the form.
    OnModal<TfmDataTusin>([&](TfmDataTusin* f) {
        headings = Column(f->PerfectGrid1(), 0);
        names = Column(f->PerfectGrid1(), 1);
        title = f->windowTitle();
        f12Visible = f->F12()->isVisible();
        f->ESC()->Click();
    });
    EXPECT_EQ(RunRegisteredProcess("RvDataTusin", 1, "SyoriType=8"), -1);
    EXPECT_EQ(headings, (std::vector<std::string>{"受信", "送信", "全送信"}));
    // Only three of the ten slots are shown. The entry at index 1 appears in the second row, and
    // empty slots give empty names.
    EXPECT_EQ(names, (std::vector<std::string>{"", "株式会社山田商店", ""}));
    EXPECT_EQ(title, QStringLiteral("サーバー確認"));
    EXPECT_FALSE(f12Visible);
    // The streamed text is evaluated only when the check fails, so shown[0] is not read while the
    // list is empty.
    EXPECT_TRUE(dialogs.host->shown.empty()) << dialogs.host->shown[0];
    EXPECT_EQ(relay.server.Requests().size(), 1u);
    // Deferred deletes wait for the event loop. Sending them here destroys a form that is still
    // waiting for deletion before TearDown frees the data module.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(TusinTest, AFailedServerRequestDisablesF5AndF12)
{
    // The environment is set by hand instead of through RelayEnv, because no server may listen:
    // the port is a free one, so the connection fails. The expected message reads the port back
    // from the environment, as it can differ from run to run.
    hxtest::ScopedEnv host{"HX_RELAY_HOST", "127.0.0.1"};
    hxtest::ScopedEnv port{"HX_RELAY_PORT", std::to_string(hxtest::FreeLoopbackPort())};
    hxtest::ScopedEnv serial{"HX_RELAY_INSTALL_SERIAL", "S1"};
    ScopedDialogs dialogs;
    TfmDataTusin form;
    form.FSyoriType = 1;
    EXPECT_FALSE(form.GetServerInfo());
    EXPECT_FALSE(form.F5()->isEnabled());
    EXPECT_FALSE(form.F12()->isEnabled());
    EXPECT_EQ(dialogs.host->shown, std::vector<std::string>{"　\r\nサーバーに接続出来ません。\r\n接続先: 127.0.0.1:" + std::string(std::getenv("HX_RELAY_PORT")) +
                                                           "　ネットワークの接続と通信設定を確認して下さい。\r\n "});
}

// An answer that breaks off after its status line is a reading failure like
// any other: the slot information of an earlier request must not start a
// delete or a transfer. A refusal by status leaves the keys alone.
TEST_F(TusinTest, AnAnswerBrokenOffAfterItsStatusDisablesF5AndF12)
{
    // The second answer is a complete one cut off after 400 characters. message holds only the
    // start of the text, since the port that follows is not fixed.
    struct Case {
        const char* name;
        std::string answer;
        bool keysEnabled;
        const char* message;
    } cases[] = {
        {"000, then nothing", hxtest::RelayStatusAnswer("000"), false, "　\r\nサーバーに接続出来ません。\r\n接続先: localhost:"},
        {"000 and half the slots",
         hxtest::RelayServerInfoAnswer("000", "127.0.0.1", "pw", {}, false).substr(0, 400), false,
         "　\r\nサーバーに接続出来ません。\r\n接続先: localhost:"},
        {"refused by status", hxtest::RelayStatusAnswer("920"), true,
         "　\r\nサーバーに接続出来ません、通信IDを確認して下さい。\r\n "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RelayEnv relay;
        relay.server.SetAnswer(1720, c.answer);
        ScopedDialogs dialogs;
        TfmDataTusin form;
        form.FSyoriType = 1;
        form.FServerInfo.Slots[0].DataName = "山田商店";   // from an earlier request
        // Both buttons have to be enabled beforehand, or finding them disabled later would prove
        // nothing.
        ASSERT_TRUE(form.F5()->isEnabled() && form.F12()->isEnabled());
        EXPECT_FALSE(form.GetServerInfo());
        EXPECT_EQ(form.F5()->isEnabled(), c.keysEnabled);
        EXPECT_EQ(form.F12()->isEnabled(), c.keysEnabled);
        ASSERT_EQ(dialogs.host->shown.size(), 1u);
        // rfind with position 0 looks at the start of the string only, so a result of 0 means that
        // the text begins with c.message.
        EXPECT_EQ(dialogs.host->shown[0].rfind(c.message, 0), 0u) << dialogs.host->shown[0];
        // The slot from the earlier request is kept in every case. After a broken answer it is out
        // of date, which is why the disabled buttons matter.
        EXPECT_EQ(form.FServerInfo.Slots[0].DataName, "山田商店");
    }
}

// Every message of a relay request is an error with an OK button, the
// requests whose failures are caught by the form's own entry points included.
TEST_F(TusinTest, EveryRelayMessageIsAnErrorWithAnOkButton)
{
    MakeControlDb(1);
    const std::string stamp = "2026/12/16 03:12:00";
    struct Case {
        const char* name;
        // The request code the fake server gives the answer for. The same code picks out the
        // requests that are counted at the end.
        int scode;
        std::string answer;
        // Runs one entry point on a new form and checks its return value. The bool methods report
        // failure as false, RegisterCloudShare as 1.
        std::function<void(TfmDataTusin&)> run;
        const char* message;   // the start of the text
    };
    const std::vector<Case> cases = {
        {"slot information refused", 1720, hxtest::RelayStatusAnswer("999"),
         [](TfmDataTusin& f) { f.FSyoriType = 1; EXPECT_FALSE(f.GetServerInfo()); }, "　\r\nサーバーエラー(999)"},
        {"slot information broken off", 1720, hxtest::RelayStatusAnswer("000"),
         [](TfmDataTusin& f) { f.FSyoriType = 2; EXPECT_FALSE(f.GetServerInfo()); }, "　\r\nサーバーに接続出来ません。\r\n接続先: "},
        {"cloud areas refused", 1723, hxtest::RelayStatusAnswer("920"),
         [](TfmDataTusin& f) { f.FSyoriType = 21; EXPECT_FALSE(f.GetServerInfo()); },
         "　\r\nサーバーに接続出来ません、通信IDを確認して下さい。"},
        {"share flag refused", 1730, hxtest::RelayStatusAnswer("999"),
         [](TfmDataTusin& f) { EXPECT_FALSE(f.SetCloudShareFlag(3, 1)); }, "　\r\nサーバーエラー(999)"},
        {"check-out completion refused", 1833, hxtest::RelayStampedAnswer(stamp, "999"),
         [](TfmDataTusin& f) { EXPECT_FALSE(f.CompleteCloudUse()); }, "　\r\n完了処理サーバーエラー(999)"},
        {"area registration broken off", 1730, "",
         [](TfmDataTusin& f) { EXPECT_EQ(f.RegisterCloudShare(SystemDef.SysDir + "/0001"), 1); },
         "　\r\nサーバーに接続出来ません。\r\n接続先: localhost:"},
        {"area release broken off", 1730, "",
         [](TfmDataTusin& f) {
             // The release is reached the way a user does it: a slot in use, the filled grid, the
             // current row, then F4 and the password form.
             f.FSyoriType = 25;
             f.FServerInfo.Slots[1].DataName = "鈴木商店";
             f.FServerInfo.Slots[1].ShareState = "2";
             f.FServerInfo.Slots[1].DataPassword = "ab12";
             f.FillSlotGrid();
             f.PerfectGrid1()->setCurrentCell(1, 0);
             OnModal<TfmTusinSettiPas>([](TfmTusinSettiPas* p) {
                 p->CheckBox1()->setChecked(true);
                 p->txtConPasswd()->setText(QStringLiteral("ab12"));
                 p->btnOK()->Click();
             });
             f.F1Click(f.F4());
             // A release that failed must not mark the area as free, so the state stays "2".
             EXPECT_EQ(f.FServerInfo.Slots[1].ShareState, "2");
         },
         "　\r\nサーバーに接続出来ません。\r\n接続先: localhost:"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RelayEnv relay;
        relay.server.SetAnswer(c.scode, c.answer);
        ScopedDialogs dialogs;
        AccInf.CLOUD_LINE = 3;
        {
            TfmDataTusin form;
            c.run(form);
        }
        // Exactly one box: an entry point that catches the failure must neither swallow the
        // message nor show it again.
        ASSERT_EQ(dialogs.host->shown.size(), 1u);
        EXPECT_EQ(dialogs.host->shown[0].rfind(c.message, 0), 0u) << dialogs.host->shown[0];
        EXPECT_EQ(dialogs.host->kinds[0].first, platform::MsgType::Error);
        EXPECT_EQ(dialogs.host->kinds[0].second, static_cast<unsigned>(platform::mbOK));
        // One request with this code means that a failure is not retried. Requests with other
        // codes are left out of the count.
        EXPECT_EQ(tusintest::WithCode(relay.server.Requests(), c.scode).size(), 1u);
    }
}

// ---- small dialogs ----

TEST_F(TusinTest, PasswordFormStaysOpenOnAWrongPasswordAndCancels)
{
    ScopedDialogs dialogs;
    TfmTusinSettiPas form;
    // The form is a local object that is closed and then run by exec a second time, so closing
    // must not dispose of it.
    form.FKeepOnClose = true;
    // Label2 carries the password that the input is compared with.
    form.Label2()->setText(QStringLiteral("ab12"));
    bool openAfterWrong = false, openUnticked = false;
    OnModal<TfmTusinSettiPas>([&](TfmTusinSettiPas* p) {
        // The tick is checked before the password, so this first click gives the message about the
        // check box although the password is empty too.
        p->btnOK()->Click();   // not ticked
        openUnticked = p->isVisible();
        p->CheckBox1()->setChecked(true);
        p->txtConPasswd()->setText(QStringLiteral("ab13"));
        p->btnOK()->Click();
        openAfterWrong = p->isVisible();
        p->ESC()->Click();
    });
    EXPECT_EQ(form.exec(), platform::mrCancel);
    EXPECT_TRUE(openUnticked);
    EXPECT_TRUE(openAfterWrong);
    EXPECT_EQ(dialogs.host->shown,
              (std::vector<std::string>{"「削除処理を実行します」をチェックしてください。", "パスワードが違います。"}));

    // The tick from the first run is still set, so the right password is all that is missing.
    OnModal<TfmTusinSettiPas>([&](TfmTusinSettiPas* p) {
        p->txtConPasswd()->setText(QStringLiteral("ab12"));
        p->btnOK()->Click();
    });
    EXPECT_EQ(form.exec(), platform::mrOk);

    // Keys: letters and digits only; a blank is refused when leaving the edit.
    EXPECT_TRUE(PasswordKeyAccepted(Qt::Key_A, QStringLiteral("a"), Qt::NoModifier));
    // Ctrl+V arrives as the control character 0x16, which is neither a letter nor a digit. It is
    // let through because of the Ctrl key, so pasted text does not pass the filter for single
    // keys.
    EXPECT_TRUE(PasswordKeyAccepted(Qt::Key_V, QStringLiteral("\x16"), Qt::ControlModifier));
    EXPECT_FALSE(PasswordKeyAccepted(Qt::Key_Space, QStringLiteral(" "), Qt::NoModifier));
    EXPECT_FALSE(PasswordKeyAccepted(Qt::Key_Minus, QStringLiteral("-"), Qt::NoModifier));
    // setText goes round the key filter just as pasting does. The blank in "ab 1" is found only
    // when the edit is left.
    form.txtConPasswd()->setText(QStringLiteral("ab 1"));
    EXPECT_FALSE(form.txtConPasswdExit());
    EXPECT_EQ(dialogs.host->shown.back(), "パスワードはスペース（空白）なしの英数６桁以内で入力して下さい。");
}

TEST_F(TusinTest, ComparisonFormWithoutItsNoButtonAnswersTrue)
{
    tusin::HikakuLayout layout;
    layout.Text[1] = "中継サーバーのデータと下記相違点があるため受信出来ません。";
    layout.Visible[1] = true;
    layout.YesCaption = "ＯＫ";
    layout.ShowNo = false;
    TfmHikakuMess2 form;
    form.ApplyLayout(layout);
    // HikakuAnswer is a global. It is cleared first, so that a true afterwards can only come from
    // this run.
    HikakuAnswer = false;
    QString caption;
    bool noShown = true;
    OnModal<TfmHikakuMess2>([&](TfmHikakuMess2* f) {
        caption = f->Button1()->text();
        noShown = f->Button2()->isVisible();
        f->Button1()->click();
    });
    form.exec();
    EXPECT_TRUE(HikakuAnswer);
    EXPECT_EQ(caption, QStringLiteral("ＯＫ"));
    EXPECT_FALSE(noShown);
}

TEST_F(TusinTest, WaitFormStepsAndItsAnimation)
{
    TfmWaitMess wait;
    wait.show();
    EXPECT_TRUE(wait.Animation()->Active());
    EXPECT_EQ(wait.Timer1()->interval(), 100);
    // The animation is stopped by hand to show that a timer tick starts it again.
    wait.Animation()->SetActive(false);
    wait.TimerTick();
    EXPECT_TRUE(wait.Animation()->Active());
    // The box text is the caption, a full-width space and the state. A running step is ticked and
    // blue, a finished one turns gray.
    wait.SetStep(2, QStringLiteral("認証チェック"), StepState::Running);
    EXPECT_EQ(wait.Box(2)->text(), QStringLiteral("認証チェック　実行中"));
    EXPECT_TRUE(wait.Box(2)->isChecked());
    EXPECT_EQ(wait.Box(2)->palette().color(QPalette::WindowText), QColor(Qt::blue));
    wait.SetStep(2, QStringLiteral("認証チェック"), StepState::Done);
    EXPECT_EQ(wait.Box(2)->text(), QStringLiteral("認証チェック　終了"));
    EXPECT_EQ(wait.Box(2)->palette().color(QPalette::WindowText), QColor(Qt::gray));
    EXPECT_EQ(TfmWaitMess2().BoxCount(), 1);
}

// A widget that counts the Esc presses it gets.
class EscCounter : public QWidget {
public:
    int escapes = 0;

protected:
    void keyPressEvent(QKeyEvent* e) override
    {
        if (e->key() == Qt::Key_Escape) ++escapes;
    }
};

TEST_F(TusinTest, EscapeHookSwallowsEscWhileInstalled)
{
    EscCounter w;
    w.show();
    // The events go through QApplication::sendEvent, so application event filters get to see them;
    // calling keyPressEvent directly would pass them by.
    auto press = [&w] {
        QKeyEvent e(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(&w, &e);
        QKeyEvent other(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
        QApplication::sendEvent(&w, &other);
    };
    {
        // The block lasts as long as this object. Leaving the scope removes the hook, and the next
        // Esc reaches the widget again.
        TEscapeKeyBlock block;
        EXPECT_TRUE(EscapeKeyHookInstalled());
        press();
        EXPECT_EQ(w.escapes, 0);
    }
    EXPECT_FALSE(EscapeKeyHookInstalled());
    press();
    EXPECT_EQ(w.escapes, 1);
}

// ---- the cloud-share entry points ----

TEST(CloudShareEntryPoints, AnEmptyDataPathFailsWithoutAMessage)
{
    ScopedDialogs dialogs;
    auto boxes = std::make_shared<RecordingBoxes>();
    // The box host is global, so the previous one is kept and put back at the end of the test.
    auto previous = SetMessageBoxHost(boxes);
    TfmDataTusin tusin;
    const std::vector<std::pair<const char*, std::function<int()>>> calls = {
        {"send", [&] { return tusin.CloudShareSend("", "", true); }},
        {"receive", [&] { return tusin.CloudShareReceive("", true); }},
        {"receive work", [&] { return tusin.CloudShareReceiveWork("", false); }},
        {"register", [&] { return tusin.RegisterCloudShare(""); }},
        {"area setting", [&] { return tusin.CloudShareAreaSetting(""); }},
        {"area select", [&] { return tusin.CloudShareAreaSelect(""); }},
    };
    for (const auto& [name, call] : calls) {
        // 1 is the failure result of these entry points. No wait form may exist afterwards either.
        EXPECT_EQ(call(), 1) << name;
        EXPECT_EQ(tusin.WaitMess2(), nullptr) << name;
    }
    // Two separate routes for messages are checked: the platform dialogs here and the message box
    // host below.
    EXPECT_TRUE(dialogs.host->shown.empty()) << ::testing::PrintToString(dialogs.host->shown);
    EXPECT_TRUE(boxes->shown.empty());
    SetMessageBoxHost(previous);
    RegisterTusinForms();
    EXPECT_GE(FormClassRegistry().IndexOf("RvDataTusin"), 0);
    EXPECT_GE(FormClassRegistry().IndexOf("RvTusinSettei"), 0);
}

// ---- the communication settings without company data ----

class OpenerLog : public platform::IShellOpener {
public:
    std::vector<std::string> opened;
    int Open(const std::string& target) override
    {
        opened.push_back(target);
        return 0;
    }
};

TEST(TusinSettei, LoginPageOnlyWithAConnectionAndTheCashBookRefusal)
{
    ScopedDialogs dialogs;
    auto opener = std::make_shared<OpenerLog>();
    auto previousOpener = platform::SetShellOpener(opener);
    hxtest::ScopedEnv url("HX_WEB_LOGIN_URL", "https://analysis.example/login");
    TfrmTusinSettei form;
    bool connected = false;
    // The probe captures connected by reference, so setting the variable later changes its answer.
    // It has to be taken out again before the variable goes out of scope.
    auto previousProbe = platform::SetInternetProbe([&] { return connected; });
    form.xURLButtonClick();
    EXPECT_TRUE(opener->opened.empty());
    EXPECT_EQ(dialogs.host->shown, std::vector<std::string>{"インターネットに接続されていません。"});
    connected = true;
    form.xURLButtonClick();
    EXPECT_EQ(opener->opened, std::vector<std::string>{"https://analysis.example/login"});
    platform::SetInternetProbe(previousProbe);
    platform::SetShellOpener(previousOpener);

    // The cash-book settings refuse data with approved journal entries before showing.
    struct Approved : TfrmTusinSettei {
        // Replaces the look at the journals, so the refusal can be tested without company data.
        bool HasApprovedJournals() override { return true; }
    } cashBook;
    cashBook.SetParams({"SyoriType=2"});
    // The message about the missing connection is still in the list and has to go before the exact
    // comparison.
    dialogs.host->shown.clear();
    EXPECT_EQ(cashBook.Execute(true), -1);
    EXPECT_EQ(dialogs.host->shown, std::vector<std::string>{
                                       "現在ご利用中のデータは承認済み仕訳が含まれます。\r\n現金出納帳通信処理は行えません。"});
    // The title is already set when the form refuses, although the form is never shown.
    EXPECT_EQ(cashBook.windowTitle(), "現金出納帳通信設定");
    EXPECT_FALSE(cashBook.isVisible());
}

}  // namespace
