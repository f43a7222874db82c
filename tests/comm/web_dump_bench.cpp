// Benchmark of the SQL dump: a company database with N journal rows (default
// 1,000,000), dumped by TWebDbSqlDump and, side by side in the same run, the
// same 68 journal columns of the same rows read by isql-fb into a file.
// Prints both times, their ratio, and the memory high-water mark of the
// process after the dump (run it for 100,000 and 1,000,000 rows: the mark
// must not grow with the rows).
//
//   scripts/bench-dump [rows]      (default 1000000)
#include "comm/dump/web_db_sql_dump.h"
#include "db/common/accrecord.h"
#include "db/data_module.h"
#include "platform/firebird/database.h"
#include "tests/support/bench_support.h"
#include "tools/schema_tool.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

using hxbench::Clock;
using hxbench::Seconds;
using hxbench::StatusKb;

void Exec(const std::string& sql, bool paramCheck = true) { hxbench::Exec(DM->IBDatabaseDAT, sql, paramCheck); }

// Journal rows with the texts, amounts and dates a real journal carries.
void Populate(int rows)
{
    Exec("ALTER TRIGGER SIWAKE_AFTER_INSERT INACTIVE");
    Exec("EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= " + std::to_string(rows) +
             ") DO BEGIN INSERT INTO SIWAKE (REC, SWKREC, TAISHAKU, HIZUKE, KCODE, HCODE, BCODE, KNAME, TAXCODE, "
             "NUK, ZEI, RIT, R_KCODE, R_KNAME, KINGAKU, ZEIGAKU, TEKTEXT, TORTEXT, CTIME, RTIME, OPCODE) VALUES "
             "(:I, (:I + 1) / 2, 2 - MOD(:I, 2), DATEADD(MOD(:I, 365) DAY TO DATE '2020-04-01'), '1110', '001', ' ', "
             "'現金', 110, MOD(:I * 37, 100000), MOD(:I * 37, 100000) / 10, 10, '4110', '売上高', "
             "MOD(:I * 37, 100000) * 1.1, MOD(:I * 37, 100000) / 10, '摘要 it''s ' || :I, '取引先', "
             "TIMESTAMP '2020-05-01 09:30:00', TIMESTAMP '2021-01-02 03:04:05', 100010001); I = I + 1; END END",
         false);
    Exec("ALTER TRIGGER SIWAKE_AFTER_INSERT ACTIVE");
}

const char* const kColumns =
    "REC, SWKREC, SWKNO, DELFLG, TAISHAKU, HIZUKE, MNUM, KESSAN, SDAYNUM, MDAYNUM, DNUM, SNUM, SCODE, SITREC, "
    "KGROUP, KCODE, HCODE, BCODE, KNAME, HNAME, BNAME, TAXCODE, TAXUH, TAXDC, NUK, ZEI, RIT, SIKIN, R_KGROUP, "
    "R_KCODE, R_HCODE, R_BCODE, R_KNAME, R_HNAME, R_BNAME, R_TAXCODE, R_TAXUH, R_TAXDC, R_NUK, R_ZEI, R_RIT, "
    "R_SIKIN, KINGAKU, ZEIGAKU, ZEIRITUNO, AUTCALCU, TAXCALCU, OLDRATE, TEKCODE, TEKTEXT, TORCODE, TORTEXT, "
    "FUSEN1, FUSEN2, FUSEN3, FUSEN4, FUSEN5, CTIME, COMMENT, AO_COMMENT, LINKKEY, LINKKUB, LINKREC, LOCALFLG, "
    "RESERVE1, RESERVE2, RTIME, OPCODE";

double TimeIsql(const std::string& dir, const std::string& dbPath)
{
    return hxbench::TimeIsql(dir + "/select.sql", std::string("SET HEADING OFF;\nSELECT ") + kColumns + " FROM SIWAKE ORDER BY REC;\n",
                             dir + "/isql.out", dbPath);
}

}  // namespace

int main(int argc, char** argv)
{
    const int rows = argc > 1 ? std::atoi(argv[1]) : 1000000;
    const std::string dir = (std::filesystem::temp_directory_path() / ("hx-dumpbench-" + std::to_string(getpid()))).string();
    std::filesystem::create_directories(dir);
    const std::string path = dir + "/hxacc.fdb";

    ResetAccRecordGlobals();
    AccInf.DATATYPE = 1;
    AccInf.DataVerMajor = 12;
    SystemDef.InstallFolder = HX_BINARY_DIR;
    SystemDef.TempFolder = dir;
    schematool::CreateDatabase(schematool::DbKind::Company, path, schematool::DefaultSchemaDir(), false);
    CreateDataModule();
    DM->IBDatabaseDAT.DatabaseName = path;
    DM->IBDatabaseDAT.Params = {"user_name=SYSDBA", "lc_ctype=SJIS_0208"};
    DM->IBDatabaseDAT.Open();
    auto t0 = Clock::now();
    Populate(rows);
    std::printf("populated %d journal rows in %.1f s\n", rows, Seconds(t0));
    const long hwmBefore = StatusKb("VmHWM:");

    // Each side once to warm the page cache, then the measured runs.
    TimeIsql(dir, path);
    const double isql = TimeIsql(dir, path);
    TWebDbSqlDump dump;
    dump.DatabaseName = "tesvo_d_bench_1";
    t0 = Clock::now();
    if (!dump.WriteDump()) {
        std::fprintf(stderr, "the dump failed\n");
        return 1;
    }
    const double seconds = Seconds(t0);
    const long hwmAfter = StatusKb("VmHWM:");
    std::printf("isql-fb SELECT of the 68 columns into a file   %.3f s (%lld bytes)\n", isql,
                static_cast<long long>(std::filesystem::file_size(dir + "/isql.out")));
    std::printf("TWebDbSqlDump.WriteDump                         %.3f s (%lld bytes)\n", seconds,
                static_cast<long long>(std::filesystem::file_size(dump.DumpPath)));
    std::printf("ratio dump / isql                               %.2f\n", seconds / isql);
    std::printf("peak memory (VmHWM) before the dump %ld kB, after it %ld kB\n", hwmBefore, hwmAfter);
    DM->IBDatabaseDAT.Close();
    FreeDataModule();
    std::filesystem::remove_all(dir);
    return 0;
}
