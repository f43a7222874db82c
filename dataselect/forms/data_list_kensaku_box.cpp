#include "dataselect/forms/data_list_kensaku_box.h"

#include "db/common/accrecord.h"
#include "db/data_module.h"
#include "db/fb_error_handler.h"

using platform::fb::FbError;
using platform::fb::Query;

TDataListKensakuBox::TDataListKensakuBox(QWidget* owner)
    : TBSDI(owner),
      transaction_(DM ? &DM->IBDatabaseDEF : nullptr, {"read_committed", "rec_version", "nowait"})
{
    setObjectName(QStringLiteral("DataListKensakuBox"));
    setWindowTitle(QStringLiteral("検索条件の設定"));
    FMenuNotify = FIgnoreOtherProcesses = FFormSizeSave = FActivateFlag = false;
    FKeepOnClose = true;   // the owner prepares, reads and frees it
    if (DM) query_ = std::make_unique<Query>(&DM->IBDatabaseDEF, &transaction_);
    FInitOK = true;
}

TDataListKensakuBox::~TDataListKensakuBox() = default;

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

void TDataListKensakuBox::InitRecord(TDataKensakuRec& rec) const
{
    rec = TDataKensakuRec{};
    rec.OPCODE = SystemDef.OpCode;
    rec.LISTTYPE = ListType;
}

namespace {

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
    if (const auto* fb = dynamic_cast<const FbError*>(&e)) HandleFbAccessError(*fb, where, message, true);
    else ShowErrorDetail(message, e.what(), platform::MsgType::Error);
}

}  // namespace

bool TDataListKensakuBox::SelectRecord(TDataKensakuRec& rec)
{
    InitRecord(rec);
    if (!query_) return false;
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
            rec.SORTCOL = ListSortCol(q.FieldByName("SORTCOL").AsInteger());
            rec.SORTTYPE = q.FieldByName("SORTTYPE").AsInteger();
        }
        q.Close();
        if (!found) {
            q.SQL.Clear();
            q.SQL.Add("INSERT INTO KENSAKUJYOKEN(OPCODE,LISTTYPE,JYOKENUSE,DATATYPE,CODETYPE,DATACODE,DATANAME,TANTO,DATAVER,SEIHINNAME,SORTCOL,SORTTYPE)");
            q.SQL.Add("VALUES(:OPCODE,:LISTTYPE,:JYOKENUSE,:DATATYPE,:CODETYPE,:DATACODE,:DATANAME,:TANTO,:DATAVER,:SEIHINNAME,:SORTCOL,:SORTTYPE)");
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
            if (transaction_.InTransaction()) transaction_.Rollback();
        } catch (...) {
            transaction_.ReleaseHandle();
        }
        return false;
    }
}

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
