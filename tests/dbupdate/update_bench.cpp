// Benchmark of the database update, not a test: a company database of the
// first data version (the 0.1.0 fixture) holding 100,000 journal entries (or
// the count given) is brought to 12.0.0 by the update run (room rule, backup,
// record, every step through isql-fb, reserve), and the same database is
// backed up and restored by the run's worker. Prints the seconds of each, the
// sizes and the machine's load.
//
//   scripts/bench-dbupdate [entries]
#include "db/backup_restore_thread.h"
#include "db/common/accrecord.h"
#include "db/data_module.h"
#include "dbupdate/db_update_box.h"
#include "platform/dialogs.h"
#include "platform/firebird/database.h"
#include "platform/firebird/query.h"
#include "tests/dbupdate/process_root.h"
#include "tests/support/bench_support.h"
#include "tools/schema_tool.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

// The three fields are the 1, 5 and 15 minute averages. They are kept as text, so they print just
// as the kernel writes them; if the file can't be opened, the result is only the two separating
// spaces.
std::string LoadAverage()
{
    std::ifstream in("/proc/loadavg");
    std::string a, b, c;
    in >> a >> b >> c;
    return a + " " + b + " " + c;
}

double MiB(const std::string& path)
{
    // With an error code passed, file_size does not throw, so a failed backup still gets its
    // result line printed.
    std::error_code ec;
    return static_cast<double>(fs::file_size(path, ec)) / (1 << 20);
}

// The entries, both rows each, between accounts of the fixture's chart.
void FillJournal(const std::string& path, int entries)
{
    platform::fb::Database db;
    db.DatabaseName = path;
    db.Params = {"lc_ctype=SJIS_0208"};
    db.Open();
    // The loop runs inside the server as one statement, so filling costs no round trip per row.
    // For I = 2 it writes REC 3 and 4, both with SWKREC 2, date 2009-04-03, MNUM 3 and amount 2;
    // the first has KCODE 1101 against 6107, the second the same pair swapped. Dates stay within
    // 360 days and MNUM within 1 to 15.
    hxbench::Exec(db,
                  "EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= " + std::to_string(entries) +
                      ") DO BEGIN "
                      "INSERT INTO SIWAKE (REC, SWKREC, SWKNO, TAISHAKU, HIZUKE, MNUM, KCODE, R_KCODE, NUK, ZEI, KINGAKU, TEKTEXT) "
                      "VALUES (2 * :I - 1, :I, :I, 1, DATE '2009-04-01' + MOD(:I, 360), 1 + MOD(:I, 15), "
                      "IIF(MOD(:I, 2) = 0, '1101', '1102'), '6107', :I, 0, :I, 'ベンチ摘要 ' || :I); "
                      "INSERT INTO SIWAKE (REC, SWKREC, SWKNO, TAISHAKU, HIZUKE, MNUM, KCODE, R_KCODE, NUK, ZEI, KINGAKU, TEKTEXT) "
                      "VALUES (2 * :I, :I, :I, 2, DATE '2009-04-01' + MOD(:I, 360), 1 + MOD(:I, 15), '6107', "
                      "IIF(MOD(:I, 2) = 0, '1101', '1102'), :I, 0, :I, 'ベンチ摘要 ' || :I); "
                      "I = I + 1; END END",
                  false);
    hxbench::Exec(db, "SET GENERATOR SIWAKE_REC_GEN TO " + std::to_string(entries));
    db.Close();
}

// Job 0 backs up and job 1 restores; the database and backup paths keep their places for both. Ok
// is read as soon as the job call returns, and a failure goes to stderr, apart from the figures.
bool Worker(int job, const std::string& database, const std::string& backup)
{
    TBackupRestoreThread w(true);
    w.Job = job;
    w.SourcePath = database;
    w.BackupPath = backup;
    w.IndexActive = 1;
    w.WriteInfo = 0;
    w.MyNumberCheck = false;
    RunBackupRestoreJob(w, 300);
    if (!w.Ok) std::fprintf(stderr, "%s: %s %s\n", job == 0 ? "backup" : "restore", w.ErrMessage.c_str(), w.ErrDetail.c_str());
    return w.Ok;
}

}  // namespace

int main(int argc, char** argv)
{
    // Text that is not a number gives 0, and the journal then stays empty.
    const int entries = argc > 1 ? std::atoi(argv[1]) : 100000;
    // mkdtemp writes the final name over the X's, so this must be a writable array.
    char tmpl[] = "/tmp/hx-dbupdate-bench-XXXXXX";
    if (!::mkdtemp(tmpl)) return 1;
    const std::string root = tmpl;
    // Must come before the paths below, which are built from SystemDef.
    dutest::UseProcessRoot(root);
    const std::string db = SystemDef.DataDir + "/hxacc.fdb";
    // Stays 1 unless the update is reached, so an exception or a refused connection ends as a
    // failure.
    int rc = 1;
    try {
        schematool::CreateDatabase(schematool::DbKind::Control, SystemDef.SysDir + "/hxaccdef.fdb");
        schematool::CreateDatabase(schematool::DbKind::Company, db, std::string(HX_SOURCE_DIR) + "/schema/fixtures/company-0.1.0");
        FillJournal(db, entries);
        CreateDataModule();
        std::printf("entries %d, database %.1f MiB at 0.1.0, %ld cores, load before %s\n", entries, MiB(db),
                    ::sysconf(_SC_NPROCESSORS_ONLN), LoadAverage().c_str());

        const std::string backup = root + "/temp/bench.fbk";
        auto t = hxbench::Clock::now();
        const bool backedUp = Worker(0, db, backup);
        const double backupSeconds = hxbench::Seconds(t);
        t = hxbench::Clock::now();
        // Skipped when the backup failed; the time printed is then close to zero and the line says
        // failed. It works on the same database path, before the data module connects to it.
        const bool restored = backedUp && Worker(1, db, backup);
        const double restoreSeconds = hxbench::Seconds(t);
        std::printf("backup %.2f s (%.1f MiB), restore %.2f s: %s\n", backupSeconds, MiB(backup), restoreSeconds,
                    restored ? "ok" : "failed");
        // Frees the room before the update run writes a backup of its own.
        fs::remove(backup);

        if (DM->fnAccDefConnected("", 1) && DM->fnAccDatConnected("", SystemDef.DataDir, 0)) {
            TDbUpdateBox box;
            box.Setup(1, "");
            t = hxbench::Clock::now();
            const bool ok = box.btnOkClick() == platform::mrOk && box.Success();
            const double runSeconds = hxbench::Seconds(t);
            std::printf("update run 0.1.0 to %s (backup, %zu steps, record, reserve): %.2f s: %s; database %.1f MiB\n",
                        box.CurrentVersionText().c_str(), box.Items.size(), runSeconds, ok ? "ok" : "failed", MiB(db));
            // A good update alone is not enough: the earlier restore must have worked too.
            rc = ok && restored ? 0 : 1;
        }
        std::printf("load after %s\n", LoadAverage().c_str());
        FreeDataModule();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
    }
    // Reached after an exception as well; the error code keeps a failed removal from throwing or
    // changing the exit code.
    std::error_code ec;
    fs::remove_all(root, ec);
    return rc;
}
