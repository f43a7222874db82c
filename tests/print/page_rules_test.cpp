/*
 * Tests the rules that turn print records into drawing values: colours, fonts, scales, margins,
 * form variables, page splitting and page numbers. The rules read their settings from two globals,
 * KvxDef and PrintEngine, so a test sets fields there and then calls the functions. The fixture
 * puts both back around each test. Files are written in Shift_JIS to a temporary directory and
 * read back through the same functions that serve real print files.
 */
#include "platform/sjis.h"
#include "print/model/engine_state.h"
#include "print/model/form_variables.h"
#include "print/model/page_rules.h"
#include "tests/print/fake_printer.h"
#include "tests/print/print_test_files.h"
#include "tests/support/test_support.h"

#include <cmath>
#include <fstream>
#include <gtest/gtest.h>
#include <limits>
#include <sstream>
#include <string>

namespace {

class PageRules : public ::testing::Test {
protected:
    // Declared before docs, whose initialiser needs its path.
    hxtest::TempDir dir{"pagerules"};
    hxtest::ScopedEnv docs{"HX_DOCUMENTS_DIR", dir.Path()};
    FakePrinterSystem printer;

    void SetUp() override
    {
        // Each test starts from the default settings and a fresh engine state with no installed
        // fonts. The engine is handed the fixture's printer, which outlives the reset in TearDown.
        KvxDef = KvxDefaults();
        InitEngineState(printer, FontFamilies{}, nullptr);
    }
    void TearDown() override
    {
        ResetEngineState();
        KvxDef = KvxDefaults();
    }
    std::string Write(const std::string& name, const std::string& utf8) { return WriteSjisFile(dir / name, utf8); }
};

TEST_F(PageRules, ColoursByWordAndNumber)
{
    // Distinct values, so that a row shows which setting its word or number reached.
    KvxDef.UserColor1 = 0x123456;
    KvxDef.UserColor2 = 0x654321;
    KvxDef.NetColor1 = 0x111111;
    KvxDef.NetColor2 = 0x222222;
    // Colours hold red in the lowest byte: 赤 is 0x0000FF and 黄 is 0x00FFFF.
    const struct {
        const char* word;
        TColor colour;
    } cases[] = {
        {"黒", 0x000000}, {"栗", 0x000080}, {"黄緑", 0x008080}, {"暗青緑", 0x808000}, {"赤", 0x0000FF},
        {"黄", 0x00FFFF}, {"白", 0xFFFFFF}, {"薄網掛", 0x111111}, {"濃網掛", 0x222222},
        {"UCOLOR1", 0x123456}, {"ucolor1", 0x123456}, {"UColor2", 0x654321}, {"ocrpink", kOcrPink},
        {"OCRPURPLE", kOcrPurple},
        {"8", 0xC0C0C0}, {"9", 0x0000FF}, {"15", 0x00FFFF}, {"ABC", 0}, {"", 0},
        {"16", 0x000000},     // the desktop
        {"20", 0xFFFFFF},     // window
        {"28", 0xFF9933},     // highlight (RGB 33 99 FF)
        {"29", 0xFFFFFF},     // highlight text
        {"35", 0xFFFFFF},     // button highlight
        {"40", 0x111111}, {"41", 0x222222}, {"42", 0x123456}, {"43", 0x654321},
        {"36", 36}, {"12345678", 12345678}, {"$FF00", 0xFF00},
    };
    // Numbers are read in ranges. In the rows from 16 to 35 the number less 15 is the Windows
    // system colour index, so 20 gives 5, the window. 40 to 43 are the colours set above. 36 and
    // large numbers are taken as the colour itself, "$" marks hexadecimal, and an unknown or empty
    // word gives black.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.word);
        EXPECT_EQ(ColorOf(c.word, kKindData), c.colour);
    }
}

TEST_F(PageRules, FormsFadeWhileNotPrinted)
{
    KvxDef.PrintFom = false;
    EXPECT_EQ(ColorOf("赤", kKindForm), kFaintFormColor);
    EXPECT_EQ(ColorOf("42", kKindSubForm), kFaintFormColor);
    // White stays white in a faded form, so white areas do not turn into the faint colour.
    EXPECT_EQ(ColorOf("白", kKindForm), 0xFFFFFF);
    EXPECT_EQ(ColorOf("赤", kKindData), 0x0000FF);
    EXPECT_EQ(ColorOf("赤"), 0x0000FF);   // fills without a kind never fade
    KvxDef.PrintFom = true;
    EXPECT_EQ(ColorOf("赤", kKindForm), 0x0000FF);
}

TEST_F(PageRules, GreyScaleBackgroundsAlignmentAndStyles)
{
    // Without the GrayScale setting the colour passes through unchanged.
    EXPECT_EQ(GreyOf(0x0000FF), 0x0000FF);
    KvxDef.GrayScale = true;
    EXPECT_EQ(GreyOf(0x0000FF), 0x4C4C4C);   // 76: round(0.299 * 255)
    EXPECT_EQ(GreyOf(0x008000), 0x4B4B4B);   // 75: round(0.587 * 128)
    EXPECT_EQ(GreyOf(0), 0);
    EXPECT_EQ(GreyOf(0xFFFFFF), 0xFFFFFF);

    EXPECT_EQ(BackColorOf("1"), kNoBackground);
    EXPECT_EQ(BackColorOf("OFF"), kNoBackground);
    EXPECT_EQ(BackColorOf("ON"), 0xFFFFFF);
    EXPECT_EQ(BackColorOf("黄"), 0x00FFFF);
    // "0" is the colour black here, while "1" means no background, so the two are not an off and
    // on pair.
    EXPECT_EQ(BackColorOf("0"), 0);

    const std::pair<const char*, int> aligns[] = {{"CENTER", 1}, {"center", 1}, {"1", 1}, {"RIGHT", 2},
                                                  {"2", 2},      {"BOTTOM", 2}, {"LEFT", 0}, {"", 0}};
    for (const auto& [word, code] : aligns) EXPECT_EQ(AlignCodeOf(word), code) << word;
    // The letters are matched as whole words in either case, not one by one: "BU" is known, but
    // "UB" gives no style.
    const std::pair<const char*, int> styles[] = {
        {"B", fsBold}, {"i", fsItalic}, {"U", fsUnderline}, {"S", fsStrikeOut}, {"BI", fsBold | fsItalic},
        {"BU", fsBold | fsUnderline}, {"BS", fsBold | fsStrikeOut}, {"IU", fsItalic | fsUnderline},
        {"IS", fsItalic | fsStrikeOut}, {"BIU", fsBold | fsItalic | fsUnderline},
        {"BIS", fsBold | fsItalic | fsStrikeOut}, {"DU", fsUnderline}, {"UB", 0}, {"X", 0}, {"", 0}};
    for (const auto& [word, code] : styles) EXPECT_EQ(StyleCodeOf(word), code) << word;
}

TEST_F(PageRules, FontNamesAndCharsets)
{
    EXPECT_EQ(FontNameOf(""), "ＭＳ 明朝");
    EXPECT_EQ(FontNameOf("JAN"), "JAN");
    EXPECT_EQ(FontNameOf("Arial"), "Arial");
    // No fonts are installed in this state, so the OCR font falls back to ＭＳ ゴシック; once "OCRB" is
    // in the list below, that name is used.
    EXPECT_EQ(FontNameOf("OCR-B"), "ＭＳ ゴシック");
    FontFamilies fonts;
    fonts.Installed = {"IPAMincho", "OCRB", "Symbol"};
    fonts.ShiftJis = {"IPAMincho"};
    fonts.Symbol = {"Symbol"};
    // A second call replaces the font lists in the middle of the test.
    InitEngineState(printer, fonts, nullptr);
    EXPECT_EQ(FontNameOf("OCR-B"), "OCRB");
    // 128 is the Shift_JIS character set and 2 the symbol set; a font in neither list gets 0.
    EXPECT_EQ(CharsetOf("IPAMincho"), 128);
    EXPECT_EQ(CharsetOf("Symbol"), 2);
    EXPECT_EQ(CharsetOf("Other"), 0);
}

TEST_F(PageRules, ScaleRoundsHalvesToEven)
{
    // Halves go to the even neighbour, so 0.5 and 2.5 go down while 1.5 goes up.
    EXPECT_EQ(RoundEven(0.5), 0);
    EXPECT_EQ(RoundEven(1.5), 2);
    EXPECT_EQ(RoundEven(2.5), 2);
    EXPECT_EQ(RoundEven(-2.5), -2);
    EXPECT_EQ(RoundEven(2.51), 3);

    EXPECT_EQ(ScaleX(1234, kKindData), 1234);   // no scale
    // Scales are per mille: 1250 enlarges by a quarter, so 2 becomes 2.5 and 6 becomes 7.5 before
    // rounding.
    PrintEngine.HScale = 1250;
    PrintEngine.VScale = 865;
    EXPECT_EQ(ScaleX(2, kKindData), 2);   // 2.5
    EXPECT_EQ(ScaleX(6, kKindData), 8);   // 7.5
    EXPECT_EQ(ScaleY(1000, kKindForm), 865);
    EXPECT_EQ(ScaleX(6, kKindSubForm), 8);
    KvxDef.PrintFom = false;   // an embedded form shown faintly is not scaled
    EXPECT_EQ(ScaleX(6, kKindSubForm), 6);
    EXPECT_EQ(ScaleX(6, kKindForm), 8);

    // font heights: the text commands take the paper scale, others not
    EXPECT_EQ(PlainFontHeight(10, 96), -13);
    // 960 * 0.865 is taken as 830, and 830 / 72 = 11.5 is cut to 11, not rounded to 12.
    EXPECT_EQ(TextFontHeight(10, 96), -11);   // 830 / 72
    PrintEngine.VScale = 1000;
    EXPECT_EQ(TextFontHeight(10, 96), -13);
}

// Values beyond an int or a page saturate instead of overflowing.
TEST_F(PageRules, HugeValuesSaturate)
{
    const int max = std::numeric_limits<int>::max();
    EXPECT_EQ(RoundEven(1e300), max);
    // The lower bound is -max and not the smallest int, so a result can be negated without
    // overflowing.
    EXPECT_EQ(RoundEven(-1e300), -max);
    EXPECT_EQ(RoundEven(std::nan("")), 0);
    EXPECT_EQ(ClampToInt(2LL * max), max);
    EXPECT_EQ(ClampToInt(-2LL * max), -max);
    EXPECT_EQ(ClampDevice(-3000000000LL), -kDeviceLimit);
    // The sign turns over here as well, so a huge positive size ends at the negative limit.
    EXPECT_EQ(PlainFontHeight(max, 600), -kMaxFontHeight);
    EXPECT_EQ(PlainFontHeight(-max, 600), kMaxFontHeight);
    PrintEngine.VScale = 1250;
    EXPECT_EQ(TextFontHeight(max, 600), -kMaxFontHeight);
    EXPECT_EQ(ScaleX(max, kKindData), max);
    // Three summands at the int maximum would overflow an int sum; the margin must come out at the
    // device limit instead.
    PrintEngine.CurrentLeftMargin = max;
    PrintEngine.EvenPageShift = max;
    KvxDef.LeftCorrect = max;
    EXPECT_EQ(ComputeMargins(true, kKindData, true, 2.0, 2.0).X, kDeviceLimit);
}

TEST_F(PageRules, MarginsByCanvasAndKind)
{
    // Each setting has its own digits, so an expected sum shows which ones went in.
    PrintEngine.CurrentLeftMargin = 100;
    PrintEngine.CurrentTopMargin = 200;
    PrintEngine.EvenPageShift = 30;
    KvxDef.FormLeftMargin = 10;
    KvxDef.FormTopMargin = 20;
    KvxDef.LeftCorrect = 1;
    KvxDef.TopCorrect = 2;
    // A form on the printer: (100 + 10 + 1) * 2 = 222 across and (200 + 20 + 2) * 0.5 = 111 down.
    // The form margins count for kKindForm but not for an embedded form, the corrections count on
    // the printer but not in the preview, and an even page adds 30 across: (100 + 1 + 30) * 2 =
    // 262.
    const struct {
        bool printer;
        std::string_view kind;
        bool even;
        int x, y;
    } cases[] = {
        {true, kKindForm, false, 222, 111},     {true, kKindData, false, 202, 101},
        {true, kKindSubForm, true, 262, 101},   {false, kKindForm, false, 220, 110},
        {false, kKindData, false, 200, 100},    {false, kKindData, true, 260, 100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + (c.printer ? " printer" : " preview"));
        const PageMargins m = ComputeMargins(c.printer, c.kind, c.even, 2.0, 0.5);
        EXPECT_EQ(m.X, c.x);
        EXPECT_EQ(m.Y, c.y);
    }
    EXPECT_EQ(ComputeMargins(false, kKindData, false, 0.25, 0.25).X, 25);
    PrintEngine.CurrentLeftMargin = 10;   // 2.5 rounds to 2
    EXPECT_EQ(ComputeMargins(false, kKindData, false, 0.25, 0.25).X, 2);
}

TEST_F(PageRules, RecordFields)
{
    // Field 0 is the command, which is returned in capitals. A number that is empty, unreadable or
    // past the end falls back to the default, which is 0 unless given.
    const PrintRecord r(CleanPrintLine("text;10;\"20\";abc;;x12;$10"));
    EXPECT_EQ(r.Command(), "TEXT");
    EXPECT_EQ(r.Int(1), 10);
    EXPECT_EQ(r.Int(2), 20);   // double quotes are dropped
    EXPECT_EQ(r.Text(3), "abc");
    EXPECT_EQ(r.Int(4, 10), 10);   // empty: the default
    EXPECT_EQ(r.Int(5, 1), 1);     // no number: the default
    EXPECT_EQ(r.Int(6), 16);
    EXPECT_EQ(r.Text(40), "");
    EXPECT_EQ(r.Int(40), 0);
    EXPECT_EQ(PrintRecord(CleanPrintLine("E")).Command(), "E");
    // A line that already ends in ";" gets no second one; the page reading below shows one being
    // added where it is missing.
    EXPECT_EQ(CleanPrintLine("E;"), "E;");
}

TEST_F(PageRules, FormVariablesBySection)
{
    const std::string form = Write("form.fom",
                                   "*comment\r\n"
                                   "&;100;200;Name;ＭＳ ゴシック;0;b;赤;ON;RIGHT;300;1;1;\r\n"
                                   "&;0;0;行間;;;;;;;50\r\n"
                                   "&;5;6;code;;9;;;;;;;\r\n"
                                   "LINE;0;0;1;1;\r\n"
                                   "E;\r\n"
                                   "&;1;2;NAME;;;;;;;;;\r\n"
                                   "E;\r\n");
    // The two numbers are added to each variable's position: 1000 + 100 gives X 1100, and 2000 +
    // 200 gives Y 2200.
    ASSERT_TRUE(HensuuYomikomi(form, 1000, 2000));
    EXPECT_EQ(PrintEngine.FormSectionCount, 2);
    // Names are compared without regard to case and are numbered from 1, because 0 means not
    // found.
    ASSERT_EQ(VarIndexOf(0, "name"), 1);
    EXPECT_EQ(VarIndexOf(0, "CODE"), 2);
    EXPECT_EQ(VarIndexOf(0, "none"), 0);
    EXPECT_EQ(VarIndexOf(1, "NAME"), 1);
    EXPECT_EQ(VarIndexOf(2, "NAME"), 0);
    // A section number beyond the table also gives 0 and must not be used as an index.
    EXPECT_EQ(VarIndexOf(7, "NAME"), 0);
    const TDataField& v = PrintEngine.Variables[0][1];
    EXPECT_EQ(v.Name, "NAME");
    EXPECT_EQ(v.X, 1100);
    EXPECT_EQ(v.Y, 2200);
    EXPECT_EQ(v.FontName, "ＭＳ ゴシック");
    EXPECT_EQ(v.FontSize, 12);   // 0 in the file
    EXPECT_EQ(v.Style, "B");
    EXPECT_EQ(v.Colour, 0x0000FF);
    EXPECT_EQ(v.Background, 0xFFFFFF);
    EXPECT_EQ(v.Alignment, 2);
    EXPECT_EQ(v.Width, 300);
    EXPECT_EQ(v.Once, 1);
    EXPECT_EQ(v.Centre, 1);
    // 行間 is not a variable to look up: its width goes to slot 0, so it does not shift the
    // numbering and "code" is still 2.
    EXPECT_EQ(PrintEngine.Variables[0][0].Width, 50);   // the line spacing
    EXPECT_EQ(PrintEngine.Variables[0][2].FontSize, 9);

    // a second reading starts from a clear table; a missing file leaves it clear
    ASSERT_TRUE(HensuuYomikomi(dir / "missing.fom", 0, 0));
    // A missing file still returns true, so success alone does not show that there are variables.
    EXPECT_EQ(VarIndexOf(0, "NAME"), 0);
    EXPECT_EQ(PrintEngine.FormSectionCount, 0);
    EXPECT_EQ(PrintEngine.Variables[0][1].FontName, "ＭＳ 明朝");
    // The size of a clear slot is 10, while a size of 0 in a file is read as 12.
    EXPECT_EQ(PrintEngine.Variables[0][1].FontSize, 10);

    // more page ends than sections: the reading stops at the fifth
    std::string many;
    for (int i = 0; i < 7; ++i) many += "&;" + std::to_string(i) + ";0;V;\r\nE;\r\n";
    ASSERT_TRUE(HensuuYomikomi(Write("many.fom", many), 0, 0));
    // Seven sections are offered. The fifth is still read into index 4, as its X of 4 shows, but
    // the count stays at 4.
    EXPECT_EQ(PrintEngine.FormSectionCount, 4);
    EXPECT_EQ(PrintEngine.Variables[4][1].X, 4);
    EXPECT_EQ(ReadPrintFileVersion(Write("ver.dat", "*KESTRANE\r\n*VERSION=VCL.2.5\r\n")), "VCL.2.5");
}

TEST_F(PageRules, PageLinesEndAtAnELine)
{
    std::istringstream in(platform::Utf8ToSjis("TEXT;1;2;\"あ\";\r\ne\r\nLINE;0;0;1;1\r\n"));
    PageLines first = ReadPageLines(in, kKindData);
    // The closing "e" is kept as the second line, and the quotes around あ are gone.
    ASSERT_EQ(first.Lines.size(), 2u);
    EXPECT_EQ(first.Lines[0], "TEXT;1;2;あ;");
    EXPECT_TRUE(first.EndedWithE);   // a lone "e" ends the page for the renderer
    // The stream keeps its place between calls, so the next page starts after the "e". This page
    // ends with the file, hence no E, and its record gains the closing ";".
    PageLines second = ReadPageLines(in, kKindData);
    EXPECT_EQ(second.Lines, std::vector<std::string>{"LINE;0;0;1;1;"});
    EXPECT_FALSE(second.EndedWithE);

    // a CR inside a line of a file written elsewhere stays in its record
    std::istringstream cr(platform::Utf8ToSjis("TEXT;1;2;名前\rE;F;\r\nE;\r\n"));
    const PageLines one = ReadPageLines(cr, kKindData);
    ASSERT_EQ(one.Lines.size(), 2u);
    // If a CR alone ended a line, "E;F;" would look like a page end and the page would be split
    // there.
    EXPECT_EQ(one.Lines[0], "TEXT;1;2;名前\rE;F;");
    EXPECT_TRUE(one.EndedWithE);
}

TEST_F(PageRules, PageNumberRecords)
{
    KvxDef.PageBango.Switch = true;
    KvxDef.PageBango.Count = 2;
    KvxDef.PageBango.Format = "(%d/%d)";
    KvxDef.PageBango.Left = 100;
    KvxDef.PageBango.Top = 50;
    const std::string data = Write("numbers.dat",
                                   "TEXT;0;0;a;\r\nE;\r\nORIENTATION;1;\r\nE;\r\nTEXT;0;0;b;\r\nE;\r\nLINE;0;0;1;1;\r\n");
    // Four pages: a text, a page holding just an ORIENTATION record, another text, and a last one
    // with a single LINE and no closing E. The second and fourth get "0" in the list and are not
    // numbered, so the third page is number 2.
    EXPECT_EQ(CountPages(data, true), 4);
    ASSERT_EQ(PrintEngine.PageNumberList, (std::vector<std::string>{"1", "0", "2", "0"}));

    std::ifstream in(data, std::ios::binary);
    // The number is found through DrawnPage, counted from 1, while the text comes from wherever
    // the stream stands. Both must move together, so DrawnPage is set before each reading.
    PrintEngine.DrawnPage = 1;
    const PageLines page1 = ReadPageLines(in, kKindData);
    // The number record is put in front, followed by the page's own TEXT and E.
    ASSERT_EQ(page1.Lines.size(), 3u);
    EXPECT_EQ(page1.Lines[0], "TEXT;100;50;(1/2);ＭＳ 明朝;10;;黒;OFF;2;0;0;*AUTO*;");
    PrintEngine.DrawnPage = 2;
    // A page without a number still gets a first line, a bare "*;" record.
    EXPECT_EQ(ReadPageLines(in, kKindData).Lines[0], "*;");
    PrintEngine.DrawnPage = 3;
    EXPECT_EQ(ReadPageLines(in, kKindForm).Lines[0], "TEXT;0;0;b;");   // forms get no number

    // the last page, one LINE record: its number is struck out even when the
    // list would number it
    PrintEngine.PageNumberList[3] = "3";
    PrintEngine.DrawnPage = 4;
    const PageLines last = ReadPageLines(in, kKindData);
    ASSERT_EQ(last.Lines.size(), 2u);
    EXPECT_EQ(last.Lines[0].substr(0, 6), "*TEXT;");

    KvxDef.PageBango.Format = "(%s)";   // a format that cannot be applied leaves the line out
    PrintEngine.DrawnPage = 1;
    // A new stream goes back to the first page, to match DrawnPage 1.
    std::ifstream again(data, std::ios::binary);
    EXPECT_EQ(ReadPageLines(again, kKindData).Lines[0], "TEXT;0;0;a;");
}

}  // namespace
