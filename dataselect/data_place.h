#pragma once
// Data places: the named data-management folders of the server modes, each
// with its own block of data-list rows in DATALIST_EX. Table DATAPLACEMAN of
// the control database always holds 100 slots (REC 0 to 99); a slot without a
// name is free. The rules here need no window; TDataPlaceBox shows them.
#include <functional>
#include <string>
#include <vector>

struct TDataPlaceRec {
    int REC = 0;
    int State = 0;        // 0 unchanged, 1 new, 2 changed, 9 deleted
    int ORDERKBN = 0;     // display order, 1 to 100
    std::string PATH;
    std::string NAME;     // empty: the slot is free
    std::string Reserved;
};
using TDataPlaceList = std::vector<TDataPlaceRec>;

namespace dataplace {

constexpr int kPlaceCount = 100;
constexpr int kStateNew = 1, kStateChanged = 2, kStateDeleted = 9;

// The 100 rows an empty table is filled with: REC 0 is the system folder,
// named after it (or "標準の場所" when that is longer than 40 Shift-JIS bytes);
// REC i has the folder sysDir followed directly by i as two digits.
TDataPlaceList InitialPlaces(const std::string& sysDir);

// A place name as entered, without half- and full-width blanks at the ends.
std::string TrimPlaceName(const std::string& name);

// The function keys on a row of the list.
struct TPlaceKeys {
    std::string F2 = "F2:", F3 = "F3:", F5 = "F5:";
    bool Up = false, Down = false;
};
TPlaceKeys PlaceKeys(const TDataPlaceList& places, int index);

// Swaps the place at index with its neighbour above (up) or below and
// renumbers the order; each place whose order changed gets State 2. Returns
// the place's new index; nothing changes on the first row (up), the last
// (down) or a list of one.
int MovePlace(TDataPlaceList& places, int index, bool up);

// The index of the place with rec, -1 when none.
int IndexOfPlace(const TDataPlaceList& places, int rec);

// ---- the control database (DM's default transaction) ----

// Fills places from DATAPLACEMAN in display order (only named places with
// namedOnly), after filling an empty table with InitialPlaces(SystemDef.SysDir).
// False, with places empty, on any failure; nothing is shown.
bool LoadPlaces(TDataPlaceList& places, bool namedOnly);

// Writes each place with State > 0 (order and name); a new place gets its
// data-list rows (SP_DATALIST_INSERT up to maxCount), a deleted one loses its
// DATALIST_EX rows. Every State is 0 afterwards. A failure rolls back and is
// thrown on.
void SaveChanges(TDataPlaceList& places, int maxCount);

// Whether one of the place's data-list folders exists (folderExists decides);
// also true when the list cannot be read.
bool HasDataSets(int rec, const std::function<bool(const std::string&)>& folderExists);

}  // namespace dataplace
