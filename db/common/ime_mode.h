#pragma once
// The input method's mode of a control (imDisable: no input method at all).
#include <cstdint>

enum TImeMode : std::uint8_t {
    imDisable = 0, imClose, imOpen, imDontCare, imSAlpha, imAlpha, imHira, imSKata, imKata,
    imChinese, imSHanguel, imHanguel
};
