// The operator logon against a control database through the embedded engine.
#include "logon_fixture.h"

#include "db/logon.h"
#include "platform/sjis.h"

#include <atomic>
#include <thread>

using namespace logontest;

namespace {

class Logon : public LogonOperator10 {
protected:
    // Counts the rows of all operators and computers, as text.
    std::string LogonRows() { return One("SELECT COUNT(*) FROM LOGONUSERLIST"); }
};

// Code 10 is the smallest that gets past this check: "0005" is 5 and "9" is 9. "99999999999" is
// all digits but beyond a 32-bit integer, and is refused as well.
TEST_F(Logon, CodeOfNineOrLessIsRefusedBeforeTheDatabaseIsTouched)
{
    std::filesystem::remove(ControlPath());   // touching the database would fail loudly
    // Anything but digits reads as 0, so a blank or a sign before a valid code is refused too.
    for (const char* code : {"0005", "9", "0", "", "abc", " 10", "+10", "10 ", "-10", "1e1", "99999999999"}) {
        dialogs_->texts.clear();
        const TLogonOkResult r = logic_.OKBtnClick(code, "pw");
        EXPECT_EQ(r.ModalResult, 0) << code;
        EXPECT_EQ(r.Focus, TLogonFocus::OpCode) << code;
        ASSERT_EQ(dialogs_->texts.size(), 1u) << code;
        EXPECT_EQ(dialogs_->texts[0], "コードまたはパスワードが違います。\r正しいコードまたはパスワードを入力して下さい。");
        EXPECT_EQ(dialogs_->types[0], platform::MsgType::Error);
    }
    // Together with the removed file this shows that the refusal comes before any attempt to
    // connect.
    EXPECT_FALSE(DM->IBDatabaseDEF.Connected());
    EXPECT_TRUE(boxes_->shown2.empty());
}

TEST_F(Logon, SuccessFillsTheOperatorAndRegistersTheLogonAndOnlyThenWritesConnect)
{
    const TLogonOkResult r = logic_.OKBtnClick("10", "pw");
    EXPECT_EQ(r.ModalResult, platform::mrOk);
    EXPECT_TRUE(dialogs_->texts.empty());
    // Group and code combined: 100000010. LoginCode keeps the short code.
    EXPECT_EQ(SystemDef.OpCode, 10000 * 10000 + 10);
    EXPECT_EQ(SystemDef.LoginCode, 10);
    EXPECT_EQ(SystemDef.OpName, "山田太郎");
    EXPECT_EQ(SystemDef.JobLevel, 5);
    EXPECT_EQ(SystemDef.Jimusho, 1);
    EXPECT_EQ(SystemDef.MyNumberAdm, 1);
    EXPECT_EQ(SystemDef.Shonin, 0);
    EXPECT_EQ(SystemDef.ServerTempDir, "");   // stand-alone
    EXPECT_EQ(SystemDef.SysDir, sysDir_);     // as spelt
    // The settings file had no CONNECT key before, so this "0" was written by the logon.
    EXPECT_EQ(IniValue("APPLICATION", "CONNECT"), "0");
    const auto rows = Rows("SELECT OPCODE, OPERATORCODE, GROUPID, PCNAME FROM LOGONUSERLIST");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0], (std::vector<std::string>{"100000010", "10", "10000", "PC01"}));

    // The data module removes exactly that row at the end.
    Exec("INSERT INTO LOGONUSERLIST (OPCODE, OPERATORCODE, GROUPID, PCNAME) VALUES (100000011, 11, 10000, 'PC02')");
    EXPECT_TRUE(DM->DeleteLogonInfo());
    // LIST joins the codes of all rows left, so a single code means that the other operator's row
    // is the only one.
    EXPECT_EQ(One("SELECT LIST(OPCODE) FROM LOGONUSERLIST"), "100000011");
}

// The last password holds a character that Shift_JIS lacks; it too has to end as a wrong password
// and not as a database error.
TEST_F(Logon, WrongPasswordsAreRefusedAndConnectIsNotWritten)
{
    // Exact comparison: case, trailing blanks and an unknown code all count.
    for (const auto& [code, password] : std::vector<std::pair<std::string, std::string>>{
             {"10", "PW"}, {"10", "pw "}, {"10", ""}, {"10", "p"}, {"11", "pw"}, {"10", "😀"}}) {
        dialogs_->texts.clear();
        const TLogonOkResult r = logic_.OKBtnClick(code, password);
        EXPECT_EQ(r.ModalResult, 0) << password;
        EXPECT_EQ(r.Focus, TLogonFocus::OpCode);
        ASSERT_EQ(dialogs_->texts.size(), 1u) << password;
        EXPECT_EQ(dialogs_->texts[0], kLogonWrongCode);
    }
    // Still the value from the reset: a refused logon leaves no operator behind in the globals.
    EXPECT_EQ(SystemDef.OpCode, 0);
    EXPECT_EQ(LogonRows(), "0");
    EXPECT_EQ(IniValue("APPLICATION", "CONNECT"), "<none>");
    EXPECT_EQ(LogText(), "");   // nothing about a password reaches the log
}

TEST_F(Logon, OperatorWithoutPasswordLogsOnWithAnEmptyField)
{
    AddOperator(20, "デモ担当者", "");
    // A blank is not trimmed to the empty password, so it counts as wrong.
    EXPECT_EQ(logic_.OKBtnClick("20", " ").ModalResult, 0);
    dialogs_->texts.clear();
    EXPECT_EQ(logic_.OKBtnClick("20", "").ModalResult, platform::mrOk);
    EXPECT_EQ(SystemDef.OpCode, 100000020);
}

TEST_F(Logon, LoggedOnFromAnotherComputerIsRefusedFromTheSameOneAccepted)
{
    Exec("INSERT INTO LOGONUSERLIST (OPCODE, OPERATORCODE, GROUPID, PCNAME) VALUES (100000010, 10, 10000, 'PC02')");
    TLogonOkResult r = logic_.OKBtnClick("10", "pw");
    EXPECT_EQ(r.ModalResult, 0);
    ASSERT_EQ(dialogs_->texts.size(), 1u);
    EXPECT_EQ(dialogs_->texts[0], "指定したユーザーは既にシステムへログインしているため、ログインできませんでした。"
                                  "\r(ログイン中のコンピュータ: PC02)");
    // The one row is PC02's; the refused logon added none of its own.
    EXPECT_EQ(LogonRows(), "1");

    Exec("DELETE FROM LOGONUSERLIST");
    // PC01 is the computer name set by the fixture, and the row names no process.
    Exec("INSERT INTO LOGONUSERLIST (OPCODE, OPERATORCODE, GROUPID, PCNAME) VALUES (100000010, 10, 10000, 'PC01')");
    dialogs_->texts.clear();
    r = logic_.OKBtnClick("10", "pw");
    EXPECT_EQ(r.ModalResult, platform::mrOk);
    EXPECT_TRUE(dialogs_->texts.empty());
    // The logon adds its row beside the one already there, so 1 + 1 = 2.
    EXPECT_EQ(LogonRows(), "2");
}

// The same operator logging on from two computers at the same moment, each
// through its own connection: in every round exactly one gets through.
TEST_F(Logon, TwoComputersAtTheSameMomentLetOnlyOneThrough)
{
    // Opened once and kept for all rounds; each connection is used by one thread at a time.
    platform::fb::Database a, b;
    for (platform::fb::Database* db : {&a, &b}) {
        db->DatabaseName = ControlPath();
        db->Params = {"user_name=SYSDBA", "lc_ctype=SJIS_0208"};
        db->Open();
    }
    // Returns the procedure's NUM, or -99 if anything threw.
    auto logon = [](platform::fb::Database& db, const char* pc, std::atomic<int>& ready) {
        try {
            platform::fb::Transaction tr(&db);
            tr.StartTransaction();
            platform::fb::Query q(&db, &tr);
            // Calls the procedure directly, past OKBtnClick, because the globals and the data
            // module could not play two computers at once. The arguments are computer, group,
            // code, application version and password.
            q.SQL.Add("SELECT NUM FROM LOGONUSERTEST(:PC, 10000, 10, 2, 'pw')");
            q.ParamByName("PC").SetString(pc);
            // Counted up only when the transaction is open and the query is filled in. Each thread
            // then spins until both have come this far, so the two calls start as close together
            // as possible.
            ++ready;
            while (ready.load() < 2) {
            }
            q.ExecQuery();
            const int num = q.FieldByName("NUM").AsInteger();
            q.Close();
            tr.Commit();
            return num;
        } catch (const std::exception&) {
            // An exception leaving a thread would end the whole test program. As a number it fails
            // the checks below instead: 1 + -99 is -98, not -2.
            return -99;
        }
    };
    for (int round = 0; round < 50; ++round) {
        Exec("DELETE FROM LOGONUSERLIST");
        std::atomic<int> ready{0};
        int first = 0, second = 0;
        std::thread t1([&] { first = logon(a, "PC01", ready); });
        std::thread t2([&] { second = logon(b, "PC02", ready); });
        t1.join();
        t2.join();
        // Which computer wins is left open, so the checks are on the pair and not on either
        // thread.
        ASSERT_EQ((first == 1) + (second == 1), 1) << "round " << round << ": " << first << ", " << second;
        // The winner gets 1 and the other -3, so the sum is -2 in either order.
        EXPECT_EQ(first + second, 1 - 3) << "the other is told the operator is logged on";
        // The loser must not have left a row either.
        EXPECT_EQ(LogonRows(), "1");
    }
}

// A procedure answering a fixed NUM stands in for the logon procedure.
class LogonAnswers : public Logon, public ::testing::WithParamInterface<int> {};

TEST_P(LogonAnswers, NumOutsideTheKnownAnswersDoesNothingVisible)
{
    // Takes the same arguments in the same order as the real procedure, so the logon's own query
    // runs unchanged and only the answer differs.
    Exec("CREATE OR ALTER PROCEDURE LOGONUSERTEST (PCNAME VARCHAR(64), GROUPID INTEGER, OPCODE INTEGER, "
         "APPVERSION INTEGER, PASWORD VARCHAR(128)) RETURNS (NUM INTEGER, LOGINCODE INTEGER, JOBLEVEL INTEGER) AS "
         "BEGIN NUM = " + std::to_string(GetParam()) + "; LOGINCODE = 10; JOBLEVEL = 3; SUSPEND; END");
    const TLogonOkResult r = logic_.OKBtnClick("10", "pw");
    if (GetParam() == 0 || GetParam() == 1) {
        EXPECT_EQ(r.ModalResult, platform::mrOk);
        EXPECT_EQ(SystemDef.OpCode, 100000010);
        // The operator's own row has level 5, so the 3 shows that the level is taken from the
        // procedure's answer.
        EXPECT_EQ(SystemDef.JobLevel, 3);
    } else {
        EXPECT_EQ(r.ModalResult, 0);
        // A wrong code or password sends the focus back to the code field; here nothing moves and
        // no message appears.
        EXPECT_EQ(r.Focus, TLogonFocus::None);
        EXPECT_TRUE(dialogs_->texts.empty());
        EXPECT_EQ(IniValue("APPLICATION", "CONNECT"), "<none>");
    }
    EXPECT_TRUE(boxes_->shown2.empty());
}
// 0 and 1 are the accepted answers, 2 lies just past them, and -5 lies below the -3 given for an
// operator already logged on.
INSTANTIATE_TEST_SUITE_P(Num, LogonAnswers, ::testing::Values(0, 1, 2, -5));

TEST_F(Logon, DatabaseErrorDuringTheLogonEndsWithCancelAndLogsNoPassword)
{
    // The connection still succeeds and only the logon query fails, which separates this case from
    // a missing database: the result is mrCancel and not 0.
    Exec("DROP PROCEDURE LOGONUSERTEST");
    const TLogonOkResult r = logic_.OKBtnClick("10", "secret-pw");
    EXPECT_EQ(r.ModalResult, platform::mrCancel);
    ASSERT_FALSE(dialogs_->texts.empty());
    // Taken from the end, since the error may bring other messages before the closing one.
    EXPECT_EQ(dialogs_->texts.back(), "ログイン処理に失敗しました。\r連動ﾃﾞｰﾀの作成を終了します。");
    const std::string log = platform::SjisToUtf8(LogText());
    // Shows that the error did reach the log; without it the search for the password below could
    // pass on an empty log.
    EXPECT_NE(log.find("Error=TLogonBox.OKBtnClick"), std::string::npos);
    EXPECT_EQ(log.find("secret-pw"), std::string::npos);
    for (const std::string& t : dialogs_->texts) EXPECT_EQ(t.find("secret-pw"), std::string::npos);
    // The failed query must not leave its transaction open.
    EXPECT_FALSE(DM->IBTransactionDEF.InTransaction());
}

TEST_F(Logon, MissingControlDatabaseShowsTheStandAloneAdvice)
{
    // The data module has not connected yet, so its first attempt is the one that finds no file.
    std::filesystem::remove(ControlPath());
    const TLogonOkResult r = logic_.OKBtnClick("10", "pw");
    EXPECT_EQ(r.ModalResult, 0);
    ASSERT_EQ(boxes_->shown2.size(), 1u);
    const TMessage2InfoRec& info = boxes_->shown2[0];
    EXPECT_EQ(info.Kind, 2);
    EXPECT_EQ(info.Caption, "情報");
    EXPECT_EQ(info.Lines[0].Text, "ログイン処理に失敗しました。以下の理由が考えられます。");
    EXPECT_EQ(info.Lines[1].Text, "１）データファイルが見つからない。");
    EXPECT_EQ(info.Lines[2].Text, "２）別のプロセスがデータファイルを使用中。");
    EXPECT_EQ(IniValue("APPLICATION", "CONNECT"), "<none>");
}

TEST_F(Logon, ClientModeNeedsHostAndDataPathBeforeConnecting)
{
    struct Case {
        std::string server;
        std::string message;
    };
    // Each case leaves one of the two values empty and fills the other, so each message is tied to
    // its own key.
    const std::vector<Case> cases{
        {"HOSTNAME=\r\nSYSDIR=/srv/data\r\n",
         "データサーバーのコンピュータ名が設定されていません。\r[サーバー設定]ボタンを押して正しい情報を入力して下さい。"},
        {"HOSTNAME=dbhost\r\nSYSDIR=\r\n",
         "データサーバー上のデータパスが設定されていません。\r[サーバー設定]ボタンを押して正しい情報を入力して下さい。"},
    };
    for (const Case& c : cases) {
        // logic_ was created before this file was written, so the server section has to be read
        // after creation for the case to take effect.
        WriteSettings("[SERVER]\r\n" + c.server);
        dialogs_->texts.clear();
        logic_.SelectMode(true);
        EXPECT_EQ(ConnectMode, 1);
        EXPECT_EQ(logic_.GetConnectMode(), 1);
        const TLogonOkResult r = logic_.OKBtnClick("10", "pw");
        EXPECT_EQ(r.ModalResult, 0);
        ASSERT_EQ(dialogs_->texts.size(), 1u);
        EXPECT_EQ(dialogs_->texts[0], c.message);
        // The refusal comes from the settings alone; "dbhost" is never contacted.
        EXPECT_FALSE(DM->IBDatabaseDEF.Connected());
        EXPECT_TRUE(boxes_->shown2.empty());
    }
}

TEST_F(Logon, CreationSelectsTheStoredModeAndTheRadiosSetConnectMode)
{
    // A new logon object is needed here: the fixture's was created from a settings file without a
    // CONNECT key.
    WriteSettings("[APPLICATION]\r\nCONNECT=1\r\n");
    TLogonLogic l;
    l.Create();
    EXPECT_TRUE(l.ClientSelected());
    EXPECT_TRUE(l.ServerSetteiEnabled());
    EXPECT_EQ(ConnectMode, 1);
    l.SelectMode(false);
    EXPECT_EQ(ConnectMode, 0);
    EXPECT_EQ(l.GetConnectMode(), 0);
    // Selecting client mode keeps a 2 that is already there and does not lower it to 1;
    // GetConnectMode then gives 2 as well.
    ConnectMode = 2;
    l.SelectMode(true);
    EXPECT_EQ(ConnectMode, 2);
    EXPECT_EQ(l.GetConnectMode(), 2);
}

TEST_F(Logon, PasswordModeChecksTheFixedOperatorAndStoresANewPassword)
{
    // Set before the calls below, which choose the operator row by it: code 1 here, code 2 in mode
    // 3.
    RunMode = 2;
    TLogonLogic l;
    ASSERT_TRUE(l.GetEntryPassword());
    EXPECT_FALSE(l.PasswordRegistered());   // the system user starts without one
    ASSERT_TRUE(l.UpdatePassword("abc123"));
    EXPECT_EQ(One("SELECT PASWORD FROM OPERATOR WHERE GROUPID = 10000 AND OPCODE = 1"), "abc123");

    // GetEntryPassword is not called again after the update, so the check has to go by the new
    // password. One character short is already wrong.
    TLogonOkResult r = l.PasswordOKBtnClick("abc12");
    EXPECT_EQ(r.ModalResult, 0);
    ASSERT_EQ(dialogs_->texts.size(), 1u);
    EXPECT_EQ(dialogs_->texts[0], "パスワードが違います。\r正しいパスワードを入力して下さい。");
    r = l.PasswordOKBtnClick("abc123");
    EXPECT_EQ(r.ModalResult, platform::mrOk);
    // The password is stored under code 1, but the session runs as 9999: 10000 * 10000 + 9999 =
    // 100009999.
    EXPECT_EQ(SystemDef.OpCode, 10000 * 10000 + 9999);
    EXPECT_EQ(SystemDef.LoginCode, 9999);

    RunMode = 3;   // the cash book's operator 2 does not exist yet: it is inserted
    ASSERT_TRUE(l.UpdatePassword("zz9"));
    // Joining with || gives null if any part is null, so the text also shows that name, level and
    // password were all filled by the insert.
    EXPECT_EQ(One("SELECT OPNAME || '/' || JOBLEVEL || '/' || PASWORD FROM OPERATOR WHERE OPCODE = 2"),
              "システムユーザー/9/zz9");
}

}  // namespace
