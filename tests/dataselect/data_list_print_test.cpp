// The printed data list: the print-data file it writes (pages, lines,
// columns), and F8 of the data-selection dialog over the demo data root
// through the print dialog to the preview and to a PDF printer.
#include "dataselect/forms/data_sentaku_box.h"
#include "dataselect/forms/pr_data_list.h"
#include "db/common/string_utils.h"
#include "platform/sjis.h"
#include "print/model/engine_state.h"
#include "print/model/kestrane.h"
#include "print/preview.h"
#include "print/print_dialogs.h"
#include "print/print_fonts.h"
#include "print/print_loop.h"
#include "print/qt_printer_system.h"
#include "tests/db/dm_fixture.h"
#include "tests/print/data_list_fixture.h"
#include "tests/print/fake_printer.h"
#include "tests/print/print_test_files.h"
#include "tests/support/made_once.h"
#include "tests/support/window_gap.h"
#include "ui/form_class_registry.h"
#include "ui/wait_form.h"
#include "ui/xplbutton.h"

#include <QCoreApplication>
#include <QPointer>
#include <QRadioButton>
#include <QTimer>

#include <algorithm>
#include <fstream>
#include <gtest/gtest.h>
#include <regex>

#include <sys/wait.h>

using namespace dmtest;

namespace {

// The print-data file as the print or preview entry receives it, one record a line.
struct RecordingEntries : PrintEntries {
    // The file of the latest call only, since Keep clears it first; the two counters go on
    // counting over all calls.
    std::vector<std::string> lines;
    int previews = 0, prints = 0;
    // Copies the data file while the entry is being called, so the checks do not depend on the
    // file afterwards. Lines lose their carriage return and are turned from Shift-JIS to UTF-8 to
    // compare with the literals here.
    void Keep(const TPKVXDEF& def)
    {
        lines.clear();
        std::ifstream in(def.DataFile, std::ios::binary);
        for (std::string l; std::getline(in, l);) {
            if (!l.empty() && l.back() == '\r') l.pop_back();
            lines.push_back(platform::SjisToUtf8(l));
        }
    }
    int RunPreview(TPKVXDEF& def) override
    {
        ++previews;
        Keep(def);
        return 1;
    }
    int RunPrint(TPKVXDEF& def) override
    {
        ++prints;
        Keep(def);
        return -1;
    }
};

// Splits a record at its semicolons. Each field ends with one, so text after the last semicolon is
// dropped: "LINE;150;1945;" gives three fields, and a line without any semicolon gives none.
std::vector<std::string> Fields(const std::string& line)
{
    std::vector<std::string> f;
    std::size_t start = 0;
    for (std::size_t p; (p = line.find(';', start)) != std::string::npos; start = p + 1) f.push_back(line.substr(start, p - start));
    return f;
}

// Fixture that runs TPrDataList against the recording entries, so nothing is shown or printed and
// the tests read the written records back as pages, lines and texts.
class PrDataListTest : public DataListFixture<RecordingEntries> {
protected:
    PrDataListTest() { fonts = InstalledFontFamilies(); }
    // Builds a list row whose values can be told from rec: 7 gives the code C7 and the folder
    // /SRV/hx/data/0007. A nendo of 0 stands for a row without a year.
    static TDataSentakuRec Row(int rec, const std::string& name, int nendo = 3)
    {
        TDataSentakuRec r;
        r.REC = rec;
        r.ENTTEXT = name;
        r.DispName = name;
        r.NENDO = nendo;
        r.KikanText = "2019/04/01～2020/03/31";
        r.DATACODE = "C" + std::to_string(rec);
        r.PASNAME = "/SRV/hx/data/" + FormatText("%.4d", rec);
        return r;
    }
    // Pages of the written file: the records between the "E;" lines, the header left out.
    std::vector<std::vector<std::vector<std::string>>> Pages() const
    {
        // Starts with one page and adds another at each "E;", so that record separates pages and
        // does not close the last one. A file with only header lines gives one empty page.
        std::vector<std::vector<std::vector<std::string>>> pages(1);
        for (const std::string& l : entries.lines) {
            if (l.empty() || l[0] == '*') continue;
            if (l == "E;") {
                pages.emplace_back();
                continue;
            }
            pages.back().push_back(Fields(l));
        }
        return pages;
    }
    // The list texts of a page (TEXT records below the headings) by Y.
    static std::map<int, std::vector<std::vector<std::string>>> Lines(const std::vector<std::vector<std::string>>& page)
    {
        // The map is ordered by Y, so walking through it goes down the page; texts with the same Y
        // keep the order of the file.
        std::map<int, std::vector<std::vector<std::string>>> lines;
        // Field 2 is the Y position. 405 is where the first list line stands, so headings and the
        // page number above it are left out.
        for (const auto& r : page)
            if (r[0] == "TEXT" && std::stoi(r[2]) >= 405) lines[std::stoi(r[2])].push_back(r);
        return lines;
    }
    static int Separators(const std::vector<std::vector<std::string>>& page)
    {
        int n = 0;
        // Counts only the lines drawn between list rows, told by fields 5 and 6. A frame line such
        // as LINE;150;1945;2820;1945;4;0;0; has 4 and 0 there and is not counted.
        for (const auto& r : page)
            if (r[0] == "LINE" && r[5] == "0" && r[6] == "2") ++n;
        return n;
    }
    static bool HasText(const std::vector<std::vector<std::string>>& page, const std::string& text)
    {
        for (const auto& r : page)
            if (r[0] == "TEXT" && r[3] == text) return true;
        return false;
    }
};

TEST_F(PrDataListTest, FiftySixRowsFillAPortraitPageAndOneLine)
{
    TPrDataList list;
    TPrintDlgBox::InitDefaultPrintRec(list.PrintRec);
    for (int i = 1; i <= 56; ++i) {
        list.Rows.push_back(Row(i, "会社" + std::to_string(i)));
        // DispIndex holds zero-based places in Rows, so row i is entered as i - 1.
        list.DispIndex.push_back(i - 1);
    }
    list.PrintDataList(true);
    EXPECT_EQ(entries.prints, 1);
    EXPECT_EQ(list.PrintRec.BodySize, 9);
    const auto pages = Pages();
    ASSERT_EQ(pages.size(), 2u);
    const auto first = Lines(pages[0]), second = Lines(pages[1]);
    ASSERT_EQ(first.size(), 55u);
    ASSERT_EQ(second.size(), 1u);
    int n = 1;
    // Lines are 44 apart from 405 on: the first is at 0 * 44 + 405 = 405, the 55th at 54 * 44 +
    // 405 = 2781.
    for (const auto& [y, texts] : first) EXPECT_EQ(y, (n++ - 1) * 44 + 405);
    EXPECT_EQ(second.begin()->first, 405);
    EXPECT_TRUE(HasText(pages[0], "PAGE    1"));
    EXPECT_TRUE(HasText(pages[1], "PAGE    2"));
    EXPECT_TRUE(HasText(pages[0], "データリスト"));
    // A separator follows each line except one that fills the last place of the page. So 55 lines
    // have 54, while the single line on the second page has its own.
    EXPECT_EQ(Separators(pages[0]), 54);   // none under line 55
    EXPECT_EQ(Separators(pages[1]), 1);
    // The first line: number, name, year and period centred, folder with "~".
    const auto& line1 = first.begin()->second;
    // A portrait line with a number has five texts: number, name, year, period and folder. Other
    // tests rely on this count.
    ASSERT_EQ(line1.size(), 5u);
    EXPECT_EQ(line1[0][3], "  1");
    EXPECT_EQ(line1[0][1], "170");
    EXPECT_EQ(line1[1][3], "会社1");
    EXPECT_EQ(line1[1][1], "250");
    EXPECT_EQ(line1[2][3], "3 期");
    EXPECT_EQ(line1[2][1], "1050");
    EXPECT_EQ(line1[2][9], "CENTER");
    EXPECT_EQ(line1[3][1], "1350");
    // The row's folder is /SRV/hx/data/0001; its leading /SRV/hx is printed as "~".
    EXPECT_EQ(line1[4][3], "~/data/0001");
    EXPECT_EQ(line1[4][4], "ＭＳ 明朝");
    EXPECT_EQ(line1[4][5], "9");
}

// A long list is written off the window thread under the wait form, which
// is gone once the list goes to the printer.
TEST_F(PrDataListTest, ALongListIsWrittenUnderTheWaitForm)
{
    TPrDataList list;
    TPrintDlgBox::InitDefaultPrintRec(list.PrintRec);
    for (int i = 1; i <= 5000; ++i) {
        list.Rows.push_back(Row(i, "会社" + std::to_string(i)));
        list.DispIndex.push_back(i - 1);
    }
    hxtest::WindowGap gap;
    // The list is printed inside Watch, which notes whether the wait form showed up meanwhile; the
    // checks below read that after the call is over.
    gap.Watch([&] {
        list.PrintDataList(true);
        return 0;
    });
    EXPECT_EQ(entries.prints, 1);
    EXPECT_TRUE(gap.waitFormShown);
    EXPECT_FALSE(WaitFormShowing());
    const auto separators = std::count(entries.lines.begin(), entries.lines.end(), std::string("E;"));
    // Integer division gives 90. Ninety full pages hold 4950 rows and the last 50 go on page 91,
    // which has no "E;" after it.
    EXPECT_EQ(separators, 5000 / 55) << "every page was written";
}

TEST_F(PrDataListTest, ChildrenNumbersAndFiscalColumns)
{
    TPrDataList list;
    TPrintDlgBox::InitDefaultPrintRec(list.PrintRec);
    // Picks the Gothic font checked below; the default record in the portrait test printed in ＭＳ
    // 明朝.
    list.PrintRec.FontNo = 1;
    TDataSentakuRec parent = Row(7, "合算会社");
    for (int c = 1; c <= 2; ++c) {
        // Children share the parent's REC. Their display name gets a two-digit number in front,
        // such as "01 支店1", and that is the name that must be printed.
        TDataListRec child = Row(7, "支店" + std::to_string(c));
        child.DispName = FormatText("%.2d ", c) + child.ENTTEXT;
        parent.Children.push_back(child);
    }
    list.Rows = {Row(4, "東商店"), parent, Row(9, "未設定", 0), Row(12, "")};
    list.DispIndex = {1, 0, 2, 3};
    list.PrintDataList(false);
    EXPECT_EQ(entries.previews, 1);
    auto lines = Lines(Pages()[0]);
    ASSERT_EQ(lines.size(), 6u);   // the parent and its two children take three lines
    std::vector<std::vector<std::vector<std::string>>> byLine;
    for (auto& [y, t] : lines) byLine.push_back(t);
    EXPECT_EQ(byLine[0][0][3], "  7");   // ListKind 0: the row's REC
    EXPECT_EQ(byLine[0][0][4], "ＭＳ ゴシック");
    // Without the number, a child's texts move up by one, so its name is at index 0 and not 1.
    EXPECT_EQ(byLine[1].size(), 4u);     // a child has no number
    EXPECT_EQ(byLine[1][0][3], "01 支店1");
    EXPECT_EQ(byLine[3][0][3], "  4");
    EXPECT_EQ(byLine[4][2][3], "");      // NENDO 0: empty and centred
    EXPECT_EQ(byLine[4][2][9], "CENTER");
    EXPECT_EQ(byLine[5][2][3], "");      // no list name: empty and left-aligned
    EXPECT_EQ(byLine[5][2][9], "LEFT");

    // The shared list numbers the rows by their place, children not counted.
    list.ListKind = 1;
    list.PrintDataList(false);
    std::vector<std::string> numbers;
    // Lines returns its own copies, so the map stays valid through the loop although the pages it
    // was made from are already gone.
    for (auto& [y, t] : Lines(Pages()[0]))
        if (t.size() == 5) numbers.push_back(t[0][3]);
    EXPECT_EQ(numbers, (std::vector<std::string>{"  1", "  2", "  3", "  4"}));
    EXPECT_TRUE(HasText(Pages()[0], "共有データリスト"));

    // Nothing to print: the header block only, no page.
    list.DispIndex.clear();
    list.PrintDataList(false);
    const auto pages = Pages();
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_TRUE(pages[0].empty());
    EXPECT_FALSE(entries.lines.empty());
    EXPECT_EQ(entries.lines[0].substr(0, 10), "*KESTRANE*");
}

// The disk fills up while the list is written (a file-size limit), in the
// middle of the rows or at the end: the file error with its Japanese reason
// reaches the caller, nothing is previewed or printed, and no cut file stays
// in the work folder.
TEST_F(PrDataListTest, AListThatCannotBeWrittenIsReportedAndLeavesNoFile)
{
    std::vector<std::string> before;
    for (const auto& e : std::filesystem::directory_iterator(dir.Path())) before.push_back(e.path().filename().string());
    // A directory is listed in no fixed order, so both name lists are sorted before they are
    // compared.
    std::sort(before.begin(), before.end());
    for (const bool print : {false, true}) {
        for (const int rows : {20, 400}) {
            SCOPED_TRACE(std::string(print ? "print, " : "preview, ") + std::to_string(rows) + " rows");
            // The body runs in a child process under the 4096-byte limit and its return value
            // becomes the exit status, so the parent's counters stay untouched. 0 is the expected
            // outcome; 10 means no error was thrown, 11 that a preview or print was started all
            // the same, and 12 that the message lacks the reason.
            const int status = hxtest::RunWithFileLimit(4096, false, [&] {
                TPrDataList list;
                TPrintDlgBox::InitDefaultPrintRec(list.PrintRec);
                for (int i = 1; i <= rows; ++i) {
                    list.Rows.push_back(Row(i, "会社" + std::to_string(i)));
                    list.DispIndex.push_back(i - 1);
                }
                try {
                    list.PrintDataList(print);
                } catch (const KestraneFileError& e) {
                    if (entries.previews + entries.prints != 0) return 11;
                    return std::string(e.what()).find("（ファイルの大きさの上限を超えています）") == std::string::npos ? 12 : 0;
                }
                return 10;
            });
            ASSERT_TRUE(WIFEXITED(status)) << status;
            EXPECT_EQ(WEXITSTATUS(status), 0);
            std::vector<std::string> after;
            for (const auto& e : std::filesystem::directory_iterator(dir.Path())) after.push_back(e.path().filename().string());
            std::sort(after.begin(), after.end());
            // Checked in the parent once the child has ended, so a partly written file left in the
            // work folder would show up as an extra name.
            EXPECT_EQ(after, before);
        }
    }
}

TEST_F(PrDataListTest, LandscapeHasTheCodeColumnAndThirtyFiveLines)
{
    TPrDataList list;
    TPrintDlgBox::InitDefaultPrintRec(list.PrintRec);
    list.Orientation = 1;
    // One row more than the 35 that fit, so that a second page has to begin.
    for (int i = 1; i <= 36; ++i) {
        list.Rows.push_back(Row(i, "会社" + std::to_string(i)));
        list.DispIndex.push_back(i - 1);
    }
    list.PrintDataList(true);
    const auto pages = Pages();
    ASSERT_EQ(pages.size(), 2u);
    const auto first = Lines(pages[0]);
    EXPECT_EQ(first.size(), 35u);
    const auto& line1 = first.begin()->second;
    // Six texts instead of five: the code stands at 250, where portrait has the name, and the name
    // moves to 450.
    ASSERT_EQ(line1.size(), 6u);
    EXPECT_EQ(line1[1][3], "C1");
    EXPECT_EQ(line1[1][1], "250");
    EXPECT_EQ(line1[2][1], "450");
    EXPECT_TRUE(HasText(pages[0], "コード"));
    // The heading and the page number at the landscape right edge.
    bool page = false;
    for (const auto& r : pages[0])
        if (r[0] == "TEXT" && r[3] == "PAGE    1") page = r[1] == "2820" && r[9] == "RIGHT";
    EXPECT_TRUE(page);
    // The rule at the foot of the list: 1945 is 405 + 35 * 44, just below the 35th line, and it
    // ends at the same 2820 as the page number.
    EXPECT_NE(std::find(entries.lines.begin(), entries.lines.end(), "LINE;150;1945;2820;1945;4;0;0;"), entries.lines.end());
}

// ---- F8 of the data-selection dialog over the demo data root ----

class DataListF8 : public DataRoot {
protected:
    static void SetUpTestSuite()
    {
        appData_ = new hxtest::TempDir("f8demo");
        schematool::DemoOptions options;
        options.appDataDir = appData_->Path() + "/appdata";
        options.entriesPerCompany = 20;
        demo_ = new schematool::DemoRoot(hxtest::CreateDemoRoot(options));
    }
    static void TearDownTestSuite()
    {
        // The demo's application data lies inside the folder of appData_, so the demo root is
        // released before that folder.
        delete demo_;
        delete appData_;
    }
    void SetUp() override
    {
        DataRoot::SetUp();
        SystemDef.GroupId = 10000;
        SystemDef.SysDir = demo_->dataRoot + "/data";
        SystemDef.DataRootFolder = demo_->dataRoot;
        SystemDef.DataDir.clear();
        SystemDef.WinTempFolder = root_.Path();
        ASSERT_TRUE(DM->fnAccDefConnected("", 1));
        // Each object is built on the one before: the job printer on the PDF system, the loop on
        // the printer. The members are declared in the same order, so they are destroyed the other
        // way round and none outlives what it refers to.
        pdf_ = QtPrinterSystem::ForPdf({QString::fromStdString(root_ / "list.pdf")});
        printer_ = std::make_unique<QtJobPrinter>(*pdf_);
        loop_ = std::make_unique<TPrintLoop>(*printer_);
        KvxDef = KvxDefaults();
        // The engine gets a plain pointer to the loop, which stays owned by this fixture. TearDown
        // resets the engine while loop_ is still alive.
        InitEngineState(*pdf_, InstalledFontFamilies(), loop_.get());
        // Answers the dialog at the start of a print job at once, so that the job runs on without
        // anybody at the screen.
        PrintLoopHooks.PrintDialog = [](TStartPrintDlg&) { return true; };
    }
    void TearDown() override
    {
        for (auto& f : forms_)
            if (f) delete f.data();
        // This hook and the ones below belong to no single test. The tests put in lambdas that
        // refer to their own local variables, so each has to be replaced before the next test
        // runs.
        TDataSentakuBox::RunPrintDialog = [](TDataSentakuPrintDlg& d) { return d.exec(); };
        PrintLoopHooks = {};
        PreviewHooks = {};
        ResetEngineState();
        KvxDef = KvxDefaults();
        DataRoot::TearDown();
    }
    // Takes the parameters as one text with "\r" between them, as in "SyoriType=0\rJyokenSet=1",
    // and adds the form style itself.
    TDataSentakuBox* Open(const std::string& params)
    {
        auto* box = new TDataSentakuBox;
        forms_.emplace_back(box);
        std::vector<std::string> lines = SplitProcessParams(params);
        lines.push_back("FormStyle=2");
        box->SetParams(lines);
        box->FKeepOnClose = true;
        box->PrepareRun();
        box->show();
        QCoreApplication::processEvents();
        box->UpdateKeyCaptions();
        return box;
    }
    // F8 with the print dialog answered by pressing button (1 OK, 2 preview) in the orientation.
    void PressF8(TDataSentakuBox& box, int button, bool landscape, std::string* caption = nullptr)
    {
        // The dialog runs modally; its button is pressed once it shows.
        TDataSentakuBox::RunPrintDialog = [=](TDataSentakuPrintDlg& d) {
            // Queued before exec and delivered by the dialog's own event loop, so the button is
            // pressed when the dialog is running. With d as context, the call is dropped if the
            // dialog goes away first.
            QTimer::singleShot(0, &d, [&d, button, landscape, caption] {
                // The title can be read only while the dialog exists; a null caption means the
                // caller does not want it.
                if (caption) *caption = d.windowTitle().toStdString();
                (landscape ? d.btnYousiYoko : d.btnYousiTate)->setChecked(true);
                (button == 1 ? d.btnOK : d.btnPreview)->Click();
            });
            return d.exec();
        };
        box.PressKey(Qt::Key_F8);
    }
    // Collects the names in display order by way of the index list, as the print does. Rows
    // without a display name are skipped, as there is no text to look for on paper.
    std::vector<std::string> ListNames(const TDataSentakuBox& box) const
    {
        std::vector<std::string> names;
        for (int i : box.DisplayList()) {
            const TDataSentakuRec& r = box.DataList().at(static_cast<std::size_t>(i));
            if (!r.DispName.empty()) names.push_back(r.DispName);
        }
        return names;
    }

    static hxtest::TempDir* appData_;
    static schematool::DemoRoot* demo_;
    std::unique_ptr<QtPrinterSystem> pdf_;
    std::unique_ptr<QtJobPrinter> printer_;
    std::unique_ptr<TPrintLoop> loop_;
    std::vector<QPointer<TDataSentakuBox>> forms_;
};
hxtest::TempDir* DataListF8::appData_ = nullptr;
schematool::DemoRoot* DataListF8::demo_ = nullptr;

TEST_F(DataListF8, PreviewAndPrintTheList)
{
    TDataSentakuBox* box = Open("SyoriType=0");
    ASSERT_GT(box->GridRowCount(), 0);
    EXPECT_EQ(box->KeyCaption(skF8), "F8:印刷");
    const std::vector<std::string> names = ListNames(*box);
    // Makes sure that the search through the printed text further down has something to compare.
    ASSERT_GE(names.size(), 2u);

    // The preview shows the list's pages.
    std::string caption;
    int pages = 0;
    // Notes the page count while the preview is up, then closes it so that F8 can come to its end.
    PreviewHooks.Ready = [&](TImageDispForm& f) {
        pages = PrintEngine.PageTotal;
        f.close();
    };
    PressF8(*box, 2, false, &caption);
    EXPECT_EQ(caption, "データリストの印刷");
    EXPECT_GE(pages, 1);

    // Printed in landscape to the PDF printer: every list name is on the paper.
    PressF8(*box, 1, true);
    // The slash binds tighter than the plus, so the path is joined first and then put between the
    // quotes. It is the same file the PDF printer was given in SetUp; the "-" sends the text to
    // standard output.
    const std::string text = Output("pdftotext -enc UTF-8 '" + root_ / "list.pdf" + "' - 2>&1");
    for (const std::string& n : names) EXPECT_NE(text.find(n), std::string::npos) << n;
    EXPECT_NE(text.find("データリスト"), std::string::npos) << text;
    EXPECT_NE(text.find("コード"), std::string::npos);   // the landscape column
    // The orientation chosen is the operator's next time.
    TDataSentakuPrintDlg next;
    TDefaultPrintRec rec;
    TPrintDlgBox::InitDefaultPrintRec(rec);
    // The settings are kept under this style name, so the new dialog needs the record with the
    // name before ApplySettings can find the orientation of the last print.
    rec.StyleName = "DataSentakuList";
    next.PrintRec = &rec;
    next.ApplySettings(1);
    EXPECT_EQ(next.Orientation, 1);
}

TEST_F(DataListF8, ASearchThatHidesEveryRowHasNothingToPrint)
{
    // No data set in the demo root has major version 99, so the condition leaves the grid empty
    // while the list itself still has its rows.
    TDataSentakuBox* box = Open("SyoriType=0\rJyokenSet=1\rDataVerMajor=99");
    ASSERT_EQ(box->GridRowCount(), 0);
    bool asked = false;
    // Only records that it was called. Should the dialog be asked for after all, it is rejected at
    // once and the test fails on the flag instead of waiting.
    TDataSentakuBox::RunPrintDialog = [&](TDataSentakuPrintDlg&) {
        asked = true;
        return int(QDialog::Rejected);
    };
    // Drops messages from opening the dialog, so that the single one expected below comes from F8.
    dialogs_->shown.clear();
    box->PressKey(Qt::Key_F8);
    EXPECT_FALSE(asked);
    ASSERT_EQ(dialogs_->shown.size(), 1u);
    EXPECT_EQ(dialogs_->shown[0].text, "データリストが絞り込みにより表示されていません。\r");
    EXPECT_EQ(dialogs_->shown[0].type, platform::MsgType::Information);
}

}  // namespace
