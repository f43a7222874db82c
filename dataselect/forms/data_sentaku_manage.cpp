// The data-selection dialog's cloud-share setting, data places (server modes)
// and the details button.
#include "dataselect/forms/data_sentaku_box.h"

#include "comm/data_tusin.h"
#include "comm/tusin_settei.h"
#include "dataselect/forms/data_place_box.h"
#include "dataselect/forms/data_sentaku_helpers.h"
#include "dataselect/forms/data_syosai_info_box.h"
#include "db/common/message_dialogs.h"
#include "db/common/string_utils.h"
#include "db/common/versions.h"
#include "db/data_infomation.h"
#include "db/data_module.h"
#include "platform/dialogs.h"
#include "ui/key_controls.h"
#include "ui/off_window.h"
#include "ui/qt_convert.h"
#include "ui/xplbutton.h"

#include <QEvent>
#include <QFocusEvent>
#include <QToolButton>


namespace {

// Puts each text in its own slot of Lines, from index 0 up; the callers below pass two or three.
void InformLines(std::initializer_list<const char*> lines)
{
    TMessage2InfoRec m;
    InitMessage2Info(2, m);
    std::size_t i = 0;
    for (const char* line : lines) m.Lines[i++].Text = line;
    ShowMessageBox2(m);
}

// Gives each operation a fresh TDataInfomation that carries the dialog's current ConnectMode.
TDataInfomation Info()
{
    TDataInfomation di;
    di.DataConnectMode = static_cast<std::uint8_t>(ConnectMode);
    return di;
}

}  // namespace

// The dialog reaches its sub-dialogs and transfers through these replaceable functions, and their
// results steer the handlers below: btnCloudShareClick goes on only when the settings return 0.
std::function<int(TfrmTusinSettei&, const std::string&)> TDataSentakuBox::RunCloudSettings =
    [](TfrmTusinSettei& form, const std::string& folder) { return form.ExecuteCloudShare(folder); };
std::function<int(TfmDataTusin&, const std::string&)> TDataSentakuBox::RunCloudSend =
    [](TfmDataTusin& tusin, const std::string& folder) { return tusin.CloudShareSend(folder, "", false); };
std::function<int(TfmDataTusin&, const std::string&)> TDataSentakuBox::RunCloudReceive =
    [](TfmDataTusin& tusin, const std::string& folder) { return tusin.CloudShareReceive(folder, false); };
// The handlers take 1 from these two dialogs as confirmed; any other answer leaves the place list
// or the edited fields unapplied.
std::function<int(TDataPlaceBox&)> TDataSentakuBox::RunPlaceDialog = [](TDataPlaceBox& d) { return d.exec(); };
std::function<int(TDataSyosaiInfoBox&)> TDataSentakuBox::RunSyosaiDialog = [](TDataSyosaiInfoBox& d) { return d.exec(); };

// Built on first use and then kept, so later calls see the same object and the places it holds.
TDataPlaceBox& TDataSentakuBox::PlaceBox()
{
    if (!places_) places_ = new TDataPlaceBox(this);
    return *places_;
}

TDataSyosaiInfoBox& TDataSentakuBox::SyosaiBox()
{
    if (!syosai_) syosai_ = new TDataSyosaiInfoBox(this);
    return *syosai_;
}

// ---- cloud share ----

void TDataSentakuBox::btnCloudShareClick()
{
    const int row = CurrentRow();
    if (!cloudOffered_ || !btnCloudShare->isEnabled() || row < 0 || row >= GridRowCount()) return;
    const std::string folder = RowDataPath(row);
    // In modes 1 and 2 the folder is checked before anything else. An exception counts as a failed
    // check, and any result but 1 only refreshes the row and stops.
    if (ConnectMode == 1 || ConnectMode == 2) {
        int check = -1;
        try {
            check = CheckDataFolder(folder);
        } catch (...) {
            check = -1;
        }
        if (check != 1) {
            DataListRefresh(row);
            return;
        }
    }
    const TDataListRec& rec = RowRec(row);
    // The three parts are joined with dots before the comparison: 11, 0 and 1 give "11.0.1", the
    // lowest version the message accepts.
    if (!VersionNewer(FormatText("%d.%d.%d", rec.VER_MAJOR, rec.VER_MINOR1, rec.VER_MINOR2), "11.0.0")) {
        InformLines({"データバージョンが \"Ver11.0.1\" に達していないため、クラウドシェアはご利用できません。",
                     "クラウドシェアを利用するには、データを選択しデータ更新をおこなってください。"});
        return;
    }
    if (rec.GASSAN == gkGassan || rec.GASSAN == gkHonshi || rec.GASSAN == gkBunsan) {
        sentaku_ui::Inform("合算・分散データはクラウドシェアの設定はおこなえません。");
        return;
    }
    if (SharedState(rec) == 1) {
        InformLines({"共有保管データはクラウドシェアの設定はおこなえません。", "[共有取得]ボタンを押してデータを取得してください。",
                     "※[共有データの取得と保管を自動化する]にチェックがある場合は、チェックを外すと[共有取得]ボタンが有効になります。"});
        return;
    }
    // Runs before the verification and the password check, so both work on the folder after the
    // shared copy has been synchronised; false ends the click here.
    if (!SyncSharedCopy()) return;
    // A result of 0 marks the row as broken: DATA_STATUS becomes 1 and the refresh follows,
    // without opening the settings.
    if (DM->fnDataVerify(SystemDef.HostName, folder, 0, 0) == 0) {
        RowRecord(row).DATA_STATUS = 1;
        DataListRefresh(row);
        return;
    }
    if (!DM->SetJobControl("RvTusinSettei", "SyoriType=1")) {
        InformLines({"ログインしたオペレータの処理レベルでは起動が認められていません。",
                     "一度、データを選択し、「拡張機能」＞「オペレータ登録」より「処理レベル設定」を開き、",
                     "当該レベルの「通信設定」メニューの起動を許可してください。"});
        return;
    }
    TDataInfomation di = Info();
    // Both open the data set (the password asked for on the window thread).
    if (!offwindow::OffWindow([&] { return di.IsDataPasswordAuth(folder) && di.IsDataSiyouKengen(folder); })) return;
    if (!tusinSettei_) tusinSettei_ = new TfrmTusinSettei(this);
    bool changed = false;
    // Repeats until the settings are cancelled or a send ends without an error code. A non-zero
    // result from the settings leaves with changed still false. A send result of 3 shows the
    // message and opens the settings again, while 0 or 10 falls through and sets changed. Without
    // an upload, confirmed settings count as a change at once.
    for (;;) {
        if (RunCloudSettings(*tusinSettei_, folder) != 0) break;
        if (tusinSettei_->FResultArea != 0 && tusinSettei_->FUploadLocal) {
            // The list and the keys rest while the data set travels.
            PerfectGrid1->setEnabled(false);
            PanelBottom->setEnabled(false);
            UpdateKeyCaptions();
            const int sent = RunCloudSend(*tusin_, folder);
            // Both controls come back before the result is looked at, so the retry and the normal
            // end each find them enabled.
            PerfectGrid1->setEnabled(true);
            PanelBottom->setEnabled(true);
            if (sent >= 1 && sent <= 9) {
                sentaku_ui::Inform("クラウドシェア送信処理でエラーが発生しました。設定画面を開きます。");
                continue;
            }
        }
        changed = true;
        break;
    }
    // The row count is tested again here and after each refresh, because the list may have become
    // shorter than row by then.
    if (changed && row < GridRowCount()) {
        TDataListRec& target = RowRecord(row);
        // The record keeps only whether sharing is on: an area of 2 is stored as 1, an area of 0
        // as 0.
        target.CLOUD = tusinSettei_->FResultArea != 0 ? 1 : 0;
        const int cloud = target.CLOUD;
        // A flushed write: off the window thread.
        offwindow::RunOffWindow(
            [&] { di.WriteIniValue(folder, "DATAINFO", "CLOUD_SHARE", TVariant(cloud), false); });
        SaveListRec(target);
        DataListRefresh(row);
        if (row < GridRowCount() && SharedState(row) == 2) {
            // StoreShared takes no row argument, so the row is selected first. On success the mark
            // goes to the list entry of the parent row, also when row itself is a child.
            SelectGridRow(row);
            if (StoreShared(true) == 1)
                SetSharedMark(1, data_.at(static_cast<std::size_t>(GridRow(ParentRow(row)).Entry())));
        }
    }
    // Also reached after a cancel, so the row is redrawn and selected whether or not anything
    // changed.
    if (row < GridRowCount()) {
        DataListRefresh(row);
        SelectGridRow(row);
    }
    PerfectGrid1->setFocus();
    UpdateKeyCaptions();
}

// ---- data places ----

void TDataSentakuBox::FillPlaceCombo()
{
    // Each name ends with a carriage return, and text after the last one is not added: "A\rB\r"
    // gives two items, "A\rB" only the first.
    std::string names;
    PlaceBox().GetPlaceNames(names);
    // Held until the index is set, because clearing, filling and selecting can signal a change,
    // which cmbDataManChange must not take for the user's choice.
    fillingPlaces_ = true;
    cmbDataMan->clear();
    for (std::size_t start = 0, end; (end = names.find('\r', start)) != std::string::npos; start = end + 1)
        cmbDataMan->addItem(Q(names.substr(start, end - start)));
    // Selects by record number, not by position, so the choice survives a reordered list. If
    // placeRec_ is gone, record 0 is taken, and placeRec_ and placePath_ are then read back from
    // the index actually chosen.
    int index = PlaceBox().IndexOfPlace(placeRec_);
    if (index < 0) index = PlaceBox().IndexOfPlace(0);
    cmbDataMan->setCurrentIndex(index);
    fillingPlaces_ = false;
    placeRec_ = PlaceBox().GetPlaceRec(index);
    if (placeRec_ < 0) placeRec_ = 0;
    PlaceBox().GetPlacePath(index, placePath_);
}

// Only notes that a choice is under way; the list is loaded later by cmbDataManExit. Until then
// the grid and search buttons stay disabled, so the rows of the previous place cannot be used
// under the new place's name.
void TDataSentakuBox::cmbDataManChange()
{
    if (fillingPlaces_) return;
    placeChanging_ = true;
    btnDataMan->SetTabStop(true);
    btnSearch->setEnabled(false);
    btnSearchCancel->setEnabled(false);
    PerfectGrid1->setEnabled(false);
    UpdateKeyCaptions();
}

void TDataSentakuBox::cmbDataManExit()
{
    // Cleared first, so that a focus change caused further down does not make eventFilter call
    // this method again.
    placeChanging_ = false;
    const int index = cmbDataMan->currentIndex();
    placeRec_ = std::max(PlaceBox().GetPlaceRec(index), 0);
    PlaceBox().GetPlacePath(index, placePath_);
    btnDataMan->SetTabStop(false);
    btnSearch->setEnabled(true);
    // Cancelling a search is offered only while the conditions are in force.
    btnSearchCancel->setEnabled(cond_.JYOKENUSE == 1);
    PerfectGrid1->setEnabled(true);
    // An empty place shows an empty list rather than the rows of the place before.
    const int count = LoadList();
    DrawList(-1);
    if (count > 0) {
        PerfectGrid1->setFocus();
        if (GridRowCount() > 0) SelectGridRow(0);
    }
    UpdateKeyCaptions();
}

void TDataSentakuBox::btnDataManClick()
{
    // Remembered before the dialog runs, since editing the places can move or remove the current
    // one. FillPlaceCombo overwrites placeRec_ with its fallback, so the test afterwards must use
    // rec.
    const int rec = PlaceBox().GetPlaceRec(cmbDataMan->currentIndex());
    TDataPlaceBox& box = PlaceBox();
    box.ApplySettings(1);
    if (RunPlaceDialog(box) == 1) {
        placeRec_ = rec;
        FillPlaceCombo();
        // Only when the place has disappeared does the dialog switch to record 0 and reload the
        // list; otherwise the rows shown stay as they are.
        if (PlaceBox().IndexOfPlace(rec) < 0) {
            placeRec_ = 0;
            PlaceBox().GetPlacePathByRec(0, placePath_);
            cmbDataManExit();
        }
    }
    UpdateKeyCaptions();
}

// Since placeChanging_ is set only by a change of the combo, merely passing the focus through it
// loads nothing. The event still goes on to the base class.
bool TDataSentakuBox::eventFilter(QObject* watched, QEvent* event)
{
    // Leaving the place box (not for its own drop-down list) shows the place chosen.
    if (watched == cmbDataMan && event->type() == QEvent::FocusOut && placeChanging_ &&
        static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason)
        cmbDataManExit();
    return TBSDI::eventFilter(watched, event);
}

// ---- details ----

void TDataSentakuBox::btnDataInfoClick()
{
    // The grid is disabled while a place is being chosen or a data set is being sent.
    if (!PerfectGrid1->isEnabled()) {
        sentaku_ui::Inform("データリストが応答状態ではないので処理は行えません。");
        return;
    }
    const int row = CurrentRow();
    if (row < 0 || row >= GridRowCount()) return;
    const std::string folder = RowDataPath(row);
    {
        const TDataListRec& rec = RowRec(row);
        // Skips entries whose KISHU and KIMATU are both 0 and those already marked. A failed
        // verification marks the row, yet the details still open as long as the row exists.
        if ((rec.KISHU != 0 || rec.KIMATU != 0) && rec.DATA_STATUS == 0 &&
            DM->fnDataVerify(SystemDef.HostName, folder, 0, 0) == 0) {
            RowRecord(row).DATA_STATUS = 1;
            DataListRefresh(row);
            UpdateKeyCaptions();
            if (row >= GridRowCount()) return;
        }
    }
    // A copy, because the box holds a pointer to it while the dialog runs and the row's own record
    // is changed afterwards. The pointer is reset as soon as the dialog returns, before this local
    // goes out of scope.
    const TDataListRec shown = RowRec(row);
    TDataSyosaiInfoBox& box = SyosaiBox();
    box.ServerMode = 0;
    box.ListRec = &shown;
    box.DataPath = folder;   // as spelt: paths are never upper-cased here
    box.ListName = shown.ENTTEXT;
    box.UpdateLock = shown.UPDATE_LOCK;
    box.ReadOnlyFlag = shown.READ_ONLY;
    box.CanEdit = SharedState(shown) != 1;
    box.DataPlace = ConnectMode == 0 ? 0 : placeRec_;
    box.ApplySettings(1);
    const int answer = RunSyosaiDialog(box);
    box.ListRec = nullptr;
    if (row >= GridRowCount()) return;
    if (answer == 1) {
        TDataListRec& rec = RowRecord(row);
        const int state = CheckDataState(folder, true, false);
        // State 1 allows the edits to be written in every mode, state 2 only when ConnectMode is
        // not 0. In other states the edited name and flags are dropped, but the status clearing
        // and the save below still run.
        if (state == 1 || (ConnectMode != 0 && state == 2)) {
            TDataInfomation di = Info();
            TDataInfomationRec fresh;
            di.InitDataInfoRec(fresh);
            fresh.DataListName = box.ListName;
            fresh.UpdateLock = box.UpdateLock;
            fresh.ReadOnly = box.ReadOnlyFlag;
            // The company data's write and the flushed writes below: off the window thread.
            offwindow::RunOffWindow([&] { di.UpdateDataInfomation(SystemDef.HostName, folder, fresh); });
            rec.ENTTEXT = rec.DispName = fresh.DataListName;
            rec.UPDATE_LOCK = box.UpdateLock;
            rec.READ_ONLY = box.ReadOnlyFlag;
            // Children are renumbered only when the renamed row is a parent.
            if (!GridRow(row).IsChild()) ctl_->NumberChildNames(data_.at(static_cast<std::size_t>(GridRow(row).Entry())));
            offwindow::RunOffWindow([&] {
                di.WriteIniValue(folder, "DATAINFO", "DATALISTNAME", TVariant(rec.ENTTEXT), false);
                di.WriteIniValue(folder, "DATASTS", "UPDATE_LOCK", TVariant(rec.UPDATE_LOCK), false);
                di.WriteIniValue(folder, "DATASTS", "READ_ONLY", TVariant(rec.READ_ONLY), false);
            });
            // Only a shared data set has a row in the server's list.
            if (ConnectMode == 0 && rec.NETDRIVE == 1) {
                try {
                    SaveServerDataRec(rec);
                } catch (...) {
                    // The local row is written below; the server list catches up on the next store.
                }
            }
        }
        // Must come before SaveRowRecord, which stores the cleared DATALOCK together with the
        // other changes.
        if (box.StatusClear) {
            SetDataStatus(folder, 1);
            copyPending_ = false;
            rec.DATALOCK = 0;
        }
        SaveRowRecord(row);
        DrawList(DisplayIndex(row));
        NeedsDataUpdate(row, true);
        SelectGridRow(row);
    }
    // Independent of the answer: a rebuild done inside the dialog takes effect even if the dialog
    // was then cancelled.
    if (box.Rebuilt && row < GridRowCount()) {
        RowRecord(row).DATA_STATUS = 0;
        SaveRowRecord(row);
        DrawList(DisplayIndex(row));   // no longer drawn broken, so the refresh reads the folder
        DataListRefresh(row);
        SelectGridRow(row);
    }
    UpdateKeyCaptions();
}
