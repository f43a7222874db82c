/*
 * Checks the data list control and its transaction frame against a real control database. A
 * typical test seeds rows with plain SQL, builds a control for one connect mode, calls it, and
 * then reads the tables back with SQL, so that what was stored is judged apart from what the
 * control returns. The control, the seeding helpers and the checks share one database, one
 * transaction and globals such as SystemDef, AccDataListCnt and ConnectMode. Those globals
 * therefore have to be set before the call that depends on them. Failure tests also look at the
 * recorded dialogs and the error log.
 */
#include "dataselect/data_sentaku.h"
#include "dataselect/data_sentaku_detail.h"
#include "tests/db/dm_fixture.h"

#include "platform/datetime.h"
#include "platform/sjis.h"

using namespace dmtest;
using platform::fb::Query;
using platform::fb::TransactionScope;

namespace {

// Fixture with a fresh control database for group 10000. The insert helpers write that same group
// number as a literal, so a test that changes SystemDef.GroupId no longer matches the rows they
// add.
class DataList : public DataRoot {
protected:
    void SetUp() override
    {
        DataRoot::SetUp();
        SystemDef.GroupId = 10000;
        // 12.0.0 is new enough for both CLOUD and READ_ONLY, so tests start with both columns
        // present. DlVersion lowers the version afterwards and drops the columns itself.
        SetControlVersion(12, 0, 0);
        MakeControlDb();
        // A fatal failure in SetUp keeps the test body from running, so no test goes on without a
        // connection.
        ASSERT_TRUE(DM->fnAccDefConnected("", 1));
    }
    static void SetControlVersion(int a, int b, int c)
    {
        SystemDef.SysDbVerMajor = a;
        SystemDef.SysDbVerMinor1 = b;
        SystemDef.SysDbVerMinor2 = c;
    }
    // Asserts nothing in spite of its name: it returns the first column of the first row as an
    // integer. -1 means the query gave no row at all, which keeps that apart from a COUNT(*) of 0.
    int ExpectRowCount(const std::string& sql)
    {
        TransactionScope scope(DM->IBTransactionDEF);
        Query q(&DM->IBDatabaseDEF, &DM->IBTransactionDEF);
        q.SQL.Add(sql);
        q.ExecQuery();
        const int n = q.Eof() ? -1 : q.Fields(0).AsInteger();
        q.Close();
        scope.Commit();
        return n;
    }
    // Runs one statement and commits it at once, so schema changes and seeded rows are in place
    // before the control is called and no transaction is left open.
    void Def(const std::string& sql)
    {
        TransactionScope scope(DM->IBTransactionDEF);
        Query q(&DM->IBDatabaseDEF, &DM->IBTransactionDEF);
        q.SQL.Add(sql);
        q.ExecQuery();
        scope.Commit();
    }
    // One DATALIST row; the rest of the columns as the slots are made.
    void AddRow(int rec, const std::string& pasname, const std::string& enttext = "", int nendo = 0,
                const std::string& table = "DATALIST", int place = 0, int netdrive = 0, int gassan = 0)
    {
        TransactionScope scope(DM->IBTransactionDEF);
        Query q(&DM->IBDatabaseDEF, &DM->IBTransactionDEF);
        // DATAPLACEREC is named just for a place above 0, as DATALIST_EX rows need it. The column
        // and its :P value both go to the front of their lists, so the two stay in step whichever
        // form is built.
        q.SQL.Add("INSERT INTO " + table + " (" + (place > 0 ? "DATAPLACEREC," : "") +
                  "REC,GROUPID,ENTTEXT,SHOUGOU,PASNAME,NETDRIVE,DATATYPE,CODETYPE,NENDO,KISHU,KIMATU,GASSAN)");
        q.SQL.Add(std::string("VALUES (") + (place > 0 ? ":P," : "") +
                  ":REC,10000,:E,:S,:PAS,:N,0,0,:NENDO,:K1,:K2,:G)");
        if (place > 0) q.ParamByName("P").SetInteger(place);
        q.ParamByName("REC").SetInteger(rec);
        q.ParamByName("E").SetString(enttext);
        // The company name is derived from the list name: "X" is stored as "会社X", the value later
        // checks expect when an update must not have been written. An empty enttext leaves the
        // name empty too, which makes the row an empty slot.
        q.ParamByName("S").SetString(enttext.empty() ? "" : "会社" + enttext);
        q.ParamByName("PAS").SetString(pasname);
        q.ParamByName("N").SetInteger(netdrive);
        q.ParamByName("NENDO").SetInteger(nendo);
        // The business year follows from nendo: 2 gives 2002/04/01 to 2003/03/31. An empty slot
        // gets 0 for both dates.
        q.ParamByName("K1").SetDateTime(enttext.empty() ? 0 : platform::EncodeDate(2000 + nendo, 4, 1));
        q.ParamByName("K2").SetDateTime(enttext.empty() ? 0 : platform::EncodeDate(2001 + nendo, 3, 31));
        q.ParamByName("G").SetInteger(gassan);
        q.ExecQuery();
        scope.Commit();
    }
    // The child's list name and company name both come from the one :E value. The parent row is
    // not checked here, so a test has to add a parent with the same REC for the child to be
    // attached to it.
    void AddChild(int rec, int rowno, const std::string& pasname, const std::string& enttext, int netdrive = 0)
    {
        TransactionScope scope(DM->IBTransactionDEF);
        Query q(&DM->IBDatabaseDEF, &DM->IBTransactionDEF);
        q.SQL.Add("INSERT INTO CHILD_DATALIST (REC,ROWNO,GROUPID,ENTTEXT,SHOUGOU,PASNAME,NETDRIVE,GASSAN)");
        q.SQL.Add("VALUES (:REC,:ROWNO,10000,:E,:E,:PAS,:N,10)");
        q.ParamByName("REC").SetInteger(rec);
        q.ParamByName("ROWNO").SetInteger(rowno);
        q.ParamByName("E").SetString(enttext);
        q.ParamByName("PAS").SetString(pasname);
        q.ParamByName("N").SetInteger(netdrive);
        q.ExecQuery();
        scope.Commit();
    }
    // Returns the first column of all rows as text, in the order the query delivers them. Callers
    // that compare more than one row need an ORDER BY.
    std::vector<std::string> Column(const std::string& sql)
    {
        TransactionScope scope(DM->IBTransactionDEF);
        Query q(&DM->IBDatabaseDEF, &DM->IBTransactionDEF);
        q.SQL.Add(sql);
        std::vector<std::string> out;
        for (q.ExecQuery(); !q.Eof(); q.Next()) out.push_back(q.Fields(0).AsString());
        q.Close();
        scope.Commit();
        return out;
    }
    std::string One(const std::string& sql)
    {
        auto c = Column(sql);
        return c.empty() ? std::string("<none>") : c.front();
    }
    // Sets the mode on the control and in the global of the same name. A second call in one test
    // changes the global for the earlier control as well, while that control's own ConnectMode
    // stays as it was.
    std::unique_ptr<TDataSentakuListCtl> Ctl(Byte mode)
    {
        auto c = std::make_unique<TDataSentakuListCtl>();
        c->ConnectMode = mode;
        ::ConnectMode = mode;
        return c;
    }
    // Reduces the rows to their record numbers, so one comparison covers both which rows were
    // listed and in what order.
    static std::vector<int> Recs(const TDataSentakuRecArray& rows)
    {
        std::vector<int> v;
        for (const auto& r : rows) v.push_back(r.REC);
        return v;
    }
};

// Needs no database. The values 11 and -1 have no text of their own and must fall back to the
// unknown-state text. The string is reused from case to case, so DataStatusText has to replace its
// content rather than append to it.
TEST(DataStatus, TextsOfTheStates)
{
    std::string t;
    const std::vector<std::pair<int, const char*>> cases = {
        {0, "－"}, {1, "－"}, {2, "使用中"}, {3, "データロック中"}, {7, "貼り付け中"}, {10, "破損"},
        {11, "状態不明"}, {-1, "状態不明"},
    };
    for (const auto& [status, text] : cases) {
        DataStatusText(status, t);
        EXPECT_EQ(t, text) << status;
    }
}

// In mode 0 a data place is ignored and stays 0. In mode 1 a place above 0 is kept and switches
// the table to DATALIST_EX, and place 0 switches it back to DATALIST.
TEST_F(DataList, DataPlaceAndTableByMode)
{
    auto c = Ctl(0);
    c->SetDataPlace(3);
    EXPECT_EQ(c->DataPlace, 0);
    EXPECT_EQ(c->TableName, "DATALIST");
    c->ConnectMode = 1;
    c->SetDataPlace(3);
    EXPECT_EQ(c->DataPlace, 3);
    EXPECT_EQ(c->TableName, "DATALIST_EX");
    c->SetDataPlace(0);
    EXPECT_EQ(c->TableName, "DATALIST");
}

// The second argument of Execute picks the sort kind and the third reverses it. Records 1 and 3
// have no names and so count as empty slots.
TEST_F(DataList, SortKindsNamedRowsThenEmptySlots)
{
    AddRow(1, sysDir_ + "/0001");
    AddRow(2, sysDir_ + "/0002", "B", 5);
    AddRow(3, sysDir_ + "/0003");
    AddRow(4, sysDir_ + "/0004", "A", 3);
    AddRow(5, sysDir_ + "/0005", "C", 3);
    auto c = Ctl(0);
    c->SetDataPlace(0);
    // Kind 3 sorts by NENDO: records 4 and 5 share year 3 and come before record 2 with year 5.
    // The empty slots 1 and 3 follow the named rows.
    c->Execute(0, 3, false, "");
    EXPECT_EQ(Recs(c->Rows), (std::vector<int>{4, 5, 2, 1, 3}));
    EXPECT_EQ(c->RowCount, 5);
    // Reversing turns round the order inside both groups, ties included (5 before 4, 3 before 1),
    // but the empty slots still come last.
    c->Execute(0, 3, true, "");
    EXPECT_EQ(Recs(c->Rows), (std::vector<int>{2, 5, 4, 3, 1}));
    // Kind 1 is plain record order, and here the empty slots stay between the named rows.
    c->Execute(0, 1, false, "");
    EXPECT_EQ(Recs(c->Rows), (std::vector<int>{1, 2, 3, 4, 5}));
    // Kind 2 sorts by list name: A, B, C are records 4, 2, 5, again followed by the empty slots.
    c->Execute(0, 2, false, "");
    EXPECT_EQ(Recs(c->Rows), (std::vector<int>{4, 2, 5, 1, 3}));
    // Filters: only named rows, only empty ones.
    c->ListFilter = 1;
    c->Execute(0, 1, false, "");
    EXPECT_EQ(Recs(c->Rows), (std::vector<int>{2, 4, 5}));
    c->ListFilter = 2;
    c->Execute(0, 1, false, "");
    EXPECT_EQ(Recs(c->Rows), (std::vector<int>{1, 3}));
    // Listing must end its own transaction, and a successful run shows no message.
    EXPECT_FALSE(DM->IBTransactionDEF.InTransaction());
    EXPECT_TRUE(dialogs_->shown.empty());
}

TEST_F(DataList, SortByFolderKind5)
{
    AddRow(1, "/x/b", "N1", 1);
    AddRow(2, "/x/A", "N2", 1);
    AddRow(3, "/x/a2", "N3", 1);
    AddRow(4, "/x/b");
    AddRow(5, "/x/B");
    auto c = Ctl(0);
    c->SetDataPlace(0);
    // For the empty rows letter case counts: "B" has a lower character code than "b", so record 5
    // precedes record 4.
    c->Execute(0, 5, false, "");
    // Named: A, A2, B (upper-cased); empty: "/x/B" before "/x/b" (as stored).
    EXPECT_EQ(Recs(c->Rows), (std::vector<int>{2, 3, 1, 5, 4}));
}

// Covers what Execute derives while reading: slashes in place of backslashes, the working folder
// of shared rows, the corrected NETDRIVE, the period text and the children under their parents.
TEST_F(DataList, RowsReadWithSlashesChildrenAttached)
{
    AddRow(1, "C:\\DATA\\0001", "X", 1, "DATALIST", 0, 0, 1);
    AddRow(7, "/srv/share/area7", "Shared", 2, "DATALIST", 0, 1, 1);
    AddRow(8, sysDir_ + "/0008", "Own", 2, "DATALIST", 0, 1);   // NETDRIVE 1 but its own folder
    AddChild(7, 1, "/srv/share/area7/child01", "K1", 1);
    // The row numbers run against the folder names (c2 is row 1, c1 is row 2), so the check on the
    // first child can tell folder order from row order.
    AddChild(1, 1, "C:\\DATA\\0001\\c2", "K2");
    AddChild(1, 2, "C:\\DATA\\0001\\c1", "K3");
    // Working folders are built from SysDir, so it must be set before Execute. Record 7 then gets
    // <SysDir>/0007, with the record number padded to four digits.
    SystemDef.SysDir = root_ / "data";
    auto c = Ctl(0);
    c->SetDataPlace(0);
    c->Execute(0, 1, false, "");
    ASSERT_EQ(c->RowCount, 3);
    EXPECT_EQ(c->Rows[0].PASNAME, "C:/DATA/0001");
    EXPECT_EQ(c->Rows[0].FullPath, "C:/DATA/0001");
    ASSERT_EQ(c->Rows[0].ChildCount, 2);
    EXPECT_EQ(c->Rows[0].Children[0].PASNAME, "C:/DATA/0001/c1");   // ordered by folder
    EXPECT_EQ(c->Rows[1].FullPath, std::string(root_ / "data") + "/0007");
    EXPECT_EQ(c->Rows[1].NETDRIVE, 1);
    ASSERT_EQ(c->Rows[1].ChildCount, 1);
    EXPECT_EQ(c->Rows[1].Children[0].FullPath, std::string(root_ / "data") + "/0007/child01");
    EXPECT_EQ(c->Rows[2].NETDRIVE, 0);   // PASNAME equals its working folder
    // The control's own ChildCount is the total over all rows: 2 for record 1, 1 for record 7 and
    // none for record 8.
    EXPECT_EQ(c->ChildCount, 3);
    EXPECT_EQ(c->Rows[1].KikanText, "2002/04/01 ～ 2003/03/31");
    EXPECT_EQ(c->Rows[1].GROUPID, 10000);
}

// A shared row works in SysDir plus its four-digit record number, whatever its stored folder is. A
// row that is not shared uses the stored folder itself.
TEST_F(DataList, FullPathRule)
{
    SystemDef.SysDir = "/root/data";
    auto c = Ctl(0);
    TDataListRec r;
    r.REC = 7;
    r.NETDRIVE = 1;
    r.PASNAME = "/mnt/share/area";
    EXPECT_EQ(c->BuildFullPath(r), "/root/data/0007");
    // For a child, the last part of its stored folder is added to the parent's working folder:
    // record 7 with .../area/child01 gives /root/data/0007/child01.
    r.GASSAN = gkBunsan;
    r.PASNAME = "/mnt/share/area/child01";
    EXPECT_EQ(c->BuildFullPath(r), "/root/data/0007/child01");
    // Without NETDRIVE the stored path is returned, less its trailing slash.
    r.NETDRIVE = 0;
    r.PASNAME = "/d/x/";
    EXPECT_EQ(c->BuildFullPath(r), "/d/x");
    // The record still holds values from the steps above, so this also shows that InitDataListRec
    // resets what was there: REC goes from 7 to 0, GASSAN back to 0, and NENDO starts at 1.
    c->InitDataListRec(r, "/d/y");
    EXPECT_EQ(r.FullPath, "/d/y");
    EXPECT_EQ(r.NENDO, 1);
    EXPECT_EQ(r.REC, 0);
    EXPECT_EQ(r.GASSAN, 0);
}

// The columns CLOUD and READ_ONLY exist from 11.0.1 and 12.0.0 on: an older
// control database has neither, and no statement may name them.
class DlVersion : public DataList, public ::testing::WithParamInterface<std::tuple<int, int, int>> {};

// Takes one version through list, update, child insert and single read. A statement naming a
// dropped column would fail and show a dialog, which the last check rules out.
TEST_P(DlVersion, Columns)
{
    const auto [a, b, c3] = GetParam();
    SetControlVersion(a, b, c3);
    // 11.0.0 gives neither column, 11.0.1 gives CLOUD alone and 12.0.0 gives both. The expected
    // flags are worked out here separately from the control's HasCloud and HasReadOnly.
    const bool cloud = a > 11 || (a == 11 && (b > 0 || c3 >= 1));
    const bool readOnly = a >= 12;
    // SetUp made the database with both columns, so an older one is imitated by dropping them
    // before any row is added.
    if (!readOnly) {
        Def("ALTER TABLE DATALIST DROP READ_ONLY");
        Def("ALTER TABLE CHILD_DATALIST DROP READ_ONLY");
    }
    if (!cloud) {
        Def("ALTER TABLE DATALIST DROP CLOUD");
        Def("ALTER TABLE CHILD_DATALIST DROP CLOUD");
    }
    AddRow(1, "/d/0001", "A", 1, "DATALIST", 0, 0, 1);
    AddChild(1, 1, "/d/0001/c1", "K");
    // Set to 1 so that a value really read differs from the 0 a record shows when the column does
    // not exist.
    if (cloud) Def("UPDATE DATALIST SET CLOUD=1");
    if (readOnly) Def("UPDATE DATALIST SET READ_ONLY=1");
    auto c = Ctl(0);
    EXPECT_EQ(c->HasCloud, cloud);
    EXPECT_EQ(c->HasReadOnly, readOnly);
    c->SetDataPlace(0);
    c->Execute(0, 1, false, "");
    ASSERT_EQ(c->RowCount, 1);
    EXPECT_EQ(c->Rows[0].CLOUD, cloud ? 1 : 0);
    EXPECT_EQ(c->Rows[0].READ_ONLY, readOnly ? 1 : 0);
    // Writes both flags back as 0 together with a new name. The name must be stored in all
    // versions, the flags just where their column exists.
    TDataListRec row = c->Rows[0];
    row.CLOUD = 0;
    row.READ_ONLY = 0;
    row.SHOUGOU = "新商号";
    ASSERT_TRUE(c->UpdateDataListRecord(row, 0, true));
    EXPECT_EQ(One("SELECT SHOUGOU FROM DATALIST WHERE REC=1"), "新商号");
    if (cloud) {
        EXPECT_EQ(One("SELECT CLOUD FROM DATALIST WHERE REC=1"), "0");
    }
    if (readOnly) {
        EXPECT_EQ(One("SELECT READ_ONLY FROM DATALIST WHERE REC=1"), "0");
    }
    // Copies the existing child and changes its row number to 2, which is not stored yet, so the
    // update call has to insert a row instead of changing row 1.
    TDataListRec child = c->Rows[0].Children.at(0);
    child.ROWNO = 2;
    child.PASNAME = "/d/0001/c2";
    child.CLOUD = 1;
    ASSERT_TRUE(c->UpdateDataListChildRecord(child, 0, true));   // inserts
    EXPECT_EQ(One("SELECT PASNAME FROM CHILD_DATALIST WHERE ROWNO=2"), "/d/0001/c2");
    if (cloud) {
        EXPECT_EQ(One("SELECT CLOUD FROM CHILD_DATALIST WHERE ROWNO=2"), "1");
    }
    TDataListRec got;
    // With 0 as first argument the record is looked up by its number, so REC is all that has to be
    // filled in.
    got.REC = 1;
    c->GetDataListRecord(0, got, true);
    EXPECT_EQ(got.SHOUGOU, "新商号");
    EXPECT_TRUE(dialogs_->shown.empty());
}

INSTANTIATE_TEST_SUITE_P(Ctl, DlVersion,
                         ::testing::Values(std::make_tuple(11, 0, 0), std::make_tuple(11, 0, 1),
                                           std::make_tuple(12, 0, 0)));

// AccDataListCnt is the number of fixed slots, and only records above it are renumbered. With 120
// slots, record 121 stays, 123 becomes 122 and 126 becomes 123.
TEST_F(DataList, RenumberClosesGapsOfAddedRows)
{
    AccDataListCnt = 120;
    AddRow(120, "/d/0120");
    AddRow(121, "/d/a");
    AddRow(123, "/d/b");
    AddRow(126, "/d/c");
    AddChild(126, 1, "/d/c/k", "K");
    auto c = Ctl(1);
    c->SetDataPlace(0);
    c->RenumberDataList();
    EXPECT_EQ(Column("SELECT REC FROM DATALIST ORDER BY REC"),
              (std::vector<std::string>{"120", "121", "122", "123"}));
    EXPECT_EQ(One("SELECT PASNAME FROM DATALIST WHERE REC=123"), "/d/c");
    EXPECT_EQ(One("SELECT REC FROM CHILD_DATALIST"), "123");   // the child follows its parent
    // Stand-alone: nothing is renumbered.
    AddRow(130, "/d/e");
    // Record 130 leaves a gap after 123, so it would move if mode 0 renumbered as well.
    auto s = Ctl(0);
    s->RenumberDataList();
    EXPECT_EQ(One("SELECT COUNT(*) FROM DATALIST WHERE REC=130"), "1");
    EXPECT_FALSE(DM->IBTransactionDEF.InTransaction());
}

// Numbering is separate for each data place. With 2 slots, record 5 of place 4 becomes 3, while
// record 9 of place 5 keeps its number although it has a gap below it too.
TEST_F(DataList, RenumberWithinADataPlace)
{
    AccDataListCnt = 2;
    Def("INSERT INTO DATAPLACEMAN (REC, NAME) VALUES (4, 'P4')");
    Def("INSERT INTO DATAPLACEMAN (REC, NAME) VALUES (5, 'P5')");
    AddRow(5, "/p4/x", "", 0, "DATALIST_EX", 4);
    AddRow(9, "/p5/y", "", 0, "DATALIST_EX", 5);
    auto c = Ctl(2);
    c->SetDataPlace(4);
    c->RenumberDataList();
    EXPECT_EQ(Column("SELECT DATAPLACEREC || '-' || REC FROM DATALIST_EX ORDER BY DATAPLACEREC"),
              (std::vector<std::string>{"4-3", "5-9"}));
    // The next number is one past the highest record of the current place: 3 gives 4. Record 9 of
    // the other place does not count.
    EXPECT_EQ(c->GetDataFolderName(1), 4);
}

// In mode 1 a row is overwritten only while the stored folder is still the one in the record
// passed in. A mismatch writes nothing yet returns true, so a caller cannot tell from the result
// whether the row was changed.
TEST_F(DataList, ServerUpdateWritesOnlyTheSameFolder)
{
    AddRow(5, "/d/0005", "X", 1);
    auto c = Ctl(1);
    c->SetDataPlace(0);
    TDataListRec row;
    row.REC = 5;
    // Reads the stored row first, so that the copies below differ from it just in the fields a
    // step changes.
    c->GetDataListRecord(0, row, true);
    ASSERT_EQ(row.PASNAME, "/d/0005");
    row.SHOUGOU = "書込";
    TDataListRec other = row;
    other.PASNAME = "/d/other";
    other.SHOUGOU = "別";
    EXPECT_TRUE(c->UpdateDataListRecord(other, 0, true));
    EXPECT_EQ(One("SELECT SHOUGOU FROM DATALIST WHERE REC=5"), "会社X");
    TDataListRec spelt = row;
    spelt.PASNAME = "/D/0005";   // paths are compared as spelt
    EXPECT_TRUE(c->UpdateDataListRecord(spelt, 0, true));
    EXPECT_EQ(One("SELECT SHOUGOU FROM DATALIST WHERE REC=5"), "会社X");
    EXPECT_TRUE(c->UpdateDataListRecord(row, 0, true));
    EXPECT_EQ(One("SELECT SHOUGOU FROM DATALIST WHERE REC=5"), "書込");
    // Refusals write nothing.
    TDataListRec bad = row;
    // A record number of 0 and a blank folder are refused with false, unlike the mismatch above.
    // Two full-width spaces count as blank.
    bad.REC = 0;
    EXPECT_FALSE(c->UpdateDataListRecord(bad, 0, true));
    bad = row;
    bad.PASNAME = "　　";
    EXPECT_FALSE(c->UpdateDataListRecord(bad, 0, true));
    EXPECT_FALSE(DM->IBTransactionDEF.InTransaction());
}

// Clearing both names and both dates of a combined row in an update also deletes its children. The
// children of record 4 must stay.
TEST_F(DataList, EmptiedCombinedRowLosesItsChildren)
{
    AddRow(3, "/d/0003", "G", 1, "DATALIST", 0, 0, 1);
    AddRow(4, "/d/0004", "H", 1, "DATALIST", 0, 0, 1);
    AddChild(3, 1, "/d/0003/a", "A");
    AddChild(3, 2, "/d/0003/b", "B");
    AddChild(4, 1, "/d/0004/a", "A");
    auto c = Ctl(0);
    TDataSentakuRec row;
    row.REC = 3;
    c->GetDataListRecord(0, row, true);
    c->GetDataListChildRecord(row, true);
    EXPECT_EQ(row.ChildCount, 2);
    // GASSAN keeps the value 1 that was read, so the row still counts as combined while its names
    // and dates are emptied.
    TDataListRec emptied = row;
    emptied.SHOUGOU.clear();
    emptied.ENTTEXT.clear();
    emptied.KISHU = emptied.KIMATU = 0;
    ASSERT_TRUE(c->UpdateDataListRecord(emptied, 0, true));
    EXPECT_EQ(Column("SELECT REC FROM CHILD_DATALIST"), (std::vector<std::string>{"4"}));
}

// In mode 1 an insert takes the next number after the fixed slots and writes it back into the
// caller's record: with 2 slots the new row becomes 3. Folder lookups distinguish upper and lower
// case.
TEST_F(DataList, ServerInsertTakesTheNextRecord)
{
    AccDataListCnt = 2;
    AddRow(1, "/d/0001");
    AddRow(2, "/d/0002");
    auto c = Ctl(1);
    c->SetDataPlace(0);
    TDataListRec row;
    c->InitDataListRec(row, "/d/new");
    row.ENTTEXT = "新";
    EXPECT_TRUE(c->InsertDataListRecord(row, true));
    EXPECT_EQ(row.REC, 3);
    EXPECT_EQ(One("SELECT PASNAME FROM DATALIST WHERE REC=3"), "/d/new");
    EXPECT_TRUE(c->IsDataPathToroku("/d/new"));
    EXPECT_FALSE(c->IsDataPathToroku("/D/NEW"));
    EXPECT_EQ(c->GetRecByPasname("/d/new"), 3);
    // Deleting it removes only added rows of that folder.
    EXPECT_TRUE(c->DeleteDataListRecord(row, true));
    EXPECT_EQ(One("SELECT COUNT(*) FROM DATALIST"), "2");
    // Record 2 lies within the 2 fixed slots, so deleting it reports success but leaves the row in
    // place.
    TDataListRec slot;
    slot.REC = 2;
    slot.PASNAME = "/d/0002";
    EXPECT_TRUE(c->DeleteDataListRecord(slot, true));
    EXPECT_EQ(One("SELECT COUNT(*) FROM DATALIST"), "2");
    // Stand-alone inserts nothing.
    auto s = Ctl(0);
    // In mode 0 the insert also returns true without adding a row, so true does not prove that a
    // row exists.
    TDataListRec local;
    s->InitDataListRec(local, "/d/local");
    EXPECT_TRUE(s->InsertDataListRecord(local, true));
    EXPECT_EQ(One("SELECT COUNT(*) FROM DATALIST"), "2");
}

// Deleting a fixed slot (5 out of 120) keeps its DATALIST row, but since the record is combined
// its children are removed.
TEST_F(DataList, PermanentSlotDeleteKeepsRow)
{
    AccDataListCnt = 120;
    AddRow(5, "/d/0005", "G", 1, "DATALIST", 0, 0, 1);
    AddChild(5, 1, "/d/0005/a", "A");
    auto c = Ctl(0);
    TDataListRec row;
    row.REC = 5;
    row.PASNAME = "/d/0005";
    row.GASSAN = 1;
    EXPECT_TRUE(c->DeleteDataListRecord(row, true));
    EXPECT_EQ(One("SELECT COUNT(*) FROM DATALIST"), "1");
    EXPECT_EQ(One("SELECT COUNT(*) FROM CHILD_DATALIST"), "0");
}

// Folder names with a quote, "%" or "_" are bound values: stored, found and
// deleted exactly.
TEST_F(DataList, FolderNamesWithSqlCharactersAreBound)
{
    // With no fixed slots all four inserted rows count as added rows, so the deletes below may
    // really remove them.
    AccDataListCnt = 0;
    const std::vector<std::string> names = {"/d/o'k", "/d/a%b", "/d/a_b", "/d/aXb"};
    auto c = Ctl(1);
    c->SetDataPlace(0);
    for (const auto& n : names) {
        TDataListRec row;
        c->InitDataListRec(row, n);
        ASSERT_TRUE(c->InsertDataListRecord(row, true)) << n;
    }
    // InitDataListRec leaves REC at 0 and 1 as first argument looks up by folder, so a REC above 0
    // shows that the row was found by its name.
    for (const auto& n : names) {
        EXPECT_TRUE(c->IsDataPathToroku(n)) << n;
        TDataListRec row;
        c->InitDataListRec(row, n);
        c->GetDataListRecord(1, row, true);
        EXPECT_EQ(row.PASNAME, n);
        EXPECT_GT(row.REC, 0) << n;
    }
    EXPECT_FALSE(c->IsDataPathToroku("/d/a'b"));
    // The record number stays 0 for both deletes, so the folder alone decides which row goes. Used
    // as a LIKE pattern, "/d/a_b" would also take "/d/aXb".
    TDataListRec del;
    c->InitDataListRec(del, "/d/a_b");
    EXPECT_TRUE(c->DeleteDataListRecord(del, true));
    c->InitDataListRec(del, "/d/o'k");
    EXPECT_TRUE(c->DeleteDataListRecord(del, true));
    EXPECT_EQ(Column("SELECT PASNAME FROM DATALIST ORDER BY PASNAME"),
              (std::vector<std::string>{"/d/a%b", "/d/aXb"}));
    EXPECT_TRUE(dialogs_->shown.empty());
}

// The children of one shared parent go, never those of a parent whose folder
// a LIKE pattern built from the name would also match.
TEST_F(DataList, SharedChildDeleteIsExact)
{
    AccDataListCnt = 120;
    // Each folder to be removed has a look-alike: "_" would match the X in areaX1, a prefix match
    // would take area_10 and o'kk, and "%" would match pq.
    const std::vector<std::pair<std::string, int>> parents = {
        {"/s/area_1", 1}, {"/s/areaX1", 2}, {"/s/area_10", 3}, {"/s/o'k", 4}, {"/s/o'kk", 5}, {"/s/p%", 6}, {"/s/pq", 7},
    };
    for (const auto& [p, rec] : parents) {
        Def("INSERT INTO SERVERDATALIST (GROUPID, DRIVELETTER, REC, PASNAME) VALUES (10000, ' ', " + std::to_string(rec) +
            ", '" + [&] {
                std::string s;
                // The parent row is written as an SQL literal, so a quote has to be doubled: o'k
                // becomes o''k. The child row below binds its folder and needs no such step.
                for (char ch : p) s += ch == '\'' ? std::string("''") : std::string(1, ch);
                return s;
            }() + "')");
        TransactionScope scope(DM->IBTransactionDEF);
        Query q(&DM->IBDatabaseDEF, &DM->IBTransactionDEF);
        q.SQL.Add("INSERT INTO CHILD_SERVERDATALIST (GROUPID, DRIVELETTER, REC, ROWNO, PASNAME)");
        q.SQL.Add("VALUES (10000, ' ', :REC, 1, :PAS)");   // no share root holds /s
        q.ParamByName("REC").SetInteger(rec);
        q.ParamByName("PAS").SetString(p + "/child");
        q.ExecQuery();
        scope.Commit();
    }
    auto c = Ctl(0);
    auto remove = [&](const std::string& p) {
        TDataListRec row;
        // No stored parent has record 50, as they run from 1 to 7. The delete must therefore find
        // the shared children by folder, not by this number.
        row.REC = 50;
        row.PASNAME = p;
        row.NETDRIVE = 1;
        row.GASSAN = 1;
        EXPECT_TRUE(c->DeleteDataListChildRecord(row, true)) << p;
    };
    remove("/s/area_1");
    remove("/s/o'k");
    remove("/s/p%");
    EXPECT_EQ(Column("SELECT PASNAME FROM CHILD_SERVERDATALIST ORDER BY REC"),
              (std::vector<std::string>{"/s/areaX1/child", "/s/area_10/child", "/s/o'kk/child", "/s/pq/child"}));
    // One child by its exact folder.
    TDataListRec child;
    // With GASSAN set to gkBunsan, PASNAME is the child's own folder rather than its parent's, so
    // one row goes and three of the four remain.
    child.REC = 50;
    child.ROWNO = 1;
    child.PASNAME = "/s/pq/child";
    child.NETDRIVE = 1;
    child.GASSAN = gkBunsan;
    EXPECT_TRUE(c->DeleteDataListChildRecord(child, true));
    EXPECT_EQ(One("SELECT COUNT(*) FROM CHILD_SERVERDATALIST"), "3");
}

// Goes from a path back to its record. A folder under SysDir is resolved through its four-digit
// number, so /root/DATA/0007 finds record 7 although /srv/share/area7 is what is stored.
TEST_F(DataList, RecordByPathAndLocalFolders)
{
    SystemDef.SysDir = "/root/DATA";
    AddRow(7, "/srv/share/area7", "S", 1, "DATALIST", 0, 1, 1);
    AddChild(7, 1, "/srv/share/area7/child01", "K", 1);
    AddRow(8, "/root/DATA/0008", "L", 1);
    auto c = Ctl(0);
    // A local working folder of a shared row maps back to its share.
    std::string share;
    // Preset to -1 so the checks for 0 and 1 show that the call really filled them in.
    int lock = -1, net = -1;
    // 0007 leads to record 7 and its share /srv/share/area7, and the rest of the path, child01, is
    // put behind it.
    EXPECT_TRUE(c->ConvLocalPathToSharePath("/root/DATA/0007/child01", share, lock, net));
    EXPECT_EQ(share, "/srv/share/area7/child01");
    EXPECT_EQ(net, 1);
    EXPECT_EQ(lock, 0);
    // Record 8 is not shared, so the path comes back unchanged with net 0.
    EXPECT_TRUE(c->ConvLocalPathToSharePath("/root/DATA/0008", share, lock, net));
    EXPECT_EQ(share, "/root/DATA/0008");
    EXPECT_EQ(net, 0);
    EXPECT_FALSE(c->ConvLocalPathToSharePath("  ", share, lock, net));

    TDataSentakuRec row;
    EXPECT_EQ(c->GetDataListRecordByPath("/root/DATA/0007", row), 1);
    EXPECT_EQ(row.REC, 7);
    EXPECT_EQ(row.ENTTEXT, "S");
    EXPECT_EQ(row.FullPath, "/root/DATA/0007");
    ASSERT_EQ(row.ChildCount, 1);
    EXPECT_EQ(row.Children[0].FullPath, "/root/DATA/0007/child01");
    // The record still holds the row found above. A failed lookup returns 0 and must also clear
    // it, so no old data is taken for a result.
    EXPECT_EQ(c->GetDataListRecordByPath("/elsewhere/x", row), 0);
    EXPECT_EQ(row.REC, 0);
    EXPECT_EQ(row.PASNAME, "");
    int rec = -1;
    // There is no row 12, so the number comes from the folder name alone.
    c->GetRecNoByPath("/root/data/0012", rec);   // "DATA" matches in any case
    EXPECT_EQ(rec, 12);

    // Mode 1 read by the local working folder.
    TDataListRec byPath;
    c->InitDataListRec(byPath, "/root/DATA/0007");
    c->GetDataListRecord(1, byPath, true);
    EXPECT_EQ(byPath.REC, 7);
    EXPECT_EQ(byPath.PASNAME, "/srv/share/area7");
    TDataListRec childPath;
    c->InitDataListRec(childPath, "/root/DATA/0007/child01");
    // Marks the record as a child, so the path is resolved to the child's folder on the share and
    // not to that of record 7 itself.
    childPath.GASSAN = gkBunsan;
    EXPECT_TRUE(c->GetLocalPathToData("/root/DATA/0007/child01", childPath));
    EXPECT_EQ(childPath.PASNAME, "/srv/share/area7/child01");
}

// With ServerList set, the calls made here leave DATALIST alone and still report success: no rows
// listed, true from update and delete, 0 as the next number.
TEST_F(DataList, ServerListOperationsDoNothing)
{
    AddRow(1, "/d/0001", "A", 1);
    auto c = Ctl(1);
    c->ServerList = 1;
    c->Execute(0, 1, false, "");
    EXPECT_EQ(c->RowCount, 0);
    TDataListRec row;
    row.REC = 1;
    row.PASNAME = "/d/0001";
    EXPECT_TRUE(c->UpdateDataListRecord(row, 0, true));
    EXPECT_TRUE(c->DeleteDataListRecord(row, true));
    EXPECT_EQ(c->GetDataFolderName(1), 0);
    EXPECT_EQ(One("SELECT COUNT(*) FROM DATALIST"), "1");
}

TEST_F(DataList, TransactionRule)
{
    AddRow(1, "/d/0001", "A", 1);
    auto c = Ctl(0);
    TDataListRec row;
    row.REC = 1;
    c->GetDataListRecord(0, row, true);
    // Inside the caller's transaction the write ends with a retaining commit,
    // which also commits the caller's pending work.
    DM->IBTransactionDEF.StartTransaction();
    {
        // Written with a bare query because the helpers commit by themselves, which would end the
        // pending state this test is about.
        Query q(&DM->IBDatabaseDEF, &DM->IBTransactionDEF);
        q.SQL.Add("INSERT INTO DATAPLACEMAN (REC, NAME) VALUES (9, 'caller')");
        q.ExecQuery();
    }
    row.SHOUGOU = "内側";
    EXPECT_TRUE(c->UpdateDataListRecord(row, 0, true));
    EXPECT_TRUE(DM->IBTransactionDEF.InTransaction());
    // Comes too late to undo anything: the retaining commit inside the update has already made
    // both writes permanent, though it left the transaction active.
    DM->IBTransactionDEF.Rollback();
    EXPECT_EQ(One("SELECT SHOUGOU FROM DATALIST WHERE REC=1"), "内側");
    EXPECT_EQ(One("SELECT NAME FROM DATAPLACEMAN WHERE REC=9"), "caller");
    // Reads inside the caller's transaction leave it open.
    DM->IBTransactionDEF.StartTransaction();
    EXPECT_EQ(c->GetDataFolderName(1), 2);
    EXPECT_TRUE(DM->IBTransactionDEF.InTransaction());
    DM->IBTransactionDEF.Commit();
}

// Dropping a table provokes a real database error. With ShowError the call returns false after one
// dialog and a log entry, and the transaction is closed. Without it the exception is passed on.
TEST_F(DataList, FailuresReported)
{
    auto c = Ctl(0);
    Def("DROP TABLE CHILD_DATALIST");
    TDataListRec row;
    row.REC = 1;
    row.PASNAME = "/d/x";
    row.GASSAN = gkBunsan;
    EXPECT_FALSE(c->DeleteDataListChildRecord(row, true));
    ASSERT_EQ(dialogs_->shown.size(), 1u);
    EXPECT_NE(dialogs_->shown[0].text.find("(子)データリストの削除に失敗しました。"), std::string::npos);
    EXPECT_NE(LogText("ErrFbAccess.log").find("TDataSentakuListCtl.DeleteDataListChildRecord"), std::string::npos);
    EXPECT_FALSE(DM->IBTransactionDEF.InTransaction());
    // Without ShowError the exception reaches the caller.
    EXPECT_THROW(c->DeleteDataListChildRecord(row, false), platform::fb::FbError);
    // Execute always reports.
    c->Execute(0, 1, false, "");
    // Two in total, the first being from the delete above. The call that threw added none.
    ASSERT_EQ(dialogs_->shown.size(), 2u);
    EXPECT_NE(dialogs_->shown[1].text.find("データリストの取得に失敗しました。"), std::string::npos);
}

// Runs RunListFrame once per table line: the body inserts a row and then may fail. In a caller's
// transaction the frame leaves it active, and a retaining commit makes the row permanent while a
// plain one leaves that to the caller. After a failure the row is gone, except with
// TrCommit::Read, which commits what was done before the error.
TEST_F(DataList, TheListFrameEndsItsTransactionAndHandlesFailuresAsAsked)
{
    using namespace dsdetail;
    platform::fb::Transaction& t = DM->IBTransactionDEF;
    Query q(&DM->IBDatabaseDEF, &t);
    enum Fault { None, Database, Other };
    struct Case {
        const char* name;
        TrCommit commit;
        TrFailure failure;
        bool callerActive;
        Fault fault;
        bool ran;              // RunListFrame's answer
        bool thrown;           // the failure reached the caller
        bool activeAfter;      // the transaction is still active afterwards
        bool rowKept;          // the row written in the body stands in the end
        bool logged;           // the failure went to the shared error handler
        bool shown;            // a message was shown
    } cases[] = {
        {"owned, plain", TrCommit::Plain, TrFailure::Report, false, None, true, false, false, true, false, false},
        {"owned, retaining", TrCommit::Retaining, TrFailure::Report, false, None, true, false, false, true, false, false},
        {"caller's, plain", TrCommit::Plain, TrFailure::Report, true, None, true, false, true, false, false, false},
        {"caller's, retaining", TrCommit::Retaining, TrFailure::Report, true, None, true, false, true, true, false, false},
        {"database error reported", TrCommit::Retaining, TrFailure::Report, false, Database, false, false, false, false, true, true},
        {"other error reported", TrCommit::Plain, TrFailure::Report, false, Other, false, false, false, false, false, true},
        {"passed on", TrCommit::Plain, TrFailure::PassOn, false, Database, false, true, false, false, false, false},
        {"read failure commits", TrCommit::Read, TrFailure::Ignore, false, Other, false, false, false, true, false, false},
        {"database only: error reported", TrCommit::Plain, TrFailure::ReportDatabase, false, Database, false, false, false, false, true, true},
        {"database only: other passed on", TrCommit::Plain, TrFailure::ReportDatabase, false, Other, false, true, false, false, false, false},
    };
    int rec = 900;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new number per case, so a row kept by an earlier case cannot be counted for this one.
        ++rec;
        dialogs_->shown.clear();
        // The log and the dialogs are emptied for each case, so whatever is found afterwards comes
        // from this run.
        std::filesystem::remove(logDir_ + "/ErrFbAccess.log");
        if (c.callerActive) t.StartTransaction();
        bool ran = false, thrown = false;
        try {
            ran = RunListFrame({c.commit, "TTest.Frame", "テストの書き込みに失敗しました。", c.failure}, {&q}, [&] {
                Reset(q);
                q.SQL.Add("INSERT INTO DATALIST (REC,GROUPID,PASNAME) VALUES (" + std::to_string(rec) + ",10000,'/f')");
                q.ExecQuery();
                q.Close();
                // The insert has already succeeded at this point, so whether the row survives
                // depends purely on how the frame ends the transaction.
                if (c.fault == Database) {
                    Reset(q);
                    q.SQL.Add("SELECT NO_SUCH_COLUMN FROM DATALIST");
                    q.ExecQuery();
                }
                if (c.fault == Other) throw std::runtime_error("ディスクが一杯です");
            });
        } catch (...) {
            thrown = true;
        }
        EXPECT_EQ(ran, c.ran);
        EXPECT_EQ(thrown, c.thrown);
        EXPECT_EQ(t.InTransaction(), c.activeAfter);
        // Drops what the frame left uncommitted in the caller's transaction. The count afterwards
        // then sees the row after a retaining commit but not after a plain one.
        if (t.InTransaction()) t.Rollback();
        const bool kept = ExpectRowCount("SELECT COUNT(*) FROM DATALIST WHERE REC=" + std::to_string(rec)) == 1;
        EXPECT_EQ(kept, c.rowKept);
        // The log is written in Shift-JIS, so it is converted before it is searched and printed.
        const std::string log = platform::SjisToUtf8(LogText("ErrFbAccess.log"));
        EXPECT_EQ(log.find("Error=TTest.Frame") != std::string::npos, c.logged) << log;
        ASSERT_EQ(dialogs_->shown.size(), c.shown ? 1u : 0u);
        if (c.shown) {
            EXPECT_NE(dialogs_->shown[0].text.find("テストの書き込みに失敗しました。"), std::string::npos);
            // For an error that is not from the database, the exception's own text has to appear
            // in the message under the detail heading.
            if (c.fault == Other) {
                EXPECT_NE(dialogs_->shown[0].text.find("[詳細情報]\rディスクが一杯です"), std::string::npos);
            }
        }
    }
}

// Turns the status information of a data folder into a list row. Operator codes are shown without
// the group: in group 2, 20007 gives a DATALOCK of 7. The share is held by 20005, this operator,
// which sets KYOYULOCK to 1.
TEST_F(DataList, DataInfoToListRec)
{
    SystemDef.GroupId = 2;
    SystemDef.OpCode = 20005;
    auto c = Ctl(0);
    TDataInfomationRec info;
    info.Status = 3;
    info.OpCode = 20007;
    info.ShareStatus = 2;
    info.ShareOpCode = 20005;
    info.Shougou = "商号";
    info.Kishu = "2024/04/01";
    // A date that cannot be parsed becomes 0 instead of raising an error.
    info.Kimatu = "bad";
    info.VerMajor = 12;
    info.CloudShare = 1;
    TDataListRec row;
    row.REC = 9;
    // The row number makes this a child, which is why GASSAN is expected to come out as gkBunsan.
    // REC is not part of the information and must stay 9.
    row.ROWNO = 2;
    row.PASNAME = "/d/9/c";
    c->DataInfoToListRec(info, row);
    EXPECT_EQ(row.DATALOCK, 7);
    EXPECT_EQ(row.KYOYULOCK, 1);
    EXPECT_EQ(row.ENTTEXT, "商号");   // empty list name takes the company name
    EXPECT_EQ(row.DispName, "商号");
    EXPECT_EQ(row.GASSAN, gkBunsan);
    EXPECT_EQ(row.KISHU, platform::EncodeDate(2024, 4, 1));
    EXPECT_EQ(row.KIMATU, 0);
    EXPECT_EQ(row.REC, 9);
    EXPECT_EQ(row.CLOUD, 1);
    info.DataListName = "空き領域";
    // For a shared row this list name is not taken over and ENTTEXT remains the company name. With
    // NETDRIVE 0 the same name is accepted.
    row.NETDRIVE = 1;
    c->DataInfoToListRec(info, row);
    EXPECT_EQ(row.ENTTEXT, "商号");
    row.NETDRIVE = 0;
    c->DataInfoToListRec(info, row);
    EXPECT_EQ(row.ENTTEXT, "空き領域");
    // The fetched mark is kept unless this operator's share sets it.
    struct Keep {
        int shareStatus, shareOpCode, before, after;
    } keeps[] = {{1, 0, 1, 1}, {2, 20009, 1, 1}, {2, 20009, 0, 0}, {1, 0, 0, 0}, {2, 20005, 0, 1}};
    // Share status 2 with code 20009 belongs to another operator, so the mark stays 1 or 0 as it
    // was. Only the last case, 20005, changes it from 0 to 1.
    for (const Keep& k : keeps) {
        info.ShareStatus = static_cast<std::uint8_t>(k.shareStatus);
        info.ShareOpCode = k.shareOpCode;
        row.KYOYULOCK = k.before;
        c->DataInfoToListRec(info, row);
        EXPECT_EQ(row.KYOYULOCK, k.after) << k.shareStatus << " " << k.shareOpCode << " " << k.before;
    }
}

// ChildCount is held apart from the Children vector, so a removal has to keep both in step.
TEST_F(DataList, ChildNumberingAndRemoval)
{
    auto c = Ctl(0);
    TDataSentakuRec row;
    // Removing from a row without children must do nothing; the count stays 0 and does not go
    // negative.
    c->DeleteChildItem(row, 0);
    EXPECT_EQ(row.ChildCount, 0);
    for (const char* n : {"a", "b", "c"}) {
        TDataListRec k;
        k.ENTTEXT = n;
        row.Children.push_back(k);
    }
    // Filling the vector does not update the count, so it is set by hand before the control works
    // on the row.
    row.ChildCount = 3;
    // Display names get a two-digit number counted from 1, so index 0 becomes "01 a".
    c->NumberChildNames(row);
    EXPECT_EQ(row.Children[0].DispName, "01 a");
    EXPECT_EQ(row.Children[2].DispName, "03 c");
    // The index counts from 0: "a" goes, "b" moves to the front, and both the count and the vector
    // shrink to 2.
    c->DeleteChildItem(row, 0);
    ASSERT_EQ(row.ChildCount, 2);
    EXPECT_EQ(row.Children[0].ENTTEXT, "b");
    EXPECT_EQ(row.Children.size(), 2u);
}

}  // namespace
