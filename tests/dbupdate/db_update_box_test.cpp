/*
 * Checks which update steps TDbUpdateBox offers for a given version and how it words them. Setup
 * takes a mode, 1 for the company step table and 0 for the control one, and a version text; steps
 * newer than that version become Items, and FirstIndex, LastIndex, BackupWeight and the texts
 * follow from them. The last test passes an empty text, so the version comes from the connected
 * database instead. EditionKind is global state, which is why tests reset the globals.
 */
#include "dbupdate/db_update_box.h"
#include "tests/db/dm_fixture.h"

#include "db/common/appinfo.h"

namespace {

TEST(DbUpdateBox, StepTablesInAscendingOrderEndingWithBackupSteps)
{
    ResetAccRecordGlobals();
    TDbUpdateBox box;
    ASSERT_EQ(box.ControlSteps().size(), 18u);
    ASSERT_EQ(box.CompanySteps().size(), 58u);
    for (const auto* table : {&box.ControlSteps(), &box.CompanySteps()}) {
        for (std::size_t i = 1; i < table->size(); ++i) {
            const auto& a = (*table)[i - 1];
            const auto& b = (*table)[i];
            // The comparison is strict, so two steps with the same version fail as well as two in
            // the wrong order.
            EXPECT_LT(std::make_tuple(a.Major, a.Minor1, a.Minor2), std::make_tuple(b.Major, b.Minor1, b.Minor2)) << i;
        }
        EXPECT_EQ(table->back().Major, 12);
        EXPECT_EQ(table->back().BackupFlag, 1);
    }
    EXPECT_EQ(box.CompanySteps()[6].Title, "過年度残高の修復 ");
    EXPECT_EQ(box.ControlSteps()[16].Memo, "１）新元号「令和」を追加しました。\r２）クラウドシェア機能を追加しました。");
}

TEST(DbUpdateBox, PendingStepsOfACompanyVersion)
{
    ResetAccRecordGlobals();
    TDbUpdateBox box;
    box.Setup(1, "11.0.0");
    EXPECT_TRUE(box.NeedUpdate);
    ASSERT_EQ(box.Items.size(), 3u);
    EXPECT_EQ(box.Items[0].Caption, "11.0.1");
    EXPECT_EQ(box.Items[2].Caption, "12.0.0");
    EXPECT_EQ(box.BackupWeight(), 3);
    EXPECT_EQ(box.MemoText, box.CompanySteps()[box.FirstIndex()].Memo);
    EXPECT_EQ(box.LastIndex(), 57);

    box.Setup(1, "11.1.0");
    EXPECT_TRUE(box.NeedUpdate);
    ASSERT_EQ(box.Items.size(), 1u);
    EXPECT_EQ(box.Items[0].Caption, "12.0.0");
    EXPECT_EQ(box.BackupWeight(), 1);

    // A version equal to the last step and one beyond it give the same result: no item, and -1 as
    // the first index.
    for (const char* v : {"12.0.0", "13.0.0"}) {
        box.Setup(1, v);
        EXPECT_FALSE(box.NeedUpdate) << v;
        EXPECT_EQ(box.FirstIndex(), -1);
        EXPECT_EQ(box.BackupWeight(), 0);
    }

    box.Setup(1, "0.2.0");
    EXPECT_EQ(box.Items.front().Caption, "0.2.1");
    int weight = 0;
    // Index 6 is step 0.2.1, the first after 0.2.0, so the weight is the sum of BackupFlag over
    // the 52 steps from there to index 57.
    for (std::size_t i = 6; i < 58; ++i) weight += box.CompanySteps()[i].BackupFlag;
    EXPECT_EQ(box.BackupWeight(), weight);

    // A text that is not three numbers counts as 0.0.0: everything is pending.
    for (const char* v : {"12.0", "12.0.0.1"}) {
        box.Setup(1, v);
        EXPECT_EQ(box.CurrentVersionText(), "0.0.0") << v;
        EXPECT_EQ(box.Items.size(), 58u) << v;
    }
    EXPECT_EQ(box.TitleText1, "会計データの更新を行います。");
    EXPECT_TRUE(box.AgreeVisible);
    EXPECT_TRUE(box.CancelVisible);
}

TEST(DbUpdateBox, ControlModeAndEditionTexts)
{
    ResetAccRecordGlobals();
    TDbUpdateBox box;
    box.Setup(0, "11.0.1");
    EXPECT_TRUE(box.NeedUpdate);
    ASSERT_EQ(box.Items.size(), 1u);
    EXPECT_EQ(box.Items[0].Title, "仕訳入力の禁止設定");
    EXPECT_FALSE(box.CancelVisible);
    EXPECT_EQ(box.TitleText1, "システムデータの更新を行います。");
    EXPECT_TRUE(box.TitleText2.empty());

    // Set before the box is built and set up, and reset at the end so that later tests don't
    // inherit it.
    EditionKind = 1;
    TDbUpdateBox edition;
    edition.Setup(1, "8.0.3");
    ASSERT_FALSE(edition.Items.empty());
    EXPECT_EQ(edition.Items[0].Caption, "9.0.0");
    EXPECT_EQ(edition.Items[0].Title, "機能強化および不具合修正");
    ResetAccRecordGlobals();
}

// Without a version text the version is read from the database.
class DbUpdateVersion : public dmtest::DataRoot {};

TEST_F(DbUpdateVersion, ReadsFromTheDatabase)
{
    MakeControlDb();
    ASSERT_TRUE(DM->fnAccDefConnected("", 1));
    TDbUpdateBox box;
    box.Setup(0, "");
    EXPECT_EQ(box.CurrentVersionText(), "12.0.0");
    EXPECT_FALSE(box.NeedUpdate);
    EXPECT_FALSE(DM->IBTransactionDEF.InTransaction());
    // The company database is not connected: the error is reported and nothing is pending.
    box.Setup(1, "");
    EXPECT_EQ(box.CurrentVersionText(), "0.0.0");
    EXPECT_TRUE(box.VersionUnread());
    EXPECT_FALSE(box.NeedUpdate);
    // One dialog in total: the control read before it showed none.
    ASSERT_EQ(dialogs_->shown.size(), 1u);
    EXPECT_NE(dialogs_->shown[0].text.find("データベースバージョンの取得に失敗しました。"), std::string::npos);
}

}  // namespace
