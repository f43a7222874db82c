/*
 * Holds a fixed table of paper codes and sizes and looks it up in both directions: from a code to
 * its entry, and from a measured size to a code. Both searches walk the table from the top, so if
 * two entries could match, the earlier one wins.
 */
#include "print/model/printer_system.h"

#include <algorithm>
#include <cstdlib>

const char* const kNoDefaultPrinterMessage = "デフォルト プリンタが存在しません";

const std::vector<PaperCode>& PaperCodes()
{
    // Built on the first call and not changed afterwards, so pointers from FindPaperCode stay
    // valid until the program ends.
    static const std::vector<PaperCode> codes = {
        {1, "Letter", 2159, 2794},        {3, "Tabloid", 2794, 4318},     {4, "Ledger", 4318, 2794},
        {5, "Legal", 2159, 3556},         {6, "Statement", 1397, 2159},   {7, "Executive", 1842, 2667},
        {8, "A3", 2970, 4200},            {9, "A4", 2100, 2970},          {11, "A5", 1480, 2100},
        {12, "B4 (JIS)", 2570, 3640},     {13, "B5 (JIS)", 1820, 2570},   {14, "Folio", 2159, 3302},
        {15, "Quarto", 2150, 2750},       {16, "10x14", 2540, 3556},      {20, "Envelope #10", 1048, 2413},
        {27, "Envelope DL", 1100, 2200},  {28, "Envelope C5", 1620, 2290}, {29, "Envelope C3", 3240, 4580},
        {30, "Envelope C4", 2290, 3240},  {31, "Envelope C6", 1140, 1620}, {33, "Envelope B4", 2500, 3530},
        {34, "Envelope B5", 1760, 2500},  {43, "Japanese Postcard", 1000, 1480},
        {44, "9x11", 2286, 2794},         {45, "10x11", 2540, 2794},      {46, "15x11", 3810, 2794},
        {66, "A2", 4200, 5940},           {69, "Double Japanese Postcard", 2000, 1480},
        {70, "A6", 1050, 1480},           {71, "Japanese Envelope Kaku #2", 2400, 3320},
        {72, "Japanese Envelope Kaku #3", 2160, 2770}, {73, "Japanese Envelope Chou #3", 1200, 2350},
        {74, "Japanese Envelope Chou #4", 900, 2050},  {88, "B6 (JIS)", 1280, 1820},
        {90, "12x11", 3048, 2794},
    };
    return codes;
}

const PaperCode* FindPaperCode(int code)
{
    const auto& codes = PaperCodes();
    const auto it = std::find_if(codes.begin(), codes.end(), [&](const PaperCode& p) { return p.Code == code; });
    // Null for any code outside the table, DMPAPER_USER among them, so the result needs a check.
    return it == codes.end() ? nullptr : &*it;
}

int PaperCodeForSize(int width, int length)
{
    // Width and length are not swapped: 2105 × 2965 is A4, but 2970 × 2100 gives DMPAPER_USER.
    for (const PaperCode& p : PaperCodes())
        if (std::abs(p.Width - width) <= 10 && std::abs(p.Length - length) <= 10) return p.Code;
    return DMPAPER_USER;
}
