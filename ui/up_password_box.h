#pragma once
// "パスワードの変更" / "パスワードの設定": sets or changes a password for the
// logon's password-confirmation mode. Setup with the current password (empty
// to set a first one), show modally; on OK NewPassword() holds the new one.
#include <QDialog>

#include <string>

class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

class TUpPasswordBox : public QDialog {
    Q_OBJECT
public:
    explicit TUpPasswordBox(QWidget* owner = nullptr);

    void Setup(const std::string& currentPassword);
    bool ChangeMode() const { return changeMode_; }
    const std::string& NewPassword() const { return newPassword_; }

    QLabel* lblHeader = nullptr;
    QLabel* lblPasswordNow = nullptr;
    QLineEdit* txtPasswordNow = nullptr;
    QLineEdit* txtPasswordNew1 = nullptr;
    QLineEdit* txtPasswordNew2 = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;

    void OKBtnClick();

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void reject() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::string current_;
    bool changeMode_ = false;
    std::string newPassword_;
};
