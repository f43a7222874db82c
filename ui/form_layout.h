#pragma once
// The layout services of the framework's forms: the grids' design metrics
// recorded on the first show, the scaling of a form and its grids to the
// operator's font size, the medical relabelling of labels and the list
// grids' colour scheme. Grids are the Qt item views: a QTableView stands for
// the list grids (its vertical header for the fixed left columns), a
// QTreeView with a header for a list view.
#include <QPointer>
#include <QWidget>
#include <vector>

#include "ui/model/form_scaling.h"

class QAbstractItemView;
class QTableView;

struct TGridLayout {
    double DefRowHeight = 0;
    int DefColWidth = 0;
    int FixedLeftWidth = 0;            // vertical header of a table
    std::vector<int> ColWidths;        // at most kMaxColumns
    static constexpr int kMaxColumns = 2001;
};

struct TControlLayout {
    QPointer<QAbstractItemView> view;
    TGridLayout grid;
};

// One entry per grid of the form, in the order the form holds them.
struct FormLayoutTable {
    std::vector<TControlLayout> entries;
    bool captured = false;
    void Free() { entries.clear(); captured = false; }
};

// The form's pixels per inch as the scaling left it (96 until scaled).
int FormPixelsPerInch(const QWidget* form);

// Records the grids, sets the size limits and relabels labels on medical
// data (AccInf.IryouKubun 1). sizeSave: the form saves its size per operator.
void CaptureLayout(QWidget* form, FormLayoutTable& table, bool sizeSave, bool isDialog);
// Scales the form from SystemDef.BaseFont to the operator's font
// (SystemDef.FontName / FontSize) at the given screen resolution (0: the
// form's screen); returns the plan applied.
form_scaling::ScalePlan ScaleFont(QWidget* form, const FormLayoutTable& table, int screenPpi = 0);
// The platform's ScaleBy: every child's bounds and explicitly set fonts, and
// the form's size, by n / d; the grids' columns are left to ScaleFont.
void ScaleBy(QWidget* form, int n, int d);
// Applies the operator's colour scheme to a list grid; the nine colours are
// also kept as properties of the grid ("FixedBackColor", ...) as QColor.
void SetGridColors(QTableView* grid, int mode);
