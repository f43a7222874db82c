// scripts/demo-root, which scripts/run calls before it starts the program.
#include "demo_root_made.h"
#include "platform/process.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

namespace fs = std::filesystem;

namespace {

struct ScriptRun {
    int exitCode = -1;
    std::string output;
};

ScriptRun RunDemoRootScript(const hxtest::TempDir& dir, const std::string& demo, const std::string& generator)
{
    platform::ProcessOptions options;
    options.stdoutFile = dir / "out.txt";
    options.mergeStderr = true;
    platform::ProcessResult r =
        platform::RunProcess({"bash", std::string(HX_SOURCE_DIR) + "/scripts/demo-root", demo, generator}, options);
    EXPECT_TRUE(r.started) << r.errorText;
    return {r.exitCode, hxtest::ReadFileBytes(dir / "out.txt")};
}

// The root the script made with the real generator (once per build), copied to demo.
void CopyMadeRoot(const std::string& demo)
{
    fs::copy(schematest::DemoRootMadeByScript().folder, demo, fs::copy_options::recursive);
}

// Every file under the folder with its bytes and modification time.
std::map<std::string, std::pair<std::string, fs::file_time_type>> Snapshot(const std::string& folder)
{
    std::map<std::string, std::pair<std::string, fs::file_time_type>> files;
    for (const auto& e : fs::recursive_directory_iterator(folder))
        if (e.is_regular_file())
            files[fs::relative(e.path(), folder).string()] = {hxtest::ReadFileBytes(e.path().string()),
                                                              e.last_write_time()};
    return files;
}

// A missing root is created; a second run reuses it without touching a file.
TEST(DemoRootScript, CreatesOnceThenReusesUnchanged)
{
    // The first run, into a missing folder with the real generator, is made
    // once per build (a failed run throws).
    const schematest::DemoRootMade& first = schematest::DemoRootMadeByScript();
    EXPECT_NE(first.output.find("created"), std::string::npos) << first.output;
    hxtest::TempDir dir("hx-demoroot");
    const std::string demo = dir / "demo";
    CopyMadeRoot(demo);
    EXPECT_TRUE(fs::exists(demo + "/brentix/rideraridir/data/hxaccdef.fdb"));
    EXPECT_TRUE(fs::exists(demo + "/brentix/rideraridir/data/0001/hxacc.fdb"));
    EXPECT_TRUE(fs::exists(demo + "/brentix/rideraridir/data/0002/hxacc.fdb"));
    EXPECT_TRUE(fs::exists(demo + "/hx-registry.ini"));
    auto before = Snapshot(demo);

    ScriptRun second = RunDemoRootScript(dir, demo, "/bin/false");
    ASSERT_EQ(second.exitCode, 0) << second.output;
    EXPECT_NE(second.output.find("reusing"), std::string::npos) << second.output;
    EXPECT_TRUE(Snapshot(demo) == before);
}

// A root left half-made by an interrupted run (no totals file) is made again.
TEST(DemoRootScript, HalfMadeRootIsMadeAgain)
{
    hxtest::TempDir dir("hx-demoroot");
    const std::string demo = dir / "demo";
    fs::create_directories(demo + "/brentix/rideraridir/data/0001");
    hxtest::WriteFileBytes(demo + "/brentix/rideraridir/data/0001/hxacc.fdb", "broken");
    hxtest::WriteFileBytes(demo + "/keep.txt", "not ours");
    ScriptRun run = RunDemoRootScript(dir, demo, schematest::CopyingGenerator(dir.Path()));
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("created"), std::string::npos) << run.output;
    EXPECT_TRUE(fs::exists(demo + "/brentix/rideraridir/demo-totals.txt"));
    EXPECT_GT(fs::file_size(demo + "/brentix/rideraridir/data/0001/hxacc.fdb"), 100000u);
    EXPECT_EQ(hxtest::ReadFileBytes(demo + "/keep.txt"), "not ours");
}

// A root made from other schema or generator sources is made again.
TEST(DemoRootScript, RootOfOtherSourcesIsMadeAgain)
{
    hxtest::TempDir dir("hx-demoroot");
    const std::string demo = dir / "demo";
    CopyMadeRoot(demo);
    hxtest::WriteFileBytes(demo + "/brentix/rideraridir/demo-stamp", "older sources\n");
    hxtest::WriteFileBytes(demo + "/brentix/rideraridir/ini/left-over.ini", "x");
    ScriptRun run = RunDemoRootScript(dir, demo, schematest::CopyingGenerator(dir.Path()));
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("created"), std::string::npos) << run.output;
    EXPECT_FALSE(fs::exists(demo + "/brentix/rideraridir/ini/left-over.ini"));
    EXPECT_NE(hxtest::ReadFileBytes(demo + "/brentix/rideraridir/demo-stamp"), "older sources\n");
}

// A failing generator is reported as a failure, never as a finished root.
TEST(DemoRootScript, GeneratorFailureIsAnError)
{
    hxtest::TempDir dir("hx-demoroot");
    platform::ProcessOptions options;
    options.stdoutFile = dir / "out.txt";
    options.mergeStderr = true;
    platform::ProcessResult r = platform::RunProcess(
        {"bash", std::string(HX_SOURCE_DIR) + "/scripts/demo-root", dir / "demo", "/bin/false"}, options);
    ASSERT_TRUE(r.started);
    EXPECT_NE(r.exitCode, 0);
    EXPECT_FALSE(fs::exists(dir / "demo/brentix/rideraridir/demo-totals.txt"));
}

}  // namespace
