// Benchmark (not a test): the stand-alone save of a company onto another file
// system, as F6 runs it (the backup into the work file beside the database,
// then the move onto the medium: a copy, a flush and a rename over the older
// backup), beside gbak writing its backup of the same database straight onto
// the medium. Wall times, medians of three runs each.
//   scripts/bench-save-medium [ROWS] [FOLDER]   (default 2000000, /dev/shm)
#include "db/backup_restore_thread.h"
#include "db/common/accrecord.h"
#include "tests/support/bench_support.h"
#include "tests/support/test_support.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

using hxbench::Clock;
using hxbench::Seconds;

void Fail(const std::string& why)
{
    std::fprintf(stderr, "%s\n", why.c_str());
    std::exit(1);
}

void Populate(const std::string& company, int rows)
{
    platform::fb::Database db;
    db.DatabaseName = company;
    db.Params = {"user_name=" + SystemDef.DbUser, "lc_ctype=SJIS_0208"};
    db.Open();
    hxbench::FillPlainJournal(db, rows);
    db.Close();
}

double Save(const std::string& company, const std::string& backup)
{
    hxtest::WriteFileBytes(backup, "older backup");
    const auto start = Clock::now();
    TBackupRestoreThread b(true);
    b.Job = 0;
    b.SourcePath = company;
    b.BackupPath = backup;
    b.MyNumberCheck = false;
    b.WriteInfo = 1;
    b.Shougou = "BENCH";
    RunBackupRestoreJob(b, 20);
    const double s = Seconds(start);
    if (!b.Ok) Fail("save failed: " + b.ErrMessage + " " + b.ErrDetail);
    return s;
}

}  // namespace

int main(int argc, char** argv)
{
    const int rows = argc > 1 ? std::atoi(argv[1]) : 2000000;
    const std::string medium = argc > 2 ? argv[2] : "/dev/shm";
    SystemDef.DbUser = "HALVEX";
    SystemDef.DbPassword = "tarnix";
    SystemDef.ComputerName = "PC01";
    SystemDef.OpCode = 100010001;
    CreateDataModule();
    hxtest::TempDir dir{"hx-bench-medium"};
    std::string pattern = medium + "/hx-bench-medium-XXXXXX";
    if (!::mkdtemp(pattern.data())) Fail("no folder in " + medium);
    const std::string target = pattern;
    struct stat a{}, b{};
    if (::stat(dir.Path().c_str(), &a) != 0 || ::stat(target.c_str(), &b) != 0 || a.st_dev == b.st_dev)
        Fail(medium + " is not on another file system than " + dir.Path());
    const std::string folder = dir / "d1";
    fs::create_directories(folder);
    SystemDef.WinTempFolder = dir.Path();
    const std::string company = folder + "/hxacc.fdb";
    hxtest::CreateCompanyDb(company);
    const auto made = Clock::now();
    Populate(company, rows);
    std::printf("populated %d rows in %.1f s, database %.1f MB\n", rows, Seconds(made),
                static_cast<double>(fs::file_size(company)) / 1e6);

    std::vector<double> saves, tools;
    std::uintmax_t size = 0;
    for (int i = 0; i < 3; ++i) {
        saves.push_back(Save(company, target + "/hxacc.fbk"));
        size = fs::file_size(target + "/hxacc.fbk");
        std::error_code ec;
        fs::remove(target + "/tool.fbk", ec);
        tools.push_back(hxbench::TimeTool({"gbak", "-b", "-g", "-nt", company, target + "/tool.fbk"}, dir / "gbak.out"));
    }
    const double save = hxbench::Median(saves), tool = hxbench::Median(tools);
    std::printf("%d rows  backup %.1f MB  save onto %s %.2f s  gbak -b onto it %.2f s  ratio %.2f\n", rows,
                static_cast<double>(size) / 1e6, medium.c_str(), save, tool, save / tool);
    std::error_code ec;
    fs::remove_all(target, ec);
    FreeDataModule();
    return 0;
}
