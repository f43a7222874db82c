// Shared data in the data-selection dialog (stand-alone mode): rows whose data
// set lives in an area under a share root, fetched into the local slot
// "<SysDir>/<REC as four digits>" and stored back.
#include "comm/tusin_settei.h"
#include "dataselect/data_folder_copy.h"
#include "dataselect/forms/data_sentaku_box.h"
#include "tests/dataselect/sentaku_box_test_util.h"
#include "dataselect/forms/data_syosai_info_box.h"
#include "dataselect/forms/server_sentaku_box.h"
#include "db/common/file_ops.h"
#include "db/data_infomation.h"
#include "platform/disk_space.h"
#include "platform/inifile.h"
#include "tests/comm/tusin_test_support.h"
#include "tests/db/dm_fixture.h"
#include "tests/support/window_gap.h"
#include "tests/ui/widget_test_util.h"
#include "ui/halvex_edit.h"
#include "ui/key_controls.h"
#include "ui/xplbutton.h"

#include <QCoreApplication>
#include <QFocusEvent>
#include <QPointer>
#include <QToolButton>

#include <filesystem>

using namespace dmtest;
using platform::fb::Query;
using platform::fb::TransactionScope;
namespace fs = std::filesystem;

namespace {

using Boxes = RecordingMessageBoxes;

// A data-list row's version, kind, state and data place.
struct Extra {
    // The order of these members is part of the interface, because tests fill them by position:
    // {11, 0, 1, gkGassan} means version 11.0.1 with gassan set, and {12, 0, 0, 0, 1} sets
    // dataStatus alone. The defaults describe a version 12.0.0 row in DATALIST; a place other than
    // 0 sends the row to DATALIST_EX.
    int major = 12, minor1 = 0, minor2 = 0, gassan = 0, dataStatus = 0, place = 0;
};

// Fixture for the tests below. It keeps three copies of a row's state under the test's control:
// the list row in the control database, the slot under sysDir_, and the area under share_. Tests
// prepare these with Row and DataSet, drive a TDataSentakuBox, then read them back through One,
// IniOf and CompanyName. Dialogs are replaced through static hooks, so no test waits for a user.
class SharedRows : public DataRoot {
protected:
    // The base fixture is set up first and torn down last, so the settings, hooks and message host
    // changed here live entirely inside its lifetime.
    void SetUp() override
    {
        DataRoot::SetUp();
        // Must equal the GROUPID that Row writes, 10000, since the rows are inserted under that
        // group.
        SystemDef.GroupId = 10000;
        SystemDef.DataDir.clear();
        SystemDef.DataRootFolder = root_.Path();
        SystemDef.KyoyuDataAuto = 0;
        SystemDef.SisetuNoLimit = 1;   // an operator not limited to facilities
        SystemDef.SysDbVerMajor = 12;
        previousBoxes_ = SetMessageBoxHost(boxes_);
        MakeControlDb();
        // DataSet copies hxacc.fdb out of dataDir_, so this has to come before the first DataSet
        // call.
        MakeCompanyDb();   // the data set every area and slot here holds a copy of
        ASSERT_TRUE(DM->fnAccDefConnected("", 1));
        // The folder is created before its parent srv1 is registered as a share root; the areas
        // the tests use, such as sv0001, are then made below share_.
        fs::create_directories(root_.Path() + "/srv1/rideraridir");
        ASSERT_TRUE(platform::AddShareRoot(root_.Path() + "/srv1", key_));
        share_ = root_.Path() + "/srv1/rideraridir";
        // These hooks are static members and tests assign lambdas that capture locals by
        // reference, so the old values must return before the next test. RunFileDialog and
        // RunCloudReceive are not saved here; the tests that replace those two put them back
        // themselves.
        previousServerDialog_ = TDataSentakuBox::RunServerDialog;
        previousSettings_ = TDataSentakuBox::RunCloudSettings;
        previousSend_ = TDataSentakuBox::RunCloudSend;
        previousSyosai_ = TDataSentakuBox::RunSyosaiDialog;
    }
    void TearDown() override
    {
        // A box that a test deleted itself has already turned its QPointer to null, so it is not
        // deleted twice. The remaining boxes go while the hooks, the message host and the base
        // fixture are still in place.
        for (auto& f : forms_)
            if (f) delete f.data();
        TDataSentakuBox::RunServerDialog = previousServerDialog_;
        TDataSentakuBox::RunCloudSettings = previousSettings_;
        TDataSentakuBox::RunCloudSend = previousSend_;
        TDataSentakuBox::RunSyosaiDialog = previousSyosai_;
        // A global that the data place test sets to 1; the other tests rely on it being 0.
        ConnectMode = 0;
        SetMessageBoxHost(previousBoxes_);
        DataRoot::TearDown();
    }
    std::string Slot(int rec) const
    {
        // The precision pads with zeros, so rec 3 gives "/0003". Sixteen bytes hold the slash, the
        // longest int with its sign (11 characters) and the terminator.
        char buf[16];
        std::snprintf(buf, sizeof buf, "/%.4d", rec);
        return sysDir_ + buf;
    }
    // A data set in folder: the company database and its information file.
    void DataSet(const std::string& folder, const std::string& name, std::uint8_t shareStatus = 1)
    {
        fs::create_directories(folder);
        // The name argument goes to the information file alone; the copied database keeps whatever
        // company row dataDir_ held. A test that needs a company row in this copy calls
        // CompanyName afterwards. Overwriting lets the same folder be filled again.
        fs::copy_file(dataDir_ + "/hxacc.fdb", folder + "/hxacc.fdb", fs::copy_options::overwrite_existing);
        TDataInfomation info;
        TDataInfomationRec rec;
        info.InitDataInfoRec(rec);
        rec.Status = 1;
        // 1 marks a set as stored on the server and 2 as fetched to a computer. A test that starts
        // from a fetched row passes 2 for both the area and the slot, and gives the row kyoyulock
        // 1 to agree with them.
        rec.ShareStatus = shareStatus;
        rec.DataListName = name;
        rec.Shougou = name;
        info.WriteIniFile(folder, "", rec);
    }
    // Inserts and commits one list row. netdrive 1 with kyoyulock 0 is a shared row in its stored
    // state, 1 with 1 a fetched one, and 0 with 0 a local one. For a shared row pasname is the
    // area, although the box still finds the row by its slot folder.
    void Row(int rec, const std::string& pasname, const std::string& name, int netdrive, int kyoyulock, Extra x = {})
    {
        TransactionScope scope(DM->IBTransactionDEF);
        Query q(&DM->IBDatabaseDEF, &DM->IBTransactionDEF);
        // DATALIST_EX has the extra leading column DATAPLACEREC, so the column list and the value
        // list must both grow at the front. The parameter exists only in that form of the
        // statement, which is why it is bound under the same condition below.
        q.SQL.Add(x.place == 0 ? "INSERT INTO DATALIST (" : "INSERT INTO DATALIST_EX (DATAPLACEREC,");
        q.SQL.Add("REC,GROUPID,ENTTEXT,SHOUGOU,PASNAME,NETDRIVE,KYOYULOCK,DATATYPE,CODETYPE,NENDO,");
        q.SQL.Add("KISHU,KIMATU,VER_MAJOR,VER_MINOR1,VER_MINOR2,VER_TEXT,GASSAN,DATA_STATUS)");
        q.SQL.Add(x.place == 0 ? "VALUES (" : "VALUES (:PLACE,");
        // :E appears twice, so name fills ENTTEXT and SHOUGOU alike. VER_TEXT is fixed at '12.0'
        // whatever version numbers x carries.
        q.SQL.Add(":REC,10000,:E,:E,:P,:N,:K,1,1,2,'2021-04-01','2022-03-31',:A,:B,:C,'12.0',:G,:S)");
        if (x.place != 0) q.ParamByName("PLACE").SetInteger(x.place);
        q.ParamByName("A").SetInteger(x.major);
        q.ParamByName("B").SetInteger(x.minor1);
        q.ParamByName("C").SetInteger(x.minor2);
        q.ParamByName("G").SetInteger(x.gassan);
        q.ParamByName("S").SetInteger(x.dataStatus);
        q.ParamByName("REC").SetInteger(rec);
        q.ParamByName("E").SetString(name);
        q.ParamByName("P").SetString(pasname);
        q.ParamByName("N").SetInteger(netdrive);
        q.ParamByName("K").SetInteger(kyoyulock);
        q.ExecQuery();
        scope.Commit();
    }
    // Commits before returning, so that a box opened or refreshed afterwards sees the change.
    void Def(const std::string& sql)
    {
        TransactionScope scope(DM->IBTransactionDEF);
        Query q(&DM->IBDatabaseDEF, &DM->IBTransactionDEF);
        q.SQL.Add(sql);
        q.ExecQuery();
        scope.Commit();
    }
    // The company row of a data set's database (given a name: made first; with
    // update: changed first).
    std::string CompanyName(const std::string& folder, const std::string& rename = "", const std::string& update = "")
    {
        // An EXPECT and not an ASSERT, because gtest's ASSERT macros return without a value and
        // this function returns a string. The data connection is opened here and closed again
        // below, so callers, including the hooks that run in the middle of a box operation, need
        // not have one open.
        EXPECT_TRUE(DM->fnAccDatConnected("", folder, 0));
        TransactionScope scope(DM->IBTransactionDAT);
        Query q(&DM->IBDatabaseDAT, &DM->IBTransactionDAT);
        // The update runs before the insert, so it acts on a row that is already there. Passing an
        // update without a rename is how tests alter an existing company row.
        if (!update.empty()) {
            q.SQL.Add(update);
            q.ExecQuery();
            q.Close();
            // SQL.Add appends, so the text must be emptied or the next statement would be joined
            // to this one.
            q.SQL.Clear();
        }
        if (!rename.empty()) {
            // An insert, not an update: rename is for a data set whose ACCDEF1 has no row with
            // REC=1 yet.
            q.SQL.Add("INSERT INTO ACCDEF1 (REC,ENTTEXT,DATATYPE,CODETYPE,SHOUGOU,NENDO,KISHU,KIMATU)");
            q.SQL.Add("VALUES (1,:E,1,1,:E,1,'2021-04-01','2022-03-31')");
            q.ParamByName("E").SetString(rename);
            q.ExecQuery();
            q.Close();
            q.SQL.Clear();
        }
        q.SQL.Add("SELECT ENTTEXT FROM ACCDEF1 WHERE REC=1");
        q.ExecQuery();
        const std::string v = q.Eof() ? "<none>" : q.Fields(0).AsString();
        q.Close();
        scope.Commit();
        DM->fnAccDatDisconnect("", 0, 0);
        return v;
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
    TDataInfomationRec IniOf(const std::string& folder)
    {
        TDataInfomation info;
        TDataInfomationRec rec;
        info.InitDataInfoRec(rec);
        info.ReadDataIni(folder, rec);
        return rec;
    }
    int ShareStatusOf(const std::string& folder) { return IniOf(folder).ShareStatus; }
    TDataSentakuBox* Open(const std::string& params) { return OpenSentakuBox(params, forms_); }
    // Compares the whole text, and looks through everything recorded since dialogs_->shown was
    // last cleared. A test that checks for a question a second time, or for its absence, clears
    // the list first or an earlier dialog would answer for it.
    bool Asked(const std::string& question) const
    {
        for (const Shown& s : dialogs_->shown)
            if (s.text == question) return true;
        return false;
    }

    std::string share_, key_;
    // Records the message boxes: box1 and box2 hold the calls by kind, and tests read captions and
    // lines from them. Plain questions and errors land in dialogs_->shown instead, so a check for
    // silence may have to look at both.
    std::shared_ptr<Boxes> boxes_ = std::make_shared<Boxes>();
    std::shared_ptr<IMessageBoxHost> previousBoxes_;
    std::function<int(TServerSentakuBox&)> previousServerDialog_;
    std::function<int(TfrmTusinSettei&, const std::string&)> previousSettings_;
    std::function<int(TfmDataTusin&, const std::string&)> previousSend_;
    std::function<int(TDataSyosaiInfoBox&)> previousSyosai_;
    // Boxes opened through Open, for TearDown to delete. QPointer lets a test delete its box
    // early.
    std::vector<QPointer<TDataSentakuBox>> forms_;
};

const char* const kFetchQuestion = "共有データの取得を行います。よろしいですか？";

// Follows one row through a full cycle by button: state 1 with KYOYULOCK 0, fetched to state 2
// with KYOYULOCK 1, stored back to state 1 with KYOYULOCK 0. The fetch and store buttons are
// enabled in turn, never both.
TEST_F(SharedRows, AStoredRowIsFetchedAndStoredWithTheButtonsWhileAutomationIsOff)
{
    const std::string area = share_ + "/sv0001";
    DataSet(area, "共有商店");
    Row(3, area, "共有商店", 1, 0);
    TDataSentakuBox* box = Open("SyoriType=0");
    // The row's PASNAME is the area, yet it is selected by its local slot.
    ASSERT_TRUE(box->SelectDataFolder(Slot(3)));
    EXPECT_EQ(box->SharedState(box->CurrentRow()), 1);
    // Without a local copy and with automation off the row cannot be chosen, so F12 has no
    // caption. It gains one after the fetch.
    EXPECT_EQ(box->KeyCaption(skF12), "F12:");
    EXPECT_EQ(box->KeyCaption(skF4), "F4:割当解除");
    EXPECT_TRUE(box->btnKyoyuDataDown->isEnabled());
    EXPECT_FALSE(box->btnKyoyuDataUp->isEnabled());
    EXPECT_TRUE(box->cboxKyoyuDataAuto->isEnabled());

    // Proves that the database found in the slot after the click came from the fetch.
    ASSERT_FALSE(fs::exists(Slot(3)));
    box->btnKyoyuDataDown->click();
    EXPECT_TRUE(Asked(kFetchQuestion));
    EXPECT_TRUE(fs::is_regular_file(Slot(3) + "/hxacc.fdb"));
    EXPECT_EQ(One("SELECT KYOYULOCK FROM DATALIST WHERE REC=3"), "1");
    // The row index is read again after the fetch instead of being kept from before, and checked
    // for being a row at all before it is used as an index.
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

// A store or fetch that copies nothing says why, and leaves both copies and
// their states as they were: a fetch whose copy comes out short, a store onto
// a disk without room for it.
TEST_F(SharedRows, AFailedStoreOrFetchSaysWhyAndChangesNothing)
{
    const std::string area = share_ + "/sv0001";
    DataSet(area, "共有商店");
    Row(3, area, "共有商店", 1, 0);
    const std::string areaDb = hxtest::ReadFileBytes(area + "/hxacc.fdb");
    const auto plainCopy = TDataInfomation::DefaultCopyFileProc;
    // Writes half of the database and still returns true, so the failure has to be noticed from
    // the copied file and not from the return value. The other files go through the ordinary copy,
    // which leaves the database as the single cause.
    TDataInfomation::DefaultCopyFileProc = [](const std::string& from, const std::string& to) {
        if (from.find("hxacc.fdb") == std::string::npos) return CopyFileTo(from, to);
        const std::string bytes = hxtest::ReadFileBytes(from);
        hxtest::WriteFileBytes(to, bytes.substr(0, bytes.size() / 2));   // the line broke off half-way
        return true;
    };
    TDataSentakuBox* box = Open("SyoriType=0");
    ASSERT_TRUE(box->SelectDataFolder(Slot(3)));
    box->btnKyoyuDataDown->click();
    // Put back before the checks, because the second fetch further down has to succeed.
    TDataInfomation::DefaultCopyFileProc = plainCopy;
    ASSERT_EQ(boxes_->box1.size(), 1u);
    EXPECT_EQ(boxes_->box1[0].MainText, "共有データの取得に失敗しました。");
    ASSERT_FALSE(boxes_->box1[0].Lines.empty());
    // rfind with position 0 tests for a prefix. The text after the opening bracket is left open.
    EXPECT_EQ(boxes_->box1[0].Lines[0].rfind("\"" + area + "/hxacc.fdb\"のコピーが途中で切れました。(", 0), 0u)
        << boxes_->box1[0].Lines[0];
    // The half-written file must not stay behind, or the slot would appear to hold a data set.
    EXPECT_FALSE(fs::exists(Slot(3) + "/hxacc.fdb"));
    EXPECT_EQ(hxtest::ReadFileBytes(area + "/hxacc.fdb"), areaDb);
    EXPECT_EQ(ShareStatusOf(area), 1);
    EXPECT_EQ(IniOf(area).Status, 1);
    EXPECT_EQ(One("SELECT KYOYULOCK FROM DATALIST WHERE REC=3"), "0");
    EXPECT_EQ(box->SharedState(box->CurrentRow()), 1);

    // Fetched, then a store whose files do not fit the server's disk.
    boxes_->box1.clear();
    box->btnKyoyuDataDown->click();
    ASSERT_TRUE(boxes_->box1.empty());
    ASSERT_EQ(box->SharedState(box->CurrentRow()), 2);
    // The server's free space is the test's own, whatever other writers do to the disk.
    const std::uint64_t room = std::uint64_t{1} << 20;
    hxtest::WriteFileBytes(Slot(3) + "/hxacc.bak", "BACKUP");
    // With room at 1 << 20 = 1,048,576 bytes, this file alone takes 1,048,577, one byte too many
    // whatever size the database has. It is added after the fetch, so the area has no hxacc.bak,
    // and finding one there later would mean that copying had begun.
    fs::resize_file(Slot(3) + "/hxacc.bak", room + 1);   // sparse
    // Both information files are kept byte for byte, so a status mark changed for the attempt and
    // not put back would show.
    const std::string areaIni = hxtest::ReadFileBytes(TDataInfomation::IniFileName(area));
    const std::string localIni = hxtest::ReadFileBytes(TDataInfomation::IniFileName(Slot(3)));
    const auto diskSpace = TDataInfomation::DefaultDiskSpaceProc;
    // Gives the same answer for every folder. The room captured here comes back in the message as
    // "1,048,576", while the required size is not compared, since it depends on the database.
    TDataInfomation::DefaultDiskSpaceProc = [&](const std::string&) {
        return std::optional<platform::DiskSpace>(platform::DiskSpace{room, 1});
    };
    box->btnKyoyuDataUp->click();
    TDataInfomation::DefaultDiskSpaceProc = diskSpace;
    ASSERT_EQ(boxes_->box1.size(), 1u);
    EXPECT_EQ(boxes_->box1[0].MainText, "共有データの保管に失敗しました。");
    ASSERT_FALSE(boxes_->box1[0].Lines.empty());
    EXPECT_EQ(boxes_->box1[0].Lines[0], "\"" + area + "\"の空き容量が足りません。");
    ASSERT_GE(boxes_->box1[0].Lines.size(), 2u);
    EXPECT_EQ(boxes_->box1[0].Lines[1].rfind("必要な容量: ", 0), 0u);
    EXPECT_NE(boxes_->box1[0].Lines[1].find("　空き容量: 1,048,576 バイト"), std::string::npos);
    EXPECT_FALSE(fs::exists(area + "/hxacc.bak"));
    EXPECT_EQ(hxtest::ReadFileBytes(area + "/hxacc.fdb"), areaDb);
    EXPECT_EQ(hxtest::ReadFileBytes(TDataInfomation::IniFileName(area)), areaIni);
    EXPECT_EQ(hxtest::ReadFileBytes(TDataInfomation::IniFileName(Slot(3))), localIni);
    EXPECT_EQ(One("SELECT KYOYULOCK FROM DATALIST WHERE REC=3"), "1");
    EXPECT_EQ(box->SharedState(box->CurrentRow()), 2);
    fs::remove(Slot(3) + "/hxacc.bak");
}

// With automation on, the two dialogs treat the same stored row differently. SyoriType=0 takes it
// without fetching and KYOYULOCK stays 0; SyoriType=5 fetches it before its carry step, without
// the question, and KYOYULOCK becomes 1.
TEST_F(SharedRows, WithAutomationTheChoiceTakesAStoredRowAsItIsAndACarryDialogFetchesItQuietly)
{
    const std::string area = share_ + "/sv0001";
    DataSet(area, "共有商店");
    DataSet(Slot(3), "共有商店");   // the copy a previous store left
    hxtest::WriteFileBytes(Slot(3) + "/marker", "local");
    Row(3, area, "共有商店", 1, 0);
    // Set before the box is opened, which then shows its automation box ticked and the fetch
    // button disabled.
    SystemDef.KyoyuDataAuto = 1;
    {
        TDataSentakuBox* box = Open("SyoriType=0");
        ASSERT_TRUE(box->SelectDataFolder(Slot(3)));
        EXPECT_EQ(box->KeyCaption(skF12), "F12:選択");
        EXPECT_FALSE(box->btnKyoyuDataDown->isEnabled()) << "the box is ticked";
        box->F12Click();
        EXPECT_EQ(box->result(), 1);
        // The two paths differ for a shared row: DataDir is the local slot that will be worked on,
        // DataListPath the area on the server.
        EXPECT_EQ(SystemDef.DataDir, Slot(3));
        EXPECT_EQ(SystemDef.DataListPath, area);
        EXPECT_EQ(One("SELECT KYOYULOCK FROM DATALIST WHERE REC=3"), "0") << "not fetched";
        EXPECT_FALSE(Asked(kFetchQuestion));
    }
    // Leaves the list to the carry dialog, so the later check for the question speaks of that
    // dialog alone.
    dialogs_->shown.clear();
    // Without a carry path the save asks for a folder: cancelled here, so
    // the fetched copy is not stored back.
    const auto fileDialog = TDataSentakuBox::RunFileDialog;
    int asked = 0;
    TDataSentakuBox::RunFileDialog = [&](TFileOperationBox&) {
        ++asked;
        return 2;
    };
    TDataSentakuBox* carry = Open("SyoriType=5");
    ASSERT_TRUE(carry->SelectDataFolder(Slot(3)));
    carry->F12Click();
    TDataSentakuBox::RunFileDialog = fileDialog;
    // Shows that the carry step was really reached; otherwise the missing question would prove
    // little.
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(Asked(kFetchQuestion));
    EXPECT_EQ(One("SELECT KYOYULOCK FROM DATALIST WHERE REC=3"), "1") << "fetched before the carry step";
    // The area's own file must agree with the list row: both now say that the data is fetched.
    EXPECT_EQ(ShareStatusOf(area), 2);
}

// An unnamed row without a folder becomes a shared row in one click. NETDRIVE and KYOYULOCK go
// from 0 to 1, PASNAME from the slot to the area, and the name is the one picked in the dialog.
TEST_F(SharedRows, AnEmptyRowTakesTheAreaChosenInTheSharedDataDialog)
{
    const std::string area = share_ + "/sv0002";
    DataSet(area, "支店データ");
    Row(5, Slot(5), "", 0, 0);
    Row(6, Slot(6), "自社", 0, 0);
    DataSet(Slot(6), "自社");
    // Answers the dialog as a user pressing OK would: the selection is written into the form's
    // members and 1 is returned. DriveLetter receives the share's key, which the box is expected
    // to remember in ZenkaiDrive.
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

// The local copy is a whole data set: its removal waits for the disk off the
// window thread, whose timer keeps firing. The removal is slowed as a busy
// disk would make it.
TEST_F(SharedRows, UnassigningAFetchedEmptyAreaRemovesTheLocalCopyAndMarksTheServerCopyStored)
{
    const std::string area = share_ + "/sv0003";
    // Area, slot and row all start in the fetched state, so the unassignment has a local copy to
    // remove and a server mark to reset from 2 to 1.
    DataSet(area, "空き領域", 2);
    DataSet(Slot(4), "空き領域", 2);
    Row(4, area, "空き領域", 1, 1);
    TDataSentakuBox* box = Open("SyoriType=0");
    ASSERT_TRUE(box->SelectDataFolder(Slot(4)));
    ASSERT_EQ(box->KeyCaption(skF4), "F4:割当解除");
    // The delay of 250 is above the limit of 200 tested below. If the removal ran on the window
    // thread, its timer would be silent for the whole delay and the gap check would fail. Keep the
    // delay the larger of the two.
    hxtest::ScopedSlowFileOperations removal({"remove " + Slot(4)}, 250);
    hxtest::WindowGap gap;
    gap.Watch([&] {
        box->PressKey(Qt::Key_F4);
        return 0;
    });
    // gtest evaluates the streamed message only when the check fails, and then the list has an
    // element, so front() is not called on an empty list.
    EXPECT_TRUE(dialogs_->shown.empty()) << dialogs_->shown.front().text;
    // The folder's removal, then the row's refresh removing its settings file.
    ASSERT_GE(removal.Stretches().size(), 1u);
    EXPECT_EQ(removal.OnWindowThread(), 0);
    EXPECT_LT(removal.LongestGap(gap), 200) << gap.fired.size() << " firings";
    ASSERT_EQ(boxes_->box1.size(), 1u);
    EXPECT_EQ(boxes_->box1[0].Caption, "共有データの割当解除");
    EXPECT_EQ(boxes_->box1[0].Lines.at(0), "【データ名】");
    EXPECT_EQ(boxes_->box1[0].Lines.at(6), "【共有データフォルダ】");
    EXPECT_FALSE(fs::exists(Slot(4)));
    // Both marks are cleared and the path returns to the slot, which makes this an ordinary local
    // row again.
    EXPECT_EQ(One("SELECT NETDRIVE||'|'||KYOYULOCK||'|'||PASNAME FROM DATALIST WHERE REC=4"), "0|0|" + Slot(4));
    EXPECT_EQ(ShareStatusOf(area), 1);
    EXPECT_TRUE(fs::exists(area + "/hxacc.fdb")) << "the server copy stays";
}

// A fetch and a store copy the whole data set between the server folder and
// this computer: off the window thread, whose timer keeps firing, each under
// its question. The database's copy is slowed as a slow line would make it.
TEST_F(SharedRows, AFetchAndAStoreCopyTheDataSetOffTheWindowThread)
{
    const std::string area = share_ + "/sv0001";
    DataSet(area, "共有商店");
    Row(3, area, "共有商店", 1, 0);
    TDataSentakuBox* box = Open("SyoriType=0");
    ASSERT_TRUE(box->SelectDataFolder(Slot(3)));
    struct Case {
        const char* what;
        QAbstractButton* button;
        std::string copy;
        const char* question;
        int state;
    };
    // The order matters: the store needs the state 2 that the fetch leaves. The blank after each
    // path ends the source name, so a file whose name merely begins with hxacc.fdb is not slowed
    // or counted.
    const Case cases[] = {
        {"the fetch", box->btnKyoyuDataDown, "copy " + area + "/hxacc.fdb ", kFetchQuestion, 2},
        {"the store", box->btnKyoyuDataUp, "copy " + Slot(3) + "/hxacc.fdb ", "共有データの保管を行います。よろしいですか？", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dialogs_->shown.clear();
        // Made anew for each case, so the single stretch expected below belongs to this copy
        // alone. As in the unassign test, the delay of 250 must stay above the limit of 200.
        hxtest::ScopedSlowFileOperations copies({c.copy}, 250);
        hxtest::WindowGap gap;
        gap.Watch([&] {
            c.button->click();
            return 0;
        });
        EXPECT_TRUE(Asked(c.question));
        EXPECT_TRUE(boxes_->box1.empty()) << boxes_->box1.front().MainText;
        ASSERT_EQ(copies.Stretches().size(), 1u);
        EXPECT_EQ(copies.OnWindowThread(), 0);
        EXPECT_LT(copies.LongestGap(gap), 200) << gap.fired.size() << " firings";
        EXPECT_EQ(box->SharedState(box->CurrentRow()), c.state);
    }
    EXPECT_EQ(ShareStatusOf(area), 1);
}

// Three rows meet the checks one after the other. Version 11.0.0 is below 11.0.1 and is refused;
// 11.0.1 is high enough but gkGassan is refused for its kind; the last row passes both, and goes
// through settings and send twice because the first send fails.
TEST_F(SharedRows, TheCloudButtonChecksVersionAndKindThenRecordsTheAreaTheDataWasSentTo)
{
    DataSet(Slot(1), "旧版");
    Row(1, Slot(1), "旧版", 0, 0, {11, 0, 0});
    DataSet(Slot(2), "合算");
    Row(2, Slot(2), "合算", 0, 0, {11, 0, 1, gkGassan});
    DataSet(Slot(3), "新版");
    // The company row must exist, since the settings hook below updates CLOUD_LINE in it and an
    // update without a matching row would change nothing.
    CompanyName(Slot(3), "新版");
    Row(3, Slot(3), "新版", 0, 0, {11, 0, 1});
    int settings = 0, sends = 0;
    // Acts for the settings form: it sets the result members the box reads afterwards and writes
    // CLOUD_LINE to the database. It runs once more after the failed send.
    TDataSentakuBox::RunCloudSettings = [&](TfrmTusinSettei& form, const std::string& folder) {
        ++settings;
        EXPECT_EQ(folder, Slot(3));
        form.FResultArea = 4;   // a blank area: the local data set goes to it
        form.FUploadLocal = true;
        CompanyName(folder, "", "UPDATE ACCDEF1 SET CLOUD_LINE=4 WHERE REC=1");   // as the form stores it
        return 0;
    };
    TDataSentakuBox::RunCloudSend = [&](TfmDataTusin&, const std::string& folder) {
        EXPECT_EQ(folder, Slot(3));
        // The first call returns 5, a failure, the second 0. The expected sequence is settings,
        // send, error message, settings, send, which gives the count of 2 for both.
        return ++sends == 1 ? 5 : 0;   // the first send fails
    };
    TDataSentakuBox* box = Open("SyoriType=0");
    ASSERT_FALSE(box->btnCloudShare->isHidden());

    ASSERT_TRUE(box->SelectDataFolder(Slot(1)));
    ASSERT_TRUE(box->btnCloudShare->isEnabled());
    box->btnCloudShare->click();
    ASSERT_EQ(boxes_->box2.size(), 1u);
    EXPECT_EQ(boxes_->box2[0].Lines[0].Text, "データバージョンが \"Ver11.0.1\" に達していないため、クラウドシェアはご利用できません。");
    ASSERT_TRUE(box->SelectDataFolder(Slot(2)));
    box->btnCloudShare->click();
    EXPECT_TRUE(Asked("合算・分散データはクラウドシェアの設定はおこなえません。"));
    // Checked before the third row is tried, so neither refused row can have opened the settings.
    EXPECT_EQ(settings, 0);

    ASSERT_TRUE(box->SelectDataFolder(Slot(3)));
    ASSERT_TRUE(box->btnCloudShare->isEnabled());
    box->btnCloudShare->click();
    EXPECT_EQ(settings, 2) << "the settings open again after the failed send";
    EXPECT_EQ(sends, 2);
    EXPECT_TRUE(Asked("クラウドシェア送信処理でエラーが発生しました。設定画面を開きます。"));
    EXPECT_EQ(One("SELECT CLOUD FROM DATALIST WHERE REC=3"), "1");
    EXPECT_EQ(IniOf(Slot(3)).CloudShare, 1);
    // Row does not fill CLOUD, so it may be NULL here; COALESCE turns that into 0 for the
    // comparison.
    EXPECT_EQ(One("SELECT COALESCE(CLOUD,0) FROM DATALIST WHERE REC=1"), "0");
    EXPECT_TRUE(box->PerfectGrid1->isEnabled());
}

// After the check-out of a cloud-shared data set the copy and the save
// register its area as shared (1730); when that fails they end there, with
// the release's message, and the row shows the received data.
TEST_F(SharedRows, ACopyOrSaveEndsWhenTheCheckedOutAreaCannotBeRegistered)
{
    DataSet(Slot(1), "雲商店");
    CompanyName(Slot(1), "雲商店");
    Row(1, Slot(1), "雲商店", 0, 0);
    CompanyName(Slot(1), "", "UPDATE ACCDEF1 SET CLOUD_LINE=5 WHERE REC=1");
    Def("UPDATE DATALIST SET CLOUD=1 WHERE REC=1");
    const auto previousReceive = TDataSentakuBox::RunCloudReceive;
    const auto previousFile = TDataSentakuBox::RunFileDialog;
    int receives = 0, fileDialogs = 0;
    // The check-out stand-in: the area's data arrives with another company name.
    TDataSentakuBox::RunCloudReceive = [&](TfmDataTusin&, const std::string& folder) {
        ++receives;
        // The changed SHOUGOU marks the received data. When the row later shows this name, it must
        // have been read again after the check-out.
        CompanyName(folder, "", "UPDATE ACCDEF1 SET SHOUGOU='受信商店' WHERE REC=1");
        AccInf.CLOUD_LINE = 5;
        return 0;
    };
    TDataSentakuBox::RunFileDialog = [&](TFileOperationBox&) {
        ++fileDialogs;
        return 0;
    };
    struct Case {
        const char* name;
        std::string answer;   // to 1730
        bool goesOn;
        const char* message;  // the start of the one message shown
    } cases[] = {
        {"refused", hxtest::RelayStatusAnswer("999"), false, "　\r\nサーバーエラー(999)\r\n "},
        {"broken off", "", false, "　\r\nサーバーに接続出来ません。\r\n接続先: localhost:"},
        {"registered", hxtest::RelayStatusAnswer("000"), true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new relay server for each case, so the request counts at the end of the loop cover one
        // copy and one save.
        tusintest::RelayEnv relay;
        relay.server.SetAnswer(1730, c.answer);
        // The previous case's check-out left the received name in the database; without this reset
        // the refresh check would pass even if nothing had been refreshed.
        CompanyName(Slot(1), "", "UPDATE ACCDEF1 SET SHOUGOU='雲商店' WHERE REC=1");
        TDataSentakuBox* box = Open("SyoriType=0");
        ASSERT_TRUE(box->SelectDataFolder(Slot(1)));
        ASSERT_EQ(box->RowRec(box->CurrentRow()).CLOUD, 1);
        dialogs_->shown.clear();
        receives = fileDialogs = 0;

        // The copy first checks the data out, then registers the area. Status 6 in the information
        // file marks the source of a pending copy; a copy that ended early must leave it at 1.
        box->CopyPaste();
        EXPECT_EQ(receives, 1);
        EXPECT_EQ(box->CopyPending(), c.goesOn);
        EXPECT_EQ(IniOf(Slot(1)).Status, c.goesOn ? 6 : 1);
        if (!c.goesOn) {
            EXPECT_EQ(box->RowRec(box->CurrentRow()).SHOUGOU, "受信商店") << "the row is refreshed";
            ASSERT_EQ(dialogs_->shown.size(), 1u);
            EXPECT_EQ(dialogs_->shown[0].text.rfind(c.message, 0), 0u) << dialogs_->shown[0].text;
            EXPECT_EQ(dialogs_->shown[0].type, platform::MsgType::Error);
        }
        // Cancels the pending copy, so the save starts from the same state in all cases.
        if (box->CopyPending()) box->ESCClick();

        dialogs_->shown.clear();
        // The return value is 0 whether or not the registration succeeds, so the count of file
        // dialogs is what tells the outcomes apart.
        EXPECT_EQ(box->SaveData(), 0);
        EXPECT_EQ(receives, 2);
        EXPECT_EQ(fileDialogs, c.goesOn ? 1 : 0) << "the save goes on only after the registration";
        if (!c.goesOn) {
            EXPECT_EQ(dialogs_->shown.size(), 1u);
        }
        const auto requests = relay.server.Requests();
        EXPECT_EQ(tusintest::WithCode(requests, 1730).size(), 2u);
        // One registration for the copy and one for the save: two requests in total, both with
        // code 1730.
        EXPECT_EQ(requests.size(), 2u) << "nothing else is asked of the relay server";
        delete box;
    }
    TDataSentakuBox::RunCloudReceive = previousReceive;
    TDataSentakuBox::RunFileDialog = previousFile;
}

// A company database older than the program reads as it is (data version
// 0.1.0, whose settings keep the year as NENDO) does not overwrite its row:
// the row keeps its figures through a refresh and is listed again.
TEST_F(SharedRows, ARefreshLeavesTheRowOfAnOldCompanyDatabaseAsItIs)
{
    fs::create_directories(Slot(1));
    hxtest::CreateCompanyDb010(Slot(1) + "/hxacc.fdb");
    TDataInfomationRec ini;
    TDataInfomation().InitDataInfoRec(ini);
    ini.Status = 1;
    ini.DataListName = "旧版商店";
    TDataInfomation().WriteIniFile(Slot(1), "", ini);
    Row(1, Slot(1), "旧版商店", 0, 0);
    // Row inserted NENDO 2; 3 and 'A01' are values that the list alone holds, so a refresh that
    // overwrote the row would be noticed.
    Def("UPDATE DATALIST SET DATACODE='A01', NENDO=3 WHERE REC=1");
    DataSet(Slot(2), "新版商店");
    // The second data set is the counterpart: its database differs from its list row, and the
    // refresh has to carry that difference over. This shows that the old database is passed over
    // on its own and not because refreshing does nothing.
    CompanyName(Slot(2), "新版商事");   // the list row still says 新版商店
    Row(2, Slot(2), "新版商店", 0, 0);
    // Joins the figures into one string, beginning "A01:3:12.0:", for comparison before and after
    // the refresh.
    const std::string row1 = "SELECT DATACODE||':'||NENDO||':'||VER_MAJOR||'.'||VER_MINOR1||':'||VER_TEXT||':'||KISHU "
                             "FROM DATALIST WHERE REC=1";
    const std::string before = One(row1);
    const std::string params = "SyoriType=0\rJyokenSet=1\rDataVerMajor=12";
    TDataSentakuBox* box = Open(params);
    ASSERT_TRUE(box->SelectDataFolder(Slot(1)));
    box->DataListRefresh(-1);
    EXPECT_EQ(One(row1), before);
    ASSERT_TRUE(box->SelectDataFolder(Slot(1)));
    EXPECT_EQ(box->RowRec(box->CurrentRow()).DATACODE, "A01");
    EXPECT_EQ(box->RowRec(box->CurrentRow()).NENDO, 3);
    EXPECT_EQ(box->RowRec(box->CurrentRow()).VER_MAJOR, 12);
    EXPECT_EQ(One("SELECT SHOUGOU FROM DATALIST WHERE REC=2"), "新版商事") << "a current data set is still read";
    EXPECT_TRUE(dialogs_->shown.empty()) << dialogs_->shown[0].text;
    delete box;
    // Opened with the same params, so the row again meets DataVerMajor=12 with the VER_MAJOR of 12
    // it kept.
    TDataSentakuBox* again = Open(params);
    EXPECT_TRUE(again->SelectDataFolder(Slot(1))) << "the row is listed again";
}

// Covers two outcomes of the details dialog. OK with a new name has to reach the company database,
// the information file, the list row and the grid; a rebuild has to clear the broken mark even if
// the dialog is then closed without OK.
TEST_F(SharedRows, TheDetailsWriteANewNameEverywhereAndARebuildClearsTheBrokenMark)
{
    DataSet(Slot(1), "旧名");
    ASSERT_EQ(CompanyName(Slot(1), "旧名"), "旧名");
    Row(1, Slot(1), "旧名", 0, 0);
    DataSet(Slot(2), "壊れた会社");
    CompanyName(Slot(2), "壊れた会社");
    Row(2, Slot(2), "壊れた会社", 0, 0, {12, 0, 0, 0, 1});
    TDataSentakuBox::RunSyosaiDialog = [&](TDataSyosaiInfoBox& d) {
        EXPECT_EQ(d.DataPath, Slot(1));
        EXPECT_EQ(d.ListName, "旧名");
        EXPECT_TRUE(d.CanEdit);
        d.ListName = "新しい名前";
        return 1;
    };
    TDataSentakuBox* box = Open("SyoriType=0");
    ASSERT_TRUE(box->SelectDataFolder(Slot(1)));
    box->btnDataInfo->click();
    EXPECT_EQ(CompanyName(Slot(1)), "新しい名前");
    EXPECT_EQ(IniOf(Slot(1)).DataListName, "新しい名前");
    EXPECT_EQ(One("SELECT ENTTEXT FROM DATALIST WHERE REC=1"), "新しい名前");
    ASSERT_GE(box->CurrentRow(), 0);
    EXPECT_EQ(box->GridRow(box->CurrentRow()).Cells[sentaku_col::Name], "新しい名前");

    TDataSentakuBox::RunSyosaiDialog = [](TDataSyosaiInfoBox& d) {
        // Rebuilt and the return value are independent: 2 is not OK, yet DATA_STATUS must still go
        // from 1 to 0, because the repair has already been done.
        d.Rebuilt = true;   // rebuilt, then closed without OK
        return 2;
    };
    ASSERT_TRUE(box->SelectDataFolder(Slot(2)));
    box->btnDataInfo->click();
    EXPECT_EQ(One("SELECT DATA_STATUS FROM DATALIST WHERE REC=2"), "0");
    EXPECT_EQ(box->GridRow(box->CurrentRow()).Cells[sentaku_col::Status], "0");
}

// The data name holds 40 Shift-JIS bytes in the list's ENTTEXT and in hxacc.ini:
// the edit takes 20 full-width characters, and what it shows is what is stored.
TEST_F(SharedRows, TheDetailsNameOfFullWidthCharactersIsStoredAsTheEditShowsIt)
{
    DataSet(Slot(1), "旧名");
    CompanyName(Slot(1), "旧名");
    Row(1, Slot(1), "旧名", 0, 0);
    const QString forty = QStringLiteral("あいうえおかきくけこ").repeated(4);
    QString shown;
    TDataSentakuBox::RunSyosaiDialog = [&](TDataSyosaiInfoBox& d) {
        d.show();
        d.txtListName->setFocus();
        d.txtListName->selectAll();
        TypeText(d.txtListName, forty);
        // Forty full-width characters would take 80 bytes in Shift-JIS; at two bytes each, 20 of
        // them fill the 40 that are allowed.
        EXPECT_EQ(d.txtListName->text(), forty.left(20)) << "typed";
        d.txtListName->selectAll();
        PasteText(d.txtListName, QStringLiteral("ab") + forty);
        // Shows that the limit counts bytes and not characters: "ab" takes 2 bytes and 19
        // full-width characters take 38, together 40, although the text is now 21 characters long.
        EXPECT_EQ(d.txtListName->text(), QStringLiteral("ab") + forty.left(19)) << "pasted";
        // Read before OK is clicked, so the stored values are compared with what the user saw and
        // not with what was typed or pasted.
        shown = d.txtListName->text();
        d.btnOK->Click();
        return d.result();
    };
    TDataSentakuBox* box = Open("SyoriType=0");
    ASSERT_TRUE(box->SelectDataFolder(Slot(1)));
    box->btnDataInfo->click();
    const std::string stored = shown.toStdString();
    EXPECT_EQ(IniOf(Slot(1)).DataListName, stored);
    EXPECT_EQ(One("SELECT ENTTEXT FROM DATALIST WHERE REC=1"), stored);
    EXPECT_EQ(box->GridRow(box->CurrentRow()).Cells[sentaku_col::Name], stored);
}

// Changing the place happens in two steps. Picking an entry disables the grid, the search and the
// function keys but keeps PlaceRec at 0; leaving the combo box then switches to the new place and
// enables them again.
TEST_F(SharedRows, ChangingTheDataPlaceRestsTheListUntilTheBoxIsLeftThenListsThatPlace)
{
    const std::string place2 = sysDir_ + "/place2";
    Def("INSERT INTO DATAPLACEMAN (REC,ORDERKBN,NAME,PATH) VALUES (0,1,'標準','" + sysDir_ + "')");
    Def("INSERT INTO DATAPLACEMAN (REC,ORDERKBN,NAME,PATH) VALUES (2,2,'支店','" + place2 + "')");
    DataSet(Slot(1), "本社");
    Row(1, Slot(1), "本社", 0, 0);
    DataSet(place2 + "/0001", "支店会社");
    Extra atPlace2;
    atPlace2.place = 2;
    // REC 1 is used in both places without a clash, because this row goes to DATALIST_EX under
    // place 2. The folder name 0001 is likewise the same below either path.
    Row(1, place2 + "/0001", "支店会社", 0, 0, atPlace2);
    ConnectMode = 1;
    SystemDef.HostName = "127.0.0.1";
    TDataSentakuBox* box = Open("SyoriType=0");
    ASSERT_EQ(box->cmbDataMan->count(), 2);
    EXPECT_EQ(box->cmbDataMan->itemText(1).toStdString(), "支店");
    EXPECT_TRUE(box->btnDataMan->isEnabled());
    ASSERT_TRUE(box->SelectDataFolder(Slot(1)));
    EXPECT_EQ(box->KeyCaption(skF12), "F12:選択");

    box->cmbDataMan->setCurrentIndex(1);
    // In Qt setCurrentIndex does not emit activated, which is reserved for a choice by the user,
    // so the signal is sent by hand.
    emit box->cmbDataMan->activated(1);
    EXPECT_FALSE(box->PerfectGrid1->isEnabled());
    EXPECT_FALSE(box->btnSearch->isEnabled());
    EXPECT_EQ(box->KeyCaption(skF12), "F12:");
    EXPECT_EQ(box->KeyCaption(skF8), "F8:");
    EXPECT_EQ(box->PlaceRec(), 0) << "not before the box is left";

    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    // sendEvent delivers the focus loss directly and before it returns, so the test does not
    // depend on a window system moving the focus.
    QCoreApplication::sendEvent(box->cmbDataMan, &out);
    EXPECT_TRUE(box->PerfectGrid1->isEnabled());
    EXPECT_TRUE(box->btnSearch->isEnabled());
    // This is the place's REC, 2, and not its index in the combo box, which is 1.
    EXPECT_EQ(box->PlaceRec(), 2);
    EXPECT_EQ(box->PlacePath(), place2);
    ASSERT_EQ(box->GridRowCount(), 1);
    ASSERT_TRUE(box->SelectDataFolder(place2 + "/0001"));
    box->F12Click();
    EXPECT_EQ(box->result(), 1);
    EXPECT_EQ(SystemDef.DataDir, place2 + "/0001");
}

// Pastes the same source onto the same fetched row twice. When the copying fails the area keeps
// its old name; when it succeeds the new name appears in the slot and also in the area.
TEST_F(SharedRows, APasteOntoAFetchedSharedRowIsStoredBackOnlyWhenTheCopyHeld)
{
    {
        // The source's company data has a name and a fiscal year.
        ASSERT_TRUE(DM->fnAccDatConnected("", dataDir_, 0));
        TransactionScope scope(DM->IBTransactionDAT);
        Query q(&DM->IBDatabaseDAT, &DM->IBTransactionDAT);
        // Edits the database in dataDir_, which DataSet copies, so this must be committed and
        // disconnected before the data sets below are made. UPDATE OR INSERT works whether or not
        // row 1 is there already.
        q.SQL.Add("UPDATE OR INSERT INTO ACCDEF1 (REC,SHOUGOU,NENDO,KISHU,KIMATU) VALUES (1,'元商事',2,'2021-04-01','2022-03-31') MATCHING (REC)");
        q.ExecQuery();
        scope.Commit();
        DM->fnAccDatDisconnect(dataDir_, 0, 0);
    }
    DataSet(sysDir_ + "/0001", "元商店");
    Row(1, sysDir_ + "/0001", "元商店", 0, 0);
    const std::string area = share_ + "/sv0003";
    DataSet(area, "共有商店", 2);
    DataSet(Slot(3), "共有商店", 2);   // fetched to this computer
    Row(3, area, "共有商店", 1, 1);
    TDataSentakuBox* box = Open("SyoriType=0");
    // The first F2 takes the selected row as the source and makes the copy pending, the second
    // pastes onto the row selected by then. An ASSERT in here leaves the lambda, not the test.
    auto paste = [&] {
        ASSERT_TRUE(box->SelectDataFolder(sysDir_ + "/0001"));
        box->PressKey(Qt::Key_F2);
        ASSERT_TRUE(box->CopyPending());
        ASSERT_TRUE(box->SelectDataFolder(Slot(3)));
        ASSERT_EQ(box->SharedState(box->CurrentRow()), 2);
        box->PressKey(Qt::Key_F2);
        EXPECT_FALSE(box->CopyPending());
    };
    // Opens the file anew at each call, so it reports what the area holds at that moment.
    auto areaName = [&] { return platform::IniFile(area + "/hxacc.ini").ReadString("DATAINFO", "DATALISTNAME", ""); };

    // A failed copy stores nothing.
    const auto saved = FolderCopyFileProc;
    // Every file copy of the paste fails, so nothing new reaches the slot. The real function is
    // put back before the second paste.
    FolderCopyFileProc = [](const fs::path&, const fs::path&) { return false; };
    paste();
    FolderCopyFileProc = saved;
    EXPECT_EQ(areaName(), "共有商店");
    ASSERT_EQ(dialogs_->shown.size(), 1u);
    EXPECT_EQ(dialogs_->shown[0].text.rfind("データのコピーに失敗しました。", 0), 0u);
    dialogs_->shown.clear();

    paste();
    EXPECT_TRUE(dialogs_->shown.empty()) << dialogs_->shown.at(0).text;
    EXPECT_EQ(platform::IniFile(Slot(3) + "/hxacc.ini").ReadString("DATAINFO", "DATALISTNAME", ""), "元商店～コピー");
    EXPECT_EQ(areaName(), "元商店～コピー");
    // Unlike the store button, this store keeps the row fetched: the area is brought up to date
    // while KYOYULOCK stays 1 and the state 2.
    EXPECT_EQ(One("SELECT KYOYULOCK FROM DATALIST WHERE REC=3"), "1");
    EXPECT_EQ(box->SharedState(box->CurrentRow()), 2);
}

}  // namespace
