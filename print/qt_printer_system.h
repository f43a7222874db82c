#pragma once
// The engine's printer object over Qt's print support: the system's printers
// (QPrinterInfo), or given PDF printers (QPrinter::PdfFormat) where no
// printer driver is wanted. Device-mode values that Qt has no setting for
// (scale, print quality, TrueType option, resolution request) are kept per
// printer so that they read back as written.
#include "print/model/printer_system.h"

#include <QPageSize>
#include <QPrinter>
#include <QString>

#include <memory>
#include <vector>

class QtPrinterSystem : public PrinterSystem {
public:
    // The printers of the system; the default one is QPrinterInfo's.
    QtPrinterSystem();
    // PDF printers writing to the given files, the first one the default.
    static std::unique_ptr<QtPrinterSystem> ForPdf(const std::vector<QString>& outputFiles);

    std::vector<std::string> PrinterNames() override;
    int PrinterIndex() override { return selected_; }
    void SelectPrinter(int index) override;
    DevMode GetDevMode() override;
    void SetDevMode(const DevMode& mode) override;
    std::vector<PaperInfo> Papers() override;
    void PrintableSizeMM(int& width, int& height) override;

    // The selected printer, to paint on; nullptr when none is selected.
    QPrinter* Printer();

private:
    struct PdfTag {};
    explicit QtPrinterSystem(PdfTag) : pdf_(true) {}

    struct Entry {
        QString name;
        std::unique_ptr<QPrinter> printer;
        DevMode kept;   // the values Qt keeps no setting for
    };
    Entry& Selected();

    std::vector<Entry> printers_;
    int default_ = -1;
    int selected_ = -1;
    bool pdf_ = false;
};

// The Qt page size of a paper code (by its millimetres), and the code of a Qt
// page size (DMPAPER_USER for a size without a code).
QPageSize PageSizeOfPaperCode(int code);
int PaperCodeOfPageSize(const QPageSize& size);
