// The main road for a user who is not root. Run as root, the test makes an
// unprivileged user, and a copy of this program, dropped to that user, makes
// the demo data root with the schema tool, logs on as the demo operator,
// connects company 0001 and writes the file. What the copy needs of the
// build and source trees (which that user may not reach) is copied into a
// folder of the user's; the test removes the user and the folder.
#include "tests/app/main_road_fixture.h"

#include "platform/folders.h"
#include "platform/process.h"

#include <filesystem>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

constexpr const char* kRoadFolder = "HX_USER_ROAD_DIR";   // the folder of the dropped copy

// The dropped copy's part: the demo root made by the tool from the schema
// files (not copied from the tests' templates), the program's folder the
// user's copy of it.
class DISABLED_UserRoadChild : public mainroad::MainRoad {
protected:
    static void SetUpTestSuite()
    {
        const char* folder = std::getenv(kRoadFolder);
        ASSERT_NE(folder, nullptr);
        env_ = new apptest::ProgramEnv();
        programDir_ = new hxtest::ScopedEnv("HX_PROGRAM_DIR", std::string(folder) + "/bin");
        schematool::DemoOptions options;
        options.appDataDir = env_->Root() + "/appdata";
        options.registryFile = env_->Root() + "/registry.ini";
        options.entriesPerCompany = 10;   // the road, not the figures
        root_ = new schematool::DemoRoot(schematool::CreateDemoRoot(options));
    }
    static void TearDownTestSuite()
    {
        delete programDir_;
        programDir_ = nullptr;
        MainRoad::TearDownTestSuite();
    }
    inline static hxtest::ScopedEnv* programDir_ = nullptr;
};

TEST_F(DISABLED_UserRoadChild, FromLogonToTheWrittenFile)
{
    const std::string out = std::string(std::getenv(kRoadFolder)) + "/general.xml";
    TForm1 form({});
    Run(form, "0001", out);
    EXPECT_EQ(host_->texts, (std::vector<std::string>{"中間ファイルが作成されました。\r"}));
    EXPECT_TRUE(boxes_->texts.empty()) << ::testing::PrintToString(boxes_->texts);
}

// ---- the test, as root -------------------------------------------------------------------

// A system tool on PATH or in /usr/sbin (which a root's PATH may lack); "" when missing.
std::string Tool(const std::string& name)
{
    const std::string found = platform::FindOnPath(name);
    if (!found.empty()) return found;
    for (const char* dir : {"/usr/sbin/", "/sbin/", "/usr/bin/"})
        if (::access((dir + name).c_str(), X_OK) == 0) return dir + name;
    return {};
}

std::string Output(const std::vector<std::string>& argv)
{
    hxtest::TempDir dir("hx-road-cmd");
    platform::ProcessOptions options;
    options.stdoutFile = dir / "out.txt";
    options.mergeStderr = true;
    const platform::ProcessResult r = platform::RunProcess(argv, options);
    const std::string text = hxtest::ReadFileBytes(dir / "out.txt");
    if (!r.started || r.exitCode != 0) throw std::runtime_error(argv[0] + " failed: " + text);
    return text;
}

// A system user (with its own group) for one test, removed at its end.
class MadeUser {
public:
    MadeUser() : name_("hxroad" + std::to_string(::getpid()))
    {
        Output({Tool("useradd"), "--system", "--user-group", "--no-create-home", "--home-dir", "/nonexistent", "--shell",
                "/usr/sbin/nologin", name_});
        const passwd* pw = ::getpwnam(name_.c_str());
        if (!pw) throw std::runtime_error("no user " + name_ + " after useradd");
        uid_ = pw->pw_uid;
        gid_ = pw->pw_gid;
    }
    ~MadeUser()
    {
        try {
            Output({Tool("userdel"), name_});
        } catch (const std::exception&) {
        }
    }
    MadeUser(const MadeUser&) = delete;
    MadeUser& operator=(const MadeUser&) = delete;
    const std::string& Name() const { return name_; }
    uid_t Uid() const { return uid_; }
    gid_t Gid() const { return gid_; }

private:
    std::string name_;
    uid_t uid_ = 0;
    gid_t gid_ = 0;
};

void CopyFor(const MadeUser& user, const fs::path& from, const fs::path& to)
{
    fs::create_directories(to.parent_path());
    fs::copy_file(from, to, fs::copy_options::overwrite_existing);
    ASSERT_EQ(::chown(to.c_str(), user.Uid(), user.Gid()), 0) << to;
}

TEST(NormalUser, MakesTheDemoRootLogsOnConnectsAndWritesTheFile)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "making a user and dropping to it needs root; as a normal user the whole suite is this road";
    for (const char* tool : {"useradd", "userdel", "setpriv"})
        if (Tool(tool).empty()) GTEST_SKIP() << tool << " is missing";
    const MadeUser user;
    // /tmp itself, so that the user reaches it whatever TMPDIR says.
    std::string made = "/tmp/hx-user-road-XXXXXX";
    ASSERT_NE(::mkdtemp(made.data()), nullptr);
    const fs::path dir = made;
    struct Removed {
        fs::path dir;
        ~Removed()
        {
            std::error_code ec;
            fs::remove_all(dir, ec);
        }
    } removed{dir};
    for (const char* sub : {"", "/bin", "/bin/udr", "/schema", "/run", "/tmp", "/home"}) {
        fs::create_directories(dir.string() + sub);
        ASSERT_EQ(::chown((dir.string() + sub).c_str(), user.Uid(), user.Gid()), 0);
        ::chmod((dir.string() + sub).c_str(), 0700);
    }
    const fs::path bin = std::string(HX_BINARY_DIR) + "/bin";
    ASSERT_NO_FATAL_FAILURE(CopyFor(user, platform::ProgramFile(), dir / "bin/app_main_road_tests"));
    ASSERT_NO_FATAL_FAILURE(CopyFor(user, bin / "AppInfo.ini", dir / "bin/AppInfo.ini"));
    if (fs::exists(bin / "progress.avi")) {
        ASSERT_NO_FATAL_FAILURE(CopyFor(user, bin / "progress.avi", dir / "bin/progress.avi"));
    }
    ASSERT_NO_FATAL_FAILURE(CopyFor(user, std::string(HX_BINARY_DIR) + "/udr/libhxfileops.so", dir / "bin/udr/libhxfileops.so"));
    for (const auto& e : fs::directory_iterator(std::string(HX_SOURCE_DIR) + "/schema")) {
        if (e.path().extension() == ".sql") {
            ASSERT_NO_FATAL_FAILURE(CopyFor(user, e.path(), dir / "schema" / e.path().filename()));
        }
    }

    // A login's environment: no engine variable of this test, the user's own
    // runtime and temporary folders.
    std::vector<std::string> argv = {"env", "-i", "PATH=/usr/local/bin:/usr/bin:/bin:/usr/sbin:/sbin",
                                     "HOME=" + (dir / "home").string(), "USER=" + user.Name(), "LOGNAME=" + user.Name(),
                                     "XDG_RUNTIME_DIR=" + (dir / "run").string(), "TMPDIR=" + (dir / "tmp").string(),
                                     "QT_QPA_PLATFORM=offscreen", "HX_SCHEMA_DIR=" + (dir / "schema").string(),
                                     std::string(kRoadFolder) + "=" + dir.string()};
    for (const char* name : {"LANG", "LC_ALL", "ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"})
        if (const char* v = std::getenv(name)) argv.push_back(std::string(name) + "=" + v);
    argv.insert(argv.end(), {Tool("setpriv"), "--reuid=" + std::to_string(user.Uid()), "--regid=" + std::to_string(user.Gid()),
                             "--clear-groups", (dir / "bin/app_main_road_tests").string(),
                             "--gtest_filter=DISABLED_UserRoadChild.*", "--gtest_also_run_disabled_tests"});
    platform::ProcessOptions options;
    options.stdoutFile = (dir / "child.log").string();
    options.mergeStderr = true;
    options.workingDir = dir.string();
    const platform::ProcessResult r = platform::RunProcess(argv, options);
    const std::string log = hxtest::ReadFileBytes(dir / "child.log");
    ASSERT_TRUE(r.started) << r.errorText;
    EXPECT_EQ(r.exitCode, 0) << log;

    const fs::path file = dir / "general.xml";
    ASSERT_TRUE(fs::exists(file)) << log;
    struct stat st{};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, user.Uid()) << "the file is the user's";
    EXPECT_EQ(mainroad::ReadFigures(file.string()).functionId, "1");
    EXPECT_FALSE(mainroad::ReadFigures(file.string()).figures.empty());
}

}  // namespace
