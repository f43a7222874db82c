// The wizard's creation (the caller contract, the application identity, the
// export object), its start-up (environment, log-on, first show) and its
// close-down; the pages are laid out in form1_layout.cpp, their steps run in
// form1_steps.cpp and the export in form1_export.cpp.
#include "app/form1.h"
#include "db/common/string_utils.h"

#include "app/caller_guard.h"
#include "dataselect/data_list_update.h"
#include "dataselect/forms/data_sentaku_box.h"
#include "dbupdate/forms/web_menu_l.h"
#include "db/common/message_dialogs.h"
#include "db/data_infomation.h"
#include "db/data_module.h"
#include "ui/xkikanpanel.h"
#include "app/data_module_seam.h"
#include "app/environment.h"
#include "db/common/accrecord.h"
#include "db/common/appinfo.h"
#include "export/syohizei_data_export.h"
#include "platform/caller_window.h"
#include "platform/dialogs.h"
#include "platform/folders.h"
#include "ui/app_ini_create_box.h"
#include "ui/qt_desktop_host.h"
#include "ui/fonts.h"
#include "ui/key_nav.h"
#include "ui/form_class_registry.h"
#include "ui/off_window.h"
#include "ui/progress_dialog.h"
#include "ui/sdi.h"
#include "ui/wait_form.h"
#include "ui/window_activation.h"
#include "ui/xwizard.h"

#include <QCloseEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScreen>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QPushButton>
#include <QStyle>
#include <QThread>
#include <QTimer>

#include <exception>
#include <functional>

namespace {

// The wizard's own data-set choice and close-down.
class TWizardDataSetChooser : public IDataSetChooser {
public:
    bool SelectDataSet(TForm1& form) override { return form.SelectDataSet(3, 1); }
    void ReleaseConnection(TForm1& form) override { form.ReleaseConnection(); }
    void CloseDown(TForm1& form) override { form.CloseDown(); }
};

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

TForm1::TDataSetChooserFactory TForm1::DataSetChooserFactory = [] {
    return std::unique_ptr<IDataSetChooser>(new TWizardDataSetChooser);
};

std::function<std::string(QWidget*, const TSaveDialogRequest&)> TForm1::SaveDialogProc =
    [](QWidget* owner, const TSaveDialogRequest& r) {
        TSaveDialogSpec spec = r;
        return RunSaveDialog(owner, spec) ? spec.FileName : std::string();
    };

TForm1::TForm1(const std::vector<std::string>& args, QWidget* parent) : QWidget(parent)
{
    setFixedSize(771, 543);
    QFont formFont = WindowsFont(QStringLiteral("ＭＳ Ｐゴシック"), 10);
    formFont.setPixelSize(13);
    setFont(formFont);
    BuildPages();
    new TActivationKeeper(this);   // the wizard takes the keys again after its dialogs

    // The framework's hooks first.
    MenuHostProc = MenuHostStub;
    RunProcessProc = RunRegisteredProcess;
    DataVerifyProc = VerifyDataSet;
    InstallDataListUpdate();   // a release with the list-update flag writes the data-list row
    RegisterDataSentakuBox();   // the data-set choice starts it by its identifier
    RegisterWebMenuL();         // for callers of the run-process hook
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
    PreviousDataPath.clear();
    DataChosen = false;
    setWindowTitle(QString::fromStdString(Export->Title));
    SetPageTexts();
    // Only the pages of this export stay (page4 is gone already with a caller).
    for (int i = Wizard1->PageCount() - 1; i >= 0; --i) {
        const QString c = Wizard1->PageCaption(i);
        if (c != "page1" && c != "page2" && c != "page3" && c != "page4" && c != "page5") Wizard1->DeletePage(i);
    }
    // Ranges of cells; the tax basis comes from the company's settings.
    xKikanPanel3a->SetKikanMove(true);
    GroupBox3b->hide();
    if (Edit4a) Edit4a->setText(QString::fromStdString(Export->ExportFile));
    storedExportFile_ = Export->ExportFile;
    DataSetChooser = DataSetChooserFactory ? DataSetChooserFactory() : nullptr;
    created_ = true;
}

TForm1::~TForm1()
{
    // The settings keep the last file only once one was written.
    if (Export && !fileWritten_ && !callerGiven_) Export->ExportFile = storedExportFile_;
    Export.reset();   // writes the linkage settings back
    DataSetChooser.reset();
    MenuHostProc = nullptr;
    RunProcessProc = nullptr;
    DataVerifyProc = nullptr;
    DataListUpdateProc = nullptr;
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
    callerGiven_ = true;
    DeletePage("page4");
    Label4a = nullptr;
    GroupBox4a = nullptr;
    Edit4a = nullptr;
    BitBtn4a = nullptr;
    Label4b = nullptr;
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
            QGuiApplication::setApplicationName(title);   // not the display name: captions stay the forms' own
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
        box.SetSelectComputer(TAppIniCreateBox::DesktopSelectComputer);
        return box.Created() && box.WriteIniFile(true);
    } catch (const std::exception&) {
        return false;
    }
}

bool TForm1::Logon() { return LogonProc ? LogonProc() : false; }

void TForm1::showEvent(QShowEvent* event)
{
    if (!shown_) {
        // The first show centres the wizard on the screen's work area; the
        // framework's dialogs centre on it.
        if (const QScreen* s = screen()) {
            const QRect area = s->availableGeometry();
            const QRect f = frameGeometry();
            move(area.x() + (area.width() - f.width()) / 2, area.y() + (area.height() - f.height()) / 2);
        }
    }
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
    // Only a running event loop is ended: without one (the form driven
    // directly) Qt would keep the exit and end the next dialog's loop at once.
    if (QThread::currentThread()->loopLevel() > 0) QCoreApplication::exit(0);
}

void TForm1::keyPressEvent(QKeyEvent* event)
{
    if (PressFocusedButton(this, event)) return;
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && !(event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)) &&
        Button2->isVisible() && Button2->isEnabled()) {
        event->accept();
        Button2->click();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TForm1::CloseForm()
{
    closingByForm_ = true;
    close();
    closingByForm_ = false;
}

void TForm1::closeEvent(QCloseEvent* event)
{
    // The window stays while the export runs on its worker thread, and its
    // close box does nothing during any other wait (as under the modal
    // cloud-share wait), the data-set choice's steps between its waits
    // included; only the form's own close goes through then.
    const bool waiting = choosing_ || WaitFormShowing() || xAnimeProgressDialog1->Showing || offwindow::WindowHeld();
    if (exporting_ || (waiting && !closingByForm_ && !terminating_)) {
        event->ignore();
        return;
    }
    // The window's own close (title bar, system menu, Alt+F4) counts as cancelled.
    if (!terminating_ && !closingByForm_) ResultCode = 1;
    if (DataSetChooser) DataSetChooser->CloseDown(*this);
    event->accept();
}

void TForm1::btnCancelClick()
{
    if (platform::MessageDlg("[キャンセル]ボタンが押されました。\r連動データの作成ウィザードを終了してもよろしいですか？\r",
                             platform::MsgType::Information, platform::mbYes | platform::mbNo) != platform::mrYes)
        return;
    ResultCode = 1;
    CloseForm();
}
