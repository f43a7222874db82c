// A backup file's information trailer, as the restore and the list read it.
#include "db/backup_restore_thread.h"
#include "db/common/utils_files.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string file = fuzz::WriteInput("in.fbk", fuzz::Text(data, size));
    std::string text;
    FindFileMarker(file, BackupInfoMarker, text);
    TBackupRestoreThread::TrailerCounts(file);
    TBackupRestoreThread::BackupDataLength(file);
    static TBackupRestoreThread reader(true);
    reader.ReadBackupInfo(file, false);
    return 0;
}
