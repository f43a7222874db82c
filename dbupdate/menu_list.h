#pragma once
// The menu records and the tables of the old menu positions. Menu rights were
// once granted by position (JOBCONTROL: level, page, number); OldMenuLookup
// names the program that stood at such a position, for the conversion into
// JOBCONTROL2 (program identifier and option).
//
// The menu-host tables (shortcut, menu lists, categories, main-menu button)
// are carried as data; nothing in this program reads them.
#include "db/common/accrecord.h"

#include <string>
#include <vector>

struct TMenuListRec {
    std::string ProcId;   // program identifier; empty for an empty slot
    int PageNo = 0;       // from 1
    int MenuNo = 0;       // 0 to 19
    int Reserved1 = 0;
    int EntryKind = 0;    // 1: settings, maintenance and transfer entries
    int MenuId = -1;      // number of the function; -1 for an empty slot
    std::string Caption;  // "\r" splits it into two lines
    std::string Reserved2;
    std::string Params;   // name=value lines separated by "\r"
    Byte Reserved3 = 0;
};

struct TMenuBunruiRec {
    int No = 0;
    int No2 = 0;          // -1 for some categories
    Byte Flag1 = 0, Flag2 = 0;
    std::string Name;
    std::string ShortName;
    std::string Key;      // one letter
};

struct TButtonListRec {
    std::string ProcId;
    std::string Caption;
    int MenuId = -1;
};

using TMenuListTable = std::vector<TMenuListRec>;
using TMenuBunruiTable = std::vector<TMenuBunruiRec>;

// The old positions: 200 rows (pages 1-10) for levels up to 1000, 240 rows
// (pages 1-12) of the medical-corporation menu for levels above 1000, and the
// two tables of 120 rows that nothing consults.
const TMenuListTable& OldMenuStandardTable();
const TMenuListTable& OldMenuMedicalTable();
const TMenuListTable& OldMenuUnusedTable(int index);   // 0 or 1

// The program identifier and "SyoriType" line of an old menu position; both
// empty when the position is empty or outside the tables. Levels up to 1000
// of editions 1 and 2 answer page 1 positions 15, 17, 18 and 19 on their own.
void OldMenuLookup(int levelNo, int pageNo, int menuNo, std::string& procId, std::string& option);

// The option of a row: the whole "SyoriType" line of its parameters, or "".
std::string OldMenuOption(const TMenuListRec& row);

// The menu host's data.
const TMenuListTable& ShortcutMenuTable();                 // 20 rows
const TMenuListTable& MenuListInfoTable(int index);        // 0-8: 80, 80, 120, 120, 260, 120, 80, 20, 220 rows
const TMenuBunruiTable& MenuBunruiInfoTable(int index);    // 0-7: 4, 6, 7, 14, 4, 6, 5, 12 rows
const std::vector<TButtonListRec>& MainMenuButtonTable();  // 1 row
