// The upload to the web analysis service: the dump of an embedded company
// packed, the fake service over HTTPS (test CA) giving the FTP account, the
// archive in the folder of the data number on the local FTP server, the
// report; the statuses of the early steps, of the service and of refused
// certificates; servers that hang; the hand-over of the communication form.
#include "comm/data_tusin.h"
#include "comm/dump/ftp_web_db_sql_dump.h"
#include "db/common/appinfo.h"
#include "platform/archive/zip_archive.h"
#include "tests/comm/web_dump_fixture.h"
#include "tests/comm/window_probe.h"
#include "tests/platform_archive/run_tool.h"
#include "tests/support/fake_relay_server.h"
#include "tests/support/ftp_server.h"
#include "tests/support/window_gap.h"

#include <QTableWidget>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>

namespace {

namespace fs = std::filesystem;
using hxtest::FakeRelayServer;
using hxtest::FtpServer;
using hxtest::ReadFileBytes;
using hxtest::RunTool;

const char* const kId = "abcd-efgh-ijkl";
const char* const kUser = "abcdefghijkl";

// An answer of the service: its status headers and a body it does not use.
std::string ServiceAnswer(const std::string& headers, const std::string& statusLine = "HTTP/1.1 200 OK")
{
    return statusLine + "\r\nContent-Type: text/html\r\n" + headers + "Content-Length: 2\r\n\r\nok";
}

std::string Account(const FtpServer& ftp, const std::string& status = "000")
{
    return ServiceAnswer("X-Add: 127.0.0.1:" + std::to_string(ftp.Port()) + "\r\nX-Pas: " + FtpServer::Password +
                         "\r\nX-Status: " + status + "\r\n");
}

// The first line of a recorded request.
std::string RequestLine(const std::string& request) { return request.substr(0, request.find("\r\n")); }

class WebUpload : public dumptest::DumpFixture {
protected:
    void SetUp() override
    {
        DumpFixture::SetUp();
        ftp_.emplace(false, kUser);
        fs::create_directories(ftp_->Path("03"));
        Serve(FakeRelayServer::Options{});
    }
    void Serve(const FakeRelayServer::Options& options)
    {
        ca_.reset();
        service_.reset();
        service_ = std::make_unique<FakeRelayServer>(options);
        ca_ = std::make_unique<hxtest::ScopedEnv>("HX_WEB_ANALYSIS_CA_FILE", service_->CaFile());
        AppInfo.TesvoraServer = "localhost:" + std::to_string(service_->Port());
        service_->SetAnswerFor("pmd=1000", Account(*ftp_));
        service_->SetAnswerFor("pmd=1100", ServiceAnswer("X-Status: 000\r\n"));
    }
    // A service that reads the requests and never answers, or an FTP server
    // that never answers what stall names (tests/support/ftp_server.h).
    void ServeHanging(bool serviceSilent, const char* stall)
    {
        ftp_.reset();
        ftp_.emplace(false, kUser, stall);
        fs::create_directories(ftp_->Path("03"));
        FakeRelayServer::Options options;
        if (serviceSilent) options.Does = FakeRelayServer::Behaviour::NoAnswer;
        Serve(options);
    }
    std::string DumpPath() const { return SystemDef.TempFolder + "/HalvexTesvora_Sql/hxacc.sql"; }
    std::string ArchivePath() const { return SystemDef.TempFolder + "/HalvexTesvora_Sql/hxacc.zip"; }

    std::optional<FtpServer> ftp_;
    std::unique_ptr<FakeRelayServer> service_;
    std::unique_ptr<hxtest::ScopedEnv> ca_;
};

// The communication form with its hand-over open to the tests.
class Form : public TfmDataTusin {
public:
    using TfmDataTusin::SendToWebAnalysis;
};

TEST_F(WebUpload, SendsTheDumpToTheServiceAndItsFtpFolder)
{
    SetDataVersion(12, 3, 4);
    FillSmallCompany();
    TFtpWebDbSqlDump upload;
    // The dump as it went into the archive, kept aside.
    std::string dumped;
    upload.Zipper = [&dumped](const std::string& o, const std::string& z, const std::string& f) {
        dumped = ReadFileBytes(f.substr(1, f.size() - 2));
        return platform::ZipFiles(o, z, f);
    };

    EXPECT_EQ(upload.Upload(kId, 3), "000");
    EXPECT_EQ(upload.DumpName, "tesvo_d_abcdefghijkl_3");
    EXPECT_NE(dumped.find("CREATE DATABASE /*!32312 IF NOT EXISTS*/ `tesvo_d_abcdefghijkl_3`"), std::string::npos);
    EXPECT_EQ(upload.FtpHost, "127.0.0.1:" + std::to_string(ftp_->Port()));

    const auto requests = service_->Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(RequestLine(requests[0]), "GET /request.php?pmd=1000&fnm=abcdefghijkl HTTP/1.1");
    EXPECT_NE(requests[0].find("\r\nUser-Agent: Selvane\r\n"), std::string::npos) << requests[0];
    EXPECT_EQ(RequestLine(requests[1]),
              "GET /request.php?pmd=1100&fnm=abcdefghijkl&dno=3&dvr=12.3.0&fpa=Tormed5061 HTTP/1.1");
    EXPECT_NE(requests[1].find("\r\nUser-Agent: Selvane\r\n"), std::string::npos);

    // The archive in ./03: hxacc.sql alone, under the password, the dump byte for byte.
    const std::string stored = ftp_->Path("03/hxacc.zip");
    ASSERT_TRUE(fs::exists(stored)) << ftp_->Log();
    EXPECT_EQ(RunTool({"unzip", "-Z1", stored}).output, "hxacc.sql\n");
    const auto test = RunTool({"unzip", "-P", "Tormed5061", "-t", stored});
    EXPECT_EQ(test.code, 0) << test.output;
    EXPECT_EQ(RunTool({"unzip", "-P", "Tormed5062", "-t", stored}).code, 82);
    const auto extracted = RunTool({"unzip", "-P", "Tormed5061", "-p", stored, "hxacc.sql"});
    EXPECT_EQ(extracted.code, 0);
    EXPECT_EQ(extracted.output, dumped);
    EXPECT_EQ(ReadFileBytes(ArchivePath()), ReadFileBytes(stored)) << "the archive stays in the work folder";
    EXPECT_FALSE(fs::exists(DumpPath())) << "the dump is deleted";
}

TEST_F(WebUpload, ArchivePasswordIsASetting)
{
    hxtest::ScopedEnv password("HX_WEB_ARCHIVE_PASSWORD", "Other2024");
    TFtpWebDbSqlDump upload;
    EXPECT_EQ(upload.Upload(kId, 3), "000");
    const auto requests = service_->Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_NE(RequestLine(requests[1]).find("&fpa=Other2024 "), std::string::npos);
    EXPECT_EQ(RunTool({"unzip", "-P", "Other2024", "-t", ftp_->Path("03/hxacc.zip")}).code, 0)
        << ftp_->Log();
}

TEST_F(WebUpload, EarlyStepsEndWithTheirStatusBeforeAnyRequest)
{
    struct Case {
        const char* what;
        std::string id;
        int dataNo;
        std::function<void(TFtpWebDbSqlDump&)> setup;
        const char* status;
    };
    const auto writeBytes = [](int n) {
        return [n](const std::string&, const std::string& z, const std::string&) {
            hxtest::WriteFileBytes(z.substr(1, z.size() - 2), std::string(static_cast<std::size_t>(n), 'P'));
            return 0;
        };
    };
    const Case cases[] = {
        {"empty Id", "", 3, nullptr, "801"},
        {"only separators", "--", 3, nullptr, "801"},
        {"data number 0", kId, 0, nullptr, "802"},
        {"data number 11", kId, 11, nullptr, "802"},
        {"dump fails", kId, 3,
         [this](TFtpWebDbSqlDump& u) { u.DumpWriter().CreateScriptPath = root_ / "missing.sql"; }, "811"},
        {"archiver error", kId, 3, [](TFtpWebDbSqlDump& u) { u.Zipper = [](auto&, auto&, auto&) { return 14; }; },
         "813"},
        // An error while zipping goes on to the size check, which finds no archive.
        {"archiver throws", kId, 3,
         [](TFtpWebDbSqlDump& u) {
             u.Zipper = [](auto&, auto&, auto&) -> int { throw std::runtime_error("zip"); };
         },
         "814"},
        {"archive of 22 bytes", kId, 3, [&](TFtpWebDbSqlDump& u) { u.Zipper = writeBytes(22); }, "814"},
        {"no archive", kId, 3, [](TFtpWebDbSqlDump& u) { u.Zipper = [](auto&, auto&, auto&) { return 0; }; }, "814"},
    };
    for (const Case& c : cases) {
        TFtpWebDbSqlDump upload;
        if (c.setup) c.setup(upload);
        EXPECT_EQ(upload.Upload(c.id, c.dataNo), c.status) << c.what;
        // Written and deleted, or never written; a failed dump leaves its partial file.
        if (std::string(c.status) != "811") {
            EXPECT_FALSE(fs::exists(DumpPath())) << c.what;
        }
        fs::remove(DumpPath());
    }
    // The archiver without the encryption method.
    platform::SetZipQueryEncryptionForTest([] { return 0; });
    TFtpWebDbSqlDump upload;
    EXPECT_EQ(upload.Upload(kId, 3), "813");
    platform::SetZipQueryEncryptionForTest(nullptr);
    EXPECT_FALSE(fs::exists(ArchivePath()));
    EXPECT_EQ(service_->Requests(), std::vector<std::string>{});
    EXPECT_EQ(ftp_->Log().find("USER"), std::string::npos);
}

TEST_F(WebUpload, ServiceAnswersDecideTheStatus)
{
    struct Case {
        const char* what;
        std::string first, report;
        const char* status;
        bool stored;   // the archive reached ./03
    };
    const std::string port = std::to_string(ftp_->Port());
    const std::string pass = std::string("\r\nX-Pas: ") + FtpServer::Password;
    const Case cases[] = {
        {"no X-Status", ServiceAnswer("X-Add: 127.0.0.1:" + port + pass + "\r\n"), "", "", false},
        {"not permitted", ServiceAnswer("x-status: 002\r\nX-Add: 127.0.0.1:" + port + pass + "\r\n"), "", "002", false},
        {"HTTP error", ServiceAnswer("X-Status: 000\r\n", "HTTP/1.1 500 Internal Server Error"), "", "831", false},
        {"report refused", Account(*ftp_), ServiceAnswer("X-Status:  911 \r\n"), "911", true},
        {"report without status", Account(*ftp_), ServiceAnswer(""), "", true},
        {"report HTTP error", Account(*ftp_), ServiceAnswer("", "HTTP/1.1 404 Not Found"), "831", true},
        {"wrong FTP password", ServiceAnswer("X-Add: 127.0.0.1:" + port + "\r\nX-Pas: nope\r\nX-Status: 000\r\n"), "",
         "821", false},
        {"no FTP server", ServiceAnswer("X-Add: 127.0.0.1:1\r\nX-Pas: x\r\nX-Status: 000\r\n"), "", "821", false},
    };
    for (const Case& c : cases) {
        Serve(FakeRelayServer::Options{});
        service_->SetAnswerFor("pmd=1000", c.first);
        if (!c.report.empty()) service_->SetAnswerFor("pmd=1100", c.report);
        fs::remove(ftp_->Path("03/hxacc.zip"));
        TFtpWebDbSqlDump upload;
        const std::string status = upload.Upload(kId, 3);
        EXPECT_EQ(status, c.status) << c.what;
        EXPECT_EQ(fs::exists(ftp_->Path("03/hxacc.zip")), c.stored) << c.what;
        EXPECT_EQ(service_->Requests().size(), c.stored ? 2u : 1u) << c.what;
        EXPECT_FALSE(fs::exists(DumpPath())) << c.what;
    }
    EXPECT_EQ(TFtpWebDbSqlDump::StatusText(""), "原因不明のエラー発生");
    EXPECT_EQ(TFtpWebDbSqlDump::StatusText("002"), "「rvaimu」データより、認証不許可");
    // A missing data-number folder.
    Serve(FakeRelayServer::Options{});
    TFtpWebDbSqlDump upload;
    EXPECT_EQ(upload.Upload(kId, 4), "823");
}

TEST_F(WebUpload, UntrustedServiceCertificateEndsBeforeTheRequest)
{
    for (const bool signedByCa : {false, true}) {
        FakeRelayServer::Options options;
        options.SignedByCa = signedByCa;
        options.CertHost = signedByCa ? "service.example" : "localhost";   // foreign CA / another host name
        Serve(options);
        TFtpWebDbSqlDump upload;
        EXPECT_EQ(upload.Upload(kId, 3), "831") << signedByCa;
        EXPECT_EQ(service_->Requests(), std::vector<std::string>{""}) << "no byte of the request was sent";
        EXPECT_FALSE(fs::exists(ftp_->Path("03/hxacc.zip")));
        EXPECT_FALSE(fs::exists(DumpPath()));
    }
}

// The hand-over's message says why the service's certificate was refused,
// and the log keeps the TLS layer's own words.
TEST_F(WebUpload, RefusedServiceCertificatesSayWhyAndAreLogged)
{
    fs::create_directories(ftp_->Path("05"));
    AccInf.WEB_HOLDER = kId;
    hxtest::TempDir logs("weblog");
    const std::string previousLogFolder = SystemDef.LogFolder;
    SystemDef.LogFolder = logs.Path();
    using Opt = FakeRelayServer::Options;
    const struct {
        Opt options;
        platform::NetError::Cause cause;
        std::string why;      // the message's last line after the server
        std::string logged;   // the TLS layer's reason
    } cases[] = {
        {Opt{"localhost", false}, platform::NetError::Cause::Untrusted,
         "証明書を確認できません。通信設定を確認して下さい。", "unable to get local issuer certificate"},
        {Opt{"localhost", true, true}, platform::NetError::Cause::Expired, "証明書の有効期限が切れています。",
         "certificate has expired"},
        {Opt{"service.example", true}, platform::NetError::Cause::NameMismatch,
         "接続先の名前が証明書と一致しません。通信設定を確認して下さい。", "hostname mismatch"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        Serve(c.options);
        fs::remove(logs / "ErrTusin.log");
        {
            TFtpWebDbSqlDump upload;
            EXPECT_EQ(upload.Upload(kId, 5), "831");
            EXPECT_EQ(upload.FailedCause, c.cause);
        }
        Form form;
        form.PerfectGrid1()->setRowCount(10);
        form.PerfectGrid1()->setCurrentCell(4, 0);
        dialogs_->shown.clear();
        EXPECT_FALSE(form.SendToWebAnalysis());
        ASSERT_EQ(dialogs_->shown.size(), 1u);
        EXPECT_EQ(dialogs_->shown[0].text,
                  "経営テスボラクラウドデータを送信できません。 エラー : 831 HTTP GET失敗\r\n"
                  "経営テスボラクラウドサーバーメンテナンス中の可能性もあります。\r\n接続先: " +
                      AppInfo.TesvoraServer + "　" + c.why);
        const std::string log = ReadFileBytes(logs / "ErrTusin.log");
        EXPECT_NE(log.find("Server=" + AppInfo.TesvoraServer), std::string::npos) << log;
        EXPECT_NE(log.find(c.logged), std::string::npos) << log;
        EXPECT_EQ(service_->Requests(), (std::vector<std::string>{"", ""})) << "no byte of a request was sent";
        EXPECT_FALSE(fs::exists(ftp_->Path("05/hxacc.zip")));
    }
    SystemDef.LogFolder = previousLogFolder;
    // The certificate names localhost, not the address dialled.
    Serve(Opt{});
    AppInfo.TesvoraServer = "127.0.0.1:" + std::to_string(service_->Port());
    TFtpWebDbSqlDump upload;
    EXPECT_EQ(upload.Upload(kId, 5), "831");
    EXPECT_EQ(upload.FailedCause, platform::NetError::Cause::NameMismatch);
}

// Servers that hang: the step that waits on them ends within its limits
// (connecting, then silence) and 2 s more; the dump and the archive before
// it take what they take and are not part of that wait.
TEST_F(WebUpload, AServiceOrFtpServerThatHangsEndsWithinTheLimits)
{
    hxtest::ScopedEnv connect("HX_RELAY_CONNECT_TIMEOUT", "0.5"), io("HX_RELAY_IO_TIMEOUT", "1");
    const auto bound = std::chrono::milliseconds(500 + 1000 + 2000);
    const struct {
        const char* name;
        bool serviceSilent;   // the service reads the request and never answers
        const char* ftpStall; // else what the FTP server never answers
        const char* status;
    } cases[] = {
        {"the service never answers", true, "", "831"},
        {"the FTP server never answers the upload", false, "STOR", "824"},
        {"the FTP server never reads the upload's data connection", false, "STOR-DATA", "824"},
        {"the FTP server never answers the change of folder", false, "CWD", "823"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ServeHanging(c.serviceSilent, c.ftpStall);
        TFtpWebDbSqlDump upload;
        // How long each network step took; the last one is the step that failed.
        std::vector<std::chrono::steady_clock::duration> steps;
        upload.RunExchange = [&steps](const std::function<void()>& step) {
            const auto start = std::chrono::steady_clock::now();
            struct Took {
                std::vector<std::chrono::steady_clock::duration>& steps;
                std::chrono::steady_clock::time_point start;
                ~Took() { steps.push_back(std::chrono::steady_clock::now() - start); }
            } took{steps, start};
            step();
        };
        EXPECT_EQ(upload.Upload(kId, 3), c.status);
        EXPECT_EQ(upload.FailedWhere,
                  c.serviceSilent ? AppInfo.TesvoraServer : "127.0.0.1:" + std::to_string(ftp_->Port()));
        EXPECT_EQ(upload.FailedCause, platform::NetError::Cause::TimedOut);
        // The failed step, then the closing of the FTP session.
        ASSERT_GE(steps.size(), c.serviceSilent ? 1u : 2u);
        const auto failed = steps[steps.size() - (c.serviceSilent ? 1 : 2)];
        EXPECT_LT(failed, bound);
        EXPECT_FALSE(fs::exists(DumpPath()));
    }
}

// The communication form's hand-over against servers that hang: the failure
// message names the server that did not answer, within the limits, while
// the window thread's timer goes on firing.
TEST_F(WebUpload, TheHandOverKeepsTheWindowAliveWhileAServerHangs)
{
    hxtest::ScopedEnv connect("HX_RELAY_CONNECT_TIMEOUT", "0.5"), io("HX_RELAY_IO_TIMEOUT", "1");
    const std::string silent = "サーバーから応答がありません。ネットワークの接続と通信設定を確認して下さい。";
    AccInf.WEB_HOLDER = kId;
    const struct {
        const char* name;
        bool serviceSilent;
        const char* ftpStall;
        std::string status;   // and its text
    } cases[] = {
        {"the service never answers", true, "", "831 HTTP GET失敗"},
        {"the FTP server never reads the upload's data connection", false, "STOR-DATA", "824 FTP アップロード失敗"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ServeHanging(c.serviceSilent, c.ftpStall);
        auto dialogs = std::make_shared<tusintest::TimedDialogs>();
        const auto previous = platform::SetDialogHost(dialogs);
        Form form;
        form.PerfectGrid1()->setRowCount(10);
        form.PerfectGrid1()->setCurrentCell(2, 0);
        tusintest::WindowProbe probe;
        const bool sent = probe.Watch(form, [&] { return form.SendToWebAnalysis(); });
        platform::SetDialogHost(previous);

        EXPECT_FALSE(sent);
        const std::string where = c.serviceSilent ? AppInfo.TesvoraServer : "127.0.0.1:" + std::to_string(ftp_->Port());
        EXPECT_EQ(dialogs->shown, std::vector<std::string>{"経営テスボラクラウドデータを送信できません。 エラー : " +
                                                           c.status + "\r\n経営テスボラクラウドサーバーメンテナンス中の"
                                                           "可能性もあります。\r\n接続先: " + where + "　" + silent});
        // From the service's first connection (the dump is written before it) to the message.
        const auto accepted = service_->AcceptTimes();
        ASSERT_FALSE(accepted.empty());
        ASSERT_EQ(dialogs->at.size(), 1u);
        const auto from = accepted[0], to = dialogs->at[0];
        EXPECT_LT(to - from, std::chrono::milliseconds(500 + 1000 + 2000));
        const auto ms = [](auto d) { return std::chrono::duration_cast<std::chrono::milliseconds>(d).count(); };
        EXPECT_GE(probe.FiringsWithin(from, to), 3);
        EXPECT_LT(probe.LongestGapWithin(from, to) * 3, to - from)
            << probe.FiringsWithin(from, to) << " firings, longest gap " << ms(probe.LongestGapWithin(from, to))
            << " ms of " << ms(to - from) << " ms";
    }
}

// The hand-over's dump reads the whole data set and writes it out, and the
// archive packs it, before the first exchange: off the window thread, which
// keeps firing its timer meanwhile. A statement of the dump is slowed as a
// busy server would make it.
TEST_F(WebUpload, TheHandOversDumpIsWrittenOffTheWindowThread)
{
    fs::create_directories(ftp_->Path("02"));
    AccInf.WEB_HOLDER = kId;
    Form form;
    form.PerfectGrid1()->setRowCount(10);
    form.PerfectGrid1()->setCurrentCell(1, 0);
    const hxtest::ScopedWindowHost host;
    hxtest::ScopedSlowStatements dump({"FROM ACCDEF2 ORDER BY KCODE"}, 200);
    hxtest::WindowGap gap;
    EXPECT_TRUE(gap.Watch([&] { return form.SendToWebAnalysis(); })) << ::testing::PrintToString(dialogs_->shown);
    EXPECT_TRUE(fs::exists(ftp_->Path("02/hxacc.zip")));
    ASSERT_EQ(dump.Stretches().size(), 1u);
    EXPECT_EQ(dump.OnWindowThread(), 0);
    EXPECT_LT(dump.LongestGap(gap), 150) << gap.fired.size() << " firings";
}

TEST(WebUploadRules, ReportVersionAndAnswerHeaders)
{
    struct V {
        int major, minor1, minor2;
        const char* text;
    };
    for (const V& v : {V{7, 5, 0, "8.0.0"}, V{8, 0, 1, "8.0.0"}, V{8, 0, 2, "8.0.0"}, V{8, 1, 0, "8.1.0"},
                       V{12, 3, 4, "12.3.0"}, V{0, 0, 0, "8.0.0"}})
        EXPECT_EQ(TFtpWebDbSqlDump::ReportVersion(v.major, v.minor1, v.minor2), v.text)
            << v.major << "." << v.minor1 << "." << v.minor2;

    const auto lines = TFtpWebDbSqlDump::SplitHeaderLines(
        "HTTP/1.1 200 OK\r\nX-ADD:  ftp.example:2121 \r\nX-Pas: a:b=c#$D#$AX-Status: 003\r\n\r\n");
    EXPECT_EQ(lines.size(), 4u);
    EXPECT_EQ(TFtpWebDbSqlDump::HeaderValue(lines, "X-Add"), "ftp.example:2121");
    EXPECT_EQ(TFtpWebDbSqlDump::HeaderValue(lines, "X-Pas"), "a:b=c");
    EXPECT_EQ(TFtpWebDbSqlDump::HeaderValue(lines, "X-Status"), "003");
    EXPECT_EQ(TFtpWebDbSqlDump::HeaderValue(lines, "X-None"), "");
}

// ---- the hand-over of the communication form ----

TEST_F(WebUpload, CommunicationFormHandsTheSlotOverAndShowsAFailure)
{
    fs::create_directories(ftp_->Path("05"));
    AccInf.WEB_HOLDER = kId;
    Form form;
    form.PerfectGrid1()->setRowCount(10);
    form.PerfectGrid1()->setCurrentCell(4, 0);
    EXPECT_TRUE(form.SendToWebAnalysis());
    EXPECT_TRUE(dialogs_->shown.empty());
    EXPECT_TRUE(fs::exists(ftp_->Path("05/hxacc.zip")));

    service_->SetAnswerFor("pmd=1000", ServiceAnswer("X-Status: 002\r\n"));
    EXPECT_FALSE(form.SendToWebAnalysis());
    ASSERT_EQ(dialogs_->shown.size(), 1u);
    EXPECT_EQ(dialogs_->shown[0].text,
              "経営テスボラクラウドデータを送信できません。 エラー : 002 「rvaimu」データより、認証不許可\r\n"
              "経営テスボラクラウドサーバーメンテナンス中の可能性もあります。");
    EXPECT_EQ(dialogs_->shown[0].type, platform::MsgType::Error);
    EXPECT_EQ(dialogs_->shown[0].buttons, static_cast<unsigned>(platform::mbYes));

    AccInf.WEB_HOLDER = "";
    EXPECT_FALSE(form.SendToWebAnalysis());
    ASSERT_EQ(dialogs_->shown.size(), 2u);
    EXPECT_NE(dialogs_->shown[1].text.find("エラー : 801 通信IDなし\r\n"), std::string::npos);

    // A service that cannot be reached: the server and what to check on a line of their own.
    AccInf.WEB_HOLDER = kId;
    const int port = hxtest::FreeLoopbackPort();
    const std::string service = AppInfo.TesvoraServer;
    AppInfo.TesvoraServer = "127.0.0.1:" + std::to_string(port);
    EXPECT_FALSE(form.SendToWebAnalysis());
    AppInfo.TesvoraServer = service;
    ASSERT_EQ(dialogs_->shown.size(), 3u);
    EXPECT_EQ(dialogs_->shown[2].text,
              "経営テスボラクラウドデータを送信できません。 エラー : 831 HTTP GET失敗\r\n"
              "経営テスボラクラウドサーバーメンテナンス中の可能性もあります。\r\n接続先: 127.0.0.1:" +
                  std::to_string(port) + "　ネットワークの接続と通信設定を確認して下さい。");
}

}  // namespace
