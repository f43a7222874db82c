// Connecting a company data set fills AccInf.
#include "db/accreg.h"
#include "db/common/scrambler.h"
#include "db/common/sisanhyo_tables.h"
#include "db/data_password.h"
#include "dm_fixture.h"
#include "tax/core/zeiritu.h"
#include "tests/support/made_once.h"
#include "tools/demo_data.h"

#include <optional>

using namespace dmtest;
using platform::EncodeDate;
using platform::fb::Query;
using platform::fb::TransactionScope;

namespace {

// Checks how fnGetAccInfo turns the rows of a company database into the global AccInf and the
// layout and tax rate tables. A test inserts the ACCDEF1 row, adds settings, accounts or versions,
// calls fnGetAccInfo and then looks at the globals, the ACCREG rows written back, the dialogs
// shown and whether a transaction was left open. AccInf and the tables are shared state that
// successive reads overwrite, and several tests plant old values to see which fields a read
// resets. The demo test at the end does the same on generated companies without the fixture.
const char* const kFailed = "基本情報の取得に失敗しました。\r";

// The headline already ends in one CR, so three CRs stand in a row before the detail heading. The
// comparison is exact, and a changed separator fails every test that uses this text.
std::string FailureText(const std::string& detail) { return std::string(kFailed) + "\r\r[詳細情報]\r" + detail; }

// Starts each test with a connected company database that has a version row but no ACCDEF1 row.
// The layout and tax rate tables are globals that outlive a test, hence the clearing on both
// sides.
class AccInfo : public DataRoot {
protected:
    void SetUp() override
    {
        DataRoot::SetUp();
        ResetSisanhyoTables();
        ZeiRituTable.clear();
        MakeCompanyDb();
        // The database file must have been made by now. An ASSERT in SetUp also keeps the test
        // body from running without a connection.
        ASSERT_TRUE(DM->fnAccDatConnected("", "", 0));
    }
    void TearDown() override
    {
        ResetSisanhyoTables();
        ZeiRituTable.clear();
        DataRoot::TearDown();
    }

    // The corporation data of the worked example.
    void InsertCompany(int dataType = 1, int codeType = 1, const std::string& more = "", const std::string& values = "")
    {
        // The extra columns and values are appended as they are, so both strings begin with a
        // comma and list the same number of items in the same order. REC is fixed at 1: a test
        // that wants another kind of company deletes the old row first.
        Dat("INSERT INTO ACCDEF1 (REC, DATATYPE, CODETYPE, SHOUGOU, KISHU, KIMATU, KAISI, SIME, KAISINO, NENDO" + more +
            ") VALUES (1, " + std::to_string(dataType) + ", " + std::to_string(codeType) +
            ", 'テスト商事株式会社', '2019-04-01', '2020-03-31', '2019-04-01', 99, 4, 2019" + values + ")");
    }
    void SetVersion(int major, int minor1, int minor2)
    {
        // An UPDATE only: it needs the REC 1 row of the new database and changes nothing once that
        // row is deleted.
        Dat("UPDATE ACCVERSION SET MAJOR=" + std::to_string(major) + ", MINOR1=" + std::to_string(minor1) +
            ", MINOR2=" + std::to_string(minor2) + " WHERE REC=1");
    }
    // ATEXT of an ACCREG row, nullopt when the row is missing.
    std::optional<std::string> Reg(const std::string& group, const std::string& code, std::string* type = nullptr)
    {
        // A missing row and an empty text are different results here, since a setting may be
        // stored with an empty default. The type is written only when the row exists, so callers
        // pass a fresh string.
        TransactionScope scope(DM->IBTransactionDAT);
        Query q(&DM->IBDatabaseDAT, &DM->IBTransactionDAT);
        q.SQL.Add("SELECT ATYPE, ATEXT FROM ACCREG WHERE AGROUP=:G AND ACODE=:C");
        q.ParamByName("G").SetString(group);
        q.ParamByName("C").SetString(code);
        q.ExecQuery();
        std::optional<std::string> text;
        if (!q.Eof()) {
            text = q.FieldByName("ATEXT").AsString();
            if (type) *type = q.FieldByName("ATYPE").AsString();
        }
        q.Close();
        scope.Commit();
        return text;
    }
    void PutReg(const std::string& code, const std::string& text, const std::string& group = "基本設定")
    {
        // Deleting first leaves one row for the item, whether or not an earlier read has already
        // stored its default.
        Dat("DELETE FROM ACCREG WHERE AGROUP='" + group + "' AND ACODE='" + code + "'");
        TransactionScope scope(DM->IBTransactionDAT);
        Query q(&DM->IBDatabaseDAT, &DM->IBTransactionDAT);
        q.SQL.Add("INSERT INTO ACCREG (AGROUP, ACODE, ATYPE, ATEXT) VALUES (:G, :C, '文字', :T)");
        q.ParamByName("G").SetString(group);
        q.ParamByName("C").SetString(code);
        // The text goes in as a parameter because tests store scrambled and odd characters that
        // must not become part of the SQL.
        q.ParamByName("T").SetString(text);
        q.ExecQuery();
        scope.Commit();
    }
    void AddAccount(const std::string& kcode, const std::string& userCode, const std::string& systemName)
    {
        // An account is found in two steps: ACCDEF2 leads from the system name to the code,
        // KAMOKUMST from the code to the user code. A row in only one of them gives only half of
        // the result.
        Dat("INSERT INTO KAMOKUMST (KCODE, USERCODE, KNAME) VALUES ('" + kcode + "', '" + userCode + "', '" +
            systemName + "')");
        Dat("INSERT INTO ACCDEF2 (KCODE, KNAME) VALUES ('" + kcode + "', '" + systemName + "')");
    }
    // Used as the message of failed assertions, so that the dialog text tells why a data set was
    // refused.
    std::vector<std::string> ShownTexts() const
    {
        std::vector<std::string> out;
        for (const Shown& s : dialogs_->shown) out.push_back(s.text);
        return out;
    }
};

TEST_F(AccInfo, CorporationDataFillsTheDerivedFieldsAndTheDefaultSettings)
{
    // Only the basic columns are filled; the remaining expected values come from defaults or are
    // derived.
    InsertCompany();
    ASSERT_TRUE(DM->fnGetAccInfo()) << ::testing::PrintToString(ShownTexts());
    EXPECT_TRUE(dialogs_->shown.empty());
    // The read started its own transaction and must have ended it.
    EXPECT_FALSE(DM->IBTransactionDAT.InTransaction());

    EXPECT_EQ(AccInf.DataTypeName, "法人");
    EXPECT_EQ(AccInf.CodeTypeName, "");
    EXPECT_EQ(AccInf.SHOUGOU, "テスト商事株式会社");
    EXPECT_EQ(AccInf.KimatuKikanNo, 15);
    // March 2020 lies 11 months after April 2019, the first month of the year. KAISI equals KISHU,
    // hence 0 months to the start.
    EXPECT_EQ(AccInf.KimatuMonths, 11);
    EXPECT_EQ(AccInf.KaisiMonths, 0);
    EXPECT_EQ(AccInf.KaisiKikanIndex, 4);
    EXPECT_EQ(AccInf.IryouKubun, 0);
    EXPECT_EQ(AccInf.PeriodStart[0], EncodeDate(2019, 4, 1));
    EXPECT_EQ(AccInf.PeriodEnd[0], EncodeDate(2020, 3, 31));
    EXPECT_EQ(AccInf.PeriodKaisi[0], EncodeDate(2019, 4, 1));
    // No ZKISHU is stored, so the earlier years are the current one moved back by 12 months each
    // time.
    EXPECT_EQ(AccInf.PeriodStart[1], EncodeDate(2018, 4, 1));
    EXPECT_EQ(AccInf.PeriodEnd[1], EncodeDate(2019, 3, 31));
    EXPECT_EQ(AccInf.PeriodKaisi[1], EncodeDate(2018, 4, 1));
    EXPECT_EQ(AccInf.PeriodStart[2], EncodeDate(2017, 4, 1));
    EXPECT_EQ(AccInf.PeriodEnd[2], EncodeDate(2018, 3, 31));
    EXPECT_EQ(AccInf.PeriodKaisi[2], EncodeDate(2017, 4, 1));
    // The first three flags come from the 3%, 5% and 8% settings, whose defaults are FALSE, FALSE
    // and TRUE. The last two are 1 here and also in the test with stored settings.
    EXPECT_EQ(AccInf.ZeirituUse, (std::array<Byte, 5>{0, 0, 1, 1, 1}));
    EXPECT_EQ(AccInf.IkkatuZeinuki, 0);
    EXPECT_EQ(AccInf.KobetuGenkaName, "個別原価");
    EXPECT_EQ(AccInf.DataVerMajor, 12);
    EXPECT_EQ(AccInf.DataPassword, "");
    EXPECT_EQ(AccInf.SitenFlag, 1);
    EXPECT_EQ(AccInf.BumonCount, 0);
    // Five rows for data of version 12; data before 11.1.0 gets three.
    EXPECT_EQ(ZeiRituTable.size(), 5u);
    EXPECT_EQ(SikinguriTable.size(), 39u);
    EXPECT_EQ(SisanhyoCodes[98], SisanhyoUnusedSlot);

    // The settings that were missing are now stored with their defaults.
    struct Row {
        const char* group;
        const char* code;
        const char* type;
        const char* text;
    } rows[] = {
        {"基本設定", "過去明細取り込み", "整数", "0"},
        {"基本設定", "合算データ区分", "整数", "0"},
        {"基本設定", "合算データ数", "整数", "0"},
        {"基本設定", "一括税抜処理", "整数", "0"},
        {"基本設定", "科目コード桁数", "整数", "0"},
        {"基本設定", "補助コード桁数", "整数", "0"},
        {"基本設定", "部門コード桁数", "整数", "0"},
        {"減価償却設定", "250%定率法で償却する経過措置", "整数", "0"},
        {"減価償却設定", "200%定率法で償却する経過措置", "整数", "0"},
        {"基本設定", "印刷用期間使用区分", "整数", "0"},
        {"基本設定", "印刷用期間（期首）", "日付", "0"},
        {"基本設定", "印刷用期間（期末）", "日付", "0"},
        {"基本設定", "個別原価使用区分", "整数", "0"},
        {"基本設定", "個別原価別名", "文字", "個別原価"},
        {"基本設定", "個別原価コード桁数", "整数", "0"},
        {"基本設定", "＃USE", "整数", "0"},
        {"基本設定", "＃KEY", "文字", ""},
        {"基本設定", "＃VALUE", "文字", ""},
        {"通信設定", "クラウド区分", "整数", "0"},
        {"基本設定", "データパスワードV2", "文字", ""},
        {"基本設定", "使用税率3%", "論理", "FALSE"},
        {"基本設定", "使用税率5%", "論理", "FALSE"},
        {"基本設定", "使用税率8%", "論理", "TRUE"},
    };
    // The table has 23 rows, the number the demo test counts in ACCREG. A setting added to the
    // read has to be added here and counted there. The type is compared too, as a date default and
    // an integer default are both stored as "0".
    for (const Row& r : rows) {
        std::string type;
        EXPECT_EQ(Reg(r.group, r.code, &type), std::optional<std::string>(r.text)) << r.code;
        EXPECT_EQ(type, r.type) << r.code;
    }
    EXPECT_EQ(Reg("基本設定", "データパスワード"), std::nullopt);   // version 12 reads only the V2 item
}

TEST_F(AccInfo, StoredSettingsAreReadAndBulkTaxExclusionHasNoEffect)
{
    InsertCompany();
    PutAccReg("基本設定", "一括税抜処理", "整数", TVariant(1));
    PutAccReg("基本設定", "科目コード桁数", "整数", TVariant(5));
    PutAccReg("基本設定", "合算データ区分", "整数", TVariant(2));
    PutAccReg("基本設定", "合算データ数", "整数", TVariant(3));
    PutAccReg("基本設定", "個別原価別名", "文字", TVariant("工事"));
    PutAccReg("基本設定", "印刷用期間（期首）", "日付", TVariant::DateTime(EncodeDate(2019, 7, 1)));
    PutAccReg("基本設定", "使用税率3%", "論理", TVariant(true));
    PutAccReg("基本設定", "使用税率8%", "論理", TVariant(false));
    PutAccReg("通信設定", "クラウド区分", "整数", TVariant(1));
    // The 7s are planted: a 0 afterwards proves that the read wrote the fields and did not merely
    // leave them alone. The stored setting stays at 1.
    AccInf.IkkatuZeinuki = 7;
    AccInf.IkkatuZeinuki2 = 7;
    ASSERT_TRUE(DM->fnGetAccInfo());
    EXPECT_EQ(AccInf.IkkatuZeinuki, 0);
    EXPECT_EQ(AccInf.IkkatuZeinuki2, 0);
    EXPECT_EQ(Reg("基本設定", "一括税抜処理"), std::optional<std::string>("1"));
    EXPECT_EQ(AccInf.KamokuDigits, 5);
    EXPECT_EQ(AccInf.GassanKubun, 2);
    EXPECT_EQ(AccInf.GassanDataCount, 3);
    EXPECT_EQ(AccInf.KobetuGenkaName, "工事");
    EXPECT_EQ(AccInf.PrintPeriodStart, EncodeDate(2019, 7, 1));
    // Only the start of the print period was stored, so its end falls back to 0.
    EXPECT_EQ(AccInf.PrintPeriodEnd, 0);
    EXPECT_EQ(AccInf.CloudKubun, 1);
    // 3% was switched on and 8% off; 5% was not stored and takes its default.
    EXPECT_EQ(AccInf.ZeirituUse, (std::array<Byte, 5>{1, 0, 0, 1, 1}));
}

TEST_F(AccInfo, ColumnsLandInTheirFields)
{
    InsertCompany(1, 1,
                  ", ENTTEXT, GROUPID, TANTOU, ZKISHU, ZZKISHU, OLD_TAX_RATE3, NEW_TAX_RATE5, CHG_DAYS4, TAXDEFUH,"
                  " TAXKANNI, TAXJIGYOU, TAXU_HASUU, KESSAN_KIKAN, SDAI_HASUU3, GENKA_HWORD6, PASWORD, WEB_HOLDER,"
                  " KURIKOSI1, KURIKOSI2, CLOUD_LINE, CLOUD_TIME, READ_ONLY, SITEN, BUMON, YAKUMEI2",
                  ", '登録', 10000, 7, '2018-01-01', '2016-04-01', 8, 10, '2019-10-01', 1, 1, 5, 2, 3, 1, '第六',"
                  " 'pw', 'holder', 0, 1, 4, '2020-01-02 03:04:05', 1, 1, 1, '代表取締役'");
    Dat("INSERT INTO BUMONMST (BCODE, BNAME) VALUES ('01', '営業部')");
    Dat("INSERT INTO BUMONMST (BCODE, BNAME) VALUES ('02', '製造部')");
    Dat("UPDATE TUSIN_ID SET HOLDER='H1', PASWORD='P1' WHERE REC=1");
    // The flag starts at 0 and is set to 1 at the end, so both results show that SitenFlag follows
    // the operator when the company keeps branches.
    SystemDef.Reserve4Flag4 = 0;
    ASSERT_TRUE(DM->fnGetAccInfo()) << ::testing::PrintToString(ShownTexts());
    EXPECT_EQ(AccInf.ENTTEXT, "登録");
    EXPECT_EQ(AccInf.GROUPID, 10000);
    EXPECT_EQ(AccInf.TANTOU, 7);
    EXPECT_EQ(AccInf.NENDO, 2019);
    // Numbered columns start at 1 and the arrays at 0: YAKUMEI2 lands in element 1, CHG_DAYS4 in
    // element 3, GENKA_HWORD6 in element 5.
    EXPECT_EQ(AccInf.YAKUMEI[1], "代表取締役");
    EXPECT_EQ(AccInf.OLD_TAX_RATE[2], Currency::FromYen(8));
    EXPECT_EQ(AccInf.NEW_TAX_RATE[4], Currency::FromYen(10));
    EXPECT_EQ(AccInf.CHG_DAYS[3], EncodeDate(2019, 10, 1));
    EXPECT_EQ(AccInf.TAXKANNI, 1);
    EXPECT_EQ(AccInf.TAXJIGYOU, 5);
    EXPECT_EQ(AccInf.TAXU_HASUU, 2);
    EXPECT_EQ(AccInf.KESSAN_KIKAN, 3);
    EXPECT_EQ(AccInf.SDAI_HASUU3, 1);
    EXPECT_EQ(AccInf.GENKA_HWORD[5], "第六");
    EXPECT_EQ(AccInf.TaxMethod0, 1);
    // TAXDEFUH is 1 in this row, so the 0 shows that an existing KURIKOSI1 column wins over it.
    EXPECT_EQ(AccInf.TaxMethod1, 0);   // KURIKOSI1
    EXPECT_EQ(AccInf.TaxMethod2, 1);   // KURIKOSI2
    EXPECT_EQ(AccInf.CLOUD_LINE, 4);
    EXPECT_EQ(AccInf.CLOUD_TIME, EncodeDate(2020, 1, 2) + platform::EncodeTime(3, 4, 5, 0));
    EXPECT_EQ(AccInf.READ_ONLY, 1);
    EXPECT_EQ(DataReadOnly, 1);
    // Slot 0 is the account in ACCDEF1 itself, slot 1 the row of TUSIN_ID.
    EXPECT_EQ(AccInf.TusinHolder[0], "holder");
    EXPECT_EQ(AccInf.TusinPassword[0], "pw");
    EXPECT_EQ(AccInf.TusinHolder[1], "H1");
    EXPECT_EQ(AccInf.TusinPassword[1], "P1");
    // Previous year from zKISHU, the year before from zzKISHU.
    EXPECT_EQ(AccInf.PeriodStart[1], EncodeDate(2018, 1, 1));
    // Each earlier year ends on the day before the next one starts: 2019-04-01 gives 2019-03-31,
    // and 2018-01-01 gives 2017-12-31. The years are therefore 15 and 21 months long, not 12.
    EXPECT_EQ(AccInf.PeriodEnd[1], EncodeDate(2019, 3, 31));
    EXPECT_EQ(AccInf.PeriodStart[2], EncodeDate(2016, 4, 1));
    EXPECT_EQ(AccInf.PeriodEnd[2], EncodeDate(2017, 12, 31));
    // Branches kept: the operator's branch flag; departments counted without the blank one.
    EXPECT_EQ(AccInf.SitenFlag, 0);
    EXPECT_EQ(AccInf.BumonCount, 2);
    SystemDef.Reserve4Flag4 = 1;
    ASSERT_TRUE(DM->fnGetAccInfo());
    EXPECT_EQ(AccInf.SitenFlag, 1);
}

TEST_F(AccInfo, OlderDatabasesWithoutOptionalColumnsOrCommunicationIds)
{
    InsertCompany();
    // Each column is dropped from the real table, so the read has to notice what the database
    // lacks and not just meet nulls.
    for (const char* column : {"KESSAN_KIKAN", "CASHFLOW_KIKAN1", "CASHFLOW_KIKAN2", "SDAI_HASUU3", "GENKA_HWORD6",
                               "WEB_HOLDER", "CLOUD_LINE", "CLOUD_TIME", "READ_ONLY", "KURIKOSI1", "KURIKOSI2"})
        Dat(std::string("ALTER TABLE ACCDEF1 DROP ") + column);
    Dat("DROP TABLE TUSIN_ID");
    // Every field gets an old value first, because the missing columns fall into two groups: some
    // fields keep what they held, others are reset. Without the planted values the two would look
    // alike.
    AccInf.KESSAN_KIKAN = 9;
    AccInf.CASHFLOW_KIKAN1 = 8;
    AccInf.GENKA_HWORD[5] = "前の値";
    AccInf.SDAI_HASUU3 = 2;
    AccInf.WEB_HOLDER = "old";
    AccInf.CLOUD_LINE = 3;
    AccInf.CLOUD_TIME = 1.5;
    AccInf.READ_ONLY = 1;
    AccInf.TusinHolder[1] = "old";
    AccInf.TusinPassword[1] = "old";
    ASSERT_TRUE(DM->fnGetAccInfo()) << ::testing::PrintToString(ShownTexts());
    EXPECT_EQ(AccInf.KESSAN_KIKAN, 9);
    EXPECT_EQ(AccInf.CASHFLOW_KIKAN1, 8);
    EXPECT_EQ(AccInf.GENKA_HWORD[5], "前の値");
    // From here on the fields are reset. A value left over from the company opened before would
    // otherwise pass for this one, most visibly in READ_ONLY and the cloud fields.
    EXPECT_EQ(AccInf.SDAI_HASUU3, 0);
    EXPECT_EQ(AccInf.WEB_HOLDER, "");
    EXPECT_EQ(AccInf.CLOUD_LINE, 0);
    EXPECT_EQ(AccInf.CLOUD_TIME, 0);
    EXPECT_EQ(AccInf.READ_ONLY, 0);
    EXPECT_EQ(DataReadOnly, 0);
    // Without KURIKOSI1 the method of the year before is taken from TAXDEFUH.
    EXPECT_EQ(AccInf.TaxMethod1, AccInf.TAXDEFUH);
    EXPECT_EQ(AccInf.TusinHolder[1], "");
    EXPECT_EQ(AccInf.TusinPassword[1], "");
    EXPECT_TRUE(dialogs_->shown.empty());
}

TEST_F(AccInfo, SystemAccountsByDataKind)
{
    // The order is that of SysKamokuCode: element i of the array belongs to names[i], and the
    // account gets the code K100 + i.
    const char* names[] = {"現金", "仮払消費税", "仮受消費税", "諸口", "繰越利益剰余金", "事業主貸", "事業主借",
                           "元入金", "給料", "賞与", "賞与引当金繰入額", "退職給付費用"};
    for (int i = 0; i < 12; ++i) AddAccount("K" + std::to_string(100 + i), "U" + std::to_string(100 + i), names[i]);
    // Fills element 4 for medical corporations in place of 繰越利益剰余金, which is why that case expects
    // K200 and not K104.
    AddAccount("K200", "U200", "前期繰越利益");
    AddAccount("K301", "U301", "受取手形");
    AddAccount("K302", "U302", "割引手形");
    AddAccount("K303", "U303", "裏書手形");
    // Deliberately not in ACCDEF2: the unknown account is named by its code in ACCDEF1, so only
    // its user code has to be looked up.
    Dat("INSERT INTO KAMOKUMST (KCODE, USERCODE, KNAME) VALUES ('K999', 'U999', '不明')");

    struct Case {
        int dataType, codeType;
        const char* dataTypeName;
        const char* codeTypeName;
        Byte iryou;
        // Expected codes of the twelve system accounts ("" = cleared) and the note accounts.
        std::array<const char*, 12> codes;
        std::array<const char*, 3> tegata;
    } cases[] = {
        {3, 1, "医療法人", "", 1,
         {"K100", "K101", "K102", "K103", "K200", "", "", "", "K108", "K109", "K110", "K111"}, {"", "", ""}},
        {1, 1, "法人", "", 0,
         {"K100", "K101", "K102", "K103", "K104", "", "", "", "", "", "", ""}, {"K301", "K302", "K303"}},
        {2, 3, "個人", "クリニック", 0,
         {"K100", "K101", "K102", "K103", "K104", "K105", "K106", "K107", "", "", "", ""}, {"", "", ""}},
    };
    // The medical case comes first on purpose of the checks: it fills elements 8 to 11, which the
    // next case must then find cleared. In the same way the note accounts of the second case must
    // be gone in the third.
    for (const Case& c : cases) {
        Dat("DELETE FROM ACCDEF1");
        InsertCompany(c.dataType, c.codeType, ", FUMEI_KCODE", ", 'K999'");
        ASSERT_TRUE(DM->fnGetAccInfo()) << c.dataType << ::testing::PrintToString(ShownTexts());
        EXPECT_EQ(AccInf.DataTypeName, c.dataTypeName);
        EXPECT_EQ(AccInf.CodeTypeName, c.codeTypeName);
        EXPECT_EQ(AccInf.IryouKubun, c.iryou);
        for (int i = 0; i < 12; ++i) {
            EXPECT_EQ(AccInf.SysKamokuCode[i], c.codes[i]) << c.dataType << " " << names[i];
            // The expected user code is the account code with its first letter exchanged, K200 to
            // U200; a cleared code expects an empty user code.
            const std::string user = *c.codes[i] ? "U" + std::string(c.codes[i] + 1) : "";
            EXPECT_EQ(AccInf.SysKamokuUserCode[i], user) << c.dataType << " " << names[i];
        }
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(AccInf.TegataCode[i], c.tegata[i]);
            EXPECT_EQ(AccInf.TegataUserCode[i], *c.tegata[i] ? "U" + std::string(c.tegata[i] + 1) : "");
        }
        EXPECT_EQ(AccInf.FumeiUserCode, "U999");
        // The layout tables follow the data kind.
        EXPECT_EQ(SisanhyoCodes[98], c.iryou ? "6110" : SisanhyoUnusedSlot);
        EXPECT_EQ(SikinguriTable.size(), c.iryou ? 38u : 39u);
    }
    // An account missing from ACCDEF2 gives empty codes; an empty unknown-account code no user code.
    Dat("DELETE FROM ACCDEF2 WHERE KNAME='諸口'");
    // The last case left K103 in element 3, so the empty values below are the result of a fresh
    // read. KAMOKUMST still holds K103, but the search by name starts in ACCDEF2.
    Dat("UPDATE ACCDEF1 SET FUMEI_KCODE=''");
    ASSERT_TRUE(DM->fnGetAccInfo());
    EXPECT_EQ(AccInf.SysKamokuCode[3], "");
    EXPECT_EQ(AccInf.SysKamokuUserCode[3], "");
    EXPECT_EQ(AccInf.FumeiUserCode, "");
}

TEST_F(AccInfo, DataAndCodeTypesOutsideTheListsAreRefused)
{
    // Kinds 1 and 3 are refused with code type 2, while kind 2 has names for code types 1 to 4 and
    // fails at 5. The number in brackets names the value that was refused.
    struct Case {
        int dataType, codeType;
        const char* detail;
    } cases[] = {
        {4, 1, "このプログラムでは、該当のデータタイプを処理することが出来ません。(DataType=4)"},
        {0, 1, "このプログラムでは、該当のデータタイプを処理することが出来ません。(DataType=0)"},
        {1, 2, "このプログラムでは、該当のデータタイプを処理することが出来ません。(CodeType=2)"},
        {3, 2, "このプログラムでは、該当のデータタイプを処理することが出来ません。(CodeType=2)"},
        {2, 5, "このプログラムでは、該当のコードタイプを処理することが出来ません。(CodeType=5)"},
    };
    for (const Case& c : cases) {
        Dat("DELETE FROM ACCDEF1");
        InsertCompany(c.dataType, c.codeType);
        // The recorder keeps adding to its list, so it is emptied for each case before the count
        // of one is checked.
        dialogs_->shown.clear();
        EXPECT_FALSE(DM->fnGetAccInfo());
        ASSERT_EQ(dialogs_->shown.size(), 1u);
        EXPECT_EQ(dialogs_->shown[0].text, FailureText(c.detail));
        EXPECT_EQ(dialogs_->shown[0].type, platform::MsgType::Error);
        // A refusal must not leave the read transaction open, or the next case would run inside
        // it.
        EXPECT_FALSE(DM->IBTransactionDAT.InTransaction());
    }
    // The names themselves.
    EXPECT_EQ(DM->GetCodeTypeName(2, 2, true), "個人／不動産");
    // The last argument asks for the kind in front of the code type, as in 個人／一般. Kinds 1 and 3
    // give just the name of the kind.
    EXPECT_EQ(DM->GetCodeTypeName(2, 4, false), "農業");
    EXPECT_EQ(DM->GetCodeTypeName(2, 1, true), "個人／一般");
    EXPECT_EQ(DM->GetCodeTypeName(1, 1, true), "法人");
    EXPECT_EQ(DM->GetCodeTypeName(3, 1, true), "医療法人");
    // Called directly, an unknown kind throws; fnGetAccInfo answers the same condition with a
    // dialog and false.
    EXPECT_THROW(DM->GetDataTypeName(5), std::runtime_error);
}

TEST_F(AccInfo, MissingCompanyRowIsReported)
{
    // SetUp adds no ACCDEF1 row, so nothing has to be deleted first.
    EXPECT_FALSE(DM->fnGetAccInfo());
    ASSERT_EQ(dialogs_->shown.size(), 1u);
    EXPECT_EQ(dialogs_->shown[0].text, FailureText("基本設定(ACCDEF1)のレコードが見つかりませんでした。"));
    EXPECT_FALSE(DM->IBTransactionDAT.InTransaction());
}

TEST_F(AccInfo, DatabaseErrorGoesToTheSharedHandler)
{
    InsertCompany();
    Dat("ALTER TABLE ACCDEF1 DROP TAXKANNI");   // a column every company database has
    EXPECT_FALSE(DM->fnGetAccInfo());
    ASSERT_EQ(dialogs_->shown.size(), 1u);
    // Only the beginning is compared, as the rest comes from the database engine. The log entry is
    // matched by the name of the operation.
    EXPECT_EQ(dialogs_->shown[0].text.rfind(kFailed, 0), 0u) << dialogs_->shown[0].text;
    EXPECT_NE(LogText("ErrFbAccess.log").find("Error=TDM.fnGetAccInfo"), std::string::npos);
    EXPECT_FALSE(DM->IBTransactionDAT.InTransaction());
}

TEST_F(AccInfo, InsideTheCallersTransactionItStaysOpen)
{
    InsertCompany();
    // The caller owns this transaction, and the read may end only one that it started itself.
    // fnGetDataBaseVer behaves differently and commits an open one.
    DM->IBTransactionDAT.StartTransaction();
    ASSERT_TRUE(DM->fnGetAccInfo());
    EXPECT_TRUE(DM->IBTransactionDAT.InTransaction());
    DM->IBTransactionDAT.Commit();
}

TEST_F(AccInfo, DataPasswordOfOlderAndNewerData)
{
    InsertCompany();
    // Version 6: the clear item, trimmed of half- and full-width spaces.
    SetVersion(6, 5, 0);
    // The two items hold different passwords, so the result tells which of them was read.
    PutReg("データパスワード", " abc ");
    PutReg("データパスワードV2", EncodeDataPasswordV2("zzz"));
    ASSERT_TRUE(DM->fnGetAccInfo()) << ::testing::PrintToString(ShownTexts());
    EXPECT_EQ(AccInf.DataPassword, "abc");
    PutReg("データパスワード", "　x1　");
    ASSERT_TRUE(DM->fnGetAccInfo());
    EXPECT_EQ(AccInf.DataPassword, "x1");
    EXPECT_EQ(ZeiRituTable.size(), 3u);   // a data version before 11.1.0

    // Version 7 on: only the scrambled item, with the key "trundle" and lengths 8/8.
    SetVersion(7, 0, 0);
    // With the row gone, the read has to store its empty default again, while the clear item still
    // holds x1 and must be ignored.
    Dat("DELETE FROM ACCREG WHERE ACODE='データパスワードV2'");
    ASSERT_TRUE(DM->fnGetAccInfo());
    EXPECT_EQ(AccInf.DataPassword, "");   // the clear item is not read
    EXPECT_EQ(Reg("基本設定", "データパスワードV2"), std::optional<std::string>(""));

    TEasyEncodeInfo info;
    // The value is built step by step and not with EncodeDataPasswordV2, so the key and both
    // lengths are fixed by the test. The key is set before InitEasyEncodeInfo and the lengths
    // after it.
    info.Key = "trundle";
    InitEasyEncodeInfo(info);
    info.TargetLen = 8;
    info.OrigLen = 8;
    info.Plain = "Pass1234";
    ASSERT_TRUE(EasyEncode(info));
    ASSERT_NE(info.Coded, "Pass1234");
    // The blanks around the coded text are trimmed before decoding.
    PutReg("データパスワードV2", " " + info.Coded + " ");
    ASSERT_TRUE(DM->fnGetAccInfo());
    EXPECT_EQ(AccInf.DataPassword, "Pass1234");

    PutReg("データパスワードV2", EncodeDataPasswordV2("ab3"));
    SetVersion(12, 0, 0);
    ASSERT_TRUE(DM->fnGetAccInfo());
    EXPECT_EQ(AccInf.DataPassword, "ab3");
    EXPECT_EQ(ZeiRituTable.size(), 5u);   // rebuilt on every read
    EXPECT_TRUE(dialogs_->shown.empty());
}

TEST_F(AccInfo, UnreadableScrambledPasswordRefusesTheData)
{
    InsertCompany();
    SetVersion(12, 0, 0);
    // A hyphen, Japanese text, a blank inside the text and a control character: none of them can
    // be decoded, and blanks are trimmed only at the ends.
    for (const char* stored : {"ab-c", "パスワード", "Ab 12", "abc\x7f"}) {
        PutReg("データパスワードV2", stored);
        dialogs_->shown.clear();
        EXPECT_FALSE(DM->fnGetAccInfo()) << stored;
        ASSERT_EQ(dialogs_->shown.size(), 1u) << stored;
        EXPECT_EQ(dialogs_->shown[0].text,
                  FailureText("このデータにはデータパスワードが設定されていますが、その設定(データパスワードV2)を"
                              "読み取ることが出来ません。\rデータを保護するため、このデータは開けません。"));
        // A caller that went on anyway would meet a password no input matches.
        EXPECT_FALSE(AccInf.DataPassword.empty());
        // Three tries are scripted, among them beginnings of a stored text; the check still ends
        // in false. The script is set anew for each stored value.
        input_->script = {[](TInputDlgBox& d) { return TypeAndOk(d, U"abc"); },
                          [](TInputDlgBox& d) { return TypeAndOk(d, U"ab"); },
                          [](TInputDlgBox& d) { return TypeAndOk(d, U"x"); }};
        input_->seen.clear();
        EXPECT_FALSE(DM->fnDataPasswordCheck());
    }
    // Blank is no password at all.
    PutReg("データパスワードV2", "  ");
    // Blanks trim down to nothing, which is read as no password and opens the data.
    EXPECT_TRUE(DM->fnGetAccInfo());
    EXPECT_EQ(AccInf.DataPassword, "");
}

TEST(DataPasswordV2, DecodingAndTheKeySetting)
{
    // Needs no database: coding and decoding work on strings alone, with the key taken from the
    // environment or its default.
    std::string plain;
    for (const char* p : {"a", "abc", "Pass1234", "00000000"}) {
        ASSERT_TRUE(DecodeDataPasswordV2(EncodeDataPasswordV2(p), plain)) << p;
        EXPECT_EQ(plain, p);
    }
    // Only the first eight characters are the password.
    ASSERT_TRUE(DecodeDataPasswordV2(EncodeDataPasswordV2("abcdefghij"), plain));
    EXPECT_EQ(plain, "abcdefgh");
    EXPECT_TRUE(DecodeDataPasswordV2("", plain));
    EXPECT_EQ(plain, "");
    EXPECT_FALSE(DecodeDataPasswordV2("a_b", plain));
    EXPECT_EQ(plain, "");
    // The length is given because the text starts with a zero byte. Without it the string would be
    // empty and would decode as no password.
    EXPECT_FALSE(DecodeDataPasswordV2(std::string("\0ab", 3), plain));

    EXPECT_STREQ(DataPasswordKeyDefault, "trundle");
    EXPECT_EQ(DataPasswordScramblerKey(), "trundle");
    const std::string coded = EncodeDataPasswordV2("abc");
    {
        // The block ends this override before the next one is set up.
        hxtest::ScopedEnv env("HX_DATA_PASSWORD_KEY", std::string("other"));
        EXPECT_EQ(DataPasswordScramblerKey(), "other");
        EXPECT_NE(EncodeDataPasswordV2("abc"), coded);
    }
    hxtest::ScopedEnv empty("HX_DATA_PASSWORD_KEY", std::string(""));
    EXPECT_EQ(EncodeDataPasswordV2("abc"), coded);
}

TEST_F(AccInfo, SummaryNamesTheLastRowWins)
{
    InsertCompany();
    // Numbers the rows in list order, so the second 5880 row has the higher REC and its name is
    // the one expected.
    int rec = 0;
    for (auto [group, name] : std::initializer_list<std::pair<const char*, const char*>>{
             {"5880", "古い名前"}, {"5880", "売上総利益"}, {"5580", "売上原価"}, {"5680", "販管費"},
             {"5780", "営業利益"}, {"5790", "経常利益"}, {"5688", "製造原価"}})
        Dat("INSERT INTO ACCTOTALNAME (REC, KGROUP, PLUSNAME, MINUSNAME) VALUES (" + std::to_string(++rec) + ", '" +
            group + "', '" + name + "', '損失')");
    ASSERT_TRUE(DM->fnGetAccInfo());
    EXPECT_EQ(AccInf.PlusName5880, "売上総利益");
    EXPECT_EQ(AccInf.PlusName5580, "売上原価");
    EXPECT_EQ(AccInf.PlusName5680, "販管費");
    EXPECT_EQ(AccInf.PlusName5780, "営業利益");
    EXPECT_EQ(AccInf.PlusName5790, "経常利益");
    EXPECT_EQ(AccInf.PlusName5688, "製造原価");
    EXPECT_EQ(DM->fnGetAccTotalName("5790", "MINUSNAME"), "損失");
    // An unknown group is an ordinary empty result and shows no dialog.
    EXPECT_EQ(DM->fnGetAccTotalName("9999", "PLUSNAME"), "");
    EXPECT_TRUE(dialogs_->shown.empty());
    EXPECT_FALSE(DM->IBTransactionDAT.InTransaction());

    // The column name is part of the statement: anything but a plain name is refused unrun.
    EXPECT_EQ(DM->fnGetAccTotalName("5790", "PLUSNAME FROM ACCTOTALNAME UNION SELECT SHOUGOU FROM ACCDEF1 --"), "");
    ASSERT_EQ(dialogs_->shown.size(), 1u);
    EXPECT_EQ(dialogs_->shown[0].text.rfind("集計名称の取得に失敗しました。", 0), 0u);
    // An unknown column is a database error of the operation.
    dialogs_->shown.clear();
    // This one is a plain name, so it passes the check of the name and fails only when the
    // statement reaches the database. That is why the log has an entry.
    EXPECT_EQ(DM->fnGetAccTotalName("5790", "NO_SUCH_COLUMN"), "");
    ASSERT_EQ(dialogs_->shown.size(), 1u);
    EXPECT_NE(LogText("ErrFbAccess.log").find("Error=TDM.fnGetAccTotalName"), std::string::npos);
}

TEST_F(AccInfo, DataVersionAndReadOnly)
{
    InsertCompany();
    Dat("INSERT INTO ACCVERSION (REC, MAJOR, MINOR1, MINOR2) VALUES (2, 11, 9, 9)");
    Dat("INSERT INTO ACCVERSION (REC, MAJOR, MINOR1, MINOR2) VALUES (3, 12, 1, 3)");
    ASSERT_TRUE(DM->fnGetAccInfo());
    // The read takes 12.1.3 from the REC 3 row, while fnGetDataBaseVer below still reports 12.0.0
    // from REC 1.
    EXPECT_EQ(AccInf.DataVerMajor, 12);
    EXPECT_EQ(AccInf.DataVerMinor1, 1);
    EXPECT_EQ(AccInf.DataVerMinor2, 3);
    std::string version;
    EXPECT_TRUE(DM->fnGetDataBaseVer(version));
    EXPECT_EQ(version, "12.0.0");   // REC 1
    // It commits the caller's open transaction before it starts its own.
    DM->IBTransactionDAT.StartTransaction();
    Dat("UPDATE ACCVERSION SET MINOR2=4 WHERE REC=1");
    EXPECT_TRUE(DM->fnGetDataBaseVer(version));
    // The update made inside the caller's transaction is visible, so that transaction was
    // committed and not rolled back.
    EXPECT_EQ(version, "12.0.4");
    EXPECT_FALSE(DM->IBTransactionDAT.InTransaction());

    Dat("DELETE FROM ACCVERSION");
    ASSERT_TRUE(DM->fnGetAccInfo());
    // Without a version row the data counts as 0.0.0, older than 11.1.0, and gets the short tax
    // rate table.
    EXPECT_EQ(AccInf.DataVerMajor, 0);
    EXPECT_EQ(AccInf.DataVerMinor1, 0);
    EXPECT_EQ(AccInf.DataVerMinor2, 0);
    EXPECT_EQ(ZeiRituTable.size(), 3u);
    EXPECT_TRUE(DM->fnGetDataBaseVer(version));
    EXPECT_EQ(version, "0.0.0");

    // The company row does not set READ_ONLY; the run mode alone makes the data read-only.
    for (Byte mode : {Byte{1}, Byte{2}}) {
        RunMode = mode;
        EXPECT_TRUE(DM->fnIsReadOnly());
        ASSERT_TRUE(DM->fnGetAccInfo());
        EXPECT_EQ(DataReadOnly, 1);
    }
    RunMode = 0;
    EXPECT_FALSE(DM->fnIsReadOnly());
}

// The demo data sets connect and fill AccInf.
TEST(AccInfoDemo, DemoCompaniesConnectAndFillAccInf)
{
    // Declared first and so destroyed last, after the data module has let go of the databases
    // inside it.
    hxtest::TempDir dir("hx-demo");
    schematool::DemoOptions options;
    options.appDataDir = dir / "appdata";
    options.entriesPerCompany = 100;
    const schematool::DemoRoot root = hxtest::CreateDemoRoot(options);
    ASSERT_EQ(root.companies.size(), 2u);

    ResetAccRecordGlobals();
    auto dialogs = std::make_shared<RecordingDialogs>();
    // The recorder goes in before the data module exists, so that a dialog during connection is
    // recorded as well.
    auto previous = platform::SetDialogHost(dialogs);
    SystemDef.DbUser = "HALVEX";
    SystemDef.DbPassword = "tarnix";
    SystemDef.LogFolder = dir / "log";
    CreateDataModule();
    for (const schematool::DemoCompany& company : root.companies) {
        // Cleared for each company, so that values of the first cannot satisfy the checks of the
        // second.
        AccInf = TACCINF{};
        ZeiRituTable.clear();
        ASSERT_TRUE(DM->fnAccDatConnected("", company.folder, 0)) << company.folder;
        ASSERT_TRUE(DM->fnGetAccInfo()) << company.folder;
        EXPECT_EQ(AccInf.SHOUGOU, company.name);
        EXPECT_EQ(AccInf.TAXKANNI, company.taxKanni);
        EXPECT_EQ(AccInf.DATATYPE, 1);
        EXPECT_EQ(AccInf.DataTypeName, "法人");
        EXPECT_EQ(AccInf.NENDO, 2019);
        EXPECT_EQ(AccInf.KISHU, EncodeDate(2019, 4, 1));
        EXPECT_EQ(AccInf.KIMATU, EncodeDate(2020, 3, 31));
        EXPECT_EQ(AccInf.KimatuKikanNo, 15);
        EXPECT_EQ(AccInf.KimatuMonths, 11);
        EXPECT_EQ(AccInf.PeriodStart[1], EncodeDate(2018, 4, 1));
        EXPECT_EQ(AccInf.PeriodEnd[1], EncodeDate(2019, 3, 31));
        EXPECT_EQ(AccInf.PeriodStart[2], EncodeDate(2017, 4, 1));
        EXPECT_EQ(AccInf.PeriodEnd[2], EncodeDate(2018, 3, 31));
        EXPECT_EQ(AccInf.DataVerMajor, 12);
        EXPECT_EQ(AccInf.DataPassword, "");
        EXPECT_EQ(AccInf.ZeirituUse, (std::array<Byte, 5>{0, 0, 1, 1, 1}));
        EXPECT_EQ(AccInf.KobetuGenkaName, "個別原価");
        EXPECT_EQ(ZeiRituTable.size(), 5u);
        EXPECT_EQ(SikinguriTable.size(), 39u);
        // The five system accounts of the demo chart, each with its user code.
        for (int i = 0; i < 5; ++i) {
            EXPECT_FALSE(AccInf.SysKamokuCode[i].empty()) << company.folder << " " << i;
            // In the demo chart the user code equals the account code, unlike the K and U codes of
            // the fixture tests.
            EXPECT_EQ(AccInf.SysKamokuUserCode[i], AccInf.SysKamokuCode[i]);
        }
        TransactionScope scope(DM->IBTransactionDAT);
        Query q(&DM->IBDatabaseDAT, &DM->IBTransactionDAT);
        // Element 1 has to be 仮払消費税. The inner join finds a row only if the code is in both
        // tables.
        q.SQL.Add("SELECT A.KNAME, K.KNAME AS ACCOUNT FROM ACCDEF2 A JOIN KAMOKUMST K ON K.KCODE=A.KCODE WHERE A.KCODE=:C");
        q.ParamByName("C").SetString(AccInf.SysKamokuCode[1]);
        q.ExecQuery();
        ASSERT_FALSE(q.Eof());
        EXPECT_EQ(q.FieldByName("KNAME").AsString(), "仮払消費税");
        q.Close();
        q.SQL.Clear();
        q.SQL.Add("SELECT COUNT(*) FROM ACCREG");
        q.ExecQuery();
        EXPECT_EQ(q.Fields(0).AsInteger(), 23);   // every item read now has its row
        q.Close();
        // The query is closed and the transaction ended before the next round connects another
        // company through the same DM.
        scope.Commit();
    }
    // The message after << is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(dialogs->shown.empty()) << dialogs->shown.front().text;
    // The module goes before the dialog host it may report to is changed back, and the globals are
    // cleared for the tests that follow.
    FreeDataModule();
    platform::SetDialogHost(previous);
    ResetAccRecordGlobals();
    ResetSisanhyoTables();
    ZeiRituTable.clear();
}

}  // namespace
