#pragma once
// TDataSyosaiInfoBox ("データの詳細情報"): the management and basic
// information of the data set of one data-list row. The user may rename the
// row, set the two prohibitions, recover a data set left "in use" and rebuild
// the company database (F7). The caller sets the public state, calls
// ApplySettings, shows the dialog modally and reads the results; the dialog
// only hides on close and is used again.
#include "ui/sdi.h"   // first: it brings Qt's headers before the standard library's (moc)

#include "dataselect/data_sentaku.h"
#include "dataselect/forms/data_syosai_logic.h"
#include "db/data_info_rec.h"

#include <array>
#include <string>

class QLabel;
class QPlainTextEdit;
class THalvexEdit;
class TxCheckBox;
class TxPlButton;

class TDataSyosaiInfoBox : public TBSDI {
    Q_OBJECT
public:
    explicit TDataSyosaiInfoBox(QWidget* owner = nullptr);
    ~TDataSyosaiInfoBox() override;

    // ---- set by the caller ----
    int ServerMode = 0;                 // 0 from the data list, 1 from the shared-server list
    const TDataListRec* ListRec = nullptr;
    std::string DataPath;
    std::string ListName;               // and after OK the values chosen
    int UpdateLock = 0, ReadOnlyFlag = 0;
    bool CanEdit = true;
    int DataPlace = 0;                  // the data place of the row's list (server modes)

    // ---- results and state ----
    TDataInfomationRec Info;
    bool StatusClearAllowed = false, StatusClear = false, RebuildAllowed = false, Rebuilt = false;
    // The row lock this dialog took for a rebuild (released only then).
    bool LockTaken() const { return lockTaken_; }

    void ApplySettings(Byte display);
    void LoadData();
    void UpdateFunctionKeys();
    void btnOKClick();
    // F1 .. F7 as the keys press them; only F7 ("F7:再構築") does anything.
    void FKeyClick(int n);
    // The rebuild: the database is backed up and restored in place from a
    // work copy, which is put back when the worker fails.
    bool RebuildData();
    // Takes (1) or releases (0) the row lock around the rebuild, server modes only.
    void SetDataLock(int lock);

    QLabel* lblStatus = nullptr;
    QPlainTextEdit* txtDataPath = nullptr;
    TxCheckBox* cboxStatusClear = nullptr;
    TxCheckBox* cboxDataUpdateLock = nullptr;
    TxCheckBox* cboxDataReadOnly = nullptr;
    QLabel* lblDataUpdateLock = nullptr;
    QLabel* lblDataReadOnly = nullptr;
    QLabel* lblDataSeigenMessage = nullptr;
    QLabel* Image1 = nullptr;
    QLabel *lblCode = nullptr, *lblDataKbn = nullptr, *lblName = nullptr, *lblKana = nullptr;
    THalvexEdit* txtListName = nullptr;
    QLabel *lblNendo = nullptr, *lblKikan = nullptr, *lblTanto = nullptr, *lblBumonKanri = nullptr,
           *lblSitenKanri = nullptr, *lblSiwakeKensu = nullptr;
    TxPlButton* btnOK = nullptr;
    TxPlButton* btnCancel = nullptr;
    std::array<TxPlButton*, 7> FKeys{};
    QPlainTextEdit* HintArea = nullptr;

protected:
    void FormKeyUp(int& key, Qt::KeyboardModifiers shift) override;
    void FormShowing() override;

private:
    void BuildControls();
    void SetHints(const TSyosaiView& view);
    void RebuildRequest();
    bool RunRebuild(class TxAnimeProgressDialog& progress);

    Byte display_ = 0;
    bool lockTaken_ = false;
};
