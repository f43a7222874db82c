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
}  // namespace hxcolor
