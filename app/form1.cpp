#include "app/form1.h"

#include "app/caller_guard.h"
#include "app/data_module_seam.h"
#include "app/environment.h"
#include "db/common/accrecord.h"
#include "db/common/appinfo.h"
#include "export/syohizei_data_export.h"
#include "platform/caller_window.h"
#include "platform/dialogs.h"
#include "platform/folders.h"
#include "ui/app_ini_create_box.h"
#include "ui/fonts.h"
#include "ui/form_class_registry.h"
#include "ui/sdi.h"
#include "ui/xwizard.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

namespace {

[[noreturn]] void EndAtOnce(const std::string& text)
{
    platform::MessageDlg(text, platform::MsgType::Error, platform::mbOK);
    throw EEndProgram(1);
}

}  // namespace

TForm1::TExportFactory TForm1::ExportFactory = [](int functionId, const std::string& path) {
    return std::unique_ptr<TComDataExport>(new TSyohizeiDataExport(functionId, path));
};

std::function<bool()> TForm1::LogonProc;

TForm1::TForm1(const std::vector<std::string>& args, QWidget* parent) : QWidget(parent)
{
    setFixedSize(771, 543);
    QFont formFont = WindowsFont(QStringLiteral("ＭＳ Ｐゴシック"), 10);
    formFont.setPixelSize(13);
    setFont(formFont);
    auto* layout = new QVBoxLayout(this);
    Wizard1 = new TxWizard(this);
    for (const char* caption : {"page1", "page2", "page3", "page4", "page5"}) Wizard1->AddPage(caption);
    layout->addWidget(Wizard1, 1);
    auto* buttons = new QHBoxLayout;
    Button1 = new QPushButton(QStringLiteral("< 戻る(&B)"), this);
    Button2 = new QPushButton(QStringLiteral("次へ(&N) >"), this);
    btnCancel = new QPushButton(QStringLiteral("ｷｬﾝｾﾙ"), this);
    buttons->addStretch();
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    buttons->addWidget(btnCancel);
    layout->addLayout(buttons);
    Wizard1->NextButtonCap = QStringLiteral("次へ(&N) >");
    Wizard1->NextButtonFinCap = QStringLiteral("完了(&F)");
    Wizard1->BackButtonCap = QStringLiteral("< 戻る(&B)");
    Wizard1->SetNextButton(Button2);
    Wizard1->SetBackButton(Button1);
    connect(btnCancel, &QPushButton::clicked, this, [this] { btnCancelClick(); });

    // The framework's hooks first; the data verification comes with the data-set choice.
    MenuHostProc = MenuHostStub;
    RunProcessProc = RunRegisteredProcess;
    DataVerifyProc = nullptr;
    SetApplicationMainForm(this);   // the framework's forms centre on it

    SystemDrive = "/";
    ResultCode = 2;
    Wizard1->SetActivePage("page1");

    try {
        ReadCallerArgument(args);
    } catch (const EConvertError& e) {
        // Shown as the application shows an exception; the rest of the
        // creation is skipped, so the initialisation fails as well.
        platform::MessageDlg(e.what(), platform::MsgType::Error, platform::mbOK);
        return;
    }

    const int r = ReadAppInfo(platform::JoinPath(platform::ProgramFolder(), "hxrendo"), AppInfo);
    if (r == 0)
        EndAtOnce("アプリケーションの設定ファイル(AppInfo.ini)が見つかりませんでした。\rアプリケーションを強制終了します。");
    if (r == -1)
        EndAtOnce("アプリケーションの設定ファイル(AppInfo.ini)の値を参照できませんでした。\rアプリケーションを強制終了します。");
    if (r < -1)
        EndAtOnce("アプリケーションの設定ファイル(AppInfo.ini)を参照できませんでした。\rアプリケーションを強制終了します。");
    if (AppInfo.OEM == "NadoraData") EditionKind = 1;
    CopyAppInfo();

    Export = ExportFactory(FunctionId, CallerPath);
    if (!CheckVersion(Export->ProgramVer, Export->RequiredVersion))
        EndAtOnce("このアプリケーションはインストールされている「" + AppInfo.AppTitle + "」のバージョンに対応していません。\r" +
                  "バージョン:" + Export->RequiredVersion + "以降をインストールしてください。\r\r" +
                  "アプリケーションを強制終了します。");

    DocumentsFolder = platform::DocumentsFolder();
    setWindowTitle(QString::fromStdString(Export->Title));
    created_ = true;
}

TForm1::~TForm1()
{
    Export.reset();   // writes the linkage settings back
    MenuHostProc = nullptr;
    RunProcessProc = nullptr;
    DataVerifyProc = nullptr;
    if (ApplicationMainForm() == this) SetApplicationMainForm(nullptr);
    callerguard::Finish(ResultCode);
}

void TForm1::ReadCallerArgument(const std::vector<std::string>& args)
{
    if (args.size() > 1) EndAtOnce("不正な引数が渡されました。\r\rアプリケーションを強制終了します。");
    if (args.empty()) return;
    TCallerArgs read;
    ParseCallerArgument(args[0], read, [&] {
        CallerWindow = read.CallerWindow;
        CallerMessage = read.CallerMessage;
        FunctionId = read.FunctionId;
        callerguard::SetCaller(CallerWindow, CallerMessage, FunctionId);
    });
    CallerPath = read.CallerPath;
    platform::EnableCallerWindow(CallerWindow, false);
    DeletePage("page4");
}

void TForm1::DeletePage(const QString& caption)
{
    for (int i = 0; i < Wizard1->PageCount(); ++i)
        if (Wizard1->PageCaption(i) == caption) {
            Wizard1->DeletePage(i);
            return;
        }
}

std::vector<std::string> TForm1::PageCaptions() const
{
    std::vector<std::string> out;
    for (int i = 0; i < Wizard1->PageCount(); ++i) out.push_back(Wizard1->PageCaption(i).toStdString());
    return out;
}

bool TForm1::InitApplication()
{
    FailureText = WithCaption("アプリケーションの初期化に失敗しました。\r%sを終了します。", "");
    try {
        if (!created_ || !Export) throw std::runtime_error("the form was not created");
        try {
            SetupEnvironment();
        } catch (const EInitError& e) {
            FailureText = e.what();
            throw;
        }
        const QString title = QString::fromStdString(Export->Title);
        if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
            QGuiApplication::setApplicationDisplayName(title);
        setWindowTitle(title);
        CreateProgramDataModule();
    } catch (...) {
        platform::MessageDlg(FailureText, platform::MsgType::Error, platform::mbYes);
        return false;
    }
    return true;
}

void TForm1::SetupEnvironment()
{
    TDisplayMetrics metrics;
    metrics.MenuHeight = fontMetrics().height() + 2 * style()->pixelMetric(QStyle::PM_MenuBarVMargin);
    metrics.FrameHeight = style()->pixelMetric(QStyle::PM_DefaultFrameWidth);
    metrics.CaptionHeight = style()->pixelMetric(QStyle::PM_TitleBarHeight);
    TFontSpec font;
    font.Name = this->font().family().toStdString();
    font.Size = this->font().pointSize();
    font.Height = this->font().pixelSize();
    ::SetupEnvironment(metrics, font, [this] { return WriteDefaultSettings(); });
}

bool TForm1::WriteDefaultSettings()
{
    try {
        TAppIniCreateBox box(nullptr);
        return box.Created() && box.WriteIniFile(true);
    } catch (const std::exception&) {
        return false;
    }
}

bool TForm1::Logon() { return LogonProc ? LogonProc() : false; }

void TForm1::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (shown_) return;
    shown_ = true;
    QTimer::singleShot(0, this, [this] { FirstShow(); });
}

void TForm1::FirstShow()
{
    update();
    SystemDef.AppCaption = "Marvoli連動コンポーネント";
    LoggedOn = Logon();
    if (!LoggedOn) TerminateApplication();
}

void TForm1::TerminateApplication()
{
    terminating_ = true;
    QCoreApplication::exit(0);
}

void TForm1::closeEvent(QCloseEvent* event)
{
    if (!terminating_) ResultCode = 1;
    event->accept();
}

void TForm1::btnCancelClick()
{
    if (platform::MessageDlg("[キャンセル]ボタンが押されました。\r連動データの作成ウィザードを終了してもよろしいですか？\r",
                             platform::MsgType::Information, platform::mbYes | platform::mbNo) != platform::mrYes)
        return;
    ResultCode = 1;
    close();
}
