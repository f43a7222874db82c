// Combined parents and their distributed children against real company databases.
#include "dataselect/gassan_data.h"
#include "dataselect/data_list_update.h"
#include "db/accreg.h"
#include "db/data_infomation.h"
#include "tests/db/dm_fixture.h"

#include <filesystem>

using namespace dmtest;
using platform::fb::Query;
using platform::fb::TransactionScope;
namespace fs = std::filesystem;

namespace {

// Runs TGassanDataCtl on Firebird files in a temporary system folder: it lists a parent's
// children, adds a child as an emptied copy of the parent and changes the parent's combination
// settings. The suite makes one empty control and one empty company database, and tests work on
// copies; MakeParent fills the company copy as ParentSpec says and adds the parent's data-list row
// with REC 1. Ctl() gives a controller for that parent. Dat and DatOne connect the company
// database for one call through the same DM the controller uses, so it has to be disconnected
// between steps; Def uses the control connection SetUp leaves open.
struct ParentSpec {
    int dataType = 1;     // 3 with code type 1: medical data
    int siten = 0;        // facility mode
    int gassan = 1;       // 合算データ区分
    int listGassan = 1;   // GASSAN of the data-list row
    std::string shougou = "合算テスト商事";
};

class Gassan : public DataRoot {
protected:
    // The empty databases are made once and copied for each test.
    static void SetUpTestSuite()
    {
        // Shared by all tests of the suite, so nothing may write to these two files; tests change
        // their copies.
        templates_ = std::make_unique<hxtest::TempDir>("hx-gassan");
        hxtest::CreateControlDb(*templates_ / "control.fdb");
        hxtest::CreateCompanyDb(*templates_ / "company.fdb");
    }
    static void TearDownTestSuite() { templates_.reset(); }

    void SetUp() override
    {
        DataRoot::SetUp();
        ::ConnectMode = 0;
        // The same group number stands in the DATALIST and CHILD_DATALIST rows the helpers insert.
        SystemDef.GroupId = 10000;
        SystemDef.SysDbVerMajor = 12;
        SystemDef.SysDbVerMinor1 = 0;
        SystemDef.SysDbVerMinor2 = 0;
        // The control database must be in place before the connection below is made.
        fs::copy_file(*templates_ / "control.fdb", sysDir_ + "/hxaccdef.fdb");
        ASSERT_TRUE(DM->fnAccDefConnected("", 1));
        InstallDataListUpdate();
        parent_ = sysDir_ + "/0001";
        fs::create_directories(parent_);
    }
    void TearDown() override
    {
        // Cleared together with the connection mode so that neither reaches the next test.
        DataListUpdateProc = nullptr;
        ::ConnectMode = 0;
        DataRoot::TearDown();
    }

    // Statements on the company database of folder (connected for the call).
    void Dat(const std::string& folder, const std::vector<std::string>& sqls)
    {
        ASSERT_TRUE(DM->fnAccDatConnected("", folder, 0));
        {
            // The inner block ends the query and its transaction before the database is
            // disconnected. All statements share this one transaction, committed after the last.
            TransactionScope scope(DM->IBTransactionDAT);
            Query q(&DM->IBDatabaseDAT, &DM->IBTransactionDAT);
            for (const std::string& sql : sqls) {
                q.Close();
                // Add appends a line, so without the clearing the next statement would be joined
                // to the one before.
                q.SQL.Clear();
                q.SQL.Add(sql);
                q.ExecQuery();
            }
            q.Close();
            scope.Commit();
        }
        DM->fnAccDatDisconnect(folder, 0, 0);
    }
    std::string DatOne(const std::string& folder, const std::string& sql)
    {
        // Tells a query without rows from one whose first field is empty.
        std::string out = "<none>";
        // EXPECT and not ASSERT as in Dat: GoogleTest's ASSERT macros return without a value and
        // so need a void function.
        EXPECT_TRUE(DM->fnAccDatConnected("", folder, 0));
        {
            TransactionScope scope(DM->IBTransactionDAT);
            Query q(&DM->IBDatabaseDAT, &DM->IBTransactionDAT);
            q.SQL.Add(sql);
            q.ExecQuery();
            if (!q.Eof()) out = q.Fields(0).AsString();
            q.Close();
            scope.Commit();
        }
        DM->fnAccDatDisconnect(folder, 0, 0);
        return out;
    }
    std::string Reg(const std::string& folder, const std::string& code)
    {
        return DatOne(folder, "SELECT ATEXT FROM ACCREG WHERE AGROUP='基本設定' AND ACODE='" + code + "'");
    }
    std::string Def(const std::string& sql, bool exec = false)
    {
        TransactionScope scope(DM->IBTransactionDEF);
        Query q(&DM->IBDatabaseDEF, &DM->IBTransactionDEF);
        q.SQL.Add(sql);
        q.ExecQuery();
        std::string out = "<none>";
        // Statements run with exec have no row to read, so the fetch is skipped for them.
        if (!exec && !q.Eof()) out = q.Fields(0).AsString();
        q.Close();
        scope.Commit();
        return out;
    }

    // The parent's company database with entries, balances, totals and facilities.
    void MakeParent(const ParentSpec& s)
    {
        fs::copy_file(*templates_ / "company.fdb", parent_ + "/" + AccDataFile);
        // Amounts, totals and generators are set to non-zero values so that a zero in a child
        // shows that it was emptied. The opening balances are three rows: account 111 for the
        // whole company and for facility 01, and account 811 for the whole company only. The
        // doubled apostrophe stores the facility code 1'.
        std::vector<std::string> sql = {
            "INSERT INTO ACCDEF1 (REC, DATATYPE, CODETYPE, SHOUGOU, KISHU, KIMATU, KAISI, SIME, KAISINO, NENDO, SITEN,"
            " KANSA_LOCK, KANSA_DATE) VALUES (1, " + std::to_string(s.dataType) + ", 1, '" + s.shougou +
                "', '2019-04-01', '2020-03-31', '2019-04-01', 99, 4, 2019, " + std::to_string(s.siten) + ", 1, '2020-01-10')",
            "INSERT INTO ACCREG (AGROUP, ACODE, ATYPE, ATEXT) VALUES ('基本設定', '合算データ区分', '整数', '" +
                std::to_string(s.gassan) + "')",
            "INSERT INTO ACCREG (AGROUP, ACODE, ATYPE, ATEXT) VALUES ('基本設定', '合算データ数', '整数', '2')",
            "INSERT INTO ACCREG (AGROUP, ACODE, ATYPE, ATEXT) VALUES ('会社', '代表者', '文字', '山田')",
            // Facilities first: a facility's insert trigger gives it balance rows of the accounts there are.
            "INSERT INTO SISETUMST (SCODE, SNAME) VALUES ('01', '本院')",
            "INSERT INTO SISETUMST (SCODE, SNAME) VALUES ('02', '分院')",
            "INSERT INTO SISETUMST (SCODE, SNAME) VALUES ('1''', '引用符')",
            "INSERT INTO KAMOKUMST (KCODE, USERCODE) VALUES ('111', '111')",
            "INSERT INTO KAMOKUMST (KCODE, USERCODE) VALUES ('811', '811')",
            "INSERT INTO SIWAKE (REC, SWKREC, TAISHAKU, HIZUKE, MNUM, SCODE, KCODE, NUK, ZEI)"
            " VALUES (1, 1, 1, '2019-05-01', 2, '01', '111', 1000, 80)",
            "INSERT INTO SIWAKE (REC, SWKREC, TAISHAKU, HIZUKE, MNUM, SCODE, KCODE, NUK, ZEI)"
            " VALUES (2, 1, 2, '2019-05-01', 2, '01', '811', 1000, 80)",
            "INSERT INTO KAKOSIWAKE1 (REC, SWKREC, TAISHAKU, HIZUKE, KCODE) VALUES (1, 1, 1, '2018-05-01', '111')",
            "INSERT INTO KAKOSIWAKE2 (REC, SWKREC, TAISHAKU, HIZUKE, KCODE) VALUES (1, 1, 1, '2017-05-01', '111')",
            "INSERT INTO KS_SISAN (REC, SCODE, KCODE, HCODE, MEISYOU, SIHAKCODE, SIHAHCODE, SYUNYUKCODE, SYUNYUHCODE)"
            " VALUES (1, ' ', '111', ' ', '車両', NULL, NULL, NULL, NULL)",
            "INSERT INTO KAMOKU_SZ (SCODE, KCODE, HCODE, BCODE, KAISIZAN, HAIBUN16, KISHU_KOMI)"
            " VALUES (' ', '111', ' ', ' ', 500, 5, 7)",
            "INSERT INTO KAMOKU_SZ (SCODE, KCODE, HCODE, BCODE, KAISIZAN) VALUES ('01', '111', ' ', ' ', 300)",
            "INSERT INTO KAMOKU_SZ (SCODE, KCODE, HCODE, BCODE, KAISIZAN) VALUES (' ', '811', ' ', ' ', 200)",
            "INSERT INTO KAMOKU_TAX (SCODE, BCODE, KKUBUN, MNUM, KAR, KAS) VALUES (' ', ' ', 1, 2, 80, 9)",
            "INSERT INTO KAKOZAN (NENDO, SCODE, BCODE, KCODE, HCODE, KISHU, KOMIZAN_1, HAIBUN_16)"
            " VALUES (2018, ' ', ' ', '111', ' ', 4, 600, 3)",
            "SET GENERATOR SIWAKE_REC_GEN TO 7",
            "SET GENERATOR SIWAKE00_GEN TO 2",
            "SET GENERATOR SIWAKE42_GEN TO 3",
            "SET GENERATOR SIWAKE99_GEN TO 4",
            "SET GENERATOR KSSISAN_GEN TO 5",
        };
        Dat(parent_, sql);
        // SHOUGOU is left empty here and filled only in ACCDEF1, so a company name found later in
        // a list row must have come from the company database.
        Def("INSERT INTO DATALIST (REC,GROUPID,ENTTEXT,SHOUGOU,PASNAME,NETDRIVE,DATATYPE,CODETYPE,NENDO,GASSAN)"
            " VALUES (1,10000,'合算','','" + parent_ + "',0,1,1,1," + std::to_string(s.listGassan) + ")",
            true);
    }
    void AddChildRow(int rowNo, const std::string& pasname)
    {
        // REC 1 ties the row to the parent. ROWNO is given freely and need not match the folder's
        // number.
        Def("INSERT INTO CHILD_DATALIST (REC,ROWNO,GROUPID,ENTTEXT,SHOUGOU,PASNAME,NETDRIVE,GASSAN)"
            " VALUES (1," + std::to_string(rowNo) + ",10000,'子','子','" + pasname + "',0,10)",
            true);
    }
    void Folders(const std::vector<std::string>& names)
    {
        for (const std::string& n : names) fs::create_directories(parent_ + "/" + n);
    }
    std::unique_ptr<TGassanDataCtl> Ctl()
    {
        auto c = std::make_unique<TGassanDataCtl>();
        // The trailing slash is deliberate: the controller is expected to drop it, and child paths
        // are compared without a doubled one.
        c->SetDataPath(parent_ + "/");
        c->SetParentRec(1);
        return c;
    }
    static std::vector<std::string> Paths(const TGassanDataCtl& c)
    {
        std::vector<std::string> out;
        // Path, row number and code joined by "#"; a child without a code ends in a bare "#", as
        // in "/001#5#".
        for (const auto& ch : c.Children) out.push_back(ch.Path + "#" + std::to_string(ch.RowNo) + "#" + ch.Code);
        return out;
    }
    int SubFolderCount() const
    {
        int n = 0;
        // Only directories count, so the parent's database file does not disturb the number.
        for (const auto& e : fs::directory_iterator(parent_)) n += e.is_directory() ? 1 : 0;
        return n;
    }

    static std::unique_ptr<hxtest::TempDir> templates_;
    std::string parent_;
};

std::unique_ptr<hxtest::TempDir> Gassan::templates_;

TEST_F(Gassan, NextFolderNameTakesTheGreatestNumberAndStopsAt999)
{
    // The next name is the greatest number plus one, 005 to 006. The gap at 003 is not filled and
    // "backup" is passed over.
    Folders({"001", "002", "005", "backup"});
    TGassanDataCtl c;
    std::string name = "x";
    c.NextFolderName(parent_, 1, name);
    EXPECT_EQ(name, "006");
    // A folder that does not exist gives an empty name, and the value of the call before is
    // overwritten.
    c.NextFolderName(sysDir_ + "/missing", 1, name);
    EXPECT_EQ(name, "");

    Folders({"999"});
    c.SetDataPath(parent_);
    const int before = SubFolderCount();
    // Caught by hand because the text is checked too. Running out of numbers throws, while the
    // other failures tested here return false.
    try {
        c.AddChildData("");
        ADD_FAILURE() << "no exception";
    } catch (const EGassanDataError& e) {
        EXPECT_STREQ(e.what(), "作成できるフォルダ名は[999]までです。");
    }
    EXPECT_EQ(SubFolderCount(), before);
}

TEST_F(Gassan, ChildListFromNumberedFoldersInNameOrder)
{
    MakeParent({});
    // For ordinary data "backup", "00" and "000" are no children, which leaves "001" and "7".
    Folders({"backup", "000", "00", "7", "001"});
    AddChildRow(5, parent_ + "/001");
    auto c = Ctl();
    EXPECT_EQ(c->DataPath(), parent_);
    c->SetActive(true);
    EXPECT_TRUE(c->Active());
    // "001" sorts before "7"; the row of 001 gives its ROWNO; "7" is listed as 007.
    EXPECT_EQ(Paths(*c), (std::vector<std::string>{parent_ + "/001#5#", parent_ + "/007#2#"}));
    EXPECT_EQ(c->GassanData.ParentRec, 1);
    EXPECT_EQ(c->GassanData.ParentPath, parent_);
    EXPECT_EQ(c->GassanData.ChildCount, 2);
    EXPECT_EQ(c->GassanData.SitenMode, 0);
    EXPECT_FALSE(DM->IBDatabaseDAT.Connected());
    // The list holds the three-digit form, so the folder's own name "7" is not found.
    EXPECT_EQ(c->IndexOfChildPath(parent_ + "/007"), 1);
    EXPECT_EQ(c->IndexOfChildPath(parent_ + "/7"), -1);
    // One above the greatest row number, 5; neither the folder 007 nor the count of two decides
    // it.
    EXPECT_EQ(c->NextChildNumber(1), 6);

    // A new path makes the list inactive.
    c->SetDataPath(sysDir_ + "/0002");
    EXPECT_FALSE(c->Active());
}

TEST_F(Gassan, MedicalAndFacilityNaming)
{
    ParentSpec s;
    s.dataType = 3;
    s.siten = 1;
    MakeParent(s);
    // "000" has three digits and is left out here; "7" is listed as 07. Neither folder has a child
    // row, so they are numbered 1 and 2 by position.
    Folders({"00", "7", "000"});
    auto c = Ctl();
    c->SetActive(true);
    // Medical data: "00" is a child; in facility mode names are two-digit codes.
    EXPECT_EQ(Paths(*c), (std::vector<std::string>{parent_ + "/00#1#00", parent_ + "/07#2#07"}));
    EXPECT_EQ(c->GassanData.SitenMode, 1);
    // Counted from the facility table, where MakeParent put 01, 02 and 1', and not from the two
    // folders listed.
    EXPECT_EQ(c->GassanData.ChildCount, 3);   // facilities other than the whole company
}

TEST_F(Gassan, ServerModeAndPlainParent)
{
    MakeParent({});
    Folders({"001"});
    auto c = Ctl();
    // A marker entry: if activating in server mode rebuilt the list, it would be replaced by
    // folder 001.
    c->Children.push_back({9, 9, "", "keep"});
    ::ConnectMode = 1;
    c->SetActive(true);
    ASSERT_EQ(c->Children.size(), 1u);
    EXPECT_EQ(c->Children[0].Path, "keep");

    // A parent that is not combined lists its child rows as they are.
    ::ConnectMode = 0;
    Dat(parent_, {"UPDATE ACCREG SET ATEXT='0' WHERE ACODE='合算データ区分'"});
    AddChildRow(2, parent_ + "/abc");
    // Activating again rereads the settings. The folder 001 is now ignored, and "abc" is listed
    // although it has no number and was never created.
    c->SetActive(true);
    EXPECT_EQ(Paths(*c), (std::vector<std::string>{parent_ + "/abc#2#"}));
}

TEST_F(Gassan, AddedChildIsAnEmptiedCopyOfTheParent)
{
    MakeParent({});
    Folders({"001"});
    // Row number and folder number run separately: the new child becomes folder 002 but ROWNO 4,
    // one above this 3.
    AddChildRow(3, parent_ + "/001");
    auto c = Ctl();
    c->SetActive(true);
    // Kept in a variable so that messages the controller showed are reported before the assertion
    // ends the test.
    const bool added = c->AddChildData("");
    for (const auto& m : dialogs_->shown) ADD_FAILURE() << m.text;
    ASSERT_TRUE(added);
    const std::string child = parent_ + "/002";
    // ChildPath is empty again once the child is finished; the failing case below expects the
    // same.
    EXPECT_TRUE(c->ChildPath.empty());
    ASSERT_EQ(c->Children.size(), 2u);
    EXPECT_EQ(c->Children[1].Path, child);
    EXPECT_EQ(c->Children[1].RowNo, 4);
    EXPECT_FALSE(DM->IBDatabaseDAT.Connected());

    // Entries, totals and generators are gone; accounts, facilities and settings stay.
    const std::vector<std::pair<std::string, std::string>> checks = {
        {"SELECT COUNT(*) FROM SIWAKE", "0"},
        {"SELECT COUNT(*) FROM KAKOSIWAKE1", "0"},
        {"SELECT COUNT(*) FROM KAKOSIWAKE2", "0"},
        {"SELECT COUNT(*) FROM KS_SISAN", "0"},
        {"SELECT COUNT(*) FROM KAMOKU_MS WHERE KAR_NUK<>0 OR KAR_TAX<>0 OR KAS_NUK<>0 OR KAS_TAX<>0", "0"},
        {"SELECT COUNT(*) FROM KAMOKU_MS", "2"},
        {"SELECT SUM(KAISIZAN+HAIBUN16+KISHU_KOMI) FROM KAMOKU_SZ", "0"},
        {"SELECT COUNT(*) FROM KAMOKU_SZ", "3"},
        {"SELECT SUM(KAR+KAS) FROM KAMOKU_TAX", "0"},
        {"SELECT KISHU+KOMIZAN_1+HAIBUN_16 FROM KAKOZAN", "0"},
        {"SELECT TRIGGER_SWITCH FROM KAKOZAN", "1"},
        {"SELECT SUM(SIWAKECOUNT) FROM SISETUMST", "0"},
        {"SELECT COUNT(*) FROM SISETUMST", "4"},
        {"SELECT COUNT(*) FROM KAMOKUMST", "2"},
        {"SELECT SHOUGOU FROM ACCDEF1", "合算テスト商事"},
        {"SELECT KANSA_LOCK FROM ACCDEF1", "0"},
        {"SELECT ATEXT FROM ACCREG WHERE ACODE='代表者'", "山田"},
        {"SELECT GEN_ID(SIWAKE_REC_GEN,0)+GEN_ID(SIWAKE00_GEN,0)+GEN_ID(SIWAKE42_GEN,0)+GEN_ID(SIWAKE99_GEN,0)"
         "+GEN_ID(KSSISAN_GEN,0) FROM RDB$DATABASE", "0"},
    };
    // Balance rows are expected to stay with zero amounts, while entry rows are gone. The four
    // facilities are the three of MakeParent and the blank code of the whole company. GEN_ID with
    // step 0 reads a generator without advancing it.
    for (const auto& [sql, want] : checks) EXPECT_EQ(DatOne(child, sql), want) << sql;
    // The parent has KANSA_DATE 2020-01-10 and lock 1; neither is carried over to the child.
    EXPECT_EQ(DatOne(child, "SELECT EXTRACT(YEAR FROM KANSA_DATE) FROM ACCDEF1"), "1899");
    // The parent's values are 1 and 2: the child is marked as kind 10 and has no children of its
    // own.
    EXPECT_EQ(Reg(child, "合算データ区分"), "10");
    EXPECT_EQ(Reg(child, "合算データ数"), "0");
    // The parent keeps its books.
    EXPECT_EQ(DatOne(parent_, "SELECT COUNT(*) FROM SIWAKE"), "2");
    EXPECT_EQ(DatOne(parent_, "SELECT GEN_ID(SIWAKE42_GEN,0) FROM RDB$DATABASE"), "3");

    EXPECT_EQ(Def("SELECT GASSAN FROM CHILD_DATALIST WHERE REC=1 AND ROWNO=4"), "10");
    EXPECT_EQ(Def("SELECT PASNAME FROM CHILD_DATALIST WHERE REC=1 AND ROWNO=4"), child);
    // The parent's list row has an empty SHOUGOU, so this name was read from the company database.
    EXPECT_EQ(Def("SELECT SHOUGOU FROM CHILD_DATALIST WHERE REC=1 AND ROWNO=4"), "合算テスト商事");
    // The child's information file is marked free again.
    TDataInfomation info;
    TDataInfomationRec rec;
    info.ReadDataIni(child, rec);
    EXPECT_EQ(rec.Status, 1);
    EXPECT_TRUE(dialogs_->shown.empty());
}

TEST_F(Gassan, NothingIsAddedInFacilityModeWithoutNameOrWhenTheCopyFails)
{
    ParentSpec s;
    s.siten = 1;
    MakeParent(s);
    auto c = Ctl();
    c->SetActive(true);
    // In facility mode the folder name is the facility's code, so an empty one is refused before
    // any folder is made.
    EXPECT_FALSE(c->AddChildData(""));
    EXPECT_EQ(SubFolderCount(), 0);

    // The parent's file cannot be read: the new folder goes again.
    Dat(parent_, {"UPDATE ACCDEF1 SET SITEN=0"});
    // The changed SITEN takes effect only when the parent is read again.
    c->SetActive(true);
    const std::string db = parent_ + "/" + AccDataFile;
    fs::rename(db, db + ".away");
    // A link to nothing keeps the file's name in the folder while its content cannot be read, so
    // the copy itself fails.
    fs::create_symlink(parent_ + "/nothing-here", db);
    EXPECT_FALSE(c->AddChildData(""));
    EXPECT_EQ(SubFolderCount(), 0);
    EXPECT_TRUE(c->ChildPath.empty());
    EXPECT_TRUE(c->Children.empty());
    EXPECT_EQ(Def("SELECT COUNT(*) FROM CHILD_DATALIST"), "0");
}

TEST_F(Gassan, FailedEmptyingRemovesTheChildFolder)
{
    MakeParent({});
    // The child is a copy of this database and lacks the generator too. The copy succeeds and the
    // failure comes afterwards, while the child is being emptied, so more has to be undone than in
    // the test before.
    Dat(parent_, {"DROP SEQUENCE KSSISAN_GEN"});
    auto c = Ctl();
    c->SetActive(true);
    EXPECT_FALSE(c->AddChildData(""));
    ASSERT_EQ(dialogs_->shown.size(), 1u);
    // Searched for within the message, which may carry further detail.
    EXPECT_NE(dialogs_->shown[0].text.find("分散入力用データの初期化に失敗しました。"), std::string::npos);
    EXPECT_EQ(SubFolderCount(), 0);
    EXPECT_FALSE(DM->IBDatabaseDAT.Connected());
    EXPECT_TRUE(c->Children.empty());
    EXPECT_EQ(Def("SELECT COUNT(*) FROM CHILD_DATALIST"), "0");
    // The parent is untouched.
    EXPECT_EQ(DatOne(parent_, "SELECT COUNT(*) FROM SIWAKE"), "2");
}

TEST_F(Gassan, SettingsOfTheParent)
{
    ParentSpec s;
    // The list row starts at 0, so the 1 expected at the end can only come from the rewriting.
    s.listGassan = 0;
    MakeParent(s);
    auto c = Ctl();
    // Kind, count and the two values expected in ACCREG. Kinds 1 and 2 keep their count, while 10
    // and 0 store a count of 0 whatever is passed. The case with kind 1 must stay last, since the
    // list row is compared with it afterwards.
    const std::vector<std::tuple<int, int, std::string, std::string>> cases = {
        {10, 5, "10", "0"}, {0, 4, "0", "0"}, {2, 6, "2", "6"}, {1, 3, "1", "3"},
    };
    for (const auto& [kind, count, wantKind, wantCount] : cases) {
        c->SetGassanSettings(kind, count);
        EXPECT_EQ(Reg(parent_, "合算データ区分"), wantKind) << kind;
        EXPECT_EQ(Reg(parent_, "合算データ数"), wantCount) << kind;
    }
    // The data-list row is rewritten from the data set's information.
    EXPECT_EQ(Def("SELECT GASSAN FROM DATALIST WHERE REC=1"), "1");
    EXPECT_EQ(Def("SELECT SHOUGOU FROM DATALIST WHERE REC=1"), "合算テスト商事");
    EXPECT_FALSE(DM->IBDatabaseDAT.Connected());
}

TEST_F(Gassan, MedicalChildKeepsOnlyItsOwnFacility)
{
    ParentSpec s;
    s.dataType = 3;
    s.siten = 1;
    MakeParent(s);
    auto c = Ctl();
    c->SetActive(true);
    // A code holding an apostrophe is bound like any other.
    ASSERT_TRUE(c->AddChildData("1'"));
    const std::string child = parent_ + "/1'";
    // Of the blank code, 01, 02 and 1' only the whole company and the child's own facility stay.
    // The inner query sorts the codes so that LIST joins them in a fixed order.
    EXPECT_EQ(DatOne(child, "SELECT LIST(SCODE, '|') FROM (SELECT SCODE FROM SISETUMST ORDER BY SCODE)"), " |1'");
    // The opening balances are all kept here, the row of the removed facility 01 included.
    EXPECT_EQ(DatOne(child, "SELECT COUNT(*) FROM KAMOKU_SZ"), "3");
    EXPECT_EQ(DatOne(child, "SELECT COUNT(*) FROM KAMOKUMST"), "2");
    EXPECT_EQ(c->Children.back().Code, "1'");

    // The whole-company child "00" loses the opening balances no facility shares.
    ASSERT_TRUE(c->AddChildData("00"));
    const std::string whole = parent_ + "/00";
    EXPECT_EQ(DatOne(whole, "SELECT LIST(SCODE, '|') FROM (SELECT SCODE FROM SISETUMST ORDER BY SCODE)"), " ");
    // Account 111 has a row for facility 01, so its whole-company row stays. Account 811 has none,
    // so its row goes, and two of the parent's three rows are left.
    EXPECT_EQ(DatOne(whole, "SELECT LIST(SCODE || KCODE, '|') FROM (SELECT SCODE, KCODE FROM KAMOKU_SZ ORDER BY SCODE, KCODE)"),
              " 111|01111");
    EXPECT_TRUE(dialogs_->shown.empty());
}

}  // namespace
