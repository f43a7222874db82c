// Benchmark of the page renderer, not a test (scripts/bench-print): print-data
// files of 100 and 1,000 pages of TEXT and LINE records written through
// TKestrane and drawn into a PDF, with pages per second and the peak memory
// (VmHWM) of each run. print_render_bench [--keep FILE]
#include "print/image_out.h"
#include "print/model/engine_state.h"
#include "print/model/kestrane.h"
#include "print/print_fonts.h"
#include "print/qt_printer_system.h"

#include <QGuiApplication>
#include <QPainter>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

// Returns the number after key, which must include the colon and stand at the start of a line.
// strtol skips the blanks and stops before the unit. A missing key or unreadable file gives -1.
long StatusKb(const char* key)
{
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(key, 0) == 0) return std::strtol(line.c_str() + std::string(key).size(), nullptr, 10);
    return -1;
}

// Starts a new peak of the resident set (Linux 4.0 and later).
void ResetPeakMemory() { std::ofstream("/proc/self/clear_refs") << "5"; }

// Each page has 40 rows of two texts and a line, so 100 pages make 12,000 records. The last row
// stands at 200 + 39 * 65 = 2735. Every fifth line gets another style.
void WriteDataFile(const std::string& path, int pages)
{
    TKestrane k;
    k.DataFile = path;
    k.OpenDataFile(false);
    for (int p = 0; p < pages; ++p) {
        if (p > 0) k.NewPage();
        for (int row = 0; row < 40; ++row) {
            const int y = 200 + row * 65;
            k.PutText(150, y, "株式会社サンプル商事 第" + std::to_string(p + 1) + "期 " + std::to_string(row), "ＭＳ 明朝",
                      10, "", "黒", "OFF", "LEFT", 0);
            k.PutText(1900, y, std::to_string((p + 1) * 1000 + row) + "円", "ＭＳ 明朝", 10, "", "黒", "OFF", "RIGHT",
                      12);
            k.PutLine(150, y + 55, 1950, y + 55, 1, row % 5 == 4 ? 1 : 0, "0", false);
        }
    }
    k.CloseDataFile();
}

struct Figures {
    double pagesPerSecond;
    long peakKb;
};

// Measures drawing alone: the data file is written before the peak is reset and the clock started.
Figures DrawIntoPdf(const std::string& dir, int pages, const char* keep)
{
    const std::string data = dir + "/bench" + std::to_string(pages) + ".dat";
    const std::string pdfFile = dir + "/bench" + std::to_string(pages) + ".pdf";
    WriteDataFile(data, pages);
    ResetPeakMemory();
    const auto t0 = std::chrono::steady_clock::now();
    {
        // The block destroys the painter and the printer before the time is taken, so finishing
        // the PDF is part of the figure.
        auto pdf = QtPrinterSystem::ForPdf({QString::fromStdString(pdfFile)});
        pdf->SelectPrinter(0);
        QPrinter* device = pdf->Printer();
        QPainter painter(device);
        const int dpi = device->logicalDpiX();
        // Positions are in tenths of a millimetre, 254 to the inch: at 300 dpi the factor is 1.18,
        // and x = 150 lands on dot 177.
        const double factor = dpi / 254.0;
        std::ifstream in(data, std::ios::binary);
        int drawn = 1;
        // ImageOut draws one page per call from the stream's current position and returns true
        // with the last one. The first page is drawn by the condition itself, so drawn starts at 1
        // and newPage is called only when another page follows.
        while (!ImageOut("DAT", in, painter, dpi, factor, factor, 10, drawn % 2 == 0, 0, 0, 0)) {
            device->newPage();
            ++drawn;
        }
        painter.end();
        if (drawn != pages) std::fprintf(stderr, "drew %d of %d pages\n", drawn, pages);
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    const long peak = StatusKb("VmHWM:");
    std::filesystem::remove(data);
    // The copy has to be made before the PDF is removed below.
    if (keep && pages == 100)
        std::filesystem::copy_file(pdfFile, keep, std::filesystem::copy_options::overwrite_existing);
    std::filesystem::remove(pdfFile);
    return {pages / seconds, peak};
}

}  // namespace

int main(int argc, char** argv)
{
    // --keep FILE: keep the PDF of the 100 pages, to look at
    const char* keep = argc > 2 && std::string(argv[1]) == "--keep" ? argv[2] : nullptr;
    // The 0 leaves a platform already set by the caller in place. Qt reads the variable when the
    // application object is built, so this must come first.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QGuiApplication app(argc, argv);
    char tmpl[] = "/tmp/hx-print-bench-XXXXXX";
    // mkdtemp writes the final name into tmpl, which is why it is an array and not a pointer to a
    // literal.
    if (!mkdtemp(tmpl)) return 1;
    const std::string dir = tmpl;
    setenv("HX_DOCUMENTS_DIR", dir.c_str(), 1);
    auto printers = QtPrinterSystem::ForPdf({QString::fromStdString(dir + "/none.pdf")});
    InitEngineState(*printers, InstalledFontFamilies(), nullptr);

    // The 100 is also the size DrawIntoPdf looks for when it keeps a file, so --keep depends on it
    // staying in the list.
    const int counts[] = {100, 1000};
    Figures f[2];
    for (int i = 0; i < 2; ++i) {
        f[i] = DrawIntoPdf(dir, counts[i], keep);
        std::printf("%d pages: %.1f pages/s, peak memory %ld kB\n", counts[i], f[i].pagesPerSecond, f[i].peakKb);
    }
    // Ratios near 1 mean that neither the time per page nor the memory grows with the length of
    // the document.
    std::printf("speed ratio 1000/100: %.2f; peak memory ratio 1000/100: %.2f\n",
                f[1].pagesPerSecond / f[0].pagesPerSecond, static_cast<double>(f[1].peakKb) / f[0].peakKb);
    ResetEngineState();
    std::filesystem::remove_all(dir);
    return 0;
}
