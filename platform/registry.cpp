/*
 * Answers registry-style queries from an ini file whose section names serve as key paths. Each
 * query joins root and key through FullKey. Key queries then compare lower-cased text with the
 * section list, while value queries pass the joined path to the ini reader. ReadInteger parses
 * what ReadString returns, so the computed EnableLUA value reaches both.
 */
#include "platform/registry.h"

#include "platform/folders.h"
#include "platform/inifile.h"

#include <cstdlib>
#include <unistd.h>

namespace platform {
namespace {

// A path made only of backslashes becomes "", which FullKey then treats as the root itself.
std::string TrimSlashes(const std::string& s)
{
    std::size_t b = 0, e = s.size();
    while (b < e && s[b] == '\\') ++b;
    while (e > b && s[e - 1] == '\\') --e;
    return s.substr(b, e - b);
}

// Changes ASCII letters only and keeps the length, which SubKeyNames needs to cut the original
// text at the lower-cased prefix's size.
std::string Lower(std::string s)
{
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    return s;
}

// "EnableLUA" that the store does not set is the account's: as under User
// Account Control, an account that is not root needs an administrator's
// rights to write in the system's root folder ("/").
bool IsUacValue(const std::string& fullKey, const std::string& name)
{
    return Lower(fullKey) == "hkey_local_machine\\software\\microsoft\\windows\\currentversion\\policies\\system" &&
           SameTextAscii(name, "EnableLUA");
}

}  // namespace

RegistryStore::RegistryStore(std::string file) : ini_(new IniFile(file.empty() ? RegistryFile() : std::move(file))) {}
RegistryStore::~RegistryStore() { delete ini_; }

std::string RegistryStore::FullKey(const std::string& root, const std::string& key)
{
    const std::string k = TrimSlashes(key);
    return k.empty() ? root : root + "\\" + k;
}

bool RegistryStore::KeyExists(const std::string& root, const std::string& key) const
{
    const std::string full = Lower(FullKey(root, key));
    for (const std::string& s : ini_->ReadSections()) {
        const std::string l = Lower(TrimSlashes(s));
        // A key also exists when only a deeper section does. The added "\" keeps "A\BC" from
        // counting as a child of "A\B".
        if (l == full || l.rfind(full + "\\", 0) == 0) return true;
    }
    return false;
}

std::vector<std::string> RegistryStore::SubKeyNames(const std::string& root, const std::string& key) const
{
    const std::string prefix = Lower(FullKey(root, key)) + "\\";
    std::vector<std::string> out;
    for (const std::string& s : ini_->ReadSections()) {
        const std::string t = TrimSlashes(s);
        if (Lower(t).rfind(prefix, 0) != 0) continue;
        std::string rest = t.substr(prefix.size());
        rest = rest.substr(0, rest.find('\\'));
        // An empty name counts as seen and is dropped; of names differing only in case, the first
        // spelling stays.
        bool seen = rest.empty();
        for (const std::string& o : out) seen = seen || SameTextAscii(o, rest);
        if (!seen) out.push_back(rest);
    }
    return out;
}

std::optional<std::string> RegistryStore::ReadString(const std::string& root, const std::string& key, const std::string& name) const
{
    const std::string section = FullKey(root, key);
    if (!ini_->ValueExists(section, name)) {
        if (IsUacValue(section, name)) return ::geteuid() == 0 ? "dword:00000000" : "dword:00000001";
        return std::nullopt;
    }
    return ini_->ReadString(section, name, "");
}

std::optional<long long> RegistryStore::ReadInteger(const std::string& root, const std::string& key, const std::string& name) const
{
    const auto text = ReadString(root, key, name);
    if (!text) return std::nullopt;
    std::string t = *text;
    int base = 10;
    if (t.rfind("dword:", 0) == 0) { t = t.substr(6); base = 16; }
    else if (t.rfind("0x", 0) == 0 || t.rfind("0X", 0) == 0) { t = t.substr(2); base = 16; }
    // strtoll would read empty text as 0 with no characters left over, so it is refused here.
    if (t.empty()) return std::nullopt;
    char* end = nullptr;
    const long long v = std::strtoll(t.c_str(), &end, base);
    // The whole text must be a number: "dword:00000010" gives 16, while "12.0.3" stops at the
    // first dot and gives nothing.
    if (*end != '\0') return std::nullopt;
    return v;
}

}  // namespace platform
