#pragma once
// Arithmetic of the panel button's painting, apart from any window.
#include "ui/model/colors.h"

#include <vector>

namespace plbutton {

// Colour of gradation line y (0 at the top) of a body `height` lines high.
TColorRGB GradationLine(TColorRGB begin, TColorRGB end, int y, int height);

// Tops of the two caption lines. t is the text height of the first line, tB of
// the second; with vertCenter the pair is centred as a block and captionTop
// receives the stored top; otherwise captionTop is the first line's top.
struct CaptionTops { int first = 0, second = 0; };
CaptionTops CaptionLineTops(int height, int t, int tB, int lineSpace, bool aEmpty, bool bEmpty,
                            bool vertCenter, int& captionTop);

// Left edges of the characters of a caption spread evenly over `room` pixels
// from startX: the gap between characters is shared out, the rest one pixel
// each to the first gaps. widths are the characters' widths, textWidth the
// whole text's width.
std::vector<int> EvenSpreadX(int startX, int room, const std::vector<int>& widths, int textWidth);

}  // namespace plbutton
