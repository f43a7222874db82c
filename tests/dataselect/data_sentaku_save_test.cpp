// Save (F6), restore (F7), carry-out and carry-back of the data-selection
// dialog over the demo data root of this computer (stand-alone, embedded
// engine), and against a real server on 127.0.0.1 for the carry functions.
#include "dataselect/forms/data_sentaku_box.h"
#include "tests/dataselect/sentaku_box_test_util.h"
#include "dataselect/forms/data_sentaku_copy_logic.h"
#include "dataselect/forms/file_operation_box.h"
#include "db/accreg.h"
#include "db/backup_restore_thread.h"
#include "db/data_infomation.h"
#include "platform/inifile.h"
#include "platform/sjis.h"
#include "platform/thread.h"
#include "tests/db/dm_fixture.h"
#include "tests/support/firebird_server.h"
#include "tests/support/made_once.h"
#include "tests/support/read_only_folder.h"
#include "tests/support/statement_count.h"
#include "tests/support/window_gap.h"
#include "tests/ui/widget_test_util.h"
#include "ui/form_class_registry.h"
#include "ui/key_controls.h"

#include <QApplication>
#include <QPointer>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <deque>
#include <filesystem>
#include <functional>
#include <thread>
#include <unistd.h>

using namespace dmtest;
using platform::fb::Query;
using platform::fb::TransactionScope;
namespace fs = std::filesystem;

namespace {

class Boxes : public IMessageBoxHost {
public:
    std::vector<TMessage2InfoRec> box2;
    std::vector<TMessageInfoRec> box1;
    int answer1 = 1;                 // the consent of the comparison
    std::deque<int> answers2;        // then 1
    int ShowMessageBox2(TMessage2InfoRec& info) override
    {
        box2.push_back(info);
        if (answers2.empty()) return 1;
        const int a = answers2.front();
        answers2.pop_front();
        return a;
    }
    int ShowMessageBox(TMessageInfoRec& info) override
    {
        box1.push_back(info);
        return answer1;
    }
    std::vector<std::string> FirstLines() const
    {
        std::vector<std::string> v;
        for (const TMessage2InfoRec& m : box2) v.push_back(m.Lines[0].Text);
        return v;
    }
};

std::string Trailer(const std::string& backup)
{
    const std::string bytes = hxtest::ReadFileBytes(backup);
    const auto at = bytes.rfind(BackupInfoMarker);
    return at == std::string::npos ? std::string() : platform::SjisToUtf8(bytes.substr(at));
}

std::string IniValue(const std::string& folder, const char* section, const char* key)
{
    return platform::IniFile(folder + "/hxacc.ini").ReadString(section, key, "<none>");
}

// The folder dialogs are answered through their own list and OK.
int Choose(TFileOperationBox& box, const std::string& folder)
{
    box.SetListText(folder);
    box.btnOKClick();
    return box.result();
}

// Runs step on the carry dialog once it runs modally (progress windows that
// come first are left alone).
void WhenCarryDialog(const std::function<void(TDataSentakuBox*)>& step)
{
    auto* t = new QTimer;
    t->setInterval(10);
    QObject::connect(t, &QTimer::timeout, [t, step] {
        if (auto* box = qobject_cast<TDataSentakuBox*>(QApplication::activeModalWidget())) {
            t->stop();
            t->deleteLater();
            step(box);
        }
    });
    t->start();
}

class SaveRestore : public DataRoot {
protected:
    void SetUp() override
    {
        DataRoot::SetUp();
        appData_ = root_ / "appdata";
        schematool::DemoOptions options;
        options.appDataDir = appData_;
        options.entriesPerCompany = 20;
        demo_ = hxtest::CreateDemoRoot(options);
        local_ = demo_.dataRoot + "/data";
        UseLocalRoot();
        UseDemoOperator(root_.Path());
        previousBoxes_ = SetMessageBoxHost(boxes_);
        ASSERT_TRUE(DM->fnAccDefConnected("", 1));
        saved_ = {TDataSentakuBox::RunFileDialog, TDataSentakuBox::RunFileExDialog, TDataSentakuBox::RunWhichDialog,
                  TDataSentakuBox::RunBackupJobProc};
        savedRun_ = RunProcessProc;
    }
    void TearDown() override
    {
        for (auto& f : forms_)
            if (f) delete f.data();
        TDataSentakuBox::RunFileDialog = saved_.file;
        TDataSentakuBox::RunFileExDialog = saved_.fileEx;
        TDataSentakuBox::RunWhichDialog = saved_.which;
        TDataSentakuBox::RunBackupJobProc = saved_.job;
        RunProcessProc = savedRun_;
        SetMessageBoxHost(previousBoxes_);
        ConnectMode = 0;
        DataRoot::TearDown();
    }
    void UseLocalRoot()
    {
        SystemDef.DataRootFolder = demo_.dataRoot;
        SystemDef.SysDir = local_;
        SystemDef.IniFolder = demo_.dataRoot + "/ini";
        SystemDef.TempFolder = demo_.dataRoot + "/temp";
    }
    std::string Company(int i) const { return demo_.companies.at(static_cast<std::size_t>(i)).folder; }
    std::string Name(int i) const { return demo_.companies.at(static_cast<std::size_t>(i)).name; }
    std::string Row(int rec) const
    {
        char buf[8];
        std::snprintf(buf, sizeof buf, "%04d", rec);
        return local_ + "/" + buf;
    }
    std::string One(const std::string& sql)
    {
        TransactionScope scope(DM->IBTransactionDEF);
        Query q(&DM->IBDatabaseDEF, &DM->IBTransactionDEF);
        q.SQL.Add(sql);
        q.ExecQuery();
        const std::string v = q.Eof() ? "<none>" : q.Fields(0).AsString();
        q.Close();
        scope.Commit();
        return v;
    }
    std::string CompanyName(const std::string& folder)
    {
        TDataInfomation di;
        TDataInfomationRec info;
        return di.ReadDataInfo(folder, info) == 1 ? info.Shougou : "<none>";
    }
    TDataSentakuBox* Open(const std::string& params) { return OpenSentakuBox(params, forms_); }
    // F6 on the folder's row into target.
    int Save(TDataSentakuBox& box, const std::string& folder, const std::string& target)
    {
        EXPECT_TRUE(box.SelectDataFolder(folder)) << folder;
        TDataSentakuBox::RunFileDialog = [target](TFileOperationBox& d) { return Choose(d, target); };
        return box.SaveData();
    }
    // F7 on the folder's row from the backup folder.
    int Restore(TDataSentakuBox& box, const std::string& folder, const std::string& from)
    {
        EXPECT_TRUE(box.SelectDataFolder(folder)) << folder;
        TDataSentakuBox::RunFileExDialog = [from](TFileOperationBoxEx1& d) { return Choose(d, from); };
        return box.RestoreData();
    }
    std::vector<std::string> Warnings() const
    {
        std::vector<std::string> v;
        for (const Shown& s : dialogs_->shown) v.push_back(s.text);
        return v;
    }
    void SetCompanyGassan(const std::string& folder, int kind)
    {
        ASSERT_TRUE(DM->fnAccDatConnected("", folder, 0));
        PutAccReg("基本設定", "合算データ区分", "整数", TVariant(kind));
        DM->fnAccDatDisconnect(folder, 0, 0);
    }
    void Exec(const std::string& sql)
    {
        TransactionScope scope(DM->IBTransactionDEF);
        Query q(&DM->IBDatabaseDEF, &DM->IBTransactionDEF);
        q.SQL.Add(sql);
        q.ExecQuery();
        scope.Commit();
    }

    std::string appData_, local_;
    schematool::DemoRoot demo_;
    hxtest::ScopedEnv appDataEnv_{"HX_APPDATA_DIR", (root_ / "appdata")};
    std::shared_ptr<Boxes> boxes_ = std::make_shared<Boxes>();
    std::shared_ptr<IMessageBoxHost> previousBoxes_;
    std::vector<QPointer<TDataSentakuBox>> forms_;
    struct {
        std::function<int(TFileOperationBox&)> file;
        std::function<int(TFileOperationBoxEx1&)> fileEx;
        std::function<int(TWhichDataSetBox&)> which;
        std::function<bool(TBackupRestoreThread&)> job;
    } saved_;
    TRunProcessProc savedRun_;
};

TEST_F(SaveRestore, F6SavesTheDataSetWithItsTrailerAfterRefusingTheWorkFolderAndAsksBeforeOverwriting)
{
    TDataSentakuBox* box = Open("SyoriType=0");
    ASSERT_TRUE(box->SelectDataFolder(Company(0)));
    EXPECT_EQ(box->KeyCaption(skF6), "F6:保存");
    EXPECT_EQ(box->KeyCaption(skF7), "F7:復元");
    const std::string target = root_ / "usb";
    std::vector<std::string> offered;
    TDataSentakuBox::RunFileDialog = [&](TFileOperationBox& d) {
        EXPECT_EQ(d.Caption, "データの保存");
        EXPECT_EQ(d.Mode, 3);
        EXPECT_EQ(d.HistSection, "DataBackFolder");
        offered.push_back(d.Folder);
        // The data root's work folder first, then a folder of the user's.
        return Choose(d, offered.size() == 1 ? SystemDef.TempFolder : target);
    };
    box->PressKey(Qt::Key_F6);
    EXPECT_EQ(offered.size(), 2u) << "the dialog opens again after the refusal";
    ASSERT_FALSE(boxes_->box2.empty());
    EXPECT_EQ(boxes_->FirstLines()[0], "このフォルダは選択出来ません。他の場所を選んで下さい。");
    EXPECT_EQ(boxes_->box2.at(0).Kind, 2);
    EXPECT_TRUE(Warnings().empty()) << Warnings().at(0);
    const std::string backup = target + "/hxacc.fbk";
    ASSERT_TRUE(fs::exists(backup));
    const std::string trailer = Trailer(backup);
    EXPECT_EQ(trailer.rfind(std::string(BackupInfoMarker) + "\r\nSHOUGOU=" + Name(0) +
                                "\r\nKISHU=2019/04/01\r\nKIMATU=2020/03/31\r\nSIWAKE=",
                            0),
              0u)
        << trailer;
    EXPECT_NE(trailer.find("\r\nDATAVARSION=12.0.0\r\nGASSAN=0\r\nUSEMYNUMBER=0\r\n"), std::string::npos) << trailer;
    EXPECT_EQ(IniValue(Company(0), "DATASTS", "STATUS"), "1");
    EXPECT_EQ(platform::IniFile(SystemDef.IniFolder + "/history.ini").ReadString("DataBackFolder", "HIST1", ""), target);

    // An existing backup: kept without OK, written anew with it.
    const auto size = fs::file_size(backup);
    hxtest::WriteFileBytes(backup, "old");
    boxes_->box2.clear();
    boxes_->answers2 = {2};
    TDataSentakuBox::RunFileDialog = [&](TFileOperationBox& d) { return Choose(d, target); };
    EXPECT_EQ(box->SaveData(), 0);
    ASSERT_EQ(boxes_->box2.size(), 1u);
    EXPECT_EQ(boxes_->box2[0].Kind, 3);
    EXPECT_EQ(boxes_->box2[0].Lines[0].Text, "この場所には、同じ名前のバックアップファイルが既に存在します。");
    EXPECT_EQ(boxes_->box2[0].Lines[1].Text, "上書きしますか？");
    EXPECT_EQ(hxtest::ReadFileBytes(backup), "old");
    EXPECT_EQ(box->SaveData(), 1);
    EXPECT_EQ(fs::file_size(backup), size);
    EXPECT_EQ(IniValue(Company(0), "DATASTS", "STATUS"), "1");
}

TEST_F(SaveRestore, F6OntoAMediumThatCannotBeWrittenSaysSoBeforeAnyBackupIsMade)
{
    const std::string medium = root_ / "usb";
    fs::create_directories(medium);
    hxtest::WriteFileBytes(medium + "/hxacc.fbk", "older backup");
    hxtest::ReadOnlyFolder readOnly(medium);
    if (!readOnly.Ready()) GTEST_SKIP() << readOnly.Why();
    bool backedUp = false;
    TDataSentakuBox::RunBackupJobProc = [&](TBackupRestoreThread& w) {
        backedUp = true;
        return saved_.job(w);
    };
    TDataSentakuBox* box = Open("SyoriType=0");
    const std::string status = IniValue(Company(0), "DATASTS", "STATUS");
    EXPECT_EQ(Save(*box, Company(0), medium), 0);
    EXPECT_FALSE(backedUp);
    ASSERT_EQ(boxes_->box2.size(), 1u) << "no question of overwriting the older backup first";
    EXPECT_EQ(boxes_->box2[0].Lines[0].Text, "保存先の場所に書き込みできないため、保存できません。");
    const std::string reason = ::geteuid() == 0 ? "読み取り専用のファイルシステムです" : "アクセスする権限がありません";
    EXPECT_EQ(boxes_->box2[0].Lines[1].Text, "「" + medium + "」（" + reason + "）。書き込みできる場所を選んで下さい。");
    EXPECT_TRUE(Warnings().empty()) << Warnings().at(0);
    EXPECT_EQ(hxtest::ReadFileBytes(medium + "/hxacc.fbk"), "older backup");
    EXPECT_FALSE(fs::exists(Company(0) + "/hxacc.fb_"));
    EXPECT_EQ(IniValue(Company(0), "DATASTS", "STATUS"), status);

    // A folder that cannot be made there is told with its reason.
    boxes_->box2.clear();
    EXPECT_EQ(Save(*box, Company(0), medium + "/2020"), 0);
    EXPECT_FALSE(backedUp);
    ASSERT_EQ(boxes_->box2.size(), 1u);
    EXPECT_EQ(boxes_->box2[0].Lines[0].Text, "バックアップフォルダの作成に失敗しました。");
    EXPECT_EQ(boxes_->box2[0].Lines[1].Text, "フォルダ「" + medium + "/2020」を作成できませんでした（" + reason + "）。");
}

TEST_F(SaveRestore, RestoresCompareTheBackupWithTheRowAndRefuseWhatTheKindsForbid)
{
    TDataSentakuBox* box = Open("SyoriType=0");
    const std::string normal = root_ / "normal", combined = root_ / "combined";
    ASSERT_EQ(Save(*box, Company(0), normal), 1);
    SetCompanyGassan(Company(1), 1);
    Exec("UPDATE DATALIST SET GASSAN=1 WHERE REC=2");
    box->DataListRefresh(-1);
    ASSERT_EQ(Save(*box, Company(1), combined), 1);
    EXPECT_NE(Trailer(combined + "/hxacc.fbk").find("\r\nGASSAN=1\r\n"), std::string::npos);
    boxes_->box1.clear();
    boxes_->box2.clear();

    // A normal data set's backup onto the combined row: the four patterns.
    EXPECT_EQ(Restore(*box, Company(1), normal), -1);
    ASSERT_EQ(boxes_->box1.size(), 1u);
    EXPECT_EQ(boxes_->box1[0].MainText, "復元先の合算データ区分が妥当ではありません。\rデータリストの空行を選んで処理を行って下さい。");
    EXPECT_EQ(boxes_->box1[0].Lines, std::vector<std::string>(PatternLines.begin(), PatternLines.end()));
    EXPECT_EQ(CompanyName(Company(1)), Name(1));

    // The combined one onto the normal row: the names differ, so only with consent.
    boxes_->box1.clear();
    boxes_->answer1 = 2;
    EXPECT_EQ(Restore(*box, Company(0), combined), -1);
    ASSERT_EQ(boxes_->box1.size(), 1u);
    const TMessageInfoRec& asked = boxes_->box1[0];
    EXPECT_EQ(asked.AgreeCaption, "データ復元処理の続行に同意します。");
    ASSERT_GE(asked.Lines.size(), 3u);
    EXPECT_EQ(asked.Lines[0], "会社名に違いがありました。");
    EXPECT_NE(asked.Lines[1].find(Name(1)), std::string::npos) << asked.Lines[1];
    EXPECT_NE(asked.Lines[2].find(Name(0)), std::string::npos) << asked.Lines[2];
    EXPECT_EQ(CompanyName(Company(0)), Name(0));
    EXPECT_EQ(IniValue(Company(0), "DATASTS", "STATUS"), "1");
    boxes_->answer1 = 1;
    EXPECT_EQ(Restore(*box, Company(0), combined), 1);
    EXPECT_EQ(CompanyName(Company(0)), Name(1));
    EXPECT_EQ(One("SELECT SHOUGOU FROM DATALIST WHERE REC=1"), Name(1));
    EXPECT_EQ(One("SELECT DATA_STATUS FROM DATALIST WHERE REC=1"), "0");
    EXPECT_EQ(IniValue(Company(0), "DATASTS", "STATUS"), "1");
    EXPECT_TRUE(fs::exists(combined + "/hxacc.fbk")) << "the user's backup stays";
    EXPECT_FALSE(fs::exists(SystemDef.TempFolder + "/hxacc.fbk")) << "its work copy goes once the restore is done";
    EXPECT_NE(Trailer(combined + "/hxacc.fbk").find("SHOUGOU=" + Name(1)), std::string::npos);

    // An empty row takes the backup without a comparison.
    boxes_->box1.clear();
    EXPECT_EQ(Restore(*box, Row(3), normal), 1);
    EXPECT_TRUE(boxes_->box1.empty());
    EXPECT_EQ(CompanyName(Row(3)), Name(0));
    EXPECT_EQ(One("SELECT SHOUGOU FROM DATALIST WHERE REC=3"), Name(0));
    EXPECT_EQ(box->GridRow(box->FindDataFolder(Row(3))).Cells[sentaku_col::Name], Name(0));

    // No backup in the folder.
    dialogs_->shown.clear();
    EXPECT_EQ(Restore(*box, Row(4), root_ / "docs"), -1);
    EXPECT_EQ(Warnings(), std::vector<std::string>{"この場所には、バックアップファイル(hxacc.fbk)がありませんでした。"});
    EXPECT_FALSE(fs::exists(Row(4) + "/hxacc.fdb"));
}

TEST_F(SaveRestore, AFailedRestoreChangesNothingAndKeepsTheCarryDialogOpen)
{
    const std::string broken = root_ / "broken";
    fs::create_directories(broken);
    hxtest::WriteFileBytes(broken + "/hxacc.fbk", "not a backup");
    TDataSentakuBox* box = Open("SyoriType=0");
    EXPECT_EQ(Restore(*box, Row(4), broken), -1);
    // The engine's error, then the worker's lines.
    const std::size_t perFailure = Warnings().size();
    ASSERT_FALSE(Warnings().empty());
    EXPECT_EQ(Warnings().back(), "データベースの復元に失敗しました。\rデータベースの復元処理を中止しました。");
    EXPECT_EQ(One("SELECT ENTTEXT FROM DATALIST WHERE REC=4"), "");
    EXPECT_FALSE(fs::exists(Row(4) + "/hxacc.fdb"));
    EXPECT_EQ(IniValue(Row(4), "DATAINFO", "SHOUGOU"), "<none>") << "no information written";

    // The carry dialog of this computer: the choice fails, the dialog stays.
    dialogs_->shown.clear();
    TDataSentakuBox* carry = Open("SyoriType=5\rOnlySA_Syori=Restore\rOnlySA_BackupPath=" + broken);
    EXPECT_EQ(carry->KeyCaption(skF6), "F6:");
    EXPECT_FALSE(carry->ChooseDataFolder(Row(4)));
    EXPECT_TRUE(carry->isVisible());
    EXPECT_EQ(Warnings().size(), perFailure) << ::testing::PrintToString(Warnings());
}

// ---- carry-out and carry-back ----

hxtest::FirebirdServer& Server()
{
    static auto server = std::make_unique<hxtest::FirebirdServer>();
    return *server;
}

class Carry : public SaveRestore {
protected:
    void SetUp() override
    {
        // One work folder for every test of the process: the server, started
        // once, permits the folder it was started with.
        static const hxtest::TempDir serverWork("hx-server-work");
        work_ = serverWork.Path();
        ::setenv("HX_SERVER_WORK_DIR", work_.c_str(), 1);
        ::setenv("HX_SERVER_DATA_ROOTS", root_.Path().c_str(), 1);
        SaveRestore::SetUp();
        if (HasFatalFailure()) return;
        DM->IBDatabaseDEF.Close();
        // The data server's folder: its control and file-manager databases and one data set.
        server_ = root_ / "server/data";
        fs::create_directories(server_ + "/0001");
        hxtest::CreateControlDb(server_ + "/hxaccdef.fdb");
        hxtest::CreateFileManDb(server_ + "/hxfileman.fdb");
        fs::copy_file(Company(0) + "/hxacc.fdb", server_ + "/0001/hxacc.fdb");
        SystemDef.DbUser = Server().User();
        SystemDef.DbPassword = Server().Password();
        SystemDef.HostName = Server().Host();
        SystemDef.SysDir = server_;
        SystemDef.ServerTempDir = work_ + "/temp";
        ConnectMode = 1;
        ASSERT_TRUE(DM->fnAccDefConnected("", 1));
        Exec("INSERT INTO DATALIST (REC,GROUPID,ENTTEXT,SHOUGOU,PASNAME,NETDRIVE,DATATYPE,CODETYPE,NENDO,KISHU,KIMATU,"
             "VER_MAJOR,VER_MINOR1,VER_MINOR2,DATALOCK) VALUES (1,10000,'持出','" + Name(0) + "','" + server_ +
             "/0001',0,1,1,2019,'2019-04-01','2020-03-31',12,0,0,0)");
        RegisterDataSentakuBox();
        RunProcessProc = RunRegisteredProcess;
    }
    // The connection state is the server's again.
    void ExpectServerState()
    {
        EXPECT_EQ(ConnectMode, 1);
        EXPECT_EQ(SystemDef.HostName, Server().Host());
        EXPECT_EQ(SystemDef.SysDir, server_);
        EXPECT_EQ(One("SELECT PASNAME FROM DATALIST WHERE REC=1"), server_ + "/0001");
    }
    std::string work_, server_;
};

TEST_F(Carry, CarryOutLocksTheServerRowAndCarryBackRestoresItAndUnlocksIt)
{
    TDataSentakuBox* box = Open("SyoriType=0");
    ASSERT_TRUE(box->SelectDataFolder(server_ + "/0001"));
    EXPECT_EQ(box->KeyCaption(skF3), "F3:持ち出し");
    int asked = 0;
    TDataSentakuBox::RunWhichDialog = [&](TWhichDataSetBox& d) {
        ++asked;
        EXPECT_EQ(d.CarriedOut, 0);
        d.btnOKClick();
        return d.result();
    };
    int innerMode = -1;
    std::vector<std::string> innerRows;
    WhenCarryDialog([&](TDataSentakuBox* inner) {
        innerMode = ConnectMode;
        for (int r = 0; r < inner->GridRowCount(); ++r) innerRows.push_back(inner->RowDataPath(r));
        if (!inner->ChooseDataFolder(Row(3))) inner->close();
    });
    box->PressKey(Qt::Key_F3);
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(Warnings().empty()) << Warnings().at(0);
    EXPECT_EQ(innerMode, 0);
    ASSERT_FALSE(innerRows.empty());
    EXPECT_EQ(innerRows[0], Company(0)) << "this computer's data list";
    ExpectServerState();
    const int lock = SystemDef.OpCode % (SystemDef.GroupId * 10000);
    EXPECT_EQ(One("SELECT DATALOCK FROM DATALIST WHERE REC=1"), std::to_string(lock));
    const int row = box->FindDataFolder(server_ + "/0001");
    EXPECT_EQ(box->GridRow(row).Cells[sentaku_col::LockIcon], "1");
    EXPECT_EQ(CompanyName(Row(3)), Name(0));

    // The carried data set changes on this computer and comes back.
    DM->IBDatabaseDEF.Close();
    UseLocalRoot();
    ConnectMode = 0;
    SystemDef.HostName.clear();
    ASSERT_TRUE(DM->fnAccDefConnected("", 1));
    EXPECT_EQ(One("SELECT SHOUGOU FROM DATALIST WHERE REC=3"), Name(0)) << "carried out into this computer's list";
    ASSERT_TRUE(DM->fnAccDatConnected("", Row(3), 0));
    PutAccReg("基本設定", "持出確認", "文字", TVariant(std::string("持ち帰り")));
    DM->fnAccDatDisconnect(Row(3), 0, 0);
    DM->IBDatabaseDEF.Close();
    ConnectMode = 1;
    SystemDef.HostName = Server().Host();
    SystemDef.SysDir = server_;
    ASSERT_TRUE(DM->fnAccDefConnected("", 1));

    TDataSentakuBox::RunWhichDialog = [&](TWhichDataSetBox& d) {
        EXPECT_EQ(d.CarriedOut, 1);
        EXPECT_FALSE(d.btnMochidashi->isEnabled());
        d.btnMochikaeri->setChecked(true);
        d.btnOKClick();
        return d.result();
    };
    WhenCarryDialog([&](TDataSentakuBox* inner) {
        if (!inner->ChooseDataFolder(Row(3))) inner->close();
    });
    ASSERT_TRUE(box->SelectDataFolder(server_ + "/0001"));
    box->PressKey(Qt::Key_F3);
    EXPECT_TRUE(Warnings().empty()) << Warnings().at(0);
    ExpectServerState();
    EXPECT_EQ(One("SELECT DATALOCK FROM DATALIST WHERE REC=1"), "0");
    EXPECT_EQ(box->GridRow(row).Cells[sentaku_col::LockIcon], "0");
    ASSERT_TRUE(DM->fnAccDatConnected("", server_ + "/0001", 0));
    EXPECT_EQ(GetAccReg("基本設定", "持出確認", "文字", "").AsString(), "持ち帰り");
    DM->fnAccDatDisconnect(server_ + "/0001", 0, 0);
}

// A restore into an empty row of the server's list: the row takes the
// restored data set and nothing is reported, the refresh while the row is
// locked included (the empty row's period is the zero date in the list).
TEST_F(Carry, ARestoreIntoAnEmptyServerRowFillsItWithoutAMessage)
{
    Exec("INSERT INTO DATALIST (REC,GROUPID,ENTTEXT,SHOUGOU,PASNAME,NETDRIVE,DATATYPE,CODETYPE,NENDO,KISHU,KIMATU,"
         "VER_MAJOR,VER_MINOR1,VER_MINOR2,DATALOCK) VALUES (2,10000,'','','" + server_ +
         "/0002',0,1,1,1,'1899-12-30','1899-12-30',0,0,0,0)");
    fs::create_directories(server_ + "/0002");
    const std::string backups = root_ / "backups";
    TDataSentakuBox* box = Open("SyoriType=0");
    ASSERT_EQ(Save(*box, server_ + "/0001", backups), 1) << ::testing::PrintToString(Warnings());
    dialogs_->shown.clear();
    EXPECT_NE(Restore(*box, server_ + "/0002", backups), -1);
    EXPECT_TRUE(Warnings().empty()) << Warnings().at(0);
    EXPECT_TRUE(boxes_->box1.empty() && boxes_->box2.empty());
    EXPECT_EQ(One("SELECT SHOUGOU FROM DATALIST WHERE REC=2"), Name(0));
    EXPECT_EQ(One("SELECT KISHU FROM DATALIST WHERE REC=2"), One("SELECT KISHU FROM DATALIST WHERE REC=1"));
    EXPECT_EQ(One("SELECT KIMATU FROM DATALIST WHERE REC=2"), One("SELECT KIMATU FROM DATALIST WHERE REC=1"));
    EXPECT_EQ(One("SELECT DATALOCK FROM DATALIST WHERE REC=2"), "0");
    const int row = box->FindDataFolder(server_ + "/0002");
    ASSERT_GE(row, 0);
    EXPECT_EQ(box->RowRec(row).SHOUGOU, Name(0));
    EXPECT_NE(box->RowRec(row).KISHU, 0);
}

// A restore from the program's own place on the server asks the server's
// file routines whether the backup is there before anything else: off the
// window thread, which keeps firing its timer meanwhile, and the message
// for a missing backup as it was. The request is slowed as a busy server
// would make it.
TEST_F(Carry, ARestoreFromTheServersPlaceAsksForTheBackupOffTheWindowThread)
{
    TDataSentakuBox* box = Open("SyoriType=0");
    ASSERT_TRUE(box->SelectDataFolder(server_ + "/0001"));
    TDataSentakuBox::RunFileExDialog = [](TFileOperationBoxEx1& d) {
        d.SetSelectMode(2);
        d.btnOKClick();
        return d.result();
    };
    hxtest::ScopedWindowHost host;
    hxtest::ScopedSlowFileOperations requests({"server FEXIST " + server_ + "/0001/" + AccWorkBackupFile}, 250);
    hxtest::WindowGap gap;
    EXPECT_EQ(gap.Watch([&] { return box->RestoreData(); }), -1);
    EXPECT_EQ(Warnings(), std::vector<std::string>{"この場所には、バックアップファイル(hxacc.fbk)がありませんでした。"});
    ASSERT_EQ(requests.Stretches().size(), 1u);
    EXPECT_EQ(requests.OnWindowThread(), 0);
    EXPECT_LT(requests.LongestGap(gap), 200) << gap.fired.size() << " firings";
    ExpectServerState();
}

// A save and a restore over a server's data set ask the server whether the
// data set's database is there, read its state and open it for the
// operator's right before they start, and the restore asks again for the
// comparison with the backup, and the row's refreshes: none of these
// requests runs on the window thread (the calls the worker hands to it are
// the worker's), under the wait form or before it. The requests made off it
// are slowed as a busy server would make them.
TEST_F(Carry, ASaveAndARestoreOverServerDataAskForTheDatabaseOffTheWindowThread)
{
    const std::string backups = root_ / "backups";
    const std::string data = server_ + "/0001";
    TDataSentakuBox* box = Open("SyoriType=0");
    hxtest::ScopedWindowHost host;
    const std::string marker = "server FEXIST " + data + "/" + AccDataFile;
    std::atomic<int> underWaitForm{0}, onWindow{0}, offWindow{0};
    const FileOperationObserver previous = SetFileOperationObserver([&](const std::string& what) {
        if (what.find(marker) == std::string::npos) return;
        if (QThread::currentThread() != QCoreApplication::instance()->thread()) {
            ++offWindow;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            return;
        }
        if (platform::RunningHandedCall()) return;
        ++onWindow;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<TxProgressForm*>(w) && w->isVisible()) ++underWaitForm;
    });
    const int saved = Save(*box, data, backups);
    EXPECT_EQ(saved, 1) << ::testing::PrintToString(Warnings());
    EXPECT_EQ(onWindow.load(), 0) << "the save's requests on the window thread";
    EXPECT_GE(offWindow.load(), 2) << "the save's state and right";
    dialogs_->shown.clear();
    offWindow = 0;
    const int restored = Restore(*box, data, backups);
    SetFileOperationObserver(previous);
    EXPECT_EQ(restored, 1) << ::testing::PrintToString(Warnings());
    EXPECT_EQ(underWaitForm.load(), 0) << "requests on the window thread under the wait form";
    EXPECT_EQ(onWindow.load(), 0) << "the restore's requests on the window thread";
    EXPECT_GE(offWindow.load(), 3) << "the restore's state, right and comparison";
    ExpectServerState();
}

TEST_F(Carry, AFailedCarryBackLocksAgainAndTheConnectionComesBackAfterAnException)
{
    TDataSentakuBox* box = Open("SyoriType=0");
    ASSERT_TRUE(box->SelectDataFolder(server_ + "/0001"));
    box->SetCarryLock(1);
    const int lock = SystemDef.OpCode % (SystemDef.GroupId * 10000);
    ASSERT_EQ(One("SELECT DATALOCK FROM DATALIST WHERE REC=1"), std::to_string(lock));
    TDataSentakuBox::RunWhichDialog = [&](TWhichDataSetBox& d) {
        d.btnMochikaeri->setChecked(true);
        d.btnOKClick();
        return d.result();
    };
    // The server's restore fails after the carried data was saved on this computer.
    const auto run = saved_.job;
    TDataSentakuBox::RunBackupJobProc = [&](TBackupRestoreThread& w) {
        if (w.Job == 1 && ConnectMode == 1) {
            w.ErrMessage = "復元できませんでした。";
            return false;
        }
        return run(w);
    };
    WhenCarryDialog([&](TDataSentakuBox* inner) {
        if (!inner->ChooseDataFolder(Company(1))) inner->close();
    });
    box->PressKey(Qt::Key_F3);
    ASSERT_FALSE(Warnings().empty());
    EXPECT_EQ(Warnings()[0].rfind("復元できませんでした。", 0), 0u) << Warnings()[0];
    ExpectServerState();
    EXPECT_EQ(One("SELECT DATALOCK FROM DATALIST WHERE REC=1"), std::to_string(lock)) << "still protected";
    EXPECT_TRUE(fs::exists(SystemDef.WinTempFolder + "/hxacc.fbk"));

    // An exception in the carry dialog's start.
    dialogs_->shown.clear();
    RunProcessProc = [](const std::string&, int, const std::string&) -> int {
        EXPECT_EQ(ConnectMode, 0);
        throw std::runtime_error("起動できません。");
    };
    EXPECT_EQ(box->KeyCaption(skF3), "F3:持ち出し");
    box->PressKey(Qt::Key_F3);
    EXPECT_EQ(Warnings(), std::vector<std::string>{"起動できません。"});
    ExpectServerState();

    // Server-based computing: no carry functions.
    ConnectMode = 2;
    int asked = 0;
    TDataSentakuBox::RunWhichDialog = [&](TWhichDataSetBox&) { return ++asked; };
    EXPECT_TRUE(box->CarryOutIn());
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(ConnectMode, 2);
    ConnectMode = 1;
}

// A restore into an empty row scans the journal for the restore's own
// counts, for the summary the row takes once the company settings are
// written (not before them too) and for the row's refresh after the summary
// is written back to the company data: three times.
TEST_F(SaveRestore, ARestoreIntoAnEmptyRowReadsItsSummaryOnceBeforeTheRefresh)
{
    TDataSentakuBox* box = Open("SyoriType=0");
    const std::string normal = root_ / "normal";
    ASSERT_EQ(Save(*box, Company(0), normal), 1);
    hxtest::StatementCount deleted({"DELFLG IN (1,2)"});
    hxtest::StatementCount valid({"SIWAKECOUNT", "SISETUMST"});
    ASSERT_EQ(Restore(*box, Row(3), normal), 1);
    EXPECT_EQ(deleted.N(), 3);
    EXPECT_EQ(valid.N(), 3);
    EXPECT_EQ(One("SELECT SHOUGOU FROM DATALIST WHERE REC=3"), Name(0));
    EXPECT_EQ(IniValue(Row(3), "DATAINFO", "SHOUGOU"), Name(0));
}

// The restore's own counts, the summary of the restored data and the row's
// refresh scan the journal (seconds on a big company), and the summary's
// write-back and the cloud setting's reset each connect to the restored data
// (their version reads stand for the connection): all off the window thread,
// which keeps firing its timer meanwhile.
TEST_F(SaveRestore, TheWindowThreadRunsWhileARestoreReadsItsSummaries)
{
    TDataSentakuBox* box = Open("SyoriType=0");
    const std::string normal = root_ / "normal";
    ASSERT_EQ(Save(*box, Company(0), normal), 1);
    hxtest::ScopedWindowHost host;
    hxtest::ScopedSlowStatements counts({"DELFLG IN (1,2)", "ACCVERSION"}, 600);
    hxtest::WindowGap gap;
    const int restored = gap.Watch([&] { return Restore(*box, Row(3), normal); });

    ASSERT_EQ(restored, 1);
    EXPECT_TRUE(Warnings().empty()) << Warnings().at(0);
    ASSERT_GE(counts.Stretches().size(), 5u);
    EXPECT_EQ(counts.OnWindowThread(), 0) << "of " << counts.Stretches().size();
    EXPECT_LT(counts.LongestGap(gap), 300) << gap.fired.size() << " firings";
    EXPECT_EQ(One("SELECT SHOUGOU FROM DATALIST WHERE REC=3"), Name(0));
    EXPECT_EQ(IniValue(Row(3), "DATAINFO", "SHOUGOU"), Name(0));
}

// A restore copies the backup from its folder into the work folder (from a
// USB stick, seconds for a big company), writes the data set's state before
// and after the worker and removes the work copy at the end: all off the
// window thread, under the wait form, into an empty row and over data. The
// copy and the removal are slowed as a slow medium would make them; the
// flushes of the row's files (its state and summary) are counted.
TEST_F(SaveRestore, TheWindowThreadRunsThroughARestoresFileSteps)
{
    TDataSentakuBox* box = Open("SyoriType=0");
    const std::string normal = root_ / "normal";
    ASSERT_EQ(Save(*box, Company(0), normal), 1);
    hxtest::ScopedWindowHost host;
    for (const std::string& row : {Row(3), Company(0)}) {
        SCOPED_TRACE(row);
        dialogs_->shown.clear();
        hxtest::ScopedSlowFileOperations files({"copy " + normal + "/", "remove " + SystemDef.TempFolder}, 250);
        const hxtest::ScopedSlowSyncs flushes({row + "/"}, 0);
        hxtest::WindowGap gap;
        const int restored = gap.Watch([&] { return Restore(*box, row, normal); });
        ASSERT_EQ(restored, 1) << ::testing::PrintToString(Warnings());
        EXPECT_GE(files.Stretches().size(), 2u) << "the copy in and the removal of the copy";
        EXPECT_EQ(files.OnWindowThread(), 0) << "of " << files.Stretches().size() << " copies and removals";
        EXPECT_LT(files.LongestGap(gap), 200) << gap.fired.size() << " firings";
        EXPECT_GE(flushes.Stretches().size(), 2u);
        EXPECT_EQ(flushes.OnWindowThread(), 0) << "of " << flushes.Stretches().size() << " flushes";
        EXPECT_TRUE(gap.waitFormShown);
        EXPECT_FALSE(fs::exists(SystemDef.TempFolder + "/hxacc.fbk"));
    }
}

}  // namespace
