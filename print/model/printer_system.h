#pragma once
// The system's printer object as the engine sees it: the printers, the one
// selected, and the selected printer's device mode and paper list. The Qt
// layer (print/qt_printer_system.h) implements it over Qt's print support;
// tests use a fake. Every operation may throw std::exception on failure.
#include <cstdint>
#include <string>
#include <vector>

// Device-mode field bits (dmFields).
constexpr std::uint32_t DM_ORIENTATION = 0x00000001;
constexpr std::uint32_t DM_PAPERSIZE = 0x00000002;
constexpr std::uint32_t DM_PAPERLENGTH = 0x00000004;
constexpr std::uint32_t DM_PAPERWIDTH = 0x00000008;
constexpr std::uint32_t DM_SCALE = 0x00000010;
constexpr std::uint32_t DM_COPIES = 0x00000100;
constexpr std::uint32_t DM_DEFAULTSOURCE = 0x00000200;
constexpr std::uint32_t DM_PRINTQUALITY = 0x00000400;
constexpr std::uint32_t DM_COLOR = 0x00000800;
constexpr std::uint32_t DM_DUPLEX = 0x00001000;
constexpr std::uint32_t DM_YRESOLUTION = 0x00002000;
constexpr std::uint32_t DM_TTOPTION = 0x00004000;
constexpr std::uint32_t DM_COLLATE = 0x00008000;
constexpr std::uint32_t DM_FORMNAME = 0x00010000;

constexpr int DMORIENT_PORTRAIT = 1;
constexpr int DMORIENT_LANDSCAPE = 2;
constexpr int DMCOLOR_MONOCHROME = 1;
constexpr int DMCOLOR_COLOR = 2;
constexpr int DMDUP_SIMPLEX = 1;
constexpr int DMDUP_VERTICAL = 2;
constexpr int DMDUP_HORIZONTAL = 3;
constexpr int DMTT_BITMAP = 1;
constexpr int DMTT_DOWNLOAD = 2;
constexpr int DMPAPER_USER = 256;

// The printer's device mode; lengths in 1/10 mm.
struct DevMode {
    std::string DeviceName;
    std::string FormName;
    std::uint32_t Fields = 0;
    int Orientation = DMORIENT_PORTRAIT;
    int PaperSize = 0;
    int PaperLength = 0;
    int PaperWidth = 0;
    int Scale = 100;
    int Copies = 1;
    int DefaultSource = 0;
    int PrintQuality = 0;
    int Color = DMCOLOR_MONOCHROME;
    int Duplex = DMDUP_SIMPLEX;
    int YResolution = 0;
    int TTOption = 0;
    int Collate = 0;
};

// One paper of the printer's device capabilities; sizes in 1/10 mm.
struct PaperInfo {
    int Number = 0;
    std::string Name;
    int Width = 0;
    int Length = 0;
};

class PrinterSystem {
public:
    virtual ~PrinterSystem() = default;
    virtual std::vector<std::string> PrinterNames() = 0;
    // Index of the selected printer in PrinterNames(); -1 when none is.
    virtual int PrinterIndex() = 0;
    // Selects a printer; -1 the default printer. Throws (with the message
    // "デフォルト プリンタが存在しません") when -1 is asked and there is none.
    virtual void SelectPrinter(int index) = 0;
    // The selected printer's device mode, and writing it back.
    virtual DevMode GetDevMode() = 0;
    virtual void SetDevMode(const DevMode& mode) = 0;
    virtual std::vector<PaperInfo> Papers() = 0;
    // Printable width and height of the current paper, in mm.
    virtual void PrintableSizeMM(int& width, int& height) = 0;
};

// Message of a printer object that finds no default printer.
extern const char* const kNoDefaultPrinterMessage;   // "デフォルト プリンタが存在しません"

// Paper codes (DMPAPER) with their names and sizes in 1/10 mm, for mapping
// them to and from the papers of a printer driver.
struct PaperCode {
    int Code;
    const char* Name;
    int Width;
    int Length;
};
const std::vector<PaperCode>& PaperCodes();
const PaperCode* FindPaperCode(int code);
// The code whose size lies within 1 mm of width × length (1/10 mm);
// DMPAPER_USER when none does.
int PaperCodeForSize(int width, int length);
