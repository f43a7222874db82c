// One schema at 12.0.0: a database the update steps brought there and one the
// schema tool makes new are the same, compared both ways on their `isql-fb -x`
// extracts (generators and the texts of procedures and triggers included);
// and the combined data works on an updated company database.
#include "dbupdate_fixture.h"

#include "dataselect/data_list_update.h"
#include "dataselect/gassan_data.h"
#include "db/common/appinfo.h"
#include "dbupdate/db_update_box.h"
#include "tests/dbupdate/chained_company.h"
#include "tests/dbupdate/schema_extract.h"

#include <filesystem>

namespace fs = std::filesystem;

namespace {

class Parity : public dutest::UpdateRoot {
protected:
    void SetUp() override
    {
        UpdateRoot::SetUp();
        MakeControlDb();
        ASSERT_TRUE(DM->fnAccDefConnected("", 1));
    }
    void TearDown() override
    {
        DataListUpdateProc = nullptr;
        UpdateRoot::TearDown();
    }
};

TEST_F(Parity, AnUpdatedCompanyDatabaseIsANewOne)
{
    ASSERT_FALSE(dutest::AllowedSchemaDifferences().empty());
    const std::string updated = dutest::ChainedCompanyTemplate();
    const std::string fresh = root_ / "new.fdb";
    hxtest::CreateCompanyDb(fresh);
    EXPECT_EQ(dutest::SchemaDifference(fresh, updated), "");
}

TEST_F(Parity, AnUpdatedControlDatabaseIsANewOne)
{
    // The steps' texts name the product as AppInfo.ini does.
    struct KeepAppInfo {
        TAppInfoRec saved = AppInfo;
        ~KeepAppInfo() { AppInfo = saved; }
    } keep;
    AppInfo = DefaultAppInfo();
    SystemDef.GroupId = 10000;
    DM->IBDatabaseDEF.Close();
    SystemDef.SysDir = root_ / "old";
    fs::create_directories(SystemDef.SysDir);
    const std::string updated = SystemDef.SysDir + "/" + AccDataDefFile;
    hxtest::CreateOldControlDb(updated);
    TDbUpdateBox box;
    for (const auto& row : box.ControlSteps())
        ASSERT_EQ(row.UpdateProc(), kDbUpdateDone)
            << DbUpdateVersionText(row.Major, row.Minor1, row.Minor2) << LogText("ErrDataup.txt");
    const std::string fresh = root_ / "new.fdb";
    hxtest::CreateControlDb(fresh);
    EXPECT_EQ(dutest::SchemaDifference(fresh, updated), "");
}

// The distributed-data add of a combined parent whose company database came
// through the update steps: the child is a copy emptied for input, its
// journal-number generators at 0.
TEST_F(Parity, ACombinedParentOfUpdatedDataGetsItsEmptiedChild)
{
    ConnectMode = 0;
    SystemDef.GroupId = 10000;
    SystemDef.SysDbVerMajor = 12;
    InstallDataListUpdate();
    const std::string parent = sysDir_ + "/0001";
    fs::create_directories(parent);
    fs::copy_file(dutest::ChainedCompanyTemplate(), parent + "/" + AccDataFile);
    dutest::StatementsOn(parent + "/" + AccDataFile,
                         {"UPDATE OR INSERT INTO ACCREG (AGROUP, ACODE, ATYPE, ATEXT) VALUES ('基本設定', '合算データ区分', '整数', '1') MATCHING (AGROUP, ACODE)",
                          "UPDATE OR INSERT INTO ACCREG (AGROUP, ACODE, ATYPE, ATEXT) VALUES ('基本設定', '合算データ数', '整数', '0') MATCHING (AGROUP, ACODE)",
                          "SET GENERATOR SIWAKE07_GEN TO 5"});
    platform::fb::Query list(&DM->IBDatabaseDEF, &DM->IBTransactionDEF);
    DM->IBTransactionDEF.StartTransaction();
    list.SQL.Add("INSERT INTO DATALIST (REC,GROUPID,ENTTEXT,SHOUGOU,PASNAME,NETDRIVE,DATATYPE,CODETYPE,NENDO,GASSAN)"
                 " VALUES (1,10000,'合算','','" + parent + "',0,1,1,1,1)");
    list.ExecQuery();
    list.Close();
    DM->IBTransactionDEF.Commit();

    TGassanDataCtl ctl;
    ctl.SetDataPath(parent);
    ctl.SetParentRec(1);
    ctl.SetActive(true);
    const bool added = ctl.AddChildData("");
    for (const auto& m : dialogs_->shown) ADD_FAILURE() << m.text;
    ASSERT_TRUE(added);
    const std::string child = parent + "/001/" + AccDataFile;
    EXPECT_EQ(dutest::ScalarOn(child, "SELECT COUNT(*) FROM SIWAKE"), "0");
    EXPECT_EQ(dutest::ScalarOn(child, "SELECT GEN_ID(SIWAKE07_GEN, 0) + GEN_ID(SIWAKE99_GEN, 0) FROM RDB$DATABASE"), "0");
    EXPECT_EQ(dutest::ScalarOn(child, "SELECT ATEXT FROM ACCREG WHERE AGROUP='基本設定' AND ACODE='合算データ区分'"), "10");
    EXPECT_EQ(dutest::ScalarOn(child, "SELECT MAJOR||'.'||MINOR1||'.'||MINOR2 FROM ACCVERSION"), "12.0.0");
    EXPECT_EQ(dutest::ScalarOn(parent + "/" + AccDataFile, "SELECT GEN_ID(SIWAKE07_GEN, 0) FROM RDB$DATABASE"), "5");
}

// Data that stands at 8.0.2 without the work of that step (a run of an older
// program ended between the step's script and its work): the next run does
// the work before the steps after it.
TEST_F(Parity, TheWorkAStepLeftUndoneIsDoneByTheNextRun)
{
    const std::string clean = dutest::ChainedCompanyTemplate();
    const std::string counts = "SELECT (SELECT COUNT(*) FROM KAMOKU_KOSEI_GROUP)||','||(SELECT COUNT(*) FROM "
                               "TESVORA_YOJITU_HYOKARULE)||','||(SELECT COUNT(*) FROM JOBCONTROL2) FROM RDB$DATABASE";
    const std::string expected = dutest::ScalarOn(clean, counts);
    ASSERT_NE(expected, "0,0,0");
    fs::copy_file(clean, CompanyDb());
    for (const char* sql : {"DELETE FROM KAMOKU_KOSEI_GROUP", "DELETE FROM TESVORA_YOJITU_HYOKARULE", "DELETE FROM JOBCONTROL2",
                            "UPDATE ACCVERSION SET MAJOR=8,MINOR1=0,MINOR2=2"})
        ExecCompany(sql);
    AccInf.DATATYPE = 1;
    AccInf.CODETYPE = 1;
    ASSERT_TRUE(DM->fnAccDatConnected("", dataDir_, 0));
    dutest::RunCompanyUpdate();
    DM->fnAccDatDisconnect(dataDir_, 0, 0);
    EXPECT_EQ(dutest::ScalarOn(CompanyDb(), counts), expected);
    EXPECT_EQ(Version(), "12.0.0");
}

}  // namespace
