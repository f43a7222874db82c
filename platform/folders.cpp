/*
 * Works out where the program keeps its files and takes paths apart as plain strings. The folder
 * lookups read the environment anew on each call and cache nothing, so a changed variable takes
 * effect at once. RuntimeFolder and WorkFolder go beyond a lookup: they have the folder made and
 * throw UnsafeFolderError when the check on it returns a problem text, an empty text meaning none.
 * The path helpers at the end never touch the disk.
 */
#include "platform/folders.h"
#include "platform/private_files.h"
#include "platform/system_error_text.h"
#include "platform/trusted_folder.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

std::string Env(const char* name)
{
    // An unset variable and one set to "" give the same empty string, so callers treat both as not
    // set.
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

std::string HomeFolder()
{
    std::string home = Env("HOME");
    if (home.empty()) {
        // The password database is asked only when HOME is missing; /tmp is the last resort, so
        // the result is never empty.
        if (const passwd* pw = ::getpwuid(::getuid())) home = pw->pw_dir;
    }
    return ExcludeTrailingPathDelimiter(home.empty() ? "/tmp" : home);
}

std::string FromEnv(const char* own, const char* standard, const std::string& fallback)
{
    std::string v = Env(own);
    if (v.empty() && standard) v = Env(standard);
    return ExcludeTrailingPathDelimiter(v.empty() ? fallback : v);
}

}  // namespace

std::string ProgramFile()
{
    char buf[PATH_MAX];
    // readlink writes no terminating zero, so the string is built from the returned length n; a
    // failure gives "".
    const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    return n > 0 ? std::string(buf, static_cast<std::size_t>(n)) : std::string();
}

std::string ProgramFolder()
{
    const std::string own = Env("HX_PROGRAM_DIR");
    if (!own.empty()) return ExcludeTrailingPathDelimiter(own);
    return ExtractFileDir(ProgramFile());
}

std::string CommonAppDataFolder() { return FromEnv("HX_APPDATA_DIR", "XDG_DATA_HOME", HomeFolder() + "/.local/share"); }
std::string DocumentsFolder() { return FromEnv("HX_DOCUMENTS_DIR", "XDG_DOCUMENTS_DIR", HomeFolder() + "/Documents"); }
std::string TempFolder() { return FromEnv("HX_TEMP_DIR", "TMPDIR", "/tmp"); }

std::string TrustProblem(const std::string& path, bool folder)
{
    struct stat st{};
    // lstat looks at the entry itself, so a link is reported as a link and not judged by its
    // target. This test comes first because st holds nothing useful when it fails.
    if (::lstat(path.c_str(), &st) != 0) return "存在しない (" + SystemErrorText(errno) + ")";
    if (S_ISLNK(st.st_mode)) return "リンクである";
    if (folder ? !S_ISDIR(st.st_mode) : !S_ISREG(st.st_mode)) return folder ? "フォルダではない" : "通常のファイルではない";
    if (st.st_uid != ::geteuid()) return "他のユーザー (uid " + std::to_string(st.st_uid) + ") の所有である";
    // Write permission for group or others is enough to refuse: mode 0755 passes, 0775 does not.
    if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0) return "他のユーザーが書き込める";
    return {};
}

// Without the variables (a cron job, su, a service): the login's own runtime
// folder, which is what XDG_RUNTIME_DIR names in the user's desktop session,
// so that the same user's processes meet in one folder whichever way they
// were started; a folder under /tmp when the user has no login session.
std::string DefaultRuntimeFolder(const std::string& loginFolders)
{
    const std::string login = loginFolders + "/" + std::to_string(::getuid());
    struct stat st{};
    if (::lstat(login.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid()) return login;
    return "/tmp/hx-runtime-" + std::to_string(::getuid());
}

std::string RuntimeFolder()
{
    const std::string dir = FromEnv("HX_RUNTIME_DIR", "XDG_RUNTIME_DIR", DefaultRuntimeFolder());
    // Locks, sockets and the engine's files live here: a folder that another
    // user made first, or may write into, is never used.
    ::mkdir(dir.c_str(), 0700);
    // The result of mkdir is ignored because an existing folder is the ordinary case. Any other
    // failure shows up here, as a folder that does not exist.
    const std::string problem = TrustProblem(dir, true);
    if (!problem.empty())
        throw UnsafeFolderError("実行用フォルダ " + dir + " は" + problem + "ため使用できません。\r" +
                                "このフォルダを削除するか、環境変数 HX_RUNTIME_DIR で自分だけが書き込めるフォルダを指定して下さい。");
    return dir;
}

std::string WorkFolder()
{
    const std::string dir = TempFolder() + "/hx-" + std::to_string(::getuid());
    // Backups, packages and update scripts of company data pass through here:
    // never a folder that another user made first or may change.
    const std::string problem = MakePrivateFolder(dir);
    if (!problem.empty())
        throw UnsafeFolderError(problem + "\r" +
                                "このフォルダを削除するか、環境変数 HX_TEMP_DIR で自分だけが書き込めるフォルダを指定して下さい。");
    return dir;
}

std::string RegistryFile()
{
    const std::string own = Env("HX_REGISTRY_FILE");
    return own.empty() ? CommonAppDataFolder() + "/hx-registry.ini" : own;
}

std::string ComputerName()
{
    char buf[256] = {};
    // The buffer is zeroed and one byte is held back, so the name stays terminated even if it is
    // cut.
    if (::gethostname(buf, sizeof buf - 1) != 0) return std::string();
    return buf;
}

std::string UserName()
{
    if (const passwd* pw = ::getpwuid(::geteuid())) return pw->pw_name;
    return Env("USER");
}

std::string IncludeTrailingPathDelimiter(const std::string& path)
{
    return !path.empty() && path.back() == PathDelim ? path : path + PathDelim;
}

std::string ExcludeTrailingPathDelimiter(const std::string& path)
{
    // Stops at one character so that the root "/" survives; "/a//" becomes "/a".
    std::string p = path;
    while (p.size() > 1 && p.back() == PathDelim) p.pop_back();
    return p;
}

std::string ExtractFilePath(const std::string& path)
{
    const std::size_t slash = path.rfind(PathDelim);
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string ExtractFileDir(const std::string& path)
{
    const std::size_t slash = path.rfind(PathDelim);
    if (slash == std::string::npos) return std::string();
    // For "/a" the folder is the root, which would otherwise come out as "".
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::string ExtractFileName(const std::string& path)
{
    const std::size_t slash = path.rfind(PathDelim);
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string ExtractFileExt(const std::string& path)
{
    // Searches the file name only, so the dot in "/a.d/file" is not taken for an extension. A name
    // such as ".profile" counts wholly as one.
    const std::string name = ExtractFileName(path);
    const std::size_t dot = name.rfind('.');
    return dot == std::string::npos ? std::string() : name.substr(dot);
}

std::string ChangeFileExt(const std::string& path, const std::string& ext)
{
    const std::string oldExt = ExtractFileExt(path);
    return path.substr(0, path.size() - oldExt.size()) + ext;
}

std::string JoinPath(const std::string& folder, const std::string& name)
{
    // IncludeTrailingPathDelimiter turns "" into "/", which would make a relative name absolute.
    if (folder.empty()) return name;
    std::string n = name;
    while (!n.empty() && n.front() == PathDelim) n.erase(n.begin());
    return IncludeTrailingPathDelimiter(folder) + n;
}

std::string NativeSeparators(std::string path)
{
    // Replaces byte by byte, which suits UTF-8; in Shift-JIS the second byte of a character can
    // equal a backslash.
    for (char& c : path)
        if (c == '\\') c = PathDelim;
    return path;
}

}  // namespace platform
