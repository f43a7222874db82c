#pragma once
// The arithmetic of the base form's scaling to the operator's font size, the
// medical relabelling of captions and the list grids' colour scheme. No Qt.
#include <string>

#include "db/common/message_dialogs.h"   // TColor

namespace form_scaling {

// a * b / c to the nearest integer, halves away from zero (0 when c is 0).
int MulDiv(int a, int b, int c);
// A design value at `from` pixels per inch at `to` pixels per inch.
inline int ScaleForDpi(int value, int to, int from) { return MulDiv(value, to, from); }

struct ScalePlan {
    int fromPpi = 96;   // p: the screen's pixels per inch, 96 when the base font is not of size 10
    int percent = 100;  // the operator's font against the base font
    int toPpi = 96;     // n: the form's new pixels per inch
};
// user and base font sizes in points, the screen's pixels per inch.
ScalePlan PlanScaleFont(int userFontSize, int baseFontSize, int screenPpi);

// Medical company data: "本・支店" and then "支店" read "施設".
std::string RelabelMedical(const std::string& caption);

// The colour scheme of a list grid (colour values, blue in the high byte).
struct GridColors {
    TColor FixedBackColor, FixedBorderColor, BackColor, OddRowBackColor, FocusBorderColor, BorderColor,
        ThruBorderColor, DisabledColor, VoidAreaColor;
};
// From the operator's settings (SystemDef) and the edition; mode 1 keeps
// one background colour, any other mode alternates the rows.
GridColors ComputeGridColors(int mode);

}  // namespace form_scaling

// The first cell of the 16-cell period panel for a fiscal start month
// (1-3 give 0-2, 4-6 give 4-6, 7-9 give 8-10, 10-12 give 12-14; else 0).
int MonthToKikanCell(int month);
