#pragma once
// The print engine's settings block: what a report hands to the preview and
// the print loop. Texts are whole strings (paths are never cut to a fixed size).
#include "db/common/message_dialogs.h"   // TColor

#include <cstdint>
#include <string>

// The engine's version text, written into every print-data file.
extern const char* const KestraneVersion;   // "VCL.2.5"

// Alignment codes of the page number (and of the header's PAGENOALIGNMENT).
enum TAlignment : int { taLeftJustify = 0, taCenter = 1, taRightJustify = 2 };

// DMPAPER codes the engine names itself.
constexpr int DMPAPER_A3 = 8;
constexpr int DMPAPER_A4 = 9;
constexpr int DMPAPER_A5 = 11;
constexpr int DMPAPER_B4 = 12;
constexpr int DMPAPER_B5 = 13;

// The OCR colours a component starts with (TColor: blue in the high byte).
constexpr TColor kOcrGreen = 0x2CBE00;
constexpr TColor kOcrBlue = 0xAC661F;
constexpr TColor kOcrBrown = 0x23234D;    // RGB 77, 35, 35
constexpr TColor kOcrPink = 0x7F02F0;     // RGB 240, 2, 127
constexpr TColor kOcrOrange = 0x41B3FE;
constexpr TColor kOcrViolet = 0x903D57;
constexpr TColor kOcrPurple = 0x741A82;
constexpr TColor kNetColorDefault = 0xC0C0C0;

// Page-number settings.
struct TPAGEBANGO {
    bool Switch = false;          // print page numbers
    std::int32_t Left = 0;        // 1/10 mm
    std::int32_t Top = 0;         // 1/10 mm
    std::int32_t Alignment = 0;   // 0 left, 1 centre, 2 right
    std::string FontName;
    std::int32_t FontSize = 0;    // points
    std::string Format;           // one %d (page) or two (page, total)
    std::int32_t Count = 0;       // number of %d in Format
};

// The settings block. A value-initialised block has every field zero or empty
// (the print entry starts from that); KvxDefaults() gives the start-up values.
struct TPKVXDEF {
    std::string FormFile;         // form (FOM) file
    std::string DataFile;         // print-data (DAT) file
    std::string Title;            // preview window caption
    std::string DeviceName;       // filled from the printer
    std::string FormName;         // filled from the printer
    std::string DocTitle;         // document title for the spooler
    std::int32_t PrinterNum = 0;  // printer index, -1 default printer
    std::int32_t PaperSize = 0;   // DMPAPER code of the document
    std::int32_t OutPutPaper = 0; // DMPAPER code of the output paper, 0 = same
    std::int32_t VRatio = 0, HRatio = 0;   // per mille
    std::string PaperName;
    std::int32_t Orientation = 0; // 0 portrait, 1 landscape
    std::int32_t TopMargin = 0, LeftMargin = 0, EvenLeftShift = 0, TopCorrect = 0, LeftCorrect = 0,
                 FormTopMargin = 0, FormLeftMargin = 0;   // 1/10 mm
    std::int32_t BinNum = 0;      // paper source (DMBIN code)
    TColor NetColor1 = 0, NetColor2 = 0, UserColor1 = 0, UserColor2 = 0;
    TColor OcrGreen = 0, OcrBlue = 0, OcrBrown = 0, OcrPink = 0, OcrOrange = 0, OcrViolet = 0, OcrPurple = 0;
    bool PrintFom = false, PrnDlg = false;
    std::int32_t Zoom = 0;        // preview zoom step (10 = 100 %)
    bool SizeChange = false, ImageOut = false, CurrentPage = false, PrevPaperButton = false,
         NextPaperButton = false, ModeSw = false;
    std::int32_t PaperLength = 0, PaperWidth = 0;   // 1/10 mm
    std::int32_t Scale = 0, Copies = 0, PrintQuality = 0, ColorMode = 0, Duplex = 0, Collate = 0;
    std::int32_t YResolution = 0;
    bool Permit = false, GrayScale = false;
    std::int32_t DmFields = 0;    // the printer's device-mode field mask
    TPAGEBANGO PageBango;
};

// The start-up values of the engine's settings block.
TPKVXDEF KvxDefaults();

// The one settings block of the program; the preview and the print loop read it.
extern TPKVXDEF KvxDef;
