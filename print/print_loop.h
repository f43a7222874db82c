#pragma once
// The print loop: sends a document of the print engine to the printer, each
// data page drawn by ImageOut over its form page, inside the small progress
// dialog whose Cancel button stops the job between pages.
#include "print/model/engine_state.h"

#include <QDialog>

#include <functional>
#include <memory>
#include <string>

class QLabel;
class QPainter;
class QPrinter;
class QPushButton;
class QTimer;
class QtPrinterSystem;

// The printer object's job functions. Orientation, copies and collation are
// the selected printer's device mode (PrinterSystem); a job takes them when
// it begins.
class PrintJobPrinter {
public:
    virtual ~PrintJobPrinter() = default;
    virtual void SetTitle(const std::string& title) = 0;
    virtual void BeginDoc() = 0;
    virtual void NewPage() = 0;
    virtual void EndDoc() = 0;
    virtual void Abort() = 0;
    // The canvas of the running job (between BeginDoc and EndDoc / Abort).
    virtual QPainter& Canvas() = 0;
    // The job's page number, from 1.
    virtual int PageNumber() const = 0;
    virtual int LogPixelsX() = 0;
    virtual int LogPixelsY() = 0;
};

// The printer object over the selected QPrinter of the system's printers.
class QtJobPrinter : public PrintJobPrinter {
public:
    explicit QtJobPrinter(QtPrinterSystem& printers);
    ~QtJobPrinter() override;
    void SetTitle(const std::string& title) override;
    void BeginDoc() override;
    void NewPage() override;
    void EndDoc() override;
    void Abort() override;
    QPainter& Canvas() override;
    int PageNumber() const override { return page_; }
    int LogPixelsX() override;
    int LogPixelsY() override;

private:
    QPrinter& Printer();
    QtPrinterSystem& printers_;
    std::unique_ptr<QPainter> painter_;
    std::string title_;
    int page_ = 0;
};

// The print dialog of one job and its page range (the dialog is Qt's,
// offering the page range and the collate box).
struct TStartPrintDlg {
    int MinPage = 1, MaxPage = 1;
    int FromPage = 1, ToPage = 1;
    bool PageNums = false;   // the range kind is page numbers
    bool Collate = false;    // the collate box
    // Runs the dialog on the selected printer; False when cancelled.
    bool Execute();
};

// The loop's program-wide state.
struct TPrintLoopState {
    bool PrintCancelled = false;   // the job was cancelled, or a page failed
    bool PageRangeMode = false;
    int PagesLeft = 0;
    bool ManualCollate = false;
    TStartPrintDlg* StartPrintDlg = nullptr;   // during a job
};
extern TPrintLoopState PrintLoop;

// Dialog hooks for tests: PrintDialog replaces Qt's print dialog (answers
// False for Cancel); ProgressShown runs when the progress dialog is showing.
class TNowPrintingdlg;
struct TPrintLoopHooks {
    std::function<bool(TStartPrintDlg&)> PrintDialog;
    std::function<void(TNowPrintingdlg&)> ProgressShown;
};
extern TPrintLoopHooks PrintLoopHooks;

// The progress dialog "印刷"; its timer runs PrintStart once, 500 ms after it opens.
class TNowPrintingdlg : public QDialog {
    Q_OBJECT
public:
    explicit TNowPrintingdlg(QWidget* parent = nullptr);

    QLabel* PrintMessage;
    QLabel* PageMessage;
    QPushButton* CancelButton;
    QTimer* Timer;

    // The loop (run once).
    void PrintStart();
    // Asks "印刷を中止しますか？"; Yes cancels the job after the page in progress.
    void CancelButtonClick();
    bool Running() const { return running_; }

protected:
    void showEvent(QShowEvent* e) override;
    void reject() override;

private:
    bool running_ = false;
};

// The engine's print entries over a printer object: RunPrint and
// PrintCurrentPage print, RunPreview is the engine's preview.
class TPrintLoop : public PrintEntries {
public:
    explicit TPrintLoop(PrintJobPrinter& printer) : printer_(printer) {}
    int RunPreview(TPKVXDEF& def) override;
    // -1 when the job ran to its end, 0 when nothing was printed or it was cancelled.
    int RunPrint(TPKVXDEF& def) override;
    void PrintCurrentPage(TPKVXDEF& def, int page, int orientation) override;

    PrintJobPrinter& Printer() { return printer_; }

private:
    friend class TNowPrintingdlg;
    void RunProgress();
    void Loop(TNowPrintingdlg& dlg);
    PrintJobPrinter& printer_;
};

// The loop the progress dialog runs (set while a job runs).
TPrintLoop* RunningPrintLoop();
