/*
 * Integer arithmetic for painting a button, in three independent functions without shared state: a
 * painter hands in colours or measured text sizes and gets back a line's colour, the caption tops
 * or the character positions.
 */
#include "ui/model/plbutton_layout.h"

#include <cstddef>

namespace plbutton {

TColorRGB GradationLine(TColorRGB begin, TColorRGB end, int y, int height)
{
    if (height <= 1) return begin;
    auto channel = [&](int shift) {
        const int b = static_cast<int>((begin >> shift) & 0xFF);
        const int e = static_cast<int>((end >> shift) & 0xFF);
        return static_cast<TColorRGB>(b + y * (e - b) / (height - 1)) << shift;
    };
    return channel(16) | channel(8) | channel(0);
}

CaptionTops CaptionLineTops(int height, int t, int tB, int lineSpace, bool aEmpty, bool bEmpty,
                            bool vertCenter, int& captionTop)
{
    CaptionTops tops;
    if (vertCenter) {
        tops.first = !bEmpty ? (height - 2 * t - lineSpace) / 2 : (height - t) / 2 + 1;
        captionTop = tops.first;
        if (!aEmpty) {
            tops.second = tops.first + t + lineSpace;
        } else {
            // A lone second line is centred by its own height tB, replacing both results above.
            tops.second = (height - tB) / 2;
            captionTop = tops.second;
        }
    } else {
        tops.first = captionTop;
        tops.second = captionTop + (aEmpty ? 0 : t + lineSpace);
    }
    return tops;
}

std::vector<int> EvenSpreadX(int startX, int room, const std::vector<int>& widths, int textWidth)
{
    std::vector<int> xs;
    const int n = static_cast<int>(widths.size());
    if (n == 0) return xs;
    xs.reserve(widths.size());
    if (n == 1) {
        xs.push_back(startX);
        return xs;
    }
    const int gap = (room - textWidth) / (n - 1);
    // The remainder takes the sign of the dividend: room 50, text 57 and four characters give gap
    // -2 and rest -1, so the first gap is -3.
    int rest = (room - textWidth) % (n - 1);
    int x = startX;
    for (int i = 0; i < n; ++i) {
        xs.push_back(x);
        x += widths[static_cast<std::size_t>(i)] + gap;
        if (rest > 0) {
            ++x;
            --rest;
        } else if (rest < 0) {
            --x;
            ++rest;
        }
    }
    return xs;
}

}  // namespace plbutton
