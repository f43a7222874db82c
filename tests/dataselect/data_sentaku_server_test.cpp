// The shared-drive area lists of the data-list controller over a real
// control database; a plain folder stands in for the network share.
#include "dataselect/data_sentaku.h"
#include "tests/db/dm_fixture.h"
#include "db/common/date_styles.h"
#include "db/common/message_dialogs.h"
#include "db/data_infomation.h"

#include <algorithm>

#include "platform/datetime.h"

#include <filesystem>
#include <fstream>

using namespace dmtest;
using platform::fb::Query;
using platform::fb::TransactionScope;

namespace {

// Fixture for the shared area lists. SetUp builds a control database, registers the folder srv1 as
// a share root and keeps the key it was given. The helpers then write rows straight into the
// tables, and the tests drive the controller and read the tables back with Column. Each helper
// opens its own transaction and commits it, so no change is still pending when the controller
// runs.
class ServerList : public DataRoot {
protected:
    void SetUp() override
    {
        DataRoot::SetUp();
        // Has to agree with the 10000 that AddArea defaults to and that the literal INSERT
        // statements carry as GROUPID.
        SystemDef.GroupId = 10000;
        SystemDef.SysDbVerMajor = 12;
        MakeControlDb();
        ASSERT_TRUE(DM->fnAccDefConnected("", 1));
        // The root folder exists before it is registered. AddShareRoot fills key_, which the row
        // helpers then use as DRIVELETTER, so it must run before any of them.
        std::filesystem::create_directories(root_.Path() + "/srv1");
        ASSERT_TRUE(platform::AddShareRoot(root_.Path() + "/srv1", key_));
        share_ = root_.Path() + "/srv1/rideraridir";
        std::filesystem::create_directories(share_);
        ::ConnectMode = 0;
    }
    // Runs a single statement and commits it. Used for rows that have no helper and to empty a
    // table between cases.
    void Def(const std::string& sql)
    {
        TransactionScope scope(DM->IBTransactionDEF);
        Query q(&DM->IBDatabaseDEF, &DM->IBTransactionDEF);
        q.SQL.Add(sql);
        q.ExecQuery();
        scope.Commit();
    }
    // Adds a shared area row without touching the disk, so a test can have rows whose folder does
    // not exist. An empty key means the fixture's own share root. The period is fixed at
    // 2020-04-01 to 2021-03-31, and the period text check in the loading test relies on those
    // dates.
    void AddArea(int rec, const std::string& pasname, const std::string& enttext, int nendo = 1, int group = 10000,
                 const std::string& key = "")
    {
        TransactionScope scope(DM->IBTransactionDEF);
        Query q(&DM->IBDatabaseDEF, &DM->IBTransactionDEF);
        q.SQL.Add("INSERT INTO SERVERDATALIST (GROUPID,DRIVELETTER,REC,ENTTEXT,SHOUGOU,PASNAME,NENDO,KISHU,KIMATU)");
        // E is named twice, so ENTTEXT and SHOUGOU hold the same text.
        q.SQL.Add("VALUES (:G,:D,:REC,:E,:E,:P,:N,:K1,:K2)");
        q.ParamByName("G").SetInteger(group);
        q.ParamByName("D").SetString(key.empty() ? key_ : key);
        q.ParamByName("REC").SetInteger(rec);
        q.ParamByName("E").SetString(enttext);
        q.ParamByName("P").SetString(pasname);
        q.ParamByName("N").SetInteger(nendo);
        q.ParamByName("K1").SetDateTime(platform::EncodeDate(2020, 4, 1));
        q.ParamByName("K2").SetDateTime(platform::EncodeDate(2021, 3, 31));
        q.ExecQuery();
        scope.Commit();
    }
    // Adds a child row to the area numbered rec. Nothing here checks that the area row exists, so
    // the caller must use a matching REC. Group, name and GASSAN are the same for each child.
    void AddAreaChild(int rec, int rowno, const std::string& pasname, const std::string& key = "")
    {
        TransactionScope scope(DM->IBTransactionDEF);
        Query q(&DM->IBDatabaseDEF, &DM->IBTransactionDEF);
        q.SQL.Add("INSERT INTO CHILD_SERVERDATALIST (GROUPID,DRIVELETTER,REC,ROWNO,ENTTEXT,PASNAME,GASSAN)");
        q.SQL.Add("VALUES (10000,:D,:REC,:ROWNO,'子',:P,10)");
        q.ParamByName("D").SetString(key.empty() ? key_ : key);
        q.ParamByName("REC").SetInteger(rec);
        q.ParamByName("ROWNO").SetInteger(rowno);
        q.ParamByName("P").SetString(pasname);
        q.ExecQuery();
        scope.Commit();
    }
    // Returns the first field of each row as text, so tests that need several columns join them
    // with || in the SELECT. No rows gives an empty vector. Row order is that of the query, so a
    // multi-row check needs an ORDER BY.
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
    // A controller switched to the shared list. Tests that need the flag left alone construct
    // TDataSentakuListCtl themselves.
    std::unique_ptr<TDataSentakuListCtl> Ctl()
    {
        auto c = std::make_unique<TDataSentakuListCtl>();
        c->ServerList = 1;
        return c;
    }
    // Missing parents are created too: "sv0001/b01" makes both the area and its child folder.
    void Mkdir(const std::string& rel) { std::filesystem::create_directories(share_ + "/" + rel); }
    // Shortens each row to its last path part and name, as "sv0003:A". Without a slash rfind gives
    // npos, and npos + 1 wraps to 0, so the whole path is kept. Areas of different drive folders
    // can look alike here.
    static std::vector<std::string> Names(const TDataSentakuRecArray& rows)
    {
        std::vector<std::string> v;
        for (const auto& r : rows) v.push_back(r.PASNAME.substr(r.PASNAME.rfind('/') + 1) + ":" + r.ENTTEXT);
        return v;
    }
    // The drive folder under the share root; the areas lie directly below it.
    std::string share_;
    std::string key_;   // the share root's DRIVELETTER
};

// The number of the highest sorting area plus the offset, padded to four digits: sv0009 with 1
// gives sv0010, and sv0999 with 2 gives sv1001. No areas, or a highest name that is no number,
// counts as 0.
TEST_F(ServerList, TheNextAreaNameFollowsTheHighestNumberedArea)
{
    struct Case {
        std::vector<std::string> areas;   // below the drive folder
        // Added to the highest number; 0 gives back the highest area itself, as with sv0041.
        int offset;
        const char* expected;
    };
    const std::vector<Case> cases = {
        {{"sv0003", "sv0009"}, 1, "sv0010"},
        {{}, 1, "sv0001"},
        {{"sv0009", "svx"}, 1, "sv0001"},   // svx sorts highest and is no number
        {{"sv0041"}, 0, "sv0041"},
        {{"sv0999"}, 2, "sv1001"},
    };
    int n = 0;
    for (const Case& c : cases) {
        // The cases share one table, so each starts from an empty one and numbers its rows from 1
        // again.
        Def("DELETE FROM SERVERDATALIST");
        int rec = 0;
        for (const std::string& a : c.areas) AddArea(++rec, share_ + "/" + a, "A" + a);
        std::string name;
        Ctl()->GetServerDataFolderName(share_, c.offset, name);
        EXPECT_EQ(name, c.expected) << "case " << n++;
    }
    // Another drive folder whose name differs only where this one has "_"
    // does not count for it.
    Def("DELETE FROM SERVERDATALIST");
    // In an SQL LIKE pattern "_" matches any one character. If a_b were used as such a pattern
    // unescaped, it would also find aXb, and the answer would be sv0043 instead of sv0001.
    AddArea(1, root_.Path() + "/srv1/aXb/sv0042", "other");
    std::string name;
    Ctl()->GetServerDataFolderName(root_.Path() + "/srv1/a_b", 1, name);
    EXPECT_EQ(name, "sv0001");
    // The counter-check: the same row does count for its own folder, 42 + 1.
    Ctl()->GetServerDataFolderName(root_.Path() + "/srv1/aXb", 1, name);
    EXPECT_EQ(name, "sv0043");
}

// Mode 1 builds the list from the folders on disk and deletes the drive's stored rows. The new
// rows exist only in memory, with REC 0, until UpdateServerDataListRecord writes them.
TEST_F(ServerList, RebuildingFromTheFoldersListsFreeAreasAndDropsTheDrivesRows)
{
    Mkdir("sv0001/b01");
    Mkdir("sv0001/b02");
    Mkdir("sv0002");
    // Backup folders must be left out on both levels, here one beside the areas and one inside an
    // area. Were they listed, the counts of 2 areas and 2 children below would not hold.
    Mkdir("RIDERARIDIR_BACKUP");
    Mkdir("sv0001/quillonzaimu_backup");
    // A stored area with a child but no folder behind it. It must neither show up in the rebuilt
    // list nor stay in the tables.
    AddArea(5, share_ + "/sv0007", "old");
    AddAreaChild(5, 1, share_ + "/sv0007/b01");

    auto c = Ctl();
    // The first argument is the mode: 1 rebuilds from the folders, 0 loads the stored rows. The
    // second is the drive folder and the third selects the sort order.
    c->ServerExecute(1, share_, 5, false, "");
    ASSERT_EQ(c->RowCount, 2);
    std::vector<std::string> names = Names(c->Rows);
    // Sorted here so that the check does not depend on the order in which the folders were read.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"sv0001:空き領域", "sv0002:空き領域"}));
    // A free area has no dates, so its period text is only the separator, and it has no local
    // folder yet.
    for (const auto& r : c->Rows) {
        EXPECT_EQ(r.KikanText, "～");
        EXPECT_EQ(r.REC, 0);
        EXPECT_EQ(r.NENDO, 0);
        EXPECT_EQ(r.NETDRIVE, 1);
        EXPECT_EQ(r.FullPath, "");
    }
    // Found by path because the row order is not assumed. The reference points into c->Rows, so c
    // must not be reloaded while it is in use.
    const auto& sv1 = c->Rows[0].PASNAME == share_ + "/sv0001" ? c->Rows[0] : c->Rows[1];
    ASSERT_EQ(sv1.ChildCount, 2);
    // The controller's own count covers the children of all areas; it equals that of sv0001
    // because sv0002 has none.
    EXPECT_EQ(c->ChildCount, 2);
    std::vector<std::string> kids;
    for (const auto& k : sv1.Children) {
        EXPECT_EQ(k.GASSAN, gkBunsan);
        EXPECT_EQ(k.ENTTEXT, "空き領域");
        kids.push_back(k.PASNAME);
    }
    std::sort(kids.begin(), kids.end());
    EXPECT_EQ(kids, (std::vector<std::string>{share_ + "/sv0001/b01", share_ + "/sv0001/b02"}));
    EXPECT_TRUE(Column("SELECT REC FROM SERVERDATALIST").empty());
    EXPECT_TRUE(Column("SELECT REC FROM CHILD_SERVERDATALIST").empty());

    // Without the shared-list flag nothing is loaded nor deleted.
    AddArea(5, share_ + "/sv0007", "old");
    // Built without Ctl(), so the shared-list flag is not set. The row added just above must
    // survive even though mode 1 is asked for.
    auto local = std::make_unique<TDataSentakuListCtl>();
    local->ServerExecute(1, share_, 5, false, "");
    EXPECT_EQ(local->RowCount, 0);
    EXPECT_EQ(Column("SELECT REC FROM SERVERDATALIST"), (std::vector<std::string>{"5"}));
}

// Sort 2 puts named areas first, by name, and the free ones after them by folder. An empty name
// and both free-area texts count as unnamed. Sort 5 orders everything by full path.
TEST_F(ServerList, LoadingSortsNamedAreasFirstOrAllByFolder)
{
    AddArea(1, share_ + "/sv0001", "B");
    AddArea(2, share_ + "/sv0002", "空き領域");
    AddArea(3, share_ + "/sv0003", "A");
    AddArea(4, share_ + "/sv0004", "");
    AddArea(5, share_ + "/sv0005", "新しい領域");
    AddAreaChild(3, 1, share_ + "/sv0003/b01");
    AddAreaChild(3, 2, share_ + "/sv0003/b02");
    AddArea(9, root_.Path() + "/elsewhere/sv0001", "Z", 1);   // same drive letter, still listed

    auto c = Ctl();
    // A, B and Z lead although their folders are sv0003, sv0001 and sv0001. The unnamed rows
    // follow as sv0002, sv0004, sv0005, which is folder order and not the order of their texts.
    c->ServerExecute(0, share_, 2, false, "");
    EXPECT_EQ(Names(c->Rows), (std::vector<std::string>{"sv0003:A", "sv0001:B", "sv0001:Z", "sv0002:空き領域",
                                                        "sv0004:", "sv0005:新しい領域"}));
    // The fourth argument turns the name order round. Z in front also shows that the named group
    // still precedes the free areas; a plain reversal of the whole list would start with sv0005.
    c->ServerExecute(0, share_, 2, true, "");
    EXPECT_EQ(Names(c->Rows).front(), "sv0001:Z");
    c->ServerExecute(0, share_, 5, false, "");
    std::vector<std::string> byFolder;
    // Full paths are compared, since two areas end in sv0001 and the short names could not tell
    // them apart.
    for (const auto& r : c->Rows) byFolder.push_back(r.PASNAME);
    EXPECT_TRUE(std::is_sorted(byFolder.begin(), byFolder.end()));
    EXPECT_EQ(c->RowCount, 6);
    EXPECT_EQ(c->ChildCount, 2);
    // Looked up by REC because its position depends on the sort order.
    const auto& a = *std::find_if(c->Rows.begin(), c->Rows.end(), [](const auto& r) { return r.REC == 3; });
    ASSERT_EQ(a.ChildCount, 2);
    EXPECT_EQ(a.Children[0].ROWNO, 1);
    EXPECT_EQ(a.Children[1].PASNAME, share_ + "/sv0003/b02");
    for (const auto& r : c->Rows) {
        EXPECT_EQ(r.NETDRIVE, 1);
        EXPECT_EQ(r.KYOYULOCK, 0);
    }
    EXPECT_EQ(a.KikanText, FormatPeriod(platform::EncodeDate(2020, 4, 1), platform::EncodeDate(2021, 3, 31)));
}

// The shared row is found by its path. The REC passed in is ignored and replaced by the number in
// the shared list, while DATALOCK is handed on to the DATALIST rows with the same path.
TEST_F(ServerList, AnAreaRowIsWrittenOnlyForAnExistingFolderAndPassesItsLock)
{
    Mkdir("sv0001");
    Mkdir("sv0002");
    // Takes REC 4, so the next new area must get 5.
    AddArea(4, share_ + "/sv0009", "old");
    Def("INSERT INTO DATALIST (REC,GROUPID,PASNAME,NETDRIVE) VALUES (12,10000,'" + share_ + "/sv0001',1)");
    Def("INSERT INTO DATALIST (REC,GROUPID,PASNAME,NETDRIVE) VALUES (13,10000,'" + share_ + "/gone',1)");
    auto c = Ctl();

    TDataListRec row;
    row.NETDRIVE = 1;
    row.PASNAME = share_ + "/sv0001";
    row.ENTTEXT = "会社A";
    row.SHOUGOU = "株式会社A";
    row.KISHU = platform::EncodeDate(2020, 4, 1);
    row.KIMATU = platform::EncodeDate(2021, 3, 31);
    row.DATALOCK = 7;
    row.REC = 12;   // the local slot; the shared list has its own numbers
    // The row is new, so its names are stored even though WithNames is 0.
    ASSERT_TRUE(c->UpdateServerDataListRecord(row, 0, true));
    EXPECT_EQ(row.REC, 5);
    EXPECT_EQ(Column("SELECT ENTTEXT FROM SERVERDATALIST WHERE REC=5"), (std::vector<std::string>{"会社A"}));
    EXPECT_EQ(Column("SELECT DATALOCK FROM DATALIST WHERE REC=12"), (std::vector<std::string>{"7"}));

    // Written again: the same row, names only with WithNames 1.
    row.ENTTEXT = "会社A2";
    row.NENDO = 3;
    ASSERT_TRUE(c->UpdateServerDataListRecord(row, 0, true));
    EXPECT_EQ(row.REC, 5);
    // The year moved to 3 but the name stayed 会社A: with 0 an existing row is updated without its
    // names.
    EXPECT_EQ(Column("SELECT ENTTEXT||':'||NENDO FROM SERVERDATALIST WHERE REC=5"), (std::vector<std::string>{"会社A:3"}));
    ASSERT_TRUE(c->UpdateServerDataListRecord(row, 1, true));
    EXPECT_EQ(Column("SELECT ENTTEXT FROM SERVERDATALIST WHERE REC=5"), (std::vector<std::string>{"会社A2"}));

    // A folder that is gone: no shared row, the lock still reaches the local rows.
    TDataListRec gone = row;
    gone.PASNAME = share_ + "/gone";
    gone.DATALOCK = 9;
    // The copy still carries REC 5, yet DATALIST row 13 receives the lock, so the local row is
    // matched by path and not by number.
    ASSERT_TRUE(c->UpdateServerDataListRecord(gone, 1, true));
    // The rows numbered 4 and 5; nothing was added for the missing folder.
    EXPECT_EQ(Column("SELECT COUNT(*) FROM SERVERDATALIST"), (std::vector<std::string>{"2"}));
    EXPECT_EQ(Column("SELECT DATALOCK FROM DATALIST WHERE REC=13"), (std::vector<std::string>{"9"}));

    // Both dates 0: a named row is dropped, a free area kept.
    TDataListRec empty;
    empty.NETDRIVE = 1;
    empty.PASNAME = share_ + "/sv0002";
    empty.ENTTEXT = "空き領域";
    ASSERT_TRUE(c->UpdateServerDataListRecord(empty, 1, true));
    // One above the highest number so far, 5. The folder sv0002 exists, so the free area is
    // stored.
    EXPECT_EQ(empty.REC, 6);
    EXPECT_EQ(Column("SELECT ENTTEXT FROM SERVERDATALIST WHERE REC=6"), (std::vector<std::string>{"空き領域"}));
    // Only the name changes. With both dates still 0, the row no longer passes as a free area, and
    // the write removes it.
    empty.ENTTEXT = "A";
    ASSERT_TRUE(c->UpdateServerDataListRecord(empty, 1, true));
    EXPECT_TRUE(Column("SELECT ENTTEXT FROM SERVERDATALIST WHERE REC=6").empty());

    // A local row (NETDRIVE 0) writes nothing.
    TDataListRec local = row;
    local.NETDRIVE = 0;
    // The copy has the path of DATALIST row 12. The lock there must stay 7, so a stray write would
    // show up as 55.
    local.DATALOCK = 55;
    ASSERT_TRUE(c->UpdateServerDataListRecord(local, 1, true));
    EXPECT_EQ(Column("SELECT DATALOCK FROM DATALIST WHERE REC=12"), (std::vector<std::string>{"7"}));
}

// A child belongs to an area by path: its parent folder must be the PASNAME of a stored area,
// whose REC it takes over. Without such an area the call still returns true but writes nothing.
TEST_F(ServerList, AChildRowNeedsItsAreaInTheList)
{
    Mkdir("sv0001/b01");
    Mkdir("sv0002/b01");
    // Only sv0001 gets an area row. The folder sv0002/b01 exists on disk, so the first write below
    // is held back by the missing row and not by a missing folder.
    AddArea(3, share_ + "/sv0001", "A");
    Def("INSERT INTO DATALIST (REC,GROUPID,PASNAME,NETDRIVE,GASSAN) VALUES (12,10000,'" + share_ + "/sv0001',1,1)");
    Def("INSERT INTO CHILD_DATALIST (REC,ROWNO,GROUPID,PASNAME,NETDRIVE,GASSAN) VALUES (12,1,10000,'" + share_ +
        "/sv0001/b01',1,10)");
    auto c = Ctl();
    TDataListRec child;
    child.NETDRIVE = 1;
    child.GASSAN = gkBunsan;
    child.ROWNO = 1;
    child.ENTTEXT = "支店";
    child.PASNAME = share_ + "/sv0002/b01";
    ASSERT_TRUE(c->UpdateServerDataListChildRecord(child, 0, true));
    EXPECT_EQ(child.REC, 0);
    EXPECT_TRUE(Column("SELECT REC FROM CHILD_SERVERDATALIST").empty());

    child.PASNAME = share_ + "/sv0001/b01";
    child.DATALOCK = 4;
    // A parent row's write passes a child on to the child list.
    ASSERT_TRUE(c->UpdateServerDataListRecord(child, 0, true));
    // The number of the area sv0001, not a new one; ROWNO tells the children of an area apart.
    EXPECT_EQ(child.REC, 3);
    EXPECT_EQ(Column("SELECT REC||':'||ROWNO||':'||ENTTEXT FROM CHILD_SERVERDATALIST"),
              (std::vector<std::string>{"3:1:支店"}));
    EXPECT_EQ(Column("SELECT DATALOCK FROM CHILD_DATALIST"), (std::vector<std::string>{"4"}));
    child.ENTTEXT = "支店2";
    ASSERT_TRUE(c->UpdateServerDataListChildRecord(child, 1, true));
    EXPECT_EQ(Column("SELECT ENTTEXT FROM CHILD_SERVERDATALIST"), (std::vector<std::string>{"支店2"}));

    // Deleting by the area removes every child of it; by the child only that one.
    AddAreaChild(3, 2, share_ + "/sv0001/b02");
    TDataListRec one = child;
    // The path copied from child still ends in b01, yet it is row 2 that goes, so the single
    // delete selects by ROWNO.
    one.ROWNO = 2;
    ASSERT_TRUE(c->DeleteServerDataListChildRecord(one, true));
    EXPECT_EQ(Column("SELECT ROWNO FROM CHILD_SERVERDATALIST"), (std::vector<std::string>{"1"}));
    AddAreaChild(3, 2, share_ + "/sv0001/b02");
    // GASSAN is left at its initial value here, which makes this an area record; the copy above
    // kept gkBunsan and so removed just one child.
    TDataListRec area;
    area.NETDRIVE = 1;
    area.REC = 3;
    area.PASNAME = share_ + "/sv0001";
    ASSERT_TRUE(c->DeleteServerDataListChildRecord(area, true));
    EXPECT_TRUE(Column("SELECT ROWNO FROM CHILD_SERVERDATALIST").empty());
    // A single full-width space counts as a blank path, and the delete refuses it.
    area.PASNAME = "　";
    EXPECT_FALSE(c->DeleteServerDataListChildRecord(area, true));
}

// Two share roots with the same area names: each has its own DRIVELETTER, so
// a rebuild of one leaves the other's rows, each lists only its own areas and
// both number their areas from REC 1.
TEST_F(ServerList, TwoShareRootsKeepTheirListsApart)
{
    const std::string root2 = root_.Path() + "/srv2";
    std::filesystem::create_directories(root2 + "/rideraridir");
    std::string key2;
    ASSERT_TRUE(platform::AddShareRoot(root2, key2));
    ASSERT_NE(key2, key_);
    const std::string share2 = root2 + "/rideraridir";
    // Identical folder names under both roots, so only the key and the full path can tell the rows
    // apart.
    for (const std::string& s : {share_, share2}) {
        std::filesystem::create_directories(s + "/sv0001/b01");
        std::filesystem::create_directories(s + "/sv0002");
    }
    auto c = Ctl();
    // The rebuilds leave the tables without area rows; the loop below stores them.
    c->ServerExecute(1, share_, 5, false, "");
    ASSERT_EQ(c->RowCount, 2);
    c->ServerExecute(1, share2, 5, false, "");
    ASSERT_EQ(c->RowCount, 2);
    for (const std::string& s : {share_, share2}) {
        for (const char* area : {"/sv0001", "/sv0002"}) {
            TDataListRec row;
            row.NETDRIVE = 1;
            row.PASNAME = s + area;
            row.ENTTEXT = "空き領域";
            ASSERT_TRUE(c->UpdateServerDataListRecord(row, 1, true));
            // Numbering starts at 1 for each root. Wrapping the literal in std::string compares
            // the text; two const char pointers would compare addresses.
            EXPECT_EQ(row.REC, area == std::string("/sv0001") ? 1 : 2) << row.PASNAME;
        }
        TDataListRec child;
        child.NETDRIVE = 1;
        // Marks the record as a child, so UpdateServerDataListRecord passes it to the child list.
        child.GASSAN = gkBunsan;
        child.ROWNO = 1;
        child.ENTTEXT = "空き領域";
        child.PASNAME = s + "/sv0001/b01";
        ASSERT_TRUE(c->UpdateServerDataListRecord(child, 1, true));
    }
    const std::string byKey = "SELECT DRIVELETTER||':'||REC||':'||PASNAME FROM SERVERDATALIST ORDER BY DRIVELETTER,REC";
    // Matches the ORDER BY of byKey only if the first root's key sorts before the second's.
    const std::vector<std::string> both = {key_ + ":1:" + share_ + "/sv0001", key_ + ":2:" + share_ + "/sv0002",
                                           key2 + ":1:" + share2 + "/sv0001", key2 + ":2:" + share2 + "/sv0002"};
    EXPECT_EQ(Column(byKey), both);

    // Mode 0 lists only the drive's own areas and children.
    for (const std::string& s : {share_, share2}) {
        c->ServerExecute(0, s, 5, false, "");
        ASSERT_EQ(c->RowCount, 2) << s;
        EXPECT_EQ(c->Rows[0].PASNAME, s + "/sv0001");
        EXPECT_EQ(c->Rows[1].PASNAME, s + "/sv0002");
        ASSERT_EQ(c->ChildCount, 1);
        // The controller's Children is a flat list over all its areas, so index 0 is the only
        // child of this root.
        EXPECT_EQ(c->Children[0].PASNAME, s + "/sv0001/b01");
    }

    // A rebuild of the first root replaces only its rows.
    std::filesystem::create_directories(share_ + "/sv0003");
    // Three areas in memory, but no stored row left for this root: both[0] and both[1] are gone,
    // and sv0003 is not written by the rebuild.
    c->ServerExecute(1, share_, 5, false, "");
    EXPECT_EQ(c->RowCount, 3);
    EXPECT_EQ(Column(byKey), (std::vector<std::string>{both[2], both[3]}));
    EXPECT_EQ(Column("SELECT DRIVELETTER||':'||PASNAME FROM CHILD_SERVERDATALIST"),
              (std::vector<std::string>{key2 + ":" + share2 + "/sv0001/b01"}));

    // The data list's delete of an area's children stays on its own root.
    TDataListRec own;
    own.NETDRIVE = 1;
    own.REC = 1;
    own.GASSAN = gkGassan;
    // REC 1 was given out under both roots, so the path is needed to say which area is meant.
    own.PASNAME = share2 + "/sv0001";
    // With the flag off this is a delete from the local data list, and it must still clear the
    // area's shared children.
    c->ServerList = 0;
    ASSERT_TRUE(c->DeleteDataListChildRecord(own, true));
    EXPECT_TRUE(Column("SELECT PASNAME FROM CHILD_SERVERDATALIST").empty());
}

// Turns a share path into SysDir plus the four-digit REC of the DATALIST row with that path, so
// REC 12 gives /0012. None of these folders exist here; the answer comes from the table alone.
TEST_F(ServerList, TheWorkingFolderOfAnAreaIsItsLocalSlot)
{
    SystemDef.SysDir = "/local/DATA";
    Def("INSERT INTO DATALIST (REC,GROUPID,PASNAME,NETDRIVE) VALUES (12,10000,'/X/sh/sv0003',1)");
    auto c = std::make_unique<TDataSentakuListCtl>();
    struct Case {
        const char* path;
        // Decides how the path is read. For gkBunsan the last part is split off, the rest is
        // looked up and the part is appended again. For the other kinds the whole path must match,
        // so the same b01 path gives an empty result with gkNormal.
        Byte kind;
        const char* expected;
    };
    const std::vector<Case> cases = {
        {"/X/sh/sv0003/b01", gkBunsan, "/local/DATA/0012/b01"},
        {"/X/sh/sv0003", gkNormal, "/local/DATA/0012"},
        {"/X/sh/sv0003", gkGassan, "/local/DATA/0012"},
        {"/X/sh/sv0004", gkNormal, ""},
        {"/X/sh/sv0003/b01", gkNormal, ""},
        {"", gkNormal, ""},
    };
    for (const Case& k : cases) {
        // A path that is not found must clear the output, not leave the old text in it.
        std::string full = "stale";
        c->GetServerFullPath(k.path, k.kind, full);
        EXPECT_EQ(full, k.expected) << k.path << " " << int(k.kind);
    }
}

// Takes the place of the message dialogs: it answers 1 at once and keeps what would have been
// shown. Only ShowMessageBox is recorded, so an empty shown says nothing about ShowMessageBox2.
class RecordedBoxes : public IMessageBoxHost {
public:
    int ShowMessageBox2(TMessage2InfoRec&) override { return 1; }
    int ShowMessageBox(TMessageInfoRec& info) override
    {
        shown.push_back(info);
        return 1;
    }
    std::vector<TMessageInfoRec> shown;
};

// Shared fetch and store between an area folder and the local working slot.
class SharedTransfer : public ServerList {
protected:
    void SetUp() override
    {
        ServerList::SetUp();
        // The host is shared by the whole program. The previous one is kept so that TearDown can
        // put it back; otherwise later tests would still report into this fixture's boxes.
        previous_ = SetMessageBoxHost(boxes_);
    }
    void TearDown() override
    {
        SetMessageBoxHost(previous_);
        ServerList::TearDown();
    }
    // A data set's files: its information file and a stand-in database file.
    void DataSet(const std::string& folder, const std::string& content, std::uint8_t status = 1,
                 std::uint8_t gassan = 0, const std::string& name = "会社")
    {
        std::filesystem::create_directories(folder);
        // The temporary stream is closed at the end of the statement, so the content is on disk
        // before anything reads it.
        std::ofstream(folder + "/hxacc.fdb", std::ios::binary) << content;
        TDataInfomation info;
        TDataInfomationRec rec;
        // Fills the whole record first; called later, it would overwrite the fields set below.
        info.InitDataInfoRec(rec);
        rec.Status = status;
        rec.GassanKbn = gassan;
        rec.DataListName = name;
        rec.Shougou = name + "株式会社";
        rec.Kishu = "2020/04/01";
        rec.Kimatu = "2021/03/31";
        info.WriteIniFile(folder, "", rec);
    }
    // A missing file reads as an empty string, so a check against a non-empty text also proves
    // that the file exists.
    static std::string Content(const std::string& file)
    {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // Inserts the local DATALIST row for an area and returns the matching record. The slot is the
    // padded REC, for example /0003 for 3. The slot folder itself is not created.
    TDataSentakuRec SharedRow(int rec, const std::string& area)
    {
        Def("INSERT INTO DATALIST (REC,GROUPID,PASNAME,NETDRIVE) VALUES (" + std::to_string(rec) + ",10000,'" + area +
            "',1)");
        TDataSentakuRec row;
        row.REC = rec;
        row.PASNAME = area;
        row.NETDRIVE = 1;
        char slot[16];
        std::snprintf(slot, sizeof slot, "/%.4d", rec);
        row.FullPath = sysDir_ + slot;
        return row;
    }
    std::shared_ptr<RecordedBoxes> boxes_ = std::make_shared<RecordedBoxes>();
    std::shared_ptr<IMessageBoxHost> previous_;
};

// Status 10 in the area's information file marks the data set as broken. KyoyuDataDown then
// returns -1, shows one box and leaves the local slot without a database.
TEST_F(SharedTransfer, ABrokenAreaIsReportedAndNothingIsCopied)
{
    const std::string area = share_ + "/sv0001";
    DataSet(area, "server", 10, 0, "壊れた会社");
    TDataSentakuRec row = SharedRow(3, area);
    auto c = std::make_unique<TDataSentakuListCtl>();
    EXPECT_EQ(c->KyoyuDataDown(row, 0), -1);
    ASSERT_EQ(boxes_->shown.size(), 1u);
    EXPECT_EQ(boxes_->shown[0].MainText,
              "共有サーバー上のデータが破損しているため、共有データの取得を中止します。\r"
              "データのバックアップを行っている場合は、適正な方法で破損前の状態へ戻して下さい。");
    EXPECT_EQ(boxes_->shown[0].Caption, "選択データの状態");
    EXPECT_EQ(boxes_->shown[0].Lines.at(0), "【データフォルダ】");
    EXPECT_EQ(boxes_->shown[0].Lines.at(1), "　" + area);
    EXPECT_FALSE(std::filesystem::exists(row.FullPath + "/hxacc.fdb"));
    // SharedRow stores no ENTTEXT, so the name was taken from the area's information file although
    // the fetch stopped. The share lock is 0, as nothing was taken out.
    EXPECT_EQ(Column("SELECT ENTTEXT||':'||KYOYULOCK FROM DATALIST WHERE REC=3"),
              (std::vector<std::string>{"壊れた会社:0"}));
}

// The second argument 1 is the quiet mode. The result is 0 either way, so only the box tells the
// two calls apart.
TEST_F(SharedTransfer, AMissingAreaIsReportedOnlyOutsideTheQuietMode)
{
    TDataSentakuRec row = SharedRow(3, share_ + "/gone");
    row.ENTTEXT = "A";
    auto c = std::make_unique<TDataSentakuListCtl>();
    EXPECT_EQ(c->KyoyuDataDown(row, 1), 0);
    EXPECT_TRUE(boxes_->shown.empty());
    EXPECT_EQ(c->KyoyuDataDown(row, 0), 0);
    ASSERT_EQ(boxes_->shown.size(), 1u);
    EXPECT_EQ(boxes_->shown[0].Lines, (std::vector<std::string>{"【共有データパス】", share_ + "/gone"}));
    // Without a local folder the call ends with 0 and no further box, even outside the quiet mode.
    row.FullPath.clear();
    EXPECT_EQ(c->KyoyuDataDown(row, 0), 0);
    EXPECT_EQ(boxes_->shown.size(), 1u);
}

// The full round trip. The fetch copies the parent and each child folder holding a data set, fills
// row.Children and sets the share locks to 1. The store copies everything back and resets the
// locks to 0.
TEST_F(SharedTransfer, ACombinedAreaIsFetchedWithItsChildrenAndStoredBack)
{
    const std::string area = share_ + "/sv0002";
    DataSet(area, "parent", 1, 1, "合算");
    DataSet(area + "/01", "child1", 1, 10, "子1");
    std::filesystem::create_directories(area + "/02");   // no data set
    DataSet(area + "/03", "child3", 1, 10, "子3");
    TDataSentakuRec row = SharedRow(4, area);
    auto c = std::make_unique<TDataSentakuListCtl>();
    ASSERT_EQ(c->KyoyuDataDown(row, 1), 1);
    EXPECT_TRUE(boxes_->shown.empty());
    EXPECT_EQ(Content(row.FullPath + "/hxacc.fdb"), "parent");
    EXPECT_EQ(Content(row.FullPath + "/01/hxacc.fdb"), "child1");
    EXPECT_EQ(Content(row.FullPath + "/03/hxacc.fdb"), "child3");
    ASSERT_EQ(row.Children.size(), 2u);
    EXPECT_EQ(row.Children[0].ROWNO, 1);
    // ROWNO follows the folder name, not the position: 03 stays 3 although 02 was skipped.
    EXPECT_EQ(row.Children[1].ROWNO, 3);
    EXPECT_EQ(Column("SELECT ROWNO||':'||KYOYULOCK FROM CHILD_DATALIST WHERE REC=4 ORDER BY ROWNO"),
              (std::vector<std::string>{"1:1", "3:1"}));
    EXPECT_EQ(Column("SELECT KYOYULOCK FROM DATALIST WHERE REC=4"), (std::vector<std::string>{"1"}));

    // Worked on here, then stored back.
    std::ofstream(row.FullPath + "/hxacc.fdb", std::ios::binary) << "parent2";
    std::ofstream(row.FullPath + "/03/hxacc.fdb", std::ios::binary) << "child3b";
    // The store needs a local folder for each child. Cutting the area path off PASNAME leaves
    // "/03", which is appended to the parent's slot.
    for (auto& child : row.Children) child.FullPath = row.FullPath + child.PASNAME.substr(area.size());
    ASSERT_EQ(c->KyoyuDataUp(row, 1), 1);
    EXPECT_EQ(Content(area + "/hxacc.fdb"), "parent2");
    EXPECT_EQ(Content(area + "/01/hxacc.fdb"), "child1");
    EXPECT_EQ(Content(area + "/03/hxacc.fdb"), "child3b");
    EXPECT_EQ(Column("SELECT KYOYULOCK FROM DATALIST WHERE REC=4"), (std::vector<std::string>{"0"}));
    EXPECT_EQ(Column("SELECT ROWNO||':'||KYOYULOCK FROM CHILD_DATALIST WHERE REC=4 ORDER BY ROWNO"),
              (std::vector<std::string>{"1:0", "3:0"}));

    // A child whose store fails fails the store; nothing of the area is removed.
    TDataSentakuRec again = row;
    // Index 1 is the child with ROWNO 3; child 1 can still be stored.
    again.Children[1].PASNAME = "";   // no area folder to store into
    EXPECT_EQ(c->KyoyuDataUp(again, 1), 0);
    EXPECT_EQ(Content(area + "/01/hxacc.fdb"), "child1");
    EXPECT_EQ(Content(area + "/03/hxacc.fdb"), "child3b");
}

// Children are stored before the parent, so a failing parent must undo children already written.
// Afterwards the area holds the old data set, the locks stay set, and the same store can be
// repeated.
TEST_F(SharedTransfer, AParentThatFailsTakesBackTheChildrenStoredBeforeIt)
{
    const std::string area = share_ + "/sv0005";
    DataSet(area, "parent", 1, 1, "合算");
    DataSet(area + "/01", "child1", 1, 10, "子1");
    DataSet(area + "/02", "child2", 1, 10, "子2");
    TDataSentakuRec row = SharedRow(6, area);
    auto c = std::make_unique<TDataSentakuListCtl>();
    ASSERT_EQ(c->KyoyuDataDown(row, 1), 1);
    ASSERT_EQ(row.Children.size(), 2u);
    for (auto& child : row.Children) child.FullPath = row.FullPath + child.PASNAME.substr(area.size());
    // Reads the information files of both children on both sides. Comparing the full text catches
    // any change to them, the share state included.
    auto states = [&] {
        std::vector<std::string> all;
        for (const std::string& f : {area + "/01", area + "/02", row.FullPath + "/01", row.FullPath + "/02"})
            all.push_back(Content(TDataInfomation::IniFileName(f)));
        return all;
    };
    // Taken after the fetch, so it describes the copy as taken out, the state a failed store has
    // to return to.
    const std::vector<std::string> before = states();

    // Both children were worked on and are stored; the parent's own database is gone.
    std::ofstream(row.FullPath + "/01/hxacc.fdb", std::ios::binary) << "child1b";
    std::ofstream(row.FullPath + "/02/hxacc.fdb", std::ios::binary) << "child2b";
    // A file the area never had. Undoing must delete it there; restoring the old files alone would
    // leave it behind.
    std::ofstream(row.FullPath + "/02/hxacc.new", std::ios::binary) << "extra";
    // Makes the parent's store fail while both children can still be stored.
    std::filesystem::remove(row.FullPath + "/hxacc.fdb");
    EXPECT_EQ(c->KyoyuDataUp(row, 1), 0);

    // The area holds the old data set, whole; no file was left beside it.
    EXPECT_EQ(Content(area + "/hxacc.fdb"), "parent");
    EXPECT_EQ(Content(area + "/01/hxacc.fdb"), "child1");
    EXPECT_EQ(Content(area + "/02/hxacc.fdb"), "child2");
    EXPECT_FALSE(std::filesystem::exists(area + "/02/hxacc.new"));
    // Searching with rfind from position 0 only matches at the start, so this looks for names
    // beginning with a dot. hxacc.fdb passes, since its dot comes later.
    for (const std::string& f : {area + "/01", area + "/02"})
        for (const auto& e : std::filesystem::directory_iterator(f))
            EXPECT_EQ(e.path().filename().string().rfind(".", 0), std::string::npos) << e.path();
    // Both sides keep their share states: the copy is still taken out here.
    EXPECT_EQ(states(), before);
    EXPECT_EQ(Column("SELECT ROWNO||':'||KYOYULOCK FROM CHILD_DATALIST WHERE REC=6 ORDER BY ROWNO"),
              (std::vector<std::string>{"1:1", "2:1"}));
    EXPECT_EQ(Column("SELECT KYOYULOCK FROM DATALIST WHERE REC=6"), (std::vector<std::string>{"1"}));
    // The local work is untouched and can be stored once the parent is whole again.
    EXPECT_EQ(Content(row.FullPath + "/02/hxacc.fdb"), "child2b");
    // Giving the parent its database back is enough; the same row, with its children's paths, is
    // stored without a new fetch.
    std::ofstream(row.FullPath + "/hxacc.fdb", std::ios::binary) << "parent2";
    ASSERT_EQ(c->KyoyuDataUp(row, 1), 1);
    EXPECT_EQ(Content(area + "/hxacc.fdb"), "parent2");
    EXPECT_EQ(Content(area + "/02/hxacc.fdb"), "child2b");
    // A successful store must not leave such dot files behind either.
    for (const std::string& f : {area + "/01", area + "/02"})
        for (const auto& e : std::filesystem::directory_iterator(f))
            EXPECT_EQ(e.path().filename().string().rfind(".", 0), std::string::npos) << e.path();
}

}  // namespace
