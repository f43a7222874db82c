// The cloud-share entry points of the communication form against the fake
// relay server and a local FTP server: check-out refusals and the shortcut
// of a current copy, check-in and check-out of a demo company through its
// area, the receive into the work folder, the release, and exceptions of a
// transfer reported as failures; the communication settings with their
// loading, saving, input rules and the area choice through the area list.
#include "comm/data_tusin.h"
#include "comm/data_tusin_package.h"
#include "comm/relay/relay_settings.h"
#include "comm/tusin_settei.h"
#include "db/common/accrecord.h"
#include "db/data_module.h"
#include "platform/archive/file_cipher.h"
#include "platform/dialogs.h"
#include "platform/firebird/query.h"
#include "tests/comm/demo_company_fixture.h"
#include "tests/comm/tusin_test_support.h"
#include "tests/support/fake_relay_server.h"
#include "tests/support/ftp_server.h"
#include "tests/support/made_once.h"
#include "tests/support/test_support.h"
#include "tests/support/window_gap.h"
#include "ui/xplbutton.h"

#include <QApplication>
#include <QThread>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTableWidget>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <filesystem>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>

namespace {

namespace fs = std::filesystem;
using hxtest::FtpServer;
using tusintest::OnModal;
using tusintest::RelayEnv;
using tusintest::Scalar;
using tusintest::WithCode;

// The form with a transfer that can be made to throw.
class Form : public TfmDataTusin {
public:
    bool throwOnReceive = false;

protected:
    // Throws before the base method runs, so a forced failure never reaches the FTP server.
    bool ReceiveDataSet() override
    {
        if (throwOnReceive) throw std::runtime_error("回線が切れました");
        return TfmDataTusin::ReceiveDataSet();
    }
};

// A local copy counts as current when its CLOUD_TIME is the same moment, written there as
// 2026-12-16 03:12:00.
const char* const kSend = "2026/12/16 03:12:00";   // the area's last send

// Area 5 of the server-information answer.
std::string AreaAnswer(const std::string& name, const std::string& share, const std::string& send = kSend)
{
    // Slots 1 to 4 stay empty and index 4 holds area 5, so a lookup that is off by one finds no
    // data. A share of 1 means free, 2 means in use by another computer.
    std::vector<hxtest::RelaySlotLines> areas(5);
    areas[4] = {"05", hxtest::RelayNameField(name), "7", "2024/04/01 00:00", "2025/03/31 00:00", send, "pw1", "1200",
                "2026/12/15 09:00:00", share};
    // The answer also carries the FTP host and password, which is how the form learns where to log
    // in. The port comes from the environment instead.
    return hxtest::RelayServerInfoAnswer("000", "127.0.0.1", FtpServer::Password, areas, true);
}

// Fixture with one demo company, a local FTP server as the cloud area and a form made anew on
// demand. Each test creates its own RelayEnv and sets the answers by request code. CLOUD_TIME in
// the company's ACCDEF1 decides whether a check-out has to download, so the tests move it with
// SetCloud before a transfer.
class CloudShare : public tusintest::DemoCompanyTest {
protected:
    CloudShare() : DemoCompanyTest("hx-cloud-share") {}
    void SetUp() override
    {
        DemoCompanyTest::SetUp();
        // The base SetUp has to run first, since it provides the companies.
        folder_ = demo_.companies.at(0).folder;
        ftpPort_ = std::make_unique<hxtest::ScopedEnv>("HX_RELAY_FTP_PORT", std::to_string(ftp_.Port()));
        // The check-in does not create the area's folder and fails without it, so it has to be
        // there before a test starts.
        fs::create_directories(ftp_.Path("05"));
        // The company's account and area as the settings store them.
        SetCloud(5, "2026-12-10 08:00:00");
    }
    void TearDown() override
    {
        // The form goes before the base class tears down the environment that the form was working
        // with.
        form_.reset();
        DemoCompanyTest::TearDown();
    }
    std::string Db() const { return folder_ + "/hxacc.fdb"; }
    // Writes straight into the company's file and not into AccInf. The password and the ID are
    // reset on each call too, so a test that needs other values sets them afterwards.
    void SetCloud(int line, const std::string& time)
    {
        Scalar(Db(), "UPDATE ACCDEF1 SET PASWORD='pw1', WEB_HOLDER='" + std::string(FtpServer::User) +
                         "', CLOUD_LINE=" + std::to_string(line) + ", CLOUD_TIME='" + time + "'");
    }
    // The first 19 characters are the date and time to the second, as in 2026-12-16 03:12:00. The
    // fraction that the cast appends is cut off.
    std::string CloudTime() { return Scalar(Db(), "SELECT CAST(CLOUD_TIME AS VARCHAR(24)) FROM ACCDEF1").substr(0, 19); }
    // Destroys the form of the previous call, so a reference from an earlier call must not be used
    // any more.
    Form& NewForm()
    {
        form_ = std::make_unique<Form>();
        return *form_;
    }
    void Answer(RelayEnv& relay, const std::string& info)
    {
        // The same area list is set for both codes, because the code that is asked depends on the
        // edition and on the calling road.
        relay.server.SetAnswer(1723, info);
        relay.server.SetAnswer(1724, info);
        relay.server.SetAnswer(1730, hxtest::RelayStatusAnswer("000"));
    }
    // Area 5 free, its last send, and the check-in's stamp.
    void AnswerAFreeArea(RelayEnv& relay)
    {
        Answer(relay, AreaAnswer("山田商店", "1"));
        // The answer to the start of use. A check-out stores this stamp as the new CLOUD_TIME.
        relay.server.SetAnswer(1833, hxtest::RelayStampedAnswer("2026/12/16 03:12:00", "000"));
        // The check-in's stamp comes without separators: 20261216041500 is stored as 2026-12-16
        // 04:15:00.
        relay.server.SetAnswer(1823, hxtest::RelayStampedAnswer("20261216041500", "000"));
    }
    // RETR is the FTP command that fetches a file, so its absence from the log shows that no
    // download was asked for.
    bool Downloaded() const { return ftp_.Log().find("RETR") != std::string::npos; }

    std::string folder_;
    // Declared before ftpPort_, so the environment variable is put back while the server still
    // exists.
    FtpServer ftp_;
    std::unique_ptr<hxtest::ScopedEnv> ftpPort_;
    std::unique_ptr<Form> form_;
};

TEST_F(CloudShare, CheckOutRefusalsAndTheShortcutOfACurrentCopy)
{
    struct Case {
        const char* name;
        std::string cloudTime;   // the local copy's CLOUD_TIME
        std::string dataName, share;
        int result;
        std::vector<std::string> shown;
        bool completion;         // 1833 went out
    };
    // The area's last send is 03:12 on the 16th. The first copy has the same time and succeeds
    // without a transfer although the area is in use, the second is six days older and is refused,
    // and the third finds an area without a data name.
    const std::vector<Case> cases = {
        {"current copy, area in use", "2026-12-16 03:12:00", "山田商店", "2", 0, {}, true},
        {"older copy, area in use", "2026-12-10 08:00:00", "山田商店", "2", 1, {"現在使用中のため選択できません。 "}, false},
        {"area without data", "2026-12-16 03:12:00", "", "1", 1, {"設定された領域にはデータがありません。 "}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new server for each case, so the request counts below start from zero.
        RelayEnv relay;
        Answer(relay, AreaAnswer(c.dataName, c.share));
        relay.server.SetAnswer(1833, hxtest::RelayStampedAnswer("2026/12/16 05:40:00", "000"));
        SetCloud(5, c.cloudTime);
        dialogs_->shown.clear();
        Form& form = NewForm();
        EXPECT_EQ(form.CloudShareReceive(folder_, false), c.result);
        EXPECT_EQ(dialogs_->shown, c.shown);
        const auto requests = relay.server.Requests();
        EXPECT_EQ(WithCode(requests, 1723).size(), 1u) << ::testing::PrintToString(requests);
        EXPECT_EQ(WithCode(requests, 1833).size(), c.completion ? 1u : 0u);
        EXPECT_TRUE(WithCode(requests, 1730).empty());
        EXPECT_FALSE(Downloaded()) << ftp_.Log();
        // The shortcut still takes over the new stamp, here 05:40:00. A refusal leaves the old
        // time, so a later attempt compares the same values again.
        EXPECT_EQ(CloudTime(), c.completion ? "2026-12-16 05:40:00" : c.cloudTime);
        EXPECT_FALSE(DM->IBDatabaseDAT.Connected()) << "the entry point disconnects the data";
        EXPECT_EQ(form.WaitMess2(), nullptr);
    }
}

TEST_F(CloudShare, CheckInWithoutAnAreaAndTheRelease)
{
    RelayEnv relay;
    Answer(relay, AreaAnswer("山田商店", "2"));
    // Area 0 stands for no area chosen. The check-in has to stop on it before it contacts the
    // relay server.
    SetCloud(0, "2026-12-10 08:00:00");
    Form& form = NewForm();
    EXPECT_EQ(form.CloudShareSend(folder_, "", true), 1);
    EXPECT_EQ(dialogs_->shown, std::vector<std::string>{"クラウドシェア領域が選択されていません。"});
    EXPECT_TRUE(relay.server.Requests().empty());
    // The release takes the area the last receive loaded.
    dialogs_->shown.clear();
    EXPECT_EQ(form.RegisterCloudShare(folder_), 1);
    EXPECT_EQ(dialogs_->shown, std::vector<std::string>{"クラウドシェア領域が設定されていません。"});
    EXPECT_TRUE(relay.server.Requests().empty());

    // Set directly in place of a receive. The release reads the area from here and not from the
    // file, where CLOUD_LINE is still 0.
    AccInf.CLOUD_LINE = 5;
    dialogs_->shown.clear();
    EXPECT_EQ(form.RegisterCloudShare(folder_), 0);
    EXPECT_TRUE(dialogs_->shown.empty()) << ::testing::PrintToString(dialogs_->shown);
    const auto release = WithCode(relay.server.Requests(), 1730);
    ASSERT_EQ(release.size(), 1u);
    // The area number goes out with two digits, so 5 becomes 05.
    EXPECT_NE(release[0].find("fSname=05"), std::string::npos) << release[0];
    EXPECT_NE(release[0].find("fShare=1"), std::string::npos) << release[0];

    // A refused release and one without a server fail, reported.
    relay.server.SetAnswer(1730, hxtest::RelayStatusAnswer("920"));
    dialogs_->shown.clear();
    EXPECT_EQ(form.RegisterCloudShare(folder_), 1);
    EXPECT_EQ(dialogs_->shown.size(), 1u);
    {
        // Points the form at a port without a relay server for this block, and the message has to
        // name that address.
        hxtest::ScopedEnv noServer("HX_RELAY_PORT", "1");
        dialogs_->shown.clear();
        EXPECT_EQ(form.RegisterCloudShare(folder_), 1);
        EXPECT_EQ(dialogs_->shown, std::vector<std::string>{"　\r\nサーバーに接続出来ません。\r\n接続先: localhost:1　"
                                                            "ネットワークの接続と通信設定を確認して下さい。\r\n "});
    }
}

// The check-in puts the company into the area, then a marker row is added locally that the package
// cannot contain. After a check-out its absence proves that the area's copy replaced the file. The
// second half does the same into the work folder, where the marker must survive in the data
// folder.
TEST_F(CloudShare, CheckInThenCheckOutRestoresTheAreasCopy)
{
    RelayEnv relay;
    AnswerAFreeArea(relay);
    Form& form = NewForm();
    ASSERT_EQ(form.CloudShareSend(folder_, "", true), 0) << ::testing::PrintToString(dialogs_->shown);
    EXPECT_TRUE(fs::exists(ftp_.Path("05/jxacc.wen")));
    EXPECT_EQ(CloudTime(), "2026-12-16 04:15:00");
    EXPECT_EQ(WithCode(relay.server.Requests(), 1823).size(), 1u);
    EXPECT_FALSE(DM->IBDatabaseDAT.Connected());

    // Local work after the check-in that another computer's newer copy replaces.
    Scalar(Db(), "INSERT INTO ACCREG (AGROUP, ACODE, ATYPE, ATEXT) VALUES ('試験', '目印', '文字', 'x')");
    // Older than the area's last send. A current copy would take the shortcut, and nothing would
    // be restored.
    SetCloud(5, "2026-12-01 00:00:00");
    relay.server.SetAnswer(1833, hxtest::RelayStampedAnswer("2026/12/16 05:40:00", "000"));
    dialogs_->shown.clear();
    EXPECT_EQ(form.CloudShareReceive(folder_, true), 0) << ::testing::PrintToString(dialogs_->shown);
    EXPECT_TRUE(Downloaded()) << ftp_.Log();
    EXPECT_EQ(Scalar(Db(), "SELECT COUNT(*) FROM ACCREG WHERE AGROUP='試験'"), "0") << "the area's copy was restored";
    EXPECT_EQ(CloudTime(), "2026-12-16 05:40:00");
    EXPECT_FALSE(DM->IBDatabaseDAT.Connected());
    EXPECT_TRUE(WithCode(relay.server.Requests(), 1730).empty()) << "a finished check-out keeps the area";

    // The same copy into the work folder; the data folder stays as it is.
    // The combined-data kind is read on the form's own connection (its open,
    // reads and commit wait for the database; the reads are slowed here):
    // off the window thread, which keeps firing its timer.
    Scalar(Db(), "INSERT INTO ACCREG (AGROUP, ACODE, ATYPE, ATEXT) VALUES ('試験', '目印', '文字', 'x')");
    dialogs_->shown.clear();
    {
        // Each matching read is held for 100 ms, more than the 80 ms allowed below, so one read
        // that blocks the window thread is enough to fail the test.
        hxtest::ScopedSlowStatements kinds({"WHERE AGROUP=:AGROUP and ACODE=:ACODE"}, 100);
        hxtest::WindowGap gap;
        EXPECT_EQ(gap.Watch([&] { return form.CloudShareReceiveWork(folder_, false); }), 0)
            << ::testing::PrintToString(dialogs_->shown);
        // Without this count the next two checks would also pass if the form's statement no longer
        // matched the text above.
        EXPECT_GE(kinds.Stretches().size(), 2u) << "the kind and the count before the receive";
        EXPECT_EQ(kinds.OnWindowThread(), 0) << "of " << kinds.Stretches().size() << " reads";
        EXPECT_LT(kinds.LongestGap(gap), 80) << gap.fired.size() << " firings";
    }
    EXPECT_EQ(form.FReceiveFolder, SystemDef.TempFolder + "/receive");
    // The work copy has no marker row and the data folder still has its one, so the receive wrote
    // to the work folder alone.
    EXPECT_EQ(Scalar(form.FReceiveFolder + "/hxacc.fdb", "SELECT COUNT(*) FROM ACCREG WHERE AGROUP='試験'"), "0");
    EXPECT_EQ(Scalar(Db(), "SELECT COUNT(*) FROM ACCREG WHERE AGROUP='試験'"), "1");
}

// The check-in's backup and the check-out's restore run off the window
// thread: the engine works a while before each of its first output lines,
// and the window thread's timer keeps firing meanwhile. So do the flushes of
// the data set's files at their end (its state and release marks, the
// summary) and the removals of the package's files: right after the backup
// or restore of a big company each waits for the disk.
TEST_F(CloudShare, TheWindowThreadRunsThroughACheckInAndACheckOut)
{
    RelayEnv relay;
    AnswerAFreeArea(relay);
    Form& form = NewForm();
    // Filled on the window thread alone, since removals on other threads are passed on without
    // being noted. It therefore needs no lock.
    std::vector<std::string> removedOnWindow;
    const auto savedRemove = tusinpkg::RemoveFileProc;
    // The assertions below leave the test at once when they fail. The destructor puts the real
    // procedure back on that path too, so later tests do not call a lambda whose variables are
    // gone.
    struct RestoreRemove {
        // Refers to savedRemove, which is declared earlier and so outlives this object.
        const std::function<bool(const std::string&)>& saved;
        ~RestoreRemove() { tusinpkg::RemoveFileProc = saved; }
    } restoreRemove{savedRemove};
    tusinpkg::RemoveFileProc = [&](const std::string& path) {
        if (QThread::currentThread() == QCoreApplication::instance()->thread()) removedOnWindow.push_back(path);
        // The file is still removed, so the transfer goes on as usual.
        return savedRemove(path);
    };
    {
        // Holds back three output lines by 600 ms each. The limit of 300 below is half of one such
        // wait, so a window thread that sat through a line would exceed it.
        hxtest::ScopedSlowLines slow(3, 600);
        // Adds no delay. It records on which thread the flushes under the company's folder run.
        const hxtest::ScopedSlowSyncs flushes({folder_ + "/"}, 0);
        hxtest::WindowGap gap;
        ASSERT_EQ(gap.Watch([&] { return form.CloudShareSend(folder_, "", true); }), 0)
            << ::testing::PrintToString(dialogs_->shown);
        // Shows that all three delays took place, without which a short gap would prove nothing.
        EXPECT_EQ(slow.Stretch().Steps(), 3);
        EXPECT_LT(gap.LongestWithin(slow.Stretch()), 300) << gap.fired.size() << " firings";
        EXPECT_GE(flushes.Stretches().size(), 1u);
        EXPECT_EQ(flushes.OnWindowThread(), 0) << "of " << flushes.Stretches().size() << " flushes";
    }
    EXPECT_TRUE(fs::exists(ftp_.Path("05/jxacc.wen")));
    // Compared with an empty list and not by size, so a failure prints the paths.
    EXPECT_EQ(removedOnWindow, std::vector<std::string>{});

    Scalar(Db(), "INSERT INTO ACCREG (AGROUP, ACODE, ATYPE, ATEXT) VALUES ('試験', '目印', '文字', 'x')");
    // Makes the local copy older than the area again, otherwise the check-out would skip the
    // restore that is to be slowed.
    SetCloud(5, "2026-12-01 00:00:00");
    relay.server.SetAnswer(1833, hxtest::RelayStampedAnswer("2026/12/16 05:40:00", "000"));
    dialogs_->shown.clear();
    {
        hxtest::ScopedSlowLines slow(3, 600);
        const hxtest::ScopedSlowSyncs flushes({folder_ + "/"}, 0);
        hxtest::WindowGap gap;
        EXPECT_EQ(gap.Watch([&] { return form.CloudShareReceive(folder_, true); }), 0)
            << ::testing::PrintToString(dialogs_->shown);
        EXPECT_EQ(slow.Stretch().Steps(), 3);
        EXPECT_LT(gap.LongestWithin(slow.Stretch()), 300) << gap.fired.size() << " firings";
        EXPECT_GE(flushes.Stretches().size(), 1u);
        EXPECT_EQ(flushes.OnWindowThread(), 0) << "of " << flushes.Stretches().size() << " flushes";
    }
    EXPECT_EQ(Scalar(Db(), "SELECT COUNT(*) FROM ACCREG WHERE AGROUP='試験'"), "0") << "the area's copy was restored";
    EXPECT_EQ(removedOnWindow, std::vector<std::string>{});
}

// The check-out's summaries (the deleted-entry count scans the journal's
// deleted rows, seconds on a big company) are read off the window thread.
TEST_F(CloudShare, TheCheckOutReadsTheSummariesOffTheWindowThread)
{
    RelayEnv relay;
    AnswerAFreeArea(relay);
    Form& form = NewForm();
    ASSERT_EQ(form.CloudShareSend(folder_, "", true), 0) << ::testing::PrintToString(dialogs_->shown);
    SetCloud(5, "2026-12-01 00:00:00");
    relay.server.SetAnswer(1833, hxtest::RelayStampedAnswer("2026/12/16 05:40:00", "000"));
    dialogs_->shown.clear();

    hxtest::WindowGap gap;
    // Declared outside the block so that it can be checked after the slowed statements are
    // released.
    int result = 0;
    {
        // Picks the deleted-entry count by a piece of its SQL and holds each one for 600 ms.
        hxtest::ScopedSlowStatements counts({"DELFLG IN (1,2)"}, 600);
        // The program's desktop host: the engine's waits go off the window thread.
        const auto previousHost = SetDesktopHost(std::make_shared<QtDesktopHost>());
        result = gap.Watch([&] { return form.CloudShareReceive(folder_, true); });
        // Put back before the first ASSERT, which could leave the test with the other host still
        // installed.
        SetDesktopHost(previousHost);
        ASSERT_GE(counts.Stretches().size(), 2u) << "the data set before the restore and after it";
        EXPECT_EQ(counts.OnWindowThread(), 0) << "of " << counts.Stretches().size() << " counts";
        // Checks each count by itself, so a failure in the summary before the restore is not
        // hidden by a good one after it.
        for (const hxtest::SlowStretch& slow : counts.Stretches())
            EXPECT_LT(gap.LongestWithin(slow), 300) << gap.fired.size() << " firings";
    }
    EXPECT_EQ(result, 0) << ::testing::PrintToString(dialogs_->shown);
}

TEST_F(CloudShare, ReceiveRefusalsAndExceptionsFail)
{
    RelayEnv relay;
    relay.server.SetAnswer(1833, hxtest::RelayStampedAnswer("2026/12/16 05:40:00", "000"));
    // The work-folder receive refuses an area in use whatever the local copy.
    Answer(relay, AreaAnswer("山田商店", "2"));
    // The same time as the area's last send. A check-out would take the shortcut here, but the
    // work folder has no current copy to fall back on.
    SetCloud(5, "2026-12-16 03:12:00");
    Form& form = NewForm();
    EXPECT_EQ(form.CloudShareReceiveWork(folder_, false), 1);
    EXPECT_EQ(dialogs_->shown, std::vector<std::string>{"現在使用中のため選択できません。 "});
    EXPECT_TRUE(WithCode(relay.server.Requests(), 1833).empty());

    // An exception of the transfer is shown and is a failure.
    Answer(relay, AreaAnswer("山田商店", "1"));
    // An older copy and a free area let both roads get as far as ReceiveDataSet, where the
    // exception is thrown.
    SetCloud(5, "2026-12-01 00:00:00");
    form.throwOnReceive = true;
    for (const bool work : {false, true}) {
        SCOPED_TRACE(work ? "work folder" : "check-out");
        dialogs_->shown.clear();
        EXPECT_EQ(work ? form.CloudShareReceiveWork(folder_, false) : form.CloudShareReceive(folder_, false), 1);
        ASSERT_EQ(dialogs_->shown.size(), 1u) << ::testing::PrintToString(dialogs_->shown);
        EXPECT_EQ(dialogs_->shown[0].rfind("クラウドシェアデータ受信処理中にエラーになりました。\r\n", 0), 0u);
        // The text between the fixed start and this part is left open, and the message of the
        // exception must appear unchanged after it.
        EXPECT_NE(dialogs_->shown[0].find(" error , with message : 回線が切れました"), std::string::npos);
        EXPECT_FALSE(DM->IBDatabaseDAT.Connected());
    }
    // Without the relay server nothing is received.
    {
        hxtest::ScopedEnv noServer("HX_RELAY_PORT", "1");
        // Switched off so that the failure comes from the missing server and not from the forced
        // exception.
        form.throwOnReceive = false;
        dialogs_->shown.clear();
        EXPECT_EQ(form.CloudShareReceive(folder_, false), 1);
        EXPECT_EQ(dialogs_->shown.size(), 1u);
    }
    // Holds for the whole test, because the FTP server and its log belong to the fixture.
    EXPECT_FALSE(Downloaded());
}

TEST_F(CloudShare, EachRoadAsksForTheAreasWithItsRequestCode)
{
    RelayEnv relay;
    // Every road stops after its first request: the area is in use by another
    // computer for the receives, the start of use is refused for the sends.
    Answer(relay, AreaAnswer("山田商店", "2"));
    // The status 300 refuses the start of use, so the sends stop before they pack anything.
    relay.server.SetAnswer(1833, hxtest::RelayStampedAnswer("2026/12/16 05:40:00", "300"));
    const struct {
        const char* road;
        int edition;
        std::function<int(Form&)> run;   // as the caller calls it
        std::string expected;            // the start of the first request
    } roads[] = {
        {"wizard, check-out", 0, [&](Form& f) { return f.CloudShareReceive(folder_, true); }, "Scode=1724&sSno=S1&sFName=hxuser HTTP"},
        {"wizard, check-in", 0, [&](Form& f) { return f.CloudShareSend(folder_, "", true); }, "Scode=1724&sSno=S1&sFName=hxuser HTTP"},
        {"data selection, copy and save", 0, [&](Form& f) { return f.CloudShareReceive(folder_, false); }, "Scode=1723&sSno=S1&sFName=hxuser HTTP"},
        {"data selection, restore and cloud button", 0, [&](Form& f) { return f.CloudShareSend(folder_, "", false); }, "Scode=1723&sSno=S1&sFName=hxuser HTTP"},
        {"shared data, copy", 0, [&](Form& f) { return f.CloudShareReceiveWork(folder_, false); }, "Scode=1723&sSno=S1&sFName=hxuser HTTP"},
        {"settings, blank area", 0,
         [&](Form& f) {
             // The handler is set before the list opens, since the call on the next line does not
             // return until the list is closed.
             OnModal<TfmDataTusin>([](TfmDataTusin* list) { list->ESC()->Click(); });
             // Adds 1 so that this road can share the check for a result of 1 with the others.
             return f.CloudShareAreaSelect(folder_) + 1;   // 0 once the list was shown
         },
         "Scode=1723&sSno=S1&sFName=hxuser HTTP"},
        {"edition 1, wizard", 1, [&](Form& f) { return f.CloudShareReceive(folder_, true); }, "Scode=1723&sSno=S1&sFName=hxuser&sTRKubn=10 HTTP"},
        {"edition 2, wizard", 2, [&](Form& f) { return f.CloudShareSend(folder_, "", true); }, "Scode=1723&sSno=S1&sFName=hxuser&sTRKubn=10 HTTP"},
    };
    for (const auto& r : roads) {
        SCOPED_TRACE(r.road);
        EditionKind = r.edition;
        // One relay server collects the requests of all roads, so the old count is the index of
        // the first request of this road.
        const std::size_t before = relay.server.Requests().size();
        EXPECT_EQ(r.run(NewForm()), 1);
        const auto requests = relay.server.Requests();
        ASSERT_GT(requests.size(), before);
        // The expected text runs on to the word HTTP, so an extra parameter fails as well. Edition
        // 0 must not send sTRKubn, while editions 1 and 2 send it with 10.
        EXPECT_EQ(requests[before].rfind("GET /request.php?" + r.expected, 0), 0u) << requests[before];
    }
    // EditionKind is global, so it goes back to 0 before the release and for the tests that
    // follow.
    EditionKind = 0;
    // The release after a copy or a save frees the area with the share flag.
    Form& form = NewForm();
    AccInf.CLOUD_LINE = 5;
    EXPECT_EQ(form.RegisterCloudShare(folder_), 0);
    EXPECT_EQ(relay.server.Requests().back().rfind("GET /request.php?Scode=1730&sSno=S1&sFName=hxuser&fSname=05&fShare=1 HTTP", 0), 0u);
}

// Each FTP step that fails says which FTP server and what to check; a file
// that the server says is not there needs no server line.
TEST_F(CloudShare, EachFailedFtpStepNamesTheServer)
{
    const std::string server = "接続先: 127.0.0.1:" + std::to_string(ftp_.Port()) + "　";
    const std::string check = "ネットワークの接続と通信設定を確認して下さい。";
    // A free port, so the connection attempt finds no server there.
    const int nobody = hxtest::FreeLoopbackPort();
    const struct {
        const char* name;
        bool send;                    // check-in, else check-out
        std::string ftpPassword;      // the account the area information gives
        int port;                     // 0: the test's FTP server
        std::function<void()> setup;  // the server's folders
        std::string shown;
    } cases[] = {
        {"nothing listens", true, FtpServer::Password, nobody, nullptr,
         "　\r\nサーバーの接続に失敗しました。\r\n接続先: 127.0.0.1:" + std::to_string(nobody) + "　" + check + "\r\n "},
        {"the log-in is refused", false, "wrong", 0, nullptr,
         "　\r\nサーバーの接続に失敗しました。\r\n" + server + check + "\r\n "},
        {"no area folder for the check-in", true, FtpServer::Password, 0, [&] { fs::remove_all(ftp_.Path("05")); },
         "　\r\n転送先のディレクトリが存在しません。\r\n" + server + check + "\r\n "},
        {"no area folder for the check-out", false, FtpServer::Password, 0, [&] { fs::remove_all(ftp_.Path("05")); },
         "　\r\nダウンロードファイルが見つかりません。\r\n" + server + check + "\r\n "},
        {"no package in the area", false, FtpServer::Password, 0, [&] { fs::create_directories(ftp_.Path("05")); },
         "　\r\nダウンロードファイルが見つかりません。\r\n "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RelayEnv relay;
        // Built here and not with AreaAnswer, which fixes the FTP password that one of the cases
        // has to change.
        std::vector<hxtest::RelaySlotLines> areas(5);
        areas[4] = {"05", hxtest::RelayNameField("山田商店"), "7", "2024/04/01 00:00", "2025/03/31 00:00", kSend,
                    "pw1", "1200", "2026/12/15 09:00:00", "1"};
        Answer(relay, hxtest::RelayServerInfoAnswer("000", "127.0.0.1", c.ftpPassword, areas, true));
        relay.server.SetAnswer(1833, hxtest::RelayStampedAnswer("2026/12/16 05:40:00", "000"));
        // Filled for the case with its own port. It ends with the loop pass, so the next case
        // reaches the test's server again.
        std::optional<hxtest::ScopedEnv> port;
        if (c.port) port.emplace("HX_RELAY_FTP_PORT", std::to_string(c.port));
        if (c.setup) c.setup();
        SetCloud(5, "2026-12-10 08:00:00");
        dialogs_->shown.clear();
        Form& form = NewForm();
        // The result 1 covers five different causes, so the exact message below is what tells them
        // apart.
        EXPECT_EQ(c.send ? form.CloudShareSend(folder_, "", false) : form.CloudShareReceive(folder_, false), 1);
        EXPECT_EQ(dialogs_->shown, std::vector<std::string>{c.shown});
        // The use of the area had already begun when the FTP step failed. Without the release it
        // would stay blocked for the other computers.
        EXPECT_EQ(WithCode(relay.server.Requests(), 1730).size(), 1u) << "the area is released";
    }
}

TEST_F(CloudShare, APackageThatWouldFillTheWorkFolderIsNotUnpacked)
{
    RelayEnv relay;
    Answer(relay, AreaAnswer("山田商店", "1"));
    relay.server.SetAnswer(1833, hxtest::RelayStampedAnswer("2026/12/16 05:40:00", "000"));
    // An older copy, so the check-out really fetches the package and gets as far as unpacking it.
    SetCloud(5, "2026-12-01 00:00:00");
    // 4,980 bytes of archive that unpack to 1 GiB of zeros, encrypted as a package.
    platform::EncryptFile(hxtest::TestDataPath("platform_archive/data/zeros_1gib.lzh"), ftp_.Path("05/jxacc.wen"),
                          relay::PackageKey("pw1"));
    // The work folder has 256 MiB free: the bound is far below 1 GiB.
    std::vector<std::string> asked;
    // Replaces the query for free disk space, so the result does not depend on the disk of the
    // machine that runs the test.
    TfmDataTusin::FreeSpace = [&](const std::string& folder) -> std::uint64_t {
        asked.push_back(folder);
        // 256 shifted by 20 bits is 268,435,456 bytes, a quarter of the 1,073,741,824 bytes the
        // package would unpack to.
        return 256u << 20;
    };
    Form& form = NewForm();
    const int result = form.CloudShareReceive(folder_, false);
    // The hook refers to a local list, so it is removed before the checks.
    TfmDataTusin::FreeSpace = nullptr;
    EXPECT_EQ(result, 1);
    // One entry means that the space was asked for once, and for the folder that is unpacked into.
    EXPECT_EQ(asked, std::vector<std::string>{TfmDataTusin::ReceiveFolder()});
    EXPECT_EQ(dialogs_->shown, std::vector<std::string>{"　\r\n解凍失敗\r\n作業フォルダ " + TfmDataTusin::ReceiveFolder() +
                                                        " の空き容量が足りません。空き容量を増やしてから、もう一度受信して下さい。\r\n "});
    EXPECT_TRUE(fs::is_empty(TfmDataTusin::ReceiveFolder())) << "nothing unpacked is left";
    EXPECT_EQ(WithCode(relay.server.Requests(), 1730).size(), 1u) << "the area is released";
    // The data was not replaced, so the old time has to stay. With a newer one the next check-out
    // could take the old data for current.
    EXPECT_EQ(CloudTime(), "2026-12-01 00:00:00");
}

// ---- the communication settings ----

class Settings : public CloudShare {
protected:
    void SetUp() override
    {
        CloudShare::SetUp();
        SystemDef.SisetuNoLimit = 1;   // every facility for the operator
    }
    // The company connected as the current data set (settings of modes 1 and 2).
    void Connect()
    {
        SystemDef.DataDir = folder_;
        ASSERT_TRUE(DM->fnAccDatConnected("", folder_, 0));
        ASSERT_TRUE(DM->fnGetAccInfo());
    }
    std::string Column(const std::string& column) { return Scalar(Db(), "SELECT " + column + " FROM ACCDEF1"); }
};

// The first part loads three stored IDs: twelve characters are split four by four, while eleven
// characters or none leave the blank mask. The second part types an ID with dashes and expects it
// in the file and in AccInf without them.
TEST_F(Settings, TheIdIsShownInGroupsAndStoredWithoutDashes)
{
    struct Case {
        std::string stored, shown;
    };
    for (const Case& c : std::vector<Case>{{"abcd1234efgh", "abcd-1234-efgh"}, {"abcd1234efg", ""}, {"", ""}}) {
        SCOPED_TRACE(c.stored);
        // CLOUD_LINE 0 matters here, because the ID and the password of a data set with an area
        // are locked.
        Scalar(Db(), "UPDATE ACCDEF1 SET WEB_HOLDER='" + c.stored + "', PASWORD='pw1', CLOUD_LINE=0");
        Connect();
        TfrmTusinSettei form;
        form.ApplySettings(true);
        EXPECT_EQ(form.txtConID()->text().remove('-').toStdString(), c.shown.empty() ? "" : c.stored);
        EXPECT_EQ(form.IdText(), c.shown.empty() ? "    -    -    " : c.shown);
        EXPECT_EQ(LoadedConnectionId, form.IdText());
        EXPECT_EQ(form.txtConPasswd()->text(), "pw1");
        // Closes the company so that the next pass can change the stored ID from outside and
        // connect anew.
        DM->fnAccDatDisconnect(folder_, 0, 0);
    }

    // Mode 1: the new ID and the box of the web analysis service are saved on F12.
    Connect();
    TfrmTusinSettei form;
    dialogs_->shown.clear();
    OnModal<TfrmTusinSettei>([](TfrmTusinSettei* f) {
        // Mode 1 shows the box of the analysis service but not the cloud-share choice, which
        // belongs to ExecuteCloudShare.
        EXPECT_TRUE(f->CheckBox1()->isVisible());
        EXPECT_FALSE(f->RadioButton1()->isVisible());
        f->txtConID()->setText("wxyz-5678-abcd");
        f->txtConPasswd()->setText("np2");
        f->CheckBox1()->setChecked(true);
        f->F12()->Click();
    });
    form.Execute(true);
    EXPECT_TRUE(dialogs_->shown.empty()) << ::testing::PrintToString(dialogs_->shown);
    EXPECT_EQ(Column("WEB_HOLDER"), "wxyz5678abcd");
    EXPECT_EQ(Column("PASWORD"), "np2");
    EXPECT_EQ(AccInf.WEB_HOLDER, "wxyz5678abcd");
    EXPECT_EQ(Scalar(Db(), "SELECT ATEXT || '/' || ATYPE FROM ACCREG WHERE AGROUP='通信設定' AND ACODE='クラウド区分'"),
              "1/整数");
    EXPECT_EQ(CloudSendFlag, 1);
}

TEST_F(Settings, InputRulesAndTheLockOfACloudShareDataSet)
{
    Scalar(Db(), "UPDATE ACCDEF1 SET WEB_HOLDER='abcd1234efgh', PASWORD='pw1', CLOUD_LINE=3");
    Connect();
    TfrmTusinSettei form;
    dialogs_->shown.clear();
    // Set inside the modal handler and checked after Execute has returned, hence captured by
    // reference.
    bool locked = false, refocused = false;
    OnModal<TfrmTusinSettei>([&](TfrmTusinSettei* f) {
        locked = !f->txtConID()->isEnabled() && !f->txtConPasswd()->isEnabled();
        // A blank in the password is refused when the edit is left.
        f->txtConPasswd()->setEnabled(true);
        // Setting the text in code goes past the key filter, which is how a blank can get into the
        // edit at all.
        f->txtConPasswd()->setText("ab c");
        EXPECT_FALSE(f->txtConPasswdExit());
        // Lets pending events run before the focus is read, in case the return to the edit is
        // still queued.
        QApplication::processEvents();
        refocused = f->txtConPasswd()->hasFocus() || QApplication::focusWidget() == f->txtConPasswd();
        // Only letters, digits and the editing keys get into the edits.
        f->txtConPasswd()->clear();
        // Three of the six keys pass the filter, and their order gives a9Z. The dash is refused
        // here too, although the ID is shown with dashes.
        for (const char* key : {"a", "-", "9", " ", "Z", "#"}) {
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString::fromLatin1(key));
            QApplication::sendEvent(f->txtConPasswd(), &press);
        }
        EXPECT_EQ(f->txtConPasswd()->text(), "a9Z");
        f->ESC()->Click();
    });
    form.Execute(true);
    EXPECT_TRUE(locked) << "the ID of a cloud-share data set is not changed here";
    EXPECT_TRUE(refocused);
    // At least two, because just the first two messages are the subject here.
    ASSERT_GE(dialogs_->shown.size(), 2u);
    EXPECT_EQ(dialogs_->shown[0], "クラウドシェアデータでは、通信ID及びパスワードは変更できません。");
    EXPECT_EQ(dialogs_->shown[1], "パスワードはスペース（空白）なしの英数６桁以内で入力して下さい。");
    // Esc put the loaded values back before the save.
    EXPECT_EQ(Column("PASWORD"), "pw1");
}

// One form object is run several times on the same folder: left with Esc, then with the area given
// up, then with a changed ID. This also shows that each run loads the stored values anew.
TEST_F(Settings, LeavingCloudShareAndEscape)
{
    Scalar(Db(), "UPDATE ACCDEF1 SET WEB_HOLDER='abcd1234efgh', PASWORD='pw1', CLOUD_LINE=4");
    TfrmTusinSettei form;
    // Esc: nothing stored, 9.
    OnModal<TfrmTusinSettei>([](TfrmTusinSettei* f) {
        EXPECT_TRUE(f->RadioButton1()->isChecked());
        EXPECT_EQ(f->Label5()->text(), "領域選択：　　 No. 4");
        // Both changes have to be dropped by Esc, which the stored area 4 and password pw1 confirm
        // below.
        f->txtConPasswd()->setText("zz9");
        f->RadioButton2()->setChecked(true);
        f->ESC()->Click();
    });
    EXPECT_EQ(form.ExecuteCloudShare(folder_), 9);
    EXPECT_EQ(Column("CLOUD_LINE"), "4");
    EXPECT_EQ(Column("PASWORD"), "pw1");
    EXPECT_FALSE(DM->IBDatabaseDAT.Connected());

    // "利用しない" with F12: asked; No keeps the form, Yes stores no area.
    dialogs_->shown.clear();
    // Used up in order: the first F12 gets No and leaves the form open, the second gets Yes and
    // stores area 0.
    dialogs_->answers = {platform::mrNo, platform::mrYes};
    OnModal<TfrmTusinSettei>([](TfrmTusinSettei* f) {
        f->RadioButton2()->setChecked(true);
        f->F12()->Click();
        EXPECT_TRUE(f->isVisible()) << "No keeps the form open";
        f->F12()->Click();
    });
    EXPECT_EQ(form.ExecuteCloudShare(folder_), 0);
    EXPECT_EQ(dialogs_->shown, (std::vector<std::string>{"クラウドシェアを解除します。よろしいですか？",
                                                         "クラウドシェアを解除します。よろしいですか？"}));
    EXPECT_EQ(Column("CLOUD_LINE"), "0");
    EXPECT_EQ(form.FResultArea, 0);
    // An empty folder is answered with 1. No handler is set for this call, so no form may open.
    EXPECT_EQ(form.ExecuteCloudShare(""), 1);

    // A changed ID drops the area unless the area list stored it.
    Scalar(Db(), "UPDATE ACCDEF1 SET CLOUD_LINE=4");
    OnModal<TfrmTusinSettei>([](TfrmTusinSettei* f) {
        f->txtConID()->setText("abcd-1234-zzzz");
        f->F12()->Click();
    });
    EXPECT_EQ(form.ExecuteCloudShare(folder_), 0);
    EXPECT_EQ(Column("CLOUD_LINE"), "0");
    EXPECT_EQ(Column("WEB_HOLDER"), "abcd1234zzzz");
    // Without an area the label shows two dashes, where area 4 was shown by its number.
    EXPECT_EQ(form.Label5()->text(), "領域選択：　　 No. --");
}

TEST_F(Settings, TheCashBookIdAndPassword)
{
    Scalar(Db(), "UPDATE TUSIN_ID SET HOLDER='cash00000001', PASWORD='cb1' WHERE REC=1");
    Connect();
    TfrmTusinSettei form;
    // Switches the form to the cash book's ID, which lives in TUSIN_ID and not in ACCDEF1.
    form.SetParams({"SyoriType=2"});
    std::string loaded;
    OnModal<TfrmTusinSettei>([&](TfrmTusinSettei* f) {
        // Copied while the form is open, before the new ID replaces the loaded one.
        loaded = f->IdText();
        EXPECT_FALSE(f->CheckBox1()->isVisible());
        f->txtConID()->setText("cash-0000-0002");
        f->txtConPasswd()->setText("cb2");
        f->F12()->Click();
    });
    form.Execute(true);
    EXPECT_EQ(form.windowTitle(), "現金出納帳通信設定");
    EXPECT_EQ(loaded, "cash-0000-0001");
    EXPECT_EQ(Scalar(Db(), "SELECT HOLDER || '/' || PASWORD FROM TUSIN_ID WHERE REC=1"), "cash00000002/cb2");
    // The copy in memory has to follow the file. Index 1 belongs to the record with REC 1.
    EXPECT_EQ(AccInf.TusinHolder[1], "cash00000002");
    EXPECT_EQ(Column("WEB_HOLDER"), FtpServer::User) << "the data set's own ID stays";
}

// The settings form opens the area list as a second modal form, and the row chosen there decides
// the stored area. Rows count from 0 and areas from 1, so row 1 gives area 2 and row 2 gives area
// 3. Just area 3 has data: choosing it needs no upload, a blank area does, and mode 6 refuses it.
TEST_F(Settings, ChoosingAnAreaInTheAreaList)
{
    Scalar(Db(), "UPDATE ACCDEF1 SET WEB_HOLDER='', PASWORD='', CLOUD_LINE=0");
    RelayEnv relay;
    std::vector<hxtest::RelaySlotLines> areas(3);
    areas[2] = {"03", hxtest::RelayNameField("山田商店"), "7", "2024/04/01 00:00", "2025/03/31 00:00", kSend, "pw1",
                "1200", "2026/12/15 09:00:00", "1"};
    relay.server.SetAnswer(1723, hxtest::RelayServerInfoAnswer("000", "127.0.0.1", FtpServer::Password, areas, true));
    struct Case {
        const char* name;
        int mode;   // 5 any row, 6 a blank row only
        int row;
        int area;   // stored; 0: nothing chosen
        bool uploadLocal;
        std::vector<std::string> shown;
    };
    const std::vector<Case> cases = {
        {"blank area", 5, 1, 2, true, {"お手元のデータをアップロードしてクラウドシェアを開始します。"}},
        {"area with data", 5, 2, 3, false, {}},
        {"area with data, blank only", 6, 2, 0, false, {"翌年度更新処理中の場合は、空白行を選択してください。"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases before store an area, and a left-over would lock the ID that the handler types
        // in.
        Scalar(Db(), "UPDATE ACCDEF1 SET CLOUD_LINE=0");
        dialogs_->shown.clear();
        TfrmTusinSettei form;
        form.FDataPath = folder_;
        form.FMode = c.mode;
        Connect();
        OnModal<TfrmTusinSettei>([&](TfrmTusinSettei* f) {
            f->txtConID()->setText("hxus-er00-0000");
            f->txtConPasswd()->setText("pw1");
            f->RadioButton1()->setChecked(true);
            // Set inside the handler of the outer form, before the button is clicked, because the
            // click opens the list and does not return until it is closed.
            OnModal<TfmDataTusin>(
                [&](TfmDataTusin* list) {
                    EXPECT_EQ(list->windowTitle(), "クラウドシェア領域を選択");
                    list->PerfectGrid1()->setCurrentCell(c.row, 0);
                    list->F12()->Click();
                    // A refused row leaves the list open, and without Esc the nested modal form
                    // would never end.
                    if (list->isVisible()) list->ESC()->Click();
                },
                [](TfmDataTusin* list) { return list->PerfectGrid1()->rowCount() == 10; });
            f->btnKyouyu()->Click();
            // Where no area was chosen the settings form can still be open, so it is closed here
            // to let Execute return.
            if (f->isVisible()) f->ESC()->Click();
        });
        form.Execute(true);
        EXPECT_EQ(form.FCloudArea, c.area);
        EXPECT_EQ(form.FUploadLocal, c.uploadLocal);
        std::vector<std::string> shown = dialogs_->shown;
        // Leaving mode 6 without an area asks once more.
        if (c.mode == 6 && !shown.empty() && shown.back().rfind("クラウドシェア領域を選択してください。", 0) == 0)
            shown.pop_back();
        EXPECT_EQ(shown, c.shown);
        // The typed ID hxus-er00-0000 is in the file without dashes even where no area was chosen,
        // so it is stored before the list is asked for.
        EXPECT_EQ(Column("WEB_HOLDER"), "hxuser000000") << "the area list asks with the stored ID";
        if (c.area != 0) {
            EXPECT_EQ(Column("CLOUD_LINE"), std::to_string(c.area));
        }
        EXPECT_NE(relay.server.Requests().back().find("Scode=1723"), std::string::npos);
        DM->fnAccDatDisconnect(folder_, 0, 0);
    }
}

// The archiver's steps alone run off the window thread: the archive and its
// check of a check-in, the extraction of a check-out, each slowed.
TEST_F(CloudShare, TheWindowThreadRunsWhileTheArchiverWorks)
{
    RelayEnv relay;
    AnswerAFreeArea(relay);
    const auto saved = tusinpkg::ArchiveStepProc;
    // Puts the real step procedure back however the test ends. The replacement refers to a
    // variable of the loop and must not be called after it.
    struct Restore {
        const std::function<int(const std::function<int()>&)>& saved;
        ~Restore() { tusinpkg::ArchiveStepProc = saved; }
    } restore{saved};
    Form& form = NewForm();
    struct Transfer {
        const char* what;
        std::function<int()> run;
        // The number of archiver steps expected: packing and checking for the check-in, unpacking
        // for the check-out.
        int steps;
    } transfers[] = {
        {"check-in", [&] { return form.CloudShareSend(folder_, "", true); }, 2},
        {"check-out",
         [&] {
             // Set inside the run and not before the loop, because the check-in that goes first
             // stores a newer time.
             SetCloud(5, "2026-12-01 00:00:00");
             relay.server.SetAnswer(1833, hxtest::RelayStampedAnswer("2026/12/16 05:40:00", "000"));
             return form.CloudShareReceive(folder_, true);
         },
         1},
    };
    // The order matters, since the check-out unpacks the package that the check-in left in the
    // area.
    for (const Transfer& t : transfers) {
        SCOPED_TRACE(t.what);
        dialogs_->shown.clear();
        hxtest::SlowStretch slow;
        tusinpkg::ArchiveStepProc = [&](const std::function<int()>& step) {
            // The wait is part of the measured stretch, so each step lasts at least 600 ms and a
            // blocked window thread shows up against the limit of 300.
            return slow.Run([&] {
                std::this_thread::sleep_for(std::chrono::milliseconds(600));
                return step();
            });
        };
        hxtest::WindowGap gap;
        EXPECT_EQ(gap.Watch(t.run), 0) << ::testing::PrintToString(dialogs_->shown);
        EXPECT_EQ(slow.Steps(), t.steps);
        EXPECT_LT(gap.LongestWithin(slow), 300) << gap.fired.size() << " firings";
    }
    EXPECT_TRUE(fs::exists(ftp_.Path("05/jxacc.wen")));
}

}  // namespace
