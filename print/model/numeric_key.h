#pragma once
// The key filter of the engine's numeric edits: which typed characters a
// field of a given kind keeps.
#include <string_view>

// Kinds: 0 digits; 1 digits and backspace; 2 also "."; 3 digits, backspace
// and "-" (a signed integer); 4 "-" and ".". Returns key when it is kept,
// 0 when it is dropped. allSelected: the selection covers the whole text
// (also true for an empty text).
char32_t FilterNumericKey(std::string_view text, char32_t key, int kind, bool allSelected);
