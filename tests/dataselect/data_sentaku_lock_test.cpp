// The lock toggle of the data list on a real data server: two operators, the
// first locks a row with a click on its lock column, the second is refused,
// the first releases it; and the keys off the list in the server modes.
#include "dataselect/forms/data_sentaku_box.h"
#include "db/data_infomation.h"
#include "tests/dataselect/sentaku_box_fixture.h"
#include "tests/support/firebird_server.h"
#include "tests/support/window_gap.h"
#include "tests/ui/widget_test_util.h"
#include "ui/key_controls.h"

#include <QApplication>
#include <QTest>

#include <filesystem>
#include <memory>

namespace {

namespace fs = std::filesystem;

hxtest::FirebirdServer& LockServer()
{
    static auto server = std::make_unique<hxtest::FirebirdServer>();
    return *server;
}

constexpr int kFirstOperator = 100000010, kSecondOperator = 100000011;

class LockToggle : public SentakuBox {
protected:
    void SetUp() override
    {
        SentakuBox::SetUp();
        if (HasFatalFailure()) return;
        DM->IBDatabaseDEF.Close();
        // The data server's folder: its control database and one data set.
        server_ = root_ / "server/data";
        fs::create_directories(server_ + "/0001");
        hxtest::CreateControlDb(server_ + "/hxaccdef.fdb");
        hxtest::CreateCompanyDb(server_ + "/0001/hxacc.fdb");
        hxtest::WriteFileBytes(server_ + "/0001/hxacc.ini", "[DATASTS]\r\nSTATUS=1\r\n");
        SystemDef.DbUser = LockServer().User();
        SystemDef.DbPassword = LockServer().Password();
        SystemDef.HostName = LockServer().Host();
        SystemDef.SysDir = server_;
        SystemDef.JobLevel = 9;
        ConnectMode = 1;
        ASSERT_TRUE(DM->fnAccDefConnected("", 1));
        Exec("INSERT INTO OPERATOR (GROUPID,OPCODE,OPNAME,JOBLEVEL) VALUES (10000,10,'山田一郎',9)");
        Exec("INSERT INTO OPERATOR (GROUPID,OPCODE,OPNAME,JOBLEVEL) VALUES (10000,11,'佐藤花子',9)");
        Exec("INSERT INTO DATALIST (REC,GROUPID,ENTTEXT,SHOUGOU,PASNAME,NETDRIVE,DATATYPE,CODETYPE,NENDO,KISHU,KIMATU,"
             "VER_MAJOR,VER_MINOR1,VER_MINOR2,DATALOCK) VALUES (1,10000,'山田','山田商店','" + server_ +
             "/0001',0,1,1,2019,'2019-04-01','2020-03-31',12,0,0,0)");
    }
    void TearDown() override
    {
        for (auto& f : forms_)
            if (f) delete f.data();
        forms_.clear();
        DM->IBDatabaseDEF.Close();
        ConnectMode = 0;
        SystemDef.HostName.clear();
        SentakuBox::TearDown();
    }
    void Exec(const std::string& sql)
    {
        platform::fb::TransactionScope scope(DM->IBTransactionDEF);
        platform::fb::Query q(&DM->IBDatabaseDEF, &DM->IBTransactionDEF);
        q.SQL.Add(sql);
        q.ExecQuery();
        scope.Commit();
    }
    // The operator's dialog on the screen, the list read afresh, the cursor on the row.
    TDataSentakuBox& As(int opCode)
    {
        SystemDef.OpCode = opCode;
        TDataSentakuBox* box = Open("SyoriType=0");
        ShowActive(*box);
        EXPECT_TRUE(box->SelectGridRow(0));
        return *box;
    }
    // A click of the left mouse button on a cell of the list.
    static void Click(TDataSentakuBox& box, int row, int column)
    {
        const QModelIndex cell = box.PerfectGrid1->model()->index(row, column);
        box.PerfectGrid1->scrollTo(cell);
        const QRect r = box.PerfectGrid1->visualRect(cell);
        ASSERT_TRUE(r.isValid() && r.width() > 0) << "column " << column << " is not shown";
        QTest::mouseClick(box.PerfectGrid1->viewport(), Qt::LeftButton, {}, r.center());
    }
    // The data set's state as the data server gives it (a lock is state 3 of its holder).
    std::string State(TDataSentakuBox& box) const
    {
        const int state = box.CheckDataState(server_ + "/0001", false, false);
        return std::to_string(state) + "/" + (state == 3 ? std::to_string(box.InfoRec().OpCode) : std::string());
    }
    // Whether the list draws the lock picture in the row's lock column.
    static bool ShowsLock(TDataSentakuBox& box, int row)
    {
        return !box.PerfectGrid1->model()->index(row, sentaku_col::LockIcon).data(Qt::DecorationRole).isNull();
    }
    std::string server_;
};

TEST_F(LockToggle, TheFirstOperatorLocksTheSecondIsRefusedAndTheFirstReleases)
{
    TDataSentakuBox& first = As(kFirstOperator);
    Click(first, 0, sentaku_col::LockIcon);
    EXPECT_TRUE(Warnings().empty()) << ::testing::PrintToString(Warnings());
    EXPECT_EQ(One("SELECT DATALOCK FROM DATALIST WHERE REC=1"), "10");
    EXPECT_EQ(first.GridRow(0).Cells[sentaku_col::LockIcon], "1");
    EXPECT_TRUE(ShowsLock(first, 0));
    EXPECT_EQ(first.GridRow(0).Cells[sentaku_col::Lock], "10");
    EXPECT_EQ(State(first), "3/" + std::to_string(kFirstOperator));
    EXPECT_TRUE(boxes_->box1.empty());

    TDataSentakuBox& second = As(kSecondOperator);
    ASSERT_EQ(second.GridRow(0).Cells[sentaku_col::LockIcon], "1");
    EXPECT_TRUE(ShowsLock(second, 0));
    Click(second, 0, sentaku_col::LockIcon);
    ASSERT_EQ(boxes_->box1.size(), 1u);
    EXPECT_EQ(boxes_->box1[0].Caption, "ロックデータの状態");
    EXPECT_EQ(boxes_->box1[0].MainText, "このデータは違うオペレータによりロックされているため解除は行えません。");
    EXPECT_EQ(boxes_->box1[0].Lines.at(4), "　10");
    EXPECT_EQ(boxes_->box1[0].Lines.at(7), "　山田一郎");
    EXPECT_EQ(One("SELECT DATALOCK FROM DATALIST WHERE REC=1"), "10");
    EXPECT_EQ(State(second), "3/" + std::to_string(kFirstOperator));
    // A click elsewhere on the row does nothing.
    Click(second, 0, sentaku_col::Name);
    EXPECT_EQ(boxes_->box1.size(), 1u);

    TDataSentakuBox& again = As(kFirstOperator);
    Click(again, 0, sentaku_col::LockIcon);
    EXPECT_EQ(One("SELECT DATALOCK FROM DATALIST WHERE REC=1"), "0");
    EXPECT_EQ(again.GridRow(0).Cells[sentaku_col::LockIcon], "0");
    EXPECT_FALSE(ShowsLock(again, 0));
    EXPECT_EQ(State(again), "1/");
    EXPECT_EQ(boxes_->box1.size(), 1u);
}

// The click in the other states of a data set on the server: one in use by
// another connection is locked as a free one; a folder without a database
// gives its warning and nothing changes.
TEST_F(LockToggle, AClickOnADataSetInUseLocksItAndOnAFolderWithoutDataDoesNothing)
{
    const std::string folder = server_ + "/0001";
    {
        SCOPED_TRACE("in use");
        platform::fb::Database other;   // another program on the data set
        other.DatabaseName = LockServer().DatabaseName(folder + "/hxacc.fdb");
        other.Params = {"user_name=" + LockServer().User(), "password=" + LockServer().Password()};
        other.Open();
        TDataSentakuBox& box = As(kFirstOperator);
        ASSERT_EQ(State(box), "2/");
        Click(box, 0, sentaku_col::LockIcon);
        EXPECT_TRUE(boxes_->box1.empty());
        EXPECT_TRUE(Warnings().empty()) << ::testing::PrintToString(Warnings());
        EXPECT_EQ(One("SELECT DATALOCK FROM DATALIST WHERE REC=1"), "10");
        EXPECT_TRUE(ShowsLock(box, 0));
        other.Close();
        Click(box, 0, sentaku_col::LockIcon);   // released again
        EXPECT_EQ(One("SELECT DATALOCK FROM DATALIST WHERE REC=1"), "0");
    }
    {
        SCOPED_TRACE("no database");
        fs::rename(folder + "/hxacc.fdb", folder + "/hxacc.fdb.away");
        TDataSentakuBox& box = As(kFirstOperator);
        Click(box, 0, sentaku_col::LockIcon);
        EXPECT_EQ(Warnings(), std::vector<std::string>{kNoData});
        EXPECT_TRUE(boxes_->box1.empty());
        EXPECT_EQ(One("SELECT DATALOCK FROM DATALIST WHERE REC=1"), "0");
        EXPECT_FALSE(ShowsLock(box, 0));
    }
}

// Before an operation the dialog checks the chosen folder: on the server
// whether its database is there, its state (for an allowed one whether the
// database is there still) and their messages. Each request to the server's
// file routines is slowed as a busy server would make it: none runs on the
// window thread, which keeps firing its timer; the messages are as they were.
TEST_F(LockToggle, TheFolderChecksAskTheServerOffTheWindowThread)
{
    TDataSentakuBox& box = As(kFirstOperator);
    struct Case {
        const char* name;
        const char* folder;
        int syoriType;          // -1: the state check of its own, with its messages
        const char* lockedBy;   // DATALOCK of the row
        int result;
        std::vector<std::string> warnings;
        std::vector<std::string> boxes;   // the state box's captions
        std::size_t requests;
    };
    const std::vector<Case> cases = {
        {"present", "/0001", 0, "0", 1, {}, {}, 2},
        {"missing", "/0002", 0, "0", -1, {kNoData}, {}, 1},
        {"missing, quiet type", "/0002", 2, "0", 0, {}, {}, 1},
        {"locked by another", "/0001", 0, "11", -1, {}, {"選択データの状態"}, 1},
        {"state check, missing", "/0002", -1, "0", 0, {kNoData}, {}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Exec(std::string("UPDATE DATALIST SET DATALOCK=") + c.lockedBy + " WHERE REC=1");
        dialogs_->shown.clear();
        boxes_->box1.clear();
        const std::string folder = server_ + c.folder;
        hxtest::ScopedSlowFileOperations requests({"server FEXIST " + folder + "/"}, 150);
        hxtest::WindowGap gap;
        const int result = gap.Watch([&] {
            if (c.syoriType < 0) return box.CheckDataState(folder, true, true);
            box.SetSyoriType(c.syoriType);
            return box.CheckDataFolder(folder);
        });
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(Warnings(), c.warnings);
        std::vector<std::string> captions;
        for (const TMessageInfoRec& b : boxes_->box1) captions.push_back(b.Caption);
        EXPECT_EQ(captions, c.boxes);
        EXPECT_EQ(requests.Stretches().size(), c.requests);
        EXPECT_EQ(requests.OnWindowThread(), 0);
        EXPECT_LT(requests.LongestGap(gap), 120) << gap.fired.size() << " firings";
    }
}

// The data place's combo box is off the list too: F2 to F7 are off there.
TEST_F(LockToggle, OnThePlaceComboTheKeysAreOff)
{
    TDataSentakuBox& box = As(kFirstOperator);
    ShowActive(box);
    box.PerfectGrid1->setFocus();
    ASSERT_TRUE(box.SelectGridRow(0));
    ASSERT_EQ(box.KeyMode(), 1);
    ASSERT_FALSE(box.cmbDataMan->isHidden());
    box.cmbDataMan->setFocus();
    EXPECT_EQ(box.KeyMode(), 0);
    for (const TSentakuKey k : {skF2, skF3, skF4, skF5, skF6, skF7})
        EXPECT_EQ(box.KeyCaption(k), BareKeyCaptions[static_cast<std::size_t>(k)]) << k;
    {
        ModalCloser dialogs;
        // F4 last: the combo box itself takes it to drop its list down.
        for (const Qt::Key k : {Qt::Key_F2, Qt::Key_F3, Qt::Key_F5, Qt::Key_F6, Qt::Key_F7, Qt::Key_F4})
            QTest::keyClick(box.cmbDataMan, k);
        box.cmbDataMan->hidePopup();
        EXPECT_EQ(dialogs.closed, 0);
        EXPECT_TRUE(boxes_->box1.empty());
        EXPECT_TRUE(boxes_->box2.empty());
        EXPECT_TRUE(Warnings().empty()) << ::testing::PrintToString(Warnings());
        EXPECT_FALSE(box.CopyPending());
        EXPECT_EQ(One("SELECT COUNT(*) FROM DATALIST"), "1") << "F4 adds no data area here";
    }
    box.PerfectGrid1->setFocus();
    EXPECT_EQ(box.KeyMode(), 1);
    EXPECT_EQ(box.KeyCaption(skF3), "F3:持ち出し");
    boxes_->answer1 = 2;   // the delete box is answered Cancel
    QTest::keyClick(box.PerfectGrid1, Qt::Key_F5);
    ASSERT_EQ(boxes_->box1.size(), 1u);
    EXPECT_EQ(boxes_->box1[0].Caption, "データの削除");
}

// Stand-alone: the lock column is not shown and a click on it does nothing.
TEST_F(SentakuBox, InStandAloneModeTheLockColumnDoesNothing)
{
    Add({1, "0001", "山田商店", 12, 0, 0, "A1"});
    TDataSentakuBox* box = Open("SyoriType=0");
    ASSERT_TRUE(box->SelectGridRow(0));
    EXPECT_EQ(box->PerfectGrid1->columnWidth(sentaku_col::LockIcon), 0);
    box->PerfectGrid1CellClick(0, sentaku_col::LockIcon);
    EXPECT_TRUE(boxes_->box1.empty());
    EXPECT_EQ(One("SELECT DATALOCK FROM DATALIST WHERE REC=1"), "0");
    EXPECT_EQ(box->GridRow(0).Cells[sentaku_col::LockIcon], "0");
}

}  // namespace
