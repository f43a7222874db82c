#pragma once
// "データサーバーの設定": the dialog over the data-server settings file. The
// file logic is db/app_ini_settings.h; this form shows the section of its
// mode (SERVER), takes the host and the data place and writes the section of
// the current connection mode on OK. The database user and password fields
// are hidden and disabled; the password is never shown.
#include <QDialog>

#include <functional>
#include <string>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

class TAppIniCreateBox : public QDialog {
    Q_OBJECT
public:
    explicit TAppIniCreateBox(QWidget* owner = nullptr);

    // The file operations, for the start-up and the logon.
    bool WriteIniFile(bool reset);
    int ReadConnectMode();
    void WriteConnectMode(int mode);
    int ReadConnectSection(int mode);
    int LoadConnectSettings(int mode);

    bool Created() const { return created_; }
    int Mode = 1;   // the section the dialog shows (SERVER)

    // The computer browser behind "参照": true with the chosen name. The
    // button is disabled while none is set.
    using TSelectComputer = std::function<bool(const std::string& caption, std::string& name)>;
    void SetSelectComputer(TSelectComputer select);
    // SelectComputer (db/common/utils_files.h): the desktop host's computer browser.
    static bool DesktopSelectComputer(const std::string& caption, std::string& name);

    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QLineEdit* txtHostName = nullptr;
    QPushButton* btnCompShow = nullptr;
    QComboBox* cmbDrive = nullptr;
    QLineEdit* txtDataPath = nullptr;
    QLineEdit* txtDbUser = nullptr;
    QLineEdit* txtDbPassword = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;

    void OKBtnClick();

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void reject() override;

private:
    void CompShowClick();
    bool created_ = false;
    TSelectComputer selectComputer_;
};
