/*
 * Checks how start-up fills the program's global settings from a settings file, from built-in
 * defaults and from the AppInfo record. A test prepares the disk, environment variables or
 * globals, calls the start-up code, then compares SystemDef or the Acc... globals, and in places
 * the written file, with expected values. The fixture supplies a writer callback that counts its
 * calls, so a test can tell whether start-up fell back to writing defaults. Since results land in
 * globals, they are reset on both sides of a test.
 */
#include "app/environment.h"
#include "db/app_ini_settings.h"
#include "db/common/appinfo.h"
#include "platform/inifile.h"
#include "tests/app/app_test_env.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class Environment : public ::testing::Test {
protected:
    void SetUp() override { ResetAccRecordGlobals(); }
    void TearDown() override { ResetAccRecordGlobals(); }
    // Can be called repeatedly in one test. The metrics and font are fixed, so differences between
    // runs come from the disk, the environment variables, the globals and the writer.
    void RunSetup()
    {
        TDisplayMetrics metrics{20, 6, 23};
        TFontSpec font;
        font.Name = "IPAPGothic";
        SetupEnvironment(metrics, font, writer);
    }
    // A member, so it is built before SetUp runs and outlives TearDown.
    apptest::ProgramEnv env;
    int writes = 0;
    bool writable = true;
    // The count goes up before writable is looked at, so a refused write is counted too. With
    // writable false the && stops there and WriteIniFile is not called. Capturing this lets a test
    // change writable after the fixture is built.
    std::function<bool()> writer = [this] {
        ++writes;
        return writable && appini::WriteIniFile(true);
    };
};

TEST_F(Environment, WithoutASettingsFileTheDefaultOneIsWrittenAndRead)
{
    RunSetup();
    const std::string root = env.DataRoot();
    EXPECT_EQ(writes, 1);
    EXPECT_EQ(SystemDef.DataRootFolder, root);
    EXPECT_EQ(SystemDef.IniFileName, root + "/hxzaimu.ini");
    EXPECT_EQ(SystemDef.SysDir, root + "/data");
    EXPECT_EQ(SystemDef.DbUser, "HALVEX");
    EXPECT_EQ(SystemDef.DbPassword, "tarnix");
    EXPECT_EQ(SystemDef.HostName, "");
    EXPECT_EQ(SystemDef.GroupId, 10000);
    EXPECT_EQ(SystemDef.ShiftOffset, 4);
    EXPECT_EQ(SystemDef.ExeFolder, std::string(HX_BINARY_DIR) + "/bin");
    EXPECT_EQ(SystemDef.InstallFolder, std::string(HX_BINARY_DIR));
    EXPECT_EQ(SystemDef.PrintFolder, std::string(HX_BINARY_DIR) + "/print");
    // The work folder carries the numeric user id: for uid 1000 it ends in /temp/hx-1000.
    const std::string work = env.Root() + "/temp/hx-" + std::to_string(::getuid());
    EXPECT_EQ(SystemDef.WinTempFolder, work);
    EXPECT_EQ(SystemDef.ViewerTempFolder, work + "/hxzview");
    EXPECT_EQ(SystemDef.TempFolder, root + "/temp");
    // Both temp folders must be open to their owner alone. lstat looks at the path itself rather
    // than a link's target, and the mask 07777 also catches set-id and sticky bits. ASSERT stops
    // the test if the folder is absent, as st would then hold just zeros.
    for (const std::string& f : {work, SystemDef.TempFolder}) {
        struct stat st{};
        ASSERT_EQ(::lstat(f.c_str(), &st), 0) << f;
        EXPECT_EQ(st.st_mode & 07777, 0700u) << f;
    }
    EXPECT_EQ(SystemDef.DocumentsFolder, env.Root() + "/docs/brentix/rideraridir");
    EXPECT_EQ(SystemDef.BaseFont.Name, "IPAPGothic");
    EXPECT_EQ(SystemDef.AppCaption, "");
    for (const std::string& f : {root + "/ini", root + "/log", root + "/temp", SystemDef.DocumentsFolder})
        EXPECT_TRUE(std::filesystem::is_directory(f)) << f;

    // Reads the file from disk again, so the check covers what was written and not just what
    // SystemDef holds.
    const platform::IniFile ini(SystemDef.IniFileName);
    const struct { const char* section; const char* key; std::string value; } expected[] = {
        {"APPLICATION", "TOP", "0"},     {"APPLICATION", "LEFT", "0"},       {"APPLICATION", "WIDTH", "1024"},
        {"APPLICATION", "HEIGHT", "738"}, {"APPLICATION", "CONNECT", "0"},   {"LOCAL", "HOSTNAME", ""},
        {"LOCAL", "GOGLOBAL", "NO"},     {"LOCAL", "GROUP", "NO"},           {"LOCAL", "SYSDIR", root + "/data"},
        {"LOCAL", "USER", "HALVEX"},     {"LOCAL", "PASSWORD", "tarnix"},    {"SERVER", "HOSTNAME", ""},
        {"SERVER", "SYSDIR", ""},        {"SERVER", "USER", "HALVEX"},       {"SERVER", "PASSWORD", "tarnix"},
    };
    // The "<missing>" fallback separates an absent key from one present with an empty value, as
    // HOSTNAME must be.
    for (const auto& e : expected)
        EXPECT_EQ(ini.ReadString(e.section, e.key, "<missing>"), e.value) << e.section << " " << e.key;
    // Mode 0640: the owner reads and writes, the group reads, others get nothing.
    EXPECT_EQ(std::filesystem::status(SystemDef.IniFileName).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                  std::filesystem::perms::group_read);
}

TEST_F(Environment, LocalSectionSetsUserPasswordAndStandAloneDefaults)
{
    std::filesystem::create_directories(env.DataRoot());
    // One user key is enough to make [LOCAL] non-empty, so the writer stays unused. The values are
    // normalised on reading: halvex becomes HALVEX, AbC becomes abc, \Srv\Data becomes /Srv/Data
    // with its case kept. HOSTNAME=srv is not taken over, because start-up leaves the host empty.
    hxtest::WriteFileBytes(env.SettingsFile(),
                           "[LOCAL]\r\nUSER=halvex\r\nPASSWORD=AbC\r\nHOSTNAME=srv\r\nGROUP=yes\r\nSYSDIR=\\Srv\\Data\r\n");
    RunSetup();
    EXPECT_EQ(writes, 0);
    EXPECT_EQ(SystemDef.DbUser, "HALVEX");
    EXPECT_EQ(SystemDef.DbPassword, "abc");
    EXPECT_EQ(SystemDef.HostName, "");
    EXPECT_EQ(SystemDef.GroupId, 10000);
    EXPECT_EQ(SystemDef.GroupLogin, 1);
    EXPECT_EQ(SystemDef.SysDir, "/Srv/Data");
}

TEST_F(Environment, GoGlobalInLowerCaseCountsAtStartUpButNotAtLogon)
{
    std::filesystem::create_directories(env.DataRoot());
    // Set by hand because ReadLocalSettings is called here before RunSetup has filled in the path.
    SystemDef.IniFileName = env.SettingsFile();
    hxtest::WriteFileBytes(env.SettingsFile(), "[LOCAL]\r\nGOGLOBAL=yes\r\n");
    ReadLocalSettings(writer);
    EXPECT_EQ(SystemDef.GoGlobal, 1);
    EXPECT_EQ(SystemDef.DbUser, "");   // a missing key reads as empty here
    // Same file, other reader: "yes" gave 1 above and gives 0 here, so the two readers must not be
    // merged without settling this difference.
    appini::ReadConnectSection(0);
    EXPECT_EQ(SystemDef.GoGlobal, 0);
    RunSetup();
    EXPECT_EQ(SystemDef.GoGlobal, 0);   // stand-alone until the logon
}

TEST_F(Environment, AnEmptyLocalSectionIsRewrittenWithDefaultsAndReadAgain)
{
    std::filesystem::create_directories(env.DataRoot());
    // [LOCAL] exists but holds just a blank line, which counts as having no settings.
    hxtest::WriteFileBytes(env.SettingsFile(), "[APPLICATION]\r\nCONNECT=1\r\n[LOCAL]\r\n\r\n[SERVER]\r\nHOSTNAME=keep\r\n");
    RunSetup();
    EXPECT_EQ(writes, 1);
    EXPECT_EQ(SystemDef.DbUser, "HALVEX");
    EXPECT_EQ(SystemDef.DbPassword, "tarnix");
    EXPECT_EQ(SystemDef.SysDir, env.DataRoot() + "/data");
    const platform::IniFile ini(env.SettingsFile());
    EXPECT_EQ(ini.ReadString("LOCAL", "USER", ""), "HALVEX");
    // CONNECT went from 1 to 0, so the rewrite puts defaults into sections beyond [LOCAL] as well.
    EXPECT_EQ(ini.ReadString("APPLICATION", "CONNECT", ""), "0");
}

TEST_F(Environment, SettingsThatCannotBeWrittenEndTheStartUp)
{
    const std::string message = "アプリケーションの初期設定がおこなわれていないため\rMarvoli連動コンポーネントを終了します。";
    writable = false;
    try {
        RunSetup();
        FAIL() << "no file and no writer";
    } catch (const EInitError& e) {
        EXPECT_EQ(e.what(), message);
    }
    // Second way to the same message: the file now exists, but its empty section needs defaults
    // that the writer still refuses to store.
    hxtest::WriteFileBytes(env.SettingsFile(), "[LOCAL]\r\n");
    try {
        RunSetup();
        FAIL() << "empty [LOCAL] and no writer";
    } catch (const EInitError& e) {
        EXPECT_EQ(e.what(), message);
    }
}

TEST_F(Environment, AFolderWhoseNameTheProgramCannotUseIsNamedWithItsCharacter)
{
    const struct {
        const char* variable;
        // For the two folder variables the message names this value plus the program's subfolders;
        // for the registry file it names the value unchanged.
        std::string value;
        std::string named;       // the path the message names
        const char* what;
        // A byte that is not valid text, such as 0xFF, is shown as the four characters \xFF
        // instead of being copied into the message.
        const char* character;
    } cases[] = {
        {"HX_APPDATA_DIR", env.Root() + "/😀データ", env.Root() + "/😀データ/brentix/rideraridir", "データフォルダ", "😀"},
        {"HX_APPDATA_DIR", env.Root() + "/Café", env.Root() + "/Café/brentix/rideraridir", "データフォルダ", "é"},
        {"HX_APPDATA_DIR", env.Root() + "/da\xfft", env.Root() + "/da\xfft/brentix/rideraridir", "データフォルダ", "\\xFF"},
        {"HX_DOCUMENTS_DIR", env.Root() + "/©docs", env.Root() + "/©docs/brentix/rideraridir", "ドキュメントフォルダ", "©"},
        {"HX_REGISTRY_FILE", env.Root() + "/𠮷/registry.ini", env.Root() + "/𠮷/registry.ini", "レジストリファイル", "𠮷"},
    };
    for (const auto& c : cases) {
        // Lives for one pass of the loop. The old value has to be back before the next case, or
        // its message would name the wrong variable.
        hxtest::ScopedEnv changed(c.variable, c.value);
        try {
            RunSetup();
            FAIL() << c.value;
        } catch (const EInitError& e) {
            EXPECT_EQ(e.what(), std::string(c.what) + "「" + c.named + "」の名前に、このプログラムで使えない文字「" +
                                    c.character +
                                    "」が含まれています。\rMarvoli連動コンポーネントを終了します。\r"
                                    "名前にその文字を含まない別のフォルダを、環境変数 " + c.variable + " で指定して下さい。");
        }
        // Nothing is made under it.
        EXPECT_FALSE(std::filesystem::exists(c.value)) << c.value;
        // The count is not reset between cases, so it also proves that no earlier case reached the
        // writer.
        EXPECT_EQ(writes, 0);
    }
    // Full-width text, ① and ㈱ have Shift-JIS forms: such a root is used.
    hxtest::ScopedEnv wide("HX_APPDATA_DIR", env.Root() + "/全角データＡＢＣ①㈱");
    RunSetup();
    EXPECT_EQ(SystemDef.DataRootFolder, env.Root() + "/全角データＡＢＣ①㈱/brentix/rideraridir");
    EXPECT_TRUE(std::filesystem::exists(SystemDef.IniFileName));
}

TEST_F(Environment, CopyAppInfoFillsTheConstantsAndEditionColours)
{
    AppInfo = DefaultAppInfo();
    AppInfo.AppName = "hxother";
    AppInfo.HomeDir = "maker/other";
    // CopyAppInfo replaces %d with a number and leaves %s and %n for later: x%s%d%n.gbk with 11
    // gives x%s11%n.gbk. The fifth name, acc24.gbk, does not follow the pattern.
    AppInfo.DataInitFile = "x%s%d%n.gbk";
    AppInfo.DataListCnt = 80;
    AppInfo.VarazareDataDir = "cash";
    AppInfo.OptionBlind = 2;   // only 1 hides the medical kinds
    AppInfo.OptionURL = "https://option.example/";
    CopyAppInfo();
    EXPECT_FALSE(AccOptionBlind);
    EXPECT_EQ(AccOptionURL, "https://option.example/");
    EXPECT_EQ(AccAppName, "hxother");
    EXPECT_EQ(AccHomeDir, "maker/other");
    EXPECT_EQ(AccDataListCnt, 80);
    EXPECT_EQ(AccCashBookDataDir, "cash");
    EXPECT_EQ(AccSampleBackupFiles,
              (std::array<std::string, 6>{"x%s11%n.gbk", "x%s21%n.gbk", "x%s22%n.gbk", "x%s23%n.gbk", "acc24.gbk",
                                          "x%s31%n.gbk"}));
    EXPECT_EQ(SysDefDefaultColors.ActiveColor, 0x246BFF);
    // The colours depend on EditionKind at the time of the copy, so CopyAppInfo must run again:
    // ActiveColor then moves from 0x246BFF to 0x008000.
    EditionKind = 1;
    AppInfo.OptionBlind = 1;
    CopyAppInfo();
    EXPECT_TRUE(AccOptionBlind);
    EXPECT_EQ(SysDefDefaultColors.ClientColor2, 0xF2FFEE);
    EXPECT_EQ(SysDefDefaultColors.TotalColor, 0xD6FFC8);
    EXPECT_EQ(SysDefDefaultColors.ActiveColor, 0x008000);
    // Clears the record by hand so that the values set here do not reach a later test.
    AppInfo = TAppInfoRec{};
}

}  // namespace
