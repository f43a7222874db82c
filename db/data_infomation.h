#pragma once
// The information of a data set: its data information file (the company
// database's name with ".ini", beside it), the same summary read from the
// company database, the shared copy between a server folder and a local
// folder, and the operator's right and data password checks.
//
// Folders are data-set folders without a trailing "/". DataConnectMode 0 (and
// values above 2) works on the file; 1 and 2 (client/server, server-based
// computing) read the data lists of the control database instead, and every
// setter and writer then does nothing, as it does for an empty folder.
#include "db/common/message_dialogs.h"
#include "db/data_info_rec.h"
#include "db/seihin_version_list.h"
#include "db/variant.h"
#include "platform/disk_space.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>

// A refused shared fetch when not quiet (the text is for the user).
class EDataInfomationError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TDataInfomation {
public:
    TDataInfomation();

    std::uint8_t DataConnectMode = 0;
    TDataInfomationRec InfoRec;
    TSeihinVersionList VersionList;
    TMessage2InfoRec MessageInfo;

    // Copies one file of a shared transfer (source, target); the plain file
    // copy unless replaced. New objects start with DefaultCopyFileProc.
    std::function<bool(const std::string& source, const std::string& target)> CopyFileProc;
    static std::function<bool(const std::string& source, const std::string& target)> DefaultCopyFileProc;
    // The free space of a transfer's target folder; platform::DiskSpaceOf
    // unless replaced. New objects start with DefaultDiskSpaceProc.
    std::function<std::optional<platform::DiskSpace>(const std::string& folder)> DiskSpaceProc;
    static std::function<std::optional<platform::DiskSpace>(const std::string& folder)> DefaultDiskSpaceProc;
    // Why the last shared store or fetch copied nothing: what failed and what
    // to do, lines separated by "\r"; "" after a copy that went through or
    // was not tried.
    std::string ShareError;

    // The data information file of a folder.
    static std::string IniFileName(const std::string& folder);

    void InitDataInfoRec(TDataInfomationRec& rec) const;
    // Fills rec from the connected company database: 1 read, 0 failed. A
    // dynamic SQL error (a column an older database lacks) reaches the caller.
    int GetDataInfoRec(TDataInfomationRec& rec);
    // Connects the folder's company database, reads it and disconnects:
    // 0 when the database is not there or cannot be opened.
    int ReadDataInfo(const std::string& folder, TDataInfomationRec& rec);
    // State and summary of a data set (from the file or the data list).
    int ReadIniFile(const std::string& host, const std::string& folder, TDataInfomationRec& rec);
    int ReadDataIni(const std::string& folder, TDataInfomationRec& rec);

    void SetDataStatus(const std::string& folder, std::uint8_t status);
    void SetShareStatus(const std::string& folder, std::uint8_t status);
    // Rewrites [DATASTS], [DATAINFO] or, for an empty section, both.
    void WriteIniFile(const std::string& folder, const std::string& section, const TDataInfomationRec& rec);
    // One key, written as the value's text, or removed.
    void WriteIniValue(const std::string& folder, const std::string& section, const std::string& key,
                       const TVariant& value, bool remove);
    void RefreshIniFile(const std::string& folder, const std::string& section);
    // Writes the list name and the two prohibitions back into the company database.
    void UpdateDataInfomation(const std::string& host, const std::string& folder, TDataInfomationRec& rec);
    bool ChangeShareStatus(const std::string& folder, std::uint8_t status);

    // Shared store: 1 stored, 0 not.
    int PutShareData(const std::string& serverFolder, const std::string& localFolder, bool quiet);
    // Shared fetch: 1 fetched, 0 not, -1 refused (broken, being written, or
    // already taken out). Without quiet a refusal may throw EDataInfomationError.
    int GetShareData(const std::string& serverFolder, const std::string& localFolder, bool quiet);

    // Copies the data set's files of source into target as CopyDataFiles does
    // (all or nothing); the paste of a shared data area uses it.
    bool CopyDataSet(const std::string& source, const std::string& target) { return CopyDataFiles(source, target); }

    bool IsDataSiyouKengen(const std::string& folder);
    bool IsDataPasswordAuth(const std::string& folder);
    void GetVersionLabel(int major, int minor, std::string& text) const;

private:
    bool Inactive(const std::string& folder) const;
    // The database's name without its extension ("hxacc").
    static std::string DataFileStem();
    // Completes a transfer that was interrupted in folder (db/share_journal.h)
    // and clears what a killed rebuild left there (db/rebuild_work_files.h).
    static void RecoverFolder(const std::string& folder);
    // One state key of [DATASTS] in the information file iniPath with its
    // holder; STATUS also with the busy mark of a transfer (7).
    static void WriteStateKeys(const std::string& iniPath, const char* statusKey, const char* codeKey,
                               const char* nameKey, std::uint8_t status);
    static void WriteDataState(const std::string& iniPath, std::uint8_t status);
    int ReadFromDataList(const std::string& host, const std::string& folder, TDataInfomationRec& rec);
    // Copies the data set's files of source into target through temporary
    // names; the target's files are replaced only when every copy is complete.
    // arrivingIni, when set, gets the information file's copy (its path)
    // before anything of the target is replaced.
    bool CopyDataFiles(const std::string& source, const std::string& target,
                       const std::function<void(const std::string&)>& arrivingIni = {});
};

// The in-use mark written when the data module connects a company database
// with the in-use flag, and the release mark and data-list row written on
// disconnect; the data module calls them through its hooks.
void WriteDataSetInUseMark(const std::string& host, const std::string& folder);
void WriteDataSetReleaseMark(const std::string& folder, std::uint8_t releaseFlag, std::uint8_t listUpdate);

// Writes the data-list row of a folder from its summary on a disconnect with
// the list-update flag (set by the data-list layer; empty: no row is written).
using TDataListUpdateProc = std::function<void(const std::string& folder, const TDataInfomationRec& rec)>;
extern TDataListUpdateProc DataListUpdateProc;
