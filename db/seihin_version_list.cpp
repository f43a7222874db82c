/*
 * Collects product versions as entries in Items, with their names repeated in Names and their
 * number in Count. Execute starts from an empty list, takes entries from the head text, a fixed
 * table, the program's own major version and the registry in that order, and sorts last if asked.
 * HeadItem and ProductKey are read while it runs, so they must be set before the call. Sorting and
 * the lookups work on what the last Execute left.
 */
#include "db/seihin_version_list.h"

#include "db/common/accrecord.h"
#include "db/common/appinfo.h"
#include "db/db_helpers.h"
#include "db/text_splitters.h"
#include "platform/registry.h"

#include <charconv>

namespace {

// A version text of exactly three parts as (major, minor); false otherwise.
bool SplitVersion(const std::string& text, int& major, int& minor)
{
    TMojiBunkatu m;
    m.Delimiter = '.';
    m.SetText(text);
    // "2.0.0" gives 2 and 0, the third part being dropped; "2.0" is refused. An empty text splits
    // into one empty item, so a registry entry without a Version is refused too.
    if (m.Count != 3) return false;
    major = dbhelp::IntOrZero(m.GetItem(0));
    minor = dbhelp::IntOrZero(m.GetItem(1));
    return true;
}

}  // namespace

TSeihinVersionList::TSeihinVersionList()
{
    ProductKey = RunMode == 2 ? AppInfo.TesvoraRegKey : RunMode == 3 ? AppInfo.VarazareRegKey : AppInfo.ZaimuRegKey;
    Clear();
}

void TSeihinVersionList::Clear()
{
    Count = 0;
    Names.clear();
    Items.clear();
}

void TSeihinVersionList::Execute(bool sort)
{
    Clear();
    // 0.0 stands for an entry without a version: GetVersionText returns an empty text for it.
    if (!HeadItem.empty()) Items.push_back({0, 0, 0, HeadItem});
    if (EditionKind == 0) {
        static const std::pair<const char*, const char*> builtIn[] = {{"1.0.0", "09版"}, {"2.0.0", "10版"}, {"3.0.0", "11版"}};
        for (const auto& [text, name] : builtIn) {
            int major = 0, minor = 0;
            if (SplitVersion(text, major, minor)) Items.push_back({major, minor, 0, name});
        }
    }
    // Goes on from the fixed names: 4 becomes 12版, 5 becomes 13版. Below major version 4 nothing is
    // added.
    for (int n = 4; n <= SystemDef.AppVerMajor; ++n) Items.push_back({n, 0, 0, std::to_string(n + 8) + "版"});

    platform::RegistryStore reg;
    const char* hklm = platform::RegistryStore::LocalMachine;
    if (!AppInfo.RegKey.empty() && reg.KeyExists(hklm, AppInfo.RegKey)) {
        const std::string key = dbhelp::AsciiUpper(ProductKey);
        for (const std::string& sub : reg.SubKeyNames(hklm, AppInfo.RegKey)) {
            if (dbhelp::AsciiUpper(sub).find(key) == std::string::npos) continue;
            const std::string path = AppInfo.RegKey + "\\" + sub;
            int major = 0, minor = 0;
            if (!SplitVersion(reg.ReadString(hklm, path, "Version").value_or(""), major, minor)) continue;
            bool listed = false;
            // Major and minor alone decide. With 4.0 listed as 12版, an installed 4.0.2 is dropped
            // and the earlier name stays, while 4.1.0 is added under its Type text.
            for (const auto& it : Items) listed = listed || (it.Major == major && it.Minor == minor);
            if (!listed) Items.push_back({major, minor, 0, reg.ReadString(hklm, path, "Type").value_or("")});
        }
    }
    for (const auto& it : Items) Names.push_back(it.Name);
    Count = static_cast<int>(Items.size());
    if (sort) Sort(true);
}

void TSeihinVersionList::Sort(bool descending)
{
    // The head entry keeps its place at the top in both directions. This relies on HeadItem being
    // as it was when Execute filled the list.
    const std::size_t first = HeadItem.empty() ? 0 : 1;
    // Equal versions do not count as out of order, so they keep their sequence.
    auto outOfOrder = [&](const TDataVersionRec& l, const TDataVersionRec& r) {
        if (descending) return l.Major < r.Major || (l.Major == r.Major && l.Minor < r.Minor);
        return l.Major > r.Major || (l.Major == r.Major && l.Minor > r.Minor);
    };
    if (Items.size() > first + 1) {
        // Each pass carries the entry that belongs last to the end of the range, which then
        // shrinks by one. Descending, 1.0 2.0 4.0 becomes 2.0 4.0 1.0, then 4.0 2.0 1.0.
        for (std::size_t end = Items.size(); end > first + 1; --end) {
            bool swapped = false;
            for (std::size_t i = first; i + 1 < end; ++i) {
                if (outOfOrder(Items[i], Items[i + 1])) {
                    std::swap(Items[i], Items[i + 1]);
                    swapped = true;
                }
            }
            if (!swapped) break;
        }
    }
    Names.clear();
    for (const auto& it : Items) Names.push_back(it.Name);
}

std::string TSeihinVersionList::GetText() const
{
    std::string s;
    for (const auto& n : Names) s += n + "\r\n";
    return s;
}

std::string TSeihinVersionList::GetVersionText(int index) const
{
    if (index < 0 || index >= Count) return std::string();
    const auto& it = Items[static_cast<std::size_t>(index)];
    if (it.Major == 0 && it.Minor == 0) return std::string();
    return std::to_string(it.Major) + "." + std::to_string(it.Minor);
}

std::string TSeihinVersionList::GetVersionName(int index) const
{
    if (index < 0 || index >= Count) return std::string();
    return Items[static_cast<std::size_t>(index)].Name;
}

int TSeihinVersionList::IndexOfName(const std::string& name) const
{
    for (std::size_t i = 0; i < Items.size(); ++i)
        if (Items[i].Name == name) return static_cast<int>(i);
    return -1;
}
