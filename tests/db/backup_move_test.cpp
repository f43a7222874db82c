// The stand-alone backup onto another file system: the backup that is there
// stays until the new one is whole beside it, and a failed save leaves no
// work file. The validation's own failures count as failures.
#include "dm_fixture.h"

#include "platform/file_move.h"
#include "tests/support/other_file_system.h"

#include <algorithm>
#include <cerrno>
#include <stdexcept>

using namespace dmtest;
namespace fs = std::filesystem;

namespace {


class BackupMove : public DataRoot {
protected:
    void SetUp() override
    {
        DataRoot::SetUp();
        MakeCompanyDb();
    }
    void TearDown() override
    {
        platform::MoveCopyFault = nullptr;
        DataRoot::TearDown();
    }
    std::string Db() const { return dataDir_ + "/hxacc.fdb"; }
    std::string Work() const { return dataDir_ + "/hxacc.fb_"; }
    hxtest::OtherFileSystemDir medium_{root_.Path()};
};

TEST_F(BackupMove, OntoAnotherDiskTheNewBackupReplacesTheOlderAndRestores)
{
    if (!medium_.Usable()) GTEST_SKIP() << medium_.Reason();
    const std::string backup = medium_ / "hxacc.fbk";
    hxtest::WriteFileBytes(backup, "older backup");
    ASSERT_TRUE(DM->BackupFDB(TDM::kProtocolLocal, "", Db(), backup, false))
        << (dialogs_->shown.empty() ? "" : dialogs_->shown[0].text);
    EXPECT_TRUE(dialogs_->shown.empty());
    EXPECT_FALSE(fs::exists(Work()));
    EXPECT_EQ(hxtest::FolderNames(medium_.Path()), std::vector<std::string>{"hxacc.fbk"});
    EXPECT_GT(fs::file_size(backup), 100000u);
    fs::create_directories(sysDir_ + "/d2");
    ASSERT_TRUE(DM->RestoreFDB(TDM::kProtocolLocal, "", sysDir_ + "/d2/hxacc.fdb", backup, 1));
    EXPECT_EQ(hxtest::ColumnOf(sysDir_ + "/d2/hxacc.fdb", "SELECT COUNT(*) FROM RDB$RELATIONS"),
              hxtest::ColumnOf(Db(), "SELECT COUNT(*) FROM RDB$RELATIONS"));
}

// The copy onto the other disk breaks off halfway (a full stick): the older
// backup is untouched, neither work file stays, and the message names the
// file and the reason.
TEST_F(BackupMove, ACopyThatBreaksOffKeepsTheOlderBackupAndLeavesNoWorkFile)
{
    if (!medium_.Usable()) GTEST_SKIP() << medium_.Reason();
    const std::string backup = medium_ / "hxacc.fbk";
    hxtest::WriteFileBytes(backup, "older backup");
    platform::MoveCopyFault = [](std::uint64_t written) { return written > 0 ? ENOSPC : 0; };
    EXPECT_FALSE(DM->BackupFDB(TDM::kProtocolLocal, "", Db(), backup, false));
    EXPECT_EQ(hxtest::ReadFileBytes(backup), "older backup");
    EXPECT_EQ(hxtest::FolderNames(medium_.Path()), std::vector<std::string>{"hxacc.fbk"});
    EXPECT_FALSE(fs::exists(Work()));
    ASSERT_EQ(dialogs_->shown.size(), 1u);
    const std::string& text = dialogs_->shown[0].text;
    EXPECT_NE(text.find("データベースのバックアップに失敗しました。"), std::string::npos) << text;
    EXPECT_NE(text.find("データベースバックアップファイルのMoveに失敗しました。"), std::string::npos) << text;
    EXPECT_NE(text.find(Work() + " → " + backup), std::string::npos) << text;
    EXPECT_NE(text.find("理由: ディスクの空き容量が不足しています"), std::string::npos) << text;
}

// The validation's run ends with an exception that is not the engine's word
// on the file: the database is not reported as usable.
TEST_F(BackupMove, AValidationEndedByAnotherExceptionIsAFailure)
{
    const auto saved = TDM::ValidateRunProc;
    TDM::ValidateRunProc = [](platform::fb::ServiceManager& svc, const std::string&) -> std::vector<std::string> {
        svc.Attach();
        throw std::runtime_error("output unreadable");
    };
    const TDM::TValidateResult result = DM->ValidateFDBResult(TDM::kProtocolLocal, "", Db());
    const bool usable = DM->ValidateFDB(TDM::kProtocolLocal, "", Db());
    TDM::ValidateRunProc = saved;
    EXPECT_EQ(result, TDM::TValidateResult::Failed);
    EXPECT_FALSE(usable);
    EXPECT_TRUE(dialogs_->shown.empty());
    // The real run again: the database is sound.
    EXPECT_TRUE(DM->ValidateFDB(TDM::kProtocolLocal, "", Db()));
}

}  // namespace
