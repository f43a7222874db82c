/*
 * Drives the print preview window through its own handlers, with a fake printer and recorded
 * message boxes, and checks engine state, form state and drawn pixels. The fixture sets the global
 * KvxDef, the engine state and the preview hooks anew around each test. Tests fill KvxDef and call
 * RunPreview, mostly through Run, which puts the test's steps into the Ready hook and returns the
 * number the window closes with. Drawings are checked by grabbing the paint box and looking for
 * colours in rows computed from record coordinates in tenths of a millimetre. Print requests from
 * the window end in a recording loop instead of a printer.
 */
#include "platform/sjis.h"
#include "print/big_hint_window.h"
#include "print/margin_dialog.h"
#include "print/model/engine_state.h"
#include "print/model/engine_utils.h"
#include "print/model/kestrane.h"
#include "print/preview.h"
#include "print/print_fonts.h"
#include "tests/print/fake_printer.h"
#include "tests/print/print_test_files.h"
#include "tests/support/recording_dialog_host.h"
#include "tests/support/test_support.h"

#include <QCoreApplication>
#include <QDir>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QToolTip>

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace {

// The limit of 80 per channel also takes in the darker edge pixels of smoothed glyphs, but not the
// 0xE6E6E6 of a faint form, whose channels are 230.
bool Black(QRgb c) { return qRed(c) < 80 && qGreen(c) < 80 && qBlue(c) < 80; }

// First column with black ink in the band of rows (the frame left aside), -1 for none.
int FirstBlackColumn(const QImage& img, int top, int bottom)
{
    // Columns are the outer loop, so the first hit is the leftmost ink of the whole band. The band
    // is cut to the image less two pixels on each side: top 0 becomes 2, and a band with no rows
    // left gives -1.
    for (int x = 2; x < img.width() - 2; ++x)
        for (int y = std::max(2, top); y <= std::min(bottom, img.height() - 3); ++y)
            if (Black(img.pixel(x, y))) return x;
    return -1;
}

// Looks for an exact colour with the alpha byte masked out, so qRgb(0, 0, 0) with alpha 255 and a
// plain literal such as 0xE6E6E6 can both be passed. Unlike the band above, y is not cut to the
// image; the caller has to pass a row inside it.
bool RowHas(const QImage& img, int y, QRgb colour)
{
    for (int x = 2; x < img.width() - 2; ++x)
        if ((img.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF)) return true;
    return false;
}

bool AnyBlack(const QImage& img)
{
    return FirstBlackColumn(img, 2, img.height() - 3) >= 0;
}

// Records what the preview hands to the print loop.
struct RecordingLoop : PrintEntries {
    // Holds copies, so a test can still see the settings of the moment of the call after the
    // preview has put KvxDef back.
    std::vector<TPKVXDEF> printed;
    std::vector<std::pair<int, int>> pages;   // page, orientation
    // The :: is needed: the member hides the free function of the same name, and an unqualified
    // call would call itself without end.
    int RunPreview(TPKVXDEF& def) override { return ::RunPreview(def); }
    int RunPrint(TPKVXDEF& def) override
    {
        printed.push_back(def);
        return -1;
    }
    void PrintCurrentPage(TPKVXDEF& def, int page, int orientation) override
    {
        // Both kinds of printing add to printed, but pages grows here alone, which tells a
        // current-page print from a full one.
        printed.push_back(def);
        pages.emplace_back(page, orientation);
    }
};

// Shared set-up for all tests here. The members are built in the order they are declared and SetUp
// runs after them, so the printer and the loop exist before the engine gets hold of them; TearDown
// lets go of them before they are destroyed.
class Preview : public ::testing::Test {
protected:
    hxtest::TempDir dir{"preview"};
    // Reads dir.Path() while being built, so dir has to stay declared above it.
    hxtest::ScopedEnv docs{"HX_DOCUMENTS_DIR", dir.Path()};
    ScopedDialogHost messages;
    FakePrinterSystem printer;
    RecordingLoop loop;
    QSize windowSize{1000, 560};   // too low for A4 at 50 %: the zoom stays
    // Counted in the Created hook; 0 after RunPreview means that no window was made.
    int created = 0;

    void SetUp() override
    {
        KvxDef = KvxDefaults();
        KvxDef.Permit = true;
        InitEngineState(printer, InstalledFontFamilies(), &loop);
        // The hook reads windowSize when the form is created, so a test may change the size before
        // each Run. The window state is cleared before the resize because a maximised window would
        // not take the size.
        PreviewHooks.Created = [this](TImageDispForm& f) {
            ++created;
            f.setWindowState(Qt::WindowNoState);
            f.resize(windowSize);
        };
    }
    void TearDown() override
    {
        // The hooks hold lambdas that point to this fixture and to locals of the test, so they
        // must not outlive the test.
        PreviewHooks = {};
        ResetEngineState();
        KvxDef = KvxDefaults();
    }
    std::string Write(const std::string& name, const std::string& utf8) { return WriteSjisFile(dir / name, utf8); }

    // Runs the preview of the current KvxDef; act drives the ready form, which
    // is closed by its close box afterwards unless act closed it.
    int Run(const std::function<void(TImageDispForm&)>& act)
    {
        // act mostly captures locals of the test by reference, which works because the hook runs
        // while RunPreview is still on the stack. A failing ASSERT inside act leaves only act: the
        // form is still closed here, and the test goes on after Run.
        PreviewHooks.Ready = [act](TImageDispForm& f) {
            act(f);
            if (f.isVisible()) f.close();
        };
        return RunPreview(KvxDef);
    }
    // Grabbing makes the paint box draw at once, so a test gets the current page without waiting
    // for a paint event. State that drawing sets, such as DrawError, has to be read after this
    // call.
    static QImage Page(TImageDispForm& f) { return f.ImagePaintBox->grab().toImage(); }
    std::vector<std::string> LogLines()
    {
        // Binary mode leaves a carriage return at the end of a line if there is one, so compare
        // parts of a line rather than the whole. A log that does not exist gives an empty list.
        std::ifstream in(KestraneLogFile(), std::ios::binary);
        std::vector<std::string> lines;
        for (std::string l; std::getline(in, l);) lines.push_back(platform::SjisToUtf8(l));
        return lines;
    }
    // A form of one page (for CountPages) and, with sections, a second section
    // after an "E" line without semicolon; NAME lies 30 mm further right there.
    std::string SectionForm(bool twoSections)
    {
        // The NAME field lies at y 300 and the line at y 800, far enough apart for a test to scan
        // the rows above the line and find nothing but the field.
        std::string form = "LINE;100;800;1500;800;5;0;黒;\r\n&;200;300;NAME;;10;;黒;OFF;;0;0;0;\r\n";
        if (twoSections) form += "E\r\n&;500;300;NAME;;10;;黒;OFF;;0;0;0;\r\n";
        return Write(twoSections ? "two.fom" : "one.fom", form);
    }
    std::string ThreePages()
    {
        // "E;" stands between pages, not after each: two of them make three pages. The solid
        // square as value gives the field a clear left edge for FirstBlackColumn.
        return Write("three.dat", "*KESTRANE*\r\n@;NAME;■;\r\nE;\r\n@;NAME;■;\r\nE;\r\n@;NAME;■;\r\n");
    }
};

TEST_F(Preview, MissingFilesShowNoWindow)
{
    KvxDef.DataFile = dir / "nothing.dat";
    EXPECT_EQ(RunPreview(KvxDef), 0);
    KvxDef.DataFile = ThreePages();
    // The blanks around the path are deliberate: the message expected below names the path without
    // them.
    KvxDef.FormFile = " " + dir / "none.fom" + " ";
    EXPECT_EQ(RunPreview(KvxDef), 0);
    EXPECT_EQ(created, 0);
    ASSERT_EQ(messages.host->shown.size(), 2u);
    EXPECT_EQ(messages.host->shown[0], "<" + dir / "nothing.dat" + "> が見つかりません。");
    EXPECT_EQ(messages.host->shown[1], "<" + dir / "none.fom" + "> が見つかりません。");

    // without the engine nothing happens at all
    ResetEngineState();
    // The same missing file gave a message above; the count staying at 2 shows that the engine
    // state is asked for before the file.
    KvxDef.DataFile = dir / "nothing.dat";
    EXPECT_EQ(RunPreview(KvxDef), 0);
    EXPECT_EQ(messages.host->shown.size(), 2u);
}

TEST_F(Preview, StartZoomAndFit)
{
    KvxDef.DataFile = ThreePages();
    // Zoom counts in tenths and runs from 5 to 20, so 25 is outside; 10 is shown as "100%".
    KvxDef.Zoom = 25;
    int zoom = 0;
    QString shown;
    Run([&](TImageDispForm& f) {
        zoom = PreviewState.PreviewZoom;
        shown = f.DispZoom->text();
    });
    EXPECT_EQ(KvxDef.Zoom, 10);   // out of range: 10 before the fit
    EXPECT_EQ(zoom, 10);          // no zoom fits this low window
    EXPECT_EQ(shown, QStringLiteral("100%"));

    // a high window: the largest zoom at which A4 fits the scroll box
    windowSize = QSize(1200, 1400);
    int expected = 0;
    Run([&](TImageDispForm& f) {
        zoom = PreviewState.PreviewZoom;
        shown = f.DispZoom->text();
        const double ppi = f.PixelsPerInch();
        // Counting down from 20 makes the first hit the largest fitting zoom. The 15 and 8 pixels
        // are kept free around the paper: at 96 ppi, zoom 10 needs 794 + 15 = 809 by 1123 + 8 =
        // 1131 pixels.
        for (int n = 20; n >= 5 && expected == 0; --n)
            if (f.ScrollBox->width() >= qRound(ppi * 210 / 25.4 * n / 10) + 15 &&
                f.ScrollBox->height() >= qRound(ppi * 297 / 25.4 * n / 10) + 8)
                expected = n;
        // zooming in and out stays within 5 and 20, "100%" sets 10 again
        for (int i = 0; i < 30; ++i) f.ZoomInButtonClick();
        EXPECT_EQ(PreviewState.PreviewZoom, 20);
        EXPECT_EQ(f.DispZoom->text(), QStringLiteral("200%"));
        for (int i = 0; i < 30; ++i) f.ZoomOutButtonClick();
        EXPECT_EQ(PreviewState.PreviewZoom, 5);
        f.SpeedButton3Click();
        EXPECT_EQ(PreviewState.PreviewZoom, 10);
        f.ZoomJustButtonClick();
        EXPECT_EQ(PreviewState.PreviewZoom, expected);
        EXPECT_NEAR(f.PaperPanel->width(), ppi * 210 / 25.4 * expected / 10, 1.0);
    });
    // Guards the test itself: a result of 5 or 0 would mean that the window is too small for a
    // useful search, and a result of 10 could not be told from the zoom used when nothing is
    // fitted.
    ASSERT_GT(expected, 5);
    EXPECT_NE(expected, 10);
    EXPECT_EQ(zoom, expected);
    EXPECT_EQ(shown, QString::number(expected * 10) + QStringLiteral("%"));
}

TEST_F(Preview, FormUnderEveryPageAndDataSections)
{
    KvxDef.DataFile = ThreePages();
    KvxDef.PrintFom = false;   // the form shows faintly
    // Run once with a form of one section and once with two; FormSectionCount is the number of the
    // last section, so it is 0 and 1.
    for (const bool twoSections : {false, true}) {
        SCOPED_TRACE(twoSections ? "FormSectionCount 1" : "FormSectionCount 0");
        KvxDef.FormFile = SectionForm(twoSections);
        std::vector<int> columns;
        std::vector<bool> formLine;
        int sections = -1;
        Run([&](TImageDispForm& f) {
            sections = PrintEngine.FormSectionCount;
            EXPECT_EQ(PrintEngine.PageTotal, 3);
            EXPECT_EQ(f.WherePage->text(), QStringLiteral("1/3"));
            // Pixels per tenth of a millimetre, with 254 of them to the inch. At 96 ppi this is
            // about 0.378, so 800 units are about 302 pixels. There is no zoom factor in it, so it
            // holds at zoom 10 only.
            const double px = f.PixelsPerInch() / 254.0;
            for (int page = 1; page <= 3; ++page) {
                if (page > 1) f.DispNext();
                EXPECT_EQ(PrintEngine.ShownPage, page);
                EXPECT_EQ(PrintEngine.DrawnPage, page);
                const QImage img = Page(f);
                // the form's line, faint because forms are not printed
                const int lineY = qRound((800 + PrintEngine.CurrentTopMargin) * px);
                bool faint = false;
                // Three rows to either side allow for rounding and for the thickness of the line.
                for (int y = lineY - 3; y <= lineY + 3; ++y) faint = faint || RowHas(img, y, 0xE6E6E6);
                formLine.push_back(faint);
                // The band ends at 600, above the form's line at 800 even with the top margin
                // taken off, so the column found belongs to NAME.
                columns.push_back(FirstBlackColumn(img, 0, qRound(600 * px)));
            }
            f.DispNext();   // the last page stays
            EXPECT_EQ(PrintEngine.ShownPage, 3);
            EXPECT_EQ(f.WherePage->text(), QStringLiteral("3/3"));
        });
        EXPECT_EQ(sections, twoSections ? 1 : 0);
        EXPECT_EQ(formLine, (std::vector<bool>{true, true, true}));
        ASSERT_EQ(columns.size(), 3u);
        ASSERT_GT(columns[0], 0);
        // Sections are used in turn and start over: with two of them, pages 1, 2 and 3 take
        // sections 0, 1 and 0.
        EXPECT_EQ(columns[2], columns[0]);
        // The shift of 300 units is about 113 pixels at 96 ppi, so 50 is a wide margin and does
        // not depend on exact glyph edges.
        if (twoSections) EXPECT_GT(columns[1], columns[0] + 50);   // section 1's NAME, 30 mm to the right
        else EXPECT_EQ(columns[1], columns[0]);
    }
}

TEST_F(Preview, PagingAndJumps)
{
    KvxDef.DataFile = ThreePages();
    Run([&](TImageDispForm& f) {
        // The order matters, as each jump starts from the page the one before left. 0 and 4 are
        // outside 1 to 3 and keep page 2; blanks around a number are ignored. Text that is no
        // number and a cancelled question both lead to page 1, which shows only because page 3 was
        // up before each of them.
        const struct {
            std::optional<QString> answer;
            int page;
        } jumps[] = {{QStringLiteral("2"), 2}, {QStringLiteral("0"), 2}, {QStringLiteral("4"), 2},
                     {QStringLiteral(" 3 "), 3}, {QStringLiteral("x"), 1}, {QStringLiteral("3"), 3},
                     {std::nullopt, 1}};
        QString caption, prompt, def;
        for (const auto& j : jumps) {
            SCOPED_TRACE(j.answer ? j.answer->toStdString() : "cancelled");
            // Stands in for the input dialog, which would otherwise wait for a user. It is set
            // again in each round because it refers to that round's j.
            f.AskPage = [&](const QString& c, const QString& p, const QString& d) {
                caption = c;
                prompt = p;
                def = d;
                return j.answer;
            };
            f.PgJumpClick();
            EXPECT_EQ(PrintEngine.ShownPage, j.page);
            EXPECT_EQ(f.WherePage->text(), QString::number(j.page) + QStringLiteral("/3"));
        }
        EXPECT_EQ(caption, QStringLiteral("ページ指定"));
        EXPECT_EQ(prompt, QStringLiteral("表示したいページ番号を入力してください"));
        // The last question was asked while page 3 was shown, so the proposed number is a fixed 1
        // and not the current page.
        EXPECT_EQ(def, QStringLiteral("1"));
        f.Bottom_PageClick();
        EXPECT_EQ(PrintEngine.ShownPage, 3);
        f.DispPrev();
        EXPECT_EQ(PrintEngine.ShownPage, 2);
        f.Top_PageClick();
        f.DispPrev();
        EXPECT_EQ(PrintEngine.ShownPage, 1);
        EXPECT_EQ(PrintEngine.DrawnPage, 1);
    });
}

TEST_F(Preview, ButtonsAndCloseNumbers)
{
    KvxDef.DataFile = ThreePages();
    // CurrentPage is switched on along with it to show that Permit has the last word on that
    // button too.
    KvxDef.Permit = false;
    KvxDef.CurrentPage = true;
    // All start as true, so the check for false also fails if the form does not get as far as the
    // Ready hook.
    bool printEnabled = true, setupEnabled = true, pageEnabled = true, formButtons = true;
    EXPECT_EQ(Run([&](TImageDispForm& f) {
                  printEnabled = f.PrintButton->isEnabled();
                  setupEnabled = f.PrintSetupButton->isEnabled();
                  pageEnabled = f.CurrentPage->isEnabled();
                  formButtons = f.PrevPaper->isVisible() || f.NextPaper->isVisible();
                  EXPECT_FALSE(f.ImageOutButton->isVisible() || f.ImageOpen->isVisible() ||
                               f.ImageOpenCancel->isVisible());
                  // The handlers are called directly because click() does nothing on a disabled
                  // button; this way the handlers' own check of Permit is tested.
                  f.PrintButtonClick();   // printing is not offered
                  f.CurrentPageClick();
              }),
              1);   // the close box with the form buttons hidden
    EXPECT_FALSE(printEnabled || setupEnabled || pageEnabled || formButtons);
    EXPECT_TRUE(loop.printed.empty());

    KvxDef.Permit = true;
    // One of the two settings is enough to show both form buttons; the other button is then
    // visible but disabled.
    KvxDef.PrevPaperButton = true;
    bool nextEnabled = true;
    int prevRight = 0, whereRight = 0;
    EXPECT_EQ(Run([&](TImageDispForm& f) {
                  EXPECT_TRUE(f.PrevPaper->isVisible() && f.NextPaper->isVisible());
                  EXPECT_TRUE(f.PrintButton->isEnabled());
                  nextEnabled = f.NextPaper->isEnabled();
                  prevRight = f.PrevPaper->x();
                  // QRect::right() is the last column inside the rectangle, hence the 1 to get the
                  // edge that PrevPaper's 20 pixels are counted from.
                  whereRight = f.WherePage->geometry().right() + 1;
              }),
              0);   // the close box with the form buttons shown
    EXPECT_FALSE(nextEnabled);
    EXPECT_EQ(prevRight, whereRight + 20);
    EXPECT_EQ(Run([](TImageDispForm& f) { f.PrevPaper->click(); }), -1);
    // Needed for the next line: with NextPaper disabled, click() would not reach its handler and
    // the window would be closed by Run instead.
    KvxDef.NextPaperButton = true;
    EXPECT_EQ(Run([](TImageDispForm& f) { f.NextPaper->click(); }), 1);
    EXPECT_EQ(Run([](TImageDispForm& f) { f.CloseButton->click(); }), 0);
    EXPECT_EQ(PreviewState.PreviewForm, nullptr);
}

TEST_F(Preview, PrintingFromThePreview)
{
    KvxDef.DataFile = ThreePages();
    KvxDef.FormFile = SectionForm(false);
    // PrnDlg and Zoom are set to values other than those the print loop must get, so the test can
    // tell that they were changed for printing and that KvxDef.PrnDlg came back.
    KvxDef.PrnDlg = false;
    KvxDef.Zoom = 15;
    Run([&](TImageDispForm& f) {
        f.DispNext();
        f.PrintButtonClick();
        ASSERT_EQ(loop.printed.size(), 1u);
        // Refers into the vector; the CurrentPageClick below adds an element and may move the
        // storage, so p must not be used after it.
        const TPKVXDEF& p = loop.printed[0];
        EXPECT_TRUE(p.PrnDlg);
        EXPECT_EQ(p.Zoom, 10);
        EXPECT_EQ(p.DataFile, KvxDef.DataFile);
        EXPECT_EQ(p.FormFile, KvxDef.FormFile);
        EXPECT_EQ(p.PrinterNum, 0);
        EXPECT_FALSE(KvxDef.PrnDlg);   // given back
        EXPECT_EQ(PrintEngine.ShownPage, 2);
        EXPECT_EQ(f.WherePage->text(), QStringLiteral("2/3"));

        f.CurrentPageClick();
        ASSERT_EQ(loop.pages.size(), 1u);
        // Page 2 is the page on show, reached by the DispNext above, and not the first page.
        EXPECT_EQ(loop.pages[0], std::make_pair(2, 0));
        EXPECT_EQ(PrintEngine.DrawnPage, 2);
    });
}

TEST_F(Preview, MarginsAndLayout)
{
    KvxDef.DataFile = ThreePages();
    // Ratios are in thousandths, and the dialog edits the difference from 1000: a typed 5 is
    // stored as 1005. 1060 is outside what the dialog takes over and appears as 0, not as 60.
    KvxDef.VRatio = 1060;
    KvxDef.HRatio = 1000;
    bool spacing = false;
    QString shownRatio;
    Run([&](TImageDispForm& f) {
        // the fake printer prints 200 × 287 of A4's 210 × 297 mm
        EXPECT_EQ(PreviewState.PrintableOffsetX, 50);
        EXPECT_EQ(PreviewState.PrintableOffsetY, 50);
        EXPECT_EQ(PrintEngine.CurrentLeftMargin, -50);
        EXPECT_GT(f.PaperPanel->width(), f.ImagePaintBox->width());
        // Takes the place of showing the dialog: it fills the fields and presses the button as a
        // user would, then reports the dialog as confirmed.
        f.RunMargins = [&](Tfmyohaku& d) {
            spacing = !d.SpacingGroup->isHidden();
            shownRatio = d.EdVRatio->text();
            d.EdTop->setText(QStringLiteral("30"));
            d.EdLeft->setText(QStringLiteral("-20"));
            d.EdVRatio->setText(QStringLiteral("5"));
            d.Button1Click();
            return true;
        };
        f.SB_MARGINClick();
        EXPECT_EQ(PrintEngine.CurrentTopMargin, 30 - 50);
        EXPECT_EQ(PrintEngine.CurrentLeftMargin, -20 - 50);
    });
    EXPECT_TRUE(spacing);
    EXPECT_EQ(shownRatio, QStringLiteral("0"));
    EXPECT_EQ(KvxDef.TopMargin, 30);
    EXPECT_EQ(KvxDef.LeftMargin, -20);
    EXPECT_EQ(KvxDef.VRatio, 1005);
    EXPECT_EQ(KvxDef.HRatio, 1000);
    EXPECT_EQ(PrintEngine.VScale, 1005);

    // another paper on the printer: no spacing, the corrections stay
    KvxDef.OutPutPaper = DMPAPER_B5;
    Run([&](TImageDispForm& f) {
        f.RunMargins = [&](Tfmyohaku& d) {
            spacing = !d.SpacingGroup->isHidden();
            EXPECT_EQ(d.height(), 220);
            // Typed into a field of the hidden group; the value must not reach KvxDef, where 1005
            // stays.
            d.EdVRatio->setText(QStringLiteral("9"));
            d.Button1Click();
            return true;
        };
        f.SB_MARGINClick();
    });
    EXPECT_FALSE(spacing);
    EXPECT_EQ(KvxDef.VRatio, 1005);
    // The scale comes from the paper heights alone, 257 / 297 = 0.865; the stored 1005 does not
    // enter into it, as it would give 869.
    EXPECT_EQ(PrintEngine.VScale, 865);   // A4 onto B5
}

TEST_F(Preview, LandscapePagesTurnThePaper)
{
    // The ORIENTATION record follows "E;", so it belongs to the second page. Page 1 has no such
    // record and has to turn the printer back when it is shown again.
    KvxDef.DataFile = Write("turn.dat", "*KESTRANE*\r\nTEXT;100;100;縦;\r\nE;\r\nORIENTATION;1;\r\nTEXT;100;100;横;\r\n");
    Run([&](TImageDispForm& f) {
        const QSize portrait = f.PaperPanel->size();
        EXPECT_LT(portrait.width(), portrait.height());
        f.DispNext();
        EXPECT_EQ(printer.mode.Orientation, DMORIENT_LANDSCAPE);
        EXPECT_EQ(f.PaperPanel->size(), portrait.transposed());
        f.DispPrev();
        EXPECT_EQ(printer.mode.Orientation, DMORIENT_PORTRAIT);
    });
}

TEST_F(Preview, DraggingScrollsThePage)
{
    KvxDef.DataFile = ThreePages();
    KvxDef.Zoom = 20;
    // At 96 ppi even zoom 5 needs 561 + 8 = 569 pixels of height, so nothing fits and zoom 20
    // stays. The page is then larger than the window both ways, which gives both scroll bars room
    // to move.
    windowSize = QSize(600, 500);
    Run([&](TImageDispForm& f) {
        ASSERT_EQ(PreviewState.PreviewZoom, 20);
        QScrollBar* h = f.ScrollBox->horizontalScrollBar();
        QScrollBar* v = f.ScrollBox->verticalScrollBar();
        f.MouseDown(QPoint(100, 100));
        EXPECT_EQ(f.ImagePaintBox->cursor().shape(), Qt::SizeAllCursor);
        // The paper follows the pointer, so the bars move the other way: 100 - 60 = 40 across and
        // 100 - 70 = 30 down.
        f.MouseMove(QPoint(60, 70), true);
        EXPECT_EQ(h->value(), 40);
        EXPECT_EQ(v->value(), 30);
        f.MouseMove(QPoint(300, 300), true);   // never below 0
        EXPECT_EQ(h->value(), 0);
        EXPECT_EQ(v->value(), 0);
        f.MouseUp();
        EXPECT_FALSE(f.DragOrigin.has_value());
        EXPECT_EQ(f.ImagePaintBox->cursor().shape(), Qt::ArrowCursor);
    });
}

TEST_F(Preview, AFailedPageIsShownAsFarAsDrawn)
{
    // The file exists but cannot be read as a picture, so the failure comes in the middle of
    // drawing. The unnamed stream is closed at the end of this statement, before the preview opens
    // the file.
    std::ofstream(dir / "bad.jpg", std::ios::binary) << "no picture";
    // On page 1 the broken picture stands between two lines, so the missing line at 900 shows
    // where drawing stopped. Page 2 has a line at the same height and no picture.
    KvxDef.DataFile = Write("bad.dat", "*KESTRANE*\r\nLINE;100;100;1500;100;5;0;黒;\r\nIMAGE;100;200;500;500;" +
                                           dir / "bad.jpg" + ";0;\r\nLINE;100;900;1500;900;5;0;黒;\r\nE;\r\n"
                                           "LINE;100;900;1500;900;5;0;黒;\r\n");
    Run([&](TImageDispForm& f) {
        const double px = f.PixelsPerInch() / 254.0;
        // Turns a record's y into a pixel row, with the margin read at each call. With a margin of
        // -50 and 96 ppi, 100 becomes 50 units, which is row 19.
        const auto row = [&](int y) { return qRound((y + PrintEngine.CurrentTopMargin) * px); };
        QImage img = Page(f);
        EXPECT_TRUE(PrintEngine.DrawError.Failed);
        EXPECT_TRUE(RowHas(img, row(100), qRgb(0, 0, 0)));
        EXPECT_FALSE(RowHas(img, row(900), qRgb(0, 0, 0)));
        EXPECT_FALSE(PreviewState.PaintBusy);
        f.DispNext();
        img = Page(f);
        // The error belongs to one drawing: a page that draws through clears it.
        EXPECT_FALSE(PrintEngine.DrawError.Failed);
        EXPECT_TRUE(RowHas(img, row(900), qRgb(0, 0, 0)));
    });
}

// The page's form naming itself in a FORM record is shown once, with what
// follows the record; the refusal is logged.
TEST_F(Preview, PageFormNamingItselfIsShownOnce)
{
    // The path is built before the file is written because the form's own text has to contain it.
    const std::string self = dir / "self.fom";
    // The FORM record asks for the same form 400 units lower; followed, it would put the line of
    // 100 at 500 as well.
    Write("self.fom", "LINE;100;100;1500;100;5;0;黒;\r\nFORM;" + self +
                          ";FALSE;0;400;\r\nLINE;100;900;1500;900;5;0;黒;\r\n");
    KvxDef.FormFile = self;
    KvxDef.DataFile = Write("one.dat", "*KESTRANE*\r\nLINE;100;1200;1500;1200;5;0;黒;\r\n");
    Run([&](TImageDispForm& f) {
        const double px = f.PixelsPerInch() / 254.0;
        const auto row = [&](int y) { return qRound((y + PrintEngine.CurrentTopMargin) * px); };
        const QImage img = Page(f);
        EXPECT_TRUE(RowHas(img, row(100), qRgb(0, 0, 0)));
        EXPECT_FALSE(RowHas(img, row(500), qRgb(0, 0, 0)));   // not again 40 mm lower
        EXPECT_TRUE(RowHas(img, row(900), qRgb(0, 0, 0)));
        EXPECT_TRUE(RowHas(img, row(1200), qRgb(0, 0, 0)));
    });
    const std::vector<std::string> lines = LogLines();
    ASSERT_FALSE(lines.empty());
    // Each line has to be the refusal, but their number is left open because it depends on how
    // often the page is drawn.
    for (const std::string& l : lines)
        EXPECT_NE(l.find("ImageOut.(FORM):フォーム<" + self + ">が自分自身"), std::string::npos) << l;
}

TEST_F(Preview, ADataFileGoneWhileShownIsReportedOnce)
{
    KvxDef.DataFile = Write("gone.dat", "*KESTRANE*\r\nLINE;100;100;1500;100;5;0;黒;\r\n");
    Run([&](TImageDispForm& f) {
        // The file was there when the pages were counted and is missing at the draws that follow;
        // three grabs ask for three draws, but one message may appear.
        std::filesystem::remove(KvxDef.DataFile);
        for (int i = 0; i < 3; ++i) (void)Page(f);
        // Lets work queued by the draws run while the form still exists, so that a late second
        // message would be counted.
        QCoreApplication::processEvents();
        EXPECT_FALSE(PreviewState.PaintBusy);
    });
    ASSERT_EQ(messages.host->shown.size(), 1u);
    EXPECT_EQ(messages.host->shown[0], "\"" + KvxDef.DataFile + "\"が見つかりません。");
}

TEST_F(Preview, SavedPreviewOpensWithItsPagesAndHeader)
{
    // a bitmap for an IMAGE record
    QImage pic(20, 20, QImage::Format_RGB32);
    pic.fill(Qt::black);
    ASSERT_TRUE(pic.save(QString::fromStdString(dir / "pic.bmp")));
    const std::string form = Write("doc.fom", "LINE;100;800;1500;800;5;0;黒;\r\nBOX;100;1000;600;1200;3;0;黒;白;0;\r\n");
    TKestrane k;
    k.DataFile = dir / "doc.dat";
    k.FormFile = form;
    k.Title = "月次帳票";
    k.TopMargin = 30;
    k.LeftMargin = 20;
    k.Orientation = 0;
    k.UserColor1 = 0x00FF00;
    // Set on the component only and not copied to KvxDef below, so finding it there after the file
    // is opened shows that it was read from the file's header.
    k.NetColor2 = 0x123456;
    k.PrintFom = true;
    k.OpenDataFile(false);
    // Drawn in the first user colour, so page 1 comes out the same later only if that colour is
    // restored too.
    k.PutText(200, 200, "一頁目の本文", "ＭＳ 明朝", 12, "", "UCOLOR1", "OFF", "LEFT", 0);
    k.NewPage();
    k.PutText(200, 400, "二頁目", "ＭＳ 明朝", 12, "", "黒", "OFF", "LEFT", 0);
    k.NewPage();
    k.PutLine(200, 1400, 1800, 1400, 3, 0, "黒", false);
    k.CloseDataFile();
    {
        // Added after CloseDataFile so that the record lands behind all written ones; with no page
        // break before it, the picture belongs to page 3.
        std::ofstream(k.DataFile, std::ios::binary | std::ios::app)
            << platform::Utf8ToSjis("IMAGE;300;1500;500;1700;" + dir / "pic.bmp" + ";0;\r\n");
    }

    const std::string out = dir / "saved";
    std::filesystem::create_directory(out);
    TPKVXDEF doc = KvxDefaults();
    k.Permit = true;
    // KvxDef as the component hands it over
    KvxDef.FormFile = k.FormFile;
    KvxDef.DataFile = k.DataFile;
    KvxDef.Title = k.Title;
    KvxDef.PrintFom = true;
    KvxDef.TopMargin = 30;
    KvxDef.LeftMargin = 20;
    KvxDef.UserColor1 = 0x00FF00;
    Run([&](TImageDispForm& f) {
        // The pages as drawn from the original files, kept to be compared pixel by pixel with
        // those of the saved copy. The window size and the zoom must not change in between.
        std::vector<QImage> before;
        for (int p = 1; p <= 3; ++p) {
            if (p > 1) f.DispNext();
            before.push_back(Page(f));
        }
        f.SavePreviewFile(out, "月次帳票");
        // The target name becomes the data file, the form file and the prefix of copied pictures,
        // here pic.bmp as 月次帳票_pic.bmp. The paths inside the saved records must point to these
        // copies and not to the originals.
        const std::string kvx = out + "/月次帳票.KVX";
        ASSERT_TRUE(std::filesystem::exists(kvx));
        ASSERT_TRUE(std::filesystem::exists(out + "/月次帳票.KVF"));
        EXPECT_TRUE(std::filesystem::exists(out + "/月次帳票_pic.bmp"));
        const std::string saved = platform::SjisToUtf8(hxtest::ReadFileBytes(kvx));
        EXPECT_NE(saved.find("*FORMFILE=" + out + "/月次帳票.KVF\r\n"), std::string::npos);
        EXPECT_NE(saved.find("IMAGE;300;1500;500;1700;" + out + "/月次帳票_pic.bmp;0;\r\n"), std::string::npos);
        EXPECT_EQ(hxtest::ReadFileBytes(out + "/月次帳票.KVF"), hxtest::ReadFileBytes(form));

        // the document's settings change; the opened file brings its own
        KvxDef.TopMargin = 0;
        KvxDef.LeftMargin = 0;
        KvxDef.UserColor1 = 0x0000FF;
        KvxDef.PrintFom = false;
        KvxDef.PaperSize = DMPAPER_B5;
        f.OpenPreviewFile(kvx);
        EXPECT_EQ(PrintEngine.PreviewDataFile, kvx);
        EXPECT_EQ(PrintEngine.PreviewFormFile, out + "/月次帳票.KVF");
        EXPECT_TRUE(f.ImageOpenCancel->isEnabled());
        EXPECT_EQ(KvxDef.PaperSize, DMPAPER_A4);
        EXPECT_EQ(KvxDef.OutPutPaper, 0);
        EXPECT_EQ(KvxDef.Orientation, 0);
        EXPECT_EQ(KvxDef.TopMargin, 30);
        EXPECT_EQ(KvxDef.LeftMargin, 20);
        EXPECT_EQ(KvxDef.UserColor1, 0x00FF00);
        EXPECT_EQ(KvxDef.NetColor2, 0x123456);
        EXPECT_TRUE(KvxDef.PrintFom);
        EXPECT_EQ(PrintEngine.PageTotal, 3);
        EXPECT_EQ(f.WherePage->text(), QStringLiteral("1/3"));
        for (int p = 1; p <= 3; ++p) {
            SCOPED_TRACE(p);
            if (p > 1) f.DispNext();
            EXPECT_EQ(Page(f), before[static_cast<std::size_t>(p - 1)]);
        }

        // back to the document with its settings
        f.ImageOpenCancel_Click();
        EXPECT_EQ(PrintEngine.PreviewDataFile, k.DataFile);
        // What comes back is KvxDef as it stood just before OpenPreviewFile, with the values
        // changed above, and not as it was when the preview started.
        EXPECT_EQ(KvxDef.UserColor1, 0x0000FF);
        EXPECT_EQ(KvxDef.PaperSize, DMPAPER_B5);
        EXPECT_FALSE(f.ImageOpenCancel->isEnabled());

        // a file that is no print file
        const std::string other = Write("other.KVX", "just text\r\n");
        f.OpenPreviewFile(other);
        // The refused file must leave the shown document in place.
        EXPECT_EQ(PrintEngine.PreviewDataFile, k.DataFile);
    });
    ASSERT_FALSE(messages.host->shown.empty());
    EXPECT_EQ(messages.host->shown.back(), "[KESTRANE]印刷ファイルではありません。");
    (void)doc;
}

// The saved records name files by folder and name, one record a line and the
// fields split at ";": a name that no record can hold is refused before
// anything is written.
TEST_F(Preview, ASaveToANameNoRecordCanHoldIsRefused)
{
    const std::string form = Write("doc.fom", "LINE;100;800;1500;800;5;0;黒;\r\n");
    Write("pic.bmp", "BM");
    KvxDef.FormFile = form;
    // Names files in all three places that a save rewrites: the header line, a FORM record and an
    // IMAGE record.
    KvxDef.DataFile = Write("doc.dat", "*KESTRANE*\r\n*FORMFILE=" + form + "\r\nFORM;" + form + ";FALSE;0;0;\r\n" +
                                           "IMAGE;300;1500;500;1700;" + dir / "pic.bmp" + ";0;\r\n");
    KvxDef.Title = "月次帳票";
    // Each case puts one kind of forbidden character into either the folder or the base name: line
    // feed, carriage return, both together, the field separator, a quote, and a character that
    // Shift-JIS does not have.
    const struct {
        std::string folder, base;
    } cases[] = {
        {"改\n行", "月次帳票"}, {"復\r帰", "月次帳票"}, {"saved", "月次\n帳票"}, {"saved", "月次\r\n帳票"},
        {"区;切", "月次帳票"},  {"saved", "月次\"帳票"}, {"saved", "月次😀"},
    };
    const std::string refused = "保存先のフォルダ名またはファイル名に、印刷ファイルに書けない文字（改行、「;」、「\"」、"
                                "シフトJISにない文字）が含まれているため、保存できません。\r\n"
                                "別のフォルダ名・ファイル名を指定して、もう一度保存してください。";
    Run([&](TImageDispForm& f) {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.folder + "/" + c.base);
            const std::string out = dir / c.folder;
            std::filesystem::create_directory(out);
            messages.host->shown.clear();
            f.SavePreviewFile(out, c.base);
            EXPECT_TRUE(std::filesystem::is_empty(out)) << "nothing written";
            EXPECT_EQ(messages.host->shown, std::vector<std::string>{refused});
            // Painting must work again after a refusal, or the page would stay blank from then on.
            EXPECT_FALSE(PreviewState.PaintBusy);
            // Several cases share the folder "saved", and the check for an empty folder needs it
            // made new each time.
            std::filesystem::remove_all(out);
        }
        // an unusual name the records can hold is saved
        messages.host->shown.clear();
        const std::string out = dir / "保存 先 (1)";
        std::filesystem::create_directory(out);
        f.SavePreviewFile(out, "月次 帳票's");
        EXPECT_TRUE(messages.host->shown.empty());
        EXPECT_TRUE(std::filesystem::exists(out + "/月次 帳票's.KVX"));
    });
}

TEST_F(Preview, FormCreationIsRetried)
{
    KvxDef.DataFile = ThreePages();
    // Called before each attempt with its number, counted from 1. Attempts 1 and 2 fail and the
    // third gives a form, so its NextPaperClick can return 1 while the log holds two lines.
    PreviewHooks.Creating = [](int attempt) {
        if (attempt <= 2) throw std::runtime_error("ウィンドウを作成できません");
    };
    EXPECT_EQ(Run([](TImageDispForm& f) { f.NextPaperClick(); }), 1);
    std::vector<std::string> log = LogLines();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_NE(log[0].find("  PREVIEW.CreateForm:ウィンドウを作成できません(1)"), std::string::npos) << log[0];
    EXPECT_NE(log[1].find("(2)"), std::string::npos);

    // The two lines of the first part would otherwise be counted with the lines expected below.
    std::filesystem::remove(KestraneLogFile());
    PreviewHooks.Creating = [](int) { throw std::runtime_error("ウィンドウを作成できません"); };
    // The Ready hook is not reached here, so the 0 comes from giving up and not from a closed
    // window.
    EXPECT_EQ(Run([](TImageDispForm&) {}), 0);
    log = LogLines();
    ASSERT_EQ(log.size(), 7u);   // six attempts, then the preview's own line
    EXPECT_NE(log[5].find("(6)"), std::string::npos);
    EXPECT_NE(log[6].find("PREVIEW.開始:ウィンドウを作成できません"), std::string::npos) << log[6];
}

TEST_F(Preview, ScreenshotOfAJapaneseDocument)
{
    InstallBigHintWindow();
    EXPECT_EQ(QToolTip::font().family(), BigHintFontFamily());
    // through the component, as a report previews
    ResetEngineState();
    InitEngineState(printer, InstalledFontFamilies(), &PreviewPrintEntries());
    TKestrane k;
    k.DataFile = dir / "report.dat";
    k.Title = "消費税集計表";
    k.DelFile = false;
    k.OpenDataFile(false);
    const char* texts[] = {"消費税集計表　第一頁", "課税売上高の内訳", "最終頁　合計"};
    for (int i = 0; i < 3; ++i) {
        if (i > 0) k.NewPage();
        k.PutText(200, 200, texts[i], "ＭＳ 明朝", 16, "", "黒", "OFF", "LEFT", 0);
        k.PutBox(200, 400, 1800, 900, 3, 0, "黒", "白", 1);
    }
    k.CloseDataFile();
    windowSize = QSize(1100, 900);
    QString zoom, where, caption;
    // Set directly and not through Run, because k.Preview() starts the preview itself. The hook
    // therefore has to close the form as its last step, or the call would not return.
    PreviewHooks.Ready = [&](TImageDispForm& f) {
        // The large window may start at a fitted zoom; this sets 10, so the label and the picture
        // do not depend on the fit.
        f.SpeedButton3Click();
        zoom = f.DispZoom->text();
        where = f.WherePage->text();
        caption = f.windowTitle();
        EXPECT_TRUE(AnyBlack(Page(f)));
        // The picture is kept in the build folder for people to look at; the test only checks that
        // there is black ink and that the file could be written.
        const QString artefacts = QStringLiteral(HX_BINARY_DIR) + QStringLiteral("/test-artefacts");
        QDir().mkpath(artefacts);
        EXPECT_TRUE(f.grab().save(artefacts + QStringLiteral("/preview-japanese-3-pages.png")));
        f.CloseButtonClick();
    };
    EXPECT_FALSE(k.Preview());   // closed with CloseButton: 0
    EXPECT_EQ(zoom, QStringLiteral("100%"));
    EXPECT_EQ(where, QStringLiteral("1/3"));
    EXPECT_EQ(caption, QStringLiteral("消費税集計表"));
}

}  // namespace
