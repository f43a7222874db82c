/*
 * Drives the Qt-backed printer system with two PDF files standing in for printers and checks what
 * arrives in the QPrinter itself. The fixture puts both files into a temporary folder, and
 * teardown resets the engine state that tests would otherwise share. Settings go in through
 * TVDBPrint and are read back from QPrinter, or the other way round; further tests paint a page,
 * start the global print engine on the machine's own printers, and resolve fonts. The font checks
 * need the IPA fonts to be installed.
 */
#include "print/model/engine_state.h"
#include "print/model/kestrane.h"
#include "print/print_engine.h"
#include "print/print_fonts.h"
#include "print/qt_printer_system.h"
#include "tests/support/test_support.h"
#include "ui/fonts.h"

#include <QFontInfo>
#include <QPageLayout>
#include <QPainter>
#include <QPrinterInfo>
#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>

namespace {

class QtPrinter : public ::testing::Test {
protected:
    // Declared first because docs and pdf take their paths from it while they are constructed;
    // destruction runs in reverse, so it also outlives them.
    hxtest::TempDir dir{"qtprint"};
    hxtest::ScopedEnv docs{"HX_DOCUMENTS_DIR", dir.Path()};
    std::unique_ptr<QtPrinterSystem> pdf =
        QtPrinterSystem::ForPdf({QString::fromStdString(dir / "one.pdf"), QString::fromStdString(dir / "two.pdf")});
    void TearDown() override { ResetEngineState(); }
};

TEST_F(QtPrinter, PaperCodesMapToQtPageSizesByMillimetres)
{
    EXPECT_EQ(PageSizeOfPaperCode(13).id(), QPageSize::JisB5);
    EXPECT_EQ(PageSizeOfPaperCode(12).id(), QPageSize::JisB4);
    EXPECT_EQ(PageSizeOfPaperCode(9).id(), QPageSize::A4);
    EXPECT_EQ(PageSizeOfPaperCode(43).id(), QPageSize::Postcard);
    for (const PaperCode& c : PaperCodes()) {
        SCOPED_TRACE(c.Name);
        // If two codes of the table shared one page size, one of them would come back as the other
        // and fail here.
        EXPECT_EQ(PaperCodeOfPageSize(PageSizeOfPaperCode(c.Code)), c.Code);
    }
    EXPECT_EQ(PaperCodeOfPageSize(QPageSize(QSizeF(123, 45), QPageSize::Millimeter)), DMPAPER_USER);
}

TEST_F(QtPrinter, PdfPrinterDeviceMode)
{
    TVDBPrint vdb(*pdf);
    ASSERT_FALSE(vdb.NoPrinter);
    EXPECT_EQ(pdf->PrinterIndex(), 0);
    EXPECT_EQ(vdb.GetPaper(), 9);
    // An unknown name leaves the size to decide, in tenths of a millimetre: 2979 is 9 off A4's
    // 2970 and still matches, 2980 is 10 off and does not.
    EXPECT_EQ(vdb.GetPaperNumber("no such paper", 2979, -1, 2100), 9);
    EXPECT_EQ(vdb.GetPaperNumber("no such paper", 2980, -1, 2100), -1);

    vdb.SetPaper(13);
    EXPECT_EQ(vdb.GetPaper(), 13);
    const QSizeF mm = pdf->Printer()->pageLayout().pageSize().size(QPageSize::Millimeter);
    EXPECT_NEAR(mm.width(), 182, 0.5);
    EXPECT_NEAR(mm.height(), 257, 0.5);

    // Set on the QPrinter directly, so GetDevMode can only report landscape if it reads the
    // printer's live state.
    pdf->Printer()->setPageOrientation(QPageLayout::Landscape);
    pdf->Printer()->setColorMode(QPrinter::Color);
    TPKVXDEF block = KvxDefaults();
    vdb.GetDevMode(block);
    EXPECT_EQ(block.Orientation, 1);
    // Still the 182 mm short side of paper 13: landscape does not swap the reported width.
    EXPECT_EQ(block.PaperWidth, 1820);
    EXPECT_EQ(block.PrinterNum, 0);
    EXPECT_GT(block.YResolution, 0);

    // A colour mode of 0 means "leave as is", so the Color set on the QPrinter above has to
    // survive this SetDevMode.
    block.ColorMode = 0;
    block.Copies = 3;
    block.Collate = 1;
    vdb.SetDevMode(block);
    EXPECT_EQ(pdf->Printer()->colorMode(), QPrinter::Color);
    EXPECT_EQ(pdf->Printer()->copyCount(), 3);
    EXPECT_TRUE(pdf->Printer()->collateCopies());
    block.ColorMode = DMCOLOR_MONOCHROME;
    block.Scale = 80;
    vdb.SetDevMode(block);
    EXPECT_EQ(pdf->Printer()->colorMode(), QPrinter::GrayScale);
    EXPECT_EQ(pdf->GetDevMode().Scale, 80);

    // Length comes first, then width, in tenths of a millimetre: 150 mm long and 100 mm wide. The
    // printable height can therefore not exceed 150 in either orientation.
    vdb.SetUserPaperSize(1500, 1000);
    EXPECT_NEAR(pdf->Printer()->pageLayout().pageSize().size(QPageSize::Millimeter).width(), 100, 0.5);
    int w = 0, h = 0;
    pdf->PrintableSizeMM(w, h);
    EXPECT_GT(w, 0);
    EXPECT_LE(h, 150);

    // The second printer keeps its own settings.
    pdf->SelectPrinter(1);
    // The same vdb follows the selection: printer 0 now has a user size, while printer 1 still
    // answers A4.
    EXPECT_EQ(vdb.GetPaper(), 9);
}

TEST_F(QtPrinter, PagesReachThePdfFile)
{
    pdf->SelectPrinter(0);
    QPainter painter;
    ASSERT_TRUE(painter.begin(pdf->Printer()));
    painter.setFont(PrintFont(QStringLiteral("ＭＳ 明朝"), 10));
    painter.drawText(100, 100, QStringLiteral("明朝の印字"));
    // Ending the painter completes the document, so the file size is checked only afterwards.
    painter.end();
    EXPECT_GT(std::filesystem::file_size(dir / "one.pdf"), 0u);
}

TEST_F(QtPrinter, SystemPrintersWithoutADefault)
{
    // With a default printer the engine would not be in the NoPrinter state that the rest of this
    // test expects.
    if (!QPrinterInfo::defaultPrinterName().isEmpty()) GTEST_SKIP() << "this machine has a printer";
    StartPrintEngine();
    EXPECT_TRUE(PrintEngine.EngineReady);
    ASSERT_TRUE(PrintEngine.VdbPrint);
    EXPECT_TRUE(PrintEngine.VdbPrint->NoPrinter);
    EXPECT_EQ(PrintEngine.VdbPrint->GetPaper(), 9);
    EXPECT_EQ(TKestrane().PrinterNum, -1);
    StopPrintEngine();
    EXPECT_FALSE(PrintEngine.EngineReady);
}

TEST_F(QtPrinter, PrintFontsAndFontLists)
{
    // The Mincho names print in Mincho; the screen mapping stays Gothic.
    EXPECT_EQ(QFontInfo(PrintFont(QStringLiteral("ＭＳ 明朝"), 10)).family(), QStringLiteral("IPAMincho"));
    // QFontInfo reports the font that was really matched, not the one requested, so a silent
    // substitution fails here.
    EXPECT_EQ(QFontInfo(PrintFont(QStringLiteral("ＭＳ Ｐ明朝"), 10)).family(), QStringLiteral("IPAPMincho"));
    EXPECT_EQ(QFontInfo(PrintFont(QStringLiteral("ＭＳ ゴシック"), 10)).family(), QStringLiteral("IPAGothic"));
    // A name without a Japanese mapping passes through unchanged.
    EXPECT_EQ(PrintFontFamily(QStringLiteral("Arial")), QStringLiteral("Arial"));
    EXPECT_EQ(PrintFont(QStringLiteral("ＭＳ 明朝"), 12).pointSize(), 12);
    EXPECT_EQ(MapWindowsFontName(QStringLiteral("ＭＳ 明朝")), QStringLiteral("IPAGothic"));

    const FontFamilies fonts = InstalledFontFamilies();
    auto has = [](const std::vector<std::string>& list, const char* name) {
        return std::find(list.begin(), list.end(), name) != list.end();
    };
    EXPECT_TRUE(has(fonts.Installed, "IPAMincho"));
    EXPECT_TRUE(has(fonts.ShiftJis, "IPAMincho"));
    EXPECT_TRUE(has(fonts.ShiftJis, "IPAGothic"));
}

}  // namespace
