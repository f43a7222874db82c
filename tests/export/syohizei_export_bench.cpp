// Benchmark of the whole consumption-tax export against its two aggregation
// passes: a company database with 1,000,000 journal rows (500,000 entries
// over the fiscal year, every tax code and rate key), connected through the
// data module. Measured: (a) the simplified and the general aggregation pass
// as the export runs them (settings, era, InitSyohizeiCalc, AggregateSiwake),
// (b) the export from Finish to the saved file (SYSTEM, BASIC, both passes
// with their calculation, DATA, save). Prints the best of three runs of each
// and the ratio (b) / (a).
//
//   scripts/bench-export [rows]      (default 1000000)
#include "db/common/accrecord.h"
#include "db/common/appinfo.h"
#include "db/data_module.h"
#include "export/syohizei_data_export.h"
#include "export/syohizei_calc.h"
#include "platform/firebird/database.h"
#include "platform/firebird/query.h"
#include "tax/core/zeiritu.h"
#include "tax/tax_era.h"
#include "tools/schema_tool.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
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

// One pass up to the aggregation, as the loader runs it.
double TimeAggregationPass(ISyohizeiCalc& calc, int kazeiHousiki)
{
    const auto t0 = Clock::now();
    auto ctx = std::make_unique<TaxCalcContext>();
    ctx->TaxPar.KikanKaisi = AccInf.KISHU;
    ctx->TaxPar.KikanSyuryo = AccInf.KIMATU;
    ctx->TaxPar.KazeiHousiki = kazeiHousiki;
    ctx->TaxPar.Era = calc.GetTaxEra(ctx->TaxPar);
    calc.InitSyohizeiCalc(*ctx);
    calc.AggregateSiwake(*ctx);
    return Seconds(t0);
}

double TimeExport(const std::string& file)
{
    const auto t0 = Clock::now();
    TSyohizeiDataExport e(0, file);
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

    std::shared_ptr<ISyohizeiCalc> calc = DataModuleSyohizeiCalc();
    const std::string file = dir + "/out.xml";
    TimeExport(file);   // warms the cache and inserts the return settings
    std::vector<double> passes, exports;
    for (int i = 0; i < 3; ++i) {
        passes.push_back(TimeAggregationPass(*calc, 1) + TimeAggregationPass(*calc, 0));
        exports.push_back(TimeExport(file));
    }
    const double pass = *std::min_element(passes.begin(), passes.end());
    const double whole = *std::min_element(exports.begin(), exports.end());
    std::printf("two aggregation passes (simplified + general), best of 3  %.3f s\n", pass);
    std::printf("whole export, Finish to saved file, best of 3            %.3f s\n", whole);
    std::printf("ratio export / passes                                    %.3f (target <= 1.5)\n", whole / pass);
    std::printf("file: %ju bytes\n", static_cast<std::uintmax_t>(std::filesystem::file_size(file)));

    DM->fnAccDatDisconnect(dataDir, 0, 0);
    FreeDataModule();
    std::filesystem::remove_all(dir);
    return 0;
}
