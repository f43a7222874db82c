// The personal-number log and settings of a company data set, and the check
// of the administration password.
#include "mynumber_fixture.h"

#include "db/common/string_utils.h"
#include "platform/sjis.h"

using namespace mntest;
namespace fs = std::filesystem;

namespace {

// Gives each test a control database and one company data set, but leaves DM unconnected. Tests of
// AddLog and ReadLog connect it themselves, whereas the calls that take a path open the data set
// for their own duration.
class MyNumber : public MyNumberRoot {
protected:
    void SetUp() override
    {
        MyNumberRoot::SetUp();
        MakeDataSet();
    }
    // A second data set beside the first.
    std::string OtherDb(const std::string& name, const std::string& shougou)
    {
        const std::string folder = sysDir_ + "/" + name;
        fs::create_directories(folder);
        hxtest::CreateCompanyDb(folder + "/hxacc.fdb");
        SetShougou(folder + "/hxacc.fdb", shougou);
        return folder + "/hxacc.fdb";
    }
    // Builds a log row as if written on the given computer. A stamp of 0 leaves the row unstamped,
    // so that it gets the present time when it is added.
    TMyNumberLogRec Row(TDateTime stamp, const std::string& host, int kind)
    {
        TMyNumberIO io;
        TMyNumberLogRec r;
        // MakeLogRec takes the host from this global, so it is set before the call, and it stays
        // changed afterwards.
        SystemDef.ComputerName = host;
        io.MakeLogRec(r, kind, "データ選択");
        // MakeLogRec sets the stamp to 0, so the wanted one can only be put in after it.
        r.FHIZUKE = stamp;
        return r;
    }
};

TEST_F(MyNumber, LogRecordCommentsByKindAndProcess)
{
    // For kinds 6 to 8 the process name decides between sent or received and saved or restored.
    // The other kinds ignore it: 5 still says printed for a sending process, and 9 keeps its own
    // sentence. Kind 0 has no verb and shows ** in its place.
    const struct {
        int kind;
        std::string proc, comment;
    } cases[] = {
        {6, "データ送信", "マイナンバー情報を含むデータが送信されました。"},
        {6, "データ選択", "マイナンバー情報を含むデータが保存されました。"},
        {7, "クラウドシェア受信", "マイナンバー情報を含むデータが受信されました。"},
        {7, "データ選択", "マイナンバー情報を含むデータが復元されました。"},
        {8, "データ送信", "マイナンバー情報を含めずにデータが送信されました。"},
        {8, "データ選択", "マイナンバー情報を含めずにデータが保存されました。"},
        {3, "データ選択＞データ保存", "マイナンバー情報が削除されました。"},
        {0, "", "マイナンバー情報**されました。"},
        {1, "登録", "マイナンバー情報が登録されました。"},
        {5, "送信", "マイナンバー情報が印刷されました。"},
        {9, "データ送信", "マイナンバー管理パスワードを既定値に設定しました。"},
        {10, "", "マイナンバー管理パスワードを変更しました。"},
    };
    TMyNumberIO io;
    SystemDef.LoginCode = 27;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.kind) + " " + c.proc);
        TMyNumberLogRec r;
        // A stale stamp that MakeLogRec must reset to 0.
        r.FHIZUKE = 123;
        io.MakeLogRec(r, c.kind, c.proc);
        EXPECT_EQ(r.FCOMMENT, c.comment);
        EXPECT_EQ(r.FSTATE, c.kind);
        EXPECT_EQ(r.FHIZUKE, 0);
        EXPECT_EQ(r.FOPCODE, "27");
        EXPECT_EQ(r.FSERIAL, "SN-0001");
        EXPECT_EQ(r.FOPNAME, "担当者一");
        EXPECT_EQ(r.FPROCNAME, c.proc);
    }
}

TEST_F(MyNumber, HostAndProcessNamesAreCutInShiftJisBytes)
{
    TMyNumberIO io;
    TMyNumberLogRec r;
    // Both names are longer than their limits, 70 against 60 bytes for the host and 50 against 40
    // for the process.
    SystemDef.ComputerName = std::string(70, 'P');
    io.MakeLogRec(r, 4, std::string(50, 'x'));
    EXPECT_EQ(r.FHOST, std::string(60, 'P'));
    EXPECT_EQ(r.FPROCNAME, std::string(40, 'x'));
    // A double-byte character across the limit is dropped, not split.
    std::string host = "A";
    // In Shift_JIS this makes 1 + 35 * 2 = 71 bytes. With 29 characters the text has 59 bytes and
    // a 30th would make 61, so 59 is as near to the limit of 60 as it gets.
    for (int i = 0; i < 35; ++i) host += "端";
    SystemDef.ComputerName = host;
    std::string proc = "B";
    // The same with the limit of 40: 1 + 19 * 2 = 39 bytes fit, and a 20th character would make
    // 41.
    for (int i = 0; i < 25; ++i) proc += "処";
    io.MakeLogRec(r, 4, proc);
    EXPECT_EQ(platform::SjisByteLength(r.FHOST), 59u);
    // The program's strings are UTF-8, where these characters take three bytes, hence 29 * 3 here
    // against 29 * 2 in the stored length.
    EXPECT_EQ(r.FHOST, host.substr(0, 1 + 29 * 3));
    EXPECT_EQ(platform::SjisByteLength(r.FPROCNAME), 39u);
    EXPECT_EQ(r.FPROCNAME, proc.substr(0, 1 + 19 * 3));
}

TEST_F(MyNumber, SecondRowWithTheSameStampIsStampedAnew)
{
    ASSERT_TRUE(DM->fnAccDatConnected("", dataDir_, 0));
    TMyNumberIO io;
    TMyNumberLogRec first = Row(platform::EncodeDate(2026, 1, 5) + 0.5, "PC01", 6);
    // An exact copy has the same stamp, serial number and operator, so it collides with the first
    // row when it is added.
    TMyNumberLogRec second = first;
    io.AddLog(first);
    io.AddLog(second);
    EXPECT_TRUE(dialogs_->shown.empty());
    EXPECT_EQ(first.FHIZUKE, platform::EncodeDate(2026, 1, 5) + 0.5);
    // AddLog writes the stamp it really used back into the caller's record. DeleteLog further down
    // relies on such a record to find its row.
    EXPECT_NE(second.FHIZUKE, first.FHIZUKE);
    EXPECT_GT(second.FHIZUKE, platform::EncodeDate(2026, 1, 6)) << "stamped with the present time";
    io.ReadLog(1);
    ASSERT_EQ(io.LogCount, 2);
    ASSERT_EQ(io.LogList.size(), 2u);
    EXPECT_EQ(io.LogShougou, "テスト商事");
    // A hundred-millionth of a day is a little under a millisecond, which allows for rounding
    // between the date number and the stored time.
    EXPECT_NEAR(io.LogList[0].FHIZUKE, second.FHIZUKE, 1e-8) << "newest first";
    EXPECT_EQ(io.LogList[1].FCOMMENT, "マイナンバー情報を含むデータが保存されました。");
    io.ReadLog(0);
    EXPECT_NEAR(io.LogList[0].FHIZUKE, first.FHIZUKE, 1e-8) << "oldest first";
    // An unstamped row gets the present time.
    TMyNumberLogRec third = Row(0, "PC01", 4);
    io.AddLog(third);
    EXPECT_GT(third.FHIZUKE, 0);
    // Three rows were added, so two must remain, and neither may carry the deleted stamp.
    io.DeleteLog(first);
    io.ReadLog(0);
    EXPECT_EQ(io.LogCount, 2);
    for (const auto& r : io.LogList) EXPECT_NE(r.FHIZUKE, first.FHIZUKE);
    DM->fnAccDatDisconnect("", 0, 0);
}

TEST_F(MyNumber, AddLogInsideTheCallersTransactionLeavesItOpen)
{
    ASSERT_TRUE(DM->fnAccDatConnected("", dataDir_, 0));
    DM->IBTransactionDAT.StartTransaction();
    TMyNumberIO io;
    TMyNumberLogRec r = Row(0, "PC01", 6);
    // A transaction is already running, so AddLog works inside it and leaves its end to the
    // caller.
    io.AddLog(r);
    EXPECT_TRUE(DM->IBTransactionDAT.InTransaction());
    DM->IBTransactionDAT.Rollback();
    // LogRows reads over an attachment of its own and so sees nothing but committed rows.
    EXPECT_EQ(LogRows(CompanyDb()), 0) << "the caller's rollback took the row";
    DM->fnAccDatDisconnect("", 0, 0);
}

TEST_F(MyNumber, MergeAddsOnlyMissingRowsOfTheSameCompany)
{
    // The three stamps lie a day apart, so rows within one data set do not collide; a clash can
    // come only from the other data set.
    const TDateTime t1 = platform::EncodeDate(2025, 4, 1) + 0.25, t2 = t1 + 1, t3 = t1 + 2;
    {
        TMyNumberIO io;
        TMyNumberLogRec a = Row(t1, "PC01", 6), b = Row(t2, "PC02", 7), c = Row(t3, "PC01", 3);
        io.AddDataLog(a, "", CompanyDb());
        io.AddDataLog(b, "", CompanyDb());
        io.AddDataLog(c, "", CompanyDb());
    }
    EXPECT_FALSE(DM->IBDatabaseDAT.Connected()) << "opened for each call only";
    const std::string same = OtherDb("d2", "テスト商事");
    const std::string other = OtherDb("d3", "別の商事");
    {
        TMyNumberIO io;
        TMyNumberLogRec b = Row(t2, "PC02", 7);
        io.AddDataLog(b, "", same);
        // A row of the same stamp, serial and operator from another computer.
        TMyNumberLogRec c = Row(t3, "PC09", 3);
        io.AddDataLog(c, "", same);
    }
    TMyNumberIO held;
    // Loads the rows and the company name into this object. MergeLog then writes from these held
    // values into the data set it is given.
    held.ReadDataLog("", CompanyDb());
    ASSERT_EQ(held.LogList.size(), 3u);
    EXPECT_EQ(held.LogShougou, "テスト商事");

    held.MergeLog("", other);
    EXPECT_EQ(LogRows(other), 0) << "another company's data gets nothing";
    // The target starts with two rows, the shared one of PC02 and the one of PC09.
    held.MergeLog("", same);
    // t1 added, t2 there once already; t3 of PC01 is missing, but its key is
    // taken by PC09's row, so it goes in with a new stamp.
    EXPECT_EQ(LogRows(same), 4);
    EXPECT_EQ(LogRows(same, "FHOST='PC02'"), 1);
    EXPECT_EQ(LogRows(same, "FHOST='PC01' AND FSTATE=6"), 1);
    EXPECT_EQ(LogRows(same, "FHOST='PC01' AND FSTATE=3"), 1);
    EXPECT_TRUE(dialogs_->shown.empty());
    EXPECT_FALSE(DM->IBDatabaseDAT.Connected());

    // An empty held company name does nothing, not even open the data set.
    TMyNumberIO empty;
    // The rows are copied but the company name is not, so the list alone must not be enough to
    // start a merge.
    empty.LogList = held.LogList;
    // The path does not exist; trying to open it would risk a dialog, and the check below expects
    // none.
    empty.MergeLog("", root_.Path() + "/missing/hxacc.fdb");
    empty.LogShougou.clear();
    empty.MergeLog("", other);
    EXPECT_EQ(LogRows(other), 0);
    EXPECT_TRUE(dialogs_->shown.empty());
}

TEST_F(MyNumber, MissingDataSetIsSkippedSilently)
{
    TMyNumberIO io;
    TMyNumberLogRec r = Row(0, "PC01", 6);
    io.AddDataLog(r, "", root_.Path() + "/none/hxacc.fdb");
    io.ReadDataLog("", root_.Path() + "/none/hxacc.fdb");
    // Even a request to clear is dropped without a message when the data set is absent, and the
    // object keeps its initial values.
    io.ReadSettings("", root_.Path() + "/none/hxacc.fdb", "MYNUMBER_CLEAR", "");
    EXPECT_EQ(io.LogCount, 0);
    EXPECT_EQ(io.UseMyNumber, 0);
    EXPECT_TRUE(dialogs_->shown.empty());
    // The stamp is given when a row is really written, so a skipped row stays unstamped.
    EXPECT_EQ(r.FHIZUKE, 0);
}

TEST_F(MyNumber, ClearingAndWritingBackTheSettings)
{
    ManagePersonalNumbers(CompanyDb(), "Pw12", "値V1");
    const Settings before = ReadSettingsOf(CompanyDb());
    TMyNumberIO io;
    // The settings are read into the object first and then cleared in the database, which leaves
    // this object holding what WriteSettings needs later. The command word is accepted in mixed
    // case, and the empty process name is logged under a default one.
    io.ReadSettings("", CompanyDb(), "MyNumber_Clear", "");
    EXPECT_EQ(io.UseMyNumber, 1);
    EXPECT_EQ(io.AdminPassword, "Pw12");
    EXPECT_EQ(io.KeyValue, "値V1");
    const Settings cleared = ReadSettingsOf(CompanyDb());
    // Clearing keeps the ＃USE row with the value 0 but removes the rows of ＃KEY and ＃VALUE
    // altogether.
    EXPECT_EQ(cleared.use, "0");
    EXPECT_FALSE(cleared.hasKey);
    EXPECT_FALSE(cleared.hasValue);
    EXPECT_EQ(LogRows(CompanyDb(), "FSTATE=3 AND FPROCNAME='アプリケーション'"), 1);
    // The object remembers the row it logged, with its final stamp, so that writing back can take
    // exactly that row out again.
    EXPECT_EQ(io.LastLog.FSTATE, 3);
    EXPECT_GT(io.LastLog.FHIZUKE, 0);
    EXPECT_FALSE(DM->IBDatabaseDAT.Connected());

    // Must be called on the object that did the clearing, since the old settings and the logged
    // row are held there.
    io.WriteSettings("", CompanyDb());
    const Settings back = ReadSettingsOf(CompanyDb());
    EXPECT_EQ(back.use, "1");
    EXPECT_EQ(MyNumberPlainForm(back.key), "Pw12");
    EXPECT_EQ(back.value, before.value);
    EXPECT_EQ(LogRows(CompanyDb()), 0) << "the clearing's row went again";
    EXPECT_FALSE(DM->IBDatabaseDAT.Connected());

    // Reading alone changes nothing and logs nothing.
    TMyNumberIO reader;
    // Without the command word the call only reads.
    reader.ReadSettings("", CompanyDb(), "", "");
    EXPECT_EQ(reader.AdminPassword, "Pw12");
    EXPECT_EQ(ReadSettingsOf(CompanyDb()).use, "1");
    EXPECT_EQ(LogRows(CompanyDb()), 0);

    // Nothing is written for data without personal numbers.
    TMyNumberIO none;
    // This object never read any settings, so its use flag is still 0 and the password set by hand
    // must not reach the database.
    none.AdminPassword = "zz";
    none.WriteSettings("", CompanyDb());
    EXPECT_EQ(MyNumberPlainForm(ReadSettingsOf(CompanyDb()).key), "Pw12");
    EXPECT_TRUE(dialogs_->shown.empty());
}

// ＃USE, ＃KEY, ＃VALUE and the log exactly as stored: every column's
// bytes, "<NULL>" for NULL, a missing row as nothing.
struct StoredState {
    std::vector<std::string> settings, log;
    // Rows are compared in order, so the queries that fill both lists need a fixed sort order.
    bool operator==(const StoredState&) const = default;
};

// Compares a data set byte for byte before, during and after a clearing. The helpers go around
// TMyNumberIO and write and read the tables directly, so they can also create values that class
// would not write itself.
class MyNumberKeep : public MyNumber {
protected:
    // Runs the statements on one attachment, in one transaction.
    void ExecAll(const std::string& path, const std::vector<std::pair<std::string, std::vector<std::string>>>& statements)
    {
        platform::fb::Database db;
        Open(db, path);
        platform::fb::Transaction tr(&db);
        platform::fb::TransactionScope scope(tr);
        for (const auto& [sql, params] : statements) {
            platform::fb::Query q(&db, &tr);
            q.SQL.Add(sql);
            // Parameters are named by position, P1 being the first text. A statement may therefore
            // use them in a different order or leave the last ones out together with their values.
            for (std::size_t i = 0; i < params.size(); ++i) q.ParamByName("P" + std::to_string(i + 1)).SetString(params[i]);
            q.ExecQuery();
            q.Close();
        }
        scope.Commit();
        db.Close();
    }
    StoredState Stored(const std::string& path)
    {
        StoredState s;
        platform::fb::Database db;
        Open(db, path);
        platform::fb::Transaction tr(&db);
        tr.StartTransaction();
        // Reads columns under the aliases C0, C1 and so on, which lets one loop serve both tables.
        // The number of columns passed in must match the aliases in the statement.
        const auto rows = [&](const std::string& sql, int columns, std::vector<std::string>& out) {
            platform::fb::Query q(&db, &tr);
            q.SQL.Add(sql);
            q.ExecQuery();
            for (; !q.Eof(); q.Next()) {
                std::string row;
                for (int c = 0; c < columns; ++c) {
                    const platform::fb::Field& f = q.FieldByName("C" + std::to_string(c));
                    // A value stands in brackets and NULL does not, so an empty text gives [] and
                    // cannot be mistaken for NULL. The raw bytes are taken, without conversion to
                    // UTF-8.
                    row += (f.IsNull() ? std::string("<NULL>") : "[" + f.AsBytes() + "]") + "|";
                }
                out.push_back(row);
            }
            q.Close();
        };
        rows("SELECT ACODE AS C0, ATYPE AS C1, ATEXT AS C2, AMEMO AS C3 FROM ACCREG WHERE AGROUP='基本設定' "
             "AND ACODE IN ('＃USE', '＃KEY', '＃VALUE') ORDER BY ACODE",
             4, s.settings);
        // The stamp is read as text, so it is compared digit by digit and not through a
        // floating-point date.
        rows("SELECT CAST(FHIZUKE AS VARCHAR(30)) AS C0, FSERIAL AS C1, FOPCODE AS C2, FOPNAME AS C3, FHOST AS C4, "
             "FSTATE AS C5, FPROCNAME AS C6, FCOMMENT AS C7 FROM MYNUMBER_LOG ORDER BY FHIZUKE, FSERIAL, FOPCODE",
             8, s.log);
        tr.Commit();
        db.Close();
        return s;
    }
    // A log row of each kind, a day apart, as other computers wrote them.
    std::vector<std::pair<std::string, std::vector<std::string>>> LogOfEachKind()
    {
        std::vector<std::pair<std::string, std::vector<std::string>>> rows;
        // Kinds 0 to 10 give eleven rows, stamped 10 to 20 May 2024. The seconds have four
        // decimals, which a rewrite through a coarser time would lose.
        for (int kind = 0; kind <= 10; ++kind) {
            TMyNumberIO io;
            TMyNumberLogRec r;
            SystemDef.ComputerName = "PC" + std::to_string(kind);
            // The record serves only to produce the texts; the stamp, serial number and operator
            // code come from the statement below.
            io.MakeLogRec(r, kind, kind == 6 ? "データ送信" : "データ選択");
            rows.push_back({"INSERT INTO MYNUMBER_LOG (FHIZUKE, FSERIAL, FOPCODE, FOPNAME, FHOST, FSTATE, FPROCNAME, FCOMMENT) "
                            "VALUES (CAST(:P1 AS TIMESTAMP), 'SN-0002', :P2, :P3, :P4, " + std::to_string(kind) + ", :P5, :P6)",
                            {"2024-05-" + std::to_string(10 + kind) + " 09:30:15.1234", std::to_string(kind), r.FOPNAME, r.FHOST,
                             r.FPROCNAME, r.FCOMMENT}});
        }
        // Leaves a host name that none of the rows has, so the row logged by a later clearing
        // comes from yet another computer.
        SystemDef.ComputerName = "PC-HERE";
        return rows;
    }
    std::string StoredUnder(const std::string& key, const std::string& plain)
    {
        // The other key applies within this function only. After the return the program's usual
        // key is in force again, which is what makes the result undecodable for the test.
        hxtest::ScopedEnv other("HX_MYNUMBER_KEY", key);
        return MyNumberStoredForm(plain);
    }
};

// A backup without personal numbers clears the settings for the time of the
// backup and writes them back after it: the data set ends as it was, a value
// this program's key does not decode included, and the state in between (the
// one the backup copies) holds no personal-number setting.
TEST_F(MyNumberKeep, ClearAndWriteBackLeaveTheDataSetAsItWasStored)
{
    struct Row {
        std::string code, type, text, memo;
        // Tells a NULL text from an empty one, since both have to come back as they were.
        bool textNull = false;
    };
    const std::string ours = MyNumberStoredForm("Pw12");
    const std::string oursValue = MyNumberStoredForm("値V1");
    const std::string foreign = StoredUnder("another-key", "Zz98");
    const std::string foreignValue = StoredUnder("another-key", "別の値");
    ASSERT_EQ(MyNumberPlainForm(foreign), "") << "the fixture's foreign value must not decode here";
    // In the cases with settings ＃USE comes first, which the check of the memo below relies on.
    // The hand-written case has 01, blanks around the key and a NULL value; encoding the decoded
    // values anew would not reproduce these, so the stored text itself has to be kept.
    const struct {
        const char* name;
        std::vector<Row> settings;
        bool log;
    } cases[] = {
        {"no settings", {}, false},
        {"no settings, a log", {}, true},
        {"decodable", {{"＃USE", "整数", "1", ""}, {"＃KEY", "文字", ours, ""}, {"＃VALUE", "文字", oursValue, ""}}, true},
        {"key not decodable", {{"＃USE", "整数", "1", ""}, {"＃KEY", "文字", foreign, ""}, {"＃VALUE", "文字", oursValue, ""}}, true},
        {"value not decodable", {{"＃USE", "整数", "1", ""}, {"＃KEY", "文字", ours, ""}, {"＃VALUE", "文字", foreignValue, ""}}, false},
        {"both not decodable", {{"＃USE", "整数", "1", ""}, {"＃KEY", "文字", foreign, ""}, {"＃VALUE", "文字", foreignValue, ""}}, true},
        {"as written by hand", {{"＃USE", "整数", "01", "手入力"}, {"＃KEY", "文字", " " + ours + " ", ""}, {"＃VALUE", "文字", "", "", true}}, true},
        {"not in use, password kept", {{"＃USE", "整数", "0", ""}, {"＃KEY", "文字", foreign, ""}}, true},
        {"in use, nothing else", {{"＃USE", "整数", "1", ""}}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one database, so each begins by emptying the settings and the log.
        std::vector<std::pair<std::string, std::vector<std::string>>> setUp = {
            {"DELETE FROM ACCREG WHERE AGROUP='基本設定'", {}}, {"DELETE FROM MYNUMBER_LOG", {}}};
        for (const Row& r : c.settings) {
            // The text is the last parameter, P4, although it stands before the memo in the
            // statement. For a NULL text it can then be left out while P1 to P3 keep their
            // numbers.
            setUp.push_back({std::string("INSERT INTO ACCREG (AGROUP, ACODE, ATYPE, ATEXT, AMEMO) VALUES ('基本設定', :P1, :P2, ") +
                                 (r.textNull ? "NULL" : ":P4") + ", :P3)",
                             r.textNull ? std::vector<std::string>{r.code, r.type, r.memo}
                                        : std::vector<std::string>{r.code, r.type, r.memo, r.text}});
        }
        if (c.log) {
            const auto log = LogOfEachKind();
            setUp.insert(setUp.end(), log.begin(), log.end());
        }
        ExecAll(CompanyDb(), setUp);
        const StoredState before = Stored(CompanyDb());
        // Guards the comparison: without the expected rows in place, equal states before and after
        // would prove nothing.
        ASSERT_EQ(before.settings.size(), c.settings.size());

        TMyNumberIO io;
        // Clears even where ＃USE was missing or already 0, so the state to be copied has the same
        // form in all cases.
        io.ReadSettings("", CompanyDb(), "MYNUMBER_CLEAR", "データ選択＞データ保存");
        const StoredState copied = Stored(CompanyDb());
        ASSERT_EQ(copied.settings.size(), 1u) << "only ＃USE 0 in what the backup copies";
        const std::string memo = c.settings.empty() ? "" : c.settings[0].memo;
        // The memo of an existing ＃USE row survives the clearing, and a newly made row has an
        // empty one. The expected text is turned into Shift_JIS because the state holds the
        // column's bytes.
        EXPECT_EQ(copied.settings[0], platform::Utf8ToSjis("[＃USE]|[整数]|[0]|[" + memo + "]|"));
        ASSERT_EQ(copied.log.size(), before.log.size() + 1);
        // The prepared rows include one of kind 3 as well, but under SN-0002, so the serial number
        // singles out the row written here.
        EXPECT_EQ(LogRows(CompanyDb(), "FSTATE=3 AND FSERIAL='SN-0001'"), 1) << "the clearing's row";

        // Succeeds also when there was nothing to put back. In that case the ＃USE row made by the
        // clearing has to disappear again.
        EXPECT_TRUE(io.WriteSettings("", CompanyDb()));
        const StoredState after = Stored(CompanyDb());
        EXPECT_EQ(after.settings, before.settings);
        EXPECT_EQ(after.log, before.log);
        EXPECT_FALSE(DM->IBDatabaseDAT.Connected());
    }
    EXPECT_TRUE(dialogs_->shown.empty());
}

// A write-back that fails says which data set and which settings it could
// not put back; the held settings stay, so a later write-back still can.
TEST_F(MyNumberKeep, AFailedWriteBackIsReportedAndCanBeDoneLater)
{
    const std::string foreign = StoredUnder("another-key", "Zz98");
    // One case fails on opening the data set, the other in the middle of writing. The changes are
    // captured as functions because they have to come after the clearing and be undone before the
    // database is looked at.
    const struct {
        const char* name;
        std::function<void()> breakIt, mendIt;
    } cases[] = {
        {"the data set is away",
         [&] { fs::rename(CompanyDb(), CompanyDb() + ".away"); },
         [&] { fs::rename(CompanyDb() + ".away", CompanyDb()); }},
        {"the database refuses ＃KEY",
         [&] {
             // The trigger refuses just the ＃KEY row, so the other settings could be written on
             // their own. That is how the test would notice a partial write-back.
             Exec(CompanyDb(), "CREATE EXCEPTION E_NO_KEY 'refused'");
             Exec(CompanyDb(), "CREATE TRIGGER T_NO_KEY FOR ACCREG BEFORE INSERT OR UPDATE AS BEGIN "
                               "IF (NEW.ACODE = '＃KEY') THEN EXCEPTION E_NO_KEY; END");
         },
         [&] {
             // The trigger uses the exception, so it has to be dropped first.
             Exec(CompanyDb(), "DROP TRIGGER T_NO_KEY");
             Exec(CompanyDb(), "DROP EXCEPTION E_NO_KEY");
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ManagePersonalNumbers(CompanyDb(), "Pw12", "値V1");
        // Replaces the key just stored with one that does not decode here, so the later write-back
        // can succeed only with the stored text.
        PutSetting(CompanyDb(), "＃KEY", "文字", foreign);
        Exec(CompanyDb(), "DELETE FROM MYNUMBER_LOG");
        const StoredState before = Stored(CompanyDb());
        TMyNumberIO io;
        io.ReadSettings("", CompanyDb(), "MYNUMBER_CLEAR", "");
        const StoredState cleared = Stored(CompanyDb());
        // Drops earlier dialogs, so the message found below must come from the failed write-back.
        dialogs_->shown.clear();

        c.breakIt();
        EXPECT_FALSE(io.WriteSettings("", CompanyDb()));
        // Mended before the checks, because reading the stored state needs the file in its place.
        c.mendIt();
        ASSERT_FALSE(dialogs_->shown.empty());
        const std::string& text = dialogs_->shown.back().text;
        EXPECT_NE(text.find("データ「" + dataDir_ + "」のマイナンバー情報の設定（＃USE、＃KEY、＃VALUE）を元に戻せませんでした。"),
                  std::string::npos) << text;
        EXPECT_NE(text.find("マイナンバー管理者に連絡し"), std::string::npos) << text;
        EXPECT_EQ(dialogs_->shown.back().type, platform::MsgType::Error);
        EXPECT_EQ(Stored(CompanyDb()), cleared) << "nothing half written back";
        EXPECT_FALSE(DM->IBDatabaseDAT.Connected());

        // The same object is used again: the failed attempt must not have discarded the settings
        // or the remembered log row.
        EXPECT_TRUE(io.WriteSettings("", CompanyDb()));
        EXPECT_EQ(Stored(CompanyDb()), before);
    }
}

TEST_F(MyNumber, ReadingKeepsTheCallersConnection)
{
    ManagePersonalNumbers(CompanyDb());
    // The caller already has this data set open, so the call has to use that connection and leave
    // it open. Compare the clearing test, where the call opens the data set itself and closes it.
    ASSERT_TRUE(DM->fnAccDatConnected("", dataDir_, 0));
    TMyNumberIO io;
    io.ReadSettings("", CompanyDb(), "", "");
    EXPECT_EQ(io.UseMyNumber, 1);
    EXPECT_TRUE(DM->IBDatabaseDAT.Connected());
    DM->fnAccDatDisconnect("", 0, 0);
}

TEST(MyNumberStoredForm, RoundTripAndRejects)
{
    for (const std::string plain : {"a", "abc12345", "ZZ9", "値V1", "長い設定値の例：ABC-123/xyz"}) {
        SCOPED_TRACE(plain);
        const std::string stored = MyNumberStoredForm(plain);
        // A very short text could turn up in the stored form by chance, so this check is limited
        // to more than three bytes.
        if (plain.size() > 3) {
            EXPECT_EQ(stored.find(plain), std::string::npos) << "not kept in clear";
        }
        EXPECT_EQ(MyNumberPlainForm(stored), plain);
        // Blanks around the stored text are ignored when decoding.
        EXPECT_EQ(MyNumberPlainForm("  " + stored + " "), plain);
    }
    // Empty stays empty, so an unset password does not look like a stored one.
    EXPECT_EQ(MyNumberStoredForm(""), "");
    EXPECT_NE(MyNumberStoredForm("abc"), MyNumberStoredForm("abd"));
    // Text that is not in the stored form gives an empty result and no exception.
    for (const std::string bad : {"", "abc", "00", "xyzABC", "005ABCDE", "999ABC", "004!!!!"}) EXPECT_EQ(MyNumberPlainForm(bad), "") << bad;
    // A text of 121 bytes is too long to store and is refused with an exception, not cut.
    EXPECT_THROW(MyNumberStoredForm(std::string(121, 'a')), std::invalid_argument);
    {
        hxtest::ScopedEnv key("HX_MYNUMBER_KEY", "another-key");
        EXPECT_EQ(MyNumberPlainForm(MyNumberStoredForm("abc")), "abc");
        const std::string other = MyNumberStoredForm("abc123");
        // Removes the variable, so from here to the end of the block the default key applies while
        // the text above was made under the other one.
        hxtest::ScopedEnv back("HX_MYNUMBER_KEY", std::nullopt);
        EXPECT_NE(MyNumberStoredForm("abc123"), other);
        EXPECT_NE(MyNumberPlainForm(other), "abc123");
    }
}

// The password to compare with is passed in by the caller, so no company data set is needed here.
class Password : public dmtest::DataRoot {};

TEST_F(Password, AdministratorsAreAskedUpToThreeTimes)
{
    using Step = std::function<int(TInputDlgBox&)>;
    // The blanks around the password, the last one full-width, must be ignored. The steps return 1
    // for an accepted entry, 0 for a refused one and 2 for cancelling.
    const Step ok = [](TInputDlgBox& d) { return d.OkClick(" abc123　") ? 1 : 0; };
    const Step wrong = [](TInputDlgBox& d) { return d.OkClick("abc124") ? 1 : 0; };
    const Step cancel = [](TInputDlgBox&) { return 2; };
    // Operators who are not administrators pass without a dialog, and an empty password is refused
    // without one. After three wrong entries a fourth, correct one is no longer asked for. ABC123
    // fails on letter case; its second dialog finds the script used up, which ends the check after
    // two.
    const struct {
        int adm;
        std::string password;
        std::vector<Step> script;
        bool result;
        std::size_t dialogs;
    } cases[] = {
        {0, "", {}, true, 0},
        {1, "", {ok}, false, 0},
        {1, "abc123", {ok}, true, 1},
        {1, "abc123", {wrong, wrong, ok}, true, 3},
        {1, "abc123", {wrong, wrong, wrong, ok}, false, 3},
        {1, "abc123", {wrong, cancel, ok}, false, 2},
        {1, "ABC123", {ok}, false, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.password + " " + std::to_string(c.script.size()));
        SystemDef.MyNumberAdm = static_cast<Byte>(c.adm);
        // The dialogs seen add up over calls, so they are cleared to get the count of one case.
        input_->seen.clear();
        input_->script = c.script;
        EXPECT_EQ(ConfirmMyNumberPassword(c.password), c.result);
        EXPECT_EQ(input_->seen.size(), c.dialogs);
    }
    SystemDef.MyNumberAdm = 1;
    input_->seen.clear();
    input_->script = {wrong, wrong, wrong};
    TInputDlgBox* shown = nullptr;
    // The first step is replaced by one that looks at the dialog from inside while it is open and
    // then fails like the others.
    input_->script[0] = [&](TInputDlgBox& d) {
        shown = &d;
        EXPECT_EQ(d.InputMode, 1);
        EXPECT_EQ(d.DlgCaption, "マイナンバー管理パスワードの確認");
        EXPECT_EQ(d.MaxInputLength, 8);
        EXPECT_EQ(d.InputImeMode, imDisable);
        // This filter acts on single keys as they are typed, apart from the comparison made on OK.
        EXPECT_FALSE(d.AcceptKey("", U'-')) << "letters and digits only";
        EXPECT_TRUE(d.AcceptKey("", U'7'));
        EXPECT_NE(d.InputHint.find("3回続けて失敗すると呼出し元の画面に戻ります。"), std::string::npos);
        return d.OkClick("abc124") ? 1 : 0;
    };
    EXPECT_FALSE(ConfirmMyNumberPassword("abc123"));
    ASSERT_EQ(input_->seen.size(), 3u);
    EXPECT_EQ(input_->seen[0].message, "マイナンバー管理パスワードを入力して下さい。");
    EXPECT_EQ(input_->seen[0].color, clWindowText);
    // A failed try changes both the message and its colour, so the user can tell the second dialog
    // from the first.
    EXPECT_EQ(input_->seen[1].message, "正しいパスワードを入力して下さい。");
    EXPECT_EQ(input_->seen[1].color, clRed);
    EXPECT_EQ(input_->seen[1].inputText, "") << "emptied before the next try";
    // Shows that the inspecting step really ran; otherwise its checks would have been passed over
    // without notice.
    EXPECT_NE(shown, nullptr);
}

}  // namespace
