// The shared copies of a data set: the shared store and fetch between a
// server folder and a local folder, and the all-or-nothing copy of a data
// set's files that both use (db/share_journal.h completes one that was killed).
#include "db/data_infomation.h"

#include "db/common/accrecord.h"
#include "db/common/file_ops.h"
#include "db/common/utils.h"
#include "db/common/utils_files.h"
#include "db/db_helpers.h"
#include "db/share_journal.h"
#include "platform/disk_space.h"
#include "platform/dialogs.h"
#include "platform/durable_file.h"
#include "platform/inifile.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <sys/stat.h>
#include <vector>

namespace fs = std::filesystem;
using platform::IniFile;

namespace {

const char* const kMsgServerAreaGone =
    "共有サーバー上のデータ領域が削除された可能性があります。\r現在の領域設定情報でデータ領域を作成します。";
const char* const kMsgServerBroken =
    "共有サーバー上のデータが破損しているため、共有データの取得を中止します。\rデータのバックアップを行っている場合は、適正な方法で破損前の状態へ戻して下さい。";
const char* const kMsgServerMissing =
    "共有サーバーが起動していない、接続が切断されている \rまたは 共有サーバー上のデータ領域が削除された可能性があります。\r処理を中止します。";
const char* const kMsgServerBusy =
    "共有サーバー上のデータは他のコンピュータで書き込み中のため、共有データの取得を中止します。\r時間をおいてから再度実行して下さい。";

// True when the STATUS 7 mark of the file may be taken over: this
// computer's, or older than the time-out (the file's time when the mark
// carries none).
bool BusyMarkStale(const std::string& iniPath)
{
    const IniFile ini(iniPath);
    const std::string pc = ini.ReadString("DATASTS", "BUSY_PC", "");
    const std::int64_t at = dbhelp::IntOrZero(ini.ReadString("DATASTS", "BUSY_TIME", ""));
    struct stat st{};
    const std::int64_t fileTime = ::stat(iniPath.c_str(), &st) == 0 ? static_cast<std::int64_t>(st.st_mtime) : 0;
    return share::BusyMarkStale(pc, at, fileTime, SystemDef.ComputerName, static_cast<std::int64_t>(std::time(nullptr)));
}

// The folder's information file as it stands, to put back after a failed
// transfer; nullopt when there is no file.
std::optional<std::string> StateSnapshot(const std::string& folder)
{
    const std::string path = TDataInfomation::IniFileName(folder);
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void RestoreState(const std::string& folder, const std::optional<std::string>& snapshot)
{
    const std::string path = TDataInfomation::IniFileName(folder);
    std::error_code ec;
    if (!snapshot) {
        fs::remove(path, ec);
        return;
    }
    // Written beside it and renamed over it: a reader sees the old or the restored file.
    // Should this fail too, the transfer already failed; the state stays as far as it could be put back.
    (void)platform::WriteFileDurable(path, *snapshot);
}

std::string Quoted(const std::string& path) { return "\"" + path + "\""; }
std::string Bytes(std::uintmax_t n) { return FormatThousands(static_cast<long long>(n)) + " バイト"; }

const char* const kRetry = "接続と空き容量を確認してから、再度実行して下さい。";

}  // namespace

std::function<bool(const std::string&, const std::string&)> TDataInfomation::DefaultCopyFileProc =
    [](const std::string& source, const std::string& target) { return CopyFileTo(source, target); };
std::function<std::optional<platform::DiskSpace>(const std::string&)> TDataInfomation::DefaultDiskSpaceProc =
    platform::DiskSpaceOf;

// ---- Shared copies ---------------------------------------------------------------------

bool TDataInfomation::CopyDataFiles(const std::string& source, const std::string& target,
                                    const std::function<void(const std::string&)>& arrivingIni)
{
    const std::string stem = DataFileStem() + ".";
    const std::string iniName = DataFileStem() + ".ini";
    std::vector<std::string> names;
    std::error_code ec;
    for (fs::directory_iterator it(source, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code fileEc;
        if (!it->is_regular_file(fileEc)) continue;
        const std::string name = it->path().filename().string();
        if (name.compare(0, stem.size(), stem) == 0) names.push_back(name);
    }
    auto fail = [this](const std::string& why) {
        ShareError = why;
        return false;
    };
    if (ec) return fail(Quoted(source) + "を読み込めません。\r" + kRetry);
    // Without its database the folder holds no data set to transfer.
    if (std::find(names.begin(), names.end(), AccDataFile) == names.end())
        return fail(Quoted(source) + "に財務データがありません。\rデータの場所を確認して下さい。");
    // The information file takes its place last: until then the target keeps its own state.
    std::stable_partition(names.begin(), names.end(), [&](const std::string& n) { return n != iniName; });

    bool made = false;
    try {
        made = EnsureDirectory(target);
    } catch (...) {
        made = false;
    }
    if (!made) return fail(Quoted(target) + "の作成に失敗しました。\r" + kRetry);
    // Copies that cannot fit are not started: a damaged database can be
    // terabytes long with hardly a block on the disk, and its copy would fill
    // the target's disk before it failed.
    std::vector<std::uintmax_t> sizes;
    std::uintmax_t need = 0;
    for (const std::string& n : names) {
        std::error_code e;
        sizes.push_back(fs::file_size(source + "/" + n, e));
        if (e) return fail(Quoted(source + "/" + n) + "の大きさを読めません。\r" + kRetry);
        need += sizes.back();
    }
    if (const auto space = DiskSpaceProc ? DiskSpaceProc(target) : std::nullopt; space && space->available < need)
        return fail(Quoted(target) + "の空き容量が足りません。\r必要な容量: " + Bytes(need) + "　空き容量: " +
                    Bytes(space->available) + "\r不要なファイルを削除して空き容量を確保してから、再度実行して下さい。");

    auto temp = [&](const std::string& name) { return share::PartFile(target, name); };
    auto aside = [&](const std::string& name) { return share::AsideFile(target, name); };
    auto removeTemps = [&] {
        for (const std::string& n : names) {
            std::error_code e;
            fs::remove(temp(n), e);
        }
    };

    for (std::size_t i = 0; i < names.size(); ++i) {
        const std::string& n = names[i];
        const std::string from = source + "/" + n;
        std::error_code e;
        fs::remove(temp(n), e);
        std::string why;
        if (!CopyFileProc || !CopyFileProc(from, temp(n))) {
            why = Quoted(from) + "のコピーに失敗しました。";
        } else if (const auto copied = fs::file_size(temp(n), e); e || copied != sizes[i]) {
            why = Quoted(from) + "のコピーが途中で切れました。(" + Bytes(e ? 0 : copied) + " / " + Bytes(sizes[i]) + ")";
        } else if (platform::SyncFileAndFolder(temp(n)) != 0) {
            why = Quoted(target) + "への書き込みに失敗しました。";
        }
        if (!why.empty()) {
            removeTemps();
            return fail(why + "\r" + kRetry);
        }
    }

    // The information file takes the state it is to have once the transfer
    // is done, so that a transfer completed by the next access ends the same.
    if (arrivingIni && std::find(names.begin(), names.end(), iniName) != names.end()) {
        bool ready = false;
        try {
            arrivingIni(temp(iniName));
            ready = platform::SyncFileAndFolder(temp(iniName)) == 0;
        } catch (const std::exception&) {
            ready = false;
        }
        if (!ready) {
            removeTemps();
            return fail(Quoted(target) + "への書き込みに失敗しました。\r" + kRetry);
        }
    }

    // Every copy is complete and on the disk. The journal names the files
    // before the first rename: a transfer killed between two renames is
    // completed by the next access of the folder.
    if (share::WriteJournal(target, names) != 0) {
        removeTemps();
        return fail(Quoted(target) + "への書き込みに失敗しました。\r" + kRetry);
    }
    // The target's files are replaced, and put back should one replacement fail.
    struct Done {
        std::string name;
        bool hadOld;
    };
    std::vector<Done> done;
    bool ok = true;
    for (const std::string& n : names) {
        const std::string dest = target + "/" + n;
        std::error_code e;
        const bool hadOld = fs::exists(dest, e);
        if (hadOld) {
            fs::remove(aside(n), e);
            fs::rename(dest, aside(n), e);
            if (e) {
                ok = false;
                break;
            }
            if (share::AfterRenameHook) share::AfterRenameHook();
        }
        fs::rename(temp(n), dest, e);
        if (e) {
            if (hadOld) {
                std::error_code back;
                fs::rename(aside(n), dest, back);
            }
            ok = false;
            break;
        }
        done.push_back({n, hadOld});
        if (share::AfterRenameHook) share::AfterRenameHook();
    }
    if (!ok) {
        bool restored = true;
        for (auto it = done.rbegin(); it != done.rend(); ++it) {
            const std::string dest = target + "/" + it->name;
            std::error_code e;
            if (it->hadOld)
                fs::rename(aside(it->name), dest, e);
            else
                fs::remove(dest, e);
            if (e) restored = false;
        }
        removeTemps();
        // Put back whole: the journal goes. Otherwise it stays, and the next
        // access brings back what is missing.
        std::error_code e;
        if (restored) fs::remove(share::JournalFile(target), e);
        return fail(Quoted(target) + "のファイルを置き換えられませんでした。\r" + kRetry);
    }
    share::FinishJournal(target, names);
    return true;
}

int TDataInfomation::PutShareData(const std::string& serverFolder, const std::string& localFolder, bool quiet)
{
    ShareError.clear();
    if (serverFolder.empty() || localFolder.empty()) return 0;
    if (!Inactive(serverFolder)) {
        RecoverFolder(serverFolder);
        RecoverFolder(localFolder);
    }
    const bool keepStates = !Inactive(serverFolder);
    const auto serverBefore = keepStates ? StateSnapshot(serverFolder) : std::nullopt;
    const auto localBefore = keepStates ? StateSnapshot(localFolder) : std::nullopt;

    bool copied = false;
    try {
        ChangeShareStatus(serverFolder, 1);
        SetShareStatus(localFolder, 1);
        try {
            SetDataStatus(serverFolder, 7);
        } catch (const std::exception&) {
            if (!quiet) platform::MessageDlg(kMsgServerAreaGone, platform::MsgType::Information, platform::mbOK);
        }
        copied = CopyDataFiles(localFolder, serverFolder);
        if (copied) {
            SetDataStatus(localFolder, 1);
            SetDataStatus(serverFolder, 1);
            return 1;
        }
    } catch (...) {
        if (keepStates) {
            RestoreState(serverFolder, serverBefore);
            RestoreState(localFolder, localBefore);
        }
        throw;
    }
    // Nothing of the target was replaced: both folders keep the states they had.
    if (keepStates) {
        RestoreState(serverFolder, serverBefore);
        RestoreState(localFolder, localBefore);
    }
    return 0;
}

int TDataInfomation::GetShareData(const std::string& serverFolder, const std::string& localFolder, bool quiet)
{
    ShareError.clear();
    if (serverFolder.empty() || localFolder.empty()) return 0;
    if (!Inactive(serverFolder)) {
        RecoverFolder(serverFolder);
        RecoverFolder(localFolder);
    }
    bool made = false;
    try {
        made = EnsureDirectory(localFolder);
    } catch (...) {
        made = false;
    }
    if (!made) {
        if (!quiet) {
            char text[1024];
            std::snprintf(text, sizeof text, "\"%s\"の作成に失敗しました。", localFolder.c_str());
            platform::MessageDlg(text, platform::MsgType::Warning, platform::mbYes);
        }
        return 0;
    }
    ReadDataIni(serverFolder, InfoRec);
    std::error_code ec;
    const bool serverThere = fs::is_directory(serverFolder, ec);
    if (InfoRec.Status == 10) {
        if (quiet) return -1;
        throw EDataInfomationError(kMsgServerBroken);
    }
    // Taken out already (by whoever): the local copy is never overwritten.
    if (InfoRec.ShareStatus == 2) {
        if (serverThere || quiet) return -1;
        throw EDataInfomationError(kMsgServerMissing);
    }
    // Being written by a store or another fetch: not read half-written. A
    // mark that outlived its transfer (this computer's, or older than the
    // time-out) is taken over.
    if (InfoRec.Status == 7 && !BusyMarkStale(IniFileName(serverFolder))) {
        if (quiet) return -1;
        throw EDataInfomationError(kMsgServerBusy);
    }
    if (!serverThere) {
        if (quiet) return 0;
        throw EDataInfomationError(kMsgServerMissing);
    }

    const bool keepStates = !Inactive(serverFolder);
    const auto serverBefore = keepStates ? StateSnapshot(serverFolder) : std::nullopt;
    SetDataStatus(serverFolder, 7);
    bool copied = false;
    // The local copy arrives free and taken out, as the end of a fetch leaves it.
    std::function<void(const std::string&)> fetched;
    if (!Inactive(localFolder))
        fetched = [](const std::string& ini) {
            WriteDataState(ini, 1);
            WriteStateKeys(ini, "SHARE_STATUS", "SHARE_OPCODE", "SHARE_OPERATOR", 2);
        };
    try {
        copied = CopyDataFiles(serverFolder, localFolder, fetched);
    } catch (const std::exception& e) {
        copied = false;
        ShareError = Quoted(serverFolder) + "のコピー中にエラーが発生しました。(" + e.what() + ")\r" + kRetry;
    }
    WaitWithMessages(300);
    if (!copied) {
        if (keepStates) RestoreState(serverFolder, serverBefore);
        return 0;
    }
    SetDataStatus(localFolder, 1);
    SetDataStatus(serverFolder, 1);
    SetShareStatus(localFolder, 2);
    ChangeShareStatus(serverFolder, 2);
    return 1;
}
