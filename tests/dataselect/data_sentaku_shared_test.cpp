// Shared data in the data-selection dialog (stand-alone mode): rows whose data
// set lives in an area under a share root, fetched into the local slot
// "<SysDir>/<REC as four digits>" and stored back.
#include "dataselect/forms/data_sentaku_box.h"
#include "dataselect/forms/server_sentaku_box.h"
#include "db/data_infomation.h"
#include "tests/db/dm_fixture.h"
#include "ui/key_controls.h"
#include "ui/xplbutton.h"

#include <QCoreApplication>
#include <QPointer>
#include <QToolButton>

#include <filesystem>

using namespace dmtest;
using platform::fb::Query;
using platform::fb::TransactionScope;
namespace fs = std::filesystem;

namespace {

class Boxes : public IMessageBoxHost {
public:
    std::vector<TMessageInfoRec> box1;
    std::vector<TMessage2InfoRec> box2;
    int ShowMessageBox2(TMessage2InfoRec& info) override
    {
        box2.push_back(info);
        return 1;
    }
    int ShowMessageBox(TMessageInfoRec& info) override
    {
        box1.push_back(info);
        return 1;
    }
};

class SharedRows : public DataRoot {
protected:
    void SetUp() override
    {
        DataRoot::SetUp();
        SystemDef.GroupId = 10000;
        SystemDef.DataDir.clear();
        SystemDef.DataRootFolder = root_.Path();
        SystemDef.KyoyuDataAuto = 0;
        previousBoxes_ = SetMessageBoxHost(boxes_);
        MakeControlDb();
        MakeCompanyDb();   // the data set every area and slot here holds a copy of
        ASSERT_TRUE(DM->fnAccDefConnected("", 1));
        fs::create_directories(root_.Path() + "/srv1/rideraridir");
        ASSERT_TRUE(platform::AddShareRoot(root_.Path() + "/srv1", key_));
        share_ = root_.Path() + "/srv1/rideraridir";
        previousServerDialog_ = TDataSentakuBox::RunServerDialog;
    }
    void TearDown() override
    {
        for (auto& f : forms_)
            if (f) delete f.data();
        TDataSentakuBox::RunServerDialog = previousServerDialog_;
        SetMessageBoxHost(previousBoxes_);
        DataRoot::TearDown();
    }
    std::string Slot(int rec) const
    {
        char buf[16];
        std::snprintf(buf, sizeof buf, "/%.4d", rec);
        return sysDir_ + buf;
    }
    // A data set in folder: the company database and its information file.
    void DataSet(const std::string& folder, const std::string& name, std::uint8_t shareStatus = 1)
    {
        fs::create_directories(folder);
        fs::copy_file(dataDir_ + "/hxacc.fdb", folder + "/hxacc.fdb", fs::copy_options::overwrite_existing);
        TDataInfomation info;
        TDataInfomationRec rec;
        info.InitDataInfoRec(rec);
        rec.Status = 1;
        rec.ShareStatus = shareStatus;
        rec.DataListName = name;
        rec.Shougou = name;
        info.WriteIniFile(folder, "", rec);
    }
    void Row(int rec, const std::string& pasname, const std::string& name, int netdrive, int kyoyulock)
    {
        TransactionScope scope(DM->IBTransactionDEF);
        Query q(&DM->IBDatabaseDEF, &DM->IBTransactionDEF);
        q.SQL.Add("INSERT INTO DATALIST (REC,GROUPID,ENTTEXT,SHOUGOU,PASNAME,NETDRIVE,KYOYULOCK,DATATYPE,CODETYPE,NENDO,");
        q.SQL.Add("KISHU,KIMATU,VER_MAJOR,VER_MINOR1,VER_MINOR2,VER_TEXT,GASSAN)");
        q.SQL.Add("VALUES (:REC,10000,:E,:E,:P,:N,:K,1,1,2,'2021-04-01','2022-03-31',12,0,0,'12.0',0)");
        q.ParamByName("REC").SetInteger(rec);
        q.ParamByName("E").SetString(name);
        q.ParamByName("P").SetString(pasname);
        q.ParamByName("N").SetInteger(netdrive);
        q.ParamByName("K").SetInteger(kyoyulock);
        q.ExecQuery();
        scope.Commit();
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
    int ShareStatusOf(const std::string& folder)
    {
        TDataInfomation info;
        TDataInfomationRec rec;
        info.InitDataInfoRec(rec);
        info.ReadDataIni(folder, rec);
        return rec.ShareStatus;
    }
    TDataSentakuBox* Open(const std::string& params)
    {
        auto* box = new TDataSentakuBox;
        forms_.emplace_back(box);
        std::vector<std::string> lines = SplitProcessParams(params);
        lines.push_back("FormStyle=2");
        box->SetParams(lines);
        box->FKeepOnClose = true;
        box->PrepareRun();
        box->show();
        QCoreApplication::processEvents();
        box->PerfectGrid1->setFocus();
        box->UpdateKeyCaptions();
        return box;
    }
    bool Asked(const std::string& question) const
    {
        for (const Shown& s : dialogs_->shown)
            if (s.text == question) return true;
        return false;
    }

    std::string share_, key_;
    std::shared_ptr<Boxes> boxes_ = std::make_shared<Boxes>();
    std::shared_ptr<IMessageBoxHost> previousBoxes_;
    std::function<int(TServerSentakuBox&)> previousServerDialog_;
    std::vector<QPointer<TDataSentakuBox>> forms_;
};

const char* const kFetchQuestion = "共有データの取得を行います。よろしいですか？";

TEST_F(SharedRows, AStoredRowIsFetchedAndStoredWithTheButtonsWhileAutomationIsOff)
{
    const std::string area = share_ + "/sv0001";
    DataSet(area, "共有商店");
    Row(3, area, "共有商店", 1, 0);
    TDataSentakuBox* box = Open("SyoriType=0");
    ASSERT_TRUE(box->SelectDataFolder(Slot(3)));
    EXPECT_EQ(box->SharedState(box->CurrentRow()), 1);
    EXPECT_EQ(box->KeyCaption(skF12), "F12:");
    EXPECT_EQ(box->KeyCaption(skF4), "F4:割当解除");
    EXPECT_TRUE(box->btnKyoyuDataDown->isEnabled());
    EXPECT_FALSE(box->btnKyoyuDataUp->isEnabled());
    EXPECT_TRUE(box->cboxKyoyuDataAuto->isEnabled());

    ASSERT_FALSE(fs::exists(Slot(3)));
    box->btnKyoyuDataDown->click();
    EXPECT_TRUE(Asked(kFetchQuestion));
    EXPECT_TRUE(fs::is_regular_file(Slot(3) + "/hxacc.fdb"));
    EXPECT_EQ(One("SELECT KYOYULOCK FROM DATALIST WHERE REC=3"), "1");
    const int row = box->CurrentRow();
    ASSERT_GE(row, 0);
    EXPECT_EQ(box->SharedState(row), 2);
    EXPECT_EQ(box->GridRow(row).Cells[sentaku_col::Shared], "1");
    EXPECT_EQ(box->KeyCaption(skF12), "F12:選択");
    EXPECT_FALSE(box->btnKyoyuDataDown->isEnabled());
    ASSERT_TRUE(box->btnKyoyuDataUp->isEnabled());

    box->btnKyoyuDataUp->click();
    EXPECT_TRUE(Asked("共有データの保管を行います。よろしいですか？"));
    EXPECT_EQ(One("SELECT KYOYULOCK FROM DATALIST WHERE REC=3"), "0");
    EXPECT_EQ(box->SharedState(box->CurrentRow()), 1);
    EXPECT_EQ(box->GridRow(box->CurrentRow()).Cells[sentaku_col::Shared], "0");
    EXPECT_EQ(ShareStatusOf(area), 1);
}

TEST_F(SharedRows, WithAutomationTheChoiceTakesAStoredRowAsItIsAndACarryDialogFetchesItQuietly)
{
    const std::string area = share_ + "/sv0001";
    DataSet(area, "共有商店");
    DataSet(Slot(3), "共有商店");   // the copy a previous store left
    hxtest::WriteFileBytes(Slot(3) + "/marker", "local");
    Row(3, area, "共有商店", 1, 0);
    SystemDef.KyoyuDataAuto = 1;
    {
        TDataSentakuBox* box = Open("SyoriType=0");
        ASSERT_TRUE(box->SelectDataFolder(Slot(3)));
        EXPECT_EQ(box->KeyCaption(skF12), "F12:選択");
        EXPECT_FALSE(box->btnKyoyuDataDown->isEnabled()) << "the box is ticked";
        box->F12Click();
        EXPECT_EQ(box->result(), 1);
        EXPECT_EQ(SystemDef.DataDir, Slot(3));
        EXPECT_EQ(SystemDef.DataListPath, area);
        EXPECT_EQ(One("SELECT KYOYULOCK FROM DATALIST WHERE REC=3"), "0") << "not fetched";
        EXPECT_FALSE(Asked(kFetchQuestion));
    }
    dialogs_->shown.clear();
    TDataSentakuBox* carry = Open("SyoriType=5");
    ASSERT_TRUE(carry->SelectDataFolder(Slot(3)));
    carry->F12Click();
    EXPECT_FALSE(Asked(kFetchQuestion));
    EXPECT_EQ(One("SELECT KYOYULOCK FROM DATALIST WHERE REC=3"), "1") << "fetched before the carry step";
    EXPECT_EQ(ShareStatusOf(area), 2);
}

TEST_F(SharedRows, AnEmptyRowTakesTheAreaChosenInTheSharedDataDialog)
{
    const std::string area = share_ + "/sv0002";
    DataSet(area, "支店データ");
    Row(5, Slot(5), "", 0, 0);
    Row(6, Slot(6), "自社", 0, 0);
    DataSet(Slot(6), "自社");
    TDataSentakuBox::RunServerDialog = [&](TServerSentakuBox& d) {
        d.SelectedPath = area;
        d.SelectedName = "支店データ";
        d.DriveLetter = key_;
        return 1;
    };
    TDataSentakuBox* box = Open("SyoriType=0");
    ASSERT_TRUE(box->SelectDataFolder(Slot(5)));
    ASSERT_TRUE(box->btnKyoyuDataDown->isEnabled());
    EXPECT_FALSE(box->btnKyoyuDataUp->isEnabled());
    box->btnKyoyuDataDown->click();
    EXPECT_EQ(One("SELECT NETDRIVE||'|'||KYOYULOCK||'|'||PASNAME||'|'||ENTTEXT FROM DATALIST WHERE REC=5"),
              "1|1|" + area + "|支店データ");
    EXPECT_TRUE(fs::is_regular_file(Slot(5) + "/hxacc.fdb"));
    EXPECT_EQ(SystemDef.ZenkaiDrive, key_);
    ASSERT_GE(box->CurrentRow(), 0);
    EXPECT_EQ(box->SharedState(box->CurrentRow()), 2);

    // A local row with a data set is not replaced.
    ASSERT_TRUE(box->SelectDataFolder(Slot(6)));
    EXPECT_FALSE(box->btnKyoyuDataDown->isEnabled());
}

TEST_F(SharedRows, UnassigningAFetchedEmptyAreaRemovesTheLocalCopyAndMarksTheServerCopyStored)
{
    const std::string area = share_ + "/sv0003";
    DataSet(area, "空き領域", 2);
    DataSet(Slot(4), "空き領域", 2);
    Row(4, area, "空き領域", 1, 1);
    TDataSentakuBox* box = Open("SyoriType=0");
    ASSERT_TRUE(box->SelectDataFolder(Slot(4)));
    ASSERT_EQ(box->KeyCaption(skF4), "F4:割当解除");
    box->PressKey(Qt::Key_F4);
    ASSERT_EQ(boxes_->box1.size(), 1u);
    EXPECT_EQ(boxes_->box1[0].Caption, "共有データの割当解除");
    EXPECT_EQ(boxes_->box1[0].Lines.at(0), "【データ名】");
    EXPECT_EQ(boxes_->box1[0].Lines.at(6), "【共有データフォルダ】");
    EXPECT_FALSE(fs::exists(Slot(4)));
    EXPECT_EQ(One("SELECT NETDRIVE||'|'||KYOYULOCK||'|'||PASNAME FROM DATALIST WHERE REC=4"), "0|0|" + Slot(4));
    EXPECT_EQ(ShareStatusOf(area), 1);
    EXPECT_TRUE(fs::exists(area + "/hxacc.fdb")) << "the server copy stays";
}

}  // namespace
