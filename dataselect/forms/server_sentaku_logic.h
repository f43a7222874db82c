#pragma once
// The shared-data dialog's rules that need no window: the grid columns and
// headers, the header sort, the filter of the shared list, a row filled from
// a folder's information, the function-key captions, the verification's
// difference lines and the copy's list name. TServerSentakuBox wires them to
// its controls; the tests drive them directly.
#include "dataselect/data_sentaku.h"
#include "dataselect/forms/data_sentaku_logic.h"
#include "db/data_info_rec.h"

#include <array>
#include <string>
#include <vector>

// Grid columns of the shared list.
namespace server_col {
constexpr int No = 0, Code = 1, Cloud = 2, Name = 3, Nendo = 4, Kikan = 5, Folder = 6, VerText = 7, Share = 8,
              ShareValue = 9, Version = 10, UpdateLock = 11, Gassan = 12, Entry = 13, Child = 14, Status = 15,
              CloudFlag = 16, ReadOnly = 17;
constexpr int Count = 18;
}  // namespace server_col

extern const std::array<const char*, server_col::Count> ServerHeaderTexts;
constexpr int kMaxServerAreas = 2000;
extern const char* const kFreeAreaName;   // "空き領域"
extern const char* const kNewAreaName;    // "新しい領域"

// The operator's automatic update of the shared list (1: rebuilt from the
// folders whenever shown): bit 12 of SystemDef.Reserve4, which the settings'
// save keeps as it is.
int DataListAutoUpdate();
void SetDataListAutoUpdate(int on);

// A name that holds no data set ("空き領域", "新しい領域").
bool IsAreaName(const std::string& name);

// A header click: true when the column sorts (1, 3 to 7); the same column
// again toggles the order, another sorts ascending.
bool ServerHeaderClickSort(int column, int& sortColumn, bool& descending);
// The header text, with "▲" or "▼" on the sort column.
std::string ServerHeaderText(int column, int sortColumn, bool descending);

// The shared list's filter (kind pair, name part, person, version, code prefix).
bool PassesServerFilter(const TDataListRec& row, const TDataKensakuRec& cond);
TDataSentakuRecDispArray FilterServerList(const TDataSentakuRecArray& list, const TDataKensakuRec& cond);
// The condition fields cleared (JYOKENUSE and the sort stay).
void ClearServerConditions(TDataKensakuRec& cond);

// A row filled from a folder's information; reset makes it a free area.
// Without reset REC, ROWNO, NETDRIVE and PASNAME are kept.
void ServerInfoToRow(const TDataInfomationRec& info, bool reset, int groupId, TDataListRec& row);

// The cells of one grid row (the share columns as a free area's).
using TServerCellArray = std::array<std::string, server_col::Count>;
void FillServerCells(const TDataListRec& rec, int entry, int child, TServerCellArray& cells);

// ---- function-key captions ----

struct TServerKeyInput {
    bool GridActive = false;          // the grid is the active control
    bool HasRow = false;              // the grid has a current row
    bool CopyMode = false;
    bool RowIsChild = false;          // GASSAN 10
    bool RowIsArea = false;           // a free or new area, or an empty list name
    bool RowInUse = false;            // column 9 is 1
    bool RowBroken = false;           // DATA_STATUS is not 0
    bool GridOrPanelDisabled = false;
    bool HasDrive = false;            // DriveLetter is not empty
    bool HasDriveFolder = false;      // DriveFolder is not empty
    bool ListEmpty = false;           // DataRecs is empty
};

enum class TServerGridHint { None, Normal, NoDrive, EmptyList, CopyMode };

struct TServerKeyResult {
    std::array<std::string, skCount> Captions;
    int F2Mode = 0;                   // 0 nothing, 1 copy, 2 paste
    bool F12Enabled = true;
    TServerGridHint Hint = TServerGridHint::None;
};

TServerKeyResult ServerKeyCaptions(const TServerKeyInput& in);
// The hint text of the grid for a hint kind ("" for None).
std::string ServerGridHint(TServerGridHint hint);

// ---- copy and paste ----

// The list name prepared for a copy: name + "～コピー", cut to 40 Shift-JIS bytes.
std::string CopyNameOf(const std::string& name);
// The lines of the differences between a paste's source and destination
// (company name, start, end, fewer journal entries), each group ended by a
// blank line; none when they match.
std::vector<std::string> VerifyDifferenceLines(const std::string& action, const TDataInfomationRec& source,
                                               const TDataInfomationRec& dest);
