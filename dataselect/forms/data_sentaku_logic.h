#pragma once
// The data-selection dialog's rules that need no window: the search
// conditions record, the filter of the data list, the sort keys, the grid
// rows as plain data, the function-key captions, the header sort and the
// incremental search. TDataSentakuBox wires them to its controls; the tests
// drive them directly.
#include "dataselect/data_sentaku.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// One set of search conditions of a list (table KENSAKUJYOKEN).
struct TDataKensakuRec {
    int OPCODE = 0;
    int LISTTYPE = 0;        // 0 the data list, 1 the shared-server list
    int JYOKENUSE = 0;       // 1: the conditions apply every time the list opens
    int DATATYPE = 0;
    int CODETYPE = 0;
    std::string DATACODE;
    std::string DATANAME;
    int TANTO = 0;
    std::string DATAVER;
    std::string DATAVER2;    // kept for the filter; the search dialog clears it
    int DATAVERMODE = 0;     // 0 equal major and minor, 1 equal major, 2 at least
    std::string SEIHINNAME;
    int SORTCOL = 0;         // grid column of the sort (the list's numbering)
    int SORTTYPE = 0;        // 1 descending
    std::string YOBI1, YOBI2;
};

// Grid columns of the data list.
namespace sentaku_col {
constexpr int No = 0, Code = 1, Cloud = 2, Name = 3, Nendo = 4, Kikan = 5, Folder = 6, VerText = 7, LockIcon = 8,
              SharedIcon = 9, Lock = 10, Shared = 11, Version = 12, UpdateLock = 13, Gassan = 14, Entry = 15,
              Child = 16, Status = 17, CloudFlag = 18, ReadOnly = 19;
constexpr int Count = 20;
}  // namespace sentaku_col

// The row index that stands for "no row" in the grid.
constexpr int kNoGridRow = 32700;

// The back end's sort key of a grid column (column 1 -> 7, 3 -> 2, 4 -> 3,
// 5 -> 4, 6 -> 5, 7 -> 6, any other -> 1).
Byte SortKeyOfColumn(int column);

// The entries of the data list that pass every condition, in list order.
TDataSentakuRecDispArray FilterDataList(const TDataSentakuRecArray& list, const TDataKensakuRec& cond);
bool PassesFilter(const TDataListRec& row, const TDataKensakuRec& cond);
// The indexes of the entries that pass, in list order.
TDataSentakuRecDispArray FilterRows(const TDataSentakuRecArray& list, const TDataKensakuRec& cond,
                                    bool (*passes)(const TDataListRec&, const TDataKensakuRec&));
// The data-code condition: the code's first characters (as many Shift-JIS
// bytes as the condition has, ASCII case ignored); an empty condition passes.
bool DataCodeMatches(const std::string& rowCode, const std::string& condCode);

// A header click: true when the column sorts (0, 1, 3 to 7); the sort column
// and order are changed as the list does it.
bool HeaderClickSort(int column, int& sortColumn, bool& descending);

// The header texts of the sort columns, with "▲" or "▼" on the sort column.
std::string HeaderText(int column, int sortColumn, bool descending, Byte connectMode);
// The plain header texts of all columns.
extern const std::array<const char*, sentaku_col::Count> SentakuHeaderTexts;

using TSentakuCellArray = std::array<std::string, sentaku_col::Count>;

// Fills the cells of the grid rows it drew unfilled (the dialog).
class ISentakuGridSource {
public:
    virtual void FillGridCells(int entry, int child, TSentakuCellArray& cells) const = 0;

protected:
    ~ISentakuGridSource() = default;
};

// The cells of one grid row. A row drawn with a source is filled the first
// time one of its cells is asked for: a long list then builds only the rows
// that are shown or looked at, not twenty strings for each of its rows.
class TSentakuGridCells {
public:
    TSentakuGridCells() = default;
    TSentakuGridCells(const ISentakuGridSource* source, int entry, int child) : source_(source), entry_(entry), child_(child) {}
    TSentakuGridCells(const TSentakuGridCells& o);
    TSentakuGridCells& operator=(const TSentakuGridCells& o);
    TSentakuGridCells(TSentakuGridCells&&) noexcept = default;
    TSentakuGridCells& operator=(TSentakuGridCells&&) noexcept = default;
    ~TSentakuGridCells() = default;

    std::string& operator[](std::size_t column) const { return Filled()[column]; }
    TSentakuCellArray& Filled() const;
    bool IsFilled() const { return cells_ != nullptr; }
    int Entry() const { return entry_; }
    int Child() const { return child_; }

private:
    const ISentakuGridSource* source_ = nullptr;
    int entry_ = 0, child_ = 0;
    mutable std::unique_ptr<TSentakuCellArray> cells_;
};

// One grid row as the grid shows it.
struct TSentakuGridRow {
    TSentakuGridCells Cells;
    std::string RowHeader;
    bool NeedsUpdate = false;   // grey text
    bool IsChild() const { return Cells.Child() != 0; }
    bool Broken() const { return Cells[sentaku_col::Status] == "1"; }
    int Entry() const { return Cells.Entry(); }
    int ChildIndex() const { return Cells.Child(); }
};

// The cells of a data-list row; dataRoot is replaced by "~" in the folder
// column (case ignored).
void FillGridRow(const TDataListRec& rec, int entry, int child, const std::string& dataRoot, TSentakuGridRow& row);
void FillGridCells(const TDataListRec& rec, int entry, int child, const std::string& dataRoot, TSentakuCellArray& cells);
// The text of one of the columns No, Code, Nendo, Kikan and VerText, as FillGridCells writes it.
std::string GridCellText(const TDataListRec& rec, int child, int column);
// Room for the texts GridCellView makes itself (No and Nendo).
using TCellTextBuffer = std::array<char, 32>;
// GridCellText without a copy: a view of the record's own text, or of buf
// (valid until buf is used again).
std::string_view GridCellView(const TDataListRec& rec, int child, int column, TCellTextBuffer& buf);
// Every occurrence of root in path replaced by "~", case ignored (ASCII).
std::string ReplaceRootWithTilde(const std::string& path, const std::string& root);
// Whether a row's name marks an empty area.
bool IsEmptyAreaName(const std::string& name, bool topLevel);

// ---- function-key captions ----

// Keys in caption order: ESC, F1 .. F8, F12.
enum TSentakuKey { skEsc = 0, skF1, skF2, skF3, skF4, skF5, skF6, skF7, skF8, skF12, skCount };
extern const std::array<const char*, skCount> BareKeyCaptions;

struct TKeyCaptionInput {
    int SyoriType = 0;
    Byte ConnectMode = 0;
    bool CloudOffered = false;
    bool GridActive = false;          // the grid is the active control
    bool HasRow = false;              // the grid has a current row
    bool CopyPending = false;
    TDataListRec Row;                 // the current row's record
    bool RowIsChild = false;
    int EntryGassan = 0;              // GASSAN of the row's entry (for a child row)
    bool AutoBoxShown = false;        // cboxKyoyuDataAuto shown
    bool AutoBoxChecked = false;
    int KyoyuDataAuto = 0;            // SystemDef.KyoyuDataAuto
    bool GridOrPanelDisabled = false;
    // Keys whose functions this program carries; the others keep their bare caption.
    std::array<bool, skCount> Available{true, true, true, true, true, true, true, true, true, true};
};

struct TKeyCaptionResult {
    std::array<std::string, skCount> Captions;
    int KeyMode = 0;                  // 0 no usable row, 1 a row, 2 choosing a paste target
    bool KyoyuDownEnabled = false, KyoyuUpEnabled = false, CloudEnabled = false;
    bool SearchEnabled = true;        // both search buttons allowed (off for type 3)
    bool PasteHint = false;           // the grid's hint is the paste hint
};

TKeyCaptionResult ComputeKeyCaptions(const TKeyCaptionInput& in);
// A key is off when its caption is only its key name.
bool KeyIsOff(const std::string& caption);

// ---- incremental search ----

// The character a Windows virtual key stands for in the incremental search,
// 0 for a key it does not take.
char IncSearchChar(int virtualKey);
// The timer's next interval: raised by 500 ms, to at most 1000 ms.
int IncSearchNextInterval(int interval);
// The row the search lands on: the rows after current, then the rows from the
// first to current, the first whose code begins with text (case ignored); -1 when none.
int IncSearchFind(const std::vector<std::string>& codes, int current, const std::string& text);
// The most characters the search text shows.
constexpr std::size_t kIncSearchShown = 8;
