// The data-set send and receive of the communication form: the package
// (data_tusin_package.cpp) through a slot folder of the relay server, with
// the start and completion requests, the grid row and the combined-data kind.
#include "comm/data_tusin.h"

#include "comm/data_tusin_package.h"
#include "comm/off_window.h"
#include "comm/relay/relay_client.h"
#include "comm/relay/relay_settings.h"
#include "comm/tusin_dialogs.h"
#include "db/common/accrecord.h"
#include "db/common/date_styles.h"
#include "db/common/string_utils.h"
#include "db/data_module.h"
#include "platform/dialogs.h"
#include "platform/net/ftp_client.h"
#include "ui/progress_dialog.h"
#include "ui/xplbutton.h"

#include <QApplication>
#include <QCheckBox>
#include <QTableWidget>


namespace {

using platform::MsgType;

void Finished(const std::string& text) { platform::MessageDlg(text, MsgType::Information, platform::mbYes); }

// A date of the grid: the era form with the era display on, else yyyy/mm/dd.
std::string GridDate(TDateTime d)
{
    return SystemDef.UseWareki == 1 ? FormatDateSlash("yy/mm/dd", 2, d) : platform::FormatDateTime("yyyy/mm/dd", d);
}

}  // namespace

// ---- the wait form of a transfer ----

void TfmDataTusin::ShowTransferWait(bool send, bool fifthLine)
{
    // FreeWaitForms runs before waitMess_ is assigned, so a form left from an earlier transfer is
    // dealt with before the new one takes its place.
    FreeWaitForms();
    WaitMessOwner = this;
    waitMess_ = std::make_unique<TfmWaitMess>();
    // A kind of 20 or more selects the cloud, a lower one the relay server. TransferCaption,
    // TransferSlot, SendDataSet and ReceiveDataSet repeat this test, so the boundary has to move
    // in all of them together.
    const bool cloud = FSyoriType >= 20;
    waitMess_->resize(435, fifthLine ? 206 : 194);
    if (cloud && !FWaitCaption.empty()) waitMess_->setWindowTitle(QString::fromStdString(FWaitCaption));
    for (int i = 1; i <= 5; ++i) waitMess_->Box(i)->setVisible(i < 5 || fifthLine);
    for (int i = 1; i <= 5; ++i)
        waitMess_->SetStep(i, QString::fromUtf8(TransferCaption(send, i)), i == 1 ? StepState::Running : StepState::Pending);
    waitMess_->show();
}

// The texts are string literals, so the returned pointer stays valid. Cloud or relay changes the
// wording of two lines: 1 on receive and 4 on send. A number outside 1 to 4 gives the fifth text,
// also on receive, where that line is hidden.
const char* TfmDataTusin::TransferCaption(bool send, int line) const
{
    const bool cloud = FSyoriType >= 20;
    switch (line) {
    case 1: return send ? "送信用データ保存" : (cloud ? "クラウドからデータ受信" : "中継サーバーからデータ受信");
    case 2: return send ? "送信用データ圧縮" : "受信データ暗号解読";
    case 3: return send ? "送信用データ暗号化" : "受信データ圧縮解凍";
    case 4: return send ? (cloud ? "クラウドへデータ送信" : "中継サーバーへデータ送信") : "受信データ復元・照合";
    default: return "経営テスボラクラウドへデータ送信";
    }
}

// Line done finished, line done + 1 working.
void TfmDataTusin::TransferStep(bool send, int done)
{
    // Without a wait form the step is dropped, so callers need no check of their own.
    if (!waitMess_) return;
    waitMess_->SetStep(done, QString::fromUtf8(TransferCaption(send, done)), StepState::Done);
    if (done < 5) waitMess_->SetStep(done + 1, QString::fromUtf8(TransferCaption(send, done + 1)), StepState::Running);
}

// Gives a connected client that the caller owns, or null once the failure has been reported. The
// caller has to test for null and need not show another message.
std::unique_ptr<platform::FtpClient> TfmDataTusin::ConnectFtp(const std::string& user)
{
    auto ftp = std::make_unique<platform::FtpClient>(platform::FtpAccount{
        FServerInfo.FtpHost, relay::FtpPortFromEnvironment(), user, FServerInfo.FtpPassword,
        platform::NetLimitsFromEnvironment()});
    try {
        // The lambda borrows ftp by reference and the code below uses the client at once, so the
        // connect must have ended, and its exception must surface here, when RunOffWindow returns.
        tusinwork::RunOffWindow([&] { ftp->Connect(); });
    } catch (const std::exception& e) {
        // The half-made session is closed before the failure is reported, so it is not held open
        // during the report.
        ftp->Disconnect();
        tusinpkg::NetFailure(tusinpkg::FtpFailureText("サーバーの接続に失敗しました。", e));
        return nullptr;
    }
    return ftp;
}

// Slots count from 1: grid row 0 is slot 1. With no current row Qt gives -1, so the result is 0,
// which the range check of the send and the receive turns away. The cloud slot comes from AccInf
// and gets the same check.
int TfmDataTusin::TransferSlot() const
{
    return FSyoriType >= 20 ? AccInf.CLOUD_LINE : grid_->currentRow() + 1;
}

// The use goes to both the request and the exchange around it, and the two have to agree. Callers
// look at Status, Ok, Message and the server time of the outcome separately.
relay::Outcome TfmDataTusin::RelayStamped(const relay::Request& request, relay::Use use)
{
    return tusinpkg::RelayExchange([&](const relay::Client& c) { return c.Stamped(request, use); }, use);
}

// Releases the cloud-share area after a failure; a broken connection is reported.
void TfmDataTusin::ReleaseAfterFailure()
{
    // The CleanUp destructors of the send and the receive call this. An exception leaving a
    // destructor would end the program, so a failed release is caught and reported here.
    try {
        SetCloudShareFlag(AccInf.CLOUD_LINE, 1);
    } catch (const std::exception& e) {
        tusinpkg::NetFailure(tusinpkg::ShareFlagFailure(e));
    }
}

// ---- data-set send ----

bool TfmDataTusin::SendDataSet()
{
    // The result is false when the send went through and true when it was declined, refused or
    // failed. ReceiveDataSet follows the same rule.
    const int kind = FSyoriType;
    const bool cloud = kind >= 20;
    const int slot = TransferSlot();
    // Checked before anything is changed, so no clean-up is needed yet. It also keeps the index
    // slot - 1 into FServerInfo.Slots within 0 to 9.
    if (slot < 1 || slot > 10) return true;
    if (!cloud) {
        const std::string question = "　\r\n中継サーバーの No." + std::to_string(slot) +
                                     " フォルダに、現在利用中のデータを送信します。実行しますか？" + "\r\n ";
        if (platform::MessageDlg(question, MsgType::Confirmation, platform::mbYes | platform::mbNo) != platform::mrYes)
            return true;
    }
    // The clean-up object below holds a reference to pkg and to the two flags, so these must be
    // declared before it in order to outlive it.
    const tusinpkg::Package pkg = tusinpkg::PackageOf(true, cloud, FBackupFileName);
    bool areaTaken = false, handedBack = false;

    // Clean-up in every case.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The destructor runs on every return below and when an exception passes through. It reads the
    // flags by reference and so sees their values at that moment, not those at its creation.
    struct CleanUp {
        TfmDataTusin* form;
        const tusinpkg::Package& pkg;
        bool cloud;
        bool& taken;
        bool& handedBack;
        ~CleanUp()
        {
            form->setEnabled(true);
            QApplication::restoreOverrideCursor();
            form->FreeWaitForms();
            tusinpkg::RemoveFiles(pkg);
            // Only a cloud send that took the area and did not hand it back releases it. If the
            // upload fails after a successful start, taken is true and handedBack false, so the
            // area is released.
            if (cloud && taken && !handedBack) form->ReleaseAfterFailure();
        }
    } cleanUp{this, pkg, cloud, areaTaken, handedBack};
    // Closes the progress dialog and gives the failure result, so that "return fail()" does both.
    // The rest is left to the clean-up object.
    const auto fail = [this] {
        progress_->CloseDialog();
        return true;
    };

    const bool webLine = !cloud && FCloudKind == 1;
    ShowTransferWait(true, webLine);
    setEnabled(false);
    StepPause();

    // Start of use of the cloud-share area.
    if (cloud) {
        const relay::Outcome out =
            RelayStamped(relay::CloudAreaTakenRequest(AccInf, AccInf.CLOUD_LINE), relay::Use::CloudSendStart);
        if (out.HasServerTime) FServerTime = out.ServerTime;
        if (!out.Ok) {
            if (!out.Message.empty()) tusinpkg::NetFailure(out.Message);
            return fail();
        }
        if (!WriteCloudTime(FServerTime)) {
            platform::MessageDlg("ローカルデータの最終更新日付更新エラー", MsgType::Error, platform::mbOK);
            return fail();
        }
        areaTaken = true;
    }

    // The order is fixed: UploadPackage works with the package that MakeSendPackage has built for
    // the same pkg, and the completion request goes out only after both have succeeded.
    if (!MakeSendPackage(pkg, AccInf.PASWORD, tusinpkg::kDataSetTexts)) return fail();
    if (!UploadPackage(pkg, slot, AccInf.WEB_HOLDER, cloud)) return fail();

    // Completion.
    RelaySlotInfo& slotInfo = FServerInfo.Slots[static_cast<std::size_t>(slot - 1)];
    relay::SendValues values = relay::DataSetSendValues(AccInf);
    // Kind 20 reports the version in FCloudVersion; the other kinds keep the one DataSetSendValues
    // took from AccInf.
    if (kind == 20) {
        values.VerMajor = FCloudVersion.Major;
        values.VerMinor = FCloudVersion.Minor;
    }
    try {
        const relay::Outcome out =
            RelayStamped(relay::SendDoneRequest(cloud ? relay::kCloudSendDone : relay::kSendDone, AccInf, slot, values),
                         relay::Use::SendComplete);
        // An answer with a status updates the slot's times before Ok is tested, so the times the
        // server gave are kept even when the completion is refused.
        if (!out.Status.empty()) {
            if (!cloud) {
                relay::ApplySendStamp1820(slotInfo, out.Stamped.Stamp);
            } else {
                if (out.HasServerTime) FServerTime = out.ServerTime;
                slotInfo.RecvTime = slotInfo.RecvShow = "-";
            }
        }
        if (!out.Ok) {
            if (!out.Message.empty()) tusinpkg::NetFailure(out.Message);
            return fail();
        }
        if (cloud) {
            // Set before the local time is written: the server has accepted the completion by now,
            // so a failing WriteCloudTime must not make the clean-up release the area.
            handedBack = true;
            if (!WriteCloudTime(FServerTime)) {
                platform::MessageDlg("ローカルデータの送信時間更新エラー", MsgType::Error, platform::mbOK);
                return fail();
            }
        }
    } catch (const std::exception&) {
        tusinpkg::NetFailure("　\r\n送信エラー\r\n ");
        return fail();
    }

    // The slot's grid row.
    if (!cloud) {
        QTableWidget* grid = PerfectGrid1();
        const int row = slot - 1;
        // The grid grows when needed, so that the slot's row and columns up to 6 exist before
        // cells are set. Slot 10 needs at least 10 rows.
        if (grid->rowCount() <= row) grid->setRowCount(row + 1);
        if (grid->columnCount() < 7) grid->setColumnCount(7);
        auto set = [grid, row](int col, const std::string& text) {
            // QTableWidget gives null for a cell that was not filled before. A new item is created
            // for it and from then on belongs to the grid.
            if (!grid->item(row, col)) grid->setItem(row, col, new QTableWidgetItem);
            grid->item(row, col)->setText(QString::fromStdString(text));
        };
        set(1, AccInf.ENTTEXT);
        set(2, std::to_string(AccInf.NENDO) + "期");
        set(3, GridDate(AccInf.KISHU) + " ～ " + GridDate(AccInf.KIMATU));
        set(4, slotInfo.SendShow);
        set(5, slotInfo.RecvShow);
        set(6, VersionLabel(AccInf.DataVerMajor, AccInf.DataVerMinor1));
    }

    // The hand-over to the web analysis service.
    if (FCloudKind == 1) {
        if (waitMess_) {
            waitMess_->SetStep(4, QString::fromUtf8(TransferCaption(true, 4)), StepState::Done);
            waitMess_->SetStep(5, QString::fromUtf8(TransferCaption(true, 5)), StepState::Running);
        }
        StepPause();
        // The data set has been sent and its completion accepted by this point. A failure here
        // still makes the whole send return true, but does not undo that.
        if (!SendToWebAnalysis()) return fail();
        if (waitMess_) waitMess_->SetStep(5, QString::fromUtf8(TransferCaption(true, 5)), StepState::Done);
        StepPause();
    } else {
        if (waitMess_) waitMess_->SetStep(4, QString::fromUtf8(TransferCaption(true, 4)), StepState::Done);
        StepPause();
    }
    // Done ahead of the clean-up object so that the closing message stands over an enabled form
    // without the wait form. The clean-up repeats FreeWaitForms and setEnabled, so both must bear
    // a second call.
    FreeWaitForms();
    LeaveTopmost();
    setEnabled(true);
    activateWindow();
    progress_->CloseDialog();
    if (!cloud) Finished("　\r\nデータ送信処理が終了しました。\r\n ");
    return false;
}

// ---- data-set receive ----

bool TfmDataTusin::ReceiveDataSet()
{
    const int kind = FSyoriType;
    const bool cloud = kind >= 20;
    const int slot = TransferSlot();
    if (slot < 1 || slot > 10) return true;
    RelaySlotInfo& slotInfo = FServerInfo.Slots[static_cast<std::size_t>(slot - 1)];

    // Checks, without the clean-up.
    if (cloud) {
        // Compared before anything is transferred. UnpackPackage later works with AccInf.PASWORD,
        // so a data set stored under another password is turned away here, before the current data
        // is touched.
        if (slotInfo.DataPassword != AccInf.PASWORD) {
            tusinpkg::Warning("　\r\nクラウドデータと現在利用中のデータではパスワードが一致しません。\r\n ");
            return true;
        }
    } else {
        // A slot whose name is empty after full-width trimming counts as holding no data.
        if (TrimFullWidth(slotInfo.DataName).empty()) {
            platform::MessageDlg("　\r\n選択したフォルダには、データは存在しません。\r\n ", MsgType::Information,
                                 platform::mbOK);
            return true;
        }
        if (slotInfo.DataPassword != AccInf.PASWORD) {
            tusinpkg::Warning("　\r\n選択したデータと現在利用中のデータではパスワードが一致しません。\r\n ");
            return true;
        }
        if (platform::MessageDlg(
                "　\r\n受信処理を開始します。現在利用中のデータが中継サーバーのデータで上書きされます。実行しますか？\r\n ",
                MsgType::Confirmation, platform::mbYes | platform::mbNo) != platform::mrYes)
            return true;
        F12()->setEnabled(false);
        F5()->setEnabled(false);
    }

    const tusinpkg::Package pkg = tusinpkg::PackageOf(false, cloud, FBackupFileName);
    // The area counts as possibly taken once this run's 1833 went out and no
    // status other than "000" came back (another computer may hold it then).
    bool mayHaveTaken = false, done = false;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    struct CleanUp {
        TfmDataTusin* form;
        const tusinpkg::Package& pkg;
        bool cloud;
        bool& mayHaveTaken;
        bool& done;
        ~CleanUp()
        {
            // The release comes first, while the form is still disabled. The done flag is set as
            // the last step, so a failure after the restore also leads here with done still false.
            if (cloud && !done && mayHaveTaken) form->ReleaseAfterFailure();
            form->setEnabled(true);
            form->F12()->setEnabled(true);
            form->F5()->setEnabled(true);
            QApplication::restoreOverrideCursor();
            form->FreeWaitForms();
            tusinpkg::RemoveFiles(pkg);
        }
    } cleanUp{this, pkg, cloud, mayHaveTaken, done};

    // The kind is read now because the restore replaces the data it is stored in. Both values are
    // cleared first, so that nothing from an earlier run remains if the read finds no setting.
    if (ConnectMode == 0) {
        FGassanKubun.clear();
        FGassanCount.clear();
        ReadGassanKubun();
    }
    ShowTransferWait(false, false);
    StepPause();
    setEnabled(false);
    F12()->setEnabled(false);
    F5()->setEnabled(false);

    // MakeFolder gives the reason of a failure as text; an empty text means success.
    if (const std::string why = tusinpkg::MakeFolder(pkg.Folder); !why.empty()) {
        tusinpkg::NetFailure(tusinpkg::WithReason("　\r\n受信用フォルダの作成に失敗しました。\r\n ", why));
        return true;
    }

    // Start of use of the cloud-share area.
    if (cloud) {
        const relay::Outcome out =
            RelayStamped(relay::CloudAreaTakenRequest(AccInf, AccInf.CLOUD_LINE), relay::Use::CloudReceiveStart);
        mayHaveTaken = out.Status.empty() || out.Status == relay::kStatusOk;
        if (out.HasServerTime) FServerTime = out.ServerTime;
        if (!out.Ok) {
            if (!out.Message.empty()) tusinpkg::NetFailure(out.Message);
            return true;
        }
    }

    // The unpacking starts only after a complete download, and the restore only after both
    // succeeded.
    if (!DownloadPackage(pkg, slot, AccInf.WEB_HOLDER) || !UnpackPackage(pkg, AccInf.PASWORD)) return true;

    // Restore and verification.
    if (!RestoreReceived(true)) return true;
    if (waitMess_) waitMess_->SetStep(4, QStringLiteral("受信データ復元"), StepState::Done);
    StepPause();
    LeaveTopmost();
    activateWindow();
    progress_->CloseDialog();

    // The combined-data kind kept from before the restore.
    if (ConnectMode != 0) {
        // With ConnectMode other than 0 no earlier kind was read above, so the received data is
        // set to "0".
        FGassanKubun = FGassanCount = "0";
        WriteGassanKubun();
    } else if (FGassanKubun == "1" || FGassanKubun == "2" || FGassanKubun == "10") {
        // The earlier kinds "1", "2" and "10" win over the one that came with the data. An earlier
        // "0" keeps a received "1" but turns a received "10" into "0". For other values, the empty
        // one included, the received kind stays.
        WriteGassanKubun();
    } else if (FGassanKubun == "0") {
        ReadGassanKubun();
        if (FGassanKubun == "10") {
            // Distributed data received into normal data becomes normal.
            FGassanKubun = FGassanCount = "0";
            WriteGassanKubun();
        }
    }
    // The kind written above may still be in an open transaction, so it is committed before the
    // remaining steps can return with a failure.
    if (DM && DM->IBTransactionDEF.InTransaction()) DM->IBTransactionDEF.Commit();
    FreeWaitForms();

    if (kind == 21 && !WriteCloudTime(FServerTime)) {
        platform::MessageDlg("ローカルデータの最終更新日付更新エラー", MsgType::Error, platform::mbOK);
        return true;
    }
    // Only kind 2 reports its completion to the relay server. The local data has been replaced by
    // then, so a failure here returns true without bringing the old data back.
    if (kind == 2) {
        try {
            const relay::Outcome out = RelayStamped(relay::ReceiveDoneRequest(AccInf, slot), relay::Use::ReceiveComplete);
            if (!out.Status.empty()) {
                relay::ApplyReceiveStamp1830(slotInfo, out.Stamped.Stamp);
                QTableWidget* grid = PerfectGrid1();
                const int row = slot - 1;
                // The receive does not enlarge the grid as the send does: the time is shown only
                // if the row and column 5 exist.
                if (grid->rowCount() > row && grid->columnCount() > 5) {
                    if (!grid->item(row, 5)) grid->setItem(row, 5, new QTableWidgetItem);
                    grid->item(row, 5)->setText(QString::fromStdString(slotInfo.RecvShow));
                }
            }
            if (!out.Ok) {
                if (!out.Message.empty()) tusinpkg::NetFailure(out.Message);
                return true;
            }
        } catch (const std::exception&) {
            tusinpkg::NetFailure("　\r\n受信完了処理エラー\r\n ");
            return true;
        }
    }
    // Every return above leaves this false, and for a cloud receive that lets the clean-up release
    // the area.
    done = true;
    if (!cloud) Finished("　\r\nデータ受信処理が終了しました。\r\n ");
    return false;
}
