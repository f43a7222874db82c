/*
 * Prints a data file, optionally over a form file, as one or more printer jobs. RunPrint checks
 * the files, sets up the printer and asks for the page range; PrintCurrentPage fixes the range to
 * one page. Both then call RunProgress, whose dialog starts Loop by a timer, and Loop draws the
 * pages through QtJobPrinter. The steps share KvxDef, PrintEngine and PrintLoop, so these must be
 * filled before RunProgress. PrintLoop.PrintCancelled carries the user's cancel as well as
 * failures in Loop back to RunPrint.
 */
#include "print/print_loop.h"

#include "db/common/string_utils.h"
#include "platform/dialogs.h"
#include "print/image_out.h"
#include "print/model/engine_utils.h"
#include "print/model/page_rules.h"
#include "print/preview.h"
#include "print/print_fonts.h"
#include "print/qt_printer_system.h"
#include "ui/model/trim_blanks.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFont>
#include <QFrame>
#include <QLabel>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <filesystem>
#include <fstream>
#include <stdexcept>

TPrintLoopState PrintLoop;
TPrintLoopHooks PrintLoopHooks;

namespace {

// The loop whose progress dialog is open, null when there is none. RunProgress sets and restores
// it, and PrintStart finds its loop through it.
TPrintLoop* g_running = nullptr;

void MissingFile(const std::string& name)
{
    platform::MessageDlg("<" + name + "> が見つかりません。", platform::MsgType::Error, platform::mbOK);
}

// Throws when there is no engine printer, so the helpers below need no null checks; the callers'
// handlers turn the exception into a log entry and mostly a message.
TVDBPrint& Vdb()
{
    if (!PrintEngine.VdbPrint || PrintEngine.VdbPrint->NoPrinter) throw std::runtime_error(kNoDefaultPrinterMessage);
    return *PrintEngine.VdbPrint;
}

PrinterSystem& Printers() { return Vdb().Printers(); }

int PrinterOrientation() { return Printers().GetDevMode().Orientation == DMORIENT_LANDSCAPE ? 1 : 0; }

void SetPrinterOrientation(int orientation)
{
    DevMode m = Printers().GetDevMode();
    m.Orientation = orientation == 1 ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
    Printers().SetDevMode(m);
}

void SetPrinterCopies(int copies)
{
    DevMode m = Printers().GetDevMode();
    // Zero and negative counts also become one copy.
    m.Copies = copies < 2 ? 1 : copies;
    Printers().SetDevMode(m);
}

// The printer index becomes index, keeping the paper of the printer selected so far.
void SelectKeepingPaper(int index)
{
    // Read before the switch, because afterwards the paper would be asked of the new printer.
    const int paper = Vdb().GetPaper();
    Printers().SelectPrinter(index);
    Vdb().SetPaper(paper);
}

// Copies field by field, not as a whole record. DmFields and Permit are not in the list and keep
// their values in KvxDef; RunPrint copies DmFields itself after an accepted print dialog.
void CopyIntoKvxDef(const TPKVXDEF& d)
{
    TPKVXDEF& k = KvxDef;
    k.Title = d.Title;
    k.PrinterNum = d.PrinterNum;
    k.PaperSize = d.PaperSize;
    k.OutPutPaper = d.OutPutPaper;
    k.PaperName = d.PaperName;
    k.Orientation = d.Orientation;
    k.TopMargin = d.TopMargin;
    k.LeftMargin = d.LeftMargin;
    k.EvenLeftShift = d.EvenLeftShift;
    k.TopCorrect = d.TopCorrect;
    k.LeftCorrect = d.LeftCorrect;
    k.FormTopMargin = d.FormTopMargin;
    k.FormLeftMargin = d.FormLeftMargin;
    k.NetColor1 = d.NetColor1;
    k.NetColor2 = d.NetColor2;
    k.UserColor1 = d.UserColor1;
    k.UserColor2 = d.UserColor2;
    k.OcrGreen = d.OcrGreen;
    k.OcrBlue = d.OcrBlue;
    k.OcrBrown = d.OcrBrown;
    k.OcrPink = d.OcrPink;
    k.OcrOrange = d.OcrOrange;
    k.OcrViolet = d.OcrViolet;
    k.OcrPurple = d.OcrPurple;
    k.PrintFom = d.PrintFom;
    k.PrnDlg = d.PrnDlg;
    k.Zoom = d.Zoom;
    k.ModeSw = d.ModeSw;
    k.PaperLength = d.PaperLength;
    k.PaperWidth = d.PaperWidth;
    k.Scale = d.Scale;
    k.Copies = d.Copies;
    k.PrintQuality = d.PrintQuality;
    k.ColorMode = d.ColorMode;
    k.Duplex = d.Duplex;
    k.Collate = d.Collate;
    k.YResolution = d.YResolution;
    k.PageBango = d.PageBango;
    k.VRatio = d.VRatio;
    k.HRatio = d.HRatio;
    k.GrayScale = d.GrayScale;
    k.DocTitle = d.DocTitle;
    k.FormFile = d.FormFile;
    k.DataFile = d.DataFile;
}

// A print that failed is told to the user, not only logged.
void ReportFailure(const std::string& detail)
{
    platform::MessageDlg("印刷できませんでした。プリンタの設定を確認してから、もう一度印刷してください。\r\r" + detail,
                         platform::MsgType::Error, platform::mbOK);
}

// Peeks for the next character, so the end is noticed before a page is begun and not only after a
// read has failed.
bool AtEnd(std::istream& in) { return !in.good() || in.peek() == std::char_traits<char>::eof(); }

void Rewind(std::istream& in)
{
    // The state is cleared first because seekg does nothing on a stream whose fail bit is set.
    in.clear();
    in.seekg(0);
}

}  // namespace

TPrintLoop* RunningPrintLoop() { return g_running; }

// ---- QtJobPrinter --------------------------------------------------------------------------

QtJobPrinter::QtJobPrinter(QtPrinterSystem& printers) : printers_(printers) {}

QtJobPrinter::~QtJobPrinter()
{
    // A job still open here was never finished, so it is thrown away rather than ended.
    if (painter_ && painter_->isActive()) Abort();
}

QPrinter& QtJobPrinter::Printer()
{
    // Asked for on each call and not kept, so the job follows the printer system's current
    // printer.
    QPrinter* p = printers_.Printer();
    if (!p) throw std::runtime_error(kNoDefaultPrinterMessage);
    return *p;
}

void QtJobPrinter::SetTitle(const std::string& title) { title_ = title; }

// Opens the job on the current printer. SetTitle must have been called before, since the title is
// handed over only here.
void QtJobPrinter::BeginDoc()
{
    QPrinter& p = Printer();
    p.setDocName(QString::fromStdString(title_));
    painter_ = std::make_unique<QPainter>();
    if (!painter_->begin(&p)) {
        // Without the reset, Canvas() would return a painter that is not active instead of
        // throwing.
        painter_.reset();
        throw std::runtime_error("印刷を開始できません。プリンタの状態を確認してください。");
    }
    page_ = 1;
}

void QtJobPrinter::NewPage()
{
    if (!Printer().newPage()) throw std::runtime_error("次のページを開始できません。");
    // Counted only once the printer has really begun the page; Loop takes odd and even pages from
    // this number.
    ++page_;
}

void QtJobPrinter::EndDoc()
{
    if (painter_) painter_->end();
    painter_.reset();
    page_ = 0;
}

// Drops the job and returns to the state before BeginDoc, so a new BeginDoc may follow, as Loop
// does when it has to change the orientation of the first page.
void QtJobPrinter::Abort()
{
    Printer().abort();
    if (painter_ && painter_->isActive()) painter_->end();
    painter_.reset();
    page_ = 0;
}

QPainter& QtJobPrinter::Canvas()
{
    if (!painter_) throw std::runtime_error("印刷ジョブが開始されていません。");
    return *painter_;
}

int QtJobPrinter::LogPixelsX() { return Printer().logicalDpiX(); }
int QtJobPrinter::LogPixelsY() { return Printer().logicalDpiY(); }

// ---- TStartPrintDlg ------------------------------------------------------------------------

bool TStartPrintDlg::Execute()
{
    if (PrintLoopHooks.PrintDialog) return PrintLoopHooks.PrintDialog(*this);
    // QPrintDialog needs a QPrinter, which only the Qt printer system has. With another system, or
    // without a printer, the answer is false, and RunPrint treats that as a cancel.
    auto* qt = PrintEngine.VdbPrint ? dynamic_cast<QtPrinterSystem*>(&PrintEngine.VdbPrint->Printers()) : nullptr;
    QPrinter* printer = qt ? qt->Printer() : nullptr;
    if (!printer) return false;
    QPrintDialog dlg(printer, QApplication::activeWindow());
    dlg.setOptions(QAbstractPrintDialog::PrintPageRange | QAbstractPrintDialog::PrintCollateCopies |
                   QAbstractPrintDialog::PrintShowPageSize);
    dlg.setMinMax(MinPage, MaxPage);
    dlg.setFromTo(FromPage, ToPage);
    if (dlg.exec() != QDialog::Accepted) return false;
    PageNums = printer->printRange() == QPrinter::PageRange;
    // FromPage and ToPage change only for a page range; for the whole document they keep the
    // values the caller set.
    if (PageNums) {
        FromPage = printer->fromPage();
        ToPage = printer->toPage();
    }
    Collate = printer->collateCopies();
    return true;
}

// ---- TNowPrintingdlg -----------------------------------------------------------------------

TNowPrintingdlg::TNowPrintingdlg(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("NowPrintingdlg"));
    setWindowTitle(QStringLiteral("印刷"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFont(PrintFont(QStringLiteral("ＭＳ ゴシック"), 18));
    auto* layout = new QVBoxLayout(this);
    auto* panel = new QFrame(this);
    panel->setFrameShape(QFrame::Panel);
    panel->setFrameShadow(QFrame::Sunken);
    auto* inner = new QVBoxLayout(panel);
    PrintMessage = new QLabel(QStringLiteral(" 印刷中です。"), panel);
    PrintMessage->setAlignment(Qt::AlignCenter);
    PageMessage = new QLabel(panel);
    PageMessage->setAlignment(Qt::AlignCenter);
    inner->addWidget(PrintMessage);
    inner->addWidget(PageMessage);
    layout->addWidget(panel);
    CancelButton = new QPushButton(QStringLiteral("ｷｬﾝｾﾙ"), this);
    CancelButton->setFont(PrintFont(QStringLiteral("ＭＳ 明朝"), 22));
    CancelButton->setAutoDefault(true);
    CancelButton->setDefault(true);
    layout->addWidget(CancelButton, 0, Qt::AlignHCenter);
    connect(CancelButton, &QPushButton::clicked, this, &TNowPrintingdlg::CancelButtonClick);
    Timer = new QTimer(this);
    // A single shot after half a second lets the dialog appear before PrintStart occupies the
    // event loop with the job. RunProgress connects and starts the timer.
    Timer->setInterval(500);
    Timer->setSingleShot(true);
    resize(360, 200);
}

void TNowPrintingdlg::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    if (PrintLoopHooks.ProgressShown) PrintLoopHooks.ProgressShown(*this);
}

void TNowPrintingdlg::reject()
{
    // Esc and the close box ask like the Cancel button.
    CancelButtonClick();
}

// Asks first, then sets the shared flag. While the job runs the dialog stays open: Loop sees the
// flag between pages, and PrintStart closes the dialog once Loop has returned.
void TNowPrintingdlg::CancelButtonClick()
{
    if (platform::MessageDlg("印刷を中止しますか？", platform::MsgType::Confirmation, platform::mbYes | platform::mbNo) !=
        platform::mrYes)
        return;
    PrintLoop.PrintCancelled = true;
    // Before the loop has started nothing is left to stop: the dialog ends.
    if (!running_) {
        // Otherwise the pending timer could still start the job.
        Timer->stop();
        done(QDialog::Rejected);
    }
}

// Runs the whole job inside the timer's slot, while the dialog's exec() keeps the other windows
// blocked. running_ prevents a second start and tells CancelButtonClick that a loop is there to
// stop.
void TNowPrintingdlg::PrintStart()
{
    Timer->stop();
    disconnect(Timer, nullptr, this, nullptr);
    if (running_ || !g_running) return;
    running_ = true;
    g_running->Loop(*this);
    running_ = false;
    // Accepted also after a cancel or a failure: RunProgress ignores the dialog's result, and the
    // outcome is read from PrintLoop.PrintCancelled.
    done(QDialog::Accepted);
}

// ---- TPrintLoop ----------------------------------------------------------------------------

int TPrintLoop::RunPreview(TPKVXDEF& def) { return ::RunPreview(def); }

void TPrintLoop::RunProgress()
{
    TNowPrintingdlg dlg(QApplication::activeWindow());
    QObject::connect(dlg.Timer, &QTimer::timeout, &dlg, &TNowPrintingdlg::PrintStart);
    dlg.Timer->start();
    // The former value is put back on both ways out, so a nested run does not leave g_running
    // pointing at the wrong loop.
    TPrintLoop* before = g_running;
    g_running = this;
    try {
        dlg.exec();
    } catch (...) {
        g_running = before;
        throw;
    }
    g_running = before;
}

// Answers -1 when RunProgress has returned with PrintCancelled clear. The other ways out give 0:
// engine not ready, preview instead of print, a missing or foreign file, a cancel, or a failure.
int TPrintLoop::RunPrint(TPKVXDEF& def)
{
    if (!PrintEngine.EngineReady) return 0;
    // A record without Permit may not be printed; it is only shown in the preview.
    if (!def.Permit) {
        ::RunPreview(def);
        return 0;
    }
    int result = -1;
    std::unique_ptr<TStartPrintDlg> startDlg;
    try {
        PrintLoop.PrintCancelled = false;
        PrintEngine.PreviewFormFile = def.FormFile;
        PrintEngine.PreviewDataFile = def.DataFile;
        PrintEngine.DrawnPage = 1;

        if (!FileExists(def.DataFile)) {
            MissingFile(def.DataFile);
            return 0;
        }
        {
            std::ifstream in(def.DataFile, std::ios::binary);
            std::string first;
            std::getline(in, first);
            // Only the first ten characters of the first line must match, so more text may follow
            // them. An empty file gives an empty line and is refused too.
            if (first.compare(0, 10, "*KESTRANE*") != 0) {
                platform::MessageDlg("<KESTRANE>印刷データではありません。", platform::MsgType::Error, platform::mbOK);
                return 0;
            }
        }
        const std::string formFile = TrimSpacesAndTabs(def.FormFile);
        if (!formFile.empty() && !FileExists(formFile)) {
            MissingFile(formFile);
            return 0;
        }

        // The records are compared by address. KvxDef itself needs no copying and keeps the paper
        // selected so far; any other record is copied into KvxDef, on which Loop works, and brings
        // its own paper.
        if (&def == &KvxDef) {
            SelectKeepingPaper(def.PrinterNum);
        } else {
            CopyIntoKvxDef(def);
            Printers().SelectPrinter(KvxDef.PrinterNum);
            if (KvxDef.PaperSize == 0)
                KvxDef.PaperSize =
                    Vdb().GetPaperNumber(KvxDef.PaperName, KvxDef.PaperLength, DMPAPER_A4, KvxDef.PaperWidth);
            // OutPutPaper, when given, takes precedence over the document's own PaperSize.
            Vdb().SetPaper(KvxDef.OutPutPaper != 0 ? KvxDef.OutPutPaper : KvxDef.PaperSize);
        }

        Vdb().SetDevMode(def);
        // Values out of range are replaced, not clamped: 0 or 150 copies become 1, and a zoom of
        // 20 becomes 10, not 15.
        if (KvxDef.Copies < 1 || KvxDef.Copies > 99) KvxDef.Copies = 1;
        if (KvxDef.Zoom < 5 || KvxDef.Zoom > 15) KvxDef.Zoom = 10;
        InitPageCount();
        SetPrinterOrientation(KvxDef.Orientation);
        SetPrinterCopies(KvxDef.Copies);

        startDlg = std::make_unique<TStartPrintDlg>();
        // A borrowed pointer through which Loop reads the page range; it must be cleared before
        // startDlg is destroyed.
        PrintLoop.StartPrintDlg = startDlg.get();
        startDlg->MinPage = 1;
        startDlg->MaxPage = CountPages(KvxDef.DataFile, true);
        startDlg->FromPage = 1;
        startDlg->ToPage = startDlg->MaxPage;

        bool go = true;
        PrintLoop.ManualCollate = false;
        if (KvxDef.PrnDlg) {
            if (!startDlg->Execute()) {
                go = false;
            } else {
                // Loop takes its starting page from DrawnPage, so it has to agree with the range
                // chosen.
                PrintEngine.DrawnPage = startDlg->FromPage;
                PrintLoop.ManualCollate = startDlg->Collate;
                Vdb().GetDevMode(def);
                // The dialog's choices were read back into def. When that is a separate record,
                // Loop would not see them without this copy.
                if (&def != &KvxDef) {
                    KvxDef.Copies = def.Copies;
                    KvxDef.Collate = def.Collate;
                    KvxDef.ColorMode = def.ColorMode;
                    KvxDef.DmFields = def.DmFields;
                }
            }
        }
        SetPaperScale();
        if (go) RunProgress();

        PrintLoop.StartPrintDlg = nullptr;
        startDlg.reset();
        if (PrintLoop.PrintCancelled || !go) {
            // Loop may have switched the orientation for single pages, so the document's own is
            // set again.
            SetPrinterOrientation(KvxDef.Orientation);
            result = 0;
        }
    } catch (const std::exception& e) {
        PrintLoop.StartPrintDlg = nullptr;
        WriteKestraneError("PRINT.開始", e.what());
        ReportFailure(e.what());
        result = 0;   // nothing is reported as printed after a failure
    }
    return result;
}

// Prints one page of the previewed data in the given orientation. It sets Copies to 1 in the
// caller's record as well as in KvxDef.
void TPrintLoop::PrintCurrentPage(TPKVXDEF& def, int page, int orientation)
{
    if (!PrintEngine.EngineReady) return;
    std::unique_ptr<TStartPrintDlg> startDlg;
    try {
        PrintEngine.DrawnPage = page;
        PrintLoop.PrintCancelled = false;
        PrintEngine.PreviewFormFile = def.FormFile;
        PrintEngine.PreviewDataFile = def.DataFile;
        SelectKeepingPaper(def.PrinterNum);
        def.Copies = 1;
        if (&def != &KvxDef) {
            KvxDef.ColorMode = def.ColorMode;
            KvxDef.Copies = 1;
        }
        SetPrinterOrientation(orientation);
        startDlg = std::make_unique<TStartPrintDlg>();
        PrintLoop.StartPrintDlg = startDlg.get();
        startDlg->MinPage = 1;
        startDlg->MaxPage = CountPages(PrintEngine.PreviewDataFile, true);
        startDlg->FromPage = startDlg->ToPage = page;
        // With FromPage equal to ToPage, Loop computes page - page + 1 = 1 page to print.
        startDlg->PageNums = true;
        SetPaperScale();
        RunProgress();
    } catch (const std::exception& e) {
        WriteKestraneError("PRINT.現在のページ", e.what());
        ReportFailure(e.what());
    }
    PrintLoop.StartPrintDlg = nullptr;
    startDlg.reset();
    // Setting the orientation throws when there is no printer. The failure is only logged here, so
    // a second message does not follow the one above.
    try {
        SetPrinterOrientation(orientation);
    } catch (const std::exception& e) {
        WriteKestraneError("PRINT.現在のページ", e.what());
    }
}

// Takes its settings from KvxDef and its file names from PrintEngine. Failures caught on the way
// are collected in failure and told to the user once, after the job has been closed.
void TPrintLoop::Loop(TNowPrintingdlg& dlg)
{
    PrintJobPrinter& printer = printer_;
    // Supplies a range when no start dialog has been set.
    TStartPrintDlg fallback;
    TStartPrintDlg& range = PrintLoop.StartPrintDlg ? *PrintLoop.StartPrintDlg : fallback;
    std::ifstream data, form;
    bool jobOpen = false;
    std::string failure;   // why the job stopped, when it failed
    const auto showMessage = [](const std::string& text) {
        platform::MessageDlg(text, platform::MsgType::Information, platform::mbOK);
    };
    const auto beginDoc = [&] {
        printer.BeginDoc();
        jobOpen = true;
    };
    const auto endDoc = [&] {
        // Cleared before the call: if EndDoc throws, the closing block at the end must not close
        // the same job again.
        jobOpen = false;
        printer.EndDoc();
    };
    try {
        const int startPage = PrintEngine.DrawnPage;
        bool formDone = false;
        int repeat = 1;

        // Copies and collation: without collation in the printer, or when the
        // copies are collated here, the loop prints the document Copies times.
        const bool printerCollates = (KvxDef.DmFields & static_cast<std::int32_t>(DM_COLLATE)) != 0;
        // With Copies = 3 and ManualCollate set, repeat becomes 3 and the printer is told to make
        // one copy, so the output is 1-2-3, 1-2-3, 1-2-3. Leaving Copies at 3 in the printer would
        // give nine sets.
        const bool manual = KvxDef.Collate == 1 || (KvxDef.Copies > 1 && PrintLoop.ManualCollate);
        if (!printerCollates || manual) {
            if (manual) {
                PrintLoop.ManualCollate = true;
                repeat = KvxDef.Copies;
                KvxDef.Collate = 0;
                KvxDef.Copies = 1;
                Vdb().SetDevMode(KvxDef);
            }
        } else if (KvxDef.ColorMode == 1) {
            Vdb().SetDevMode(KvxDef);
        }

        // Dots per tenth of a millimetre, as an inch has 254 of them: 600 dpi gives about 2.36.
        const double factorX = printer.LogPixelsX() / 254.0;
        const double factorY = printer.LogPixelsY() / 254.0;
        printer.SetTitle(KvxDef.DocTitle);

        const std::string formFile = TrimSpacesAndTabs(PrintEngine.PreviewFormFile);
        const std::string& dataFile = PrintEngine.PreviewDataFile;
        ReadPrintFileVersion(dataFile);
        if (!formFile.empty()) {
            // PrintCurrentPage does not check the files, so it is done here as well. These returns
            // come before beginDoc and leave no job open.
            if (!FileExists(formFile)) {
                MissingFile(formFile);
                return;
            }
            HensuuYomikomi(formFile, 0, 0);
        }
        if (dataFile.empty()) {
            platform::MessageDlg("印刷ファイルの指定がありません。", platform::MsgType::Error, platform::mbOK);
            return;
        }
        if (!FileExists(dataFile)) {
            MissingFile(dataFile);
            return;
        }
        data.open(dataFile, std::ios::binary);
        const std::vector<int> orientations = GetPageOrientations(dataFile, KvxDef.Orientation);
        const bool forms = KvxDef.PrintFom && !formFile.empty();
        if (forms) form.open(formFile, std::ios::binary);
        // 0 when no form is printed, 1 when the same form page serves every data page.
        const int formPages = forms ? CountPages(formFile, false) : 0;

        const auto orientationOf = [&](int index) -> int {   // index from 0; -1 when none
            return index >= 0 && index < static_cast<int>(orientations.size()) ? orientations[index] : -1;
        };
        // The first page's orientation is taken before the margins are
        // measured, so that they are those of the paper as it is printed.
        if (orientationOf(startPage - 1) >= 0) SetPrinterOrientation(orientationOf(startPage - 1));

        // Margins of the printer's paper.
        int w = 0, h = 0;
        GetPaperSize(Vdb().GetPaper(), w, h);
        Vdb().ResetUserPaperSize();
        int hs = 0, vs = 0;
        Printers().PrintableSizeMM(hs, vs);
        if (PrintEngine.PaperSizeSource < 2) {
            if (PrinterOrientation() == 1) std::swap(w, h);
        } else {
            // A fixed allowance of 20 mm replaces the paper size, so both margins below shrink by
            // 20 / 2 * 10 = 100.
            w = hs + 20;
            h = vs + 20;
        }
        // The printer starts at its printable area, so the unprintable edge is taken off the
        // margin, in tenths of a millimetre. With w = 210 and hs = 200 the edge is 5 mm, and a
        // LeftMargin of 150 becomes 100.
        PrintEngine.CurrentLeftMargin = KvxDef.LeftMargin - RoundEven((w - hs) / 2.0) * 10;
        PrintEngine.CurrentTopMargin = KvxDef.TopMargin - RoundEven((h - vs) / 2.0) * 10;
        PrintEngine.EvenPageShift = KvxDef.EvenLeftShift;

        Vdb().SetTTOption(DMTT_BITMAP);
        beginDoc();
        const int ppi = printer.LogPixelsX();
        const int firstPage = range.FromPage;
        const int sections = PrintEngine.FormSectionCount + 1;
        const auto drawForm = [&] {
            // The result tells whether the form's end has been reached; the code below then
            // rewinds the form or stops printing form pages.
            formDone = ImageOut("FOM", form, printer.Canvas(), ppi, factorX, factorY, KvxDef.Zoom,
                                printer.PageNumber() % 2 == 0, 0, 0, 0);
        };
        // A page whose drawing failed stops the job: a printout with pages
        // missing must not be reported as printed.
        const auto checkDrawn = [&] {
            if (!PrintEngine.DrawError.Failed) return;
            // Uses the way of a cancel, so the loops stop and the job is aborted; the text in
            // failure is what sets it apart from the user's own cancel.
            PrintLoop.PrintCancelled = true;
            failure = FormatText("%d ページを印刷できませんでした（%s:%s）", PrintEngine.DrawnPage,
                                 PrintEngine.DrawError.Command.c_str(), PrintEngine.DrawError.Message.c_str());
            WriteKestraneError("PRINT.メイン", failure);
        };

        while (repeat > 0) {
            // The pass before has left the stream at the end or behind the last page of the range.
            Rewind(data);
            PrintEngine.DrawnPage = startPage;
            if (range.PageNums) {
                PrintLoop.PageRangeMode = true;
                // Both ends count: pages 3 to 5 give 5 - 3 + 1 = 3.
                PrintLoop.PagesLeft = range.ToPage - range.FromPage + 1;
            } else {
                PrintLoop.PageRangeMode = false;
                PrintLoop.PagesLeft = range.MaxPage;
            }
            dlg.PageMessage->clear();

            int i = 0;
            if (PrintLoop.PageRangeMode) {
                SeekPage(data, range.FromPage, false);
                // i is the index from 0 of the current page in orientations, so page 3 has i = 2.
                i = range.FromPage - 1;
                // The job restarts in the first page's orientation before
                // anything is drawn on it.
                const int o = orientationOf(i);
                if (o >= 0 && o != PrinterOrientation()) {
                    // The open job is still empty, so it is aborted instead of ended. This can
                    // happen on each repeated pass too, as those open their job in
                    // KvxDef.Orientation.
                    jobOpen = false;
                    printer.Abort();
                    SetPrinterOrientation(o);
                    beginDoc();
                }
            }
            if (forms) {
                Rewind(form);
                // A form of several pages runs in step with the data and must start at the same
                // page; a form of one page is used from its beginning.
                if (PrintLoop.PageRangeMode && formPages > 1) SeekPage(form, range.FromPage, true);
                drawForm();
                checkDrawn();
            }

            while (!PrintLoop.PrintCancelled) {
                if (AtEnd(data) || PrintLoop.PagesLeft < 1) break;
                // Counted down before drawing, so a value above 0 further on means that another
                // page is wanted. For three pages it reads 2, 1, 0, and no empty page follows the
                // last.
                --PrintLoop.PagesLeft;
                const int jobPage = printer.PageNumber();
                // Picks the form section for the page, going round from 1 to sections. With three
                // sections and a start at page 1, job pages 1 to 4 give 1, 2, 3, 1; starting at
                // page 2, job page 1 gives 2. ImageOut takes it counted from 0.
                int s = (firstPage == 1 ? jobPage : jobPage + firstPage - 1) % sections;
                if (s == 0) s = sections;
                bool ended = false;
                try {
                    ended = ImageOut("DAT", data, printer.Canvas(), ppi, factorX, factorY, KvxDef.Zoom, jobPage % 2 == 0,
                                     s - 1, 0, 0);
                } catch (...) {
                    PrintLoop.PrintCancelled = true;
                    throw;
                }
                checkDrawn();
                // Leaves before a further page or job is begun after a failed drawing.
                if (PrintLoop.PrintCancelled) break;
                // From here on i stands for the page to come, whose orientation is looked up next.
                ++i;
                if (!ended && PrintLoop.PagesLeft > 0) {
                    const int o = orientationOf(i);
                    if (o >= 0 && o != PrinterOrientation()) {
                        // The orientation is changed only between jobs, so the pages so far are
                        // sent off as a job of their own.
                        endDoc();
                        SetPrinterOrientation(o);
                        if (!PrintEngine.PrintMessage.empty()) showMessage(PrintEngine.PrintMessage);
                        beginDoc();
                    } else if (!PrintEngine.PrintMessage.empty()) {
                        // The job is ended before the message appears, so the printer can finish
                        // the pages so far while the user reads it.
                        endDoc();
                        showMessage(PrintEngine.PrintMessage);
                        beginDoc();
                    } else {
                        printer.NewPage();
                    }
                    dlg.PageMessage->setText(QString::fromStdString(FormatText("(Page=%d)", printer.PageNumber())));
                    if (forms) {
                        // A form shorter than the data starts over: two form pages under five data
                        // pages are used as 1, 2, 1, 2, 1.
                        if (formDone) Rewind(form);
                        drawForm();
                        checkDrawn();
                    }
                }
                ++PrintEngine.DrawnPage;
                // The driver's abort procedure: Cancel is handled between pages.
                QCoreApplication::processEvents();
            }

            // A form longer than the data has its remaining pages printed alone: with four form
            // pages and two data pages, form pages 3 and 4 follow. A page range leaves them out.
            if (forms && !PrintLoop.PrintCancelled && !PrintLoop.PageRangeMode) {
                while (!formDone && !PrintLoop.PrintCancelled) {
                    printer.NewPage();
                    dlg.PageMessage->setText(QString::fromStdString(FormatText("(Page=%d)", printer.PageNumber())));
                    drawForm();
                    checkDrawn();
                }
            }

            repeat = PrintLoop.PrintCancelled ? 0 : repeat - 1;
            if (repeat > 0) {
                // Each collated copy is a job of its own, opened in the document's orientation
                // because the last page may have left another.
                endDoc();
                SetPrinterOrientation(KvxDef.Orientation);
                beginDoc();
            }
        }
    } catch (const std::exception& e) {
        WriteKestraneError("PRINT.メイン", e.what());
        // Makes the closing block abort the job instead of ending it, and RunPrint answer 0.
        PrintLoop.PrintCancelled = true;
        failure = e.what();
    }
    // Closing the job can throw as well, so it has its own handler.
    try {
        if (jobOpen) {
            jobOpen = false;
            if (PrintLoop.PrintCancelled)
                printer.Abort();
            else
                printer.EndDoc();
        }
    } catch (const std::exception& e) {
        WriteKestraneError("PRINT.メイン", e.what());
        PrintLoop.PrintCancelled = true;
        // The first failure is kept, as a later one while closing may only be its consequence.
        if (failure.empty()) failure = e.what();
    }
    // Empty after a cancel by the user, who then gets no error message.
    if (!failure.empty()) ReportFailure(failure);
}
