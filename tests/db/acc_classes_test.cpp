// Code systems, the branch list and per-screen values on embedded databases.
#include "dm_fixture.h"

#include "db/acc_classes.h"
#include "db/common/appinfo.h"
#include "platform/sjis.h"

#include <fstream>

using namespace dmtest;
using platform::fb::Query;
using platform::fb::TransactionScope;

namespace {

// Seeds an embedded control database and a company database with SQL, then checks what the branch
// list, the saved screen values and the code system files make of them. The classes under test
// work from the connections of DM and from globals such as AccInf, SystemDef and EditionKind, so a
// test sets those first, runs the object and then compares its fields or the stored rows. ExecDef
// and ExecDat share Exec and differ only in the database and transaction they hand it.
class AccClasses : public DataRoot {
protected:
    void SetUp() override
    {
        DataRoot::SetUp();
        MakeControlDb();
        MakeCompanyDb();
        ASSERT_TRUE(DM->fnAccDefConnected("", 1));
        ASSERT_TRUE(DM->fnAccDatConnected("", dataDir_, 0));
    }
    void ExecDef(const std::string& sql) { Exec(DM->IBDatabaseDEF, DM->IBTransactionDEF, sql); }
    void ExecDat(const std::string& sql) { Exec(DM->IBDatabaseDAT, DM->IBTransactionDAT, sql); }
    // Commits before it returns, so a seeded row does not hang on a transaction still open when
    // the tested class starts its own.
    void Exec(platform::fb::Database& db, platform::fb::Transaction& tr, const std::string& sql)
    {
        TransactionScope scope(tr);
        Query q(&db, &tr);
        q.SQL.Add(sql);
        q.ExecQuery();
        scope.Commit();
    }
    std::string DefText(const std::string& sql)
    {
        TransactionScope scope(DM->IBTransactionDEF);
        Query q(&DM->IBDatabaseDEF, &DM->IBTransactionDEF);
        q.SQL.Add(sql);
        q.ExecQuery();
        return q.Eof() ? "<none>" : q.Fields(0).AsString();
    }
};

TEST_F(AccClasses, BranchListRestrictedToTheOperator)
{
    ExecDat("INSERT INTO SISETUMST (SCODE, SNAME, BUMEX, XSTR) VALUES ('01', '本店', 1, 'COLOR=255')");
    ExecDat("INSERT INTO SISETUMST (SCODE, SNAME, BUMEX) VALUES ('02', '大阪\"支店', 0)");
    ExecDat("INSERT INTO SISETUMST (SCODE, SNAME, BUMEX) VALUES ('03', '福岡支店', 0)");
    ExecDat("INSERT INTO OPLICENSE (OPCODE, SCODE) VALUES (100010005, '01')");
    ExecDat("INSERT INTO OPLICENSE (OPCODE, SCODE) VALUES (100010005, '02')");
    AccInf.SITEN = 1;
    AccInf.IryouKubun = 0;
    AccInf.DATATYPE = 1;
    AccInf.SHOUGOU = "テスト商事";
    SystemDef.JobLevel = 1;

    TSitenList list;
    list.Kinds = 4;
    // The operator holds 01 and 02 of the three branches, so 03 drops out and index 2 is already
    // past the end.
    list.Execute(100010005);
    ASSERT_EQ(list.Count, 2);
    EXPECT_EQ(list.GetSitenCode(0), "01");
    EXPECT_EQ(list.GetSitenCode(1), "02");
    EXPECT_EQ(list.GetSitenCode(2), "");
    EXPECT_EQ(list.GetSitenCode(-1), "");
    // The colour is parsed out of XSTR, here 'COLOR=255'.
    EXPECT_EQ(list.Items[0].Color, 255);
    EXPECT_EQ(list.Items[0].Bumex, 1);
    EXPECT_EQ(list.Lines[1], "02:大阪\"支店");

    list.Kinds = 1;
    list.Execute(100010005);
    EXPECT_EQ(list.Count, 0) << "the operator may not use every branch";

    list.Kinds = 4;
    // With -1 as operator the OPLICENSE rows do not restrict the list.
    list.Execute(-1);
    EXPECT_EQ(list.Count, 3);
    // Kind 5 puts the whole company in front: 1 + 3 = 4 entries, and branch 02 moves from index 1
    // to 2.
    list.Kinds = 5;
    list.Quoted = 1;
    list.Execute(-1);
    ASSERT_EQ(list.Count, 4);
    EXPECT_EQ(list.Lines[0], "\"法人全体\"\t\"\"\t\"\"");
    // A double quote inside a name would end the quoted field early, so the line carries a single
    // quote while Items keeps the real name.
    EXPECT_EQ(list.Lines[2], "\"02\"\t\"\"\t\"大阪'支店\"");
    EXPECT_EQ(list.Items[2].Name, "大阪\"支店");

    // Without branches: one entry, the whole company under its name.
    AccInf.SITEN = 0;
    // The same list object is used again, so quoting has to be switched off by hand.
    list.Quoted = 0;
    list.Kinds = 4;
    list.Execute(100010005);
    ASSERT_EQ(list.Count, 1);
    EXPECT_EQ(list.Items[0].Code, " ");
    EXPECT_EQ(list.Items[0].Name, "テスト商事");
    EXPECT_EQ(list.Lines[0], "テスト商事");
    EXPECT_TRUE(dialogs_->shown.empty());
}

TEST_F(AccClasses, ScreenValuesAreCutAt1024Bytes)
{
    SystemDef.OpCode = 100010001;
    TGamenKeyValue v;
    v.HozonValue("FrmTest", std::string(1500, 'a'));
    std::string back;
    v.FukugenValue("FrmTest", back);
    EXPECT_EQ(back, std::string(1024, 'a'));
    EXPECT_EQ(DefText("SELECT STYLENAME FROM STYLECOLOR"), "020-FRMTEST");

    // Byte 1024 is the first half of a double-byte character: 1023 bytes stay.
    std::string text(1023, 'b');
    // At two bytes a character this makes 1023 + 600 = 1623 bytes, well past the limit.
    for (int i = 0; i < 300; ++i) text += "あ";
    v.HozonValue("FrmTest", text);
    v.FukugenValue("FrmTest", back);
    EXPECT_EQ(back, std::string(1023, 'b'));
    EXPECT_EQ(DefText("SELECT COUNT(*) FROM STYLECOLOR"), "1") << "updated in place";

    // Before logon nothing is read or written.
    SystemDef.OpCode = 0;
    TGamenKeyValue none;
    none.HozonValue("Other", "x");
    back = "kept";
    // FrmTest does have a stored row, and the argument still keeps its old text.
    none.FukugenValue("FrmTest", back);
    EXPECT_EQ(back, "kept");
    EXPECT_EQ(DefText("SELECT COUNT(*) FROM STYLECOLOR"), "1");
}

TEST_F(AccClasses, CodeSystemFilesAndTheProductCheck)
{
    ExecDef("INSERT INTO USERCODE (RECNO, NAME, DATATYPE, CODETYPE, INIDAT1) VALUES (1, 'x', 1, 1, '1,旧,2,5')");
    ExecDef("INSERT INTO USERCODE (RECNO, NAME, DATATYPE, CODETYPE) VALUES (2, '', 0, 0)");
    // The constructor does the repair, so both rows must exist before it: '1,旧,2,5' gives DATATYPE
    // 2 and CODETYPE 5 from its third and fourth fields.
    TCodeTaikeiIO io;   // repairs row 1 from its first line
    EXPECT_EQ(DefText("SELECT DATATYPE || '/' || CODETYPE FROM USERCODE WHERE RECNO=1"), "2/5");

    const std::string file = root_.Path() + "/code.txt";
    auto write = [&](const std::string& text) {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out << platform::Utf8ToSjis(text);
    };
    AppInfo.OEM = "HX";
    AppInfo.VerTest = "";
    AppInfo.AppTitle = "会計";
    EditionKind = 0;
    write("1,一般法人,1,2,x\r\n2,a\r\n21,b\r\n33,c\r\n71,d\r\n99,ignored\r\n\r\n");
    EXPECT_FALSE(io.LoadFromFile(file, 2)) << "five fields keep the product text \"-\"";
    ASSERT_EQ(dialogs_->shown.size(), 1u);
    EXPECT_EQ(dialogs_->shown[0].text, "このプログラムでは、該当のデータ（製品区分）を処理することが出来ません。会計以外で作成されたデータの可能性があります。");
    EXPECT_EQ(DefText("SELECT NAME FROM USERCODE WHERE RECNO=2"), "");

    AppInfo.OEM = "-";
    EXPECT_TRUE(io.LoadFromFile(file, 2));
    EXPECT_EQ(DefText("SELECT NAME FROM USERCODE WHERE RECNO=2"), "一般法人");
    EXPECT_EQ(DefText("SELECT INIDAT2 FROM USERCODE WHERE RECNO=2"), "2,a\r\n21,b");
    EXPECT_EQ(DefText("SELECT INIDAT3 FROM USERCODE WHERE RECNO=2"), "33,c");
    EXPECT_EQ(DefText("SELECT INIDAT7 FROM USERCODE WHERE RECNO=2"), "71,d");

    // The sixth field is the product text; editions 1 and 2 need it exact.
    std::string msg;
    EXPECT_TRUE(io.CheckSeihinKubun("", msg));
    EditionKind = 1;
    EXPECT_FALSE(io.CheckSeihinKubun("", msg));
    EXPECT_TRUE(io.CheckSeihinKubun("-", msg));
    EditionKind = 3;
    EXPECT_FALSE(io.CheckSeihinKubun("-", msg));

    TCodeTaikeiRec2 rec = io.ParseLines({"1,名前,0,2,x,HX"}, 2);
    EXPECT_EQ(rec.ProductText, "HX");
    // The third field, 0, becomes DATATYPE; the update is refused and the row keeps its earlier
    // name.
    EXPECT_FALSE(io.UpDateRecored(rec)) << "DATATYPE 0";
    EXPECT_EQ(DefText("SELECT NAME FROM USERCODE WHERE RECNO=2"), "一般法人");
}

}  // namespace
