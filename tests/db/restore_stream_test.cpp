// A restore of a backup that carries the information trailer reads the part
// before the trailer straight from the user's file: through the embedded
// engine's services, a server's services and gbak against a server, no
// second copy of the backup is written anywhere, and nothing is left behind.
#include "mynumber_fixture.h"

#include "db/backup_restore_thread.h"
#include "tests/support/firebird_server.h"
#include "tests/support/inode_watch.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <set>

using namespace mntest;
namespace fs = std::filesystem;

namespace {

hxtest::FirebirdServer& Server()
{
    static auto server = std::make_unique<hxtest::FirebirdServer>();
    return *server;
}

enum class Way { EmbeddedServices, ServerServices, ServerGbak };

class RestoreStream : public MyNumberRoot, public ::testing::WithParamInterface<Way> {
protected:
    void SetUp() override
    {
        MyNumberRoot::SetUp();
        MakeDataSet();
        for (const std::string& d : {backupDir_, targetDir_, tempDir_}) fs::create_directories(d);
        SystemDef.WinTempFolder = tempDir_;
        SystemDef.ExeFolder = root_ / "bin";   // no gbak of its own there: the one on PATH
        if (GetParam() != Way::EmbeddedServices) {
            SystemDef.DbUser = Server().User();
            SystemDef.DbPassword = Server().Password();
        }
    }
    std::string BackupFile() const { return backupDir_ + "/hxacc.gbk"; }
    std::string TargetDb() const { return targetDir_ + "/hxacc.fdb"; }

    // A backup of the company database with its trailer, as a save writes it.
    void MakeBackup()
    {
        Exec(CompanyDb(), "INSERT INTO SIWAKE (REC, SWKREC, TAISHAKU, HIZUKE, KCODE, TEKTEXT, DELFLG) "
                          "SELECT R, R, 1, DATE '2025-04-01', '100', 'entry ' || R, IIF(MOD(R, 10) = 0, 1, 0) FROM "
                          "(SELECT ROW_NUMBER() OVER () AS R FROM RDB$FIELDS ROWS 300)");
        TBackupRestoreThread b(true);
        b.Job = 0;
        b.SourcePath = CompanyDb();
        b.BackupPath = BackupFile();
        b.WriteInfo = 1;
        b.Shougou = "テスト商事";
        b.Siwake = Exec(CompanyDb(), "SELECT COALESCE(SUM(SIWAKECOUNT), 0) AS N FROM SISETUMST");
        b.TotalSiwake = b.Siwake + Exec(CompanyDb(), "SELECT COUNT(*) AS N FROM SIWAKE WHERE DELFLG IN (1,2) AND TAISHAKU=1");
        b.DataVersion = "12.0.0";
        RunBackupRestoreJob(b, 20);
        ASSERT_TRUE(b.Ok) << (dialogs_->shown.empty() ? "" : dialogs_->shown[0].text);
        ASSERT_GE(TBackupRestoreThread::BackupDataLength(BackupFile()), 0) << "the backup has its trailer";
    }
    std::unique_ptr<TBackupRestoreThread> RestoreJob()
    {
        auto t = std::make_unique<TBackupRestoreThread>(true);
        t->Job = 1;
        t->SourcePath = TargetDb();
        t->BackupPath = BackupFile();
        t->MyNumberCheck = false;
        t->ReadBackupInfo(BackupFile(), true);
        if (GetParam() != Way::EmbeddedServices) t->HostName = Server().Host();
        if (GetParam() == Way::ServerGbak) t->UseGbak = 1;   // no file-manager database: gbak against the server
        return t;
    }

    std::string backupDir_ = root_ / "bk";
    std::string targetDir_ = root_ / "d2";
    std::string tempDir_ = root_ / "tmp";
};

TEST_P(RestoreStream, TheRestoreWritesNoSecondCopyAndLeavesNothingBehind)
{
    MakeBackup();
    const std::string saved = hxtest::ReadFileBytes(BackupFile());
    auto r = RestoreJob();
    std::set<std::string> named;
    {
        hxtest::InodeWatch watch({root_.Path()});
        RunBackupRestoreJob(*r, 20);
        watch.Stop();
        named = watch.Named();
    }
    ASSERT_TRUE(r->Ok) << r->ErrMessage << " " << r->ErrDetail << (dialogs_->shown.empty() ? "" : dialogs_->shown[0].text);
    if (GetParam() != Way::EmbeddedServices) server_ = &Server();
    EXPECT_EQ(Exec(TargetDb(), "SELECT COUNT(*) AS N FROM SIWAKE"), 300);
    EXPECT_EQ(Exec(TargetDb(), "SELECT COUNT(*) AS N FROM ACCDEF1 WHERE SHOUGOU=:P1", {"テスト商事"}), 1);
    EXPECT_EQ(hxtest::ReadFileBytes(BackupFile()), saved) << "the user's backup keeps its trailer byte for byte";
    // What the restore may make: the new database beside the target, renamed
    // over it, and the tool's log; never a file with the backup in it.
    const std::set<std::string> allowed = {TargetDb(), TargetDb() + ".new", tempDir_ + "/gbak.log"};
    for (const std::string& path : named)
        EXPECT_TRUE(allowed.count(path)) << path << " was made during the restore";
    for (const auto& e : fs::directory_iterator(backupDir_)) EXPECT_EQ(e.path().string(), BackupFile());
    for (const auto& e : fs::directory_iterator(targetDir_)) EXPECT_EQ(e.path().string(), TargetDb());
}

INSTANTIATE_TEST_SUITE_P(Ways, RestoreStream,
                         ::testing::Values(Way::EmbeddedServices, Way::ServerServices, Way::ServerGbak),
                         [](const ::testing::TestParamInfo<Way>& info) {
                             switch (info.param) {
                             case Way::EmbeddedServices: return std::string("EmbeddedServices");
                             case Way::ServerServices: return std::string("ServerServices");
                             default: return std::string("ServerGbak");
                             }
                         });

// A backup that is shorter than the restore was told to read is refused with
// the read failure; the target stays as it was.
class RestorePrefix : public MyNumberRoot {};

TEST_F(RestorePrefix, ABackupShorterThanItsDataIsAReadFailure)
{
    MakeDataSet("元のデータ");
    const std::string backup = root_ / "x.fbk";
    ASSERT_TRUE(DM->BackupFDB(TDM::kProtocolLocal, "", CompanyDb(), backup, true));
    const auto size = static_cast<std::int64_t>(fs::file_size(backup));
    for (const bool gbak : {false, true}) {
        SCOPED_TRACE(gbak ? "gbak" : "services");
        dialogs_->shown.clear();
        const bool ok = gbak ? DM->RestoreFDBGbak(TDM::kProtocolLocal, "127.0.0.1", CompanyDb(), backup, 1, std::nullopt, size + 1)
                             : DM->RestoreFDB(TDM::kProtocolLocal, "", CompanyDb(), backup, 1, std::nullopt, size + 1);
        EXPECT_FALSE(ok);
        ASSERT_EQ(dialogs_->shown.size(), 1u);
        EXPECT_NE(dialogs_->shown[0].text.find("データベースの復元に失敗しました。"), std::string::npos);
        EXPECT_NE(dialogs_->shown[0].text.find("バックアップファイルの読み込みに失敗しました。"), std::string::npos);
        EXPECT_EQ(Exec(CompanyDb(), "SELECT COUNT(*) AS N FROM ACCDEF1 WHERE SHOUGOU=:P1", {"元のデータ"}), 1);
        EXPECT_FALSE(fs::exists(CompanyDb() + ".new"));
    }
}

}  // namespace
