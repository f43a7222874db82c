// The data communication form's backup for sending and restore of received
// data: the backup of the data set with its information trailer into the
// send folder, the check of a received backup against the data it replaces
// (combined-data kinds, company name, period, journal count, with the
// user's consent to differences), its restore, and the data-list row of the
// restored data set.
//
// The worker restores BackupPath into its SourcePath: what the restore calls
// its target database is set there.
#include "comm/data_tusin.h"

#include "comm/data_tusin_package.h"
#include "comm/off_window.h"
#include "comm/tusin_messages.h"
#include "db/backup_restore_thread.h"
#include "db/common/accrecord.h"
#include "db/common/date_styles.h"
#include "db/common/file_ops.h"
#include "db/common/string_utils.h"
#include "db/common/utils.h"
#include "db/common/utils_files.h"
#include "db/data_module.h"
#include "db/fb_error_handler.h"
#include "db/rebuild_work_files.h"
#include "platform/dialogs.h"
#include "ui/message_box.h"
#include "ui/progress_dialog.h"

#include <QColor>
#include <QStringList>
#include <QTableWidget>

#include <charconv>
#include <cstdio>
#include <filesystem>
#include <stdexcept>

namespace {

using platform::fb::EIBError;
using platform::fb::Query;

// Local file steps: a warning with one Yes button.
void WarnYes(const std::string& text) { platform::MessageDlg(text, platform::MsgType::Warning, platform::mbYes); }
void Fail(const std::string& text) { platform::MessageDlg(text, platform::MsgType::Error, platform::mbOK); }

// A message pattern with its one "%s" filled.
std::string Printf(std::string pattern, const std::string& value)
{
    // Only the first placeholder is filled, and the inserted value is not searched again, so a
    // "%s" inside a company or file name stays as it is. A pattern without a placeholder comes
    // back unchanged.
    const auto at = pattern.find("%s");
    if (at != std::string::npos) pattern.replace(at, 2, value);
    return pattern;
}

// Digits as a number; 0 for anything else.
int Number(const std::string& text)
{
    // The whole text must be consumed: "0012" gives 12, while "12a", an empty text and a value too
    // large for an int give 0. Callers therefore cannot tell a bad text from a real zero.
    int v = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    return ec == std::errc() && end == text.data() + text.size() && !text.empty() ? v : 0;
}

std::string DateSlash(TDateTime d) { return FormatDateSlash("yyyy/mm/dd", 0, d); }

// The message of a combined-data refusal: current kind, received kind.
const char* GassanRefusal(int current, int received)
{
    // A null result means there is no objection. Equal kinds give null, and so does a current kind
    // other than 1 or 2: current 0 with received 10 is not refused here.
    if (current == 1) {
        switch (received) {
        case 0: return "現在の処理データは、合算データですが、受信したデータは、通常データなので、復元出来ません。";
        case 2: return "現在の処理データは、合算データですが、受信したデータは、合算本支店データなので、復元出来ません。";
        case 10: return "現在の処理データは、合算データですが、受信したデータは、分散データなので、復元出来ません。";
        default: return nullptr;
        }
    }
    if (current == 2) {
        switch (received) {
        case 0: return "現在の処理データは、合算本支店データですが、受信したデータは、通常データなので、復元出来ません。";
        case 1: return "現在の処理データは、合算本支店データですが、受信したデータは、合算データなので、復元出来ません。";
        case 10: return "現在の処理データは、合算本支店データですが、受信したデータは、分散データなので、復元出来ません。";
        default: return nullptr;
        }
    }
    return nullptr;
}

const char* const kListUpdateFailed = "データリストの更新に失敗しました。";

}  // namespace

// The trailing delimiter is stripped because callers append "/" and a file name themselves.
std::string TfmDataTusin::SendFolder() { return ExcludePathDelim(SystemDef.WinTempFolder + "/ComS"); }
std::string TfmDataTusin::ReceiveFolder() { return SystemDef.WinTempFolder + "/ComR"; }
std::string TfmDataTusin::RestoreWorkFolder() { return ExcludePathDelim(SystemDef.TempFolder); }

// Backups set status 4 on the data folder and restores set 5 on the target folder; both write 1
// when they end or fail. An exit added between those two calls has to write the 1 as well, or the
// folder keeps its busy status.
void TfmDataTusin::SetFolderStatus(const std::string& folder, std::uint8_t status)
{
    FDataInfo.DataConnectMode = static_cast<std::uint8_t>(ConnectMode);
    // Its flush waits for the disk after a large backup or restore.
    tusinwork::RunOffWindow([&] { FDataInfo.SetDataStatus(folder, status); });
}

void TfmDataTusin::LeaveTopmost()
{
    // Qt hides a window when its flags change, so the visibility is read beforehand and the form
    // is shown again only if it was on screen.
    if (!(windowFlags() & Qt::WindowStaysOnTopHint)) return;
    const bool shown = isVisible();
    setWindowFlag(Qt::WindowStaysOnTopHint, false);
    if (shown) show();
}

bool TfmDataTusin::RunWorker(const std::function<void(TBackupRestoreThread&)>& setup, std::string* errorLines)
{
    // A worker that already exists is reused, as in the trial restore of CheckReceived; otherwise
    // a new one is made. Either way it is gone when this method returns, so references to it held
    // by a caller are dangling afterwards.
    if (!FBackupThread) FBackupThread = std::make_unique<TBackupRestoreThread>(true);
    TBackupRestoreThread& w = *FBackupThread;
    setup(w);
    RunBackupRestoreJob(w, 300);
    // The result and the error texts are copied out before the reset, because w refers to the
    // object the reset destroys. errorLines is written on failure only.
    const bool ok = w.Ok;
    if (!ok && errorLines) *errorLines = w.ErrMessage + "\r" + w.ErrDetail;
    FBackupThread.reset();
    return ok;
}

// ---- backup for sending ----

bool TfmDataTusin::BackupForSend(bool showError)
{
    FDataInfo.DataConnectMode = static_cast<std::uint8_t>(ConnectMode);
    // Started only on a connected database with no transaction running. This method does not end
    // it itself.
    if (DM && DM->IBDatabaseDAT.Connected() && !IBTransactionDAT.InTransaction()) IBTransactionDAT.StartTransaction();
    const std::string dataFolder = Folder();
    const std::string sendFolder = SendFolder();
    // Nothing is written into a send folder that is not the user's own.
    if (const std::string why = tusinpkg::MakeFolder(sendFolder); !why.empty()) {
        tusinpkg::Warning(why);
        if (showError) Fail("データの保存に失敗しました。\r保存処理を中止しました。");
        return false;
    }
    // Set only after the send folder has been accepted, so the refusal above returns without
    // having touched the data folder's status.
    SetFolderStatus(dataFolder, 4);

    std::string errorLines;
    const int kind = FSyoriType;
    const bool ok = RunWorker(
        [&](TBackupRestoreThread& w) {
            // Job 0 copies from SourcePath to BackupPath. The restores further down use job 1,
            // where the same two fields run in the opposite direction.
            w.Job = 0;
            w.UseGbak = ConnectMode != 0 ? 1 : 0;
            w.HostName = SystemDef.HostName;
            w.SourcePath = dataFolder + "/" + AccDataFile;
            w.BackupPath = sendFolder + "/" + FBackupFileName;
            w.IndexActive = 1;
            w.ClearBackupInfo();
            w.WriteInfo = 1;
            w.MyNumberCheck = true;
            w.MyNumberAsk = true;
            w.Caption = kind == 20 ? "クラウドシェア送信" : "データ送信";
            w.Shougou = AccInf.SHOUGOU;
            w.Kishu = DateSlash(AccInf.KISHU);
            w.Kimatu = DateSlash(AccInf.KIMATU);
            // The counts scan the journal: off the window thread.
            if (DM && DM->IBDatabaseDAT.Connected()) {
                tusinwork::RunOffWindow([&] {
                    w.Siwake = DM->GetYukouSiwakeCount("");
                    w.TotalSiwake = DM->GetSiwakeTotal("");
                });
            }
            // Three ints of at most 11 characters, two dots and the terminator need 36 bytes, so
            // 40 are enough. A cloud-share send (kind 20) writes the cloud version into the
            // trailer, other sends the version of the data itself.
            char version[40];
            if (kind == 20)
                std::snprintf(version, sizeof version, "%d.%d.%d", FCloudVersion.Major, FCloudVersion.Minor,
                              FCloudVersion.Revision);
            else
                std::snprintf(version, sizeof version, "%d.%d.%d", AccInf.DataVerMajor, AccInf.DataVerMinor1,
                              AccInf.DataVerMinor2);
            w.DataVersion = version;
            w.UseMyNumber = AccInf.UseMyNumber;
        },
        &errorLines);
    // The worker's own error is shown even when showError is false; that flag governs only the
    // general message below.
    if (!ok) tusinpkg::Warning(errorLines);

    if (kind == 1) LeaveTopmost();
    // Released on success and failure alike, and before the message box, so the folder is not
    // marked busy while the user reads.
    SetFolderStatus(dataFolder, 1);
    if (!ok && showError) Fail("データの保存に失敗しました。\r保存処理を中止しました。");
    return ok;
}

// ---- restore of received data ----

bool TfmDataTusin::RestoreReceived(bool showError)
{
    // The received file is copied to the work folder, checked there by CheckReceived, restored
    // from that copy, and the copy is then removed. Refusals and failed steps return false; an
    // error from the data-list update is thrown on to the caller.
    const int kind = FSyoriType;
    FDataInfo.DataConnectMode = static_cast<std::uint8_t>(ConnectMode);
    const std::string dataFolder = Folder();
    if (kind >= 20) {
        if (GetDataListRecord() < 1) return false;
        // Asks the database server who is attached (on a server, after the file's name through it).
        if (tusinwork::OffWindow([&] { return DataInUse(dataFolder); })) {
            tusinpkg::Warning("このデータは他のオペレータが使用中です。 ");
            return false;
        }
    } else if (kind == 2) {
        const int row = PerfectGrid1()->currentRow();
        if (row == -1 || row == 32700) return false;
    }

    const std::string received = ReceiveFolder() + "/" + FBackupFileName;
    // The folder and file steps below wait for the disk or the server: off the window thread.
    if (!tusinwork::OffWindow([&] { return DM->FExist(received, 0); })) {
        tusinmsg::Inform(Printf("この場所には、バックアップファイル(%s)がありませんでした。", FBackupFileName) + "\r");
        return false;
    }
    const std::string workFolder = RestoreWorkFolder();
    // What an earlier restore left there goes (a whole database among it).
    const std::string unsafeWork = tusinwork::OffWindow([&] {
        // Once MakeFolder has given a reason, nothing in the folder is deleted and no mark is
        // dropped; the reason is passed out and ends the restore below.
        std::string why = tusinpkg::MakeFolder(workFolder);
        for (const std::string& name : {FBackupFileName, AccDataFile, AccDataIniFile}) {
            const std::string path = workFolder + "/" + name;
            if (why.empty() && DM->FExist(path, 0)) DM->FDel(path, 0, false);
        }
        if (why.empty()) rebuild::DropWorkCopyMark(workFolder);   // its hxacc.fdb is this restore's from here
        return why;
    });
    const std::string work = workFolder + "/" + FBackupFileName;
    // For the exits before the restore proper. They reset dataFolder, since targetFolder has not
    // been marked yet.
    const auto closeProgress = [this, dataFolder] {
        progress_->CloseDialog();
        SetFolderStatus(dataFolder, 1);
    };
    // The reason is tested first, so nothing is copied into a work folder that was refused.
    if (!unsafeWork.empty() || !tusinwork::OffWindow([&] { return DM->FCopy(received, work, 0); })) {
        tusinmsg::Inform(tusinpkg::WithReason("ワーク領域にファイルをコピー出来なかったため、復元処理は失敗しました。", unsafeWork));
        FBackupThread.reset();
        closeProgress();
        return false;
    }

    // The check; a refusal has told the user why.
    if (!CheckReceived(kind, dataFolder, work)) {
        FBackupThread.reset();
        if (kind == 2) LeaveTopmost();
        closeProgress();
        return false;
    }
    // Drops the worker that read the trailer, so the restore begins with a fresh one. The one
    // trailer value still needed is already held in receivedUseMyNumber_.
    FBackupThread.reset();

    if (kind == 22) {
        // A blank receive folder falls back to "receive" below the work folder. The folder is then
        // removed if present and made again, so that files of an earlier receive do not mix with
        // this one.
        if (TrimFullWidth(FReceiveFolder).empty()) FReceiveFolder = RestoreWorkFolder() + "/receive";
        tusinwork::RunOffWindow([&] {
            if (DM->DExist(FReceiveFolder, ConnectMode)) DM->RmDir(FReceiveFolder, ConnectMode, false);
            DM->MkDir(FReceiveFolder, ConnectMode);
        });
    }

    // The restore.
    progress_->SetInfoLabel(QStringLiteral("復元中、しばらくお待ちください…"));
    std::string targetFolder = dataFolder;
    std::string host = SystemDef.HostName;
    // Kinds 4, 6 and 10 restore into the work folder and kind 22 into the receive folder, both
    // through the local host. The remaining kinds, such as 2 and 21, replace the data folder
    // itself on the configured host.
    if (kind == 4 || kind == 6 || kind == 10) {
        targetFolder = workFolder;
        host = "127.0.0.1";
    } else if (kind == 22) {
        targetFolder = FReceiveFolder;
        host = "127.0.0.1";
    }
    // MkDir runs only if the folder does not exist yet. The failure exit resets dataFolder because
    // status 5 is set only after this step.
    if (!tusinwork::OffWindow([&] { return DM->DExist(targetFolder, ConnectMode) || DM->MkDir(targetFolder, ConnectMode); })) {
        progress_->CloseDialog();
        SetFolderStatus(dataFolder, 1);
        if (showError) Fail("データの復元に失敗しました。\r復元処理を中止しました。");
        return false;
    }
    // From here on the exits must reset targetFolder, which for kinds 4, 6, 10 and 22 is not the
    // data folder.
    SetFolderStatus(targetFolder, 5);
    std::string errorLines;
    const std::int32_t useMyNumber = receivedUseMyNumber_;
    // A connection to the server's file-manager database.
    const bool fileMan = kind == 4 && ConnectMode != 0 &&
                         tusinwork::OffWindow([] { return DM->fnFileManConnected(SystemDef.HostName); });
    bool ok = RunWorker(
        [&](TBackupRestoreThread& w) {
            w.Job = 1;
            w.UseGbak = ConnectMode != 0 ? 1 : 0;
            // Takes back the choice made from ConnectMode just above: kind 4 in a server mode runs
            // without gbak when the file-manager connection exists.
            if (fileMan) w.UseGbak = 0;
            w.HostName = host;
            w.SourcePath = targetFolder + "/" + AccDataFile;
            w.BackupPath = work;
            w.IndexActive = 1;
            w.Caption = kind >= 20 ? "クラウドシェア受信" : "データ受信";
            w.UseMyNumber = useMyNumber;
            w.MyNumberAsk = false;
            w.MyNumberCheck = true;
        },
        &errorLines);
    // The work copy stays behind on this exit; the cleanup at the start of a later restore deletes
    // it if the file name is the same.
    if (!ok) {
        tusinpkg::Warning(errorLines);
        progress_->CloseDialog();
        SetFolderStatus(targetFolder, 1);
        return false;
    }

    try {
        // These two kinds have just replaced a listed data set, so name, period and version in its
        // list row must be read again from the restored data.
        if (kind == 2 || kind == 21) {
            TDataInfomationRec info;
            tusinwork::RunOffWindow([&] {
                FDataInfo.ReadDataInfo(dataFolder, info);
                FDataInfo.UpdateDataInfomation(SystemDef.HostName, dataFolder, info);
            });
            // UpdateDataListRecord takes its values from an entry of FDataList, so entry 0 must
            // exist even if no list was loaded. Its previous values for these fields are
            // overwritten.
            if (FDataList.empty()) FDataList.resize(1);
            TDataSentakuRec& e = FDataList[0];
            e.ENTTEXT = info.DataListName;
            e.PASNAME = dataFolder;
            e.UPDATE_LOCK = info.UpdateLock;
            e.NENDO = info.Nendo;
            e.KISHU = TextToDate(info.Kishu);
            e.KIMATU = TextToDate(info.Kimatu);
            e.VER_MAJOR = info.VerMajor;
            e.VER_MINOR1 = info.VerMinor1;
            e.VER_MINOR2 = info.VerMinor2;
            e.VER_TEXT = info.VerText;
            e.READ_ONLY = info.ReadOnly;
            // May throw after the data has already been restored; the handler below then frees the
            // folder but does not undo the restore.
            UpdateDataListRecord(0);
            if (kind == 2) ClearCloudLine(false);
        }
    } catch (...) {
        // A data-list error goes on to the caller; the folder is free again first.
        progress_->CloseDialog();
        SetFolderStatus(targetFolder, 1);
        throw;
    }

    // The work copy holds the whole backup: it goes once the restore is done
    // (a removal that waits for the disk: off the window thread).
    tusinwork::RunOffWindow([&] { RemoveFileQuietly(work); });
    if (kind == 2) LeaveTopmost();
    progress_->CloseDialog();
    SetFolderStatus(targetFolder, 1);
    // Set last, so it stays untouched when the check, the restore or the list update did not go
    // through.
    FDone = true;
    return true;
}

bool TfmDataTusin::CheckReceived(int kind, const std::string& dataFolder, const std::string& work)
{
    // Cleared first so that a value from an earlier restore cannot reach this one. Kind 22 returns
    // with the 0, since it restores into its own receive folder and replaces nothing that could be
    // compared.
    receivedUseMyNumber_ = 0;
    if (kind == 22) return true;
    if (!FBackupThread) FBackupThread = std::make_unique<TBackupRestoreThread>(true);
    TBackupRestoreThread& w = *FBackupThread;
    bool trailer = false;
    const bool present = tusinwork::OffWindow([&] {
        trailer = w.ReadBackupInfo(work, true);
        return DM->FExist(dataFolder + "/" + AccDataFile, ConnectMode);
    });
    // Taken before the early returns, so a restore into a folder without data also passes the
    // received value to the worker.
    receivedUseMyNumber_ = w.UseMyNumber;
    if (!present) return true;
    progress_->SetInfoLabel(QStringLiteral("照合チェック中、しばらくお待ちください…"));
    if (trailer) {
        // With a trailer only kinds 2 and 21 are compared. Without one, each kind that gets this
        // far goes through the trial restore below.
        if (kind != 2 && kind != 21) return true;
        TDataInfomationRec source;
        FDataInfo.InitDataInfoRec(source);
        source.Shougou = w.Shougou;
        source.Kishu = w.Kishu;
        source.Kimatu = w.Kimatu;
        source.Siwake = w.Siwake;
        source.TotalSiwake = w.TotalSiwake;
        source.GassanKbn = static_cast<std::uint8_t>(w.Gassan);
        source.UseMyNumber = w.UseMyNumber;
        // Differing combined-data kinds end the restore outright, so they are tested before the
        // differences the user may agree to.
        if (const char* refusal = GassanRefusal(AccInf.GassanKubun, w.Gassan)) {
            tusinpkg::Warning(refusal);
            return false;
        }
        if (!VerifyFromRecord("復元", source, dataFolder)) {
            return false;
        }
        return true;
    }
    // Without a trailer the backup is restored for a trial into the work
    // folder and the two databases are compared.
    std::string errorLines;
    const std::string trialHost = "127.0.0.1";
    // RunWorker takes over the worker that w refers to and frees it, so w must not be used from
    // here on.
    const bool restored = RunWorker(
        [&](TBackupRestoreThread& t) {
            t.Job = 1;
            t.UseGbak = 0;
            t.HostName = trialHost;
            t.SourcePath = RestoreWorkFolder() + "/" + AccDataFile;
            t.BackupPath = work;
            t.IndexActive = 0;
            t.MyNumberCheck = false;   // a check copy, never a data set of its own
        },
        &errorLines);
    if (!restored) {
        tusinpkg::Warning(errorLines);
        return false;
    }
    if (!VerifyFromFolder("復元", trialHost, dataFolder, RestoreWorkFolder())) {
        return false;
    }
    return true;
}

// ---- verification ----

bool TfmDataTusin::CompareDataInfo(const std::string& word, const TDataInfomationRec& source,
                                   const TDataInfomationRec& destination)
{
    // A record counts as invalid only when name and both dates are all empty. One with just a
    // company name is still compared, and its empty dates show up as differences.
    const auto invalid = [](const TDataInfomationRec& r) {
        return r.Shougou.empty() && r.Kishu.empty() && r.Kimatu.empty();
    };
    if (invalid(source)) {
        WarnYes(Printf("%s処理元のデータ情報が不正です。", word) + "\r");
        return false;
    }
    if (invalid(destination)) {
        WarnYes(Printf("%s処理先のデータ情報が不正です。", word) + "\r");
        return false;
    }
    QStringList lines;
    // Each difference adds three lines: the heading, the value on the source side and the value on
    // the destination side.
    const auto add = [&](const char* heading, const std::string& from, const std::string& to) {
        lines << QString::fromStdString(heading)
              << QString::fromStdString(FormatText("　【%s元】：%s", word.c_str(), from.c_str()))
              << QString::fromStdString(FormatText("　【%s先】：%s", word.c_str(), to.c_str()));
    };
    // For display only. The comparisons below use the stored text, so the era setting cannot
    // create or hide a difference.
    const auto dateText = [](const std::string& text) {
        return SystemDef.UseWareki != 0 ? FormatDateSlash("yy/mm/dd", 2, TextToDate(text)) : text;
    };
    if (source.Shougou != destination.Shougou) add("会社名に違いがありました。", source.Shougou, destination.Shougou);
    if (source.Kishu != destination.Kishu) add("期首に違いがありました。", dateText(source.Kishu), dateText(destination.Kishu));
    if (source.Kimatu != destination.Kimatu)
        add("期末に違いがありました。", dateText(source.Kimatu), dateText(destination.Kimatu));
    // Only a loss of entries is reported. With 1,200 received against 1,500 present the line
    // appears; with 1,500 against 1,200 it does not, since growth is expected.
    if (source.TotalSiwake < destination.TotalSiwake)
        add("仕訳件数(修正・削除仕訳含む)が減っています。", FormatThousands(source.TotalSiwake) + " 件",
            FormatThousands(destination.TotalSiwake) + " 件");
    if (lines.isEmpty()) return true;

    TMessageBox box(this);
    box.Kind = 2;
    box.MsgCaption = QStringLiteral("データ照合チェックの結果");
    box.MainText = QStringLiteral("以下の項目に違いが検出されました。");
    box.MainColor = QColor(Qt::red);
    box.SetMessageLines(lines);
    box.AgreeCaption = QString::fromStdString(Printf("データ%s処理の続行に同意します。", word));
    if (FSyoriType >= 20) box.SetPosition(4);
    box.ApplySettings(1);
    // Any other way of closing the box counts as a refusal, and the restore is not carried out.
    return box.exec() == platform::mrOk;
}

bool TfmDataTusin::VerifyFromRecord(const std::string& word, const TDataInfomationRec& source,
                                    const std::string& destinationFolder)
{
    if (destinationFolder.empty()) {
        WarnYes(Printf("%s処理先のデータパスが不正です。", word) + "\r");
        return false;
    }
    // On a server requests to the server's file routines.
    const bool present = tusinwork::OffWindow([&] {
        // A missing destination folder is created and treated as holding no data, which passes the
        // check because nothing would be replaced.
        if (!DM->DExist(destinationFolder, ConnectMode)) {
            DM->MkDir(destinationFolder, ConnectMode);
            return false;
        }
        return DM->FExist(destinationFolder + "/" + AccDataFile, ConnectMode);
    });
    if (!present) return true;
    TDataInfomationRec destination;
    FDataInfo.DataConnectMode = static_cast<std::uint8_t>(ConnectMode);
    // The summary's journal counts take seconds on a big company.
    tusinwork::RunOffWindow([&] {
        // The refresh has to come before the read, so that the comparison sees the current summary
        // and not the one last written.
        FDataInfo.RefreshIniFile(destinationFolder, "");
        FDataInfo.ReadDataIni(destinationFolder, destination);
        // Closes a connection still open after the summary, because the restore that follows
        // replaces this database.
        if (DM->IBDatabaseDAT.Connected()) DM->fnAccDatDisconnect(destinationFolder, 0, 0);
    });
    return CompareDataInfo(word, source, destination);
}

bool TfmDataTusin::VerifyFromFolder(const std::string& word, const std::string& sourceHost,
                                    const std::string& destinationFolder, const std::string& sourceFolder)
{
    if (sourceFolder.empty()) {
        WarnYes(Printf("%s処理元のデータパスが不正です。", word) + "\r");
        return false;
    }
    if (destinationFolder.empty()) {
        WarnYes(Printf("%s処理先のデータパスが不正です。", word) + "\r");
        return false;
    }
    TDataInfomationRec source;
    // The trial copy lies in this computer's work folder: its own file, not a data-list row.
    TDataInfomation local;
    // Being a separate object, it can take mode 0 for the local trial copy without changing the
    // mode of FDataInfo, which VerifyFromRecord uses for the destination.
    local.DataConnectMode = sourceHost == "127.0.0.1" ? 0 : static_cast<std::uint8_t>(ConnectMode);
    // Without its settings file the trial copy is opened and summed up.
    tusinwork::RunOffWindow([&] {
        local.ReadIniFile(sourceHost, sourceFolder, source);
        // The trial copy is released before VerifyFromRecord turns to the destination data.
        if (DM->IBDatabaseDAT.Connected()) DM->fnAccDatDisconnect(sourceFolder, 0, 0);
    });
    return VerifyFromRecord(word, source, destinationFolder);
}

// ---- the data-list row of the restored data ----

void TfmDataTusin::UpdateDataListRecord(int index)
{
    // A bad index throws here, before any transaction is started.
    const TDataSentakuRec& e = FDataList.at(static_cast<std::size_t>(index));
    // The trimmed path serves for the empty test and for cutting out the record number. The
    // server-mode lookup and its WHERE clause use PASNAME as stored.
    const std::string pas = TrimFullWidth(e.PASNAME);
    if (pas.empty()) throw std::runtime_error("データフォルダパスが不正です。\r処理を中止します。");

    // In the server modes the row is the one of the operator's data place
    // that holds the folder (DATALIST at place 0, DATALIST_EX above it).
    std::string table = "DATALIST";
    int place = 0;
    if (ConnectMode != 0) {
        const TDataListPlace list = DataListPlaceOf(ConnectMode, SystemDef.ServerDataPlace);
        Query lookup(&DM->IBDatabaseDEF, &DM->IBTransactionDEF);
        if (DataListRecOf(lookup, list, e.PASNAME) <= 0) return;   // no row of this folder: nothing to write
        table = list.TableName;
        place = list.DataPlace;
    }

    platform::fb::Transaction& tr = DM->IBTransactionDEF;
    // Only a transaction begun here is committed or rolled back here; one the caller already had
    // running is left for the caller to end.
    const bool started = !tr.InTransaction();
    // Appends to the query's text, and each branch then adds its own WHERE clause. A column added
    // here needs its parameter in bindSet too.
    const auto setList = [](Query& q, const std::string& target) {
        q.SQL.Add("UPDATE " + target);
        q.SQL.Add("SET ENTTEXT=:ENTTEXT,");
        q.SQL.Add("NENDO=:NENDO,");
        q.SQL.Add("KISHU=:KISHU,");
        q.SQL.Add("KIMATU=:KIMATU,");
        q.SQL.Add("VER_MAJOR=:VER_MAJOR,");
        q.SQL.Add("VER_MINOR1=:VER_MINOR1,");
        q.SQL.Add("VER_MINOR2=:VER_MINOR2,");
        q.SQL.Add("VER_TEXT=:VER_TEXT,");
        q.SQL.Add("UPDATE_LOCK=:UPDATE_LOCK,");
        q.SQL.Add("READ_ONLY=:READ_ONLY");
    };
    const auto bindSet = [&e](Query& q) {
        q.ParamByName("ENTTEXT").SetString(e.ENTTEXT);
        q.ParamByName("NENDO").SetInteger(e.NENDO);
        q.ParamByName("KISHU").SetDateTime(e.KISHU);
        q.ParamByName("KIMATU").SetDateTime(e.KIMATU);
        q.ParamByName("VER_MAJOR").SetInteger(e.VER_MAJOR);
        q.ParamByName("VER_MINOR1").SetInteger(e.VER_MINOR1);
        q.ParamByName("VER_MINOR2").SetInteger(e.VER_MINOR2);
        q.ParamByName("VER_TEXT").SetString(e.VER_TEXT);
        q.ParamByName("UPDATE_LOCK").SetInteger(e.UPDATE_LOCK);
        q.ParamByName("READ_ONLY").SetInteger(e.READ_ONLY);
    };
    // For the regular ends, including the early returns after a message, so that no transaction
    // started here stays open.
    const auto endHere = [&] {
        if (started && tr.InTransaction()) tr.Commit();
    };
    try {
        if (started) tr.StartTransaction();
        Query q(&DM->IBDatabaseDEF, &tr);
        if (ConnectMode != 0) {
            setList(q, table);
            q.SQL.Add("WHERE PASNAME=:PASNAME");
            // The place condition and its parameter further down depend on the same test and must
            // change together; at place 0 the path alone selects the row.
            if (place > 0) q.SQL.Add("AND DATAPLACEREC=:DATAPLACEREC");
            bindSet(q);
            q.ParamByName("PASNAME").SetString(e.PASNAME);
            if (place > 0) q.ParamByName("DATAPLACEREC").SetInteger(place);
        } else if (FGassanKubun != "10") {
            setList(q, "DATALIST");
            q.SQL.Add("WHERE REC=:REC");
            bindSet(q);
            // The last four characters of the path are the record number: ".../0012" gives 12. A
            // shorter path is used whole, and a tail that is not a number gives 0.
            q.ParamByName("REC").SetInteger(Number(pas.size() >= 4 ? pas.substr(pas.size() - 4) : pas));
        } else {
            // A distributed child: ".../0012/01" or ".../0012/001".
            std::string rec, suffix;
            // For "/0012/01" n is 8, the slash is at 5, the record number starts at 1 and the
            // suffix is "01". For "/0012/001" n is 9 and the second test finds the same slash. The
            // length tests keep the subtractions from wrapping below zero.
            const std::size_t n = pas.size();
            if (n >= 7 && pas[n - 3] == '/') {
                rec = pas.substr(n - 7, 4);
                suffix = pas.substr(n - 2);
            } else if (n >= 8 && pas[n - 4] == '/') {
                rec = pas.substr(n - 8, 4);
                suffix = pas.substr(n - 3);
            } else {
                Fail("C_DATALISTが更新出来ません。(1)");
                endHere();
                return;
            }
            q.SQL.Add("SELECT * FROM Child_DATALIST");
            q.SQL.Add("WHERE (REC=:REC) and (PASNAME LIKE :PASNAME)");
            q.ParamByName("REC").SetInteger(Number(rec));
            q.ParamByName("PASNAME").SetString("%" + suffix);
            q.ExecQuery();
            if (q.Eof()) {
                q.Close();
                Fail("C_DATALISTが更新出来ません。(2)");
                endHere();
                return;
            }
            // The first row found supplies ROWNO, which the update then uses with REC and GROUPID
            // in place of the path pattern.
            const int rowNo = q.FieldByName("ROWNO").AsInteger();
            q.Close();
            // The SELECT text must go first, because setList only appends.
            q.SQL.Clear();
            setList(q, "Child_DATALIST");
            q.SQL.Add("WHERE (REC=:REC) and (ROWNO=:ROWNO) and (GROUPID=:GROUPID)");
            bindSet(q);
            q.ParamByName("REC").SetInteger(Number(rec));
            q.ParamByName("ROWNO").SetInteger(rowNo);
            q.ParamByName("GROUPID").SetInteger(SystemDef.GroupId);
        }
        q.ExecQuery();
        q.Close();
        endHere();
    } catch (const EIBError& err) {
        // The database error is reported here, then the transaction is rolled back and the error
        // passed on, so that RestoreReceived can free the folder.
        HandleFbAccessError(err, "TDataSentakuBox.UpdateDataListRecord", kListUpdateFailed, true);
        if (started && tr.InTransaction()) tr.Rollback();
        throw;
    } catch (const std::exception&) {
        // Other errors are rolled back in the same way but without a message here; telling the
        // user is left to the caller.
        if (started && tr.InTransaction()) tr.Rollback();
        throw;
    }
}
