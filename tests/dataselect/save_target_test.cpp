// The save's target checked before the backup: a folder is made when missing,
// a medium that cannot be written and a folder that cannot be made are told
// with the system's reason, and the check leaves nothing behind.
#include "dataselect/save_target.h"
#include "tests/support/read_only_folder.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

std::size_t Entries(const std::string& folder)
{
    std::size_t n = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(folder)) ++n;
    return n;
}

TEST(SaveTarget, AWritableFolderIsMadeWhenMissingAndKeepsNothingOfTheCheck)
{
    hxtest::TempDir dir;
    hxtest::WriteFileBytes(dir / "hxacc.fbk", "old");
    EXPECT_TRUE(CheckSaveTarget(dir.Path()).Ok());
    EXPECT_EQ(Entries(dir.Path()), 1u);
    EXPECT_EQ(hxtest::ReadFileBytes(dir / "hxacc.fbk"), "old");

    const std::string made = dir / "ＵＳＢ/保存先/";
    const TSaveTargetProblem p = CheckSaveTarget(made);
    EXPECT_TRUE(p.Ok()) << p.First << " " << p.Second;
    EXPECT_TRUE(fs::is_directory(made));
    EXPECT_EQ(Entries(made), 0u);
}

TEST(SaveTarget, AReadOnlyMediumIsToldWithTheReasonAndKeepsItsBackup)
{
    hxtest::TempDir dir;
    const std::string medium = dir / "medium";
    fs::create_directories(medium);
    hxtest::WriteFileBytes(medium + "/hxacc.fbk", "old");
    hxtest::ReadOnlyFolder readOnly(medium);
    if (!readOnly.Ready()) GTEST_SKIP() << readOnly.Why();

    const TSaveTargetProblem p = CheckSaveTarget(medium);
    EXPECT_EQ(p.First, "保存先の場所に書き込みできないため、保存できません。");
    // Mounted read-only as root, a folder without write permission otherwise.
    const std::string reason = ::geteuid() == 0 ? "読み取り専用のファイルシステムです" : "アクセスする権限がありません";
    EXPECT_EQ(p.Second, "「" + medium + "」（" + reason + "）。書き込みできる場所を選んで下さい。");
    EXPECT_EQ(hxtest::ReadFileBytes(medium + "/hxacc.fbk"), "old");
    EXPECT_EQ(Entries(medium), 1u);

    // A folder to be made on it gives the reason too.
    const TSaveTargetProblem below = CheckSaveTarget(medium + "/new");
    EXPECT_EQ(below.First, "バックアップフォルダの作成に失敗しました。");
    EXPECT_EQ(below.Second, "フォルダ「" + medium + "/new」を作成できませんでした（" + reason + "）。");
}

TEST(SaveTarget, AFolderThatCannotBeMadeIsToldWithTheReason)
{
    hxtest::TempDir dir;
    hxtest::WriteFileBytes(dir / "file", "x");
    const TSaveTargetProblem p = CheckSaveTarget(dir / "file/backup");
    EXPECT_EQ(p.First, "バックアップフォルダの作成に失敗しました。");
    EXPECT_EQ(p.Second, "フォルダ「" + (dir / "file/backup") + "」を作成できませんでした（フォルダではありません）。");
}

}  // namespace
