#pragma once
// Colours as 0xRRGGBB, with the system colours of a classic desktop theme that
// the framework's controls paint with.
#include <cstdint>

using TColorRGB = std::uint32_t;

namespace hxcolor {
constexpr TColorRGB clBlack = 0x000000;
constexpr TColorRGB clWhite = 0xFFFFFF;
constexpr TColorRGB clNavy = 0x000080;
constexpr TColorRGB clSilver = 0xC0C0C0;
constexpr TColorRGB clGray = 0x808080;
constexpr TColorRGB clBtnFace = 0xF0F0F0;
constexpr TColorRGB clBtnHighlight = 0xFFFFFF;
constexpr TColorRGB clBtnShadow = 0xA0A0A0;
constexpr TColorRGB cl3DLight = 0xE3E3E3;
constexpr TColorRGB cl3DDkShadow = 0x696969;
constexpr TColorRGB clGrayText = 0x6D6D6D;
constexpr TColorRGB clWindowText = 0x000000;

// The classic theme's colour of a system colour index (0x80000000 | index in a
// stored colour value); 0 for an index the theme does not have.
constexpr TColorRGB SystemColorRGB(unsigned index)
{
    constexpr TColorRGB table[] = {
        0xC8C8C8,        // 0 scroll bar
        0x000000,        // 1 desktop
        0x99B4D1,        // 2 active caption
        0xBFCDDB,        // 3 inactive caption
        0xF0F0F0,        // 4 menu
        clWhite,         // 5 window
        0x646464,        // 6 window frame
        0x000000,        // 7 menu text
        clWindowText,    // 8 window text
        0x000000,        // 9 caption text
        0xB4B4B4,        // 10 active border
        0xF4F7FC,        // 11 inactive border
        0xABABAB,        // 12 application workspace
        0x3399FF,        // 13 highlight
        0xFFFFFF,        // 14 highlight text
        clBtnFace,       // 15
        clBtnShadow,     // 16
        clGrayText,      // 17
        0x000000,        // 18 button text
        0x434E54,        // 19 inactive caption text
        clBtnHighlight,  // 20
        cl3DDkShadow,    // 21
        cl3DLight,       // 22
        0x000000,        // 23 tooltip text
        0xFFFFE1,        // 24 tooltip background
        0x000000,        // 25 (unused)
        0x0066CC,        // 26 hot light
        0xB9D1EA,        // 27 gradient active caption
        0xD7E4F2,        // 28 gradient inactive caption
        0x3399FF,        // 29 menu highlight
        0xF0F0F0,        // 30 menu bar
    };
    return index < sizeof table / sizeof table[0] ? table[index] : 0;
}
}  // namespace hxcolor
