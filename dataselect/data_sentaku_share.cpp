// The shared fetch and store of a shared-drive row and its distributed
// children between the area on the share and the local working folder.
#include "dataselect/data_sentaku.h"
#include "dataselect/data_sentaku_detail.h"

#include "db/common/file_ops.h"
#include "db/common/utils.h"
#include "db/common/utils_files.h"
#include "db/data_infomation.h"

#include <algorithm>
#include <filesystem>
#include <set>

using namespace dsdetail;
namespace fs = std::filesystem;

namespace {

const char* const kAreaMissing =
    "共有サーバーが起動していない、接続が切断されている または 共有サーバー上のデータ領域が削除された可能性があります。";
const char* const kAreaBroken =
    "共有サーバー上のデータが破損しているため、共有データの取得を中止します。\r"
    "データのバックアップを行っている場合は、適正な方法で破損前の状態へ戻して下さい。";
const char* const kAreaInUse = "共有データは現在使用されています。";
const char* const kFetchFailed = "共有データの取得に失敗しました。";
const char* const kStoreFailed = "共有データの保管に失敗しました。";

// The lines of a failed copy's message: its reason, that nothing changed, the area.
std::vector<std::string> CopyFailureLines(const std::string& why, const std::string& area)
{
    std::vector<std::string> lines;
    for (std::size_t from = 0;;) {
        const std::size_t cr = why.find('\r', from);
        lines.push_back(why.substr(from, cr == std::string::npos ? std::string::npos : cr - from));
        if (cr == std::string::npos) break;
        from = cr + 1;
    }
    lines.insert(lines.end(), {"", "共有サーバー上のデータと作業中のデータは変更されていません。", "", "【共有データパス】",
                               "　" + area});
    return lines;
}

bool HoldsDataFile(const std::string& folder)
{
    std::error_code ec;
    return std::filesystem::is_regular_file(WithoutTrailingDelim(folder) + "/" + AccDataFile, ec);
}

// Sub-folders (full paths) in name order, so that positions do not depend
// on the file system's listing order.
std::vector<std::string> SortedSubDirs(const std::string& folder)
{
    std::vector<std::string> subs = ListSubDirs(folder, 0);
    std::sort(subs.begin(), subs.end());
    return subs;
}

std::string ReplaceAll(std::string text, const std::string& from, const std::string& to)
{
    if (from.empty()) return text;
    for (std::size_t pos = text.find(from); pos != std::string::npos; pos = text.find(from, pos + to.size()))
        text.replace(pos, from.size(), to);
    return text;
}

// A child area's data-set files as they stood before this store, kept beside
// them (".<name>.keep", a hard link or a copy), and the local copy's
// information file likewise, so that a store whose parent fails can be taken back.
class KeptChild {
public:
    KeptChild(std::string area, std::string local) : area_(WithoutTrailingDelim(area)), local_(std::move(local)) {}
    KeptChild(KeptChild&&) = default;

    // False when the files could not be kept aside (nothing is left behind then).
    bool Keep()
    {
        std::error_code ec;
        const std::string ini = TDataInfomation::IniFileName(local_);
        if (fs::exists(ini, ec)) {
            fs::copy_file(ini, KeptIni(), fs::copy_options::overwrite_existing, ec);
            if (ec) return false;
            localKept_ = true;
        }
        for (const std::string& name : DataSetFiles()) {
            fs::remove(Kept(name), ec);
            fs::create_hard_link(Area(name), Kept(name), ec);
            if (ec) {
                ec.clear();
                fs::copy_file(Area(name), Kept(name), fs::copy_options::overwrite_existing, ec);
            }
            if (ec) {
                Drop();
                return false;
            }
            names_.push_back(name);
        }
        return true;
    }
    // The area gets its old files back (files the store added go) and the
    // local copy its old information file.
    void Restore()
    {
        std::error_code ec;
        for (const std::string& name : DataSetFiles())
            if (std::find(names_.begin(), names_.end(), name) == names_.end()) fs::remove(Area(name), ec);
        for (const std::string& name : names_) fs::rename(Kept(name), Area(name), ec);
        names_.clear();
        if (localKept_) fs::rename(KeptIni(), TDataInfomation::IniFileName(local_), ec);
        else fs::remove(TDataInfomation::IniFileName(local_), ec);
        localKept_ = false;
    }
    void Drop()
    {
        std::error_code ec;
        for (const std::string& name : names_) fs::remove(Kept(name), ec);
        names_.clear();
        if (localKept_) fs::remove(KeptIni(), ec);
        localKept_ = false;
    }

private:
    std::string Area(const std::string& name) const { return area_ + "/" + name; }
    std::string Kept(const std::string& name) const { return area_ + "/." + name + ".keep"; }
    std::string KeptIni() const
    {
        return local_ + "/." + fs::path(TDataInfomation::IniFileName(local_)).filename().string() + ".keep";
    }
    std::vector<std::string> DataSetFiles() const
    {
        const std::string stem = fs::path(AccDataFile).stem().string() + ".";
        std::vector<std::string> names;
        std::error_code ec;
        for (fs::directory_iterator it(area_, ec), end; !ec && it != end; it.increment(ec)) {
            std::error_code fileEc;
            const std::string name = it->path().filename().string();
            if (it->is_regular_file(fileEc) && name.compare(0, stem.size(), stem) == 0) names.push_back(name);
        }
        return names;
    }

    std::string area_, local_;
    std::vector<std::string> names_;
    bool localKept_ = false;
};

}  // namespace

int TDataSentakuListCtl::KyoyuDataDown(TDataSentakuRec& row, int mode)
{
    if (row.PASNAME.empty() || row.FullPath.empty()) return 0;
    TDataInfomation info;
    info.DataConnectMode = ConnectMode;
    const bool quiet = mode == 1;

    TDataInfomationRec area;
    info.InitDataInfoRec(area);
    const bool present = info.ReadDataIni(row.PASNAME, area) != 0 || row.ENTTEXT == kFreeArea || row.ENTTEXT == kNewArea;
    if (!present) {
        if (!quiet) ShowTransferMessage(kAreaMissing, {"【共有データパス】", row.PASNAME});
        return 0;
    }

    bool broken = area.Status == 10;
    const std::string fallback = row.ENTTEXT.empty() ? std::string(kFreeArea) : row.ENTTEXT;
    if (area.Shougou.empty()) area.Shougou = fallback;
    if (area.DataListName.empty()) area.DataListName = fallback;
    row.ENTTEXT = area.DataListName;
    row.DispName = area.DataListName;
    row.UPDATE_LOCK = area.UpdateLock;
    row.READ_ONLY = area.ReadOnly;
    row.GASSAN = area.GassanKbn;
    DataInfoToListRec(area, row);
    row.KYOYULOCK = 0;
    UpdateDataListRecord(row, 0, true);
    DeleteDataListChildRecord(row, true);

    const bool combined = row.GASSAN == gkGassan || row.GASSAN == gkHonshi;
    if (!broken && combined) {
        row.Children.clear();
        int position = 0;
        for (const std::string& sub : SortedSubDirs(row.PASNAME)) {
            ++position;
            if (!HoldsDataFile(sub)) continue;
            TDataListRec child;
            InitDataListRec(child, sub);
            child.REC = row.REC;
            child.ROWNO = position;
            child.NETDRIVE = row.NETDRIVE;
            child.UPDATE_LOCK = row.UPDATE_LOCK;
            child.READ_ONLY = row.READ_ONLY;
            child.GASSAN = gkBunsan;
            TDataInfomationRec childInfo;
            info.InitDataInfoRec(childInfo);
            info.ReadDataIni(sub, childInfo);
            DataInfoToListRec(childInfo, child);
            child.KYOYULOCK = 0;
            UpdateDataListRecord(child, 0, true);
            if (childInfo.Status == 10) broken = true;
            row.Children.push_back(child);
        }
        row.ChildCount = static_cast<int>(row.Children.size());
    }
    if (broken) {
        ShowHolderMessage(kAreaBroken, row.PASNAME, area);
        return -1;
    }

    const int result = info.GetShareData(row.PASNAME, row.FullPath, quiet);
    if (result == 0) {
        try {
            info.SetShareStatus(row.PASNAME, 1);
        } catch (...) {
        }
        if (!quiet && !info.ShareError.empty()) ShowTransferMessage(kFetchFailed, CopyFailureLines(info.ShareError, row.PASNAME));
        return 0;
    }
    if (result == -1) {
        ShowHolderMessage(info.InfoRec.Status == 10 ? kAreaBroken : kAreaInUse, row.PASNAME, info.InfoRec);
        // The copy is held elsewhere: the local children stay as they are.
        row.KYOYULOCK = 0;
        UpdateDataListRecord(row, 0, true);
        return result;
    }
    row.KYOYULOCK = result == 1 ? 1 : 0;
    UpdateDataListRecord(row, 0, true);
    if (combined) {
        for (const std::string& sub : ListSubDirs(row.FullPath, 0))
            if (HoldsDataFile(sub)) ShellDelete(sub, FO_DELETE, false, true);
        for (TDataListRec& child : row.Children) {
            const std::string local = ReplaceAll(child.PASNAME, row.PASNAME, row.FullPath);
            if (HoldsDataFile(child.PASNAME)) {
                if (info.GetShareData(child.PASNAME, local, true) == 0) break;
            }
            child.KYOYULOCK = row.KYOYULOCK;
            UpdateDataListRecord(child, 0, true);
        }
    }
    return result;
}

int TDataSentakuListCtl::KyoyuDataUp(TDataSentakuRec& row, int mode)
{
    if (row.PASNAME.empty() || row.FullPath.empty()) return 0;
    TDataInfomation info;
    info.DataConnectMode = ConnectMode;
    const bool quiet = mode == 1;
    const bool combined = row.GASSAN == gkGassan || row.GASSAN == gkHonshi;

    // The children first: a child that cannot be stored fails the store
    // while the data set is still held here, and no area child is removed
    // before its replacement is written. Until the parent is stored, each
    // stored child's old files are kept aside: a failed parent puts them back,
    // so the area never holds new children beside an old parent.
    std::set<std::string> stored;
    std::vector<KeptChild> kept;
    auto takeBack = [&] {
        for (auto it = kept.rbegin(); it != kept.rend(); ++it) it->Restore();
    };
    auto failed = [&](const std::string& why, const std::string& area) {
        if (!quiet && !why.empty()) ShowTransferMessage(kStoreFailed, CopyFailureLines(why, area));
        return 0;
    };
    if (combined) {
        for (const TDataListRec& child : row.Children) {
            if (!HoldsDataFile(child.FullPath)) continue;
            KeptChild keep(child.PASNAME, child.FullPath);
            if (!child.PASNAME.empty() && !keep.Keep()) {
                takeBack();
                return failed("\"" + child.PASNAME + "\"のファイルを退避できませんでした。\r空き容量を確認してから、再度実行して下さい。",
                              child.PASNAME);
            }
            kept.push_back(std::move(keep));
            if (info.PutShareData(child.PASNAME, child.FullPath, true) != 1) {
                takeBack();
                return failed(info.ShareError, child.PASNAME);
            }
            stored.insert(WithoutTrailingDelim(child.PASNAME));
        }
    }

    int result = 0;
    try {
        result = info.PutShareData(row.PASNAME, row.FullPath, quiet);
    } catch (...) {
        takeBack();
        throw;
    }
    const TDataInfomationRec area = info.InfoRec;
    if (result != 1) takeBack();
    else
        for (KeptChild& k : kept) k.Drop();
    if (result == 0) return failed(info.ShareError, row.PASNAME);
    if (result == -1) {
        ShowHolderMessage(area.Status == 10 ? kAreaBroken : kAreaInUse, row.PASNAME, area);
        return -1;
    }
    row.KYOYULOCK = 0;
    UpdateDataListRecord(row, 0, true);
    // Area children that no longer have a local copy go.
    for (const std::string& sub : ListSubDirs(row.PASNAME, 0)) {
        if (!HoldsDataFile(sub) || stored.count(WithoutTrailingDelim(sub)) > 0) continue;
        if (!combined) continue;
        ShellDelete(sub, FO_DELETE, false, false);
        WaitWithMessages(500);
    }
    if (combined) {
        for (TDataListRec& child : row.Children) {
            if (stored.count(WithoutTrailingDelim(child.PASNAME)) == 0) continue;
            child.KYOYULOCK = row.KYOYULOCK;
            UpdateDataListRecord(child, 0, true);
        }
    }
    return result;
}
