// The cloud-share entry points of the communication form against the fake
// relay server and a local FTP server: check-out refusals and the shortcut
// of a current copy, check-in and check-out of a demo company through its
// area, the receive into the work folder, the release, and exceptions of a
// transfer reported as failures.
#include "comm/data_tusin.h"
#include "db/common/accrecord.h"
#include "db/data_module.h"
#include "platform/dialogs.h"
#include "tests/comm/tusin_test_support.h"
#include "tests/support/fake_relay_server.h"
#include "tests/support/ftp_server.h"
#include "tests/support/made_once.h"
#include "tests/support/recording_dialog_host.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>

namespace {

namespace fs = std::filesystem;
using hxtest::FtpServer;
using tusintest::RelayEnv;
using tusintest::Scalar;
using tusintest::WithCode;

// The form with a transfer that can be made to throw.
class Form : public TfmDataTusin {
public:
    bool throwOnReceive = false;

protected:
    bool ReceiveDataSet() override
    {
        if (throwOnReceive) throw std::runtime_error("回線が切れました");
        return TfmDataTusin::ReceiveDataSet();
    }
};

const char* const kSend = "2026/12/16 03:12:00";   // the area's last send

// Area 5 of the server-information answer.
std::string AreaAnswer(const std::string& name, const std::string& share, const std::string& send = kSend)
{
    std::vector<hxtest::RelaySlotLines> areas(5);
    areas[4] = {"05", hxtest::RelayNameField(name), "7", "2024/04/01 00:00", "2025/03/31 00:00", send, "pw1", "1200",
                "2026/12/15 09:00:00", share};
    return hxtest::RelayServerInfoAnswer("000", "127.0.0.1", FtpServer::Password, areas, true);
}

class CloudShare : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetAccRecordGlobals();
        TfmDataTusin::DefaultStepPause = 0;
        for (const std::string& d : {dir_ / "log", dir_ / "temp", dir_ / "wintemp"}) fs::create_directories(d);
        SystemDef.LogFolder = dir_ / "log";
        SystemDef.TempFolder = dir_ / "temp";
        SystemDef.WinTempFolder = dir_ / "wintemp";
        SystemDef.GroupId = 10000;
        SystemDef.OpCode = 100010001;
        SystemDef.ComputerName = "PC01";
        SystemDef.DbUser = "HALVEX";
        SystemDef.DbPassword = "tarnix";
        previous_ = platform::SetDialogHost(dialogs_);
        schematool::DemoOptions options;
        options.appDataDir = dir_ / "appdata";
        options.entriesPerCompany = 40;
        demo_ = hxtest::CreateDemoRoot(options);
        SystemDef.SysDir = demo_.dataRoot + "/data";
        folder_ = demo_.companies.at(0).folder;
        CreateDataModule();
        ASSERT_TRUE(DM->fnAccDefConnected("", 1));
        ftpPort_ = std::make_unique<hxtest::ScopedEnv>("HX_RELAY_FTP_PORT", std::to_string(ftp_.Port()));
        fs::create_directories(ftp_.Path("05"));
        // The company's account and area as the settings store them.
        SetCloud(5, "2026-12-10 08:00:00");
    }
    void TearDown() override
    {
        form_.reset();
        if (DM) FreeDataModule();
        platform::SetDialogHost(previous_);
        ResetAccRecordGlobals();
        TfmDataTusin::DefaultStepPause = 0.48;
    }
    std::string Db() const { return folder_ + "/hxacc.fdb"; }
    void SetCloud(int line, const std::string& time)
    {
        Scalar(Db(), "UPDATE ACCDEF1 SET PASWORD='pw1', WEB_HOLDER='" + std::string(FtpServer::User) +
                         "', CLOUD_LINE=" + std::to_string(line) + ", CLOUD_TIME='" + time + "'");
    }
    std::string CloudTime() { return Scalar(Db(), "SELECT CAST(CLOUD_TIME AS VARCHAR(24)) FROM ACCDEF1").substr(0, 19); }
    Form& NewForm()
    {
        form_ = std::make_unique<Form>();
        return *form_;
    }
    void Answer(RelayEnv& relay, const std::string& info)
    {
        relay.server.SetAnswer(1723, info);
        relay.server.SetAnswer(1724, info);
        relay.server.SetAnswer(1730, hxtest::RelayStatusAnswer("000"));
    }
    bool Downloaded() const { return ftp_.Log().find("RETR") != std::string::npos; }

    hxtest::TempDir dir_{"hx-cloud-share"};
    schematool::DemoRoot demo_;
    std::string folder_;
    FtpServer ftp_;
    std::unique_ptr<hxtest::ScopedEnv> ftpPort_;
    std::shared_ptr<RecordingDialogHost> dialogs_ = std::make_shared<RecordingDialogHost>();
    std::shared_ptr<platform::IDialogHost> previous_;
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
    const std::vector<Case> cases = {
        {"current copy, area in use", "2026-12-16 03:12:00", "山田商店", "2", 0, {}, true},
        {"older copy, area in use", "2026-12-10 08:00:00", "山田商店", "2", 1, {"現在使用中のため選択できません。 "}, false},
        {"area without data", "2026-12-16 03:12:00", "", "1", 1, {"設定された領域にはデータがありません。 "}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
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
        EXPECT_EQ(CloudTime(), c.completion ? "2026-12-16 05:40:00" : c.cloudTime);
        EXPECT_FALSE(DM->IBDatabaseDAT.Connected()) << "the entry point disconnects the data";
        EXPECT_EQ(form.WaitMess2(), nullptr);
    }
}

TEST_F(CloudShare, CheckInWithoutAnAreaAndTheRelease)
{
    RelayEnv relay;
    Answer(relay, AreaAnswer("山田商店", "2"));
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

    AccInf.CLOUD_LINE = 5;
    dialogs_->shown.clear();
    EXPECT_EQ(form.RegisterCloudShare(folder_), 0);
    EXPECT_TRUE(dialogs_->shown.empty()) << ::testing::PrintToString(dialogs_->shown);
    const auto release = WithCode(relay.server.Requests(), 1730);
    ASSERT_EQ(release.size(), 1u);
    EXPECT_NE(release[0].find("fSname=05"), std::string::npos) << release[0];
    EXPECT_NE(release[0].find("fShare=1"), std::string::npos) << release[0];

    // A refused release and one without a server fail, reported.
    relay.server.SetAnswer(1730, hxtest::RelayStatusAnswer("920"));
    dialogs_->shown.clear();
    EXPECT_EQ(form.RegisterCloudShare(folder_), 1);
    EXPECT_EQ(dialogs_->shown.size(), 1u);
    {
        hxtest::ScopedEnv noServer("HX_RELAY_PORT", "1");
        dialogs_->shown.clear();
        EXPECT_EQ(form.RegisterCloudShare(folder_), 1);
        EXPECT_EQ(dialogs_->shown.size(), 1u) << ::testing::PrintToString(dialogs_->shown);
    }
}

TEST_F(CloudShare, CheckInThenCheckOutRestoresTheAreasCopy)
{
    RelayEnv relay;
    Answer(relay, AreaAnswer("山田商店", "1"));
    relay.server.SetAnswer(1833, hxtest::RelayStampedAnswer("2026/12/16 03:12:00", "000"));
    relay.server.SetAnswer(1823, hxtest::RelayStampedAnswer("20261216041500", "000"));
    Form& form = NewForm();
    ASSERT_EQ(form.CloudShareSend(folder_, "", true), 0) << ::testing::PrintToString(dialogs_->shown);
    EXPECT_TRUE(fs::exists(ftp_.Path("05/jxacc.wen")));
    EXPECT_EQ(CloudTime(), "2026-12-16 04:15:00");
    EXPECT_EQ(WithCode(relay.server.Requests(), 1823).size(), 1u);
    EXPECT_FALSE(DM->IBDatabaseDAT.Connected());

    // Local work after the check-in that another computer's newer copy replaces.
    Scalar(Db(), "INSERT INTO ACCREG (AGROUP, ACODE, ATYPE, ATEXT) VALUES ('試験', '目印', '文字', 'x')");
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
    Scalar(Db(), "INSERT INTO ACCREG (AGROUP, ACODE, ATYPE, ATEXT) VALUES ('試験', '目印', '文字', 'x')");
    dialogs_->shown.clear();
    EXPECT_EQ(form.CloudShareReceiveWork(folder_, false), 0) << ::testing::PrintToString(dialogs_->shown);
    EXPECT_EQ(form.FReceiveFolder, SystemDef.TempFolder + "/receive");
    EXPECT_EQ(Scalar(form.FReceiveFolder + "/hxacc.fdb", "SELECT COUNT(*) FROM ACCREG WHERE AGROUP='試験'"), "0");
    EXPECT_EQ(Scalar(Db(), "SELECT COUNT(*) FROM ACCREG WHERE AGROUP='試験'"), "1");
}

TEST_F(CloudShare, ReceiveRefusalsAndExceptionsFail)
{
    RelayEnv relay;
    relay.server.SetAnswer(1833, hxtest::RelayStampedAnswer("2026/12/16 05:40:00", "000"));
    // The work-folder receive refuses an area in use whatever the local copy.
    Answer(relay, AreaAnswer("山田商店", "2"));
    SetCloud(5, "2026-12-16 03:12:00");
    Form& form = NewForm();
    EXPECT_EQ(form.CloudShareReceiveWork(folder_, false), 1);
    EXPECT_EQ(dialogs_->shown, std::vector<std::string>{"現在使用中のため選択できません。 "});
    EXPECT_TRUE(WithCode(relay.server.Requests(), 1833).empty());

    // An exception of the transfer is shown and is a failure.
    Answer(relay, AreaAnswer("山田商店", "1"));
    SetCloud(5, "2026-12-01 00:00:00");
    form.throwOnReceive = true;
    for (const bool work : {false, true}) {
        SCOPED_TRACE(work ? "work folder" : "check-out");
        dialogs_->shown.clear();
        EXPECT_EQ(work ? form.CloudShareReceiveWork(folder_, false) : form.CloudShareReceive(folder_, false), 1);
        ASSERT_EQ(dialogs_->shown.size(), 1u) << ::testing::PrintToString(dialogs_->shown);
        EXPECT_EQ(dialogs_->shown[0].rfind("クラウドシェアデータ受信処理中にエラーになりました。\r\n", 0), 0u);
        EXPECT_NE(dialogs_->shown[0].find(" error , with message : 回線が切れました"), std::string::npos);
        EXPECT_FALSE(DM->IBDatabaseDAT.Connected());
    }
    // Without the relay server nothing is received.
    {
        hxtest::ScopedEnv noServer("HX_RELAY_PORT", "1");
        form.throwOnReceive = false;
        dialogs_->shown.clear();
        EXPECT_EQ(form.CloudShareReceive(folder_, false), 1);
        EXPECT_EQ(dialogs_->shown.size(), 1u);
    }
    EXPECT_FALSE(Downloaded());
}

}  // namespace
