// An update that survives a kill: a process running the update is killed with
// its isql child at points spread over the chain, then a new run of the same
// database goes on. Every run ends at 12.0.0 with the schema, the work of
// step 8.0.2, the journal entries and their totals of a clean chain.
#include "dbupdate_fixture.h"

#include "tests/dbupdate/chained_company.h"
#include "tests/dbupdate/schema_extract.h"

#include <algorithm>
#include <atomic>
#include <csignal>
#include <filesystem>
#include <iterator>
#include <sched.h>
#include <sys/wait.h>
#include <thread>

namespace fs = std::filesystem;

namespace {

struct KillPoint {
    const char* start;   // the version the database starts at (a copy the chain kept)
    const char* point;   // where the first run is killed (tests/dbupdate/update_run_child.cpp)
};

const KillPoint kPoints[] = {
    {"11.1.0", "backup"},
    {"0.3.2", "isql:0.3.3:TESVORA_HIKAKU_COL"},   // inline: the threshold columns are there already
    {"1.0.5", "isql:2.0.0:TEKDIC_KAS_BCODE"},     // inline: the new budget column is there already
    {"2.0.0", "before:2.0.4"},                    // between two steps
    {"2.0.4", "slow:3.0.0:hxzup05.sql"},          // late-version files, the version row last
    {"6.1.3", "before:7.0.0"},                    // between two steps, the early-version files next
    {"8.0.0", "work:8.0.2"},                      // after the script, before the work
    {"9.0.3", "work:9.0.4"},
    {"11.1.0", "slow:12.0.0:hxzup01.sql"},        // strict files, the version row first
    {"11.1.0", "work:12.0.0"},                    // every step done, the record not yet removed
};

class KillRun : public dutest::UpdateRoot {
protected:
    void SetUp() override
    {
        UpdateRoot::SetUp();
        MakeControlDb();
        ASSERT_TRUE(DM->fnAccDefConnected("", 1));
        clean_ = dutest::ChainedCompanyTemplate();
        DM->IBDatabaseDEF.Close();
        if (cleanSchema_.empty()) cleanSchema_ = dutest::SchemaStatements(dutest::IsqlExtract(clean_));
    }

    // A data root of its own for the child, its company database a copy of the chain's at version.
    std::string MakeRoot(const std::string& name, const std::string& version)
    {
        const std::string root = root_ / name;
        for (const char* sub : {"/data/d1", "/log", "/work", "/temp", "/docs", "/bin"}) fs::create_directories(root + sub);
        hxtest::CreateControlDb(root + "/data/hxaccdef.fdb");
        fs::copy_file(dutest::ChainedCompanyAt(version), root + "/data/d1/hxacc.fdb");
        return root;
    }
    // The update run in a process of its own; its wait status.
    static platform::ProcessResult RunChild(const std::string& root, const std::string& point,
                                           const std::string& output = "")
    {
        platform::ProcessOptions options;
        // The engine's lock files of its own: a process killed while it holds
        // the mutex of one of the shared tables (the trace table) would leave
        // every later process of the same lock folder waiting for ever.
        fs::create_directories(root + "/lock");
        options.extraEnv["FIREBIRD_LOCK"] = root + "/lock";
        options.stdoutFile = output.empty() ? root + "/child.txt" : output;
        options.mergeStderr = true;
        std::vector<std::string> argv = {HX_UPDATE_CHILD, root};
        if (!point.empty()) argv.push_back(point);
        return platform::RunProcess(argv, options);
    }
    static std::string Text(const std::string& path)
    {
        return fs::exists(path) ? hxtest::ReadFileBytes(path) : std::string();
    }
    // What a clean chain leaves and a killed one must leave as well.
    static std::vector<std::string> Outcome(const std::string& path)
    {
        std::vector<std::string> out;
        for (const char* sql : {
                 "SELECT MAJOR||'.'||MINOR1||'.'||MINOR2 FROM ACCVERSION",
                 // the work of 8.0.2
                 "SELECT COUNT(*) FROM KAMOKU_KOSEI_GROUP",
                 "SELECT COUNT(*) FROM TESVORA_YOJITU_HYOKARULE",
                 "SELECT COUNT(*) FROM KAMOKUMST WHERE TESVORA_YOJITU_RATE1 IS NOT NULL",
                 "SELECT COUNT(*) FROM JOBCONTROL2",
                 // the journal and its totals
                 "SELECT LIST(REC||','||SWKREC||','||TAISHAKU||','||HIZUKE||','||KCODE||','||NUK||','||ZEI||','||DELFLG, ';')"
                 " FROM (SELECT * FROM SIWAKE ORDER BY REC)",
                 "SELECT SUM(KAR_NUK)||','||SUM(KAR_TAX)||','||SUM(KAS_NUK)||','||SUM(KAS_TAX) FROM KAMOKU_MS",
                 "SELECT SUM(SIWAKECOUNT) FROM SISETUMST",
             })
            out.push_back(dutest::ScalarOn(path, sql));
        return out;
    }

    std::string clean_;
    static std::vector<std::string> cleanSchema_;
};

std::vector<std::string> KillRun::cleanSchema_;

// The cores this process may run on (taskset).
std::vector<int> UsableCores()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    std::vector<int> cores;
    if (::sched_getaffinity(0, sizeof set, &set) == 0)
        for (int c = 0; c < CPU_SETSIZE; ++c)
            if (CPU_ISSET(c, &set)) cores.push_back(c);
    return cores;
}

// Keeps the calling thread, and the processes it starts, on one core: the
// engine in the update run and in isql gives memory back all the time, and
// each time every other core the process ran on must forget its mappings.
void StayOn(int core)
{
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(core, &set);
    ::sched_setaffinity(0, sizeof set, &set);
}

TEST_F(KillRun, EveryRunAfterAKillEndsAsACleanChain)
{
    const std::vector<std::string> expected = Outcome(clean_);
    ASSERT_EQ(expected[0], "12.0.0");
    ASSERT_NE(expected[2], "0");
    // Each point's two runs work in a data root of their own (its own lock
    // folder too): the points' runs go side by side, one per core, and are
    // checked in order afterwards.
    constexpr std::size_t kCount = std::size(kPoints);
    struct Runs {
        std::string root;
        platform::ProcessResult killed, next;
    };
    std::vector<Runs> runs(kCount);
    for (std::size_t i = 0; i < kCount; ++i) runs[i].root = MakeRoot("kill" + std::to_string(i + 1), kPoints[i].start);
    std::atomic<std::size_t> nextPoint{0};
    std::vector<std::thread> workers;
    const std::vector<int> cores = UsableCores();
    for (std::size_t w = 0; w < std::min(std::max<std::size_t>(cores.size(), 1), kCount); ++w)
        workers.emplace_back([&, w] {
            if (w < cores.size()) StayOn(cores[w]);
            for (std::size_t i; (i = nextPoint++) < kCount;) {
                runs[i].killed = RunChild(runs[i].root, kPoints[i].point);
                if (runs[i].killed.started && runs[i].killed.signal == SIGKILL) runs[i].next = RunChild(runs[i].root, "");
            }
        });
    for (auto& w : workers) w.join();
    for (std::size_t i = 0; i < kCount; ++i) {
        const KillPoint& k = kPoints[i];
        const std::string& root = runs[i].root;
        SCOPED_TRACE(std::string(k.point) + " from " + k.start);
        ASSERT_TRUE(runs[i].killed.started);
        ASSERT_EQ(runs[i].killed.signal, SIGKILL) << Text(root + "/child.txt")
                                                  << Text(root + "/shown.txt");
        EXPECT_EQ(runs[i].next.exitCode, 0) << Text(root + "/shown.txt")
                                            << Text(root + "/log/ErrDataup.txt");
        const std::string db = root + "/data/d1/hxacc.fdb";
        EXPECT_EQ(Outcome(db), expected);
        std::vector<std::string> schema = dutest::SchemaStatements(dutest::IsqlExtract(db));
        EXPECT_TRUE(schema == cleanSchema_) << "the schema differs from a clean chain's";
        // A kill after the record was written: the next run said what it put back.
        const std::string shown = Text(root + "/shown.txt");
        if (std::string(k.point) != "backup") {
            EXPECT_NE(shown.find("前回のデータ更新が完了していません。"), std::string::npos) << shown;
            EXPECT_NE(shown.find(std::string("（Ver ") + k.start + "）"), std::string::npos) << shown;
        }
        // The backup and the record are gone with the finished run.
        for (const auto& e : fs::directory_iterator(root + "/temp")) ADD_FAILURE() << "left behind: " << e.path();
        fs::remove_all(root);
    }
}

// A kill during the next run's restore leaves the record and the backup; the
// run after it puts the data back once more and goes on.
TEST_F(KillRun, AKillDuringTheRestoreIsRestoredAgain)
{
    const std::string root = MakeRoot("restore", "8.0.0");
    ASSERT_EQ(RunChild(root, "before:8.0.3").signal, SIGKILL);
    ASSERT_EQ(RunChild(root, "restore").signal, SIGKILL) << Text(root + "/shown.txt");
    EXPECT_EQ(RunChild(root, "").exitCode, 0) << Text(root + "/shown.txt");
    EXPECT_EQ(Outcome(root + "/data/d1/hxacc.fdb"), Outcome(clean_));
    EXPECT_FALSE(fs::exists(root + "/data/d1/hxacc.fdb.new"));
    fs::remove_all(root);
}

// A disk that fills: the run is refused before its first step when the room
// rule is not met, and a disk that fills during the steps ends the run with
// the data at its starting version, never at one in between.
TEST_F(KillRun, ADiskThatFillsLeavesTheStartingVersion)
{
    for (bool duringTheSteps : {false, true}) {
        SCOPED_TRACE(duringTheSteps ? "filled during the steps" : "too little room before");
        hxtest::SmallTmpfs disk(96u << 20);
        if (!disk.Mounted()) GTEST_SKIP() << disk.Error();
        const std::string root = disk / "root";
        for (const char* sub : {"/data/d1", "/log", "/work", "/temp", "/docs", "/bin"}) fs::create_directories(root + sub);
        hxtest::CreateControlDb(root + "/data/hxaccdef.fdb");
        fs::copy_file(dutest::ChainedCompanyAt("1.0.5"), root + "/data/d1/hxacc.fdb");
        // The room rule asks about three times the database and 48 MiB; step
        // 2.0.0 makes the database grow.
        if (!duringTheSteps) disk.FillLeaving(40u << 20);
        // What the run showed goes outside the small disk.
        const std::string output = root_ / "shown.txt";
        const platform::ProcessResult run = RunChild(root, duringTheSteps ? "fill:2.0.0" : "", output);
        EXPECT_EQ(run.exitCode, 1);
        const std::string shown = Text(output);
        EXPECT_NE(shown.find(duringTheSteps ? "the disk is full" : "ディスクの空き容量が足りないため"), std::string::npos)
            << shown;
        if (duringTheSteps) {
            EXPECT_EQ(shown.find("戻すことができませんでした"), std::string::npos) << shown;
        }
        // Read outside the small disk (the engine's own threads do not see it).
        const std::string copy = root_ / "after.fdb";
        fs::remove(copy);
        fs::copy_file(root + "/data/d1/hxacc.fdb", copy);
        EXPECT_EQ(dutest::ScalarOn(copy, "SELECT MAJOR||'.'||MINOR1||'.'||MINOR2 FROM ACCVERSION"), "1.0.5");
        EXPECT_FALSE(fs::exists(root + "/data/d1/hxacc.fdb.reserve"));
        EXPECT_FALSE(fs::exists(root + "/data/d1/hxacc.fdb.new"));
    }
}

}  // namespace
