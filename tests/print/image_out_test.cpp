#include "platform/sjis.h"
#include "print/image_out.h"
#include "print/metafile_svg.h"
#include "print/model/engine_state.h"
#include "print/model/engine_utils.h"
#include "print/model/form_variables.h"
#include "print/model/kestrane.h"
#include "print/print_fonts.h"
#include "print/qt_printer_system.h"
#include "tests/print/fake_printer.h"
#include "tests/print/metafile_files.h"
#include "tests/print/print_test_files.h"
#include "tests/support/test_support.h"

#include <QElapsedTimer>
#include <QImage>
#include <QMap>
#include <QPainter>
#include <QPdfWriter>
#include <QSvgRenderer>

#include <array>
#include <cstdio>
#include <fstream>
#include <gtest/gtest.h>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

bool Ink(QRgb c)
{
    return (c & 0xFFFFFF) != 0xFFFFFF;
}

// The colour most pixels of the rectangle have, white left aside.
QRgb Dominant(const QImage& img, const QRect& rect)
{
    QMap<QRgb, int> counts;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            if (Ink(img.pixel(x, y))) ++counts[img.pixel(x, y) & 0xFFFFFF];
    QRgb best = 0xFFFFFF;
    int most = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > most) {
            most = it.value();
            best = it.key();
        }
    return best;
}

bool AnyInk(const QImage& img, const QRect& rect)
{
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            if (Ink(img.pixel(x, y))) return true;
    return false;
}

int LowestInkRow(const QImage& img)
{
    for (int y = img.height() - 1; y >= 0; --y)
        if (AnyInk(img, QRect(0, y, img.width(), 1))) return y;
    return -1;
}

int FirstInkColumn(const QImage& img, int row)
{
    for (int x = 0; x < img.width(); ++x)
        if (Ink(img.pixel(x, row))) return x;
    return -1;
}

QRgb At(const QImage& img, int x, int y)
{
    return img.pixel(x, y) & 0xFFFFFF;
}

class Renderer : public ::testing::Test {
protected:
    hxtest::TempDir dir{"render"};
    hxtest::ScopedEnv docs{"HX_DOCUMENTS_DIR", dir.Path()};
    FakePrinterSystem printer;

    void SetUp() override
    {
        KvxDef = KvxDefaults();
        InitEngineState(printer, InstalledFontFamilies(), nullptr);
    }
    void TearDown() override
    {
        ResetEngineState();
        KvxDef = KvxDefaults();
    }
    std::string Write(const std::string& name, const std::string& utf8) { return WriteSjisFile(dir / name, utf8); }
    // One page drawn into a white image at 1 pixel per 1/10 mm (fonts at 254 dpi).
    QImage Draw(std::istream& in, const std::string& kind = "DAT", double factor = 1.0, bool* result = nullptr,
                int size = 600)
    {
        QImage img(size, size, QImage::Format_RGB32);
        img.fill(Qt::white);
        QPainter painter(&img);
        const bool r = ImageOut(kind, in, painter, 254, factor, factor, 10, false, 0, 0, 0);
        painter.end();
        if (result) *result = r;
        return img;
    }
    QImage Draw(const std::string& records, const std::string& kind = "DAT", double factor = 1.0,
                bool* result = nullptr, int size = 600)
    {
        std::istringstream in(platform::Utf8ToSjis(records));
        return Draw(in, kind, factor, result, size);
    }
};

TEST_F(Renderer, TextColours)
{
    KvxDef.UserColor1 = 0x00FF00;
    const struct {
        const char* colour;
        bool grey;
        QRgb expected;
    } cases[] = {
        {"8", false, qRgb(192, 192, 192)}, {"UCOLOR1", false, qRgb(0, 255, 0)}, {"ucolor1", false, qRgb(0, 255, 0)},
        {"ABC", false, qRgb(0, 0, 0)},     {"赤", false, qRgb(255, 0, 0)},       {"赤", true, qRgb(76, 76, 76)},
        {"黒", true, qRgb(0, 0, 0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.colour) + (c.grey ? " grey" : ""));
        KvxDef.GrayScale = c.grey;
        const QImage img = Draw(std::string("TEXT;10;10;■;;20;;") + c.colour + ";OFF;;0;0;");
        EXPECT_EQ(Dominant(img, QRect(0, 0, 300, 200)), c.expected & 0xFFFFFF);
    }
    // white stays white in grey scale
    KvxDef.GrayScale = true;
    const QImage img = Draw("FRECT;0;0;200;200;赤;0;\nFRECT;50;50;150;150;白;0;\n");
    EXPECT_EQ(At(img, 10, 10), qRgb(76, 76, 76) & 0xFFFFFF);
    EXPECT_EQ(At(img, 100, 100), 0xFFFFFFu);
}

TEST_F(Renderer, FormShowsFaintlyInThePreviewWhileNotPrinted)
{
    const std::string form = "LINE;10;100;300;100;5;0;赤;\nBOX;50;150;250;250;5;0;黒;白;0;\n";
    KvxDef.PrintFom = false;
    QImage img = Draw(form, "FOM");
    EXPECT_EQ(At(img, 150, 100), 0xE6E6E6u);
    EXPECT_EQ(At(img, 50, 200), 0xE6E6E6u);
    EXPECT_EQ(At(img, 150, 200), 0xFFFFFFu);
    KvxDef.PrintFom = true;
    img = Draw(form, "FOM");
    EXPECT_EQ(At(img, 150, 100), qRgb(255, 0, 0) & 0xFFFFFF);
    EXPECT_EQ(At(img, 50, 200), 0u);
}

TEST_F(Renderer, PageEndsAndMargins)
{
    std::istringstream file(platform::Utf8ToSjis("LEFTMARGIN;0;\nLINE;100;0;100;100;1;0;黒;\nE;\n"
                                                 "LEFTMARGIN;50;\nLEFTMARGIN;50;\nLINE;100;0;100;100;1;0;黒;\nE;\n"
                                                 "LINE;100;0;100;100;1;0;黒;\n"));
    const int expected[] = {100, 150, 100};
    for (int page = 0; page < 3; ++page) {
        SCOPED_TRACE(page + 1);
        bool atEnd = false;
        const QImage img = Draw(file, "DAT", 1.0, &atEnd);
        EXPECT_EQ(atEnd, page == 2);   // only the last page has no "E" line
        EXPECT_NEAR(FirstInkColumn(img, 50), expected[page], 1);
        EXPECT_EQ(PrintEngine.CurrentLeftMargin, 0);
    }
    EXPECT_FALSE(PrintEngine.DrawError.Failed);
}

TEST_F(Renderer, FormVariables)
{
    const std::string form = Write("vars.fom",
                                   "&;100;100;NAME;;10;;黒;OFF;;0;0;0;\r\n"
                                   "&;300;100;ONCE;;10;;黒;OFF;;0;1;0;\r\n"
                                   "&;0;0;行間;;;;;;;50;\r\n");
    ASSERT_TRUE(HensuuYomikomi(form, 0, 0));
    const int one = LowestInkRow(Draw("@;NAME;■;\n"));
    ASSERT_GT(one, 100);
    EXPECT_EQ(LowestInkRow(Draw("@;NAME;■;\n@;NAME;■;\n@;NAME;■;\n")), one + 100);
    EXPECT_EQ(LowestInkRow(Draw("@;ONCE;■;\n@;ONCE;■;\n@;ONCE;■;\n")), one);
    EXPECT_FALSE(AnyInk(Draw("@;NOSUCH;■;\n"), QRect(0, 0, 600, 600)));
    // each page starts counting again
    EXPECT_EQ(LowestInkRow(Draw("@;NAME;■;\n")), one);
}

TEST_F(Renderer, PageNumbers)
{
    KvxDef.PageBango = {true, 100, 100, 0, "ＭＳ 明朝", 10, "(%d/%d)", 2};
    const std::string data = Write("numbered.dat", "TEXT;300;300;■;\r\nE;\r\nORIENTATION;1;\r\n");
    ASSERT_EQ(CountPages(data, true), 2);
    std::ifstream in(data, std::ios::binary);
    PrintEngine.DrawnPage = 1;
    EXPECT_TRUE(AnyInk(Draw(in), QRect(0, 0, 250, 200)));
    PrintEngine.DrawnPage = 2;
    EXPECT_FALSE(AnyInk(Draw(in), QRect(0, 0, 600, 600)));
}

TEST_F(Renderer, MemoWrapsWithinItsBox)
{
    const QImage img = Draw("MEMO;10;10;200;100;■■■■■■■■■■■■■■■■■■■■;-1;;10;;黒;\n");
    EXPECT_TRUE(AnyInk(img, QRect(10, 10, 190, 30)));
    EXPECT_TRUE(AnyInk(img, QRect(10, 50, 190, 25)));    // the second line
    EXPECT_FALSE(AnyInk(img, QRect(201, 0, 399, 600)));  // nothing passes the right side
    EXPECT_FALSE(AnyInk(img, QRect(0, 100, 600, 500)));  // the third line would pass the bottom
}

TEST_F(Renderer, FillModes)
{
    // mode 1 is filled first, under a box that comes before it; mode 0 in its turn
    QImage img = Draw("BOX;10;10;100;100;1;0;黒;白;0;\nFRECT;50;50;150;150;赤;1;\n");
    EXPECT_EQ(At(img, 75, 75), 0xFFFFFFu);
    EXPECT_EQ(At(img, 125, 125), qRgb(255, 0, 0) & 0xFFFFFF);
    img = Draw("BOX;10;10;100;100;1;0;黒;白;0;\nFRECT;50;50;150;150;赤;0;\n");
    EXPECT_EQ(At(img, 75, 75), qRgb(255, 0, 0) & 0xFFFFFF);
    // mode 2 combines with what lies below by AND: yellow and cyan give green
    img = Draw("FRECT;0;0;100;100;黄;0;\nFRECT;50;50;150;150;空;2;\nFRECT;0;200;50;250;赤;3;\n");
    EXPECT_EQ(At(img, 75, 75), qRgb(0, 255, 0) & 0xFFFFFF);
    EXPECT_EQ(At(img, 125, 125), qRgb(0, 255, 255) & 0xFFFFFF);
    EXPECT_EQ(At(img, 25, 225), 0xFFFFFFu);   // other modes draw nothing
}

TEST_F(Renderer, MarumojiBoldCircle)
{
    auto ring = [&](const char* style) {
        const QImage img = Draw(std::string("MARUMOJI;100;100;80;;;10;") + style + ";黒;\n", "DAT", 5.0, nullptr, 1000);
        int n = 0;
        for (int x = 250; x < 350; ++x) n += Ink(img.pixel(x, 500)) ? 1 : 0;
        return n;
    };
    EXPECT_NEAR(ring("B"), 10, 1);   // 2 (1/10 mm) at 5 pixels each
    EXPECT_NEAR(ring(""), 5, 1);
}

TEST_F(Renderer, Pictures)
{
    QImage red(10, 10, QImage::Format_RGB32);
    red.fill(qRgb(255, 0, 0));
    ASSERT_TRUE(red.save(QString::fromStdString(dir / "red.bmp"), "BMP"));
    ASSERT_TRUE(red.save(QString::fromStdString(dir / "red.jpg"), "JPEG", 95));
    QImage cyan(10, 10, QImage::Format_RGB32);
    cyan.fill(qRgb(0, 255, 255));
    ASSERT_TRUE(cyan.save(QString::fromStdString(dir / "cyan.bmp"), "BMP"));

    QImage img = Draw("IMAGE;0;0;100;100;" + dir / "red.bmp" + ";0;\nIMAGE;200;0;300;100;" + dir / "red.jpg" +
                      ";0;\nFRECT;0;200;100;300;黄;0;\nIMAGE;0;200;100;300;" + dir / "cyan.bmp" +
                      ";1;\nIMAGE;200;200;300;300;" + dir / "missing.bmp" + ";0;\n");
    EXPECT_EQ(At(img, 50, 50), qRgb(255, 0, 0) & 0xFFFFFF);
    const QColor jpeg(img.pixel(250, 50));
    EXPECT_GT(jpeg.red(), 200);
    EXPECT_LT(jpeg.green(), 60);
    EXPECT_EQ(At(img, 50, 250), qRgb(0, 255, 0) & 0xFFFFFF);   // AND
    EXPECT_FALSE(AnyInk(img, QRect(200, 200, 100, 100)));       // a missing picture draws nothing
    EXPECT_FALSE(PrintEngine.DrawError.Failed);
}

// WMF and EMF pictures stretched into their boxes over a yellow page: mode 0
// copies the picture, mode 1 combines it by AND (cyan and yellow give green).
TEST_F(Renderer, MetafilePictures)
{
    const QRgb red = qRgb(255, 0, 0) & 0xFFFFFF, cyan = qRgb(0, 255, 255) & 0xFFFFFF;
    const QRgb green = qRgb(0, 255, 0) & 0xFFFFFF, yellow = qRgb(255, 255, 0) & 0xFFFFFF;
    hxtest::WriteFileBytes(dir / "pic.wmf", TwoColourWmf());
    hxtest::WriteFileBytes(dir / "pic.emf", TwoColourEmf());
    for (const char* name : {"pic.wmf", "pic.emf"}) {
        SCOPED_TRACE(name);
        const std::string file = dir / name;
        const QImage img = Draw("FRECT;0;0;600;600;黄;0;\nIMAGE;100;100;300;200;" + file +
                                ";0;\nIMAGE;100;400;300;500;" + file + ";1;\n");
        EXPECT_FALSE(PrintEngine.DrawError.Failed) << PrintEngine.DrawError.Message;
        EXPECT_EQ(At(img, 150, 150), red);
        EXPECT_EQ(At(img, 250, 150), cyan);
        EXPECT_EQ(At(img, 150, 450), red);
        EXPECT_EQ(At(img, 250, 450), green);
        // nothing outside the boxes
        for (const QPoint p : {QPoint(95, 150), QPoint(303, 150), QPoint(150, 95), QPoint(150, 203), QPoint(303, 450)})
            EXPECT_EQ(At(img, p.x(), p.y()), yellow) << p.x() << "," << p.y();

        // at 200 % the AND goes at the device's pixels: the box lies at 100-300, 100-200
        QImage zoomed(600, 600, QImage::Format_RGB32);
        QPainter painter(&zoomed);
        std::istringstream in(platform::Utf8ToSjis("FRECT;0;0;300;300;黄;0;\nIMAGE;50;50;150;100;" + file + ";1;\n"));
        ImageOut("DAT", in, painter, 254, 1.0, 1.0, 20, false, 0, 0, 0);
        painter.end();
        EXPECT_EQ(At(zoomed, 150, 150), red);
        EXPECT_EQ(At(zoomed, 250, 150), green);
        EXPECT_EQ(At(zoomed, 303, 150), yellow);
        EXPECT_EQ(At(zoomed, 150, 95), yellow);
    }
}

// On a PDF the picture stays a drawing; without AND it is drawn over what lies below.
TEST_F(Renderer, MetafileOntoAPdf)
{
    hxtest::WriteFileBytes(dir / "pic.emf", TwoColourEmf());
    {
        QPdfWriter pdf(QString::fromStdString(dir / "pic.pdf"));
        pdf.setResolution(254);   // one unit per 1/10 mm
        pdf.setPageMargins(QMarginsF());
        QPainter painter(&pdf);
        std::istringstream in(platform::Utf8ToSjis("FRECT;0;0;600;600;黄;0;\nIMAGE;100;100;300;200;" + dir / "pic.emf" +
                                                   ";1;\n"));
        ImageOut("DAT", in, painter, 254, 1.0, 1.0, 10, false, 0, 0, 0);
    }
    ASSERT_FALSE(PrintEngine.DrawError.Failed) << PrintEngine.DrawError.Message;
    Output("pdftoppm -r 254 -png -singlefile '" + dir / "pic.pdf" + "' '" + dir / "pic" + "'");
    const QImage page(QString::fromStdString(dir / "pic.png"));
    ASSERT_FALSE(page.isNull());
    // the PDF's colours come back within a step or two
    auto near = [&](int x, int y, QRgb expected) {
        const QColor c(page.pixel(x, y)), e(expected);
        return std::abs(c.red() - e.red()) + std::abs(c.green() - e.green()) + std::abs(c.blue() - e.blue()) < 8;
    };
    EXPECT_TRUE(near(150, 150, qRgb(255, 0, 0)));
    EXPECT_TRUE(near(250, 150, qRgb(0, 255, 255)));
    EXPECT_TRUE(near(305, 150, qRgb(255, 255, 0)));   // clipped to its box
    EXPECT_TRUE(near(150, 205, qRgb(255, 255, 0)));
}

// A picture the library cannot read is the page's recorded error, as a broken BMP.
TEST_F(Renderer, BrokenMetafileIsRecorded)
{
    const std::string emf = TwoColourEmf();
    std::string badRecord = emf;
    badRecord.replace(92, 4, std::string(4, '\0'));   // the first record after the header is 0 bytes long
    std::string descriptionPastTheEnd = emf;           // 16 characters of description far past the file
    Put32(descriptionPastTheEnd, 60, 16);
    Put32(descriptionPastTheEnd, 64, 1 << 20);
    std::string hugeLargestRecord = TwoColourWmf();    // the largest record of 2^31 words
    Put32(hugeLargestRecord, 22 + 12, 0x7FFFFFFF);
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"junk.wmf", "this is no metafile at all"},
        {"cut.wmf", TwoColourWmf().substr(0, 60)},
        {"junk.emf", "this is no metafile at all"},
        {"cut.emf", emf.substr(0, emf.size() - 30)},
        {"record.emf", badRecord},
        {"empty.emf", ""},
        {"description.emf", descriptionPastTheEnd},
        {"largest.wmf", hugeLargestRecord},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(KestraneLogFile());
        hxtest::WriteFileBytes(dir / c.name, c.bytes);
        bool atEnd = false;
        const QImage img = Draw("IMAGE;0;0;100;100;" + dir / c.name + ";0;\nLINE;0;200;500;200;3;0;黒;\nE;\n", "DAT",
                                1.0, &atEnd);
        EXPECT_TRUE(atEnd);
        EXPECT_TRUE(PrintEngine.DrawError.Failed);
        EXPECT_EQ(PrintEngine.DrawError.Command, "IMAGE");
        EXPECT_FALSE(AnyInk(img, QRect(0, 195, 600, 10)));
        std::ifstream log(KestraneLogFile(), std::ios::binary);
        std::string line;
        ASSERT_TRUE(std::getline(log, line));
        line = platform::SjisToUtf8(line);
        EXPECT_TRUE(std::regex_search(line, std::regex(std::string(R"(ImageOut\.\(IMAGE\):画像ファイル<.*)") + c.name +
                                                       ">を読み込めませんでした（.+）。")))
            << line;
    }
}

// A converter that crashes or needs more memory than its limit ends as the
// page's recorded error; the program goes on and the next page draws.
TEST_F(Renderer, MetafileConverterFailureIsRecorded)
{
    for (const std::string hook : {"abort", "allocate"}) {
        SCOPED_TRACE(hook);
        const std::string file = dir / (hook + ".emf");   // a file of its own: converted afresh
        hxtest::WriteFileBytes(file, TwoColourEmf());
        {
            const hxtest::ScopedEnv env("HX_METAFILE_CHILD_TEST", hook);
            Draw("IMAGE;0;0;100;100;" + file + ";0;\n");
        }
        EXPECT_TRUE(PrintEngine.DrawError.Failed);
        EXPECT_EQ(PrintEngine.DrawError.Command, "IMAGE");
        EXPECT_NE(PrintEngine.DrawError.Message.find(hook + ".emf"), std::string::npos);
        const std::string next = dir / (hook + "-next.emf");
        hxtest::WriteFileBytes(next, TwoColourEmf());
        const QImage img = Draw("IMAGE;0;0;100;100;" + next + ";0;\n");
        EXPECT_FALSE(PrintEngine.DrawError.Failed) << PrintEngine.DrawError.Message;
        EXPECT_EQ(At(img, 25, 50), qRgb(255, 0, 0) & 0xFFFFFF);
    }
}

// Texts of a WMF are CP932 and may hold the characters XML escapes.
TEST_F(Renderer, WmfTextsBecomeUtf8)
{
    const MetafileSvg svg = WmfToSvg(TwoColourWmf(platform::Utf8ToSjis("日本<&>")));
    ASSERT_TRUE(svg.Error.empty()) << svg.Error;
    EXPECT_NE(svg.Svg.find(">日本&lt;&amp;&gt;</text>"), std::string::npos) << svg.Svg;
    EXPECT_TRUE(QSvgRenderer(QByteArray::fromStdString(svg.Svg)).isValid());
}

std::vector<std::string> LogLines()
{
    std::ifstream log(KestraneLogFile(), std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(log, line);) lines.push_back(platform::SjisToUtf8(line));
    return lines;
}

// A form drawn by a FORM record sits at the record's place; forms that embed
// themselves or each other, or embed one another many times over, draw a
// bounded page with one recorded error and one log line.
TEST_F(Renderer, EmbeddedForms)
{
    KvxDef.PrintFom = true;
    const std::string frame = Write("frame.fom", "LINE;0;0;100;0;3;0;赤;\r\n");
    QImage img = Draw("FORM;" + frame + ";FALSE;0;100;\nFORM;" + frame + ";FALSE;0;200;\n");
    EXPECT_EQ(At(img, 50, 100), qRgb(255, 0, 0) & 0xFFFFFF);
    EXPECT_EQ(At(img, 50, 200), qRgb(255, 0, 0) & 0xFFFFFF);
    EXPECT_FALSE(PrintEngine.DrawError.Failed) << PrintEngine.DrawError.Message;

    const std::string self = dir / "self.fom";
    Write("self.fom", "LINE;0;0;100;0;3;0;赤;\r\nFORM;" + self + ";FALSE;0;10;\r\nFORM;" + self +
                          ";FALSE;0;20;\r\nFORM;" + self + ";FALSE;0;30;\r\nFORM;" + self + ";FALSE;0;40;\r\n");
    const std::string a = dir / "a.fom", b = dir / "b.fom";
    Write("a.fom", "LINE;0;0;100;0;3;0;赤;\r\nFORM;" + b + ";FALSE;0;50;\r\n");
    Write("b.fom", "LINE;0;0;100;0;3;0;赤;\r\nFORM;" + a + ";FALSE;0;50;\r\n");
    // f0 embeds f1 four times, f1 embeds f2 four times ... f5: 4^5 forms without a bound
    for (int k = 0; k < 6; ++k) {
        std::string records = "LINE;0;0;100;0;3;0;赤;\r\n";
        for (int i = 0; i < 4 && k < 5; ++i)
            records += "FORM;" + dir / ("f" + std::to_string(k + 1) + ".fom") + ";FALSE;0;0;\r\n";
        Write("f" + std::to_string(k) + ".fom", records);
    }
    // d0 embeds d1 ... d9 embeds nothing: each once, nested deeper than forms go
    for (int k = 0; k < 10; ++k)
        Write("d" + std::to_string(k) + ".fom",
              "LINE;0;0;100;0;3;0;赤;\r\n" +
                  (k < 9 ? "FORM;" + dir / ("d" + std::to_string(k + 1) + ".fom") + ";FALSE;0;0;\r\n" : ""));
    const struct {
        std::string form;
        const char* message;
    } cases[] = {
        {self, "自分自身を埋め込んでいます"},
        {dir / "d0.fom", "埋め込みが深すぎます"},
        {a, "自分自身を埋め込んでいます"},
        {dir / "f0.fom", "埋め込むフォームが多すぎます"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.form);
        std::filesystem::remove(KestraneLogFile());
        img = Draw("FORM;" + c.form + ";FALSE;0;100;\nLINE;0;500;500;500;3;0;黒;\n");
        EXPECT_EQ(At(img, 50, 100), qRgb(255, 0, 0) & 0xFFFFFF);   // the form itself is drawn
        EXPECT_EQ(At(img, 250, 500), 0u);                           // and the page's records after it
        EXPECT_TRUE(PrintEngine.DrawError.Failed);
        EXPECT_EQ(PrintEngine.DrawError.Command, "FORM");
        EXPECT_NE(PrintEngine.DrawError.Message.find(c.message), std::string::npos) << PrintEngine.DrawError.Message;
        const std::vector<std::string> lines = LogLines();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].find("ImageOut.(FORM):" + PrintEngine.DrawError.Message), std::string::npos) << lines[0];
    }
    // the next page starts afresh
    Draw("FORM;" + frame + ";FALSE;0;100;\n");
    EXPECT_FALSE(PrintEngine.DrawError.Failed);
}

// The page's own form is being drawn from the start of its page: a FORM
// record naming it, directly or through a second form, is refused with one
// recorded error and one log line, and the records after it are drawn.
TEST_F(Renderer, PageFormNamingItselfIsDrawnOnce)
{
    KvxDef.PrintFom = true;
    const std::string self = dir / "self.fom", a = dir / "a.fom", b = dir / "b.fom";
    Write("self.fom", "LINE;0;0;100;0;3;0;赤;\r\nFORM;" + dir / "./self.fom" +
                          ";FALSE;0;50;\r\nLINE;0;300;500;300;3;0;黒;\r\nE;\r\nLINE;0;0;100;0;3;0;緑;\r\n");
    Write("a.fom", "LINE;0;0;100;0;3;0;赤;\r\nFORM;" + b + ";FALSE;0;50;\r\nLINE;0;300;500;300;3;0;黒;\r\n");
    Write("b.fom", "LINE;0;0;100;0;3;0;青;\r\nFORM;" + a + ";FALSE;0;50;\r\n");
    const struct {
        std::string file, held;   // the page's form, and its name as the preview holds it
        const char* refused;      // the form the refused FORM record names
        int second;               // the Y of the second form (0: none)
    } cases[] = {{self, self, "/self.fom>", 0}, {a, " " + a + "\t", "/a.fom>", 50}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        std::filesystem::remove(KestraneLogFile());
        PrintEngine.PreviewFormFile = c.held;
        std::ifstream in(c.file, std::ios::binary);
        const QImage img = Draw(in, "FOM");
        EXPECT_EQ(At(img, 50, 0), qRgb(255, 0, 0) & 0xFFFFFF);
        if (c.second > 0) {
            EXPECT_EQ(At(img, 50, c.second), qRgb(0, 0, 255) & 0xFFFFFF);
        }
        EXPECT_FALSE(AnyInk(img, QRect(0, c.second + 30, 600, 240 - c.second)));   // not drawn again below
        EXPECT_EQ(At(img, 250, 300), 0u);                                // the records after the refused one
        EXPECT_TRUE(PrintEngine.DrawError.Failed);
        EXPECT_EQ(PrintEngine.DrawError.Command, "FORM");
        EXPECT_NE(PrintEngine.DrawError.Message.find(std::string(c.refused) + "が自分自身を埋め込んでいます"),
                  std::string::npos)
            << PrintEngine.DrawError.Message;
        const std::vector<std::string> lines = LogLines();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].find("ImageOut.(FORM):" + PrintEngine.DrawError.Message), std::string::npos) << lines[0];
    }
    // A data page that embeds the page's form draws it as any other form.
    const std::string frame = Write("frame.fom", "LINE;0;0;100;0;3;0;赤;\r\n");
    PrintEngine.PreviewFormFile = frame;
    EXPECT_EQ(At(Draw("FORM;" + frame + ";FALSE;0;100;\n"), 50, 100), qRgb(255, 0, 0) & 0xFFFFFF);
    EXPECT_FALSE(PrintEngine.DrawError.Failed) << PrintEngine.DrawError.Message;
}

TEST_F(Renderer, DrawingErrorStopsThePageAndIsRecorded)
{
    std::ofstream(dir / "bad.jpg", std::ios::binary) << "this is no picture";
    std::istringstream file(platform::Utf8ToSjis("LEFTMARGIN;30;\nIMAGE;0;0;100;100;" + dir / "bad.jpg" +
                                                 ";0;\nLINE;0;200;500;200;3;0;黒;\nE;\n"
                                                 "LINE;0;300;500;300;3;0;黒;\n"));
    bool atEnd = false;
    QImage img = Draw(file, "DAT", 1.0, &atEnd);
    EXPECT_TRUE(atEnd);   // the print loop's contract: stop after this page
    EXPECT_TRUE(PrintEngine.DrawError.Failed);
    EXPECT_EQ(PrintEngine.DrawError.Command, "IMAGE");
    EXPECT_NE(PrintEngine.DrawError.Message.find("bad.jpg"), std::string::npos);
    EXPECT_FALSE(AnyInk(img, QRect(0, 195, 600, 10)));   // the records after it are not drawn
    EXPECT_EQ(PrintEngine.CurrentLeftMargin, 0);

    std::ifstream log(KestraneLogFile(), std::ios::binary);
    std::string line;
    ASSERT_TRUE(std::getline(log, line));
    line = platform::SjisToUtf8(line);
    EXPECT_TRUE(std::regex_search(line, std::regex(R"(^\d\d/\d\d/\d\d \d\d:\d\d:\d\d  ImageOut\.\(IMAGE\):.*bad\.jpg)")))
        << line;

    // the file stands at the next page, which draws and clears the error
    img = Draw(file, "DAT", 1.0, &atEnd);
    EXPECT_TRUE(AnyInk(img, QRect(0, 295, 600, 10)));
    EXPECT_FALSE(PrintEngine.DrawError.Failed);
}

// Records with numbers far beyond any page: each is drawn clipped to the page
// and the page goes on (the green line at its end is drawn).
TEST_F(Renderer, HugeNumbersAreDrawnClipped)
{
    QImage red(10, 10, QImage::Format_RGB32);
    red.fill(qRgb(255, 0, 0));
    ASSERT_TRUE(red.save(QString::fromStdString(dir / "red.bmp"), "BMP"));
    const std::string form = Write("far.fom", "&;2147483647;2147483647;FAR;;10;;黒;OFF;;0;0;0;\r\n"
                                              "&;0;0;行間;;;;;;;2147483647;\r\n");
    const QRgb black = 0, redInk = qRgb(255, 0, 0) & 0xFFFFFF, blue = qRgb(0, 0, 255) & 0xFFFFFF;
    const struct {
        const char* name;
        std::string records;
        QPoint probe;   // a pixel the record paints (-1: none checked)
        QRgb colour;
    } cases[] = {
        {"TEXT size", "TEXT;100;100;■;;2147483647;;黒;OFF;;0;0;\n", {-1, -1}, 0},
        {"BP/LINEB", "BP;0;0;1;0;黒;\nLINEB;2147483647;2147483647;\n", {300, 300}, black},
        {"BP far",
         "BP;2147483647;2147483647;1;0;黒;\nLINEB;-2147483647;-2147483647;\nLINEB;2147483647;0;\nBP;0;0;1;0;黒;\n",
         {-1, -1}, 0},
        {"CIRCLE", "CIRCLE;-2000000000;-2000000000;2000000000;2000000000;1;0;黒;赤;0;\n", {300, 300}, redInk},
        {"RRECT", "RRECT;-2000000000;-2000000000;2000000000;2000000000;2147483647;2147483647;1;0;黒;青;0;\n",
         {300, 300}, blue},
        {"UTEXT", "UTEXT;100;100;■■■;;10;;黒;OFF;;2147483647;0;\n", {110, 110}, black},
        {"VTEXT", "VTEXT;100;100;■■■;;10;;黒;OFF;;2147483647;0;\nVTEXT;300;100;■■;;10;;黒;OFF;;-2147483647;0;\n",
         {110, 110}, black},
        {"SLINE", "SLINE;500;100;300;2147483647;1;0;黒;;10;\n", {-1, -1}, 0},
        {"BOX", "BOX;-2000000000;-2000000000;2000000000;2000000000;2147483647;0;黒;赤;0;\n", {300, 300}, redInk},
        {"LINE", "LINE;-2147483647;300;2147483647;300;3;0;黒;\nELINE;300;-2147483647;300;2147483647;2147483647;1;黒;\n",
         {100, 300}, black},
        {"FRECT", "FRECT;-2147483647;-2147483647;2147483647;2147483647;赤;1;\nFRECT;0;0;2147483647;2147483647;空;2;\n",
         {300, 300}, qRgb(0, 0, 0) & 0xFFFFFF},
        {"MARGINS",
         "LEFTMARGIN;2147483647;\nTOPMARGIN;-2147483647;\nTEXT;100;100;■;\nLEFTMARGIN;1;\nTOPMARGIN;1;\n",
         {-1, -1}, 0},
        {"MEMO", "MEMO;-2147483647;-2147483647;2147483647;2147483647;■■■;2147483647;;2147483647;;黒;\n", {-1, -1}, 0},
        {"MARUMOJI", "MARUMOJI;300;300;2147483647;■;;2147483647;B;黒;\n", {-1, -1}, 0},
        {"TAB", "TEXT;100;2147483647;■\t■\t■;;10;;黒;OFF;RIGHT;0;1;\n", {-1, -1}, 0},
        {"@", "@;FAR;■\t■;0;;-2147483647;\n@;FAR;■;\n", {-1, -1}, 0},
        {"IMAGE", "IMAGE;-2147483647;-2147483647;2147483647;2147483647;" + dir / "red.bmp" + ";1;\n", {300, 300},
         redInk},
    };
    ASSERT_TRUE(HensuuYomikomi(form, 2147483647, 2147483647));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        bool atEnd = true;
        QElapsedTimer clock;
        clock.start();
        const QImage img = Draw(c.records + "LINE;0;590;600;590;3;0;緑;\nE;\n", "DAT", 1.0, &atEnd);
        EXPECT_LT(clock.elapsed(), 1000) << "ms to draw the page";
        EXPECT_FALSE(atEnd);
        EXPECT_FALSE(PrintEngine.DrawError.Failed) << PrintEngine.DrawError.Message;
        EXPECT_EQ(At(img, 300, 590), qRgb(0, 128, 0) & 0xFFFFFF);
        if (c.probe.x() >= 0) {
            EXPECT_EQ(At(img, c.probe.x(), c.probe.y()), c.colour);
        }
    }
}

// SLINE draws no more lines than the page holds: the lines of a count near
// 2^31 are those of a count that just reaches the page's left side.
TEST_F(Renderer, SeparatorLinesStopAtThePageSide)
{
    // line k lies left of X by k times the width of "000" plus one unit
    const int step = 499 - FirstInkColumn(Draw("SLINE;500;100;300;1;1;0;黒;;10;\n"), 200);
    ASSERT_GT(step, 10);
    const QImage all = Draw("SLINE;500;100;300;2147483647;1;0;黒;;10;\n");
    EXPECT_EQ(all, Draw("SLINE;500;100;300;600;1;0;黒;;10;\n"));
    EXPECT_EQ(FirstInkColumn(all, 200), 499 - (499 / step) * step);   // the last line that the page holds
    EXPECT_FALSE(AnyInk(all, QRect(500 - step, 0, 100 + step, 600)));
    EXPECT_FALSE(AnyInk(all, QRect(0, 310, 600, 290)));
}

// A text written with a line end is drawn on one line, as the same text with
// blanks: the page holds the one record and no page end.
TEST_F(Renderer, WrittenTextWithALineEndIsDrawnOnOneLine)
{
    const struct {
        const char* text;
        const char* drawn;
    } cases[] = {{"名前\r\n名前", "名前  名前"}, {"名前\nE", "名前 E"}, {"\r名前", " 名前"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        TKestrane k;
        k.DataFile = dir / "line.dat";
        k.OpenDataFile(false);
        k.PutText(100, 100, c.text, "ＭＳ 明朝", 12, "", "黒", "OFF", "LEFT", 0);
        k.CloseDataFile();
        std::ifstream in(k.DataFile, std::ios::binary);
        bool atEnd = false;
        const QImage written = Draw(in, "DAT", 1.0, &atEnd);
        EXPECT_TRUE(atEnd) << "no page end";
        const QImage oneLine = Draw(std::string("TEXT;100;100;") + c.drawn + ";ＭＳ 明朝;12;;黒;1;LEFT;0;0;\n");
        EXPECT_TRUE(AnyInk(oneLine, QRect(100, 100, 500, 100)));
        EXPECT_TRUE(written == oneLine) << "not drawn as the one-line text";
    }
}

TEST_F(Renderer, KestraneFileOntoThePdfPrinter)
{
    const std::vector<std::string> texts = {"消費税の申告書一覧", "第二頁の会社名株式会社", "最終頁の合計金額"};
    TKestrane k;
    k.DataFile = dir / "list.dat";
    k.OpenDataFile(false);
    for (std::size_t i = 0; i < texts.size(); ++i) {
        if (i > 0) k.NewPage();
        k.PutText(200, 200, texts[i], "ＭＳ 明朝", 12, "", "黒", "OFF", "LEFT", 0);
        k.PutLine(200, 300, 1800, 300, 3, 0, "黒", false);
        k.PutBox(200, 400, 1800, 800, 2, 0, "黒", "白", 1);
    }
    k.CloseDataFile();

    auto pdf = QtPrinterSystem::ForPdf({QString::fromStdString(dir / "list.pdf")});
    pdf->SelectPrinter(0);
    QPrinter* device = pdf->Printer();
    QPainter painter;
    ASSERT_TRUE(painter.begin(device));
    const int dpi = device->logicalDpiX();
    const double factor = dpi / 254.0;
    std::ifstream in(k.DataFile, std::ios::binary);
    int pages = 1;
    while (!ImageOut("DAT", in, painter, dpi, factor, factor, 10, pages % 2 == 0, 0, 0, 0)) {
        ASSERT_TRUE(device->newPage());
        ++pages;
    }
    painter.end();
    EXPECT_EQ(pages, 3);
    EXPECT_FALSE(PrintEngine.DrawError.Failed);

    const std::string info = Output("pdfinfo '" + dir / "list.pdf" + "' 2>&1");
    EXPECT_TRUE(std::regex_search(info, std::regex(R"(Pages:\s+3\b)"))) << info;
    const std::string text = Output("pdftotext -enc UTF-8 '" + dir / "list.pdf" + "' - 2>&1");
    for (const std::string& t : texts) EXPECT_NE(text.find(t), std::string::npos) << t << "\n" << text;
}

}  // namespace
