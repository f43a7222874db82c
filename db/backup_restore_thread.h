#pragma once
// The worker that backs up, restores, copies or rebuilds one database. The
// caller creates it suspended, sets it up and runs it with RunBackupRestoreJob:
// the database and file work runs on the worker while the window thread
// paints and waits (input waits too, so nothing else touches the databases
// meanwhile); the personal-number questions are handed to the window thread
// (platform::Synchronize), the messages through the off-window runner.
//
// For a data set on a data server (UseGbak 1) the backup file passes between
// the server's work file and this computer as a blob of the file-manager
// database (FILETRANS, SP_FILETOBLOB, SP_BLOBTOFILE); gbak is run against the
// server when the file-manager database cannot be reached.
//
// A saved backup may carry the backup information trailer: "## SelvaneZone"
// and name=value lines in Shift-JIS appended to the file. A restore reads the
// part before the trailer straight from the file (the engine or gbak takes
// it as its input); the user's file is never copied or changed.
#include "db/data_module.h"
#include "platform/thread.h"

#include <cstdint>
#include <optional>
#include <string>

// The trailer's first line.
inline constexpr const char* BackupInfoMarker = "## SelvaneZone";
// The trailer's limit: a reader takes at most this many bytes from the marker on.
inline constexpr int BackupInfoMaxBytes = 512;

class TBackupRestoreThread : public platform::Thread {
public:
    // The worker starts on Resume; created not suspended it starts at once.
    explicit TBackupRestoreThread(bool createSuspended);
    ~TBackupRestoreThread() override;

    int Job = 0;                  // 0 backup, 1 restore, 2 copy, 3 rebuild
    Byte UseGbak = 0;             // 1: data-server database, file through the file manager (or gbak)
    bool MyNumberCheck = true;
    std::string HostName;
    std::string SourcePath;       // backed up (jobs 0, 2, 3) or restored into (job 1)
    std::string TargetPath;       // restored into by job 2
    std::string BackupPath;
    Byte IndexActive = 1;
    bool Ok = false;
    bool Failed = false;
    std::string ErrProc, ErrCode, ErrMessage, ErrDetail;
    Byte WriteInfo = 0;
    bool MyNumberAsk = false;
    bool MyNumberLog = false;
    bool MyNumberClear = false;
    std::int32_t MyNumberAnswer = 0;   // 6 backup with personal numbers, 7 restore of such a backup
    std::string Caption;

    // The backup information, in the order of the trailer.
    std::string Shougou, Kishu, Kimatu;
    std::int32_t Siwake = 0, TotalSiwake = 0;
    std::string DataVersion;
    std::int32_t Gassan = 0, UseMyNumber = 0;

    bool GetTerminated() const { return Terminated(); }

    // The personal-number check of a backup or restore, on the worker: its
    // questions and the password are handed to the window thread.
    void CheckMyNumber();
    void BackupDatabase();
    void RestoreDatabase();
    void CopyDatabase();
    void RebuildDatabase();

    void ClearBackupInfo();
    // The trailer text (CR LF after each line), as written.
    std::string BackupInfoText() const;
    // Appends the trailer when Shougou is not empty; False when it could not be
    // written or is longer than BackupInfoMaxBytes. On False no part of the
    // trailer stays: the file is cut back to the backup (removed when it cannot be).
    bool WriteBackupInfo(const std::string& backupPath);
    // Reads the trailer into the backup information; True when SHOUGOU was
    // found not empty. With cut, the restore of this object reads the backup
    // without the trailer (the file itself is left as it is).
    bool ReadBackupInfo(const std::string& backupPath, bool cut);
    // The journal counts of a file's trailer; none without a trailer or
    // when it holds no counts (lines missing or not numbers, or zeros).
    static std::optional<TBackupCounts> TrailerCounts(const std::string& backupPath);
    // The length of the backup before its trailer; -1 without a trailer.
    static std::int64_t BackupDataLength(const std::string& backupPath);

    // The server work file and the transfer key of the logged-on operator.
    static std::string ServerWorkFile();
    static std::string TransferKey();

protected:
    void Execute() final;

private:
    void Fail(const char* proc, const char* code, const std::string& message, const std::string& detail);
    // The backup's question (window thread): True to include the personal numbers.
    bool AskMyNumberBackup();
    bool BackupSource(const std::string& source);
    bool BackupThroughFileMan(const std::string& source);
    bool RestoreThroughFileMan(const std::string& restoreFrom);
    bool BackupClearedCopy();
    bool RemoteHost() const;
    int Protocol() const;
    // The length of the backup before its trailer; -1 without one.
    std::int64_t RestoreDataLength() const;

    std::int64_t cutLength_ = -1;   // the backup's length before the trailer, from ReadBackupInfo with cut
};

// The callers' wait: resumes the worker and waits for it through the desktop
// host's off-window runner (intervalMs is no longer used: nothing is polled).
void RunBackupRestoreJob(TBackupRestoreThread& worker, int intervalMs = 300);
