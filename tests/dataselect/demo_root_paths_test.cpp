// The demo tool under the folder names an office has (full-width text, a
// space, a leading dash), and the program's data module opening what it made;
// a folder the program could not use is refused by the tool.
#include "db/common/accrecord.h"
#include "db/data_module.h"
#include "platform/process.h"
#include "tests/db/dm_fixture.h"

#include <filesystem>

namespace {

namespace fs = std::filesystem;
using platform::fb::Query;
using platform::fb::TransactionScope;

class DemoRootPaths : public dmtest::DataRoot {
protected:
    // hxdemo with the arguments, run in the test's folder.
    platform::ProcessResult RunDemoTool(const std::vector<std::string>& args)
    {
        std::vector<std::string> argv{std::string(HX_BINARY_DIR) + "/bin/hxdemo", "--entries", "10"};
        argv.insert(argv.end(), args.begin(), args.end());
        platform::ProcessOptions options;
        options.workingDir = root_.Path();
        // A session without a UTF-8 locale: the tool takes UTF-8 file names itself.
        options.extraEnv["LC_ALL"] = "C";
        options.stdoutFile = root_ / "out.txt";
        options.mergeStderr = true;
        return platform::RunProcess(argv, options);
    }
    std::string Output() const { return hxtest::ReadFileBytes(root_ / "out.txt"); }
    std::string One(platform::fb::Database& db, platform::fb::Transaction& tr, const std::string& sql)
    {
        TransactionScope scope(tr);
        Query q(&db, &tr);
        q.SQL.Add(sql);
        q.ExecQuery();
        const std::string v = q.Eof() ? "<none>" : q.Fields(0).AsString();
        q.Close();
        scope.Commit();
        return v;
    }
};

TEST_F(DemoRootPaths, TheDemoToolMakesARootUnderAFullWidthNameWithASpaceAndALeadingDash)
{
    // Relative to the working folder, as a user types them.
    const std::string appData = "-デモ 全角データＡＢＣ①";
    const platform::ProcessResult r = RunDemoTool({appData, "hx-registry.ini"});
    ASSERT_TRUE(r.started) << r.errorText;
    ASSERT_EQ(r.exitCode, 0) << Output();
    EXPECT_TRUE(fs::is_regular_file(root_ / "hx-registry.ini"));

    const std::string sysDir = root_ / (appData + "/brentix/rideraridir/data");
    SystemDef.SysDir = sysDir;
    ASSERT_TRUE(DM->fnAccDefConnected("", 1));
    const struct { int rec; const char* folder; const char* name; } companies[] = {
        {1, "0001", "デモ商事株式会社"},
        {2, "0002", "デモ簡易工房株式会社"},
    };
    for (const auto& c : companies) {
        const std::string folder = sysDir + "/" + c.folder;
        EXPECT_EQ(One(DM->IBDatabaseDEF, DM->IBTransactionDEF,
                      "SELECT PASNAME FROM DATALIST WHERE REC=" + std::to_string(c.rec)),
                  folder);
        ASSERT_TRUE(DM->fnAccDatConnected("", folder, 0)) << folder;
        EXPECT_EQ(One(DM->IBDatabaseDAT, DM->IBTransactionDAT, "SELECT SHOUGOU FROM ACCDEF1"), c.name);
        DM->fnAccDatDisconnect(folder, 0, 0);
    }
}

TEST_F(DemoRootPaths, AFolderTheProgramCouldNotUseIsRefusedByTheToolAndNothingIsMade)
{
    const platform::ProcessResult r = RunDemoTool({root_ / "デモ😀"});
    ASSERT_TRUE(r.started) << r.errorText;
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(Output(), "hxdemo: the path " + (root_ / "デモ😀/brentix/rideraridir") +
                            " holds \"😀\", which has no Shift-JIS form: the program cannot use it; choose another folder\n");
    EXPECT_FALSE(fs::exists(root_ / "デモ😀"));
}

}  // namespace
