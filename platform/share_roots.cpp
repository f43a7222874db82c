// Share roots kept in the configuration file: [ShareRoots] holds every key
// ever given (key=folder), [Added] marks the roots added by hand (key=1).
#include "platform/share_roots.h"

#include "platform/inifile.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>
#include <sstream>

namespace platform {
namespace {

namespace fs = std::filesystem;

// The order in which FreeKey hands keys out and ListLocked sorts them, so letters come before
// digits.
const char* const kKeys = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
const char* const kRootsSection = "ShareRoots";
const char* const kAddedSection = "Added";

// A key and the folder it belongs to. An entry stays after its mount has gone, which keeps the key
// from passing to another folder.
struct Entry {
    std::string key, folder;
    bool added = false;
};

// Load, Store and ListLocked work on this without locking. Their callers hold the lock, and a
// std::mutex must not be locked again by the thread that has it.
struct State {
    std::mutex lock;
    std::string file;
    std::string mounts = "/proc/self/mounts";
    std::vector<Entry> memory;   // without a file
};

State& S()
{
    static State s;
    return s;
}

// Stops at one character so that "/" stays "/"; "/mnt/a//" becomes "/mnt/a". Folders are compared
// as text, so both sides need this form.
std::string Trimmed(std::string folder)
{
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    return folder;
}

// Reads the file anew on each call, so changes made to it from outside are seen. Keys that are not
// one character long and entries without a folder are skipped.
std::vector<Entry> Load(State& s)
{
    if (s.file.empty()) return s.memory;
    std::vector<Entry> out;
    IniFile ini(s.file);
    for (const std::string& key : ini.ReadSection(kRootsSection)) {
        if (key.size() != 1) continue;
        Entry e{key, Trimmed(ini.ReadString(kRootsSection, key, "")), ini.ReadBool(kAddedSection, key, false)};
        if (!e.folder.empty()) out.push_back(e);
    }
    return out;
}

// Replaces the entry with the same key or adds a new one. In the file the added mark is only ever
// set, so storing an entry without it leaves an earlier mark in place.
void Store(State& s, const Entry& e)
{
    if (s.file.empty()) {
        auto it = std::find_if(s.memory.begin(), s.memory.end(), [&](const Entry& m) { return m.key == e.key; });
        if (it == s.memory.end()) s.memory.push_back(e);
        else *it = e;
        return;
    }
    std::error_code ec;
    fs::create_directories(fs::path(s.file).parent_path(), ec);
    IniFile ini(s.file);
    ini.WriteString(kRootsSection, e.key, e.folder);
    if (e.added) ini.WriteBool(kAddedSection, e.key, true);
}

// The next key no folder ever had; "" when all are taken.
std::string FreeKey(const std::vector<Entry>& entries)
{
    // Entries of mounts now gone still block their keys. With A and C taken the result is "B".
    for (const char* k = kKeys; *k; ++k) {
        const std::string key(1, *k);
        if (std::none_of(entries.begin(), entries.end(), [&](const Entry& e) { return e.key == key; })) return key;
    }
    return {};
}

// Mount points are written with octal escapes for blanks and the like.
std::string Unescape(const std::string& text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // The length check makes sure three characters follow the backslash; a shorter tail is
        // copied as it stands.
        if (text[i] == '\\' && i + 3 < text.size() && std::isdigit(static_cast<unsigned char>(text[i + 1])) &&
            std::isdigit(static_cast<unsigned char>(text[i + 2])) && std::isdigit(static_cast<unsigned char>(text[i + 3]))) {
            // "\040" gives 0*64 + 4*8 + 0 = 32, a blank. The digits are skipped here and the
            // backslash by the loop's own step.
            out += static_cast<char>((text[i + 1] - '0') * 64 + (text[i + 2] - '0') * 8 + (text[i + 3] - '0'));
            i += 3;
        } else {
            out += text[i];
        }
    }
    return out;
}

// The match is exact, so a FUSE mount counts only when its full type, such as "fuse.sshfs", is
// listed.
bool IsNetworkType(const std::string& type)
{
    static const std::set<std::string> kTypes = {"nfs",   "nfs4",      "cifs",      "smb3",       "smbfs",
                                                  "ncpfs", "afs",       "9p",        "ceph",       "glusterfs",
                                                  "davfs", "fuse.sshfs", "fuse.davfs2", "fuse.glusterfs"};
    return kTypes.count(type) > 0;
}

// Takes the first three fields of each line. A table that cannot be opened yields no lines and so
// no mounts.
std::vector<std::string> NetworkMounts(const std::string& table)
{
    std::vector<std::string> out;
    if (table.empty()) return out;
    std::ifstream in(table);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string device, point, type;
        if (!(fields >> device >> point >> type)) continue;
        if (!IsNetworkType(type)) continue;
        // Unescaping must follow the split into fields, because a decoded blank would cut the
        // mount point in two.
        point = Trimmed(Unescape(point));
        if (std::find(out.begin(), out.end(), point) == out.end()) out.push_back(point);
    }
    return out;
}

bool IsUnder(const std::string& path, const std::string& root)
{
    // "/" already ends in the separator, so the test below would look at the "x" of "/x" and
    // refuse it.
    if (root == "/") return !path.empty() && path[0] == '/';
    // The character after the root must be "/" or the end: "/mnt/a" holds "/mnt/a/x" but not
    // "/mnt/ab".
    return path.compare(0, root.size(), root) == 0 && (path.size() == root.size() || path[root.size()] == '/');
}

// Works in two passes: first each mount without an entry gets a key, which is stored, then the
// entries to show are picked. Listing can therefore write to the configuration file.
std::vector<ShareRoot> ListLocked(State& s)
{
    std::vector<Entry> entries = Load(s);
    std::vector<ShareRoot> out;
    const std::vector<std::string> mounts = NetworkMounts(s.mounts);
    for (const std::string& point : mounts) {
        auto it = std::find_if(entries.begin(), entries.end(), [&](const Entry& e) { return e.folder == point; });
        if (it != entries.end()) continue;
        Entry e{FreeKey(entries), point, false};
        // With no key left for this mount there is none for later new ones either; mounts that
        // already have an entry need nothing here.
        if (e.key.empty()) break;
        try {
            Store(s, e);
        } catch (const std::exception&) {
            continue;   // a key that cannot be kept is not given
        }
        // Makes the key count as taken when FreeKey runs for the next mount.
        entries.push_back(e);
    }
    for (const Entry& e : entries) {
        const bool mounted = std::find(mounts.begin(), mounts.end(), e.folder) != mounts.end();
        // A remembered mount that is not mounted now is left out but keeps its key. A folder both
        // added and mounted is reported as added.
        if (e.added || mounted) out.push_back({e.key, e.folder, mounted && !e.added});
    }
    // Compares positions in kKeys, since plain character order would put "0" before "A". A key not
    // in kKeys has position npos and sorts last.
    std::sort(out.begin(), out.end(), [](const ShareRoot& a, const ShareRoot& b) {
        const std::string keys = kKeys;
        return keys.find(a.Key) < keys.find(b.Key);
    });
    return out;
}

}  // namespace

// Entries held in memory are not carried over to the file; while a path is set, Load and Store use
// the file alone.
void SetShareRootsFile(const std::string& path)
{
    std::lock_guard<std::mutex> g(S().lock);
    S().file = path;
}

const std::string& ShareRootsFile() { return S().file; }

void SetMountTableFile(const std::string& path)
{
    std::lock_guard<std::mutex> g(S().lock);
    S().mounts = path;
}

std::vector<ShareRoot> ListShareRoots()
{
    std::lock_guard<std::mutex> g(S().lock);
    return ListLocked(S());
}

// A folder that already has an entry, even one from a mount, keeps its key and gains the added
// mark. The key comes back empty whenever the result is false.
bool AddShareRoot(const std::string& folder, std::string& key)
{
    key.clear();
    std::error_code ec;
    const std::string f = Trimmed(folder);
    // With ec given, is_directory reports a failed check as false instead of throwing.
    if (f.empty() || f[0] != '/' || !fs::is_directory(f, ec)) return false;
    std::lock_guard<std::mutex> g(S().lock);
    std::vector<Entry> entries = Load(S());
    auto it = std::find_if(entries.begin(), entries.end(), [&](const Entry& e) { return e.folder == f; });
    Entry e = it != entries.end() ? *it : Entry{FreeKey(entries), f, true};
    if (e.key.empty()) return false;
    e.added = true;
    Store(S(), e);
    // Set only after Store has returned, so a key that could not be kept is not handed out.
    key = e.key;
    return true;
}

std::string ShareRootKeyOf(const std::string& path)
{
    std::lock_guard<std::mutex> g(S().lock);
    std::string key;
    std::size_t best = 0;
    for (const ShareRoot& r : ListLocked(S())) {
        // The longest root wins: with "/mnt" and "/mnt/a", the path "/mnt/a/x" gets the key of
        // "/mnt/a".
        if (IsUnder(path, r.Folder) && r.Folder.size() >= best) {
            best = r.Folder.size();
            key = r.Key;
        }
    }
    return key;
}

// Looks only among the roots listed now, so the key of a mount that is gone gives "".
std::string ShareRootFolder(const std::string& key)
{
    std::lock_guard<std::mutex> g(S().lock);
    for (const ShareRoot& r : ListLocked(S()))
        if (r.Key == key) return r.Folder;
    return {};
}

std::string FindFolderNoCase(const std::string& folder, const std::string& name)
{
    std::error_code ec;
    const std::string exact = Trimmed(folder) + "/" + name;
    // The exact spelling wins over others that differ in case and saves reading the folder.
    if (fs::is_directory(exact, ec)) return exact;
    // A folder that cannot be read ends the loop and gives "". Each entry has its own error code,
    // so one that cannot be examined does not stop the search.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code dirEc;
        if (it->is_directory(dirEc) && SameTextAscii(it->path().filename().string(), name))
            return it->path().string();
    }
    return {};
}

void ResetShareRoots()
{
    std::lock_guard<std::mutex> g(S().lock);
    S().memory.clear();
}

}  // namespace platform
