/*
 * Moves the connection settings between the ini file and the SystemDef globals. Loading picks its
 * source by RunMode: the section of the connection mode, or a fixed folder with the default login.
 * Saving goes the other way: the dialog's fields are normalised into SystemDef, checked against
 * ConnectMode and written from there to that mode's section. The globals must therefore hold the
 * wanted values before a write. The path functions at the end split and rejoin the drive and path
 * that the dialog shows separately.
 */
#include "db/app_ini_settings.h"

#include "db/common/accrecord.h"
#include "platform/dialogs.h"
#include "platform/folders.h"
#include "platform/inifile.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace appini {
namespace {

constexpr const char* SecApplication = "APPLICATION";

// Only the bytes a to z change, whatever the locale, so the bytes of multibyte UTF-8 characters
// pass through intact.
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

// Blank after removing the control characters and spaces at both ends.
bool IsBlank(const std::string& s)
{
    for (unsigned char c : s)
        if (c > ' ') return false;
    return true;
}

std::string EnvOr(const char* name, const char* fallback)
{
    const char* v = std::getenv(name);
    // A variable that is set but empty counts as unset and cannot blank out the fallback.
    return v && *v ? std::string(v) : std::string(fallback);
}

void ClearLogonFlags()
{
    SystemDef.GroupLogin = 0;
    SystemDef.ConnectFlags = {};
}

// The user and password come from SystemDef rather than from parameters, so a reset gives LOCAL
// and SERVER the same login.
void WriteSection(platform::IniFile& ini, const std::string& section, const std::string& host, int goGlobal,
                  int group, const std::string& sysDir)
{
    ini.WriteString(section, "HOSTNAME", host);
    ini.WriteString(section, "GOGLOBAL", YesNo(goGlobal));
    ini.WriteString(section, "GROUP", YesNo(group));
    ini.WriteString(section, "SYSDIR", sysDir);
    ini.WriteString(section, "USER", SystemDef.DbUser);
    ini.WriteString(section, "PASSWORD", SystemDef.DbPassword);
}

bool StrictInt(const std::string& text, int& value)
{
    if (text.empty()) return false;
    // strtol reports overflow only through errno and never clears it, so an old error would
    // otherwise refuse a good number.
    errno = 0;
    char* end = nullptr;
    const long v = std::strtol(text.c_str(), &end, 10);
    // long has 64 bits on 64-bit Linux, so the int range needs its own test: 2147483648 parses
    // without an error and is refused here. "1x" is refused because parsing stops at the x. On a
    // refusal value keeps what it had.
    if (errno != 0 || *end != '\0' || v < -2147483647L - 1 || v > 2147483647L) return false;
    value = static_cast<int>(v);
    return true;
}

}  // namespace

std::string SectionOfMode(int mode)
{
    if (mode == 1) return "SERVER";
    if (mode == 2) return "SBC";
    return "LOCAL";
}

std::string DefaultDbUser() { return EnvOr("HX_DB_DEFAULT_USER", "HALVEX"); }
std::string DefaultDbPassword() { return EnvOr("HX_DB_DEFAULT_PASSWORD", "tarnix"); }

const char* YesNo(int flag) { return flag ? "YES" : "NO"; }

void SecureSettingsFile(const std::string& path)
{
    // Without O_TRUNC an existing file keeps its contents. The mode given here counts only for a
    // new file and is narrowed by the umask, hence the fchmod that follows.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0640);
    if (fd < 0) return;   // the write that follows reports the failure
    ::fchmod(fd, 0640);
    struct stat folder{};
    if (::stat(platform::ExtractFileDir(path).c_str(), &folder) == 0) {
        // Only the owner or root may change the group; a refusal leaves the mode in force.
        if (::fchown(fd, static_cast<uid_t>(-1), folder.st_gid) != 0) {
        }
    }
    ::close(fd);
}

bool WriteIniFile(bool reset)
{
    const std::string path = SystemDef.IniFileName;
    SecureSettingsFile(path);
    platform::IniFile ini(path);
    if (reset) {
        // This empties the global as well as the written value, so the host stays empty for later
        // code.
        if (ConnectMode == 0) SystemDef.HostName.clear();
        ini.EraseSection("DATABASE");
        ini.EraseSection("MAINFORM");
        ini.WriteString(SecApplication, "TOP", "0");
        ini.WriteString(SecApplication, "LEFT", "0");
        ini.WriteString(SecApplication, "WIDTH", "1024");
        ini.WriteString(SecApplication, "HEIGHT", "738");
        ini.WriteString(SecApplication, "CONNECT", "0");
        WriteSection(ini, "LOCAL", SystemDef.HostName, SystemDef.GoGlobal, SystemDef.GroupLogin, SystemDef.SysDir);
        WriteSection(ini, "SERVER", "", 0, 0, "");
    } else {
        WriteSection(ini, SectionOfMode(ConnectMode), SystemDef.HostName, SystemDef.GoGlobal, SystemDef.GroupLogin,
                     SystemDef.SysDir);
    }
    // Every write of the ini file reaches the disk at once; the file's mode
    // and group are set again since a write replaces the file.
    SecureSettingsFile(path);
    return true;
}

int ReadConnectMode()
{
    if (RunMode != 0) return 0;
    const platform::IniFile ini(SystemDef.IniFileName);
    int mode = 0;
    // A number outside 0 to 2 is returned as it stands; SectionOfMode then maps it to LOCAL.
    return StrictInt(ini.ReadString(SecApplication, "CONNECT", "0"), mode) ? mode : 0;
}

void WriteConnectMode(int mode)
{
    if (RunMode != 0 || mode < 0 || mode >= 3) return;
    const std::string path = SystemDef.IniFileName;
    SecureSettingsFile(path);
    platform::IniFile ini(path);
    ini.WriteString(SecApplication, "CONNECT", std::to_string(mode));
    SecureSettingsFile(path);
}

int ReadConnectSection(int mode)
{
    const platform::IniFile ini(SystemDef.IniFileName);
    const std::string section = SectionOfMode(mode);
    SystemDef.HostName = ini.ReadString(section, "HOSTNAME", "");
    SystemDef.GoGlobal = ini.ReadString(section, "GOGLOBAL", "NO") == "YES" ? 1 : 0;
    SystemDef.SysDir = ini.ReadString(section, "SYSDIR", "");
    SystemDef.DbUser = UpperAscii(ini.ReadString(section, "USER", DefaultDbUser()));
    SystemDef.DbPassword = LowerAscii(ini.ReadString(section, "PASSWORD", DefaultDbPassword()));
    ClearLogonFlags();
    return 1;
}

int LoadConnectSettings(int mode)
{
    // Run modes 1 and 3 ignore the mode argument and do not open the ini file.
    switch (RunMode) {
    case 0:
    case 2:
        return ReadConnectSection(mode);
    case 1:
    case 3:
        SystemDef.HostName.clear();
        SystemDef.GoGlobal = 0;
        if (RunMode == 1)
            SystemDef.SysDir = SystemDef.ViewerTempFolder + "/data";
        else
            SystemDef.SysDir = platform::NativeSeparators(SystemDef.DataRootFolder + "/" + AccCashBookDataDir);
        SystemDef.DbUser = DefaultDbUser();
        SystemDef.DbPassword = DefaultDbPassword();
        ClearLogonFlags();
        return 1;
    default:
        return 0;
    }
}

const std::vector<std::string>& DriveList()
{
    static const std::vector<std::string> drives{"/"};
    return drives;
}

std::string DriveOfPath(const std::string& path)
{
    return !path.empty() && path[0] == '/' ? "/" : "";
}

int DriveIndexOfPath(const std::string& path)
{
    const std::string drive = DriveOfPath(path);
    const auto& list = DriveList();
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i] == drive) return static_cast<int>(i);
    // A relative path has the drive "", which is not in the list, so it gets the same index as a
    // real match on the first entry.
    return 0;
}

std::string JoinDrivePath(const std::string& drive, const std::string& path)
{
    if (drive.empty()) return path;
    if (path.empty()) return drive;
    // "/" with "/data/a" drops one separator and "/" with "data/a" needs none, both giving
    // "/data/a"; "/srv" with "data" gets one added and becomes "/srv/data".
    const bool driveEnds = drive.back() == '/';
    const bool pathStarts = path.front() == '/';
    if (driveEnds && pathStarts) return drive + path.substr(1);
    if (!driveEnds && !pathStarts) return drive + "/" + path;
    return drive + path;
}

TAppIniOkResult AcceptAppIniInput(const TAppIniInput& input)
{
    TAppIniOkResult result;
    // The globals are overwritten before the checks, so after a refusal SystemDef holds the
    // refused input while the file is still unchanged.
    SystemDef.HostName = LowerAscii(input.HostName);
    SystemDef.SysDir = JoinDrivePath(input.Drive, platform::NativeSeparators(input.DataPath));
    SystemDef.DbUser = UpperAscii(input.DbUser);
    SystemDef.DbPassword = LowerAscii(input.DbPassword);
    SystemDef.GoGlobal = 0;
    ClearLogonFlags();

    // Leaves ModalResult at 0; the field tells the dialog which input the message was about.
    auto refuse = [&](const char* text, TAppIniField field) {
        platform::MessageDlg(text, platform::MsgType::Error, platform::mbYes);
        result.Field = field;
        return result;
    };
    switch (ConnectMode) {
    case 0:
        SystemDef.HostName.clear();
        break;
    case 1:
        if (IsBlank(SystemDef.HostName))
            return refuse("コンピュータ名が指定されていません。\r入力してください。", TAppIniField::HostName);
        break;
    case 2:
        SystemDef.GoGlobal = 1;
        if (IsBlank(SystemDef.HostName)) return refuse("コンピュータ名が指定されていません。\r", TAppIniField::HostName);
        break;
    default:
        break;
    }
    if (IsBlank(SystemDef.DbUser))
        return refuse("データベースのユーザーが指定されていません。\r入力してください。", TAppIniField::DbUser);
    if (IsBlank(SystemDef.DbPassword))
        return refuse("データベースのパスワードが指定されていません。\r入力してください。", TAppIniField::DbPassword);
    WriteIniFile(false);
    result.ModalResult = platform::mrOk;
    return result;
}

}  // namespace appini
