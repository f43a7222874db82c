/*
 * Runs the print loop from data file to finished job and checks the return value, the jobs, the
 * message boxes and the log. A test writes print-data and form files into a temporary directory,
 * names them in the global KvxDef and calls RunPrint; the recording printer keeps an entry for
 * each job, and the text of its PDF is read back with pdftotext. Hooks stand in for the print
 * dialog and catch the preview and progress windows. Settings, engine state, hooks and dialog host
 * are global, so they are set before a run and put back after it.
 */
#include "platform/dialogs.h"
#include "platform/sjis.h"
#include "print/model/engine_state.h"
#include "print/model/engine_utils.h"
#include "print/model/kestrane.h"
#include "print/preview.h"
#include "print/print_fonts.h"
#include "print/print_loop.h"
#include "print/qt_printer_system.h"
#include "tests/print/fake_printer.h"
#include "tests/print/print_test_files.h"
#include "tests/print/recording_job_printer.h"
#include "tests/support/test_support.h"

#include <QPushButton>

#include <algorithm>
#include <fstream>
#include <functional>
#include <map>
#include <gtest/gtest.h>
#include <regex>

namespace {

// Answers every message box through answer (text, buttons) and records the texts.
class AnsweringHost : public platform::IDialogHost {
public:
    std::vector<std::string> shown;
    std::function<int(const std::string&, unsigned)> answer;
    int MessageDlg(const std::string& text, platform::MsgType, unsigned buttons, const std::string&) override
    {
        shown.push_back(text);
        // With no answer set, a box returns the default result for its buttons, so a test that
        // only looks at the texts needs no script.
        return answer ? answer(text, buttons) : platform::DefaultResult(buttons);
    }
};

// A printer whose printable area turns with the paper.
class TurningPrinters : public FakePrinterSystem {
public:
    void PrintableSizeMM(int& w, int& h) override
    {
        FakePrinterSystem::PrintableSizeMM(w, h);
        // The orientation is read at the time of the call, so a job restarted in landscape is
        // measured with width and height exchanged.
        if (mode.Orientation == DMORIENT_LANDSCAPE) std::swap(w, h);
    }
};

// The members build on one another: jobs needs printers and dir, and loop needs jobs. Declaration
// order is construction order, so it must not be changed freely.
class PrintLoopTest : public ::testing::Test {
protected:
    hxtest::TempDir dir{"printloop"};
    hxtest::ScopedEnv docs{"HX_DOCUMENTS_DIR", dir.Path()};
    std::shared_ptr<AnsweringHost> host = std::make_shared<AnsweringHost>();
    std::shared_ptr<platform::IDialogHost> previousHost;
    TurningPrinters printers;
    RecordingJobPrinter jobs{printers, dir.Path()};
    TPrintLoop loop{jobs};
    // Filled by the ProgressShown hook and not owned here. It stays null until a progress window
    // appears, which a test can use to show that a run was refused earlier.
    TNowPrintingdlg* progress = nullptr;

    void SetUp() override
    {
        previousHost = platform::SetDialogHost(host);
        KvxDef = KvxDefaults();
        // With Permit true and PrnDlg false RunPrint goes straight to the printer; a test that
        // wants the preview or the print dialog switches it on itself.
        KvxDef.Permit = true;
        KvxDef.PrnDlg = false;
        InitEngineState(printers, InstalledFontFamilies(), &loop);
        PrintLoopHooks.ProgressShown = [this](TNowPrintingdlg& d) { progress = &d; };
    }
    void TearDown() override
    {
        // The hooks capture the fixture and locals of the test by reference, so they must not
        // survive into the next test.
        PrintLoopHooks = {};
        PreviewHooks = {};
        // Members are destroyed only after TearDown, so the printers and the loop the engine was
        // started with still exist at this point.
        ResetEngineState();
        KvxDef = KvxDefaults();
        platform::SetDialogHost(previousHost);
    }
    std::string Write(const std::string& name, const std::string& utf8) { return WriteSjisFile(dir / name, utf8); }
    // pages data pages, page p holding the text "P<p>" (extra[p] appended to page p).
    std::string Pages(int pages, const std::map<int, std::string>& extra = {})
    {
        std::string s = "*KESTRANE*\r\n";
        for (int p = 1; p <= pages; ++p) {
            if (p > 1) s += "E;\r\n";
            s += "TEXT;300;300;P" + std::to_string(p) + ";\r\n";
            if (auto it = extra.find(p); it != extra.end()) s += it->second;
        }
        return Write("data.dat", s);
    }
    // A log that does not exist gives an empty list. Binary reading leaves a carriage return at
    // the end of a line if there is one, so the tests search within lines and do not compare them
    // whole.
    std::vector<std::string> LogLines()
    {
        std::ifstream in(KestraneLogFile(), std::ios::binary);
        std::vector<std::string> lines;
        for (std::string l; std::getline(in, l);) lines.push_back(platform::SjisToUtf8(l));
        return lines;
    }
    // The words of each page of a PDF with their left edge in points.
    static std::vector<std::vector<std::pair<std::string, double>>> Words(const std::string& pdf)
    {
        const std::string html = Output("pdftotext -bbox -enc UTF-8 '" + pdf + "' - 2>/dev/null");
        std::vector<std::vector<std::pair<std::string, double>>> pages;
        // One pattern finds both kinds of element in document order: a page tag opens a new list,
        // a word goes into the last one. A page without words still counts, with an empty list.
        const std::regex item(R"re(<page |<word xMin="([0-9.]+)"[^>]*>([^<]*)</word>)re");
        for (auto it = std::sregex_iterator(html.begin(), html.end(), item); it != std::sregex_iterator(); ++it) {
            if ((*it)[0].str() == "<page ")
                pages.emplace_back();
            else if (!pages.empty())
                pages.back().emplace_back((*it)[2].str(), std::stod((*it)[1].str()));
        }
        return pages;
    }
};

TEST_F(PrintLoopTest, FilesAndSettingsAreCheckedBeforeAJob)
{
    // Permit False previews instead of printing.
    KvxDef.DataFile = Pages(2);
    KvxDef.Permit = false;
    bool previewed = false;
    // The hook closes the preview as soon as it is ready, so no user is needed to end it.
    PreviewHooks.Ready = [&](TImageDispForm& f) {
        previewed = true;
        f.close();
    };
    // RunPrint returns -1 after a completed print job and 0 when it previewed, refused, failed or
    // was cancelled.
    EXPECT_EQ(loop.RunPrint(KvxDef), 0);
    EXPECT_TRUE(previewed);
    EXPECT_TRUE(jobs.jobs.empty());
    KvxDef.Permit = true;

    // Files that are missing or not print data.
    KvxDef.DataFile = dir / "none.dat";
    EXPECT_EQ(loop.RunPrint(KvxDef), 0);
    // The record itself is well formed; the file is refused because the *KESTRANE* line is missing
    // at its head.
    KvxDef.DataFile = Write("plain.dat", "TEXT;300;300;X;\r\n");
    EXPECT_EQ(loop.RunPrint(KvxDef), 0);
    KvxDef.DataFile = Pages(1);
    KvxDef.FormFile = dir / "none.fom";
    EXPECT_EQ(loop.RunPrint(KvxDef), 0);
    EXPECT_EQ(host->shown, (std::vector<std::string>{"<" + dir / "none.dat" + "> が見つかりません。",
                                                     "<KESTRANE>印刷データではありません。",
                                                     "<" + dir / "none.fom" + "> が見つかりません。"}));
    EXPECT_TRUE(jobs.jobs.empty());
    // No progress window was opened either, so the files are checked before the job is set up.
    EXPECT_EQ(progress, nullptr);

    // Copies outside 1..99 print one copy; a zoom above 15 becomes 10.
    KvxDef.FormFile.clear();
    struct Case {
        int copies, zoom, wantZoom;
    };
    // A zoom of 4 comes back as 10 too, so the range has a lower bound as well. The corrected zoom
    // is written back to KvxDef, so each round sets its own values.
    for (const Case c : {Case{0, 16, 10}, Case{100, 15, 15}, Case{1, 4, 10}}) {
        jobs.jobs.clear();
        KvxDef.Copies = c.copies;
        KvxDef.Zoom = c.zoom;
        EXPECT_EQ(loop.RunPrint(KvxDef), -1) << c.copies;
        ASSERT_EQ(jobs.jobs.size(), 1u);
        EXPECT_EQ(jobs.jobs[0].copies, 1);
        EXPECT_TRUE(jobs.jobs[0].ended);
        EXPECT_EQ(KvxDef.Zoom, c.wantZoom);
    }
}

TEST_F(PrintLoopTest, CopiesAndCollation)
{
    KvxDef.DataFile = Pages(2);
    KvxDef.DocTitle = "一覧表";
    // Collated by the loop: one job per copy, each of one copy without collation.
    KvxDef.Copies = 3;
    KvxDef.Collate = 1;
    EXPECT_EQ(loop.RunPrint(KvxDef), -1);
    ASSERT_EQ(jobs.jobs.size(), 3u);
    for (const auto& j : jobs.jobs) {
        // Each job must ask the printer for one copy only; with 3 left in place, three jobs would
        // give nine copies.
        EXPECT_EQ(j.copies, 1);
        EXPECT_EQ(j.collate, 0);
        EXPECT_EQ(j.pages, 2);
        EXPECT_EQ(j.title, "一覧表");
        EXPECT_TRUE(j.ended);
    }
    // PrintLoop is the global state of the loop, not the fixture's member loop.
    EXPECT_TRUE(PrintLoop.ManualCollate);

    // Without collation the printer makes the copies in one job.
    jobs.jobs.clear();
    KvxDef.Copies = 3;
    KvxDef.Collate = 0;
    EXPECT_EQ(loop.RunPrint(KvxDef), -1);
    ASSERT_EQ(jobs.jobs.size(), 1u);
    EXPECT_EQ(jobs.jobs[0].copies, 3);
    EXPECT_EQ(jobs.jobs[0].pages, 2);

    // The print dialog's copies with its collate box ticked.
    jobs.jobs.clear();
    KvxDef.Copies = 1;
    KvxDef.PrnDlg = true;
    int asked = 0;
    // Returning true stands for OK. The copies come back through the printer's mode and the
    // collate tick through the dialog; KvxDef still says one copy without collation, so the two
    // jobs below are the dialog's doing.
    PrintLoopHooks.PrintDialog = [&](TStartPrintDlg& d) {
        ++asked;
        EXPECT_EQ(d.MaxPage, 2);
        printers.mode.Copies = 2;
        d.Collate = true;
        return true;
    };
    EXPECT_EQ(loop.RunPrint(KvxDef), -1);
    EXPECT_EQ(asked, 1);
    ASSERT_EQ(jobs.jobs.size(), 2u);
    EXPECT_EQ(jobs.jobs[1].copies, 1);

    // Cancel in the print dialog prints nothing.
    jobs.jobs.clear();
    PrintLoopHooks.PrintDialog = [](TStartPrintDlg&) { return false; };
    EXPECT_EQ(loop.RunPrint(KvxDef), 0);
    EXPECT_TRUE(jobs.jobs.empty());
}

TEST_F(PrintLoopTest, PageRangeDrawsTheSectionsOfTheRange)
{
    // Ten pages that carry only a value for NAME. Where it is drawn depends on the form section
    // used for the page.
    KvxDef.DataFile = Write("ten.dat", [] {
        std::string s = "*KESTRANE*\r\n";
        for (int p = 1; p <= 10; ++p) s += std::string(p > 1 ? "E;\r\n" : "") + "@;NAME;P" + std::to_string(p) + ";\r\n";
        return s;
    }());
    // Two sections: NAME at 20 mm in the first, at 80 mm in the second.
    KvxDef.FormFile = Write("two.fom", "LINE;100;800;1500;800;5;0;黒;\r\n&;200;300;NAME;;10;;黒;OFF;;0;0;0;\r\n"
                                       "E\r\n&;800;300;NAME;;10;;黒;OFF;;0;0;0;\r\n");
    KvxDef.PrintFom = true;
    KvxDef.PrnDlg = true;
    PrintLoopHooks.PrintDialog = [](TStartPrintDlg& d) {
        // The range includes both ends, so 3 to 4 prints two pages.
        d.PageNums = true;
        d.FromPage = 3;
        d.ToPage = 4;
        return true;
    };
    EXPECT_EQ(loop.RunPrint(KvxDef), -1);
    // The form has two sections and the count is 1, so it must not be read as the number of
    // sections.
    EXPECT_EQ(PrintEngine.FormSectionCount, 1);
    ASSERT_EQ(jobs.jobs.size(), 1u);
    EXPECT_EQ(jobs.jobs[0].pages, 2);   // no trailing form pages in a range
    const auto pages = Words(jobs.jobs[0].file);
    ASSERT_EQ(pages.size(), 2u);
    // Gives the left edge of the first word equal to w, or -1 if the page lacks it; the assertions
    // below catch that before the positions are compared.
    const auto xOf = [](const std::vector<std::pair<std::string, double>>& words, const std::string& w) {
        for (const auto& [t, x] : words)
            if (t == w) return x;
        return -1.0;
    };
    // 20 mm is about 57 pt, 80 mm about 227 pt (the printable offset aside).
    const double x3 = xOf(pages[0], "P3"), x4 = xOf(pages[1], "P4");
    ASSERT_GE(x3, 0);
    ASSERT_GE(x4, 0);
    // Form positions are tenths of a millimetre: 200 is 200 * 72 / 254 = 57 pt and 800 is 227 pt.
    // The limits 120 and 170 leave about 60 pt on either side for the printable offset and still
    // keep the two sections apart.
    EXPECT_LT(x3, 120);
    EXPECT_GT(x4, 170);

    // Without a range a longer form adds its remaining pages after the data.
    jobs.jobs.clear();
    KvxDef.PrnDlg = false;
    KvxDef.DataFile = Pages(1);
    KvxDef.FormFile = Write("three.fom", "TEXT;300;500;F1;\r\nE;\r\nTEXT;300;500;F2;\r\nE;\r\nTEXT;300;500;F3;\r\n");
    EXPECT_EQ(loop.RunPrint(KvxDef), -1);
    ASSERT_EQ(jobs.jobs.size(), 1u);
    // P1 and F1 share the first page, then F2 and F3 follow on pages of their own, which makes
    // three and not four.
    EXPECT_EQ(jobs.jobs[0].pages, 3);
    const std::string text = Output("pdftotext -enc UTF-8 '" + jobs.jobs[0].file + "' - 2>&1");
    for (const char* t : {"P1", "F1", "F2", "F3"}) EXPECT_NE(text.find(t), std::string::npos) << t << text;
}

TEST_F(PrintLoopTest, MessagesAndOrientationChangesRestartTheJob)
{
    // An ORIENTATION record holds for its own page only, so page 4 has to repeat it to stay in
    // landscape.
    KvxDef.DataFile = Pages(5, {{1, "MESSAGE;用紙を替えてください;\r\n"}, {3, "ORIENTATION;1;\r\n"}, {4, "ORIENTATION;1;\r\n"}});
    EXPECT_EQ(loop.RunPrint(KvxDef), -1);
    struct Want {
        int pages, orientation;
    };
    // The message on page 1 ends that job, so page 2 starts another. Page 3 turns to landscape and
    // opens a third, which page 4 joins because it is turned the same way. Page 5 has no record,
    // falls back to portrait and needs a fourth.
    const std::vector<Want> want = {{1, 0}, {1, 0}, {2, 1}, {1, 0}};   // pages 1 | 2 | 3, 4 | 5
    ASSERT_EQ(jobs.jobs.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(jobs.jobs[i].pages, want[i].pages) << i;
        EXPECT_EQ(jobs.jobs[i].orientation, want[i].orientation) << i;
        EXPECT_TRUE(jobs.jobs[i].ended) << i;
    }
    EXPECT_EQ(host->shown, std::vector<std::string>{"用紙を替えてください"});
    // Finding P4 in the third file shows that a restarted job goes on with the right page of the
    // data.
    EXPECT_EQ(Output("pdftotext -enc UTF-8 '" + jobs.jobs[2].file + "' - 2>&1").find("P4") != std::string::npos, true);
}

TEST_F(PrintLoopTest, CancelAsksAndStopsAfterThePage)
{
    KvxDef.DataFile = Pages(3);
    // The click comes from inside the running job, when the second page is begun and the progress
    // window is up. The hook stays in place for both runs, so only the answer to the question
    // differs.
    jobs.onNewPage = [this](int page) {
        if (page == 2) progress->CancelButton->click();
    };
    host->answer = [](const std::string&, unsigned) { return int(platform::mrNo); };
    EXPECT_EQ(loop.RunPrint(KvxDef), -1);
    ASSERT_EQ(jobs.jobs.size(), 1u);
    // After No the job runs to its end, and the user is asked only once.
    EXPECT_EQ(jobs.jobs[0].pages, 3);
    EXPECT_TRUE(jobs.jobs[0].ended);
    EXPECT_EQ(host->shown, std::vector<std::string>{"印刷を中止しますか？"});

    jobs.jobs.clear();
    host->answer = [](const std::string&, unsigned) { return int(platform::mrYes); };
    EXPECT_EQ(loop.RunPrint(KvxDef), 0);
    ASSERT_EQ(jobs.jobs.size(), 1u);
    // After Yes page 2 is the last one, and the job is aborted instead of ended, so RunPrint
    // returns 0.
    EXPECT_EQ(jobs.jobs[0].pages, 2);
    EXPECT_TRUE(jobs.jobs[0].aborted);
    EXPECT_FALSE(jobs.jobs[0].ended);
    EXPECT_TRUE(PrintLoop.PrintCancelled);
}

TEST_F(PrintLoopTest, APageThatFailsAbortsTheJob)
{
    // The file exists but cannot be decoded, so the failure arises while page 2 is drawn and not
    // in the checks before the job.
    std::ofstream(dir / "bad.jpg", std::ios::binary) << "this is no picture";
    KvxDef.DataFile = Pages(3, {{2, "IMAGE;0;0;100;100;" + dir / "bad.jpg" + ";0;\r\n"}});
    EXPECT_EQ(loop.RunPrint(KvxDef), 0);
    ASSERT_EQ(jobs.jobs.size(), 1u);
    EXPECT_TRUE(jobs.jobs[0].aborted);
    // The failing page had already been started, so it counts; page 3 is never begun.
    EXPECT_EQ(jobs.jobs[0].pages, 2);
    bool logged = false;
    for (const std::string& l : LogLines())
        if (l.find("PRINT.メイン:2 ページを印刷できませんでした（IMAGE:") != std::string::npos) logged = true;
    EXPECT_TRUE(logged);
    ASSERT_EQ(host->shown.size(), 1u);   // and the user is told
    // rfind with position 0 tests for a prefix only, since the text goes on with the page and the
    // reason.
    EXPECT_EQ(host->shown[0].rfind("印刷できませんでした。", 0), 0u) << host->shown[0];
    EXPECT_NE(host->shown[0].find("2 ページを印刷できませんでした"), std::string::npos);
}

// The page's form naming itself is printed once with what follows the
// record; the page counts as failed, as with any form that embeds itself.
TEST_F(PrintLoopTest, PageFormNamingItselfIsPrintedOnce)
{
    // The path is needed before the file is written, because the form's own FORM record contains
    // it.
    const std::string self = dir / "self.fom";
    Write("self.fom", "TEXT;300;300;様式;\r\nFORM;" + self + ";FALSE;0;400;\r\nTEXT;300;1200;様式の後;\r\n");
    KvxDef.FormFile = self;
    KvxDef.DataFile = Pages(1);
    EXPECT_EQ(loop.RunPrint(KvxDef), 0);
    ASSERT_EQ(jobs.jobs.size(), 1u);
    EXPECT_TRUE(jobs.jobs[0].aborted);
    const auto pages = Words(jobs.jobs[0].file);
    ASSERT_EQ(pages.size(), 1u);
    std::vector<std::string> words;
    for (const auto& w : pages[0]) words.push_back(w.first);
    // A count of 0 would mean that the inner reference stopped the whole page, a count of 2 that
    // the form was drawn inside itself.
    EXPECT_EQ(std::count(words.begin(), words.end(), "様式"), 1) << ::testing::PrintToString(words);
    EXPECT_EQ(std::count(words.begin(), words.end(), "様式の後"), 1) << ::testing::PrintToString(words);
    const std::vector<std::string> lines = LogLines();
    // One line comes from the refused FORM record and one from the page that failed because of it.
    // The exact count needs a log without entries from other tests.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find("ImageOut.(FORM):フォーム<" + self + ">が自分自身"), std::string::npos) << lines[0];
    EXPECT_NE(lines[1].find("PRINT.メイン:1 ページを印刷できませんでした（FORM:"), std::string::npos) << lines[1];
}

TEST_F(PrintLoopTest, WithoutAPrinterNothingIsPrintedAndTheUserIsTold)
{
    // SetUp has already started the engine over a printer; that state is dropped first so that
    // RunPrint works on the system without printer names.
    ResetEngineState();
    FakePrinterSystem none;
    none.names.clear();
    InitEngineState(none, InstalledFontFamilies(), &loop);
    ASSERT_TRUE(PrintEngine.VdbPrint->NoPrinter);
    // The log is read afresh on each call, so the same lambda gives the counts before and after
    // printing.
    auto noPrinterLines = [&] {
        const auto lines = LogLines();
        return std::count_if(lines.begin(), lines.end(),
                             [](const std::string& l) { return l.find(kNoDefaultPrinterMessage) != std::string::npos; });
    };
    EXPECT_EQ(noPrinterLines(), 0) << "the start writes nothing about the printer";
    KvxDef.DataFile = Pages(1);
    EXPECT_EQ(loop.RunPrint(KvxDef), 0);
    EXPECT_EQ(noPrinterLines(), 1) << "printing writes it";
    EXPECT_TRUE(jobs.jobs.empty());
    ASSERT_EQ(host->shown.size(), 1u);
    EXPECT_NE(host->shown[0].find(kNoDefaultPrinterMessage), std::string::npos) << host->shown[0];
    ResetEngineState();   // before the printers it was made over go
}

TEST_F(PrintLoopTest, CurrentPageIsPrintedAlone)
{
    KvxDef.DataFile = Pages(3, {{2, "ORIENTATION;1;\r\n"}});
    KvxDef.Copies = 4;
    KvxDef.Zoom = 10;   // as the preview leaves it
    KvxDef.PrnDlg = true;
    // PrnDlg is on, yet this path must not ask, so a call of the hook throws. The return type is
    // written out because a body that only throws would be deduced as void.
    PrintLoopHooks.PrintDialog = [](TStartPrintDlg&) -> bool { throw std::logic_error("no dialog expected"); };
    loop.PrintCurrentPage(KvxDef, 2, 1);
    ASSERT_EQ(jobs.jobs.size(), 1u);
    EXPECT_EQ(jobs.jobs[0].pages, 1);
    EXPECT_EQ(jobs.jobs[0].orientation, 1);
    EXPECT_TRUE(jobs.jobs[0].ended);
    // The 4 copies set above are replaced by 1 in KvxDef itself, not just for the job.
    EXPECT_EQ(KvxDef.Copies, 1);
    const std::string text = Output("pdftotext -enc UTF-8 '" + jobs.jobs[0].file + "' - 2>&1");
    EXPECT_NE(text.find("P2"), std::string::npos) << text;
    EXPECT_EQ(text.find("P1"), std::string::npos) << text;

    // A portrait page asked for in landscape is printed as the page says.
    jobs.jobs.clear();
    // Page 3 has no ORIENTATION record, so it counts as portrait and the 1 passed here is
    // overruled.
    loop.PrintCurrentPage(KvxDef, 3, 1);
    ASSERT_EQ(jobs.jobs.size(), 1u);
    EXPECT_EQ(jobs.jobs[0].orientation, 0);
    EXPECT_NE(Output("pdftotext -enc UTF-8 '" + jobs.jobs[0].file + "' - 2>&1").find("P3"), std::string::npos);
}

// Stands outside the fixture because it runs over the Qt printer, so it has to set up and reset
// the engine and KvxDef itself.
TEST(PrintLoopPdf, TheQtPrinterPrintsAJapaneseDocument)
{
    hxtest::TempDir dir{"printpdf"};
    hxtest::ScopedEnv docs{"HX_DOCUMENTS_DIR", dir.Path()};
    auto pdf = QtPrinterSystem::ForPdf({QString::fromStdString(dir / "out.pdf")});
    QtJobPrinter printer(*pdf);
    TPrintLoop loop(printer);
    KvxDef = KvxDefaults();
    InitEngineState(*pdf, InstalledFontFamilies(), &loop);
    TKestrane k;
    k.DataFile = dir / "doc.dat";
    k.OpenDataFile(false);
    k.WriteHeader();
    k.PutText(200, 200, "売上一覧", "ＭＳ 明朝", 12, "", "黒", "OFF", "LEFT", 0);
    k.NewPage();
    k.PutText(200, 200, "仕入一覧", "ＭＳ 明朝", 12, "", "黒", "OFF", "LEFT", 0);
    // The file must be closed before RunPrint opens it, so that both pages are completely written.
    k.CloseDataFile();
    KvxDef.DataFile = dir / "doc.dat";
    KvxDef.Permit = true;
    KvxDef.PrnDlg = false;
    EXPECT_EQ(loop.RunPrint(KvxDef), -1);
    const std::string info = Output("pdfinfo '" + dir / "out.pdf" + "' 2>&1");
    // The word boundary keeps a count such as 20 from passing as 2.
    EXPECT_TRUE(std::regex_search(info, std::regex(R"(Pages:\s+2\b)"))) << info;
    const std::string text = Output("pdftotext -enc UTF-8 '" + dir / "out.pdf" + "' - 2>&1");
    EXPECT_NE(text.find("売上一覧"), std::string::npos) << text;
    EXPECT_NE(text.find("仕入一覧"), std::string::npos) << text;
    // Done while pdf and loop still exist, as the engine was started with both.
    ResetEngineState();
    KvxDef = KvxDefaults();
}

}  // namespace
