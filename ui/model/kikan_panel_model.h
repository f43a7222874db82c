#pragma once
// The cells of the period panels: which months a fiscal year's cells show,
// which are enabled, the selected range and how it follows the mouse and the
// arrow keys, and the colours each cell is drawn in. The panel widgets draw
// what this model holds; nothing here needs a window.
//
// Kinds: Panel16 has twelve month cells with a settlement cell after every
// three months (the last one the year-end settlement), Panel12 one cell per
// month, Panel4 one cell per quarter or, with BtnCnt 2, per half-year.
#include "platform/datetime.h"
#include "ui/model/colors.h"

#include <string>
#include <vector>

struct KikanRect {
    int left = 0, top = 0, width = 0, height = 0;
    bool Contains(int x, int y) const { return x >= left && x < left + width && y >= top && y < top + height; }
};

struct KikanCell {
    std::string text;
    bool enabled = true;
    bool visible = true;
    int cellNo = -1;                       // number in the 16-cell scheme; -1 past LastNo
    TColorRGB back = hxcolor::clNavy;      // colours the cell is drawn in now
    TColorRGB font = hxcolor::clWhite;
    KikanRect rect;                        // position inside the panel
    KikanRect hit;                         // where the pointer finds the cell
};

class KikanPanelModel {
public:
    enum class Kind { Panel16, Panel12, Panel4 };

    explicit KikanPanelModel(Kind kind);

    Kind GetKind() const { return kind_; }
    int CellCount() const { return static_cast<int>(cells_.size()); }
    const KikanCell& Cell(int i) const { return cells_.at(static_cast<size_t>(i)); }
    const std::vector<KikanCell>& Cells() const { return cells_; }

    // Selection.
    int Stno() const { return stno_; }
    void SetStno(int v);
    int Edno() const { return edno_; }
    void SetEdno(int v);
    // Cell numbers in the 16-cell scheme of Stno and Edno (StMonNo/EdMonNo of Panel12).
    int StMonthNo() const { return MonthNoOf(stno_); }
    int EdMonthNo() const { return MonthNoOf(edno_); }
    int LastNo() const { return lastNo_; }
    int FirstCell() const { return firstCell_; }
    int LastCell() const { return lastCell_; }
    int Anchor() const { return anchor_; }
    int MovingEnd() const { return end_; }
    bool Dragging() const { return dragging_; }
    bool ArrowKeyUsed() const { return arrowUsed_; }

    // Options.
    bool KikanMove() const { return kikanMove_; }
    void SetKikanMove(bool v);
    bool KESSAN() const { return kessan_; }
    void SetKESSAN(bool v);
    bool KBDMOUSE() const { return kbdMouse_; }
    void SetKBDMOUSE(bool v) { kbdMouse_ = v; }
    int BtnCnt() const { return btnCnt_; }
    void SetBtnCnt(int v);   // Panel4 only: 4 or 2

    // Colours.
    TColorRGB BackColor() const { return backColor_; }
    void SetBackColor(TColorRGB v);
    TColorRGB FontColor() const { return fontColor_; }
    void SetFontColor(TColorRGB v);
    TColorRGB DisabelColor() const { return disabelColor_; }
    void SetDisabelColor(TColorRGB v) { disabelColor_ = v; }   // kept only; painting uses silver
    bool KakuteiMode() const { return kakuteiMode_; }
    void SetKakuteiMode(bool v);
    int KakuteiMNo() const { return kakuteiMNo_; }
    void SetKakuteiMNo(int v);
    TColorRGB KakuteiBackColor() const { return kakuteiBackColor_; }
    void SetKakuteiBackColor(TColorRGB v);
    TColorRGB KakuteiFontColor() const { return kakuteiFontColor_; }
    void SetKakuteiFontColor(TColorRGB v);
    bool PanelEnabled() const { return panelEnabled_; }
    void SetPanelEnabled(bool v);

    // Fiscal year. ClosingDate(n) is the closing date n months after the first
    // closing date of the fiscal year; CellOfDate the cell a date falls in.
    void SetKikanDates(TDateTime fiscalStart, TDateTime fiscalEnd, TDateTime dataStart, int closingDay);
    TDateTime FiscalStart() const { return fiscalStart_; }
    TDateTime FiscalEnd() const { return fiscalEnd_; }
    TDateTime DataStart() const { return dataStart_; }
    int ClosingDay() const { return closingDay_; }
    TDateTime ClosingDate(int n) const;
    int CellOfDate(TDateTime date) const;
    static bool ValidClosingDay(int closingDay) { return (closingDay >= 1 && closingDay <= 28) || closingDay == 99; }

    // Layout over a panel of the given size. With adjustWidth the width is
    // first cut to a whole number of cells (the resize rule); returns the width used.
    int Layout(int width, int height, bool adjustWidth);
    int CellAt(int x, int y) const;   // the cell whose hit rectangle holds the point, or -1

    // Colours every cell from Stno, Edno and the enabled state.
    void PaintCells();

    // Mouse on the cells (left button). MouseMove takes the cell under the
    // pointer (-1 for none); it counts only while the panel has the focus.
    void CellMouseDown(int cell);
    void CellMouseMove(int cell);
    void CellMouseUp();

    // Keys while the panel has the focus; shiftAlone is Shift without Ctrl or Alt.
    void KeyLeft(bool shiftAlone);
    void KeyRight(bool shiftAlone);
    void ShiftReleased();
    // Enter: the panel then raises its mouse-up event.
    void KeyEnter();

    // Focus. FocusExit answers whether the panel raises its mouse-up event.
    bool Focused() const { return focused_; }
    void FocusEnter();
    bool FocusExit();

private:
    int MonthNoOf(int cell) const;
    int MonthDiff(TDateTime date) const;
    int PeriodOfDate(TDateTime date) const;
    int SelectableCells() const;
    void ResetCells();
    void DrawRange();   // anchor..end selected, the rest unselected
    void DrawUnselected(int i);
    void DrawSelected(int i);
    void SetKikanDates16(TDateTime fiscalEnd, TDateTime dataStart);
    void SetKikanDates12(TDateTime fiscalEnd, TDateTime dataStart);
    void SetKikanDates4(TDateTime fiscalEnd, TDateTime dataStart);
    void StoreOrdered12(int st, int ed);
    void SyncKeyRange();
    void RelayButtons4();

    Kind kind_;
    std::vector<KikanCell> cells_;
    int stno_ = 0, edno_ = 0, lastNo_ = 0, firstCell_ = 0, lastCell_ = 0;
    int anchor_ = 0, end_ = 0;
    bool dragging_ = false, arrowUsed_ = false, focused_ = false;
    bool kikanMove_ = true, kessan_ = true, kbdMouse_ = false, panelEnabled_ = true;
    int btnCnt_ = 4;
    TColorRGB backColor_ = hxcolor::clNavy, fontColor_ = hxcolor::clWhite, disabelColor_ = hxcolor::clSilver;
    bool kakuteiMode_ = false;
    int kakuteiMNo_ = 0;
    TColorRGB kakuteiBackColor_ = 0xFF8040, kakuteiFontColor_ = hxcolor::clWhite;
    TDateTime fiscalStart_ = 0, fiscalEnd_ = 0, dataStart_ = 0;
    int closingDay_ = 99;
    int width_ = 0, height_ = 0;
};
