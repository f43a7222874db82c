// The SQL dump of the company database: value forms, statement forms and
// batching, the special sections, the budget rules, secrets and failures on
// an embedded company database; the whole file against a golden copy.
#include "tests/comm/web_dump_fixture.h"

#include <map>
#include <regex>
#include <sstream>

using namespace dumptest;
using platform::fb::Query;

namespace {

// ---- value forms ----

class DumpValueForms : public DumpFixture {};

TEST_F(DumpValueForms, EachFormWritesTheValueAsTheServiceReadsIt)
{
    struct Case {
        // The database evaluates the expression, so FieldText gets a field with a real column type
        // and a real NULL.
        const char* expr;
        // The form decides what NULL becomes: null for T, N and P, an empty string for Q, a zero
        // date for D, and 0 for C and I. Form C also swaps the lowest and third bytes: 255
        // (0x0000FF) becomes 16711680 (0xFF0000), while 65280 (0x00FF00) and white read the same
        // both ways.
        TDumpForm form;
        const char* expected;
    };
    // Dates up to and including 1970-01-01 00:00:00 become 1970-01-02, and one second later the
    // value passes unchanged. The upper end passes until 2037-12-31 23:59:59; from 2038-01-01 on
    // everything becomes that day. Clamped dates are written with dashes and a time, passed ones
    // with slashes, and a time of midnight is dropped.
    const Case cases[] = {
        {"CAST('it''s C:\\dir' AS VARCHAR(20))", TDumpForm::T, "'it\\'s C:\\\\dir'"},
        {"CAST('it''s C:\\dir' AS VARCHAR(20))", TDumpForm::Q, "'it\\'s C:\\\\dir'"},
        {"CAST('ソ表' AS VARCHAR(20))", TDumpForm::T, "'ソ表'"},
        {"CAST(NULL AS VARCHAR(10))", TDumpForm::T, "null"},
        {"CAST(NULL AS VARCHAR(10))", TDumpForm::Q, "''"},
        {"CAST(NULL AS INTEGER)", TDumpForm::N, "null"},
        {"CAST(NULL AS INTEGER)", TDumpForm::P, "null"},
        {"CAST(NULL AS TIMESTAMP)", TDumpForm::D, "'0000-00-00 00:00:00'"},
        {"CAST(NULL AS INTEGER)", TDumpForm::C, "0"},
        {"CAST(NULL AS VARCHAR(4))", TDumpForm::I, "0"},
        {"CAST(1234.5 AS NUMERIC(16,4))", TDumpForm::P, "1234.5"},
        {"CAST(-0.25 AS NUMERIC(16,4))", TDumpForm::N, "-0.25"},
        {"CAST(42 AS INTEGER)", TDumpForm::P, "42"},
        {"CAST('1970-01-01 00:00:00' AS TIMESTAMP)", TDumpForm::D, "'1970-01-02 00:00:00'"},
        {"CAST('1900-01-01' AS DATE)", TDumpForm::D, "'1970-01-02 00:00:00'"},
        {"CAST('1899-12-30 00:00:00' AS TIMESTAMP)", TDumpForm::D, "'1970-01-02 00:00:00'"},
        {"CAST('1970-01-01 00:00:01' AS TIMESTAMP)", TDumpForm::D, "'1970/01/01 00:00:01'"},
        {"CAST('2037-12-31 23:59:59' AS TIMESTAMP)", TDumpForm::D, "'2037/12/31 23:59:59'"},
        {"CAST('2038-01-01 00:00:00' AS TIMESTAMP)", TDumpForm::D, "'2038-01-01 00:00:00'"},
        {"CAST('2099-06-01 12:00:00' AS TIMESTAMP)", TDumpForm::D, "'2038-01-01 00:00:00'"},
        {"CAST('2020-04-01 00:00:00' AS TIMESTAMP)", TDumpForm::D, "'2020/04/01'"},
        {"CAST('2020-04-01' AS DATE)", TDumpForm::Q, "'2020/04/01'"},
        {"CAST(255 AS INTEGER)", TDumpForm::C, "16711680"},
        {"CAST(16777215 AS INTEGER)", TDumpForm::C, "16777215"},
        {"CAST(65280 AS INTEGER)", TDumpForm::C, "65280"},
        {"CAST(-2147483633 AS INTEGER)", TDumpForm::C, "15790320"},   // the button face system colour
        {"CAST('abc' AS VARCHAR(4))", TDumpForm::I, "0"},
        {"CAST(' 12' AS VARCHAR(4))", TDumpForm::I, "12"},
    };
    for (const Case& c : cases) {
        Query q(&DM->IBDatabaseDAT, &DM->IBTransactionDAT);
        platform::fb::TransactionScope scope(DM->IBTransactionDAT);
        // RDB$DATABASE always has exactly one row, so selecting from it evaluates the expression
        // once.
        q.SQL.Add(std::string("SELECT ") + c.expr + " AS V FROM RDB$DATABASE");
        q.ExecQuery();
        EXPECT_EQ(TWebDbSqlDump::FieldText(q.Fields(0), c.form), c.expected) << c.expr;
    }
}

TEST(DumpValueRoutines, DateTextClampsAndEscapeTextWorksOnCharacters)
{
    // Unlike the passed dates of FieldText, DateText uses dashes and writes the time in full.
    // Adding 0.5 to a date means noon. The limits are the same, so 0, the earliest value here,
    // also ends at 1970-01-02.
    EXPECT_EQ(TWebDbSqlDump::DateText(platform::EncodeDate(2020, 4, 1) + 0.5), "'2020-04-01 12:00:00'");
    EXPECT_EQ(TWebDbSqlDump::DateText(platform::EncodeDate(1970, 1, 1)), "'1970-01-02 00:00:00'");
    EXPECT_EQ(TWebDbSqlDump::DateText(0), "'1970-01-02 00:00:00'");
    EXPECT_EQ(TWebDbSqlDump::DateText(platform::EncodeDate(2040, 1, 1)), "'2038-01-01 00:00:00'");
    // Read without the C++ escapes, a\'b becomes a\\\'b: the backslash and the quote each get a
    // backslash of their own, so four characters become six.
    EXPECT_EQ(TWebDbSqlDump::EscapeText("a\\'b"), "a\\\\\\'b");
    EXPECT_EQ(TWebDbSqlDump::EscapeText("ソ能表"), "ソ能表");   // Shift-JIS trail bytes 0x5C
}

TEST(DumpValueRoutines, EscapeTextWritesEveryByteTheClientCannotCarryAsItsEscape)
{
    // The first input needs its explicit length, since a plain literal would end at the NUL byte.
    // Comment marks, semicolons and backticks stay as they are, because they have no meaning
    // inside a quoted value.
    const std::pair<std::string, std::string> cases[] = {
        {std::string("a\0b", 3), "a\\0b"},
        {"1\r\n2", "1\\r\\n2"},
        {"\r", "\\r"},
        {"say \"hi\"", "say \\\"hi\\\""},
        {"\x1a", "\\Z"},
        {"/* -- # ; `x`", "/* -- # ; `x`"},
        {"①～\\'", "①～\\\\\\'"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(TWebDbSqlDump::EscapeText(in), out) << in;
    // Names are protected by doubling, not by backslashes: two backticks become four, and the
    // enclosing pair makes six.
    EXPECT_EQ(TWebDbSqlDump::QuotedName("tesvo_d_a`b_1"), "`tesvo_d_a``b_1`");
    EXPECT_EQ(TWebDbSqlDump::QuotedName("``"), "``````");
}

// Every text column of the installed table script holds every value of the
// company-database column of its name: there VARCHAR(n) takes n characters
// but 2n bytes, so up to 2n half-width characters.
TEST_F(DumpValueForms, TargetTextColumnsHoldEveryValueOfTheCompanyColumn)
{
    std::map<std::string, long> sourceBytes;   // "TABLE.COLUMN" -> bytes of a CHAR or VARCHAR
    {
        platform::fb::TransactionScope scope(DM->IBTransactionDAT);
        Query q(&DM->IBDatabaseDAT, &DM->IBTransactionDAT);
        // Field types 14 and 37 are CHAR and VARCHAR, and RDB$FIELD_LENGTH counts bytes. The
        // system tables pad their names with blanks, so without TRIM no key would match a name
        // from the script. The system flag keeps the database's own tables out.
        q.SQL.Add("SELECT TRIM(RF.RDB$RELATION_NAME) || '.' || TRIM(RF.RDB$FIELD_NAME), F.RDB$FIELD_LENGTH "
                  "FROM RDB$RELATION_FIELDS RF JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE "
                  "WHERE RF.RDB$SYSTEM_FLAG = 0 AND F.RDB$FIELD_TYPE IN (14, 37)");
        for (q.ExecQuery(); !q.Eof(); q.Next()) sourceBytes[q.Fields(0).AsString()] = q.Fields(1).AsInteger();
    }
    const std::string script = ReadFile(std::string(HX_BINARY_DIR) + "/init/tesvora_empty_data.sql");
    const std::regex table("CREATE TABLE (\\w+)");
    // The script is matched line by line, so a column is found only when it stands on its own line
    // with two blanks and backticks. A change in the script's layout would make columns drop out
    // of the check unnoticed, were it not for the count at the end.
    const std::regex column("^  `(\\w+)` VARCHAR\\((\\d+)\\)");
    std::istringstream in(script);
    std::string line, current;
    int checked = 0;
    while (std::getline(in, line)) {
        std::smatch m;
        // The table name is kept for the column lines that follow. JOBCONTROL is the one table
        // whose rows come from a source with another name, JOBCONTROL2, so its columns must be
        // looked up there.
        if (std::regex_search(line, m, table)) current = m[1] == "JOBCONTROL" ? "JOBCONTROL2" : std::string(m[1]);
        if (!std::regex_search(line, m, column)) continue;
        const auto source = sourceBytes.find(current + "." + std::string(m[1]));
        if (source == sourceBytes.end()) continue;   // a computed value
        ++checked;
        // Target characters are compared with source bytes: a company column of 20 bytes needs at
        // least VARCHAR(20) in the script.
        EXPECT_GE(std::stol(m[2]), source->second) << source->first;
    }
    // Guards against an empty pass: if the patterns or the names stopped matching, the loop would
    // compare nothing and still succeed.
    EXPECT_GT(checked, 200);
}

// ---- statement forms ----

class DumpSections : public DumpFixture {};

TEST_F(DumpSections, BatchedTableStartsAStatementEveryHundredRows)
{
    // 250 rows split into 100, 100 and 50. With the DELETE line and two lines for each of the
    // three statements that makes seven lines: heads at 1, 3 and 5, rows at 2, 4 and 6.
    AddJournal(250);
    const std::string dump = WriteAndRead();
    const std::string section = Section(dump, "SIWAKE");
    const std::vector<std::string> lines = Lines(section);
    ASSERT_EQ(lines.size(), 7u) << section;
    EXPECT_EQ(lines[0], "DELETE FROM SIWAKE;");
    for (int i : {1, 3, 5}) EXPECT_EQ(lines[i], "INSERT INTO SIWAKE VALUES");
    EXPECT_EQ(RowCount(lines[2]), 100);
    EXPECT_EQ(RowCount(lines[4]), 100);
    EXPECT_EQ(RowCount(lines[6]), 50);
    EXPECT_TRUE(lines[2].rfind("(1,1,", 0) == 0) << lines[2].substr(0, 40);
    // Numbering runs on over the statements, so the second begins with row 101 and the third with
    // 201. A restart or a lost row at the boundary would show here.
    EXPECT_TRUE(lines[4].rfind("(101,", 0) == 0);
    EXPECT_TRUE(lines[6].rfind("(201,", 0) == 0);
    for (int i : {2, 4, 6}) EXPECT_EQ(lines[i].back(), ';');

    // An empty table: its DELETE line and an empty line.
    EXPECT_NE(dump.find("DELETE FROM KAKOSIWAKE1;\r\n\r\nDELETE FROM KAKOSIWAKE2;\r\n\r\nDELETE FROM KAKOZAN;"),
              std::string::npos);
}

TEST_F(DumpSections, ExactlyOneHundredRowsMakeOneStatement)
{
    // The edge of the batching: a new statement may begin only when row 101 exists. Opening one
    // right after row 100 would leave an INSERT head without rows.
    AddJournal(100);
    const std::vector<std::string> lines = Lines(Section(WriteAndRead(), "SIWAKE"));
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(RowCount(lines[2]), 100);
}

TEST_F(DumpSections, ChartSettingsDefaultLineAndChartKinds)
{
    EXPECT_EQ(Section(WriteAndRead(), "CHARTINF"),
              "DELETE FROM CHARTINF;\r\nINSERT INTO CHARTINF VALUES(100009999,0,0,0,0,16777215,0,3,2,255,16776960,"
              "16711680,65535,20,0,0,0,0,0,0);\r\n");
    // Pairs of the stored CTYPE1 and the number written for it. 5 and 4 fold into 2 and 3, which
    // also stand for themselves, and every other value tried here, negative ones included, becomes
    // 0.
    const std::pair<int, int> kinds[] = {{5, 2}, {2, 2}, {4, 3}, {3, 3}, {1, 0}, {7, 0}, {-1, 0}};
    for (const auto& [ctype1, written] : kinds) {
        // Clearing first leaves one stored row per pass, which is what the three-line check relies
        // on.
        Exec("DELETE FROM CHARTINF");
        Exec("INSERT INTO CHARTINF (OPCODE, CTYPE1, CTYPE2, BAKCOL, FORCOL, ECOL1) VALUES (100009999, " +
             std::to_string(ctype1) + ", 1, 255, 16777215, -2147483633)");
        const std::vector<std::string> lines = Lines(Section(WriteAndRead(), "CHARTINF"));
        ASSERT_EQ(lines.size(), 3u);
        // The colours go through the same byte swap as form C: BAKCOL 255 is written as 16711680,
        // white stays 16777215, and the system colour in ECOL1 becomes 15790320. Only the start of
        // the row is compared, since the columns after it are not set by the INSERT.
        const std::string expected = "(100009999," + std::to_string(written) + ",1,0,0,16711680,16777215,3,2,15790320,";
        EXPECT_EQ(lines[2].substr(0, expected.size()), expected) << ctype1;
    }
}

TEST_F(DumpSections, MenuRightsOnlyFromDataVersion802)
{
    Exec("INSERT INTO JOBCONTROL2 (LEVELNO, PROC_ID, PROC_OPTION) VALUES (200, 'RvDataTusin', 'x')");
    Exec("INSERT INTO JOBCONTROL2 (LEVELNO, PROC_ID, PROC_OPTION) VALUES (200, 'AMenu', 'y')");
    Exec("INSERT INTO JOBCONTROL2 (LEVELNO, PROC_ID, PROC_OPTION) VALUES (1200, 'Medical', '')");
    // The rows come out by PROC_ID and not in the order they were inserted, numbered from 1. The
    // level 1200 row is left out and the stored options 'x' and 'y' are written empty.
    EXPECT_EQ(Section(WriteAndRead(), "JOBCONTROL"),
              "DELETE FROM JOBCONTROL;\r\nINSERT INTO JOBCONTROL VALUES\r\n(1,200,0,0,'','AMenu'),(2,200,0,0,'','RvDataTusin');\r\n");

    AccInf.DATATYPE = 3;   // medical data reads level 1200 and still writes 200
    EXPECT_EQ(Lines(Section(WriteAndRead(), "JOBCONTROL")).at(2), "(1,200,0,0,'','Medical');");

    // Back to the first data type, so that the version is the only thing that differs in the next
    // dump. 8.0.1 lies just below the first version with menu rights.
    AccInf.DATATYPE = 1;
    SetDataVersion(8, 0, 1);
    const std::string old = WriteAndRead();
    // The next DELETE follows directly, without the empty line that an empty table leaves. This
    // tells a section that was not read at all from one that was read and had no rows, as the
    // budget table in the next check.
    EXPECT_NE(old.find("DELETE FROM JOBCONTROL;\r\nDELETE FROM KAKOSIWAKE1;"), std::string::npos);
    EXPECT_NE(old.find("DELETE FROM AOPRO_YOSAN_KANRI;\r\n\r\nDELETE FROM AOPRO_KAMOKU_YOSAN;"), std::string::npos);
    // Old data has no second and third budget: 0 is written for them.
    Exec("INSERT INTO KAMOKU_MS (SCODE, KCODE, HCODE, BCODE, MNUM, BYOSAN2, BYOSAN3) VALUES (' ', '1', ' ', ' ', 1, 7, 8)");
    const std::vector<std::string> ms = Lines(Section(WriteAndRead(), "KAMOKU_MS"));
    ASSERT_EQ(ms.size(), 5u);
    // The stored 7 and 8 must not appear: the row ends in two zeros although both columns exist in
    // this database and are filled.
    EXPECT_EQ(ms[4].substr(ms[4].size() - 6), ",0,0);");
}

TEST_F(DumpSections, VersionRowReadsZerosWithTheCurrentTime)
{
    // The dump takes its time between these two readings, so the stamp must lie between them.
    // Comparing them as text works because DateText writes the year first and gives each part a
    // fixed width. Both ends are inclusive, as all three may fall in the same second.
    const std::string before = TWebDbSqlDump::DateText(platform::Now());
    const std::string section = Section(WriteAndRead(), "ACCVERSION");
    const std::string after = TWebDbSqlDump::DateText(platform::Now());
    const std::vector<std::string> lines = Lines(section);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[1], "INSERT INTO ACCVERSION(MAJOR,MINOR,REV,MEMO) VALUES");
    ASSERT_EQ(lines[2].substr(0, 7), "(0,0,0,");
    // The stamp begins after the seven characters of "(0,0,0,". Its length is taken from a text of
    // the same routine, quotes included.
    const std::string stamp = lines[2].substr(7, before.size());
    EXPECT_TRUE(stamp >= before && stamp <= after) << stamp;
}

TEST_F(DumpSections, NotMedicalDataWritesTheStandInColumns)
{
    Exec("INSERT INTO KAMOKUMST (KCODE, USERCODE, GROUPM0, GROUPM1, GROUPM2, KNAME) "
         "VALUES ('1110', '1110', 'A', 'B', 'C', '現金')");
    const std::vector<std::string> lines = Lines(Section(WriteAndRead(), "KAMOKUMST"));
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_TRUE(lines[2].rfind("('1110','1110',", 0) == 0) << lines[2];
    // The second and third groups are written twice: 'B' and 'C' appear again in the columns that
    // such data has no values for. The columns at the end of the row are filled with seven nulls.
    EXPECT_NE(lines[2].find(",'A','B','C','B','C',"), std::string::npos) << lines[2];
    EXPECT_NE(lines[2].find(",null,null,null,null,null,null,null);"), std::string::npos) << lines[2];
    const std::vector<std::string> sisetu = Lines(Section(WriteAndRead(), "SISETUMST"));
    EXPECT_NE(sisetu.at(2).find(",0,0,'','');"), std::string::npos) << sisetu.at(2);
}

TEST_F(DumpSections, SecretsAreWrittenEmptyAndTheirRowsStay)
{
    // The doubled quote is SQL's own escape, so the database stores a single one. The dump must
    // then write it with a backslash, which is checked below.
    Exec("UPDATE ACCDEF1 SET PASWORD = 'tusin-secret', SHOUGOU = 'O''Brien商事' WHERE REC = 1");
    Exec("INSERT INTO ACCREG (AGROUP, ACODE, ATYPE, ATEXT) VALUES ('基本設定', 'データパスワード', '文字', 'pw-one')");
    Exec("INSERT INTO ACCREG (AGROUP, ACODE, ATYPE, ATEXT) VALUES ('基本設定', 'データパスワードV2', '文字', 'pw-two')");
    Exec("INSERT INTO ACCREG (AGROUP, ACODE, ATYPE, ATEXT) VALUES ('基本設定', 'その他', '文字', 'kept')");
    Exec("INSERT INTO ACCREG (AGROUP, ACODE, ATYPE, ATEXT) VALUES ('経営テスボラ', 'X', '文字', 'left out')");
    SystemDef.TrialTitle = "試算's表";
    const std::string dump = WriteAndRead();
    // "left out" is no secret but the text of a row whose whole group is skipped. The password
    // rows, by contrast, stay in the dump and lose only their text.
    for (const char* secret : {"tusin-secret", "pw-one", "pw-two", "left out"})
        EXPECT_EQ(dump.find(secret), std::string::npos) << secret;
    EXPECT_NE(dump.find("('基本設定','データパスワード','文字','',"), std::string::npos);
    EXPECT_NE(dump.find("('基本設定','データパスワードV2','文字','',"), std::string::npos);
    EXPECT_NE(dump.find("('基本設定','その他','文字','kept',"), std::string::npos);
    EXPECT_NE(dump.find("'O\\'Brien商事'"), std::string::npos);

    // The settings rows follow the ACCREG statement.
    const std::vector<std::string> lines = Lines(Section(dump, "ACCREG"));
    // Three lines belong to the table itself: DELETE, INSERT head and rows. The 25 settings
    // statements follow, so they take the indexes 3 to 27.
    ASSERT_EQ(lines.size(), 3u + 25u);
    EXPECT_EQ(lines[3], "INSERT INTO ACCREG VALUES('環境設定','証憑列表示区分','整数',0,'');");
    // The title comes from SystemDef and not from a stored ACCREG row, and it is escaped like any
    // other text.
    EXPECT_EQ(lines[17], "INSERT INTO ACCREG VALUES('環境設定','試算表タイトル','文字','試算\\'s表','');");
    EXPECT_EQ(lines[27], "INSERT INTO ACCREG VALUES('決算書','外枠可変区分','整数',0,'');");
}

// ---- budget rules ----

TEST_F(DumpSections, EmptyBudgetRulesGetTheSixDefaultRows)
{
    const std::string section = Section(WriteAndRead(), "AOPRO_YOSAN_KIHONRULE");
    // The default rows are stored in the company database as well as written to the file, so this
    // count is read after the dump has run.
    EXPECT_EQ(ScalarInt("SELECT COUNT(*) FROM AOPRO_YOSAN_KIHONRULE"), 6);
    EXPECT_EQ(ScalarInt("SELECT COUNT(*) FROM AOPRO_YOSAN_KIHONRULE WHERE FKOMOKU = '売上債権' AND FROW = 1 "
                        "AND FKBN = '現金' AND FWARIAI = 100 AND FSITE = 0 AND FHIZUKE = '1899-12-31'"),
              1);
    const std::vector<std::string> lines = Lines(section);
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[1],
              "INSERT INTO AOPRO_YOSAN_KIHONRULE(FID,FKOMOKU,FROW,FKBN,FWARIAI,FSITE,FMEMO,FHIZUKE,FKINGAKU) VALUES");
    EXPECT_EQ(RowCount(lines[2]), 6);
    // The default date 1899-12-31 lies before the lower limit and is therefore written as
    // 1970-01-02. The rows are numbered in the order they are written, which starts with 仕入債務.
    EXPECT_TRUE(lines[2].rfind("(1,'仕入債務',1,'現金',100,0,'','1970-01-02 00:00:00',0),(2,", 0) == 0) << lines[2];
    EXPECT_NE(lines[2].find("(6,'売上債権',3,'手形',0,2,'','1970-01-02 00:00:00',0);"), std::string::npos);
    EXPECT_EQ(lines[3], "DELETE FROM AOPRO_YOSAN_KIHONRULE WHERE (FKOMOKU='売上債権') AND (FKBN='設定単位');");
    EXPECT_EQ(lines.size(), 7u) << section;
    EXPECT_EQ(lines[6], "");
}

TEST_F(DumpSections, AtMostTenTaxPaymentRulesTheLatestLeftOut)
{
    // The month runs against the row number: row 1 gets December and row 12 January. Only a sort
    // by date can then give the expected order; a sort by FROW would keep the wrong ten rows.
    for (int i = 1; i <= 12; ++i)
        Exec("INSERT INTO AOPRO_YOSAN_KIHONRULE (FKOMOKU, FROW, FKBN, FHIZUKE) VALUES ('納税', " + std::to_string(i) +
             ", 'k', '2020-" + std::to_string(13 - i) + "-01')");
    // A rule of another item shows that the limit of ten does not touch it and that the numbering
    // goes on after the tax rows.
    Exec("INSERT INTO AOPRO_YOSAN_KIHONRULE (FKOMOKU, FROW, FKBN) VALUES ('その他', 1, 'z')");
    const std::vector<std::string> lines = Lines(Section(WriteAndRead(), "AOPRO_YOSAN_KIHONRULE"));
    // No default rows: the table was not empty.
    EXPECT_EQ(ScalarInt("SELECT COUNT(*) FROM AOPRO_YOSAN_KIHONRULE"), 13);
    ASSERT_EQ(lines.size(), 9u);
    // With no rule that belongs in the first INSERT, the DELETE for the unit row moves up to index
    // 1. With the default rows it stood at index 3.
    EXPECT_EQ(lines[1], "DELETE FROM AOPRO_YOSAN_KIHONRULE WHERE (FKOMOKU='売上債権') AND (FKBN='設定単位');");
    EXPECT_EQ(RowCount(lines[5]), 10);
    // Ordered by date: rows 12 (January) .. 3 (October); 2 and 1 are the latest.
    EXPECT_TRUE(lines[5].rfind("(1,'納税',12,'k',0,0,'','2020/01/01',0),", 0) == 0) << lines[5];
    EXPECT_NE(lines[5].find("(10,'納税',3,'k',0,0,'','2020/10/01',0);"), std::string::npos) << lines[5];
    // The number continues at 11 after the ten written tax rows, so the two that were left out use
    // up no number.
    EXPECT_EQ(lines[7].rfind("(11,'その他',1,", 0), 0u) << lines[7];
}

// ---- failures ----

TEST_F(DumpSections, FailuresOfTheFile)
{
    // Without a DatabaseName the dump returns False before it creates a file.
    TWebDbSqlDump empty;
    EXPECT_FALSE(empty.WriteDump());
    EXPECT_FALSE(std::filesystem::exists(empty.DumpPath));

    // A path that cannot be opened for writing.
    TWebDbSqlDump blocked;
    blocked.DatabaseName = "tesvo_d_x_1";
    // A directory with an entry in it, standing where the file should go, makes opening the path
    // for writing fail.
    std::filesystem::create_directories(blocked.DumpPath + "/held");
    try {
        // A blocked path throws, while the failures below return False and show a box. Callers
        // have to handle both ways.
        blocked.WriteDump();
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
        const std::string m = e.what();
        EXPECT_NE(m.find("\r\n\"" + blocked.DumpPath + "\"が使用中です。"), std::string::npos) << m;
        EXPECT_EQ(m.substr(m.size() - std::string("が使用中です。").size()), "が使用中です。");
    }
    std::filesystem::remove_all(blocked.DumpPath);

    // A missing table script: the error box, False, and no transaction left open.
    TWebDbSqlDump dump;
    dump.DatabaseName = "tesvo_d_x_1";
    dump.CreateScriptPath = root_ / "missing.sql";
    EXPECT_FALSE(dump.WriteDump());
    // The count of one also shows that the two cases before brought up no box.
    ASSERT_EQ(dialogs_->shown.size(), 1u);
    EXPECT_EQ(dialogs_->shown[0].text.rfind("SQLDumpファイルの作成に失敗しました。", 0), 0u);
    EXPECT_FALSE(DM->IBTransactionDAT.InTransaction());

    // A query that fails rolls back the transaction the dump started.
    Exec("ALTER TABLE GROUPMST DROP GNAME");
    TWebDbSqlDump broken;
    broken.DatabaseName = "tesvo_d_x_1";
    EXPECT_FALSE(broken.WriteDump());
    EXPECT_EQ(dialogs_->shown.size(), 2u);
    EXPECT_FALSE(DM->IBTransactionDAT.InTransaction());
    // The DELETE line is written before the table's query runs, so it is in the file even though
    // no rows follow.
    EXPECT_NE(ReadFile(broken.DumpPath).find("DELETE FROM GROUPMST;"), std::string::npos) << "the partial file stays";
}

TEST_F(DumpSections, OpenTransactionOfTheCallerStaysOpen)
{
    DM->IBTransactionDAT.StartTransaction();
    TWebDbSqlDump dump;
    dump.DatabaseName = "tesvo_d_x_1";
    ASSERT_TRUE(dump.WriteDump());
    // The dump found a transaction already running and did not claim it. It therefore neither
    // commits nor rolls back, and the end is left to the caller, here the Commit below.
    EXPECT_FALSE(dump.OwnTransaction);
    EXPECT_TRUE(DM->IBTransactionDAT.InTransaction());
    DM->IBTransactionDAT.Commit();
}

// ---- the whole file ----

TEST_F(DumpSections, WholeFileMatchesTheGoldenCopy)
{
    FillSmallCompany();
    std::string dump = WriteAndRead();
    // The lines that hold the time or this run's paths.
    dump = std::regex_replace(dump, std::regex("Creation File   : [^\r]*"), "Creation File   : <path>");
    // The patterns stop before the carriage return, so the line ends remain part of the
    // comparison.
    dump = std::regex_replace(dump, std::regex("Creation Date   : [^\r]*"), "Creation Date   : <now>");
    dump = std::regex_replace(dump, std::regex("mysql importline: [^\r]*"), "mysql importline: <path>");
    // The version row carries the current time and would differ on every run. The three zeros tie
    // the pattern to that row.
    dump = std::regex_replace(dump, std::regex("\\(0,0,0,'[^']*'\\);"), "(0,0,0,'<now>');");
    dump = std::regex_replace(dump, std::regex("Created Time: [^\r]*"), "Created Time: <elapsed>");
    const std::string golden = hxtest::TestDataPath("comm/data/web_dump_golden.sql");
    // With this variable set, the golden copy is replaced by the dump just made and the comparison
    // below then holds by itself. Only a run without it checks anything, so look through the
    // changed golden copy before keeping it.
    if (std::getenv("HX_UPDATE_GOLDEN")) hxtest::WriteFileBytes(golden, dump);
    EXPECT_EQ(dump, ReadFile(golden));
}

}  // namespace
