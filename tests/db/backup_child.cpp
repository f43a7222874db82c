// A program that runs one backup job of the worker, for the tests that end
// it from outside: backup_child <sysdir> <datadir> <backup> <exefolder> <tempfolder>
// The backup is made without the personal-number settings (gbak fallback).
#include "db/backup_restore_thread.h"
#include "db/common/accrecord.h"
#include "tests/db/test_system.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 6) return 2;
    dmtest::SetTestSystem(argv[1], argv[2], argv[5]);
    SystemDef.WinTempFolder = argv[5];
    SystemDef.ExeFolder = argv[4];
    SystemDef.LoginCode = 1;
    SystemDef.MyNumberAdm = 0;
    CreateDataModule();
    int rc = 1;
    {
        TBackupRestoreThread t(true);
        t.Job = 0;
        t.UseGbak = 1;
        t.SourcePath = std::string(argv[2]) + "/hxacc.fdb";
        t.BackupPath = argv[3];
        t.UseMyNumber = 1;
        t.MyNumberAsk = true;
        t.WriteInfo = 1;
        t.Shougou = "テスト商事";
        RunBackupRestoreJob(t, 20);
        std::printf("ok=%d code=%s\n", t.Ok ? 1 : 0, t.ErrCode.c_str());
        rc = t.Ok ? 0 : 1;
    }
    FreeDataModule();
    return rc;
}
