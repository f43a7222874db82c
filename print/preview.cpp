#include "print/preview.h"

#include "db/common/string_utils.h"
#include "platform/dialogs.h"
#include "platform/durable_file.h"
#include "platform/folders.h"
#include "platform/sjis.h"
#include "print/charts.h"
#include "print/image_out.h"
#include "print/margin_dialog.h"
#include "print/model/engine_state.h"
#include "print/model/engine_utils.h"
#include "print/model/form_variables.h"
#include "print/model/page_rules.h"
#include "print/qt_printer_system.h"
#include "ui/fonts.h"
#include "ui/model/trim_blanks.h"
#include "ui/qt_convert.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileDialog>
#include <QInputDialog>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPrintDialog>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

TPreviewState PreviewState;
TPreviewHooks PreviewHooks;

namespace {

constexpr int kToolBarHeight = 34;
constexpr int kPanelTop = 8;   // the paper panel's top in the scroll box

void LogError(const char* tag, const std::exception& e) { WriteKestraneError(tag, e.what()); }

TVDBPrint* VdbOrNull() { return PrintEngine.VdbPrint.get(); }
bool HavePrinter() { return VdbOrNull() && !VdbOrNull()->NoPrinter; }

// Without a printer the orientation is kept here, so that the layout still turns.
int g_orientationWithoutPrinter = 0;

int PreviewOrientation()
{
    if (!HavePrinter()) return g_orientationWithoutPrinter;
    try {
        return VdbOrNull()->Printers().GetDevMode().Orientation == DMORIENT_LANDSCAPE ? 1 : 0;
    } catch (const std::exception& e) {
        LogError("PREVIEW.Orientation", e);
        return g_orientationWithoutPrinter;
    }
}

void SetPreviewOrientation(int orientation)
{
    g_orientationWithoutPrinter = orientation == 1 ? 1 : 0;
    if (!HavePrinter()) return;
    try {
        DevMode m = VdbOrNull()->Printers().GetDevMode();
        m.Orientation = orientation == 1 ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
        m.Fields |= DM_ORIENTATION;
        VdbOrNull()->Printers().SetDevMode(m);
    } catch (const std::exception& e) {
        LogError("PREVIEW.Orientation", e);
    }
}

int PrinterPaper() { return VdbOrNull() ? VdbOrNull()->GetPaper() : DMPAPER_A4; }

// The printer's printable width and height in mm; without a printer the
// whole paper (w × h, already turned for the orientation).
void PrintableMM(int w, int h, int& hs, int& vs)
{
    hs = w;
    vs = h;
    if (!HavePrinter()) return;
    try {
        VdbOrNull()->Printers().PrintableSizeMM(hs, vs);
    } catch (const std::exception& e) {
        LogError("PREVIEW.PrintableSize", e);
        hs = w;
        vs = h;
    }
}

int Px(double mm, int ppi, int zoom) { return RoundEven(ppi * mm / 25.4 * zoom / 10.0); }

std::vector<std::string> LoadLines(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("ファイル<" + path + ">を読み込めませんでした。");
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    if (in.bad()) throw std::runtime_error("ファイル<" + path + ">を読み込めませんでした。");
    return lines;
}

void SaveLines(const std::string& path, const std::vector<std::string>& lines)
{
    std::string bytes;
    for (const std::string& l : lines) bytes += l + "\r\n";
    if (platform::WriteFileDurable(path, bytes) != 0)
        throw std::runtime_error("ファイル<" + path + ">を保存できませんでした。");
}

void CopyFileOver(const std::string& from, const std::string& to)
{
    if (!FileExists(from)) return;   // the record then names a missing file, which the renderer reports
    std::ifstream in(from, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    if (!in && !in.eof()) throw std::runtime_error("ファイル<" + from + ">を読み込めませんでした。");
    if (platform::WriteFileDurable(to, bytes.str()) != 0)
        throw std::runtime_error("ファイル<" + to + ">を保存できませんでした。");
}

std::vector<std::string> Fields(const std::string& line)
{
    std::vector<std::string> f;
    std::size_t start = 0;
    for (;;) {
        const std::size_t semi = line.find(';', start);
        if (semi == std::string::npos) {
            f.push_back(line.substr(start));
            return f;
        }
        f.push_back(line.substr(start, semi - start));
        start = semi + 1;
    }
}

std::string FieldAt(const std::vector<std::string>& f, std::size_t i) { return i < f.size() ? TrimSpacesAndTabs(f[i]) : std::string(); }
int IntAt(const std::vector<std::string>& f, std::size_t i)
{
    return static_cast<int>(IntOfText(FieldAt(f, i), 0));
}

bool StartsWith(const std::string& s, const std::string& key) { return s.compare(0, key.size(), key) == 0; }

// The name of a file without folder and extension.
std::string Stem(const std::string& path)
{
    return std::filesystem::path(platform::ExtractFileName(path)).stem().string();
}

class PaintBox : public QWidget {
public:
    PaintBox(TImageDispForm* form, QWidget* parent) : QWidget(parent), form_(form)
    {
        setAttribute(Qt::WA_OpaquePaintEvent);
        setToolTip(QStringLiteral("印刷可能範囲"));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (!form_->PaintAttached()) return;
        QPainter p(this);
        form_->ImagePaintBoxPaint(p);
    }
    void mousePressEvent(QMouseEvent* e) override
    {
        if (e->button() == Qt::LeftButton) form_->MouseDown(e->position().toPoint());
    }
    void mouseMoveEvent(QMouseEvent* e) override
    {
        form_->MouseMove(e->position().toPoint(), e->buttons() & Qt::LeftButton);
    }
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        if (e->button() == Qt::LeftButton) form_->MouseUp();
    }

private:
    TImageDispForm* form_;
};

QToolButton* SpeedButton(QWidget* bar, const QString& caption, const QString& hint)
{
    auto* b = new QToolButton(bar);
    b->setAutoRaise(true);
    b->setText(caption);
    b->setToolTip(hint);
    b->setFocusPolicy(Qt::TabFocus);
    return b;
}

// The print loop the preview's entries hand printing to.
PrintEntries* g_printLoop = nullptr;

class PreviewEntries : public PrintEntries {
public:
    int RunPreview(TPKVXDEF& def) override { return ::RunPreview(def); }
    int RunPrint(TPKVXDEF& def) override { return g_printLoop ? g_printLoop->RunPrint(def) : 0; }
    void PrintCurrentPage(TPKVXDEF& def, int page, int orientation) override
    {
        if (g_printLoop) g_printLoop->PrintCurrentPage(def, page, orientation);
    }
};

}  // namespace

PrintEntries& PreviewPrintEntries()
{
    static PreviewEntries entries;
    return entries;
}

void SetPrintLoop(PrintEntries* loop) { g_printLoop = loop; }

std::string HeaderValue(const std::vector<std::string>& lines, const std::string& key)
{
    for (const std::string& l : lines)
        if (StartsWith(l, key)) return TrimSpacesAndTabs(l.substr(key.size()));
    return {};
}

// ---- RunPreview ------------------------------------------------------------------------------

TImageDispForm* CreatePreviewForm()
{
    for (int attempt = 1;; ++attempt) {
        try {
            if (PreviewHooks.Creating) PreviewHooks.Creating(attempt);
            auto* form = new TImageDispForm(QApplication::activeWindow());
            PreviewState.PreviewForm = form;
            return form;
        } catch (const std::exception& e) {
            WriteKestraneLog(FormatText("%s:%s(%d)", "PREVIEW.CreateForm", e.what(), attempt));
            if (attempt > 5) throw;
        }
    }
}

int RunPreview(TPKVXDEF& def)
{
    if (!PrintEngine.EngineReady) return 0;
    TImageDispForm* form = nullptr;
    try {
        PrintEngine.PreviewFormFile = def.FormFile;
        PrintEngine.PreviewDataFile = def.DataFile;
        if (&def != &KvxDef) {
            TPKVXDEF& k = KvxDef;
            k.FormFile = def.FormFile;
            k.DataFile = def.DataFile;
            k.Title = def.Title;
            k.PrinterNum = def.PrinterNum;
            k.PaperSize = def.PaperSize;
            k.OutPutPaper = def.OutPutPaper;
            k.PaperName = def.PaperName;
            k.Orientation = def.Orientation;
            k.TopMargin = def.TopMargin;
            k.LeftMargin = def.LeftMargin;
            k.EvenLeftShift = def.EvenLeftShift;
            k.TopCorrect = def.TopCorrect;
            k.LeftCorrect = def.LeftCorrect;
            k.FormTopMargin = def.FormTopMargin;
            k.FormLeftMargin = def.FormLeftMargin;
            k.NetColor1 = def.NetColor1;
            k.NetColor2 = def.NetColor2;
            k.UserColor1 = def.UserColor1;
            k.UserColor2 = def.UserColor2;
            k.PrintFom = def.PrintFom;
            k.PrnDlg = def.PrnDlg;
            k.Zoom = def.Zoom;
            k.ModeSw = def.ModeSw;
            k.PaperLength = def.PaperLength;
            k.PaperWidth = def.PaperWidth;
            k.Scale = def.Scale;
            k.Copies = def.Copies;
            k.PrintQuality = def.PrintQuality;
            k.ColorMode = def.ColorMode;
            k.Duplex = def.Duplex;
            k.Collate = def.Collate;
            k.Permit = def.Permit;
            k.YResolution = def.YResolution;
        }
        PrintEngine.DrawnPage = 1;
        PrintEngine.VScale = PrintEngine.HScale = 0;

        if (!FileExists(def.DataFile)) {
            platform::MessageDlg("<" + def.DataFile + "> が見つかりません。", platform::MsgType::Error, platform::mbOK);
            return 0;
        }
        const std::string formFile = TrimSpacesAndTabs(def.FormFile);
        if (!formFile.empty() && !FileExists(formFile)) {
            platform::MessageDlg("<" + formFile + "> が見つかりません。", platform::MsgType::Error, platform::mbOK);
            return 0;
        }

        if (HavePrinter()) VdbOrNull()->Printers().SelectPrinter(KvxDef.PrinterNum);
        if (KvxDef.Copies < 1 || KvxDef.Copies > 99) KvxDef.Copies = 1;
        if (KvxDef.Zoom < 5 || KvxDef.Zoom > 20) KvxDef.Zoom = 10;
        if (KvxDef.PaperSize == 0 && VdbOrNull())
            KvxDef.PaperSize = VdbOrNull()->GetPaperNumber(KvxDef.PaperName, KvxDef.PaperLength, DMPAPER_A4, KvxDef.PaperWidth);

        form = CreatePreviewForm();
        form->setWindowTitle(Q(KvxDef.Title));
        const bool formButtons = def.PrevPaperButton || def.NextPaperButton;
        form->PrevPaper->setVisible(formButtons);
        form->NextPaper->setVisible(formButtons);
        form->PrevPaper->setEnabled(def.PrevPaperButton);
        form->NextPaper->setEnabled(def.NextPaperButton);
        if (!KvxDef.Permit) {
            form->PrintButton->setEnabled(false);
            form->PrintSetupButton->setEnabled(false);
            form->CurrentPage->setEnabled(false);
        }
        form->CurrentPage->setVisible(KvxDef.CurrentPage);

        if (VdbOrNull()) VdbOrNull()->SetPaper(KvxDef.OutPutPaper != 0 ? KvxDef.OutPutPaper : KvxDef.PaperSize);
        SetPreviewOrientation(KvxDef.Orientation);
        if (VdbOrNull()) VdbOrNull()->SetDevMode(def);
        SetPaperScale();
        form->FormResize();
        if (PreviewHooks.Created) PreviewHooks.Created(*form);

        form->exec();
        const int result = form->CloseNum;
        delete form;
        PreviewState.PreviewForm = nullptr;
        return result;
    } catch (const std::exception& e) {
        LogError("PREVIEW.開始", e);
        if (!form) form = PreviewState.PreviewForm;
        if (!form) return 0;
        const int result = form->CloseNum;
        delete form;
        PreviewState.PreviewForm = nullptr;
        return result;
    }
}

// ---- The form --------------------------------------------------------------------------------

TImageDispForm::TImageDispForm(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ImageDispForm"));
    setWindowTitle(QStringLiteral("印刷ﾌﾟﾚﾋﾞｭｰ"));
    setFont(WindowsFont(QStringLiteral("ＭＳ 明朝"), 16));
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    setWindowFlag(Qt::WindowMinimizeButtonHint, true);
    setWindowState(Qt::WindowMaximized);

    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("ToolBar"));
    bar->setGeometry(0, 0, 2000, kToolBarHeight);
    QFont small = WindowsFont(QStringLiteral("ＭＳ Ｐゴシック"), 10);
    bar->setFont(small);

    CloseButton = SpeedButton(bar, QStringLiteral("閉じる"), QStringLiteral("プレビューを中止する。"));
    PrintButton = SpeedButton(bar, QStringLiteral("印刷"), QStringLiteral("印刷"));
    PrintSetupButton = SpeedButton(bar, QStringLiteral("ﾌﾟﾘﾝﾀ設定"), QStringLiteral("ﾌﾟﾘﾝﾀ設定"));
    SB_MARGIN = SpeedButton(bar, QStringLiteral("余白"), QStringLiteral("上余白・左余白を設定します"));
    ZoomJustButton = SpeedButton(bar, QStringLiteral("全体"), QStringLiteral("全体を表示する"));
    SpeedButton3 = SpeedButton(bar, QStringLiteral("100%"), QStringLiteral("１００％表示"));
    ZoomInButton = SpeedButton(bar, QStringLiteral("拡大"), QStringLiteral("拡大"));
    ZoomOutButton = SpeedButton(bar, QStringLiteral("縮小"), QStringLiteral("縮小"));
    DispZoom = new QLabel(QStringLiteral("100%"), bar);
    DispZoom->setAlignment(Qt::AlignCenter);
    DispZoom->setFrameShape(QFrame::Panel);
    DispZoom->setFrameShadow(QFrame::Sunken);
    PgJump = SpeedButton(bar, QStringLiteral("Jmp"), QStringLiteral("ﾍﾟｰｼﾞ指定"));
    PgJump->setStyleSheet(QStringLiteral("color: red;"));
    TopPage = SpeedButton(bar, QStringLiteral("|◀"), QStringLiteral("先頭ﾍﾟｰｼﾞ"));
    PrevPage = SpeedButton(bar, QStringLiteral("◀"), QStringLiteral("前ﾍﾟｰｼﾞ"));
    NextPage = SpeedButton(bar, QStringLiteral("▶"), QStringLiteral("次ﾍﾟｰｼﾞ"));
    LastPage = SpeedButton(bar, QStringLiteral("▶|"), QStringLiteral("最終ﾍﾟｰｼﾞ"));
    CurrentPage = SpeedButton(bar, QStringLiteral("頁印刷"), QStringLiteral("現在のページを印刷"));
    WherePage = new QLabel(QStringLiteral("1/1"), bar);
    WherePage->setAlignment(Qt::AlignCenter);
    WherePage->setFrameShape(QFrame::Panel);
    WherePage->setFrameShadow(QFrame::Sunken);
    PrevPaper = SpeedButton(bar, QStringLiteral("前の帳票"), QStringLiteral("前の帳票"));
    NextPaper = SpeedButton(bar, QStringLiteral("次の帳票"), QStringLiteral("次の帳票"));
    ImageOutButton = SpeedButton(bar, QStringLiteral("保存"), QStringLiteral("ファイルに保存"));
    ImageOpen = SpeedButton(bar, QStringLiteral("読込"), QStringLiteral("ファイルの読込"));
    ImageOpenCancel = SpeedButton(bar, QStringLiteral("取消"), QStringLiteral("ファイルの読込を取り消す"));
    for (QToolButton* b : {ImageOutButton, ImageOpen, ImageOpenCancel}) {
        b->setVisible(false);
        b->setEnabled(false);
    }
    LayoutToolBar();

    ScrollBox = new QScrollArea(this);
    ScrollBox->setWidgetResizable(false);
    ScrollBox->setBackgroundRole(QPalette::Dark);
    auto* content = new QWidget;
    ScrollBox->setWidget(content);
    PaperPanel = new QWidget(content);
    PaperPanel->setObjectName(QStringLiteral("PaperPanel"));
    PaperPanel->setAutoFillBackground(true);
    QPalette white = PaperPanel->palette();
    white.setColor(QPalette::Window, Qt::white);
    PaperPanel->setPalette(white);
    ImagePaintBox = new PaintBox(this, PaperPanel);
    // A scroll that ends refreshes the paper.
    for (QScrollBar* s : {ScrollBox->horizontalScrollBar(), ScrollBox->verticalScrollBar()})
        connect(s, &QScrollBar::sliderReleased, PaperPanel, qOverload<>(&QWidget::update));

    connect(CloseButton, &QToolButton::clicked, this, &TImageDispForm::CloseButtonClick);
    connect(PrintButton, &QToolButton::clicked, this, &TImageDispForm::PrintButtonClick);
    connect(PrintSetupButton, &QToolButton::clicked, this, &TImageDispForm::PrintSetupButtonClick);
    connect(SB_MARGIN, &QToolButton::clicked, this, &TImageDispForm::SB_MARGINClick);
    connect(ZoomJustButton, &QToolButton::clicked, this, &TImageDispForm::ZoomJustButtonClick);
    connect(SpeedButton3, &QToolButton::clicked, this, &TImageDispForm::SpeedButton3Click);
    connect(ZoomInButton, &QToolButton::clicked, this, &TImageDispForm::ZoomInButtonClick);
    connect(ZoomOutButton, &QToolButton::clicked, this, &TImageDispForm::ZoomOutButtonClick);
    connect(PgJump, &QToolButton::clicked, this, &TImageDispForm::PgJumpClick);
    connect(TopPage, &QToolButton::clicked, this, &TImageDispForm::Top_PageClick);
    connect(PrevPage, &QToolButton::clicked, this, &TImageDispForm::DispPrev);
    connect(NextPage, &QToolButton::clicked, this, &TImageDispForm::DispNext);
    connect(LastPage, &QToolButton::clicked, this, &TImageDispForm::Bottom_PageClick);
    connect(CurrentPage, &QToolButton::clicked, this, &TImageDispForm::CurrentPageClick);
    connect(PrevPaper, &QToolButton::clicked, this, &TImageDispForm::PrevPaperClick);
    connect(NextPaper, &QToolButton::clicked, this, &TImageDispForm::NextPaperClick);
    connect(ImageOutButton, &QToolButton::clicked, this, &TImageDispForm::ImageSave_Click);
    connect(ImageOpen, &QToolButton::clicked, this, &TImageDispForm::ImageOpen_Click);
    connect(ImageOpenCancel, &QToolButton::clicked, this, &TImageDispForm::ImageOpenCancel_Click);

    AskPage = [this](const QString& caption, const QString& prompt, const QString& def) -> std::optional<QString> {
        QInputDialog dlg(this);
        dlg.setWindowTitle(caption);
        dlg.setLabelText(prompt);
        dlg.setTextValue(def);
        dlg.setOkButtonText(QStringLiteral("OK"));
        dlg.setCancelButtonText(QStringLiteral("キャンセル"));
        if (dlg.exec() != QDialog::Accepted) return std::nullopt;
        return dlg.textValue();
    };
    RunMargins = [](Tfmyohaku& dlg) { return dlg.exec() == QDialog::Accepted; };
    RunPrinterSetup = [](QWidget* owner) {
        auto* qt = VdbOrNull() ? dynamic_cast<QtPrinterSystem*>(&VdbOrNull()->Printers()) : nullptr;
        QPrinter* printer = qt ? qt->Printer() : nullptr;
        if (!printer) return;
        QPrintDialog dlg(printer, owner);
        dlg.setWindowTitle(QStringLiteral("プリンタの設定"));
        dlg.exec();
    };
}

TImageDispForm::~TImageDispForm()
{
    if (PreviewState.PreviewForm == this) PreviewState.PreviewForm = nullptr;
}

void TImageDispForm::LayoutToolBar()
{
    int x = 4;
    const auto place = [&](QWidget* w, int width, int gap = 2) {
        w->setGeometry(x, 3, width, kToolBarHeight - 6);
        x += width + gap;
    };
    place(CloseButton, 52, 8);
    place(PrintButton, 44);
    place(PrintSetupButton, 64, 8);
    place(SB_MARGIN, 44, 8);
    place(ZoomJustButton, 44);
    place(SpeedButton3, 44);
    place(ZoomInButton, 44);
    place(ZoomOutButton, 44);
    place(DispZoom, 56, 8);
    place(PgJump, 40);
    place(TopPage, 32);
    place(PrevPage, 32);
    place(NextPage, 32);
    place(LastPage, 32, 8);
    place(CurrentPage, 56, 8);
    place(WherePage, 72);
    const int right = WherePage->geometry().right() + 1;
    PrevPaper->setGeometry(right + 20, 3, 78, kToolBarHeight - 6);
    NextPaper->setGeometry(right + 102, 3, 78, kToolBarHeight - 6);
    x = right + 190;
    place(ImageOutButton, 44);
    place(ImageOpen, 44);
    place(ImageOpenCancel, 44);
}

int TImageDispForm::PixelsPerInch() const { return logicalDpiX(); }

void TImageDispForm::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    if (shown_) return;
    shown_ = true;
    FormShow();
    // A window manager that activates no window: the set-up still runs.
    QTimer::singleShot(500, this, &TImageDispForm::FirstActivation);
}

bool TImageDispForm::event(QEvent* e)
{
    const bool result = QDialog::event(e);
    // The set-up runs when the shown form first becomes active (maximised by then).
    if (e->type() == QEvent::WindowActivate && shown_ && !setUp_)
        QTimer::singleShot(0, this, &TImageDispForm::FirstActivation);
    return result;
}

void TImageDispForm::FirstActivation()
{
    if (setUp_) return;
    FormCreate();
    if (PreviewHooks.Ready) PreviewHooks.Ready(*this);
}

void TImageDispForm::FormShow()
{
    ScreenFactorX = ScreenFactorY = PixelsPerInch() / 254.0;
    try {
        ReadPrintFileVersion(PrintEngine.PreviewFormFile);
        HensuuYomikomi(PrintEngine.PreviewFormFile, 0, 0);
    } catch (const std::exception& e) {
        LogError("PREVIEW.FormShow", e);
    }
}

void TImageDispForm::FormCreate()
{
    if (setUp_) return;
    setUp_ = true;
    try {
        CloseNum = PrevPaper->isHidden() ? 1 : 0;
        PreviewState.PreviewZoom = KvxDef.Zoom;
        DispZoom->setText(QString::asprintf("%d%s", PreviewState.PreviewZoom * 10, "%"));
        InitPageCount();
        FormResize();
        UpdateWherePage();
        if (const std::optional<int> n = FitZoom()) {
            PreviewState.PreviewZoom = *n;
            ZoomDisp();
        }
        if (!MarginDialog) MarginDialog = new Tfmyohaku(this);
        OrientationList = GetPageOrientations(PrintEngine.PreviewDataFile, KvxDef.Orientation);
        ApplyPageOrientation();
    } catch (const std::exception& e) {
        LogError("PREVIEW.FormCreate", e);
    }
}

std::optional<int> TImageDispForm::FitZoom() const
{
    int w = 0, h = 0;
    GetPaperSize(PrinterPaper(), w, h);
    if (PreviewOrientation() == 1) std::swap(w, h);
    const int ppi = PixelsPerInch();
    for (int n = 20; n >= 5; --n)
        if (ScrollBox->width() >= Px(w, ppi, n) + 15 && ScrollBox->height() >= Px(h, ppi, n) + kPanelTop) return n;
    return std::nullopt;
}

void TImageDispForm::resizeEvent(QResizeEvent* e)
{
    QDialog::resizeEvent(e);
    ScrollBox->setGeometry(0, kToolBarHeight, width(), std::max(0, height() - kToolBarHeight));
    if (setUp_) FormResize();
}

void TImageDispForm::FormResize()
{
    try {
        ScrollBox->setGeometry(0, kToolBarHeight, width(), std::max(0, height() - kToolBarHeight));
        ScrollBox->horizontalScrollBar()->setValue(0);
        ScrollBox->verticalScrollBar()->setValue(0);
        const int ppi = PixelsPerInch();
        const int zoom = PreviewState.PreviewZoom;
        int w = 0, h = 0;
        GetPaperSize(PrinterPaper(), w, h);
        if (VdbOrNull()) VdbOrNull()->ResetUserPaperSize();
        if (PrintEngine.PaperSizeSource < 2 && PreviewOrientation() == 1) std::swap(w, h);
        int hs = 0, vs = 0;
        PrintableMM(w, h, hs, vs);
        int panelW = 0, panelH = 0;
        if (PrintEngine.PaperSizeSource < 2) {
            panelW = Px(w, ppi, zoom);
            panelH = Px(h, ppi, zoom);
        } else {
            panelW = Px(hs + 10, ppi, zoom) + 2;
            panelH = Px(vs + 10, ppi, zoom) + 2;
        }
        int left = RoundEven((width() - panelW - 15) / 2.0);
        if (left < 16) left = 15;
        PaperPanel->setGeometry(left, kPanelTop, panelW, panelH);
        const int boxW = Px(hs, ppi, zoom) + 2, boxH = Px(vs, ppi, zoom) + 2;
        ImagePaintBox->setGeometry(RoundEven((panelW - boxW) / 2.0), RoundEven((panelH - boxH) / 2.0), boxW, boxH);
        ScrollBox->widget()->resize(std::max(left + panelW + 15, ScrollBox->viewport()->width()),
                                    std::max(kPanelTop + panelH + 15, ScrollBox->viewport()->height()));
        PreviewState.PrintableOffsetX = RoundEven((w - hs) / 2.0) * 10;
        PreviewState.PrintableOffsetY = RoundEven((h - vs) / 2.0) * 10;
        PrintEngine.CurrentLeftMargin = KvxDef.LeftMargin - PreviewState.PrintableOffsetX;
        PrintEngine.CurrentTopMargin = KvxDef.TopMargin - PreviewState.PrintableOffsetY;
        PrintEngine.EvenPageShift = KvxDef.EvenLeftShift;
    } catch (const std::exception& e) {
        LogError("PREVIEW.FormResize", e);
    }
}

void TImageDispForm::ImagePaintBoxPaint(QPainter& canvas)
{
    if (PreviewState.PaintBusy) {
        PreviewState.PaintBusy = false;
        return;
    }
    PreviewState.PaintBusy = true;
    struct Clear {
        ~Clear() { PreviewState.PaintBusy = false; }
    } clear;
    try {
        std::ifstream form;
        const std::string formFile = TrimSpacesAndTabs(PrintEngine.PreviewFormFile);
        if (!formFile.empty() && AssignPrintFile(formFile)) form.open(formFile, std::ios::binary);
        const std::string& dataFile = PrintEngine.PreviewDataFile;
        if (dataFile.empty()) {
            ReportOnce("印刷ファイルの指定がありません。");
            return;
        }
        if (!FileExists(dataFile)) {
            ReportOnce("\"" + dataFile + "\"が見つかりません。");
            return;
        }
        reported_.clear();
        const QRect box(0, 0, ImagePaintBox->width(), ImagePaintBox->height());
        canvas.fillRect(box, Qt::white);
        canvas.setPen(QPen(Qt::blue, 0, Qt::DotLine));
        canvas.setBrush(Qt::NoBrush);
        canvas.drawRect(box.adjusted(0, 0, -1, -1));
        canvas.setPen(QPen(Qt::black, 0, Qt::SolidLine));

        const int shown = PrintEngine.ShownPage;
        const int section = (shown - 1) % (PrintEngine.FormSectionCount + 1);
        const int ppi = PixelsPerInch();
        const int zoom = PreviewState.PreviewZoom;
        const bool even = shown % 2 == 0;
        if (form.is_open() && SeekPage(form, shown, true))
            ImageOut("FOM", form, canvas, ppi, ScreenFactorX, ScreenFactorY, zoom, even, 0, 0, 0);
        std::ifstream data(dataFile, std::ios::binary);
        if (data && SeekPage(data, shown, false))
            ImageOut("DAT", data, canvas, ppi, ScreenFactorX, ScreenFactorY, zoom, even, section, 0, 0);
    } catch (const std::exception& e) {
        LogError("PREVIEW.ImageBoxPaint", e);
    }
}

void TImageDispForm::ReportOnce(const std::string& text)
{
    // Shown after the paint event (a modal box cannot run inside it), once
    // until a page draws again: every repaint would ask again otherwise.
    if (text == reported_) return;
    reported_ = text;
    QTimer::singleShot(0, this, [text] { platform::MessageDlg(text, platform::MsgType::Error, platform::mbOK); });
}

// ---- Zoom ------------------------------------------------------------------------------------

void TImageDispForm::ZoomDisp()
{
    ImagePaintBox->update();
    DispZoom->setText(QString::number(PreviewState.PreviewZoom * 10) + QStringLiteral("%"));
    FormResize();
}

void TImageDispForm::ZoomInButtonClick()
{
    if (PreviewState.PreviewZoom < 20) {
        ++PreviewState.PreviewZoom;
        ZoomDisp();
    }
}

void TImageDispForm::ZoomOutButtonClick()
{
    if (PreviewState.PreviewZoom > 5) {
        --PreviewState.PreviewZoom;
        ZoomDisp();
    }
}

void TImageDispForm::SpeedButton3Click()
{
    if (PreviewState.PreviewZoom == 10) return;
    PreviewState.PreviewZoom = 10;
    ZoomDisp();
}

void TImageDispForm::ZoomJustButtonClick()
{
    if (const std::optional<int> n = FitZoom()) {
        PreviewState.PreviewZoom = *n;
        ZoomDisp();
    }
}

// ---- Paging ----------------------------------------------------------------------------------

void TImageDispForm::UpdateWherePage()
{
    WherePage->setText(QString::number(PrintEngine.ShownPage) + QStringLiteral("/") +
                       QString::number(PrintEngine.PageTotal));
}

void TImageDispForm::AfterMove()
{
    UpdateWherePage();
    PrintEngine.DrawnPage = PrintEngine.ShownPage;
    ApplyPageOrientation();
    ImagePaintBox->update();
}

void TImageDispForm::DispPrev()
{
    if (PrintEngine.PageTotal > 1 && PrintEngine.ShownPage > 1) {
        --PrintEngine.ShownPage;
        NextPage->setEnabled(true);
    }
    AfterMove();
}

void TImageDispForm::DispNext()
{
    if (PrintEngine.PageTotal > 1 && PrintEngine.ShownPage < PrintEngine.PageTotal) {
        ++PrintEngine.ShownPage;
        PrevPage->setEnabled(true);
    }
    AfterMove();
}

void TImageDispForm::Top_PageClick()
{
    PrintEngine.ShownPage = 1;
    AfterMove();
}

void TImageDispForm::Bottom_PageClick()
{
    PrintEngine.ShownPage = PrintEngine.PageTotal;
    AfterMove();
}

void TImageDispForm::PgJumpClick()
{
    try {
        const std::optional<QString> answer =
            AskPage(QStringLiteral("ページ指定"), QStringLiteral("表示したいページ番号を入力してください"), QStringLiteral("1"));
        // A cancelled box answers its default.
        bool ok = false;
        int page = answer ? answer->trimmed().toInt(&ok) : 1;
        if (!ok) page = 1;
        if (page >= 1 && page <= PrintEngine.PageTotal) PrintEngine.ShownPage = page;
        AfterMove();
    } catch (const std::exception& e) {
        LogError("ImageDispForm.PgJumpClick", e);
    }
}

void TImageDispForm::ApplyPageOrientation()
{
    const int shown = PrintEngine.ShownPage;
    if (shown < 1 || static_cast<std::size_t>(shown) > OrientationList.size()) return;
    const int orientation = OrientationList[static_cast<std::size_t>(shown - 1)];
    if (orientation != PreviewOrientation()) SetPreviewOrientation(orientation);
    FormResize();
}

// ---- Dragging --------------------------------------------------------------------------------

void TImageDispForm::MouseDown(QPoint pos)
{
    DragOrigin = pos;
    ImagePaintBox->setCursor(Qt::SizeAllCursor);
}

void TImageDispForm::MouseMove(QPoint pos, bool leftButton)
{
    if (!leftButton || !DragOrigin) return;
    QScrollBar* h = ScrollBox->horizontalScrollBar();
    QScrollBar* v = ScrollBox->verticalScrollBar();
    h->setValue(std::max(0, h->value() + DragOrigin->x() - pos.x()));
    v->setValue(std::max(0, v->value() + DragOrigin->y() - pos.y()));
}

void TImageDispForm::MouseUp()
{
    DragOrigin.reset();
    ImagePaintBox->unsetCursor();
}

// ---- Margins and printing --------------------------------------------------------------------

void TImageDispForm::SB_MARGINClick()
{
    try {
        if (!MarginDialog) MarginDialog = new Tfmyohaku(this);
        Tfmyohaku& dlg = *MarginDialog;
        dlg.SetVertMargin(KvxDef.TopMargin);
        dlg.SetHorzMargin(KvxDef.LeftMargin);
        const bool samePaper = PrinterPaper() == KvxDef.PaperSize;
        dlg.ShowSpacing(samePaper);
        if (samePaper) {
            dlg.SetVertRatio(KvxDef.VRatio);
            dlg.SetHorzRatio(KvxDef.HRatio);
        }
        if (RunMargins(dlg)) {
            KvxDef.TopMargin = dlg.VertMargin;
            KvxDef.LeftMargin = dlg.HorzMargin;
            if (samePaper) {
                KvxDef.VRatio = dlg.VertRatio == 0 ? 1000 : dlg.VertRatio;
                KvxDef.HRatio = dlg.HorzRatio == 0 ? 1000 : dlg.HorzRatio;
            }
        }
            SetPaperScale();
        FormResize();
        ImagePaintBox->update();
    } catch (const std::exception& e) {
        LogError("PREVIEW.余白設定", e);
    }
}

void TImageDispForm::PrintButtonClick()
{
    if (!KvxDef.Permit) return;
    const std::string formFile = KvxDef.FormFile, dataFile = KvxDef.DataFile;
    const int orientation = PreviewOrientation();
    const int shown = PrintEngine.ShownPage;
    const bool prnDlg = KvxDef.PrnDlg;
    try {
        KvxDef.FormFile = PrintEngine.PreviewFormFile;
        KvxDef.DataFile = PrintEngine.PreviewDataFile;
        KvxDef.PrnDlg = true;
        KvxDef.Zoom = 10;
        if (HavePrinter()) KvxDef.PrinterNum = VdbOrNull()->Printers().PrinterIndex();
        SetPaperScale();
        if (PrintEngine.Entries) PrintEngine.Entries->RunPrint(KvxDef);
    } catch (const std::exception& e) {
        LogError("PREVIEW.印刷", e);
    }
    PrintEngine.ShownPage = PrintEngine.DrawnPage = shown;
    UpdateWherePage();
    KvxDef.FormFile = formFile;
    KvxDef.DataFile = dataFile;
    KvxDef.PrnDlg = prnDlg;
    SetPreviewOrientation(orientation);
    FormResize();
}

void TImageDispForm::CurrentPageClick()
{
    if (!KvxDef.Permit) return;
    const std::string formFile = KvxDef.FormFile, dataFile = KvxDef.DataFile;
    try {
        KvxDef.Zoom = 10;
        if (HavePrinter()) KvxDef.PrinterNum = VdbOrNull()->Printers().PrinterIndex();
        SetPaperScale();
        if (PrintEngine.Entries) PrintEngine.Entries->PrintCurrentPage(KvxDef, PrintEngine.ShownPage, PreviewOrientation());
        PrintEngine.DrawnPage = PrintEngine.ShownPage;
    } catch (const std::exception& e) {
        LogError("PREVIEW.現在のページ", e);
    }
    KvxDef.FormFile = formFile;
    KvxDef.DataFile = dataFile;
    FormResize();
}

void TImageDispForm::PrintSetupButtonClick()
{
    if (!KvxDef.Permit) return;
    try {
        RunPrinterSetup(this);
        SetPaperScale();
        FormResize();
        ImagePaintBox->update();
    } catch (const std::exception& e) {
        LogError("PREVIEW.プリンタ設定", e);
    }
}

// ---- Closing ---------------------------------------------------------------------------------

void TImageDispForm::CloseButtonClick()
{
    CloseNum = 0;
    close();
}

void TImageDispForm::PrevPaperClick()
{
    CloseNum = -1;
    close();
}

void TImageDispForm::NextPaperClick()
{
    CloseNum = 1;
    close();
}

void TImageDispForm::closeEvent(QCloseEvent* e)
{
    OrientationList.clear();
    QDialog::closeEvent(e);
}

// ---- Preview files ---------------------------------------------------------------------------

void TImageDispForm::RewriteSavedRecords(std::vector<std::string>& lines, const std::string& dir,
                                         const std::string& base)
{
    const auto sjis = [](const std::string& utf8) { return platform::Utf8ToSjis(utf8); };
    const auto utf8 = [](const std::string& bytes) { return platform::SjisToUtf8(bytes); };
    const bool formPreviewed = FileExists(TrimSpacesAndTabs(PrintEngine.PreviewFormFile));
    // The form copy as the save dialog proposes it: the title's name with ".KVF".
    for (std::string& l : lines)
        if (StartsWith(l, "*FORMFILE=")) {
            l = "*FORMFILE=" + (formPreviewed ? sjis(dir + "/" + Stem(KvxDef.Title) + ".KVF") : std::string());
            break;
        }
    int n = 0;
    for (std::string& l : lines) {
        if (!StartsWith(l, "FORM;")) continue;
        const std::vector<std::string> f = Fields(l);
        const std::string copy = FormatText("%s/%s_%s", dir.c_str(), base.c_str(), ("FORMAT-" + std::to_string(++n) + ".KVF").c_str());
        CopyFileOver(utf8(FieldAt(f, 1)), copy);
        l = FormatText("%s;%s;%s;%d;%d;", "FORM", sjis(copy).c_str(), FieldAt(f, 2).c_str(), IntAt(f, 3), IntAt(f, 4));
    }
    for (std::string& l : lines) {
        if (!StartsWith(l, "IMAGE;")) continue;
        const std::vector<std::string> f = Fields(l);
        const std::string source = utf8(FieldAt(f, 5));
        const std::string copy = dir + "/" + base + "_" + platform::ExtractFileName(source);
        CopyFileOver(source, copy);
        l = FormatText("%s;%d;%d;%d;%d;%s;%d;", "IMAGE", IntAt(f, 1), IntAt(f, 2), IntAt(f, 3), IntAt(f, 4),
                       sjis(copy).c_str(), 0);
    }
    for (std::string& l : lines) {
        if (!StartsWith(l, "CHART;")) continue;
        const std::vector<std::string> f = Fields(l);
        const std::string copy = dir + "/" + base + "_CHART.WMF";
        SaveChartMetafile(copy);
        l = FormatText("%s;%d;%d;%d;%d;%s;%d;", "IMAGE", IntAt(f, 2), IntAt(f, 3), IntAt(f, 4), IntAt(f, 5),
                       sjis(copy).c_str(), 0);
        break;
    }
}

void TImageDispForm::SavePreviewFile(const std::string& dir, const std::string& base)
{
    if (PreviewState.PaintBusy) return;
    PreviewState.PaintBusy = true;
    paintAttached_ = false;
    try {
        std::vector<std::string> lines = LoadLines(PrintEngine.PreviewDataFile);
        RewriteSavedRecords(lines, dir, base);
        SaveLines(dir + "/" + base + ".KVX", lines);
        const std::string formFile = TrimSpacesAndTabs(PrintEngine.PreviewFormFile);
        if (FileExists(formFile)) SaveLines(dir + "/" + base + ".KVF", LoadLines(formFile));
        FormResize();
    } catch (const std::exception& e) {
        LogError("PREVIEW.Text作成", e);
    }
    paintAttached_ = true;
    PreviewState.PaintBusy = false;
}

void TImageDispForm::ImageSave_Click()
{
    if (PreviewState.PaintBusy) return;
    std::string docs;
    GetShellFolderPath(CSIDL_PERSONAL, docs);
    QFileDialog dlg(this, QStringLiteral("ファイルに保存"), Q(docs),
                    QStringLiteral("印刷（プレビュー）ファイルの保存 (*.KVX)"));
    dlg.setOption(QFileDialog::DontUseNativeDialog);
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    dlg.setDefaultSuffix(QStringLiteral("KVX"));
    dlg.selectFile(Q(FormatText("%s/%s%s", docs.c_str(), Stem(KvxDef.Title).c_str(), ".KVX")));
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return;
    const std::string chosen = dlg.selectedFiles().front().toStdString();
    SavePreviewFile(platform::ExtractFileDir(chosen), Stem(chosen));
}

void TImageDispForm::SetUpDocument()
{
    InitPageCount();
    UpdateWherePage();
    ReadPrintFileVersion(PrintEngine.PreviewFormFile);
    HensuuYomikomi(PrintEngine.PreviewFormFile, 0, 0);
    OrientationList = GetPageOrientations(PrintEngine.PreviewDataFile, KvxDef.Orientation);
    ApplyPageOrientation();
}

void TImageDispForm::OpenPreviewFile(const std::string& path)
{
    if (PreviewState.PaintBusy) return;
    PreviewState.PaintBusy = true;
    paintAttached_ = false;
    try {
        SavedSettings = {KvxDef.PaperSize, KvxDef.OutPutPaper, KvxDef.Orientation, KvxDef.TopMargin,
                         KvxDef.LeftMargin, KvxDef.NetColor1,  KvxDef.NetColor2,  KvxDef.UserColor1,
                         KvxDef.UserColor2, KvxDef.PrintFom};
        [&] {
            if (!FileExists(path)) return;
            const std::vector<std::string> lines = LoadLines(path);
            if (lines.empty() || !StartsWith(lines.front(), "*KESTRANE*")) {
                platform::MessageDlg("[KESTRANE]印刷ファイルではありません。", platform::MsgType::Error, platform::mbOK);
                return;
            }
            const std::string formFile = platform::SjisToUtf8(HeaderValue(lines, "*FORMFILE="));
            if (!formFile.empty() && !FileExists(formFile)) return;
            PrintEngine.PreviewDataFile = path;
            PrintEngine.PreviewFormFile = formFile;
            const auto number = [&](const char* key, int def) {
                const std::string v = HeaderValue(lines, key);
                return v.empty() ? def : static_cast<int>(IntOfText(v, def));
            };
            const auto colour = [&](const char* key) { return static_cast<TColor>(IntOfText(HeaderValue(lines, key), 0)); };
            KvxDef.PaperSize = number("*PAPERSIZE=", 9);
            KvxDef.OutPutPaper = number("*OUTPUTPAPER=", 9);
            KvxDef.Orientation = number("*ORIENTATION=", 0);
            KvxDef.TopMargin = number("*TOPMARGIN=", 0);
            KvxDef.LeftMargin = number("*LEFTMARGIN=", 0);
            KvxDef.NetColor1 = colour("*NETC1=");
            KvxDef.NetColor2 = colour("*NETC2=");
            KvxDef.UserColor1 = colour("*USERC1=");
            KvxDef.UserColor2 = colour("*USERC2=");
            KvxDef.PrintFom = HeaderValue(lines, "*FORMPRINT=") == "TRUE";
            SetUpDocument();
            ImageOpenCancel->setEnabled(true);
        }();
    } catch (const std::exception& e) {
        LogError("PREVIEW.Text読込", e);
    }
    paintAttached_ = true;
    PreviewState.PaintBusy = false;
    FormResize();
    ImagePaintBox->update();
}

void TImageDispForm::ImageOpen_Click()
{
    if (PreviewState.PaintBusy) return;
    std::string docs;
    GetShellFolderPath(CSIDL_PERSONAL, docs);
    QFileDialog dlg(this, QStringLiteral("ファイルの読込"), Q(docs),
                    QStringLiteral("印刷（プレビュー）ファイルの読込 (*.KVX)"));
    dlg.setOption(QFileDialog::DontUseNativeDialog);
    dlg.setAcceptMode(QFileDialog::AcceptOpen);
    dlg.setDefaultSuffix(QStringLiteral("KVX"));
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return;
    OpenPreviewFile(dlg.selectedFiles().front().toStdString());
}

void TImageDispForm::ImageOpenCancel_Click()
{
    if (PreviewState.PaintBusy) return;
    ImageOpenCancel->setEnabled(false);
    try {
        if (PrintEngine.PreviewFormFile != KvxDef.FormFile || PrintEngine.PreviewDataFile != KvxDef.DataFile) {
            PrintEngine.PreviewFormFile = KvxDef.FormFile;
            PrintEngine.PreviewDataFile = KvxDef.DataFile;
            const Saved& s = SavedSettings;
            KvxDef.PaperSize = s.PaperSize;
            KvxDef.OutPutPaper = s.OutPutPaper;
            KvxDef.Orientation = s.Orientation;
            KvxDef.TopMargin = s.TopMargin;
            KvxDef.LeftMargin = s.LeftMargin;
            KvxDef.NetColor1 = s.NetColor1;
            KvxDef.NetColor2 = s.NetColor2;
            KvxDef.UserColor1 = s.UserColor1;
            KvxDef.UserColor2 = s.UserColor2;
            KvxDef.PrintFom = s.PrintFom;
            SetUpDocument();
        }
    } catch (const std::exception& e) {
        LogError("PREVIEW.読込取消", e);
    }
    FormResize();
    paintAttached_ = true;
    ImagePaintBox->update();
}
