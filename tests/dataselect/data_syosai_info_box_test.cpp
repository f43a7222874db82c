// The data details dialog over data folders: what it shows for a state, the
// F7 rebuild of a demo company through the embedded engine and of a database
// the worker cannot read, and the row lock around a rebuild.
#include "dataselect/forms/data_syosai_info_box.h"
#include "db/common/appinfo.h"
#include "db/common/message_dialogs.h"
#include "tests/db/dm_fixture.h"
#include "tests/support/made_once.h"
#include "tests/support/window_gap.h"
#include "tests/ui/widget_test_util.h"
#include "tools/demo_data.h"
#include "platform/sjis.h"
#include "ui/halvex_edit.h"
#include "ui/key_controls.h"
#include "ui/xplbutton.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTest>
#include <QToolTip>
#include <QHelpEvent>

#include <filesystem>

using namespace dmtest;
using platform::fb::Query;
using platform::fb::TransactionScope;
namespace fs = std::filesystem;

namespace {

class AnsweringBoxes : public IMessageBoxHost {
public:
    std::vector<TMessage2InfoRec> asked;
    int answer = MsgButtonResult(mbkCancel);
    int ShowMessageBox2(TMessage2InfoRec& info) override
    {
        asked.push_back(info);
        return answer;
    }
    int ShowMessageBox(TMessageInfoRec&) override { return 1; }
};

class Syosai : public DataRoot {
protected:
    void SetUp() override
    {
        DataRoot::SetUp();
        SystemDef.GroupId = 10000;
        SystemDef.DataRootFolder = root_.Path();
        SystemDef.TempFolder = root_ / "temp";
        SystemDef.ExeFolder = root_.Path();
        fs::create_directories(SystemDef.TempFolder);
        AppInfo.AppTitle = "ハルベクス財務";
        previousBoxes_ = SetMessageBoxHost(boxes_);
        row_.REC = 3;
        row_.SHOUGOU = "山田商店";
    }
    void TearDown() override
    {
        if (box_) delete box_.data();
        ::ConnectMode = 0;
        AppInfo = TAppInfoRec{};
        SetMessageBoxHost(previousBoxes_);
        DataRoot::TearDown();
    }
    // A folder with a stand-in database and an information file.
    std::string Folder(const std::string& name, const std::string& ini)
    {
        const std::string folder = sysDir_ + "/" + name;
        fs::create_directories(folder);
        hxtest::WriteFileBytes(folder + "/hxacc.fdb", "not a database");
        hxtest::WriteFileBytes(folder + "/hxacc.ini", platform::Utf8ToSjis(ini));
        return folder;
    }
    TDataSyosaiInfoBox& Open(const std::string& folder)
    {
        box_ = new TDataSyosaiInfoBox;
        box_->ListRec = &row_;
        box_->DataPath = folder;
        box_->ListName = "山田";
        box_->ApplySettings(1);
        return *box_;
    }
    std::vector<std::string> Shown() const
    {
        std::vector<std::string> v;
        for (const auto& s : dialogs_->shown) v.push_back(s.text);
        return v;
    }
    static bool Contains(const std::vector<std::string>& v, const std::string& s)
    {
        return std::find(v.begin(), v.end(), s) != v.end();
    }
    std::vector<std::string> WorkFiles(const std::string& folder) const
    {
        std::vector<std::string> v;
        for (const std::string& dir : {folder, SystemDef.TempFolder})
            for (const auto& e : fs::directory_iterator(dir)) {
                const std::string ext = e.path().extension().string();
                if (ext == ".fd_" || ext == ".fb_") v.push_back(e.path().string());
            }
        return v;
    }
    int JournalCount(const std::string& folder)
    {
        if (!DM->fnAccDatConnected("", folder, 0)) return -1;
        int n = -1;
        {
            TransactionScope scope(DM->IBTransactionDAT);
            Query q(&DM->IBDatabaseDAT, &DM->IBTransactionDAT);
            q.SQL.Add("SELECT COUNT(*) FROM SIWAKE");
            q.ExecQuery();
            n = q.Fields(0).AsInteger();
            q.Close();
            scope.Commit();
        }
        DM->fnAccDatDisconnect("", 0, 0);
        return n;
    }

    std::shared_ptr<AnsweringBoxes> boxes_ = std::make_shared<AnsweringBoxes>();
    std::shared_ptr<IMessageBoxHost> previousBoxes_;
    TDataListRec row_;
    QPointer<TDataSyosaiInfoBox> box_;
};

}  // namespace

TEST_F(Syosai, ABrokenDataSetOffersOnlyTheRebuildWithTheSecondCaution)
{
    const std::string folder = Folder("0003", "[DATASTS]\r\nSTATUS=10\r\nOPCODE=100010001\r\n");
    TDataSyosaiInfoBox& box = Open(folder);
    EXPECT_EQ(box.lblStatus->text().toStdString(), "破損");
    EXPECT_TRUE(box.btnOK->isHidden());
    EXPECT_TRUE(box.cboxStatusClear->isHidden());
    EXPECT_EQ(box.FKeys[6]->CaptionA().Caption().toStdString(), "F7:再構築");
    EXPECT_EQ(box.txtDataPath->toPlainText().toStdString(), "[ハルベクス財務のデータ]/data/0003");

    box.FKeyClick(7);   // answered Cancel
    ASSERT_EQ(boxes_->asked.size(), 1u);
    EXPECT_EQ(boxes_->asked[0].Lines[0].Text, "データの再構築を行いますか？");
    EXPECT_EQ(boxes_->asked[0].Lines[2].Text, "注意２）破損データの場合はデータ再構築が適正に行われない場合があります。");
    EXPECT_FALSE(box.Rebuilt);
    EXPECT_TRUE(WorkFiles(folder).empty());
}

// The key's release travels from the focused control through its group box to
// the form: the rebuild is asked for once, wherever the focus is.
TEST_F(Syosai, F7OnTheKeyboardAsksOnceWhereverTheFocusIs)
{
    const std::string folder = Folder("0003", "[DATASTS]\r\nSTATUS=1\r\n[DATAINFO]\r\nVERSION1=12.0.0\r\n");
    TDataSyosaiInfoBox& box = Open(folder);
    box.show();
    ASSERT_EQ(box.FKeys[6]->CaptionA().Caption().toStdString(), "F7:再構築");
    EXPECT_TRUE(CutCaptions(box).isEmpty()) << CutCaptions(box).join(',').toStdString();
    std::size_t asked = 0;
    for (QWidget* w : std::initializer_list<QWidget*>{box.cboxDataUpdateLock, box.txtListName, box.btnCancel}) {
        SCOPED_TRACE(w->metaObject()->className());
        w->setFocus();
        QTest::keyClick(w, Qt::Key_F7);   // answered Cancel
        EXPECT_EQ(boxes_->asked.size(), ++asked);
    }
    EXPECT_FALSE(box.Rebuilt);
}

// With hints on, a control's tooltip is the short half of its hint and the
// hint box shows the long half when the control has the focus.
TEST_F(Syosai, TheTooltipIsTheShortHintAndTheHintBoxTheLongOne)
{
    SystemDef.ShowHint = 1;
    const std::string folder = Folder("0003", "[DATASTS]\r\nSTATUS=1\r\n[DATAINFO]\r\nVERSION1=12.0.0\r\n");
    TDataSyosaiInfoBox& box = Open(folder);
    SystemDef.ShowHint = 0;
    ShowActive(box);
    box.cboxDataUpdateLock->setFocus();
    EXPECT_EQ(box.HintArea->toPlainText().toStdString(),
              "この項目にチェックを入れると、「データ選択」画面から古いバージョンのデータ（更新が必要なデータ）の選択を不可にします。\n※選択不可データはグレー表示されます。");
    const QPoint at = box.cboxDataUpdateLock->rect().center();
    QHelpEvent help(QEvent::ToolTip, at, box.cboxDataUpdateLock->mapToGlobal(at));
    QApplication::sendEvent(box.cboxDataUpdateLock, &help);
    EXPECT_EQ(QToolTip::text().toStdString(), "データ更新の許可／禁止を設定します。");
    QToolTip::hideText();
}

TEST_F(Syosai, ALockedDataSetShowsDashesAndCannotBeChanged)
{
    const std::string folder = Folder("0003", "[DATASTS]\r\nSTATUS=3\r\nOPCODE=100010007\r\n[DATAINFO]\r\nSHOUGOU=山田商店\r\n");
    TDataSyosaiInfoBox& box = Open(folder);
    EXPECT_EQ(box.lblKana->text().toStdString(), "-");
    EXPECT_EQ(box.lblBumonKanri->text().toStdString(), "-");
    EXPECT_EQ(box.lblSitenKanri->text().toStdString(), "-");
    EXPECT_EQ(box.lblSiwakeKensu->text().toStdString(), "-件");
    EXPECT_FALSE(box.CanEdit);
    EXPECT_TRUE(box.txtListName->isReadOnly());
    EXPECT_FALSE(box.cboxDataUpdateLock->isEnabled());
    EXPECT_FALSE(box.cboxDataReadOnly->isEnabled());
    EXPECT_FALSE(box.lblDataUpdateLock->isEnabled());
    EXPECT_TRUE(box.cboxStatusClear->isHidden()) << "another operator's lock, and the operator is restricted";
}

TEST_F(Syosai, DuringACompositionF7IsBlankAndDoesNothing)
{
    const std::string folder = Folder("0003", "[DATASTS]\r\nSTATUS=1\r\n[DATAINFO]\r\nVERSION1=11.2.0\r\n");
    TDataSyosaiInfoBox& box = Open(folder);
    // Data of version 11: the journal lock cannot be set, the update lock can.
    EXPECT_FALSE(box.cboxDataReadOnly->isEnabled());
    EXPECT_TRUE(box.cboxDataUpdateLock->isEnabled());
    box.show();
    box.txtListName->setFocus();
    QInputMethodEvent composing(QStringLiteral("やまだ"), {});
    QApplication::sendEvent(box.txtListName, &composing);
    ASSERT_TRUE(box.txtListName->ImeOnFlg());
    EXPECT_EQ(box.FKeys[6]->CaptionA().Caption().toStdString(), "F7:");
    box.FKeyClick(7);
    EXPECT_TRUE(boxes_->asked.empty());
    QInputMethodEvent done;
    done.setCommitString(QStringLiteral("山田"));
    QApplication::sendEvent(box.txtListName, &done);
    EXPECT_EQ(box.FKeys[6]->CaptionA().Caption().toStdString(), "F7:再構築");
}

TEST_F(Syosai, AnEmptyNameOffersTheCompanyNameAndOkHandsTheChoicesBack)
{
    const std::string folder =
        Folder("0003", "[DATASTS]\r\nSTATUS=2\r\nOPCODE=100010001\r\n[DATAINFO]\r\nSHOUGOU=山田商店\r\n");
    TDataSyosaiInfoBox& box = Open(folder);
    // In use by this operator, stand-alone: the recovery is offered instead of editing.
    EXPECT_FALSE(box.cboxStatusClear->isHidden());
    EXPECT_EQ(box.cboxStatusClear->text().toStdString(), "データの状態を回復する");
    EXPECT_FALSE(box.CanEdit);
    box.cboxStatusClear->setChecked(true);
    box.txtListName->SetText(QStringLiteral("　"));
    boxes_->answer = MsgButtonResult(mbkOK);
    box.btnOKClick();
    ASSERT_EQ(boxes_->asked.size(), 1u);
    EXPECT_EQ(boxes_->asked[0].Lines[0].Text, "データリスト名が入力されていません。会社名を設定しますか？");
    EXPECT_EQ(box.txtListName->text().toStdString(), "山田商店");
    EXPECT_NE(box.result(), 1);
    box.btnOKClick();
    EXPECT_EQ(box.result(), 1);
    EXPECT_EQ(box.ListName, "山田商店");
    EXPECT_TRUE(box.StatusClear);
    EXPECT_EQ(box.UpdateLock, 0);
}

TEST_F(Syosai, TheRebuildOfADemoCompanyKeepsItsJournal)
{
    schematool::DemoOptions options;
    options.appDataDir = root_ / "appdata";
    options.entriesPerCompany = 40;
    const schematool::DemoRoot demo = hxtest::CreateDemoRoot(options);
    const std::string folder = demo.companies.at(0).folder;
    const int journal = JournalCount(folder);
    ASSERT_GT(journal, 0);
    row_.SHOUGOU = demo.companies[0].name;
    TDataSyosaiInfoBox& box = Open(folder);
    ASSERT_EQ(box.FKeys[6]->CaptionA().Caption().toStdString(), "F7:再構築");
    boxes_->answer = MsgButtonResult(mbkOK);
    box.FKeyClick(7);
    EXPECT_TRUE(box.Rebuilt);
    EXPECT_TRUE(Contains(Shown(), "データの再構築は適正に行われました。")) << ::testing::PrintToString(Shown());
    EXPECT_EQ(boxes_->asked.at(0).Lines[2].Text, "") << "no second caution for sound data";
    EXPECT_EQ(JournalCount(folder), journal);
    EXPECT_TRUE(WorkFiles(folder).empty());
}

// The rebuild's copy of the database, the put-back of a work folder's copy,
// the data set's state written after the worker and the removals of the work
// files wait for the disk (on a server, for the server): each runs off the
// window thread under the wait form, stand-alone and in the work folder. The
// copies and removals are slowed as a slow disk would make them, and so are
// the flushes of the data set's files.
TEST_F(Syosai, TheWindowThreadRunsThroughTheRebuildsFileSteps)
{
    schematool::DemoOptions options;
    options.appDataDir = root_ / "appdata";
    options.entriesPerCompany = 10;
    const schematool::DemoRoot demo = hxtest::CreateDemoRoot(options);
    const std::string folder = demo.companies.at(0).folder;
    row_.SHOUGOU = demo.companies[0].name;
    const hxtest::ScopedWindowHost host;
    for (int serverMode : {0, 1}) {
        SCOPED_TRACE(serverMode == 1 ? "in the work folder" : "stand-alone");
        if (box_) delete box_.data();
        TDataSyosaiInfoBox& box = Open(folder);
        box.ServerMode = serverMode;
        boxes_->answer = MsgButtonResult(mbkOK);
        dialogs_->shown.clear();
        hxtest::ScopedSlowFileOperations files({"copy ", "remove "}, 250);
        hxtest::ScopedSlowSyncs flushes({folder + "/"}, 250);
        hxtest::WindowGap gap;
        gap.Watch([&] { box.FKeyClick(7); });
        ASSERT_TRUE(box.Rebuilt) << ::testing::PrintToString(Shown());
        // The copy in and the two removals; in the work folder the copy back too.
        EXPECT_GE(files.Stretches().size(), serverMode == 1 ? 4u : 3u);
        EXPECT_EQ(files.OnWindowThread(), 0) << "of " << files.Stretches().size() << " copies and removals";
        EXPECT_LT(files.LongestGap(gap), 200) << gap.fired.size() << " firings";
        EXPECT_GE(flushes.Stretches().size(), 1u);
        EXPECT_EQ(flushes.OnWindowThread(), 0) << "of " << flushes.Stretches().size() << " flushes";
        EXPECT_LT(flushes.LongestGap(gap), 200) << gap.fired.size() << " firings";
        EXPECT_TRUE(gap.waitFormShown);
        EXPECT_TRUE(WorkFiles(folder).empty()) << ::testing::PrintToString(WorkFiles(folder));
    }
}

TEST_F(Syosai, AFailedRebuildLeavesTheDatabaseAsItWas)
{
    const std::string folder = Folder("0003", "[DATASTS]\r\nSTATUS=1\r\n");
    const std::string before = hxtest::ReadFileBytes(folder + "/hxacc.fdb");
    TDataSyosaiInfoBox& box = Open(folder);
    boxes_->answer = MsgButtonResult(mbkOK);
    box.FKeyClick(7);
    EXPECT_FALSE(box.Rebuilt);
    EXPECT_FALSE(Contains(Shown(), "データの再構築は適正に行われました。"));
    EXPECT_EQ(hxtest::ReadFileBytes(folder + "/hxacc.fdb"), before);
    EXPECT_TRUE(WorkFiles(folder).empty()) << ::testing::PrintToString(WorkFiles(folder));
}

// On a server the dialog asks the server's file routines whether the
// database is there and then reads the data set's summary (a connection and
// a count of the journal) as it opens and again after a rebuild: one step
// off the window thread, which keeps firing its timer meanwhile. The request
// is slowed as a busy server would make it.
TEST_F(Syosai, OnAServerTheSummaryIsReadOffTheWindowThread)
{
    MakeControlDb();
    ASSERT_TRUE(DM->fnAccDefConnected("", 1));
    const std::string folder = Folder("0003", "[DATASTS]\r\nSTATUS=0\r\n");
    ::ConnectMode = 1;
    hxtest::ScopedSlowFileOperations requests({"server FEXIST " + folder}, 250);
    hxtest::WindowGap gap;
    gap.Watch([&] { Open(folder); });
    ASSERT_EQ(requests.Stretches().size(), 1u);
    EXPECT_EQ(requests.OnWindowThread(), 0);
    EXPECT_LT(requests.LongestGap(gap), 200) << gap.fired.size() << " firings";
}

TEST_F(Syosai, TheRebuildLockTakesOnlyTheRowOfItsOwnPlace)
{
    MakeControlDb();
    ASSERT_TRUE(DM->fnAccDefConnected("", 1));
    auto exec = [](const std::string& sql) {
        TransactionScope scope(DM->IBTransactionDEF);
        Query q(&DM->IBDatabaseDEF, &DM->IBTransactionDEF);
        q.SQL.Add(sql);
        q.ExecQuery();
        q.Close();
        scope.Commit();
    };
    auto lockOf = [](const std::string& table) {
        TransactionScope scope(DM->IBTransactionDEF);
        Query q(&DM->IBDatabaseDEF, &DM->IBTransactionDEF);
        q.SQL.Add("SELECT DATALOCK FROM " + table + " WHERE REC=3");
        q.ExecQuery();
        const int v = q.Eof() ? -1 : q.Fields(0).AsInteger();
        q.Close();
        scope.Commit();
        return v;
    };
    exec("UPDATE OR INSERT INTO DATAPLACEMAN (REC, NAME, PATH) VALUES (1, '第二', '/srv/b') MATCHING (REC)");
    exec("INSERT INTO DATALIST (REC, GROUPID, PASNAME, SHOUGOU, DATALOCK) VALUES (3, 10000, '/srv/a/0003', '甲', 7)");
    exec("INSERT INTO DATALIST_EX (DATAPLACEREC, REC, GROUPID, PASNAME, SHOUGOU, DATALOCK) "
         "VALUES (1, 3, 10000, '/srv/b/0003', '乙', 0)");
    ::ConnectMode = 1;
    TDataSyosaiInfoBox box;
    row_.DATALOCK = 0;
    box.ListRec = &row_;
    box.DataPath = "/srv/b/0003";
    box.DataPlace = 1;

    // The place's own row is locked; the standard list's row 3 (another
    // operator's data set and lock) is left alone both ways.
    box.SetDataLock(1);
    EXPECT_TRUE(box.LockTaken());
    EXPECT_EQ(lockOf("DATALIST_EX"), 10001);
    EXPECT_EQ(lockOf("DATALIST"), 7);
    box.SetDataLock(0);
    EXPECT_EQ(lockOf("DATALIST_EX"), 0);
    EXPECT_EQ(lockOf("DATALIST"), 7);

    // A lock held before (the operator's own or another's) is neither taken nor cleared.
    for (int held : {10001, 8}) {
        exec("UPDATE DATALIST_EX SET DATALOCK=" + std::to_string(held) + " WHERE REC=3");
        box.SetDataLock(1);
        EXPECT_FALSE(box.LockTaken()) << held;
        box.SetDataLock(0);
        EXPECT_EQ(lockOf("DATALIST_EX"), held);
    }

    // Stand-alone: no lock at all.
    exec("UPDATE DATALIST_EX SET DATALOCK=0 WHERE REC=3");
    ::ConnectMode = 0;
    box.SetDataLock(1);
    EXPECT_FALSE(box.LockTaken());
    EXPECT_EQ(lockOf("DATALIST_EX"), 0);
}
