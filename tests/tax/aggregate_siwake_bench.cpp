// Benchmark of the journal aggregation: a company database with 1,000,000
// journal rows (500,000 entries over twelve months, every tax code and rate
// key), aggregated by AggregateSiwake and grouped by the database itself
// made by the schema tool (SELECT ... SUM ... GROUP BY over the same rows and columns, run by isql-fb
// and inside this process). Prints the times and the memory high-water marks.
//
//   scripts/bench-aggregate [rows]      (default 1000000)
#include "db/common/accrecord.h"
#include "platform/firebird/database.h"
#include "platform/firebird/query.h"
#include "platform/process.h"
#include "tax/aggregate_siwake.h"
#include "tax/core/zeiritu.h"
#include "tax/tax_era.h"
#include "tools/schema_tool.h"

#ifdef HX_BENCH_QT
#include <QCoreApplication>
#endif

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using platform::fb::Database;
using platform::fb::Query;
using platform::fb::Transaction;

double Seconds(Clock::time_point since)
{
    return std::chrono::duration<double>(Clock::now() - since).count();
}

long StatusKb(const char* key)
{
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(key, 0) == 0) return std::strtol(line.c_str() + std::string(key).size(), nullptr, 10);
    return -1;
}

void Exec(Database& db, const std::string& sql, bool paramCheck = true)
{
    Transaction tr(&db);
    tr.StartTransaction();
    Query q(&db, &tr);
    q.ParamCheck = paramCheck;
    q.SQL.Add(sql);
    q.ExecQuery();
    tr.Commit();
}

// The statement the database groups by: the rows and columns the aggregation reads.
const char* const kGroupBy =
    "SELECT S.TAISHAKU,S.TAXCODE,S.TAXDC,S.RIT,S.AUTCALCU,S.OLDRATE,S.KCODE,S.R_KCODE,KM.GROUPM0,KM.DAC,"
    "S2.LINKKUB,SUM(S.NUK) AS NUK,SUM(S.ZEI) AS ZEI,COUNT(*) AS N "
    "FROM SIWAKE S INNER JOIN KAMOKUMST KM ON (S.KCODE=KM.KCODE) INNER JOIN SIWAKE2 S2 ON (S.REC=S2.REC) "
    "WHERE (S.DELFLG=0) AND (S.HIZUKE>='2020-04-01') AND (S.HIZUKE<='2021-03-31') "
    "GROUP BY S.TAISHAKU,S.TAXCODE,S.TAXDC,S.RIT,S.AUTCALCU,S.OLDRATE,S.KCODE,S.R_KCODE,KM.GROUPM0,KM.DAC,"
    "S2.LINKKUB";

void Populate(Database& db, int entries)
{
    // The running totals are not what is measured: the load goes without them.
    Exec(db, "ALTER TRIGGER SIWAKE_AFTER_INSERT INACTIVE");
    Exec(db, "CREATE TABLE BENCH_CODES (N INTEGER NOT NULL PRIMARY KEY, CODE INTEGER, DC INTEGER)");
    Exec(db, "CREATE TABLE BENCH_ACCOUNTS (N INTEGER NOT NULL PRIMARY KEY, KCODE VARCHAR(6) CHARACTER SET ASCII)");

    // Every tax code of the category table, with a natural side by its family.
    int codes = 0;
    for (int code = 0; code <= 999; ++code) {
        if (TaxCodeToCategory(code) == 0) continue;
        const int dc = code < 500 ? 3 : code < 800 ? 1 : 0;
        Exec(db, "INSERT INTO BENCH_CODES VALUES (" + std::to_string(codes++) + ", " + std::to_string(code) + ", " +
                     std::to_string(dc) + ")");
    }
    // Accounts over the groups of the refund lines and a few others.
    const std::vector<std::pair<const char*, int>> groups = {
        {"1100", 1}, {"1480", 1}, {"1600", 1}, {"1850", 1}, {"3480", 2}, {"4100", 2}, {"5510", 1},
        {"5520", 1}, {"6150", 1}, {"7100", 2}, {"7250", 1}, {"8200", 1}, {"9100", 2}};
    int accounts = 0;
    for (const auto& [group, dac] : groups) {
        for (int k = 0; k < 4; ++k) {
            const std::string kcode = std::string(group).substr(0, 3) + std::to_string(k);
            Exec(db, "INSERT INTO KAMOKUMST (KCODE, USERCODE, GROUPM0, DAC) VALUES ('" + kcode + "', '" + kcode +
                         "', '" + group + "', " + std::to_string(dac) + ")");
            Exec(db, "INSERT INTO BENCH_ACCOUNTS VALUES (" + std::to_string(accounts++) + ", '" + kcode + "')");
        }
    }
    AccInf.SysKamokuCode[1] = "1480";
    AccInf.SysKamokuCode[2] = "3480";

    // Both rows of every entry, written by the server: rate keys 0 .. 4 with
    // their rates, hand-entered and computed tax, linked rows, a few deleted.
    const std::string block =
        "EXECUTE BLOCK AS\n"
        "DECLARE I INTEGER = 1; DECLARE C INTEGER; DECLARE DC INTEGER; DECLARE K1 VARCHAR(6); "
        "DECLARE K2 VARCHAR(6); DECLARE R INTEGER; DECLARE RIT NUMERIC(16,4); DECLARE NUK NUMERIC(16,4); "
        "DECLARE D DATE;\n"
        "BEGIN\n"
        "  WHILE (I <= " + std::to_string(entries) + ") DO BEGIN\n"
        "    SELECT CODE, DC FROM BENCH_CODES WHERE N = MOD(:I, " + std::to_string(codes) + ") INTO :C, :DC;\n"
        "    SELECT KCODE FROM BENCH_ACCOUNTS WHERE N = MOD(:I, " + std::to_string(accounts) + ") INTO :K1;\n"
        "    SELECT KCODE FROM BENCH_ACCOUNTS WHERE N = MOD(:I * 7 + 3, " + std::to_string(accounts) + ") INTO :K2;\n"
        "    R = MOD(:I, 5);\n"
        "    RIT = DECODE(R, 0, 10, 1, 3, 2, 5, 3, 8, 8);\n"
        "    NUK = MOD(:I * 37, 100000) + 0.5;\n"
        "    D = DATEADD(MOD(:I, 365) DAY TO DATE '2020-04-01');\n"
        "    INSERT INTO SIWAKE (REC, SWKREC, DELFLG, TAISHAKU, HIZUKE, KCODE, TAXCODE, TAXDC, NUK, ZEI, RIT, R_KCODE,\n"
        "      AUTCALCU, OLDRATE, TEKTEXT)\n"
        "    VALUES (2 * :I - 1, :I, IIF(MOD(:I, 97) = 0, 1, 0), 1, :D, :K1, :C, :DC, :NUK, :NUK * :RIT / 100, :RIT,\n"
        "      :K2, MOD(:I, 3), :R, 'bench entry ' || :I);\n"
        "    INSERT INTO SIWAKE (REC, SWKREC, DELFLG, TAISHAKU, HIZUKE, KCODE, TAXCODE, TAXDC, NUK, ZEI, RIT, R_KCODE,\n"
        "      AUTCALCU, OLDRATE, TEKTEXT)\n"
        "    VALUES (2 * :I, :I, IIF(MOD(:I, 97) = 0, 1, 0), 2, :D, :K2, :C, :DC, :NUK, :NUK * :RIT / 100, :RIT,\n"
        "      :K1, MOD(:I, 3), :R, 'bench entry ' || :I);\n"
        "    INSERT INTO SIWAKE2 (REC, SWKREC, LINKKUB) VALUES (2 * :I - 1, :I, IIF(MOD(:I, 11) = 0, 9, 0));\n"
        "    INSERT INTO SIWAKE2 (REC, SWKREC, LINKKUB) VALUES (2 * :I, :I, IIF(MOD(:I, 11) = 0, 9, 0));\n"
        "    I = I + 1;\n"
        "  END\n"
        "END";
    Exec(db, block, false);
    Exec(db, "ALTER TRIGGER SIWAKE_AFTER_INSERT ACTIVE");
    Exec(db, "SET STATISTICS INDEX SIWAKE_HIZUKE");
}

double TimeAggregation(Database& db, Transaction& tr, Transaction& snapshot, TaxCalcContext& ctx)
{
    const auto t0 = Clock::now();
    AggregateSiwake(ctx, TaxCompanyDb{db, tr, snapshot});
    return Seconds(t0);
}

double TimeGroupByInProcess(Database& db, long& groups)
{
    const auto t0 = Clock::now();
    Transaction tr(&db, {"concurrency", "nowait"});
    tr.StartTransaction();
    Query q(&db, &tr);
    q.SQL.Add(kGroupBy);
    q.ExecQuery();
    groups = 0;
    for (; !q.Eof(); q.Next()) ++groups;
    tr.Commit();
    return Seconds(t0);
}

double TimeGroupByIsql(const std::string& dir, const std::string& dbPath)
{
    const std::string script = dir + "/groupby.sql";
    {
        std::ofstream out(script);
        out << "SET HEADING OFF;\n" << kGroupBy << ";\nQUIT;\n";
    }
    platform::ProcessOptions opts;
    opts.stdoutFile = dir + "/groupby.out";
    opts.mergeStderr = true;
    const auto t0 = Clock::now();
    const auto r = platform::RunProcess({"isql-fb", "-q", "-ch", "SJIS_0208", "-user", "SYSDBA", "-i", script, dbPath},
                                        opts);
    const double s = Seconds(t0);
    if (!r.started || r.exitCode != 0) {
        std::fprintf(stderr, "isql-fb failed (%s, exit %d); see %s\n", r.errorText.c_str(), r.exitCode,
                     opts.stdoutFile.c_str());
        std::exit(1);
    }
    return s;
}

}  // namespace

int main(int argc, char** argv)
{
    const int rows = argc > 1 ? std::atoi(argv[1]) : 1000000;
    const int entries = rows / 2;
#ifdef HX_BENCH_QT
    QCoreApplication app(argc, argv);
#endif
    const std::string dir = (std::filesystem::temp_directory_path() / ("hx-aggbench-" + std::to_string(getpid()))).string();
    std::filesystem::create_directories(dir);
    const std::string path = dir + "/company.fdb";

    ResetAccRecordGlobals();
    AccInf.DATATYPE = 1;
    AccInf.DataVerMajor = 12;
    BuildZeiRituList();

    Database db;
    db.DatabaseName = path;
    db.Params = {"user_name=SYSDBA", "lc_ctype=SJIS_0208"};
    schematool::CreateDatabase(schematool::DbKind::Company, path, schematool::DefaultSchemaDir(), false);
    db.Open();
    auto t0 = Clock::now();
    Populate(db, entries);
    std::printf("populated %d rows (%d entries) in %.1f s\n", rows, entries, Seconds(t0));

    Transaction tr(&db);
    Transaction snapshot(&db, {"concurrency", "nowait"});
    auto ctx = std::make_unique<TaxCalcContext>();
    ctx->TaxPar.Era = 5;
    ctx->TaxPar.KazeiHousiki = 0;

    // Memory: one month first, then the year; the high-water mark must not
    // grow with the rows read.
    ctx->TaxPar.KikanKaisi = platform::EncodeDate(2020, 4, 1);
    ctx->TaxPar.KikanSyuryo = platform::EncodeDate(2020, 4, 30);
    TimeAggregation(db, tr, snapshot, *ctx);
    const long hwmMonth = StatusKb("VmHWM:");
    ctx->TaxPar.KikanSyuryo = platform::EncodeDate(2021, 3, 31);
    TimeAggregation(db, tr, snapshot, *ctx);   // warms the cache for every variant
    const long hwmYear = StatusKb("VmHWM:");

    const double pass = TimeAggregation(db, tr, snapshot, *ctx);
    std::printf("AggregateSiwake, one pass                %.3f s\n", pass);

    long groups = 0;
    const double inProcess = TimeGroupByInProcess(db, groups);
    std::printf("GROUP BY in this process (%ld groups)    %.3f s\n", groups, inProcess);
    const double isql = TimeGroupByIsql(dir, path);
    std::printf("GROUP BY by isql-fb                      %.3f s\n", isql);
    std::printf("memory high-water mark: %ld kB after one month, %ld kB after the year\n", hwmMonth, hwmYear);

    Currency total;
    for (const auto& block : ctx->TaxPar.Totals)
        for (const auto& column : block)
            for (const auto& cell : column) total += cell;
    std::printf("check: sum of the aggregate table %s\n", total.ToString().c_str());

    db.DropDatabase();
    std::filesystem::remove_all(dir);
    return 0;
}
