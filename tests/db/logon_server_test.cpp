// Client/server: the logon against a real Firebird server on 127.0.0.1.
#include "logon_fixture.h"

#include "db/common/appinfo.h"
#include "db/logon.h"
#include "tests/support/firebird_server.h"

using namespace logontest;

namespace {

// Each test has a fixture object of its own and so a server of its own, constructed before SetUp
// asks it for host, user and password.
class LogonServer : public LogonRoot {
protected:
    void SetUp() override
    {
        LogonRoot::SetUp();
        MakeControlDb();   // made through the embedded engine, which lets go of it again
        AddOperator(10, "山田太郎", "pw");
        // AppInfo is a global that this fixture changes itself, so it also puts it back for the
        // tests that follow in the same process.
        savedAppInfo_ = AppInfo;
        AppInfo = DefaultAppInfo();
        // The data server's section as the settings dialog would have written it.
        WriteSettings("[SERVER]\r\nHOSTNAME=" + server_.Host() + "\r\nSYSDIR=" + sysDir_ + "\r\nUSER=" +
                      server_.User() + "\r\nPASSWORD=" + server_.Password() + "\r\n[APPLICATION]\r\nCONNECT=1\r\n");
    }
    void TearDown() override
    {
        AppInfo = savedAppInfo_;
        LogonRoot::TearDown();
    }
    hxtest::FirebirdServer server_;
    TAppInfoRec savedAppInfo_;
};

TEST_F(LogonServer, ClientModeLogsOnThroughTheServerLikeTheEmbeddedEngine)
{
    TLogonLogic logic;
    logic.Create();
    // Follows from CONNECT=1 in the settings file; no mode is selected by hand.
    ASSERT_TRUE(logic.ClientSelected());
    EXPECT_EQ(ConnectMode, 1);

    TLogonOkResult r = logic.OKBtnClick("10", "wrong");
    EXPECT_EQ(r.ModalResult, 0);
    ASSERT_EQ(dialogs_->texts.size(), 1u);
    EXPECT_EQ(dialogs_->texts[0], kLogonWrongCode);

    r = logic.OKBtnClick("10", "pw");
    ASSERT_EQ(r.ModalResult, platform::mrOk) << (dialogs_->texts.empty() ? "" : dialogs_->texts.back());
    // The host before the colon makes this a connection through the server; the path behind it is
    // the file the embedded engine made.
    EXPECT_EQ(DM->IBDatabaseDEF.DatabaseName, server_.Host() + ":" + sysDir_ + "/hxaccdef.fdb");
    EXPECT_EQ(SystemDef.HostName, server_.Host());
    EXPECT_EQ(SystemDef.OpCode, 100000010);
    EXPECT_EQ(SystemDef.OpName, "山田太郎");
    EXPECT_EQ(SystemDef.ServerTempDir, "/rideraridir/temp");   // the "drive" of SYSDIR is the root
    EXPECT_EQ(IniValue("APPLICATION", "CONNECT"), "1");
    EXPECT_TRUE(boxes_->shown2.empty());

    // The operator's settings come through the same connection.
    ASSERT_TRUE(DM->fnGetSysDef());
    DM->fnGetGengo();
    EXPECT_EQ(SystemDef.SysDbVerMajor, 12);
    ASSERT_TRUE(DM->DeleteLogonInfo());
    // One opens the same file by its plain path, without the server, so the server connection is
    // given up first.
    DM->IBDatabaseDEF.Close();
    EXPECT_EQ(One("SELECT COUNT(*) FROM LOGONUSERLIST"), "0");
    // The end of the logon takes the row of the logon list but leaves the operator's settings row.
    EXPECT_EQ(One("SELECT COUNT(*) FROM SYSDEF WHERE OPCODE = 100000010"), "1");
}

TEST_F(LogonServer, StoppedServerGivesTheClientAdvice)
{
    // Stopped only after SetUp, so the database and the settings are in order and the connection
    // is the one thing that fails.
    server_.Stop();
    TLogonLogic logic;
    logic.Create();
    const TLogonOkResult r = logic.OKBtnClick("10", "pw");
    EXPECT_EQ(r.ModalResult, 0);
    ASSERT_EQ(boxes_->shown2.size(), 1u);
    EXPECT_EQ(boxes_->shown2[0].Lines[1].Text, "１）サーバー上でFireBirdサービスが起動しているか確認して下さい。");
    EXPECT_EQ(IniValue("APPLICATION", "CONNECT"), "1");   // unchanged
}

}  // namespace
