#pragma once
// The communication settings "通信設定": the communication ID and password of
// a company data set (ACCDEF1) or of the cash-book exchange (TUSIN_ID), the
// send to the web analysis service, and the data set's cloud-share area.
// Modes: 1 communication settings, 2 cash-book settings, 5 cloud share of a
// listed data set (ExecuteCloudShare), 6 cloud-share area choice.
#include "ui/form_class_registry.h"
#include "ui/sdi.h"

#include <memory>
#include <string>
#include <vector>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QRadioButton;
class TfmDataTusin;
class TxPlButton;

// The ID with its dashes and the password as last loaded.
extern std::string LoadedConnectionId;
extern std::string LoadedPassword;
// The web analysis-service box as last loaded or saved (0 or 1).
extern int CloudSendFlag;
// The product word of the box's caption.
extern std::string BrandWord;

class TfrmTusinSettei : public TBSDI, public IProcessForm {
    Q_OBJECT
public:
    explicit TfrmTusinSettei(QWidget* owner = nullptr);
    ~TfrmTusinSettei() override;

    // -1 refused, 1 shown without waiting, otherwise the modal result.
    int Execute(bool modal) override;
    void SetParams(const std::vector<std::string>& params) override;

    // Mode 5 for the data set of dataPath: 1 for an empty path, 9 when it was
    // refused, could not connect or was left without F12, 0 after F12; then
    // FResultArea and FUploadLocal tell the caller what was chosen.
    int ExecuteCloudShare(const std::string& dataPath);
    // The company data of FDataPath, not marked in use.
    bool ConnectData();
    bool DisconnectData();
    virtual void ApplySettings(bool display);
    void LoadSettings();
    // A network connection is there; otherwise warned.
    virtual bool IsInternetConnected();
    // The company data of SystemDef.DataDir holds approved journal entries.
    virtual bool HasApprovedJournals();

    // ---- handlers ----
    void ESCClick();
    void F12Click();
    void F1Click();
    void btnKyouyuClick();
    void xURLButtonClick();
    // Leaving the edits; false when the focus was sent back.
    bool txtConIDExit();
    bool txtConPasswdExit();
    // The save before the form closes.
    void FormCloseQuery();

    // The ID edit's text with its dashes, blanks as spaces ("    -    -    " when empty).
    std::string IdText() const;

    int FMode = 1;
    std::string FDataPath;
    int FCloudArea = 0;
    int FInitialArea = 0;
    int FResultArea = 0;
    bool FUploadLocal = false;
    bool FNotCompleted = false;
    bool FAreaChooserUsed = false;
    std::vector<std::string> FParams;
    std::string HelpFile = "tsusin05.html";

    // ---- components ----
    QLineEdit* txtConID() const { return txtConID_; }
    QLineEdit* txtConPasswd() const { return txtConPasswd_; }
    QCheckBox* CheckBox1() const { return checkBox1_; }
    TxPlButton* xURLButton() const { return xURLButton_; }
    QRadioButton* RadioButton1() const { return radio1_; }
    QRadioButton* RadioButton2() const { return radio2_; }
    QLabel* Label5() const { return label5_; }
    TxPlButton* btnKyouyu() const { return btnKyouyu_; }
    QPlainTextEdit* HintArea() const { return hintArea_; }
    TxPlButton* F12() const { return f12_; }
    TxPlButton* ESC() const { return esc_; }

    void done(int r) override;

protected:
    // The communication form of an area choice (owner this form).
    virtual std::unique_ptr<TfmDataTusin> MakeAreaChooser();
    void FormClose(TCloseAction& action) override;
    void FormKeyUp(int& key, Qt::KeyboardModifiers shift) override;
    void FormShowing() override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void LayOut();
    void SetAreaLabel(int area);
    void ResetEdits();
    // The ID as stored: the three groups of four joined.
    std::string StoredId() const;

    QLineEdit* txtConID_ = nullptr;
    QLineEdit* txtConPasswd_ = nullptr;
    QCheckBox* checkBox1_ = nullptr;
    TxPlButton* xURLButton_ = nullptr;
    QRadioButton* radio1_ = nullptr;
    QRadioButton* radio2_ = nullptr;
    QLabel* label5_ = nullptr;
    TxPlButton* btnKyouyu_ = nullptr;
    QPlainTextEdit* hintArea_ = nullptr;
    TxPlButton* f12_ = nullptr;
    TxPlButton* esc_ = nullptr;
    TxPlButton* f1_ = nullptr;
    QWidget* idRow_ = nullptr;
    QWidget* passwordRow_ = nullptr;
    bool startedByName_ = false;
    bool refocusing_ = false;
    bool closingQuery_ = false;
};
