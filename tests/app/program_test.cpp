// The built program run as a child process, as a caller starts it.
#include "platform/named_mutex.h"
#include "platform/process.h"
#include "tests/app/app_test_env.h"
#include "tests/support/fake_caller.h"

#include <filesystem>
#include <map>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

// Runs the built binary to its end as a child process and checks its exit code, its printed text
// and the messages that a fake caller receives. The fixture passes the variables of a ProgramEnv
// to the child, sends the output to a file under that environment's root and reads it back into a
// ChildRun. A test sets up mutexes and the FakeCaller before Start, because Start returns only
// when the child has finished.
struct ChildRun {
    int exitCode = -1;
    std::string output;
};

class Program : public ::testing::Test {
protected:
    // Later assignments win: the fixture's variables, then the test's changes, then the two fixed
    // values. A test can therefore move HX_APPDATA_DIR, but not leave the offscreen platform or
    // the console dialogs.
    ChildRun Start(const std::vector<std::string>& args, const std::map<std::string, std::string>& changed = {})
    {
        std::vector<std::string> argv{std::string(HX_BINARY_DIR) + "/bin/hxrendo"};
        argv.insert(argv.end(), args.begin(), args.end());
        platform::ProcessOptions options;
        for (const auto& [name, value] : env->Variables()) options.extraEnv[name] = value;
        for (const auto& [name, value] : changed) options.extraEnv[name] = value;
        options.extraEnv["QT_QPA_PLATFORM"] = "offscreen";
        options.extraEnv["HX_DIALOG_HOST"] = "console";
        options.stdoutFile = env->Root() + "/output.txt";
        options.mergeStderr = true;
        const platform::ProcessResult r = platform::RunProcess(argv, options);
        EXPECT_TRUE(r.started) << r.errorText;
        ChildRun run;
        run.exitCode = r.exitCode;
        run.output = hxtest::ReadFileBytes(options.stdoutFile);
        return run;
    }
    static bool Shows(const ChildRun& run, const std::string& text) { return run.output.find(text) != std::string::npos; }

    std::unique_ptr<apptest::ProgramEnv> env = std::make_unique<apptest::ProgramEnv>();
};

TEST_F(Program, ARunningCopyOrTheAccountingProductRefusesTheStart)
{
    // The last row holds all three names and expects the text of SELVANE000, which pins down that
    // this name is reported ahead of the other two.
    const struct { std::vector<const char*> held; const char* text; } cases[] = {
        {{"MARVOLI_RENDO"}, "アプリケーションは既に起動しています。"},
        {{"SELVANE000"}, "Quillon財務が起動しています。同時に起動することは出来ません。"},
        {{"SELVANE_TOOLS"}, "Quillon財務ツールが起動しています。同時に起動することは出来ません。"},
        {{"MARVOLI_RENDO", "SELVANE_TOOLS", "SELVANE000"}, "Quillon財務が起動しています。同時に起動することは出来ません。"},
    };
    for (const auto& c : cases) {
        // This process holds the mutexes while the child runs, so the child meets names owned by
        // another process.
        std::vector<std::unique_ptr<platform::NamedMutex>> held;
        for (const char* name : c.held) {
            held.push_back(platform::NamedMutex::Create(name));
            ASSERT_TRUE(held.back()) << name;
        }
        hxtest::FakeCaller caller(4711);
        const ChildRun run = Start({"4711,1025,7," + env->Root() + "/out.xml"});
        EXPECT_TRUE(Shows(run, c.text)) << run.output;
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_TRUE(caller.Received(1, 300).empty()) << c.text;   // nothing posted, caller untouched
        // The four cases share one environment, so a settings file written by an earlier case
        // would also show up here.
        EXPECT_FALSE(std::filesystem::exists(env->SettingsFile()));
        held.clear();
    }
}

TEST_F(Program, ADataRootWhoseNameTheProgramCannotUseIsNamedInsteadOfAMissingSetUp)
{
    const std::string appData = env->Root() + "/😀";
    hxtest::FakeCaller caller(4711);
    const ChildRun run = Start({"4711,1025,7," + env->Root() + "/out.xml"}, {{"HX_APPDATA_DIR", appData}});
    EXPECT_TRUE(Shows(run, "データフォルダ「" + appData + "/brentix/rideraridir」の名前に、このプログラムで使えない文字「😀」"))
        << run.output;
    EXPECT_TRUE(Shows(run, "環境変数 HX_APPDATA_DIR で指定して下さい。")) << run.output;
    EXPECT_FALSE(Shows(run, "初期設定")) << run.output;
}

TEST_F(Program, TwoArgumentsEndTheProgram)
{
    // The first argument has the usual four comma-separated fields, so it is the second argument
    // that makes the call invalid.
    const ChildRun run = Start({"1,2,3,/a", "b"});
    EXPECT_TRUE(Shows(run, "不正な引数が渡されました。\n\nアプリケーションを強制終了します。")) << run.output;
    EXPECT_EQ(run.exitCode, 1);
}

TEST_F(Program, AVersionRefusalStillReleasesTheCaller)
{
    // Without the reset the new environment would be built while the old one still exists, as the
    // assignment destroys the old one last.
    env.reset();
    env = std::make_unique<apptest::ProgramEnv>("11.0.0");
    hxtest::FakeCaller caller(4711);
    const ChildRun run = Start({"4711,1025,7," + env->Root() + "/out.xml"});
    EXPECT_TRUE(Shows(run, "のバージョンに対応していません。")) << run.output;
    // The numbers of the argument come back: 4711 is the caller, 1025 and 7 are posted to it, and
    // 2 is the result.
    EXPECT_EQ(caller.Received(4), (std::vector<std::string>{"DISABLE", "FOREGROUND", "ENABLE", "POST 1025 7 2"}));
    EXPECT_FALSE(caller.Disabled());
}

TEST_F(Program, AFullRunWritesTheSettingsAndTellsTheCaller)
{
    hxtest::FakeCaller caller(4711);
    const ChildRun run = Start({"4711,1025,7," + env->Root() + "/out.xml"});
    // Without a user (console dialogs) the logon is cancelled: the program ends with result 2.
    EXPECT_EQ(caller.Received(4), (std::vector<std::string>{"DISABLE", "FOREGROUND", "ENABLE", "POST 1025 7 2"}))
        << run.output;
    EXPECT_EQ(run.exitCode, 0);
    struct stat st{};
    ASSERT_EQ(::stat(env->SettingsFile().c_str(), &st), 0);
    // The mask drops the file type and keeps the mode bits: the owner reads and writes, the group
    // reads, others get nothing.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(run.output.find("tarnix"), std::string::npos);
    EXPECT_FALSE(platform::NamedMutex::IsHeld("MARVOLI_RENDO"));   // released at the end
}

}  // namespace
