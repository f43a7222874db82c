/*
 * Builds the print engine as a chain in which each part works through the one before it: system
 * printers, job printer, print loop. StartPrintEngine sets up the chain and then the engine state;
 * StopPrintEngine takes everything down in reverse.
 */
#include "print/print_engine.h"

#include "print/model/engine_state.h"
#include "print/preview.h"
#include "print/print_fonts.h"
#include "print/print_loop.h"
#include "print/qt_printer_system.h"

#include <memory>

namespace {
std::unique_ptr<QtPrinterSystem>& SystemPrinters()
{
    static std::unique_ptr<QtPrinterSystem> printers;
    return printers;
}

// The print loop over the system's printers, installed behind the preview's entries.
struct SystemLoop {
    // Declared before loop, so it is destroyed after the loop that prints through it.
    std::unique_ptr<QtJobPrinter> printer;
    std::unique_ptr<TPrintLoop> loop;
};
SystemLoop& SystemPrintLoop()
{
    static SystemLoop loop;
    return loop;
}
}  // namespace

void StartPrintEngine(PrintEntries* entries)
{
    ResetEngineState();
    SystemPrinters() = std::make_unique<QtPrinterSystem>();
    SystemPrintLoop().printer = std::make_unique<QtJobPrinter>(*SystemPrinters());
    SystemPrintLoop().loop = std::make_unique<TPrintLoop>(*SystemPrintLoop().printer);
    SetPrintLoop(SystemPrintLoop().loop.get());
    InitEngineState(*SystemPrinters(), InstalledFontFamilies(), entries ? entries : &PreviewPrintEntries());
}

void StopPrintEngine()
{
    ResetEngineState();
    SetPrintLoop(nullptr);
    SystemPrintLoop().loop.reset();
    // ~QtJobPrinter may still abort an open job through the system printers, so those go last.
    SystemPrintLoop().printer.reset();
    SystemPrinters().reset();
}
