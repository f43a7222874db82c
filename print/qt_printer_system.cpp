/*
 * Lists printers and carries device-mode settings to and from Qt's QPrinter objects. The
 * constructors only fill the printer list; SelectPrinter must then pick an entry before settings,
 * papers or printable size can be asked for, since these go through Selected(), which throws
 * without a selection. Selected() also opens a system printer on first use and keeps it in its
 * entry, so later calls work on the same object. Sizes pass as tenths of a millimetre on the
 * device-mode side and as millimetres on Qt's.
 */
#include "print/qt_printer_system.h"

#include <QMarginsF>
#include <QPageLayout>
#include <QPrinterInfo>

#include <cmath>
#include <stdexcept>

namespace {

// DMBIN codes against Qt's paper sources.
struct Bin {
    int dmbin;
    QPrinter::PaperSource source;
};
// Searched in both directions, by source when reading a mode and by code when writing one, so each
// code and each source may stand here once only.
constexpr Bin kBins[] = {
    {1, QPrinter::OnlyOne},     {2, QPrinter::Lower},         {3, QPrinter::Middle},
    {4, QPrinter::Manual},      {5, QPrinter::Envelope},      {6, QPrinter::EnvelopeManual},
    {7, QPrinter::Auto},        {8, QPrinter::Tractor},       {9, QPrinter::SmallFormat},
    {10, QPrinter::LargeFormat}, {11, QPrinter::LargeCapacity}, {14, QPrinter::Cassette},
    {15, QPrinter::FormSource},
};

// Rounds instead of cutting off, so 209.97 mm gives 2100 and not 2099.
int TenthMM(qreal mm) { return static_cast<int>(std::lround(mm * 10)); }

}  // namespace

// An unknown code falls back to A4 without an error. A width of 2100 becomes 210.0 mm, and the
// fuzzy match lets a size slightly off a standard one count as that standard size.
QPageSize PageSizeOfPaperCode(int code)
{
    const PaperCode* p = FindPaperCode(code);
    if (!p) return QPageSize(QPageSize::A4);
    return QPageSize(QSizeF(p->Width / 10.0, p->Length / 10.0), QPageSize::Millimeter, QString(),
                     QPageSize::FuzzyMatch);
}

int PaperCodeOfPageSize(const QPageSize& size)
{
    const QSizeF mm = size.size(QPageSize::Millimeter);
    return PaperCodeForSize(TenthMM(mm.width()), TenthMM(mm.height()));
}

QtPrinterSystem::QtPrinterSystem()
{
    const QString def = QPrinterInfo::defaultPrinterName();
    for (const QPrinterInfo& info : QPrinterInfo::availablePrinters()) {
        // The list's size before the push is the index this entry is about to get. With no
        // matching name default_ stays -1.
        if (info.printerName() == def) default_ = static_cast<int>(printers_.size());
        printers_.push_back({info.printerName(), nullptr, {}});
    }
}

std::unique_ptr<QtPrinterSystem> QtPrinterSystem::ForPdf(const std::vector<QString>& outputFiles)
{
    auto system = std::unique_ptr<QtPrinterSystem>(new QtPrinterSystem(PdfTag{}));
    for (const QString& file : outputFiles) {
        // Made at once, unlike system printers: the entry's name is a file path, which Selected()
        // could not look up as a printer.
        auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(file);
        printer->setPageSize(QPageSize(QPageSize::A4));
        system->printers_.push_back({file, std::move(printer), {}});
    }
    system->default_ = outputFiles.empty() ? -1 : 0;
    return system;
}

std::vector<std::string> QtPrinterSystem::PrinterNames()
{
    std::vector<std::string> names;
    for (const Entry& e : printers_) names.push_back(e.name.toStdString());
    return names;
}

void QtPrinterSystem::SelectPrinter(int index)
{
    // -1 asks for the default printer. selected_ changes only after both checks, so a refused
    // index leaves the earlier selection in place.
    if (index == -1) {
        if (default_ < 0) throw std::runtime_error(kNoDefaultPrinterMessage);
        index = default_;
    }
    if (index < 0 || index >= static_cast<int>(printers_.size()))
        throw std::runtime_error("プリンタ番号 " + std::to_string(index) + " のプリンタはありません");
    selected_ = index;
}

QtPrinterSystem::Entry& QtPrinterSystem::Selected()
{
    if (selected_ < 0) throw std::runtime_error("プリンタが選ばれていません");
    Entry& e = printers_[static_cast<std::size_t>(selected_)];
    if (!e.printer) {
        e.printer = std::make_unique<QPrinter>(QPrinterInfo::printerInfo(e.name), QPrinter::HighResolution);
        if (!e.printer->isValid()) throw std::runtime_error("プリンタ「" + e.name.toStdString() + "」を開けません");
    }
    return e;
}

QPrinter* QtPrinterSystem::Printer()
{
    // Gives nullptr without a selection, but still throws when the selected printer cannot be
    // opened.
    return selected_ < 0 ? nullptr : Selected().printer.get();
}

DevMode QtPrinterSystem::GetDevMode()
{
    Entry& e = Selected();
    QPrinter& p = *e.printer;
    // Starts from the last written mode; what Qt can report is then laid over it, so this copy has
    // to come first.
    DevMode m = e.kept;
    const QPageLayout layout = p.pageLayout();
    const QSizeF mm = layout.pageSize().size(QPageSize::Millimeter);
    m.DeviceName = e.name.toStdString();
    m.FormName = layout.pageSize().name().toStdString();
    // Bits are added to the kept ones, so width and length bits set by an earlier SetDevMode
    // survive a read.
    m.Fields |= DM_ORIENTATION | DM_PAPERSIZE | DM_COPIES | DM_COLOR | DM_DUPLEX | DM_COLLATE | DM_YRESOLUTION |
                DM_DEFAULTSOURCE | DM_FORMNAME;
    m.Orientation = layout.orientation() == QPageLayout::Landscape ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
    m.PaperSize = PaperCodeOfPageSize(layout.pageSize());
    m.PaperWidth = TenthMM(mm.width());
    m.PaperLength = TenthMM(mm.height());
    m.Copies = p.copyCount();
    m.Color = p.colorMode() == QPrinter::Color ? DMCOLOR_COLOR : DMCOLOR_MONOCHROME;
    // Any other Qt setting, DuplexAuto included, reads as simplex.
    m.Duplex = p.duplex() == QPrinter::DuplexLongSide    ? DMDUP_VERTICAL
               : p.duplex() == QPrinter::DuplexShortSide ? DMDUP_HORIZONTAL
                                                         : DMDUP_SIMPLEX;
    m.Collate = p.collateCopies() ? 1 : 0;
    m.YResolution = p.resolution();
    // A source outside the table leaves the kept DefaultSource standing.
    for (const Bin& b : kBins)
        if (b.source == p.paperSource()) m.DefaultSource = b.dmbin;
    return m;
}

void QtPrinterSystem::SetDevMode(const DevMode& m)
{
    Entry& e = Selected();
    QPrinter& p = *e.printer;
    e.kept = m;
    p.setPageOrientation(m.Orientation == DMORIENT_LANDSCAPE ? QPageLayout::Landscape : QPageLayout::Portrait);
    QPageSize size = PageSizeOfPaperCode(m.PaperSize);
    // An explicit size wins over the paper code, but only with both bits set and both values
    // positive. A caller that changes just PaperSize must clear one of the bits, or the old
    // measurements still decide.
    if ((m.Fields & DM_PAPERLENGTH) && (m.Fields & DM_PAPERWIDTH) && m.PaperLength > 0 && m.PaperWidth > 0)
        size = QPageSize(QSizeF(m.PaperWidth / 10.0, m.PaperLength / 10.0), QPageSize::Millimeter, QString(),
                         QPageSize::FuzzyMatch);
    if (!p.setPageSize(size)) throw std::runtime_error("用紙「" + size.name().toStdString() + "」を設定できません");
    // A count of 0 or less prints one copy.
    p.setCopyCount(std::max(1, m.Copies));
    p.setColorMode(m.Color == DMCOLOR_COLOR ? QPrinter::Color : QPrinter::GrayScale);
    p.setDuplex(m.Duplex == DMDUP_VERTICAL     ? QPrinter::DuplexLongSide
                : m.Duplex == DMDUP_HORIZONTAL ? QPrinter::DuplexShortSide
                                               : QPrinter::DuplexNone);
    p.setCollateCopies(m.Collate != 0);
    // An unlisted code changes nothing, and the printer keeps its current source.
    for (const Bin& b : kBins)
        if (b.dmbin == m.DefaultSource) p.setPaperSource(b.source);
}

std::vector<PaperInfo> QtPrinterSystem::Papers()
{
    Entry& e = Selected();
    std::vector<PaperInfo> papers;
    // PDF printers have no driver to ask, so they offer the whole paper code table.
    if (pdf_) {
        for (const PaperCode& c : PaperCodes()) {
            const QPageSize size = PageSizeOfPaperCode(c.Code);
            const QSizeF mm = size.size(QPageSize::Millimeter);
            papers.push_back({c.Code, size.name().toStdString(), TenthMM(mm.width()), TenthMM(mm.height())});
        }
        return papers;
    }
    // Raised before use: the first paper without a code gets DMPAPER_USER + 1, the next + 2.
    // Numbering restarts on each call and follows the driver's order.
    int user = DMPAPER_USER;
    for (const QPageSize& size : QPrinterInfo::printerInfo(e.name).supportedPageSizes()) {
        const QSizeF mm = size.size(QPageSize::Millimeter);
        int code = PaperCodeOfPageSize(size);
        if (code == DMPAPER_USER) code = ++user;   // driver papers without a code get their own numbers
        papers.push_back({code, size.name().toStdString(), TenthMM(mm.width()), TenthMM(mm.height())});
    }
    return papers;
}

void QtPrinterSystem::PrintableSizeMM(int& width, int& height)
{
    // The cast drops fractions, so 203.8 mm is reported as 203 and the result never exceeds the
    // real area.
    const QRectF r = Selected().printer->pageLayout().paintRect(QPageLayout::Millimeter);
    width = static_cast<int>(r.width());
    height = static_cast<int>(r.height());
}
