// The company data that a send, a receive, a save, a restore and an update
// write outside the data folders, with the folders as the program's set-up
// derives them from a shared temporary folder (HX_TEMP_DIR, sticky and
// world-writable as /tmp): every file the user's alone (0600) in a folder of
// the user's alone (0700), and nothing in what another user prepared there.
#include "app/environment.h"
#include "comm/data_tusin.h"
#include "db/app_ini_settings.h"
#include "db/backup_restore_thread.h"
#include "db/common/accrecord.h"
#include "db/common/message_dialogs.h"
#include "db/data_module.h"
#include "dbupdate/db_update_box.h"
#include "dbupdate/db_update_record.h"
#include "platform/folders.h"
#include "platform/share_roots.h"
#include "tests/app/app_test_env.h"
#include "tests/comm/tusin_test_support.h"
#include "tests/dataselect/sentaku_box_test_util.h"
#include "tests/support/ftp_server.h"
#include "tests/support/inode_watch.h"
#include "tests/support/made_once.h"
#include "ui/message_box.h"
#include "ui/xplbutton.h"

#include <QCheckBox>
#include <QPointer>
#include <QTableWidget>

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using hxtest::FtpServer;

constexpr uid_t kOther = 65534;

class Boxes : public IMessageBoxHost {
public:
    int ShowMessageBox2(TMessage2InfoRec&) override { return 1; }
    int ShowMessageBox(TMessageInfoRec&) override { return 1; }   // the consent to a comparison's differences
};

// The form of a send, with a look at the files at the point where the
// package is complete and not yet deleted (the web hand-over).
class SendForm : public TfmDataTusin {
public:
    using TfmDataTusin::ReceiveDataSet;
    using TfmDataTusin::SendDataSet;
    std::function<void()> whilePacked;
    bool SendToWebAnalysis() override
    {
        if (whilePacked) whilePacked();
        return true;
    }
};

// Regular files under folder, links not followed.
std::vector<std::string> FilesUnder(const std::string& folder)
{
    std::vector<std::string> out;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_regular_file(ec) && !it->is_symlink(ec)) out.push_back(it->path().string());
    return out;
}

// What another user gets when opening path for reading: 0 or the errno.
int OpenedBy(uid_t uid, const std::string& path)
{
    return hxtest::RunAsUser(uid, [&] {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return errno;
        ::close(fd);
        return 0;
    });
}

class WorkFolders : public ::testing::Test {
protected:
    // One program environment and demo root for the suite: the engine's root
    // folder (in the runtime folder) serves the whole process.
    static void SetUpTestSuite()
    {
        env_ = new apptest::ProgramEnv();
        schematool::DemoOptions options;
        options.appDataDir = env_->Root() + "/appdata";
        options.entriesPerCompany = 20;
        demo_ = new schematool::DemoRoot(hxtest::CopyOfDemoRoot(options));
    }
    static void TearDownTestSuite()
    {
        delete demo_;
        delete env_;
        demo_ = nullptr;
        env_ = nullptr;
    }
    void SetUp() override
    {
        ResetAccRecordGlobals();
        TfmDataTusin::DefaultStepPause = 0;
        ::chmod(shared_.Path().c_str(), 01777);
        previousDialogs_ = platform::SetDialogHost(dialogs_);
        previousBoxes_ = SetMessageBoxHost(boxes_);
    }
    void TearDown() override
    {
        for (auto& f : forms_)
            if (f) delete f.data();
        form_.reset();
        if (DM) FreeDataModule();
        platform::SetDialogHost(previousDialogs_);
        SetMessageBoxHost(previousBoxes_);
        platform::SetShareRootsFile("");
        platform::ResetShareRoots();
        ResetAccRecordGlobals();
        TfmDataTusin::DefaultStepPause = 0.48;
    }
    // The program's set-up over the demo root and the shared folder, and the
    // data module on its control database.
    void Start()
    {
        TDisplayMetrics metrics{20, 6, 23};
        TFontSpec font;
        SetupEnvironment(metrics, font, [] { return appini::WriteIniFile(true); });
        ASSERT_EQ(SystemDef.SysDir, demo_->dataRoot + "/data");
        SystemDef.OpCode = 100000010;   // the demo's operator 10
        SystemDef.JobLevel = 9;
        CreateDataModule();
        ASSERT_TRUE(DM->fnAccDefConnected("", 1));
    }
    static std::string Company(int i) { return demo_->companies.at(static_cast<std::size_t>(i)).folder; }
    void Open(const std::string& folder)
    {
        if (DM->IBDatabaseDAT.Connected()) DM->fnAccDatDisconnect(SystemDef.DataDir, 1, 0);
        SystemDef.DataDir = folder;
        ASSERT_TRUE(DM->fnAccDatConnected("", folder, 1));
        ASSERT_TRUE(DM->fnGetAccInfo());
        AccInf.PASWORD = "pw1";
        AccInf.WEB_HOLDER = FtpServer::User;
    }
    SendForm& Form(int kind)
    {
        form_ = std::make_unique<SendForm>();
        form_->FSyoriType = kind;
        form_->FBackupFileName = "hxacc.fbk";
        form_->FCloudKind = 1;   // the web hand-over is where the test looks
        form_->FServerInfo.FtpHost = "127.0.0.1";
        form_->FServerInfo.FtpPassword = FtpServer::Password;
        form_->FServerInfo.Slots[0].DataName = AccInf.ENTTEXT;
        form_->FServerInfo.Slots[0].DataPassword = "pw1";
        form_->PerfectGrid1()->setRowCount(10);
        form_->PerfectGrid1()->setCurrentCell(0, 0);
        return *form_;
    }
    // A data-set send of company 0 to slot 1.
    bool Send()
    {
        relay_.server.SetAnswer(1820, hxtest::RelayStampedAnswer("202612160312", "000"));
        fs::create_directories(ftp_.Path("01"));
        Open(Company(0));
        return !Form(1).SendDataSet();
    }
    // Slot 1 received over company 1, the differences consented to.
    bool Receive()
    {
        relay_.server.SetAnswer(1830, hxtest::RelayStampedAnswer("202612160420", "000"));
        const std::string name = AccInf.ENTTEXT;
        Open(Company(1));
        SendForm& form = Form(2);
        form.FServerInfo.Slots[0].DataName = name;
        DM->fnAccDatDisconnect(Company(1), 1, 0);
        tusintest::OnModal<TMessageBox>([](TMessageBox* box) {
            box->AgreeBox()->setChecked(true);
            box->OkButton()->Click();
        });
        return !form.ReceiveDataSet();
    }
    // The data-selection dialog's save into the work folder (the carry-out's).
    bool Save()
    {
        if (DM->IBDatabaseDAT.Connected()) DM->fnAccDatDisconnect(SystemDef.DataDir, 1, 0);
        SystemDef.DataDir.clear();
        TDataSentakuBox* box = OpenSentakuBox("SyoriType=0", forms_);
        return box->SelectDataFolder(Company(0)) && box->SaveData(SystemDef.WinTempFolder) == 1;
    }
    // ... and that backup, without its trailer, restored over company 1 (the
    // carry-back's): first into the data root's temp folder for the comparison.
    bool Restore()
    {
        const std::string backup = SystemDef.WinTempFolder + "/hxacc.fbk";
        const auto trailer = hxtest::ReadFileBytes(backup).rfind(BackupInfoMarker);
        if (trailer == std::string::npos) return false;
        fs::resize_file(backup, trailer);
        TDataSentakuBox* box = OpenSentakuBox("SyoriType=0", forms_);
        return box->SelectDataFolder(Company(1)) && box->RestoreData(SystemDef.WinTempFolder) == 1;
    }
    // Company 0 marked 11.1.0 and brought to 12.0.0 by the real step, with its backup.
    bool Update()
    {
        Open(Company(0));
        tusintest::Scalar(Company(0) + "/hxacc.fdb", "UPDATE ACCVERSION SET MAJOR=11,MINOR1=1,MINOR2=0");
        TDbUpdateBox box;
        box.Setup(1, "");
        return box.NeedUpdate && box.btnOkClick() == platform::mrOk;
    }

    inline static apptest::ProgramEnv* env_ = nullptr;
    inline static schematool::DemoRoot* demo_ = nullptr;
    hxtest::TempDir shared_{"hx-shared-temp"};
    hxtest::ScopedEnv temp_{"HX_TEMP_DIR", shared_.Path()};
    FtpServer ftp_;
    tusintest::RelayEnv relay_;
    hxtest::ScopedEnv ftpPort_{"HX_RELAY_FTP_PORT", std::to_string(ftp_.Port())};
    std::shared_ptr<tusintest::ScriptedDialogs> dialogs_ = std::make_shared<tusintest::ScriptedDialogs>();
    std::shared_ptr<Boxes> boxes_ = std::make_shared<Boxes>();
    std::shared_ptr<platform::IDialogHost> previousDialogs_;
    std::shared_ptr<IMessageBoxHost> previousBoxes_;
    std::unique_ptr<SendForm> form_;
    std::vector<QPointer<TDataSentakuBox>> forms_;
};

// Each road watched from its start: every file and folder that appeared
// under the shared temporary folder or the data root's temp folder, with its
// mode in the end (also when the road deleted it again).
TEST_F(WorkFolders, EveryFileOfTheRoadsIsTheUsersAloneInAFolderOfTheUsersAlone)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    const std::string work = SystemDef.WinTempFolder, temp = SystemDef.TempFolder;
    // The update's backup is named after its database.
    const std::string updateBackup =
        "temp:/" + platform::ExtractFileName(DbUpdateBackupPath(DbUpdateDatabaseName("", Company(0) + "/hxacc.fdb")));
    const struct Road {
        const char* name;
        std::function<bool()> run;
        std::vector<std::string> written;   // some of what it must have written
    } roads[] = {
        {"send", [this] { return Send(); }, {"/ComS/hxacc.fbk", "/ComS/hxacc.lzh", "/ComS/hxacc.wen"}},
        {"receive", [this] { return Receive(); }, {"/ComR/hxacc.wen", "/ComR/hxacc.lzh", "/ComR/hxacc.fbk", "temp:/hxacc.fbk"}},
        {"save", [this] { return Save(); }, {"/hxacc.fbk"}},
        {"restore", [this] { return Restore(); }, {"temp:/hxacc.fbk", "temp:/hxacc.fdb"}},
        {"update", [this] { return Update(); }, {updateBackup, "/hxzdataup.sql", "/hxzdataup.log"}},
    };
    for (const Road& road : roads) {
        SCOPED_TRACE(road.name);
        hxtest::InodeWatch watch({shared_.Path(), temp});
        ASSERT_TRUE(road.run()) << ::testing::PrintToString(dialogs_->shown);
        for (const hxtest::InodeWatch::Entry& e : watch.Stop()) {
            if (e.paths.front() == shared_.Path()) continue;   // the shared folder itself
            const std::string name = ::testing::PrintToString(e.paths);
            EXPECT_EQ(e.uid, ::geteuid()) << name;
            if (S_ISDIR(e.mode)) EXPECT_EQ(e.mode & 07777, 0700u) << name;
            else if (S_ISREG(e.mode)) EXPECT_EQ(e.mode & 07777, 0600u) << name;
            else ADD_FAILURE() << name << " is neither a file nor a folder";
        }
        for (const std::string& w : road.written) {
            const std::string path = w.rfind("temp:", 0) == 0 ? temp + w.substr(5) : work + w;
            EXPECT_TRUE(watch.Named().count(path)) << path << " not written; seen: " << ::testing::PrintToString(watch.Named());
        }
    }
}

// Another user prepares the shared folder's ComS (their folder, a link to
// their folder, a folder everybody may write into): the send works in the
// user's own folder, and no file of it can be opened by that user.
TEST_F(WorkFolders, AComSThatAnotherUserPreparedIsNeverUsed)
{
    if (::geteuid() != 0) GTEST_SKIP() << "preparing folders as another user needs root";
    const std::string coms = shared_ / "ComS", theirs = shared_ / "theirs";
    const struct Variant {
        const char* name;
        std::function<int()> prepare;   // run as the other user
    } variants[] = {
        {"their folder", [&] { return ::mkdir(coms.c_str(), 0755); }},
        {"a link to their folder",
         [&] { return ::mkdir(theirs.c_str(), 0777) == 0 ? ::symlink(theirs.c_str(), coms.c_str()) : -1; }},
        {"open to everybody", [&] { return ::mkdir(coms.c_str(), 0777) == 0 ? ::chmod(coms.c_str(), 0777) : -1; }},
    };
    ASSERT_NO_FATAL_FAILURE(Start());
    for (const Variant& v : variants) {
        SCOPED_TRACE(v.name);
        fs::remove_all(coms);
        fs::remove_all(theirs);
        ASSERT_EQ(hxtest::RunAsUser(kOther, v.prepare), 0);
        std::vector<std::string> packed;
        const auto look = [&] {
            packed = FilesUnder(shared_.Path());
            for (const std::string& f : packed) EXPECT_EQ(OpenedBy(kOther, f), EACCES) << f;
        };
        relay_.server.SetAnswer(1820, hxtest::RelayStampedAnswer("202612160312", "000"));
        fs::create_directories(ftp_.Path("01"));
        Open(Company(0));
        SendForm& form = Form(1);
        form.whilePacked = look;
        EXPECT_FALSE(form.SendDataSet()) << ::testing::PrintToString(dialogs_->shown);
        EXPECT_GE(packed.size(), 3u) << "the backup, the archive and the encrypted file";
        for (const std::string& f : FilesUnder(shared_.Path())) EXPECT_EQ(OpenedBy(kOther, f), EACCES) << f;
        EXPECT_TRUE(FilesUnder(theirs).empty());
        if (!fs::is_symlink(coms)) {
            EXPECT_TRUE(FilesUnder(coms).empty());
        }
    }
}

// The user's own work folder inside the shared one, prepared by another
// user: the set-up refuses it with a message that names it, and one made
// unsafe while the program runs makes the send refuse before anything is
// written.
TEST_F(WorkFolders, AWorkFolderThatAnotherUserPreparedIsRefused)
{
    if (::geteuid() != 0) GTEST_SKIP() << "preparing folders as another user needs root";
    const std::string work = shared_ / ("hx-" + std::to_string(::getuid()));
    ASSERT_EQ(hxtest::RunAsUser(kOther, [&] { return ::mkdir(work.c_str(), 0700); }), 0);
    try {
        Start();
        ADD_FAILURE() << "the set-up used " << SystemDef.WinTempFolder;
    } catch (const EInitError& e) {
        EXPECT_EQ(std::string(e.what()).rfind("作業用フォルダ " + work + " は他のユーザー (uid 65534) の所有であるため", 0), 0u)
            << e.what();
    }

    fs::remove_all(work);
    ASSERT_NO_FATAL_FAILURE(Start());
    fs::remove_all(work);
    ASSERT_EQ(hxtest::RunAsUser(kOther, [&] { return ::mkdir(work.c_str(), 0777) == 0 ? ::chmod(work.c_str(), 0777) : -1; }),
              0);
    Open(Company(0));
    EXPECT_TRUE(Form(1).SendDataSet());
    ASSERT_FALSE(dialogs_->shown.empty());
    EXPECT_NE(dialogs_->shown.back().find("作業用フォルダ " + work + " は他のユーザー (uid 65534) の所有であるため使用できません。"),
              std::string::npos)
        << dialogs_->shown.back();
    EXPECT_TRUE(FilesUnder(shared_.Path()).empty());
    EXPECT_TRUE(relay_.server.Requests().empty());
}

}  // namespace
