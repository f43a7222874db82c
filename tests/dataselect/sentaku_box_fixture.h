/*
 * Builds a world for one dialog test and takes it down again: settings and a message recorder go
 * in first, then the control database is made and connected. A test lists rows and folders with
 * Add, may turn a listed folder into a real company database with Company, and then calls Open,
 * because a dialog reads what is there when it is prepared. Results are read back from the grid,
 * from the table with One, and from the recorded messages. Forms, recorder and database are shared
 * through the fixture's members until TearDown.
 */
#pragma once
// The data-selection dialog's tests over a control database with a few
// data-list rows and data folders (a folder "holds data" when it has the
// company database file): the fixture, its rows and its message recorder.
#include "dataselect/forms/data_sentaku_box.h"
#include "platform/datetime.h"
#include "tests/dataselect/sentaku_box_test_util.h"
#include "tests/db/dm_fixture.h"

#include <QPointer>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

// One fixture for the test files of the dialog (a test suite has one fixture class).
namespace sentakutest {

// Answers at once in place of the user and keeps a copy of each request. The two kinds go into
// separate lists, so the order between a box1 and a box2 message is not recorded.
class RecordingBoxes : public IMessageBoxHost {
public:
    std::vector<TMessage2InfoRec> box2;
    std::vector<TMessageInfoRec> box1;
    // Returned for each call until a test changes it, so set it before the step that asks.
    int answer1 = 1;
    int answer2 = 1;
    int ShowMessageBox2(TMessage2InfoRec& info) override
    {
        box2.push_back(info);
        return answer2;
    }
    int ShowMessageBox(TMessageInfoRec& info) override
    {
        box1.push_back(info);
        return answer1;
    }
};

// One DATALIST row together with its folder on disk.
struct RowSpec {
    int rec;
    std::string folder;       // under the data root's data folder
    std::string name;         // "" for an empty slot
    // Major and minor also form the version text, so 12, 0, 3 is stored as the numbers 12, 0, 3
    // but as the text "12.0".
    int major = 12, minor = 0, rev = 0;
    std::string code;
    int updateLock = 0;
    int dataStatus = 0;
    bool hasData = true;      // the folder holds the database file
};

class SentakuBox : public dmtest::DataRoot {
protected:
    void SetUp() override
    {
        dmtest::DataRoot::SetUp();
        SystemDef.GroupId = 10000;
        SystemDef.DataDir.clear();
        SystemDef.DataRootFolder = root_.Path();
        // The previous host is kept so that TearDown can put it back; the setting outlives a
        // single test.
        previousBoxes_ = SetMessageBoxHost(boxes_);
        MakeControlDb();
        // A failure here skips the test body, but TearDown still runs.
        ASSERT_TRUE(DM->fnAccDefConnected("", 1));
    }
    void TearDown() override
    {
        // Forms go before the host and the database they may still use. A form already deleted has
        // left its QPointer null and is passed over.
        for (auto& f : forms_)
            if (f) delete f.data();
        SetMessageBoxHost(previousBoxes_);
        dmtest::DataRoot::TearDown();
    }
    std::string Folder(const std::string& name) const { return sysDir_ + "/" + name; }
    // The folder is made even when hasData is false, so such a row points to an existing folder
    // without a database. The name fills both ENTTEXT and SHOUGOU.
    void Add(const RowSpec& r)
    {
        const std::string folder = Folder(r.folder);
        std::filesystem::create_directories(folder);
        // A stand-in database with its information file: the state is read
        // from the file, so the stand-in is never opened.
        if (r.hasData) {
            hxtest::WriteFileBytes(folder + "/hxacc.fdb", "x");
            hxtest::WriteFileBytes(folder + "/hxacc.ini", "[DATASTS]\r\nSTATUS=1\r\n");
        }
        platform::fb::TransactionScope scope(DM->IBTransactionDEF);
        platform::fb::Query q(&DM->IBDatabaseDEF, &DM->IBTransactionDEF);
        q.SQL.Add("INSERT INTO DATALIST (REC,GROUPID,ENTTEXT,SHOUGOU,PASNAME,NETDRIVE,DATATYPE,CODETYPE,NENDO,KISHU,KIMATU,");
        // Group 10000 matches the one set in SetUp.
        q.SQL.Add("VER_MAJOR,VER_MINOR1,VER_MINOR2,VER_TEXT,UPDATE_LOCK,DATA_STATUS,DATACODE,GASSAN)");
        q.SQL.Add("VALUES (:REC,10000,:E,:E,:PAS,0,1,1,2,:K1,:K2,:A,:B,:C,:T,:U,:S,:CODE,0)");
        q.ParamByName("REC").SetInteger(r.rec);
        q.ParamByName("E").SetString(r.name);
        q.ParamByName("PAS").SetString(folder);
        q.ParamByName("K1").SetDateTime(platform::EncodeDate(2019, 4, 1));
        q.ParamByName("K2").SetDateTime(platform::EncodeDate(2020, 3, 31));
        q.ParamByName("A").SetInteger(r.major);
        q.ParamByName("B").SetInteger(r.minor);
        q.ParamByName("C").SetInteger(r.rev);
        q.ParamByName("T").SetString(std::to_string(r.major) + "." + std::to_string(r.minor));
        q.ParamByName("U").SetInteger(r.updateLock);
        q.ParamByName("S").SetInteger(r.dataStatus);
        q.ParamByName("CODE").SetString(r.code);
        q.ExecQuery();
        scope.Commit();
    }
    // A real company database in the folder of a listed row.
    void Company(const std::string& folderName, const std::string& shougou, int updateLock, int major)
    {
        // Call Add for this folder first: no list row or information file is written here. The
        // year, period and code differ from Add's (2021-04-01 against 2019-04-01), which shows
        // whether a value came from the database or the list.
        const std::string folder = Folder(folderName);
        std::filesystem::remove(folder + "/hxacc.fdb");
        hxtest::CreateCompanyDb(folder + "/hxacc.fdb");
        // A failure leaves this helper but not the calling test, which runs on.
        ASSERT_TRUE(DM->fnAccDatConnected("", folder, 0));
        platform::fb::TransactionScope scope(DM->IBTransactionDAT);
        platform::fb::Query q(&DM->IBDatabaseDAT, &DM->IBTransactionDAT);
        q.SQL.Add("INSERT INTO ACCDEF1 (REC,ENTTEXT,DATATYPE,CODETYPE,SCODE1,SHOUGOU,TANTOU,NENDO,KISHU,KIMATU,DATALOCK)");
        q.SQL.Add("VALUES (1,'',1,1,'K9',:S,3,7,'2021-04-01','2022-03-31',:L)");
        q.ParamByName("S").SetString(shougou);
        q.ParamByName("L").SetInteger(updateLock);
        q.ExecQuery();
        q.Close();
        // Add appends to the statement, so without the clearing the UPDATE would follow the INSERT
        // text.
        q.SQL.Clear();
        q.SQL.Add("UPDATE ACCVERSION SET MAJOR=:M WHERE REC=1");
        q.ParamByName("M").SetInteger(major);
        q.ExecQuery();
        scope.Commit();
        // Leaves the data connection closed, as it was not opened for the dialog.
        DM->fnAccDatDisconnect("", 0, 0);
    }
    std::string One(const std::string& sql)
    {
        platform::fb::TransactionScope scope(DM->IBTransactionDEF);
        platform::fb::Query q(&DM->IBDatabaseDEF, &DM->IBTransactionDEF);
        q.SQL.Add(sql);
        q.ExecQuery();
        const std::string v = q.Eof() ? "<none>" : q.Fields(0).AsString();
        q.Close();
        scope.Commit();
        return v;
    }
    TDataSentakuBox* Open(const std::string& params) { return OpenSentakuBox(params, forms_); }
    std::vector<std::string> Codes(TDataSentakuBox& box) const
    {
        std::vector<std::string> v;
        for (int r = 0; r < box.GridRowCount(); ++r) v.push_back(box.GridRow(r).Cells[sentaku_col::Code]);
        return v;
    }
    // Texts from the base fixture's dialog recorder; messages caught by boxes_ are not among them.
    std::vector<std::string> Warnings() const
    {
        std::vector<std::string> v;
        for (const dmtest::Shown& s : dialogs_->shown) v.push_back(s.text);
        return v;
    }

    std::shared_ptr<RecordingBoxes> boxes_ = std::make_shared<RecordingBoxes>();
    std::shared_ptr<IMessageBoxHost> previousBoxes_;
    // Filled by Open; TearDown frees what is left.
    std::vector<QPointer<TDataSentakuBox>> forms_;
};

// Settings are parted by \r; opening the form appends FormStyle=2.
inline const char* const kWizardParams = "SyoriType=3\rJyokenSet=1\rDataVerMajor=12";
// The closing \r belongs to the text and counts in an exact comparison.
inline const char* const kNoData = "このフォルダには財務データがありません。\r";

}  // namespace sentakutest

using sentakutest::RecordingBoxes;
using sentakutest::RowSpec;
using sentakutest::SentakuBox;
using sentakutest::kNoData;
using sentakutest::kWizardParams;
