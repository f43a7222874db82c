#pragma once
// Where the base form places itself on the desktop (SetFormPosition) and how
// it reads a control's hint into its hint memo. No Qt.
#include <string>

namespace form_placement {

struct Rect {
    int Left = 0, Top = 0, Width = 0, Height = 0;
    int Right() const { return Left + Width; }
    int Bottom() const { return Top + Height; }
};

struct PositionInput {
    int X = 0, Y = 0, W = 0, H = 0;   // kind 1: the rectangle in the main form's client coordinates
    int Kind = 0;                     // 1 centred on (X, Y, W, H); 2 centred on the main form; other: the screen
    bool PlaceAlways = true;
    bool Dialog = true;               // a bsDialog form
    Rect Form;                        // Left, Top and the outer size of the form
    Rect WorkArea;                    // the desktop work area
    bool MainShowing = false;
    Rect Main;                        // the main form's outer bounds
    int Frame = 0, Caption = 0, Menu = 0;   // start-up system metrics
};

struct PositionResult {
    bool Changed = false;        // false: the form stays where it is
    bool ScreenCenter = false;   // the platform centres the form on the screen when shown
    int Left = 0, Top = 0;
};

PositionResult SetFormPosition(const PositionInput& in);

// The hint text the memo shows: empty stays empty, "short|long" gives what
// follows the first "|", any other hint is shown whole.
std::string HintMemoText(const std::string& hint);
// The short hint, the tooltip: what precedes the first "|", or the whole hint.
std::string ShortHintText(const std::string& hint);

}  // namespace form_placement
