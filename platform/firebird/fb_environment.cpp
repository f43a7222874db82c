#include "platform/firebird/fb_environment.h"

#include "platform/folders.h"
#include "platform/system_error_text.h"
#include "platform/trusted_folder.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
#include <mutex>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace platform::fb {
namespace {

const char* const kConfMarker = "ServerMode = SuperClassic";

// The plugins.conf of a root folder: the installed UDR engine, looking for
// external routines in the program's own module folder.
std::string PluginsConf()
{
    return "Plugin = UDR {\n\tModule = $(dir_plugins)/udr_engine\n\tConfig = UDR_config\n}\n"
           "Config = UDR_config {\n\tpath = " + UdrModuleFolder() + "\n}\n";
}

std::string FileText(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::string EnvValue(const char* name)
{
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

}  // namespace

// A root folder made by WriteFirebirdRoot, complete and as this user wrote
// it: every folder and file this user's own and writable by nobody else, the
// copies equal byte for byte to the installed engine's files.
bool FirebirdRootTrusted(const std::string& folder)
{
    std::error_code ec;
    const fs::path root(folder), installed(InstalledFirebirdDir());
    for (const fs::path& f : {root, root / "intl"})
        if (!TrustProblem(f.string(), true).empty()) return false;
    for (const char* name : {"firebird.conf", "plugins.conf", "intl/libfbintl.so", "intl/fbintl.conf"})
        if (!TrustProblem((root / name).string(), false).empty()) return false;
    if (FileText(root / "plugins.conf") != PluginsConf()) return false;
    for (const char* name : {"intl/libfbintl.so", "intl/fbintl.conf", "firebird.msg"}) {
        if (!fs::exists(installed / name, ec)) continue;
        if (!TrustProblem((root / name).string(), false).empty()) return false;
        if (FileText(root / name) != FileText(fs::canonical(installed / name, ec))) return false;
    }
    return true;
}

namespace {

bool RootComplete(const std::string& folder) { return FirebirdRootTrusted(folder); }

void CopyReal(const fs::path& from, const fs::path& to)
{
    // copy_file follows a symbolic link, so the copy is a real file.
    fs::copy_file(fs::canonical(from), to, fs::copy_options::overwrite_existing);
}

}  // namespace

std::string UdrModuleFolder()
{
    const std::string own = EnvValue("HX_UDR_DIR");
    if (!own.empty()) return own;
    std::error_code ec;
    const fs::path beside = fs::path(ProgramFolder()) / "udr";
    if (fs::exists(beside / "libhxfileops.so", ec)) return beside.string();
    return HX_UDR_BUILD_DIR;
}

std::string InstalledFirebirdDir()
{
    const std::string own = EnvValue("HX_FIREBIRD_INSTALL_DIR");
    const char* candidates[] = {"/usr/lib/x86_64-linux-gnu/firebird/3.0", "/usr/lib/aarch64-linux-gnu/firebird/3.0",
                                "/usr/lib/firebird/3.0", "/opt/firebird"};
    std::error_code ec;
    if (!own.empty()) return own;
    for (const char* c : candidates)
        if (fs::exists(fs::path(c) / "intl" / "libfbintl.so", ec)) return c;
    return candidates[0];
}

void WriteFirebirdRoot(const std::string& folder, const std::string& confLines)
{
    const fs::path installed = InstalledFirebirdDir();
    if (!fs::exists(installed / "intl" / "libfbintl.so"))
        throw std::runtime_error("Firebird の文字コードモジュールが見つかりません: " + (installed / "intl").string());
    fs::create_directories(fs::path(folder) / "intl");
    // Only this user may change what the engine loads from here.
    fs::permissions(folder, fs::perms::owner_all);
    fs::permissions(fs::path(folder) / "intl", fs::perms::owner_all);
    CopyReal(installed / "intl" / "libfbintl.so", fs::path(folder) / "intl" / "libfbintl.so");
    CopyReal(installed / "intl" / "fbintl.conf", fs::path(folder) / "intl" / "fbintl.conf");
    std::error_code ec;
    if (fs::exists(installed / "firebird.msg", ec)) CopyReal(installed / "firebird.msg", fs::path(folder) / "firebird.msg");
    {
        std::ofstream plugins(fs::path(folder) / "plugins.conf", std::ios::trunc);
        plugins << PluginsConf();
        if (!plugins) throw std::runtime_error("cannot write " + folder + "/plugins.conf");
    }
    // Written last: its presence marks a complete folder.
    std::ofstream conf(fs::path(folder) / "firebird.conf", std::ios::trunc);
    conf << "# Written by the program: engine settings of this process and its tools.\n" << confLines;
    if (!conf) throw std::runtime_error("cannot write " + folder + "/firebird.conf");
}

void ServeEmbeddedControlDatabase(const std::string& path)
{
    static std::mutex mutex;
    static std::string named;   // what the last call added, "" when it was there already
    if (path.empty() || path.find(':') != std::string::npos) return;
    const std::lock_guard<std::mutex> lock(mutex);
    std::vector<std::string> entries;
    const std::string list = EnvValue("HX_SERVER_CONTROL_DB");
    for (std::size_t start = 0; !list.empty() && start <= list.size();) {
        const std::size_t end = std::min(list.find(':', start), list.size());
        entries.push_back(list.substr(start, end - start));
        start = end + 1;
    }
    const auto old = std::find(entries.begin(), entries.end(), named);
    if (!named.empty() && old != entries.end()) entries.erase(old);
    named.clear();
    if (std::find(entries.begin(), entries.end(), path) == entries.end()) {
        entries.push_back(path);
        named = path;
    }
    std::string value;
    for (const std::string& e : entries) value += (value.empty() ? "" : ":") + e;
    ::setenv("HX_SERVER_CONTROL_DB", value.c_str(), 1);
}

std::string FirebirdLockFolder()
{
    const std::string given = EnvValue("FIREBIRD_LOCK");
    if (!given.empty()) {
        // The user's own choice: made when missing, used as it is.
        std::error_code ec;
        fs::create_directories(given, ec);
        std::string problem;
        if (ec) problem = "作成できません (" + SystemErrorText(ec) + ")";
        else if (!fs::is_directory(given, ec)) problem = "フォルダではありません";
        else if (::access(given.c_str(), R_OK | W_OK | X_OK) != 0) problem = "読み書きできません (" + SystemErrorText(errno) + ")";
        if (!problem.empty())
            throw UnsafeFolderError("データベースのロック用フォルダ " + given + " (環境変数 FIREBIRD_LOCK) は" + problem + "。\r" +
                                    "自分が読み書きできるフォルダを FIREBIRD_LOCK に指定するか、FIREBIRD_LOCK の指定を外して下さい。");
        return given;
    }
    // Made by this process, not by the engine: the engine would hand a lock
    // folder it makes itself to the group of the installed server.
    const std::string folder = RuntimeFolder() + "/firebird-lock";
    ::mkdir(folder.c_str(), 0700);
    std::string problem = TrustProblem(folder, true);
    if (problem.empty() && ::access(folder.c_str(), R_OK | W_OK | X_OK) != 0)
        problem = "読み書きできない (" + SystemErrorText(errno) + ")";
    if (!problem.empty())
        throw UnsafeFolderError("データベースのロック用フォルダ " + folder + " は" + problem + "ため使用できません。\r" +
                                "このフォルダを削除するか、環境変数 FIREBIRD_LOCK で自分だけが読み書きできるフォルダを指定して下さい。");
    return folder;
}

std::string PrepareFirebirdEnvironment()
{
    static std::once_flag once;
    static std::string root;
    std::call_once(once, [] {
        // Before anything else: every process of this user that opens a
        // database (this one, the tools it starts, another copy of the
        // program) finds the same lock folder, whatever FIREBIRD says.
        ::setenv("FIREBIRD_LOCK", FirebirdLockFolder().c_str(), 1);
        const std::string given = EnvValue("FIREBIRD");
        if (!given.empty()) {
            root = given;
            return;
        }
        std::string folder = EnvValue("HX_FIREBIRD_ROOT");
        if (folder.empty()) {
            // One folder per module folder: programs of different builds
            // (each with its own external routines) never rewrite each
            // other's folder. The lock folder, which decides about sharing
            // a database file, stays the common one.
            const std::size_t h = std::hash<std::string>{}(UdrModuleFolder());
            char tag[17];
            std::snprintf(tag, sizeof tag, "%08x", static_cast<unsigned>(h ^ (h >> 32)));
            folder = RuntimeFolder() + "/firebird-root-" + tag;
        }
        if (!RootComplete(folder)) {
            // Built beside the target and renamed into place, so that
            // processes starting at the same moment never see half a folder.
            std::string tmp = folder + ".tmp-XXXXXX";
            fs::create_directories(fs::path(folder).parent_path());
            if (!::mkdtemp(tmp.data())) throw std::runtime_error("cannot create " + tmp);
            WriteFirebirdRoot(tmp, std::string(kConfMarker) + "\n");
            std::error_code ec;
            if (!RootComplete(folder)) {
                if (fs::exists(folder, ec)) {
                    // An incomplete folder is moved aside before it is removed.
                    const std::string old = folder + ".old-" + std::to_string(::getpid());
                    fs::rename(folder, old, ec);
                    fs::remove_all(old, ec);
                }
                fs::rename(tmp, folder, ec);   // fails harmlessly when another process was first
            }
            fs::remove_all(tmp, ec);
            if (!RootComplete(folder)) throw std::runtime_error("cannot prepare the Firebird folder " + folder);
        }
        root = folder;
        ::setenv("FIREBIRD", root.c_str(), 1);
    });
    return root;
}

}  // namespace platform::fb
