// The shared-data dialog over a control database and share roots made of
// temporary folders; an area "holds data" when it has the company database
// file (a stand-in) and its information file.
#include "dataselect/forms/data_list_kensaku_box.h"
#include "dataselect/forms/data_syosai_info_box.h"
#include "dataselect/forms/server_sentaku_box.h"
#include "dataselect/server_area_copy.h"
#include "db/data_infomation.h"
#include "platform/inifile.h"
#include "platform/share_roots.h"
#include "print/print_dialogs.h"
#include "tests/db/dm_fixture.h"
#include "tests/support/window_gap.h"
#include "tests/ui/widget_test_util.h"
#include "ui/key_controls.h"
#include "ui/xplbutton.h"

#include <QApplication>
#include <QComboBox>
#include <QToolButton>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <filesystem>
#include <mutex>
#include <set>

using namespace dmtest;
using platform::fb::Query;
using platform::fb::TransactionScope;
namespace fs = std::filesystem;

namespace {

using Boxes = RecordingMessageBoxes;

struct AreaSpec {
    std::string name;            // list name; "" writes no data set
    int status = 1;
    int totalSiwake = 100;
    std::string shougou = "山田商店株式会社";
    std::string code = "A01";
};

class ServerBox : public DataRoot {
protected:
    void SetUp() override
    {
        DataRoot::SetUp();
        SystemDef.GroupId = 10000;
        SystemDef.OpCode = 100010001;
        SystemDef.SysDbVerMajor = 12;
        SetDataListAutoUpdate(0);
        AccShareDir = "rideraridir";
        previousBoxes_ = SetMessageBoxHost(boxes_);
        MakeControlDb();
        ASSERT_TRUE(DM->fnAccDefConnected("", 1));
    }
    void TearDown() override
    {
        for (auto& f : forms_)
            if (f) delete f.data();
        TServerSentakuBox::RunSyosaiDialog = [](TDataSyosaiInfoBox& d) { return d.exec(); };
        TServerSentakuBox::RunPrintDialog = [](TDataSentakuPrintDlg& d) { return d.exec(); };
        SetMessageBoxHost(previousBoxes_);
        DataRoot::TearDown();
    }
    // A share root with the shared folder; its key.
    std::string Root(const std::string& name, bool withSharedFolder = true)
    {
        const std::string folder = root_.Path() + "/" + name;
        fs::create_directories(withSharedFolder ? folder + "/rideraridir" : folder);
        std::string key;
        EXPECT_TRUE(platform::AddShareRoot(folder, key));
        return key;
    }
    std::string Share(const std::string& root) const { return root_.Path() + "/" + root + "/rideraridir"; }
    void Area(const std::string& folder, const AreaSpec& a)
    {
        fs::create_directories(folder);
        if (a.name.empty()) return;
        hxtest::WriteFileBytes(folder + "/hxacc.fdb", "x" + a.code);
        platform::IniFile ini(folder + "/hxacc.ini");
        ini.WriteInteger("DATASTS", "STATUS", a.status);
        ini.WriteInteger("DATASTS", "SHARE_STATUS", 1);
        ini.WriteString("DATAINFO", "DATALISTNAME", a.name);
        ini.WriteString("DATAINFO", "CODE", a.code);
        ini.WriteString("DATAINFO", "SHOUGOU", a.shougou);
        ini.WriteString("DATAINFO", "KISHU", "2021/04/01");
        ini.WriteString("DATAINFO", "KIMATU", "2022/03/31");
        ini.WriteInteger("DATAINFO", "NENDO", 3);
        ini.WriteInteger("DATAINFO", "TOTALSIWAKE", a.totalSiwake);
        ini.WriteString("DATAINFO", "VERSION1", "12.0.0");
        ini.WriteString("DATAINFO", "VERSION2", "12.0");
    }
    TDataInfomationRec Info(const std::string& folder)
    {
        TDataInfomation info;
        TDataInfomationRec rec;
        info.ReadDataIni(folder, rec);
        return rec;
    }
    std::vector<std::string> Column(const std::string& sql)
    {
        TransactionScope scope(DM->IBTransactionDEF);
        Query q(&DM->IBDatabaseDEF, &DM->IBTransactionDEF);
        q.SQL.Add(sql);
        std::vector<std::string> out;
        for (q.ExecQuery(); !q.Eof(); q.Next()) out.push_back(q.Fields(0).AsString());
        q.Close();
        scope.Commit();
        return out;
    }
    TServerSentakuBox* Open(const std::string& drive)
    {
        auto* box = new TServerSentakuBox;
        forms_.emplace_back(box);
        box->DriveLetter = drive;
        box->ApplySettings(1);
        return box;
    }
    static std::vector<std::string> Folders(TServerSentakuBox& box)
    {
        std::vector<std::string> v;
        for (int r = 0; r < box.GridRowCount(); ++r)
            v.push_back(fs::path(box.Cell(r, server_col::Folder)).filename().string() + ":" + box.Cell(r, server_col::Name));
        return v;
    }
    // Marks the row of folder as the copy source and pastes onto the row of dest.
    void CopyAndPaste(TServerSentakuBox& box, const std::string& source, const std::string& dest)
    {
        ASSERT_TRUE(box.SelectGridRow(box.FindFolderRow(source)));
        box.F2Click();
        ASSERT_TRUE(box.CopyMode) << ::testing::PrintToString(Warnings());
        ASSERT_TRUE(box.SelectGridRow(box.FindFolderRow(dest)));
        box.F2Click();
    }
    std::vector<std::string> Warnings() const
    {
        std::vector<std::string> v;
        for (const Shown& s : dialogs_->shown) v.push_back(s.text);
        return v;
    }

    std::shared_ptr<Boxes> boxes_ = std::make_shared<Boxes>();
    std::shared_ptr<IMessageBoxHost> previousBoxes_;
    std::vector<QPointer<TServerSentakuBox>> forms_;
};

TEST_F(ServerBox, WithoutASharedFolderTheDriveBoxSaysSoAndNothingCanBeDone)
{
    Root("empty", false);   // a root without the shared folder does not qualify
    TServerSentakuBox* box = Open("Z");
    ASSERT_EQ(box->cmbDrive->count(), 1);
    EXPECT_EQ(box->cmbDrive->itemText(0).toStdString(), "[rideraridir]が見つかりません");
    EXPECT_EQ(box->DriveLetter, "");
    EXPECT_EQ(box->DriveFolder, "");
    EXPECT_EQ(box->GridRowCount(), 0);
    EXPECT_EQ(box->KeyCaption(skF4), "F4:");
    EXPECT_NE(box->PerfectGrid1->toolTip().toStdString().find("共有割当"), std::string::npos);
    box->F4Click();   // bare: nothing happens
    EXPECT_TRUE(input_->seen.empty());

    // A drive given by the caller that no longer qualifies gives way to the first that does.
    const std::string a = Root("srvA"), b = Root("srvB");
    TServerSentakuBox* again = Open("Z");
    EXPECT_EQ(again->DriveLetter, a);
    EXPECT_EQ(again->DriveFolder, Share("srvA"));
    EXPECT_EQ(again->cmbDrive->count(), 2);
    TServerSentakuBox* second = Open(b);
    EXPECT_EQ(second->DriveFolder, Share("srvB"));
    EXPECT_EQ(second->cmbDrive->currentIndex(), 1);
    EXPECT_EQ(second->KeyCaption(skF4), "F4:領域追加");
}

TEST_F(ServerBox, TheTableIsReadUnlessAutoUpdateIsOnOrTheTableIsEmpty)
{
    const std::string key = Root("srv");
    const std::string share = Share("srv");
    Area(share + "/sv0001", {"山田商店"});
    Area(share + "/sv0002", {});
    TServerSentakuBox* first = Open(key);   // empty table: the folders are scanned
    EXPECT_EQ(Folders(*first), (std::vector<std::string>{"sv0001:山田商店", "sv0002:空き領域"}));
    EXPECT_EQ(Column("SELECT COUNT(*) FROM SERVERDATALIST"), (std::vector<std::string>{"2"}));

    Area(share + "/sv0003", {"佐藤医院"});
    TServerSentakuBox* table = Open(key);   // rows in the table: read only
    EXPECT_EQ(Folders(*table), (std::vector<std::string>{"sv0001:山田商店", "sv0002:空き領域"}));

    SetDataListAutoUpdate(1);
    TServerSentakuBox* scanned = Open(key);
    EXPECT_TRUE(scanned->cboxDataListUpdate->isChecked());
    EXPECT_EQ(Folders(*scanned), (std::vector<std::string>{"sv0001:山田商店", "sv0002:空き領域", "sv0003:佐藤医院"}));
    scanned->cboxDataListUpdate->setChecked(false);
    scanned->cboxDataListUpdateClick();
    EXPECT_EQ(DataListAutoUpdate(), 0);
}

TEST_F(ServerBox, PastingChecksTheDestinationAndAlwaysFreesBothAreas)
{
    const std::string key = Root("srv");
    const std::string s = Share("srv");
    Area(s + "/sv0001", {"山田商店", 1, 100});
    Area(s + "/sv0002", {"壊れた", 10, 50, "別会社", "B01"});
    Area(s + "/sv0003", {});
    Area(s + "/sv0004", {"佐藤医院", 1, 500, "山田商店株式会社", "C01"});
    TServerSentakuBox* box = Open(key);
    ASSERT_EQ(box->GridRowCount(), 4);

    // Onto itself: only the copy mode ends.
    CopyAndPaste(*box, s + "/sv0001", s + "/sv0001");
    EXPECT_FALSE(box->CopyMode);
    EXPECT_EQ(Info(s + "/sv0001").Status, 1);
    EXPECT_TRUE(boxes_->box1.empty() && boxes_->box2.empty());

    // A broken destination: one confirmation, no verification.
    CopyAndPaste(*box, s + "/sv0001", s + "/sv0002");
    ASSERT_EQ(boxes_->box2.size(), 1u);
    EXPECT_EQ(boxes_->box2[0].Lines[0].Text, "このデータは破損データのため、データ間の照合チェックは行わずにコピーを行います。");
    EXPECT_TRUE(boxes_->box1.empty());
    TDataInfomationRec pasted = Info(s + "/sv0002");
    EXPECT_EQ(pasted.DataListName, "山田商店～コピー");
    EXPECT_EQ(pasted.Code, "A01");
    EXPECT_EQ(pasted.Status, 1);
    EXPECT_EQ(hxtest::ReadFileBytes(s + "/sv0002/hxacc.fdb"), "xA01");
    EXPECT_EQ(Info(s + "/sv0001").Status, 1);
    EXPECT_EQ(box->Cell(box->CurrentRow(), server_col::Folder), s + "/sv0002");
    EXPECT_EQ(box->Cell(box->CurrentRow(), server_col::Name), "山田商店～コピー");

    // No company database at the destination: no questions.
    boxes_->box2.clear();
    CopyAndPaste(*box, s + "/sv0001", s + "/sv0003");
    EXPECT_TRUE(boxes_->box1.empty() && boxes_->box2.empty());
    EXPECT_EQ(Info(s + "/sv0003").DataListName, "山田商店～コピー");

    // More journal entries at the destination: the counts and the consent.
    boxes_->answer1 = 2;   // not agreed
    CopyAndPaste(*box, s + "/sv0001", s + "/sv0004");
    ASSERT_EQ(boxes_->box1.size(), 1u);
    const TMessageInfoRec& m = boxes_->box1[0];
    EXPECT_EQ(m.Kind, 2);
    EXPECT_EQ(m.AgreeCaption, "データ貼り付け処理の続行に同意します。");
    EXPECT_EQ(m.Lines, (std::vector<std::string>{"仕訳件数(修正・削除仕訳含む)が減っています。", "　【貼り付け元】：100 件",
                                                 "　【貼り付け先】：500 件", ""}));
    EXPECT_EQ(Info(s + "/sv0004").DataListName, "佐藤医院");
    EXPECT_EQ(Info(s + "/sv0004").Status, 1);
    EXPECT_EQ(Info(s + "/sv0001").Status, 1);
    boxes_->answer1 = 1;
    CopyAndPaste(*box, s + "/sv0001", s + "/sv0004");
    EXPECT_EQ(Info(s + "/sv0004").DataListName, "山田商店～コピー");
    EXPECT_EQ(Column("SELECT ENTTEXT FROM SERVERDATALIST WHERE PASNAME='" + s + "/sv0004'"),
              (std::vector<std::string>{"山田商店～コピー"}));
}

TEST_F(ServerBox, APasteIntoItsOwnSubFolderStopsAndFreesBothAreas)
{
    const std::string key = Root("srv");
    const std::string s = Share("srv");
    Area(s + "/sv0001", {"山田商店"});
    Area(s + "/sv0001/inner", {"中", 1, 100, "山田商店株式会社"});
    // The inner folder listed as an area of its own (as an older list may hold it).
    TDataSentakuListCtl ctl;
    ctl.ServerList = 1;
    for (const auto& [folder, name] : {std::pair{s + "/sv0001", "山田商店"}, std::pair{s + "/sv0001/inner", "中"}}) {
        TDataListRec row;
        row.NETDRIVE = 1;
        row.PASNAME = folder;
        row.ENTTEXT = name;
        row.KISHU = row.KIMATU = 1;
        ASSERT_TRUE(ctl.UpdateServerDataListRecord(row, 1, true));
    }
    TServerSentakuBox* box = Open(key);
    ASSERT_EQ(box->GridRowCount(), 2);
    CopyAndPaste(*box, s + "/sv0001", s + "/sv0001/inner");
    EXPECT_EQ(Warnings(), (std::vector<std::string>{"貼付先にコピー元のパスが含まれています。処理を中断します。"}));
    EXPECT_EQ(Info(s + "/sv0001").Status, 1);
    EXPECT_EQ(Info(s + "/sv0001/inner").Status, 1);
    EXPECT_EQ(Info(s + "/sv0001/inner").DataListName, "中");
}

// A copy that fails part-way is reported and leaves the destination's files,
// list row and information as they were.
TEST_F(ServerBox, AFailedCopyLeavesTheDestinationAsItWas)
{
    const std::string key = Root("srv");
    const std::string s = Share("srv");
    Area(s + "/sv0001", {"山田商店"});
    Area(s + "/sv0001/01", {"支店", 1, 10, "山田商店株式会社", "A01-1"});
    Area(s + "/sv0002", {"佐藤医院", 1, 100, "山田商店株式会社", "C01"});
    TServerSentakuBox* box = Open(key);
    box->CopyAreaProc = [](TDataInfomation& info, const std::string& from, const std::string& to, bool childOnly) {
        // The child's database cannot be copied.
        const auto plain = info.CopyFileProc;
        info.CopyFileProc = [plain](const std::string& a, const std::string& b) {
            return a.find("/01/") == std::string::npos && plain(a, b);
        };
        const bool copied = CopyDataArea(info, from, to, childOnly);
        info.CopyFileProc = plain;
        return copied;
    };
    const auto before = Column("SELECT ENTTEXT||':'||DATACODE FROM SERVERDATALIST ORDER BY PASNAME");
    CopyAndPaste(*box, s + "/sv0001", s + "/sv0002");
    ASSERT_EQ(Warnings().size(), 1u);
    EXPECT_EQ(Warnings()[0].rfind("データのコピーに失敗しました。", 0), 0u);
    EXPECT_EQ(hxtest::ReadFileBytes(s + "/sv0002/hxacc.fdb"), "xC01");
    EXPECT_EQ(Info(s + "/sv0002").DataListName, "佐藤医院");
    EXPECT_EQ(Info(s + "/sv0002").Status, 1);
    EXPECT_EQ(Info(s + "/sv0001").Status, 1);
    EXPECT_EQ(Column("SELECT ENTTEXT||':'||DATACODE FROM SERVERDATALIST ORDER BY PASNAME"), before);
    EXPECT_EQ(box->Cell(box->FindFolderRow(s + "/sv0002"), server_col::Name), "佐藤医院");
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(s)) left.push_back(e.path().filename().string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"sv0001", "sv0002"}));   // no work folder left behind

    // With the copy working, the child comes along.
    box->CopyAreaProc = [](TDataInfomation& info, const std::string& from, const std::string& to, bool childOnly) {
        return CopyDataArea(info, from, to, childOnly);
    };
    dialogs_->shown.clear();
    CopyAndPaste(*box, s + "/sv0001", s + "/sv0002");
    EXPECT_TRUE(Warnings().empty()) << ::testing::PrintToString(Warnings());
    EXPECT_EQ(hxtest::ReadFileBytes(s + "/sv0002/hxacc.fdb"), "xA01");
    EXPECT_EQ(hxtest::ReadFileBytes(s + "/sv0002/01/hxacc.fdb"), "xA01-1");
}

// A paste copies the data area and writes both areas' states and the copy's
// settings, each write flushed; a delete removes the area; a new area's
// folder is made on the share. On a share these wait for its disk: the
// copies, the removal, the flushes of the source's state and the making of
// the folder are slowed as a busy share would make them. No flush on the
// share, no copy, no removal and no folder made runs on the window thread,
// which keeps firing its timer; the result is as it was.
TEST_F(ServerBox, PasteDeleteAndAddWaitForTheShareOffTheWindowThread)
{
    const std::string key = Root("srv");
    const std::string s = Share("srv");
    Area(s + "/sv0001", {"山田商店"});
    Area(s + "/sv0002", {});
    TServerSentakuBox* box = Open(key);
    ASSERT_EQ(box->GridRowCount(), 2);
    struct Step {
        const char* name;
        std::function<void()> run;
        std::vector<std::string> slowed;   // markers of the slowed copies, removals and flushes
        std::size_t slowedAtLeast;
    };
    const std::vector<Step> steps = {
        {"paste", [&] { CopyAndPaste(*box, s + "/sv0001", s + "/sv0002"); },
         {"copy " + s + "/sv0001/" + AccDataFile, "/sv0001/hxacc.ini"}, 3},
        {"delete",
         [&] {
             ASSERT_TRUE(box->SelectGridRow(box->FindFolderRow(s + "/sv0002")));
             box->DeleteData(true);
         },
         {"remove " + s + "/sv0002"}, 1},
        {"add",
         [&] {
             input_->script = {[](TInputDlgBox& d) { return TypeAndOk(d, U"sv0003"); }};
             box->AddArea();
         },
         {"make " + s + "/sv0003"}, 1},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        hxtest::SlowMatches slow(step.slowed, 80);
        std::atomic<int> flushesOnWindow{0};
        const platform::SyncObserver previousSyncs = platform::SetSyncObserver([&](const std::string& path) {
            if (path.rfind(s, 0) == 0 && QThread::currentThread() == QCoreApplication::instance()->thread())
                ++flushesOnWindow;
            slow.See(path);
        });
        const FileOperationObserver previousFiles = SetFileOperationObserver([&](const std::string& what) { slow.See(what); });
        hxtest::WindowGap gap;
        gap.Watch(step.run);
        SetFileOperationObserver(previousFiles);
        platform::SetSyncObserver(previousSyncs);
        EXPECT_GE(slow.Stretches().size(), step.slowedAtLeast);
        EXPECT_EQ(slow.OnWindowThread(), 0);
        EXPECT_EQ(flushesOnWindow.load(), 0) << "flushes on the share";
        EXPECT_LT(slow.LongestGap(gap), 60) << gap.fired.size() << " firings";
        EXPECT_TRUE(Warnings().empty()) << ::testing::PrintToString(Warnings());
    }
    EXPECT_FALSE(fs::exists(s + "/sv0002"));
    EXPECT_EQ(Info(s + "/sv0001").Status, 1);
    EXPECT_EQ(Folders(*box), (std::vector<std::string>{"sv0001:山田商店", "sv0003:新しい領域"}));
    EXPECT_EQ(Column("SELECT ENTTEXT FROM SERVERDATALIST WHERE PASNAME='" + s + "/sv0003'"),
              std::vector<std::string>{"新しい領域"});
}

// The list update reads every area's state from the share; an area whose
// settings file is missing has it made from its database (the summary read
// and written, each write flushed, slowed here as a busy share would make
// it). None of it runs on the window thread, and one worker reads the whole
// list rather than one per row.
TEST_F(ServerBox, TheListUpdateReadsTheAreasOffTheWindowThreadInOneGo)
{
    const std::string key = Root("srv");
    const std::string s = Share("srv");
    for (const char* area : {"sv0001", "sv0002"}) {
        fs::create_directories(s + "/" + area);
        hxtest::CreateCompanyDb(s + "/" + area + "/hxacc.fdb");
    }
    Area(s + "/sv0003", {"佐藤医院"});
    hxtest::SlowMatches slow({"/hxacc.ini"}, 100);
    std::atomic<int> workers{0};
    std::set<int> writers;            // the workers that wrote the settings files
    std::set<std::string> slowed;     // each file's first flush is slowed
    std::mutex mutex;
    const platform::SyncObserver previous = platform::SetSyncObserver([&](const std::string& path) {
        if (path.rfind(s, 0) != 0) return;
        thread_local int worker = 0;   // each thread's own, also where a thread id is used again
        if (worker == 0) worker = ++workers;
        bool first = false;
        {
            std::lock_guard<std::mutex> lock(mutex);
            writers.insert(worker);
            first = slowed.insert(path).second;
        }
        if (first) slow.See(path);
    });
    hxtest::WindowGap gap;
    TServerSentakuBox* box = gap.Watch([&] { return Open(key); });   // an empty table: the folders are read
    platform::SetSyncObserver(previous);
    EXPECT_EQ(slow.Stretches().size(), 2u);
    EXPECT_EQ(slow.OnWindowThread(), 0);
    EXPECT_EQ(writers.size(), 1u) << "workers for the list";
    EXPECT_LT(slow.LongestGap(gap), 80) << gap.fired.size() << " firings";
    for (const char* area : {"sv0001", "sv0002"}) EXPECT_EQ(Info(s + "/" + area).Status, 1) << area;
    const std::vector<std::string> rows = Folders(*box);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[2], "sv0003:佐藤医院");
}

// Off the grid (the search button, the drive box) F2 to F7 are bare and do
// nothing, F4 aside, which adds an area wherever the focus is; back on the
// grid the keys act again, also when their buttons are clicked.
TEST_F(ServerBox, OffTheGridTheKeysAreBareAndOnItTheyActAgain)
{
    const std::string key = Root("srv");
    const std::string s = Share("srv");
    Area(s + "/sv0001", {"山田商店"});
    Area(s + "/sv0002", {"佐藤医院", 1, 100, "山田商店株式会社", "C01"});
    TServerSentakuBox* box = Open(key);
    ShowActive(*box);
    box->PerfectGrid1->setFocus();
    ASSERT_TRUE(box->SelectGridRow(0));
    ASSERT_EQ(box->KeyCaption(skF2), "F2:コピー");
    ASSERT_EQ(box->KeyCaption(skF5), "F5:ﾃﾞｰﾀ削除");
    boxes_->answer1 = 2;   // the delete box is answered Cancel
    for (QWidget* w : std::initializer_list<QWidget*>{box->btnSearch, box->cmbDrive}) {
        SCOPED_TRACE(w->metaObject()->className());
        w->setFocus();
        ASSERT_EQ(QApplication::focusWidget(), w);
        for (const TSentakuKey k : {skF2, skF3, skF5, skF6, skF7})
            EXPECT_EQ(box->KeyCaption(k), BareKeyCaptions[static_cast<std::size_t>(k)]) << k;
        EXPECT_EQ(box->KeyCaption(skF4), "F4:領域追加");
        for (const Qt::Key k : {Qt::Key_F2, Qt::Key_F3, Qt::Key_F5, Qt::Key_F6, Qt::Key_F7}) QTest::keyClick(w, k);
        EXPECT_TRUE(boxes_->box1.empty());
        EXPECT_FALSE(box->CopyMode);
        EXPECT_TRUE(Warnings().empty()) << ::testing::PrintToString(Warnings());
        EXPECT_EQ(QApplication::focusWidget(), w);
    }
    box->PerfectGrid1->setFocus();
    EXPECT_EQ(box->KeyCaption(skF5), "F5:ﾃﾞｰﾀ削除");
    QTest::keyClick(box->PerfectGrid1, Qt::Key_F5);
    ASSERT_EQ(boxes_->box1.size(), 1u);
    EXPECT_EQ(boxes_->box1[0].Caption, "データの削除");
    QTest::mouseClick(box->FKeys[skF5], Qt::LeftButton);
    EXPECT_EQ(boxes_->box1.size(), 2u) << "a click on a key acts on the grid's row";
    EXPECT_EQ(QApplication::focusWidget(), box->PerfectGrid1);
    QTest::keyClick(box->PerfectGrid1, Qt::Key_F2);
    EXPECT_TRUE(box->CopyMode) << "F2 on the grid marks the copy source";
    QTest::keyClick(box->PerfectGrid1, Qt::Key_Escape);
    EXPECT_FALSE(box->CopyMode);
    EXPECT_EQ(Info(s + "/sv0001").Status, 1);
    box->hide();
}

TEST_F(ServerBox, AreasAreAddedUpToTwoThousand)
{
    const std::string key = Root("srv");
    const std::string s = Share("srv");
    Area(s + "/sv0007", {});
    TServerSentakuBox* box = Open(key);
    input_->script = {[](TInputDlgBox& d) { return TypeAndOk(d, U"SV0010"); },
                      [](TInputDlgBox& d) { return TypeAndOk(d, U"sv0010"); }};
    box->DataRecs.resize(1999);
    box->AddArea();
    ASSERT_EQ(input_->seen.size(), 1u);
    EXPECT_EQ(input_->seen[0].inputText, "sv0008");
    EXPECT_EQ(input_->seen[0].message, "新しく作成するフォルダ名を入力して下さい。");
    EXPECT_TRUE(fs::is_directory(s + "/sv0010"));   // lower-cased
    EXPECT_EQ(box->Cell(box->CurrentRow(), server_col::Folder), s + "/sv0010");
    EXPECT_EQ(box->Cell(box->CurrentRow(), server_col::Name), "新しい領域");
    EXPECT_EQ(Column("SELECT ENTTEXT FROM SERVERDATALIST WHERE PASNAME='" + s + "/sv0010'"),
              (std::vector<std::string>{"新しい領域"}));
    box->AddArea();
    EXPECT_EQ(Warnings(), (std::vector<std::string>{"\"" + s + "/sv0010\"は既に作成されています。"}));

    dialogs_->shown.clear();
    box->DataRecs.resize(2000);
    box->AddArea();
    EXPECT_EQ(input_->seen.size(), 2u);
    EXPECT_EQ(Warnings(), (std::vector<std::string>{"これ以上の領域追加は行えません。(最大2000件)"}));
}

TEST_F(ServerBox, HeadersSortAndTypedCodesFindTheirRow)
{
    const std::string key = Root("srv");
    const std::string s = Share("srv");
    Area(s + "/sv0001", {"甲", 1, 1, "甲社", "X1"});
    Area(s + "/sv0002", {"乙", 1, 1, "乙社", "AB2"});
    Area(s + "/sv0003", {"丙", 1, 1, "丙社", "ab3"});
    TServerSentakuBox* box = Open(key);
    box->show();
    QCoreApplication::processEvents();
    EXPECT_EQ(box->SortColumn, server_col::Folder);
    EXPECT_FALSE(box->SortDescending);
    box->PerfectGrid1HeaderClick(server_col::Folder);
    EXPECT_TRUE(box->SortDescending);
    EXPECT_EQ(box->GridModel->Headers[server_col::Folder], "データフォルダ▼");
    EXPECT_EQ(box->Cell(0, server_col::Folder), s + "/sv0003");
    box->PerfectGrid1HeaderClick(server_col::Code);
    EXPECT_EQ(box->SortColumn, server_col::Code);
    EXPECT_FALSE(box->SortDescending);
    EXPECT_EQ(box->GridModel->Headers[server_col::Code], "コード▲");
    EXPECT_EQ(box->GridModel->Headers[server_col::Folder], "データフォルダ");
    for (int c : {server_col::No, server_col::Cloud, server_col::Share}) {
        box->PerfectGrid1HeaderClick(c);
        EXPECT_EQ(box->SortColumn, server_col::Code);
    }

    // Typed "a" then "b": the next row whose code starts with "ab", any case.
    box->PerfectGrid1->setFocus();
    ASSERT_TRUE(box->SelectGridRow(box->FindFolderRow(s + "/sv0002")));
    QTest::keyClick(box->PerfectGrid1, Qt::Key_A, Qt::NoModifier);
    EXPECT_EQ(box->IncSerchTimer->interval(), 500);
    QTest::keyClick(box->PerfectGrid1, Qt::Key_B, Qt::NoModifier);
    EXPECT_EQ(box->IncSerchTimer->interval(), 1000);
    EXPECT_EQ(box->IncSearchText, "ab");
    box->IncSerchTimerTimer();
    EXPECT_EQ(box->Cell(box->CurrentRow(), server_col::Code), "ab3");
    EXPECT_EQ(box->IncSearchText, "");
    for (char c : std::string("abcdefghij")) box->PerfectGrid1KeyDown(c);
    EXPECT_EQ(box->IncSearchText, "abcdefghij");
    EXPECT_EQ(box->txtIncSerch->text().toStdString(), "abcdefgh");
    box->IncSerchTimerTimer();
    box->hide();
}

TEST_F(ServerBox, PrintDetailsAndTheRowOfTheDataSelection)
{
    const std::string key = Root("srv");
    const std::string s = Share("srv");
    Area(s + "/sv0001", {"山田商店", 3});
    platform::IniFile(s + "/sv0001/hxacc.ini").WriteInteger("DATASTS", "OPCODE", 100010002);
    TServerSentakuBox* box = Open(key);
    EXPECT_EQ(Column("SELECT DATALOCK FROM SERVERDATALIST"), (std::vector<std::string>{"1"}));
    std::string caption;
    TServerSentakuBox::RunPrintDialog = [&](TDataSentakuPrintDlg& d) {
        caption = d.CaptionText.toStdString();
        return 0;
    };
    box->F8Click();
    EXPECT_EQ(caption, "共有データリストの印刷");

    // The details dialog's recovery frees the folder.
    ASSERT_TRUE(box->SelectGridRow(0));
    TServerSentakuBox::RunSyosaiDialog = [](TDataSyosaiInfoBox& d) {
        EXPECT_EQ(d.ServerMode, 1);
        EXPECT_FALSE(d.CanEdit);
        d.StatusClear = true;
        return 1;
    };
    box->btnDataInfoClick();
    EXPECT_EQ(Info(s + "/sv0001").Status, 1);
    EXPECT_EQ(Column("SELECT DATALOCK FROM SERVERDATALIST"), (std::vector<std::string>{"0"}));

    // The data selection's refresh writes the shared row and the information file.
    TDataListRec row = box->DataRecs[0];
    row.ENTTEXT = "山田商店（本社）";
    row.UPDATE_LOCK = 1;
    box->SaveServerDataRec(row);
    EXPECT_EQ(Info(s + "/sv0001").DataListName, "山田商店（本社）");
    EXPECT_EQ(Info(s + "/sv0001").UpdateLock, 1);
    EXPECT_EQ(Column("SELECT ENTTEXT FROM SERVERDATALIST"), (std::vector<std::string>{"山田商店（本社）"}));
    EXPECT_TRUE(box->SetShareState(s + "/sv0001", 2));
    EXPECT_FALSE(box->SetShareState(s + "/sv0001", 2));
    EXPECT_EQ(Info(s + "/sv0001").ShareStatus, 2);
    EXPECT_FALSE(box->SetShareState(s + "/sv0001", 3));
}

}  // namespace
