#pragma once
// The record of an update run that has begun its steps. It lies beside the
// run's backup in the data root's temp folder and names the database, the
// version it had and the backup taken before the first step. A run writes it
// once its backup is on the disk and removes it when every step is done or the
// backup is back in place; while it lies there no run takes another backup of
// that database, and the next run of it first puts that backup back.
//
// Room: before its first step a run needs, for a database of n bytes, n bytes
// for the backup in the temp folder, 1.5 n + 16 MiB for the restore's new file
// beside the database and n / 2 + 32 MiB for the database's growth (one sum
// when the two folders lie on one disk). The restore's part is kept back in a
// reserve file beside the database while the steps run, and set free before a
// restore.
#include "db/common/accrecord.h"

#include <cstdint>
#include <string>

struct TDbUpdateRunRecord {
    Byte Mode = 0;                            // 0 control, 1 company database
    std::string DatabaseName;                 // as DbUpdateDatabaseName gives it
    std::string BackupPath;
    int Major = 0, Minor1 = 0, Minor2 = 0;    // the database's version before the run
    std::string Started;                      // "yyyy/mm/dd hh:nn:ss"
};

// The database as the runs name it: "host:path" (the path alone without a
// host), the path made plain (no "." or "..", no trailing separator).
std::string DbUpdateDatabaseName(const std::string& host, const std::string& path);
// "dataup-<16 hex digits of the name>" with ".fbk" and ".run" in SystemDef.TempFolder.
std::string DbUpdateBackupPath(const std::string& databaseName);
std::string DbUpdateRecordPath(const std::string& databaseName);
// The reserve file of a database path ("<path>.reserve"), and the room it keeps
// back for the restore of a database of that many bytes.
std::string DbUpdateReservePath(const std::string& databasePath);
std::uint64_t DbUpdateRestoreRoom(std::uint64_t databaseBytes);

// The record of the database's unfinished run; false when there is none (or
// it cannot be read, or it names another database).
bool ReadDbUpdateRunRecord(const std::string& databaseName, TDbUpdateRunRecord& rec);
// Writes the record (beside, flushed, renamed): 0 or the errno.
int WriteDbUpdateRunRecord(const TDbUpdateRunRecord& rec);
// Removes the record (not the backup); true when none is left.
bool RemoveDbUpdateRunRecord(const std::string& databaseName);

// What the run's room rule asks for a local database, in bytes per disk.
struct TDbUpdateRoom {
    bool Known = false;                 // the sizes and free space could be read
    std::uint64_t DatabaseBytes = 0;
    std::uint64_t BackupNeed = 0, BackupFree = 0;       // the temp folder's disk
    std::uint64_t DatabaseNeed = 0, DatabaseFree = 0;   // the database's disk (the sum when they are one)
    bool Enough() const { return !Known || (BackupFree >= BackupNeed && DatabaseFree >= DatabaseNeed); }
};
// The room rule for the database file and the backup's folder. A backup that
// is there already (an unfinished run's) needs no room of its own.
TDbUpdateRoom DbUpdateRoomFor(const std::string& databasePath, const std::string& backupPath, bool haveBackup);
