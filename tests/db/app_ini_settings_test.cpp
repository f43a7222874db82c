/*
 * Checks how the connection settings travel between the globals and the ini file. The tests fill
 * SystemDef, ConnectMode or RunMode, call an appini function, then look at the globals or read the
 * file back through a new platform::IniFile. Connect modes 0, 1 and 2 stand for the sections
 * LOCAL, SERVER and SBC, while the mode itself is kept under APPLICATION. Because the settings are
 * global, the fixture resets them before and after each test and points them at a temporary
 * folder. Message boxes go to a recording host, so a refused input can be checked without a user.
 */
#include "db/app_ini_settings.h"
#include "db/common/accrecord.h"
#include "platform/dialogs.h"
#include "platform/inifile.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct Shown {
    std::string text;
    platform::MsgType type;
    unsigned buttons;
};

// Answers every box at once with the default result of its buttons, so code under test never
// waits, and keeps the request for later checks.
class RecordingHost : public platform::IDialogHost {
public:
    int MessageDlg(const std::string& text, platform::MsgType type, unsigned buttons, const std::string&) override
    {
        shown.push_back({text, type, buttons});
        return platform::DefaultResult(buttons);
    }
    std::vector<Shown> shown;
};

class AppIniSettings : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The reset has to come before the paths are set, or it could undo them.
        ResetAccRecordGlobals();
        SystemDef.DataRootFolder = dir.Path();
        SystemDef.IniFileName = dir / "hxzaimu.ini";
        host = std::make_shared<RecordingHost>();
        // SetDialogHost hands back the host it replaces. It is kept so that TearDown can reinstall
        // it for later tests.
        previous = platform::SetDialogHost(host);
    }
    void TearDown() override
    {
        platform::SetDialogHost(previous);
        ResetAccRecordGlobals();
    }
    // Opens the file anew on each call, so the answer reflects what is on disk. The fallback
    // "<missing>" separates an absent key from one stored empty, such as HOSTNAME in stand-alone
    // mode.
    std::string Value(const std::string& section, const std::string& key) const
    {
        return platform::IniFile(SystemDef.IniFileName).ReadString(section, key, "<missing>");
    }
    hxtest::TempDir dir{"appini"};
    // Shared with the platform layer: the fixture's own pointer lets a test read the recorded
    // boxes after the call.
    std::shared_ptr<RecordingHost> host;
    std::shared_ptr<platform::IDialogHost> previous;
};

TEST_F(AppIniSettings, ResetWritesTheDefaultFileOfTheStartUp)
{
    // An old file with sections the reset removes and one it keeps.
    hxtest::WriteFileBytes(SystemDef.IniFileName,
                           "[DATABASE]\r\nX=1\r\n[MAINFORM]\r\nY=2\r\n[OTHER]\r\nZ=3\r\n[LOCAL]\r\nSYSDIR=old\r\n");
    // Mode 0 is stand-alone, where a typed host name has no meaning. The reset must drop
    // "typed-host" from the global as well as from the file.
    ConnectMode = 0;
    SystemDef.HostName = "typed-host";
    SystemDef.SysDir = dir.Path() + "/data";
    SystemDef.DbUser = "HALVEX";
    SystemDef.DbPassword = "tarnix";
    ASSERT_TRUE(appini::WriteIniFile(true));

    EXPECT_EQ(SystemDef.HostName, "");
    const platform::IniFile ini(SystemDef.IniFileName);
    EXPECT_FALSE(ini.SectionExists("DATABASE"));
    EXPECT_FALSE(ini.SectionExists("MAINFORM"));
    EXPECT_EQ(ini.ReadString("OTHER", "Z", ""), "3");
    // LOCAL takes the current SysDir while SERVER gets an empty one, yet both get the user and
    // password. Rows expecting "" still prove that the key was written, since an absent key would
    // read as "<missing>".
    const struct { const char* section; const char* key; std::string value; } expected[] = {
        {"APPLICATION", "TOP", "0"},      {"APPLICATION", "LEFT", "0"},    {"APPLICATION", "WIDTH", "1024"},
        {"APPLICATION", "HEIGHT", "738"}, {"APPLICATION", "CONNECT", "0"}, {"LOCAL", "HOSTNAME", ""},
        {"LOCAL", "GOGLOBAL", "NO"},      {"LOCAL", "GROUP", "NO"},        {"LOCAL", "SYSDIR", dir.Path() + "/data"},
        {"LOCAL", "USER", "HALVEX"},      {"LOCAL", "PASSWORD", "tarnix"}, {"SERVER", "HOSTNAME", ""},
        {"SERVER", "GOGLOBAL", "NO"},     {"SERVER", "GROUP", "NO"},       {"SERVER", "SYSDIR", ""},
        {"SERVER", "USER", "HALVEX"},     {"SERVER", "PASSWORD", "tarnix"},
    };
    for (const auto& e : expected)
        EXPECT_EQ(ini.ReadString(e.section, e.key, "<missing>"), e.value) << e.section << " " << e.key;
    // The values read above do not show the line ends, so CR LF is looked for in the raw bytes.
    EXPECT_NE(hxtest::ReadFileBytes(SystemDef.IniFileName).find("[LOCAL]\r\n"), std::string::npos);
}

// In mode 1 the reset still puts the host and the flags into LOCAL, with 1 stored as "YES". SERVER
// gets an empty host and "NO", although an ordinary write in this mode would fill SERVER.
TEST_F(AppIniSettings, ResetOutsideStandAloneKeepsTheHostAndFlags)
{
    ConnectMode = 1;
    SystemDef.HostName = "srv";
    SystemDef.GoGlobal = 1;
    SystemDef.GroupLogin = 1;
    appini::WriteIniFile(true);
    EXPECT_EQ(Value("LOCAL", "HOSTNAME"), "srv");
    EXPECT_EQ(Value("LOCAL", "GOGLOBAL"), "YES");
    EXPECT_EQ(Value("LOCAL", "GROUP"), "YES");
    EXPECT_EQ(Value("SERVER", "HOSTNAME"), "");
    EXPECT_EQ(Value("SERVER", "GOGLOBAL"), "NO");
}

TEST_F(AppIniSettings, WithoutResetOnlyTheSectionOfTheConnectModeIsWritten)
{
    const struct { int mode; const char* section; } cases[] = {{0, "LOCAL"}, {1, "SERVER"}, {2, "SBC"}};
    // The file is deleted for each mode, so the section list read afterwards holds only what this
    // one call wrote.
    for (const auto& c : cases) {
        ::unlink(SystemDef.IniFileName.c_str());
        ConnectMode = static_cast<Byte>(c.mode);
        SystemDef.HostName = "db1";
        SystemDef.SysDir = "/Srv/Data";
        SystemDef.DbUser = "U";
        SystemDef.DbPassword = "p";
        appini::WriteIniFile(false);
        const platform::IniFile ini(SystemDef.IniFileName);
        EXPECT_EQ(ini.ReadSections(), std::vector<std::string>{c.section}) << c.mode;
        EXPECT_EQ(ini.ReadString(c.section, "HOSTNAME", ""), "db1");
        EXPECT_EQ(ini.ReadString(c.section, "SYSDIR", ""), "/Srv/Data");
        // Six keys, as many as the reset test lists for LOCAL: host, two flags, folder, user and
        // password.
        EXPECT_EQ(ini.ReadSection(c.section).size(), 6u);
    }
}

// A rewrite must tighten an existing 0644 file to 0640 and give it the group of its folder.
TEST_F(AppIniSettings, TheFileIsKeptFromOtherUsers)
{
    hxtest::WriteFileBytes(SystemDef.IniFileName, "[LOCAL]\r\nUSER=A\r\n");
    ::chmod(SystemDef.IniFileName.c_str(), 0644);
    // An ordinary user cannot give a folder to an arbitrary group, so the group is prepared and
    // checked only when the test runs as root.
    const bool root = ::geteuid() == 0;
    if (root) {
        // An owner of -1 tells chown to leave the owner alone and change the group only.
        ASSERT_EQ(::chown(dir.Path().c_str(), static_cast<uid_t>(-1), 4242), 0);
    }
    SystemDef.DbPassword = "secret";
    appini::WriteIniFile(false);

    struct stat st{};
    ASSERT_EQ(::stat(SystemDef.IniFileName.c_str(), &st), 0);
    // The mask drops the file type bits but keeps setuid, setgid and sticky, so none of those may
    // be set either.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    if (root) {
        EXPECT_EQ(st.st_gid, 4242u);
    }

    // A file the first write creates is never readable by others either.
    ::unlink(SystemDef.IniFileName.c_str());
    // Here the file is created through the other writer, so the mode cannot stem from a file that
    // was already there.
    appini::WriteConnectMode(1);
    ASSERT_EQ(::stat(SystemDef.IniFileName.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0007, 0u);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

// User names come back in upper case and passwords in lower case, so "AbC" is read as "abc", while
// the host "Srv1" and the folder keep their spelling. An unknown mode such as 7 reads LOCAL.
TEST_F(AppIniSettings, ReadConnectSectionTakesTheSectionOfTheMode)
{
    hxtest::WriteFileBytes(SystemDef.IniFileName,
                           "[LOCAL]\r\nHOSTNAME=loc\r\nGOGLOBAL=yes\r\nSYSDIR=/Home/Data\r\nUSER=halvex\r\nPASSWORD=AbC\r\n"
                           "[SERVER]\r\nHOSTNAME=Srv1\r\nGOGLOBAL=YES\r\nSYSDIR=/RiderA/Data\r\n"
                           "[SBC]\r\nHOSTNAME=sbc\r\nUSER=Sbc\r\nPASSWORD=XyZ\r\n");
    const struct {
        int mode;
        const char* host;
        int goGlobal;
        const char* sysDir;
        const char* user;
        const char* password;
    } cases[] = {
        // GOGLOBAL must be exactly "YES"; a missing user or password takes the default.
        {0, "loc", 0, "/Home/Data", "HALVEX", "abc"},
        {1, "Srv1", 1, "/RiderA/Data", "HALVEX", "tarnix"},
        {2, "sbc", 0, "", "SBC", "xyz"},
        {7, "loc", 0, "/Home/Data", "HALVEX", "abc"},
    };
    for (const auto& c : cases) {
        // The flags start at 1 so that the zeros checked below can only come from the call itself.
        SystemDef.GroupLogin = 1;
        SystemDef.ConnectFlags = {1, 1};
        EXPECT_EQ(appini::ReadConnectSection(c.mode), 1);
        EXPECT_EQ(SystemDef.HostName, c.host) << c.mode;
        EXPECT_EQ(SystemDef.GoGlobal, c.goGlobal) << c.mode;
        EXPECT_EQ(SystemDef.SysDir, c.sysDir) << c.mode;
        EXPECT_EQ(SystemDef.DbUser, c.user) << c.mode;
        EXPECT_EQ(SystemDef.DbPassword, c.password) << c.mode;
        EXPECT_EQ(SystemDef.GroupLogin, 0);
        EXPECT_EQ(SystemDef.ConnectFlags, (std::array<Byte, 2>{0, 0}));
    }
}

// No ini file exists here, so both values come from the environment. They pass through the same
// case rules as file values: "Elsewise" becomes "elsewise".
TEST_F(AppIniSettings, DefaultUserAndPasswordAreSettings)
{
    hxtest::ScopedEnv u("HX_DB_DEFAULT_USER", std::string("OTHER"));
    hxtest::ScopedEnv p("HX_DB_DEFAULT_PASSWORD", std::string("Elsewise"));
    appini::ReadConnectSection(0);
    EXPECT_EQ(SystemDef.DbUser, "OTHER");
    EXPECT_EQ(SystemDef.DbPassword, "elsewise");
}

TEST_F(AppIniSettings, ConnectModeIsReadAndWrittenOnlyInRunModeZero)
{
    EXPECT_EQ(appini::ReadConnectMode(), 0);   // no file
    appini::WriteConnectMode(2);
    EXPECT_EQ(appini::ReadConnectMode(), 2);
    // Values outside 0 to 2 are dropped, not clamped: clamping -1 would have left "0" in the file
    // instead of "2".
    appini::WriteConnectMode(3);
    appini::WriteConnectMode(-1);
    EXPECT_EQ(Value("APPLICATION", "CONNECT"), "2");
    // In run mode 1 the read gives 0 whatever is stored. Only the 2 read after going back to run
    // mode 0 proves that the write was ignored.
    RunMode = 1;
    appini::WriteConnectMode(1);
    EXPECT_EQ(appini::ReadConnectMode(), 0);
    RunMode = 0;
    EXPECT_EQ(appini::ReadConnectMode(), 2);
    // The whole text must be a number, so "1x" counts as 0 and not as 1.
    for (const char* bad : {"x", "1x", ""}) {
        platform::IniFile(SystemDef.IniFileName).WriteString("APPLICATION", "CONNECT", bad);
        EXPECT_EQ(appini::ReadConnectMode(), 0) << bad;
    }
}

// Run modes 0 and 2 take the section of the given connect mode. Modes 1 and 3 ignore the file and
// use an empty host, the default user and a folder of their own, and mode 4 changes nothing and
// returns 0.
TEST_F(AppIniSettings, LoadConnectSettingsByRunMode)
{
    hxtest::WriteFileBytes(SystemDef.IniFileName, "[SERVER]\r\nHOSTNAME=srv\r\nSYSDIR=/Data/Sys\r\nUSER=u1\r\n");
    SystemDef.ViewerTempFolder = "/tmp/Viewer";
    // The backslash must turn into a slash and the relative path must land below the test folder,
    // giving <dir>/cb/Data in run mode 3.
    AccCashBookDataDir = "cb\\Data";
    const struct { int runMode; int result; const char* host; const char* sysDir; const char* user; } cases[] = {
        {0, 1, "srv", "/Data/Sys", "U1"},
        {2, 1, "srv", "/Data/Sys", "U1"},
        {1, 1, "", "/tmp/Viewer/data", "HALVEX"},
        {3, 1, "", "", "HALVEX"},   // sysDir checked below
    };
    for (const auto& c : cases) {
        RunMode = static_cast<Byte>(c.runMode);
        // Each pass starts from values that no row expects, so a field the loader forgets to set
        // is noticed.
        SystemDef.HostName = "before";
        SystemDef.GoGlobal = 1;
        SystemDef.GroupLogin = 1;
        EXPECT_EQ(appini::LoadConnectSettings(1), c.result);
        EXPECT_EQ(SystemDef.HostName, c.host) << c.runMode;
        EXPECT_EQ(SystemDef.DbUser, c.user) << c.runMode;
        EXPECT_EQ(SystemDef.GroupLogin, 0);
        const std::string sysDir = c.runMode == 3 ? dir.Path() + "/cb/Data" : std::string(c.sysDir);
        EXPECT_EQ(SystemDef.SysDir, sysDir) << c.runMode;
        if (c.runMode == 1 || c.runMode == 3) {
            EXPECT_EQ(SystemDef.GoGlobal, 0);
            EXPECT_EQ(SystemDef.DbPassword, "tarnix");
        }
    }
    RunMode = 4;
    SystemDef.HostName = "kept";
    EXPECT_EQ(appini::LoadConnectSettings(1), 0);
    EXPECT_EQ(SystemDef.HostName, "kept");
}

// With "/" as the sole entry, the index is 0 even for relative or empty paths. Joining puts
// exactly one slash between the parts, so "/" with "/rideraridir/data" does not become
// "//rideraridir/data", and an empty drive adds nothing.
TEST_F(AppIniSettings, TheDriveListHasTheServerRootOnly)
{
    EXPECT_EQ(appini::DriveList(), std::vector<std::string>{"/"});
    EXPECT_EQ(appini::DriveIndexOfPath("/rideraridir/data"), 0);
    EXPECT_EQ(appini::DriveIndexOfPath("relative/data"), 0);
    EXPECT_EQ(appini::DriveIndexOfPath(""), 0);
    EXPECT_EQ(appini::DriveOfPath("relative"), "");
    EXPECT_EQ(appini::JoinDrivePath("/", "/rideraridir/data"), "/rideraridir/data");
    EXPECT_EQ(appini::JoinDrivePath("/", "rideraridir/data"), "/rideraridir/data");
    EXPECT_EQ(appini::JoinDrivePath("/mnt", "data"), "/mnt/data");
    EXPECT_EQ(appini::JoinDrivePath("", "data"), "data");
}

TEST_F(AppIniSettings, OkStoresTheFieldsAndWritesTheSectionOfTheMode)
{
    ConnectMode = 1;
    SystemDef.GroupLogin = 1;
    // The fields are host, drive, folder, user and password. Host and password are stored in lower
    // case and the user in upper case, and the folder only has its backslashes turned.
    const auto r = appini::AcceptAppIniInput({"MyServer", "/", "\\RiderA\\Data", "halvex", "TarNix"});
    EXPECT_EQ(r.ModalResult, platform::mrOk);
    EXPECT_TRUE(host->shown.empty());
    EXPECT_EQ(SystemDef.HostName, "myserver");
    EXPECT_EQ(SystemDef.SysDir, "/RiderA/Data");   // kept as spelt
    EXPECT_EQ(SystemDef.DbUser, "HALVEX");
    EXPECT_EQ(SystemDef.DbPassword, "tarnix");
    EXPECT_EQ(SystemDef.GroupLogin, 0);
    EXPECT_EQ(Value("SERVER", "HOSTNAME"), "myserver");
    EXPECT_EQ(Value("SERVER", "SYSDIR"), "/RiderA/Data");
    EXPECT_EQ(Value("SERVER", "GOGLOBAL"), "NO");
    EXPECT_EQ(Value("LOCAL", "HOSTNAME"), "<missing>");

    // The section read back gives the same folder: only the spelling the user gave.
    appini::ReadConnectSection(1);
    EXPECT_EQ(SystemDef.SysDir, "/RiderA/Data");
}

// Stand-alone accepts a typed host but stores it empty. Mode 2 turns GoGlobal on both in memory
// and in the file, without the user entering it.
TEST_F(AppIniSettings, OkInStandAloneStoresNoHostAndServerBasedSetsGoGlobal)
{
    ConnectMode = 0;
    EXPECT_EQ(appini::AcceptAppIniInput({"typed", "/", "/rideraridir/data", "U", "p"}).ModalResult, platform::mrOk);
    EXPECT_EQ(Value("LOCAL", "HOSTNAME"), "");
    ConnectMode = 2;
    EXPECT_EQ(appini::AcceptAppIniInput({"sbc", "/", "/rideraridir/data", "U", "p"}).ModalResult, platform::mrOk);
    EXPECT_EQ(Value("SBC", "GOGLOBAL"), "YES");
    EXPECT_EQ(SystemDef.GoGlobal, 1);
}

// A field of blanks counts as missing. The stand-alone row has no host either, yet the complaint
// is about the user, because mode 0 does not ask for a host.
TEST_F(AppIniSettings, OkRefusesMissingFieldsWithErrorBoxesAndWritesNothing)
{
    const struct {
        int mode;
        appini::TAppIniInput input;
        const char* message;
        appini::TAppIniField field;
    } cases[] = {
        {1, {"  ", "/", "/d", "U", "p"}, "コンピュータ名が指定されていません。\r入力してください。", appini::TAppIniField::HostName},
        {2, {"", "/", "/d", "U", "p"}, "コンピュータ名が指定されていません。\r", appini::TAppIniField::HostName},
        {0, {"", "/", "/d", " ", "p"}, "データベースのユーザーが指定されていません。\r入力してください。", appini::TAppIniField::DbUser},
        {1, {"h", "/", "/d", "U", ""}, "データベースのパスワードが指定されていません。\r入力してください。", appini::TAppIniField::DbPassword},
    };
    for (const auto& c : cases) {
        host->shown.clear();
        ConnectMode = static_cast<Byte>(c.mode);
        const auto r = appini::AcceptAppIniInput(c.input);
        // A refusal gives 0 instead of mrOk, and Field names the input that was missing.
        EXPECT_EQ(r.ModalResult, 0);
        EXPECT_EQ(r.Field, c.field);
        ASSERT_EQ(host->shown.size(), 1u);
        EXPECT_EQ(host->shown[0].text, c.message);
        EXPECT_EQ(host->shown[0].type, platform::MsgType::Error);
        EXPECT_EQ(host->shown[0].buttons, platform::mbYes);
        // Nothing in this test creates the file, so its absence after each row proves that the
        // refusal came before any write.
        EXPECT_FALSE(platform::IniFile(SystemDef.IniFileName).Exists());
    }
}

}  // namespace
