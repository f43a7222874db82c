// The update run with fake steps on an embedded company database: backup,
// statuses, restore after a failed step, the refusals and the reconnect.
#include "dbupdate_fixture.h"

#include "dbupdate/db_update_box.h"
#include "dbupdate/db_update_record.h"

#include <algorithm>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

// Starts each test from company data at 11.0.0 with both program connections open, as they are
// when the user presses OK. Fake() replaces the step routines, so the tests follow what the run
// does around the steps: checks, backup, restore and reconnect.
class Run : public dutest::UpdateRoot {
protected:
    void SetUp() override
    {
        UpdateRoot::SetUp();
        MakeControlDb();
        MakeCompanyDb();
        // The memo is the marker: 'before' means untouched or restored data, 'step n' means that
        // fake n was the last to write.
        ExecCompany("UPDATE ACCVERSION SET MAJOR=11,MINOR1=0,MINOR2=0,MEMO='before'");
        // The company settings that the reconnect reads again.
        ExecCompany("INSERT INTO ACCDEF1 (REC, DATATYPE, CODETYPE, SHOUGOU, KISHU, KIMATU, KAISI, SIME, KAISINO, NENDO) "
                    "VALUES (1, 1, 1, 'テスト商事', '2019-04-01', '2020-03-31', '2019-04-01', 99, 4, 2019)");
        // The run closes and reopens these connections, so they must be open at the start for the
        // reconnect checks to mean anything.
        ASSERT_TRUE(DM->fnAccDefConnected("", 1));
        ASSERT_TRUE(DM->fnAccDatConnected("", dataDir_, 0));
    }
    // Puts fake routines into the pending rows (11.0.1, 11.1.0, 12.0.0).
    void Fake(TDbUpdateBox& box, std::vector<int> results)
    {
        // Needs Setup() first, because FirstIndex() gives the place of the first pending row.
        // Result k goes to row FirstIndex() + k: with {1, kDbUpdateFileMissing, 1}, 11.0.1
        // succeeds, 11.1.0 lacks a file and 12.0.0 would succeed. Rows beyond the given results
        // keep their real routines.
        auto& table = box.Steps(1);
        for (std::size_t k = 0; k < results.size(); ++k) {
            const int r = results[k];
            const int n = static_cast<int>(k);
            // The numbers are captured by value because the loop variables are gone when the run
            // calls the routine.
            table[static_cast<std::size_t>(box.FirstIndex()) + k].UpdateProc = [this, r, n] {
                ran_.push_back(n);
                // Each step changes the data, as a real one does.
                ExecCompany("UPDATE ACCVERSION SET MEMO='step " + std::to_string(n) + "'");
                return r;
            };
        }
    }
    // Looks for a whole line, not a part of one, in any of the failure boxes shown so far.
    bool Shown2(const std::string& line) const
    {
        for (const auto& lines : boxes_->boxes2)
            if (std::find(lines.begin(), lines.end(), line) != lines.end()) return true;
        return false;
    }
    // The run's backup, named after the database.
    std::string Backup() const { return DbUpdateBackupPath(DbUpdateDatabaseName("", CompanyDb())); }
    // Positions of the fakes that ran, in order, counted from the first pending step.
    std::vector<int> ran_;
};

TEST_F(Run, FailedStepRestoresTheBackupAndKeepsIt)
{
    TDbUpdateBox box;
    box.Setup(1, "");
    ASSERT_EQ(box.Items.size(), 3u);
    Fake(box, {1, kDbUpdateFileMissing, 1});
    EXPECT_EQ(box.btnOkClick(), platform::mrRetry);
    // The failure of step 1 ends the run, so step 2 is missing here and its status below stays
    // empty.
    EXPECT_EQ(ran_, (std::vector<int>{0, 1}));
    EXPECT_EQ(box.Items[0].Status, "完了");
    // Image 0 marks a step done, image 1 a failed one.
    EXPECT_EQ(box.Items[0].ImageIndex, 0);
    EXPECT_EQ(box.Items[1].Status, "ﾌｧｲﾙ不足");
    EXPECT_EQ(box.Items[1].ImageIndex, 1);
    EXPECT_EQ(box.Items[2].Status, "");
    EXPECT_FALSE(box.Success());
    // Both steps wrote to the memo, the failing one too, so 'before' can only have come from the
    // backup.
    EXPECT_EQ(ReadCompany("SELECT MEMO FROM ACCVERSION"), "before") << "the backup was restored";
    EXPECT_TRUE(Shown2("会計データの更新に失敗しました。"));
    EXPECT_TRUE(fs::exists(Backup()));
    EXPECT_TRUE(Shown2(Backup()));
    EXPECT_TRUE(DM->IBDatabaseDAT.Connected()) << "reconnected";
    EXPECT_FALSE(box.Running());
}

TEST_F(Run, OtherFailuresShowFailed)
{
    for (int code : {kDbUpdateLogFailed, kDbUpdateWorkFailed}) {
        ExecCompany("UPDATE ACCVERSION SET MAJOR=12,MINOR1=0,MINOR2=0");
        TDbUpdateBox box;
        // The version text decides over the table, which already says 12.0.0: from "11.1.0" one
        // step is pending and one fake is enough.
        box.Setup(1, "11.1.0");
        Fake(box, {code});
        // Called without the button handler, so a failure comes back as 0 and not as a modal
        // result.
        EXPECT_EQ(box.ExecuteUpdate(), 0) << code;
        EXPECT_EQ(box.Items[0].Status, "失敗") << code;
        // After a failed run there is no first pending row, so an index needed later has to be
        // taken before the run.
        EXPECT_EQ(box.FirstIndex(), -1);
        EXPECT_EQ(Version(), "12.0.0") << "restored";
    }
}

TEST_F(Run, AllStepsDoneGivesOkAndTheLastVersion)
{
    TDbUpdateBox box;
    box.Setup(1, "");
    Fake(box, {1, 1, 1});
    EXPECT_EQ(box.btnOkClick(), platform::mrOk);
    EXPECT_TRUE(box.Success());
    EXPECT_EQ(box.CurrentVersionText(), "12.0.0");
    for (const auto& item : box.Items) EXPECT_EQ(item.Status, "完了");
    // The last of the three fakes wrote this, so nothing was restored over it.
    EXPECT_EQ(ReadCompany("SELECT MEMO FROM ACCVERSION"), "step 2");
    // A backup is kept only while it may still be needed: success removes it, a failed step leaves
    // it.
    EXPECT_FALSE(fs::exists(Backup()));
    EXPECT_TRUE(boxes_->boxes2.empty());
    EXPECT_TRUE(dialogs_->shown.empty());
    EXPECT_TRUE(DM->IBDatabaseDAT.Connected());
    EXPECT_EQ(AccInf.SHOUGOU, "テスト商事") << "the settings were read again";
}

// The record of the run cannot be written (a folder stands under its name):
// no step runs and the failure gives the system's reason in Japanese.
TEST_F(Run, ARecordThatCannotBeWrittenStopsTheRunWithTheReason)
{
    const std::string record = DbUpdateRecordPath(DbUpdateDatabaseName("", CompanyDb()));
    // A folder under the record's own name makes writing the file fail without touching
    // permissions.
    fs::create_directories(record);
    TDbUpdateBox box;
    box.Setup(1, "");
    Fake(box, {1, 1, 1});
    EXPECT_EQ(box.btnOkClick(), platform::mrRetry);
    EXPECT_TRUE(ran_.empty());
    // The record is written before the first step, so the data has not been changed at this point.
    EXPECT_EQ(ReadCompany("SELECT MEMO FROM ACCVERSION"), "before");
    EXPECT_TRUE(Shown2("データ更新の記録を保存できませんでした。"));
    EXPECT_TRUE(Shown2(record));
    EXPECT_TRUE(Shown2("ファイルではなくフォルダです")) << ::testing::PrintToString(boxes_->boxes2);
}

TEST_F(Run, AnotherAttachmentRefusesTheRun)
{
    platform::fb::Database other;
    other.DatabaseName = CompanyDb();
    other.Params = {"user_name=SYSDBA"};
    // Has to be open before the click and stay open through it, since the run looks for other
    // attachments. It is closed only after the checks.
    other.Open();
    TDbUpdateBox box;
    box.Setup(1, "");
    Fake(box, {1, 1, 1});
    EXPECT_EQ(box.btnOkClick(), platform::mrRetry);
    EXPECT_TRUE(ran_.empty());
    ASSERT_EQ(dialogs_->shown.size(), 1u);
    EXPECT_EQ(dialogs_->shown[0].text,
              "現在、他のオペレータが会計データを利用中です。\rデータベースの更新を行うには、会計データの利用を停止するようにご連絡して下さい。");
    EXPECT_EQ(dialogs_->shown[0].type, platform::MsgType::Information);
    EXPECT_EQ(dialogs_->shown[0].buttons, platform::mbYes);
    // The check for other users comes before the backup; the program's own connection, closed for
    // it, must be open again afterwards.
    EXPECT_FALSE(fs::exists(Backup())) << "no backup started";
    EXPECT_TRUE(DM->IBDatabaseDAT.Connected()) << "reconnected";
    other.Close();
}

TEST_F(Run, UnreadableVersionRefusesTheRun)
{
    // The program's connection is closed while the table is dropped and opened again for Setup(),
    // which reads the version through it.
    DM->fnAccDatDisconnect(dataDir_, 0, 0);
    ExecCompany("DROP TABLE ACCVERSION");
    ASSERT_TRUE(DM->fnAccDatConnected("", dataDir_, 0));
    TDbUpdateBox box;
    box.Setup(1, "");
    EXPECT_TRUE(box.VersionUnread());
    EXPECT_FALSE(box.NeedUpdate);
    // An unread version must not be taken for 0.0.0, which would list old steps against data of
    // unknown state; so the list stays empty and OK only repeats the failure.
    EXPECT_TRUE(box.Items.empty());
    ASSERT_FALSE(dialogs_->shown.empty());
    EXPECT_NE(dialogs_->shown[0].text.find("データベースバージョンの取得に失敗しました。"), std::string::npos);
    EXPECT_EQ(box.btnOkClick(), platform::mrRetry);
    EXPECT_TRUE(Shown2("データベースバージョンの取得に失敗しました。"));
    EXPECT_FALSE(fs::exists(Backup()));

    // A version text still decides as before.
    box.Setup(1, "11.1.0");
    EXPECT_FALSE(box.VersionUnread());
    EXPECT_EQ(box.Items.size(), 1u);
}

TEST_F(Run, EmptyVersionTableReadsAsZero)
{
    // An empty table is not the same as a missing one: it counts as read, gives 0.0.0 and so
    // leaves 58 steps pending.
    ExecCompany("DELETE FROM ACCVERSION");
    TDbUpdateBox box;
    box.Setup(1, "");
    EXPECT_FALSE(box.VersionUnread());
    EXPECT_EQ(box.CurrentVersionText(), "0.0.0");
    EXPECT_EQ(box.Items.size(), 58u);
}

TEST_F(Run, ControlModeRefusalListsTheOtherOperators)
{
    platform::fb::Database other;
    // In control mode it is the control database that must be free, so the second attachment goes
    // there.
    other.DatabaseName = sysDir_ + "/hxaccdef.fdb";
    other.Params = {"user_name=SYSDBA"};
    other.Open();
    TDbUpdateBox box;
    box.Setup(0, "11.0.1");
    EXPECT_EQ(box.btnOkClick(), platform::mrRetry);
    // This refusal uses the box with a list, not the plain dialog of company mode.
    ASSERT_EQ(boxes_->boxes.size(), 1u);
    const auto& info = boxes_->boxes[0];
    EXPECT_EQ(info.Caption, "情報");
    EXPECT_EQ(info.Kind, 1);
    EXPECT_EQ(info.MainText.rfind("現在、他のオペレータがシステムを利用中です。", 0), 0u);
    // The heading and at least one operator below it.
    ASSERT_GE(info.Lines.size(), 2u);
    EXPECT_EQ(info.Lines[0], "利用中のオペレータ (異常終了時のオペレータ含む)");
    EXPECT_TRUE(DM->IBDatabaseDEF.Connected()) << "reconnected";
    other.Close();
}

// What a run killed after its backup leaves: the backup of the data as it
// was, the record naming it, and the data half updated.
class Unfinished : public Run {
protected:
    // The order matters. The backup is taken while the data is at 11.0.0 with 'before', then the
    // record is written, and only then is the data moved to 12.0.0 with 'half'. Without withBackup
    // the record names a backup that does not exist. An ASSERT here leaves only this helper, not
    // the calling test.
    void LeaveAKilledRun(bool withBackup)
    {
        const std::string name = DbUpdateDatabaseName("", CompanyDb());
        TDbUpdateRunRecord rec;
        rec.Mode = 1;
        rec.DatabaseName = name;
        rec.BackupPath = DbUpdateBackupPath(name);
        // The minor numbers keep their defaults, so the record says 11.0.0, the version before the
        // killed run.
        rec.Major = 11;
        rec.Started = "2026/12/15 09:08:07";
        if (withBackup) {
            DM->fnAccDatDisconnect(dataDir_, 0, 0);
            ASSERT_TRUE(DM->BackupFDB(0, "", CompanyDb(), rec.BackupPath, true));
            ASSERT_TRUE(DM->fnAccDatConnected("", dataDir_, 0));
        }
        // 0 means the record was written.
        ASSERT_EQ(WriteDbUpdateRunRecord(rec), 0);
        ExecCompany("UPDATE ACCVERSION SET MAJOR=12,MINOR1=0,MINOR2=0,MEMO='half'");
    }
    bool RecordLeft() const { return fs::exists(DbUpdateRecordPath(DbUpdateDatabaseName("", CompanyDb()))); }
};

TEST_F(Unfinished, TheNextRunPutsTheBackupBackFirstAndRunsFromItsVersion)
{
    LeaveAKilledRun(true);
    TDbUpdateBox box;
    box.Setup(1, "");
    EXPECT_TRUE(box.Unfinished());
    // The table says 12.0.0, but the record of the unfinished run wins, so all three steps are
    // pending again.
    EXPECT_EQ(box.CurrentVersionText(), "11.0.0");
    ASSERT_EQ(box.Items.size(), 3u);
    // The data-selection list's look at the row sees it as well.
    TDbUpdateBox list;
    // The text "12.0.0" alone would leave nothing to do; the data folder in the third argument
    // leads to the record. The same text with another folder finds no record and needs no update.
    list.Setup(1, "12.0.0", dataDir_);
    EXPECT_TRUE(list.NeedUpdate);
    list.Setup(1, "12.0.0", sysDir_ + "/other");
    EXPECT_FALSE(list.NeedUpdate);

    std::string seen;
    Fake(box, {1, 1, 1});
    auto& first = box.Steps(1)[static_cast<std::size_t>(box.FirstIndex())].UpdateProc;
    // first is a reference to the row's routine, so the init-capture copies the old fake before
    // the assignment replaces it. The wrapper reads the memo and then runs that fake.
    first = [this, &seen, step = first] {
        seen = ReadCompany("SELECT MEMO FROM ACCVERSION");
        return step();
    };
    EXPECT_EQ(box.btnOkClick(), platform::mrOk);
    // The killed run left 'half', so 'before' proves that the restore came ahead of the first
    // step.
    EXPECT_EQ(seen, "before") << "the steps ran on the data as it was";
    ASSERT_EQ(dialogs_->shown.size(), 1u);
    EXPECT_EQ(dialogs_->shown[0].text, "前回のデータ更新が完了していません。\r更新前のデータ（Ver 11.0.0）を次のバックアップから"
                                       "元に戻してから、更新をやり直します。\r" + Backup());
    // After success the record, the backup and the .reserve file beside the database are all gone.
    EXPECT_FALSE(RecordLeft());
    EXPECT_FALSE(fs::exists(Backup()));
    EXPECT_FALSE(fs::exists(CompanyDb() + ".reserve"));
}

TEST_F(Unfinished, ABackupThatCannotBePutBackStaysWithItsRecord)
{
    // The record is left without its backup, so the restore has nothing to work from.
    LeaveAKilledRun(false);
    TDbUpdateBox box;
    box.Setup(1, "");
    Fake(box, {1, 1, 1});
    EXPECT_EQ(box.btnOkClick(), platform::mrRetry);
    EXPECT_TRUE(ran_.empty());
    EXPECT_TRUE(box.RestoreFailed());
    EXPECT_TRUE(Shown2("更新前のデータ（Ver 11.0.0）に戻すことができませんでした。"));
    EXPECT_TRUE(Shown2("更新前のデータのバックアップが見つかりません。"));
    EXPECT_TRUE(Shown2(Backup()));
    EXPECT_TRUE(RecordLeft());
    // With no backup the half updated data stays as it was found, and the record stays so that a
    // later run tries again.
    EXPECT_EQ(ReadCompany("SELECT MEMO FROM ACCVERSION"), "half");
}

TEST_F(Unfinished, AFailedStepPutBackEndsTheRecordAndKeepsTheBackup)
{
    TDbUpdateBox box;
    box.Setup(1, "");
    // The third row keeps its real routine, which is never reached because the second fails.
    Fake(box, {1, kDbUpdateLogFailed});
    EXPECT_EQ(box.btnOkClick(), platform::mrRetry);
    EXPECT_EQ(ReadCompany("SELECT MEMO FROM ACCVERSION"), "before");
    EXPECT_FALSE(RecordLeft()) << "the data is as it was: no later run puts the backup back";
    EXPECT_TRUE(fs::exists(Backup()));
}

// A failed step whose backup then cannot be put back: the data stays as the
// steps left it, the backup and the record stay for the next run, and the
// failure box says so under the worker's error and names the backup.
TEST_F(Unfinished, ARestoreThatFailsAfterAFailedStepKeepsTheRecordAndNamesTheBackup)
{
    TDbUpdateBox box;
    box.Setup(1, "");
    Fake(box, {1, kDbUpdateLogFailed});
    // One past the first pending row, that is 11.1.0.
    auto& second = box.Steps(1)[static_cast<std::size_t>(box.FirstIndex()) + 1].UpdateProc;
    second = [this, step = second] {
        // The run has made its backup by the time a step runs, so overwriting it here spoils it
        // between backup and restore. 64 KiB of 'x' is no Firebird backup, so the restore fails,
        // and the fake then returns its failure as planned.
        hxtest::WriteFileBytes(Backup(), std::string(64 * 1024, 'x'));
        return step();
    };
    EXPECT_EQ(box.btnOkClick(), platform::mrRetry);
    EXPECT_EQ(ran_, (std::vector<int>{0, 1}));
    EXPECT_TRUE(box.RestoreFailed());
    // Step failure and restore failure share one box; its lines are gathered in all so that a
    // failed check prints the full text.
    ASSERT_EQ(boxes_->boxes2.size(), 1u);
    const auto& lines = boxes_->boxes2[0];
    std::string all;
    for (const auto& l : lines) all += l + "\n";
    EXPECT_TRUE(Shown2("更新前のデータ（Ver 11.0.0）に戻すことができませんでした。")) << all;
    EXPECT_TRUE(Shown2("[エラー内容]")) << all;
    EXPECT_TRUE(Shown2("更新前のデータは次のファイルに残してあります。")) << all;
    EXPECT_TRUE(Shown2(Backup())) << all;
    EXPECT_TRUE(RecordLeft());
    EXPECT_TRUE(fs::exists(Backup()));
    // No half-made database may be left beside the real one.
    EXPECT_FALSE(fs::exists(CompanyDb() + ".new"));
    // The second fake's write is still there: a failed restore must not damage the data it could
    // not replace.
    EXPECT_EQ(ReadCompany("SELECT MEMO FROM ACCVERSION"), "step 1");

    // The next look at the data counts from the version before that run.
    TDbUpdateBox next;
    // A new box reads the record that was left, so it counts from 11.0.0.
    next.Setup(1, "");
    EXPECT_TRUE(next.Unfinished());
    EXPECT_EQ(next.CurrentVersionText(), "11.0.0");
}

}  // namespace
