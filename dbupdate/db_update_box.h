#pragma once
// The database update runner: the ordered step tables of the control database
// and of the company database, and the test which steps are still pending for
// a database version. The run itself (backup, steps, restore) and the form's
// window belong to the user interface; this model holds what they show.
#include "db/common/accrecord.h"

#include <functional>
#include <string>
#include <vector>

// One update step.
struct TDbUpdateListRec {
    int Major = 0;
    int Minor1 = 0;
    int Minor2 = 0;
    std::function<int()> UpdateProc;   // the step routine; 1 success (none yet: the run comes later)
    int BackupFlag = 0;                // 1: the step needs a backup first
    std::string Title;
    std::string Memo;                  // lines separated by "\r"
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

    // Mode 0 control database, 1 company data. With a version text no
    // database is touched; otherwise the mode's database is asked.
    void Setup(Byte mode, const std::string& versionText);
    void SetDbVersion();
    void SetDbVersionText(const std::string& versionText);
    // Shows the memo of the pending step at the list's index.
    void ListView1SelectItem(int index);

    bool NeedUpdate = false;

    Byte Mode() const { return mode_; }
    const TArrayDbUpdateListRec& ControlSteps() const { return controlSteps_; }
    const TArrayDbUpdateListRec& CompanySteps() const { return companySteps_; }
    const TArrayDbUpdateListRec& Table() const { return mode_ == 1 ? companySteps_ : controlSteps_; }
    int CurMajor() const { return curMajor_; }
    int CurMinor() const { return curMinor_; }
    int CurRev() const { return curRev_; }
    std::string CurrentVersionText() const;
    std::string LastVersionText() const;
    int FirstIndex() const { return firstIndex_; }
    int LastIndex() const { return lastIndex_; }
    int BackupWeight() const { return backupWeight_; }
    bool Success() const { return success_; }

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

    Byte mode_ = 0;
    TArrayDbUpdateListRec controlSteps_, companySteps_;
    int curMajor_ = 0, curMinor_ = 0, curRev_ = 0;
    int lastMajor_ = 0, lastMinor_ = 0, lastRev_ = 0;
    int firstIndex_ = -1, lastIndex_ = -1;
    int backupWeight_ = 0;
    bool success_ = false;
};
