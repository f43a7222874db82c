// What a rebuild killed in the middle leaves beside the database and in the
// work folder goes at the next access of the data set; the database comes
// back from its copy where it is gone; a running rebuild keeps its files.
#include "db/data_infomation.h"
#include "db/rebuild_work_files.h"
#include "dm_fixture.h"
#include "platform/durable_file.h"

#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>


using namespace dmtest;
namespace fs = std::filesystem;

namespace {

class RebuildLeftovers : public DataRoot {
protected:
    void SetUp() override
    {
        DataRoot::SetUp();
        workDir_ = root_ / "temp";
        fs::create_directories(workDir_);
        SystemDef.TempFolder = workDir_;
        MakeControlDb();
        MakeCompanyDb();
        files_ = rebuild::WorkFilesOf(dataDir_, workDir_);
    }
    std::string Db() const { return dataDir_ + "/hxacc.fdb"; }
    std::vector<std::string> Left() const
    {
        std::vector<std::string> left;
        for (const std::string& f : {files_.Copy, files_.Restored, files_.FolderBackup, files_.Backup})
            if (fs::exists(f)) left.push_back(f);
        return left;
    }
    // Runs sql on the data set through the data module; the count it answers, if any.
    int OnDataSet(const std::string& sql)
    {
        EXPECT_TRUE(DM->fnAccDatConnected("", dataDir_, 0));
        int n = -1;
        {
            platform::fb::TransactionScope scope(DM->IBTransactionDAT);
            platform::fb::Query q(&DM->IBDatabaseDAT, &DM->IBTransactionDAT);
            q.SQL.Add(sql);
            q.ExecQuery();
            if (q.Active() && !q.Eof()) n = q.Fields(0).AsInteger();
            q.Close();
            scope.Commit();
        }
        DM->fnAccDatDisconnect(dataDir_, 0, 0);
        return n;
    }
    int Journals() { return OnDataSet("SELECT COUNT(*) FROM SIWAKE"); }
    void AddJournals(int rows)
    {
        OnDataSet("INSERT INTO SIWAKE (REC, SWKREC, TAISHAKU, HIZUKE, KCODE, TEKTEXT) WITH RECURSIVE R (N) AS "
                  "(SELECT 0 FROM RDB$DATABASE UNION ALL SELECT N + 1 FROM R WHERE N < 99) "
                  "SELECT A.N * 10000 + B.N * 100 + C.N + 1, A.N * 10000 + B.N * 100 + C.N + 1, 1, DATE '2025-04-01', "
                  "'100', LPAD('', 60, 'x') FROM R A CROSS JOIN R B CROSS JOIN R C WHERE A.N * 10000 + B.N * 100 + C.N < " +
                  std::to_string(rows));
    }
    static void Write(const std::string& path, const std::string& bytes) { hxtest::WriteFileBytes(path, bytes); }
    // The next access after a kill: the data list's read of the folder or a connect of the data set.
    void NextAccess(bool readList)
    {
        if (readList) {
            TDataInfomation di;
            TDataInfomationRec rec;
            di.ReadIniFile("", dataDir_, rec);
        } else {
            ASSERT_TRUE(DM->fnAccDatConnected("", dataDir_, 0));
            DM->fnAccDatDisconnect(dataDir_, 0, 0);
        }
    }

    std::string workDir_;
    rebuild::TWorkFiles files_;
};

// Where a rebuild is killed, and how the data set is accessed next.
struct KillPoint {
    const char* what;
    bool pauseAfterCopy;
    std::function<bool()> ready;
    bool readList;
};

// The rebuild in a process of its own, killed when ready() first holds (or
// after the copy, with pauseAfterCopy); false when it ended before that.
bool KillRebuildWhen(const std::string& sysDir, const std::string& folder, const std::string& work, bool pauseAfterCopy,
                     const std::function<bool()>& ready, const std::string& lockDir, bool inWorkFolder = false)
{
    std::vector<std::string> args = {HX_REBUILD_CHILD, sysDir, folder, work};
    if (pauseAfterCopy || inWorkFolder) args.push_back(std::string(pauseAfterCopy ? "pause" : "") + (inWorkFolder ? "-work" : ""));
    std::vector<std::string> env;
    for (char** e = ::environ; *e; ++e)
        if (std::string(*e).rfind("FIREBIRD_LOCK=", 0) != 0) env.push_back(*e);
    // The engine's lock files of its own: a process killed while it holds a
    // shared table's mutex would leave later processes of that folder waiting.
    env.push_back("FIREBIRD_LOCK=" + lockDir);
    std::vector<char*> argv, envp;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid < 0) return false;
    if (pid == 0) {
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    bool killed = false;
    while (std::chrono::steady_clock::now() < until) {
        if (ready()) {
            ::kill(pid, SIGKILL);
            killed = true;
            break;
        }
        int status = 0;
        if (::waitpid(pid, &status, WNOHANG) == pid) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (!killed) ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return killed && WIFSIGNALED(status);
}

// Killed after the copy, during the backup and during the restore; the next
// access is the data list's read of the folder or a connect of the data set.
TEST_F(RebuildLeftovers, AKilledRebuildLeavesNothingAfterTheNextAccess)
{
    AddJournals(40000);
    const std::string lockDir = root_ / "childlock";
    fs::create_directories(lockDir);
    const KillPoint points[] = {
        {"after the copy", true, [&] { return fs::exists(workDir_ + "/copied"); }, true},
        {"during the backup", false, [&] { return fs::exists(files_.FolderBackup) || fs::exists(files_.Backup); }, false},
        {"during the restore", false, [&] { return fs::exists(files_.Restored); }, true},
    };
    for (const KillPoint& p : points) {
        SCOPED_TRACE(p.what);
        fs::remove(workDir_ + "/copied");
        ASSERT_TRUE(KillRebuildWhen(sysDir_, dataDir_, workDir_, p.pauseAfterCopy, p.ready, lockDir))
            << "the rebuild was killed before its end";
        ASSERT_FALSE(Left().empty()) << "the killed rebuild left its work files";
        NextAccess(p.readList);
        EXPECT_EQ(Left(), std::vector<std::string>{});
        EXPECT_EQ(Journals(), 40000);
    }
}

// Leftovers by hand: what goes, what comes back, what stays.
TEST_F(RebuildLeftovers, TheDatabaseComesBackFromItsCopyAndTheOnlyRestoredFileStays)
{
    const std::string original = hxtest::ReadFileBytes(Db());
    struct Case {
        const char* what;
        bool database, copy, restored;
        std::vector<std::string> left;   // besides the database
        bool databaseAfter;
    } cases[] = {
        {"all of them beside the database", true, true, true, {}, true},
        {"the database gone, its copy there", false, true, true, {}, true},
        {"only the restored file", false, false, true, {files_.Restored}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(Db());
        if (c.database) Write(Db(), original);
        if (c.copy) Write(files_.Copy, original);
        if (c.restored) Write(files_.Restored, "half a restore");
        Write(files_.FolderBackup, "half a backup");
        Write(files_.Backup, "a backup");
        rebuild::RecoverLeftovers(dataDir_, workDir_);
        EXPECT_EQ(Left(), c.left);
        EXPECT_EQ(fs::exists(Db()), c.databaseAfter);
        if (c.databaseAfter) {
            EXPECT_TRUE(hxtest::ReadFileBytes(Db()) == original);
        }
        fs::remove(files_.Restored);
    }
}

// The guard of a running rebuild (of this program or another) keeps its
// files; a rebuild of another data set keeps only the work folder's backup.
TEST_F(RebuildLeftovers, WorkFilesOfARunningRebuildStay)
{
    const auto leave = [&] {
        for (const std::string& f : {files_.Copy, files_.Restored, files_.FolderBackup, files_.Backup}) Write(f, "x");
    };
    leave();
    {
        const rebuild::TWorkFilesGuard running(dataDir_, workDir_);
        ASSERT_TRUE(running.Held());
        EXPECT_TRUE(rebuild::RecoverLeftovers(dataDir_, workDir_).empty());
        EXPECT_EQ(Left().size(), 4u);
        // A restore within the rebuild holds the same guard.
        const rebuild::TWorkFilesGuard nested(dataDir_);
        EXPECT_TRUE(nested.Held());
    }
    {
        const std::string other = sysDir_ + "/d2";
        fs::create_directories(other);
        const rebuild::TWorkFilesGuard elsewhere(other, workDir_);
        rebuild::RecoverLeftovers(dataDir_, workDir_);
        EXPECT_EQ(Left(), std::vector<std::string>{files_.Backup});
    }
    rebuild::RecoverLeftovers(dataDir_, workDir_);
    EXPECT_EQ(Left(), std::vector<std::string>{});
}

// The rebuild of a shared server's data set works on a marked copy in the
// work folder: killed after the copy, during the backup and during the
// restore, it leaves nothing there after the next access of a data set.
TEST_F(RebuildLeftovers, AKilledRebuildInTheWorkFolderLeavesNothingAfterTheNextAccess)
{
    AddJournals(5000);
    const std::string lockDir = root_ / "childlock";
    fs::create_directories(lockDir);
    const auto inWork = [&] {
        std::vector<std::string> left = Left();
        for (const std::string& f : {files_.WorkCopy, files_.WorkRestored, files_.WorkCopyMark})
            if (fs::exists(f)) left.push_back(f);
        return left;
    };
    const KillPoint points[] = {
        {"after the copy", true, [&] { return fs::exists(workDir_ + "/copied"); }, false},
        {"during the backup", false, [&] { return fs::exists(files_.Backup); }, true},
        {"during the restore", false, [&] { return fs::exists(files_.WorkRestored); }, false},
    };
    for (const KillPoint& p : points) {
        SCOPED_TRACE(p.what);
        fs::remove(workDir_ + "/copied");
        ASSERT_TRUE(KillRebuildWhen(sysDir_, dataDir_, workDir_, p.pauseAfterCopy, p.ready, lockDir, true))
            << "the rebuild was killed before its end";
        ASSERT_TRUE(fs::exists(files_.WorkCopy)) << "the killed rebuild left its work copy";
        NextAccess(p.readList);
        EXPECT_EQ(inWork(), std::vector<std::string>{});
        EXPECT_EQ(Journals(), 5000);
    }
}

// A whole rebuild in the work folder puts the rebuilt copy back in place of
// the database and leaves nothing.
TEST_F(RebuildLeftovers, AWholeRebuildInTheWorkFolderPutsItsCopyBackAndLeavesNothing)
{
    AddJournals(20);
    const std::string lockDir = root_ / "childlock";
    fs::create_directories(lockDir);
    const auto before = fs::last_write_time(Db());
    ASSERT_FALSE(KillRebuildWhen(sysDir_, dataDir_, workDir_, false, [] { return false; }, lockDir, true))
        << "the rebuild ran to its end";
    EXPECT_NE(fs::last_write_time(Db()), before) << "the rebuilt copy is the database";
    for (const std::string& f : {files_.Copy, files_.Backup, files_.WorkCopy, files_.WorkRestored, files_.WorkCopyMark})
        EXPECT_FALSE(fs::exists(f)) << f;
    EXPECT_EQ(Journals(), 20);
}

// The rebuilt copy put back on this computer is written beside the database
// and on the disk before it takes the database's name.
TEST_F(RebuildLeftovers, ThePutBackCopyIsOnTheDiskBeforeItReplacesTheDatabase)
{
    Write(files_.WorkCopy, "the rebuilt data");
    std::vector<std::string> flushed;
    const auto previous = platform::SetSyncObserver([&](const std::string& path) {
        flushed.push_back(path + (fs::exists(Db()) && hxtest::ReadFileBytes(Db()) == "the rebuilt data" ? " after" : " before"));
    });
    const bool put = rebuild::PutBackWorkCopy(files_.WorkCopy, dataDir_, 0);
    platform::SetSyncObserver(previous);
    ASSERT_TRUE(put);
    EXPECT_EQ(hxtest::ReadFileBytes(Db()), "the rebuilt data");
    EXPECT_FALSE(fs::exists(files_.Copy));
    EXPECT_EQ(flushed, std::vector<std::string>{files_.Copy + " before"});
}

// Without the mark the work folder's hxacc.fdb is a trial restore's and stays;
// while a rebuild holds the work folder its marked copy stays too.
TEST_F(RebuildLeftovers, AnUnmarkedOrHeldWorkCopyStays)
{
    Write(files_.WorkCopy, "a trial restore");
    rebuild::RecoverLeftovers(dataDir_, workDir_);
    EXPECT_TRUE(fs::exists(files_.WorkCopy));

    ASSERT_TRUE(rebuild::MarkWorkCopy(workDir_));
    {
        const std::string other = sysDir_ + "/d2";
        fs::create_directories(other);
        const rebuild::TWorkFilesGuard running(other, workDir_);
        EXPECT_TRUE(rebuild::RecoverLeftovers(dataDir_, workDir_).empty());
        EXPECT_TRUE(fs::exists(files_.WorkCopy));
    }
    rebuild::DropWorkCopyMark(workDir_);   // a trial restore takes the file over
    rebuild::RecoverLeftovers(dataDir_, workDir_);
    EXPECT_TRUE(fs::exists(files_.WorkCopy));

    ASSERT_TRUE(rebuild::MarkWorkCopy(workDir_));
    EXPECT_EQ(rebuild::RecoverLeftovers(dataDir_, workDir_),
              (std::vector<std::string>{files_.WorkCopy, files_.WorkCopyMark}));
}

}  // namespace
