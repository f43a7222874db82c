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
#include "tax/aggregate_siwake.h"
#include "tax/core/zeiritu.h"
#include "tests/support/bench_support.h"
#include "tools/schema_tool.h"

#ifdef HX_BENCH_QT
#include <QCoreApplication>
#endif

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using hxbench::Clock;
using hxbench::Exec;
using hxbench::Seconds;
using hxbench::StatusKb;
using platform::fb::Database;
using platform::fb::Query;
using platform::fb::Transaction;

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
    hxbench::PopulateTaxJournal(db, entries, {.importsAtCurrentRate = false, .halfYenAmounts = true});
    AccInf.SysKamokuCode[1] = "1480";
    AccInf.SysKamokuCode[2] = "3480";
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
    return hxbench::TimeIsql(dir + "/groupby.sql", std::string("SET HEADING OFF;\n") + kGroupBy + ";\nQUIT;\n",
                             dir + "/groupby.out", dbPath);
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
