#pragma once
// TForm1: the program's main window, a five-page wizard. Its creation
// performs the caller contract (the one command-line argument), reads the
// application identity and creates the export object; its destruction posts
// the result to the caller. The environment set-up runs in InitApplication.
#include "app/caller_contract.h"
#include "app/data_set_chooser.h"
#include "db/common/desktop_host.h"
#include "db/common/message_dialogs.h"
#include "export/com_data_export.h"

#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTableWidget;
class TxAnimeProgressDialog;
class TxKikanPanel16;
class TxPlButton;
class TxWizard;
class TDataSentakuListCtl;

// The communication form's cloud-share operations for the data set of a
// folder: 0 done, 1 to 9 a failure (reported by the operation itself).
// externalCaller is true for the wizard.
class ICloudShareLink {
public:
    virtual ~ICloudShareLink() = default;
    virtual int CloudShareReceive(const std::string& path, bool externalCaller) = 0;
    virtual int CloudShareSend(const std::string& path, const std::string& waitCaption, bool externalCaller) = 0;
};

// Takes (take) or releases the client/server data-list row lock (DATALOCK) of
// SystemDef.DataDir for the operator; only in ConnectMode 1. A lock held by
// another operator is neither taken nor released; False when the row lock is
// not as asked afterwards (reported) or no data set is chosen.
bool UpdateDataListLock(bool take);
// The wizard's data verification (DataVerifyProc): validates the company
// database of path; a damaged one sets SystemDef.DataBroken, is reported
// unless silent and is marked broken in its data-list row. result: 1 sound, 0 damaged.
void VerifyDataSet(const std::string& host, const std::string& path, int silent, int& result);
// The engine's check of a company database file that VerifyDataSet runs
// off the window thread (TDM::ValidateFDB; tests put a slow one in its place).
extern std::function<bool(int protocol, const std::string& host, const std::string& database)> ValidateCompanyFileProc;

// What the save dialog of page 4 is given (the desktop host's save-dialog settings).
using TSaveDialogRequest = TSaveDialogSpec;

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
    bool DataConnected = false;
    std::string PreviousDataPath;
    bool DataChosen = false;
    TMessage2InfoRec MessageInfo;
    std::unique_ptr<TComDataExport> Export;

    TxWizard* Wizard1 = nullptr;
    QPushButton* Button1 = nullptr;   // back
    QPushButton* Button2 = nullptr;   // next
    QPushButton* btnCancel = nullptr;
    // page1
    QPlainTextEdit* Memo1a = nullptr;
    QPlainTextEdit* Memo1b = nullptr;
    // page2
    QLabel* Label2a = nullptr;
    TxPlButton* btnDataSentaku = nullptr;
    QTableWidget* listDataInfo = nullptr;   // name/value rows under the title row (the header)
    QLabel* Label2c = nullptr;
    // page3
    QLabel* Label3a = nullptr;
    QGroupBox* GroupBox3a = nullptr;
    TxKikanPanel16* xKikanPanel3a = nullptr;
    QGroupBox* GroupBox3b = nullptr;
    QRadioButton* RadioButton3a = nullptr;   // 税込み
    QRadioButton* RadioButton3b = nullptr;   // 税抜き
    QLabel* Label3b = nullptr;
    // page4
    QLabel* Label4a = nullptr;
    QGroupBox* GroupBox4a = nullptr;
    QLineEdit* Edit4a = nullptr;
    QPushButton* BitBtn4a = nullptr;
    QLabel* Label4b = nullptr;
    // page5
    QPlainTextEdit* Memo5a = nullptr;
    QPlainTextEdit* Memo5b = nullptr;
    TxAnimeProgressDialog* xAnimeProgressDialog1 = nullptr;

    // Lines of the summary (Memo5b).
    std::vector<std::string> SummaryLines() const;
    // Rows of listDataInfo as "name=value".
    std::vector<std::string> DataInfoRows() const;

    // A caller argument was given (page 4 is gone, the caller's path is used).
    bool CallerGiven() const { return callerGiven_; }
    // Captions of the pages, in order.
    std::vector<std::string> PageCaptions() const;

    // Makes the export object; the default is the consumption-tax export.
    using TExportFactory = std::function<std::unique_ptr<TComDataExport>(int functionId, const std::string& path)>;
    static TExportFactory ExportFactory;
    // The logon when the window is first shown, with the operator's settings;
    // true lets the wizard run. Unset: no logon can be made.
    static std::function<bool()> LogonProc;
    // The data-set choice and close-down; the default starts the
    // data-selection dialog through the run-process hook.
    using TDataSetChooserFactory = std::function<std::unique_ptr<IDataSetChooser>()>;
    static TDataSetChooserFactory DataSetChooserFactory;
    std::unique_ptr<IDataSetChooser> DataSetChooser;
    // Makes the link of the cloud-share steps; the default is one
    // communication form for the run, created on first use (owner the form).
    using TCloudShareFactory = std::function<std::unique_ptr<ICloudShareLink>(QWidget* owner)>;
    static TCloudShareFactory CloudShareFactory;
    // The save dialog of page 4: the chosen file, or empty when cancelled.
    static std::function<std::string(QWidget* owner, const TSaveDialogRequest&)> SaveDialogProc;

    void Wizard1NextClicking(QObject* sender, bool finalState, bool& allowChange);
    void Wizard1NextClick(QObject* sender, bool finalState);
    void Wizard1PageChanged(QObject* sender);
    void btnDataSentakuClick();
    void xKikanPanel3aMouseUp();
    void BitBtn4aClick();
    void btnCancelClick();
    bool CheckDataPage();
    // "START" or "END" of the chosen period; 0 for any other text.
    TDateTime PeriodDate(const std::string& which) const;
    void BuildSummary();
    // The output file of page 4 (a bare name lies in the documents folder).
    std::string OutputFilePath() const;
    // 1 written, 3 notice, 4 failed.
    int RunExport();
    // Closes the form keeping ResultCode (the window's own close sets 1).
    void CloseForm();

    // The data-set choice (form1_data_set.cpp). SelectDataSet opens the
    // data-selection dialog through the run-process hook and makes its
    // choice ready: connected, settings read, shared and cloud-share copies
    // fetched, rights and version checked; a data set chosen before is
    // released first. True when a data set is open.
    bool SelectDataSet(int syoriType, int showDialog);
    // 1, or -921 (cloud-share send failed) / -911 (shared store failed).
    int ReleaseDataSet();
    // 1, or -912 (shared fetch failed) / -922 (cloud-share receive failed).
    int FetchDataSet();
    int FetchSharedCopy(int autoTransfer);
    int StoreSharedCopy(int autoTransfer);
    // 1 passed (or nothing to do), -1 failed.
    int CloudShareStep(bool send);
    // Sends the open data set back, releases and stores it, deletes the
    // logon record and disconnects the control database. Runs once.
    void CloseDown();
    // The page-2 disconnection of a data set that did not become ready.
    void ReleaseConnection();
    // The data-list back end of the choice (made on first use).
    TDataSentakuListCtl& DataListCtl();

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    // Enter presses the focused push button, else Next (Finish on the last page).
    void keyPressEvent(QKeyEvent* event) override;

private:
    void ReadCallerArgument(const std::vector<std::string>& args);
    void DeletePage(const QString& caption);
    void BuildPages();
    void SetPageTexts();
    void MoveStartOffSettlement();
    void FirstShow();
    void TerminateApplication();

    bool Confirm(const std::vector<std::string>& lines);
    void Inform(const std::vector<std::string>& lines);
    void ShowProgress(const char* caption, const char* info);
    std::unique_ptr<TDataSentakuListCtl> dataListCtl_;
    std::unique_ptr<ICloudShareLink> cloudShare_;

    bool created_ = false;     // the creation ran to its end
    bool shown_ = false;
    bool terminating_ = false;
    bool closingByForm_ = false;
    bool exporting_ = false;   // the export runs on its worker thread
    bool choosing_ = false;    // the data-set choice runs its steps and waits
    bool fileWritten_ = false;   // an output file was written in this run
    std::string storedExportFile_;   // the last output file as read from the settings
    bool callerGiven_ = false;   // a caller argument was read: no page 4
};
