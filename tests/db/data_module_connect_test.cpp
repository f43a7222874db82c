/*
 * Exercises how the data module opens, reopens and closes its control and company databases, and
 * what it logs, shows and passes to its hooks when an open fails. The tests set process-wide
 * values such as ConnectMode and SystemDef, call the module through DM, then read the outcome from
 * its database components, the captured dialogs and the log files. Mode and host have to be set
 * before the connect call, because the database name is built from them during that call. Hooks
 * are replaced by lambdas that record their arguments, so the number and order of calls can be
 * compared.
 */
#include "dm_fixture.h"

#include "platform/firebird/fb_error.h"
#include "platform/sjis.h"

#include <sstream>

using namespace dmtest;
using platform::fb::FbError;

namespace {

// A final line break adds no empty entry: "a\r\nb\r\n" gives two lines, and text that ends without
// a break keeps its tail as the last line. Empty text gives an empty vector. The line counts
// asserted below depend on this.
std::vector<std::string> SplitLines(const std::string& crlfText)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < crlfText.size()) {
        const auto e = crlfText.find("\r\n", start);
        if (e == std::string::npos) {
            lines.push_back(crlfText.substr(start));
            break;
        }
        lines.push_back(crlfText.substr(start, e - start));
        start = e + 2;
    }
    return lines;
}

// Empty fields between commas are kept, so "a,,b" gives three parts, but getline yields nothing
// after a final comma, so "a," gives one. A value that itself held a comma would shift the fields
// behind it.
std::vector<std::string> SplitCommas(const std::string& s)
{
    std::vector<std::string> parts;
    std::stringstream ss(s);
    std::string part;
    while (std::getline(ss, part, ',')) parts.push_back(part);
    return parts;
}

using DataModule = DataRoot;

// A host prefix appears only when the mode is not 0 and the host is not exactly 127.0.0.1. Mode 0
// therefore ignores "db1", while "localhost/3051" keeps its prefix, port included.
TEST_F(DataModule, DatabaseNameFollowsTheHostRule)
{
    struct Case {
        Byte mode;
        const char* host;
        std::string expected;
    } cases[] = {
        {0, "db1", sysDir_ + "/hxaccdef.fdb"},
        {1, "127.0.0.1", sysDir_ + "/hxaccdef.fdb"},
        {2, "127.0.0.1", sysDir_ + "/hxaccdef.fdb"},
        {1, "db1", "db1:" + sysDir_ + "/hxaccdef.fdb"},
        {1, "", "srv:" + sysDir_ + "/hxaccdef.fdb"},   // falls back to SystemDef.HostName
        {1, "localhost/3051", "localhost/3051:" + sysDir_ + "/hxaccdef.fdb"},
    };
    SystemDef.HostName = "srv";
    for (const auto& c : cases) {
        // The loop goes on after a failed EXPECT, so the trace is what tells which mode and host a
        // failure belongs to.
        SCOPED_TRACE(std::to_string(c.mode) + " " + c.host);
        ConnectMode = c.mode;
        EXPECT_EQ(TDM::DatabasePath(c.host, SystemDef.SysDir, AccDataDefFile), c.expected);
    }
}

TEST_F(DataModule, ControlDatabaseOpensByPlainPathAndStaysConnected)
{
    MakeControlDb();
    ConnectMode = 0;
    ASSERT_TRUE(DM->fnAccDefConnected("", 1));
    EXPECT_EQ(DM->IBDatabaseDEF.DatabaseName, sysDir_ + "/hxaccdef.fdb");
    // The whole vector is compared, so the order and the number of the parameters matter as well
    // as their values.
    EXPECT_EQ(DM->IBDatabaseDEF.Params,
              (std::vector<std::string>{"user_name=HALVEX", "password=tarnix", "lc_ctype=SJIS_0208"}));
    // A second call with another host keeps the first connection.
    DM->IBTransactionDEF.StartTransaction();
    // Mode 1 with "db1" would give a name starting with "db1:". The unchanged name and the
    // transaction that is still open show that the second call returned early instead of closing
    // and reopening.
    ConnectMode = 1;
    EXPECT_TRUE(DM->fnAccDefConnected("db1", 1));
    EXPECT_EQ(DM->IBDatabaseDEF.DatabaseName, sysDir_ + "/hxaccdef.fdb");
    EXPECT_TRUE(DM->IBTransactionDEF.InTransaction());
    EXPECT_TRUE(dialogs_->shown.empty());
    EXPECT_EQ(LogText("ErrFbAccess.log"), "");

    // In client/server mode the loopback host opens the file by plain path too.
    DM->IBTransactionDEF.Rollback();
    // Without this close the next call would again keep the existing connection, and the loopback
    // rule would not be reached.
    DM->IBDatabaseDEF.Close();
    EXPECT_TRUE(DM->fnAccDefConnected("127.0.0.1", 1));
    EXPECT_EQ(DM->IBDatabaseDEF.DatabaseName, sysDir_ + "/hxaccdef.fdb");
}

// The second argument chooses how a failure comes back: with 1 it is logged and the call returns
// False, with 0 the FbError is thrown to the caller.
TEST_F(DataModule, ControlDatabaseOnAnUnknownHost)
{
    ConnectMode = 1;
    // Reported: logged (a network error shows no box), False.
    EXPECT_FALSE(DM->fnAccDefConnected("db1", 1));
    // The name is set before the open is attempted and stays in place after the failure.
    EXPECT_EQ(DM->IBDatabaseDEF.DatabaseName, "db1:" + sysDir_ + "/hxaccdef.fdb");
    EXPECT_FALSE(DM->IBDatabaseDEF.Connected());
    const auto lines = SplitLines(platform::SjisToUtf8(LogText("ErrFbAccess.log")));
    // One log entry is two lines, a header and the error. rfind with position 0 can match only at
    // the start, so it serves as a starts-with test and leaves the rest of the engine's message
    // open.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1].rfind("Error=TDM.fnAccDefConnected [335544721] ", 0), 0u) << lines[1];
    // Not reported: the error reaches the caller.
    try {
        DM->fnAccDefConnected("db1", 0);
        // FAIL returns from the test, so a call that merely returned False would be caught here.
        FAIL() << "no error";
    } catch (const FbError& e) {
        EXPECT_EQ(e.IBErrorCode(), platform::fb::kIscNetworkError);
    }
}

TEST_F(DataModule, MissingCompanyDatabaseIsLoggedAndReported)
{
    // Verification is switched on so that the zero count at the end is due to the missing file and
    // not to the setting.
    SystemDef.AutoDataVerify = 1;
    int verified = 0;
    DataVerifyProc = [&](const std::string&, const std::string&, int, int& result) { ++verified; result = 1; };
    SystemDef.HostName = "hostA";
    // An earlier entry: the log grows, the .txt holds only the newest.
    hxtest::WriteFileBytes(logDir_ + "/ErrFbAccess.log", "old1\r\nold2\r\n");

    // The empty host falls back to SystemDef.HostName, which is why the log names hostA. The
    // folder has no database file, so the failure is an I/O error and not a network error.
    EXPECT_FALSE(DM->fnAccDatConnected("", root_ / "empty", 0));

    const auto log = SplitLines(platform::SjisToUtf8(LogText("ErrFbAccess.log")));
    // Two old lines plus the two of the new entry make four, so the new header is at index 2 and
    // its error line at index 3.
    ASSERT_EQ(log.size(), 4u);
    const auto fields = SplitCommas(log[2]);
    ASSERT_EQ(fields.size(), 7u) << log[2];
    EXPECT_EQ(fields[0].size(), 19u);   // YYYY/MM/DD hh:nn:ss
    // The date and hour, "YYYY/MM/DD hh", take 13 characters, so the first slash is at index 4 and
    // the first colon at index 13.
    EXPECT_EQ(fields[0][4], '/');
    EXPECT_EQ(fields[0][13], ':');
    EXPECT_EQ(fields[1], "PC01");
    EXPECT_EQ(fields[2], "100010001");
    EXPECT_EQ(fields[3], "Serial=");
    EXPECT_EQ(fields[4], "AppVer=");
    EXPECT_EQ(fields[5], "DBName=hostA:" + (root_ / "empty") + "/hxacc.fdb");
    EXPECT_EQ(fields[6], "DataVer=");
    EXPECT_EQ(log[3].rfind("Error=TDM.fnAccDatConnected [335544344] (-902) （ファイル \"<\"\">\" の \"<\"\">\" 操作中に入出力エラーが発生しました）,I/O error during", 0), 0u) << log[3];
    EXPECT_EQ(SplitLines(platform::SjisToUtf8(LogText("ErrFbAccess.txt"))), (std::vector<std::string>{log[2], log[3]}));

    ASSERT_EQ(dialogs_->shown.size(), 1u);
    const std::string& text = dialogs_->shown[0].text;
    // Line breaks in the box text are a lone \r, unlike the \r\n of the log. Only the beginning is
    // compared.
    EXPECT_EQ(text.rfind("ユーザーデータベースの接続処理に失敗しました。\rDBファイルが削除、破損 または 使用中の可能性がありますので接続パスを確認して下さい。\r\r[詳細情報]\rIBXエラーコード:335544344\r", 0), 0u) << text;
    EXPECT_EQ(dialogs_->shown[0].type, platform::MsgType::Error);
    EXPECT_EQ(dialogs_->shown[0].buttons, platform::mbOK);
    EXPECT_EQ(verified, 0);   // a missing file is not verified
    EXPECT_FALSE(DM->IBDatabaseDAT.Connected());
    EXPECT_FALSE(DM->IBDatabaseDAT.Params.empty());   // the new parameters stay set
}

TEST_F(DataModule, DamagedCompanyDatabaseIsVerifiedSilently)
{
    // The file exists but its 64 KiB are no database, so this open fails differently from a
    // missing file and may lead to verification.
    hxtest::WriteFileBytes(dataDir_ + "/hxacc.fdb", std::string(65536, 'x'));
    std::vector<std::string> calls;
    DataVerifyProc = [&](const std::string& host, const std::string& path, int silent, int& result) {
        calls.push_back(host + "|" + path + "|" + std::to_string(silent));
        result = 0;
    };
    SystemDef.AutoDataVerify = 0;
    EXPECT_FALSE(DM->fnAccDatConnected("h", dataDir_, 0));
    EXPECT_TRUE(calls.empty());   // automatic verification is off
    SystemDef.AutoDataVerify = 1;
    EXPECT_FALSE(DM->fnAccDatConnected("h", dataDir_, 0));
    // The hook gets the data folder, not the file name, and a silent flag of 1. The single entry
    // comes from the second connect.
    EXPECT_EQ(calls, (std::vector<std::string>{"h|" + dataDir_ + "|1"}));
    // One box for each failed connect, whether or not verification ran.
    EXPECT_EQ(dialogs_->shown.size(), 2u);
}

TEST_F(DataModule, CompanyDatabaseReopensAndDisconnects)
{
    MakeCompanyDb();
    std::vector<std::string> marks;
    DM->MarkDataSetInUse = [&](const std::string& host, const std::string& folder) { marks.push_back("use " + host + " " + folder); };
    DM->WriteDataSetRelease = [&](const std::string& folder, Byte r, Byte l) {
        // The connection state is noted at the moment the hook runs, since after the disconnect it
        // could no longer be seen whether the release came before the close.
        marks.push_back("release " + folder + " " + std::to_string(r) + std::to_string(l) +
                        (DM->IBDatabaseDAT.Connected() ? " connected" : " closed"));
    };
    SystemDef.HostName = "local";
    // Both arguments are empty, so the host comes from SystemDef.HostName and the folder falls
    // back to the data folder, as the "use" mark confirms.
    ASSERT_TRUE(DM->fnAccDatConnected("", "", 0));
    EXPECT_EQ(DM->IBDatabaseDAT.DatabaseName, dataDir_ + "/hxacc.fdb");
    DM->IBTransactionDAT.StartTransaction();
    // The same data set again: closed (its transaction ends) and reopened.
    ASSERT_TRUE(DM->fnAccDatConnected("", dataDir_, 1));
    EXPECT_FALSE(DM->IBTransactionDAT.InTransaction());
    EXPECT_TRUE(DM->IBDatabaseDAT.Connected());
    // Two connects leave one mark: the call that passed 1 as its last argument added none.
    EXPECT_EQ(marks, (std::vector<std::string>{"use local " + dataDir_}));

    EXPECT_TRUE(DM->fnAccDatDisconnect("", 0, 0));   // writes nothing, only closes
    EXPECT_EQ(marks.size(), 1u);
    EXPECT_FALSE(DM->IBDatabaseDAT.Connected());
    // A disconnect clears the parameters, whereas a failed connect leaves them set.
    EXPECT_TRUE(DM->IBDatabaseDAT.Params.empty());

    ASSERT_TRUE(DM->fnAccDatConnected("", dataDir_, 0));
    EXPECT_TRUE(DM->fnAccDatDisconnect(dataDir_, 1, 1));
    // "11" is the two flags as they were passed in. " connected" shows that the release is written
    // while the database is still open.
    EXPECT_EQ(marks.back(), "release " + dataDir_ + " 11 connected");
    EXPECT_TRUE(dialogs_->shown.empty());
}

// Without a hook the result is 1, and so it is when the call is neither forced by its third
// argument nor automatic. In the other cases the hook decides: one forced and one automatic call
// make the two counted at the end.
TEST_F(DataModule, DataVerifyRunsTheHookWhenForcedOrAutomatic)
{
    EXPECT_EQ(DM->fnDataVerify("h", "p", 1, 1), 1);   // no hook
    int calls = 0;
    DataVerifyProc = [&](const std::string&, const std::string&, int, int& result) { ++calls; result = 0; };
    SystemDef.AutoDataVerify = 0;
    EXPECT_EQ(DM->fnDataVerify("h", "p", 0, 1), 1);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(DM->fnDataVerify("h", "p", 1, 1), 0);
    SystemDef.AutoDataVerify = 1;
    EXPECT_EQ(DM->fnDataVerify("h", "p", 0, 0), 0);
    EXPECT_EQ(calls, 2);
}

TEST_F(DataModule, TimersRunTheirDeferredActionsOnce)
{
    std::vector<std::string> runs;
    RunProcessProc = [&](const std::string& name, int modal, const std::string& params) {
        runs.push_back(name + "/" + std::to_string(modal) + "/" + params);
        return 0;
    };
    std::vector<std::intptr_t> closed;
    DM->PostCloseMessage = [&](std::intptr_t w) { closed.push_back(w); };
    DM->PendingProcName = "RvMenu";
    DM->PendingModal = 1;
    DM->PendingParams = "A=1";
    DM->TimerSyoriKidou.Enabled = true;
    // The handler is called directly, so no real timer has to elapse. It switches the timer off
    // and clears the pending name and parameters, which keeps the action from running twice.
    DM->TimerSyoriKidouTimer();
    EXPECT_FALSE(DM->TimerSyoriKidou.Enabled);
    EXPECT_EQ(runs, (std::vector<std::string>{"RvMenu/1/A=1"}));
    EXPECT_TRUE(DM->PendingProcName.empty());
    EXPECT_TRUE(DM->PendingParams.empty());

    DM->TimerFormClose.Enabled = true;
    DM->TimerFormClose.Tag = 77;
    DM->TimerFormCloseTimer();
    // The first call posts the value held in Tag and sets it to 0. The second finds 0 and posts
    // nothing, so 77 is recorded once.
    DM->TimerFormCloseTimer();
    EXPECT_EQ(closed, (std::vector<std::intptr_t>{77}));
    EXPECT_EQ(DM->TimerFormClose.Tag, 0);
    EXPECT_FALSE(DM->TimerFormClose.Enabled);
}

}  // namespace
