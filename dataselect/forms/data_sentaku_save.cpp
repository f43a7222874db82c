// The data-selection dialog's save (F6), restore (F7), carry-out and
// carry-back (F3 in client/server mode). A save writes the data set's backup
// (hxacc.fbk with its information trailer) into a folder; a restore compares
// a backup with the data in the row and restores it there. Carrying out saves
// the server's data set into the work folder and restores it into a row of
// this computer's data list through a second dialog (type 5); carrying back
// does the reverse and unlocks the server's row.
//
// The worker restores BackupPath into its SourcePath: what a restore calls its
// target database is set there.
#include "dataselect/forms/data_sentaku_box.h"

#include "comm/data_tusin.h"
#include "dataselect/cloud_share_io.h"
#include "dataselect/forms/data_sentaku_helpers.h"
#include "dataselect/forms/file_operation_box.h"
#include "dataselect/save_target.h"
#include "db/backup_restore_thread.h"
#include "db/common/accrecord.h"
#include "db/common/date_styles.h"
#include "db/common/string_utils.h"
#include "db/common/utils_files.h"
#include "db/data_infomation.h"
#include "db/data_module.h"
#include "db/rebuild_work_files.h"
#include "platform/folders.h"
#include "ui/form_class_registry.h"
#include "ui/off_window.h"
#include "ui/progress_dialog.h"
#include "ui/qt_convert.h"

#include <cstdio>
#include <stdexcept>


namespace {

// Shown for the work folder itself: RestoreData deletes hxacc.fbk there before it copies the
// chosen backup in, so a backup kept in that place would be lost.
const char* const kRefusedFolder = "このフォルダは選択出来ません。他の場所を選んで下さい。";
const char* const kInUseRestore = "このデータは他のオペレータが使用中のため復元処理は行えません。";
// The text before the bar is the short hint, the text after it the long one; both parts must stay
// in one string.
const char* const kSaveHint =
    "ﾃﾞｰﾀを保存する場所を選択します。変更する場合は［参照］を押してください。|ﾃﾞｰﾀを保存する場所を選択します。\r\n"
    "前回保存又は復元を行った場所を初期値として表示しています。それ以前の場所もリストから選択できます。"
    "その他の場所を指定する場合は［参照］を押してください。\r\n［OK］を押すと処理を実行します。";
const char* const kRestoreHint =
    "ﾃﾞｰﾀが保存されている場所を選択します。変更する場合は［参照］を押してください。|ﾃﾞｰﾀが保存されている場所を選択します。\r\n"
    "前回保存又は復元を行った場所を初期値として表示しています。それ以前の場所もリストから選択できます。"
    "その他の場所を指定する場合は［参照］を押してください。\r\n［OK］を押すと処理を実行します。";

std::string NoDelimiter(const std::string& path) { return platform::ExcludeTrailingPathDelimiter(path); }

// Compares the paths as text once a trailing delimiter is dropped, so "C:/work/" equals "C:/work",
// but a difference in case counts as another folder. An empty first path matches nothing.
bool SameFolder(const std::string& a, const std::string& b)
{
    return !a.empty() && NoDelimiter(a) == NoDelimiter(b);
}

// Save and restore name the same history section, so a folder used by one is offered by the other.
// The boxes are kept between calls, so these fields are set again before each run.
void SetHistory(TFileOperationBox& box)
{
    box.ShowHistDelete = true;
    box.HistFolder = SystemDef.IniFolder;
    box.HistFile = "history.ini";
    box.HistSection = "DataBackFolder";
    box.MessageColor = clRed;
    box.FolderLabel = "保存先の場所:";
    box.Folder = SystemDef.DocumentsFolder;
}

std::string WorkerError(const TBackupRestoreThread& w) { return w.ErrMessage + "\r" + w.ErrDetail; }

std::string VersionText(const TDataInfomationRec& info)
{
    // Three 32-bit numbers of at most 11 characters, two dots and the closing zero come to 36
    // bytes, so 48 hold any version. 5, 1 and 20 give "5.1.20".
    char buf[48];
    std::snprintf(buf, sizeof buf, "%d.%d.%d", info.VerMajor, info.VerMinor1, info.VerMinor2);
    return buf;
}

}  // namespace

// The dialogs and the worker run through these replaceable functions. The callers take a result of
// 1 as OK, and an empty function as a cancelled dialog.
std::function<int(TFileOperationBox&)> TDataSentakuBox::RunFileDialog = [](TFileOperationBox& d) { return d.exec(); };
std::function<int(TFileOperationBoxEx1&)> TDataSentakuBox::RunFileExDialog = [](TFileOperationBoxEx1& d) {
    return d.exec();
};
std::function<int(TWhichDataSetBox&)> TDataSentakuBox::RunWhichDialog = [](TWhichDataSetBox& d) { return d.exec(); };
// Success is read from the worker's Ok once the job has come back; the error texts stay in the
// worker for WorkerError.
std::function<bool(TBackupRestoreThread&)> TDataSentakuBox::RunBackupJobProc = [](TBackupRestoreThread& w) {
    RunBackupRestoreJob(w, 300);
    return w.Ok;
};

TFileOperationBox& TDataSentakuBox::FileBox()
{
    // Made at first use and then kept, so it still holds what an earlier call set; callers fill
    // the fields again before they run it.
    if (!fileBox_) fileBox_ = new TFileOperationBox(this);
    return *fileBox_;
}

TFileOperationBoxEx1& TDataSentakuBox::FileBoxEx()
{
    if (!fileBoxEx_) fileBoxEx_ = new TFileOperationBoxEx1(this);
    return *fileBoxEx_;
}

// An empty RunBackupJobProc counts as a failed job. With showError false the caller gives the
// warning itself, after it has closed its progress window.
bool TDataSentakuBox::RunDataWorker(TBackupRestoreThread& worker, bool showError)
{
    const bool ok = RunBackupJobProc && RunBackupJobProc(worker);
    if (!ok && showError) sentaku_ui::Warn(WorkerError(worker));
    return ok;
}

// ---- save ----

int TDataSentakuBox::SaveData(const std::string& givenFolder)
{
    // Returns 1 when the backup was written, -1 when the worker failed, and 0 when the save ended
    // before the worker started: no row, a check not passed, or the operator's refusal. CarryOutIn
    // goes on only after 1.
    const int row = CurrentRow();
    if (row < 0 || row >= GridRowCount()) return 0;
    const std::string folder = RowDataPath(row);
    // A shared row that is not fetched is first brought over from the server folder and released
    // again, so that the save reads current data. Other rows pass at once.
    if (ConnectMode == 0 && !SyncSharedCopy()) return 0;
    if (!ReceiveCloudCopy(row, folder)) {
        DataListRefresh(row);
        return 0;
    }
    // A result of 0 means damaged data: the row is marked and no backup is made of it.
    if (DM->fnDataVerify(SystemDef.HostName, folder, 0, 0) == 0) {
        MarkBroken(row);
        return 0;
    }
    // The summary of the information file is brought up to date first: it is
    // the backup's trailer.
    TDataInfomation di = sentaku_ui::Info();
    if (ConnectMode == 0 && DM->FExist(folder + "/" + AccDataFile, 0))
        offwindow::RunOffWindow([&] { di.RefreshIniFile(folder, "DATAINFO"); });
    // State 1 goes on silently. State 2, in use by another operator, can go on in server mode if
    // the operator agrees; the other states end the save.
    const int state = CheckDataState(folder, true, true);
    if (state == 2 && sentaku_ui::ServerMode()) {
        if (!sentaku_ui::Confirm2("このデータは他のオペレータが使用中です。保存しますか？")) return 0;
    } else if (state != 1) {
        return 0;
    }
    // Taken by value, so the trailer written below comes from this one snapshot even if the member
    // changes while the dialogs and the worker run.
    const TDataInfomationRec info = info_;
    // The operator's right is read from the data set: a connection, off the window thread.
    if (!offwindow::OffWindow([&] { return di.IsDataSiyouKengen(folder); })) {
        DataListRefresh(row);
        return 0;
    }

    std::string target;
    if (!givenFolder.empty()) {
        target = NoDelimiter(givenFolder);
        // A handed folder cannot be asked again: the refusal ends the save.
        if (SameFolder(target, SystemDef.TempFolder)) {
            sentaku_ui::Box2(2, kRefusedFolder);
            return 0;
        }
        // A backup already there is replaced only by the whole new one (the move's rename).
    } else {
        // Asks again until the folder is not the work folder; a cancelled dialog is the other way
        // out. The settings are repeated on each turn because the box is a kept object.
        for (;;) {
            TFileOperationBox& box = FileBox();
            box.Mode = 3;
            SetHistory(box);
            box.Caption = "データの保存";
            box.Message = "選択中のデータを保存します。";
            box.FolderHint = kSaveHint;
            box.ApplySettings(1);
            if (!RunFileDialog || RunFileDialog(box) != 1) return 0;
            target = NoDelimiter(box.ResultPath);
            if (!SameFolder(target, SystemDef.TempFolder)) break;
            sentaku_ui::Box2(2, kRefusedFolder);
        }
    }
    // A medium that cannot be written is told before the backup is made.
    if (const TSaveTargetProblem problem = CheckSaveTarget(target); !problem.Ok()) {
        sentaku_ui::Box2(2, problem.First, problem.Second);
        return 0;
    }
    // The question also comes for a handed folder. A second carry-out can meet it, since the
    // backup of the first one stays in the Windows temporary folder.
    const std::string backup = target + "/" + AccWorkBackupFile;
    if (DM->FExist(backup, 0) &&
        !sentaku_ui::Confirm2("この場所には、同じ名前のバックアップファイルが既に存在します。", "上書きしますか？"))
        return 0;

    // Status 4 stands while the save runs, as 5 does in RestoreData; the guard below sets it back
    // to 1.
    SetDataStatus(folder, 4);
    TxAnimeProgressDialog progress(this);
    progress.SetCaption(QStringLiteral("保存中"));
    progress.SetInfoLabel(QStringLiteral("保存中、しばらくお待ちください…"));
    progress.SetAviFile(Q(SystemDef.ExeFolder + "/progress.avi"));
    progress.SetCancelBtnShow(false);
    // Runs on every way out from here, exceptions included. It is declared after the progress
    // window and so runs before that window is destroyed; progress_ is cleared first because it
    // points to this local object.
    sentaku_ui::Finally end{[&] {
        progress_ = nullptr;
        activateWindow();
        raise();
        progress.CloseDialog();
        SetDataStatus(folder, 1);
        show();
    }};
    progress.Execute(this);
    progress_ = &progress;
    DataListRefresh(row);

    TBackupRestoreThread worker(true);
    // Job 0 is the backup: SourcePath is read and BackupPath is written. Job 1 in RestoreData goes
    // the other way with the same two fields.
    worker.Job = 0;
    worker.UseGbak = sentaku_ui::ServerMode() ? 1 : 0;
    worker.HostName = SystemDef.HostName;
    worker.SourcePath = folder + "/" + AccDataFile;
    worker.BackupPath = backup;
    worker.IndexActive = 1;
    // Has to come before the trailer fields below are set, or it would wipe them. RestoreData
    // reads the same fields back with ReadBackupInfo and compares them with the row's data.
    worker.ClearBackupInfo();
    worker.WriteInfo = 1;
    worker.Shougou = info.Shougou;
    worker.Kishu = info.Kishu;
    worker.Kimatu = info.Kimatu;
    worker.Siwake = info.Siwake;
    worker.TotalSiwake = info.TotalSiwake;
    worker.DataVersion = VersionText(info);
    worker.Gassan = info.GassanKbn;
    worker.UseMyNumber = info.UseMyNumber;
    worker.MyNumberAsk = true;
    worker.MyNumberLog = true;
    worker.Caption = "データ選択";
    const bool ok = RunDataWorker(worker, false);
    if (!ok) {
        // The progress window goes before the warning, so that the message does not open behind
        // it. The guard then finds progress_ already cleared.
        progress_ = nullptr;
        progress.CloseDialog();
        sentaku_ui::Warn(WorkerError(worker));
    }
    if (row < GridRowCount()) SelectGridRow(row);
    return ok ? 1 : -1;
}

// ---- restore ----

int TDataSentakuBox::RestoreData(const std::string& givenFolder)
{
    // Returns 1 after a finished restore and -1 in all other cases, a cancelled dialog included.
    // CarryOutIn relies on this to decide whether the lock has to come back.
    const int row = CurrentRow();
    if (row < 0 || row >= GridRowCount()) return -1;
    // A copy on purpose: the kind and the company name from before the restore are needed further
    // down, when the row's own record is being rewritten.
    const TDataListRec rec = RowRec(row);
    const std::string folder = RowDataPath(row);
    // Set by a recorded DATA_STATUS of 1 or by a failed verification, which is tried only if the
    // record has a period (KISHU or KIMATU not 0). Broken data skips the cloud, right and
    // comparison checks, since those need readable data.
    bool broken = false;
    if (rec.DATA_STATUS == 1) {
        DM->fnAccDatDisconnect(folder, 0, 0);
        broken = true;
    } else if ((rec.KISHU != 0 || rec.KIMATU != 0) && DM->fnDataVerify(SystemDef.HostName, folder, 0, 0) == 0) {
        MarkBroken(row);
        broken = true;
    }
    TDataInfomation di = sentaku_ui::Info();
    if (!broken) {
        if (cloudOffered_ && rec.CLOUD == 1) {
            sentaku_ui::Inform("クラウドシェアデータのため復元処理は行えません。");
            return -1;
        }
        // An early check, so that the operator does not choose a folder for nothing. It is
        // repeated after the dialog.
        const int state = CheckDataState(folder, false, true);
        if (state != 1) {
            if (sentaku_ui::ServerMode() && state == 2) sentaku_ui::Inform(kInUseRestore);
            return -1;
        }
        if (!offwindow::OffWindow([&] { return di.IsDataSiyouKengen(folder); })) return -1;
    }

    // The backup's folder and its side: this computer (0) or the data's.
    std::string backupFolder;
    int side = 0;
    if (!givenFolder.empty()) {
        backupFolder = NoDelimiter(givenFolder);
    } else {
        for (;;) {
            TFileOperationBoxEx1& box = FileBoxEx();
            box.Mode = 2;
            SetHistory(box);
            box.Caption = "データの復元";
            box.Message = "指定された保存先の場所にバックアップファイルがある場合は、商号、会計期間および仕訳数をチェックし、"
                          "条件が満たされれば復元されます。";
            box.FolderHint = kRestoreHint;
            box.SetSelect1Caption("保存先の場所を選択して復元する");
            box.SetSelect2Caption("プログラムの既定の保存先の場所より復元する");
            box.SetSelectMode(1);
            box.ApplySettings(1);
            if (!RunFileExDialog || RunFileExDialog(box) != 1) return -1;
            if (box.SelectMode == 2) {
                // The default place is the data set's own folder, so the backup lies where the
                // data lies: on the server when ConnectMode is 1, on this computer when it is 0.
                backupFolder = folder;
                side = ConnectMode;
                break;
            }
            backupFolder = NoDelimiter(box.ResultPath);
            if (!SameFolder(backupFolder, SystemDef.TempFolder)) break;
            sentaku_ui::Box2(2, kRefusedFolder);
        }
    }
    const bool serverSide = side != 0;

    // The state can have changed while the dialog was open, so it is asked again. For a broken row
    // this is the first check. State 10 passes here, unlike in the check above.
    const int state = CheckDataState(folder, false, true);
    if (state != 1 && state != 10) {
        if (sentaku_ui::ServerMode() && state == 2) sentaku_ui::Inform(kInUseRestore);
        return -1;
    }
    const std::string given = backupFolder + "/" + AccWorkBackupFile;
    // On the data's side a request to the server's file routines.
    if (!offwindow::OffWindow([&] { return DM->FExist(given, side); })) {
        sentaku_ui::Inform("この場所には、バックアップファイル(" + AccWorkBackupFile + ")がありませんでした。");
        return -1;
    }

    TxAnimeProgressDialog progress(this);
    progress.SetCaption(QStringLiteral("復元中"));
    progress.SetInfoLabel(QStringLiteral("復元中、しばらくお待ちください…"));
    progress.SetAviFile(Q(SystemDef.ExeFolder + "/progress.avi"));
    progress.SetCancelBtnShow(false);
    // Unlocks the row in server mode and sets the status back on every way out. The folder is
    // looked up first because a restore that ends early may not have created it yet, and then
    // there is nothing to write the status to.
    sentaku_ui::Finally end{[&] {
        progress_ = nullptr;
        if (sentaku_ui::ServerMode() && row < GridRowCount()) {
            SetRowLockOf(row, false);
            DataListRefresh(row);
        }
        activateWindow();
        raise();
        progress.CloseDialog();
        if (offwindow::OffWindow([&] { return DM->DExist(folder, ConnectMode); })) SetDataStatus(folder, 1);
        show();
    }};
    progress.Execute(this);
    progress_ = &progress;
    // In server mode the row stays locked for the whole restore; the guard above takes the lock
    // off.
    if (sentaku_ui::ServerMode()) SetRowLockOf(row, true);
    const std::string temp = NoDelimiter(SystemDef.TempFolder);
    // The work folder's files, the backup's copy into it and the data set's
    // state wait for the disk (a backup on a USB stick, seconds): off the
    // window thread, as the removal of the copy at the end.
    offwindow::RunOffWindow([&] {
        // Removes what an earlier restore left, including the backup copy that stays after a
        // failed one. Without this an old database could be taken for the content of the new
        // backup.
        for (const std::string& name : {AccWorkBackupFile, AccDataFile, AccDataIniFile}) {
            const std::string leftover = temp + "/" + name;
            if (DM->FExist(leftover, 0)) DM->FDel(leftover, 0, false);
        }
        rebuild::DropWorkCopyMark(temp);   // the work folder's hxacc.fdb is this restore's from here
    });

    // The worker of the restore reads the trailer: it then restores the
    // backup without it.
    TBackupRestoreThread restore(true);
    std::string backup = given;
    std::string workFolder = temp;
    bool trailer = false;
    // A backup on the server is used where it lies: it is not copied and its trailer is not read,
    // so a trial restore has to tell its content. The work folder is one per operator: code 12
    // works in ServerTempDir/12.
    if (serverSide) {
        workFolder = NoDelimiter(SystemDef.ServerTempDir) + "/" + std::to_string(SystemDef.OpCode);
        offwindow::RunOffWindow([&] {
            if (!DM->DExist(workFolder, side)) DM->MkDir(workFolder, side);
        });
    } else {
        bool copied = false;
        // A thrown error and a false result both end in the same message; the backup in its own
        // folder is not touched by either.
        try {
            copied = offwindow::OffWindow(
                [&] { return EnsureDirectory(temp) && DM->FCopy(given, temp + "/" + AccWorkBackupFile, 0); });
        } catch (const std::exception&) {
            copied = false;
        }
        if (!copied) {
            progress_ = nullptr;
            progress.CloseDialog();
            sentaku_ui::Box2(2, "ワーク領域にファイルをコピー出来なかったため、復元処理は失敗しました。");
            return -1;
        }
        backup = temp + "/" + AccWorkBackupFile;
        // Fills the fields of the restore worker itself. When it returns true the trial restore
        // below is not needed.
        trailer = offwindow::OffWindow([&] { return restore.ReadBackupInfo(backup, true); });
    }

    // What the backup holds, as far as it is known.
    TDataInfomationRec source;
    di.InitDataInfoRec(source);
    if (trailer) {
        source.Shougou = restore.Shougou;
        source.Kishu = restore.Kishu;
        source.Kimatu = restore.Kimatu;
        source.Siwake = restore.Siwake;
        source.TotalSiwake = restore.TotalSiwake;
        source.VerText = restore.DataVersion;
        source.GassanKbn = static_cast<std::uint8_t>(restore.Gassan);
        source.UseMyNumber = restore.UseMyNumber;
    }
    // go falls to false when the comparison or the operator stops the restore. compared tells that
    // the row already had a data file, so that CheckPattern ran.
    bool go = true;
    bool compared = false;
    if (!broken) {
        // The restore uses copy_ for itself, so a copy that is still pending is cancelled and its
        // content dropped.
        CancelCopy();
        copy_ = TCopySource{};
        if (offwindow::OffWindow([&] { return DM->FExist(folder + "/" + AccDataFile, ConnectMode); })) {
            compared = true;
            progress.SetInfoLabel(QStringLiteral("照合チェック中、しばらくお待ちください…"));
            if (!trailer) {
                // A trial restore into the work folder tells what the backup holds.
                TBackupRestoreThread trial(true);
                // Job 1 with the work folder as target: the backup is unpacked there and only its
                // summary is read, so the row's data is still unchanged at this point.
                trial.Job = 1;
                trial.UseGbak = 0;
                trial.HostName = serverSide ? SystemDef.HostName : "127.0.0.1";
                trial.SourcePath = workFolder + "/" + AccDataFile;
                trial.BackupPath = backup;
                trial.IndexActive = 0;
                trial.MyNumberCheck = false;   // a check copy, never a data set of its own
                if (RunDataWorker(trial, false)) {
                    // An information object of its own, because the work folder is on the backup's
                    // side. In server mode that can be this computer (0) while the data set is on
                    // the server (1).
                    TDataInfomation work;
                    work.DataConnectMode = static_cast<std::uint8_t>(side);
                    work.ReadDataInfo(workFolder, source);
                } else {
                    progress_ = nullptr;
                    progress.CloseDialog();
                    sentaku_ui::Warn(WorkerError(trial));
                    go = false;
                }
            }
            // Tested after go, so a failed trial is not followed by a comparison with an empty
            // summary. Only a result of 1 lets the restore go on.
            go = go && CheckPattern("復元", source, folder) == 1;
        }
    } else {
        go = sentaku_ui::Confirm2("このデータは破損データのため、データ間の照合チェックは行わずに復元を行います。", "よろしいですか？");
    }
    if (serverSide) {
        // The work folder on the server goes whether the restore continues or not, since the final
        // restore reads the backup from its first place.
        offwindow::RunOffWindow([&] {
            if (DM->DExist(workFolder, side)) DM->RmDir(workFolder, side, false);
        });
    }
    if (!go) return -1;

    // The window may have been closed during the comparison or the question above, so it is opened
    // again if it is not showing.
    if (!progress.Showing) progress.Execute(this);
    progress_ = &progress;
    progress.SetInfoLabel(QStringLiteral("復元中、しばらくお待ちください…"));
    offwindow::RunOffWindow([&] {
        if (!DM->DExist(folder, ConnectMode)) DM->MkDir(folder, ConnectMode);
    });
    SetDataStatus(folder, 5);
    // Only for the head of a combined set in stand-alone mode. rec still holds the name from
    // before the restore: if it was "A" and the backup holds "B", the children belong to another
    // company and are reset.
    if (ConnectMode == 0 && (rec.GASSAN == gkGassan || rec.GASSAN == gkHonshi) && rec.SHOUGOU != source.Shougou)
        ResetChildren(row, true);

    restore.Job = 1;
    // Stand-alone gives 0. In server mode a backup from this computer gives 1, and one that
    // already lies on the server gives 0.
    restore.UseGbak = serverSide ? 0 : (sentaku_ui::ServerMode() ? 1 : 0);
    restore.HostName = SystemDef.HostName;
    restore.SourcePath = folder + "/" + AccDataFile;
    restore.BackupPath = backup;
    restore.IndexActive = 1;
    restore.MyNumberAsk = true;
    restore.MyNumberLog = true;
    restore.Caption = "データ選択";
    // On failure the list record is left as it was; the guard above sets the status back and takes
    // off the lock.
    if (!RunDataWorker(restore, false)) {
        // Nothing of the data set changes after a failed restore.
        progress_ = nullptr;
        progress.CloseDialog();
        sentaku_ui::Warn(WorkerError(restore));
        return -1;
    }
    // The work copy holds the whole backup: it goes once the restore is done.
    if (!serverSide) offwindow::RunOffWindow([&] { DM->FDel(backup, 0, false); });

    // The restored data's summary is read once, after the company settings
    // below are written.
    if (!broken && !compared) {
        copy_.Rec.SHOUGOU = trailer ? source.Shougou : std::string();
        copy_.Rec.KISHU = trailer ? TextToDate(source.Kishu) : 0;
        copy_.Rec.KIMATU = trailer ? TextToDate(source.Kimatu) : 0;
        copy_.Rec.VER_TEXT = trailer ? source.VerText : std::string();
        copy_.Rec.GASSAN = trailer ? source.GassanKbn : 0;
    }
    // Passes on the kind the row had before the restore, not the backup's. It has to come before
    // ReadDataInfo, whose GassanKbn goes into the list record below.
    WriteGassanKind(row, rec.GASSAN);
    TDataInfomationRec info;
    // Each step connects to the restored data: off the window thread.
    const bool read = offwindow::OffWindow([&] {
        TCloudShareIO cloud;
        cloud.ClearSetting(SystemDef.HostName, folder);
        if (di.ReadDataInfo(folder, info) != 1) return false;
        di.UpdateDataInfomation(SystemDef.HostName, folder, info);
        return true;
    });
    // If the summary cannot be read the list record keeps its old values, yet the restore still
    // counts as done and returns 1.
    if (read) {
        TDataListRec& listRec = RowRecord(row);
        listRec.DATACODE = info.Code;
        listRec.ENTTEXT = listRec.DispName = info.DataListName;
        listRec.UPDATE_LOCK = info.UpdateLock;
        // A child row keeps the kind it has in the list; only a top row takes it from the restored
        // data.
        if (!GridRow(row).IsChild()) listRec.GASSAN = info.GassanKbn;
        listRec.CLOUD = info.CloudShare;
        listRec.READ_ONLY = info.ReadOnly;
        // The data was just read without error, so a broken mark from before the restore is
        // cleared.
        listRec.DATA_STATUS = 0;
        SaveListRec(listRec);
    }
    DataListRefresh(row);
    if (row < GridRowCount()) SelectGridRow(row);

    bool store = true;
    if (row < GridRowCount() && cloudOffered_ && RowRec(row).CLOUD == 1 && RunCloudSend) {
        PerfectGrid1->setEnabled(false);
        PanelBottom->setEnabled(false);
        int sent = 0;
        {
            // The grid and the buttons are locked during the send, so that the row cannot be
            // changed under it. The guard opens them again even if the send throws.
            sentaku_ui::Finally enable{[&] {
                PerfectGrid1->setEnabled(true);
                PanelBottom->setEnabled(true);
            }};
            sent = RunCloudSend(*tusin_, folder);
        }
        // Results 1 to 9 skip AfterPaste; 0, a negative value or 10 and above still run it.
        store = !(sent >= 1 && sent <= 9);
    }
    if (store) AfterPaste(row);
    return 1;
}

// ---- carry-out and carry-back ----

void TDataSentakuBox::SwitchConnection(const std::string& how)
{
    // The three words form a sequence: "backup" keeps the current connection, "local" switches to
    // this computer, "server" brings the kept values back. "server" without an earlier "backup"
    // would load whatever kept_ happens to hold.
    if (how == "backup") {
        kept_.ConnectMode = ConnectMode;
        kept_.HostName = SystemDef.HostName;
        kept_.SysDir = SystemDef.SysDir;
        kept_.DataDir = SystemDef.DataDir;
        kept_.NoSisetuLimit = SystemDef.SisetuNoLimit;
        kept_.VerMajor = SystemDef.SysDbVerMajor;
        kept_.VerMinor1 = SystemDef.SysDbVerMinor1;
        kept_.VerMinor2 = SystemDef.SysDbVerMinor2;
    } else if (how == "local") {
        const std::string appData = NoDelimiter(GetAppDataFolder(true));
        // Thrown before any setting is changed, so at this point the program still has the
        // server's values.
        if (appData.empty())
            throw std::runtime_error("アプリケーションの初期化に失敗しました。\r" + SystemDef.AppCaption +
                                     "を終了します。\rデータフォルダの取得に失敗しました。");
        ConnectMode = 0;
        SystemDef.HostName.clear();
        // Built from the user's application folder with forward slashes throughout: "C:\App"
        // becomes "C:/App/", then AccHomeDir and "/data".
        std::string sysDir = appData + "/" + AccHomeDir + "/data";
        for (char& c : sysDir)
            if (c == '\\') c = '/';
        SystemDef.SysDir = sysDir;
        SystemDef.SisetuNoLimit = 1;
    } else if (how == "server") {
        ConnectMode = kept_.ConnectMode;
        SystemDef.HostName = kept_.HostName;
        SystemDef.SysDir = kept_.SysDir;
        SystemDef.DataDir = kept_.DataDir;
        SystemDef.SisetuNoLimit = kept_.NoSisetuLimit;
        SystemDef.SysDbVerMajor = kept_.VerMajor;
        SystemDef.SysDbVerMinor1 = kept_.VerMinor1;
        SystemDef.SysDbVerMinor2 = kept_.VerMinor2;
    }
}

bool TDataSentakuBox::ReconnectControlDb(const std::string& host)
{
    // An open transaction is committed before the close, so that pending changes to the control
    // database are not lost with the connection.
    if (DM->IBDatabaseDEF.Connected()) {
        if (DM->IBTransactionDEF.InTransaction()) DM->IBTransactionDEF.Commit();
        DM->IBDatabaseDEF.Close();
    }
    return DM->fnAccDefConnected(host, 1);
}

void TDataSentakuBox::SetCarryLock(int lock)
{
    const int row = CurrentRow();
    if (row < 0 || row >= GridRowCount()) return;
    // Comes first because the row is then addressed directly in GridModel->Rows.
    FillAllRows();
    SetRowLockOf(row, lock == 1);
    TSentakuGridRow& r = GridModel->Rows[static_cast<std::size_t>(row)];
    r.Cells[sentaku_col::LockIcon] = lock == 1 ? "1" : "0";
    // Read from the record after SetRowLockOf, so the cell shows the lock as the record now has
    // it.
    r.Cells[sentaku_col::Lock] = std::to_string(RowRec(row).DATALOCK);
    GridModel->RowsChanged(row, row);
}

bool TDataSentakuBox::CarryOutIn()
{
    // Each return gives true, also after a cancel or a failed step, so the result does not tell
    // whether data was carried. Errors leave as exceptions.
    if (ConnectMode != 1) return true;
    const int row = CurrentRow();
    if (row < 0 || row >= GridRowCount()) return true;
    if (cloudOffered_ && RowRec(row).CLOUD == 1) {
        sentaku_ui::Inform("クラウドシェアデータのため持ち出し処理は行えません。");
        return true;
    }
    // Done before the try block, so that its catch always has this connection to go back to.
    SwitchConnection("backup");
    const bool carriedOut = RowRec(row).DATALOCK != 0;
    TWhichDataSetBox which(this);
    which.CarryBack = 0;
    which.CarriedOut = carriedOut ? 1 : 0;
    which.ApplySettings(1);
    if (!RunWhichDialog || RunWhichDialog(which) != 1) return true;
    const int carryBack = which.CarryBack;
    if (carryBack != 0 && carryBack != 1) return true;

    // The second dialog on this computer's data list; its result 1: done.
    auto runLocal = [&](const char* mode) {
        // Result 0 means that the local control database could not be opened, -1 that there is no
        // RunProcessProc. The parameters are joined by carriage returns: SyoriType=5, then Restore
        // or Backup, then the exchange folder.
        SwitchConnection("local");
        int result = 0;
        if (ReconnectControlDb("")) {
            DM->fnGetSysDataBaseVer();
            const std::string params = std::string("SyoriType=5\rOnlySA_Syori=") + mode + "\rOnlySA_BackupPath=" +
                                       SystemDef.WinTempFolder;
            result = RunProcessProc ? RunProcessProc("RvDataSenkaku", 1, params) : -1;
        }
        // The settings go back before the reconnect, because the host name passed to it is read
        // from them. The second value tells whether the server's list can be used again.
        SwitchConnection("server");
        return std::pair{result, ReconnectControlDb(SystemDef.HostName)};
    };
    try {
        if (carryBack == 0) {
            if (SaveData(SystemDef.WinTempFolder) != 1) return true;
            sentaku_ui::Box2(2, "続いて、このコンピュータのデータリストを表示します。", "持ち出し先を選んで下さい。");
            const auto [result, connected] = runLocal("Restore");
            if (connected && row < GridRowCount()) {
                // SetCarryLock works on the current row, so the row has to be selected first. The
                // lock is set only if the second dialog reported 1.
                SelectGridRow(row);
                SetCarryLock(result == 1 ? 1 : 0);
            }
        } else {
            TDataInfomation di = sentaku_ui::Info();
            const std::string folder = RowDataPath(row);
            if (!offwindow::OffWindow([&] { return di.IsDataSiyouKengen(folder); })) return true;
            sentaku_ui::Box2(2, "このコンピュータのデータリストを表示します。", "持ち帰ったデータを選んで下さい。");
            const auto [result, connected] = runLocal("Backup");
            if (result == 1 && connected && row < GridRowCount()) {
                SelectGridRow(row);
                const bool locked = RowRec(row).DATALOCK != 0;
                // Taken off for the restore and remembered in locked, so that a failure can put it
                // back.
                if (locked) SetCarryLock(0);
                // The server's copy stays locked until the carried data is back.
                if (RestoreData(SystemDef.WinTempFolder) != 1 && locked && row < GridRowCount()) {
                    // Has to come after RestoreData has returned, because its guard unlocks the
                    // row in server mode and would undo a lock set earlier.
                    SelectGridRow(row);
                    SetCarryLock(1);
                }
            }
        }
    } catch (...) {
        // Settings first, then the connection. An error of this reconnect is swallowed, so that
        // the caller gets the first exception, the one that tells what went wrong.
        SwitchConnection("server");
        try {
            ReconnectControlDb(SystemDef.HostName);
        } catch (...) {
        }
        throw;
    }
    return true;
}
