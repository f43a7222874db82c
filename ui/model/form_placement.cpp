/*
 * Chooses a top-left corner for a form and pulls it back into the work area, and splits hints at
 * their first bar. Without PlaceAlways, a form whose corner is already strictly inside stays put.
 */
#include "ui/model/form_placement.h"

namespace form_placement {

PositionResult SetFormPosition(const PositionInput& in)
{
    PositionResult r;
    const Rect& f = in.Form;
    const Rect& wa = in.WorkArea;
    if (!in.PlaceAlways && f.Left > 0 && f.Left < wa.Right() && f.Top > 0 && f.Top < wa.Bottom()) {
        r.Left = f.Left;
        r.Top = f.Top;
        return r;
    }
    r.Changed = true;
    if (in.Kind == 1 && in.MainShowing) {
        r.Left = in.Main.Left + 2 * in.Frame + in.X + in.W / 2 - f.Width / 2;
        r.Top = in.Main.Top + 2 * in.Frame + 2 * in.Caption + in.Menu + in.Y + in.H / 2 - f.Height / 2;
    } else if (in.Kind == 2 && in.MainShowing) {
        r.Left = in.Main.Left + (in.Main.Width - f.Width) / 2;
        r.Top = in.Main.Top + (in.Main.Height - f.Height) / 2;
    } else {
        r.ScreenCenter = true;
        r.Left = 0;
        r.Top = 0;
    }
    if (r.Left < 0) r.Left = 0;
    if (r.Top < 0) r.Top = 0;
    if (r.Left + f.Width > wa.Right()) r.Left = wa.Right() - f.Width;
    if (r.Top + f.Height > wa.Bottom()) r.Top = wa.Bottom() - f.Height;
    // In a work area 1024 wide from 0, a form 1200 wide gets Left = 1024 - 1200 = -176 above; a
    // dialog returns to 0, keeping its top-left corner in view.
    if (in.Dialog) {
        if (r.Left < 0) r.Left = 0;
        if (r.Top < 0) r.Top = 0;
    }
    return r;
}

std::string HintMemoText(const std::string& hint)
{
    const std::size_t bar = hint.find('|');
    return bar == std::string::npos ? hint : hint.substr(bar + 1);
}

// Without a bar, find gives npos and substr returns the whole hint.
std::string ShortHintText(const std::string& hint) { return hint.substr(0, hint.find('|')); }

}  // namespace form_placement
