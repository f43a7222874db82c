#pragma once
// The small dialogs of the data-selection dialog's save, restore and carry
// functions. The caller fills the public fields, calls ApplySettings(1),
// shows the form modally and reads the fields back; the file-operation boxes
// only hide on close and are kept for the next showing.
//
// TFileOperationBox: the folder for a save ("データの保存"), with the folders
// used before from a history file (HistFolder/HistFile, section HistSection:
// "HIST%d=%s", newest first, at most 8).
// TFileOperationBoxEx1: the same for a restore, with the choice between the
// chosen folder (SelectMode 1) and the program's default place (2).
// TWhichDataSetBox: carry-out (CarryBack 0) or carry-back (1) of a data set.
#include "ui/sdi.h"   // first: it brings Qt's headers before the standard library's (moc)

#include "db/common/accrecord.h"
#include "db/common/message_dialogs.h"

#include <string>
#include <vector>

class QLabel;
class QPlainTextEdit;
class TxComboBox;
class TxEdit;
class TxPlButton;
class TxRadioButton;

class TFileOperationBox : public TBSDI {
    Q_OBJECT
public:
    explicit TFileOperationBox(QWidget* owner = nullptr);
    ~TFileOperationBox() override;

    int Mode = 0;                 // 2 restore, 3 save: both choose a folder
    bool ShowHistDelete = false;  // the history button is shown and the history kept
    std::string HistFolder;       // SystemDef.IniFolder on creation
    std::string HistFile, HistSection;
    std::string Caption, Message;
    TColor MessageColor = 0;      // the form's text colour on creation
    std::string FolderLabel;
    std::string Folder;           // the default place, always offered
    std::string FolderHint;
    std::string ResultPath;       // the chosen folder after OK
    std::vector<std::string> History;   // newest first

    virtual void ApplySettings(Byte display);
    virtual void UpdateControls();
    virtual void LoadHints();
    // Reads the history into History and the list; Folder is added behind it.
    void LoadHistory();
    // text moves to the top of History; the section is written anew.
    void SaveHistory(const std::string& text);
    std::string HistoryFileName() const;

    void btnSansyoClick();
    virtual void btnOKClick();
    void btnHistDeleteClick();

    // The items of the folder list, top first.
    std::vector<std::string> ListItems() const;
    std::string ListText() const;
    void SetListText(const std::string& text);

    QLabel* lblMain = nullptr;
    QLabel* lblFileSelect = nullptr;
    TxComboBox* cmbFileSelect = nullptr;
    TxPlButton* btnSansyo = nullptr;
    TxPlButton* btnHistDelete = nullptr;
    QLabel* lblFileName = nullptr;
    TxEdit* txtFileName = nullptr;
    QPlainTextEdit* HintArea = nullptr;
    TxPlButton* btnOK = nullptr;
    TxPlButton* btnCancel = nullptr;

protected:
    void FormShowing() override;
    void resizeEvent(QResizeEvent* e) override;
    // The base OK: true when the dialog may close with OK (ResultPath set).
    bool AcceptFolder();

    Byte display_ = 0;
};

class TFileOperationBoxEx1 : public TFileOperationBox {
    Q_OBJECT
public:
    explicit TFileOperationBoxEx1(QWidget* owner = nullptr);

    int SelectMode = 1;   // 1 the chosen folder, 2 the default place

    void ApplySettings(Byte display) override;
    void UpdateControls() override;
    void LoadHints() override;
    void btnOKClick() override;

    void SetSelect1Caption(const std::string& text);
    void SetSelect2Caption(const std::string& text);
    void SetSelectMode(int mode);
    void btnSelect1Click();

    TxRadioButton* btnSelect1 = nullptr;
    TxRadioButton* btnSelect2 = nullptr;
};

class TWhichDataSetBox : public TBSDI {
    Q_OBJECT
public:
    explicit TWhichDataSetBox(QWidget* owner = nullptr);

    int CarryBack = 0;    // in: 1 preselects carry-back; out: 0 carry-out, 1 carry-back
    int CarriedOut = 0;   // 1: the data set is carried out already

    void ApplySettings(Byte display);
    void btnOKClick();

    TxRadioButton* btnMochidashi = nullptr;
    TxRadioButton* btnMochikaeri = nullptr;
    QPlainTextEdit* HintArea = nullptr;
    TxPlButton* btnOK = nullptr;
    TxPlButton* btnCancel = nullptr;

protected:
    void FormShowing() override;
    void FormKeyUp(int& key, Qt::KeyboardModifiers shift) override;

private:
    Byte display_ = 0;
};
