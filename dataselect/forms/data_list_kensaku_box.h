#pragma once
// TDataListKensakuBox ("検索条件の設定"): the search conditions of a data
// list, kept per operator and list in the control database's table
// KENSAKUJYOKEN with the list's sort column and order. The lists read and
// write them through InitRecord, SelectRecord, UpdateRecord and
// UpdateRecordSortField; for the search button the caller sets Rec, calls
// ApplySettings, shows the dialog and takes Rec back after OK.
#include "ui/sdi.h"   // first: it brings Qt's headers before the standard library's (moc)

#include "dataselect/forms/data_sentaku_logic.h"
#include "db/seihin_version_list.h"
#include "db/user_list.h"
#include "platform/firebird/database.h"
#include "platform/firebird/query.h"

#include <memory>
#include <string>
#include <vector>

class QPlainTextEdit;
class TxCheckBox;
class TxCheckedComboBox;
class TxComboBox;
class TxEdit;
class TxPlButton;

// One entry of the data-kind list.
struct TDataKindEntry {
    std::string Text;
    int DataType = 0, CodeType = 0;
};

class TDataListKensakuBox : public TBSDI {
    Q_OBJECT
public:
    explicit TDataListKensakuBox(QWidget* owner = nullptr);
    ~TDataListKensakuBox() override;

    int ListType = 0;          // 0 the data list, 1 the shared-server list
    TDataKensakuRec Rec;

    // OPCODE := SystemDef.OpCode, LISTTYPE := ListType, everything else 0 or empty.
    void InitRecord(TDataKensakuRec& rec) const;
    // The operator's stored conditions of the list; a first reading inserts
    // the cleared record. False (reported) on a database error.
    bool SelectRecord(TDataKensakuRec& rec);
    // Writes all conditions / only SORTCOL and SORTTYPE.
    bool UpdateRecord(const TDataKensakuRec& rec);
    bool UpdateRecordSortField(const TDataKensakuRec& rec);

    // SORTCOL as stored (1 データ名 .. 6 コード) and as the list numbers its columns.
    static int StoredSortCol(int listColumn);
    static int ListSortCol(int storedColumn);

    // "選択なし" and the data kinds; with blind the medical kinds are left out.
    static std::vector<TDataKindEntry> DataKindList(bool blind);
    // The entry of a kind: DATATYPE 1 is "法人" whatever CODETYPE; an unknown pair 0.
    static int DataKindIndex(const std::vector<TDataKindEntry>& list, int dataType, int codeType);

    // Stores the display byte, loads the controls from Rec and lets the form
    // keep its place.
    void ApplySettings(Byte display);
    void LoadControls();
    // OK: Rec from the controls, the dialog closes with OK.
    void btnOKClick();

    const std::vector<TDataKindEntry>& DataKinds() const { return kinds_; }
    TUserList& Users() { return *users_; }
    TSeihinVersionList& Versions() { return versions_; }

    TxEdit* txtCode = nullptr;
    TxComboBox* cmbDataKbn = nullptr;
    TxEdit* txtListName = nullptr;
    TxComboBox* cmbTanto = nullptr;
    TxComboBox* cmbDataVer = nullptr;
    TxCheckBox* cboxYukou = nullptr;
    TxCheckedComboBox* cmbTanto2 = nullptr;   // placed on the form, not used
    TxPlButton* btnOK = nullptr;
    TxPlButton* btnCancel = nullptr;
    QPlainTextEdit* HintArea = nullptr;

protected:
    void FormShowing() override;

private:
    bool Update(const TDataKensakuRec& rec, bool allFields);
    void BuildControls();
    void SetHints();

    Byte display_ = 0;
    std::vector<TDataKindEntry> kinds_;
    std::unique_ptr<TUserList> users_;
    TSeihinVersionList versions_;
    platform::fb::Transaction transaction_;
    std::unique_ptr<platform::fb::Query> query_;
};
