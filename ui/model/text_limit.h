#pragma once
// The length limit of the edits, counted as every fixed-width field counts
// it: in Shift-JIS bytes (platform::SjisByteLength). The text is in code
// points, as the edits' models hold it.
#include <cstddef>
#include <string>

// Shift-JIS bytes of one code point, and of a text.
std::size_t SjisWidth(char32_t c);
std::size_t SjisBytes(const std::u32string& text);

// The longest start of s that fits into room bytes (whole characters only).
std::u32string SjisFit(const std::u32string& s, std::size_t room);

// An edit turned before into after, and after passes maxBytes: the inserted
// part is cut from its end, a whole character at a time, until the text fits
// (a text already too long before keeps what it had and takes nothing). The
// caret stands after what was kept of the insertion (a code point index).
struct FittedEdit {
    std::u32string text;
    int caret = 0;
};
FittedEdit FitEdit(const std::u32string& before, const std::u32string& after, std::size_t maxBytes);
