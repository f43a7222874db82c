#include "app/program.h"

#include "app/caller_guard.h"
#include "app/data_module_seam.h"
#include "app/form1.h"
#include "db/common/accrecord.h"
#include "platform/dialogs.h"
#include "platform/folders.h"
#include "platform/named_mutex.h"
#include "platform/path_text.h"
#include "print/big_hint_window.h"
#include "print/print_engine.h"
#include "ui/dialog_host.h"
#include "ui/qt_desktop_host.h"
#include "ui/fonts.h"
#include "ui/japanese_qt_texts.h"
#include "ui/logon_box.h"
#include "db/data_module.h"

#include <QApplication>

#include <cstdlib>
#include <exception>
#include <cstring>
#include <memory>

const std::vector<TInstanceRefusal>& InstanceRefusals()
{
    static const std::vector<TInstanceRefusal> refusals{
        {"SELVANE000", "Quillon財務が起動しています。同時に起動することは出来ません。"},
        {"SELVANE_TOOLS", "Quillon財務ツールが起動しています。同時に起動することは出来ません。"},
        {OwnMutexName, "アプリケーションは既に起動しています。"},
    };
    return refusals;
}

std::string CheckOtherInstances()
{
    for (const TInstanceRefusal& r : InstanceRefusals())
        if (platform::NamedMutex::IsHeld(r.MutexName)) return r.Text;
    return {};
}


// The wizard's logon on first show: the logon dialog, then the operator's
// display settings and the era table; settings that cannot be read delete the
// logon record again and end the program.
bool LogonAndLoadOperatorSettings()
{
    // Without a user (console dialogs) nobody can log on: the logon counts as cancelled.
    const char* host = std::getenv("HX_DIALOG_HOST");
    if (host && std::strcmp(host, "console") == 0) return false;
    if (!RunLogonDialog()) return false;
    if (!DM || !DM->fnGetSysDef()) {
        if (DM) DM->DeleteLogonInfo();
        return false;
    }
    DM->fnGetGengo();
    return true;
}

int RunProgram(int argc, char** argv)
{
    platform::UseUtf8FileNames();   // before QApplication, which takes the locale again
    callerguard::InstallHandlers();
    ApplyAccRecordDateFormats();
    // Qt wants a runtime folder of the session; without one it gets ours
    // (made 0700 by RuntimeFolder) instead of a warning on every start.
    if (!std::getenv("XDG_RUNTIME_DIR")) {
        try {
            ::setenv("XDG_RUNTIME_DIR", platform::RuntimeFolder().c_str(), 0);
        } catch (const std::exception&) {
            // An unusable folder is refused later, with its message.
        }
    }
    QApplication app(argc, argv);
    InstallJapaneseFontSubstitutions();
    InstallQtTranslations();   // Qt's own dialogs and buttons in Japanese
    UseJapaneseLocale();       // and Qt's dates and numbers, whatever the process locale
    // HX_DIALOG_HOST=console writes the messages to the standard error stream
    // and takes their default buttons (runs without a user).
    const char* host = std::getenv("HX_DIALOG_HOST");
    if (!host || std::strcmp(host, "console") != 0) {
        InstallDialogHosts();
        InstallBigHintWindow();    // every tooltip is the print engine's hint window
        InstallDesktopHost();   // windows keep repainting while gbak and the services run
    }

    const std::string refusal = CheckOtherInstances();
    if (!refusal.empty()) {
        platform::MessageDlg(refusal, platform::MsgType::Information, platform::mbOK);
        return 0;
    }
    std::unique_ptr<platform::NamedMutex> own = platform::NamedMutex::Create(OwnMutexName);
    if (!own) {
        // Another copy took the name between the test and now.
        platform::MessageDlg(InstanceRefusals().back().Text, platform::MsgType::Information, platform::mbOK);
        return 0;
    }
    // The desktop's name of the program; captions stay exactly the forms' own
    // (a display name would be added to every window title).
    QApplication::setApplicationName(QStringLiteral("連動ﾃﾞｰﾀの作成"));

    // QApplication has taken its own options out of argv.
    const std::vector<std::string> args(argv + 1, argv + argc);
    InstallScreenFontsHook();
    StartPrintEngine();   // font lists and printer settings of the print engine
    if (!TForm1::LogonProc) TForm1::LogonProc = LogonAndLoadOperatorSettings;
    int exitCode = 0;
    try {
        TForm1 form(args);
        if (form.InitApplication()) {
            QCoreApplication::processEvents();
            form.show();
            exitCode = QApplication::exec();
            // Closing the window ran it already; an exit without a close runs it here.
            form.CloseDown();
        } else {
            QCoreApplication::processEvents();
            exitCode = 1;
        }
    } catch (const EEndProgram& e) {
        exitCode = e.ExitCode;
    }
    // Whatever ended the run, a caller that was read is told (result 2 unless
    // the form posted its result).
    callerguard::Finish(2);
    FreeProgramDataModule();
    StopPrintEngine();
    return exitCode;
}
