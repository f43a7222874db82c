// The update run: the refusal test, the room rule, the backup and the record
// of the run (or the restore of an unfinished one), the pending steps in
// order, the restore after a failed step, and the reconnect.
#include "db/backup_restore_thread.h"
#include "db/common/message_dialogs.h"
#include "db/common/utils.h"
#include "db/data_module.h"
#include "db/user_list.h"
#include "dbupdate/db_update_box.h"
#include "dbupdate/db_update_record.h"
#include "dbupdate/db_update_step.h"
#include "platform/datetime.h"
#include "platform/dialogs.h"
#include "platform/disk_space.h"
#include "platform/durable_file.h"
#include "platform/system_error_text.h"

#include <cstdio>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

const char* const kVersionUnread = "データベースバージョンの取得に失敗しました。";

std::string DatabasePath(Byte mode)
{
    return mode == 0 ? SystemDef.SysDir + "/" + AccDataDefFile : SystemDef.DataDir + "/" + AccDataFile;
}

void CloseQuietly(platform::fb::Database& db)
{
    try {
        db.Close();
    } catch (...) {
        db.ForceClose();
    }
}

std::vector<std::string> SplitAtCr(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\r', start);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

}  // namespace

TDbUpdateBox::~TDbUpdateBox() = default;

void TDbUpdateBox::CloseOwnConnection()
{
    if (!DM) return;
    if (mode_ == 0) {
        if (DM->IBDatabaseDEF.Connected()) CloseQuietly(DM->IBDatabaseDEF);
    } else if (DM->IBDatabaseDAT.Connected()) {
        DM->fnAccDatDisconnect(SystemDef.DataDir, 0, 0);
    }
}

bool TDbUpdateBox::RunWorker(int job, const std::string& databasePath)
{
    worker_ = std::make_unique<TBackupRestoreThread>(true);
    TBackupRestoreThread& w = *worker_;
    w.Job = job;
    w.UseGbak = (ConnectMode == 1 || ConnectMode == 2) ? 1 : 0;
    w.HostName = SystemDef.HostName;
    w.SourcePath = databasePath;
    w.BackupPath = backupPath_;
    w.IndexActive = 1;
    w.WriteInfo = 0;
    w.Caption = "データベースの更新";
    // No personal-number question before the backup; a restore of company
    // data keeps the data's own permission.
    w.MyNumberCheck = job == 1 && mode_ == 1;
    w.UseMyNumber = AccInf.UseMyNumber;
    RunBackupRestoreJob(w, 300);
    errMessage_ = w.ErrMessage;
    errDetail_ = w.ErrDetail;
    const bool ok = w.Ok;
    worker_.reset();
    return ok;
}

// Room for the backup, the restore and the database's growth (the rule of
// dbupdate/db_update_record.h); a database on a data server is not measured.
bool TDbUpdateBox::EnoughRoom(const std::string& databasePath, bool haveBackup)
{
    if (!SystemDef.HostName.empty()) return true;
    const TDbUpdateRoom room = DbUpdateRoomFor(databasePath, backupPath_, haveBackup);
    if (room.Enough()) return true;
    auto mib = [](std::uint64_t bytes) { return std::to_string((bytes + (1u << 20) - 1) >> 20) + " MB"; };
    errMessage_ = "ディスクの空き容量が足りないため、データの更新を始められません。";
    errDetail_.clear();
    if (room.BackupFree < room.BackupNeed)
        errDetail_ += "バックアップの保存先（" + SystemDef.TempFolder + "）：必要 " + mib(room.BackupNeed) + "、空き " +
                      mib(room.BackupFree) + "\r";
    if (room.DatabaseFree < room.DatabaseNeed)
        errDetail_ += "データの保存先（" + fs::path(databasePath).parent_path().string() + "）：必要 " +
                      mib(room.DatabaseNeed) + "、空き " + mib(room.DatabaseFree) + "\r";
    errDetail_ += "空き容量を確保してから、もう一度実行して下さい。";
    return false;
}

// The backup before the first step, then the record of the run.
bool TDbUpdateBox::TakeBackup(const std::string& databasePath)
{
    if (mode_ == 0 && !DM->IBDatabaseDEF.Connected()) DM->fnAccDefConnected(SystemDef.HostName, 1);
    if (View) View->ShowProgressWindow("データ更新の準備中", "準備中、しばらくお待ちください…");
    bool ok = RunWorker(0, databasePath);
    if (mode_ == 0) CloseOwnConnection();
    if (View) {
        View->BringToFront();
        View->CloseProgressWindow();
    }
    const std::string before = SystemDef.DocumentsFolder + "/更新前データ";
    if (!SystemDef.DocumentsFolder.empty() && DM->DExist(before, 0)) DM->RmDir(before, 0, false);
    if (!ok) return false;
    TDbUpdateRunRecord rec;
    rec.Mode = mode_;
    rec.DatabaseName = databaseName_;
    rec.BackupPath = backupPath_;
    rec.Major = curMajor_;
    rec.Minor1 = curMinor_;
    rec.Minor2 = curRev_;
    rec.Started = platform::FormatDateTime("yyyy/mm/dd hh:nn:ss", platform::Now());
    // The backup is on the disk before the record says it is there.
    const int synced = platform::SyncFileAndFolder(backupPath_);
    const int written = synced != 0 ? synced : WriteDbUpdateRunRecord(rec);
    if (written != 0) {
        errMessage_ = "データ更新の記録を保存できませんでした。";
        errDetail_ = DbUpdateRecordPath(databaseName_) + "\r" + platform::SystemErrorText(written);
        return false;
    }
    return true;
}

// The run's backup over the database; the room kept back is set free first.
bool TDbUpdateBox::PutBackupBack(const std::string& databasePath)
{
    std::error_code ec;
    if (!reservePath_.empty()) fs::remove(reservePath_, ec);
    reservePath_.clear();
    // A step may have left its database open; the restore replaces the file.
    CloseOwnConnection();
    if (View) View->ShowProgressWindow("更新前データの復元中", "復元中、しばらくお待ちください…");
    const bool ok = fs::is_regular_file(backupPath_, ec) && RunWorker(1, databasePath);
    if (!fs::is_regular_file(backupPath_, ec)) {
        errMessage_ = "更新前のデータのバックアップが見つかりません。";
        errDetail_ = backupPath_;
    }
    if (View) {
        View->BringToFront();
        View->CloseProgressWindow();
    }
    restoreFailed_ = !ok;
    return ok;
}

// The work of the step the database stands at, when a rerun finds it missing.
int TDbUpdateBox::ResumeCurrentStep()
{
    if (firstIndex_ <= 0) return kDbUpdateDone;
    const auto& done = Steps(mode_)[static_cast<std::size_t>(firstIndex_ - 1)];
    if (!done.ResumeProc) return kDbUpdateDone;
    try {
        return done.ResumeProc();
    } catch (...) {
        return kDbUpdateWorkFailed;
    }
}

void TDbUpdateBox::RunPendingSteps()
{
    auto& table = Steps(mode_);
    const int count = lastIndex_ - firstIndex_ + 1;
    if (View) View->ShowStepPanel(count);
    stepFailed_ = ResumeCurrentStep() != kDbUpdateDone;
    for (int k = 0; k < count && !stepFailed_; ++k) {
        const auto& step = table[static_cast<std::size_t>(firstIndex_ + k)];
        int code = 0;
        try {
            // A row without a routine cannot be run: it counts as failed.
            code = step.UpdateProc ? step.UpdateProc() : 0;
        } catch (...) {
            code = kDbUpdateWorkFailed;
        }
        auto& item = Items[static_cast<std::size_t>(k)];
        if (code == kDbUpdateDone) {
            item.Status = "完了";
            item.ImageIndex = 0;
            if (View) View->StepStatus(k, true);
            continue;
        }
        item.Status = code == kDbUpdateFileMissing ? "ﾌｧｲﾙ不足" : "失敗";
        item.ImageIndex = 1;
        if (View) View->StepStatus(k, false);
        stepFailed_ = true;
    }
    WaitWithMessages(300);
    if (View) View->HideStepPanel();
}

int TDbUpdateBox::ExecuteUpdate()
{
    const std::string databasePath = DatabasePath(mode_);
    databaseName_ = DbUpdateDatabaseName(SystemDef.HostName, databasePath);
    backupPath_ = DbUpdateBackupPath(databaseName_);
    success_ = false;
    stepFailed_ = false;
    restoreFailed_ = false;
    errMessage_.clear();
    errDetail_.clear();
    if (firstIndex_ < 0 || !DM) return -1;
    std::error_code ec;
    // Room a killed run kept back is free again.
    if (SystemDef.HostName.empty()) fs::remove(DbUpdateReservePath(databasePath), ec);

    TDbUpdateRunRecord record;
    const bool resume = ReadDbUpdateRunRecord(databaseName_, record) && record.Mode == mode_;
    const bool guarded = resume || backupWeight_ > 0;
    if (guarded && !EnoughRoom(databasePath, resume)) {
        firstIndex_ = lastIndex_ = -1;
        return -1;
    }
    if (resume) {
        // The data goes back to where the unfinished run began; its backup
        // serves this run as well.
        backupPath_ = record.BackupPath;
        unfinished_ = true;
        curMajor_ = record.Major;
        curMinor_ = record.Minor1;
        curRev_ = record.Minor2;
        SetPending();
        platform::MessageDlg("前回のデータ更新が完了していません。\r更新前のデータ（Ver " + CurrentVersionText() +
                                 "）を次のバックアップから元に戻してから、更新をやり直します。\r" + backupPath_,
                             platform::MsgType::Information, platform::mbOK);
        if (!PutBackupBack(databasePath)) {
            firstIndex_ = lastIndex_ = -1;
            return -1;
        }
        if (firstIndex_ < 0) {
            // The data was already at the last version before that run.
            RemoveDbUpdateRunRecord(databaseName_);
            success_ = true;
            return 1;
        }
    } else if (backupWeight_ > 0 && !TakeBackup(databasePath)) {
        firstIndex_ = lastIndex_ = -1;
        return -1;
    }
    // Room for the restore, kept back while the steps run (where the disk
    // can allocate ahead; elsewhere the room rule alone stands for it).
    if (guarded && SystemDef.HostName.empty()) {
        const std::uintmax_t size = fs::file_size(databasePath, ec);
        const std::string reserve = DbUpdateReservePath(databasePath);
        if (!ec && platform::ReserveSpace(reserve, DbUpdateRestoreRoom(size)) == 0) reservePath_ = reserve;
    }

    RunPendingSteps();

    if (stepFailed_ && guarded) {
        if (!PutBackupBack(databasePath)) {
            firstIndex_ = lastIndex_ = -1;
            return -1;
        }
        // The data is as it was before the run; the backup stays.
        RemoveDbUpdateRunRecord(databaseName_);
    }
    if (!reservePath_.empty()) fs::remove(reservePath_, ec);
    reservePath_.clear();

    firstIndex_ = lastIndex_ = -1;
    const int result = stepFailed_ ? 0 : 1;
    if (result == 1) {
        // Every step is done: the record goes first, the backup after it.
        RemoveDbUpdateRunRecord(databaseName_);
        curMajor_ = lastMajor_;
        curMinor_ = lastMinor_;
        curRev_ = lastRev_;
    }
    success_ = result == 1;
    return result;
}

bool TDbUpdateBox::Refused()
{
    if (versionUnread_) {
        TMessage2InfoRec m;
        InitMessage2Info(1, m);
        m.Lines[0].Text = kVersionUnread;
        ShowMessageBox2(m);
        return true;
    }
    CloseOwnConnection();
    if (mode_ == 0) {
        if (!DM->AccDatInConnection(0, "", 0, SystemDef.SysDir)) return false;
        TMessageInfoRec info;
        InitMessageInfo(info);
        info.Kind = 1;
        info.Position = 4;
        info.Caption = "情報";
        info.MainText = "現在、他のオペレータがシステムを利用中です。\rデータベースの更新を行うには、システムを終了するようにご連絡して下さい。";
        info.Lines = {"利用中のオペレータ (異常終了時のオペレータ含む)", ""};
        for (auto& l : SplitAtCr(GetLoginUserText())) info.Lines.push_back(std::move(l));
        ShowMessageBox(info);
        return true;
    }
    if (!DM->AccDatInConnection(1, "", 0, SystemDef.DataDir)) return false;
    platform::MessageDlg("現在、他のオペレータが会計データを利用中です。\rデータベースの更新を行うには、会計データの利用を停止するようにご連絡して下さい。",
                         platform::MsgType::Information, platform::mbYes);
    return true;
}

void TDbUpdateBox::ShowFailure()
{
    TMessage2InfoRec m;
    InitMessage2Info(1, m);
    std::size_t n = 0;
    auto add = [&](const std::string& text) {
        if (n < m.Lines.size()) m.Lines[n++].Text = text;
    };
    add(mode_ == 0 ? "システムデータの更新に失敗しました。" : "会計データの更新に失敗しました。");
    if (restoreFailed_) add("更新前のデータ（Ver " + CurrentVersionText() + "）に戻すことができませんでした。");
    if (!errMessage_.empty()) {
        add("[エラー内容]");
        add(errMessage_);
        for (const auto& line : SplitAtCr(errDetail_)) add(line);
    }
    std::error_code ec;
    if ((stepFailed_ || restoreFailed_) && fs::is_regular_file(backupPath_, ec)) {
        add("更新前のデータは次のファイルに残してあります。");
        add(backupPath_);
    }
    ShowMessageBox2(m);
}

void TDbUpdateBox::Reconnect()
{
    if (mode_ == 0) {
        if (!DM->IBDatabaseDEF.Connected()) DM->fnAccDefConnected(SystemDef.HostName, 1);
        return;
    }
    if (!DM->IBDatabaseDAT.Connected()) DM->fnAccDatConnected(SystemDef.HostName, SystemDef.DataDir, 0);
    DM->fnAccDatDisconnect(SystemDef.DataDir, 1, 1);
    DM->fnAccDatConnected(SystemDef.HostName, SystemDef.DataDir, 0);
    if (DM->IBDatabaseDAT.Connected()) DM->fnGetAccInfo();
}

int TDbUpdateBox::btnOkClick()
{
    if (running_ || !DM) return platform::mrNone;
    running_ = true;
    int modal = platform::mrRetry;
    if (!Refused()) {
        ExecuteUpdate();
        std::error_code ec;
        // After a failed step the backup is the data before the run, and while
        // the run's record lies there it is all that is left of it: it stays,
        // and the failure box names it.
        TDbUpdateRunRecord record;
        if (fs::is_regular_file(backupPath_, ec) && !stepFailed_ && !ReadDbUpdateRunRecord(databaseName_, record))
            DM->FDel(backupPath_, 0, false);
        if (success_)
            modal = platform::mrOk;
        else
            ShowFailure();
    }
    Reconnect();
    running_ = false;
    return modal;
}

std::string TDbUpdateBox::GetLoginUserText()
{
    if (mode_ != 0 || !DM) return std::string();
    std::string text;
    if (!DM->fnAccDefConnected(SystemDef.HostName, 1)) return text;
    try {
        TLoginUserListOnDef list;
        list.Execute(SystemDef.GroupId, SystemDef.OpCode, false);
        for (int i = 0; i < list.Count(); ++i) {
            char code[32];
            std::snprintf(code, sizeof code, "[ %.4d ]:  ", list.GetOperatorCode(i));
            text += code + list.GetOperatorName(i) + "\r";
        }
    } catch (...) {
        // reported by the list
    }
    CloseQuietly(DM->IBDatabaseDEF);
    return text;
}
