#pragma once
// The window benchmark's pieces: an operation with the tool run beside it,
// the timer that measures the window thread's gaps, a writer that keeps the
// disk busy, and the fixture of a demo data root whose first company is made
// large.
#include "dataselect/forms/data_sentaku_box.h"
#include "dataselect/forms/file_operation_box.h"
#include "db/data_module.h"
#include "platform/firebird/query.h"
#include "tests/dataselect/sentaku_box_test_util.h"
#include "tests/db/dm_fixture.h"
#include "tests/support/bench_support.h"
#include "tests/support/fake_relay_server.h"
#include "tests/support/firebird_server.h"
#include "tests/support/ftp_server.h"
#include "tests/support/made_once.h"
#include "ui/progress_dialog.h"
#include "ui/qt_desktop_host.h"

#include <QApplication>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <execinfo.h>
#include <fcntl.h>
#include <pthread.h>
#include <thread>
#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace windowbench {

using hxbench::Clock;
using hxbench::Seconds;

[[noreturn]] inline void Fail(const std::string& what)
{
    std::fprintf(stderr, "window-bench: %s failed\n", what.c_str());
    std::exit(1);
}

inline void RunTool(const std::vector<std::string>& argv, const std::string& outFile)
{
    hxbench::TimeTool(argv, outFile);
}

// The standard tool of an operation (no name: none), run on the same files.
struct Tool {
    std::string name;
    std::function<void()> run;
};

inline Tool CommandTool(const std::string& name, const std::vector<std::string>& argv, const std::string& folder)
{
    return {name, [=] { RunTool(argv, folder + "/" + name + ".out"); }};
}

struct Operation {
    std::string name;
    std::function<void()> run;   // through the window's handler
    Tool tool;
};

// Every question answered with its first button (OK, continue).
class Yes : public IMessageBoxHost {
public:
    int ShowMessageBox2(TMessage2InfoRec&) override { return 1; }
    int ShowMessageBox(TMessageInfoRec&) override { return 1; }
};

// With HX_BENCH_STALL_TRACE set, the window thread's stack goes to stderr
// each time it has not ticked for 250 ms (addresses: resolve with addr2line).
inline void StallSignal(int)
{
    void* frames[48];
    const int n = ::backtrace(frames, 48);
    static const char line[] = "---- stall\n";
    (void)::write(2, line, sizeof line - 1);
    ::backtrace_symbols_fd(frames, n, 2);
}
class StallTracer {
public:
    StallTracer() : main_(::pthread_self())
    {
        if (!std::getenv("HX_BENCH_STALL_TRACE")) return;
        std::signal(SIGUSR2, StallSignal);
        thread_ = std::thread([this] {
            while (!stop_) {
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
                const long long t = ::windowbench::StallTracer::Now();
                if (t - last_.load() > 250 && t - traced_ > 250) {
                    traced_ = t;
                    ::pthread_kill(main_, SIGUSR2);
                }
            }
        });
    }
    ~StallTracer()
    {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
    }
    void Tick() { last_ = Now(); }
    static long long Now()
    {
        return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch()).count();
    }

private:
    pthread_t main_;
    std::atomic<bool> stop_{false};
    std::atomic<long long> last_{Now()};
    long long traced_ = 0;
    std::thread thread_;
};

// The longest time between two ticks of a 50 ms timer on the window thread,
// from Start to Stop (both ends count as ticks), and whether a wait form
// was on the screen at a tick.
class GapMeter {
public:
    GapMeter()
    {
        timer_.setInterval(50);
        QObject::connect(&timer_, &QTimer::timeout, [this] { Tick(); });
    }
    void Start()
    {
        longest_ = 0;
        waitForm_ = false;
        last_ = Clock::now();
        timer_.start();
    }
    double Stop()
    {
        Tick();
        timer_.stop();
        return longest_;
    }
    bool WaitFormShown() const { return waitForm_; }

private:
    void Tick()
    {
        tracer_.Tick();
        longest_ = std::max(longest_, Seconds(last_));
        last_ = Clock::now();
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<TxProgressForm*>(w) && w->isVisible()) waitForm_ = true;
    }
    QTimer timer_;
    StallTracer tracer_;
    Clock::time_point last_;
    double longest_ = 0;
    bool waitForm_ = false;
};

// The disk as an office disk often is: with HX_BENCH_BUSY_DISK=1 a writer
// beside the operations, while it lives, writes 2 GiB into a file of folder
// (the operations' file system) and flushes it, again and again, so that the
// operations' own flushes wait behind it.
class BusyDisk {
public:
    explicit BusyDisk(const std::string& folder)
    {
        if (!On()) return;
        std::filesystem::create_directories(folder);
        path_ = folder + "/writer.bin";
        start_ = Clock::now();
        thread_ = std::thread([this] { Write(); });
    }
    ~BusyDisk()
    {
        if (!thread_.joinable()) return;
        stop_ = true;
        thread_.join();
        ::unlink(path_.c_str());
        std::printf("busy-disk: %d rounds of 2 GiB flushed, %.0f MiB written, %.0f MiB/s\n", rounds_,
                    static_cast<double>(written_) / (1 << 20), static_cast<double>(written_) / (1 << 20) / Seconds(start_));
    }
    BusyDisk(const BusyDisk&) = delete;
    BusyDisk& operator=(const BusyDisk&) = delete;
    static bool On()
    {
        const char* e = std::getenv("HX_BENCH_BUSY_DISK");
        return e && e[0] == '1';
    }
    static const char* Mode() { return On() ? "busy" : "quiet"; }

private:
    void Write()
    {
        const std::vector<char> piece(8 << 20, 'x');
        while (!stop_) {
            const int fd = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
            if (fd < 0) return;
            for (long long done = 0; done < (2LL << 30) && !stop_; done += static_cast<long long>(piece.size())) {
                if (::write(fd, piece.data(), piece.size()) != static_cast<ssize_t>(piece.size())) break;
                written_ += static_cast<long long>(piece.size());
            }
            (void)::fsync(fd);
            ::close(fd);
            ::unlink(path_.c_str());
            ++rounds_;
        }
    }
    std::string path_;
    Clock::time_point start_;
    std::atomic<bool> stop_{false};
    long long written_ = 0;
    int rounds_ = 0;
    std::thread thread_;
};

// Area 5 of the relay server's information answer, shared (free) with data.
inline std::string CloudAreaAnswer(const std::string& ftpPassword)
{
    std::vector<hxtest::RelaySlotLines> areas(5);
    areas[4] = {"05", hxtest::RelayNameField("山田商店"), "7", "2024/04/01 00:00", "2025/03/31 00:00",
                "2026/12/16 03:12:00", "pw1", "1200", "2026/12/15 09:00:00", "1"};
    return hxtest::RelayServerInfoAnswer("000", "127.0.0.1", ftpPassword, areas, true);
}

class WindowBenchBase : public dmtest::DataRoot {
protected:
    void SetUp() override
    {
        DataRoot::SetUp();
        schematool::DemoOptions options;
        options.appDataDir = root_ / "appdata";
        options.entriesPerCompany = 0;
        demo_ = hxtest::CreateDemoRoot(options);
        local_ = demo_.dataRoot + "/data";
        SystemDef.DataRootFolder = demo_.dataRoot;
        SystemDef.SysDir = local_;
        SystemDef.IniFolder = demo_.dataRoot + "/ini";
        SystemDef.TempFolder = demo_.dataRoot + "/temp";
        UseDemoOperator(root_.Path());
        previousBoxes_ = SetMessageBoxHost(std::make_shared<Yes>());
        // As the program installs it: the engine's waits go off the window thread.
        previousDesktop_ = SetDesktopHost(std::make_shared<QtDesktopHost>());
        saved_ = {TDataSentakuBox::RunFileDialog, TDataSentakuBox::RunFileExDialog};
        tools_ = root_ / "tools";
        std::filesystem::create_directories(tools_);
    }
    void TearDown() override
    {
        for (auto& f : forms_)
            if (f) delete f.data();
        TDataSentakuBox::RunFileDialog = saved_.file;
        TDataSentakuBox::RunFileExDialog = saved_.fileEx;
        SetMessageBoxHost(previousBoxes_);
        SetDesktopHost(previousDesktop_);
        DataRoot::TearDown();
    }
    std::string Company() const { return demo_.companies.at(0).folder; }
    std::string Row(int rec) const
    {
        char buf[8];
        std::snprintf(buf, sizeof buf, "%04d", rec);
        return local_ + "/" + buf;
    }
    static void Open(platform::fb::Database& db, const std::string& file)
    {
        db.DatabaseName = file;
        db.Params = {"user_name=SYSDBA", "lc_ctype=SJIS_0208"};
        db.Open();
    }
    void Populate(int rows)
    {
        platform::fb::Database db;
        Open(db, Company() + "/hxacc.fdb");
        const auto t0 = Clock::now();
        hxbench::PopulateTaxJournal(db, rows / 2, {});
        db.Close();
        std::printf("populated %d rows of SIWAKE and of SIWAKE2 in %.1f s; %.0f MiB\n", rows, Seconds(t0),
                    static_cast<double>(std::filesystem::file_size(Company() + "/hxacc.fdb")) / (1 << 20));
    }
    // The company's cloud account and area as the settings store them.
    static void SetCloud(const std::string& file, const std::string& time)
    {
        platform::fb::Database db;
        Open(db, file);
        hxbench::Exec(db, "UPDATE ACCDEF1 SET PASWORD='pw1', WEB_HOLDER='" + std::string(hxtest::FtpServer::User) +
                              "', CLOUD_LINE=5, CLOUD_TIME='" + time + "'");
        db.Close();
    }

    // Runs each operation under the timer, then its tool on the same files.
    void RunAll(int rows, const std::vector<Operation>& ops)
    {
        for (const Operation& op : ops) {
            QCoreApplication::processEvents();
            hxbench::ResetPeakMemory();
            const long before = hxbench::StatusKb("VmRSS:");
            GapMeter gaps;
            const auto t0 = Clock::now();
            gaps.Start();
            op.run();
            const double gap = gaps.Stop();
            const double wall = Seconds(t0);
            const long peak = hxbench::StatusKb("VmHWM:");
            if (::testing::Test::HasFatalFailure()) Fail(op.name);
            double toolTime = 0;
            if (op.tool.run) {
                const auto t1 = Clock::now();
                op.tool.run();
                toolTime = Seconds(t1);
            }
            std::printf("window-bench %-15s rows=%-8d disk=%-5s wall=%8.3f gap=%7.3f wait_form=%-3s %-14s tool=%8.3f "
                        "ratio=%6.2f peak_mb=%6.1f rss_before_mb=%6.1f\n",
                        op.name.c_str(), rows, BusyDisk::Mode(), wall, gap, gaps.WaitFormShown() ? "yes" : "no",
                        op.tool.name.empty() ? "-" : op.tool.name.c_str(), toolTime,
                        toolTime > 0 ? wall / toolTime : 0.0, static_cast<double>(peak) / 1024,
                        static_cast<double>(before) / 1024);
            std::fflush(stdout);
        }
    }

    // The control database of a server's data folder with the company in
    // row 1 and two empty rows 3 and 4, signed on through the server; the
    // tools sign on through the environment.
    void StartServerMode(const hxtest::FirebirdServer& server, const std::string& sysDir)
    {
        namespace fs = std::filesystem;
        DM->IBDatabaseDEF.Close();
        for (const char* row : {"/0001", "/0003", "/0004"}) fs::create_directories(sysDir + row);
        hxtest::CreateControlDb(sysDir + "/hxaccdef.fdb");
        hxtest::CreateFileManDb(sysDir + "/hxfileman.fdb");
        fs::copy_file(Company() + "/hxacc.fdb", sysDir + "/0001/hxacc.fdb");
        SystemDef.DbUser = server.User();
        SystemDef.DbPassword = server.Password();
        SystemDef.HostName = server.Host();
        SystemDef.SysDir = sysDir;
        SystemDef.ServerTempDir = root_ / "server-work/temp";
        ::setenv("ISC_USER", server.User().c_str(), 1);
        ::setenv("ISC_PASSWORD", server.Password().c_str(), 1);
        ::ConnectMode = 1;
        if (!DM->fnAccDefConnected("", 1)) Fail("the server's control database");
        const std::string name = demo_.companies.at(0).name;
        std::string sql = "INSERT INTO DATALIST (REC,GROUPID,ENTTEXT,SHOUGOU,PASNAME,NETDRIVE,DATATYPE,CODETYPE,NENDO,"
                          "KISHU,KIMATU,VER_MAJOR,VER_MINOR1,VER_MINOR2,DATALOCK) ";
        DefExec(sql + "VALUES (1,10000,'大','" + name + "','" + sysDir +
                "/0001',0,1,1,2019,'2019-04-01','2020-03-31',12,0,0,0)");
        for (const char* rec : {"3", "4"})
            DefExec(sql + "VALUES (" + rec + ",10000,'','','" + sysDir + "/000" + rec +
                    "',0,1,1,1,'1899-12-30','1899-12-30',0,0,0,0)");
    }
    void EndServerMode()
    {
        DM->IBDatabaseDAT.ForceClose();
        DM->IBDatabaseDEF.ForceClose();
        ::ConnectMode = 0;
        ::unsetenv("ISC_USER");
        ::unsetenv("ISC_PASSWORD");
    }
    static void DefExec(const std::string& sql)
    {
        platform::fb::TransactionScope scope(DM->IBTransactionDEF);
        platform::fb::Query q(&DM->IBDatabaseDEF, &DM->IBTransactionDEF);
        q.SQL.Add(sql);
        q.ExecQuery();
        scope.Commit();
    }

    schematool::DemoRoot demo_;
    std::string local_, tools_;
    hxtest::ScopedEnv appDataEnv_{"HX_APPDATA_DIR", (root_ / "appdata")};
    std::shared_ptr<IMessageBoxHost> previousBoxes_;
    std::shared_ptr<IDesktopHost> previousDesktop_;
    std::vector<QPointer<TDataSentakuBox>> forms_;
    struct {
        std::function<int(TFileOperationBox&)> file;
        std::function<int(TFileOperationBoxEx1&)> fileEx;
    } saved_;
};

}  // namespace windowbench
