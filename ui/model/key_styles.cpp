/*
 * Decides whether a key moves the focus, from the key, the style set and the state passed in.
 * ArrowMove turns an arrow into a direction when its style is set; the public functions settle
 * Enter, modifiers and their own conditions first.
 */
#include "ui/model/key_styles.h"

namespace {

FocusMove ArrowMove(NavKey key, TKeyStyles styles)
{
    switch (key) {
    case NavKey::Left: return styles.Has(ksLeft) ? FocusMove::Previous : FocusMove::None;
    case NavKey::Up: return styles.Has(ksUp) ? FocusMove::Previous : FocusMove::None;
    case NavKey::Right: return styles.Has(ksRight) ? FocusMove::Next : FocusMove::None;
    case NavKey::Down: return styles.Has(ksDown) ? FocusMove::Next : FocusMove::None;
    default: return FocusMove::None;
    }
}

}  // namespace

FocusMove FamilyKeyMove(NavKey key, TKeyStyles styles, KeyModifiers mods)
{
    // Tested before the modifiers, so Shift+Enter moves on as well.
    if (key == NavKey::Enter) return styles.Has(ksEnter) ? FocusMove::Next : FocusMove::None;
    if (mods.Any()) return FocusMove::None;
    return ArrowMove(key, styles);
}

FocusMove EditKeyMove(NavKey key, TKeyStyles styles, KeyModifiers mods, int textLength, int selStart, int selLength)
{
    if (key == NavKey::Enter) return styles.Has(ksEnter) ? FocusMove::Next : FocusMove::None;
    if (mods.Any()) return FocusMove::None;
    // Empty text counts as fully selected. With 5 characters and selStart 0, selLength 5 lets both
    // Left and Right move, selLength 0 only Left.
    const bool all = textLength == 0 || (selStart == 0 && selLength >= textLength);
    switch (key) {
    case NavKey::Up:
    case NavKey::Down: return ArrowMove(key, styles);
    case NavKey::Left:
        if (selStart == 0 && (selLength == 0 || all)) return ArrowMove(key, styles);
        return FocusMove::None;
    case NavKey::Right:
        if (all) return ArrowMove(key, styles);
        return FocusMove::None;
    default: return FocusMove::None;
    }
}

FocusMove ComboKeyMove(NavKey key, TKeyStyles styles, KeyModifiers mods, bool listOpen)
{
    if (listOpen) return FocusMove::None;
    return FamilyKeyMove(key, styles, mods);
}
