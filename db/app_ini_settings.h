#pragma once
// The data-server settings file (SystemDef.IniFileName): where the control
// database lives and with which database user it is opened, one section per
// connection mode (LOCAL 0 stand-alone, SERVER 1 client/server, SBC 2
// server-based computing), and the last connection mode that logged on.
// The format is shared with the accounting product, so the database password
// stands in the file as it always did; the file is kept at mode 0640 with
// the group of its folder (the data root), and nothing here logs or shows
// the password.
//
// The dialog that edits the file (ui/app_ini_create_box.h) and the program's
// start-up call these; they work on the globals of db/common/accrecord.h.
// Paths (SYSDIR) are kept exactly as spelt: never upper- or lower-cased.
#include <string>
#include <vector>

namespace appini {

// Section names by connection mode; any mode other than 1 and 2 is LOCAL.
std::string SectionOfMode(int mode);

// The database user and password taken when the file names none. Built in
// as "HALVEX" and "tarnix"; the environment variables HX_DB_DEFAULT_USER and
// HX_DB_DEFAULT_PASSWORD replace them.
std::string DefaultDbUser();
std::string DefaultDbPassword();

// "YES" or "NO" for a flag.
const char* YesNo(int flag);

// Writes the file from the globals and flushes it. With reset: in stand-alone
// mode the host is emptied first; DATABASE and MAINFORM are erased;
// APPLICATION gets TOP 0, LEFT 0, WIDTH 1024, HEIGHT 738, CONNECT 0; LOCAL
// the six keys from the globals; SERVER an empty host and SYSDIR, "NO" twice
// and the globals' user and password. Without reset only the section of
// ConnectMode is written. Returns true; a file that cannot be written
// throws the ini file's error.
bool WriteIniFile(bool reset);

// APPLICATION CONNECT as a number (0 when it is not one); 0 outside run mode 0.
int ReadConnectMode();
// Writes CONNECT in run mode 0 for the modes 0 to 2; anything else writes nothing.
void WriteConnectMode(int mode);
// Loads the section of the mode into the globals: host, GoGlobal (GOGLOBAL
// exactly "YES"), SYSDIR as spelt, the user upper-cased and the password
// lower-cased; GroupLogin and ConnectFlags are cleared. Returns 1.
int ReadConnectSection(int mode);
// The connection settings by run mode: 0 and 2 read the section of the mode;
// 1 (viewer data) and 3 (cash book) use a fixed local folder with the default
// user and password; any other run mode returns 0 and changes nothing.
int LoadConnectSettings(int mode);

// The "drive" of the settings dialog. Linux has no drive letters: the data
// place on the server is a path from its root, so the drive list holds the
// one entry "/" (the server's root file system) and the drive of a path is
// "/" for an absolute path, empty otherwise.
const std::vector<std::string>& DriveList();
std::string DriveOfPath(const std::string& path);
// The index in DriveList() of the drive of a path; 0 when it is not in the list.
int DriveIndexOfPath(const std::string& path);
// The drive followed by the path below it, with one separator between.
std::string JoinDrivePath(const std::string& drive, const std::string& path);

// What the settings dialog's OK takes from its fields.
struct TAppIniInput {
    std::string HostName;
    std::string Drive;
    std::string DataPath;
    std::string DbUser;
    std::string DbPassword;
};

enum class TAppIniField { None, HostName, DbUser, DbPassword };

struct TAppIniOkResult {
    int ModalResult = 0;                        // 1 (OK) when the file was written, else 0
    TAppIniField Field = TAppIniField::None;    // the field a refusal concerns
};

// The dialog's OK: stores the fields into the globals (host lower-cased,
// SYSDIR the drive and path as spelt, user upper-cased, password
// lower-cased; GoGlobal, GroupLogin and ConnectFlags cleared), applies the
// rule of ConnectMode (0 empties the host; 1 and 2 require one, 2 sets
// GoGlobal), requires a user and a password, and writes the section of the
// mode. A refusal is shown as an error box with one Yes button.
TAppIniOkResult AcceptAppIniInput(const TAppIniInput& input);

// Makes sure the file exists with mode 0640 and the group of its folder
// (created empty when missing). Called before and after every write.
void SecureSettingsFile(const std::string& path);

}  // namespace appini
