#pragma once
// TForm1: the program's main window, a five-page wizard. Its creation
// performs the caller contract (the one command-line argument), reads the
// application identity and creates the export object; its destruction posts
// the result to the caller. The environment set-up runs in InitApplication.
#include "app/caller_contract.h"
#include "export/com_data_export.h"

#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

class QPushButton;
class TxWizard;

// The program is to end at once with this exit code (the messages were shown).
class EEndProgram : public std::runtime_error {
public:
    explicit EEndProgram(int exitCode) : std::runtime_error("end of program"), ExitCode(exitCode) {}
    int ExitCode;
};

class TForm1 : public QWidget {
    Q_OBJECT
public:
    // args: the command-line arguments after the program name. Throws
    // EEndProgram where the program ends at once.
    explicit TForm1(const std::vector<std::string>& args, QWidget* parent = nullptr);
    ~TForm1() override;

    // The environment set-up, titles and data module; false ends the program.
    bool InitApplication();
    void SetupEnvironment();
    bool WriteDefaultSettings();
    bool Logon();

    // The caller (all zero or empty without an argument) and the result posted to it.
    std::int64_t CallerWindow = 0;
    std::uint32_t CallerMessage = 0;
    int FunctionId = 0;
    std::string CallerPath;
    int ResultCode = 2;

    std::string SystemDrive;
    std::string DocumentsFolder;
    std::string FailureText;
    bool LoggedOn = false;
    std::unique_ptr<TComDataExport> Export;

    TxWizard* Wizard1 = nullptr;
    QPushButton* Button1 = nullptr;   // back
    QPushButton* Button2 = nullptr;   // next
    QPushButton* btnCancel = nullptr;

    // Captions of the pages, in order.
    std::vector<std::string> PageCaptions() const;

    // Makes the export object; the default is the consumption-tax export.
    using TExportFactory = std::function<std::unique_ptr<TComDataExport>(int functionId, const std::string& path)>;
    static TExportFactory ExportFactory;
    // The logon when the window is first shown, with the operator's settings;
    // true lets the wizard run. Unset: no logon can be made.
    static std::function<bool()> LogonProc;

    void btnCancelClick();

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void ReadCallerArgument(const std::vector<std::string>& args);
    void DeletePage(const QString& caption);
    void FirstShow();
    void TerminateApplication();

    bool created_ = false;     // the creation ran to its end
    bool shown_ = false;
    bool terminating_ = false;
};
