#include "tools/demo_data.h"

#include "platform/registry.h"
#include "demo_root_made.h"
#include "schema_test_util.h"
#include "tests/support/made_once.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;
using schematest::DataRows;
using schematest::Isql;
using schematest::SingleNumber;

namespace {

// The generator program as scripts/run starts it, once for the whole suite.
class DemoRootTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // scripts/demo-root runs the generator once per build and sources; each
        // test program reads its own copy.
        const schematest::DemoRootMade& made = schematest::DemoRootMadeByScript();
        dir_ = new hxtest::TempDir("hx-demo");
        fs::copy(made.folder, *dir_ / "appdata", fs::copy_options::recursive);
        printed_ = made.printed;
    }
    static void TearDownTestSuite()
    {
        delete dir_;
        dir_ = nullptr;
    }
    static std::string DataRoot() { return *dir_ / "appdata/brentix/rideraridir"; }
    static std::string Company(const std::string& folder) { return DataRoot() + "/data/" + folder + "/hxacc.fdb"; }

    static hxtest::TempDir* dir_;
    static std::string printed_;
};

hxtest::TempDir* DemoRootTest::dir_ = nullptr;
std::string DemoRootTest::printed_;

// The journal sums per tax code, queried through isql-fb, equal what the
// generator printed when it made the data.
TEST_F(DemoRootTest, JournalSumsEqualThePrintedTotals)
{
    auto printed = schematool::ParseTotals(printed_);
    ASSERT_EQ(printed.size(), 2u) << printed_;
    EXPECT_EQ(schematool::ParseTotals(hxtest::ReadFileBytes(DataRoot() + "/" + schematool::DemoTotalsFile)), printed);
    for (const auto& [folder, totals] : printed) {
        auto rows = DataRows(Isql(Company(folder),
                                  "SELECT TAXCODE,COUNT(*),SUM(NUK),SUM(ZEI) FROM SIWAKE WHERE DELFLG=0 "
                                  "GROUP BY TAXCODE ORDER BY TAXCODE;\n"));
        std::map<int, schematool::TaxCodeTotal> queried;
        for (const auto& r : rows) {
            ASSERT_EQ(r.size(), 4u);
            schematool::TaxCodeTotal t;
            t.rows = std::stol(r[1]);
            t.nuk = Currency::Parse(r[2]).value();
            t.zei = Currency::Parse(r[3]).value();
            queried[std::stoi(r[0])] = t;
        }
        EXPECT_EQ(queried, totals) << folder;
        // The journal triggers kept the account and tax totals of the live rows.
        EXPECT_EQ(SingleNumber(Company(folder),
                               "SELECT COUNT(*) FROM KAMOKU_MS M WHERE M.KAR_NUK<>COALESCE((SELECT SUM(S.NUK) FROM "
                               "SIWAKE S WHERE S.DELFLG=0 AND S.TAISHAKU=1 AND S.SCODE=M.SCODE AND S.KCODE=M.KCODE AND "
                               "S.HCODE=M.HCODE AND S.BCODE=M.BCODE AND S.MNUM=M.MNUM),0) OR M.KAS_TAX<>COALESCE(("
                               "SELECT SUM(S.ZEI) FROM SIWAKE S WHERE S.DELFLG=0 AND S.TAISHAKU=2 AND S.SCODE=M.SCODE "
                               "AND S.KCODE=M.KCODE AND S.HCODE=M.HCODE AND S.BCODE=M.BCODE AND S.MNUM=M.MNUM),0);\n"),
                  0);
        EXPECT_GT(SingleNumber(Company(folder), "SELECT COUNT(*) FROM KAMOKU_MS;\n"), 20);
        EXPECT_EQ(SingleNumber(Company(folder), "SELECT SIWAKECOUNT FROM SISETUMST WHERE SCODE=' ';\n"),
                  SingleNumber(Company(folder), "SELECT COUNT(*) FROM SIWAKE WHERE DELFLG=0 AND TAISHAKU=1;\n"));
        EXPECT_GT(SingleNumber(Company(folder), "SELECT COUNT(*) FROM SIWAKE WHERE DELFLG=1;\n"), 0);
        long liveRows = 0;
        for (const auto& [code, t] : totals) liveRows += t.rows;
        EXPECT_GT(liveRows, 2000) << folder;
    }
}

// What the wizard needs: general and simplified taxation over 2019-04-01..
// 2020-03-31, both rates after 2019-10-01, the tax codes of each method, and
// no import entries at the 3 % or 5 % rate.
TEST_F(DemoRootTest, CompaniesCoverBothMethodsAndRates)
{
    const std::string general = Company("0001"), simplified = Company("0002");
    EXPECT_EQ(SingleNumber(general, "SELECT TAXKANNI FROM ACCDEF1 WHERE REC=1;\n"), 0);
    EXPECT_EQ(SingleNumber(simplified, "SELECT TAXKANNI FROM ACCDEF1 WHERE REC=1;\n"), 1);
    for (const std::string& db : {general, simplified}) {
        auto period = DataRows(Isql(db, "SELECT EXTRACT(YEAR FROM KISHU)*10000+EXTRACT(MONTH FROM KISHU)*100+"
                                        "EXTRACT(DAY FROM KISHU),EXTRACT(YEAR FROM KIMATU)*10000+EXTRACT(MONTH FROM "
                                        "KIMATU)*100+EXTRACT(DAY FROM KIMATU) FROM ACCDEF1;\n"));
        ASSERT_EQ(period.size(), 1u);
        EXPECT_EQ(period[0], (std::vector<std::string>{"20190401", "20200331"}));
        EXPECT_EQ(SingleNumber(db, "SELECT COUNT(*) FROM SIWAKE WHERE HIZUKE<'2019-04-01' OR HIZUKE>'2020-03-31';\n"), 0);
        EXPECT_EQ(SingleNumber(db, "SELECT COUNT(*) FROM SIWAKE WHERE DELFLG=0 AND TAXCODE IN "
                                   "(521,522,523,571,572,573,721,722,723,771,772,773) AND OLDRATE IN (1,2);\n"),
                  0);
        EXPECT_GT(SingleNumber(db, "SELECT COUNT(*) FROM SIWAKE WHERE HIZUKE>='2019-10-01' AND OLDRATE=0 AND RIT=10;\n"), 0);
        EXPECT_GT(SingleNumber(db, "SELECT COUNT(*) FROM SIWAKE WHERE HIZUKE>='2019-10-01' AND OLDRATE=4 AND RIT=8;\n"), 0);
        EXPECT_GT(SingleNumber(db, "SELECT COUNT(*) FROM SIWAKE WHERE HIZUKE<'2019-10-01' AND OLDRATE=3 AND RIT=8;\n"), 0);
        EXPECT_EQ(SingleNumber(db, "SELECT COUNT(*) FROM SIWAKE S LEFT JOIN SIWAKE2 S2 ON S.REC=S2.REC "
                                   "WHERE S2.REC IS NULL;\n"),
                  0);
        // Both rows of an entry carry the same amount; the credit row's sides are swapped.
        EXPECT_EQ(SingleNumber(db, "SELECT COUNT(*) FROM SIWAKE A JOIN SIWAKE B ON B.REC=A.REC+1 AND A.TAISHAKU=1 "
                                   "WHERE B.SWKREC<>A.SWKREC OR B.TAISHAKU<>2 OR B.KCODE<>A.R_KCODE "
                                   "OR B.R_KCODE<>A.KCODE OR B.NUK<>A.R_NUK OR B.KINGAKU<>A.KINGAKU;\n"),
                  0);
    }
    auto printed = schematool::ParseTotals(printed_);
    for (int code : {110, 150, 210, 310, 410, 511, 512, 513, 521, 540, 551, 561, 721, 810, 910})
        EXPECT_TRUE(printed["0001"].count(code)) << "general data lacks tax code " << code;
    for (int code : {111, 112, 113, 114, 115, 116, 312, 315, 511, 540, 810})
        EXPECT_TRUE(printed["0002"].count(code)) << "simplified data lacks tax code " << code;
}

// The control database lists both data sets for major version 12, and the
// registry store holds the product key of version 12.
TEST_F(DemoRootTest, ControlDatabaseAndRegistryDescribeTheDataSets)
{
    const std::string control = DataRoot() + "/data/hxaccdef.fdb";
    EXPECT_TRUE(fs::exists(DataRoot() + "/data/hxfileman.fdb"));
    EXPECT_EQ(SingleNumber(control, "SELECT COUNT(*) FROM OPERATOR WHERE GROUPID=10000 AND OPCODE>=10;\n"), 1);
    EXPECT_EQ(SingleNumber(control, "SELECT COUNT(*) FROM DATALIST;\n"), 120);
    auto rows = DataRows(Isql(control, "SELECT REC,VER_MAJOR,PASNAME FROM DATALIST WHERE DATATYPE=1 ORDER BY REC;\n"));
    ASSERT_EQ(rows.size(), 2u);
    // The root was generated elsewhere and copied here: the data set folders
    // are absolute paths of the root's layout.
    for (const auto& r : rows) {
        EXPECT_EQ(r[1], "12");
        const fs::path folder(r[2]);
        EXPECT_TRUE(folder.is_absolute()) << r[2];
        EXPECT_TRUE(r[2].ends_with("/brentix/rideraridir/data/" + folder.filename().string())) << r[2];
        EXPECT_TRUE(fs::exists(DataRoot() + "/data/" + folder.filename().string() + "/hxacc.fdb")) << r[2];
    }

    platform::RegistryStore reg(*dir_ / "appdata/hx-registry.ini");
    std::vector<std::string> subkeys = reg.SubKeyNames(platform::RegistryStore::LocalMachine, "\\SOFTWARE\\BRENTIX");
    ASSERT_EQ(subkeys.size(), 1u);
    EXPECT_NE(subkeys[0].find("RIDERARIDIR12"), std::string::npos);
    const std::string key = "\\SOFTWARE\\BRENTIX\\" + subkeys[0];
    EXPECT_EQ(reg.ReadString(platform::RegistryStore::LocalMachine, key, "Version").value_or(""), "12.0.0");
    EXPECT_FALSE(reg.ReadString(platform::RegistryStore::LocalMachine, key, "Product").value_or("").empty());
}

// The operator file that scripts/run prints names an operator of the control
// database who logs on without a password and is the data sets' operator.
TEST_F(DemoRootTest, OperatorFileNamesTheLogonOfTheDataSets)
{
    const std::string text = hxtest::ReadFileBytes(DataRoot() + "/" + schematool::DemoOperatorFile);
    ASSERT_EQ(text, std::to_string(schematool::DemoOperatorCode) + "\n");
    const std::string control = DataRoot() + "/data/hxaccdef.fdb";
    const std::string code = std::to_string(schematool::DemoOperatorCode);
    EXPECT_EQ(SingleNumber(control, "SELECT COUNT(*) FROM OPERATOR WHERE GROUPID=10000 AND OPCODE=" + code +
                                        " AND COALESCE(PASWORD,'')='';\n"),
              1);
    EXPECT_EQ(SingleNumber(control, "SELECT COUNT(*) FROM DATALIST WHERE DATATYPE=1 AND TANTOU=" + code + ";\n"), 2);
}

// The same seed gives the same journal; another seed another one.
TEST(DemoGenerator, SeedDecidesTheJournal)
{
    hxtest::TempDir dir("hx-demo");
    auto make = [&](const std::string& name, std::uint64_t seed) {
        schematool::DemoOptions o;
        o.appDataDir = dir / name;
        o.seed = seed;
        o.entriesPerCompany = 40;
        return schematool::FormatTotals(hxtest::CreateDemoRoot(o));
    };
    const std::string a = make("a", 7), b = make("b", 7), c = make("c", 8);
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
    // A finished root is never written over.
    schematool::DemoOptions again;
    again.appDataDir = dir / "a";
    EXPECT_THROW(hxtest::CreateDemoRoot(again), schematool::SchemaError);
}

}  // namespace
