/*
 * Deletes, copies and moves files and folders, with a path check in front of the two Shell
 * functions. These first test the paths as given, then expand a wildcard into a list of items,
 * announce the operation once to the observer and work through the list item by item. Helpers
 * below them report trouble by exception, which the Shell functions catch and turn into an error
 * box and False. Items finished before a failure stay as they are; nothing is rolled back.
 * CopyFileTo and RemoveFileQuietly skip the path check, the expansion and the messages and answer
 * only through their result.
 */
#include "db/common/file_ops.h"

#include "db/common/utils_files.h"
#include "platform/dialogs.h"
#include "platform/file_move.h"
#include "platform/observer_slot.h"
#include "platform/private_files.h"
#include "platform/system_error_text.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fnmatch.h>
#include <fstream>
#include <stdexcept>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// Strips control characters as well as blanks at both ends. The unsigned comparison matters for
// Japanese text: as signed values its bytes would be negative and be cut off too.
std::string Trimmed(const std::string& s)
{
    std::size_t b = 0, e = s.size();
    while (b < e && static_cast<unsigned char>(s[b]) <= ' ') ++b;
    while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ') --e;
    return s.substr(b, e - b);
}

bool HasWildcard(const std::string& name) { return name.find_first_of("*?") != std::string::npos; }

// Compares whole strings, so the path must already have gone through NormalisePath; "/usr/" would
// not match "/usr".
bool IsGuarded(const std::string& normal)
{
    if (normal.empty() || normal == "/") return true;
    const auto& folders = SystemFolders();
    return std::find(folders.begin(), folders.end(), normal) != folders.end();
}

// The path with its folder resolved through symbolic links (the last
// component itself is not followed: the operations act on a link, not on
// what it points to).
std::string ResolvedParentForm(const std::string& normal)
{
    const fs::path p(normal);
    if (!p.has_parent_path() || p == p.root_path()) return normal;
    std::error_code ec;
    // With /data/link pointing to /usr, "/data/link/bin" becomes "/usr/bin" and is then recognised
    // as a system folder. The weak form accepts folders that do not exist yet, as a copy's
    // destination may not.
    const fs::path parent = fs::weakly_canonical(p.parent_path(), ec);
    if (ec) return normal;
    return NormalisePath((parent / p.filename()).string());
}

// IsSafePath of the path and, for a wildcard pattern, of the folder it searches.
bool PassesGuard(const std::string& path)
{
    if (!IsSafePath(path)) return false;
    const std::string normal = NormalisePath(path);
    const fs::path p(normal);
    if (HasWildcard(p.filename().string())) return IsSafePath(p.parent_path().string());
    return true;
}

// The existing items a path names: itself, or the matches of its wildcard name.
std::vector<fs::path> Expand(const std::string& path)
{
    std::vector<fs::path> out;
    const fs::path p(NormalisePath(path));
    std::string name = p.filename().string();
    std::error_code ec;
    if (!HasWildcard(name)) {
        // The link itself is examined, so a link whose target is gone still counts as existing and
        // can be deleted.
        if (fs::exists(fs::symlink_status(p, ec))) out.push_back(p);
        return out;
    }
    // For fnmatch "*.*" would require a dot in the name and miss a file such as "README".
    if (name == "*.*") name = "*";   // every name, with or without an extension
    // A folder that is missing or cannot be read ends the loop without an exception; if nothing
    // was collected, the callers report that nothing was found. The list is complete before any
    // item is touched, so the operations do not change a folder while it is being read.
    for (fs::directory_iterator it(p.parent_path(), ec), end; !ec && it != end; it.increment(ec)) {
        const std::string entry = it->path().filename().string();
        if (::fnmatch(name.c_str(), entry.c_str(), 0) == 0) out.push_back(it->path());
    }
    std::sort(out.begin(), out.end());
    return out;
}

void ShowError(const std::string& text) { platform::MessageDlg(text, platform::MsgType::Error, platform::mbOK); }

// A refusal as ShowMessageList shows a one-line text, but not split at "," or
// cut at "//", which a path on this system may well contain.
void ShowRefusal(const std::string& text) { ShowError(text + "\r"); }

// A failed file operation as the user reads it: what failed, the paths and
// the system's reason in Japanese.
std::string FileOpFailure(const char* what, const std::exception& e)
{
    const auto* failure = dynamic_cast<const fs::filesystem_error*>(&e);
    // Other exceptions, such as the one CopyItem throws for a folder copied into itself, bring
    // their own text.
    if (!failure) return e.what();
    std::string text = std::string(what) + "できませんでした。\r" + failure->path1().string();
    if (!failure->path2().empty()) text += " → " + failure->path2().string();
    return text + "\r理由: " + platform::SystemErrorText(failure->code());
}

// Works byte by byte and keeps "/" so that the path stays readable: a blank (hex 20) becomes
// "%20", and a Japanese character becomes one such group for each of its UTF-8 bytes.
std::string PercentEncode(const std::string& path)
{
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : path) {
        if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') out += static_cast<char>(c);
        else { out += '%'; out += hex[c >> 4]; out += hex[c & 15]; }
    }
    return out;
}

// Moves an item into the desktop trash (the freedesktop.org layout); False
// when that cannot be done (another filesystem, no trash folder).
bool MoveToTrash(const fs::path& item)
{
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    const char* home = std::getenv("HOME");
    fs::path base;
    if (dataHome && *dataHome) base = dataHome;
    else if (home && *home) base = fs::path(home) / ".local/share";
    else return false;
    const fs::path files = base / "Trash/files", info = base / "Trash/info";
    std::error_code ec;
    fs::create_directories(files, ec);
    fs::create_directories(info, ec);
    if (!fs::is_directory(files) || !fs::is_directory(info)) return false;
    const std::string stem = item.filename().string();
    for (int n = 0; n < 10000; ++n) {
        const std::string name = n == 0 ? stem : stem + "." + std::to_string(n);
        const fs::path infoFile = info / (name + ".trashinfo");
        // The name must be free in both folders, because the item and its info file are paired by
        // name. A second "a.txt" becomes "a.txt.1".
        if (fs::exists(fs::symlink_status(files / name)) || fs::exists(fs::symlink_status(infoFile))) continue;
        // Mode "x" fails if the file exists, so creating the info file reserves the name even when
        // another program is using the trash at the same time.
        std::FILE* f = std::fopen(infoFile.c_str(), "wx");
        if (!f) continue;
        char stamp[32];
        const std::time_t now = std::time(nullptr);
        std::tm tm{};
        ::localtime_r(&now, &tm);
        std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%S", &tm);
        std::fprintf(f, "[Trash Info]\nPath=%s\nDeletionDate=%s\n", PercentEncode(item.string()).c_str(), stamp);
        std::fclose(f);
        fs::rename(item, files / name, ec);
        if (!ec) return true;
        // The item has not moved, for instance because the trash is on another filesystem. The
        // info file must go, or the trash would list an item it does not hold.
        fs::remove(infoFile, ec);
        return false;
    }
    return false;
}

bool IsInside(const fs::path& inner, const fs::path& outer)
{
    const std::string a = inner.string(), b = outer.string();
    // The "/" after the common part keeps "/data/ab" from counting as inside "/data/a". This is a
    // plain text comparison, so both paths must be in normal form.
    return a == b || (a.size() > b.size() && a.compare(0, b.size(), b) == 0 && a[b.size()] == '/');
}

void CopyItem(const fs::path& source, const fs::path& target)
{
    if (fs::is_directory(fs::symlink_status(source))) {
        // Without this test the recursive copy could meet its own output while still walking the
        // source.
        if (IsInside(target, source))
            throw std::runtime_error("フォルダをそのフォルダ自身の中へ複写することはできません。\r" + source.string() +
                                     " → " + target.string());
        fs::create_directories(target);
        // Merges into a folder that already exists: files of the same name are replaced, others
        // stay. Links below the source are copied as links, not followed.
        fs::copy(source, target, fs::copy_options::recursive | fs::copy_options::overwrite_existing | fs::copy_options::copy_symlinks);
    } else if (fs::is_symlink(fs::symlink_status(source))) {
        // copy_symlink does not replace an existing target, so that is removed first.
        fs::remove(target);
        fs::copy_symlink(source, target);
    } else {
        fs::copy_file(source, target, fs::copy_options::overwrite_existing);
        // A copy into a work folder is the user's alone, whatever the original's mode.
        platform::KeepFilePrivate(target.string());
    }
}

void MoveItem(const fs::path& source, const fs::path& target)
{
    // A file moves as every file of the program does (also onto another disk).
    if (fs::is_regular_file(fs::symlink_status(source))) {
        // A nonzero result is an error number; wrapping it with both paths lets FileOpFailure show
        // them together with the system's reason.
        if (const int rc = platform::MoveFileAcross(source.string(), target.string()))
            throw fs::filesystem_error("move", source, target, std::error_code(rc, std::generic_category()));
        return;
    }
    std::error_code ec;
    fs::rename(source, target, ec);
    if (!ec) return;
    // A rename fails across filesystems or onto a folder that is not empty. The source is removed
    // only after the whole copy has succeeded, since an exception from CopyItem leaves this
    // function first.
    CopyItem(source, target);
    fs::remove_all(source);
}

}  // namespace

std::string GetSystemDirText() { return "/usr"; }

const std::vector<std::string>& SystemFolders()
{
    static const std::vector<std::string> folders = {
        "/bin", "/boot", "/dev", "/etc", "/home", "/lib", "/lib32", "/lib64", "/libx32", "/media", "/mnt",
        "/opt", "/proc", "/root", "/run", "/sbin", "/srv", "/sys", "/tmp", "/usr", "/var",
        "/usr/bin", "/usr/include", "/usr/lib", "/usr/lib32", "/usr/lib64", "/usr/libexec", "/usr/libx32",
        "/usr/local", "/usr/sbin", "/usr/share", "/usr/src", "/var/lib", "/var/log", "/var/tmp",
    };
    return folders;
}

std::string NormalisePath(const std::string& path)
{
    const std::string trimmed = Trimmed(path);
    if (trimmed.empty()) return std::string();
    fs::path p(trimmed);
    if (p.is_relative()) {
        std::error_code ec;
        // If the current folder cannot be determined, a relative path is taken from the root.
        const fs::path cwd = fs::current_path(ec);
        p = ec ? fs::path("/") / p : cwd / p;
    }
    // "." and ".." are resolved in the text alone, without looking at the disk: "/data/../usr/"
    // becomes "/usr/", and the loop below drops the last separator. The root keeps its single "/".
    std::string s = p.lexically_normal().string();
    // Repeated separators ("//usr") are one.
    s.erase(std::unique(s.begin(), s.end(), [](char a, char b) { return a == '/' && b == '/'; }), s.end());
    s = fs::path(s).lexically_normal().string();
    while (s.size() > 1 && s.back() == '/') s.pop_back();
    return s;
}

// Tests the path twice, as written and with its folder's links resolved, so either form can cause
// a refusal. An empty path counts as guarded.
bool IsSafePath(const std::string& path)
{
    const std::string normal = NormalisePath(path);
    if (IsGuarded(normal)) return false;
    return !IsGuarded(ResolvedParentForm(normal));
}

platform::ObserverSlot<std::string>& FileOperationSlot()
{
    static platform::ObserverSlot<std::string> slot;
    return slot;
}

FileOperationObserver SetFileOperationObserver(FileOperationObserver observer)
{
    return FileOperationSlot().Set(std::move(observer));
}

void NotifyFileOperation(const std::string& what)
{
    FileOperationSlot().Notify([&] { return what; });
}

bool ShellDelete(const std::string& path, int operation, bool allowUndo, bool showErrors)
{
    if (operation == FO_RENAME) {
        if (!PassesGuard(path))
            ShowRefusal("ルート・システムディレクトリは、変更できません。<" + path + "> ");
        return false;
    }
    if (operation != FO_DELETE) return false;
    if (!PassesGuard(path)) {
        ShowRefusal("ルート・システムディレクトリは、削除できません。<" + path + "> ");
        return false;
    }
    try {
        const std::vector<fs::path> items = Expand(path);
        if (items.empty()) {
            if (showErrors) ShowError("削除するファイルまたはフォルダが見つかりません。\r" + path);
            return false;
        }
        NotifyFileOperation("remove " + path);
        // An item that cannot go to the trash is deleted for good, even with allowUndo set.
        for (const fs::path& item : items) {
            if (allowUndo && MoveToTrash(item)) continue;
            fs::remove_all(item);
        }
        return true;
    } catch (const std::exception& e) {
        if (showErrors) ShowError(FileOpFailure("ファイルまたはフォルダを削除", e));
        return false;
    }
}

bool ShellCopyMove(const std::string& source, const std::string& destination, int operation)
{
    if (!PassesGuard(source) || !PassesGuard(destination)) {
        ShowRefusal("指定ディレクトリ[" + source + "->" + destination + "]の複写・移動はできません。 ");
        return false;
    }
    if (operation != FO_COPY && operation != FO_MOVE) return false;
    try {
        const std::vector<fs::path> items = Expand(source);
        if (items.empty()) {
            ShowError("複写・移動するファイルまたはフォルダが見つかりません。\r" + source);
            return false;
        }
        NotifyFileOperation((operation == FO_COPY ? "copy " : "move ") + source + " " + destination);
        const fs::path dest(NormalisePath(destination));
        // Decides whether the destination is a container or the new name: "/a/x.txt" copied to
        // "/b" becomes "/b/x.txt" when "/b" is a folder, otherwise the file "/b". Wildcard matches
        // need a container, so the folder is created if missing.
        const bool intoFolder = HasWildcard(fs::path(NormalisePath(source)).filename().string()) || fs::is_directory(dest);
        if (intoFolder) EnsureDirectory(dest.string());
        else if (dest.has_parent_path()) EnsureDirectory(dest.parent_path().string());
        for (const fs::path& item : items) {
            const fs::path target = intoFolder ? dest / item.filename() : dest;
            if (operation == FO_COPY) CopyItem(item, target);
            else MoveItem(item, target);
        }
        return true;
    } catch (const std::exception& e) {
        ShowError(FileOpFailure(operation == FO_COPY ? "ファイルまたはフォルダを複写" : "ファイルまたはフォルダを移動", e));
        return false;
    }
}

bool CopyFileTo(const std::string& source, const std::string& destination)
{
    NotifyFileOperation("copy " + source + " " + destination);
    std::error_code ec;
    fs::copy_file(source, destination, fs::copy_options::overwrite_existing, ec);
    if (!ec) platform::KeepFilePrivate(destination);
    return !ec;
}

// False covers both a path that was not there and a removal that failed, such as a folder that
// still has contents.
bool RemoveFileQuietly(const std::string& path)
{
    NotifyFileOperation("remove " + path);
    std::error_code ec;
    return fs::remove(path, ec);
}
