#pragma once
// The special folders of the original, on Linux. Each can be moved by one
// environment variable (so that tests run on temporary folders):
//   HX_PROGRAM_DIR  program folder            default: folder of the running executable
//   HX_APPDATA_DIR  common application data   default: $XDG_DATA_HOME, else ~/.local/share
//   HX_DOCUMENTS_DIR the user's documents     default: $XDG_DOCUMENTS_DIR, else ~/Documents
//   HX_TEMP_DIR     shared temporary folder   default: $TMPDIR, else /tmp
//                   (the program works in its own folder inside it, WorkFolder)
//   HX_RUNTIME_DIR  named locks and sockets   default: $XDG_RUNTIME_DIR, else /tmp/hx-runtime-<uid>
//   HX_REGISTRY_FILE the read-only registry   default: <common application data>/hx-registry.ini
// Every folder is returned without a trailing separator.
#include <string>

namespace platform {

std::string ProgramFile();          // full path of the running executable
std::string ProgramFolder();
std::string CommonAppDataFolder();
std::string DocumentsFolder();
std::string TempFolder();
// The program's work (TEMP) folder: "<TempFolder()>/hx-<uid>", this user's
// private folder (private_files.h); throws UnsafeFolderError, whose message
// names the folder, when it cannot be one.
std::string WorkFolder();
std::string RuntimeFolder();        // created (mode 0700) when missing
// RuntimeFolder without HX_RUNTIME_DIR and XDG_RUNTIME_DIR: the login's own
// folder <loginFolders>/<uid> where it is this user's, else /tmp/hx-runtime-<uid>.
std::string DefaultRuntimeFolder(const std::string& loginFolders = "/run/user");
std::string RegistryFile();
std::string ComputerName();         // host name
std::string UserName();             // logon user name

// Path helpers with "/" as the one separator.
constexpr char PathDelim = '/';
std::string IncludeTrailingPathDelimiter(const std::string& path);
std::string ExcludeTrailingPathDelimiter(const std::string& path);
std::string ExtractFilePath(const std::string& path);   // folder with trailing "/"
std::string ExtractFileDir(const std::string& path);    // folder without it
std::string ExtractFileName(const std::string& path);
std::string ExtractFileExt(const std::string& path);    // ".ini", or ""
std::string ChangeFileExt(const std::string& path, const std::string& ext);
std::string JoinPath(const std::string& folder, const std::string& name);
// A path spelt with Windows separators ("brentix\rideraridir") in "/" form.
std::string NativeSeparators(std::string path);

}  // namespace platform
