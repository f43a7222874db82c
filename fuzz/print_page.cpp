// A print-data file (the pages of a preview file too) drawn page by page as
// the preview draws it, with the page counts and orientations read from it.
// The input is also "page.fom" in the working folder, so that FORM records
// can embed it.
#include "fuzz/fuzz_support.h"
#include "print/image_out.h"
#include "print/model/engine_state.h"
#include "print/print_fonts.h"
#include "print/qt_printer_system.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    const std::string folder = fuzz::FreshFolder("work");
    std::filesystem::current_path(folder);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ::setenv("HX_DOCUMENTS_DIR", folder.c_str(), 1);   // the drawing log
    static QGuiApplication app(*argc, *argv);
    static const std::unique_ptr<QtPrinterSystem> printers = QtPrinterSystem::ForPdf({"fuzz.pdf"});
    InitEngineState(*printers, InstalledFontFamilies(), nullptr);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string file = fuzz::WriteInput("work/page.fom", fuzz::Text(data, size));
    CountPages(file, true);
    GetPageOrientations(file, 0);
    std::ifstream in(file, std::ios::binary);
    QImage image(300, 300, QImage::Format_RGB32);
    for (int page = 0; page < 4; ++page) {
        image.fill(Qt::white);
        QPainter painter(&image);
        if (ImageOut("DAT", in, painter, 96, 0.5, 0.5, 10, page % 2 == 1, 0, 0, 0)) break;
    }
    std::ifstream again(file, std::ios::binary);
    SeekPage(again, 2, true);
    return 0;
}
