// Client/server: the data module against a real server on 127.0.0.1.
#include "dm_fixture.h"

#include "platform/firebird/fb_error.h"
#include "platform/sjis.h"
#include "tests/support/firebird_server.h"

using namespace dmtest;
using platform::fb::FbError;
using platform::fb::Query;
using platform::fb::TransactionScope;

namespace {

// Fixture for client/server mode. SetUp runs DataRoot's first, creates both database files, and
// only then points the settings at the server, so the tests need no more than the connect calls.
// The host, user and password must be in SystemDef before a test connects.
class DataModuleServer : public DataRoot {
protected:
    void SetUp() override
    {
        DataRoot::SetUp();
        MakeControlDb();   // made through the embedded engine, which has let go of them again
        MakeCompanyDb();
        ConnectMode = 1;
        SystemDef.HostName = server_.Host();
        SystemDef.DbUser = server_.User();
        SystemDef.DbPassword = server_.Password();
    }

    // Runs in a transaction of its own and commits at the end. If the connection is gone the
    // FbError leaves this method before Commit, so the row is not stored and the caller has to
    // insert it again.
    void Insert(const std::string& code)
    {
        TransactionScope scope(DM->IBTransactionDAT);
        Query q(&DM->IBDatabaseDAT, &DM->IBTransactionDAT);
        q.SQL.Add("INSERT INTO ACCREG (AGROUP, ACODE, ATYPE, ATEXT) VALUES ('テスト', :C, '文字', 'x')");
        q.ParamByName("C").SetString(code);
        q.ExecQuery();
        scope.Commit();
    }

    // Takes the database and transaction as arguments so that rows can also be counted over a
    // connection that does not belong to DM. It only reads, so there is no commit.
    int CountRows(platform::fb::Database& db, platform::fb::Transaction& tr)
    {
        TransactionScope scope(tr);
        Query q(&db, &tr);
        q.SQL.Add("SELECT COUNT(*) AS N FROM ACCREG WHERE AGROUP = 'テスト'");
        q.ExecQuery();
        return q.FieldByName("N").AsInteger();
    }

    // As a member it is constructed before SetUp runs and destroyed after TearDown, but before the
    // DataRoot base.
    hxtest::FirebirdServer server_;
};

TEST_F(DataModuleServer, LostServerIsReconnectedAndTheWorkGoesOn)
{
    ASSERT_TRUE(DM->fnAccDefConnected("", 1));
    ASSERT_TRUE(DM->fnAccDatConnected("", "", 0));
    EXPECT_EQ(DM->IBDatabaseDAT.DatabaseName, server_.Host() + ":" + dataDir_ + "/hxacc.fdb");
    Insert("A1");

    // The restart breaks the open connections while leaving a server to come back to, so the next
    // statement fails but a reconnect can succeed.
    server_.Stop();
    server_.Start();

    try {
        Insert("A2");
        FAIL() << "the old connection still worked";
    } catch (const FbError& e) {
        EXPECT_EQ(e.IBErrorCode(), platform::fb::kIscNetworkError) << e.Message();
        // The handler reconnects both databases without showing a box. It does not repeat the
        // failed statement, which is why A2 is inserted again below and the count is 2.
        HandleFbAccessError(e, "TDM.fnTest", "書き込みに失敗しました。", true);
    }
    EXPECT_TRUE(dialogs_->shown.empty());
    EXPECT_TRUE(DM->IBDatabaseDEF.Connected());
    EXPECT_TRUE(DM->IBDatabaseDAT.Connected());
    EXPECT_FALSE(platform::ApplicationTerminated());
    Insert("A2");
    EXPECT_EQ(CountRows(DM->IBDatabaseDAT, DM->IBTransactionDAT), 2);
    EXPECT_NE(platform::SjisToUtf8(LogText("ErrFbAccess.log")).find("Error=TDM.fnTest [335544721] (-902)  ,"), std::string::npos);
}

// Here the server stays down while the error is handled, so the reconnect fails, the loss is shown
// and the application is marked as terminated.
TEST_F(DataModuleServer, ServerStillDownEndsTheProgramWithoutLosingWrittenData)
{
    ASSERT_TRUE(DM->fnAccDefConnected("", 1));
    ASSERT_TRUE(DM->fnAccDatConnected("", "", 0));
    Insert("B1");
    server_.Stop();
    try {
        Insert("B2");
        FAIL() << "no error";
    } catch (const FbError& e) {
        EXPECT_EQ(e.IBErrorCode(), platform::fb::kIscNetworkError) << e.Message();
        HandleFbAccessError(e, "TDM.fnTest", "書き込みに失敗しました。", true);
    }
    ASSERT_EQ(dialogs_->shown.size(), 2u);
    EXPECT_EQ(dialogs_->shown[0].text, kFbConnectionLostText);   // client/server: no shared-data note
    EXPECT_EQ(FbConnectionLost, 1);
    EXPECT_TRUE(platform::ApplicationTerminated());

    server_.Start();
    // A connection made by hand, apart from DM, reads what is really stored. The count is 1: B1
    // was committed, and B2 failed before its commit.
    platform::fb::Database db;
    db.DatabaseName = server_.DatabaseName(dataDir_ + "/hxacc.fdb");
    db.Params = {"user_name=" + server_.User(), "password=" + server_.Password()};
    db.Open();
    platform::fb::Transaction tr(&db);
    EXPECT_EQ(CountRows(db, tr), 1);
}

TEST_F(DataModuleServer, WrongPasswordIsReportedButNeverShownOrLogged)
{
    SystemDef.DbPassword = "wrongpass77";
    // A refused login is not handled like a lost server: the call returns False and shows one box
    // with the error code.
    EXPECT_FALSE(DM->fnAccDefConnected("", 1));
    ASSERT_EQ(dialogs_->shown.size(), 1u);
    EXPECT_NE(dialogs_->shown[0].text.find("IBXエラーコード:335544472"), std::string::npos) << dialogs_->shown[0].text;
    EXPECT_EQ(dialogs_->shown[0].text.find("wrongpass77"), std::string::npos);
    // An error entry goes to both the .log and the .txt file, so both are searched for the
    // password.
    EXPECT_EQ(LogText("ErrFbAccess.log").find("wrongpass77"), std::string::npos);
    EXPECT_EQ(LogText("ErrFbAccess.txt").find("wrongpass77"), std::string::npos);
}

}  // namespace
