#pragma once
// The print engine's preview: the pages of a print-data file drawn over the
// pages of its form file, with zoom, paging, margins, printing through the
// print loop, and the (hidden) save and open of preview files (".KVX" with
// its form copied as ".KVF").
#include "print/model/kvx_def.h"

#include <QDialog>
#include <QPoint>

#include <functional>
#include <optional>
#include <string>
#include <vector>

class QLabel;
class QScrollArea;
class QToolButton;
class QWidget;
class Tfmyohaku;
class TImageDispForm;

// The preview's program-wide state.
struct TPreviewState {
    TImageDispForm* PreviewForm = nullptr;   // while a preview runs
    bool PaintBusy = false;                  // a page is drawn, or a preview file saved or opened
    int PreviewZoom = 10;                    // 5 to 20, the page at PreviewZoom × 10 %
    int PrintableOffsetX = 0, PrintableOffsetY = 0;   // 1/10 mm
};
extern TPreviewState PreviewState;

// Shows the preview of the document def describes, modally; returns the
// close number (0 when nothing was shown).
int RunPreview(TPKVXDEF& def);
// Creates the preview form, retrying five times after a failure (each logged
// as "PREVIEW.CreateForm:<message>(<attempt>)"); the sixth failure is raised.
TImageDispForm* CreatePreviewForm();

// Hooks for tests and callers that drive the modal form: Creating runs before
// each attempt to create the form (it may throw), Created after creation
// (before the form is shown), Ready once the form is set up and showing.
struct TPreviewHooks {
    std::function<void(int attempt)> Creating;
    std::function<void(TImageDispForm&)> Created;
    std::function<void(TImageDispForm&)> Ready;
};
extern TPreviewHooks PreviewHooks;

// The preview engine's entries for the print component: RunPreview here,
// printing through the installed print loop (nothing is printed without one).
class PrintEntries;
PrintEntries& PreviewPrintEntries();
void SetPrintLoop(PrintEntries* loop);

class TImageDispForm : public QDialog {
    Q_OBJECT
public:
    explicit TImageDispForm(QWidget* parent = nullptr);
    ~TImageDispForm() override;

    int CloseNum = 0;
    std::vector<int> OrientationList;   // per page of the data file, 0 portrait, 1 landscape
    Tfmyohaku* MarginDialog = nullptr;
    std::optional<QPoint> DragOrigin;
    double ScreenFactorX = 0, ScreenFactorY = 0;   // pixels per 1/10 mm
    struct Saved {
        int PaperSize = 0, OutPutPaper = 0, Orientation = 0, TopMargin = 0, LeftMargin = 0;
        TColor NetColor1 = 0, NetColor2 = 0, UserColor1 = 0, UserColor2 = 0;
        bool PrintFom = false;
    } SavedSettings;

    // Controls (the tool bar from left to right).
    QToolButton *CloseButton, *PrintButton, *PrintSetupButton, *SB_MARGIN, *ZoomJustButton, *SpeedButton3,
        *ZoomInButton, *ZoomOutButton;
    QLabel* DispZoom;
    QToolButton *PgJump, *TopPage, *PrevPage, *NextPage, *LastPage, *CurrentPage;
    QLabel* WherePage;
    QToolButton *PrevPaper, *NextPaper, *ImageOutButton, *ImageOpen, *ImageOpenCancel;
    QScrollArea* ScrollBox;
    QWidget* PaperPanel;
    QWidget* ImagePaintBox;

    // Dialogs the form runs; tests replace them. AskPage answers the page
    // input (nullopt when cancelled), RunMargins the margin dialog (True on
    // OK), RunPrinterSetup the printer set-up dialog.
    std::function<std::optional<QString>(const QString& caption, const QString& prompt, const QString& def)> AskPage;
    std::function<bool(Tfmyohaku&)> RunMargins;
    std::function<void(QWidget* owner)> RunPrinterSetup;

    int PixelsPerInch() const;
    // Set-up on first activation, FormShow, layout (FormResize).
    void FormCreate();
    void FormShow();
    void FormResize();
    // The first zoom from 20 down to 5 at which the paper fits the scroll box.
    std::optional<int> FitZoom() const;
    // Draws the shown page on the paint box.
    void ImagePaintBoxPaint(QPainter& canvas);

    void ZoomDisp();
    void ZoomInButtonClick();
    void ZoomOutButtonClick();
    void SpeedButton3Click();
    void ZoomJustButtonClick();
    void DispPrev();
    void DispNext();
    void Top_PageClick();
    void Bottom_PageClick();
    void PgJumpClick();
    void ApplyPageOrientation();
    void SB_MARGINClick();
    void PrintButtonClick();
    void CurrentPageClick();
    void PrintSetupButtonClick();
    void CloseButtonClick();
    void PrevPaperClick();
    void NextPaperClick();

    // Preview files. SavePreviewFile writes Dir/Base.KVX (and Base.KVF for
    // the form) as the save button does after its dialog, and refuses with a
    // message a folder or name that the records cannot hold; OpenPreviewFile
    // shows a saved preview file; ImageOpenCancel_Click goes back to the document.
    void SavePreviewFile(const std::string& dir, const std::string& base);
    void RewriteSavedRecords(std::vector<std::string>& lines, const std::string& dir, const std::string& base);
    void OpenPreviewFile(const std::string& path);
    void ImageSave_Click();
    void ImageOpen_Click();
    void ImageOpenCancel_Click();

    // Page-view helpers.
    void UpdateWherePage();
    void MouseDown(QPoint pos);
    void MouseMove(QPoint pos, bool leftButton);
    void MouseUp();
    bool PaintAttached() const { return paintAttached_; }

protected:
    bool event(QEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void FirstActivation();
    void ReportOnce(const std::string& text);
    void AfterMove();
    void LayoutToolBar();
    void SetUpDocument();   // page count, version, variables, orientations of the previewed files

    bool shown_ = false;
    bool setUp_ = false;
    bool paintAttached_ = true;
    std::string reported_;   // the drawing's last error message
};

// The value of the first line that begins with key, trimmed; empty when none does.
std::string HeaderValue(const std::vector<std::string>& lines, const std::string& key);
