#pragma once
// The engine's printer-settings object: reads and changes the device mode of
// the selected printer directly. No operation raises: errors are logged and
// the operation's default is answered.
#include "print/model/kvx_def.h"
#include "print/model/printer_system.h"

#include <string>

class TVDBPrint {
public:
    // Selects the default printer and sets its TrueType option to 1; without
    // a default printer NoPrinter becomes True.
    explicit TVDBPrint(PrinterSystem& printers);

    bool NoPrinter = false;

    // DMPAPER number of a paper of the selected printer: by exact name (not
    // for an empty name), then, with length and width above 0, by a size less
    // than 10 (1/10 mm) away in both; else def. 0 without a printer.
    int GetPaperNumber(const std::string& paperName, int length, int def, int width);
    int GetPaper();   // the selected printer's paper code; 9 (A4) when unknown
    void SetPaper(int code);
    void SetTTOption(int option);
    void SetUserPaperSize(int length, int width);
    void ResetUserPaperSize();
    void GetDevMode(TPKVXDEF& block);
    void SetDevMode(const TPKVXDEF& block);

    PrinterSystem& Printers() { return printers_; }

private:
    template <typename F>
    void Change(const char* tag, F change);

    PrinterSystem& printers_;
};
