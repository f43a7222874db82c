// Benchmark (not a test): the restore of a saved backup that carries the
// information trailer, as the save-and-restore worker runs it (the part
// before the trailer streamed to the embedded engine's services). For each
// size of journal: the backup's size, the restore's wall time, the peak
// memory of the restore (VmHWM after it, the peak reset before it; it must
// not grow with the backup) and, beside it, gbak restoring the same bytes
// from its standard input.
//   scripts/bench-restore-stream [ROWS...]      (default 20000 200000)
#include "db/backup_restore_thread.h"
#include "db/common/accrecord.h"
#include "platform/process.h"
#include "tests/support/bench_support.h"
#include "tests/support/test_support.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using hxbench::Clock;
using hxbench::Seconds;

void Run(int rows)
{
    hxtest::TempDir dir{"hx-bench-restore"};
    const std::string folder = dir / "d1", target = dir / "d2", temp = dir / "temp";
    for (const std::string& d : {folder, target, temp}) fs::create_directories(d);
    SystemDef.WinTempFolder = temp;
    const std::string company = folder + "/hxacc.fdb";
    hxtest::CreateCompanyDb(company);
    {
        platform::fb::Database db;
        db.DatabaseName = company;
        db.Params = {"user_name=" + SystemDef.DbUser, "lc_ctype=SJIS_0208"};
        db.Open();
        hxbench::FillPlainJournal(db, rows);
        db.Close();
    }
    const std::string backup = dir / "hxacc.gbk";
    {
        TBackupRestoreThread b(true);
        b.Job = 0;
        b.SourcePath = company;
        b.BackupPath = backup;
        b.MyNumberCheck = false;
        b.WriteInfo = 1;
        b.Shougou = "BENCH";
        RunBackupRestoreJob(b, 20);
        if (!b.Ok) {
            std::fprintf(stderr, "backup failed\n");
            std::exit(1);
        }
    }
    const std::int64_t data = TBackupRestoreThread::BackupDataLength(backup);

    hxbench::ResetPeakMemory();
    const long before = hxbench::StatusKb("VmHWM:");
    const auto start = Clock::now();
    TBackupRestoreThread r(true);
    r.Job = 1;
    r.SourcePath = target + "/hxacc.fdb";
    r.BackupPath = backup;
    r.MyNumberCheck = false;
    r.ReadBackupInfo(backup, true);
    RunBackupRestoreJob(r, 20);
    const double restore = Seconds(start);
    const long peak = hxbench::StatusKb("VmHWM:");
    if (!r.Ok) {
        std::fprintf(stderr, "restore failed: %s %s\n", r.ErrMessage.c_str(), r.ErrDetail.c_str());
        std::exit(1);
    }

    platform::ProcessOptions tool;
    tool.stdinFile = backup;
    tool.stdinLength = data;
    const auto toolStart = Clock::now();
    const platform::ProcessResult g =
        platform::RunProcess({"gbak", "-c", "-bu", "4096", "-p", "16384", "stdin", dir / "tool.fdb"}, tool);
    const double toolTime = Seconds(toolStart);
    std::printf("%9d rows  backup %8.1f MB  restore %7.2f s  gbak stdin %7.2f s (%.2fx)%s  peak %7.1f MB (+%.1f MB)\n", rows,
                static_cast<double>(data) / 1e6, restore, toolTime, restore / toolTime, g.exitCode == 0 ? "" : " (gbak failed)",
                static_cast<double>(peak) / 1024.0, static_cast<double>(peak - before) / 1024.0);
}

}  // namespace

int main(int argc, char** argv)
{
    SystemDef.DbUser = "HALVEX";
    SystemDef.DbPassword = "tarnix";
    SystemDef.ComputerName = "PC01";
    SystemDef.OpCode = 100010001;
    CreateDataModule();
    std::vector<int> sizes;
    for (int i = 1; i < argc; ++i) sizes.push_back(std::atoi(argv[i]));
    if (sizes.empty()) sizes = {20000, 200000};
    for (const int rows : sizes) Run(rows);
    FreeDataModule();
    return 0;
}
