/*
 * Copies a data folder together with those sub-folders that hold a company database. CopyDataArea
 * first gathers the copies in a work folder beside the destination and then swaps it in by
 * renaming, so a copy that fails midway leaves the old destination untouched. With childOnly the
 * single data set goes straight to the destination, without that swap.
 */
#include "dataselect/server_area_copy.h"

#include "dataselect/data_sentaku_detail.h"
#include "db/common/accrecord.h"
#include "db/data_infomation.h"
#include "platform/durable_file.h"

#include <algorithm>
#include <filesystem>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Sub-folders of folder that hold a company database, by name.
std::vector<std::string> DataSubFolders(const std::string& folder)
{
    std::vector<std::string> names;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code e;
        if (it->is_directory(e) && fs::is_regular_file(it->path() / AccDataFile, e))
            names.push_back(it->path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

bool CopyDataArea(TDataInfomation& info, const std::string& sourceFolder, const std::string& destFolder, bool childOnly)
{
    const std::string source = dsdetail::WithoutTrailingDelim(sourceFolder), dest = dsdetail::WithoutTrailingDelim(destFolder);
    if (source.empty() || dest.empty()) return false;
    if (childOnly) return info.CopyDataSet(source, dest);

    const fs::path d(dest);
    const std::string name = d.filename().string();
    // For "/data/A" these are "/data/.A.paste" and "/data/.A.old". Sharing the destination's
    // parent folder keeps the later renames within one file system, as rename requires.
    const fs::path work = d.parent_path() / ("." + name + ".paste");
    const fs::path old = d.parent_path() / ("." + name + ".old");
    std::error_code ec;
    fs::remove_all(work, ec);
    auto fail = [&] {
        std::error_code e;
        fs::remove_all(work, e);
        return false;
    };
    if (!info.CopyDataSet(source, work.string())) return fail();
    for (const std::string& sub : DataSubFolders(source))
        if (!info.CopyDataSet(source + "/" + sub, (work / sub).string())) return fail();

    // Every copy is complete: the work folder takes the destination's place.
    fs::remove_all(old, ec);
    ec.clear();
    const bool hadDest = fs::exists(d, ec);
    // The existing folder is moved aside, not deleted, so that it can be moved back if the second
    // rename fails; it is removed only once the new one is in place.
    if (hadDest) {
        fs::rename(d, old, ec);
        if (ec) return fail();
    }
    fs::rename(work, d, ec);
    if (ec) {
        std::error_code e;
        if (hadDest) fs::rename(old, d, e);
        return fail();
    }
    (void)platform::SyncFileAndFolder(dest);
    fs::remove_all(old, ec);
    return true;
}
