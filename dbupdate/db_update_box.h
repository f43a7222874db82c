#pragma once
// The database update runner: the ordered step tables of the control database
// and of the company database, the test which steps are still pending for a
// database version, and the run (refusal test, backup, steps, restore,
// reconnect). The form's window (dbupdate/forms/) shows this model; what the
// run shows besides its messages goes through IDbUpdateView.
#include "db/common/accrecord.h"
#include "dbupdate/db_update_view.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class TBackupRestoreThread;

// One update step.
struct TDbUpdateListRec {
    int Major = 0;
    int Minor1 = 0;
    int Minor2 = 0;
    std::function<int()> UpdateProc;   // the step routine (its unit's ExecDbUpdateStep); 1 success
    int BackupFlag = 0;                // 1: the step needs a backup first
    std::string Title;
    std::string Memo;                  // lines separated by "\r"
    // The step's work after its script, done again when a run starts from
    // this step's version and finds the work missing (1: done or nothing to do).
    std::function<int()> ResumeProc;
};
using TArrayDbUpdateListRec = std::vector<TDbUpdateListRec>;

// One row of the pending-steps list ("Ver.", "説明", "状況").
struct TDbUpdateListItem {
    std::string Caption;   // "%d.%d.%d"
    std::string Title;
    std::string Status;
    int ImageIndex = -1;
};

class TDbUpdateBox {
public:
    // Fills both tables (the describe procedures, in table order).
    TDbUpdateBox();
    ~TDbUpdateBox();
    TDbUpdateBox(const TDbUpdateBox&) = delete;
    TDbUpdateBox& operator=(const TDbUpdateBox&) = delete;

    // Mode 0 control database, 1 company data. With a version text no
    // database is touched; otherwise the mode's database is asked.
    void Setup(Byte mode, const std::string& versionText);
    // The same for the database of a data folder (the data-selection list's
    // row): an unfinished run of that database counts from the version its
    // record names. An empty folder is the mode's folder of SystemDef, looked
    // at only when no version text is given.
    void Setup(Byte mode, const std::string& versionText, const std::string& folder);
    void SetDbVersion();
    void SetDbVersionText(const std::string& versionText);
    // Shows the memo of the pending step at the list's index.
    void ListView1SelectItem(int index);

    // The run behind the OK button: the modal result (OK after a successful
    // run, Retry after a refused or failed one, none during a run).
    int btnOkClick();
    // Backup, steps, restore: 1 all steps done, 0 a step failed, -1 nothing
    // pending or the backup or the restore failed.
    int ExecuteUpdate();
    // Mode 0: the other operators logged on, "[ %.4d ]:  %s" and "\r" each.
    std::string GetLoginUserText();
    // The OK button's state: enabled while the agree box is ticked or hidden.
    bool OkEnabled() const { return !AgreeVisible || AgreeChecked; }
    bool Running() const { return running_; }

    bool NeedUpdate = false;
    bool AgreeChecked = false;
    IDbUpdateView* View = nullptr;

    Byte Mode() const { return mode_; }
    const TArrayDbUpdateListRec& ControlSteps() const { return controlSteps_; }
    const TArrayDbUpdateListRec& CompanySteps() const { return companySteps_; }
    const TArrayDbUpdateListRec& Table() const { return mode_ == 1 ? companySteps_ : controlSteps_; }
    // A table to change (the tests put their own step routines in).
    TArrayDbUpdateListRec& Steps(Byte mode) { return mode == 1 ? companySteps_ : controlSteps_; }
    int CurMajor() const { return curMajor_; }
    int CurMinor() const { return curMinor_; }
    int CurRev() const { return curRev_; }
    std::string CurrentVersionText() const;
    std::string LastVersionText() const;
    int FirstIndex() const { return firstIndex_; }
    int LastIndex() const { return lastIndex_; }
    int BackupWeight() const { return backupWeight_; }
    bool Success() const { return success_; }
    // The version could not be read from the database: nothing is pending and the run is refused.
    bool VersionUnread() const { return versionUnread_; }
    // The backup of the last run (dataup-<key>.fbk), the worker's error texts, and whether a step failed.
    const std::string& BackupPath() const { return backupPath_; }
    const std::string& ErrMessage() const { return errMessage_; }
    const std::string& ErrDetail() const { return errDetail_; }
    bool StepFailed() const { return stepFailed_; }
    // An earlier run of the database did not finish (its record was found).
    bool Unfinished() const { return unfinished_; }
    // A restore of the run failed: the record and the backup are left.
    bool RestoreFailed() const { return restoreFailed_; }

    // What the form shows.
    std::vector<TDbUpdateListItem> Items;
    int SelectedIndex = -1;
    std::string MemoText;          // RichEdit1
    std::string TitleText1, TitleText2, TitleText3;
    bool AgreeVisible = false;
    bool CancelVisible = false;
    bool RedSign = true;

private:
    void DescribeControlSteps();
    void DescribeCompanySteps();
    // The pending rows from the current version on, the list and the backup weight.
    void SetPending();
    bool RunWorker(int job, const std::string& databasePath);
    bool EnoughRoom(const std::string& databasePath, bool haveBackup);
    bool TakeBackup(const std::string& databasePath);
    bool PutBackupBack(const std::string& databasePath);
    int ResumeCurrentStep();
    void RunPendingSteps();
    void CloseOwnConnection();
    bool Refused();
    void ShowFailure();
    void Reconnect();

    Byte mode_ = 0;
    TArrayDbUpdateListRec controlSteps_, companySteps_;
    int curMajor_ = 0, curMinor_ = 0, curRev_ = 0;
    int lastMajor_ = 0, lastMinor_ = 0, lastRev_ = 0;
    int firstIndex_ = -1, lastIndex_ = -1;
    int backupWeight_ = 0;
    bool success_ = false;
    bool versionUnread_ = false;
    bool running_ = false;
    bool stepFailed_ = false;
    bool unfinished_ = false;
    bool restoreFailed_ = false;
    std::string databaseName_;   // of the record
    std::string backupPath_;
    std::string reservePath_;    // set while room is kept back for the restore
    std::string errMessage_, errDetail_;
    std::unique_ptr<TBackupRestoreThread> worker_;
};
