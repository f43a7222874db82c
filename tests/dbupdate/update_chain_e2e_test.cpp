// End to end: the company database of the first data version (0.1.0) taken
// through every update step by the update run and isql-fb reaches the schema
// tool's 12.0.0 objects; filled with the demo company's data it is opened by
// the wizard, which writes the intermediate file from it.
#include "tests/app/main_road_fixture.h"
#include "tests/dbupdate/dbupdate_fixture.h"

#include "db/data_module.h"
#include "dbupdate/db_update_box.h"

#include <filesystem>

namespace fs = std::filesystem;

namespace {

std::string One(const std::string& path, const std::string& sql, bool read = true)
{
    platform::fb::Database db;
    db.DatabaseName = path;
    db.Params = {"user_name=SYSDBA"};
    db.Open();
    platform::fb::Transaction tr(&db);
    tr.StartTransaction();
    platform::fb::Query q(&db, &tr);
    q.SQL.Add(sql);
    q.ExecQuery();
    const std::string v = !read ? "" : q.Eof() ? "<none>" : q.Fields(0).AsString();
    q.Close();
    tr.Commit();
    db.Close();
    return v;
}

class ChainRoad : public mainroad::MainRoad {
protected:
    // The demo root is made in the test, from the updated database.
    static void SetUpTestSuite() { env_ = new apptest::ProgramEnv(); }

    // Runs every company step on the fixture database in its own data root;
    // returns the database path.
    std::string UpdateTheFixture()
    {
        const std::string chain = env_->Root() + "/chain";
        const std::string sys = chain + "/data", data = sys + "/d1";
        for (const char* sub : {"/data/d1", "/log", "/work", "/bin"}) fs::create_directories(chain + sub);
        SystemDef.SysDir = sys;
        SystemDef.DataDir = data;
        SystemDef.LogFolder = chain + "/log";
        SystemDef.WinTempFolder = chain + "/work";
        SystemDef.TempFolder = chain + "/work";
        SystemDef.ExeFolder = chain + "/bin";
        SystemDef.SqlFolder = std::string(HX_BINARY_DIR) + "/sql";
        SystemDef.ComputerName = "PC01";
        SystemDef.OpCode = 100010001;
        SystemDef.DbUser = "HALVEX";
        SystemDef.DbPassword = "tarnix";
        hxtest::CreateControlDb(sys + "/hxaccdef.fdb");
        const std::string db = data + "/hxacc.fdb";
        hxtest::CreateCompanyDb010(db);
        CreateDataModule();
        EXPECT_TRUE(DM->fnAccDefConnected("", 1));
        EXPECT_TRUE(DM->fnAccDatConnected("", data, 0));
        AccInf.DATATYPE = 1;   // the company's settings, as the data selection loads them
        AccInf.CODETYPE = 1;
        TDbUpdateBox box;
        box.Setup(1, "");
        EXPECT_EQ(box.FirstIndex(), 0);
        auto& table = box.Steps(1);
        // Every step of the chain runs its own unit.
        bool allBuilt = true;
        for (const auto& row : table) {
            EXPECT_TRUE(row.UpdateProc) << DbUpdateVersionText(row.Major, row.Minor1, row.Minor2);
            allBuilt = allBuilt && static_cast<bool>(row.UpdateProc);
        }
        if (!allBuilt) return "";
        EXPECT_EQ(box.btnOkClick(), platform::mrOk) << hxtest::ReadFileBytes(chain + "/log/ErrDataup.txt");
        EXPECT_EQ(box.Items.size(), table.size());
        for (const auto& item : box.Items) EXPECT_EQ(item.Status, "完了") << item.Caption;
        EXPECT_TRUE(box.Success());
        FreeDataModule();
        ResetAccRecordGlobals();
        return db;
    }
};

TEST_F(ChainRoad, TheFirstDataVersionIsUpdatedTo1200AndTheWizardWritesFromIt)
{
    const std::string db = UpdateTheFixture();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_FALSE(db.empty());
    EXPECT_EQ(One(db, "SELECT MAJOR||'.'||MINOR1||'.'||MINOR2 FROM ACCVERSION"), "12.0.0");
    const std::string reference = env_->Root() + "/reference.fdb";
    hxtest::CreateCompanyDb(reference);
    EXPECT_EQ(dutest::MissingFromReference(db, reference), "");

    // The fixture's own accounts and settings make way for the demo company's.
    for (const char* table : {"KS_SETSWK_INIT", "KS_SETSWK", "HOJOMST", "KAMOKUMST", "ACCDEF2", "ACCDEF1"})
        One(db, std::string("DELETE FROM ") + table, false);
    schematool::DemoOptions options;
    options.appDataDir = env_->Root() + "/appdata";
    options.registryFile = env_->Root() + "/registry.ini";
    options.forcedWrites = false;
    options.createDatabase = [&](schematool::DbKind kind, const std::string& path) {
        if (kind == schematool::DbKind::Company)
            fs::copy_file(db, path);
        else if (kind == schematool::DbKind::Control)
            hxtest::CreateControlDb(path);
        else
            hxtest::CreateFileManDb(path);
    };
    root_ = new schematool::DemoRoot(schematool::CreateDemoRoot(options));
    EXPECT_EQ(One(root_->dataRoot + "/data/0001/" + DefaultAppInfo().DataFile,
                  "SELECT MAJOR||'.'||MINOR1||'.'||MINOR2 FROM ACCVERSION"),
              "12.0.0");

    const std::string out = env_->Root() + "/docs/chain.xml";
    {
        TForm1 form({});
        Run(form, "0001", out);
    }
    EXPECT_EQ(host_->texts, (std::vector<std::string>{"中間ファイルが作成されました。\r"}));
    ExpectGolden(out, "demo-0001.txt");
}

}  // namespace
