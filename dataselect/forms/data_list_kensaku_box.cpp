/*
 * Shows the search conditions held in Rec as controls and turns them back into Rec on OK, and
 * separately reads and writes such records in KENSAKUJYOKEN. The caller links the two halves: the
 * dialog changes just Rec, and nothing reaches the table until an update method is called. The
 * three filled combo boxes run parallel to kinds_, users_ and versions_, so a combo index is also
 * the index into its list. Both database methods share one query_ and one transaction_, and end or
 * roll back the transaction when they started it themselves.
 */
#include "dataselect/forms/data_list_kensaku_box.h"

#include "db/common/accrecord.h"
#include "db/data_module.h"
#include "db/fb_error_handler.h"
#include "ui/checked_combo_box.h"
#include "ui/key_controls.h"
#include "ui/xplbutton.h"

#include <QLabel>
#include <QPlainTextEdit>

using platform::fb::FbError;
using platform::fb::Query;

// Without DM the transaction gets a null database and query_ stays empty, which makes SelectRecord
// and Update return false at once. Members are destroyed in reverse order of declaration, so
// query_ goes before the transaction_ it was given.
TDataListKensakuBox::TDataListKensakuBox(QWidget* owner)
    : TBSDI(owner),
      transaction_(DM ? &DM->IBDatabaseDEF : nullptr, {"read_committed", "rec_version", "nowait"})
{
    setObjectName(QStringLiteral("DataListKensakuBox"));
    setWindowTitle(QStringLiteral("検索条件の設定"));
    // Has to come first: the base form's HintArea and btnOK pointers and the combo boxes filled
    // below are created here.
    BuildControls();
    FMenuNotify = FIgnoreOtherProcesses = FFormSizeSave = FActivateFlag = false;
    FHintMemo = HintArea;
    FCloseButton = btnOK;
    FKeepOnClose = true;   // the owner prepares, reads and frees it
    ListType = 0;
    if (DM) query_ = std::make_unique<Query>(&DM->IBDatabaseDEF, &transaction_);

    // The combo gets one item for each entry of kinds_, in the same order. btnOKClick uses the
    // item index to find DataType and CodeType, so neither may be sorted or filtered alone.
    kinds_ = DataKindList(AccOptionBlind);
    for (const TDataKindEntry& k : kinds_) cmbDataKbn->addItem(QString::fromStdString(k.Text));
    users_ = std::make_unique<TUserList>();
    // The head text, group and transaction are set before Execute, and the lines are read after
    // it.
    users_->TopItemText = NoSelectionText;
    users_->GroupId = SystemDef.GroupId;
    if (DM) {
        users_->SetTransaction(&transaction_, 0);
        users_->Execute();
    }
    for (const std::string& line : users_->Lines()) cmbTanto->addItem(QString::fromStdString(line));
    versions_.HeadItem = NoSelectionText;
    versions_.Execute(false);
    for (const std::string& name : versions_.Names) cmbDataVer->addItem(QString::fromStdString(name));
    FInitOK = true;
}

TDataListKensakuBox::~TDataListKensakuBox() = default;

void TDataListKensakuBox::BuildControls()
{
    resize(456, 300);
    // Takes the y of the field it belongs to and sets the text 3 pixels lower to line it up: a
    // field at 12 has its label at 15.
    auto label = [this](const char* text, int y) {
        auto* l = new QLabel(QString::fromUtf8(text), this);
        l->setGeometry(16, y + 3, 110, 18);
    };
    auto combo = [this](const char* name, int y, int width) {
        auto* c = new TxComboBox(this);
        c->setObjectName(QString::fromLatin1(name));
        c->setGeometry(128, y, width, 24);
        c->SetKeyStyles(TKeyStyles{ksEnter});
        c->SetKeyTerm(QStringLiteral(":"));
        c->setMaxVisibleItems(16);
        return c;
    };
    label("データコード:", 12);
    txtCode = new TxEdit(this);
    txtCode->setObjectName(QStringLiteral("txtCode"));
    txtCode->setGeometry(128, 12, 100, 22);
    txtCode->SetMaxLength(8);
    txtCode->SetImeMode(imDisable);
    label("データ区分:", 42);
    cmbDataKbn = combo("cmbDataKbn", 42, 160);
    label("データ名:", 72);
    txtListName = new TxEdit(this);
    txtListName->setObjectName(QStringLiteral("txtListName"));
    txtListName->setGeometry(128, 72, 300, 22);
    txtListName->SetMaxLength(40);
    txtListName->SetImeMode(imHira);
    label("担当者:", 102);
    cmbTanto = combo("cmbTanto", 102, 220);
    cmbTanto2 = new TxCheckedComboBox(this);
    cmbTanto2->setObjectName(QStringLiteral("cmbTanto2"));
    cmbTanto2->setGeometry(128, 102, 220, 22);
    cmbTanto2->SetKensuValueFormat(QStringLiteral("%d件選択"));
    cmbTanto2->SetEmptyValue(QString::fromUtf8(NoSelectionText));
    cmbTanto2->hide();
    label("バージョン:", 132);
    cmbDataVer = combo("cmbDataVer", 132, 160);
    cboxYukou = new TxCheckBox(QStringLiteral("この検索条件を毎回有効にする"), this);
    cboxYukou->setObjectName(QStringLiteral("cboxYukou"));
    cboxYukou->setGeometry(128, 164, 300, 22);

    HintArea = new QPlainTextEdit(this);
    HintArea->setObjectName(QStringLiteral("HintArea"));
    HintArea->setReadOnly(true);
    HintArea->setFocusPolicy(Qt::NoFocus);
    HintArea->setGeometry(8, 196, 440, 56);
    btnOK = new TxPlButton(this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->CaptionA().SetCaption(QStringLiteral("OK"));
    btnOK->setGeometry(262, 262, 88, 28);
    // OK has no modal result of its own, because btnOKClick must fill Rec before it closes the
    // dialog with done(1).
    connect(btnOK, &TxPlButton::clicked, this, [this] { btnOKClick(); });
    btnCancel = new TxPlButton(this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->CaptionA().SetCaption(QStringLiteral("キャンセル"));
    // Cancel has no click handler that touches Rec, so the caller's values stay as they were.
    btnCancel->SetModalResult(2);
    btnCancel->setGeometry(358, 262, 88, 28);
}

// Entry 0 is the "no selection" head with the pair 0/0; the kinds follow in the order of
// DataKindNames. When blind drops a kind, later ones move up, so a list index may not be used as a
// kind number.
std::vector<TDataKindEntry> TDataListKensakuBox::DataKindList(bool blind)
{
    // Runs parallel to DataKindNames, which may therefore hold at most six names. The order is not
    // numeric: 3/1 stands between 2/2 and 2/3.
    static const int pairs[6][2] = {{1, 1}, {2, 1}, {2, 2}, {3, 1}, {2, 3}, {2, 4}};
    std::vector<TDataKindEntry> list{{NoSelectionText, 0, 0}};
    for (std::size_t i = 0; i < DataKindNames.size(); ++i) {
        // The pair is picked by i, the index in DataKindNames, so skipping a name does not shift
        // the pairs of those after it.
        if (blind && IsMedicalDataKind(DataKindNames[i])) continue;
        list.push_back({DataKindNames[i], pairs[i][0], pairs[i][1]});
    }
    return list;
}

// In the full list 2/3 is the fifth pair and gives index 5, while 1/9 gives 1 because CodeType is
// not compared for type 1. The search starts at 1, which leaves 0 to mean both "nothing chosen"
// and "not in this list".
int TDataListKensakuBox::DataKindIndex(const std::vector<TDataKindEntry>& list, int dataType, int codeType)
{
    for (std::size_t i = 1; i < list.size(); ++i)
        if (list[i].DataType == dataType && (dataType == 1 || list[i].CodeType == codeType)) return static_cast<int>(i);
    return 0;
}

void TDataListKensakuBox::ApplySettings(Byte display)
{
    display_ = display;
    LoadControls();
    FPlaceAlways = false;
}

// The counterpart of btnOKClick; it reads Rec and does not change it. A kind, operator or version
// that the lists do not hold shows as entry 0, and pressing OK then replaces the value in Rec with
// that of entry 0.
void TDataListKensakuBox::LoadControls()
{
    SetHints();
    cmbDataKbn->setCurrentIndex(DataKindIndex(kinds_, Rec.DATATYPE, Rec.CODETYPE));
    txtCode->setText(QString::fromStdString(Rec.DATACODE));
    txtListName->setText(QString::fromStdString(Rec.DATANAME));
    const int tanto = users_->IndexOfOpCode(Rec.TANTO);
    cmbTanto->setCurrentIndex(tanto >= 0 ? tanto : 0);
    // An empty name is not looked up and goes straight to entry 0. The version is found by
    // SEIHINNAME, not by DATAVER.
    const int ver = Rec.SEIHINNAME.empty() ? -1 : versions_.IndexOfName(Rec.SEIHINNAME);
    cmbDataVer->setCurrentIndex(ver >= 0 ? ver : 0);
    cboxYukou->setChecked(Rec.JYOKENUSE != 0);
}

// OPCODE, LISTTYPE, SORTCOL and SORTTYPE have no control here and keep what the caller put in Rec,
// so the record can be handed to UpdateRecord with its key and sort order intact.
void TDataListKensakuBox::btnOKClick()
{
    const int kind = cmbDataKbn->currentIndex();
    // The range test also catches index -1, which a combo box returns when nothing is current; it
    // is stored as 0/0 like the head entry.
    if (kind > 0 && kind < static_cast<int>(kinds_.size())) {
        Rec.DATATYPE = kinds_[static_cast<std::size_t>(kind)].DataType;
        Rec.CODETYPE = kinds_[static_cast<std::size_t>(kind)].CodeType;
    } else {
        Rec.DATATYPE = Rec.CODETYPE = 0;
    }
    Rec.DATACODE = txtCode->text().toStdString();
    Rec.DATANAME = txtListName->text().toStdString();
    Rec.TANTO = users_->GetOpCode(cmbTanto->currentIndex());
    // The version text and the name below come from the same index and must stay a pair, since
    // LoadControls later finds the entry by the name.
    Rec.DATAVER = versions_.GetVersionText(cmbDataVer->currentIndex());
    // DATAVER2 and DATAVERMODE are not among the columns read or written in this class; they are
    // reset in Rec alone.
    Rec.DATAVER2.clear();
    Rec.DATAVERMODE = 0;
    Rec.SEIHINNAME = versions_.GetVersionName(cmbDataVer->currentIndex());
    Rec.JYOKENUSE = cboxYukou->isChecked() ? 1 : 0;
    done(1);
}

void TDataListKensakuBox::FormShowing() { txtCode->setFocus(); }

// Each hint holds its text twice, divided by "|", so a change of wording has to be made on both
// sides.
void TDataListKensakuBox::SetHints()
{
    cmbDataKbn->setToolTip(QStringLiteral("選択した区分に該当するデータを抽出して表示します。|選択した区分に該当するデータを抽出して表示します。"));
    txtCode->setToolTip(QStringLiteral("入力したコードを前方一致（先頭一致）で抽出して表示します。|入力したコード前方一致（先頭一致）で抽出して表示します。"));
    txtListName->setToolTip(QStringLiteral("入力した文字を含むデータを抽出して表示します。|入力した文字を含むデータを抽出して表示します。"));
    cmbTanto->setToolTip(QStringLiteral("選択したｵﾍﾟﾚｰﾀが担当するデータを抽出して表示します。|選択したｵﾍﾟﾚｰﾀが担当するデータを抽出して表示します。"));
    cmbDataVer->setToolTip(QStringLiteral("選択したﾊﾞｰｼﾞｮﾝのデータを抽出して表示します。| 選択したﾊﾞｰｼﾞｮﾝのデータを抽出して表示します。"));
    cboxYukou->setToolTip(QStringLiteral("ここで設定した条件に該当するデータだけを常時表示させる場合にﾁｪｯｸします。| ここで設定した条件に該当するデータだけを常時表示させる場合にﾁｪｯｸします。"));
    btnOK->setToolTip(QStringLiteral("設定した条件に該当するデータを表示します。| 設定した条件に該当するデータを表示します。"));
    btnCancel->setToolTip(QStringLiteral("データの検索を中止します。| データの検索を中止します。"));
}

// The inverse of ListSortCol; the two tables must be changed together. Column 3 is stored as 1 and
// comes back as 3, column 1 is stored as 6. A column without a case, such as 2, is stored as 0 and
// comes back as 0.
int TDataListKensakuBox::StoredSortCol(int listColumn)
{
    switch (listColumn) {
    case 3: return 1;
    case 4: return 2;
    case 5: return 3;
    case 6: return 4;
    case 7: return 5;
    case 1: return 6;
    default: return 0;
    }
}

int TDataListKensakuBox::ListSortCol(int stored)
{
    switch (stored) {
    case 1: return 3;
    case 2: return 4;
    case 3: return 5;
    case 4: return 6;
    case 5: return 7;
    case 6: return 1;
    default: return 0;
    }
}

// OPCODE and LISTTYPE form the key in the WHERE clauses, so ListType must be set before a record
// is prepared or selected.
void TDataListKensakuBox::InitRecord(TDataKensakuRec& rec) const
{
    rec = TDataKensakuRec{};
    rec.OPCODE = SystemDef.OpCode;
    rec.LISTTYPE = ListType;
}

namespace {

// Serves the INSERT and the full UPDATE, which both name these twelve parameters. A new column has
// to be added here, in both statements, and in the SELECT with its reading loop.
void BindAll(Query& q, const TDataKensakuRec& r)
{
    q.ParamByName("OPCODE").SetInteger(r.OPCODE);
    q.ParamByName("LISTTYPE").SetInteger(r.LISTTYPE);
    q.ParamByName("JYOKENUSE").SetInteger(r.JYOKENUSE);
    q.ParamByName("DATATYPE").SetInteger(r.DATATYPE);
    q.ParamByName("CODETYPE").SetInteger(r.CODETYPE);
    q.ParamByName("DATACODE").SetString(r.DATACODE);
    q.ParamByName("DATANAME").SetString(r.DATANAME);
    q.ParamByName("TANTO").SetInteger(r.TANTO);
    q.ParamByName("DATAVER").SetString(r.DATAVER);
    q.ParamByName("SEIHINNAME").SetString(r.SEIHINNAME);
    q.ParamByName("SORTCOL").SetInteger(TDataListKensakuBox::StoredSortCol(r.SORTCOL));
    q.ParamByName("SORTTYPE").SetInteger(r.SORTTYPE);
}

// A failure inside a transaction this operation started: reported, rolled back.
void Report(const std::exception& e, const char* where, const char* message)
{
    // Database errors go to the handler together with the place they came from; other exceptions
    // show their own text as the detail, and where is not used.
    if (const auto* fb = dynamic_cast<const FbError*>(&e)) HandleFbAccessError(*fb, where, message, true);
    else ShowErrorDetail(message, e.what(), platform::MsgType::Error);
}

}  // namespace

// The record is cleared first, so without a query_ the caller still gets a blank one with its key.
// After an error during reading it may be partly filled and should not be used. False comes
// without a message when there is no query_ or when an outer transaction was already open.
bool TDataListKensakuBox::SelectRecord(TDataKensakuRec& rec)
{
    InitRecord(rec);
    if (!query_) return false;
    // A transaction that is already running is joined, and commit, rollback and the message are
    // left to whoever started it.
    const bool owned = !transaction_.InTransaction();
    Query& q = *query_;
    try {
        if (owned) transaction_.StartTransaction();
        q.Close();
        q.SQL.Clear();
        q.SQL.Add("SELECT JYOKENUSE,DATATYPE,CODETYPE,DATACODE,DATANAME,TANTO,DATAVER,SEIHINNAME,SORTCOL,SORTTYPE FROM KENSAKUJYOKEN");
        q.SQL.Add("WHERE (OPCODE=:OPCODE)AND(LISTTYPE=:LISTTYPE)");
        q.ParamByName("OPCODE").SetInteger(rec.OPCODE);
        q.ParamByName("LISTTYPE").SetInteger(rec.LISTTYPE);
        bool found = false;
        for (q.ExecQuery(); !q.Eof(); q.Next()) {
            found = true;
            rec.JYOKENUSE = q.FieldByName("JYOKENUSE").AsInteger();
            rec.DATATYPE = q.FieldByName("DATATYPE").AsInteger();
            rec.CODETYPE = q.FieldByName("CODETYPE").AsInteger();
            rec.DATACODE = q.FieldByName("DATACODE").AsString();
            rec.DATANAME = q.FieldByName("DATANAME").AsString();
            rec.TANTO = q.FieldByName("TANTO").AsInteger();
            rec.DATAVER = q.FieldByName("DATAVER").AsString();
            rec.SEIHINNAME = q.FieldByName("SEIHINNAME").AsString();
            // The table keeps its own numbering of sort columns; BindAll converts back on writing.
            rec.SORTCOL = ListSortCol(q.FieldByName("SORTCOL").AsInteger());
            rec.SORTTYPE = q.FieldByName("SORTTYPE").AsInteger();
        }
        q.Close();
        if (!found) {
            q.SQL.Clear();
            q.SQL.Add("INSERT INTO KENSAKUJYOKEN(OPCODE,LISTTYPE,JYOKENUSE,DATATYPE,CODETYPE,DATACODE,DATANAME,TANTO,DATAVER,SEIHINNAME,SORTCOL,SORTTYPE)");
            q.SQL.Add("VALUES(:OPCODE,:LISTTYPE,:JYOKENUSE,:DATATYPE,:CODETYPE,:DATACODE,:DATANAME,:TANTO,:DATAVER,:SEIHINNAME,:SORTCOL,:SORTTYPE)");
            // No row was read, so rec still holds the cleared values, and these become the stored
            // record. Later updates rely on this row being there.
            BindAll(q, rec);
            q.ExecQuery();
            q.Close();
        }
        if (owned) transaction_.Commit();
        return true;
    } catch (const std::exception& e) {
        q.Close();
        if (!owned) return false;
        Report(e, "TDataListKensakuBox.SelectRecord", "検索条件レコードの参照に失敗しました。");
        try {
            // The test skips the rollback when no transaction is open. If the rollback throws as
            // well, the handle is released instead of letting a second exception out.
            if (transaction_.InTransaction()) transaction_.Rollback();
        } catch (...) {
            transaction_.ReleaseHandle();
        }
        return false;
    }
}

// An UPDATE that matches no row is not an SQL error, so true does not prove that a row was
// changed. SelectRecord has to run first for the same key, as it inserts the missing row.
bool TDataListKensakuBox::Update(const TDataKensakuRec& rec, bool allFields)
{
    if (!query_) return false;
    const bool owned = !transaction_.InTransaction();
    Query& q = *query_;
    try {
        if (owned) transaction_.StartTransaction();
        q.Close();
        q.SQL.Clear();
        q.SQL.Add("UPDATE KENSAKUJYOKEN");
        if (allFields) {
            q.SQL.Add("SET JYOKENUSE=:JYOKENUSE,DATATYPE=:DATATYPE,CODETYPE=:CODETYPE,DATACODE=:DATACODE,DATANAME=:DATANAME,TANTO=:TANTO,");
            q.SQL.Add("DATAVER=:DATAVER,SEIHINNAME=:SEIHINNAME,SORTCOL=:SORTCOL,SORTTYPE=:SORTTYPE");
        } else {
            // Keeps the stored search conditions as they are, even if those in rec differ. This
            // statement has four parameters, which is why BindAll with its twelve is not used for
            // it.
            q.SQL.Add("SET SORTCOL=:SORTCOL,SORTTYPE=:SORTTYPE");
        }
        q.SQL.Add("WHERE (OPCODE=:OPCODE)AND(LISTTYPE=:LISTTYPE)");
        if (allFields) {
            BindAll(q, rec);
        } else {
            q.ParamByName("OPCODE").SetInteger(rec.OPCODE);
            q.ParamByName("LISTTYPE").SetInteger(rec.LISTTYPE);
            q.ParamByName("SORTCOL").SetInteger(StoredSortCol(rec.SORTCOL));
            q.ParamByName("SORTTYPE").SetInteger(rec.SORTTYPE);
        }
        q.ExecQuery();
        q.Close();
        if (owned) transaction_.Commit();
        return true;
    } catch (const std::exception& e) {
        q.Close();
        if (!owned) return false;
        // The reported place is the public method that was called, as both share this body.
        Report(e, allFields ? "TDataListKensakuBox.UpdateRecord" : "TDataListKensakuBox.UpdateRecordSortField",
               "検索条件レコードの更新に失敗しました。");
        try {
            if (transaction_.InTransaction()) transaction_.Rollback();
        } catch (...) {
            transaction_.ReleaseHandle();
        }
        return false;
    }
}

bool TDataListKensakuBox::UpdateRecord(const TDataKensakuRec& rec) { return Update(rec, true); }
bool TDataListKensakuBox::UpdateRecordSortField(const TDataKensakuRec& rec) { return Update(rec, false); }
