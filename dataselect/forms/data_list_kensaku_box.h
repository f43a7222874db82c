#pragma once
// TDataListKensakuBox: the search conditions of a data list, kept per
// operator and list in the control database's table KENSAKUJYOKEN with the
// list's sort column and order. This build carries the record operations the
// lists use when they open and close (InitRecord, SelectRecord, UpdateRecord,
// UpdateRecordSortField); the editing controls come with the dialog's window.
#include "ui/sdi.h"   // first: it brings Qt's headers before the standard library's (moc)

#include "dataselect/forms/data_sentaku_logic.h"
#include "platform/firebird/database.h"
#include "platform/firebird/query.h"

#include <memory>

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

private:
    bool Update(const TDataKensakuRec& rec, bool allFields);
    platform::fb::Transaction transaction_;
    std::unique_ptr<platform::fb::Query> query_;
};
