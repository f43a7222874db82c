// The communication form's own connection (cloud-share fields, combined-data
// kind, approved journals), its relay requests for server information, the
// share flag and the completion of a check-out, the backup for sending, the
// restore of received data with its checks, and the data-list row of the
// restored data, stand-alone and against a real server.
#include "comm/data_tusin.h"
#include "db/backup_restore_thread.h"
#include "db/common/accrecord.h"
#include "db/common/appinfo.h"
#include "db/common/message_dialogs.h"
#include "db/data_infomation.h"
#include "db/data_module.h"
#include "platform/datetime.h"
#include "platform/dialogs.h"
#include "platform/firebird/query.h"
#include "platform/sjis.h"
#include "tests/comm/tusin_test_support.h"
#include "tests/support/fake_relay_server.h"
#include "tests/support/firebird_server.h"
#include "tests/support/made_once.h"
#include "tests/support/test_support.h"
#include "tests/support/window_gap.h"
#include "ui/message_box.h"
#include "ui/xplbutton.h"

#include <QApplication>
#include <QCheckBox>
#include <QTableWidget>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;
using platform::fb::Database;
using platform::fb::Query;
using platform::fb::Transaction;
using platform::fb::TransactionScope;
using tusintest::OnModal;
using tusintest::RelayEnv;

// Answers for the user at the platform's message dialogs: the text is recorded and the dialog
// returns at once with the default result for its buttons, so no test waits on one. A TMessageBox
// does not come through here; the tests that expect one answer it with OnModal.
class Dialogs : public platform::IDialogHost {
public:
    // Texts in the order they were shown. Tests clear it between steps, so that an expectation
    // covers the messages of one step only.
    std::vector<std::string> shown;
    int MessageDlg(const std::string& text, platform::MsgType, unsigned buttons, const std::string&) override
    {
        shown.push_back(text);
        return platform::DefaultResult(buttons);
    }
};

// One statement on a database file over a connection of its own (embedded,
// or the name as given); the first column of its first row as text ("" for
// none or NULL).
std::string Run(const std::string& name, const std::string& sql)
{
    // With a connection per call a query sees only what the form has committed, and what is
    // written here is committed before the return, ready for the form's next transaction.
    Database db;
    db.DatabaseName = name;
    db.Params = {"user_name=" + SystemDef.DbUser, "password=" + SystemDef.DbPassword};
    db.Open();
    Transaction tr(&db);
    // The locals are destroyed in reverse order, query, scope, transaction, connection, so none of
    // them outlives the connection it works on.
    TransactionScope scope(tr);
    Query q(&db, &tr);
    q.SQL.Add(sql);
    q.ExecQuery();
    std::string v;
    // FieldCount comes first: an INSERT or UPDATE returns no columns, and then neither Eof nor
    // Fields(0) is asked. NULL, no row and an empty text all come back as "", so callers cannot
    // tell them apart.
    if (q.FieldCount() > 0 && !q.Eof() && !q.Fields(0).IsNull()) v = q.Fields(0).AsString();
    q.Close();
    scope.Commit();
    return v;
}
void Exec(const std::string& name, const std::string& sql) { Run(name, sql); }
std::string Scalar(const std::string& name, const std::string& sql) { return Run(name, sql); }

// Every test gets a temporary directory of its own, but the settings, the data module, the dialog
// host and the connect mode are process-wide. SetUp fills them and TearDown puts them back, so
// that no test depends on the one before it.
class TusinData : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The reset comes before the settings below, so that it cannot undo them.
        ResetAccRecordGlobals();
        // A static default that new forms start from. Zero spares the tests the pause between
        // steps, and TearDown sets 0.48 again because the value would otherwise carry over to
        // later tests.
        TfmDataTusin::DefaultStepPause = 0;
        sys_ = dir_ / "data";
        // The company folders and hxaccdef.fdb go below data, apart from the work folders, so that
        // a test can ask separately what was left in each.
        for (const std::string& d : {sys_, dir_ / "log", dir_ / "temp", dir_ / "wintemp"}) fs::create_directories(d);
        SystemDef.SysDir = sys_;
        SystemDef.LogFolder = dir_ / "log";
        SystemDef.TempFolder = dir_ / "temp";
        SystemDef.WinTempFolder = dir_ / "wintemp";
        SystemDef.GroupId = 10000;
        SystemDef.OpCode = 100010001;
        SystemDef.OpName = "山田";
        SystemDef.ComputerName = "PC01";
        SystemDef.DbUser = "HALVEX";
        SystemDef.DbPassword = "tarnix";
        // The host found here is kept for TearDown. The fixture and the platform share the new
        // one, which lets the tests go on reading its list.
        previous_ = platform::SetDialogHost(dialogs_);
        // Made last, when the folders and the database user it may ask for are already set.
        CreateDataModule();
    }
    void TearDown() override
    {
        // The form works through DM and goes before it. The dialog host is put back after both, so
        // that a message shown while closing still lands in dialogs_.
        form_.reset();
        if (DM) FreeDataModule();
        platform::SetDialogHost(previous_);
        ::ConnectMode = 0;
        ResetAccRecordGlobals();
        TfmDataTusin::DefaultStepPause = 0.48;
    }
    // A company database in sys_/<name> with its ACCDEF1 row and data version.
    std::string Company(const std::string& name, const std::string& version = "12, 0, 0",
                        const std::string& shougou = "株式会社山田商店", int journals = 0)
    {
        const std::string folder = sys_ + "/" + name;
        fs::create_directories(folder);
        hxtest::CreateCompanyDb(folder + "/hxacc.fdb");
        const std::string db = folder + "/hxacc.fdb";
        // CLOUD_LINE starts at 5, so that a cleared value, 0, can be told from one that was left
        // alone. ENTTEXT and NENDO are the values the data-list tests later look for in DATALIST.
        Exec(db, "INSERT INTO ACCDEF1 (REC, SHOUGOU, ENTTEXT, NENDO, KISHU, KIMATU, CLOUD_LINE) VALUES (1, '" + shougou +
                     "', '山田', 7, '2024-04-01', '2025-03-31', 5)");
        // The zeros stand for parts that sscanf does not reach: "12" alone would give 12, 0, 0.
        // The text has the same comma form in which the cloud test prints FCloudVersion.
        int major = 0, minor = 0, revision = 0;
        std::sscanf(version.c_str(), "%d, %d, %d", &major, &minor, &revision);
        Exec(db, "UPDATE ACCVERSION SET MAJOR=" + std::to_string(major) + ", MINOR1=" + std::to_string(minor) +
                     ", MINOR2=" + std::to_string(revision) + " WHERE REC=1");
        // The journals exist only as this count; no SIWAKE row is inserted. The UPDATE has no
        // WHERE, and the sum that Journals() reads equals the given number because the table holds
        // a single row.
        Exec(db, "UPDATE SISETUMST SET SIWAKECOUNT=" + std::to_string(journals));
        return folder;
    }
    void ControlDb()
    {
        // Needed by tests whose restore gets as far as the data-list row. Those that end in a
        // refusal or a failed restore do without it. ASSERT_TRUE leaves by a plain return, which
        // is why this helper and Receive are void.
        hxtest::CreateControlDb(sys_ + "/hxaccdef.fdb");
        ASSERT_TRUE(DM->fnAccDefConnected("", 1));
    }
    TfmDataTusin& Form(int kind, const std::string& folder)
    {
        // The fixture holds one form at a time: a further call destroys the form before it, and a
        // reference returned earlier must not be used any more.
        form_ = std::make_unique<TfmDataTusin>();
        form_->FSyoriType = kind;
        // Kinds below 20 work on the current data folder of SystemDef, the others on a path of
        // their own in the form. Setting the wrong one would leave the form without its folder.
        if (kind < 20)
            SystemDef.DataDir = folder;
        else
            form_->FDataPath = folder;
        // Kind 2 works on the current row of the slot grid and does nothing when there is none, so
        // a grid of one cell is made with that cell current.
        if (kind == 2) {
            form_->PerfectGrid1()->setRowCount(1);
            form_->PerfectGrid1()->setColumnCount(1);
            form_->PerfectGrid1()->setCurrentCell(0, 0);
        }
        return *form_;
    }
    // A received backup of the company database of folder, with a trailer when shougou is set.
    void Receive(const std::string& folder, const std::string& shougou, int total, int gassan = 0)
    {
        // May be called repeatedly, as the combined-kind test does in its loop; the file then has
        // to hold the backup and the trailer of the last call only.
        fs::create_directories(TfmDataTusin::ReceiveFolder());
        const std::string backup = TfmDataTusin::ReceiveFolder() + "/hxacc.fbk";
        ASSERT_TRUE(DM->BackupFDB(TDM::kProtocolLocal, "", folder + "/hxacc.fdb", backup, false));
        // Without a trailer the restore cannot learn name, period and count from the file itself
        // and has to look into the data.
        if (shougou.empty()) return;
        // Serves only as the carrier of the trailer's fields; the backup was made above. It must
        // exist by now, since WriteBackupInfo adds the trailer to that file.
        TBackupRestoreThread info(true);
        info.Shougou = shougou;
        // The period Company writes to ACCDEF1, here in the slash form of the trailer. It
        // therefore matches every company made by the fixture, and only name, count or kind can
        // bring a difference.
        info.Kishu = "2024/04/01";
        info.Kimatu = "2025/03/31";
        info.Siwake = total;   // the source has no changed or deleted journals
        info.TotalSiwake = total;
        info.Gassan = gassan;
        info.DataVersion = "12.0.0";
        ASSERT_TRUE(info.WriteBackupInfo(backup));
    }
    // Tells a file that was written in place from one that was replaced by another of the same
    // name, which a comparison of contents would miss. A missing file gives 0.
    static ino_t Inode(const std::string& path)
    {
        struct stat st {};
        return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
    }
    // The state of the folder as its ini file has it. The tests expect 1 whenever an operation has
    // let go of the folder, after a success as well as after a refusal or a failure.
    static int Status(const std::string& folder)
    {
        TDataInfomation info;
        TDataInfomationRec rec;
        info.ReadDataIni(folder, rec);
        return rec.Status;
    }
    // Opens the file by its plain path and so belongs to the stand-alone tests; the server test
    // names its databases through server.DatabaseName.
    std::string Journals(const std::string& folder)
    {
        return Scalar(folder + "/hxacc.fdb", "SELECT SUM(SIWAKECOUNT) FROM SISETUMST");
    }

    // Declared first and so destroyed last, after the members that may still refer to files below
    // it.
    hxtest::TempDir dir_{"hx-tusin-data"};
    std::string sys_;
    std::shared_ptr<Dialogs> dialogs_ = std::make_shared<Dialogs>();
    std::shared_ptr<platform::IDialogHost> previous_;
    std::unique_ptr<TfmDataTusin> form_;
};

// ---- edition labels ----

TEST(TusinVersionLabel, TableOfVersions)
{
    // The plain label is the major number plus 8 in two digits: 3 gives 11版, 1 gives 09版. Minor 1
    // of majors 6 and 11 has a label of its own, and 6.2, which has none, comes out as its bare
    // numbers.
    const struct {
        int major, minor;
        const char* label;
    } cases[] = {{11, 1, "19消改版"}, {11, 0, "19版"}, {12, 0, "20版"}, {6, 1, "14消改版"},
                 {6, 2, "6.2"},       {1, 0, "09版"},  {2, 0, "10版"},  {3, 0, "11版"}};
    for (const auto& c : cases) EXPECT_EQ(TfmDataTusin::VersionLabel(c.major, c.minor), c.label) << c.major << "." << c.minor;
}

// ---- the form's own connection ----

TEST_F(TusinData, CloudFieldsChangeOnlyOnDataLaterThan1100)
{
    const TDateTime time = platform::EncodeDate(2024, 4, 1) + platform::EncodeTime(9, 30, 15, 0);
    // The versions lie close around the limit. 11.0.0 itself is still left alone and 11.0.1 is the
    // first to change; 10.9.9 would slip through if minor and revision were compared without
    // regard to the major. The kinds vary so that both sources of the folder are used.
    const struct {
        const char* version;
        int kind;
        const char* lineAfter;
        const char* timeAfter;
    } cases[] = {{"11, 0, 0", 20, "5", ""},
                 {"10, 9, 9", 21, "5", ""},
                 {"11, 0, 1", 20, "0", "2024-04-01 09:30:15.0000"},
                 {"11, 1, 0", 2, "0", "2024-04-01 09:30:15.0000"},
                 {"12, 0, 0", 22, "0", "2024-04-01 09:30:15.0000"}};
    int n = 0;
    for (const auto& c : cases) {
        // A company per case, because the calls below change CLOUD_LINE and CLOUD_TIME and a later
        // case must not find them changed.
        const std::string folder = Company("c" + std::to_string(++n), c.version);
        const std::string db = folder + "/hxacc.fdb";
        TfmDataTusin& form = Form(c.kind, folder);
        EXPECT_TRUE(form.ClearCloudLine(true)) << c.version;
        EXPECT_EQ(Scalar(db, "SELECT CLOUD_LINE FROM ACCDEF1"), "5") << "only the version is read";
        EXPECT_EQ(std::to_string(form.FCloudVersion.Major) + ", " + std::to_string(form.FCloudVersion.Minor) + ", " +
                      std::to_string(form.FCloudVersion.Revision),
                  c.version);
        // On old data the call still returns true: having nothing to clear is no failure, and no
        // message is shown for it.
        EXPECT_TRUE(form.ClearCloudLine(false)) << c.version;
        EXPECT_EQ(Scalar(db, "SELECT CLOUD_LINE FROM ACCDEF1"), c.lineAfter) << c.version;
        EXPECT_TRUE(form.WriteCloudTime(time)) << c.version;
        // A CLOUD_TIME never written is NULL and reads as "", which is what the old versions
        // expect. The cast prints four decimals of the second, hence the .0000 of the others.
        const std::string written = Scalar(db, "SELECT CAST(CLOUD_TIME AS VARCHAR(24)) FROM ACCDEF1");
        EXPECT_EQ(written, c.timeAfter) << c.version;
        EXPECT_FALSE(form.OwnDatabase().Connected()) << "no connection is left open";
    }
    EXPECT_TRUE(dialogs_->shown.empty());

    // No database: reported, and false.
    TfmDataTusin& lost = Form(20, dir_ / "missing");
    EXPECT_FALSE(lost.ClearCloudLine(false));
    EXPECT_FALSE(lost.WriteCloudTime(time));
    EXPECT_FALSE(dialogs_->shown.empty());
}

TEST_F(TusinData, CombinedKindIsKeptAcrossAReceiveAndApprovedJournalsAreFound)
{
    const std::string folder = Company("0001");
    const std::string db = folder + "/hxacc.fdb";
    // The kind and the count lie in ACCREG as texts, and the form keeps them as texts too, so they
    // are compared as "10" and "3" and not as numbers.
    Exec(db, "INSERT INTO ACCREG (AGROUP, ACODE, ATYPE, ATEXT) VALUES ('基本設定', '合算データ区分', '整数', '10')");
    Exec(db, "INSERT INTO ACCREG (AGROUP, ACODE, ATYPE, ATEXT) VALUES ('基本設定', '合算データ数', '整数', '3')");
    TfmDataTusin& form = Form(2, folder);
    EXPECT_TRUE(form.ReadGassanKubun());
    EXPECT_EQ(form.FGassanKubun, "10");
    EXPECT_EQ(form.FGassanCount, "3");
    // Changed between reading and writing, so that the rows show what the form's fields hold and
    // not merely their old text.
    form.FGassanKubun = "0";
    form.FGassanCount = "1";
    EXPECT_TRUE(form.WriteGassanKubun());
    EXPECT_EQ(Scalar(db, "SELECT ATEXT FROM ACCREG WHERE ACODE='合算データ区分'"), "0");
    EXPECT_EQ(Scalar(db, "SELECT ATEXT FROM ACCREG WHERE ACODE='合算データ数'"), "1");

    EXPECT_FALSE(form.HasApprovedJournals());
    // The approver's code in SHONIN_OPCODE makes this an approved journal. It is the only one
    // inserted, so the answer turning from false to true comes from this row.
    Exec(db, "INSERT INTO SIWAKE (REC, SWKREC, TAISHAKU, HIZUKE, KCODE, SHONIN_OPCODE) VALUES (1, 1, 1, '2024-05-01', '100', 100010001)");
    EXPECT_TRUE(form.HasApprovedJournals());
    EXPECT_TRUE(dialogs_->shown.empty()) << dialogs_->shown[0];
}

// ---- relay requests ----

TEST_F(TusinData, ServerInformationRequestByKindAndItsFailures)
{
    RelayEnv relay;
    relay.server.SetDefaultAnswer(hxtest::RelayServerInfoAnswer("000", "ftp", "x", {}, true));
    AccInf.WEB_HOLDER = "abcd1234";
    AccInf.PASWORD = "pw12";
    AccInf.TusinHolder[1] = "cash0001";
    // Kinds 1, 2 and 4 ask with 1720, kinds 20 and 26 with 1723 and kind 25 with 1724. Editions 1
    // and 2 add sTRKubn=10 whatever the kind, which the rows with kinds 2 and 26 show.
    const struct {
        int kind, edition;
        bool external;
        const char* request;
    } cases[] = {{1, 0, false, "Scode=1720&"},  {2, 1, false, "Scode=1720&"},  {20, 0, false, "Scode=1723&"},
                 {25, 0, true, "Scode=1724&"},  {26, 2, true, "Scode=1723&"},  {4, 0, false, "Scode=1720&"}};
    for (const auto& c : cases) {
        // A global that the request is built from, so it is set before each call and put back to 0
        // for the failures tested further down.
        EditionKind = c.edition;
        TfmDataTusin form;
        form.FSyoriType = c.kind;
        form.FExternalCaller = c.external;
        EXPECT_TRUE(form.GetServerInfo()) << c.kind;
    }
    EditionKind = 0;
    const auto requests = relay.server.Requests();
    // Requests are paired with the cases by position, so a request too many or too few has to stop
    // the test before the loop reads cases[i].
    ASSERT_EQ(requests.size(), std::size(cases));
    for (std::size_t i = 0; i < requests.size(); ++i) {
        EXPECT_NE(requests[i].find(cases[i].request), std::string::npos) << requests[i];
        const bool edition = cases[i].edition == 1 || cases[i].edition == 2;
        // Works both ways: the addition must be there for editions 1 and 2 and must be absent for
        // the others. The sTRKubn=2 of the kind 4 request does not match the searched text.
        EXPECT_EQ(requests[i].find("&sTRKubn=10") != std::string::npos, edition) << requests[i];
    }
    // Kind 4 names the holder it asks about, TusinHolder[1], and sends an sTRKubn of its own.
    EXPECT_NE(requests.back().find("sFName=cash0001&sTRKubn=2"), std::string::npos) << requests.back();

    // A status error keeps F5 and F12; only a failed connection takes them away.
    for (const auto& [status, text] : std::vector<std::pair<std::string, std::string>>{
             {"920", "　\r\nサーバーに接続出来ません、通信IDを確認して下さい。\r\n "},
             {"512", "　\r\nサーバーエラー(512)\r\n "}}) {
        // Status 920 has a message of its own, while 512 stands for the statuses that are shown by
        // number in the general text.
        relay.server.SetDefaultAnswer(hxtest::RelayStatusAnswer(status));
        dialogs_->shown.clear();
        TfmDataTusin form;
        form.FSyoriType = 1;
        // Filled beforehand, since an untouched form could not show whether a failed request
        // overwrites the information it already has.
        form.FServerInfo.Slots[0].DataName = "前の情報";
        EXPECT_FALSE(form.GetServerInfo());
        EXPECT_TRUE(form.F5()->isEnabled());
        EXPECT_TRUE(form.F12()->isEnabled());
        EXPECT_EQ(form.FServerInfo.Slots[0].DataName, "前の情報") << "kept on failure";
        EXPECT_EQ(dialogs_->shown, std::vector<std::string>{text});
    }
}

TEST_F(TusinData, ShareFlagAndTheCompletionOfACheckOut)
{
    RelayEnv relay;
    AccInf.WEB_HOLDER = "abcd1234";
    AccInf.PASWORD = "pw12";
    // Numbers of this kind go out two digits wide: 4 is looked for as 04 in the completion's
    // request, and the 3 given to SetCloudShareFlag as 03.
    AccInf.CLOUD_LINE = 4;
    // 12.0.0 is later than 11.0.0, so the completion really writes its time; on older data
    // CLOUD_TIME would stay empty.
    const std::string folder = Company("0001", "12, 0, 0");
    TfmDataTusin& form = Form(20, folder);

    relay.server.SetAnswer(1730, hxtest::RelayStatusAnswer("000"));
    EXPECT_TRUE(form.SetCloudShareFlag(3, 1));
    relay.server.SetAnswer(1730, hxtest::RelayStatusAnswer("920"));
    EXPECT_FALSE(form.SetCloudShareFlag(3, 1));
    EXPECT_EQ(dialogs_->shown, std::vector<std::string>{"　\r\nサーバーに接続出来ません、通信IDを確認して下さい。\r\n "});

    relay.server.SetAnswer(1833, hxtest::RelayStampedAnswer("2024/05/06 07:08:09", "000"));
    // The time written is the one the relay stamped on its answer, not the clock of this computer,
    // which makes the expected value exact.
    EXPECT_TRUE(form.CompleteCloudUse());
    EXPECT_EQ(Scalar(folder + "/hxacc.fdb", "SELECT CAST(CLOUD_TIME AS VARCHAR(24)) FROM ACCDEF1"), "2024-05-06 07:08:09.0000");
    // The refusal carries a later stamp on purpose. Were the stamp taken before the status was
    // looked at, CLOUD_TIME would move from May to June.
    relay.server.SetAnswer(1833, hxtest::RelayStampedAnswer("2024/06/06 07:08:09", "300"));
    dialogs_->shown.clear();
    EXPECT_FALSE(form.CompleteCloudUse());
    EXPECT_EQ(dialogs_->shown, std::vector<std::string>{"　\r\n完了処理サーバーエラー(300)\r\n "});
    EXPECT_EQ(Scalar(folder + "/hxacc.fdb", "SELECT CAST(CLOUD_TIME AS VARCHAR(24)) FROM ACCDEF1"), "2024-05-06 07:08:09.0000");

    const auto requests = relay.server.Requests();
    // In order: share flag accepted, share flag refused, completion accepted, completion refused.
    // The indexes below rely on it, so the requests are counted before the port is changed.
    ASSERT_EQ(requests.size(), 4u);
    EXPECT_NE(requests[0].find("Scode=1730&"), std::string::npos) << requests[0];
    EXPECT_NE(requests[0].find("fSname=03&fShare=1"), std::string::npos) << requests[0];
    EXPECT_NE(requests[2].find("Scode=1833&"), std::string::npos) << requests[2];
    EXPECT_NE(requests[2].find("04"), std::string::npos) << requests[2];

    // Nothing listening: the share flag throws to its caller, the completion reports.
    hxtest::ScopedEnv port{"HX_RELAY_PORT", std::to_string(hxtest::FreeLoopbackPort())};
    EXPECT_ANY_THROW(form.SetCloudShareFlag(3, 1));
    dialogs_->shown.clear();
    EXPECT_FALSE(form.CompleteCloudUse());
    // The message names the port, and the port differs from run to run, so the expected text is
    // put together from the environment variable.
    EXPECT_EQ(dialogs_->shown, std::vector<std::string>{"　\r\nサーバーに接続出来ません。(完了処理)\r\n接続先: localhost:" +
                                                        std::string(std::getenv("HX_RELAY_PORT")) + "　ネットワークの接続と通信設定を確認して下さい。\r\n "});
}

// ---- backup for sending ----

TEST_F(TusinData, BackupForSendOfADemoCompanyCarriesTheTrailer)
{
    schematool::DemoOptions options;
    options.appDataDir = dir_ / "appdata";
    options.entriesPerCompany = 40;
    const schematool::DemoRoot demo = hxtest::CopyOfDemoRoot(options);
    const std::string folder = demo.companies.at(0).folder;
    // The counts expected in the trailer are asked of DM, so the data module has to be connected
    // to the same folder that the form sends.
    ASSERT_TRUE(DM->fnAccDatConnected("", folder, 1));
    ASSERT_TRUE(DM->fnGetAccInfo());
    const int total = DM->GetSiwakeTotal("");
    ASSERT_GT(total, 0);
    TfmDataTusin& form = Form(1, folder);
    EXPECT_TRUE(form.BackupForSend(true));
    const std::string backup = SystemDef.WinTempFolder + "/ComS/hxacc.fbk";
    ASSERT_TRUE(fs::exists(backup));
    const std::string bytes = hxtest::ReadFileBytes(backup);
    // The trailer stands at the end of the file, so the last occurrence of the marker is its
    // start, whatever the backup's own bytes contain.
    const auto at = bytes.rfind(BackupInfoMarker);
    ASSERT_NE(at, std::string::npos);
    // The trailer is Shift-JIS in the file and is converted before it is compared with the UTF-8
    // company name. The piece runs to the end of the file, so anything written after USEMYNUMBER
    // would fail the comparison.
    const std::string trailer = platform::SjisToUtf8(bytes.substr(at));
    // SIWAKE comes from GetYukouSiwakeCount and TOTALSIWAKE from GetSiwakeTotal, two separate
    // counts. The key names are compared letter by letter, DATAVARSION included, because they are
    // part of the file's format.
    const std::string expected = std::string(BackupInfoMarker) + "\r\nSHOUGOU=" + demo.companies[0].name +
                                 "\r\nKISHU=2019/04/01\r\nKIMATU=2020/03/31\r\nSIWAKE=" +
                                 std::to_string(DM->GetYukouSiwakeCount("")) + "\r\nTOTALSIWAKE=" +
                                 std::to_string(total) + "\r\nDATAVARSION=12.0.0\r\nGASSAN=0\r\nUSEMYNUMBER=0\r\n";
    EXPECT_EQ(trailer, expected);
    EXPECT_EQ(Status(folder), 1);
    EXPECT_TRUE(dialogs_->shown.empty()) << dialogs_->shown[0];

    // A backup that cannot be written says so twice and leaves the folder free.
    fs::remove_all(SystemDef.WinTempFolder);
    // With a plain file in its place the folder ComS cannot be made below it. Unlike a
    // write-protected folder, this also fails for a user with all rights.
    hxtest::WriteFileBytes(SystemDef.WinTempFolder, "a file where the work folder belongs");
    EXPECT_FALSE(form.BackupForSend(true));
    ASSERT_FALSE(dialogs_->shown.empty());
    // Only the closing message is compared; the wording of the one before it is left open.
    EXPECT_EQ(dialogs_->shown.back(), "データの保存に失敗しました。\r保存処理を中止しました。");
    EXPECT_EQ(Status(folder), 1);
}

// The journal counts of the backup's trailer (seconds on a big company) are
// made off the window thread for the data-set send, the check-in and the
// cash book's send, which keeps firing its timer meanwhile.
TEST_F(TusinData, BackupForSendCountsTheJournalOffTheWindowThread)
{
    schematool::DemoOptions options;
    options.appDataDir = dir_ / "appdata";
    options.entriesPerCompany = 10;
    const schematool::DemoRoot demo = hxtest::CopyOfDemoRoot(options);
    const std::string folder = demo.companies.at(0).folder;
    ASSERT_TRUE(DM->fnAccDatConnected("", folder, 1));
    ASSERT_TRUE(DM->fnGetAccInfo());
    const hxtest::ScopedWindowHost host;
    struct Case {
        const char* what;
        int kind;
        Byte runMode;
    };
    // The first and the last case use the same kind and differ only in RunMode, so the cash book's
    // way through BackupForSend is covered as well.
    for (const Case& c : {Case{"data-set send", 1, 0}, Case{"check-in", 20, 0}, Case{"cash-book send", 1, 3}}) {
        SCOPED_TRACE(c.what);
        RunMode = c.runMode;
        TfmDataTusin& form = Form(c.kind, folder);
        // Statements containing this text are held up by 250, and the gap allowed below is 200.
        // One count made on the window thread would therefore be enough to break the limit.
        hxtest::ScopedSlowStatements counts({"AS SWKCNT"}, 250);
        hxtest::WindowGap gap;
        const bool ok = gap.Watch([&] { return form.BackupForSend(true); });
        // Put back before any expectation, so that neither the next case nor a later test inherits
        // the cash book's mode.
        RunMode = 0;
        EXPECT_TRUE(ok) << ::testing::PrintToString(dialogs_->shown);
        // Shows that the slowed text was met at all. If the statement were worded differently
        // nothing would be caught, and the check for zero counts on the window thread would pass
        // without meaning anything.
        EXPECT_GE(counts.Stretches().size(), 3u);
        EXPECT_EQ(counts.OnWindowThread(), 0) << "of " << counts.Stretches().size() << " counts";
        EXPECT_LT(counts.LongestGap(gap), 200) << gap.fired.size() << " firings";
    }
}

// ---- restore of received data ----

TEST_F(TusinData, ASmallerJournalCountNeedsConsentAndWithoutItNothingChanges)
{
    ControlDb();
    // Name, period, version and kind are the same on both sides; only the counts differ, 1200 here
    // against 100 received, so the question can have no other cause.
    const std::string folder = Company("0001", "12, 0, 0", "株式会社山田商店", 1200);
    const std::string source = Company("src", "12, 0, 0", "株式会社山田商店", 100);
    Receive(source, "株式会社山田商店", 100);
    // The name and the year 1 differ from those in the received data, so that the update of the
    // row after the restore can be seen.
    Exec(sys_ + "/hxaccdef.fdb", "INSERT INTO DATALIST (REC,GROUPID,ENTTEXT,PASNAME,NENDO) VALUES (1,10000,'古い名前','" +
                                     folder + "',1)");
    // Taken before the first attempt and compared after the second: both the refused and the
    // completed restore have to leave the received file as it came.
    const std::string received = hxtest::ReadFileBytes(TfmDataTusin::ReceiveFolder() + "/hxacc.fbk");
    TfmDataTusin& form = Form(2, folder);

    QStringList lines;
    QString caption, agree;
    // Has to be arranged before the call, because RestoreReceived does not return until the box is
    // closed. Its texts are copied out in the handler, as the box cannot be relied on afterwards.
    OnModal<TMessageBox>([&](TMessageBox* box) {
        lines = box->MsgLines();
        caption = box->windowTitle();
        agree = box->AgreeBox()->text();
        box->CancelButton()->Click();
    });
    EXPECT_FALSE(form.RestoreReceived(true));
    EXPECT_EQ(lines, (QStringList{QStringLiteral("仕訳件数(修正・削除仕訳含む)が減っています。"),
                                  QStringLiteral("　【復元元】：100 件"), QStringLiteral("　【復元先】：1,200 件")}));
    EXPECT_EQ(caption, QStringLiteral("データ照合チェックの結果"));
    EXPECT_EQ(agree, QStringLiteral("データ復元処理の続行に同意します。"));
    EXPECT_EQ(Journals(folder), "1200");
    EXPECT_EQ(Status(folder), 1);
    EXPECT_TRUE(dialogs_->shown.empty()) << "a refusal has no failure message: " << dialogs_->shown[0];

    // With consent the received data replaces it and the list row follows.
    OnModal<TMessageBox>([&](TMessageBox* box) {
        // Consent takes both steps in this order, the tick in the agreement box and then OK.
        box->AgreeBox()->setChecked(true);
        box->OkButton()->Click();
    });
    EXPECT_TRUE(form.RestoreReceived(true));
    EXPECT_TRUE(form.FDone);
    EXPECT_EQ(Journals(folder), "100");
    EXPECT_EQ(Status(folder), 1);
    // 山田 and 7 come from the ACCDEF1 of the restored database. The trailer has neither of them, so
    // the row cannot have been filled from it.
    EXPECT_EQ(Scalar(sys_ + "/hxaccdef.fdb", "SELECT ENTTEXT FROM DATALIST WHERE REC=1"), "山田");
    EXPECT_EQ(Scalar(sys_ + "/hxaccdef.fdb", "SELECT NENDO FROM DATALIST WHERE REC=1"), "7");
    EXPECT_EQ(Scalar(folder + "/hxacc.fdb", "SELECT CLOUD_LINE FROM ACCDEF1"), "0") << "a received data set has no area";
    EXPECT_EQ(hxtest::ReadFileBytes(TfmDataTusin::ReceiveFolder() + "/hxacc.fbk"), received);
    EXPECT_TRUE(dialogs_->shown.empty()) << ::testing::PrintToString(dialogs_->shown);
}

TEST_F(TusinData, CombinedKindsThatCannotReplaceEachOther)
{
    // Name, period and journal count agree, so that the kind is the only thing left to refuse. No
    // control database is connected either, as the refusal comes before the data list matters.
    const std::string folder = Company("0001", "12, 0, 0", "株式会社山田商店", 10);
    const std::string source = Company("src", "12, 0, 0", "株式会社山田商店", 10);
    // The current kind is read from AccInf.GassanKubun and the received one from the trailer. As
    // the messages name them, 0 is normal data, 1 combined, 2 combined with branches and 10
    // distributed data.
    const struct {
        int current, received;
        const char* message;
    } cases[] = {
        {1, 0, "現在の処理データは、合算データですが、受信したデータは、通常データなので、復元出来ません。"},
        {1, 2, "現在の処理データは、合算データですが、受信したデータは、合算本支店データなので、復元出来ません。"},
        {1, 10, "現在の処理データは、合算データですが、受信したデータは、分散データなので、復元出来ません。"},
        {2, 0, "現在の処理データは、合算本支店データですが、受信したデータは、通常データなので、復元出来ません。"},
        {2, 1, "現在の処理データは、合算本支店データですが、受信したデータは、合算データなので、復元出来ません。"},
        {2, 10, "現在の処理データは、合算本支店データですが、受信したデータは、分散データなので、復元出来ません。"},
    };
    for (const auto& c : cases) {
        Receive(source, "株式会社山田商店", 10, c.received);
        AccInf.GassanKubun = static_cast<Byte>(c.current);
        dialogs_->shown.clear();
        TfmDataTusin& form = Form(2, folder);
        EXPECT_FALSE(form.RestoreReceived(true)) << c.current << "/" << c.received;
        // Exactly one message and no TMessageBox: a mismatch of kinds cannot be overridden by
        // consent, unlike a smaller journal count.
        EXPECT_EQ(dialogs_->shown, std::vector<std::string>{c.message});
        EXPECT_FALSE(form.FDone);
    }
    EXPECT_EQ(Status(folder), 1);
}

// The received backup's work copy goes after the restore, and what an
// earlier restore left in the work folder (a whole database) before it
// (removals that wait for the disk): off the window thread, which keeps
// firing its timer meanwhile. The removals are slowed as a busy disk would make them.
TEST_F(TusinData, TheWorkCopyGoesOffTheWindowThread)
{
    ControlDb();
    const std::string source = Company("src", "12, 0, 0", "有限会社別会社", 3);
    Receive(source, "有限会社別会社", 3, 1);
    const std::string folder = sys_ + "/0002";
    fs::create_directories(folder);
    // Stands for the database an earlier trial restore leaves in the work folder. Its content does
    // not matter, since it is only removed.
    hxtest::WriteFileBytes(SystemDef.TempFolder + "/hxacc.fdb", "left by an earlier restore");
    AccInf.GassanKubun = 2;
    TfmDataTusin& form = Form(2, folder);
    const hxtest::ScopedWindowHost host;
    // Only removals below the temporary folder are slowed and recorded. Each takes 250 against an
    // allowed gap of 200, so a single one on the window thread would show.
    hxtest::ScopedSlowFileOperations removals({"remove " + SystemDef.TempFolder}, 250);
    hxtest::WindowGap gap;
    EXPECT_TRUE(gap.Watch([&] { return form.RestoreReceived(true); })) << ::testing::PrintToString(dialogs_->shown);
    EXPECT_FALSE(fs::exists(SystemDef.TempFolder + "/hxacc.fdb"));
    // The leftover goes before the restore and the work copy after it, hence at least two. With
    // fewer, the check on the threads would not cover both.
    ASSERT_GE(removals.Stretches().size(), 2u);
    EXPECT_EQ(removals.OnWindowThread(), 0) << "of " << removals.Stretches().size() << " removals";
    EXPECT_LT(removals.LongestGap(gap), 200) << gap.fired.size() << " firings";
}

TEST_F(TusinData, AFolderWithoutDataIsRestoredWithoutACheck)
{
    ControlDb();
    const std::string source = Company("src", "12, 0, 0", "有限会社別会社", 3);
    // Kind 1 received against the current kind 2 set below is a pair that is refused when the
    // folder has data. Here nothing is compared, and no OnModal is arranged because no question
    // may come.
    Receive(source, "有限会社別会社", 3, 1);
    const std::string folder = sys_ + "/0002";
    fs::create_directories(folder);
    AccInf.GassanKubun = 2;   // no data there to refuse it
    TfmDataTusin& form = Form(2, folder);
    EXPECT_TRUE(form.RestoreReceived(true)) << ::testing::PrintToString(dialogs_->shown);
    EXPECT_EQ(Journals(folder), "3");
    EXPECT_EQ(Scalar(folder + "/hxacc.fdb", "SELECT SHOUGOU FROM ACCDEF1"), "有限会社別会社");
    // DATALIST has no row for 0002 in this test, and that brings no message either.
    EXPECT_TRUE(dialogs_->shown.empty()) << ::testing::PrintToString(dialogs_->shown);
}

TEST_F(TusinData, ABackupWithoutTrailerIsComparedAfterATrialRestore)
{
    ControlDb();
    const std::string folder = Company("0001", "12, 0, 0", "株式会社山田商店", 5);
    // Only the company name differs, the journal count is 5 on both sides. The name shown in the
    // question can only have been read from the database that the trial restore made.
    const std::string source = Company("src", "12, 0, 0", "有限会社別会社", 5);
    // The empty name leaves the trailer out, and the count is then not used.
    Receive(source, "", 0);
    TfmDataTusin& form = Form(2, folder);
    QStringList lines;
    OnModal<TMessageBox>([&](TMessageBox* box) {
        lines = box->MsgLines();
        box->CancelButton()->Click();
    });
    EXPECT_FALSE(form.RestoreReceived(true));
    EXPECT_EQ(lines, (QStringList{QStringLiteral("会社名に違いがありました。"), QStringLiteral("　【復元元】：有限会社別会社"),
                                  QStringLiteral("　【復元先】：株式会社山田商店")}));
    // The trial copy lies in the work folder, the data is as it was.
    EXPECT_EQ(Scalar(SystemDef.TempFolder + "/hxacc.fdb", "SELECT SHOUGOU FROM ACCDEF1"), "有限会社別会社");
    EXPECT_EQ(Scalar(folder + "/hxacc.fdb", "SELECT SHOUGOU FROM ACCDEF1"), "株式会社山田商店");

    // A received file that is no backup fails its trial restore: nothing is compared or replaced.
    hxtest::WriteFileBytes(TfmDataTusin::ReceiveFolder() + "/hxacc.fbk", std::string(4096, 'x'));
    dialogs_->shown.clear();
    // No OnModal is arranged for this call, since it has to end before there is anything to
    // compare or to ask.
    EXPECT_FALSE(form.RestoreReceived(true));
    EXPECT_FALSE(dialogs_->shown.empty()) << "the worker's failure is shown";
    EXPECT_EQ(Scalar(folder + "/hxacc.fdb", "SELECT SHOUGOU FROM ACCDEF1"), "株式会社山田商店");
    EXPECT_EQ(Status(folder), 1);
}

TEST_F(TusinData, AFailedRestoreLeavesTheDataAndTheReceivedFile)
{
    const std::string folder = Company("0001", "12, 0, 0", "株式会社山田商店", 5);
    // A trailer that matches the data over bytes that are no backup.
    fs::create_directories(TfmDataTusin::ReceiveFolder());
    const std::string received = TfmDataTusin::ReceiveFolder() + "/hxacc.fbk";
    // With the matching trailer added below, the checks pass without a trial restore, and the
    // failure falls into the restore itself, the step that could harm the data.
    hxtest::WriteFileBytes(received, std::string(8192, 'x'));
    TBackupRestoreThread info(true);
    info.Shougou = "株式会社山田商店";
    info.Kishu = "2024/04/01";
    info.Kimatu = "2025/03/31";
    info.TotalSiwake = 5;
    ASSERT_TRUE(info.WriteBackupInfo(received));
    const std::string receivedBytes = hxtest::ReadFileBytes(received);

    TfmDataTusin& form = Form(2, folder);
    // The check before the restore attaches to the data (the engine then
    // writes its header): the file must stay the same file with its data.
    const ino_t inode = Inode(folder + "/hxacc.fdb");
    // No handler for a question is arranged: name, period and the total of 5 agree, so none is
    // due, and the messages expected next come from the failed restore.
    EXPECT_FALSE(form.RestoreReceived(true));
    EXPECT_FALSE(dialogs_->shown.empty());
    EXPECT_FALSE(form.FDone);
    EXPECT_EQ(Status(folder), 1);
    EXPECT_EQ(hxtest::ReadFileBytes(received), receivedBytes);
    EXPECT_EQ(Inode(folder + "/hxacc.fdb"), inode);
    EXPECT_EQ(Scalar(folder + "/hxacc.fdb", "SELECT SHOUGOU FROM ACCDEF1"), "株式会社山田商店");
    EXPECT_EQ(Journals(folder), "5");
    // The whole listing is compared, so a half-restored database or a copy under another name
    // would be noticed. It is sorted because a directory iterator gives no fixed order.
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(folder)) left.push_back(e.path().filename().string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"hxacc.fdb", "hxacc.ini"}));
    // Into a folder without data nothing half-made is left behind.
    const std::string empty = sys_ + "/0003";
    fs::create_directories(empty);
    // Form destroys the earlier form here, so from this line on only other may be used.
    TfmDataTusin& other = Form(2, empty);
    EXPECT_FALSE(other.RestoreReceived(true));
    EXPECT_FALSE(fs::exists(empty + "/hxacc.fdb"));
    EXPECT_EQ(Status(empty), 1);
}

// A received data set restored into its folder, and a check-out into the
// receive folder: the work copy of the backup goes once each has succeeded;
// the received file stays as it came.
TEST_F(TusinData, TheWorkCopyOfASuccessfulRestoreIsRemoved)
{
    ControlDb();
    const std::string source = Company("src", "12, 0, 0", "有限会社別会社", 3);
    for (const int kind : {2, 22}) {
        SCOPED_TRACE(kind);
        // Received anew in each round, so that each kind starts from a file of its own and the
        // comparison below covers one restore only.
        Receive(source, "有限会社別会社", 3);
        const std::string received = hxtest::ReadFileBytes(TfmDataTusin::ReceiveFolder() + "/hxacc.fbk");
        // A check-out goes beside the data set it belongs to; a restore may fill an empty folder.
        const std::string folder = kind == 22 ? Company("k22") : sys_ + "/k2";
        // Makes the folder for kind 2; for kind 22 Company has already made it and the call
        // changes nothing.
        fs::create_directories(folder);
        if (kind == 22)
            Exec(sys_ + "/hxaccdef.fdb", "INSERT INTO DATALIST (REC,GROUPID,ENTTEXT,PASNAME,NENDO) VALUES (1,10000,'名前','" +
                                             folder + "',1)");
        TfmDataTusin& form = Form(kind, folder);
        // This folder does not exist yet, so the restore has to make it. It lies below the
        // temporary folder but apart from the work copy, which is hxacc.fbk directly in that
        // folder.
        if (kind == 22) form.FReceiveFolder = SystemDef.TempFolder + "/receive";
        ASSERT_TRUE(form.RestoreReceived(true)) << ::testing::PrintToString(dialogs_->shown);
        EXPECT_FALSE(fs::exists(SystemDef.TempFolder + "/hxacc.fbk"));
        EXPECT_EQ(hxtest::ReadFileBytes(TfmDataTusin::ReceiveFolder() + "/hxacc.fbk"), received);
        // Kind 2 restores into the data folder itself, kind 22 into the receive folder.
        const std::string restored = (kind == 22 ? form.FReceiveFolder : folder) + "/hxacc.fdb";
        EXPECT_EQ(Scalar(restored, "SELECT SHOUGOU FROM ACCDEF1"), "有限会社別会社");
    }
}

TEST_F(TusinData, MissingReceivedBackupAndDataInUse)
{
    const std::string folder = Company("0001");
    TfmDataTusin& form = Form(2, folder);
    // No backup was received in this test, so the missing file is the only thing reported, and
    // there is no question about the data.
    EXPECT_FALSE(form.RestoreReceived(true));
    EXPECT_EQ(dialogs_->shown, std::vector<std::string>{"この場所には、バックアップファイル(hxacc.fbk)がありませんでした。\r"});
    // No current row of the slot grid: nothing happens.
    form.PerfectGrid1()->setCurrentCell(-1, -1);
    dialogs_->shown.clear();
    EXPECT_FALSE(form.RestoreReceived(true));
    EXPECT_TRUE(dialogs_->shown.empty());
}

TEST_F(TusinData, KindTwentyTwoRestoresIntoAnEmptiedReceiveFolderWithoutChecks)
{
    ControlDb();
    // The other name and the 7 received journals against 1200 would each bring a question for kind
    // 2. No answer is arranged, so a check made for kind 22 would show itself.
    const std::string folder = Company("0001", "12, 0, 0", "株式会社山田商店", 1200);
    const std::string source = Company("src", "12, 0, 0", "有限会社別会社", 7);
    Exec(sys_ + "/hxaccdef.fdb", "INSERT INTO DATALIST (REC,GROUPID,ENTTEXT,PASNAME,NENDO) VALUES (1,10000,'元の名前','" +
                                     folder + "',1)");
    Receive(source, "有限会社別会社", 7, 2);
    AccInf.GassanKubun = 1;   // would refuse the received kind if the trailer were read
    const std::string receive = SystemDef.TempFolder + "/receive";
    fs::create_directories(receive);
    // A file the restore would not overwrite; it can be gone afterwards only if the folder was
    // emptied first.
    hxtest::WriteFileBytes(receive + "/stale.txt", "left from before");
    TfmDataTusin& form = Form(22, folder);
    form.FReceiveFolder = receive;
    EXPECT_TRUE(form.RestoreReceived(true)) << ::testing::PrintToString(dialogs_->shown);
    EXPECT_FALSE(fs::exists(receive + "/stale.txt"));
    EXPECT_EQ(Scalar(receive + "/hxacc.fdb", "SELECT SHOUGOU FROM ACCDEF1"), "有限会社別会社");
    // The data set the check-out belongs to and its list row stay as they were. Kind 2 would have
    // left 7 journals here and 山田 in the list.
    EXPECT_EQ(Journals(folder), "1200");
    EXPECT_EQ(Scalar(sys_ + "/hxaccdef.fdb", "SELECT ENTTEXT FROM DATALIST WHERE REC=1"), "元の名前");
    EXPECT_TRUE(dialogs_->shown.empty()) << ::testing::PrintToString(dialogs_->shown);
}

// ---- the data-list row ----

TEST_F(TusinData, DataListRowStandAloneByRecAndChildSuffix)
{
    ControlDb();
    const std::string def = sys_ + "/hxaccdef.fdb";
    // The keys are taken from the folder's name, so the rows are made to fit: /0012/01 is the
    // child with REC 12 and ROWNO 1, and /0012 the parent with REC 12.
    Exec(def, "INSERT INTO DATALIST (REC,GROUPID,ENTTEXT,PASNAME) VALUES (12,10000,'親','" + sys_ + "/0012')");
    Exec(def, "INSERT INTO CHILD_DATALIST (REC,ROWNO,GROUPID,ENTTEXT,PASNAME) VALUES (12,1,10000,'子1','" + sys_ +
                  "/0012/01')");
    Exec(def, "INSERT INTO CHILD_DATALIST (REC,ROWNO,GROUPID,ENTTEXT,PASNAME) VALUES (12,2,10000,'子2','" + sys_ +
                  "/0012/02')");
    SystemDef.GroupId = 10000;
    TfmDataTusin form;
    form.FDataList.resize(1);
    TDataSentakuRec& e = form.FDataList[0];
    e.ENTTEXT = "受信した子";
    e.NENDO = 8;
    e.KISHU = platform::EncodeDate(2025, 4, 1);
    e.KIMATU = platform::EncodeDate(2026, 3, 31);
    e.VER_MAJOR = 12;
    e.VER_TEXT = "12.0.0";

    // Kind 10 sends the update to CHILD_DATALIST; the parent and the second child are read back
    // below to show that only the matching row changed.
    form.FGassanKubun = "10";
    e.PASNAME = sys_ + "/0012/01";
    form.UpdateDataListRecord(0);
    EXPECT_EQ(Scalar(def, "SELECT ENTTEXT FROM CHILD_DATALIST WHERE REC=12 AND ROWNO=1"), "受信した子");
    EXPECT_EQ(Scalar(def, "SELECT NENDO FROM CHILD_DATALIST WHERE REC=12 AND ROWNO=1"), "8");
    EXPECT_EQ(Scalar(def, "SELECT ENTTEXT FROM CHILD_DATALIST WHERE REC=12 AND ROWNO=2"), "子2");
    EXPECT_EQ(Scalar(def, "SELECT ENTTEXT FROM DATALIST WHERE REC=12"), "親");
    EXPECT_TRUE(dialogs_->shown.empty());

    // The first path has no separator between parent and child, so no child key can be taken from
    // it. The second is well formed, but there is no row 9 to update. The number at the end of the
    // message tells the two apart.
    for (const auto& [path, message] : std::vector<std::pair<std::string, std::string>>{
             {sys_ + "/0012x01", "C_DATALISTが更新出来ません。(1)"},
             {sys_ + "/0012/09", "C_DATALISTが更新出来ません。(2)"}}) {
        dialogs_->shown.clear();
        e.PASNAME = path;
        form.UpdateDataListRecord(0);
        EXPECT_EQ(dialogs_->shown, std::vector<std::string>{message}) << path;
    }
    // Both failed updates must have ended their transaction on the shared connection, or the next
    // user of it would find one still open.
    EXPECT_FALSE(DM->IBTransactionDEF.InTransaction());

    // A parent row by the folder's last four characters.
    form.FGassanKubun = "0";
    e.PASNAME = sys_ + "/0012";
    e.ENTTEXT = "受信した親";
    form.UpdateDataListRecord(0);
    EXPECT_EQ(Scalar(def, "SELECT ENTTEXT FROM DATALIST WHERE REC=12"), "受信した親");
    // One full-width blank gives no number for REC. Unlike the child's failures this is not shown
    // as a message but thrown to the caller.
    e.PASNAME = "　";
    EXPECT_THROW(form.UpdateDataListRecord(0), std::runtime_error);
}

TEST_F(TusinData, DataListRowOfADataPlaceOnTheServer)
{
    hxtest::FirebirdServer server;
    hxtest::CreateControlDb(sys_ + "/hxaccdef.fdb");
    const std::string def = server.DatabaseName(sys_ + "/hxaccdef.fdb");
    // Run takes the user and password from SystemDef, so they have to be the server's before the
    // first Exec on def.
    SystemDef.DbUser = server.User();
    SystemDef.DbPassword = server.Password();
    SystemDef.HostName = server.Host();
    ::ConnectMode = 1;
    const std::string folder = "/srv/place1/0001";
    // The same folder is entered in DATALIST and in DATALIST_EX, so ServerDataPlace alone decides
    // which row is written. Only the rows matter; its last four characters, 0001, give REC 1.
    Exec(def, "INSERT INTO DATAPLACEMAN (REC,NAME,PATH) VALUES (1,'場所1','/srv/place1')");
    Exec(def, "INSERT INTO DATALIST (REC,GROUPID,ENTTEXT,PASNAME) VALUES (1,10000,'標準','" + folder + "')");
    Exec(def, "INSERT INTO DATALIST_EX (DATAPLACEREC,REC,GROUPID,ENTTEXT,PASNAME) VALUES (1,1,10000,'場所','" + folder +
                  "')");
    ASSERT_TRUE(DM->fnAccDefConnected("", 1));
    TfmDataTusin form;
    form.FDataList.resize(1);
    form.FDataList[0].PASNAME = folder;
    form.FDataList[0].ENTTEXT = "受信";
    form.FDataList[0].NENDO = 9;

    SystemDef.ServerDataPlace = 1;
    form.UpdateDataListRecord(0);
    EXPECT_EQ(Scalar(def, "SELECT ENTTEXT FROM DATALIST_EX WHERE DATAPLACEREC=1 AND REC=1"), "受信");
    EXPECT_EQ(Scalar(def, "SELECT NENDO FROM DATALIST_EX WHERE DATAPLACEREC=1 AND REC=1"), "9");
    EXPECT_EQ(Scalar(def, "SELECT ENTTEXT FROM DATALIST WHERE REC=1"), "標準");

    // Without a data place the standard list is written, and the other row has to keep the name
    // from the first update.
    SystemDef.ServerDataPlace = 0;
    form.FDataList[0].ENTTEXT = "標準で受信";
    form.UpdateDataListRecord(0);
    EXPECT_EQ(Scalar(def, "SELECT ENTTEXT FROM DATALIST WHERE REC=1"), "標準で受信");
    EXPECT_EQ(Scalar(def, "SELECT ENTTEXT FROM DATALIST_EX WHERE DATAPLACEREC=1 AND REC=1"), "受信");
    EXPECT_TRUE(dialogs_->shown.empty()) << dialogs_->shown[0];
    // server is local to the test and stops before TearDown frees DM, so the connection has to be
    // closed while the server is still there.
    DM->IBDatabaseDEF.Close();
}

// ---- client/server: the worker through the server's file manager ----

TEST_F(TusinData, ClientServerBackupForSendAndRestoreThroughTheServer)
{
    const std::string work = dir_ / "server-work";
    fs::create_directories(work);
    // Declared before the server, so the variable is taken back only after the server object has
    // gone.
    hxtest::ScopedEnv workDir{"HX_SERVER_WORK_DIR", work};
    hxtest::FirebirdServer server;
    // Made over the embedded engine with the fixture's user, before SystemDef is switched to the
    // server's user and connect mode.
    const std::string folder = Company("0001", "12, 0, 0", "株式会社山田商店", 42);
    hxtest::CreateControlDb(sys_ + "/hxaccdef.fdb");
    hxtest::CreateFileManDb(sys_ + "/hxfileman.fdb");
    SystemDef.DbUser = server.User();
    SystemDef.DbPassword = server.Password();
    SystemDef.HostName = server.Host();
    SystemDef.ServerTempDir = work + "/temp";
    ::ConnectMode = 1;
    ASSERT_TRUE(DM->fnAccDefConnected("", 1));
    ASSERT_TRUE(DM->fnAccDatConnected("", folder, 0));
    ASSERT_TRUE(DM->fnGetAccInfo());

    TfmDataTusin& form = Form(1, folder);
    ASSERT_TRUE(form.BackupForSend(true)) << ::testing::PrintToString(dialogs_->shown);
    const std::string sent = SystemDef.WinTempFolder + "/ComS/hxacc.fbk";
    const std::string bytes = hxtest::ReadFileBytes(sent);
    // 42 is the count Company wrote, read here over the server. Only this field is searched for,
    // since the stand-alone test compares the whole trailer.
    EXPECT_NE(platform::SjisToUtf8(bytes.substr(bytes.rfind(BackupInfoMarker))).find("TOTALSIWAKE=42\r\n"),
              std::string::npos);
    DM->fnAccDatDisconnect(folder, 0, 0);

    // Received into a new data folder on the server: restored there, no
    // check. Here and in the check of a received backup against the data it
    // replaces, the requests to the server's file routines for the folder and
    // its database are made off the window thread; slowed as a busy server
    // would make them, they leave the window's timer firing.
    fs::create_directories(TfmDataTusin::ReceiveFolder());
    // What was sent serves as what is received, which makes this a full round trip. copy_file
    // throws if its target exists; nothing has been received in this test so far.
    fs::copy_file(sent, TfmDataTusin::ReceiveFolder() + "/hxacc.fbk");
    const std::string target = sys_ + "/0002";
    const hxtest::ScopedWindowHost host;
    // The expected number of requests guards against file routines that no longer match the texts,
    // in which case no request would be caught and the thread check would be empty. Each is slowed
    // by 150, above the allowed gap of 120.
    const auto watch = [&](const std::function<bool()>& call, std::size_t requestsAtLeast) {
        hxtest::ScopedSlowFileOperations requests(
            {"server DEXIST " + target, "server MKDIR " + target, "server FEXIST " + target + "/"}, 150);
        hxtest::WindowGap gap;
        EXPECT_TRUE(gap.Watch(call)) << ::testing::PrintToString(dialogs_->shown);
        EXPECT_GE(requests.Stretches().size(), requestsAtLeast);
        EXPECT_EQ(requests.OnWindowThread(), 0) << "of " << requests.Stretches().size() << " requests";
        EXPECT_LT(requests.LongestGap(gap), 120) << gap.fired.size() << " firings";
    };
    TfmDataTusin& receiver = Form(2, target);
    // The folder has not been made by the test; asking for it, making it and asking for its
    // database are requests to the server.
    watch([&] { return receiver.RestoreReceived(true); }, 3);
    EXPECT_EQ(Scalar(server.DatabaseName(target + "/hxacc.fdb"), "SELECT SHOUGOU FROM ACCDEF1"), "株式会社山田商店");
    EXPECT_EQ(Scalar(server.DatabaseName(target + "/hxacc.fdb"), "SELECT SUM(SIWAKECOUNT) FROM SISETUMST"), "42");
    EXPECT_EQ(Scalar(server.DatabaseName(target + "/hxacc.fdb"), "SELECT CLOUD_LINE FROM ACCDEF1"), "0");
    EXPECT_TRUE(dialogs_->shown.empty()) << ::testing::PrintToString(dialogs_->shown);

    // The record is read from the restored data itself, so the comparison finds it equal, returns
    // true and asks nothing. What is measured is only where its requests are made.
    TDataInfomationRec same;
    TDataInfomation info;
    info.DataConnectMode = 1;
    info.RefreshIniFile(target, "");
    info.ReadDataIni(target, same);
    watch([&] { return receiver.VerifyFromRecord("復元", same, target); }, 2);

    // A check-out asks whether the data set is in use: the server's name of
    // its file and the server's list of attachments, off the window thread.
    Exec(server.DatabaseName(sys_ + "/hxaccdef.fdb"),
         "INSERT INTO DATALIST (REC,GROUPID,ENTTEXT,PASNAME,NENDO) VALUES (2,10000,'名前','" + target + "',1)");
    // Without the file the check-out ends with the message about the missing backup. The question
    // whether the data is in use comes before that, so it is still covered, without a second
    // restore.
    fs::remove(TfmDataTusin::ReceiveFolder() + "/hxacc.fbk");
    dialogs_->shown.clear();
    {
        hxtest::ScopedSlowStatements names({"LONGTOSHORTFILENAME"}, 150);
        // Replaces the form that receiver refers to, which must not be used from here on.
        TfmDataTusin& checkOut = Form(22, target);
        hxtest::WindowGap gap;
        EXPECT_FALSE(gap.Watch([&] { return checkOut.RestoreReceived(true); }));
        EXPECT_EQ(dialogs_->shown, std::vector<std::string>{"この場所には、バックアップファイル(hxacc.fbk)がありませんでした。\r"});
        ASSERT_GE(names.Stretches().size(), 1u);
        EXPECT_EQ(names.OnWindowThread(), 0);
        EXPECT_LT(names.LongestGap(gap), 120) << gap.fired.size() << " firings";
    }
    // Closed here because the server ends with this test body, before TearDown frees the data
    // module.
    DM->IBDatabaseDEF.Close();
}

}  // namespace
