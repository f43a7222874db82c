// Benchmark of the long operations of the windows, not a test: the demo data
// root with its first company's journal made large (HX_BENCH_ROWS rows of
// SIWAKE and as many of SIWAKE2, default 2,000,000), then each operation run
// through its window's own handler with a 50 ms timer on the window thread,
// and the standard tool run right after it on the same files. One line per
// operation: wall time, the longest gap between two ticks of the timer, the
// tool's time, their ratio, and the peak resident set during the operation.
//
//   scripts/bench-window [rows]
#include "app/form1.h"
#include "dataselect/forms/data_sentaku_box.h"
#include "dataselect/forms/file_operation_box.h"
#include "db/data_module.h"
#include "tests/dataselect/sentaku_box_test_util.h"
#include "tests/db/dm_fixture.h"
#include "tests/support/bench_support.h"
#include "tests/support/made_once.h"

#include <QApplication>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace dmtest;
using hxbench::Clock;
using hxbench::Seconds;
namespace fs = std::filesystem;

namespace {

// Every question answered with its first button (OK, continue).
class Yes : public IMessageBoxHost {
public:
    int ShowMessageBox2(TMessage2InfoRec&) override { return 1; }
    int ShowMessageBox(TMessageInfoRec&) override { return 1; }
};

// The longest time between two ticks of a 50 ms timer on the window thread,
// from Start to Stop (both ends count as ticks).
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
        last_ = Clock::now();
        timer_.start();
    }
    double Stop()
    {
        Tick();
        timer_.stop();
        return longest_;
    }

private:
    void Tick()
    {
        longest_ = std::max(longest_, Seconds(last_));
        last_ = Clock::now();
    }
    QTimer timer_;
    Clock::time_point last_;
    double longest_ = 0;
};

int Choose(TFileOperationBox& box, const std::string& folder)
{
    box.SetListText(folder);
    box.btnOKClick();
    return box.result();
}

class WindowBench : public DataRoot {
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
        saved_ = {TDataSentakuBox::RunFileDialog, TDataSentakuBox::RunFileExDialog};
        tools_ = root_ / "tools";
        fs::create_directories(tools_);
    }
    void TearDown() override
    {
        for (auto& f : forms_)
            if (f) delete f.data();
        TDataSentakuBox::RunFileDialog = saved_.file;
        TDataSentakuBox::RunFileExDialog = saved_.fileEx;
        SetMessageBoxHost(previousBoxes_);
        DataRoot::TearDown();
    }
    std::string Company() const { return demo_.companies.at(0).folder; }
    std::string Row(int rec) const
    {
        char buf[8];
        std::snprintf(buf, sizeof buf, "%04d", rec);
        return local_ + "/" + buf;
    }
    void Populate(int rows)
    {
        platform::fb::Database db;
        db.DatabaseName = Company() + "/hxacc.fdb";
        db.Params = {"user_name=SYSDBA", "lc_ctype=SJIS_0208"};
        db.Open();
        const auto t0 = Clock::now();
        hxbench::PopulateTaxJournal(db, rows / 2, {});
        db.Close();
        std::printf("populated %d rows of SIWAKE and of SIWAKE2 in %.1f s; %.0f MiB\n", rows, Seconds(t0),
                    static_cast<double>(fs::file_size(Company() + "/hxacc.fdb")) / (1 << 20));
    }
    // Runs the operation under the timer, then the tool on the same files.
    void Measure(const char* name, int rows, const std::function<void()>& operation, const char* toolName,
                 const std::vector<std::string>& tool)
    {
        QCoreApplication::processEvents();
        hxbench::ResetPeakMemory();
        const long before = hxbench::StatusKb("VmRSS:");
        GapMeter gaps;
        const auto t0 = Clock::now();
        gaps.Start();
        operation();
        const double gap = gaps.Stop();
        const double wall = Seconds(t0);
        const long peak = hxbench::StatusKb("VmHWM:");
        const double toolTime = hxbench::TimeTool(tool, tools_ + "/" + name + ".out");
        std::printf("window-bench %-10s rows=%-8d wall=%8.3f gap=%7.3f %-8s tool=%8.3f ratio=%6.2f peak_mb=%6.1f "
                    "rss_before_mb=%6.1f\n",
                    name, rows, wall, gap, toolName, toolTime, toolTime > 0 ? wall / toolTime : 0.0,
                    static_cast<double>(peak) / 1024, static_cast<double>(before) / 1024);
        std::fflush(stdout);
    }

    schematool::DemoRoot demo_;
    std::string local_, tools_;
    hxtest::ScopedEnv appDataEnv_{"HX_APPDATA_DIR", (root_ / "appdata")};
    std::shared_ptr<IMessageBoxHost> previousBoxes_;
    std::vector<QPointer<TDataSentakuBox>> forms_;
    struct {
        std::function<int(TFileOperationBox&)> file;
        std::function<int(TFileOperationBoxEx1&)> fileEx;
    } saved_;
};

TEST_F(WindowBench, CopyValidationSaveAndRestoreOfALargeCompany)
{
    const char* env = std::getenv("HX_BENCH_ROWS");
    const int rows = env ? std::atoi(env) : 2000000;
    Populate(rows);
    ASSERT_TRUE(DM->fnAccDefConnected("", 1));
    TDataSentakuBox* box = OpenSentakuBox("SyoriType=0", forms_);
    const std::string db = Company() + "/hxacc.fdb";

    // F2 on the company, F2 on an empty row.
    Measure("copy", rows, [&] {
        ASSERT_TRUE(box->SelectDataFolder(Company()));
        box->PressKey(Qt::Key_F2);
        ASSERT_TRUE(box->CopyPending());
        ASSERT_TRUE(box->SelectDataFolder(Row(3)));
        box->PressKey(Qt::Key_F2);
        ASSERT_FALSE(box->CopyPending());
        ASSERT_EQ(fs::file_size(Row(3) + "/hxacc.fdb"), fs::file_size(db));
    }, "cp-a", {"cp", "-a", Company(), tools_ + "/copy"});

    // The damage check of the wizard's data set.
    Measure("validate", rows, [&] {
        int result = 0;
        VerifyDataSet("", Company(), 1, result);
        ASSERT_EQ(SystemDef.DataBroken, 0);
    }, "gfix-v", {"gfix", "-v", "-full", "-user", "SYSDBA", db});
    // The handler counts a check that could not run as sound: say so, the time would not count.
    const TDM::TValidateResult checked = DM->ValidateFDBResult(TDM::kProtocolLocal, "", db);
    if (checked != TDM::TValidateResult::Sound)
        std::printf("window-bench validate   the check did not run through (result %d)\n", static_cast<int>(checked));

    // F6 into a folder of the user's, F7 of that backup onto another empty row.
    const std::string target = root_ / "usb";
    Measure("save", rows, [&] {
        ASSERT_TRUE(box->SelectDataFolder(Company()));
        TDataSentakuBox::RunFileDialog = [&](TFileOperationBox& d) { return Choose(d, target); };
        ASSERT_EQ(box->SaveData(), 1);
        ASSERT_TRUE(fs::exists(target + "/hxacc.fbk"));
    }, "gbak-b", {"gbak", "-b", "-user", "SYSDBA", db, tools_ + "/hxacc.fbk"});

    Measure("restore", rows, [&] {
        ASSERT_TRUE(box->SelectDataFolder(Row(4)));
        TDataSentakuBox::RunFileExDialog = [&](TFileOperationBoxEx1& d) { return Choose(d, target); };
        ASSERT_EQ(box->RestoreData(), 1);
        ASSERT_TRUE(fs::exists(Row(4) + "/hxacc.fdb"));
    }, "gbak-c", {"gbak", "-c", "-user", "SYSDBA", tools_ + "/hxacc.fbk", tools_ + "/restored.fdb"});
}

}  // namespace
