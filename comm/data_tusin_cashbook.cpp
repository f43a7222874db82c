// The cash-book exchange of the communication form (send with its marking
// of the cash journals, receive with the merge into the accounting data)
// and the deletes of a slot's package on the relay server.
#include "comm/data_tusin.h"

#include "comm/cash_book_loader_box.h"
#include "comm/data_tusin_package.h"
#include "comm/exchange/cash_book_sender.h"
#include "comm/relay/relay_client.h"
#include "comm/tusin_dialogs.h"
#include "comm/tusin_messages.h"
#include "db/common/accrecord.h"
#include "db/common/string_utils.h"
#include "db/data_module.h"
#include "platform/dialogs.h"
#include "ui/progress_dialog.h"
#include "ui/xplbutton.h"

#include <QApplication>
#include <QLabel>
#include <QTableWidget>

using platform::MsgType;

namespace {

const char* const kNoDataInFolder = "　\r\n選択したフォルダには、データは存在しません。\r\n ";
const char* const kRelayDataDeleted = "　\r\n中継サーバーのデータを削除しました。\r\n ";

// Runs the send preparation of a kind; its log result (1 success).
int RunSender(int sendKind, bool markOnly)
{
    TCashBookSender sender;
    sender.MarkOnly = markOnly;
    sender.SendKind = sendKind;
    sender.Execute();
    return sender.GetLogResult();
}

// The slot folder of a cash-book send: "01" for the sends the cash book
// takes (kinds 7, 9), "02" for the accounting send (3), "03" for the master (5).
int CashBookSendSlot(int kind)
{
    if (kind == 3) return 2;
    if (kind == 5) return 3;
    return 1;
}

}  // namespace

// ---- deletes on the relay server ----

relay::Outcome TfmDataTusin::RelayDelete(const relay::Request& request)
{
    return tusinpkg::RelayExchange([&](const relay::Client& c) { return c.Status(request, relay::Use::Delete); },
                                   relay::Use::Delete);
}

void TfmDataTusin::ShowDeleteProgress()
{
    progress_->SetCaption(QStringLiteral("削除中"));
    progress_->SetInfoLabel(QStringLiteral("データ削除中…"));
    progress_->SetAviFile(QString::fromStdString(SystemDef.ExeFolder + "/progress.avi"));
    progress_->Execute(this);
    QApplication::setOverrideCursor(Qt::WaitCursor);
}

void TfmDataTusin::ClearGridRow(int row, int lastColumn)
{
    if (row < 0 || row >= grid_->rowCount()) return;
    for (int col = 1; col <= lastColumn && col < grid_->columnCount(); ++col)
        if (QTableWidgetItem* item = grid_->item(row, col)) item->setText(QString());
}

std::string TfmDataTusin::GridText(int row, int col) const
{
    const QTableWidgetItem* item = grid_->item(row, col);
    return item ? TrimFullWidth(item->text().toStdString()) : std::string();
}

bool TfmDataTusin::DeleteRelayData()
{
    const int row = grid_->currentRow();
    if (row < 0 || row >= 10) return true;
    const int slot = row + 1;
    const bool cloud = FSyoriType >= 20;
    const RelaySlotInfo& info = FServerInfo.Slots[static_cast<std::size_t>(row)];
    if (cloud) {
        if (GridText(row, 2).empty()) return true;
        if (info.ShareState == "2") {
            tusinmsg::Inform("現在使用中のため削除できません。 ");
            return false;
        }
        TfmTusinSettiPas pas(this);
        pas.Label2()->setText(QString::fromStdString(info.DataPassword));
        pas.FKeepOnClose = true;
        if (pas.exec() != platform::mrOk) return true;
    } else {
        if (GridText(row, 1).empty()) {
            tusinmsg::Inform(kNoDataInFolder, platform::mbYes);
            return true;
        }
        if (platform::MessageDlg("　\r\n選択した中継サーバーのデータを削除します。実行しますか？\r\n ",
                                 MsgType::Confirmation, platform::mbYes | platform::mbNo) != platform::mrYes)
            return true;
    }

    ShowDeleteProgress();
    const relay::Outcome out = RelayDelete(cloud ? relay::DeleteCloudAreaRequest(AccInf, slot)
                                                 : relay::DeleteSlotRequest(AccInf, slot));
    progress_->CloseDialog();
    QApplication::restoreOverrideCursor();
    if (!out.Ok) {
        if (!out.Message.empty()) tusinpkg::NetFailure(out.Message);
        return true;
    }
    // The kept server information keeps the slot's old values.
    ClearGridRow(row, cloud ? 7 : 6);
    activateWindow();
    LeaveTopmost();
    if (cloud) {
        F5()->setEnabled(false);
        tusinmsg::Inform("　\r\nクラウドシェアのデータを削除しました。\r\n ");
        if (slot == AccInf.CLOUD_LINE) FSelectedDataName.clear();
    } else {
        tusinmsg::Inform(kRelayDataDeleted);
    }
    return true;
}

bool TfmDataTusin::DeleteCashBookData(int row)
{
    if (row < 0 || row > 2) return true;
    const bool overview = FSyoriType == 8;
    if (overview && GridText(row, 1).empty()) {
        tusinmsg::Inform(kNoDataInFolder);
        return false;
    }
    ShowDeleteProgress();
    const relay::Outcome out = RelayDelete(relay::DeleteCashBookSlotRequest(AccInf, row + 1));
    progress_->CloseDialog();
    QApplication::restoreOverrideCursor();
    if (!out.Ok) {
        if (!out.Message.empty()) tusinpkg::NetFailure(out.Message);
        return true;
    }
    if (overview) {
        ClearGridRow(row, 6);
        activateWindow();
        tusinmsg::Inform(kRelayDataDeleted);
    }
    return true;
}

// ---- cash-book send ----

bool TfmDataTusin::SendCashBookData()
{
    const int kind = FSyoriType;
    const tusinpkg::Package pkg = tusinpkg::PackageOf(true, false, FBackupFileName);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    struct CleanUp {
        TfmDataTusin* form;
        const tusinpkg::Package& pkg;
        ~CleanUp()
        {
            form->setEnabled(true);
            QApplication::restoreOverrideCursor();
            form->FreeWaitForms();
            tusinpkg::RemoveFiles(pkg);
        }
    } cleanUp{this, pkg};
    const auto fail = [this] {
        progress_->CloseDialog();
        return false;
    };

    ShowTransferWait(true, false);
    StepPause();
    setEnabled(false);

    // Before a master send every cash journal gets its link from scratch.
    if (kind == 5 && RunSender(0, false) != 1) {
        tusinpkg::FileError("　\r\nデータセンダーエラー1\r\n ");
        return fail();
    }
    if (!MakeSendPackage(pkg, AccInf.TusinPassword[1], tusinpkg::kCashBookTexts)) return fail();
    const int slot = CashBookSendSlot(kind);
    if (!UploadPackage(pkg, slot, AccInf.TusinHolder[1], false)) return fail();

    const relay::Outcome out = RelayStamped(
        relay::SendDoneRequest(relay::kCashBookSendDone, AccInf, slot, relay::CashBookSendValues(AccInf)),
        relay::Use::SendComplete);
    if (!out.Ok) {
        if (!out.Message.empty()) tusinpkg::NetFailure(out.Message);
        return fail();
    }
    if (waitMess_) waitMess_->SetStep(4, QString::fromUtf8(TransferCaption(true, 4)), StepState::Done);
    StepPause();

    // The sent cash journals are marked, so that the merge knows them when they come back.
    if (kind != 5 && RunSender(1, true) != 1) {
        tusinpkg::FileError("　\r\nデータセンダーエラー2\r\n ");
        return fail();
    }
    FreeWaitForms();
    return true;
}

// ---- cash-book receive ----

bool TfmDataTusin::ReceiveCashBookData(int row)
{
    if (row < 0 || row > 2) return false;
    const int kind = FSyoriType;
    const tusinpkg::Package pkg = tusinpkg::PackageOf(false, false, FBackupFileName);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    struct CleanUp {
        TfmDataTusin* form;
        const tusinpkg::Package& pkg;
        int kind;
        ~CleanUp()
        {
            // The automatic receives leave the data set out of the cloud share, whatever came of it.
            if (kind == 6 || kind == 10) form->ClearCloudLine(false);
            form->setEnabled(true);
            QApplication::restoreOverrideCursor();
            form->FreeWaitForms();
            tusinpkg::RemoveFiles(pkg);
        }
    } cleanUp{this, pkg, kind};

    ShowTransferWait(false, false);
    StepPause();
    setEnabled(false);
    if (const std::string why = tusinpkg::MakeFolder(pkg.Folder); !why.empty()) {
        tusinpkg::FileError(tusinpkg::WithReason("受信用フォルダの作成に失敗しました。", why));
        return false;
    }
    if (!DownloadPackage(pkg, row + 1, AccInf.TusinHolder[1])) return false;
    if (!UnpackPackage(pkg, AccInf.TusinPassword[1])) return false;
    // Restored into the data root's temp folder, not over the company data.
    if (!RestoreReceived(true)) return false;
    if (waitMess_) waitMess_->SetStep(4, QStringLiteral("受信データ復元"), StepState::Done);
    StepPause();
    progress_->CloseDialog();
    FreeWaitForms();
    return MergeReceivedCashBook(row);
}

bool TfmDataTusin::MergeReceivedCashBook(int row)
{
    const std::string received = RestoreWorkFolder() + "/" + AccDataFile;
    struct RemoveReceived {
        const std::string& file;
        ~RemoveReceived() { tusinpkg::RemoveOld(file); }
    } removeReceived{received};
    try {
        TCashBookLoaderBox loader;
        loader.SetReceiveDatabase(received);
        // Row 0 is a client's cash book, merged under the shown dialog; rows 1
        // and 2 come from another installation: merged, or (2) replacing the data.
        loader.DataKind = row == 0 ? 0 : 1;
        loader.MergeKind = row == 2 ? 0 : 1;
        if (row == 0)
            loader.exec();
        else
            loader.StartLoad();
        if (loader.GetLogResult() != 1) {
            FLoaderFailed = true;   // the loader has shown its report
            return false;
        }
    } catch (const std::exception&) {
        platform::MessageDlg("　\r\n出納帳データローダーエラー\r\n ", MsgType::Error, platform::mbOK);
        return false;
    }
    return true;
}
