#include "print/print_engine.h"

#include "print/model/engine_state.h"
#include "print/preview.h"
#include "print/print_fonts.h"
#include "print/qt_printer_system.h"

#include <memory>

namespace {
std::unique_ptr<QtPrinterSystem>& SystemPrinters()
{
    static std::unique_ptr<QtPrinterSystem> printers;
    return printers;
}
}  // namespace

void StartPrintEngine(PrintEntries* entries)
{
    ResetEngineState();
    SystemPrinters() = std::make_unique<QtPrinterSystem>();
    InitEngineState(*SystemPrinters(), InstalledFontFamilies(), entries ? entries : &PreviewPrintEntries());
}

void StopPrintEngine()
{
    ResetEngineState();
    SystemPrinters().reset();
}
