/*
 * Stands in for a real printer through public fields that a test sets beforehand and reads
 * afterwards. One device mode and one paper list serve whichever printer is selected, and a mode
 * stored by the engine is what it reads back next.
 */
#pragma once
// A printer object for the engine's tests: a list of printers, the selected
// one's device mode and papers, and a switch that makes every call fail.
#include "print/model/printer_system.h"

#include <stdexcept>
#include <string>
#include <vector>

class FakePrinterSystem : public PrinterSystem {
public:
    std::vector<std::string> names = {"Office Laser"};
    int selected = -1;
    DevMode mode;
    // Sizes here are in tenths of a millimetre (A4 is 2100 by 2970), while the printable size
    // below is in whole millimetres.
    std::vector<PaperInfo> papers = {
        {9, "A4", 2100, 2970}, {13, "B5 (JIS)", 1820, 2570}, {8, "A3", 2970, 4200}, {270, "長形3号", 1200, 2350}};
    int printableWidth = 200, printableHeight = 287;
    bool failing = false;
    int writes = 0;

    FakePrinterSystem()
    {
        mode.DeviceName = "Office Laser";
        mode.FormName = "A4";
        mode.PaperSize = 9;
        mode.Fields = DM_ORIENTATION | DM_PAPERSIZE | DM_COPIES;
    }

    std::vector<std::string> PrinterNames() override { return names; }
    int PrinterIndex() override { return selected; }
    // -1 asks for the default printer, which is the first name; with no names it throws.
    void SelectPrinter(int index) override
    {
        if (index == -1 && names.empty()) throw std::runtime_error(kNoDefaultPrinterMessage);
        selected = index == -1 ? 0 : index;
    }
    DevMode GetDevMode() override
    {
        Check();
        return mode;
    }
    void SetDevMode(const DevMode& m) override
    {
        // Checked first, so a failing write changes neither the mode nor the count.
        Check();
        mode = m;
        ++writes;
    }
    std::vector<PaperInfo> Papers() override
    {
        Check();
        return papers;
    }
    void PrintableSizeMM(int& w, int& h) override
    {
        Check();
        w = printableWidth;
        h = printableHeight;
    }

private:
    void Check()
    {
        if (failing) throw std::runtime_error("プリンタの設定を読めません");
    }
};
