// Operator settings and system records of the control database.
#include "logon_fixture.h"

#include "db/common/eras.h"
#include "platform/datetime.h"

#include <algorithm>
#include <set>

using namespace logontest;

namespace {

// Each test gets a connected DM, an empty era table and a log of every insert into SYSREG, so it
// can check which rows a read created and in what order, not only which values came back.
class SysDef : public LogonRoot {
protected:
    void SetUp() override
    {
        LogonRoot::SetUp();
        MakeControlDb();
        // Inserts into SYSREG are numbered in the order they happen.
        Exec("CREATE SEQUENCE SYSREG_SEQ");
        Exec("CREATE TABLE SYSREG_LOG (N INTEGER, SCODE VARCHAR(40), OPCODE INTEGER)");
        // Fires on inserts only, so a row that is written again leaves no second log line. ORDER
        // BY N then gives the order of creation.
        Exec("CREATE TRIGGER SYSREG_LOG_AI FOR SYSREG AFTER INSERT AS BEGIN "
             "INSERT INTO SYSREG_LOG VALUES (NEXT VALUE FOR SYSREG_SEQ, NEW.SCODE, NEW.OPCODE); END");
        SystemDef.SysDir = sysDir_;
        SystemDef.DbUser = "HALVEX";
        SystemDef.DbPassword = "tarnix";
        // The operator whose rows the tests look up, and the default of Reg(). No SYSDEF row is
        // added for it here, so a test's first fnGetSysDef meets a new operator unless the test
        // stores one.
        SystemDef.OpCode = 100000010;
        // GengoTable is global and outlives a test. It is cleared here and in TearDown so that
        // eras loaded by one test are not seen by the next.
        ClearGengoTable();
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs against an
        // unopened database.
        ASSERT_TRUE(DM->fnAccDefConnected("", 1));
    }
    void TearDown() override
    {
        ClearGengoTable();
        LogonRoot::TearDown();
    }
    std::string Reg(const std::string& item, int opCode = 100000010)
    {
        return One("SELECT STEXT FROM SYSREG WHERE OPCODE = " + std::to_string(opCode) + " AND SCODE = '" + item + "'");
    }
    // Used before a test drops tables behind DM's connection. The test must call fnAccDefConnected
    // again before it uses DM.
    void Close() { DM->IBDatabaseDEF.Close(); }
};

// The order matters: the first eight log lines are compared with this array by index.
const char* const kDicItems[] = {"摘要＿辞書開く区分", "摘要＿連想開く区分", "摘要＿自動開く区分", "摘要＿入力なし区分",
                                 "取引先＿辞書開く区分", "取引先＿連想開く区分", "取引先＿自動開く区分",
                                 "取引先＿入力なし区分"};

TEST_F(SysDef, NewOperatorGetsTheDefaultRowTheDictionaryRowsFirstAndEveryItem)
{
    ASSERT_TRUE(DM->fnGetSysDef());
    EXPECT_TRUE(dialogs_->texts.empty());
    const auto row = Rows("SELECT SankakuPlus, ColHeaderColor, ColHeaderGradColor1, ColHeaderGradColor2, ClientColor2, "
                          "TotalColor, ActiveColor, NetColor1, NetColor2, PLineColor1, PLineColor2, DicSwitch, "
                          "DicTekAuto, DicTorAuto FROM SYSDEF WHERE OPCODE = 100000010");
    ASSERT_EQ(row.size(), 1u);
    // Rows() gives text, so the colours are compared as decimal strings; 0x7900 becomes "30976".
    auto n = [](int v) { return std::to_string(v); };
    EXPECT_EQ(row[0], (std::vector<std::string>{"1", n(0xDBDBDB), n(0xFFFFFF), n(0xDBDBDB), n(0xE1F0FF), n(0x8EC7FF),
                                                n(0x246BFF), n(0xD7FFD7), n(0xD7FFD7), n(0x7900), n(0x7900), "0", "1",
                                                "1"}));
    // The same call that inserts the row must also fill SystemDef from it, without a second read.
    EXPECT_EQ(SystemDef.SankakuPlus, 1);
    EXPECT_EQ(SystemDef.ActiveColor, 0x246BFF);
    EXPECT_EQ(SystemDef.ColHeaderGradColor2, 0xDBDBDB);

    const auto log = Rows("SELECT SCODE, OPCODE FROM SYSREG_LOG ORDER BY N");
    ASSERT_GE(log.size(), 8u);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(log[static_cast<std::size_t>(i)][0], kDicItems[i]) << i;
    // Every other item is inserted by its first read, each once.
    std::set<std::string> seen;
    // insert().second is false for an item already seen, so an item inserted twice after the
    // dictionary rows fails here.
    for (std::size_t i = 8; i < log.size(); ++i) EXPECT_TRUE(seen.insert(log[i][0]).second) << log[i][0];
    for (const char* item : {"元帳付箋マーク出力区", "元帳最終行残高出力区", "試算表集計出力区分", "元帳タイトル出力区分",
                             "試算表ＢＳ改ページ区", "試算表タイトル出力区", "試算表期間出力区分", "試算表タイトル",
                             "定形A3ＰＬタイトル", "データ破損チェック区", "サーバのデータの場所", "消費税コード印刷区分",
                             "試算表行数調整区分", "連想辞書リスト並び順"})
        EXPECT_EQ(seen.count(item), 1u) << item;
    EXPECT_EQ(seen.count("次項目移動区分"), 0u);   // editions 1-2 only
    // The 31 rows behind the eight dictionary rows are all different items, as the set has shown.
    // Another item read by fnGetSysDef for this edition changes this number.
    EXPECT_EQ(log.size(), 8u + 31u);

    EXPECT_EQ(Reg("摘要＿自動開く区分"), "1");   // the new operator's row, not the read default
    EXPECT_EQ(SystemDef.TekiyoAutoOpen, 1);
    // This item is stored under operator code 100009999, not under the operator who is logged on.
    EXPECT_EQ(Reg("データ破損チェック区", 100009999), "1");
    EXPECT_EQ(Reg("試算表ＢＳ改ページ区"), "1");
    EXPECT_EQ(Reg("試算表タイトル"), "試　算　表");
    EXPECT_EQ(SystemDef.A4SellTitle(), "販売費・一般管理費");
    EXPECT_EQ(SystemDef.SiwakeDateFocus, 2);
    EXPECT_EQ(SystemDef.AutoDataVerify, 1);
    EXPECT_EQ(SystemDef.SysDbVerMajor, 12);
    EXPECT_FALSE(DM->IBTransactionDEF.InTransaction());

    // A second read inserts nothing.
    ASSERT_TRUE(DM->fnGetSysDef());
    // The items now have rows, so the second read finds them and the log keeps its length.
    EXPECT_EQ(Rows("SELECT N FROM SYSREG_LOG").size(), log.size());
}

TEST_F(SysDef, EditionsOneAndTwoWriteTheirRowsAndDefaults)
{
    EditionKind = 1;
    ASSERT_TRUE(DM->fnGetSysDef());
    const auto log = Rows("SELECT SCODE FROM SYSREG_LOG ORDER BY N");
    // Eight dictionary rows and ten edition rows: indexes 0 to 7 and 8 to 17. Of the ten, the
    // first and the last are checked by name.
    ASSERT_GE(log.size(), 18u);
    EXPECT_EQ(log[8][0], "次項目移動区分");
    EXPECT_EQ(log[17][0], "連想辞書抽出条件区分");
    // The three columns run together: DicSwitch 2, DicTekAuto 2, DicTorAuto 0. Edition 0 gives 0,
    // 1 and 1 for the same columns.
    EXPECT_EQ(One("SELECT DicSwitch || DicTekAuto || DicTorAuto FROM SYSDEF WHERE OPCODE = 100000010"), "220");
    EXPECT_EQ(Reg("摘要＿辞書開く区分"), "0");   // written again with the edition's values
    EXPECT_EQ(SystemDef.TekiyoAutoOpen, 1);
    EXPECT_EQ(SystemDef.BumonDigits, 1);
    EXPECT_EQ(SystemDef.SiwakeDateFocus, 1);
    EXPECT_EQ(SystemDef.LedgerLastBalance, 1);
    EXPECT_EQ(SystemDef.TrialBsPageBreak, 0);
}

TEST_F(SysDef, StoredValuesReadAsTheRulesSay)
{
    // The row exists before the first read, so its values are used instead of a new operator's.
    // Reserve4 64 is 1 << 6, the bit counted as 7 from one.
    Exec("INSERT INTO SYSDEF (OPCODE, ColHeaderGradColor1, ColHeaderGradColor2, FontName, Reserve4) "
         "VALUES (100000010, 0, 0, 'ＭＳ ゴシック', 64)");
    Exec("INSERT INTO SYSREG (OPCODE, SCODE, STYPE, STEXT) VALUES (100000010, '消費税コード印刷区分', '整数', '0')");
    for (int edition : {0, 1}) {
        EditionKind = static_cast<Byte>(edition);
        ASSERT_TRUE(DM->fnGetSysDef());
        // A stored 0 counts as not set for both gradient colours. The second one becomes 0xBBBBBB,
        // not the 0xDBDBDB that a new operator's row receives.
        EXPECT_EQ(SystemDef.ColHeaderGradColor1, 0xFFFFFF);
        EXPECT_EQ(SystemDef.ColHeaderGradColor2, 0xBBBBBB);
        // The stored "0" is kept for edition 1 but read as 1 for edition 0.
        EXPECT_EQ(SystemDef.TaxCodePrint, edition == 0 ? 1 : 0);
        EXPECT_EQ(SystemDef.FontName, "ＭＳ ゴシック");
    }
    EditionKind = 0;
    ASSERT_TRUE(DM->fnGetSysDef());
    EXPECT_EQ(SystemDef.LedgerLastBalance, 1);   // Reserve4 bit 7 is the default of the item
    // The item was inserted although the SYSDEF row was already there, and only once over three
    // reads; writing it again is not an insert and is not logged.
    EXPECT_EQ(Rows("SELECT N FROM SYSREG_LOG WHERE SCODE = '摘要＿辞書開く区分'").size(), 1u);
}

TEST_F(SysDef, WarekiAndChoiceArePackedIntoReserve4AndReadBack)
{
    // Creates the operator's rows and fills SystemDef, so the write below starts from a complete
    // set of settings.
    ASSERT_TRUE(DM->fnGetSysDef());
    SystemDef.UseWareki = 1;
    SystemDef.Reserve4Choice = 2;
    SystemDef.TrialTitle = "残高試算表";
    SystemDef.MFWidth = 800;
    ASSERT_TRUE(DM->fnPutSysDef());
    const int r4 = std::stoi(One("SELECT Reserve4 FROM SYSDEF WHERE OPCODE = 100000010"));
    // UseWareki 1 sets 1 << 9. Reserve4Choice 2 sets 1 << 5 and leaves 1 << 4 clear.
    EXPECT_EQ(r4 & (1 << 9), 1 << 9);   // bit 10
    EXPECT_EQ(r4 & (1 << 5), 1 << 5);   // bit 6
    EXPECT_EQ(r4 & (1 << 4), 0);        // bit 5
    EXPECT_EQ(Reg("試算表タイトル"), "残高試算表");
    // Cleared in memory so that the values expected below can only come from the database.
    SystemDef.UseWareki = 0;
    SystemDef.Reserve4Choice = 0;
    SystemDef.MFWidth = 0;
    ASSERT_TRUE(DM->fnGetSysDef());
    EXPECT_EQ(SystemDef.UseWareki, 1);
    EXPECT_EQ(SystemDef.Reserve4Choice, 2);
    EXPECT_EQ(SystemDef.MFWidth, 800);
    EXPECT_EQ(SystemDef.TrialTitle, "残高試算表");
    // Going from 2 to 1 needs the old choice bit removed; a write that only added bits would leave
    // 1 << 5 set.
    SystemDef.Reserve4Choice = 1;
    ASSERT_TRUE(DM->fnPutSysDef());
    ASSERT_TRUE(DM->fnGetSysDef());
    EXPECT_EQ(SystemDef.Reserve4Choice, 1);
}

TEST_F(SysDef, TypedValuesByTypeWord)
{
    struct Case {
        const char* type;
        const char* stored;   // nullptr: no row yet, the default "12" is inserted
        TVariant expected;
    };
    // Empty text reads as 0, false or one blank, depending on the type word. Only upper-case TRUE
    // is true, and a bad number gives 0. Currency keeps four decimals, so "12.5" is raw 125000. An
    // unknown type word still succeeds and yields an error text as the value.
    const std::vector<Case> cases{
        {"整数", "", 0},          {"論理", "", false},        {"文字", "", std::string(" ")},
        {"論理", "TRUE", true},   {"論理", "true", false},    {"整数", "x", 0},
        {"日付", "2019/10/01", TVariant::DateTime(platform::EncodeDate(2019, 10, 1))}, {"金額", "12.5", Currency::FromRaw(125000)},
        {"整数", nullptr, 12},    {"型", "abc", std::string("Data Type Error")},
    };
    int i = 0;
    for (const Case& c : cases) {
        // Items are named by position. I8 (no row yet) and I0 (the empty integer) are used again
        // below, so a case inserted before them shifts those checks.
        const std::string item = "I" + std::to_string(i++);
        if (c.stored)
            Exec(std::string("INSERT INTO SYSREG (OPCODE, SCODE, STYPE, STEXT) VALUES (7, '") + item + "', '" + c.type +
                 "', '" + c.stored + "')");
        // No case expects 99, so a call that leaves v untouched fails.
        TVariant v = 99;
        ASSERT_TRUE(DM->funcGetSysReg(item, c.type, v, 7, "12")) << item;
        EXPECT_EQ(v, c.expected) << item << " " << c.type;
    }
    EXPECT_EQ(One("SELECT STYPE || '/' || STEXT FROM SYSREG WHERE OPCODE = 7 AND SCODE = 'I8'"), "整数/12");

    // Writes: update keeps the type, insert takes it; the type word shapes the text.
    ASSERT_TRUE(DM->funcPutSysReg("I0", "論理", 7, true));
    EXPECT_EQ(One("SELECT STYPE || '/' || STEXT FROM SYSREG WHERE OPCODE = 7 AND SCODE = 'I0'"), "整数/TRUE");
    ASSERT_TRUE(DM->funcPutSysReg("D", "日付", 7, TVariant::DateTime(platform::EncodeDate(2020, 3, 31))));
    ASSERT_TRUE(DM->funcPutSysReg("M", "金額", 7, Currency::FromYen(-1234)));
    ASSERT_TRUE(DM->funcPutSysReg("X", "型", 7, std::string("t")));
    EXPECT_EQ(Reg("D", 7), "2020/03/31");
    EXPECT_EQ(Reg("M", 7), "-1234");
    // With an unknown type word the row is inserted, but its text is NULL.
    EXPECT_EQ(One("SELECT COALESCE(STEXT, 'NULL') FROM SYSREG WHERE OPCODE = 7 AND SCODE = 'X'"), "NULL");
}

TEST_F(SysDef, SystemRecordsOfficeAndFacilitySwitch)
{
    TSystemIniRec rec;
    rec.REC = 10;
    rec.RESERVE1 = 5;
    rec.RESERVE3 = 7;
    rec.SSTR = "NAME=山田会計事務所\r\nJYUSHO=東京都千代田区\r\nTEL=03-0000-0000";
    ASSERT_TRUE(DM->SetSysIni(rec));
    rec.RESERVE2 = 6;
    ASSERT_TRUE(DM->SetSysIni(rec));   // the second write updates
    EXPECT_EQ(One("SELECT COUNT(*) FROM SYSTEMINI WHERE REC = 10"), "1");
    TSystemIniRec back;
    back.REC = 10;
    ASSERT_TRUE(DM->GetSysIni(back));
    EXPECT_EQ(back.RESERVE2, 6);
    EXPECT_EQ(back.SSTR, rec.SSTR);
    TSystemIniRec missing;
    missing.REC = 99;
    missing.RESERVE1 = 3;
    // A record that does not exist is no error: the call returns true and resets the fields, here
    // RESERVE1 from 3 to 0.
    ASSERT_TRUE(DM->GetSysIni(missing));
    EXPECT_EQ(missing.RESERVE1, 0);

    // The office data come from record 10 written above: the NAME, JYUSHO and TEL lines of SSTR,
    // and RESERVE1 and RESERVE3 as OfficeValue1 and OfficeValue3.
    ASSERT_TRUE(DM->fnGetSysDef());
    EXPECT_EQ(SystemDef.OfficeName, "山田会計事務所");
    EXPECT_EQ(SystemDef.OfficeAddress, "東京都千代田区");
    EXPECT_EQ(SystemDef.OfficeTel, "03-0000-0000");
    EXPECT_EQ(SystemDef.OfficeValue1, 5);
    EXPECT_EQ(SystemDef.OfficeValue3, 7);
    EXPECT_EQ(SystemDef.SisetuNoLimit, 0);
    EditionKind = 2;
    ASSERT_TRUE(DM->fnGetSysDef());
    EXPECT_EQ(SystemDef.SisetuNoLimit, 1);
}

TEST_F(SysDef, EraTableFromGengoOrTheBuiltInEras)
{
    DM->fnGetGengo();
    ASSERT_EQ(GengoTable.size(), 5u);
    EXPECT_EQ(GengoTable[0].Name, "令和");
    EXPECT_EQ(GengoTable[0].ShortName, "R");
    EXPECT_EQ(GengoTable[0].StartDate, platform::EncodeDate(2019, 5, 1));
    // Newest era first, so the last entry is the one that starts in 1868.
    EXPECT_EQ(GengoTable[4].StartYear, 1868);

    Exec("DELETE FROM GENGO WHERE YEAROFFSET < 1989");
    DM->fnGetGengo();
    // Two and not seven: fnGetGengo replaces the table's content. It also shows that the rows of
    // GENGO are used and not the built-in eras.
    EXPECT_EQ(GengoTable.size(), 2u);

    for (const char* change : {"DELETE FROM GENGO", "DROP TABLE GENGO"}) {
        Close();
        Exec(change);
        ASSERT_TRUE(DM->fnAccDefConnected("", 1));
        // Without this the five eras of the previous pass could satisfy the checks even if nothing
        // was loaded.
        ClearGengoTable();
        DM->fnGetGengo();
        ASSERT_EQ(GengoTable.size(), 5u) << change;
        EXPECT_EQ(GengoTable[0].Name, "令和");
        EXPECT_EQ(GengoTable[1].Name, "平成");
    }
    EXPECT_TRUE(dialogs_->texts.empty());
}

TEST_F(SysDef, StyleColoursAndTheOperatorFont)
{
    // Filled beforehand to show that a style without a row gives an empty text and still returns
    // true.
    std::string text = "x";
    ASSERT_TRUE(DM->fnGetStyleColor(100000010, "020-FORM1", text));
    EXPECT_EQ(text, "");
    ASSERT_TRUE(DM->fnPutStyleColor(100000010, "020-FORM1", "C010=1"));
    // The second write for the same operator and form updates the row: the count below stays 1,
    // and the two colour columns checked there hold -1.
    ASSERT_TRUE(DM->fnPutStyleColor(100000010, "020-FORM1", "C010=2"));
    ASSERT_TRUE(DM->fnGetStyleColor(100000010, "020-FORM1", text));
    EXPECT_EQ(text, "C010=2");
    EXPECT_EQ(One("SELECT COUNT(*) || '/' || MIN(LINECOLOR1) || '/' || MAX(NETCOLOR2) FROM STYLECOLOR"), "1/-1/-1");

    Exec("INSERT INTO SYSDEF (OPCODE, FontName, FontSize, FontStyle, FontCharSet) VALUES (100000010, 'Mine', 11, 1, 384)");
    // The stored font is applied only when the screen list holds it at a place other than the
    // first. An absent font and one in first place both leave the base font.
    for (const auto& [fonts, applied] : std::vector<std::pair<std::vector<std::string>, bool>>{
             {{"Mine", "Other"}, false}, {{"First", "Other"}, false}, {{"First", "Mine"}, true}}) {
        // Set anew for each pass, since an applied font overwrites it.
        SystemDef.BaseFont = TFontSpec{"Base", 9, 0, 128, 0};
        DM->ScreenFonts = [fonts = fonts] { return fonts; };
        ASSERT_TRUE(DM->fnGetSysDef());
        EXPECT_EQ(SystemDef.BaseFont.Name, applied ? "Mine" : "Base");
        EXPECT_EQ(SystemDef.BaseFont.Size, applied ? 11 : 9);
        EXPECT_EQ(SystemDef.BaseFont.Style, applied ? 1 : 0);
        EXPECT_EQ(SystemDef.BaseFont.CharSet, 128);   // the low byte of 384
    }
}

TEST_F(SysDef, ReadFailureIsReportedAndRolledBack)
{
    Close();
    Exec("DROP TABLE SYSDEF");
    ASSERT_TRUE(DM->fnAccDefConnected("", 1));
    EXPECT_FALSE(DM->fnGetSysDef());
    ASSERT_FALSE(dialogs_->texts.empty());
    // rfind with position 0 tests for a prefix; what follows it in the message is left open.
    EXPECT_EQ(dialogs_->texts[0].rfind("システム情報の取得に失敗しました。\rアプリケーションを終了します。", 0), 0u);
    EXPECT_FALSE(DM->IBTransactionDEF.InTransaction());
}

}  // namespace
