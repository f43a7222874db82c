#pragma once
// Text helpers of the print-data file. Texts are UTF-8; every width and byte
// position counts the bytes of the text in Shift-JIS (platform::SjisCharWidth),
// as the file stores it.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Every ";" becomes ":" (";" separates the fields of a record).
std::string ColonText(std::string_view text);
// Every CR and every LF becomes a blank: a line of the file is one record,
// so no text written into it may end the line.
std::string OneLineText(std::string_view text);
// True when byte len (from 1) of the Shift-JIS form of text is the lead byte
// of a double-byte character, so that cutting after len bytes would split it.
bool CutsCharacter(std::string_view text, int len);
// n blanks; empty when n is over 126 (or not positive).
std::string Spaces(int n);
// Padded with blanks and cut to width bytes; a cut that would split a
// double-byte character keeps width - 1 bytes.
std::string FitTextLeft(std::string_view text, int width);
// The last width bytes, blanks in front of a shorter text; a start that would
// fall on the second byte of a double-byte character keeps one byte fewer.
std::string FitTextRight(std::string_view text, int width);
// "OFF" becomes "1" (no background for the renderer); other texts pass.
std::string OnOffText(std::string_view text);
inline const char* BoolText(bool b) { return b ? "TRUE" : "FALSE"; }
// Occurrences of sub in text, each found one removed before looking again.
int CountText(std::string text, std::string_view sub);

// The engine's Format for integer arguments: "%%", and "%" [index ":"] ["-"]
// [width] ["." precision] followed by d, u or x (any case), width and precision
// also "*". nullopt where the format cannot be applied (another conversion,
// too few arguments, a "%" at the end).
std::optional<std::string> FormatInts(std::string_view format, const std::vector<long long>& args);

// Text for the print-data file: characters that Shift-JIS cannot hold become
// "？", so that the widths above hold for what is written.
std::string PrintableText(std::string_view text);
