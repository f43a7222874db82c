/*
 * Keeps the selection, labels, colours and geometry of a row of 16, 12 or 4 period cells. Two
 * pairs of cell indexes carry the selection: stno_ and edno_ are the stored range, anchor_ and
 * end_ the one the mouse and keys work on. SetKikanDates derives the usable cells from the fiscal
 * dates, resets both pairs and repaints. A drag changes only the working pair until CellMouseUp
 * stores it in order, while arrow keys write both pairs at once and leave the ordering to
 * ShiftReleased.
 */
#include "ui/model/kikan_panel_model.h"

#include "db/common/dates.h"

#include <algorithm>
#include <array>

namespace {

// Month cells of the 12-cell panel as cells of the 16-cell scheme.
constexpr std::array<int, 12> kMonthCellTo16 = {0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14};

int CellCountOf(KikanPanelModel::Kind kind)
{
    switch (kind) {
    case KikanPanelModel::Kind::Panel16: return 16;
    case KikanPanelModel::Kind::Panel12: return 12;
    case KikanPanelModel::Kind::Panel4: return 4;
    }
    return 16;
}

}  // namespace

// Panel4 starts with all four cells selected and no dates. The other kinds open on the current
// calendar year, and SetKikanDates then lays out the cells again for the width set just before.
KikanPanelModel::KikanPanelModel(Kind kind)
    : kind_(kind), cells_(static_cast<size_t>(CellCountOf(kind)))
{
    for (int i = 0; i < CellCount(); ++i) {
        KikanCell& c = cells_[static_cast<size_t>(i)];
        c.rect = {4 + 18 * i, 4, 18, 18};
        c.hit = c.rect;
    }
    if (kind_ == Kind::Panel4) {
        width_ = 80;
        height_ = 22;
        stno_ = anchor_ = 0;
        edno_ = end_ = 3;
        lastCell_ = lastNo_ = 3;
        RelayButtons4();
        PaintCells();
        return;
    }
    width_ = 242;
    height_ = 22;
    const int year = platform::DecodeDate(platform::Today()).year;
    SetKikanDates(platform::EncodeDate(year, 1, 1), platform::EncodeDate(year, 12, 31),
                  platform::EncodeDate(year, 1, 1), 99);
}

// ---- selection and options ----

void KikanPanelModel::SetStno(int v)
{
    // Panel12 keeps its range ordered and within the cells, so a start beyond the end swaps the
    // two; the other kinds store the start as given.
    if (kind_ == Kind::Panel12) {
        StoreOrdered12(v, edno_);
        return;
    }
    stno_ = v;
    SyncKeyRange();
    PaintCells();
}

void KikanPanelModel::SetEdno(int v)
{
    switch (kind_) {
    // lastNo_ is the settlement cell, so the end cannot go past it.
    case Kind::Panel16: edno_ = std::min(v, lastNo_); break;
    case Kind::Panel12: StoreOrdered12(stno_, v); return;
    case Kind::Panel4: edno_ = v; break;
    }
    SyncKeyRange();
    PaintCells();
}

// The keys start from the selection the owner set, not from an older one.
void KikanPanelModel::SyncKeyRange()
{
    // During a drag anchor_ and end_ belong to the mouse, and overwriting them would lose the cell
    // where the drag began.
    if (dragging_) return;
    anchor_ = stno_;
    end_ = edno_;
}

void KikanPanelModel::StoreOrdered12(int st, int ed)
{
    // The inner max keeps the upper bound from falling below 0, which std::clamp requires. With
    // lastCell_ 11, a start of 8 and an end of 3 are stored as 3 to 8.
    st = std::clamp(st, 0, std::max(lastCell_, 0));
    ed = std::clamp(ed, 0, std::max(lastCell_, 0));
    stno_ = anchor_ = std::min(st, ed);
    edno_ = end_ = std::max(st, ed);
    PaintCells();
}

// Translates a cell to the numbering of the 16-cell scheme, where 3, 7 and 11 are separators: cell
// 3 of Panel12 gives 4. Panel16 returns the cellNo set with the dates, which is -1 for cells after
// the settlement. An index out of range comes back unchanged, as does a Panel4 cell.
int KikanPanelModel::MonthNoOf(int cell) const
{
    switch (kind_) {
    case Kind::Panel16:
        if (cell < 0 || cell > 15) return cell;
        return cells_[static_cast<size_t>(cell)].cellNo;
    case Kind::Panel12:
        if (cell < 0 || cell > 11) return cell;
        return kMonthCellTo16[static_cast<size_t>(cell)];
    case Kind::Panel4: break;
    }
    return cell;
}

void KikanPanelModel::SetKikanMove(bool v)
{
    kikanMove_ = v;
    // Without range selection the range shrinks to its start cell.
    if (!v) {
        edno_ = stno_;
        SyncKeyRange();
    }
    PaintCells();
}

void KikanPanelModel::SetKESSAN(bool v)
{
    // The equality test matters: each change shifts lastCell_ by one, so a repeated call would
    // shift it twice.
    if (kind_ != Kind::Panel16 || kessan_ == v) return;
    kessan_ = v;
    if (!v) {
        // The settlement cell is still lastCell_ here, so it is switched off before the decrement;
        // the other branch increments first to reach the same cell.
        if (lastCell_ >= 0 && lastCell_ < CellCount()) {
            KikanCell& c = cells_[static_cast<size_t>(lastCell_)];
            c.enabled = false;
            c.text.clear();
            c.back = hxcolor::clBtnFace;
            c.font = hxcolor::clWindowText;
        }
        --lastCell_;
    } else {
        ++lastCell_;
        if (lastCell_ >= 0 && lastCell_ < CellCount()) {
            KikanCell& c = cells_[static_cast<size_t>(lastCell_)];
            c.enabled = true;
            c.text = "決";
        }
    }
}

void KikanPanelModel::SetBtnCnt(int v)
{
    // Accepts four quarters or two halves only. A real change selects all the buttons again and
    // then lays them out, as the cell width depends on the count.
    if (kind_ != Kind::Panel4 || (v != 4 && v != 2) || v == btnCnt_) return;
    btnCnt_ = v;
    stno_ = anchor_ = 0;
    edno_ = end_ = v - 1;
    RelayButtons4();
    Layout(width_, height_, false);
}

void KikanPanelModel::RelayButtons4()
{
    static const char* const kQuarters[] = {"1", "2", "3", "4"};
    static const char* const kHalves[] = {"上", "下"};
    firstCell_ = 0;
    lastCell_ = lastNo_ = btnCnt_ - 1;
    for (int i = 0; i < 4; ++i) {
        KikanCell& c = cells_[static_cast<size_t>(i)];
        // The panel keeps four cells in either mode; with two buttons the last two are merely
        // hidden and blank.
        c.visible = i < btnCnt_;
        c.text = !c.visible ? "" : (btnCnt_ == 2 ? kHalves[i] : kQuarters[i]);
    }
}

// ---- colours ----

void KikanPanelModel::SetBackColor(TColorRGB v) { backColor_ = v; PaintCells(); }
void KikanPanelModel::SetFontColor(TColorRGB v) { fontColor_ = v; PaintCells(); }
void KikanPanelModel::SetKakuteiMode(bool v) { kakuteiMode_ = v; PaintCells(); }
void KikanPanelModel::SetKakuteiMNo(int v) { kakuteiMNo_ = v; PaintCells(); }
void KikanPanelModel::SetKakuteiBackColor(TColorRGB v) { kakuteiBackColor_ = v; PaintCells(); }
void KikanPanelModel::SetKakuteiFontColor(TColorRGB v) { kakuteiFontColor_ = v; PaintCells(); }

void KikanPanelModel::SetPanelEnabled(bool v)
{
    panelEnabled_ = v;
    PaintCells();
}

void KikanPanelModel::DrawSelected(int i)
{
    KikanCell& c = cells_[static_cast<size_t>(i)];
    c.back = backColor_;
    c.font = fontColor_;
}

void KikanPanelModel::DrawUnselected(int i)
{
    KikanCell& c = cells_[static_cast<size_t>(i)];
    // kakuteiMNo_ is compared with the cell index, so 3 colours cells 0 to 2 when they are not
    // selected.
    if (kind_ != Kind::Panel4 && kakuteiMode_ && i < kakuteiMNo_) {
        c.back = kakuteiBackColor_;
        c.font = kakuteiFontColor_;
    } else {
        c.back = hxcolor::clBtnFace;
        c.font = hxcolor::clWindowText;
    }
}

// Paints the working range, whose ends may be in either order while a drag or Shift+arrow runs
// backwards. PaintCells paints the stored range instead.
void KikanPanelModel::DrawRange()
{
    const int lo = std::min(anchor_, end_), hi = std::max(anchor_, end_);
    for (int i = 0; i < CellCount(); ++i) {
        if (i >= lo && i <= hi) DrawSelected(i);
        else DrawUnselected(i);
    }
}

void KikanPanelModel::PaintCells()
{
    for (int i = 0; i < CellCount(); ++i) {
        const bool inside = i >= stno_ && i <= edno_;
        if (!panelEnabled_) {
            KikanCell& c = cells_[static_cast<size_t>(i)];
            c.back = inside ? hxcolor::clSilver : hxcolor::clBtnFace;
            c.font = hxcolor::clGray;
        } else if (inside) {
            DrawSelected(i);
        } else {
            DrawUnselected(i);
        }
    }
}

// ---- fiscal year ----

TDateTime KikanPanelModel::ClosingDate(int n) const
{
    return GetClosingDate(n, closingDay_, fiscalStart_);
}

int KikanPanelModel::MonthDiff(TDateTime date) const
{
    return CountClosingMonths(closingDay_, fiscalStart_, date);
}

int KikanPanelModel::PeriodOfDate(TDateTime date) const
{
    int m = MonthDiff(date);
    // A date outside the twelve months counts as the last one. Month 7 gives half 1 (7 / 6) or
    // quarter 2 (7 / 3).
    if (m < 0 || m > 11) m = 11;
    return btnCnt_ == 2 ? m / 6 : m / 3;
}

int KikanPanelModel::CellOfDate(TDateTime date) const
{
    const int e = MonthDiff(date);
    switch (kind_) {
    case Kind::Panel16:
        // Months past the twelfth have no cell of their own: they fall in the
        // year-end settlement like any date outside the year.
        return e >= 0 && e <= 11 ? e + e / 3 : 15;
    case Kind::Panel12: return e >= 0 && e <= 11 ? e : 11;
    case Kind::Panel4: return PeriodOfDate(date);
    }
    return 15;
}

void KikanPanelModel::ResetCells()
{
    for (KikanCell& c : cells_) {
        c.cellNo = -1;
        c.visible = true;
        c.enabled = true;
        c.text.clear();
        c.back = backColor_;
        c.font = fontColor_;
    }
}

void KikanPanelModel::SetKikanDates(TDateTime fiscalStart, TDateTime fiscalEnd, TDateTime dataStart, int closingDay)
{
    // Stored before the switch because CellOfDate and ClosingDate read the fiscal start and
    // closing day from the members.
    fiscalStart_ = fiscalStart;
    fiscalEnd_ = fiscalEnd;
    dataStart_ = dataStart;
    closingDay_ = closingDay;
    switch (kind_) {
    case Kind::Panel16: SetKikanDates16(fiscalEnd, dataStart); break;
    case Kind::Panel12: SetKikanDates12(fiscalEnd, dataStart); break;
    // SetKikanDates4 aligns the working pair and repaints by itself, so the steps below are not
    // needed.
    case Kind::Panel4: SetKikanDates4(fiscalEnd, dataStart); return;
    }
    anchor_ = stno_;
    end_ = edno_;
    Layout(width_, height_, false);
}

void KikanPanelModel::SetKikanDates16(TDateTime fiscalEnd, TDateTime dataStart)
{
    // The year-end settlement is at most the sixteenth cell.
    const int c = std::min(CellOfDate(fiscalEnd), 14);
    lastCell_ = kessan_ ? c + 1 : c;
    lastNo_ = c + 1;
    firstCell_ = CellOfDate(dataStart);
    stno_ = firstCell_;
    edno_ = kikanMove_ ? lastCell_ : firstCell_;

    ResetCells();
    for (int i = 0; i < firstCell_ && i < 16; ++i) {
        KikanCell& cell = cells_[static_cast<size_t>(i)];
        cell.enabled = false;
        cell.back = hxcolor::clBtnFace;
        cell.font = hxcolor::clWindowText;
    }
    for (int j = 0; j <= lastNo_; ++j) {
        KikanCell& cell = cells_[static_cast<size_t>(j)];
        // Tested before the separators, because a short year can place the settlement on cell 3, 7
        // or 11. Its cellNo is 15 wherever it stands.
        if (j == lastNo_ || j == 15) {
            cell.text = "決";
            cell.cellNo = 15;
        } else if (j == 3 || j == 7 || j == 11) {
            cell.text = "・";
            cell.cellNo = j;
        } else {
            // j - j / 4 undoes the separator offset: cell 5 is month 4 and cell 14 is month 11,
            // counted from 0.
            cell.text = std::to_string(platform::DecodeDate(ClosingDate(j - j / 4)).month);
            cell.cellNo = j;
        }
    }
    // With kessan_ off the loop starts at the settlement cell itself and blanks the label just
    // written; SetKESSAN puts it back when switched on.
    for (int i = kessan_ ? lastNo_ + 1 : lastNo_; i < 16; ++i) {
        KikanCell& cell = cells_[static_cast<size_t>(i)];
        cell.enabled = false;
        cell.text.clear();
        cell.back = hxcolor::clBtnFace;
        cell.font = hxcolor::clWindowText;
    }
}

void KikanPanelModel::SetKikanDates12(TDateTime fiscalEnd, TDateTime dataStart)
{
    lastCell_ = lastNo_ = CellOfDate(fiscalEnd);
    firstCell_ = CellOfDate(dataStart);
    stno_ = firstCell_;
    edno_ = kikanMove_ ? lastCell_ : firstCell_;

    ResetCells();
    for (int i = 0; i < 12; ++i) {
        KikanCell& cell = cells_[static_cast<size_t>(i)];
        if (i <= lastCell_) cell.text = std::to_string(platform::DecodeDate(ClosingDate(i)).month);
        // Cells before the data start keep their month label but are disabled; those after the
        // last cell are also blank.
        if (i < firstCell_ || i > lastCell_) {
            cell.enabled = false;
            cell.back = hxcolor::clBtnFace;
            cell.font = hxcolor::clWindowText;
        }
    }
}

void KikanPanelModel::SetKikanDates4(TDateTime fiscalEnd, TDateTime dataStart)
{
    for (int i = 0; i < 4; ++i) {
        cells_[static_cast<size_t>(i)].enabled = false;
        DrawUnselected(i);
    }
    // The two periods first mark which cells to enable: data from month 4 and a year end in month
    // 11 enable quarters 1 to 3, so the loop has to run before edno_ may change.
    stno_ = PeriodOfDate(dataStart);
    edno_ = PeriodOfDate(fiscalEnd);
    for (int i = std::max(stno_, 0); i <= edno_ && i < 4; ++i) cells_[static_cast<size_t>(i)].enabled = true;
    if (kikanMove_) edno_ = stno_;
    anchor_ = stno_;
    end_ = edno_;
    PaintCells();
}

// ---- layout ----

int KikanPanelModel::SelectableCells() const
{
    return kind_ == Kind::Panel4 ? btnCnt_ : CellCount();
}

// Splits the width, less a margin of 4 on both sides, evenly and gives the leftover pixels to the
// first cells. Width 242 with 12 cells makes w 19 and leaves 6, so cells 0 to 5 are drawn 20 wide
// and cell 6 starts at 124. With adjustWidth the width shrinks to 236 instead, and the caller gets
// the width in use.
int KikanPanelModel::Layout(int width, int height, bool adjustWidth)
{
    const int n = SelectableCells();
    const int w = std::max((width - 8) / n, 0);
    if (adjustWidth) width = n * w + 8;
    const int h = std::max(height - 6, 0);
    const int leftover = std::max(width - 8 - n * w, 0);
    width_ = width;
    height_ = height;
    for (int i = 0; i < CellCount(); ++i) {
        KikanCell& c = cells_[static_cast<size_t>(i)];
        if (i >= n) {
            c.rect = c.hit = {};
            continue;
        }
        const int shift = std::min(i, leftover);
        const int x = 4 + i * w + shift;
        c.rect = {x, 3, w + (i < leftover ? 1 : 0), h};
        // The hit area leaves out the extra pixel, so a click on it finds no cell.
        c.hit = {x, 3, w, h};
    }
    PaintCells();
    return width;
}

// Returns -1 between or outside the cells. Disabled cells are found too; the mouse methods check
// for those.
int KikanPanelModel::CellAt(int x, int y) const
{
    for (int i = 0; i < SelectableCells(); ++i)
        if (cells_[static_cast<size_t>(i)].visible && cells_[static_cast<size_t>(i)].hit.Contains(x, y)) return i;
    return -1;
}

// ---- mouse ----

void KikanPanelModel::CellMouseDown(int cell)
{
    if (cell < 0 || cell >= CellCount() || !cells_[static_cast<size_t>(cell)].enabled) return;
    // A press past the last usable cell restores the working pair from the stored range and starts
    // no drag.
    if (cell > lastCell_) {
        anchor_ = stno_;
        end_ = edno_;
        return;
    }
    anchor_ = end_ = cell;
    dragging_ = true;
    for (int i = 0; i < CellCount(); ++i) DrawUnselected(i);
    DrawSelected(cell);
}

void KikanPanelModel::CellMouseMove(int cell)
{
    if (!focused_ || !kikanMove_ || !dragging_) return;
    // Over a disabled cell or outside the row, the range keeps the last valid end.
    if (cell >= 0 && cell < CellCount() && cells_[static_cast<size_t>(cell)].enabled) end_ = cell;
    DrawRange();
}

// Stores the working pair even when no drag was started, which is why the setters keep it equal to
// the stored range.
void KikanPanelModel::CellMouseUp()
{
    dragging_ = false;
    stno_ = std::min(anchor_, end_);
    edno_ = std::max(anchor_, end_);
    PaintCells();
}

// ---- keys ----

void KikanPanelModel::KeyLeft(bool shiftAlone)
{
    arrowUsed_ = true;
    // Shift moves only end_ and may carry it past the anchor: from 5, one step left stores start 5
    // and end 4 until ShiftReleased orders them. Without range selection Shift is ignored.
    if (shiftAlone && kikanMove_) {
        if (end_ > firstCell_) {
            --end_;
            stno_ = anchor_;
            edno_ = end_;
            DrawRange();
        }
    } else if (anchor_ > firstCell_) {
        // A plain arrow drops the range and continues from the anchor: 3 to 6 anchored at 3
        // becomes the single cell 2.
        anchor_ = end_ = anchor_ - 1;
        DrawRange();
        stno_ = anchor_;
        edno_ = end_;
    }
}

void KikanPanelModel::KeyRight(bool shiftAlone)
{
    arrowUsed_ = true;
    if (shiftAlone && kikanMove_) {
        // The settlement cell can be reached only while kessan_ is on, since lastCell_ stops
        // before it otherwise.
        if (end_ < lastCell_) {
            ++end_;
            stno_ = anchor_;
            edno_ = end_;
            DrawRange();
        }
    } else if (anchor_ < lastCell_) {
        anchor_ = end_ = anchor_ + 1;
        DrawRange();
        stno_ = anchor_;
        edno_ = end_;
    }
}

void KikanPanelModel::ShiftReleased()
{
    stno_ = std::min(anchor_, end_);
    edno_ = std::max(anchor_, end_);
    PaintCells();
}

void KikanPanelModel::KeyEnter()
{
    // On Panel16, Enter makes FocusExit return false unless another arrow follows; the other kinds
    // keep the flag.
    if (kind_ == Kind::Panel16) arrowUsed_ = false;
}

// ---- focus ----

void KikanPanelModel::FocusEnter()
{
    arrowUsed_ = false;
    focused_ = true;
}

// Tells the caller whether an arrow key was pressed since FocusEnter, even one that could not move
// any further.
bool KikanPanelModel::FocusExit()
{
    focused_ = false;
    return arrowUsed_;
}
