#pragma once
// TCashBookLoaderBox: the dialog of the cash-book merge ("現金出納帳の取り込み").
// Cash-book data (data kind 0) is merged under the shown dialog: the run
// starts 1.5 seconds after it opens and the dialog closes only after the run
// (modal result 1). Accounting data (data kind 1) runs through StartLoad
// without showing it; a run that fails then shows the dialog with its log.
// GetLogResult 1 means success. The work itself is TCashBookLoader's.
#include "comm/exchange/cash_book_loader.h"

#include <QDialog>

#include <memory>
#include <string>

class QLabel;
class QProgressBar;
class QPushButton;
class QTextEdit;
class QTimer;
class QTreeWidget;
class TxProgressAnimation;

class TCashBookLoaderBox : public QDialog {
    Q_OBJECT
public:
    explicit TCashBookLoaderBox(QWidget* parent = nullptr);
    ~TCashBookLoaderBox() override;

    int DataKind = 0;    // 0 cash-book data, 1 accounting data
    int MergeKind = 1;   // 1 merge, 0 replacement
    bool AutoStart = true;
    bool ShownAfterRun = false;

    // On: btnOk hidden, btnCancel "閉じる", the run starts by Timer1 (1500 ms).
    void SetAutoStart(bool on);
    void SetReceiveDatabase(const std::string& fileName);
    // Data kind 1 only: runs at once without showing the form.
    void StartLoad();
    int GetLogResult() { return loader_->GetLogResult(); }
    TCashBookLoader& Loader() { return *loader_; }
    bool Running() const { return running_; }

    void btnOkClick();
    void btnCancelClick();
    void btnOutputClick();
    void ListView1SelectItem(int row);

    QLabel* lblTitle1;
    QLabel* lblTitle2;
    QLabel* lblTitle3;
    QLabel* Image1;
    QTreeWidget* ListView1;
    QTextEdit* RichEdit1;
    QWidget* pnlProgress;
    QLabel* Label1;
    QProgressBar* ProgressBar1;
    TxProgressAnimation* Animate1;
    QPushButton* btnOk;
    QPushButton* btnCancel;
    QPushButton* btnOutput;
    QTimer* Timer1;

protected:
    void showEvent(QShowEvent* e) override;
    void reject() override { btnCancelClick(); }

private:
    void SetupView();
    void ShowOutcome();
    void SetProgressVisible(bool on);
    void AddRow(const TSelvaneSyoriInfo& entry);

    std::unique_ptr<TCashBookLoader> loader_;
    bool running_ = false;
};
