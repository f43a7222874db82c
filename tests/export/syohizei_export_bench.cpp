// Benchmark of the whole consumption-tax export: a company database with
// the given number of journal rows (entries of two rows over the fiscal
// year, every tax code and rate key), connected through the data module.
// Measured side by side, medians of five runs:
//   (a) the export from Finish to the saved file (SYSTEM, BASIC, one read of
//       the journal for both passes, both calculations, DATA, save);
//   (b) isql-fb's SELECT COUNT(*), SUM(NUK), SUM(ZEI) over the same rows:
//       the engine's own scan, the floor for one consistent read;
//   (c) the same export with the former reads: the old-rate query and one
//       read per pass joined row by row with KAMOKUMST and SIWAKE2;
// with the peak memory (VmHWM) of the (a) runs.
//
//   scripts/bench-export [rows...]      (default 100000 1000000)
#include "db/common/accrecord.h"
#include "db/common/appinfo.h"
#include "db/data_module.h"
#include "export/syohizei_data_export.h"
#include "export/syohizei_calc.h"
#include "platform/firebird/database.h"
#include "platform/firebird/query.h"
#include "tax/core/zeiritu.h"
#include "tax/tax_era.h"
#include "platform/process.h"
#include "tax/calc_dispatch.h"
#include "tax/tax_company_db.h"
#include "tests/tax/joined_aggregate.h"
#include "tools/schema_tool.h"

#include <unistd.h>

#include <algorithm>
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

void Populate(Database& db, int entries)
{
    Exec(db, "ALTER TRIGGER SIWAKE_AFTER_INSERT INACTIVE");
    Exec(db, "CREATE TABLE BENCH_CODES (N INTEGER NOT NULL PRIMARY KEY, CODE INTEGER, DC INTEGER)");
    Exec(db, "CREATE TABLE BENCH_ACCOUNTS (N INTEGER NOT NULL PRIMARY KEY, KCODE VARCHAR(6) CHARACTER SET ASCII)");
    int codes = 0;
    for (int code = 0; code <= 999; ++code) {
        if (TaxCodeToCategory(code) == 0) continue;
        const int dc = code < 500 ? 3 : code < 800 ? 1 : 0;
        Exec(db, "INSERT INTO BENCH_CODES VALUES (" + std::to_string(codes++) + ", " + std::to_string(code) + ", " +
                     std::to_string(dc) + ")");
    }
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
    // Import goods keep the current rates: at 3 % or 5 % they would refuse the export.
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
        "    IF (R IN (1, 2) AND C IN (521,522,523,721,722,723,571,572,573,771,772,773)) THEN R = 0;\n"
        "    RIT = DECODE(R, 0, 10, 1, 3, 2, 5, 3, 8, 8);\n"
        "    NUK = MOD(:I * 37, 100000);\n"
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

// The calculation with the reads the export made before: the old-rate
// query, then one joined read per pass.
class TJoinedReadsCalc : public ISyohizeiCalc {
public:
    int GetTaxEra(TTAXPAR& taxPar) override { return ::GetTaxEra(taxPar); }
    void InitSyohizeiCalc(TaxCalcContext& ctx) override { ::InitSyohizeiCalc(ctx); }
    bool AggregateSiwake(const std::vector<TaxCalcContext*>& passes, int oldRateEra) override
    {
        const TaxCompanyDb db = DataModuleCompanyDb();
        if (::HasOldRateCargoEntries(oldRateEra, passes.front()->TaxPar, db)) return true;
        for (TaxCalcContext* p : passes) joined::AggregateSiwake(*p, db);
        return false;
    }
    void RunSyohizeiCalc(TaxCalcContext& ctx, bool) override { ::RunSyohizeiCalc(ctx); }
};

long StatusKb(const char* key)
{
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(key, 0) == 0) return std::strtol(line.c_str() + std::string(key).size(), nullptr, 10);
    return -1;
}

// Starts a new peak of the resident set (Linux 4.0 and later).
void ResetPeakMemory() { std::ofstream("/proc/self/clear_refs") << "5"; }

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double TimeIsqlScan(const std::string& dir, const std::string& dbPath)
{
    const std::string script = dir + "/scan.sql";
    std::ofstream(script) << "SET HEADING OFF;\n"
                             "SELECT COUNT(*), SUM(NUK), SUM(ZEI) FROM SIWAKE WHERE DELFLG=0 AND HIZUKE BETWEEN "
                             "'2020-04-01' AND '2021-03-31';\nQUIT;\n";
    platform::ProcessOptions opts;
    opts.stdoutFile = dir + "/scan.out";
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

double TimeExport(const std::string& file, std::shared_ptr<ISyohizeiCalc> calc = nullptr)
{
    const auto t0 = Clock::now();
    TSyohizeiDataExport e(0, file, std::move(calc));
    e.Kishu = AccInf.KISHU;
    e.Kimatu = AccInf.KIMATU;
    e.Stno = 0;
    e.Edno = 15;
    e.LastNo = 15;
    e.TaxKanni = AccInf.TAXKANNI;
    TXmlSaveDoc doc("1.0", "", "Shift_JIS");
    e.WriteSystemNode(doc);
    e.WriteBasicNode(doc);
    e.WriteDataNode(doc);
    doc.SaveToFile(file);
    return Seconds(t0);
}

}  // namespace

int main(int argc, char** argv)
{
    const int rows = argc > 1 ? std::atoi(argv[1]) : 1000000;
    const std::string dir =
        (std::filesystem::temp_directory_path() / ("hx-exportbench-" + std::to_string(getpid()))).string();
    const std::string dataDir = dir + "/data/0001";
    std::filesystem::create_directories(dataDir);
    std::filesystem::create_directories(dir + "/log");
    setenv("HX_APPDATA_DIR", (dir + "/appdata").c_str(), 1);
    setenv("HX_REGISTRY_FILE", (dir + "/registry.ini").c_str(), 1);

    ResetAccRecordGlobals();
    AppInfo = DefaultAppInfo();
    const std::string path = dataDir + "/" + AppInfo.DataFile;
    {
        Database db;
        db.DatabaseName = path;
        db.Params = {"user_name=SYSDBA", "lc_ctype=SJIS_0208"};
        schematool::CreateDatabase(schematool::DbKind::Company, path, schematool::DefaultSchemaDir(), false);
        db.Open();
        const auto t0 = Clock::now();
        Populate(db, rows / 2);
        std::printf("populated %d rows (%d entries) in %.1f s\n", rows, rows / 2, Seconds(t0));
        db.Close();
    }

    SystemDef.SysDir = dir + "/data";
    SystemDef.DataDir = dataDir;
    SystemDef.LogFolder = dir + "/log";
    SystemDef.DbUser = "SYSDBA";
    SystemDef.DbPassword = "";
    AccInf.DATATYPE = 1;
    AccInf.DataVerMajor = 12;
    AccInf.SHOUGOU = "ベンチ商事";
    AccInf.KISHU = platform::EncodeDate(2020, 4, 1);
    AccInf.KIMATU = platform::EncodeDate(2021, 3, 31);
    AccInf.SIME = 99;
    AccInf.TAXKANNI = 0;
    AccInf.SysKamokuCode[1] = "1480";
    AccInf.SysKamokuCode[2] = "3480";
    BuildZeiRituList();
    CreateDataModule();
    if (!DM->fnAccDatConnected("", dataDir, 0)) {
        std::fprintf(stderr, "the company database could not be connected\n");
        return 1;
    }

    const std::string file = dir + "/out.xml";
    TimeExport(file);   // warms the cache and inserts the return settings
    auto joinedReads = std::make_shared<TJoinedReadsCalc>();
    std::vector<double> exports, scans, formers;
    long peakKb = 0;
    for (int i = 0; i < 5; ++i) {
        ResetPeakMemory();
        exports.push_back(TimeExport(file));
        peakKb = std::max(peakKb, StatusKb("VmHWM:"));
        scans.push_back(TimeIsqlScan(dir, path));
        formers.push_back(TimeExport(file, joinedReads));
    }
    const double a = Median(exports), b = Median(scans), c = Median(formers);
    std::printf("rows %d, medians of 5\n", rows);
    std::printf("(a) whole export, one read for both passes    %.3f s\n", a);
    std::printf("(b) isql-fb COUNT/SUM over the same rows      %.3f s\n", b);
    std::printf("(c) whole export, former joined reads         %.3f s\n", c);
    std::printf("(c)/(a) %.2f (target >= 2.5)   (a)/(b) %.2f (target <= 4)\n", c / a, a / b);
    std::printf("peak memory of the (a) runs: %ld kB\n", peakKb);
    std::printf("file: %ju bytes\n", static_cast<std::uintmax_t>(std::filesystem::file_size(file)));

    DM->fnAccDatDisconnect(dataDir, 0, 0);
    FreeDataModule();
    std::filesystem::remove_all(dir);
    return 0;
}
