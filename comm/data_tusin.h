#pragma once
// The data communication form "データ通信": the exchange of company data with
// the relay server through numbered slots (send and receive of the data set,
// the cash-book exchange, the server overview) and the cloud-share kinds.
// A host sets the kind with SetParams ("SyoriType=n") and runs Execute; the
// checks before each kind, the slot list and the comparison with a server
// row are here, the decisions themselves in comm/relay/tusin_rules.h.
//
// The transfers of the data set and of the cash book and the deletes on the
// server are virtual seams (SendDataSet, ReceiveDataSet, SendCashBookData,
// ReceiveCashBookData, DeleteRelayData, DeleteCashBookData, SetCloudShareFlag):
// until they are built they tell the user that the operation is not
// available here and report failure.
#include "comm/relay/relay_server_info.h"
#include "comm/relay/tusin_rules.h"
#include "dataselect/data_sentaku.h"
#include "ui/form_class_registry.h"
#include "ui/sdi.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

class QLabel;
class QPlainTextEdit;
class QTableWidget;
class TfmWaitMess;
class TfmHikakuMess2;
class TxPlButton;

// The text every cloud-share operation of this build shows.
extern const char* const kCloudShareUnavailableText;

class TfmDataTusin : public TBSDI, public IProcessForm {
    Q_OBJECT
public:
    explicit TfmDataTusin(QWidget* owner = nullptr);
    ~TfmDataTusin() override;

    // ---- process interface ----
    int Execute(bool modal) override;
    void SetParams(const std::vector<std::string>& params) override;

    // Check-out from the cloud-share area into the folder Path; 0 when done,
    // 1 to 9 on failure (reported here).
    int CloudShareReceive(const std::string& path, int flag, int mode);
    // Check-in of the folder Path back to its area.
    int CloudShareSend(const std::string& path, const std::string& text, int flag);
    int RegisterCloudShare(const std::string& path);
    // Receives into the work folder's "receive" subfolder (ReceiveWorkPath).
    int CloudShareReceiveWork(const std::string& path, int flag);
    std::string ReceiveWorkPath;

    // The failure code of this build's cloud-share operations.
    static constexpr int kNotAvailable = 9;

    // ---- operations ----
    // Kinds 1, 2, 25, 26 before the form shows: -1 when the list was filled
    // (or the start was refused with a message), 0 when the server
    // information could not be read.
    int PrepareServerList();
    void ApplySettings(bool display);
    void FillSlotGrid();
    bool ConnectCompanyData(bool defaultResult);
    bool DisconnectCompanyData();
    // The data list of the operator's group into FDataList; the row count.
    int GetDataListRecord();
    // Before a cash-book send: -1 do not send, 1 send and overwrite, 2 nothing differs.
    int CompareWithServer(int row);
    void SetButtonCaptions();
    void CloseHistoryEntry();
    // The relay server's slot information into FServerInfo; false (reported) when it failed.
    virtual bool GetServerInfo();
    virtual bool HasApprovedJournals();

    // ---- state ----
    int FSyoriType = 0;
    std::vector<std::string> FParams;
    std::string FDataPath;
    std::string FBackupFileName = "hxacc.fbk";
    RelayServerInfo FServerInfo;
    bool FExternalCaller = false;
    int FSelectedArea = 0;
    std::string FSelectedDataName;
    bool FAreaChosen = false;
    std::string FReceiveFolder;
    int FCashSlot = 0;
    bool FFullData = false;
    bool FDone = false;
    bool FPrepareOnActivate = false;
    bool FDisconnectOnClose = false;
    int FCloudKind = 0;
    std::string FOperationName = "データ通信";
    std::vector<TDataSentakuRec> FDataList;
    bool FDisplay = false;
    bool FLoaderFailed = false;
    // The archiver of the transfers; absent until the archive layer exists.
    bool FLhaLoaded = false;
    // The step pause of the wait forms in seconds (0.48 by the form's timing);
    // a new form takes DefaultStepPause.
    double FStepPause = DefaultStepPause;
    static inline double DefaultStepPause = 0.48;
    // The form's help page.
    std::string HelpFile;

    // ---- components ----
    QLabel* Label1() const { return label1_; }
    QTableWidget* PerfectGrid1() const { return grid_; }
    QPlainTextEdit* HintArea() const { return hintArea_; }
    // ESC, F1 ... F8, F12 by index 0 to 9.
    TxPlButton* Button(int index) const { return buttons_.at(static_cast<std::size_t>(index)); }
    TxPlButton* ESC() const { return buttons_[0]; }
    TxPlButton* F4() const { return buttons_[4]; }
    TxPlButton* F5() const { return buttons_[5]; }
    TxPlButton* F12() const { return buttons_[9]; }
    TfmWaitMess* WaitMess() const { return waitMess_.get(); }

    // ---- handlers ----
    void FormActivate();
    void F1Click(TxPlButton* button);
    void ESCClick();
    void PerfectGrid1CellGotFocus(int row);
    void PerfectGrid1CellLostFocus(int row);
    // Before the form closes: reconnects data a receive left disconnected and
    // tells an installed host the company and facility.
    void FormCloseQuery();

    void done(int r) override;

protected:
    // Seams of the transfers; true when the operation succeeded.
    virtual bool SendDataSet();
    virtual bool ReceiveDataSet();
    virtual bool SendCashBookData();
    virtual bool ReceiveCashBookData(int slot);
    virtual bool DeleteRelayData();
    virtual bool DeleteCashBookData(int row);
    virtual bool SetCloudShareFlag(int area, int flag);
    // True when the company file of the folder is attached on the server.
    virtual bool DataInUse(const std::string& folder);
    // Shows the comparison form with a layout and gives HikakuAnswer.
    virtual bool AskHikaku(const tusin::HikakuLayout& layout);

    void FormShowing() override;
    void FormClose(TCloseAction& action) override;
    void FormKeyUp(int& key, Qt::KeyboardModifiers shift) override;
    void changeEvent(QEvent* e) override;

private:
    int ExecuteCashBook();
    int RunCashBookSend();
    int RunMasterSend();
    int RunCashBookReceive();
    int ShowModalSlotList();
    // The company folder of the kind.
    std::string Folder() const;
    void SetKindCaption();
    void ShowWaitForm(const char* thirdBox);
    void WaitStep(const char* thirdBox);
    void FreeWaitForms();
    void StepPause() const;
    void ReleaseArea();
    void F12Click();
    void ReportNotBuilt(const char* what);
    // "送信処理中…" / "受信処理中にエラーになりました。" with the exception's class and text.
    static void ShowTransferError(bool send, const std::exception& e);

    QLabel* label1_ = nullptr;
    QTableWidget* grid_ = nullptr;
    QPlainTextEdit* hintArea_ = nullptr;
    std::array<TxPlButton*, 10> buttons_{};
    std::unique_ptr<TfmWaitMess> waitMess_;
    bool activated_ = false;
    bool startedByName_ = false;     // SetParams saw FormStyle: the form frees itself
    bool reconnectOnClose_ = false;  // the form disconnected the company data
};

class TfrmTusinSettei : public TBSDI, public IProcessForm {
    Q_OBJECT
public:
    explicit TfrmTusinSettei(QWidget* owner = nullptr);

    int Execute(bool modal) override;
    void SetParams(const std::vector<std::string>& params) override;

    // The settings in cloud-share mode for the data set of Path; false when
    // they were not run (reported here).
    bool ExecuteCloudShare(const std::string& path);
    int CloudLineNo = 0;      // chosen cloud-share area, 0 when not used
    int CloudAreaEmpty = 0;   // 1: the chosen area holds no data set yet
};

// Registers both forms under "RvDataTusin" and "RvTusinSettei" (again: no effect).
void RegisterTusinForms();
