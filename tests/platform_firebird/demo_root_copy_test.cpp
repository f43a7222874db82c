// The demo root of the fixtures copied from one made per build: the same
// data as a root made afresh, each copy its own, its data list on the copy.
#include "platform/inifile.h"
#include "tests/support/made_once.h"
#include "tests/support/test_support.h"
#include "tools/schema_tool.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;

schematool::DemoOptions Options(const std::string& appData)
{
    schematool::DemoOptions o;
    o.appDataDir = appData;
    o.entriesPerCompany = 40;
    return o;
}

TEST(DemoRootCopy, EqualsAFreshRootAndEachCopyIsItsOwn)
{
    hxtest::TempDir dir("hx-demo-copy");
    const schematool::DemoRoot fresh = hxtest::CreateDemoRoot(Options(dir / "fresh"));
    const schematool::DemoRoot a = hxtest::CopyOfDemoRoot(Options(dir / "a"));
    const schematool::DemoRoot b = hxtest::CopyOfDemoRoot(Options(dir / "b"));

    const std::string freshPlace = fs::relative(fresh.dataRoot, dir / "fresh").string();
    for (const auto& [copy, appData] : {std::pair{&a, dir / "a"}, std::pair{&b, dir / "b"}}) {
        SCOPED_TRACE(copy->dataRoot);
        EXPECT_EQ(schematool::FormatTotals(*copy), schematool::FormatTotals(fresh));
        EXPECT_EQ(fs::relative(copy->dataRoot, appData).string(), freshPlace);
        EXPECT_TRUE(fs::exists(copy->registryFile));
        ASSERT_EQ(copy->companies.size(), fresh.companies.size());
        for (std::size_t i = 0; i < fresh.companies.size(); ++i) {
            const schematool::DemoCompany &c = copy->companies[i], &f = fresh.companies[i];
            EXPECT_EQ(fs::path(c.folder).filename(), fs::path(f.folder).filename());
            EXPECT_EQ(fs::path(c.folder).parent_path(), fs::path(copy->dataRoot + "/data"));
            EXPECT_EQ(c.name, f.name);
            EXPECT_EQ(c.taxKanni, f.taxKanni);
            EXPECT_EQ(c.entries, f.entries);
            EXPECT_TRUE(fs::exists(c.folder + "/hxacc.fdb"));
        }
        // The data list names the copy's folders, the empty rows included.
        const std::string control = copy->dataRoot + "/data/hxaccdef.fdb";
        EXPECT_EQ(hxtest::ColumnOf(control, "SELECT PASNAME FROM DATALIST WHERE REC IN (1, 2) ORDER BY REC"),
                  (std::vector<std::string>{copy->companies[0].folder, copy->companies[1].folder}));
        EXPECT_EQ(hxtest::ColumnOf(control, "SELECT COUNT(*) FROM DATALIST WHERE PASNAME NOT STARTING WITH '" + copy->dataRoot + "/data/'"),
                  std::vector<std::string>{"0"});
        EXPECT_EQ(hxtest::ColumnOf(control, "SELECT COUNT(*) FROM DATALIST"),
                  hxtest::ColumnOf(fresh.dataRoot + "/data/hxaccdef.fdb", "SELECT COUNT(*) FROM DATALIST"));
    }

    // A change to one copy is not in the other one, nor in the next copy.
    const std::string count = "SELECT COUNT(*) FROM SIWAKE";
    const std::vector<std::string> before = hxtest::ColumnOf(b.companies[0].folder + "/hxacc.fdb", count);
    hxtest::ColumnOf(a.companies[0].folder + "/hxacc.fdb", "DELETE FROM SIWAKE");
    EXPECT_EQ(hxtest::ColumnOf(a.companies[0].folder + "/hxacc.fdb", count), std::vector<std::string>{"0"});
    EXPECT_EQ(hxtest::ColumnOf(b.companies[0].folder + "/hxacc.fdb", count), before);
    const schematool::DemoRoot c = hxtest::CopyOfDemoRoot(Options(dir / "c"));
    EXPECT_EQ(hxtest::ColumnOf(c.companies[0].folder + "/hxacc.fdb", count), before);
    EXPECT_NE(before, std::vector<std::string>{"0"});

    // A registry store of the caller's gets the product's keys beside its own.
    schematool::DemoOptions named = Options(dir / "named");
    named.registryFile = dir / "store/registry.ini";
    fs::create_directories(dir / "store");
    platform::IniFile(named.registryFile).WriteString("Own", "Key", "kept");
    const schematool::DemoRoot withStore = hxtest::CopyOfDemoRoot(named);
    EXPECT_EQ(withStore.registryFile, named.registryFile);
    EXPECT_FALSE(fs::exists(dir / "named/hx-registry.ini"));
    const platform::IniFile made(fresh.registryFile), store(named.registryFile);
    ASSERT_FALSE(made.ReadSections().empty());
    for (const std::string& section : made.ReadSections())
        EXPECT_EQ(store.ReadSectionValues(section), made.ReadSectionValues(section)) << section;
    EXPECT_EQ(store.ReadString("Own", "Key", ""), "kept");

    // A root is never copied over another one.
    EXPECT_THROW(hxtest::CopyOfDemoRoot(Options(dir / "a")), schematool::SchemaError);
}

}  // namespace
