/*
 * Fills the global settings that the rest of the program reads: names from AppInfo, then folders,
 * then database defaults, then the values of the settings file. CopyAppInfo has to run before
 * SetupEnvironment, because the data folder, the viewer folder and the settings file name are
 * built from the names it copies. SetupEnvironment calls ReadLocalSettings once the paths are
 * known and resets part of what was read. Failures that stop the start are thrown as EInitError
 * with the text to show, and SystemDef may then be partly filled.
 */
#include "app/environment.h"

#include "app/caller_contract.h"

#include "db/app_ini_settings.h"
#include "db/common/appinfo.h"
#include "db/common/file_ops.h"
#include "platform/folders.h"
#include "platform/inifile.h"
#include "platform/path_text.h"
#include "platform/private_files.h"
#include "platform/share_roots.h"
#include "platform/trusted_folder.h"

#include <filesystem>
#include <system_error>

namespace {

// Changes only the bytes a to z, whatever the locale, so the bytes of a UTF-8 character stay
// intact.
std::string UpperAscii(std::string s)
{
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - ('a' - 'A'));
    return s;
}

std::string LowerAscii(std::string s)
{
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + ('a' - 'A'));
    return s;
}

// Control characters count as blank as well as spaces, and an empty list is blank. The unsigned
// type matters: as signed values, the bytes of Japanese text would be negative and pass for
// blanks.
bool AllBlank(const std::vector<std::string>& lines)
{
    for (const std::string& l : lines)
        for (unsigned char c : l)
            if (c > ' ') return false;
    return true;
}

void EnsureFolder(const std::string& folder)
{
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);   // a failure is not reported
}

const char* const NotInitialisedText = "アプリケーションの初期設定がおこなわれていないため\r%sを終了します。";

// A folder or file of the set-up whose path holds a character the program
// cannot use ends the start with its name, the character and what to do.
void CheckUsablePath(const char* what, const std::string& path, const char* variable, const std::string& caption)
{
    const std::string character = platform::UnusablePathCharacter(path);
    if (character.empty()) return;
    throw EInitError(WithCaption(std::string(what) + "「" + path + "」の名前に、このプログラムで使えない文字「" + character +
                                     "」が含まれています。\r%sを終了します。\r"
                                     "名前にその文字を含まない別のフォルダを、環境変数 " + variable + " で指定して下さい。",
                                 caption));
}

}  // namespace

std::string WithCaption(const std::string& text, const std::string& caption)
{
    // Only the first "%s" is replaced, and the inserted caption is not searched again.
    const std::size_t at = text.find("%s");
    if (at == std::string::npos) return text;
    return text.substr(0, at) + (caption.empty() ? std::string(ApplicationName) : caption) + text.substr(at + 2);
}

std::string FormatDataInitFile(const std::string& pattern, int kind)
{
    // "init%d.dat" with kind 21 gives "init21.dat". A pattern without "%d" comes back unchanged,
    // so every kind then gets the same name.
    const std::size_t at = pattern.find("%d");
    if (at == std::string::npos) return pattern;
    return pattern.substr(0, at) + std::to_string(kind) + pattern.substr(at + 2);
}

void CopyAppInfo()
{
    CompanyWord = AppInfo.CompanyName;
    CompanyWebAddress = AppInfo.CompanyUrl;
    SinceText = AppInfo.Since;
    AccAppName = AppInfo.AppName;
    AccHomeDir = AppInfo.HomeDir;
    AccShareDir = AppInfo.ShareDir;
    AccServerDir = AppInfo.ServerDir;
    AccServerTempDir = AppInfo.ServerTempDir;
    AccDataDefFile = AppInfo.DataDefFile;
    AccDataFile = AppInfo.DataFile;
    AccDataBackupFile = AppInfo.DataBackupFile;
    // Kinds 11, 21, 22, 23, 24, 31; 24 keeps its built-in name.
    const int kinds[] = {11, 21, 22, 23, 0, 31};
    // A 0 in kinds marks the entry that keeps its built-in name. The two lists run in parallel, so
    // a new entry in AccSampleBackupFiles needs one in kinds too.
    for (std::size_t i = 0; i < AccSampleBackupFiles.size(); ++i)
        if (kinds[i] != 0) AccSampleBackupFiles[i] = FormatDataInitFile(AppInfo.DataInitFile, kinds[i]);
    AccDataIniFile = AppInfo.DataIniFile;
    AccViewerDataDir = AppInfo.VIviraDataDir;
    AccTesvoraHomeDir = AppInfo.TesvoraHomeDir;
    AccCashBookDataDir = AppInfo.VarazareDataDir;
    AccCashBookBackupFile = AppInfo.VarazareBackupFile;
    AccDataListCnt = AppInfo.DataListCnt;
    AccOptionBlind = AppInfo.OptionBlind == 1;
    AccOptionURL = AppInfo.OptionURL;
    // EditionKind must be set before this call; the form's constructor does so right after reading
    // AppInfo.
    if (EditionKind == 1 || EditionKind == 2) {
        SysDefDefaultColors.ClientColor2 = 0xF2FFEE;
        SysDefDefaultColors.TotalColor = 0xD6FFC8;
        SysDefDefaultColors.ActiveColor = 0x008000;
    }
}

void ReadLocalSettings(const std::function<bool()>& writeDefaultSettings)
{
    const std::string path = SystemDef.IniFileName;
    // The default file is written only when none exists; an existing file reaches the blank test
    // below first.
    if (!platform::IniFile(path).Exists() && !writeDefaultSettings())
        throw EInitError(WithCaption(NotInitialisedText, SystemDef.AppCaption));
    platform::IniFile ini(path);
    if (AllBlank(ini.ReadSectionValues("LOCAL"))) {
        if (!writeDefaultSettings()) throw EInitError(WithCaption(NotInitialisedText, SystemDef.AppCaption));
        // The object was loaded before the defaults were written, so without the reload the reads
        // below would still see the blank section.
        ini.Reload();
    }
    // The fallbacks are empty texts, so a missing key replaces the default that SetupEnvironment
    // has set rather than keeping it. GOGLOBAL and GROUP are on only for "YES" in any case; "1" or
    // "TRUE" counts as off.
    SystemDef.HostName = ini.ReadString("LOCAL", "HOSTNAME", "");
    SystemDef.GoGlobal = UpperAscii(ini.ReadString("LOCAL", "GOGLOBAL", "")) == "YES" ? 1 : 0;
    SystemDef.GroupLogin = UpperAscii(ini.ReadString("LOCAL", "GROUP", "")) == "YES" ? 1 : 0;
    SystemDef.SysDir = platform::NativeSeparators(ini.ReadString("LOCAL", "SYSDIR", ""));
    SystemDef.DbUser = UpperAscii(ini.ReadString("LOCAL", "USER", ""));
    SystemDef.DbPassword = LowerAscii(ini.ReadString("LOCAL", "PASSWORD", ""));
}

void SetupEnvironment(const TDisplayMetrics& metrics, const TFontSpec& formFont,
                      const std::function<bool()>& writeDefaultSettings)
{
    // With the caption empty, the messages thrown during the set-up name the program by
    // ApplicationName. FirstShow sets the real caption later.
    SystemDef.AppCaption.clear();
    // No Windows version here: the platform counts as a current system.
    SystemDef.WinVersion = 10;
    SystemDef.MenuHeight = metrics.MenuHeight;
    SystemDef.FrameHeight = metrics.FrameHeight;
    SystemDef.CaptionHeight = metrics.CaptionHeight;
    SystemDef.ShiftOffset = FrameAllowance(metrics.FrameHeight);
    RunMode = 0;
    SystemDef.AppVersion = SystemDef.AppCaption;

    SystemDef.WinUserName = platform::UserName();
    SystemDef.ComputerName = platform::ComputerName();
    SystemDef.ExeFolder = platform::ProgramFolder();
    SystemDef.InstallFolder = platform::ExtractFileDir(SystemDef.ExeFolder);
    SystemDef.PrintFolder = SystemDef.InstallFolder + "/print";
    SystemDef.HelpFolder = SystemDef.InstallFolder + "/help";
    SystemDef.SqlFolder = SystemDef.InstallFolder + "/sql";
    // Without this folder the data, ini, log and temp paths would have no root, so the start ends
    // before any of them is built.
    const std::string appData = platform::CommonAppDataFolder();
    if (appData.empty())
        throw EInitError(WithCaption("アプリケーションの初期化に失敗しました。\r%sを終了します。\rデータフォルダの取得に失敗しました。",
                                     SystemDef.AppCaption));
    SystemDef.DataRootFolder = platform::JoinPath(appData, platform::NativeSeparators(AccHomeDir));

    SystemDef.IniFolder = SystemDef.DataRootFolder + "/ini";
    SystemDef.LogFolder = SystemDef.DataRootFolder + "/log";
    SystemDef.TempFolder = SystemDef.DataRootFolder + "/temp";
    // Company data passes through both temporary folders (backups, packages,
    // restores, update scripts, print data): each is the user's private folder.
    try {
        // Turned into EInitError because InitApplication shows the text of that type only; another
        // exception would bring up just its general failure message.
        SystemDef.WinTempFolder = platform::WorkFolder();
    } catch (const platform::UnsafeFolderError& e) {
        throw EInitError(e.what());
    }
    SystemDef.SystemFolder = GetSystemDirText();
    SystemDef.DocumentsFolder = platform::JoinPath(platform::DocumentsFolder(), platform::NativeSeparators(AccHomeDir));
    // The paths are checked before the folders below are created, so a rejected name leaves no new
    // data or documents folder behind.
    CheckUsablePath("データフォルダ", SystemDef.DataRootFolder, "HX_APPDATA_DIR", SystemDef.AppCaption);
    CheckUsablePath("ドキュメントフォルダ", SystemDef.DocumentsFolder, "HX_DOCUMENTS_DIR", SystemDef.AppCaption);
    CheckUsablePath("レジストリファイル", platform::RegistryFile(), "HX_REGISTRY_FILE", SystemDef.AppCaption);
    SystemDef.ViewerTempFolder = SystemDef.WinTempFolder + "/" + AccViewerDataDir;
    // These values up to the password are defaults; SysDir, HostName, DbUser and DbPassword are
    // overwritten when the settings file is read.
    SystemDef.SysDir = platform::NativeSeparators(SystemDef.DataRootFolder + "/data");
    SystemDef.DataDir.clear();
    SystemDef.HostName = SystemDef.ComputerName;
    SystemDef.DbUser = appini::DefaultDbUser();
    SystemDef.DbPassword = appini::DefaultDbPassword();
    SystemDef.BaseFont = formFont;
    SystemDef.BaseFont2 = formFont;

    // A failure to create one of these passes silently, whereas the temp folder below has to
    // succeed: a non-empty text from MakePrivateFolder is the reason it did not, and ends the
    // start.
    for (const std::string& f : {SystemDef.IniFolder, SystemDef.LogFolder, SystemDef.DocumentsFolder}) EnsureFolder(f);
    if (const std::string problem = platform::MakePrivateFolder(SystemDef.TempFolder); !problem.empty())
        throw EInitError(problem + "\rこのフォルダを削除するか、環境変数 HX_APPDATA_DIR で自分だけが書き込めるフォルダを指定して下さい。");
    // The share roots' keys are kept with the program's settings.
    platform::SetShareRootsFile(SystemDef.IniFolder + "/ShareRoots.ini");

    // Must be set before ReadLocalSettings, which takes the path from SystemDef and not as a
    // parameter.
    SystemDef.IniFileName = SystemDef.DataRootFolder + "/" + AccAppName + ".ini";
    // GROUP, SYSDIR, USER and PASSWORD stay as read here; the host name and GoGlobal are cleared
    // again right after.
    ReadLocalSettings(writeDefaultSettings);

    // Stand-alone until the logon chooses a connection.
    SystemDef.HostName.clear();
    SystemDef.GoGlobal = 0;
    SystemDef.GroupId = 10000;
}
