/*
 * Loads the data entries into data_ through the control ctl_, filters them into disp_, a list of
 * indices into data_, and turns those into grid rows that hold only an entry and child number. The
 * model draws from these rows, and their cells are worked out from data_ when first needed. A
 * changed sort or search condition goes through LoadList and then DrawList(-1), in that order,
 * because the rows index into data_. LoadList therefore fills the cells of the rows still on show
 * before it replaces the data under them.
 */
#include "dataselect/forms/data_sentaku_box.h"
#include "dataselect/forms/data_sentaku_box_detail.h"

#include "dataselect/forms/data_list_kensaku_box.h"
#include "db/common/appinfo.h"
#include "dbupdate/db_update_box.h"
#include "platform/folders.h"
#include "ui/key_controls.h"
#include "ui/message_box2.h"
#include "ui/qt_convert.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QPainter>
#include <QStyle>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <cstdio>
#include <string_view>

// The data-selection dialog's list: its model and drawing, its rows, the
// sort by a column, the incremental search and the search conditions.

namespace {

constexpr int kGrey = 0x808080;

// Gives the last part of a path split at either separator: "x/y/" loses its trailing delimiter and
// gives "y", and a path without a separator comes back whole.
std::string LastFolderName(const std::string& path)
{
    const std::string p = platform::ExcludeTrailingPathDelimiter(path);
    const std::size_t cut = p.find_last_of("/\\");
    return cut == std::string::npos ? p : p.substr(cut + 1);
}

QColor Colour(int c) { return ToQColor(c); }

// The grid pictures: 0 blank, 1 lock, 2 shared mark.
QPixmap Picture(int kind)
{
    QPixmap p(16, 16);
    p.fill(Qt::transparent);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    switch (kind) {
    case 1:   // lock
        g.setPen(QPen(QColor(90, 70, 0), 1.5));
        // Qt counts arc angles in sixteenths of a degree, so 180 * 16 is the half circle of the
        // lock's shackle.
        g.drawArc(4, 1, 8, 9, 0, 180 * 16);
        g.setBrush(QColor(230, 180, 30));
        g.drawRect(3, 7, 10, 8);
        break;
    case 2:   // shared mark
        g.setPen(QPen(QColor(0, 70, 160), 1.5));
        g.setBrush(QColor(120, 180, 255));
        g.drawEllipse(2, 2, 12, 12);
        break;
    default:
        break;
    }
    return p;
}

}  // namespace

// ---- text widths ----

TGridTextWidths::TGridTextWidths(const QFont& font) : metrics_(font), exact_(font) { advance_.fill(-1); }

// Advances are measured once per character and kept; the constructor's -1 marks one not yet
// measured, which a real zero width could not do.
double TGridTextWidths::Advance(unsigned char c)
{
    double& a = advance_[c];
    if (a < 0) a = exact_.horizontalAdvance(QString(QChar(c)));
    return a;
}

// Tells whether two characters side by side are as wide as the sum of their own advances, that is,
// whether the font does not kern or join them. The answer is kept as 1 for yes and 2 for no, with
// 0 meaning not yet measured.
bool TGridTextWidths::PairAdds(unsigned char a, unsigned char b)
{
    // Width passes only codes 0x20 to 0x7E, so both are below 128 and a * 128 + b gives each pair
    // its own slot.
    std::uint8_t& known = pairs_[a * 128u + b];
    if (known == 0) {
        const QChar pair[2] = {QChar(a), QChar(b)};
        // Advances are whole 64ths of a pixel: the sums are exact.
        known = exact_.horizontalAdvance(QString(pair, 2)) == Advance(a) + Advance(b) ? 1 : 2;
    }
    return known == 1;
}

// Adds up cached advances for plain ASCII text, which avoids shaping every cell. The sum is used
// only while each neighbouring pair simply adds; the first other character or pair hands the whole
// text to Shaped.
int TGridTextWidths::Width(std::string_view text)
{
    if (text.empty()) return 0;
    double sum = 0;
    unsigned char previous = 0;
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x20 || c > 0x7E) return Shaped(text);
        if (previous != 0 && !PairAdds(previous, c)) return Shaped(text);
        sum += Advance(c);
        previous = c;
    }
    // Rounding happens once, on the total, so the fractions of single characters do not build up
    // into a wrong width.
    return qRound(sum);
}

// Measures the text as a whole with the font metrics and keeps the result per text, so a text
// repeated over many rows is shaped once.
int TGridTextWidths::Shaped(std::string_view text)
{
    if (text.empty()) return 0;
    if (const auto it = shaped_.find(text); it != shaped_.end()) return it->second;
    const int w = metrics_.horizontalAdvance(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
    shaped_.emplace(std::string(text), w);
    return w;
}

// ---- grid model ----

int TSentakuGridModel::RowBackColor(int row) const
{
    const TSentakuGridRow& r = Rows[static_cast<std::size_t>(row)];
    // Red for a broken row comes before the alternating colours; otherwise even rows, counted from
    // 0, take BackColor and odd ones OddRowColor.
    if (r.Broken()) return clRed;
    return row % 2 == 0 ? BackColor : OddRowColor;
}

int TSentakuGridModel::RowTextColor(int row) const
{
    const TSentakuGridRow& r = Rows[static_cast<std::size_t>(row)];
    // Grey for a pending update wins even on the current row. A broken current row skips the
    // highlight and keeps ForeColor on its red background.
    if (r.NeedsUpdate) return kGrey;
    if (row == CurrentRow && !r.Broken()) return HighlightColor;
    return ForeColor;
}

QVariant TSentakuGridModel::FocusedRowFont()
{
    // A copy of the main form's font without its style; the grid's own font without one.
    const QWidget* main = ApplicationMainForm();
    // An invalid QVariant for the font role makes the view fall back to its own font.
    if (!main) return {};
    QFont f = main->font();
    f.setBold(false);
    f.setItalic(false);
    f.setUnderline(false);
    f.setStrikeOut(false);
    return f;
}

QVariant TSentakuGridModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= static_cast<int>(Rows.size())) return {};
    const TSentakuGridRow& r = Rows[static_cast<std::size_t>(index.row())];
    const int col = index.column();
    // These three columns hold codes such as "1" or "2" in their cells; the codes choose a picture
    // below and are not shown as text.
    const bool picture = col == sentaku_col::Cloud || col == sentaku_col::LockIcon || col == sentaku_col::SharedIcon;
    switch (role) {
    case Qt::DisplayRole:
        return picture ? QVariant() : QVariant(Q(r.Cells[static_cast<std::size_t>(col)]));
    case Qt::DecorationRole:
        if (col == sentaku_col::Cloud) return CloudIcon(r.Cells[sentaku_col::Cloud] == "1");
        if (col == sentaku_col::LockIcon) return r.Cells[sentaku_col::LockIcon] == "1" ? QVariant(Picture(1)) : QVariant();
        // The mark is drawn for "2", the value FillGridCells writes for a record that is on the
        // server; its "0" leaves the cell blank.
        if (col == sentaku_col::SharedIcon) return r.Cells[sentaku_col::SharedIcon] == "2" ? QVariant(Picture(2)) : QVariant();
        return {};
    case Qt::BackgroundRole:
        return Colour(RowBackColor(index.row()));
    case Qt::ForegroundRole:
        return Colour(RowTextColor(index.row()));
    case Qt::FontRole:
        return index.row() == CurrentRow ? FocusedRowFont() : QVariant();
    case Qt::TextAlignmentRole:
        if (col == sentaku_col::No || col == sentaku_col::Lock || col == sentaku_col::CloudFlag) return int(Qt::AlignRight | Qt::AlignVCenter);
        if (col == sentaku_col::Code || col == sentaku_col::Name || col == sentaku_col::Folder) return int(Qt::AlignLeft | Qt::AlignVCenter);
        return int(Qt::AlignCenter);
    default:
        return {};
    }
}

QVariant TSentakuGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal) return ColumnHeader(section, role);
    if (orientation == Qt::Vertical && role == Qt::DisplayRole && section < static_cast<int>(Rows.size()))
        return Q(Rows[static_cast<std::size_t>(section)].RowHeader);
    return {};
}

// ---- the list ----

void TDataSentakuBox::InitDisplay()
{
    SetHints();
    if (ConnectMode == 1 || ConnectMode == 2) FillPlaceCombo();
    kensaku_->ListType = 0;
    kensaku_->SelectRecord(cond_);
    listShown_ = true;
    if (cond_.JYOKENUSE == 0) {
        cond_.DATATYPE = cond_.CODETYPE = cond_.TANTO = 0;
        cond_.DATACODE.clear();
        cond_.DATANAME.clear();
        cond_.DATAVER.clear();
        cond_.SEIHINNAME.clear();
    }
    // Conditions handed in by the caller replace the stored ones, but the stored sort is copied
    // into them first so that the operator's last sort order survives.
    if (jyokenSet_) {
        paramCond_.SORTCOL = cond_.SORTCOL;
        paramCond_.SORTTYPE = cond_.SORTTYPE;
        cond_ = paramCond_;
    }
    btnSearchCancel->setEnabled(cond_.JYOKENUSE == 1 && syoriType_ != 3);
    // A stored 0 becomes -1: the list is still sorted by the default key, but no header equals -1,
    // so none carries a sort mark until a header is clicked.
    sortCol_ = cond_.SORTCOL == 0 ? -1 : cond_.SORTCOL;
    sortDesc_ = cond_.SORTTYPE != 0;
    if (LoadList() == 0) return;
    DrawList(-1);
    // Signals are blocked so that setting the box from SystemDef does not run whatever is
    // connected to a change of it.
    cboxKyoyuDataAuto->blockSignals(true);
    cboxKyoyuDataAuto->setChecked(SystemDef.KyoyuDataAuto == 1);
    cboxKyoyuDataAuto->blockSignals(false);
    previousPath_ = SystemDef.DataDir;
    escFlag_ = false;
}

// Reads the entries again in the current sort order and filters them. The result counts the
// entries before the filter, so a non-zero return can still leave disp_ empty.
int TDataSentakuBox::LoadList()
{
    // Unfilled rows look up their record by index in data_, so they are filled while the old data
    // is still there. Without this, a repaint before the next DrawList could show another record's
    // texts.
    FillAllRows();
    ctl_->ConnectMode = ConnectMode;
    ctl_->SetDataPlace(placeRec_);
    ctl_->Execute(0, SortKeyOfColumn(sortCol_), sortDesc_, "");
    // The lists are handed over, not copied (the control reads them afresh each time).
    data_ = std::move(ctl_->Rows);
    children_ = std::move(ctl_->Children);
    // A moved-from container has no promised contents, so both are emptied explicitly.
    ctl_->Rows.clear();
    ctl_->Children.clear();
    FilterList();
    return static_cast<int>(data_.size());
}

void TDataSentakuBox::FilterList() { disp_ = FilterDataList(data_, cond_); }

// Entries of another kind get no row although they may stand in disp_, so a position in disp_ is
// not a grid row number.
bool TDataSentakuBox::EntryIsListed(int entryIndex) const
{
    const TDataSentakuRec& entry = data_[static_cast<std::size_t>(entryIndex)];
    return entry.GASSAN == gkNormal || entry.GASSAN == gkGassan || entry.GASSAN == gkHonshi;
}

// Appends the row of one entry followed directly by the rows of its children. DrawList and
// ParentRow depend on that order to find where an entry begins and ends.
void TDataSentakuBox::DrawEntry(int entryIndex, std::vector<TSentakuGridRow>& rows) const
{
    if (!EntryIsListed(entryIndex)) return;
    TDataSentakuRec& entry = const_cast<TDataSentakuRec&>(data_[static_cast<std::size_t>(entryIndex)]);
    // A row holds its entry and child number; its twenty cells are made when
    // the grid shows it (or a loop reads them), so a long list draws quickly.
    auto add = [&](const TDataListRec& rec, int child) {
        TSentakuGridRow& row = rows.emplace_back();
        row.Cells = TSentakuGridCells(this, entryIndex, child);
        row.RowHeader = std::to_string(rec.REC);
    };
    // Child number 0 stands for the entry itself and children count from 1, so child 2 is
    // Children[1].
    add(entry, 0);
    ctl_->NumberChildNames(entry);
    for (std::size_t i = 0; i < entry.Children.size(); ++i) add(entry.Children[i], static_cast<int>(i) + 1);
}

// The call back from a row's cells when they are first read. Numbers that no longer fit data_
// leave the cells empty instead of reading past the end.
void TDataSentakuBox::FillGridCells(int entry, int child, TSentakuCellArray& cells) const
{
    if (entry < 0 || entry >= static_cast<int>(data_.size())) return;
    const TDataSentakuRec& e = data_[static_cast<std::size_t>(entry)];
    if (child < 0 || child > static_cast<int>(e.Children.size())) return;
    const TDataListRec& rec = child == 0 ? e : e.Children[static_cast<std::size_t>(child - 1)];
    ::FillGridCells(rec, entry, child, drawRoot_, cells);
}

// Forces the cells of every row into being. Call it before changing data_ or drawRoot_, since both
// feed cells that are not filled yet.
void TDataSentakuBox::FillAllRows() const
{
    for (const TSentakuGridRow& r : GridModel->Rows) r.Cells.Filled();
}

std::string TDataSentakuBox::CellText(int row, int column) const
{
    TCellTextBuffer buf;
    return std::string(CellView(row, column, buf));
}

// Reads a cell without filling the row. The view may point into buf, the row or the record, so use
// it before buf is used again or any of them changes.
std::string_view TDataSentakuBox::CellView(int row, int column, TCellTextBuffer& buf) const
{
    const TSentakuGridRow& r = GridModel->Rows[static_cast<std::size_t>(row)];
    // A filled cell comes first because it may have been changed since it was drawn, as the lock
    // toggle and NeedsDataUpdate do.
    if (r.Cells.IsFilled()) return r.Cells[static_cast<std::size_t>(column)];
    // For an unfilled row only No, Code, Nendo, Kikan and VerText give a text; GridCellView
    // returns an empty view for any other column.
    return GridCellView(RowRec(row), r.ChildIndex(), column, buf);
}

// With a negative position the whole grid is rebuilt and its first row selected. Otherwise
// position is an index into disp_, and only that entry's rows are exchanged, with the current cell
// kept.
void TDataSentakuBox::DrawList(int position)
{
    if (position >= 0) {
        // One entry: its rows are replaced where they stand.
        const int entry = disp_.empty() || position >= static_cast<int>(disp_.size()) ? -1 : disp_[static_cast<std::size_t>(position)];
        if (entry < 0) return;
        auto& rows = GridModel->Rows;
        std::size_t first = rows.size();
        for (std::size_t i = 0; i < rows.size(); ++i)
            if (rows[i].Entry() == entry) {
                first = i;
                break;
            }
        // An entry can be in disp_ and still have no row, because its kind is not listed or the
        // row limit cut it off.
        if (first == rows.size()) return;
        std::size_t last = first;
        while (last + 1 < rows.size() && rows[last + 1].Entry() == entry && rows[last + 1].IsChild()) ++last;
        FillAllRows();   // the other rows keep the data root they were drawn with
        std::vector<TSentakuGridRow> fresh;
        drawRoot_ = SystemDef.DataRootFolder;
        DrawEntry(entry, fresh);
        // Row and column are read before the reset, as a model reset makes the view drop its
        // current index.
        const int current = GridModel->CurrentRow;
        const int column = std::max(PerfectGrid1->currentIndex().column(), 0);
        // The new list is the rows before the entry, its fresh rows, then the rows after it. If
        // first is 4, last is 6 and two rows are fresh, rows 0 to 3 stay, 4 and 5 are new and the
        // old row 7 becomes row 6.
        std::vector<TSentakuGridRow> all(rows.begin(), rows.begin() + static_cast<long>(first));
        all.insert(all.end(), fresh.begin(), fresh.end());
        all.insert(all.end(), rows.begin() + static_cast<long>(last) + 1, rows.end());
        GridModel->Reset(std::move(all));
        // Only the fresh rows are checked; the others carry the result of their earlier check with
        // them.
        for (int r = static_cast<int>(first); r < static_cast<int>(first + fresh.size()); ++r)
            if (RowRec(r).UPDATE_LOCK == 1) NeedsDataUpdate(r, true);
        if (current >= 0 && current < GridRowCount()) SelectCell(current, column);
        FitColumnsToTexts();
        return;
    }
    drawRoot_ = SystemDef.DataRootFolder;
    // Headers are rebuilt on each full draw because the sort mark is part of the header text.
    for (int c = 0; c < sentaku_col::Count; ++c) GridModel->Headers[static_cast<std::size_t>(c)] = HeaderText(c, sortCol_, sortDesc_, ConnectMode);
    GridModel->HeadersChanged();
    std::vector<TSentakuGridRow> rows;
    // Reserved as the loop below fills it, so no row is moved on the way.
    std::size_t count = 0;
    for (int e : disp_) {
        if (count >= static_cast<std::size_t>(sentaku_box::kMaxGridRows)) break;
        if (EntryIsListed(e)) count += 1 + data_[static_cast<std::size_t>(e)].Children.size();
    }
    rows.reserve(count);
    for (int e : disp_) {
        if (static_cast<int>(rows.size()) >= sentaku_box::kMaxGridRows) break;
        DrawEntry(e, rows);
    }
    // The limit is tested before each entry, so the last one can run over it with its children;
    // the surplus rows are cut off here.
    if (static_cast<int>(rows.size()) > sentaku_box::kMaxGridRows) rows.resize(sentaku_box::kMaxGridRows);
    GridModel->Reset(std::move(rows));
    // Only a row marked "1" can need the update (the check leaves the others
    // as drawn), so the rest are not filled for it.
    for (int r = 0; r < GridRowCount(); ++r)
        if (RowRec(r).UPDATE_LOCK == 1) NeedsDataUpdate(r, true);
    GridModel->RowsChanged(0, GridRowCount() - 1);
    FitColumnsToTexts();
    // Selecting a row also refreshes the key captions through CellChanged; an empty grid has no
    // row to select and needs the direct call.
    if (GridRowCount() > 0) SelectGridRow(0);
    else UpdateKeyCaptions();
}

// Widens five text columns to their longest text and never narrows one, so a width set larger
// beforehand stays. It reads through CellView, which leaves the rows unfilled.
void TDataSentakuBox::FitColumnsToTexts()
{
    TGridTextWidths cells(PerfectGrid1->font());
    const QFontMetrics headers(PerfectGrid1->horizontalHeader()->font());
    // The cell's margins on both sides and the header's sort mark.
    const int margin = 2 * (PerfectGrid1->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, PerfectGrid1) + 1) + 6;
    TCellTextBuffer buf;
    for (const int c : {sentaku_col::No, sentaku_col::Code, sentaku_col::Nendo, sentaku_col::Kikan, sentaku_col::VerText}) {
        if (PerfectGrid1->isColumnHidden(c)) continue;
        // The mark is added to every header, sorted or not, so a column does not have to grow when
        // it becomes the sort column.
        int need = headers.horizontalAdvance(Q(GridModel->Headers[static_cast<std::size_t>(c)] + "▲"));
        for (int r = 0; r < GridRowCount(); ++r) {
            const std::string_view text = CellView(r, c, buf);
            // A text that widens the column is shaped whole as well, so each
            // width the column takes is one the font gave for a whole text.
            if (cells.Width(text) > need) need = std::max(need, cells.Shaped(text));
        }
        need += margin;
        if (need > PerfectGrid1->columnWidth(c)) PerfectGrid1->setColumnWidth(c, need);
    }
}

// Keeps the row's update cell and its NeedsUpdate flag, which turns the text grey, in step. With
// check set, a cell marked "1" is tested against the data itself and reset to "0" if no update is
// needed; the record's UPDATE_LOCK is left as it was.
bool TDataSentakuBox::NeedsDataUpdate(int row, bool check)
{
    if (row < 0 || row >= GridRowCount()) return false;
    TSentakuGridRow& r = GridModel->Rows[static_cast<std::size_t>(row)];
    if (r.Cells[sentaku_col::Version].empty()) return false;
    bool need = r.Cells[sentaku_col::UpdateLock] == "1";
    if (check && need) {
        dbUpdate_->Setup(1, r.Cells[sentaku_col::Version], RowDataPath(row));
        need = dbUpdate_->NeedUpdate;
        r.Cells[sentaku_col::UpdateLock] = need ? "1" : "0";
    }
    r.NeedsUpdate = r.Cells[sentaku_col::UpdateLock] == "1";
    return need;
}

// ---- rows ----

int TDataSentakuBox::GridRowCount() const { return static_cast<int>(GridModel->Rows.size()); }

const TSentakuGridRow& TDataSentakuBox::GridRow(int row) const { return GridModel->Rows.at(static_cast<std::size_t>(row)); }

// Finds the record behind a row. Both numbers go through at(), so a row that no longer fits data_
// throws instead of giving a stray reference.
const TDataListRec& TDataSentakuBox::RowRec(int row) const
{
    const TSentakuGridRow& r = GridRow(row);
    const TDataSentakuRec& entry = data_.at(static_cast<std::size_t>(r.Entry()));
    if (!r.IsChild()) return entry;
    return entry.Children.at(static_cast<std::size_t>(r.ChildIndex() - 1));
}

// Child rows follow their entry, so the nearest row upwards that is not a child is the parent; an
// entry's own row gives itself.
int TDataSentakuBox::ParentRow(int row) const
{
    for (int r = row; r >= 0; --r)
        if (!GridRow(r).IsChild()) return r;
    return -1;
}

// Gives the folder where the row's data is found. With NETDRIVE other than 1 that is the record's
// own path; with 1 it lies under SysDir in a folder named by REC in at least four digits. REC 12
// gives SysDir/0012, and a child adds the last folder name of its path, as in SysDir/0012/abc.
std::string TDataSentakuBox::RowDataPath(int row) const
{
    const TDataListRec& rec = RowRec(row);
    if (rec.NETDRIVE != 1) return platform::ExcludeTrailingPathDelimiter(rec.PASNAME);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.4d", rec.REC);
    const std::string base = SystemDef.SysDir + "/" + buf;
    if (!GridRow(row).IsChild()) return base;
    return base + "/" + LastFolderName(rec.PASNAME);
}

int TDataSentakuBox::CurrentRow() const
{
    const QModelIndex i = PerfectGrid1->currentIndex();
    return i.isValid() ? i.row() : -1;
}

int TDataSentakuBox::FindDataFolder(const std::string& folder) const
{
    // The trailing delimiter goes because RowDataPath gives its paths without one.
    const std::string want = platform::ExcludeTrailingPathDelimiter(folder);
    for (int r = 0; r < GridRowCount(); ++r)
        if (sentaku_box::SameText(RowDataPath(r), want)) return r;
    return -1;
}

// Makes a row current in the view and in the model. Row -1 is refused, so the result of a failed
// search can be passed straight in.
bool TDataSentakuBox::SelectGridRow(int row)
{
    if (row < 0 || row >= GridRowCount()) return false;
    PerfectGrid1->setCurrentIndex(GridModel->index(row, 0));
    PerfectGrid1->scrollTo(GridModel->index(row, 0));
    // Called directly, so CurrentRow and the captions are right even if the view already stood on
    // this cell.
    CellChanged(row);
    return true;
}

bool TDataSentakuBox::SelectDataFolder(const std::string& folder)
{
    const bool found = SelectGridRow(FindDataFolder(folder));
    if (found) PerfectGrid1->setFocus();
    // Done after the focus has moved, because the captions depend on whether the grid is active.
    UpdateKeyCaptions();
    return found;
}

// Selects the folder and acts as if F12 had been pressed; the dialog's result then tells whether
// the choice was accepted.
bool TDataSentakuBox::ChooseDataFolder(const std::string& folder)
{
    if (!SelectDataFolder(folder)) return false;
    F12Click();
    return result() == 1;
}

void TDataSentakuBox::CellChanged(int row)
{
    const int previous = GridModel->CurrentRow;
    GridModel->CurrentRow = row >= kNoGridRow ? -1 : row;
    // The old row is repainted as well, since its colour and font depended on being the current
    // one.
    if (previous >= 0) GridModel->RowsChanged(previous, previous);
    if (row >= 0) GridModel->RowsChanged(row, row);
    UpdateKeyCaptions();
}

void TDataSentakuBox::FocusCurrentData()
{
    const int row = FindDataFolder(SystemDef.DataDir);
    if (SystemDef.DataDir.empty() || row < 0) return;
    SelectGridRow(row);
    // Keeps six rows visible above the selected one: row 10 puts row 4 at the top. Up to row 6 no
    // further scrolling is asked for.
    const int top = row - 6;
    if (top > 0) PerfectGrid1->scrollTo(GridModel->index(top, 0), QAbstractItemView::PositionAtTop);
}

// ---- sorting and incremental search ----

void TDataSentakuBox::PerfectGrid1HeaderClick(int column)
{
    if (CurrentRow() < 0) return;
    // HeaderClickSort changes sortCol_ and sortDesc_ through its references; false means the
    // column does not sort and nothing needs reloading.
    if (!HeaderClickSort(column, sortCol_, sortDesc_)) return;
    LoadList();
    DrawList(-1);
}

// Collects typed characters for the search that runs when the timer fires. True tells the caller
// that the key was used.
bool TDataSentakuBox::PerfectGrid1KeyDown(int virtualKey)
{
    if (GridRowCount() == 0) return false;
    const char c = IncSearchChar(virtualKey);
    if (c == 0) return false;
    incText_ += c;
    // Longer input is still collected and searched for, but the display is no longer updated.
    if (incText_.size() <= kIncSearchShown) {
        ShowIncSearch(txtIncSerch, IncSerchTimer, QPoint(PerfectGrid1->x() + PerfectGrid1->width() / 10 + 4, PerfectGrid1->y() - 12),
                      incText_);
    }
    return true;
}

void TDataSentakuBox::IncSerchTimerTimer()
{
    // If the grid is no longer active the collected text is dropped without a search, and either
    // way the next key starts a new one.
    if (GridActive()) {
        std::vector<std::string> codes;
        codes.reserve(GridModel->Rows.size());
        // CellText reads the code from the record where a row is unfilled, so searching a long
        // list does not build all its cells.
        for (int r = 0; r < GridRowCount(); ++r) codes.push_back(CellText(r, sentaku_col::Code));
        const int found = IncSearchFind(codes, CurrentRow(), incText_);
        if (found >= 0) SelectGridRow(found);
    }
    incText_.clear();
    EndIncSearch(txtIncSerch, IncSerchTimer);
}

void TDataSentakuBox::btnSearchClick()
{
    if (!kensaku_) kensaku_ = new TDataListKensakuBox(this);
    // The dialog offers the operator's stored conditions, whatever this run
    // shows; the current sort goes with them when they are stored.
    kensaku_->ListType = 0;
    TDataKensakuRec stored;
    if (!kensaku_->SelectRecord(stored)) return;
    stored.SORTCOL = sortCol_ < 0 ? 0 : sortCol_;
    stored.SORTTYPE = sortDesc_ ? 1 : 0;
    kensaku_->Rec = stored;
    kensaku_->ApplySettings(1);
    if (kensaku_->exec() == 1) {
        // The accepted conditions are stored before the reload; any other result leaves both cond_
        // and the list untouched.
        cond_ = kensaku_->Rec;
        kensaku_->UpdateRecord(cond_);
        LoadList();
        DrawList(-1);
        btnSearchCancel->setEnabled(true);
    }
    UpdateKeyCaptions();
}

// Empties the conditions in memory only and reloads. The stored record is not written, so
// btnSearchClick can offer it again, and the sort stays because it lives in sortCol_ and
// sortDesc_.
void TDataSentakuBox::btnSearchCancelClick()
{
    cond_.JYOKENUSE = 0;
    cond_.DATATYPE = cond_.CODETYPE = cond_.TANTO = 0;
    cond_.DATACODE.clear();
    cond_.DATANAME.clear();
    cond_.DATAVER.clear();
    cond_.DATAVER2.clear();
    cond_.SEIHINNAME.clear();
    LoadList();
    DrawList(-1);
    btnSearchCancel->setEnabled(false);
    UpdateKeyCaptions();
}
