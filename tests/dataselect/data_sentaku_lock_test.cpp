// The lock toggle of the data list on a real data server: two operators, the
// first locks a row with a click on its lock column, the second is refused,
// the first releases it; and the keys off the list in the server modes.
#include "dataselect/forms/data_sentaku_box.h"
#include "db/data_infomation.h"
#include "tests/dataselect/sentaku_box_fixture.h"
#include "tests/support/firebird_server.h"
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
        schematool::CreateDatabase(schematool::DbKind::Company, server_ + "/0001/hxacc.fdb", schematool::DefaultSchemaDir(),
                                   false);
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
    // The operator's dialog, the list read afresh, the cursor on the row.
    TDataSentakuBox& As(int opCode)
    {
        SystemDef.OpCode = opCode;
        TDataSentakuBox* box = Open("SyoriType=0");
        EXPECT_TRUE(box->SelectGridRow(0));
        return *box;
    }
    // The data set's state as the data server gives it (a lock is state 3 of its holder).
    std::string State(TDataSentakuBox& box) const
    {
        const int state = box.CheckDataState(server_ + "/0001", false, false);
        return std::to_string(state) + "/" + (state == 3 ? std::to_string(box.InfoRec().OpCode) : std::string());
    }
    std::string server_;
};

TEST_F(LockToggle, TheFirstOperatorLocksTheSecondIsRefusedAndTheFirstReleases)
{
    TDataSentakuBox& first = As(kFirstOperator);
    first.PerfectGrid1CellClick(0, sentaku_col::LockIcon);
    EXPECT_TRUE(Warnings().empty()) << ::testing::PrintToString(Warnings());
    EXPECT_EQ(One("SELECT DATALOCK FROM DATALIST WHERE REC=1"), "10");
    EXPECT_EQ(first.GridRow(0).Cells[sentaku_col::LockIcon], "1");
    EXPECT_EQ(first.GridRow(0).Cells[sentaku_col::Lock], "10");
    EXPECT_EQ(State(first), "3/" + std::to_string(kFirstOperator));
    EXPECT_TRUE(boxes_->box1.empty());

    TDataSentakuBox& second = As(kSecondOperator);
    ASSERT_EQ(second.GridRow(0).Cells[sentaku_col::LockIcon], "1");
    second.PerfectGrid1CellClick(0, sentaku_col::LockIcon);
    ASSERT_EQ(boxes_->box1.size(), 1u);
    EXPECT_EQ(boxes_->box1[0].Caption, "ロックデータの状態");
    EXPECT_EQ(boxes_->box1[0].MainText, "このデータは違うオペレータによりロックされているため解除は行えません。");
    EXPECT_EQ(boxes_->box1[0].Lines.at(4), "　10");
    EXPECT_EQ(boxes_->box1[0].Lines.at(7), "　山田一郎");
    EXPECT_EQ(One("SELECT DATALOCK FROM DATALIST WHERE REC=1"), "10");
    EXPECT_EQ(State(second), "3/" + std::to_string(kFirstOperator));
    // A click elsewhere on the row does nothing.
    second.PerfectGrid1CellClick(0, sentaku_col::Name);
    EXPECT_EQ(boxes_->box1.size(), 1u);

    TDataSentakuBox& again = As(kFirstOperator);
    again.PerfectGrid1CellClick(0, sentaku_col::LockIcon);
    EXPECT_EQ(One("SELECT DATALOCK FROM DATALIST WHERE REC=1"), "0");
    EXPECT_EQ(again.GridRow(0).Cells[sentaku_col::LockIcon], "0");
    EXPECT_EQ(State(again), "1/");
    EXPECT_EQ(boxes_->box1.size(), 1u);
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
    box.PerfectGrid1->setFocus();
    EXPECT_EQ(box.KeyMode(), 1);
    EXPECT_EQ(box.KeyCaption(skF3), "F3:持ち出し");
}

// Stand-alone: the lock column is not shown and a click on it does nothing.
TEST_F(SentakuBox, InStandAloneModeTheLockColumnDoesNothing)
{
    Add({1, "0001", "山田商店", 12, 0, 0, "A1"});
    TDataSentakuBox* box = Open("SyoriType=0");
    ASSERT_TRUE(box->SelectGridRow(0));
    box->PerfectGrid1CellClick(0, sentaku_col::LockIcon);
    EXPECT_TRUE(boxes_->box1.empty());
    EXPECT_EQ(One("SELECT DATALOCK FROM DATALIST WHERE REC=1"), "0");
    EXPECT_EQ(box->GridRow(0).Cells[sentaku_col::LockIcon], "0");
}

}  // namespace
