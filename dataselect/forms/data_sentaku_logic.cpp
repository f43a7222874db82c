/*
 * Holds the rules of the data list as functions that work on records and plain values: which
 * records pass the search conditions, what each cell and header says, which function keys are on,
 * and how typed characters find a row. The list calls FilterDataList after loading and keeps the
 * indices it returns. Cell texts are made lazily: TSentakuGridCells calls back to its source on
 * first access, and the fill ends in the free FillGridCells. GridCellView gives the same texts for
 * a few columns without filling the row.
 */
#include "dataselect/forms/data_sentaku_logic.h"

#include "dataselect/forms/data_sentaku_helpers.h"
#include "db/common/string_utils.h"
#include "db/common/utils.h"
#include "platform/sjis.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <optional>

namespace {

// Changes only the bytes a to z, so the length stays the same and the bytes of multi-byte
// characters are not touched.
std::string AsciiUpper(std::string s)
{
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    return s;
}


}  // namespace

// Maps a grid column to the sort key given to the control. Column 0, the unsorted -1 and any
// column that cannot be sorted share key 1.
Byte SortKeyOfColumn(int column)
{
    switch (column) {
    case 1: return 7;
    case 3: return 2;
    case 4: return 3;
    case 5: return 4;
    case 6: return 5;
    case 7: return 6;
    default: return 1;
    }
}

// A record must pass each condition that is set; an empty text or a zero leaves that condition
// out.
bool PassesFilter(const TDataListRec& row, const TDataKensakuRec& c)
{
    // -13 is a special value that accepts the two data types 1 and 3; 0 and other negative values
    // do not filter by type.
    if (c.DATATYPE == -13) {
        if (row.DATATYPE != 1 && row.DATATYPE != 3) return false;
    } else if (c.DATATYPE > 0) {
        if (c.CODETYPE != 0) {
            if (sentaku_ui::Fmt2("%d%d", c.DATATYPE, c.CODETYPE) != sentaku_ui::Fmt2("%d%d", row.DATATYPE, row.CODETYPE)) return false;
        } else if (c.DATATYPE != row.DATATYPE) {
            return false;
        }
    }
    if (!c.DATANAME.empty()) {
        // Both sides are widened and put in upper case, so half-width or lower-case input finds a
        // full-width name. The condition may stand anywhere in the name.
        const std::string cond = UpperCaseFullWidth(LCMapText(LCMAP_FULLWIDTH, c.DATANAME));
        const std::string name = UpperCaseFullWidth(LCMapText(LCMAP_FULLWIDTH, row.ENTTEXT));
        if (name.find(cond) == std::string::npos) return false;
    }
    if (c.TANTO != 0 && c.TANTO != row.TANTOU) return false;
    if (!c.DATAVER.empty()) {
        // "3.2" splits into major 3 and minor 2. Without a dot, substr takes the whole text as
        // major and minor is 0.
        const std::size_t dot = c.DATAVER.find('.');
        const int major = sentaku_ui::IntDef(c.DATAVER.substr(0, dot), 0);
        const int minor = dot == std::string::npos ? 0 : sentaku_ui::IntDef(c.DATAVER.substr(dot + 1), 0);
        if (c.DATAVERMODE == 1) {
            if (row.VER_MAJOR != major) return false;
        } else if (c.DATAVERMODE == 2) {
            // Mode 2 means this version or later: for "3.2" it passes 3.2, 3.5 and 4.0 and rejects
            // 3.1.
            if (row.VER_MAJOR < major || (row.VER_MAJOR == major && row.VER_MINOR1 < minor)) return false;
        } else if (sentaku_ui::Fmt2("%d.%d", row.VER_MAJOR, row.VER_MINOR1) != c.DATAVER) {
            return false;
        }
    }
    return DataCodeMatches(row.DATACODE, c.DATACODE);
}

bool DataCodeMatches(const std::string& rowCode, const std::string& condCode)
{
    const std::string code = TrimFullWidth(condCode);
    if (code.empty()) return true;
    // The length of the condition in Shift_JIS bytes decides how much of the row's code is
    // compared, so a short condition works as a prefix. Case is ignored for ASCII letters only.
    const int len = static_cast<int>(platform::SjisByteLength(code));
    return AsciiUpper(FitLeft(rowCode, len)) == AsciiUpper(code);
}

// Returns indices into list, in list order, not copies of the records. They lose their meaning as
// soon as list is reloaded or reordered, so the filter must then run again.
TDataSentakuRecDispArray FilterRows(const TDataSentakuRecArray& list, const TDataKensakuRec& cond,
                                    bool (*passes)(const TDataListRec&, const TDataKensakuRec&))
{
    TDataSentakuRecDispArray shown;
    for (std::size_t i = 0; i < list.size(); ++i)
        if (passes(list[i], cond)) shown.push_back(static_cast<int>(i));
    return shown;
}

TDataSentakuRecDispArray FilterDataList(const TDataSentakuRecArray& list, const TDataKensakuRec& cond)
{
    return FilterRows(list, cond, PassesFilter);
}

// A click on the column already sorted turns the direction round, and a click on another sortable
// column starts ascending. With column 3 ascending, clicking 3 gives descending and then clicking
// 5 gives 5 ascending. False leaves both references unchanged.
bool HeaderClickSort(int column, int& sortColumn, bool& descending)
{
    if (column == 0) {
        // -1, the unsorted start, has the same sort key as column 0, so the first click on that
        // header already reverses the order.
        if (sortColumn == -1 || sortColumn == 0) descending = !descending;
        else descending = false;
        sortColumn = 0;
        return true;
    }
    if (column == 1 || (column >= 3 && column <= 7)) {
        if (sortColumn == column) descending = !descending;
        else descending = false;
        sortColumn = column;
        return true;
    }
    return false;
}

// One text per column, in the order of the sentaku_col numbers. HeaderText builds a string from
// the entry, so a new column needs a text here, if only an empty one; a missing one would be a
// null pointer.
const std::array<const char*, sentaku_col::Count> SentakuHeaderTexts = {
    "No", "コード", "ｸﾗｳﾄﾞ", "データ名  ", "会計年度", "会計期間", "データフォルダ", "バージョン", "鍵", "共有",
    "鍵", "共有", "バージョン", "データ更新", "合算区分", "", "", "データステータス", "ｸﾗｳﾄﾞ", "参照専用ﾞ",
};

std::string HeaderText(int column, int sortColumn, bool descending, Byte)
{
    if (column < 0 || column >= sentaku_col::Count) return {};
    std::string t = SentakuHeaderTexts[static_cast<std::size_t>(column)];
    const bool sortable = column == 0 || column == 1 || (column >= 3 && column <= 7);
    if (sortable && column == sortColumn) t += descending ? "▼" : "▲";
    return t;
}

// Copies filled cells in full, so that two rows never share an array; an unfilled row stays
// unfilled and keeps its source for later.
TSentakuGridCells::TSentakuGridCells(const TSentakuGridCells& o)
    : source_(o.source_), entry_(o.entry_), child_(o.child_),
      cells_(o.cells_ ? std::make_unique<TSentakuCellArray>(*o.cells_) : nullptr)
{
}

TSentakuGridCells& TSentakuGridCells::operator=(const TSentakuGridCells& o)
{
    // Makes a copy and hands it to the move assignment, so this depends on the class having one;
    // without it the line would call itself.
    if (this != &o) *this = TSentakuGridCells(o);
    return *this;
}

// Builds the cells on first access and then keeps them, so later changes to the record do not show
// in a filled row. Without a source the cells are empty strings.
TSentakuCellArray& TSentakuGridCells::Filled() const
{
    if (!cells_) {
        cells_ = std::make_unique<TSentakuCellArray>();
        if (source_) source_->FillGridCells(entry_, child_, *cells_);
    }
    return *cells_;
}

// Shortens a path for display by putting "~" for the root, ignoring ASCII case: root "C:/Data"
// turns "c:/data/0001" into "~/0001". The root is replaced wherever it occurs, not only at the
// start.
std::string ReplaceRootWithTilde(const std::string& path, const std::string& root)
{
    // An empty root would match at every position without moving i forward, and the loop would
    // never end.
    if (root.empty()) return path;
    // Positions found in the upper-case copy are used on path itself, which works because
    // AsciiUpper keeps the length.
    const std::string up = AsciiUpper(path), r = AsciiUpper(root);
    std::string out;
    std::size_t i = 0;
    while (i < path.size()) {
        if (up.compare(i, r.size(), r) == 0) {
            out += "~";
            i += r.size();
        } else {
            out += path[i++];
        }
    }
    return out;
}

// One placeholder name counts only at the top level, the other for child rows as well.
bool IsEmptyAreaName(const std::string& name, bool topLevel)
{
    return (topLevel && name == "空き領域") || name == "新しい領域";
}

namespace {

bool IsNamed(const TDataListRec& rec)
{
    return !rec.ENTTEXT.empty() && rec.ENTTEXT != "空き領域" && rec.ENTTEXT != "新しい領域";
}

}  // namespace

// Gives the text of a cell without allocating. Numbers are written into buf and other texts point
// into rec, so the view lasts only as long as both stay unchanged.
std::string_view GridCellView(const TDataListRec& rec, int child, int column, TCellTextBuffer& buf)
{
    using namespace sentaku_col;
    char* const first = buf.data();
    char* const last = first + buf.size();
    switch (column) {
    case No: {
        // The number is left blank on child rows and on records of the kind gkBunsan.
        if (child != 0 || rec.GASSAN == gkBunsan) return {};
        const auto end = std::to_chars(first, last, rec.REC).ptr;
        return {first, static_cast<std::size_t>(end - first)};
    }
    case Code: return rec.DATACODE;
    case Nendo: {
        if (!IsNamed(rec)) return {};
        static constexpr std::string_view unit = " 期";
        // The end is held back by the unit's length so that it still fits behind the digits; NENDO
        // 12 gives "12 期".
        char* end = std::to_chars(first, last - unit.size(), rec.NENDO).ptr;
        end = std::copy(unit.begin(), unit.end(), end);
        return {first, static_cast<std::size_t>(end - first)};
    }
    case Kikan: return IsNamed(rec) ? std::string_view(rec.KikanText) : std::string_view("～");
    case VerText: return rec.VER_TEXT;
    default: return {};
    }
}

std::string GridCellText(const TDataListRec& rec, int child, int column)
{
    TCellTextBuffer buf;
    return std::string(GridCellView(rec, child, column, buf));
}

void FillGridRow(const TDataListRec& rec, int entry, int child, const std::string& dataRoot, TSentakuGridRow& row)
{
    row.RowHeader = std::to_string(rec.REC);
    // No source is needed, as the cells are filled at once with the root passed in.
    row.Cells = TSentakuGridCells(nullptr, entry, child);
    FillGridCells(rec, entry, child, dataRoot, row.Cells.Filled());
}

void FillGridCells(const TDataListRec& rec, int entry, int child, const std::string& dataRoot, TSentakuCellArray& c)
{
    using namespace sentaku_col;
    // These columns go through GridCellText, so an unfilled row read by CellView and a filled one
    // give the same text.
    for (const int column : {No, Code, Nendo, Kikan, VerText}) c[static_cast<std::size_t>(column)] = GridCellText(rec, child, column);
    c[CloudFlag] = std::to_string(rec.CLOUD);
    c[Cloud] = rec.CLOUD == 1 ? "1" : "0";
    c[Name] = rec.DispName;
    c[Folder] = ReplaceRootWithTilde(rec.PASNAME, dataRoot);
    c[Lock] = std::to_string(rec.DATALOCK);
    c[LockIcon] = rec.DATALOCK != 0 ? "1" : "0";
    char ver[48];
    std::snprintf(ver, sizeof ver, "%d.%d.%d", rec.VER_MAJOR, rec.VER_MINOR1, rec.VER_MINOR2);
    c[Version] = ver;
    c[UpdateLock] = std::to_string(rec.UPDATE_LOCK);
    c[Gassan] = std::to_string(rec.GASSAN);
    c[Entry] = std::to_string(entry);
    c[Child] = std::to_string(child);
    c[Status] = std::to_string(rec.DATA_STATUS);
    c[ReadOnly] = std::to_string(rec.READ_ONLY);
    // The shared mark: stored on the server (0, icon) or fetched (1, blank).
    const bool onServer = rec.NETDRIVE == 1 && rec.KYOYULOCK == 0;
    c[Shared] = onServer ? "0" : "1";
    c[SharedIcon] = onServer ? "2" : "0";
}

// ---- function-key captions ----

const std::array<const char*, skCount> BareKeyCaptions = {"ESC:", "F1:", "F2:", "F3:", "F4:", "F5:",
                                                          "F6:", "F7:", "F8:", "F12:"};

// A key is off when its caption is only its name and colon, the form ComputeKeyCaptions gives to
// keys that are switched off.
bool KeyIsOff(const std::string& caption)
{
    for (const char* bare : BareKeyCaptions)
        if (caption == bare) return true;
    return false;
}

// Works out the captions and buttons in stages where a later one overrides an earlier one: all
// keys on, then the selected row, then a disabled grid, then the kind of run. The order matters
// because set() turns a key back on.
TKeyCaptionResult ComputeKeyCaptions(const TKeyCaptionInput& in)
{
    const bool serverMode = in.ConnectMode == 1 || in.ConnectMode == 2;
    // The caption of each key while it is on, and whether it is on.
    std::array<std::string, skCount> text = {
        "ESC:ｷｬﾝｾﾙ", "F1:ヘルプ", "F2:コピー", "F3:新規作成", serverMode ? "F4:領域追加" : "F4:割当解除",
        "F5:ﾃﾞｰﾀ削除", "F6:保存", "F7:復元", "F8:印刷", "F12:選択",
    };
    std::array<bool, skCount> on{};
    on.fill(true);
    auto off = [&](std::initializer_list<TSentakuKey> keys) {
        for (TSentakuKey k : keys) on[k] = false;
    };
    auto set = [&](TSentakuKey k, const char* caption) {
        text[k] = caption;
        on[k] = true;
    };
    // Placed before the row rules, which can bring F3 back with another caption; for type 4 it is
    // switched off again at the end.
    if (in.SyoriType == 2 || in.SyoriType == 4) off({skF3});

    TKeyCaptionResult r;
    // No value means that no rule has decided yet; such a button ends up disabled.
    std::optional<bool> down, up, cloud;
    if (in.GridActive && in.HasRow) {
        r.KeyMode = in.CopyPending ? 2 : 1;
        if (in.CopyPending) {
            set(skF2, "F2:貼り付け");
            r.PasteHint = true;
        } else {
            set(skF2, "F2:コピー");
        }
        const TDataListRec& row = in.Row;
        const bool named = !row.ENTTEXT.empty();
        if (in.CloudOffered && row.CLOUD == 1) off({skF3});
        if (serverMode) {
            if (named) {
                off({skF3});
                if (in.ConnectMode == 1) set(skF3, "F3:持ち出し");
            } else {
                if (!in.CopyPending) off({skF2});
                off({skF5, skF6});
            }
        } else if (row.NETDRIVE != 0 && row.KYOYULOCK == 0) {
            off({skF2, skF3, skF5, skF7});
            if (in.RowIsChild) off({skF4});
            if (in.AutoBoxShown && in.KyoyuDataAuto == 0) off({skF12});
        } else if (row.NETDRIVE != 0) {
            // Switches three keys off first; the tests that follow bring back those that suit an
            // empty area or a combined entry.
            off({skF3, skF4, skF5});
            if (IsEmptyAreaName(row.ENTTEXT, !in.RowIsChild)) {
                set(skF3, "F3:新規作成");
                set(skF4, "F4:割当解除");
            }
            if (!in.RowIsChild && row.GASSAN == gkGassan) set(skF3, "F3:分散追加");
            if (in.RowIsChild && in.EntryGassan == gkGassan) set(skF5, "F5:ﾃﾞｰﾀ削除");
        } else {
            off({skF4});
            if (named) {
                off({skF3});
                if (!in.RowIsChild && row.GASSAN == gkGassan) set(skF3, "F3:分散追加");
                if (in.RowIsChild && in.EntryGassan == gkHonshi) off({skF5});
            } else {
                if (!in.CopyPending) off({skF2});
                off({skF5, skF6});
            }
        }
        if (r.KeyMode == 1) {
            if (!in.AutoBoxChecked) {
                // Passing true makes both placeholder names count as empty, even on a child row.
                const bool holds = named && !IsEmptyAreaName(row.ENTTEXT, true);
                if (row.NETDRIVE == 0) {
                    down = !named;
                    up = false;
                } else if (holds) {
                    // Exactly one direction is offered for KYOYULOCK 0 or 1: 0 allows down and 1
                    // allows up.
                    down = row.KYOYULOCK == 0;
                    up = row.KYOYULOCK == 1;
                } else {
                    down = up = false;
                }
            }
            cloud = true;
            // A non-zero status takes away most keys but leaves F5 and F7 as the row rules set
            // them.
            if (row.DATA_STATUS != 0) {
                off({skF2, skF3, skF4, skF6, skF12});
                up = false;
                cloud = false;
            }
            if (row.VER_MAJOR == 0) cloud = false;
        }
    }
    if (r.KeyMode != 1) {
        down = up = false;
        if (r.KeyMode == 0) cloud = false;
    }
    if (in.GridOrPanelDisabled) {
        // Mode 0 also makes the next test switch off F2 to F7, so only ESC and F1 are left from
        // the keys above.
        r.KeyMode = 0;
        off({skF8, skF12});
    }
    if (r.KeyMode == 0) off({skF2, skF3, skF4, skF5, skF6, skF7});
    // These limits come last, so no row rule can turn a key back on that the kind of run forbids.
    if (in.SyoriType == 3 || in.SyoriType == 5) {
        off({skF1, skF2, skF3, skF4, skF5, skF6, skF7, skF8});
        if (in.SyoriType == 3) r.SearchEnabled = false;
    } else if (in.SyoriType == 4) {
        off({skF1, skF2, skF3, skF6, skF7, skF8});
    }
    for (int k = 0; k < skCount; ++k) {
        const bool shown = on[static_cast<std::size_t>(k)] && in.Available[static_cast<std::size_t>(k)];
        r.Captions[static_cast<std::size_t>(k)] = shown ? text[static_cast<std::size_t>(k)] : BareKeyCaptions[static_cast<std::size_t>(k)];
    }
    r.KyoyuDownEnabled = down.value_or(false);
    r.KyoyuUpEnabled = up.value_or(false);
    r.CloudEnabled = cloud.value_or(false);
    return r;
}

// ---- incremental search ----

char IncSearchChar(int vk)
{
    if ((vk >= '0' && vk <= '9') || (vk >= 'A' && vk <= 'Z')) return static_cast<char>(vk);
    // Number pad digits: 98 gives '2'.
    if (vk >= 96 && vk <= 105) return static_cast<char>('0' + vk - 96);
    // Number pad operators: 106 gives '*' and 111 gives '/'.
    if (vk >= 106 && vk <= 111) return static_cast<char>(vk - 64);
    // 186 gives ':', 192 gives '@' and 219 gives '['.
    if (vk == 186 || vk == 187 || (vk >= 192 && vk <= 224)) return static_cast<char>(vk - 128);
    // 188 gives ',' and 191 gives '/'.
    if (vk >= 188 && vk <= 191) return static_cast<char>(vk - 144);
    if (vk == 225 || vk == 226) return static_cast<char>(vk - 134);
    return 0;
}

// Adds 500 up to a ceiling of 1000: 200 becomes 700, and anything from 500 up becomes 1000.
int IncSearchNextInterval(int interval) { return std::min(interval + 500, 1000); }

// Finds the next code beginning with text, ignoring ASCII case. The search starts below the
// current row and wraps round to end on it: with five rows and current 3 the order is 4, 0, 1, 2,
// 3. A current of -1 searches from the top, and no match gives -1.
int IncSearchFind(const std::vector<std::string>& codes, int current, const std::string& text)
{
    const std::string want = AsciiUpper(text);
    auto matches = [&](int i) {
        const std::string code = AsciiUpper(codes[static_cast<std::size_t>(i)]);
        return code.compare(0, want.size(), want) == 0;
    };
    const int n = static_cast<int>(codes.size());
    for (int i = current + 1; i < n; ++i)
        if (matches(i)) return i;
    for (int i = 0; i <= current && i < n; ++i)
        if (matches(i)) return i;
    return -1;
}
