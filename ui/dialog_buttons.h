#pragma once
// The buttons along the bottom of the small dialogs: their size and caption.
#include "ui/xplbutton.h"

#include <QString>

inline constexpr int kDialogButtonWidth = 75;
inline constexpr int kDialogButtonHeight = 25;

inline void SetButtonCaption(TxPlButton* b, const QString& text) { b->CaptionA().SetCaption(text); }
