/*
 * Holds the global PrintEngine and works out the paging and paper figures kept in it. Pages in a
 * print file are separated by lines beginning with E;, so n such lines make n + 1 pages;
 * CountPages, SeekPage and GetPageOrientations build on that. InitPageCount needs PreviewFormFile
 * and PreviewDataFile set beforehand and combines the counts of both. SetPaperScale and
 * GetPaperSize ask VdbPrint about the printer and have A4 to fall back on without one.
 */
#include "print/model/engine_state.h"

#include "platform/dialogs.h"
#include "print/model/engine_utils.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>

TEngineState PrintEngine;

namespace {

bool SameNoCase(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

bool IsPageEnd(const std::string& line)
{
    return line.size() >= 2 && (line[0] == 'E' || line[0] == 'e') && line[1] == ';';
}

bool ReadLine(std::istream& in, std::string& line)
{
    if (!std::getline(in, line)) {
        // getline fails alike at the end of the file and on a read error; bad() tells them apart,
        // so a broken read is not taken for a short file.
        if (in.bad()) throw std::runtime_error("印刷ファイルを読み込めませんでした。");
        return false;
    }
    // The files are opened in binary mode, so a CRLF line end leaves its CR here.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return true;
}

// The integer in text (blanks around allowed), def when it is none.
int IntOrDefault(std::string_view text, int def)
{
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    int value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The end test refuses trailing characters, so 12a gives def, as does a number too large for
    // int.
    return ec == std::errc() && end == text.data() + text.size() && !text.empty() ? value : def;
}

// The renderer's page total for a form of f pages and data of d pages.
int PageTotalOf(int f, int d)
{
    // Data longer than the form is rounded up to a multiple of f: f = 2 and d = 3 give 2 + 3 - 1 =
    // 4. CountPages returns at least 1, so f is not zero in the remainder.
    if (f < d) return d % f == 0 ? d : f + d - d % f;
    return f;
}

}  // namespace

std::vector<std::string> LoadFontList(const std::vector<std::string>& families)
{
    std::vector<std::string> out;
    for (const std::string& f : families)
        if (out.empty() || !SameNoCase(out.back(), f)) out.push_back(f);
    return out;
}

bool InstalledFont(const std::string& name)
{
    const auto& list = PrintEngine.Fonts.Installed;
    return std::find(list.begin(), list.end(), name) != list.end();
}

void InitEngineState(PrinterSystem& printers, const FontFamilies& fonts, PrintEntries* entries)
{
    // The reset comes first, so EngineReady is false and no old printer object remains if a later
    // step throws; that exception is logged, not passed on.
    ResetEngineState();
    PrintEngine.Entries = entries;
    try {
        PrintEngine.Fonts.Installed = LoadFontList(fonts.Installed);
        PrintEngine.Fonts.ShiftJis = LoadFontList(fonts.ShiftJis);
        PrintEngine.Fonts.Symbol = LoadFontList(fonts.Symbol);
        PrintEngine.Fonts.EastEurope = LoadFontList(fonts.EastEurope);
        PrintEngine.Fonts.Oem = LoadFontList(fonts.Oem);
        PrintEngine.VdbPrint = std::make_unique<TVDBPrint>(printers);
        PrintEngine.VdbPrint->SetTTOption(DMTT_DOWNLOAD);
        PrintEngine.EngineReady = true;
    } catch (const std::exception& e) {
        WriteKestraneError("Kestrane.Initialize", e.what());
    }
}

void ResetEngineState()
{
    // The assignment destroys the TVDBPrint held before; Entries is a plain pointer, and its
    // object is left alone.
    PrintEngine = TEngineState{};
}

bool AssignPrintFile(const std::string& fileName)
{
    if (fileName.empty()) return false;
    std::error_code ec;
    if (std::filesystem::is_regular_file(fileName, ec)) return true;
    platform::MessageDlg("<" + fileName + "> が見つかりません。", platform::MsgType::Error, platform::mbOK);
    return false;
}

int CountPages(const std::string& fileName, bool collect)
{
    if (!AssignPrintFile(fileName)) return 1;
    std::ifstream in(fileName, std::ios::binary);
    if (!in) return 1;
    collect = collect && KvxDef.PageBango.Switch;
    if (collect) PrintEngine.PageNumberList.clear();
    int ends = 0, numbered = 0;
    std::vector<std::string> page;
    auto closePage = [&] {
        // A page that is empty or holds a single ORIENTATION or LINE record gets "0" and uses up
        // no number. Data, a lone ORIENTATION line and data again give 1, 0, 2 and a
        // NumberedPageTotal of 2.
        const bool unnumbered = page.empty() || (page.size() == 1 && (page[0].find("ORIENTATION") != std::string::npos ||
                                                                     page[0].find("LINE") != std::string::npos));
        PrintEngine.PageNumberList.push_back(unnumbered ? "0" : std::to_string(++numbered));
        page.clear();
    };
    std::string line;
    while (ReadLine(in, line)) {
        if (IsPageEnd(line)) {
            ++ends;
            if (collect) closePage();
        } else if (collect) {
            page.push_back(line);
        }
    }
    if (collect) {
        // No E; line follows the last page, so it is closed here; the list then has as many
        // entries as the page count returned.
        closePage();
        PrintEngine.NumberedPageTotal = numbered;
    }
    return ends + 1;
}

void InitPageCount()
{
    const int form = CountPages(PrintEngine.PreviewFormFile, false);
    const int data = CountPages(PrintEngine.PreviewDataFile, true);
    PrintEngine.PageTotal = PageTotalOf(form, data);
    PrintEngine.ShownPage = 1;
}

bool SeekPage(std::istream& file, int pageNo, bool wrap)
{
    int ends = 0;
    if (pageNo <= 1) return true;
    std::string line;
    while (ReadLine(file, line)) {
        if (IsPageEnd(line) && ++ends == pageNo - 1) return true;
        // The rewind counts like an E; line because the last page has none: in a file of two
        // pages, pageNo 3 stops at the start of the file again.
        if (wrap && file.peek() == std::char_traits<char>::eof()) {
            file.clear();
            file.seekg(0);
            if (++ends == pageNo - 1) return true;
        }
    }
    return false;
}

std::vector<int> GetPageOrientations(const std::string& fileName, int def)
{
    std::vector<int> pages;
    std::ifstream in(fileName, std::ios::binary);
    if (fileName.empty() || !in) return pages;
    int current = def;
    std::string line;
    std::array<std::string, 3> fields;
    while (ReadLine(in, line)) {
        if (!line.empty() && line[0] == '*') continue;
        // SplitLine leaves fields it does not reach untouched, so the values of the previous line
        // have to go first.
        fields.fill({});
        SplitLine(line, ";", fields);
        std::string word = fields[0];
        for (char& c : word) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (word == "E") {
            pages.push_back(current);
            // An orientation holds for its own page; the next page starts from def again.
            current = def;
        } else if (word == "ORIENTATION") {
            current = IntOrDefault(fields[1], def);
        }
    }
    pages.push_back(current);
    return pages;
}

void GetPaperSize(int paperCode, int& widthMM, int& heightMM)
{
    struct Size { int code, w, h; };
    static constexpr Size kSizes[] = {
        {8, 297, 420}, {9, 210, 297}, {11, 148, 210}, {12, 250, 354}, {13, 182, 257}, {16, 254, 356},
        {17, 280, 432}, {44, 229, 280}, {45, 254, 280}, {46, 381, 280}, {90, 305, 280},
    };
    for (const Size& s : kSizes)
        if (s.code == paperCode) {
            widthMM = s.w;
            heightMM = s.h;
            return;
        }
    // Reached only for codes outside the table; a listed code leaves PaperSizeSource as it is.
    PrintEngine.PaperSizeSource = 2;
    int w = 210, h = 297;   // A4 when no printer can tell
    if (PrintEngine.VdbPrint && !PrintEngine.VdbPrint->NoPrinter) {
        try {
            PrintEngine.VdbPrint->Printers().PrintableSizeMM(w, h);
        } catch (const std::exception& e) {
            WriteKestraneError("GetPaperSize", e.what());
        }
    }
    widthMM = w;
    heightMM = h + 20;
}

void SetPaperScale()
{
    const int printer = PrintEngine.VdbPrint ? PrintEngine.VdbPrint->GetPaper() : DMPAPER_A4;
    const int document = KvxDef.PaperSize;
    if (printer == document) {
        PrintEngine.VScale = KvxDef.VRatio;
        PrintEngine.HScale = KvxDef.HRatio;
        return;
    }
    struct Pair { int document, printer; double v, h; };
    // Per mille from document to printer paper, v by the heights and h by the widths in
    // GetPaperSize: code 9 to 11 is 210 / 297 = 0.707 and 148 / 210 = 0.705. A pair not listed
    // leaves both scales as they were.
    static constexpr Pair kPairs[] = {
        {8, 9, 707, 707},    {8, 12, 843, 842},   {9, 11, 707, 705},   {9, 13, 865, 867},
        {12, 13, 726, 728},  {12, 9, 839, 840},   {13, 9, 1156, 1154}, {9, 12, 1192, 1190},
        {9, 8, 1414, 1414},  {12, 8, 1186, 1188},
    };
    for (const Pair& p : kPairs)
        if (p.document == document && p.printer == printer) {
            PrintEngine.VScale = p.v;
            PrintEngine.HScale = p.h;
            return;
        }
}
