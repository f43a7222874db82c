#pragma once
// The data details dialog's rules without a window: what its controls show
// and allow for a data-list row and the information read from its folder,
// and the function-key captions. TDataSyosaiInfoBox applies the result.
#include "dataselect/data_sentaku.h"
#include "db/data_info_rec.h"

#include <array>
#include <string>

struct TSyosaiInput {
    int ServerMode = 0;           // 0 from the data list, 1 from the shared-server list
    Byte ConnectMode = 0;
    TDataListRec Row;             // REC, SHOUGOU, NETDRIVE, KYOYULOCK, DATALOCK are read
    std::string DataPath;
    std::string ListName;
    int UpdateLock = 0, ReadOnlyFlag = 0;
    bool CanEdit = true;          // the caller allows the name and the locks
    TDataInfomationRec Info;      // cleared when the folder holds no database
    bool NoSisetuLimit = false;   // the operator is not restricted to facilities
    int SisetuLimitMark = 0;      // SystemDef.NoSisetuLimit
    int OpCode = 0, GroupId = 0;
    std::string DataRootFolder, AppTitle;
};

struct TSyosaiView {
    bool CanEdit = false;
    bool StatusClearAllowed = false;
    bool RebuildAllowed = false;
    std::string StatusText;
    std::string DataPathText;     // the data root shown as "[<title>のデータ]"
    std::string DataPathHint;
    bool StatusClearVisible = false;
    bool UpdateLockChecked = false, ReadOnlyChecked = false;
    bool UpdateLockEnabled = false, ReadOnlyEnabled = false;
    bool SeigenVisible = false;
    bool ListNameEditable = false;
    std::string ListNameHint;
    bool OkVisible = false;
    // Basic information ("設定なし" when not given).
    std::string Code, DataKbn, Name, Kana, ListName, Nendo, Kikan, Tanto, Bumon, Siten, Siwake;
};

TSyosaiView SyosaiViewOf(const TSyosaiInput& in);

// The states a recovery may not clear: {1} stand-alone, {1, 2} in the server modes.
bool IsProtectedState(int status, Byte connectMode);
// The data kind's text, "" for a pair without one.
std::string DataKindText(int dataType, int codeType);
// Every occurrence of root in path (as spelt) replaced by "[<title>のデータ]".
std::string ShowDataRoot(const std::string& path, const std::string& root, const std::string& title);

// F1 to F7: bare captions; F7 "F7:再構築" when a rebuild is allowed and no
// input-method composition is in progress.
std::array<std::string, 7> SyosaiKeyCaptions(bool rebuildAllowed, bool composing);
