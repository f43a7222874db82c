#pragma once
// The platform's character-width and kana mappings (hiragana to katakana,
// full width to half width and back), used for the kana readings of names
// and for fields that take only one width. Text is UTF-8 in and out.
#include <string>
#include <string_view>

namespace platform {

// Hiragana to katakana (ぁ-ゖ, ゝ, ゞ); everything else unchanged.
std::string ToKatakana(std::string_view utf8);
// Katakana to hiragana (ァ-ヶ, ヽ, ヾ); the prolonged sound mark and half-width katakana stay.
std::string ToHiragana(std::string_view utf8);
// Full-width forms to half width: katakana (voiced ones split, ガ -> ｶﾞ),
// Latin letters, digits, symbols and the ideographic space. Hiragana and kanji stay.
std::string ToHalfWidth(std::string_view utf8);
// The full-width forms of ASCII (ＡＢ１２－＃, U+FF01-FF5E) and the ideographic
// space as their ASCII characters; everything else unchanged. One character
// stays one character (both are single UTF-16 units).
std::string FullWidthAsciiToHalf(std::string_view utf8);
// Half-width forms to full width: ASCII, the space and half-width katakana
// (a following voiced mark joins the letter where a single letter exists, ｶﾞ -> ガ).
std::string ToFullWidth(std::string_view utf8);

}  // namespace platform
