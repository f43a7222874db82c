// The window thread during the dialog's long work: the copy's files, the
// restore of a backup, the removals of data sets and the requests to a
// server's file routines run off it, so its timers keep firing and the
// progress window is on the screen meanwhile.
#include "dataselect/data_folder_copy.h"
#include "db/accreg.h"
#include "db/backup_restore_thread.h"
#include "db/data_module.h"
#include "platform/firebird/query.h"
#include "tests/dataselect/sentaku_box_fixture.h"
#include "tests/support/firebird_server.h"
#include "tests/support/window_gap.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>

#include <atomic>
#include <chrono>
#include <deque>
#include <filesystem>
#include <mutex>
#include <thread>

namespace {

namespace fs = std::filesystem;
using sentakutest::SentakuBox;

constexpr int kSlowMs = 600;   // one slow step
constexpr int kBoundMs = 300;  // the longest the window thread may stop

hxtest::FirebirdServer& LongWorkServer()
{
    static auto server = std::make_unique<hxtest::FirebirdServer>();
    return *server;
}

class LongWork : public SentakuBox {
protected:
    void SetUp() override
    {
        SentakuBox::SetUp();
        SystemDef.JobLevel = 9;
        SystemDef.OpCode = 100010001;
    }
    void TearDown() override
    {
        FolderCopyFileProc = savedCopy_;
        TDataSentakuBox::RunCopyJobProc = savedCopyJob_;
        TDataSentakuBox::RunKihonWizProc = savedWizard_;
        if (ConnectMode != 0) {
            for (auto& f : forms_)
                if (f) delete f.data();
            forms_.clear();
            DM->IBDatabaseDEF.Close();
            ConnectMode = 0;
            SystemDef.HostName.clear();
        }
        SentakuBox::TearDown();
    }
    // Client/server mode on the suite's server: the control database, the
    // data sets and the server's temporary folder lie in the system folder,
    // which the server's file routines serve.
    void UseServer()
    {
        DM->IBDatabaseDEF.Close();
        SystemDef.DbUser = LongWorkServer().User();
        SystemDef.DbPassword = LongWorkServer().Password();
        SystemDef.HostName = LongWorkServer().Host();
        SystemDef.ServerTempDir = Folder("stemp");
        ConnectMode = 1;
        ASSERT_TRUE(DM->fnAccDefConnected("", 1));
    }
    // Runs sql on company 0001; the first field of its answer, if any.
    std::string OnCompany(const std::string& sql)
    {
        std::string first;
        EXPECT_TRUE(DM->fnAccDatConnected("", Folder("0001"), 0));
        {
            platform::fb::TransactionScope scope(DM->IBTransactionDAT);
            platform::fb::Query q(&DM->IBDatabaseDAT, &DM->IBTransactionDAT);
            q.SQL.Add(sql);
            q.ExecQuery();
            if (q.Active() && !q.Eof()) first = q.Fields(0).AsString();
            q.Close();
            scope.Commit();
        }
        DM->fnAccDatDisconnect("", 0, 0);
        return first;
    }
    std::function<bool(const fs::path&, const fs::path&)> savedCopy_ = FolderCopyFileProc;
    std::function<bool(TBackupRestoreThread&)> savedCopyJob_ = TDataSentakuBox::RunCopyJobProc;
    std::function<int(const std::string&)> savedWizard_ = TDataSentakuBox::RunKihonWizProc;
};

TEST_F(LongWork, TheWindowThreadRunsWhileAPasteCopiesItsFiles)
{
    Add({1, "0001", "ABC", 12, 0, 0, "A1"});
    Company("0001", "ABC商事", 0, 12);
    Add({2, "0002", "", 12, 0, 0, "", 0, 0, false});
    TDataSentakuBox* box = Open("SyoriType=0");
    hxtest::SlowStretch slow;
    FolderCopyFileProc = [&](const fs::path& from, const fs::path& to) {
        return slow.Run([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(kSlowMs));
            return savedCopy_(from, to);
        });
    };
    ASSERT_TRUE(box->SelectDataFolder(Folder("0001")));
    box->PressKey(Qt::Key_F2);
    ASSERT_TRUE(box->SelectDataFolder(Folder("0002")));
    hxtest::WindowGap gap;
    gap.Watch([&] {
        box->PressKey(Qt::Key_F2);
        return 0;
    });

    EXPECT_TRUE(Warnings().empty()) << Warnings().at(0);
    ASSERT_GE(slow.Steps(), 2);
    EXPECT_LT(gap.LongestWithin(slow), kBoundMs) << gap.fired.size() << " firings";
    EXPECT_TRUE(gap.waitFormShown);
    // The copy is whole: the pasted row opens with the source's data.
    EXPECT_EQ(fs::file_size(Folder("0002") + "/hxacc.fdb"), fs::file_size(Folder("0001") + "/hxacc.fdb"));
    EXPECT_EQ(One("SELECT SHOUGOU FROM DATALIST WHERE REC=2"), "ABC商事");
}

// The summaries a paste reads (the deleted-entry count scans the journal's
// deleted rows, seconds on a big company) are read off the window thread.
TEST_F(LongWork, TheWindowThreadRunsWhileAPasteReadsTheSummaries)
{
    Add({1, "0001", "ABC", 12, 0, 0, "A1"});
    Company("0001", "ABC商事", 0, 12);
    Add({2, "0002", "", 12, 0, 0, "", 0, 0, false});
    TDataSentakuBox* box = Open("SyoriType=0");
    // Each count is slow on its own; the window thread's work between them is not measured.
    {
        hxtest::ScopedSlowStatements counts({"DELFLG IN (1,2)"}, kSlowMs);
        hxtest::WindowGap gap;
        gap.Watch([&] {
            EXPECT_TRUE(box->SelectDataFolder(Folder("0001")));
            box->PressKey(Qt::Key_F2);
            EXPECT_TRUE(box->SelectDataFolder(Folder("0002")));
            box->PressKey(Qt::Key_F2);
            return 0;
        });
        ASSERT_GE(counts.Stretches().size(), 3u) << "the source before the copy and at the paste, the target after it";
        EXPECT_EQ(counts.OnWindowThread(), 0) << "of " << counts.Stretches().size() << " counts";
        for (const hxtest::SlowStretch& slow : counts.Stretches())
            EXPECT_LT(gap.LongestWithin(slow), kBoundMs) << gap.fired.size() << " firings";
    }
    EXPECT_TRUE(Warnings().empty()) << Warnings().at(0);
    EXPECT_EQ(One("SELECT SHOUGOU FROM DATALIST WHERE REC=2"), "ABC商事");
}

TEST_F(LongWork, TheWindowThreadRunsWhileTheEngineRestoresABackup)
{
    Add({1, "0001", "ABC", 12, 0, 0, "A1"});
    Company("0001", "ABC商事", 0, 12);
    const std::string db = Folder("0001") + "/hxacc.fdb";
    const std::string backup = root_.Path() + "/saved.fbk";
    ASSERT_TRUE(DM->BackupFDB(TDM::kProtocolLocal, "", db, backup, true));
    OnCompany("UPDATE ACCDEF1 SET SHOUGOU='後の商号'");

    // The engine works a while before each of its first output lines.
    hxtest::ScopedSlowLines slow(3, kSlowMs);
    TBackupRestoreThread worker(true);
    worker.Job = 1;
    worker.MyNumberCheck = false;
    worker.SourcePath = db;
    worker.BackupPath = backup;
    hxtest::WindowGap gap;
    gap.Watch([&] {
        RunBackupRestoreJob(worker, 300);
        return 0;
    });

    EXPECT_TRUE(worker.Ok) << worker.ErrMessage << " " << worker.ErrDetail;
    EXPECT_EQ(slow.Stretch().Steps(), 3);
    EXPECT_LT(gap.LongestWithin(slow.Stretch()), kBoundMs) << gap.fired.size() << " firings";
    EXPECT_EQ(OnCompany("SELECT SHOUGOU FROM ACCDEF1"), "ABC商事") << "the backup's data came back";
}

// Against a server the worker's save and restore wait for the server's
// output lines on the worker: the window thread's timer keeps firing while
// the server works a while before each of its first lines.
TEST_F(LongWork, TheWindowThreadRunsWhileTheServerSavesAndRestores)
{
    Add({1, "0001", "ABC", 12, 0, 0, "A1"});
    Company("0001", "ABC商事", 0, 12);
    const std::string db = Folder("0001") + "/hxacc.fdb";
    const std::string backup = root_.Path() + "/saved.fbk";
    SystemDef.DbUser = LongWorkServer().User();
    SystemDef.DbPassword = LongWorkServer().Password();
    struct Job {
        const char* what;
        int job;
        std::function<void()> before;
    } jobs[] = {
        {"the save", 0, [] {}},
        {"the restore", 1,
         [&] { OnCompany("UPDATE ACCDEF1 SET SHOUGOU='後の商号'"); }},
    };
    for (const Job& j : jobs) {
        SCOPED_TRACE(j.what);
        j.before();
        hxtest::ScopedSlowLines slow(3, kSlowMs);
        TBackupRestoreThread worker(true);
        worker.Job = j.job;
        worker.UseGbak = 0;
        worker.HostName = LongWorkServer().Host();
        worker.MyNumberCheck = false;
        worker.SourcePath = db;
        worker.BackupPath = backup;
        worker.IndexActive = 1;
        hxtest::WindowGap gap;
        gap.Watch([&] {
            RunBackupRestoreJob(worker, 300);
            return 0;
        });
        ASSERT_TRUE(worker.Ok) << worker.ErrMessage << " " << worker.ErrDetail;
        EXPECT_EQ(slow.Stretch().Steps(), 3);
        EXPECT_LT(gap.LongestWithin(slow.Stretch()), kBoundMs) << gap.fired.size() << " firings";
    }
    EXPECT_EQ(OnCompany("SELECT SHOUGOU FROM ACCDEF1"), "ABC商事") << "the server's backup came back";
}

// On a data server the new data, the paste, the deletion and the area
// addition ask the server's file routines about folders (the data set's, the
// server's temporary folder, the new area's): off the window thread, whose
// timer keeps firing, and without a message. Each of these requests is
// slowed as a busy server would make it.
TEST_F(LongWork, TheListFunctionsAskTheServersFileRoutinesOffTheWindowThread)
{
    UseServer();
    Add({1, "0001", "ABC", 12, 0, 0, "A1"});
    Company("0001", "ABC商事", 0, 12);
    Add({2, "0002", "", 12, 0, 0, "", 0, 0, false});
    TDataSentakuBox* box = Open("SyoriType=0");
    // The wizard is given up (its folder goes again); the server's copy is a plain one.
    TDataSentakuBox::RunKihonWizProc = [](const std::string&) { return 2; };
    TDataSentakuBox::RunCopyJobProc = [](TBackupRestoreThread& w) { return fs::copy_file(w.SourcePath, w.TargetPath); };
    auto request = [](const char* mode, const std::string& path) { return "server " + std::string(mode) + " " + path + " "; };
    auto press = [&](const std::string& folder, Qt::Key key, TSentakuKey skKey, const char* caption) {
        return [=] {
            ASSERT_TRUE(box->SelectDataFolder(folder));
            ASSERT_EQ(box->KeyCaption(skKey), caption);
            box->PressKey(key);
        };
    };
    input_->script = {[](TInputDlgBox& d) { return d.OkClick("new1") ? 1 : 0; }};
    const std::string slot = Folder("0002"), temp = SystemDef.ServerTempDir;
    struct Case {
        const char* what;
        std::vector<std::string> requests;
        std::function<void()> before, run;
        std::function<bool()> done;
    };
    const Case cases[] = {
        {"new data", {request("MKDIR", slot), request("RMDIR", slot)}, [] {},
         press(slot, Qt::Key_F3, skF3, "F3:新規作成"), [&] { return !fs::exists(slot); }},
        {"paste", {request("MKDIR", temp)}, press(Folder("0001"), Qt::Key_F2, skF2, "F2:コピー"),
         press(slot, Qt::Key_F2, skF2, "F2:貼り付け"),
         [&] { return fs::is_directory(temp) && One("SELECT ENTTEXT FROM DATALIST WHERE REC=2") == "ABC～コピー"; }},
        {"deletion", {request("RMDIR", slot)}, [] {}, press(slot, Qt::Key_F5, skF5, "F5:ﾃﾞｰﾀ削除"),
         [&] { return !fs::exists(slot) && One("SELECT ENTTEXT FROM DATALIST WHERE REC=2").empty(); }},
        {"area", {request("DEXIST", Folder("new1"))}, [] {}, press(slot, Qt::Key_F4, skF4, "F4:領域追加"),
         [&] { return One("SELECT COUNT(*) FROM DATALIST WHERE PASNAME='" + Folder("new1") + "'") == "1"; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.before();
        hxtest::ScopedWindowHost host;
        hxtest::ScopedSlowFileOperations requests(c.requests, 250);
        hxtest::WindowGap gap;
        gap.Watch([&] {
            c.run();
            return 0;
        });
        EXPECT_TRUE(Warnings().empty()) << Warnings().at(0);
        EXPECT_EQ(requests.Stretches().size(), c.requests.size());
        EXPECT_EQ(requests.OnWindowThread(), 0) << "of " << requests.Stretches().size() << " requests";
        EXPECT_LT(requests.LongestGap(gap), 200) << gap.fired.size() << " firings";
        EXPECT_TRUE(c.done());
    }
}

// Stand-alone, the distributed child's copy of its parent's database and
// the deletions' removals of a data set wait for the disk: off the window
// thread, whose timer keeps firing, with the messages as they were. Each copy
// or removal named is slowed as a busy disk would make it.
TEST_F(LongWork, TheDistributedChildsCopyAndTheDeletionsRemovalsRunOffTheWindowThread)
{
    Add({1, "0001", "合算", 12, 0, 0, "A1"});
    Company("0001", "合算商事", 0, 12);
    // A combined data set: its company settings and its row say so.
    ASSERT_TRUE(DM->fnAccDatConnected("", Folder("0001"), 0));
    PutAccReg("基本設定", "合算データ区分", "整数", TVariant(1));
    DM->fnAccDatDisconnect(Folder("0001"), 0, 0);
    {
        platform::fb::TransactionScope scope(DM->IBTransactionDEF);
        platform::fb::Query q(&DM->IBDatabaseDEF, &DM->IBTransactionDEF);
        q.SQL.Add("UPDATE DATALIST SET GASSAN=1 WHERE REC=1");
        q.ExecQuery();
        scope.Commit();
    }
    Add({2, "0002", "通常", 12, 0, 0, "A2"});
    Company("0002", "通常商事", 0, 12);
    TDataSentakuBox* box = Open("SyoriType=0");
    const std::string child = Folder("0001/001");
    auto press = [&](const std::string& folder, Qt::Key key, TSentakuKey skKey, const char* caption) {
        return [=] {
            ASSERT_TRUE(box->SelectDataFolder(folder));
            ASSERT_EQ(box->KeyCaption(skKey), caption);
            box->PressKey(key);
        };
    };
    struct Case {
        const char* what;
        std::string slowed;
        std::function<void()> run;
        std::vector<std::string> messages;
        std::function<bool()> done;
    };
    const Case cases[] = {
        {"the distributed child", "copy " + Folder("0001/hxacc.fdb"), press(Folder("0001"), Qt::Key_F3, skF3, "F3:分散追加"),
         {"分散入力用のデータを追加します。\rよろしいですか？"}, [&] { return fs::exists(child + "/hxacc.fdb"); }},
        {"its deletion", "remove " + child, press(child, Qt::Key_F5, skF5, "F5:ﾃﾞｰﾀ削除"), {},
         [&] { return !fs::exists(child) && One("SELECT COUNT(*) FROM CHILD_DATALIST WHERE REC=1") == "0"; }},
        {"a data set's deletion", "remove " + Folder("0002"), press(Folder("0002"), Qt::Key_F5, skF5, "F5:ﾃﾞｰﾀ削除"), {},
         [&] { return !fs::exists(Folder("0002")); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dialogs_->shown.clear();
        hxtest::ScopedSlowFileOperations slow({c.slowed}, 250);
        hxtest::WindowGap gap;
        gap.Watch([&] {
            c.run();
            return 0;
        });
        EXPECT_EQ(Warnings(), c.messages);
        // A removal is followed by the row's refresh removing the settings file inside.
        EXPECT_GE(slow.Stretches().size(), 1u);
        EXPECT_EQ(slow.OnWindowThread(), 0);
        EXPECT_LT(slow.LongestGap(gap), 200) << gap.fired.size() << " firings";
        EXPECT_TRUE(c.done());
    }
}

}  // namespace
