/*
 * Builds databases in temporary folders, through the schema tool itself or the fixtures' Create
 * functions, and asks isql-fb what came out. Scripts go through Isql, which fails the test on an
 * isql error, and the printed text is cut into words or data rows. Values are therefore compared
 * as isql prints them, such as 20000.0000. A script whose changes a later Isql call reads back
 * ends with COMMIT. The error tests also look at what is left on disk, since a refusal must not
 * leave or alter a file.
 */
#include "tools/schema_tool.h"
#include "tools/demo_data.h"

#include "schema_test_util.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>

namespace fs = std::filesystem;
using schematest::DataRows;
using schematest::Isql;
using schematest::SingleNumber;
using schematest::Words;

namespace schematest {

std::set<std::string> TablesOfSchemaFile(const std::string& file)
{
    // The text stays in a variable of its own because the regex iterators point into it for the
    // whole loop.
    std::string text = hxtest::ReadFileBytes(file);
    std::set<std::string> names;
    // Group 1 is the table name. The match is case-sensitive and wants single spaces, so a
    // statement in lower case would not be found; "CREATE TABLE ACCDEF1 (REC" gives ACCDEF1.
    std::regex create(R"(CREATE TABLE ([A-Z0-9_]+))");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), create); it != std::sregex_iterator(); ++it)
        names.insert((*it)[1]);
    return names;
}

}  // namespace schematest

namespace {

struct KindCase {
    schematool::DbKind kind;
    const char* file;
    std::set<std::string> mustHave;   // tables the program's SQL relies on
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// KindCase. Failure messages then show the kind's name instead of raw bytes.
void PrintTo(const KindCase& c, std::ostream* os) { *os << schematool::DbKindName(c.kind); }

class SchemaKinds : public ::testing::TestWithParam<KindCase> {};

// isql-fb opens every database the tool creates and lists every table of its
// schema file; the database is dialect 3 with SJIS_0208 as its default set.
TEST_P(SchemaKinds, IsqlOpensTheDatabaseAndShowsItsTables)
{
    const KindCase& c = GetParam();
    hxtest::TempDir dir("hx-schema");
    const std::string db = dir / c.file;
    schematool::CreateDatabase(c.kind, db);
    ASSERT_TRUE(fs::exists(db));

    // SHOW TABLES prints names in columns, so the output is split on whitespace instead of by
    // line. Stray words in the set do no harm, as the test only looks for names that are missing.
    std::vector<std::string> shown = Words(Isql(db, "SHOW TABLES;\n"));
    std::set<std::string> shownSet(shown.begin(), shown.end());
    std::set<std::string> expected = schematest::TablesOfSchemaFile(schematool::SchemaFile(c.kind));
    // An empty set would let the loop over the expected tables pass without checking anything.
    ASSERT_FALSE(expected.empty());
    for (const std::string& t : expected) EXPECT_TRUE(shownSet.count(t)) << t << " missing from SHOW TABLES";
    // Checked against the schema file, not the database: together with the loop before it, this
    // proves that a required table is both declared and created.
    for (const std::string& t : c.mustHave) EXPECT_TRUE(expected.count(t)) << t << " not in the schema file";

    // The column heading and its underline come before the value, so the value is the last word.
    std::vector<std::string> charset = Words(Isql(db, "SELECT RDB$CHARACTER_SET_NAME FROM RDB$DATABASE;\n"));
    ASSERT_FALSE(charset.empty());
    EXPECT_EQ(charset.back(), "SJIS_0208");
    // The heading starts with a letter and the underline with '=', so DataRows drops both and only
    // the row "3" is left to convert.
    EXPECT_EQ(SingleNumber(db, "SELECT MON$SQL_DIALECT FROM MON$DATABASE;\n"), 3);
    // The program's database user owns every object.
    EXPECT_EQ(SingleNumber(db, "SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$SYSTEM_FLAG=0 AND "
                               "RDB$OWNER_NAME<>'HALVEX';\n"),
              0);
    // Built without forced writes, handed over with them.
    EXPECT_EQ(SingleNumber(db, "SELECT MON$FORCED_WRITES FROM MON$DATABASE;\n"), 1);
}

// The lambda supplies the last part of each test's name, so DbKindName must return distinct names
// made of letters, digits or underscores, as GoogleTest demands. A new database kind needs its own
// KindCase here to be tested at all.
INSTANTIATE_TEST_SUITE_P(
    AllDatabases, SchemaKinds,
    ::testing::Values(
        KindCase{schematool::DbKind::Control, "hxaccdef.fdb",
                 {"OPERATOR", "LOGONUSERLIST", "SYSDEF", "SYSREG", "SYSTEMINI", "VERSION", "DATALIST",
                  "DATALIST_EX", "CHILD_DATALIST", "SERVERDATALIST", "CHILD_SERVERDATALIST", "DATAPLACEMAN",
                  "KENSAKUJYOKEN", "GENGO", "STYLECOLOR", "FORMRSIZE", "USERCODE", "USERGROUP", "JOBCONTROL2"}},
        KindCase{schematool::DbKind::Company, "hxacc.fdb",
                 {"ACCDEF1", "ACCDEF2", "ACCREG", "ACCVERSION", "ACCTOTALNAME", "KAMOKUMST", "HOJOMST", "BUMONMST",
                  "SISETUMST", "SIWAKE", "SIWAKE2", "TUSIN_ID", "KANPU_SINKOKU", "KANPU_SINKOKU_TORIHIKI",
                  "KANPU_SINKOKU_SIIREKIN", "TAX_TOKUREI_URIAGE_COMMON", "TAX_TOKUREI_URIAGE_10EIGYOUBI",
                  "TAX_TOKUREI_URIAGE_SIIREWARIAI", "TAX_TOKUREI_SIIRE_COMMON", "TAX_TOKUREI_SIIRE_URIAGEWARIAI",
                  "TAX_KAZEIHOUSIKI", "MYNUMBER_LOG", "OPINF", "KAKOSIWAKE1", "KAKOSIWAKE2"}},
        KindCase{schematool::DbKind::FileMan, "hxfileman.fdb", {"FILETRANS"}}),
    [](const auto& info) { return std::string(schematool::DbKindName(info.param.kind)); });

// Both databases carry data version 12.0.0, read as the data module reads it.
TEST(SchemaVersion, ControlAndCompanyAreAtTwelve)
{
    hxtest::TempDir dir("hx-schema");
    hxtest::CreateControlDb(dir / "hxaccdef.fdb");
    hxtest::CreateCompanyDb(dir / "hxacc.fdb");

    // The descending order puts the highest version in the first row, so older rows in VERSION
    // would not disturb the check of control[0].
    auto control = DataRows(Isql(dir / "hxaccdef.fdb",
                                 "SELECT MAJOR,MINOR1,MINOR2 FROM VERSION ORDER BY MAJOR DESC,MINOR1 DESC,MINOR2 DESC;\n"));
    ASSERT_FALSE(control.empty());
    EXPECT_EQ(control[0], (std::vector<std::string>{"12", "0", "0"}));

    auto company = DataRows(Isql(dir / "hxacc.fdb", "SELECT MAJOR,MINOR1,MINOR2 FROM ACCVERSION WHERE REC=1;\n"));
    // Here the version is a single row picked by REC=1, so exactly one is required, unlike the
    // control database, where more may follow.
    ASSERT_EQ(company.size(), 1u);
    EXPECT_EQ(company[0], (std::vector<std::string>{"12", "0", "0"}));
    // The test fixtures skip forced writes.
    EXPECT_EQ(SingleNumber(dir / "hxacc.fdb", "SELECT MON$FORCED_WRITES FROM MON$DATABASE;\n"), 0);
}

// The journal query of the aggregation and the version-dependent columns of
// the data list and the company settings compile against the schema.
TEST(SchemaContent, StatementsOfTheProgramCompile)
{
    // The assertion is the one inside Isql: a statement naming a column the schema lacks makes
    // isql report an error. The printed rows are ignored, so the tables need no data.
    hxtest::TempDir dir("hx-schema");
    hxtest::CreateControlDb(dir / "c.fdb");
    hxtest::CreateCompanyDb(dir / "a.fdb");
    Isql(dir / "a.fdb",
         "SELECT S.HIZUKE,S.TAISHAKU,S.KCODE,S.TAXCODE,S.TAXDC,S.NUK,S.ZEI,S.RIT,S.AUTCALCU,S.ZEIRITUNO,S.R_KCODE,"
         "KM.GROUPM0,KM.BLDAC,KM.DAC,S2.LINKKUB,S.OLDRATE\nFROM SIWAKE S\n"
         "INNER JOIN KAMOKUMST KM ON (S.KCODE=KM.KCODE)\nINNER JOIN SIWAKE2   S2 ON (S.REC=S2.REC)\n"
         "WHERE (S.DELFLG=0)\nAND (S.HIZUKE>='2019-04-01') AND (S.HIZUKE<='2020-03-31');\n"
         "SELECT COUNT(*) AS RECCNT FROM SIWAKE WHERE (DELFLG=0)AND(TAISHAKU=1) AND(OLDRATE IN (1,2));\n"
         "SELECT CLOUD_LINE,CLOUD_TIME,READ_ONLY,KURIKOSI1,KURIKOSI2,WEB_HOLDER,SDAI_HASUU3 FROM ACCDEF1;\n"
         "SELECT SHONIN_OPCODE,USERCODE,R_USERCODE FROM SIWAKE_VIEW;\n"
         "SELECT COUNT(SWKREC) FROM KAKOSIWAKE1_VIEW WHERE DELFLG=0 AND TAISHAKU=1 AND LINKKUB=9 AND MNUM=16;\n"
         "EXECUTE PROCEDURE OPINF_DELETE(1, 'x', '正常終了');\n");
    Isql(dir / "c.fdb",
         "SELECT REC,ENTTEXT,SHOUGOU,PASNAME,NETDRIVE,DATATYPE,CODETYPE,NENDO,KISHU,KIMATU,DATALOCK,KYOYULOCK,TANTOU,"
         "VER_MAJOR,VER_MINOR1,VER_MINOR2,VER_TEXT,UPDATE_LOCK,GASSAN,DATACODE,DATA_STATUS,YOBI1,YOBI2,YOBI3,CLOUD,"
         "READ_ONLY FROM DATALIST;\n"
         "SELECT GNAME,GSIGN,STARTDATE,YEAROFFSET FROM GENGO ORDER BY YEAROFFSET DESC;\n"
         "SELECT O.OPCODE,O.OPNAME,O.MYNUMBER_ADM,O.SHONIN FROM OPERATOR O;\n");
}

// The data-list procedure appends numbered folders after the highest row.
TEST(SchemaContent, DataListInsertContinuesAfterTheLastRow)
{
    hxtest::TempDir dir("hx-schema");
    const std::string db = dir / "c.fdb";
    hxtest::CreateControlDb(db);
    // The third argument is the number of rows wanted in total, not the number to add. On an empty
    // list, 2 creates rows 1 and 2, the folder name being the row number padded to four digits.
    auto first = DataRows(Isql(db, "SELECT REC,PATHNAME FROM SP_DATALIST_INSERT(0,'/srv/データ',2);\nCOMMIT;\n"));
    ASSERT_EQ(first.size(), 2u);
    EXPECT_EQ(first[1], (std::vector<std::string>{"2", "/srv/データ/0002"}));
    // Two rows exist and 4 are wanted, so only rows 3 and 4 are made and returned. The COMMIT of
    // the first run is what lets this one see rows 1 and 2.
    auto more = DataRows(Isql(db, "SELECT REC,PATHNAME FROM SP_DATALIST_INSERT(0,'/srv/データ',4);\nCOMMIT;\n"));
    ASSERT_EQ(more.size(), 2u);
    EXPECT_EQ(more[0], (std::vector<std::string>{"3", "/srv/データ/0003"}));
    EXPECT_EQ(SingleNumber(db, "SELECT COUNT(*) FROM DATALIST WHERE GROUPID=10000 AND VER_MAJOR=0;\n"), 4);
    // Four rows are there already, so asking for 4 again yields none. COUNT(*) still prints one
    // row, holding 0, which SingleNumber needs.
    EXPECT_EQ(SingleNumber(db, "SELECT COUNT(*) FROM SP_DATALIST_INSERT(0,'/srv',4);\n"), 0);
}

// Text goes in as CP932 and comes back the same, with the characters that only
// CP932 has (①, ～, －) and half-width katakana.
TEST(SchemaContent, ShiftJisTextRoundTrips)
{
    hxtest::TempDir dir("hx-schema");
    const std::string db = dir / "a.fdb";
    hxtest::CreateCompanyDb(db);
    // The text has no blank, so Words keeps it as one word and back() returns it whole.
    const std::string text = "消費税①～－ﾃﾞｰﾀ";
    Isql(db, "INSERT INTO ACCREG (AGROUP,ACODE,ATYPE,ATEXT) VALUES ('基本設定','k','文字'," +
                 schematool::SqlQuote(text) + ");\nCOMMIT;\n");
    std::vector<std::string> w = Words(Isql(db, "SELECT ATEXT FROM ACCREG WHERE ACODE='k';\n"));
    ASSERT_FALSE(w.empty());
    EXPECT_EQ(w.back(), text);
    // The octet count shows how the text is stored, which the round trip alone would not. Three
    // kanji and three full-width signs take 2 bytes each and the four half-width characters 1
    // each: 12 + 4 = 16. In UTF-8 the same ten characters would take 30.
    EXPECT_EQ(SingleNumber(db, "SELECT OCTET_LENGTH(ATEXT) FROM ACCREG WHERE ACODE='k';\n"), 16);
}

// The exception alone would not show that the file was spared, so its bytes are read back: "keep"
// must survive the refused creation.
TEST(SchemaToolErrors, ExistingFileIsRefused)
{
    hxtest::TempDir dir("hx-schema");
    const std::string db = dir / "a.fdb";
    hxtest::WriteFileBytes(db, "keep");
    EXPECT_THROW(hxtest::CreateCompanyDb(db), schematool::SchemaError);
    EXPECT_EQ(hxtest::ReadFileBytes(db), "keep");
}

// The test fixtures' databases are copies of one template per schema: each copy
// is a database of its own, and a changed schema gives a new template.
TEST(TestDbTemplates, CopiesAreIndependentAndFollowTheSchema)
{
    hxtest::TempDir dir("hx-schema");
    const std::string a = dir / "a.fdb", b = dir / "b.fdb";
    hxtest::CreateControlDb(a);
    hxtest::CreateControlDb(b);
    Isql(a, "CREATE TABLE ONLY_IN_A (X INTEGER);\nINSERT INTO ONLY_IN_A VALUES (7);\nCOMMIT;\n");
    // The count of 1 proves that the change really reached the first copy; without it, the absence
    // from the second would mean nothing.
    EXPECT_EQ(SingleNumber(a, "SELECT COUNT(*) FROM ONLY_IN_A;\n"), 1);
    std::vector<std::string> tablesOfB = Words(Isql(b, "SHOW TABLES;\n"));
    EXPECT_EQ(std::count(tablesOfB.begin(), tablesOfB.end(), "ONLY_IN_A"), 0);
    // OPERATOR must be listed, so that the zero for ONLY_IN_A cannot come from an empty listing.
    EXPECT_EQ(std::count(tablesOfB.begin(), tablesOfB.end(), "OPERATOR"), 1);

    // A schema folder whose control schema has one table more.
    const std::string schemaDir = dir / "schema";
    // The complete folder is copied, because the variable set below redirects the fixture to this
    // folder instead of the default one.
    fs::copy(schematool::DefaultSchemaDir(), schemaDir, fs::copy_options::recursive);
    // The stream is a temporary, closed at the end of the statement, so the added table is on disk
    // before the fixture reads the schema.
    std::ofstream(schemaDir + "/control.sql", std::ios::app) << "\nCREATE TABLE TEMPLATE_PROBE (X INTEGER);\nCOMMIT;\n";
    hxtest::ScopedEnv env("HX_SCHEMA_DIR", schemaDir);
    const std::string c = dir / "c.fdb";
    hxtest::CreateControlDb(c);
    std::vector<std::string> tablesOfC = Words(Isql(c, "SHOW TABLES;\n"));
    // A template kept from the unchanged schema would lack this table, so finding it shows that
    // the fixture noticed the new text.
    EXPECT_EQ(std::count(tablesOfC.begin(), tablesOfC.end(), "TEMPLATE_PROBE"), 1);
    // The target exists by now, so the fixture refuses it with the same error type as the tool.
    EXPECT_THROW(hxtest::CreateControlDb(c), schematool::SchemaError);
}

// A schema that fails half-way is an error, and leaves no database behind.
TEST(SchemaToolErrors, FailingScriptLeavesNoFile)
{
    hxtest::TempDir dir("hx-schema");
    fs::create_directories(dir / "schema");
    // The first statement succeeds and the second fails on the duplicate name, so the error comes
    // when the database has already been started.
    hxtest::WriteFileBytes(dir / "schema/company.sql", "CREATE TABLE T1 (A INTEGER);\nCREATE TABLE T1 (A INTEGER);\n");
    const std::string db = dir / "a.fdb";
    try {
        schematool::CreateDatabase(schematool::DbKind::Company, db, dir / "schema");
        FAIL() << "no error";
    } catch (const schematool::SchemaError& e) {
        // The message must carry isql's complaint far enough to name the table, not just say that
        // the script failed.
        EXPECT_NE(std::string(e.what()).find("T1"), std::string::npos) << e.what();
    }
    EXPECT_FALSE(fs::exists(db));
}

// A path the program could not use is refused by name before anything is made.
TEST(SchemaToolErrors, APathWithoutAShiftJisFormIsRefusedByName)
{
    hxtest::TempDir dir("hx-schema");
    // Builds the full expected message, so the tests pin its exact wording along with the path and
    // the character it names.
    const auto refusal = [](const std::string& path, const std::string& character) {
        return "the path " + path + " holds \"" + character +
               "\", which has no Shift-JIS form: the program cannot use it; choose another folder";
    };
    // The folder is never created here, so an error about a missing directory would also be
    // possible; comparing the full message rules that out.
    const std::string db = dir / "😀/hxacc.fdb";
    try {
        schematool::CreateDatabase(schematool::DbKind::Company, db);
        FAIL() << "made " << db;
    } catch (const schematool::SchemaError& e) {
        EXPECT_EQ(e.what(), refusal(db, "😀"));
    }
    // The refusal names the path that would be used, which may be derived: in the first case it is
    // the folder below appDataDir. In the second case appDataDir is usable and only the registry
    // file is not, yet nothing may be made under demo either.
    const struct { std::string appData, registry, named, character; } cases[] = {
        {dir / "😀", "", dir / "😀/brentix/rideraridir", "😀"},
        {dir / "demo", dir / "©/hx-registry.ini", dir / "©/hx-registry.ini", "©"},
    };
    for (const auto& c : cases) {
        schematool::DemoOptions options;
        options.appDataDir = c.appData;
        options.registryFile = c.registry;
        try {
            schematool::CreateDemoRoot(options);
            FAIL() << "made " << c.appData;
        } catch (const schematool::SchemaError& e) {
            EXPECT_EQ(e.what(), refusal(c.named, c.character));
        }
    }
    // Looked at after all the cases, so a folder left by any one of them fails the test.
    EXPECT_TRUE(fs::is_empty(dir.Path()));
}

TEST(SchemaToolErrors, TextWithoutShiftJisFormIsRefused)
{
    // The refusal is an exception, not a result whose Ok() is false, so callers have to expect
    // both ways of failing.
    EXPECT_THROW(schematool::RunIsql("SELECT '😀' FROM RDB$DATABASE;\n"), schematool::SchemaError);
}

}  // namespace

namespace {

// One journal entry of two rows as the journal writer stores it: debit
// account 611 with purchase code 511, credit 311 with 810.
std::string EntryRows(int swkrec, const std::string& bcode, int linkkub = 0, int linkrec = 0,
                      const std::string& linkkey = "")
{
    std::string rows;
    for (int t : {1, 2}) {
        const bool debit = t == 1;
        // REC follows from the entry number: entry 2 gets rows 3 (debit) and 4 (credit), so
        // entries never collide. The debit's 10000 net plus 1000 tax equals the credit's 11000,
        // and each row's R_KCODE names the other row's account.
        rows += "INSERT INTO SIWAKE (REC,SWKREC,TAISHAKU,HIZUKE,MNUM,SCODE,KCODE,HCODE,BCODE,TAXCODE,TAXUH,TAXDC,NUK,ZEI,"
                "R_KCODE,LINKKUB,LINKREC,LINKKEY) VALUES (" +
                std::to_string(2 * swkrec - (debit ? 1 : 0)) + "," + std::to_string(swkrec) + "," +
                std::to_string(t) + ",'2019-11-05',9,' '," + (debit ? "'611'" : "'311'") + ",' ','" + bcode + "'," +
                (debit ? "511,2,1,10000,1000" : "810,0,0,11000,0") + "," + (debit ? "'311'" : "'611'") + "," +
                std::to_string(linkkub) + "," + std::to_string(linkrec) + "," + schematool::SqlQuote(linkkey) + ");\n";
    }
    return rows;
}

// The journal triggers keep the facility's row count, the monthly account
// totals and the tax totals; deleting takes a row out, undeleting puts it back.
TEST(SchemaTriggers, JournalKeepsItsTotals)
{
    hxtest::TempDir dir("hx-schema");
    const std::string db = dir / "a.fdb";
    hxtest::CreateCompanyDb(db);
    // The ACCDEF1 row goes in before the journal because its BUMON setting decides the department
    // key of the tax totals. With 0 they are kept under a blank BCODE, although the rows carry
    // '01'.
    Isql(db, "INSERT INTO ACCDEF1 (REC,BUMON) VALUES (1,0);\n" + EntryRows(1, "01") + EntryRows(2, "01") + "COMMIT;\n");
    auto totals = [&] {
        // RDB$DATABASE has exactly one row, so the five subqueries print as one line. If the first
        // is null, the line does not start with a number, DataRows drops it and at(0) throws,
        // which fails the test.
        return DataRows(Isql(db, "SELECT (SELECT SIWAKECOUNT FROM SISETUMST WHERE SCODE=' '),"
                                 "(SELECT KAR_NUK FROM KAMOKU_MS WHERE KCODE='611' AND BCODE='01' AND MNUM=9),"
                                 "(SELECT KAR_TAX FROM KAMOKU_MS WHERE KCODE='611' AND BCODE='01' AND MNUM=9),"
                                 "(SELECT KAS_NUK FROM KAMOKU_MS WHERE KCODE='311' AND BCODE='01' AND MNUM=9),"
                                 "(SELECT KAR FROM KAMOKU_TAX WHERE SCODE=' ' AND BCODE=' ' AND KKUBUN=2 AND MNUM=9) "
                                 "FROM RDB$DATABASE;\n"))
            .at(0);
    };
    // Two entries make four journal rows, but the count is 2. The debit side holds 2 x 10000 net
    // and 2 x 1000 tax, the credit side 2 x 11000, and the tax total again 2 x 1000.
    EXPECT_EQ(totals(), (std::vector<std::string>{"2", "20000.0000", "2000.0000", "22000.0000", "2000.0000"}));

    Isql(db, "UPDATE SIWAKE SET DELFLG=1 WHERE SWKREC=2;\nCOMMIT;\n");
    EXPECT_EQ(totals(), (std::vector<std::string>{"1", "10000.0000", "1000.0000", "11000.0000", "1000.0000"}));
    // Entry 2 is already out. Editing its text or moving DELFLG from 1 to 2 must not subtract it
    // again, so the count stays 1 instead of falling to 0.
    Isql(db, "UPDATE SIWAKE SET TEKTEXT='x' WHERE SWKREC=2;\nUPDATE SIWAKE SET DELFLG=2 WHERE SWKREC=2;\nCOMMIT;\n");
    EXPECT_EQ(totals()[0], "1");
    // Going from 2 to 1 is still deleted and changes nothing; only the step to 0 adds the entry
    // back, once.
    Isql(db, "UPDATE SIWAKE SET DELFLG=1 WHERE SWKREC=2;\nUPDATE SIWAKE SET DELFLG=0 WHERE SWKREC=2;\nCOMMIT;\n");
    EXPECT_EQ(totals(), (std::vector<std::string>{"2", "20000.0000", "2000.0000", "22000.0000", "2000.0000"}));
}

// With departments kept apart in the tax totals (BUMON 2) the row's
// department is the key; a journal row of a fixed asset marks the asset.
TEST(SchemaTriggers, DepartmentTaxTotalsAndFixedAssetLink)
{
    hxtest::TempDir dir("hx-schema");
    const std::string db = dir / "a.fdb";
    hxtest::CreateCompanyDb(db);
    // The asset with REC 5 is inserted before the entry whose LINKREC is 5, since the journal
    // trigger can only mark a row that exists. The arguments 8, 5 and "1-B" become LINKKUB,
    // LINKREC and LINKKEY on both rows.
    Isql(db, "INSERT INTO ACCDEF1 (REC,BUMON) VALUES (1,2);\n"
             "INSERT INTO KAMOKUMST (KCODE) VALUES ('221');\n"
             "INSERT INTO KS_SISAN (REC,SCODE,KCODE,HCODE,SIHAKCODE,SIHAHCODE,SYUNYUKCODE,SYUNYUHCODE) "
             "VALUES (5,' ','221',' ',NULL,NULL,NULL,NULL);\n" +
                 EntryRows(1, "02", 8, 5, "1-B") + "COMMIT;\n");
    EXPECT_EQ(SingleNumber(db, "SELECT CAST(KAR AS INTEGER) FROM KAMOKU_TAX WHERE BCODE='02' AND KKUBUN=2;\n"), 1000);
    // The tax must land under '02' only; a row with a blank department would mean it was also
    // counted the way BUMON 0 does it.
    EXPECT_EQ(SingleNumber(db, "SELECT COUNT(*) FROM KAMOKU_TAX WHERE BCODE=' ';\n"), 0);
    EXPECT_EQ(SingleNumber(db, "SELECT TRANSKBN FROM KS_SISAN WHERE REC=5;\n"), 1);
    // Deleting the entry as the journal writer does (link cleared) unmarks the asset.
    Isql(db, "UPDATE SIWAKE SET DELFLG=1,LINKKEY='',LINKKUB=0,LINKREC=0 WHERE SWKREC=1;\nCOMMIT;\n");
    // The update clears LINKREC together with setting DELFLG, so the new row no longer points to
    // asset 5. Only the row's old values still tell which asset to unmark.
    EXPECT_EQ(SingleNumber(db, "SELECT TRANSKBN FROM KS_SISAN WHERE REC=5;\n"), 0);
}

}  // namespace
