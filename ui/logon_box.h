#pragma once
// "ログイン": the operator logon dialog. The logic is db/logon.h; this form
// takes the code and password, the connection mode (stand-alone or client of
// a data server) and opens the data-server settings. A modal result of OK
// means logged on. The password field is emptied whenever the dialog closes.
#include "db/logon.h"

#include <QDialog>

#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;
class TAppIniCreateBox;
class TUpPasswordBox;
class TxEdit;
class TxRadioButton;

class TLogonBox : public QDialog {
    Q_OBJECT
public:
    explicit TLogonBox(QWidget* owner = nullptr);
    ~TLogonBox() override;

    bool Created() const { return created_; }
    // The password-confirmation mode of run modes 1 to 3.
    void SetPasswordMode();
    bool PasswordMode() const { return passwordMode_; }
    int GetConnectMode() const { return logic_.GetConnectMode(); }

    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* lblOpCode = nullptr;
    TxEdit* txtOpCode = nullptr;
    QLabel* lblPassword = nullptr;
    QLineEdit* txtPassword = nullptr;
    QLabel* lblGroupID = nullptr;
    QLineEdit* txtGroupID = nullptr;
    TxRadioButton* btnSA = nullptr;
    TxRadioButton* btnCS = nullptr;
    QPushButton* btnServerSettei = nullptr;
    QPushButton* OKBtn = nullptr;
    QPushButton* CancelBtn = nullptr;
    QPushButton* btnUpPassword = nullptr;
    TAppIniCreateBox* AppIniBox() const { return appIniBox_.get(); }

    void OKBtnClick();
    void btnSAClick();
    void btnServerSetteiClick();
    void btnUpPasswordClick();

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void done(int r) override;
    void reject() override;

private:
    TLogonLogic logic_;
    std::unique_ptr<TAppIniCreateBox> appIniBox_;
    std::unique_ptr<TUpPasswordBox> upPasswordBox_;
    bool created_ = false;
    bool shownOnce_ = false;
    bool passwordMode_ = false;
};

// Creates the dialog, shows it modally when its creation succeeded and
// tells whether the operator logged on (the wizard's logon hook).
bool RunLogonDialog(QWidget* owner = nullptr);
// Gives the data module the installed font families (for the operator's font).
void InstallScreenFontsHook();
