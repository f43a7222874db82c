#pragma once
// The data communication form "データ通信": the exchange of company data with
// the relay server through numbered slots (send and receive of the data set,
// the cash-book exchange, the server overview) and the cloud-share kinds.
// A host sets the kind with SetParams ("SyoriType=n") and runs Execute; the
// checks before each kind, the slot list and the comparison with a server
// row are here, the decisions themselves in comm/relay/tusin_rules.h.
//
// The data-set send and receive (data_tusin_transfer.cpp) move the data set
// as a package (backup, LHA archive, encrypted file; data_tusin_package.cpp)
// through a slot folder of the relay server by FTP; the cash-book exchange
// and the deletes on the server (data_tusin_cashbook.cpp) use the same
// package. A send marked for the web analysis service hands the dump over
// through SendToWebAnalysis (data_tusin_web.cpp).
//
// The form also backs the data set up for a send and restores a received
// backup (data_tusin_restore.cpp), and carries the server-information and
// cloud-share requests with the small routines on its own connection to the
// data set (data_tusin_cloud.cpp).
#include "comm/relay/relay_client.h"
#include "comm/relay/relay_server_info.h"
#include "comm/relay/tusin_rules.h"
#include "comm/tusin_settei.h"
#include "db/backup_restore_thread.h"
#include "db/data_infomation.h"
#include "db/data_list.h"
#include "platform/datetime.h"
#include "platform/firebird/query.h"
#include "ui/form_class_registry.h"
#include "ui/sdi.h"

#include <array>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QLabel;
class QPlainTextEdit;
class QTableWidget;
class TfmWaitMess;
class TfmWaitMess2;
class TfmHikakuMess2;
class TxPlButton;
class TxAnimeProgressDialog;
namespace platform {
class FtpClient;
}
namespace tusinpkg {
struct Package;
struct PackTexts;
}

class TfmDataTusin : public TBSDI, public IProcessForm {
    Q_OBJECT
public:
    explicit TfmDataTusin(QWidget* owner = nullptr);
    ~TfmDataTusin() override;

    // ---- process interface ----
    int Execute(bool modal) override;
    void SetParams(const std::vector<std::string>& params) override;

    // ---- cloud-share entry points: 0 success, 1 failure or refusal (reported) ----
    // Check-in (kind 20): sends the data set of dataPath to its area.
    // waitCaption titles the wait form of the send (empty: kept).
    int CloudShareSend(const std::string& dataPath, const std::string& waitCaption, bool externalCaller);
    // Check-out (kind 21): makes the local data set current and takes the area.
    int CloudShareReceive(const std::string& dataPath, bool externalCaller);
    // Kind 22: the area's data set into FReceiveFolder; the data folder is untouched.
    int CloudShareReceiveWork(const std::string& dataPath, bool externalCaller);
    // Kind 23: frees the data set's area (share state "1").
    int RegisterCloudShare(const std::string& dataPath);
    // Kinds 25 and 26: the modal area list (26 reads the server first and
    // takes a blank row only); the choice is in FAreaChosen, FSelectedArea
    // and FSelectedDataName.
    int CloudShareAreaSetting(const std::string& dataPath);
    int CloudShareAreaSelect(const std::string& dataPath);
    TfmWaitMess2* WaitMess2() const { return waitMess2_.get(); }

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
    // Share flag (1730) of a cloud-share area 1-10: true on "000". A failure
    // to connect or read is thrown to the caller.
    virtual bool SetCloudShareFlag(int area, int flag);
    // Completes a check-out that needs no transfer (1833, then WriteCloudTime).
    bool CompleteCloudUse();
    // The edition label of a data version ("19消改版", "20版", "6.2").
    static std::string VersionLabel(int major, int minor);

    // ---- routines on the form's own connection to the data set ----
    // Whether SIWAKE_VIEW holds approved entries; false without a data folder.
    virtual bool HasApprovedJournals();
    // 基本設定/合算データ区分 and 合算データ数 into and out of FGassanKubun, FGassanCount.
    bool ReadGassanKubun();
    bool WriteGassanKubun();
    // With readVersionOnly the data version into FCloudVersion; without it
    // ACCDEF1.CLOUD_LINE becomes 0 on data later than 11.0.0. False on a database error.
    bool ClearCloudLine(bool readVersionOnly);
    // ACCDEF1.CLOUD_TIME on data later than 11.0.0. False on a database error.
    bool WriteCloudTime(TDateTime time);

    // ---- backup for sending and restore of received data ----
    // The company database of the kind's folder into the send folder with
    // the backup information trailer; true when written.
    bool BackupForSend(bool showError);
    // The received backup of the receive folder, checked against the data it
    // replaces, restored into the kind's folder (kind 22: FReceiveFolder).
    bool RestoreReceived(bool showError);
    // Entry index of FDataList into its data-list row; throws on database errors.
    void UpdateDataListRecord(int index);
    // True to go on: no difference, or the user consented to the differences.
    bool CompareDataInfo(const std::string& word, const TDataInfomationRec& source,
                         const TDataInfomationRec& destination);
    bool VerifyFromRecord(const std::string& word, const TDataInfomationRec& source, const std::string& destinationFolder);
    bool VerifyFromFolder(const std::string& word, const std::string& sourceHost, const std::string& destinationFolder,
                          const std::string& sourceFolder);
    void SetFolderStatus(const std::string& folder, std::uint8_t status);
    // Send folder "<work folder>/ComS", receive folder "<work folder>/ComR"
    // and the restore work folder (the data root's temp folder).
    static std::string SendFolder();
    static std::string ReceiveFolder();
    static std::string RestoreWorkFolder();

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
    // The data version of the cloud-share data set (ClearCloudLine with its flag).
    struct CloudVersion {
        int Major = 0, Minor = 0, Revision = 0;
    } FCloudVersion;
    // 基本設定/合算データ区分 and 合算データ数, kept across a receive.
    std::string FGassanKubun, FGassanCount;
    // The time of the last send of the cloud-share area on the relay server.
    TDateTime FServerTime = 0;
    TDataInfomation FDataInfo;
    std::unique_ptr<TBackupRestoreThread> FBackupThread;
    bool FDisplay = false;
    bool FLoaderFailed = false;
    // The archiver of the transfers is present.
    bool FLhaLoaded = false;
    // The caption of a cloud-share transfer's wait form (set by its entry point).
    std::string FWaitCaption;
    // The step pause of the wait forms in seconds (0.48 by the form's timing);
    // a new form takes DefaultStepPause.
    double FStepPause = DefaultStepPause;
    static inline double DefaultStepPause = 0.48;
    // Free bytes of a folder for the bound of unpacking; empty: the file system's.
    static inline std::function<std::uint64_t(const std::string& folder)> FreeSpace;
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
    TxAnimeProgressDialog* xAnimeProgressDialog1() const { return progress_; }
    // The form's own connection to the data set and its transaction.
    platform::fb::Database& OwnDatabase() { return ownDat_; }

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
    // The data-set send (kinds 1, 20) and receive (kinds 2, 21, 22): true
    // when it did not complete (cancelled, or failed with its message shown).
    virtual bool SendDataSet();
    virtual bool ReceiveDataSet();
    // The data set to the web analysis service after a send; true when accepted.
    virtual bool SendToWebAnalysis();
    // The cash-book send of kinds 3, 5, 7, 9: true when the package reached
    // the server and every follow-up succeeded.
    virtual bool SendCashBookData();
    // The cash-book receive of server row 0-2 with the merge: true when
    // received and merged; FLoaderFailed when the merge reported its failure.
    virtual bool ReceiveCashBookData(int slot);
    // The package of the selected grid row (F5 of kinds 1, 2, 25, 26); false
    // only when an area in use was refused.
    virtual bool DeleteRelayData();
    // The package of cash-book row 0-2 (slots "01" to "03"); false only when
    // the overview's row is empty.
    virtual bool DeleteCashBookData(int row);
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
    // "送信処理中…" / "受信処理中にエラーになりました。" with the exception's class and text.
    static void ShowTransferError(bool send, const std::exception& e);
    // head + the exception's class + " error , with message : " + its text.
    static void ShowExceptionError(const std::string& head, const std::exception& e);
    // Common start of the cloud-share entry points.
    void BeginCloudKind(int kind);
    // The check-out's wait form with its one step running.
    void ShowAuthWait();
    // The company data of FDataPath connected for an entry point; false
    // (reported by the connection) when it is not.
    bool ConnectCloudData(bool externalCaller);
    // The data set's area 1-10, or 0.
    int CloudArea() const;
    int RunAreaList(int kind, const std::string& dataPath);
    // The receive of kinds 21 and 22 after their checks: 0 received, 1 not.
    int ReceiveCloudData();
    // Opens the form's own connection to the kind's data set; the failure,
    // which the caller reports (ReportOwnConnectFailure), or null.
    std::exception_ptr OpenOwnConnection();
    static void ReportOwnConnectFailure(const std::exception_ptr& failure);
    void CloseOwnConnection();
    // Runs body on the own connection in IBTransaction1 and closes it (what
    // is open is committed); a failure is reported, rolled back when asked,
    // and gives false.
    bool OwnStatement(const char* tag, const char* message, bool rollbackOnError,
                      const std::function<void(platform::fb::Query&)>& body);
    // ACCVERSION REC 1 on the own connection: major, minor, revision.
    CloudVersion ReadOwnVersion(platform::fb::Query& q);
    // A check of RestoreReceived before the received data replaces the data
    // folder's: false when it stopped the restore (reported).
    bool CheckReceived(int kind, const std::string& dataFolder, const std::string& work);
    // Runs FBackupThread set up by setup and frees it; its Ok.
    bool RunWorker(const std::function<void(TBackupRestoreThread&)>& setup, std::string* errorLines = nullptr);
    void LeaveTopmost();
    // The wait form of a data-set transfer, its line captions and a finished step.
    void ShowTransferWait(bool send, bool fifthLine);
    const char* TransferCaption(bool send, int line) const;
    void TransferStep(bool send, int done);
    // The FTP session of the relay server's account for user, logged in;
    // null when it failed (reported).
    std::unique_ptr<platform::FtpClient> ConnectFtp(const std::string& user);
    // Package steps of the transfers; each shows its failure and gives false.
    // The send package: folder, backup, archive, encryption with password.
    bool MakeSendPackage(const tusinpkg::Package& pkg, const std::string& password, const tusinpkg::PackTexts& texts);
    // The upload into slot folder /NN with the "bak" copy and the size check.
    bool UploadPackage(const tusinpkg::Package& pkg, int slot, const std::string& user, bool askServerInfo);
    bool DownloadPackage(const tusinpkg::Package& pkg, int slot, const std::string& user);
    // Decryption and extraction; true when the backup is there.
    bool UnpackPackage(const tusinpkg::Package& pkg, const std::string& password);
    // The cash-book merge of the received data of row 0-2 (data_tusin_cashbook.cpp).
    bool MergeReceivedCashBook(int row);
    // 1750 or 1753; a missing installation value is a failure to connect.
    relay::Outcome RelayDelete(const relay::Request& request);
    void ShowDeleteProgress();
    // Empties columns 1 to lastColumn of a grid row; the trimmed text of a cell.
    void ClearGridRow(int row, int lastColumn);
    std::string GridText(int row, int col) const;
    // The slot of a transfer: the cloud-share area, else the grid row + 1.
    int TransferSlot() const;
    // A time-stamped relay request; a missing installation value is a failure to connect.
    relay::Outcome RelayStamped(const relay::Request& request, relay::Use use);
    void ReleaseAfterFailure();

    QLabel* label1_ = nullptr;
    QTableWidget* grid_ = nullptr;
    QPlainTextEdit* hintArea_ = nullptr;
    std::array<TxPlButton*, 10> buttons_{};
    std::unique_ptr<TfmWaitMess> waitMess_;
    std::unique_ptr<TfmWaitMess2> waitMess2_;
    TxAnimeProgressDialog* progress_ = nullptr;
    platform::fb::Database ownDat_;
    platform::fb::Transaction IBTransaction1;
    std::int32_t receivedUseMyNumber_ = 0;   // USEMYNUMBER of the received trailer
    bool activated_ = false;
    bool startedByName_ = false;     // SetParams saw FormStyle: the form frees itself
    bool reconnectOnClose_ = false;  // the form disconnected the company data
};

// Registers both forms under "RvDataTusin" and "RvTusinSettei" (again: no effect).
void RegisterTusinForms();
