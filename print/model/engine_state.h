#pragma once
// The print engine's state between the calls of the preview and the print
// loop, made once at program start, and the page services around the page
// renderer: page counts and numbers, seeking a page, page orientations, paper
// sizes and the scale from the document's paper to the printer's.
#include "print/model/form_variables.h"
#include "print/model/kvx_def.h"
#include "print/model/vdb_print.h"

#include <istream>
#include <memory>
#include <string>
#include <vector>

// The preview and the print loop; each returns its close or result code
// (0 when nothing was shown or printed). PrintCurrentPage prints one page of
// the document in the given orientation (the preview's page button).
class PrintEntries {
public:
    virtual ~PrintEntries() = default;
    virtual int RunPreview(TPKVXDEF& def) = 0;
    virtual int RunPrint(TPKVXDEF& def) = 0;
    virtual void PrintCurrentPage(TPKVXDEF& def, int page, int orientation)
    {
        (void)def;
        (void)page;
        (void)orientation;
    }
};

// Installed font families by character set, as the font source lists them.
struct FontFamilies {
    std::vector<std::string> Installed, ShiftJis, Symbol, EastEurope, Oem;
};

// The failure that stopped the drawing of a page: the command being drawn and
// the message. The renderer still answers True then (as at the file's end);
// the print loop reads this to fail the job instead of reporting it complete.
struct TDrawError {
    bool Failed = false;
    std::string Command;
    std::string Message;
};

struct TEngineState {
    std::vector<std::string> PageNumberList;   // per page its number, "0" for none
    int NumberedPageTotal = 1;
    int PageTotal = 1;
    int ShownPage = 1;
    int DrawnPage = 1;
    int CurrentLeftMargin = 0, CurrentTopMargin = 0;   // 1/10 mm
    int EvenPageShift = 0;                             // 1/10 mm
    double VScale = 0, HScale = 0;                     // per mille, 0 = none
    int PaperSizeSource = 0;
    std::string PrintMessage;
    int FormSectionCount = 0;
    TDataFieldTable Variables;                         // form variables (HensuuYomikomi)
    TDrawError DrawError;                              // of the last page drawn
    std::string PreviewFormFile, PreviewDataFile;      // the document being shown or printed
    FontFamilies Fonts;
    std::unique_ptr<TVDBPrint> VdbPrint;
    PrintEntries* Entries = nullptr;
    bool EngineReady = false;
};

extern TEngineState PrintEngine;

// Makes the state: start values, the font lists (each name kept only when it
// differs, case-insensitively, from the one before it), the printer-settings
// object on printers with TrueType option 2. EngineReady tells whether every
// step succeeded. printers and entries must outlive the state.
void InitEngineState(PrinterSystem& printers, const FontFamilies& fonts, PrintEntries* entries);
// Frees the state (program end; tests).
void ResetEngineState();
// Font list with neighbouring duplicates removed, case-insensitively.
std::vector<std::string> LoadFontList(const std::vector<std::string>& families);
bool InstalledFont(const std::string& name);

// True when the named file exists; a missing one shows "<name> が見つかりません。"
// and an empty name answers False without a message.
bool AssignPrintFile(const std::string& fileName);

// Lines beginning "E;" (either case) plus 1; 1 when the file cannot be
// opened. With collect and page numbers on, PageNumberList and
// NumberedPageTotal are rebuilt. Read errors throw std::runtime_error.
int CountPages(const std::string& fileName, bool collect);
// PageTotal from the form's and the data's page counts; ShownPage := 1.
void InitPageCount();
// Reads on until the next line read is the first of page pageNo; with wrap
// the end of the file after a line rewinds it and counts as a page end.
bool SeekPage(std::istream& file, int pageNo, bool wrap);
// Per page the value of its last ORIENTATION record (def when none or not a
// number); empty when the file cannot be opened.
std::vector<int> GetPageOrientations(const std::string& fileName, int def);
// Width and height in mm of a paper code; other codes answer the printer's
// printable size (height plus 20) and set PaperSizeSource to 2.
void GetPaperSize(int paperCode, int& widthMM, int& heightMM);
// VScale and HScale for the printer's current paper and KvxDef.PaperSize.
void SetPaperScale();
