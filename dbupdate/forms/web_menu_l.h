#pragma once
// TfmWebMenuL "ログインユーザー": the other operators logged on to the control
// database, with the hint that a version upgrade needs every other operator
// to leave. Registered as "WebMenuL"; nothing in this program starts it, a
// caller of the run-process hook can. The list is read once, when the form
// is created; with no other operator the form closes as soon as it is shown.
#include "ui/form_class_registry.h"
#include "ui/sdi.h"

#include <string>
#include <vector>

class QPlainTextEdit;
class QTableWidget;
class TxPlButton;

// One listed operator.
struct TLoginUserR {
    int OperatorCode = 0;   // within the group (LOGONUSERLIST.OPERATORCODE)
    int GroupId = 0;
    std::string OpName;     // empty when the operator is gone
};

class TfmWebMenuL : public TBSDI, public IProcessForm {
    Q_OBJECT
public:
    explicit TfmWebMenuL(QWidget* owner = nullptr);
    ~TfmWebMenuL() override;

    // Reads the logged-on rows of every group but this operator's own, one
    // entry per row, and their names. True when there is at least one.
    // Database errors are reported and passed on.
    bool fnDBConect_OP();

    // IProcessForm. Modal: 1 when other operators are listed, else 0 (also
    // when the form cannot be shown); not modal: shows the form and returns 1.
    int Execute(bool modal) override;
    void SetParams(const std::vector<std::string>& params) override;
    // The dialog-settings slot: keeps the display byte; nothing to refresh.
    void ApplySettings(int display);

    const std::vector<TLoginUserR>& Users() const { return users_; }
    int Count() const { return count_; }
    int SyoriType() const { return syoriType_; }
    QTableWidget* Grid() const { return PerfectGrid1; }
    QPlainTextEdit* Hint() const { return HintArea; }
    TxPlButton* CloseButton() const { return F12; }

    static constexpr int kClientWidth = 357;
    static constexpr int kClientHeight = 361;

protected:
    void FormShow() override;
    void FormClose(TCloseAction& action) override;
    void FormKeyUp(int& key, Qt::KeyboardModifiers shift) override;

private:
    void ButtonClick(TxPlButton* button);
    void FillGrid();

    QTableWidget* PerfectGrid1 = nullptr;
    QPlainTextEdit* HintArea = nullptr;
    TxPlButton* F12 = nullptr;
    TxPlButton* ESC = nullptr;
    TxPlButton* F1 = nullptr;
    std::vector<TLoginUserR> users_;   // grows with the rows: no fixed room
    int count_ = 0;                    // kept when the list is cleared on close
    int syoriType_ = 0;
    int display_ = 0;
    std::vector<std::string> params_;
};

// Registers the form under "WebMenuL" (also done when the library loads).
void RegisterWebMenuL();
