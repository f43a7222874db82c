#pragma once
// The database update form "データベースの更新": the sign, the titles, the
// pending steps with their status, the memo of the selected step, the agree
// box, the step panel and OK / Cancel. The list, the texts and the run are
// the window-less TDbUpdateBox (dbupdate/db_update_box.h); the form shows it
// and shows the run's progress. Shown modally after TDbUpdateBox::Setup, it
// ends with OK after a successful run, Retry after a refused or failed one
// and Cancel from the cancel button or Esc.
#include "dbupdate/db_update_view.h"

#include <QDialog>
#include <QIcon>

class QCheckBox;
class TDbUpdateBox;
class QLabel;
class QProgressBar;
class QTextEdit;
class QTreeWidget;
class TxAnimeProgressDialog;
class TxPlButton;

class TDbUpdateForm : public QDialog, public IDbUpdateView {
    Q_OBJECT
public:
    // The form shows and runs `box`, which must outlive it.
    explicit TDbUpdateForm(TDbUpdateBox& box, QWidget* parent = nullptr);
    ~TDbUpdateForm() override;

    // Shows what the model holds after Setup (also done when the form is shown).
    void ApplyModel();

    void btnOkClick();
    void btnCancelClick();
    void cboxAgreeClick();

    TDbUpdateBox& Box() { return box_; }
    QLabel* Sign() const { return imageSign_; }
    QLabel* Title(int i) const { return i == 1 ? lblTitle1_ : i == 2 ? lblTitle2_ : lblTitle3_; }
    QTreeWidget* List() const { return listView_; }
    QTextEdit* Memo() const { return richEdit_; }
    QCheckBox* AgreeBox() const { return cboxAgree_; }
    QWidget* ProgressPanel() const { return pnlProgress_; }
    QProgressBar* ProgressBar() const { return progressBar_; }
    TxPlButton* OkButton() const { return btnOk_; }
    TxPlButton* CancelButton() const { return btnCancel_; }

    static constexpr int kClientWidth = 472;
    static constexpr int kClientHeight = 520;

    // IDbUpdateView
    void ShowProgressWindow(const std::string& caption, const std::string& info) override;
    void CloseProgressWindow() override;
    void BringToFront() override;
    void ShowStepPanel(int count) override;
    void HideStepPanel() override;
    void StepStatus(int index, bool done) override;

protected:
    void showEvent(QShowEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void reject() override;

private:
    int Scaled(int value) const;
    void ShowItemStatus(int index);

    TDbUpdateBox& box_;
    QLabel* imageSign_;
    QLabel* lblTitle1_;
    QLabel* lblTitle2_;
    QLabel* lblTitle3_;
    QTreeWidget* listView_;
    QTextEdit* richEdit_;
    QCheckBox* cboxAgree_;
    QWidget* pnlProgress_;
    QLabel* label1_;
    QProgressBar* progressBar_;
    TxPlButton* btnOk_;
    TxPlButton* btnCancel_;
    TxAnimeProgressDialog* progress_;
    QIcon statusImages_[2];   // 0 done, 1 failed or files missing
};
