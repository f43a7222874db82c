/*
 * Checks the print engine's state in the globals PrintEngine and KvxDef, and the functions that
 * count, number and seek pages, size paper and write the log. The fixture sets both globals afresh
 * around each test and catches message boxes, so a test writes small record files, calls the
 * functions and looks at the globals or the recorded texts. In these files a line starting with
 * "E;" parts two pages, so n such lines make n + 1 pages.
 */
#include "platform/dialogs.h"
#include "platform/sjis.h"
#include "print/model/engine_state.h"
#include "print/model/engine_utils.h"
#include "tests/print/fake_printer.h"
#include "tests/support/test_support.h"

#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

// Answers each message box with the default for its buttons, so no test waits for a user, and
// keeps the texts for tests to count.
struct RecordingHost : platform::IDialogHost {
    std::vector<std::string> texts;
    int MessageDlg(const std::string& text, platform::MsgType, unsigned buttons, const std::string&) override
    {
        texts.push_back(text);
        return platform::DefaultResult(buttons);
    }
};

class EngineState : public ::testing::Test {
protected:
    hxtest::TempDir dir{"engine"};
    hxtest::ScopedEnv docs{"HX_DOCUMENTS_DIR", dir.Path()};
    FakePrinterSystem printer;
    std::shared_ptr<RecordingHost> host = std::make_shared<RecordingHost>();
    std::shared_ptr<platform::IDialogHost> previous;

    void SetUp() override
    {
        // The host is swapped before the engine starts, so a message raised by InitEngineState is
        // recorded too.
        previous = platform::SetDialogHost(host);
        KvxDef = KvxDefaults();
        InitEngineState(printer, FontFamilies{}, nullptr);
    }
    void TearDown() override
    {
        ResetEngineState();
        KvxDef = KvxDefaults();
        platform::SetDialogHost(previous);
    }
    // Returns the full path. A name used again replaces the earlier file, which the loops over
    // cases rely on.
    std::string File(const std::string& name, const std::string& text)
    {
        hxtest::WriteFileBytes(dir / name, text);
        return dir / name;
    }
};

TEST_F(EngineState, StartValues)
{
    EXPECT_TRUE(PrintEngine.EngineReady);
    EXPECT_EQ(PrintEngine.PageTotal, 1);
    EXPECT_EQ(PrintEngine.ShownPage, 1);
    EXPECT_EQ(PrintEngine.DrawnPage, 1);
    EXPECT_EQ(PrintEngine.NumberedPageTotal, 1);
    EXPECT_EQ(PrintEngine.VScale, 0.0);
    EXPECT_EQ(printer.mode.TTOption, DMTT_DOWNLOAD);
    // A name is dropped when it equals the one just before it, whatever the case: "ipagothic"
    // goes, but the last "IPAGothic" follows "IPAMincho" and stays.
    EXPECT_EQ(LoadFontList({"IPAGothic", "ipagothic", "IPAMincho", "IPAGothic"}),
              (std::vector<std::string>{"IPAGothic", "IPAMincho", "IPAGothic"}));
    const TPKVXDEF d = KvxDefaults();
    EXPECT_EQ(d.PrinterNum, -1);
    EXPECT_EQ(d.BinNum, 7);
    EXPECT_EQ(d.PrintQuality, -4);
    EXPECT_EQ(d.Duplex, 1);
    EXPECT_TRUE(d.ModeSw);
    EXPECT_EQ(d.PageBango.Alignment, 2);
    EXPECT_EQ(d.PageBango.FontName, "ＭＳ 明朝");
    EXPECT_EQ(d.PageBango.Format, "(%d/%d)");
    EXPECT_EQ(d.PageBango.Count, 0);
}

TEST_F(EngineState, CountsPages)
{
    struct Case {
        const char* text;
        int pages;
    } cases[] = {
        {"*KESTRANE\r\nTEXT;1;1;a;\r\n", 1},
        {"a\r\nE;\r\nb\r\nE;\r\nc\r\n", 3},
        {"a\ne;\nb\n", 2},       // a lower-case e ends a page too
        {"a\r\nE\r\nb\r\n", 1},  // a bare E is no page end here
        {"", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(CountPages(File("c.dat", c.text), false), c.pages);
    }
    // A file that is not there counts as one page and brings a message; the empty name below also
    // counts as one page but brings none.
    EXPECT_EQ(CountPages(dir / "none.dat", false), 1);
    ASSERT_EQ(host->texts.size(), 1u);
    EXPECT_EQ(host->texts[0], "<" + dir / "none.dat" + "> が見つかりません。");
    EXPECT_EQ(CountPages("", false), 1);
    EXPECT_EQ(host->texts.size(), 1u);
}

TEST_F(EngineState, NumbersPages)
{
    // Page 2 holds only an ORIENTATION record, so it gets "0" and uses up no number: the list is
    // 1, 0, 2, with three pages and two of them numbered.
    const std::string file = File("n.dat", "*H\r\nTEXT;1;\r\nE;\r\nORIENTATION;1;\r\nE;\r\nLINE;1;\r\nTEXT;2;\r\n");
    PrintEngine.PageNumberList = {"stale"};
    EXPECT_EQ(CountPages(file, true), 3);
    EXPECT_EQ(PrintEngine.PageNumberList, (std::vector<std::string>{"stale"})) << "page numbers are off";
    KvxDef.PageBango.Switch = true;
    EXPECT_EQ(CountPages(file, true), 3);
    EXPECT_EQ(PrintEngine.PageNumberList, (std::vector<std::string>{"1", "0", "2"}));
    EXPECT_EQ(PrintEngine.NumberedPageTotal, 2);
    // A page of one LINE record and an empty last page get no number either.
    EXPECT_EQ(CountPages(File("m.dat", "LINE;1;\r\nE;\r\nTEXT;1;\r\nE;\r\n"), true), 3);
    EXPECT_EQ(PrintEngine.PageNumberList, (std::vector<std::string>{"0", "1", "0"}));
    EXPECT_EQ(PrintEngine.NumberedPageTotal, 1);
    // Counting without collecting leaves them.
    CountPages(file, false);
    EXPECT_EQ(PrintEngine.NumberedPageTotal, 1);
}

TEST_F(EngineState, PageTotalOfFormAndData)
{
    auto pages = [&](const std::string& name, int n) {
        std::string text = "x\r\n";
        for (int i = 1; i < n; ++i) text += "E;\r\nx\r\n";
        return File(name, text);
    };
    struct Case {
        // The total is the data's page count rounded up to a multiple of the form's: form 2 and
        // data 5 give 6. Without a form file (0) the data's count stands.
        int form, data, total;
    } cases[] = {{2, 5, 6}, {3, 2, 3}, {2, 4, 4}, {1, 3, 3}, {0, 4, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.form) + "/" + std::to_string(c.data));
        PrintEngine.PreviewFormFile = c.form == 0 ? "" : pages("f.fom", c.form);
        PrintEngine.PreviewDataFile = pages("d.dat", c.data);
        PrintEngine.ShownPage = 4;
        InitPageCount();
        EXPECT_EQ(PrintEngine.PageTotal, c.total);
        EXPECT_EQ(PrintEngine.ShownPage, 1);
    }
}

TEST_F(EngineState, SeeksPages)
{
    std::ifstream form(File("one.fom", "LINE;1;\r\nBOX;2;\r\n"), std::ios::binary);
    EXPECT_TRUE(SeekPage(form, 4, true));   // rewound three times
    std::string line;
    std::getline(form, line);
    EXPECT_EQ(line, "LINE;1;\r");

    std::ifstream data(File("three.dat", "a\r\nE;\r\nb\r\nE\r\nc\r\ne;\r\nd\r\n"), std::ios::binary);
    EXPECT_TRUE(SeekPage(data, 1, false));
    EXPECT_TRUE(SeekPage(data, 2, false));
    std::getline(data, line);
    EXPECT_EQ(line, "b\r");
    // The bare "E" is passed over as text and "e;" ends the page, so the next line read is "d".
    EXPECT_TRUE(SeekPage(data, 2, false));   // from the current position
    std::getline(data, line);
    EXPECT_EQ(line, "d\r");
    EXPECT_FALSE(SeekPage(data, 2, false));

    std::ifstream empty(File("empty.fom", ""), std::ios::binary);
    // With no line to read again, the seek must give up instead of rewinding forever.
    EXPECT_FALSE(SeekPage(empty, 2, true));
}

TEST_F(EngineState, PageOrientations)
{
    // The "*" line sets nothing, the later record of page 2 stands, a bare "e" ends a page here
    // though a bare "E" does not in CountPages, and "x" falls back to the default given.
    const std::string file = File("o.dat", "*ORIENTATION=1\r\nTEXT;1;\r\nE;\r\nORIENTATION;0;\r\nORIENTATION;1;\r\n"
                                           "e\r\nTEXT;2;\r\nE;\r\nORIENTATION;x;\r\n");
    EXPECT_EQ(GetPageOrientations(file, 0), (std::vector<int>{0, 1, 0, 0}));
    EXPECT_EQ(GetPageOrientations(file, 1), (std::vector<int>{1, 1, 1, 1}));
    // An orientation holds for its own page: page 3 is back at the default 0.
    EXPECT_EQ(GetPageOrientations(File("p.dat", "a\r\nE;\r\nORIENTATION;1;\r\nE;\r\nb\r\n"), 0),
              (std::vector<int>{0, 1, 0}));
    EXPECT_TRUE(GetPageOrientations(dir / "none.dat", 0).empty());
}

TEST_F(EngineState, PaperSizesAndScale)
{
    int w = 0, h = 0;
    GetPaperSize(13, w, h);
    EXPECT_EQ(w, 182);
    EXPECT_EQ(h, 257);
    EXPECT_EQ(PrintEngine.PaperSizeSource, 0);
    // The fake lists no paper 70, so the size comes from its printable area: 200 wide, and 287
    // plus 20 high.
    GetPaperSize(70, w, h);
    EXPECT_EQ(w, 200);
    EXPECT_EQ(h, 287 + 20);
    EXPECT_EQ(PrintEngine.PaperSizeSource, 2);

    // Scales are in thousandths. From paper 9 to 13 they match the ratios of the paper sides,
    // 257/297 for 865 and 182/210 for 867; the ratios 990 and 1010 set in KvxDef come through
    // where both papers are the same.
    struct Case {
        int document, printer;
        double v, h;
    } cases[] = {{9, 13, 865, 867}, {13, 9, 1156, 1154}, {8, 12, 843, 842}, {9, 9, 990, 1010}, {9, 70, 1, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.document) + "->" + std::to_string(c.printer));
        KvxDef.PaperSize = c.document;
        KvxDef.VRatio = 990;
        KvxDef.HRatio = 1010;
        printer.mode.PaperSize = c.printer;
        PrintEngine.VScale = 1;
        PrintEngine.HScale = 2;   // an unlisted pair keeps the scales
        SetPaperScale();
        EXPECT_EQ(PrintEngine.VScale, c.v);
        EXPECT_EQ(PrintEngine.HScale, c.h);
    }
}

TEST_F(EngineState, LogAndFolders)
{
    WriteKestraneError("Vdb.GetPaper", "読めません");
    WriteKestraneLog("second");
    const std::string log = hxtest::ReadFileBytes(dir / "Kestrane_Error.log");
    const auto first = log.find("\r\n");
    ASSERT_NE(first, std::string::npos);
    EXPECT_EQ(log[2], '/');
    // The date and time take 17 characters, then come two blanks, so the text starts at 19. It is
    // stored in Shift-JIS, with the place and the message joined by a colon.
    EXPECT_EQ(log.substr(17, 2), "  ");
    EXPECT_EQ(log.substr(19, first - 19), platform::Utf8ToSjis("Vdb.GetPaper:読めません"));
    EXPECT_EQ(log.substr(log.size() - 8), "second\r\n");

    std::string path = "unchanged";
    EXPECT_TRUE(GetShellFolderPath(CSIDL_PERSONAL, path));
    EXPECT_EQ(path, dir.Path());
    path = "unchanged";
    EXPECT_FALSE(GetShellFolderPath(0x0024, path));
    EXPECT_EQ(path, "unchanged");
    EXPECT_EQ(host->texts.size(), 1u);
}

}  // namespace
