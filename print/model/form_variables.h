#pragma once
// Form variables: named places a form file declares ("&" lines), at which the
// "@" records of a data page print their texts, and the page reading of the
// renderer (the lines of one page, with the page-number record of a data page).
#include "print/model/kvx_def.h"

#include <array>
#include <istream>
#include <string>
#include <string_view>
#include <vector>

// One form variable.
struct TDataField {
    int Count = 0;                     // uses on the current page
    std::string Name;                  // upper-cased
    int X = 0, Y = 0;                  // 1/10 mm, with the declaring form's offset
    std::string FontName = "ＭＳ 明朝";
    int FontSize = 10;                 // points
    std::string Style;                 // upper-cased style word
    TColor Colour = 0;
    TColor Background = 0;             // BackColorOf
    int Alignment = 0;                 // AlignCodeOf
    int Width = 0;                     // spread width; entry 0: the line spacing
    int Once = 0;                      // 1: only the first use on a page prints
    int Centre = 0;                    // 1: the position is the first character's centre
};

// Five sections (one per form page) of 201 entries: entry 0 the line spacing,
// then the named variables in the order of declaration.
constexpr int kVariableSections = 5;
constexpr int kVariableEntries = 201;
using TDataFieldTable = std::array<std::array<TDataField, kVariableEntries>, kVariableSections>;

// Reads the variable declarations of a form file into the engine's table
// (cleared first); FormSectionCount counts the form's page ends. A read error
// is logged ("ImageOut.HensuuYomikomi") and thrown again. Always True.
bool HensuuYomikomi(const std::string& fileName, int offsetX, int offsetY);
// Entry of the named variable among entries 1-100 of a section; 0 for none.
int VarIndexOf(int section, std::string_view name);

// The first line holding "VER" of a print file (its text after "=", or the
// whole line); empty when there is none. A missing file shows the
// AssignPrintFile message.
std::string ReadPrintFileVersion(const std::string& fileName);

// A line of a print file in UTF-8, cleaned as the renderer reads it.
bool ReadPrintLine(std::istream& in, std::string& line);

// The lines of one page, up to and including its "E" line (or the file's
// end), each cleaned; for kind "DAT" with page numbers on, the page-number
// record of DrawnPage comes first (made "*" where the page gets none).
struct PageLines {
    std::vector<std::string> Lines;
    bool EndedWithE = false;   // the page ended with an "E" line
};
PageLines ReadPageLines(std::istream& in, std::string_view kind);
// The page-number record of DrawnPage ("*" when it gets no number); empty
// when the format cannot be applied.
std::string PageNumberLine();
