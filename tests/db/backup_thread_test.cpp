// The backup and restore worker: its jobs and result codes, the backup
// information trailer, the personal-number steps (also when the program is
// killed during a backup), and the transfer through the file-manager database
// of a real server.
#include "mynumber_fixture.h"

#include "db/backup_restore_thread.h"
#include "db/common/desktop_host.h"
#include "db/common/file_ops.h"
#include "db/common/utils_files.h"
#include "platform/sjis.h"
#include "platform/thread.h"

#include <csignal>
#include <fstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace mntest;
namespace fs = std::filesystem;

namespace {

std::string Bytes(const std::string& path) { return hxtest::ReadFileBytes(path); }

void RunJob(TBackupRestoreThread& t) { RunBackupRestoreJob(t, 20); }

// Shared fixture for the worker's tests: a company data set with one folder for the backup file,
// one for a restore target and a temporary folder. Tests build a job with BackupJob or RestoreJob,
// change the fields they care about, run it with RunJob and then check the job's result fields,
// the files and the databases.
class Worker : public MyNumberRoot {
protected:
    void SetUp() override
    {
        // The base set-up comes first because sysDir_, dataDir_ and the data set all rest on it.
        // The temporary folder is created here and left empty, which lets ExpectNoWorkLeft demand
        // an empty folder after a job.
        MyNumberRoot::SetUp();
        MakeDataSet();
        fs::create_directories(sysDir_ + "/bk");
        fs::create_directories(sysDir_ + "/d2");
        fs::create_directories(tempDir_);
        SystemDef.WinTempFolder = tempDir_;
    }
    std::string BackupFile() const { return sysDir_ + "/bk/hxacc.gbk"; }
    std::string TargetDb() const { return sysDir_ + "/d2/hxacc.fdb"; }
    // Built from root_, a member of the base class, which is constructed before the members of
    // this class.
    std::string tempDir_ = root_ / "tmp";

    // A backup job of the company database, set up as the data-selection dialog does.
    std::unique_ptr<TBackupRestoreThread> BackupJob()
    {
        auto t = std::make_unique<TBackupRestoreThread>(true);
        // Job picks the work: 0 saves SourcePath to BackupPath, 1 restores BackupPath into
        // SourcePath, 2 copies SourcePath to TargetPath, and 3 rebuilds SourcePath over itself.
        // The tests also use 7 and -1 as unknown jobs.
        t->Job = 0;
        t->SourcePath = CompanyDb();
        t->BackupPath = BackupFile();
        t->Caption = "データ選択";
        t->WriteInfo = 1;
        t->Shougou = "テスト商事";
        t->Kishu = "2025/04/01";
        t->Kimatu = "2026/03/31";
        // The journal counts of the data set, as the callers count them.
        t->Siwake = Exec(CompanyDb(), "SELECT COALESCE(SUM(SIWAKECOUNT), 0) AS N FROM SISETUMST");
        // The total is the valid count plus the entries whose DELFLG is 1 or 2, counted on the
        // debit side so that an entry with two sides counts once. It can therefore not fall below
        // Siwake. Both numbers are read when the job is built, so journals have to be added before
        // BackupJob is called.
        t->TotalSiwake = t->Siwake + Exec(CompanyDb(), "SELECT COUNT(*) AS N FROM SIWAKE WHERE DELFLG IN (1,2) AND TAISHAKU=1");
        t->DataVersion = "12.0.0";
        return t;
    }
    // Journal rows of the company database (debit sides; the running totals follow them).
    void AddJournals(int rows)
    {
        // One debit row is made for each number R, with R as REC and SWKREC. SISETUMST is not
        // written here although BackupJob sums SIWAKECOUNT from it; the tests that assert Siwake
        // is 40 or 25 rely on the database keeping that total in step.
        Exec(CompanyDb(), "INSERT INTO SIWAKE (REC, SWKREC, TAISHAKU, HIZUKE, KCODE, TEKTEXT) "
                          "SELECT R, R, 1, DATE '2025-04-01', '100', 'entry ' || R FROM " +
                              hxtest::NumberRows(rows));
    }
    // For a restore, SourcePath is the database that gets replaced and BackupPath is the file that
    // is read.
    std::unique_ptr<TBackupRestoreThread> RestoreJob(const std::string& target)
    {
        auto t = std::make_unique<TBackupRestoreThread>(true);
        t->Job = 1;
        t->SourcePath = target;
        t->BackupPath = BackupFile();
        t->Caption = "データ選択";
        // This fills the job from the trailer, so the backup should be on disk before RestoreJob
        // is called. The result is ignored because some tests restore from a file that has no
        // trailer, or from no file at all.
        t->ReadBackupInfo(BackupFile(), true);
        return t;
    }
    void ExpectNoWorkLeft()
    {
        EXPECT_TRUE(fs::is_empty(tempDir_)) << "the cut copy is removed";
        // Searching with rfind from position 0 can match only at the start, so npos means the name
        // does not begin with hxmnclear. Files with that prefix are the job's working copies in
        // the data folder and must be gone when it ends.
        for (const auto& e : fs::directory_iterator(dataDir_))
            EXPECT_EQ(e.path().filename().string().rfind("hxmnclear", 0), std::string::npos) << e.path();
    }
};

// ---- the trailer ----------------------------------------------------------------------

TEST_F(Worker, TrailerIsWrittenReadAndLeftInTheFile)
{
    const std::string file = BackupFile();
    // A body of a known length makes the offsets exact: whatever follows byte 3000 is the trailer.
    hxtest::WriteFileBytes(file, std::string(3000, '\x01'));
    auto t = BackupJob();
    t->Siwake = 12;
    t->TotalSiwake = 30;
    t->Gassan = 0;
    t->UseMyNumber = 0;
    ASSERT_TRUE(t->WriteBackupInfo(file));
    // The text is Shift_JIS with CRLF line ends, and the keys are part of the file format,
    // DATAVARSION included. A reader looking for another spelling would not find the version in
    // these files.
    const std::string expected = platform::Utf8ToSjis(
        "## SelvaneZone\r\nSHOUGOU=テスト商事\r\nKISHU=2025/04/01\r\nKIMATU=2026/03/31\r\nSIWAKE=12\r\n"
        "TOTALSIWAKE=30\r\nDATAVARSION=12.0.0\r\nGASSAN=0\r\nUSEMYNUMBER=0\r\n");
    const std::string bytes = Bytes(file);
    ASSERT_EQ(bytes.size(), 3000 + expected.size());
    EXPECT_EQ(bytes.substr(3000), expected);

    TBackupRestoreThread r(true);
    // A wrong starting value, so that the 12 expected below can only have come from the file.
    r.Siwake = 99;
    r.Caption = "x";
    ASSERT_TRUE(r.ReadBackupInfo(file, true));
    EXPECT_EQ(r.Shougou, "テスト商事");
    EXPECT_EQ(r.Kishu, "2025/04/01");
    EXPECT_EQ(r.Kimatu, "2026/03/31");
    EXPECT_EQ(r.Siwake, 12);
    EXPECT_EQ(r.TotalSiwake, 30);
    EXPECT_EQ(r.DataVersion, "12.0.0");
    EXPECT_EQ(r.UseMyNumber, 0);
    EXPECT_EQ(Bytes(file), bytes) << "the user's file keeps its trailer";
    // The data length is the offset at which the marker line starts, so the trailer itself is not
    // counted.
    EXPECT_EQ(TBackupRestoreThread::BackupDataLength(file), 3000);

    // No Shougou: nothing is appended.
    TBackupRestoreThread empty(true);
    // A job without a company name has no trailer to write, and that counts as success, unlike the
    // missing file below.
    EXPECT_TRUE(empty.WriteBackupInfo(file));
    EXPECT_EQ(Bytes(file), bytes);
    EXPECT_FALSE(t->WriteBackupInfo(root_.Path() + "/missing/x.gbk")) << "no file to append to";

    // A trailer the readers could not find again (over 512 bytes) is refused; at the limit it is written.
    const std::size_t rest = expected.size() - platform::Utf8ToSjis(t->Shougou).size();
    // rest is the trailer's size without the name: 145 bytes in all, less 10 for the five
    // double-byte characters, gives 135. An A takes one byte in Shift_JIS, so 465 of them make a
    // trailer of exactly 600 bytes.
    t->Shougou = std::string(600 - rest, 'A');
    ASSERT_EQ(platform::Utf8ToSjis(t->BackupInfoText()).size(), 600u);
    EXPECT_FALSE(t->WriteBackupInfo(file));
    EXPECT_EQ(Bytes(file), bytes) << "nothing appended";
    // With a limit of 512 this is 377 letters and a trailer of exactly 512 bytes. It is appended
    // behind the 145-byte trailer already in the file, so the read that follows also shows that
    // the later trailer wins.
    t->Shougou = std::string(BackupInfoMaxBytes - rest, 'A');
    ASSERT_TRUE(t->WriteBackupInfo(file));
    ASSERT_TRUE(r.ReadBackupInfo(file, true));
    EXPECT_EQ(r.Shougou, t->Shougou);
}

TEST_F(Worker, TrailerKeysAndValues)
{
    // The rows fix the reader's rules. Keys match in either case, a value runs from the first
    // equals sign to the line end (so B=C stays whole), LF alone ends a line, a leading blank
    // before a number is accepted, and text that is no number gives 0. The result is true only
    // with both the marker and a non-empty SHOUGOU, yet the fourth row still delivers SIWAKE=5
    // while returning false.
    const struct {
        std::string trailer;
        bool found;
        int siwake, gassan, use;
        std::string shougou;
    } cases[] = {
        {"## SelvaneZone\r\nSHOUGOU=A社\r\nsiwake=12\r\n", true, 12, 0, 0, "A社"},
        {"## SelvaneZone\r\nShougou=B=C\r\nSIWAKE=abc\r\nGASSAN=10\r\nUseMyNumber=1\r\n", true, 0, 10, 1, "B=C"},
        {"## SelvaneZone\nSHOUGOU=改行のみ\nSIWAKE= 7\n", true, 7, 0, 0, "改行のみ"},
        {"## SelvaneZone\r\nSHOUGOU=\r\nSIWAKE=5\r\n", false, 5, 0, 0, ""},
        {"## SelvaneZone\r\nKISHU=2025/04/01\r\n", false, 0, 0, 0, ""},
        {"SHOUGOU=印なし\r\n", false, 0, 0, 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.trailer);
        const std::string file = root_ / "t.gbk";
        hxtest::WriteFileBytes(file, std::string(700, 'b') + platform::Utf8ToSjis(c.trailer));
        const std::string before = Bytes(file);
        TBackupRestoreThread r(true);
        // Old values are planted to show that a read clears what the trailer does not supply. The
        // first row has no GASSAN line and must give 0 instead of 3, and the row without a marker
        // must leave an empty name.
        r.Shougou = "前の値";
        r.Gassan = 3;
        EXPECT_EQ(r.ReadBackupInfo(file, true), c.found);
        EXPECT_EQ(r.Shougou, c.shougou);
        EXPECT_EQ(r.Siwake, c.siwake);
        EXPECT_EQ(r.Gassan, c.gassan);
        EXPECT_EQ(r.UseMyNumber, c.use);
        EXPECT_EQ(Bytes(file), before);
    }
}

TEST_F(Worker, TrailerIsLookedForOnlyAtTheEnd)
{
    // This short trailer is 36 bytes long: 16 for the marker line and 20 for the name line. The
    // second case below therefore pads with 476 bytes, which puts the marker exactly 512 bytes
    // from the end, where it is still found. In the third case 513 bytes follow the trailer, so
    // the marker lies 549 bytes from the end and is ignored.
    const std::string trailer = platform::Utf8ToSjis("## SelvaneZone\r\nSHOUGOU=テスト商事\r\n");
    const std::string file = root_ / "m.gbk";
    // In the case with two trailers the whole file is 222 bytes, so both markers lie within the
    // searched range. The expected length is 100 + 36 + 50 = 186, the start of the second one; the
    // first counts as backup data.
    const struct {
        std::string content;
        std::int64_t length;
    } cases[] = {
        {std::string(5000, 'a') + trailer, 5000},
        {std::string(5000, 'a') + trailer + std::string(512 - trailer.size(), 'z'), 5000},   // the marker 512 bytes from the end
        {std::string(5000, 'a') + trailer + std::string(513, 'z'), -1},                      // further in: a backup's own bytes
        {trailer, -1},                                                                        // a file that is only a trailer
        {std::string(100, 'a') + trailer + std::string(50, 'q') + trailer, static_cast<std::int64_t>(100 + trailer.size() + 50)},   // the last one counts
        {"", -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.content.size());
        hxtest::WriteFileBytes(file, c.content);
        EXPECT_EQ(TBackupRestoreThread::BackupDataLength(file), c.length);
    }
    // A missing file gives the same -1 as a file without a trailer, so callers cannot tell the two
    // apart by this value.
    EXPECT_EQ(TBackupRestoreThread::BackupDataLength(root_ / "none.gbk"), -1);
}

TEST_F(Worker, TrailerCountsOnlyWhereTheTrailerHasThem)
{
    // These rules differ from ReadBackupInfo: the company name is not needed, but both counts must
    // be there and be numbers. Equal counts such as 7 and 7 are accepted, while 0 and 0 count as
    // no information. An empty result means there is nothing to compare the restored data with.
    const struct {
        std::string trailer;
        bool found;
        int siwake, total;
    } cases[] = {
        {"## SelvaneZone\r\nSHOUGOU=A社\r\nSIWAKE=12\r\nTOTALSIWAKE=30\r\n", true, 12, 30},
        {"## SelvaneZone\r\nsiwake= 7\r\nTotalSiwake=7\r\n", true, 7, 7},
        {"## SelvaneZone\r\nSHOUGOU=A社\r\nSIWAKE=12\r\n", false, 0, 0},                  // no total
        {"## SelvaneZone\r\nSIWAKE=abc\r\nTOTALSIWAKE=30\r\n", false, 0, 0},             // not a number
        {"## SelvaneZone\r\nSIWAKE=0\r\nTOTALSIWAKE=0\r\n", false, 0, 0},                // written without the data open
        {"## SelvaneZone\r\nSIWAKE=-1\r\nTOTALSIWAKE=5\r\n", false, 0, 0},
        {"## SelvaneZone\r\nSIWAKE=9\r\nTOTALSIWAKE=5\r\n", false, 0, 0},                // total below the valid ones
        {"SIWAKE=12\r\nTOTALSIWAKE=30\r\n", false, 0, 0},                                   // no marker
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.trailer);
        const std::string file = root_ / "c.gbk";
        hxtest::WriteFileBytes(file, std::string(700, 'b') + platform::Utf8ToSjis(c.trailer));
        const auto counts = TBackupRestoreThread::TrailerCounts(file);
        // This has to stop the test on a mismatch; the block below reads the counts only when they
        // are present.
        ASSERT_EQ(counts.has_value(), c.found);
        if (counts) {
            EXPECT_EQ(counts->Siwake, c.siwake);
            EXPECT_EQ(counts->TotalSiwake, c.total);
        }
    }
    EXPECT_FALSE(TBackupRestoreThread::TrailerCounts(root_ / "none.gbk"));
}

// ---- codes -------------------------------------------------------------------------

TEST_F(Worker, CodesOfPathsAndJobs)
{
    // A source refused by its path gets a code, 101 for a save and 201 for a restore, with the
    // reason in the message and the stop notice in the detail. An unknown job number is a failure
    // as well, but it leaves all four error texts empty.
    const struct {
        int job;
        std::string source;
        bool failed;
        std::string proc, code, message, detail;
    } cases[] = {
        {0, "x.fdb", true, "BackupDatabase", "101", "指定されたファイルはハルベクス財務用のデータではありません。",
         "データベースの保存処理を中止しました。"},
        {1, "x.fdb", true, "RestoreDatabase", "201", "指定されたファイルはハルベクス財務用のデータではありません。",
         "データベースの復元処理を中止しました。"},
        {7, "", true, "", "", "", ""},
        {-1, "", true, "", "", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.job);
        // The file is written afresh for each row. It still holds the same four bytes afterwards,
        // so a refused save did not overwrite it and a refused restore did not use it up.
        hxtest::WriteFileBytes(root_ / "x.gbk", "keep");
        TBackupRestoreThread t(true);
        t.Job = c.job;
        t.SourcePath = c.source;
        t.BackupPath = root_ / "x.gbk";
        // Switched off so that the outcome comes from the path or the job number and not from the
        // personal-number check.
        t.MyNumberCheck = false;
        RunJob(t);
        EXPECT_FALSE(t.Ok);
        EXPECT_EQ(t.Failed, c.failed);
        EXPECT_EQ(t.ErrProc, c.proc);
        EXPECT_EQ(t.ErrCode, c.code);
        EXPECT_EQ(t.ErrMessage, c.message);
        EXPECT_EQ(t.ErrDetail, c.detail);
        EXPECT_EQ(Bytes(root_ / "x.gbk"), "keep") << "nothing touched";
    }
    // The path follows SystemDef.ServerTempDir. Tests that move that folder have to look for the
    // work file in the place that was set while the job ran.
    EXPECT_EQ(TBackupRestoreThread::ServerWorkFile(), SystemDef.ServerTempDir + "/hxacc.100010001");
    EXPECT_EQ(TBackupRestoreThread::TransferKey(), "HXZ_100010001");
}

TEST_F(Worker, FailedBackupGivesTheGeneralCode)
{
    auto t = BackupJob();
    // The file name is an accepted one here and only the folder is missing. The job gets past the
    // refusal with code 101 and fails in the backup itself, which gives 100.
    t->SourcePath = sysDir_ + "/nothing/hxacc.fdb";
    RunJob(*t);
    EXPECT_FALSE(t->Ok);
    EXPECT_TRUE(t->Failed);
    EXPECT_EQ(t->ErrCode, "100");
    EXPECT_EQ(t->ErrMessage, "データベースの保存に失敗しました。");
    EXPECT_EQ(t->ErrDetail, "データベースの保存処理を中止しました。");
    EXPECT_FALSE(fs::exists(BackupFile()));
}

// A backup whose trailer cannot be written is a failed backup; the file keeps
// the backup alone, never a trailer written in part.
TEST_F(Worker, ATrailerThatCannotBeWrittenFailsTheBackup)
{
    auto t = BackupJob();
    t->Shougou = std::string(600, 'A');   // past the trailer's limit
    RunJob(*t);
    EXPECT_FALSE(t->Ok);
    EXPECT_TRUE(t->Failed);
    EXPECT_EQ(t->ErrProc, "BackupDatabase");
    EXPECT_EQ(t->ErrCode, "100");
    EXPECT_EQ(t->ErrMessage, "バックアップファイルにバックアップ情報を書き込めませんでした。");
    EXPECT_EQ(t->ErrDetail, "データベースの保存処理を中止しました。\r"
                            "保存先の空き容量と書き込みの権限を確かめてから、もう一度保存してください。");
    EXPECT_GT(fs::file_size(BackupFile()), 10000u) << "the backup itself stays";
    EXPECT_EQ(TBackupRestoreThread::BackupDataLength(BackupFile()), -1) << "no trailer";

    // The disk fills up in the middle of the trailer: the part written goes again.
    const std::string file = root_ / "full.gbk";
    hxtest::WriteFileBytes(file, std::string(3000, '\x01'));
    TBackupRestoreThread w(true);
    w.Shougou = "テスト商事";
    // The limit leaves room for 20 bytes after the 3000 already there, enough for the marker line
    // of 16 bytes and four more, so the write breaks off inside the name line. The lambda's value
    // comes back as an exit status and is 1 on success, so the 0 expected below means that
    // WriteBackupInfo reported failure.
    const int status = hxtest::RunWithFileLimit(3020, false, [&] { return w.WriteBackupInfo(file) ? 1 : 0; });
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(fs::file_size(file), 3000u) << "the part written is cut off again";
}

// ---- backup and restore (embedded) ------------------------------------------------

TEST_F(Worker, BackupWithTrailerRestoresFromACutCopy)
{
    Exec(CompanyDb(), "INSERT INTO ACCREG (AGROUP, ACODE, ATYPE, ATEXT) VALUES ('試験', '項目', '文字', '保存前')");
    auto b = BackupJob();
    RunJob(*b);
    ASSERT_TRUE(b->Ok) << b->ErrMessage << (dialogs_->shown.empty() ? "" : dialogs_->shown[0].text);
    EXPECT_FALSE(b->Failed);
    const std::string saved = Bytes(BackupFile());
    // The trailer of this data set takes less than 200 bytes, so the slice begins in the binary
    // backup data. What the conversion makes of those leading bytes does not matter, because the
    // checks look only for trailer lines.
    const std::string tail = platform::SjisToUtf8(saved.substr(saved.size() - 200));
    EXPECT_NE(tail.find("SHOUGOU=テスト商事\r\n"), std::string::npos);
    EXPECT_NE(tail.find("DATAVARSION=12.0.0\r\nGASSAN=0\r\nUSEMYNUMBER=0\r\n"), std::string::npos);
    // The last line is 15 bytes with its CRLF, so this shows that nothing follows the trailer.
    EXPECT_EQ(tail.substr(tail.size() - 15), "USEMYNUMBER=0\r\n");

    auto r = RestoreJob(TargetDb());
    EXPECT_EQ(r->Shougou, "テスト商事");
    RunJob(*r);
    ASSERT_TRUE(r->Ok) << r->ErrMessage << (dialogs_->shown.empty() ? "" : dialogs_->shown[0].text);
    EXPECT_EQ(Exec(TargetDb(), "SELECT COUNT(*) AS N FROM ACCREG WHERE ATEXT='保存前'"), 1);
    EXPECT_EQ(Exec(TargetDb(), "SELECT COUNT(*) AS N FROM ACCDEF1 WHERE SHOUGOU=:P1", {"テスト商事"}), 1);
    EXPECT_EQ(Bytes(BackupFile()), saved) << "the user's backup keeps its trailer byte for byte";
    ExpectNoWorkLeft();
    EXPECT_TRUE(dialogs_->shown.empty());

    // Without reading the information first the trailer is still left out.
    auto again = std::make_unique<TBackupRestoreThread>(true);
    again->Job = 1;
    // The target exists by now from the first restore, so this run also covers replacing a
    // database that is already there.
    again->SourcePath = TargetDb();
    again->BackupPath = BackupFile();
    RunJob(*again);
    EXPECT_TRUE(again->Ok);
    EXPECT_EQ(Bytes(BackupFile()), saved);
    ExpectNoWorkLeft();
}

// A backup file cut short (its trailer gone with it) is refused by the
// worker too; the data set keeps what it had.
TEST_F(Worker, ACutBackupIsRefusedAndTheDataSetStays)
{
    auto b = BackupJob();
    RunJob(*b);
    ASSERT_TRUE(b->Ok);
    // This row is added after the backup, so it exists only in the live data. A restore that went
    // through would remove it, and finding it later proves the data set was not replaced. Other
    // tests here use the same device.
    Exec(CompanyDb(), "INSERT INTO ACCREG (AGROUP, ACODE, ATYPE, ATEXT) VALUES ('試験', '後', '文字', 'x')");
    const std::string whole = Bytes(BackupFile());
    for (const int percent : {30, 50, 99}) {
        SCOPED_TRACE(percent);
        // Each pass cuts the copy held in memory, not the file, because the pass before has
        // already shortened the file.
        hxtest::WriteFileBytes(BackupFile(), whole.substr(0, whole.size() * percent / 100));
        dialogs_->shown.clear();
        auto r = RestoreJob(CompanyDb());
        RunJob(*r);
        EXPECT_FALSE(r->Ok);
        EXPECT_EQ(Exec(CompanyDb(), "SELECT COUNT(*) AS N FROM ACCREG WHERE ACODE='後'"), 1);
        // The .new file beside the data set belongs to a restore in progress, and a refused
        // restore must not leave it behind.
        EXPECT_FALSE(fs::exists(CompanyDb() + ".new"));
        ExpectNoWorkLeft();
    }
}

// A backup whose trailer counts other journals than the restored data holds
// is refused; with the counts the data had it restores.
TEST_F(Worker, TrailerCountsThatDoNotMatchTheRestoredDataAreRefused)
{
    AddJournals(40);
    // The two wrong counts run first. They must leave the data set intact for the last pass, where
    // offset 0 has to restore.
    for (const int offset : {1, -1, 0}) {
        SCOPED_TRACE(offset);
        // Removes the row left by a refused pass. If it went into the next backup, its presence
        // after a restore would no longer tell a refusal from a success.
        Exec(CompanyDb(), "DELETE FROM ACCREG WHERE ACODE='後'");
        auto b = BackupJob();
        ASSERT_EQ(b->Siwake, 40);
        // Both counts move together, giving 41 and 41 or 39 and 39. The total thus never drops
        // below the valid count, and the trailer stays one that TrailerCounts accepts. The refusal
        // must then come from the comparison with the 40 restored entries and not from an unusable
        // trailer.
        b->Siwake += offset;
        b->TotalSiwake += offset;
        RunJob(*b);
        ASSERT_TRUE(b->Ok);
        Exec(CompanyDb(), "INSERT INTO ACCREG (AGROUP, ACODE, ATYPE, ATEXT) VALUES ('試験', '後', '文字', 'x')");
        dialogs_->shown.clear();
        auto r = RestoreJob(CompanyDb());
        RunJob(*r);
        EXPECT_EQ(r->Ok, offset == 0) << r->ErrMessage;
        EXPECT_EQ(Exec(CompanyDb(), "SELECT COUNT(*) AS N FROM ACCREG WHERE ACODE='後'"), offset == 0 ? 0 : 1);
        EXPECT_EQ(Exec(CompanyDb(), "SELECT COUNT(*) AS N FROM SIWAKE"), 40);
        if (offset != 0) {
            // The job carries only the general restore code; the reason, that the journal counts
            // differ, is given to the user in the dialog checked below.
            EXPECT_EQ(r->ErrCode, "200");
            ASSERT_FALSE(dialogs_->shown.empty());
            EXPECT_NE(dialogs_->shown[0].text.find("仕訳件数がバックアップ時の件数と一致しません"), std::string::npos)
                << dialogs_->shown[0].text;
        }
        EXPECT_FALSE(fs::exists(CompanyDb() + ".new"));
        ExpectNoWorkLeft();
    }
}

TEST_F(Worker, RestoreOntoAnAttachedDatabaseIsRefused)
{
    auto b = BackupJob();
    RunJob(*b);
    ASSERT_TRUE(b->Ok);
    Exec(CompanyDb(), "INSERT INTO ACCREG (AGROUP, ACODE, ATYPE, ATEXT) VALUES ('試験', '後', '文字', 'x')");
    // This second connection must stay open until the job has ended, because it is what makes the
    // data set count as in use.
    platform::fb::Database other;
    Open(other, CompanyDb());
    auto r = RestoreJob(CompanyDb());
    RunJob(*r);
    other.Close();
    EXPECT_FALSE(r->Ok);
    EXPECT_EQ(r->ErrCode, "202");
    EXPECT_EQ(r->ErrProc, "RestoreDatabase");
    EXPECT_EQ(r->ErrMessage, "このデータは、他のオペレータが使用中のため復元処理を行うことが出来ません。");
    EXPECT_EQ(Exec(CompanyDb(), "SELECT COUNT(*) AS N FROM ACCREG WHERE ACODE='後'"), 1);
}

TEST_F(Worker, BackupWithoutPersonalNumbersOntoManagedDataIsRefused)
{
    auto b = BackupJob();
    RunJob(*b);
    ASSERT_TRUE(b->Ok);
    hxtest::CreateCompanyDb(TargetDb());
    ManagePersonalNumbers(TargetDb());
    Exec(TargetDb(), "INSERT INTO ACCREG (AGROUP, ACODE, ATYPE, ATEXT) VALUES ('試験', '先', '文字', 'x')");
    auto r = RestoreJob(TargetDb());
    // The 0 comes from the trailer and means a backup without personal numbers. Together with a
    // target that manages them, this is the pair the worker has to refuse.
    ASSERT_EQ(r->UseMyNumber, 0);
    RunJob(*r);
    EXPECT_FALSE(r->Ok);
    EXPECT_TRUE(r->Failed);
    EXPECT_EQ(r->ErrCode, "200");
    EXPECT_EQ(r->ErrMessage, "マイナンバー情報を管理しているデータへの復元はおこなえません。");
    EXPECT_EQ(r->ErrDetail, "データベースの復元処理を中止しました。");
    EXPECT_EQ(Exec(TargetDb(), "SELECT COUNT(*) AS N FROM ACCREG WHERE ACODE='先'"), 1) << "no restore ran";
    EXPECT_EQ(ReadSettingsOf(TargetDb()).use, "1");
}

// A restore that the worker refuses writes nothing into the data set it
// would have replaced, not even the settings its check reads: a data set
// that manages personal numbers without a password yet, and one that is in
// use elsewhere.
TEST_F(Worker, ARefusedRestoreLeavesTheTargetsSettingsAsTheyWere)
{
    auto b = BackupJob();
    RunJob(*b);
    ASSERT_TRUE(b->Ok);
    hxtest::CreateCompanyDb(TargetDb());
    // Only the use flag is set, with no password stored. Reading such settings must not create the
    // entries that are missing.
    PutSetting(TargetDb(), "＃USE", "整数", "1");
    struct Case {
        const char* what;
        std::string target;
        const char* code;
    };
    for (const Case& c : {Case{"managed data", TargetDb(), "200"}, Case{"data in use", CompanyDb(), "202"}}) {
        SCOPED_TRACE(c.what);
        // The row count catches a setting that the check might add, and the settings read here
        // catch one it might change.
        const int rowsBefore = Exec(c.target, "SELECT COUNT(*) AS N FROM ACCREG");
        const Settings before = ReadSettingsOf(c.target);
        platform::fb::Database other;
        // Only the second case needs the foreign connection; the first is refused for its settings
        // alone.
        if (std::string(c.code) == "202") Open(other, c.target);
        auto r = RestoreJob(c.target);
        RunJob(*r);
        if (other.Connected()) other.Close();
        EXPECT_FALSE(r->Ok);
        EXPECT_EQ(r->ErrCode, c.code);
        EXPECT_EQ(Exec(c.target, "SELECT COUNT(*) AS N FROM ACCREG"), rowsBefore);
        const Settings after = ReadSettingsOf(c.target);
        EXPECT_EQ(after.rows, before.rows);
        EXPECT_EQ(after.use, before.use);
    }
}

TEST_F(Worker, BackupWithoutPersonalNumbersLeavesTheSourceAsItWas)
{
    ManagePersonalNumbers(CompanyDb(), "Pw12", "値V1");
    const Settings before = ReadSettingsOf(CompanyDb());
    // With 0 the job does not ask. It shows a single notice that the numbers are left out and then
    // makes the backup without them. The test with the value 1 gets a yes-or-no question and the
    // password instead.
    SystemDef.MyNumberAdm = 0;
    auto b = BackupJob();
    b->UseMyNumber = 1;
    b->MyNumberAsk = true;
    b->MyNumberLog = true;
    RunJob(*b);
    ASSERT_TRUE(b->Ok) << b->ErrMessage << (dialogs_->shown.empty() ? "" : dialogs_->shown[0].text);
    ASSERT_EQ(boxes_->shown2.size(), 1u);
    EXPECT_EQ(boxes_->shown2[0].Kind, 2);
    EXPECT_EQ(boxes_->shown2[0].Lines[0].Text, "保存データにマイナンバー情報は含まれません。");
    EXPECT_TRUE(b->MyNumberClear);
    EXPECT_EQ(b->UseMyNumber, 1) << "the held value is back";
    const std::string saved = Bytes(BackupFile());
    // The trailer says 0 although the job started with UseMyNumber at 1 and shows 1 again
    // afterwards. The value is changed only while the backup and its trailer are made.
    EXPECT_NE(platform::SjisToUtf8(saved.substr(saved.size() - 40)).find("USEMYNUMBER=0\r\n"), std::string::npos);

    // The clearing has to work on something other than the source: use flag, key, value and log
    // must be just as they were before the job.
    const Settings after = ReadSettingsOf(CompanyDb());
    EXPECT_EQ(after.use, "1");
    EXPECT_EQ(after.key, before.key);
    EXPECT_EQ(after.value, before.value);
    EXPECT_EQ(LogRows(CompanyDb()), 0) << "no clearing was logged in the source";
    ExpectNoWorkLeft();

    // The backup holds the data without them, with the clearing logged.
    auto r = RestoreJob(TargetDb());
    EXPECT_EQ(r->UseMyNumber, 0);
    RunJob(*r);
    ASSERT_TRUE(r->Ok) << r->ErrMessage;
    const Settings restored = ReadSettingsOf(TargetDb());
    EXPECT_EQ(restored.use, "0");
    EXPECT_FALSE(restored.hasKey);
    EXPECT_FALSE(restored.hasValue);
    EXPECT_EQ(LogRows(TargetDb(), "FSTATE=3"), 1);
    // The process name in the log is the job's caption followed by the name of the step, here the
    // caption set in BackupJob.
    EXPECT_EQ(Exec(TargetDb(), "SELECT COUNT(*) AS N FROM MYNUMBER_LOG WHERE FPROCNAME=:P1", {"データ選択＞データ保存"}), 1);
}

TEST_F(Worker, PersonalNumbersAreAskedForAndLogged)
{
    ManagePersonalNumbers(CompanyDb(), "Pw12", "値V1");
    SystemDef.MyNumberAdm = 1;
    // The scripted boxes are answered with result values, so the buttons are translated into those
    // first.
    const int yes = MsgButtonResult(mbkYes), no = MsgButtonResult(mbkNo);
    // Yes, then a wrong password three times: stopped.
    boxes_->answers = {yes};
    // OkClick refuses a wrong password and the box stays unconfirmed. The job gives up after the
    // third try, so the script holds three entries.
    input_->script = {[](TInputDlgBox& d) { return d.OkClick("nope") ? 1 : 0; },
                      [](TInputDlgBox& d) { return d.OkClick("nope") ? 1 : 0; },
                      [](TInputDlgBox& d) { return d.OkClick("nope") ? 1 : 0; }};
    auto stopped = BackupJob();
    stopped->UseMyNumber = 1;
    stopped->MyNumberAsk = true;
    RunJob(*stopped);
    EXPECT_FALSE(stopped->Ok);
    EXPECT_TRUE(stopped->Failed);
    EXPECT_EQ(stopped->ErrCode, "100");
    // A stop by the user puts the stop notice into the message and leaves the detail empty. A
    // technical failure has its reason in the message and this notice in the detail.
    EXPECT_EQ(stopped->ErrMessage, "データベースの保存処理を中止しました。");
    EXPECT_EQ(stopped->ErrDetail, "");
    ASSERT_EQ(boxes_->shown2.size(), 1u);
    EXPECT_EQ(boxes_->shown2[0].Lines[0].Text, "保存データにマイナンバー情報を含めますか？");
    EXPECT_FALSE(fs::exists(BackupFile()));

    // Yes and the right password: included and logged (kind 6), in the source and in the backup.
    boxes_->answers = {yes};
    input_->seen.clear();
    input_->script = {[](TInputDlgBox& d) { return d.OkClick("Pw12") ? 1 : 0; }};
    auto with = BackupJob();
    with->UseMyNumber = 1;
    with->MyNumberAsk = true;
    with->MyNumberLog = true;
    RunJob(*with);
    ASSERT_TRUE(with->Ok) << with->ErrMessage;
    EXPECT_EQ(with->MyNumberAnswer, 6);
    EXPECT_FALSE(with->MyNumberClear);
    // The row must be written to the source before the backup is taken. Only then does the backup
    // contain it, and the restore further down finds exactly one row of kind 6 in the target.
    EXPECT_EQ(LogRows(CompanyDb(), "FSTATE=6"), 1);
    const std::string saved = Bytes(BackupFile());
    EXPECT_NE(platform::SjisToUtf8(saved.substr(saved.size() - 40)).find("USEMYNUMBER=1\r\n"), std::string::npos);

    // Restored over data with a log of its own: kind 7 added, the old log merged in.
    hxtest::CreateCompanyDb(TargetDb());
    SetShougou(TargetDb(), "テスト商事");
    ManagePersonalNumbers(TargetDb());
    Exec(TargetDb(), "INSERT INTO MYNUMBER_LOG (FHIZUKE, FSERIAL, FOPCODE, FHOST, FSTATE) VALUES ('2024-01-02 03:04:05', 'S9', '9', 'PC09', 4)");
    auto r = RestoreJob(TargetDb());
    r->MyNumberLog = true;
    EXPECT_EQ(r->UseMyNumber, 1);
    RunJob(*r);
    ASSERT_TRUE(r->Ok) << r->ErrMessage;
    EXPECT_EQ(r->MyNumberAnswer, 7);
    EXPECT_EQ(LogRows(TargetDb(), "FSTATE=6"), 1);
    EXPECT_EQ(LogRows(TargetDb(), "FSTATE=7"), 1);
    // This row existed only in the database that was replaced, so it can be here only if the old
    // log was carried over into the restored data.
    EXPECT_EQ(LogRows(TargetDb(), "FHOST='PC09'"), 1);
    EXPECT_EQ(MyNumberPlainForm(ReadSettingsOf(TargetDb()).key), "Pw12");

    // No: made without them.
    boxes_->answers = {no};
    auto without = BackupJob();
    without->UseMyNumber = 1;
    without->MyNumberAsk = true;
    RunJob(*without);
    ASSERT_TRUE(without->Ok);
    EXPECT_TRUE(without->MyNumberClear);
    EXPECT_EQ(MyNumberPlainForm(ReadSettingsOf(CompanyDb()).key), "Pw12");
}

TEST_F(Worker, CopyAndRebuild)
{
    Exec(CompanyDb(), "INSERT INTO ACCREG (AGROUP, ACODE, ATYPE, ATEXT) VALUES ('試験', '複写', '文字', 'x')");
    TBackupRestoreThread copy(true);
    copy.Job = 2;
    copy.SourcePath = CompanyDb();
    copy.TargetPath = TargetDb();
    // For a copy the backup path names the intermediate file between the backup of the source and
    // the restore into the target.
    copy.BackupPath = root_ / "copy.fbk";
    RunJob(copy);
    ASSERT_TRUE(copy.Ok);
    EXPECT_FALSE(copy.Failed);
    EXPECT_EQ(copy.ErrCode, "");
    EXPECT_EQ(Exec(TargetDb(), "SELECT COUNT(*) AS N FROM ACCREG WHERE ACODE='複写'"), 1);

    // A row in OPINF tells whether the rebuild really replaced the database: it is gone
    // afterwards, while ordinary data such as the ACCREG row comes back.
    Exec(CompanyDb(), "INSERT INTO OPINF (OPCODE, JOBNAME) VALUES (1, 'x')");
    TBackupRestoreThread rebuild(true);
    rebuild.Job = 3;
    rebuild.SourcePath = CompanyDb();
    rebuild.BackupPath = root_ / "rebuild.fbk";
    RunJob(rebuild);
    ASSERT_TRUE(rebuild.Ok);
    // The test sets no target for a rebuild; the job takes the source path itself.
    EXPECT_EQ(rebuild.TargetPath, CompanyDb());
    EXPECT_EQ(Exec(CompanyDb(), "SELECT COUNT(*) AS N FROM OPINF"), 0) << "restored over itself";
    EXPECT_EQ(Exec(CompanyDb(), "SELECT COUNT(*) AS N FROM ACCREG WHERE ACODE='複写'"), 1);

    TBackupRestoreThread bad(true);
    bad.Job = 2;
    bad.SourcePath = sysDir_ + "/none/hxacc.fdb";
    bad.TargetPath = TargetDb();
    bad.BackupPath = root_ / "bad.fbk";
    RunJob(bad);
    EXPECT_FALSE(bad.Ok);
    EXPECT_TRUE(bad.Failed);
    EXPECT_EQ(bad.ErrCode, "") << "copies set no code";
}

// ---- gbak fallback, responsiveness, and a program killed during a backup ------------

class CountingDesktop : public IDesktopHost {
public:
    std::string watch;   // a file whose presence is counted
    int calls = 0, whileWatched = 0;
    // Counts each time the waiting job lets the desktop handle messages, and separately those
    // calls that fall into the time the watched file exists. With an empty watch only the total
    // grows.
    void ProcessMessages() override
    {
        ++calls;
        if (!watch.empty() && fs::exists(watch)) ++whileWatched;
    }
};

// Points the program folder at a folder of its own, where Tool puts a script named gbak. The
// worker then runs that script in place of the installed tool, and a test decides how long it
// takes and what it leaves behind.
class GbakWorker : public Worker {
protected:
    void SetUp() override
    {
        Worker::SetUp();
        SystemDef.ExeFolder = root_ / "bin";
        fs::create_directories(SystemDef.ExeFolder);
    }
    // Writes the script and makes it executable. Call it before the job runs, since the job looks
    // for the tool in SystemDef.ExeFolder.
    void Tool(const std::string& body)
    {
        const std::string path = SystemDef.ExeFolder + "/gbak";
        hxtest::WriteFileBytes(path, "#!/bin/sh\n" + body + "\n");
        fs::permissions(path, fs::perms::owner_all);
    }
    std::string Marker() const { return root_ / "gbak-running"; }
};

TEST_F(GbakWorker, WithoutTheFileManagerGbakWritesTheBackupAndTheWaitKeepsTheScreenAlive)
{
    // The stand-in notes that it ran, stays a while, then runs the real tool.
    Tool("echo \"$@\" >> " + root_.Path() + "/args\ntouch " + Marker() + "\nsleep 0.5\nrm -f " + Marker() +
         "\nexec /usr/bin/gbak \"$@\"");
    auto desktop = std::make_shared<CountingDesktop>();
    desktop->watch = Marker();
    // The desktop host is shared by the whole program. It is put back right after the job and
    // before the first ASSERT, which could leave the test early with the counter still installed.
    auto previous = SetDesktopHost(desktop);
    auto b = BackupJob();
    // UseGbak without a host name makes the tool write straight to the backup path. The server
    // tests set HostName too, and their backups travel through the file-manager database.
    b->UseGbak = 1;
    RunJob(*b);
    SetDesktopHost(previous);
    ASSERT_TRUE(b->Ok) << (dialogs_->shown.empty() ? "" : dialogs_->shown[0].text);
    const std::string args = Bytes(root_.Path() + "/args");
    EXPECT_NE(args.find("-b"), std::string::npos);
    EXPECT_NE(args.find(BackupFile()), std::string::npos) << "written directly to the backup path";
    EXPECT_GT(fs::file_size(BackupFile()), 10000u);
    // The script keeps the marker for half a second, so ten calls mean the wait handles messages
    // about every 50 ms or more often.
    EXPECT_GE(desktop->whileWatched, 10) << "messages are handled while gbak runs";
}

TEST_F(GbakWorker, KilledDuringABackupWithoutPersonalNumbersTheSourceKeepsThem)
{
    ManagePersonalNumbers(CompanyDb(), "Pw12", "値V1");
    const Settings before = ReadSettingsOf(CompanyDb());
    // The backup tool hangs until it is killed.
    Tool("echo $$ > " + Marker() + ".tmp\nmv " + Marker() + ".tmp " + Marker() + "\nexec sleep 60");
    // The job runs in a program of its own because it is to be killed with SIGKILL, which would
    // otherwise end the test program. The arguments give it this fixture's folders and the backup
    // path.
    const std::string child = HX_BACKUP_CHILD;
    const std::vector<std::string> args = {child, sysDir_, dataDir_, BackupFile(), SystemDef.ExeFolder, tempDir_};
    std::vector<char*> argv;
    // The pointers refer to the strings in args, so args has to stay alive and unchanged until the
    // child has called execv.
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    // The child does nothing but replace itself. If execv fails it leaves through _exit, so that
    // neither the remaining tests nor the exit handlers of the parent run a second time; the
    // parent's loop then sees it end.
    if (pid == 0) {
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!fs::exists(Marker()) && std::chrono::steady_clock::now() < until) {
        int status = 0;
        // Without this look at the child, a job that failed early would be noticed only after the
        // full 60 seconds.
        if (::waitpid(pid, &status, WNOHANG) == pid) FAIL() << "the job ended before the backup tool ran";
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_TRUE(fs::exists(Marker())) << "the job reached the backup itself";
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // SIGKILL cannot be caught, so the job had no chance to clean up or put anything back. This
    // check makes sure that it really died that way and had not finished before.
    EXPECT_TRUE(WIFSIGNALED(status));
    // The script writes its process number to a temporary name and renames it, so a marker that
    // exists is complete. exec keeps the number, so it now belongs to the sleep, which does not
    // die with its parent and has to be killed separately.
    const pid_t tool = std::stoi(Bytes(Marker()));
    ::kill(tool, SIGKILL);

    // A job that cleared the source and restored the numbers afterwards would fail here, since the
    // kill came in the middle of the backup.
    const Settings after = ReadSettingsOf(CompanyDb());
    EXPECT_EQ(after.use, "1");
    EXPECT_EQ(after.key, before.key);
    EXPECT_EQ(after.value, before.value);
    EXPECT_EQ(LogRows(CompanyDb()), 0);
}

// ---- through a real server and its file-manager database ------------------------------

const std::string& WorkDir()
{
    // The static lambda runs once, on the first call, and sets the environment variable together
    // with creating the path. Later calls only return the path.
    static hxtest::TempDir dir{"hx-bk-work"};
    static const std::string path = [] {
        ::setenv("HX_SERVER_WORK_DIR", dir.Path().c_str(), 1);
        return dir.Path();
    }();
    return path;
}

hxtest::FirebirdServer& Server()
{
    // The variable must be set before the server starts. The call also constructs the folder
    // first; statics are destroyed in reverse order, so the server goes before the folder it works
    // in.
    WorkDir();
    // Started on first use and shared by the server tests, so a run that selects none of them
    // starts no server.
    static auto server = std::make_unique<hxtest::FirebirdServer>();
    return *server;
}

// Runs the same jobs with the databases reached through a real server. A backup is then made in
// the server's work folder and carried to the local path through the FILETRANS table of the
// file-manager database; a restore goes the other way.
class ServerWorker : public Worker {
protected:
    void SetUp() override
    {
        WorkDir();
        Worker::SetUp();
        hxtest::CreateFileManDb(sysDir_ + "/hxfileman.fdb");
        server_ = &Server();
        // The connection is switched after the base set-up, so the data set is created before the
        // server is involved.
        ConnectMode = 1;
        SystemDef.HostName = Server().Host();
        SystemDef.DbUser = Server().User();
        SystemDef.DbPassword = Server().Password();
        SystemDef.ServerTempDir = WorkDir() + "/temp";
    }
    void TearDown() override
    {
        Worker::TearDown();
        std::error_code ec;
        // The server's folder outlives the single test, so its temporary part is cleared for the
        // next one. The error code keeps a folder that was never created from throwing.
        fs::remove_all(WorkDir() + "/temp", ec);
    }
    // Rows in this table hold a file on its way, so the count has to be back at 0 after a job,
    // whether it succeeded or failed.
    int FileTransRows() { return Exec(sysDir_ + "/hxfileman.fdb", "SELECT COUNT(*) AS N FROM FILETRANS"); }
};

TEST_F(ServerWorker, SaveAndRestoreThroughTheFileManagerGiveTheSameDatabase)
{
    ManagePersonalNumbers(CompanyDb());
    Exec(CompanyDb(), "INSERT INTO ACCREG (AGROUP, ACODE, ATYPE, ATEXT) VALUES ('試験', '転送', '文字', '往復')");
    Exec(CompanyDb(), "INSERT INTO MYNUMBER_LOG (FHIZUKE, FSERIAL, FOPCODE, FHOST, FSTATE) VALUES ('2024-01-02 03:04:05', 'S9', '9', 'PC09', 4)");
    auto b = BackupJob();
    b->UseGbak = 1;
    b->HostName = Server().Host();
    // MyNumberAsk is left unset, so no question comes up and the numbers are included as the flag
    // says.
    b->UseMyNumber = 1;
    RunJob(*b);
    ASSERT_TRUE(b->Ok) << b->ErrMessage << " " << b->ErrDetail << (dialogs_->shown.empty() ? "" : dialogs_->shown[0].text);
    EXPECT_GT(fs::file_size(BackupFile()), 10000u);
    EXPECT_EQ(FileTransRows(), 0);
    EXPECT_FALSE(fs::exists(TBackupRestoreThread::ServerWorkFile())) << "the work file goes after the transfer";
    const std::string saved = Bytes(BackupFile());

    auto r = RestoreJob(TargetDb());
    r->UseGbak = 1;
    r->HostName = Server().Host();
    RunJob(*r);
    ASSERT_TRUE(r->Ok) << r->ErrMessage << " " << r->ErrDetail << (dialogs_->shown.empty() ? "" : dialogs_->shown[0].text);
    EXPECT_EQ(FileTransRows(), 0);
    EXPECT_FALSE(fs::exists(TBackupRestoreThread::ServerWorkFile()));
    EXPECT_EQ(Bytes(BackupFile()), saved);
    // Equal counts in these tables show that the round trip lost or added no rows, including the
    // log, to which neither job was told to add.
    for (const std::string table : {"ACCREG", "ACCDEF1", "MYNUMBER_LOG"}) {
        SCOPED_TRACE(table);
        EXPECT_EQ(Exec(TargetDb(), "SELECT COUNT(*) AS N FROM " + table), Exec(CompanyDb(), "SELECT COUNT(*) AS N FROM " + table));
    }
    EXPECT_EQ(Exec(TargetDb(), "SELECT COUNT(*) AS N FROM ACCREG WHERE ATEXT='往復'"), 1);
    EXPECT_EQ(ReadSettingsOf(TargetDb()).key, ReadSettingsOf(CompanyDb()).key);
    EXPECT_TRUE(dialogs_->shown.empty());
}

TEST_F(ServerWorker, BackupWithoutPersonalNumbersThroughTheServer)
{
    ManagePersonalNumbers(CompanyDb());
    const Settings before = ReadSettingsOf(CompanyDb());
    auto b = BackupJob();
    b->UseGbak = 1;
    b->HostName = Server().Host();
    b->UseMyNumber = 1;
    // The decision is given in advance and the check is switched off, so the job goes straight to
    // clearing without a box or a password.
    b->MyNumberClear = true;
    b->MyNumberCheck = false;
    RunJob(*b);
    ASSERT_TRUE(b->Ok) << b->ErrMessage << " " << b->ErrDetail << (dialogs_->shown.empty() ? "" : dialogs_->shown[0].text);
    const Settings after = ReadSettingsOf(CompanyDb());
    EXPECT_EQ(after.use, "1");
    EXPECT_EQ(after.key, before.key);
    // The working copy lies in the data folder beside the real data and must be gone once the
    // backup is done.
    EXPECT_FALSE(fs::exists(dataDir_ + "/hxmnclear.100010001"));
    auto r = RestoreJob(TargetDb());
    r->UseGbak = 1;
    r->HostName = Server().Host();
    RunJob(*r);
    ASSERT_TRUE(r->Ok);
    EXPECT_EQ(ReadSettingsOf(TargetDb()).use, "0");
    EXPECT_FALSE(ReadSettingsOf(TargetDb()).hasKey);
}

// The personal-number check reads the data set's settings (a connection to
// it; on a server first a request to the server's file routines whether it
// is there) on the worker; the question and the password stay on the window
// thread. Seen for a backup stopped at the password and a restore refused
// over data that manages them (both end with the check).
TEST_F(ServerWorker, ThePersonalNumberCheckReadsTheDataSetOffTheWindowThread)
{
    ManagePersonalNumbers(CompanyDb(), "Pw12", "値V1");
    SystemDef.MyNumberAdm = 1;
    boxes_->answers = {MsgButtonResult(mbkYes)};
    int passwordsOnWindow = 0;
    // One lambda serves all three tries and counts how often it ran on the window thread, so the
    // count must reach 3.
    const auto wrong = [&](TInputDlgBox& d) {
        passwordsOnWindow += platform::IsMainThread() ? 1 : 0;
        return d.OkClick("nope") ? 1 : 0;
    };
    input_->script = {wrong, wrong, wrong};
    auto b = BackupJob();
    b->UseGbak = 1;
    b->HostName = Server().Host();
    b->UseMyNumber = 1;
    b->MyNumberAsk = true;
    // Nothing has been saved yet, so no trailer is read and the job keeps UseMyNumber at 0. The
    // restore is refused by the check before the missing file could matter.
    auto r = RestoreJob(CompanyDb());   // a backup without them (none at all)
    r->UseGbak = 1;
    r->HostName = Server().Host();
    std::vector<std::string> onWindow;   // written on the window thread only
    // The observers are called on whichever thread does the work. Only the window thread adds to
    // the vector, so it needs no lock.
    const auto note = [&](const std::string& what) {
        if (platform::IsMainThread()) onWindow.push_back(what);
    };
    // Installed after both jobs are built, because BackupJob runs statements of its own on this
    // thread and they would be recorded. For the same reason the observers are put back before the
    // checks.
    const platform::fb::StatementObserver previousStatements = platform::fb::SetStatementObserver(note);
    const FileOperationObserver previousFiles = SetFileOperationObserver(note);
    RunJob(*b);
    RunJob(*r);
    SetFileOperationObserver(previousFiles);
    platform::fb::SetStatementObserver(previousStatements);

    EXPECT_EQ(b->ErrCode, "100");
    ASSERT_EQ(boxes_->shown2.size(), 1u);
    EXPECT_EQ(boxes_->shown2[0].Lines[0].Text, "保存データにマイナンバー情報を含めますか？");
    EXPECT_EQ(passwordsOnWindow, 3);
    EXPECT_FALSE(fs::exists(BackupFile()));
    EXPECT_EQ(r->ErrMessage, "マイナンバー情報を管理しているデータへの復元はおこなえません。");
    EXPECT_EQ(onWindow, std::vector<std::string>{}) << "statements and server file requests on the window thread";
}

// Through the file manager too the restored data must have the trailer's journals.
TEST_F(ServerWorker, TrailerCountsAreComparedThroughTheFileManager)
{
    AddJournals(25);
    auto b = BackupJob();
    ASSERT_EQ(b->Siwake, 25);
    b->UseGbak = 1;
    b->HostName = Server().Host();
    // Only the total is wrong: 26 against 25 valid entries. The trailer is still plausible, so the
    // refusal shows that the total is compared and not just the valid count.
    b->TotalSiwake += 1;
    RunJob(*b);
    ASSERT_TRUE(b->Ok) << b->ErrMessage << " " << b->ErrDetail;
    Exec(CompanyDb(), "INSERT INTO ACCREG (AGROUP, ACODE, ATYPE, ATEXT) VALUES ('試験', '残る', '文字', 'x')");
    auto r = RestoreJob(CompanyDb());
    r->UseGbak = 1;
    r->HostName = Server().Host();
    RunJob(*r);
    EXPECT_FALSE(r->Ok);
    EXPECT_EQ(r->ErrCode, "200");
    EXPECT_EQ(Exec(CompanyDb(), "SELECT COUNT(*) AS N FROM ACCREG WHERE ACODE='残る'"), 1);
    EXPECT_FALSE(fs::exists(CompanyDb() + ".new"));
    EXPECT_EQ(FileTransRows(), 0);
    EXPECT_FALSE(fs::exists(TBackupRestoreThread::ServerWorkFile()));
}

TEST_F(ServerWorker, TransferFailuresGiveTheirCodes)
{
    // A work folder the server's file functions refuse (inside the system folder).
    SystemDef.ServerTempDir = sysDir_ + "/notwork";
    auto b = BackupJob();
    b->UseGbak = 1;
    b->HostName = Server().Host();
    RunJob(*b);
    EXPECT_FALSE(b->Ok);
    EXPECT_EQ(b->ErrCode, "102");
    EXPECT_EQ(b->ErrProc, "BackupDatabase");
    EXPECT_EQ(b->ErrMessage, "バックアップファイルの転送処理（hxfileman.fdb）に失敗しました。");
    // The detail has to begin with this text; what follows is the server's own message and is not
    // compared.
    EXPECT_EQ(b->ErrDetail.rfind("[詳細]\rIBエラー: ", 0), 0u) << b->ErrDetail;
    EXPECT_FALSE(fs::exists(sysDir_ + "/notwork/hxacc.100010001")) << "the work file is removed after a failed transfer too";
    EXPECT_EQ(FileTransRows(), 0);

    // A good backup, then a restore that cannot be written on the server.
    SystemDef.ServerTempDir = WorkDir() + "/temp";
    // Made with the proper work folder, so the restore below starts from a sound file and can fail
    // only on the server's side.
    auto good = BackupJob();
    good->UseGbak = 1;
    good->HostName = Server().Host();
    RunJob(*good);
    ASSERT_TRUE(good->Ok);
    Exec(CompanyDb(), "INSERT INTO ACCREG (AGROUP, ACODE, ATYPE, ATEXT) VALUES ('試験', '残る', '文字', 'x')");
    // The folder is switched after the backup is finished. The restore can still send the file
    // into the file-manager database, but the server cannot write it out to the refused folder,
    // which gives code 203.
    SystemDef.ServerTempDir = sysDir_ + "/notwork";
    auto r = RestoreJob(CompanyDb());
    r->UseGbak = 1;
    r->HostName = Server().Host();
    RunJob(*r);
    EXPECT_FALSE(r->Ok);
    EXPECT_EQ(r->ErrCode, "203");
    EXPECT_EQ(r->ErrDetail, "データベースの復元処理を中止しました。");
    EXPECT_EQ(Exec(CompanyDb(), "SELECT COUNT(*) AS N FROM ACCREG WHERE ACODE='残る'"), 1) << "no restore ran";
    EXPECT_EQ(FileTransRows(), 0) << "the sent backup does not stay in the file-manager database";

    // Attached through the server: refused before any transfer.
    SystemDef.ServerTempDir = WorkDir() + "/temp";
    platform::fb::Database other;
    Open(other, CompanyDb());
    auto busy = RestoreJob(CompanyDb());
    busy->UseGbak = 1;
    busy->HostName = Server().Host();
    RunJob(*busy);
    other.Close();
    EXPECT_EQ(busy->ErrCode, "202");
    EXPECT_EQ(Exec(CompanyDb(), "SELECT COUNT(*) AS N FROM ACCREG WHERE ACODE='残る'"), 1);

    // The local backup cannot be written (a file stands where its folder should be).
    hxtest::WriteFileBytes(sysDir_ + "/plain", "x");
    // Here the server has done its part and the failure comes at the last step, writing the local
    // file. The code is the transfer code 102 again, and the checks below want the table row and
    // the server's work file removed in this case too.
    auto local = BackupJob();
    local->UseGbak = 1;
    local->HostName = Server().Host();
    local->BackupPath = sysDir_ + "/plain/hxacc.gbk";
    RunJob(*local);
    EXPECT_FALSE(local->Ok);
    EXPECT_EQ(local->ErrCode, "102");
    EXPECT_NE(local->ErrDetail.find("バックアップファイルを書き込めません: " + sysDir_ + "/plain/hxacc.gbk（フォルダではありません）"),
              std::string::npos)
        << local->ErrDetail;
    EXPECT_EQ(FileTransRows(), 0);
    EXPECT_FALSE(fs::exists(TBackupRestoreThread::ServerWorkFile()));
    EXPECT_EQ(Bytes(sysDir_ + "/plain"), "x");
}

}  // namespace
