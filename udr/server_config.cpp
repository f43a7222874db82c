/*
 * Reads the folders and control databases from the environment on each call and decides which
 * caller an attached database is. PathList splits a variable into absolute paths, and
 * ResolveExisting brings them to the resolved form in which Inside compares them. IdentifyCaller
 * instead takes the attached file's name as given and matches it against ControlEntry objects,
 * throwing through Refuse when none fits.
 */
#include "udr/server_config.h"

#include "udr/client_text.h"
#include "udr/refusal.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fnmatch.h>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace hxudr {
namespace {

const char* const kDefaultWorkDir = "/rideraridir/temp";
const char* const kDefaultControlDb = "/rideraridir/data/hxaccdef.fdb";
const char* const kFileManagerName = "hxfileman.fdb";

fs::path RealPath(const fs::path& p)
{
    // With a null buffer realpath allocates the result, which has to be freed here. An empty path
    // stands for failure.
    char* real = ::realpath(p.c_str(), nullptr);
    if (!real) return {};
    fs::path r(real);
    std::free(real);
    return r;
}

// The longest existing part of p resolved, then the names that do not exist;
// ".." among those is refused when strict, kept as spelt otherwise (p is then
// normalised and holds none).
fs::path ResolveExisting(const fs::path& p, bool strict)
{
    fs::path existing = p.root_path();
    std::vector<std::string> missing;
    for (const fs::path& part : p.relative_path()) {
        const std::string name = part.string();
        if (name.empty() || name == ".") continue;
        // After the first missing name nothing more is looked up: with /a/b on disk, /a/b/c/d
        // splits into /a/b and the names c, d.
        if (missing.empty()) {
            const fs::path next = existing / name;
            struct stat st{};
            // lstat counts a dangling link as existing, so it ends up in RealPath, which fails on
            // it, and is not taken for a name still free to create. A ".." after an existing name
            // also stays in this part, so it is applied after links are followed.
            if (::lstat(next.c_str(), &st) == 0) {
                existing = next;
                continue;
            }
        }
        if (name == ".." && strict) Refuse("\"..\" after a folder that does not exist: " + p.string());
        missing.push_back(name);
    }
    fs::path r = RealPath(existing);
    if (r.empty() && strict) Refuse("cannot resolve " + p.string() + ": " + std::strerror(errno));
    if (r.empty()) r = existing;
    for (const std::string& name : missing) r /= name;
    return r;
}

// The absolute entries of a ':'-separated list of the environment (the
// fallback when it is unset or empty).
std::vector<fs::path> PathList(const char* variable, const char* fallback)
{
    std::vector<fs::path> out;
    const char* env = std::getenv(variable);
    const std::string list = (env && *env) ? env : fallback;
    std::size_t start = 0;
    // For "/a:/b" the passes take 0 to 2 and 3 to 5, then start becomes 6 and exceeds the size of
    // 5. The min turns npos into the end of the list for the last entry.
    while (start <= list.size()) {
        const std::size_t end = std::min(list.find(':', start), list.size());
        const std::string one = Trim(list.substr(start, end - start));
        // Relative entries are dropped without an error, so the result does not depend on the
        // process's current folder.
        if (!one.empty() && fs::path(one).is_absolute()) out.push_back(one);
        start = end + 1;
    }
    return out;
}

std::vector<fs::path> FolderList(const char* variable, const char* fallback)
{
    std::vector<fs::path> out;
    for (const fs::path& p : PathList(variable, fallback)) out.push_back(FolderResolved(p));
    return out;
}

bool HasWildcard(const std::string& name) { return name.find_first_of("*?[") != std::string::npos; }

// One control database of HX_SERVER_CONTROL_DB: its folder resolved up to the
// first name with a wildcard, the rest matched name by name.
class ControlEntry {
public:
    explicit ControlEntry(const fs::path& entry)
    {
        const fs::path normal = entry.lexically_normal();
        name_ = normal.filename().string();
        fs::path prefix = normal.root_path();
        std::vector<std::string> rest;
        for (const fs::path& part : normal.parent_path().relative_path()) {
            const std::string n = part.string();
            if (!rest.empty() || HasWildcard(n)) rest.push_back(n);
            else prefix /= n;
        }
        folder_ = FolderResolved(prefix);
        for (const std::string& n : rest) folder_ /= n;
        wildcard_ = !rest.empty() || HasWildcard(name_);
    }
    // An entry that ends in a separator has an empty last name and therefore matches no database.
    bool IsFile() const { return !name_.empty() && name_ != "." && name_ != ".."; }
    bool NamesFile(const fs::path& folder, const std::string& name) const
    {
        return IsFile() && NamesFolder(folder) && Match(name_, name);
    }
    bool NamesFolder(const fs::path& folder) const { return Match(folder_.string(), folder.string()); }

private:
    bool Match(const std::string& pattern, const std::string& text) const
    {
        if (!wildcard_) return pattern == text;
        // FNM_PATHNAME keeps * within one name, FNM_PERIOD makes a leading dot need a literal dot,
        // and FNM_NOESCAPE leaves a backslash an ordinary character.
        return ::fnmatch(pattern.c_str(), text.c_str(), FNM_PATHNAME | FNM_PERIOD | FNM_NOESCAPE) == 0;
    }
    fs::path folder_;
    std::string name_;
    bool wildcard_ = false;
};

}  // namespace

fs::path Resolved(const fs::path& p) { return ResolveExisting(p, true); }

fs::path FolderResolved(const fs::path& p)
{
    fs::path r = ResolveExisting(p.lexically_normal(), false);
    if (!r.has_filename() && r.has_parent_path() && r != r.root_path()) r = r.parent_path();
    return r;
}

bool Inside(const fs::path& path, const fs::path& root)
{
    // Whole names are compared, not characters, so /data/ab is not inside /data/a. A path equal to
    // root counts as inside.
    auto r = root.begin();
    auto p = path.begin();
    for (; r != root.end(); ++r, ++p) {
        if (p == path.end() || *p != *r) return false;
    }
    return true;
}

std::vector<fs::path> WorkFolders() { return FolderList("HX_SERVER_WORK_DIR", kDefaultWorkDir); }
std::vector<fs::path> DataRoots() { return FolderList("HX_SERVER_DATA_ROOTS", ""); }

fs::path DatabaseFolder(const fs::path& databaseFile) { return databaseFile.lexically_normal().parent_path(); }

Caller IdentifyCaller(const fs::path& databaseFile)
{
    const fs::path folder = DatabaseFolder(databaseFile);
    const std::string name = databaseFile.filename().string();
    std::vector<ControlEntry> entries;
    for (const fs::path& e : PathList("HX_SERVER_CONTROL_DB", kDefaultControlDb)) entries.emplace_back(e);
    for (const ControlEntry& e : entries)
        if (e.NamesFile(folder, name)) return Caller::Control;
    if (name == kFileManagerName) {
        for (const ControlEntry& e : entries)
            if (e.IsFile() && e.NamesFolder(folder)) return Caller::FileManager;
    }
    Refuse("not a database of the server's configuration (HX_SERVER_CONTROL_DB): " + (folder / name).string());
}

}  // namespace hxudr
