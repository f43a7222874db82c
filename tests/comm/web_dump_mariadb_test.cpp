// The whole dump, after the installed table and index scripts, loaded into a
// real MariaDB server: every statement must run, every table must end with
// the rows of its section, and texts must arrive as they were.
#include "tests/comm/web_dump_fixture.h"

#include "tests/support/mariadb_server.h"
#include "tests/support/made_once.h"
#include "tools/demo_data.h"

#include <map>
#include <memory>
#include <sstream>

using namespace dumptest;

namespace {

// Starts one server for the whole suite and loads each test's dump into it. Every test still gets
// its own company database from DumpFixture, while databases already loaded stay on the server for
// the tests that follow.
class DumpIntoMariaDb : public DumpFixture {
protected:
    static void SetUpTestSuite() { server_ = std::make_unique<hxtest::MariaDbServer>(); }
    static void TearDownTestSuite() { server_.reset(); }

    // Writes the dump and loads it; the database's name.
    std::string DumpAndLoad()
    {
        TWebDbSqlDump dump;
        dump.DatabaseName = "tesvo_d_load_1";
        EXPECT_TRUE(dump.WriteDump());
        const hxtest::MariaDbResult r = server_->RunScript(dump.DumpPath);
        EXPECT_EQ(r.exitCode, 0) << r.output;
        return dump.DatabaseName;
    }

    // Runs a query in the given database and returns the client's batch output: columns parted by
    // tabs, NULL as a word, backslashes doubled. The line ends at the close are cut so that a
    // single value compares directly. An empty db is used for questions to the server itself.
    std::string Peer(const std::string& sql, const std::string& db)
    {
        const hxtest::MariaDbResult r = server_->Query(sql, db);
        EXPECT_EQ(r.exitCode, 0) << r.output;
        std::string out = r.output;
        while (!out.empty() && out.back() == '\n') out.pop_back();
        return out;
    }

    // Rows each target table should hold, from the company database.
    std::map<std::string, long> ExpectedCounts()
    {
        std::map<std::string, long> n;
        for (const char* t : {"ACCDEF1", "ACCDEF2", "ACCDEF5", "ACCTOTALNAME", "BUMONMST", "BUNSEKI_SYUKEIHYO",
                              "EXTERKS", "FINMST", "GROUPLIST", "GROUPMST", "HIKAKU_BUMON", "HIKAKU_GROUP",
                              "HIKAKU_PATTERN", "HIKAKU_SISETU", "HIKAKU_SISETU_GROUP", "HIKAKU_SISETU_PATTERN",
                              "HOJOMST", "KAKOSIWAKE1", "KAKOSIWAKE2", "KAKOZAN", "KAMOKUMST", "KAMOKU_MS",
                              "KAMOKU_SZ", "KAMOKU_TAX", "MB_KMKGROUP", "TESVORA_HIKAKU", "TESVORA_HIKAKU_COL",
                              "TESVORA_YOJITUHENDOU", "SISETUBUM", "SISETUGROUP", "SISETUGROUPLIST", "SISETUMST",
                              "SIWAKE", "SIWAKE2", "SWK_SEARCH", "TAXMST", "AOPRO_YOSAN_KANRI", "AOPRO_KAMOKU_YOSAN",
                              "TESVORA_YOJITU_HYOKARULE"})
            n[t] = ScalarInt(std::string("SELECT COUNT(*) FROM ") + t);
        // The rows of this one group are not carried over; 25 rows are expected in their place. A
        // company with 3 other rows must end with 28.
        n["ACCREG"] = ScalarInt("SELECT COUNT(*) FROM ACCREG WHERE AGROUP <> '経営テスボラ'") + 25;
        n["ACCVERSION"] = 1;
        // Only the rows of this OPCODE count, but the target is never empty: with none in the
        // source, one row is still expected.
        n["CHARTINF"] = std::max(1L, ScalarInt("SELECT COUNT(*) FROM CHARTINF WHERE OPCODE = 100009999"));
        // The target has another name than the source, and takes only level 200.
        n["JOBCONTROL"] = ScalarInt("SELECT COUNT(*) FROM JOBCONTROL2 WHERE LEVELNO = 200");
        n["MSD_HOUKOKU"] = 0;
        n["KAMOKU_KOSEI_GROUP"] =
            ScalarInt("SELECT COUNT(*) FROM KAMOKU_KOSEI_GROUP WHERE FGNAME <> '未払金／未払費用'");
        // The budget rules as the dump leaves them (the defaults are in by now).
        n["AOPRO_YOSAN_KIHONRULE"] =
            ScalarInt("SELECT COUNT(*) FROM AOPRO_YOSAN_KIHONRULE WHERE FKOMOKU NOT IN ('納税', 'その他', "
                      "'未払金／未払費用') AND NOT (FKOMOKU IN ('売上債権', '仕入債務') AND FKBN = '設定単位')") +
            std::min(10L, ScalarInt("SELECT COUNT(*) FROM AOPRO_YOSAN_KIHONRULE WHERE FKOMOKU = '納税'")) +
            std::min(10L, ScalarInt("SELECT COUNT(*) FROM AOPRO_YOSAN_KIHONRULE WHERE FKOMOKU = 'その他'"));
        return n;
    }

    void ExpectSameCounts(const std::string& db)
    {
        const std::map<std::string, long> expected = ExpectedCounts();
        // The 39 tables of the loop and the 7 set singly. A name listed twice would fall together
        // in the map and show up here.
        ASSERT_EQ(expected.size(), 46u);
        std::string sql;
        // Asks for all tables in one query, so the client is started once instead of 46 times.
        for (const auto& [table, count] : expected) {
            (void)count;
            sql += std::string(sql.empty() ? "" : " UNION ALL ") + "SELECT '" + table + "', COUNT(*) FROM " + table;
        }
        // Neither table names nor counts contain blanks, so reading by whitespace is enough.
        // Comparing maps makes the order of the rows irrelevant.
        std::istringstream in(Peer(sql, db));
        std::map<std::string, long> loaded;
        std::string table;
        long count = 0;
        while (in >> table >> count) loaded[table] = count;
        EXPECT_EQ(loaded, expected);
    }

    static std::unique_ptr<hxtest::MariaDbServer> server_;
};

std::unique_ptr<hxtest::MariaDbServer> DumpIntoMariaDb::server_;

std::string Hex(const std::string& bytes)
{
    static const char* const digits = "0123456789ABCDEF";
    std::string out;
    // The unsigned type matters: a byte from 80 up in a signed char would give a negative index.
    // The capital digits match those of MariaDB's HEX().
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

// The texts that stopped the load: values as long as the company database
// takes them, NUL, CR and LF, Ctrl-Z, backticks (in the database's name too),
// quotes, backslashes, comment marks and CP932 characters that do not come
// back as they went in. In strict mode the whole load runs and every value
// arrives as the program reads it.
TEST_F(DumpIntoMariaDb, ProbeTextsLoadInStrictModeAsTheProgramReadsThem)
{
    // Outside strict mode the server cuts a value that is too long, gives a warning and goes on,
    // so the script's exit code would prove nothing.
    ASSERT_NE(Peer("SELECT @@GLOBAL.sql_mode", "").find("STRICT_TRANS_TABLES"), std::string::npos);
    struct Probe {
        const char* table;
        const char* column;
        const char* where;
        std::string value;
    };
    // The sizes noted here are in CP932, where あ takes two bytes and half-width kana one: 25 * 2 +
    // 30 = 80. Byte length and character length differ on purpose, to try column widths counted
    // either way.
    std::string fullAndHalf;
    for (int i = 0; i < 25; ++i) fullAndHalf += "あ";
    fullAndHalf += std::string(30, '1');   // 80 bytes, 55 characters
    std::string kana;
    for (int i = 0; i < 8; ++i) kana += "ｱｲｳｴｵ";   // 40 bytes, 40 characters
    // The order matters, since read[i] belongs to probes[i] and the checks below pick out 0, 4 and
    // 8. The NUL text is built with an explicit length, as a plain literal would end at the first
    // NUL; 11 also takes in the literal's closing NUL.
    const Probe probes[] = {
        {"ACCDEF1", "SHOUGOU", "REC = 1", "ABCDEFGHIJABCDEFGHIJABCDEFGHIJABCDEFGHIJ"},
        {"ACCDEF1", "ENTTEXT", "REC = 1", kana},
        {"ACCDEF1", "ADD1", "REC = 1", fullAndHalf},
        {"HOJOMST", "HNAME", "KCODE = '1110'", std::string(28, 'h')},
        {"SIWAKE", "TEKTEXT", "REC = 1", std::string("nul\0inside", 11)},
        {"SIWAKE", "COMMENT", "REC = 1", "1行目\r\n2行目\r3\n4"},
        {"SIWAKE", "AO_COMMENT", "REC = 1", "`x` /* -- # ; */ \x1a"},
        {"SIWAKE", "TORTEXT", "REC = 1", "it's C:\\dir \"q\""},
        {"SIWAKE", "KNAME", "REC = 1", "①〜−∥￢"},
        {"SIWAKE", "LINKKEY", "REC = 2", "\\'\\"},
    };
    Exec("ALTER TRIGGER SIWAKE_AFTER_INSERT INACTIVE");
    // The probes are UPDATEs, which succeed even when they match nothing, so their rows must exist
    // first.
    Exec("INSERT INTO HOJOMST (KCODE, HCODE, HNAME) VALUES ('1110', '001', '')");
    Exec("INSERT INTO SIWAKE (REC, SWKREC, TAISHAKU, HIZUKE, KCODE) VALUES (1, 1, 1, '2020-04-01', '1110')");
    Exec("INSERT INTO SIWAKE (REC, SWKREC, TAISHAKU, HIZUKE, KCODE) VALUES (2, 1, 2, '2020-04-01', '1110')");
    Exec("ALTER TRIGGER SIWAKE_AFTER_INSERT ACTIVE");
    std::vector<std::string> read;   // each value as the program reads it back
    for (const Probe& p : probes) {
        platform::fb::TransactionScope scope(DM->IBTransactionDAT);
        platform::fb::Query q(&DM->IBDatabaseDAT, &DM->IBTransactionDAT);
        q.SQL.Add(std::string("UPDATE ") + p.table + " SET " + p.column + " = :V WHERE " + p.where);
        // Bound as a parameter, the value needs no SQL quoting, so quotes, backslashes and NULs
        // reach the column unaltered by the test.
        q.ParamByName("V").SetString(p.value);
        q.ExecQuery();
        q.Close();
        q.SQL.Clear();
        q.SQL.Add(std::string("SELECT ") + p.column + " FROM " + p.table + " WHERE " + p.where);
        q.ExecQuery();
        // Read back in the same transaction, which sees its own update. This text, not the
        // probe's, is what the load is measured against, because the company database may already
        // change a character.
        read.push_back(q.Fields(0).AsString());
        q.Close();
        scope.Commit();
    }
    // Guards the probes themselves: the 40 bytes were not cut and the NULs survived, so the
    // comparison below really tests them.
    EXPECT_EQ(read[0].size(), 40u);
    EXPECT_EQ(read[4], probes[4].value);
    EXPECT_EQ(read[8], "①～－∥￢");   // 〜 and − are stored as 81 60 and 81 7C

    TWebDbSqlDump dump;
    // The backtick would end a quoted identifier early if the script did not escape it.
    dump.DatabaseName = "tesvo_d_a`b_1";
    ASSERT_TRUE(dump.WriteDump());
    const hxtest::MariaDbResult r = server_->RunScript(dump.DumpPath);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    for (std::size_t i = 0; i < std::size(probes); ++i) {
        const Probe& p = probes[i];
        // Compared in hexadecimal because batch output escapes NUL, line feed and backslash, and
        // Peer cuts line feeds at the end.
        EXPECT_EQ(Peer(std::string("SELECT HEX(") + p.column + ") FROM " + p.table + " WHERE " + p.where, dump.DatabaseName),
                  Hex(read[i]))
            << p.table << "." << p.column;
    }
    ExpectSameCounts(dump.DatabaseName);
}

TEST_F(DumpIntoMariaDb, SmallCompanyLoadsWithItsTextsIntact)
{
    FillSmallCompany();
    const std::string db = DumpAndLoad();
    EXPECT_EQ(Peer("SELECT SHOUGOU FROM ACCDEF1", db), "O'Brien\\\\商事");   // batch output escapes "\"
    // The CTIME stored as 1970-01-01 arrives one day later, and the RTIME that was never set
    // arrives as the zero date instead of NULL.
    EXPECT_EQ(Peer("SELECT TEKTEXT, CTIME, RTIME FROM SIWAKE WHERE REC = 1", db),
              "it's C:\\\\dir\t1970-01-02 00:00:00\t0000-00-00 00:00:00");
    // The 5C byte in ソ is neither doubled nor lost, and an empty amount stays NULL instead of
    // turning into 0.
    EXPECT_EQ(Peer("SELECT TEKTEXT, NUK FROM SIWAKE WHERE REC = 2", db), "ソ\tNULL");
    // Stored as -2147483633 and 4: the dump converts both values.
    EXPECT_EQ(Peer("SELECT BAKCOL, CTYPE1 FROM CHARTINF", db), "15790320\t3");
    ExpectSameCounts(db);
}

TEST_F(DumpIntoMariaDb, DemoCompanyLoadsWithEveryRow)
{
    schematool::DemoOptions options;
    options.appDataDir = root_ / "demo";
    options.entriesPerCompany = 200;
    const schematool::DemoRoot demo = hxtest::CopyOfDemoRoot(options);
    ASSERT_FALSE(demo.companies.empty());
    // From here on Exec, ScalarInt and the dump work on the first demo company instead of the one
    // made in SetUp.
    ASSERT_TRUE(DM->fnAccDatConnected("", demo.companies[0].folder, 0));
    Exec("UPDATE ACCDEF1 SET SHOUGOU = 'デモ''s商店' WHERE REC = 1");
    // SetUp's DATATYPE of 1 belongs to the other company; the dump has to run with the value this
    // one carries.
    AccInf.DATATYPE = static_cast<int>(ScalarInt("SELECT DATATYPE FROM ACCDEF1 WHERE REC = 1"));
    // Two empty journals would also compare as equal, so the demo must really have rows.
    ASSERT_GT(ScalarInt("SELECT COUNT(*) FROM SIWAKE"), 100);

    const std::string db = DumpAndLoad();
    EXPECT_EQ(Peer("SELECT SHOUGOU FROM ACCDEF1", db), "デモ's商店");
    ExpectSameCounts(db);
}

}  // namespace
