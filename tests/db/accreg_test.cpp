/*
 * Exercises the ACCREG settings table through the data module, with a control and a company
 * database built for each test. Settings are keyed by group and code; reading an absent one
 * inserts its default, and a type word chooses how the text is converted. The store starts and
 * commits its own transaction when none is open, and otherwise works inside the caller's. The
 * helpers read and write rows by direct SQL, so stored text is checked apart from the store's own
 * conversions. Blobs and the query factories are covered last.
 */
#include "dm_fixture.h"

#include "db/accreg.h"

using namespace dmtest;
using platform::fb::Query;
using platform::fb::TransactionScope;

namespace {

// Both databases are created before either connect call, and a failed connect ends SetUp, so the
// test body does not run on a half-open module.
class AccRegStore : public DataRoot {
protected:
    void SetUp() override
    {
        DataRoot::SetUp();
        MakeControlDb();
        MakeCompanyDb();
        ASSERT_TRUE(DM->fnAccDefConnected("", 1));
        ASSERT_TRUE(DM->fnAccDatConnected("", "", 0));
        // Picture blobs are written out as files in this folder, so it has to exist before a test
        // reads one.
        SystemDef.WinTempFolder = root_ / "tmp";
        std::filesystem::create_directories(SystemDef.WinTempFolder);
    }

    // (ATYPE, ATEXT or "<NULL>") of every row of the group.
    std::vector<std::pair<std::string, std::string>> Rows(const std::string& group)
    {
        TransactionScope scope(DM->IBTransactionDAT);
        Query q(&DM->IBDatabaseDAT, &DM->IBTransactionDAT);
        // Sorting by ACODE gives a fixed row order, which lets tests compare the whole list at
        // once.
        q.SQL.Add("SELECT ATYPE, ATEXT FROM ACCREG WHERE AGROUP = :G ORDER BY ACODE");
        q.ParamByName("G").SetString(group);
        std::vector<std::pair<std::string, std::string>> rows;
        // NULL becomes a visible marker, so it can be told apart from an empty string in the
        // expected lists.
        for (q.ExecQuery(); !q.Eof(); q.Next())
            rows.emplace_back(q.FieldByName("ATYPE").AsString(),
                              q.FieldByName("ATEXT").IsNull() ? "<NULL>" : q.FieldByName("ATEXT").AsString());
        return rows;
    }

    void SetText(const std::string& group, const std::string& code, const char* text)
    {
        TransactionScope scope(DM->IBTransactionDAT);
        Query q(&DM->IBDatabaseDAT, &DM->IBTransactionDAT);
        q.SQL.Add("UPDATE ACCREG SET ATEXT = :T WHERE AGROUP = :G AND ACODE = :C");
        // A null pointer leaves the parameter without a value, which stores NULL in ATEXT.
        if (text) q.ParamByName("T").SetString(text);
        q.ParamByName("G").SetString(group);
        q.ParamByName("C").SetString(code);
        q.ExecQuery();
        // Committed so that the store's next read, in a transaction of its own, sees the new text.
        scope.Commit();
    }
};

TEST_F(AccRegStore, MissingSettingIsInsertedOnceWithItsDefault)
{
    EXPECT_EQ(GetAccReg("基本設定", "テスト", "整数", "5"), TVariant(std::int64_t(5)));
    EXPECT_EQ(Rows("基本設定"), (std::vector<std::pair<std::string, std::string>>{{"整数", "5"}}));
    SetText("基本設定", "テスト", "7");
    // The stored 7 wins over the default "5", which matters only when the row is absent.
    EXPECT_EQ(GetAccReg("基本設定", "テスト", "整数", "5"), TVariant(std::int64_t(7)));
    EXPECT_EQ(Rows("基本設定").size(), 1u);
    EXPECT_FALSE(DM->IBTransactionDAT.InTransaction());   // started and committed by the store

    // Rewritten with another type word: ATEXT only, the first ATYPE stays.
    PutAccReg("基本設定", "テスト", "文字", TVariant("abc"));
    EXPECT_EQ(Rows("基本設定"), (std::vector<std::pair<std::string, std::string>>{{"整数", "abc"}}));
    DeleteAccReg("基本設定", "テスト");
    DeleteAccReg("基本設定", "テスト");   // absent: no effect
    EXPECT_TRUE(Rows("基本設定").empty());
}

TEST_F(AccRegStore, StoredTextsReadByTypeWord)
{
    GetAccReg("G", "N", "文字", "x");
    SetText("G", "N", nullptr);   // NULL
    // A NULL text yields the empty value of the requested type, not the default "z". For text that
    // value is a single space, not an empty string.
    struct Case {
        const char* type;
        TVariant expected;
    } emptyCases[] = {
        {"文字", TVariant(" ")},
        {"整数", TVariant(std::int64_t(0))},
        {"金額", TVariant(Currency())},
        {"実数", TVariant(0.0)},
        {"日付", TVariant::DateTime(0)},
        {"日時", TVariant::DateTime(0)},
        {"論理", TVariant(false)},
    };
    for (const auto& c : emptyCases) EXPECT_EQ(GetAccReg("G", "N", c.type, "z"), c.expected) << c.type;

    // One row is reread under several type words, so the caller's word decides the conversion even
    // though the row was created as text. An integer must fill the whole text apart from outer
    // spaces and one sign: " -12 " gives -12, while "12.7" and "12a" give 0 instead of 12. One
    // past INT64_MAX also gives 0. Currency accepts a thousands comma and keeps four decimals, so
    // "1,234.5" is raw 12345000.
    struct TextCase {
        const char* stored;
        const char* type;
        TVariant expected;
    } textCases[] = {
        {"true", "論理", TVariant(true)},
        {"TRUE", "論理", TVariant(true)},
        {"yes", "論理", TVariant(false)},
        {"1,234.5", "金額", TVariant(Currency::FromRaw(12345000))},
        {"12.5", "実数", TVariant(12.5)},
        {"abc", "整数", TVariant(std::int64_t(0))},
        {"12.7", "整数", TVariant(std::int64_t(0))},
        {"1e3", "整数", TVariant(std::int64_t(0))},
        {" -12 ", "整数", TVariant(std::int64_t(-12))},
        {"+7", "整数", TVariant(std::int64_t(7))},
        {"9223372036854775807", "整数", TVariant(std::int64_t(INT64_MAX))},
        {"9223372036854775808", "整数", TVariant(std::int64_t(0))},
        {"0x10", "整数", TVariant(std::int64_t(0))},
        {"12a", "整数", TVariant(std::int64_t(0))},
        {"+-5", "整数", TVariant(std::int64_t(0))},
        {"1 2", "整数", TVariant(std::int64_t(0))},
        {"１２", "整数", TVariant(std::int64_t(0))},
        {"2019/04/01", "日付", TVariant::DateTime(platform::EncodeDate(2019, 4, 1))},
        {"2019/04/01 13:05:09", "日時", TVariant::DateTime(platform::EncodeDate(2019, 4, 1) + platform::EncodeTime(13, 5, 9, 0))},
        {"x", "X", TVariant("Data Type Error")},
    };
    for (const auto& c : textCases) {
        SetText("G", "N", c.stored);
        EXPECT_EQ(GetAccReg("G", "N", c.type, "z"), c.expected) << c.stored << " " << c.type;
    }
}

TEST_F(AccRegStore, ValuesAreWrittenInTheirTextForm)
{
    // The codes are zero-padded so that their text order matches the array order when Rows sorts
    // them. The zero date is stored as an empty text, and raw currency -12345678 as -1234.5678.
    // With the unknown type word X the row is still written, but its text is NULL and the value is
    // lost.
    struct Case {
        const char* code;
        const char* type;
        TVariant value;
        const char* text;
    } cases[] = {
        {"01", "論理", TVariant(true), "TRUE"},
        {"02", "論理", TVariant(false), "FALSE"},
        {"03", "日付", TVariant::DateTime(platform::EncodeDate(2020, 3, 31)), "2020/03/31"},
        {"04", "日付", TVariant::DateTime(0), ""},
        {"05", "整数", TVariant(std::int64_t(-42)), "-42"},
        {"06", "金額", TVariant(Currency::FromRaw(-12345678)), "-1234.5678"},
        {"07", "実数", TVariant(0.25), "0.25"},
        {"08", "日時", TVariant::DateTime(platform::EncodeDate(2019, 10, 1) + platform::EncodeTime(8, 30, 0, 0)), "2019/10/01 08:30:00"},
        {"09", "文字", TVariant("it's \"quoted\" '; --"), "it's \"quoted\" '; --"},
        {"10", "X", TVariant("lost"), "<NULL>"},
    };
    std::vector<std::pair<std::string, std::string>> expected;
    for (const auto& c : cases) {
        PutAccReg("W", c.code, c.type, c.value);
        expected.emplace_back(c.type, c.text);
    }
    EXPECT_EQ(Rows("W"), expected);
    // The zero date reads back as the zero date; a quote in the code is bound too.
    EXPECT_EQ(GetAccReg("W", "04", "日付", ""), TVariant::DateTime(0));
    PutAccReg("W'Q", "a'b", "文字", TVariant("O'Neil"));
    EXPECT_EQ(GetAccReg("W'Q", "a'b", "文字", ""), TVariant("O'Neil"));
}

TEST_F(AccRegStore, WritesJoinTheCallersTransaction)
{
    // With a transaction already open, neither the write nor the inserting read may commit; the
    // rollback must remove both rows.
    DM->IBTransactionDAT.StartTransaction();
    PutAccReg("T", "1", "文字", TVariant("a"));
    GetAccReg("T", "2", "整数", "3");
    EXPECT_TRUE(DM->IBTransactionDAT.InTransaction());
    DM->IBTransactionDAT.Rollback();
    EXPECT_TRUE(Rows("T").empty());
}

TEST_F(AccRegStore, FailureRollsBackWhatTheStoreStartedAndPassesOn)
{
    // ACODE is 40 characters at most: the insert fails after the read.
    EXPECT_THROW(GetAccReg("T", std::string(81, 'x'), "文字", "a"), platform::fb::FbError);
    // A transaction left open here would be joined by the next store call, whose writes would then
    // stay uncommitted.
    EXPECT_FALSE(DM->IBTransactionDAT.InTransaction());
}

TEST_F(AccRegStore, MemoAndPictureBlobs)
{
    // A memo comes back with a line break after its last line, so "a\r\nb" gains a closing "\r\n".
    PutAccRegBlob("連動", "メモ1", "メモ", TVariant("a\r\nb"));
    EXPECT_EQ(GetAccRegBlob("連動", "メモ1", "JPG"), TVariant("a\r\nb\r\n"));   // the stored kind decides

    std::string picture;
    // Since 7 and 256 share no factor, the pattern runs through every byte value, zero included.
    // 70000 bytes is also more than a 16-bit length can hold.
    for (int i = 0; i < 70000; ++i) picture += static_cast<char>((i * 7) % 256);
    const std::string src = root_ / "p.jpg";
    hxtest::WriteFileBytes(src, picture);
    // For a picture kind the value is the path of the file to load, not its bytes; reading returns
    // the path of a newly written copy.
    PutAccRegBlob("連動", "絵", "JPG", TVariant(src));
    const std::string a = GetAccRegBlob("連動", "絵", "").AsString();
    const std::string b = GetAccRegBlob("連動", "絵", "").AsString();
    EXPECT_NE(a, b);   // two reads in the same second never share a file
    // The 8 is the length of "/accreg-", the fixed start of the file name after the folder.
    EXPECT_EQ(a.substr(0, SystemDef.WinTempFolder.size() + 8), SystemDef.WinTempFolder + "/accreg-");
    EXPECT_EQ(a.substr(a.size() - 4), ".jpg");
    EXPECT_EQ(hxtest::ReadFileBytes(a), picture);
    EXPECT_EQ(hxtest::ReadFileBytes(b), picture);

    PutAccRegBlob("連動", "絵", "BMP", TVariant(src));   // rewritten: the kind changes too
    const std::string c = GetAccRegBlob("連動", "絵", "").AsString();
    EXPECT_EQ(c.substr(c.size() - 4), ".bmp");
    // An unknown kind raises no error on writing and reads back empty, just like a code that has
    // no row.
    PutAccRegBlob("連動", "他", "XYZ", TVariant("v"));
    EXPECT_TRUE(GetAccRegBlob("連動", "他", "").IsEmpty());
    EXPECT_TRUE(GetAccRegBlob("連動", "無い", "").IsEmpty());
}

TEST_F(AccRegStore, FactoriesBindTheRightDatabaseAndTransaction)
{
    // ACCDEF selects the definition database and its own transaction, even with the flag true. Any
    // other name tried here gets the company database, where the flag picks between two
    // transactions: true gives DATSS, false gives DAT.
    auto def = CreateAccQuery("ACCDEF", true);
    ASSERT_TRUE(def);
    EXPECT_EQ(def->GetDatabase(), &DM->IBDatabaseDEF);
    EXPECT_EQ(def->GetTransaction(), &DM->IBTransactionDEF);
    EXPECT_TRUE(def->SQL.Text().empty());
    auto dat = CreateAccQuery("ACCDAT", false);
    EXPECT_EQ(dat->GetDatabase(), &DM->IBDatabaseDAT);
    EXPECT_EQ(dat->GetTransaction(), &DM->IBTransactionDAT);
    EXPECT_EQ(CreateAccQuery("accdef", true)->GetTransaction(), &DM->IBTransactionDATSS);   // case matters
    // This factory takes a number instead of a flag: for company data 1 gives DATSS and 2 gives
    // DAT.
    EXPECT_EQ(CreateAccSQL("ACCDAT", 1)->GetTransaction(), &DM->IBTransactionDATSS);
    EXPECT_EQ(CreateAccSQL("ACCDAT", 2)->GetTransaction(), &DM->IBTransactionDAT);
    EXPECT_EQ(CreateAccSQL("ACCDEF", 1)->GetDatabase(), &DM->IBDatabaseDEF);
    // Comes last because the checks above reach the databases through DM; once the module is
    // freed, the factory returns an empty pointer.
    FreeDataModule();
    EXPECT_FALSE(CreateAccQuery("ACCDAT", false));
}

}  // namespace
