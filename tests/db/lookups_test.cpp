/*
 * Checks the lookups that DM answers from the control and company databases: job permissions,
 * branches, journal counts, table existence, data folder names and cloud sharing. The fixture
 * creates both databases and connects DM, then a test puts rows in through Def or Dat, sets
 * globals such as SystemDef, AccInf, RunMode and ConnectMode, and compares what DM returns. Rows
 * and globals stay in force for the rest of a test, so later expectations build on earlier steps
 * and their order matters. Several tests also require that no dialog was shown or that no
 * transaction was left open.
 */
#include "dm_fixture.h"

using namespace dmtest;
using platform::fb::Query;
using platform::fb::TransactionScope;

namespace {

class Lookups : public DataRoot {
protected:
    // The databases must exist before DM connects to them. A failed ASSERT here makes the
    // framework skip the test body, so no lookup runs against a missing connection.
    void SetUp() override
    {
        DataRoot::SetUp();
        MakeControlDb();
        MakeCompanyDb();
        ASSERT_TRUE(DM->fnAccDefConnected("", 1));
        ASSERT_TRUE(DM->fnAccDatConnected("", "", 0));
    }
    // Runs one statement through DM's own database and transaction objects and commits it, so the
    // lookup that follows works on stored rows. The commit is not reached when the statement
    // throws.
    void Exec(platform::fb::Database& db, platform::fb::Transaction& tr, const std::string& sql)
    {
        TransactionScope scope(tr);
        Query q(&db, &tr);
        q.SQL.Add(sql);
        q.ExecQuery();
        scope.Commit();
    }
    void Def(const std::string& sql) { Exec(DM->IBDatabaseDEF, DM->IBTransactionDEF, sql); }
    void Dat(const std::string& sql) { Exec(DM->IBDatabaseDAT, DM->IBTransactionDAT, sql); }
};

TEST_F(Lookups, JobControlByLevel)
{
    SystemDef.JobLevel = 1;
    EXPECT_TRUE(DM->SetJobControl("RvAny", ""));   // no rows for the level: unrestricted
    // The first row for a level turns its list into a whitelist: RvOther, allowed while the level
    // had no rows, is refused below.
    Def("INSERT INTO JOBCONTROL2 (LEVELNO, PROC_ID, PROC_OPTION) VALUES (1, 'RvMenu', 'PRINT,EDIT')");
    EXPECT_TRUE(DM->SetJobControl("RvMenu", ""));
    EXPECT_TRUE(DM->SetJobControl("RvMenu", "EDIT"));
    EXPECT_FALSE(DM->SetJobControl("RvMenu", "DELETE"));
    EXPECT_FALSE(DM->SetJobControl("RvOther", ""));
    // A medical operator of level 1 is LEVELNO 1001.
    AccInf.IryouKubun = 1;
    // Level 1001 has no rows yet, so it is unrestricted even though level 1 is limited.
    EXPECT_TRUE(DM->SetJobControl("RvOther", ""));
    Def("INSERT INTO JOBCONTROL2 (LEVELNO, PROC_ID, PROC_OPTION) VALUES (1001, 'RvMed', 'O''Neil')");
    EXPECT_FALSE(DM->SetJobControl("RvOther", ""));
    // PROC_OPTION holds O'Neil here (the doubled quote is SQL escaping), and 'Ne is a part of it,
    // so an option matches by being contained in the stored text.
    EXPECT_TRUE(DM->SetJobControl("RvMed", "'Ne"));   // an option with a quote is bound, not spliced
    // Spliced into the statement, this text would make its condition true. As a bound value it is
    // just an option that RvMed does not list.
    EXPECT_FALSE(DM->SetJobControl("RvMed", "' OR ''='"));
    EXPECT_FALSE(DM->IBTransactionDEF.InTransaction());
    EXPECT_TRUE(dialogs_->shown.empty());
}

TEST_F(Lookups, DefaultBranchAndItsColour)
{
    TVariant v;
    struct Case {
        const char* xstr;
        int color;
    } cases[] = {{"COLOR=0", 0xFFAF80}, {"A=1\r\ncolor=255", 255}, {"COLOR=-5", 0xFFAF80}, {"NAME=x", 0xFFAF80},
                 {"COLOR=abc", 0xFFAF80}, {"", 0xFFAF80}};
    // Key names match in any letter case. Zero, a negative number, text that is no number and a
    // missing key all give the default colour 0xFFAF80; 255 is taken as it stands.
    for (const auto& c : cases) {
        DM->fnGetXStrValue(c.xstr, "Color", v);
        EXPECT_EQ(v, TVariant(c.color)) << c.xstr;
    }
    // A key other than the colour gives its text unchanged, again whatever the case of its name.
    DM->fnGetXStrValue("NAME=本店\r\nCOLOR=1", "name", v);
    EXPECT_EQ(v, TVariant("本店"));

    // General data without branch accounting: a blank code and the company name.
    Dat("DELETE FROM ACCDEF1");
    Dat("INSERT INTO ACCDEF1 (REC, SHOUGOU) VALUES (1, 'テスト商事')");
    SystemDef.Jimusho = 1;
    std::string name;
    DM->GetOpeDefSisetu(name);
    EXPECT_EQ(name, "テスト商事");
    // The blank code is one space, not an empty string.
    EXPECT_EQ(SystemDef.DefSisetuCode, " ");
    EXPECT_EQ(SystemDef.SisetuJigyoKbn, 1);
    EXPECT_EQ(SystemDef.BranchColor, 0xFFAF80);

    // With branches: the lowest code.
    AccInf.SITEN = 1;
    // Code 02 goes in before 01, so the expected 01 cannot come from the order of insertion.
    Dat("INSERT INTO SISETUMST (SCODE, SNAME, XSTR) VALUES ('02', '支店', 'COLOR=123')");
    Dat("INSERT INTO SISETUMST (SCODE, SNAME, XSTR) VALUES ('01', '本店', 'COLOR=456')");
    DM->GetOpeDefSisetu(name);
    EXPECT_EQ(name, "本店");
    EXPECT_EQ(SystemDef.SisetuCode, "01");
    EXPECT_EQ(SystemDef.BranchColor, 456);

    // A restricted operator: the default branch of OPDEFSISETU, if licensed.
    SystemDef.Jimusho = 0;
    SystemDef.OpCode = 100010002;
    EXPECT_FALSE(DM->fnGetExistsOpeDefSisetu());
    // Branch 02 is not the lowest code, so getting its name and colour 123 below shows that the
    // operator's default was used and not the rule of the lowest code.
    Dat("INSERT INTO OPDEFSISETU (OPCODE, SCODE) VALUES (100010002, '02')");
    Dat("INSERT INTO OPLICENSE (OPCODE, SCODE) VALUES (100010002, '02')");
    EXPECT_TRUE(DM->fnGetExistsOpeDefSisetu());
    DM->GetOpeDefSisetu(name);
    EXPECT_EQ(name, "支店");
    EXPECT_EQ(SystemDef.BranchColor, 123);
    // Jimusho is still 0 here, yet level 9 is free of the branch limit.
    SystemDef.JobLevel = 9;
    EXPECT_TRUE(DM->fnNoSisetuLimit());
    EXPECT_TRUE(dialogs_->shown.empty());
}

TEST_F(Lookups, MedicalDataWithoutBranchesIsReported)
{
    AccInf.IryouKubun = 1;
    AccInf.SITEN = 0;
    SystemDef.Jimusho = 1;
    // A starting value that the failed lookup has to empty.
    std::string name = "x";
    DM->GetOpeDefSisetu(name);
    EXPECT_EQ(name, "");
    ASSERT_EQ(dialogs_->shown.size(), 1u);
    // rfind with position 0 tests for a prefix, so text after these sentences does not matter.
    EXPECT_EQ(dialogs_->shown[0].text.rfind("通常使用するデータ（本・支店）の取得に失敗しました。\r\r[詳細情報]\rこのデータは医療法人データですが、施設管理がおこなわれていません。", 0), 0u);
    EXPECT_FALSE(DM->IBTransactionDAT.InTransaction());
}

TEST_F(Lookups, JournalCountsAndLinkedEntries)
{
    Dat("INSERT INTO SISETUMST (SCODE, SNAME, SIWAKECOUNT) VALUES ('01', 'a', 10)");
    Dat("INSERT INTO SISETUMST (SCODE, SNAME, SIWAKECOUNT) VALUES ('02', 'b', 5)");
    // An empty branch code sums the stored counts of the branches, 10 + 5 = 15, while a code picks
    // out its own.
    EXPECT_EQ(DM->GetYukouSiwakeCount(""), 15);
    EXPECT_EQ(DM->GetYukouSiwakeCount("02"), 5);
    EXPECT_EQ(DM->GetUpDelSiwakeCount(""), 0);
    // Started at -1 so that the 10 and the 0 below must have been written by the call.
    int a = -1, b = -1;
    EXPECT_EQ(DM->GetSiwakeCount("01", a, b), 10);
    EXPECT_EQ(a, 10);
    EXPECT_EQ(b, 0);
    EXPECT_EQ(DM->GetSiwakeTotal(""), 15);
    // The count is not available in this run mode, which is told by -1 and so stays distinct from
    // a count of 0. The mode is global and is put back before the next checks.
    RunMode = 7;
    EXPECT_EQ(DM->GetYukouSiwakeCount(""), -1);
    RunMode = 0;

    EXPECT_FALSE(DM->fnExistsLinkSiwake(0, 0));
    EXPECT_EQ(DM->fnGetTaxDefuhLink(0, 0, 0), 0);
    EXPECT_FALSE(DM->fnExistsLinkSiwake(0, 3));
    EXPECT_EQ(DM->fnGetTaxDefuh(2), 2);
    EXPECT_EQ(DM->fnGetTaxDefuhDefault(0), 0);
}

TEST_F(Lookups, LinkedJournalEntriesAndCashBookCounts)
{
    // The number rec goes into both REC and SWKREC, so each call makes a journal entry of its own.
    auto add = [&](int rec, int delflg, int taishaku, int mnum, int linkkub, const char* k, const char* rk) {
        Dat("INSERT INTO SIWAKE (REC, SWKREC, DELFLG, TAISHAKU, HIZUKE, MNUM, KCODE, R_KCODE, LINKKUB) VALUES (" +
            std::to_string(rec) + ", " + std::to_string(rec) + ", " + std::to_string(delflg) + ", " + std::to_string(taishaku) +
            ", '2019-05-01', " + std::to_string(mnum) + ", '" + k + "', '" + rk + "', " + std::to_string(linkkub) + ")");
    };
    add(1, 0, 1, 0, 0, "100", "200");
    add(2, 0, 2, 0, 9, "100", "100");   // linked, but the credit side
    add(3, 1, 1, 0, 9, "100", "300");   // linked, but corrected
    // Each of the three rows misses one condition: row 1 has LINKKUB 0, row 2 has TAISHAKU 2 and
    // row 3 has DELFLG 1. Row 4 then meets all of them.
    EXPECT_FALSE(DM->fnExistsLinkSiwake(0, 0));
    EXPECT_EQ(DM->fnGetTaxDefuhLink(0, 0, 0), 0);
    add(4, 0, 1, 0, 9, "100", "100");
    EXPECT_TRUE(DM->fnExistsLinkSiwake(0, 0));
    // A linked entry raises the value 0 to 1; a value of 2 passes through unchanged.
    EXPECT_EQ(DM->fnGetTaxDefuhLink(0, 0, 0), 1);
    EXPECT_EQ(DM->fnGetTaxDefuhLink(2, 0, 0), 2);
    EXPECT_FALSE(DM->fnExistsLinkSiwake(1, 0));   // only journal kind 16
    add(5, 0, 1, 16, 9, "500", "600");
    EXPECT_TRUE(DM->fnExistsLinkSiwake(1, 0));
    // Row 3 is the one row with DELFLG 1.
    EXPECT_EQ(DM->GetUpDelSiwakeCount(""), 1);

    // Cash-book data: an entry with the cash account on both sides counts once.
    RunMode = 3;
    AccInf.SysKamokuCode[0] = "100";
    // Rows 1, 2 and 4 are valid and use account 100; row 3 is corrected and row 5 uses other
    // accounts. Rows 2 and 4 have 100 on both sides and together count as one, so the result is 3
    // - 1 = 2.
    EXPECT_EQ(DM->GetYukouSiwakeCount(""), 3 - 2 / 2);
}

TEST_F(Lookups, ExistenceOfTablesAndColumns)
{
    EXPECT_TRUE(DM->fnExistence_Table("ACCREG"));
    EXPECT_FALSE(DM->fnExistence_Table("NO_SUCH_TABLE"));
    EXPECT_TRUE(DM->fnExistence_Field("ACCREG", "ATEXT"));
    EXPECT_FALSE(DM->fnExistence_Field("ACCREG", "NOPE"));
    // Quotes in the names must give a plain false, without an SQL error or a dialog.
    EXPECT_FALSE(DM->fnExistence_Field("ACC'REG", "A'B"));
    EXPECT_TRUE(dialogs_->shown.empty());
}

TEST_F(Lookups, DataFolderNamesAndTheDataListRow)
{
    std::string a, b;
    // The folder named data, in any letter case, marks where the numbers start, and the blank
    // before the 3 is dropped.
    DM->fnSplitDataPath("/srv/x/data/ 3/5", a, b);
    EXPECT_EQ(a, "3");
    EXPECT_EQ(b, "5");
    DM->fnSplitDataPath("/srv/CB_Data/12", a, b);
    EXPECT_EQ(a, "12");
    EXPECT_EQ(b, "");
    DM->fnSplitDataPath("/srv/other/12", a, b);
    // The joined text is empty only if both parts are, so the 12 left by the previous call must be
    // gone.
    EXPECT_EQ(a + b, "");

    int rec = -1, row = -1;
    ConnectMode = 0;
    DM->fnGetDataListRec("/r/DATA/7/2", rec, row);
    EXPECT_EQ(rec, 7);
    EXPECT_EQ(row, 2);
    // A folder name that merely ends in data does not count, and both results are reset to 0
    // instead of keeping 7 and 2.
    DM->fnGetDataListRec("/r/nodata/7", rec, row);
    EXPECT_EQ(rec, 0);
    EXPECT_EQ(row, 0);

    ConnectMode = 1;
    SystemDef.GroupId = 10000;
    // The stored path differs from the one asked for in letter case alone and must still be found
    // within the operator's group.
    Def("INSERT INTO DATALIST (REC, GROUPID, PASNAME) VALUES (41, 10000, '/Srv/Data/0041')");
    DM->fnGetDataListRec("/srv/data/0041", rec, row);
    EXPECT_EQ(rec, 41);
    EXPECT_EQ(row, 0);
    DM->fnGetDataListRec("   ", rec, row);
    EXPECT_EQ(rec, 0);
}

TEST_F(Lookups, CloudShareAndOpInf)
{
    struct Case {
        Byte edition, run, connect, strict;
        bool expected;
    } cases[] = {{0, 0, 0, 0, true}, {0, 2, 1, 0, true}, {0, 2, 1, 1, false}, {0, 0, 2, 0, false},
                 {1, 0, 0, 0, false}, {0, 1, 0, 0, false}};
    // The second and third cases differ only in the strict flag, which turns the answer from true
    // to false. The last three change the connection, the edition and the run mode in turn, and
    // each is refused.
    for (const auto& c : cases) {
        EditionKind = c.edition;
        RunMode = c.run;
        ConnectMode = c.connect;
        EXPECT_EQ(DM->fnCloudShareEnabled(c.strict), c.expected);
    }
    Dat("INSERT INTO OPINF (OPCODE, JOBNAME) VALUES (1, 'job')");
    DM->DeleteOpInf();
    TransactionScope scope(DM->IBTransactionDAT);
    Query q(&DM->IBDatabaseDAT, &DM->IBTransactionDAT);
    q.SQL.Add("SELECT COUNT(*) FROM OPINF");
    q.ExecQuery();
    // COUNT(*) returns a row even for an empty table, so the field can be read without testing for
    // the end of the result.
    EXPECT_EQ(q.Fields(0).AsInteger(), 0);
}

}  // namespace
