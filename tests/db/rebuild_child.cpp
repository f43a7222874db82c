// A program that rebuilds one data set as the data details dialog does, for
// the tests that kill it midway:
//   rebuild_child <sysdir> <datafolder> <workfolder> [pause|work|pause-work]
// "pause" stops after the copy of the database and waits (a file
// "<workfolder>/copied" says it got there); "work" rebuilds a copy in the
// work folder, as for a shared server's data set, and puts it back.
#include "db/backup_restore_thread.h"
#include "db/common/accrecord.h"
#include "db/rebuild_work_files.h"
#include "tests/db/test_system.h"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>

int main(int argc, char** argv)
{
    if (argc != 4 && argc != 5) return 2;
    dmtest::SetTestSystem(argv[1], argv[2], argv[3]);
    SystemDef.WinTempFolder = argv[3];
    SystemDef.TempFolder = argv[3];
    CreateDataModule();
    int rc = 1;
    {
        const std::string folder = argv[2];
        const rebuild::TWorkFilesGuard guard(folder, SystemDef.TempFolder);
        const rebuild::TWorkFiles files = rebuild::WorkFilesOf(folder, SystemDef.TempFolder);
        const std::string source = folder + "/" + AccDataFile;
        const std::string how = argc == 5 ? argv[4] : "";
        const bool inWork = how.find("work") != std::string::npos;
        const std::string copy = inWork ? files.WorkCopy : files.Copy;
        if (guard.Held() && (!inWork || rebuild::MarkWorkCopy(SystemDef.TempFolder)) && DM->FCopy(source, copy, 0)) {
            if (how.rfind("pause", 0) == 0) {
                std::ofstream(std::string(argv[3]) + "/copied") << "x";
                std::this_thread::sleep_for(std::chrono::seconds(60));
            }
            TBackupRestoreThread worker(true);
            worker.Job = 3;
            worker.SourcePath = worker.TargetPath = inWork ? copy : source;
            worker.BackupPath = files.Backup;
            worker.IndexActive = 1;
            RunBackupRestoreJob(worker, 20);
            rc = worker.Ok && (!inWork || rebuild::PutBackWorkCopy(copy, folder, 0)) ? 0 : 1;
            for (const std::string& f : {copy, files.Backup}) std::remove(f.c_str());
            if (inWork) rebuild::DropWorkCopyMark(SystemDef.TempFolder);
        }
        std::printf("rc=%d\n", rc);
    }
    FreeDataModule();
    return rc;
}
