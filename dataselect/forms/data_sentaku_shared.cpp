// The data-selection dialog's shared data (stand-alone mode): a row whose
// data set lives in an area of a shared server is fetched into its local slot
// before work and stored back afterwards, by hand or around the choice.
#include "dataselect/forms/data_sentaku_box.h"

#include "dataselect/forms/server_sentaku_box.h"
#include "db/common/message_dialogs.h"
#include "db/common/string_utils.h"
#include "db/data_infomation.h"
#include "db/data_module.h"
#include "platform/dialogs.h"
#include "platform/thread.h"
#include "ui/key_controls.h"
#include "ui/off_window.h"
#include "ui/progress_dialog.h"
#include "ui/qt_convert.h"

#include <QToolButton>

#include <filesystem>


namespace {

// Anything but Yes counts as a refusal, closing the box included.
bool Confirmed(const char* question)
{
    return platform::MessageDlg(question, platform::MsgType::Confirmation, platform::mbYes | platform::mbNo) ==
           platform::mrYes;
}

bool IsCombined(int gassan) { return gassan == gkGassan || gassan == gkHonshi; }

// Built anew for each use, so it takes the ConnectMode of that moment.
TDataInfomation LocalInfo()
{
    TDataInfomation di;
    di.DataConnectMode = static_cast<std::uint8_t>(ConnectMode);
    return di;
}

}  // namespace

std::function<int(TServerSentakuBox&)> TDataSentakuBox::RunServerDialog = [](TServerSentakuBox& d) { return d.exec(); };

// 0 is a row that is not shared, 1 a shared row that is not fetched, 2 a shared row whose data is
// now in the local slot (KYOYULOCK 1).
int TDataSentakuBox::SharedState(const TDataListRec& rec)
{
    if (rec.NETDRIVE != 1) return 0;
    return rec.KYOYULOCK == 1 ? 2 : 1;
}

int TDataSentakuBox::SharedState(int row) const
{
    // A row outside the grid counts as not shared, so callers may pass the result of CurrentRow
    // unchecked.
    if (row < 0 || row >= GridRowCount()) return 0;
    return SharedState(RowRec(row));
}

// Gives the record in data_ itself, so changes stay. Child numbers start at 1: child 1 is
// Children[0]. The reference must not be kept over a change of the list; at() throws for a wrong
// index.
TDataListRec& TDataSentakuBox::RowRecord(int row)
{
    const TSentakuGridRow& r = GridRow(row);
    TDataSentakuRec& entry = data_.at(static_cast<std::size_t>(r.Entry()));
    if (!r.IsChild()) return entry;
    return entry.Children.at(static_cast<std::size_t>(r.ChildIndex() - 1));
}

void TDataSentakuBox::SaveRowRecord(int row)
{
    const TDataListRec& rec = RowRecord(row);
    // Children and top rows are stored by different calls; this is the place that picks the right
    // one for a grid row.
    if (GridRow(row).IsChild()) ctl_->UpdateDataListChildRecord(rec, 1, true);
    else SaveListRec(rec);
}

// The job starts once the window is shown and runs off the window thread, while the callers' local
// variables are held by reference. They read their result only after this method has come back.
void TDataSentakuBox::WithProgress(const char* caption, const char* text, const std::function<void()>& job)
{
    TxAnimeProgressDialog progress(this);
    progress.SetCaption(QString::fromUtf8(caption));
    progress.SetInfoLabel(QString::fromUtf8(text));
    progress.SetAviFile(Q(SystemDef.ExeFolder + "/progress.avi"));
    progress.SetCancelBtnShow(false);
    // A message of the back end is not hidden behind the progress window
    // (asked for by the job off the window thread, done by the window thread).
    ctl_->CloseProgressProc = [&progress] {
        platform::Synchronize([&progress] {
            progress.PlayAnimation(false);
            if (QWidget* w = progress.Handle()) w->hide();
        });
    };
    // The job copies data sets between the server folder and this computer:
    // off the window thread.
    progress.OnShow = [&](QWidget*) { offwindow::RunOffWindow(job); };
    try {
        progress.Execute(this);
    } catch (...) {
        // The procedure holds a reference to the local window, so it is cleared on the error path
        // and on the normal one; a later call would otherwise reach a destroyed object.
        ctl_->CloseProgressProc = nullptr;
        progress.CloseDialog();
        throw;
    }
    ctl_->CloseProgressProc = nullptr;
    progress.CloseDialog();
    activateWindow();
    raise();
}

int TDataSentakuBox::FetchShared(bool quiet)
{
    const int row = CurrentRow();
    if (row < 0 || row >= GridRowCount()) return 0;
    if (!quiet && !Confirmed("共有データの取得を行います。よろしいですか？")) return 0;
    // A combined set is fetched as a whole: from a child row the work goes to its parent, and the
    // parent is selected afterwards.
    const int top = ParentRow(row);
    // Noted before the fetch, because DrawList needs the position to show the same part of the
    // list again.
    const int position = DisplayIndex(top);
    TDataSentakuRec& entry = data_.at(static_cast<std::size_t>(GridRow(top).Entry()));
    int result = 0;
    WithProgress("共有データ受信中", "共有データから受信中…", [&] { result = ctl_->KyoyuDataDown(entry, quiet ? 1 : 0); });
    if (result == 1) {
        DrawList(position);
        DataListRefresh(top);
        SelectGridRow(top);
    } else {
        const std::string folder = RowDataPath(top);
        // The fetch did not succeed, so the local slot is marked 1, not fetched.
        offwindow::RunOffWindow([&] { LocalInfo().SetShareStatus(folder, 1); });   // a flushed write
    }
    UpdateKeyCaptions();
    return result;
}

int TDataSentakuBox::StoreShared(bool quiet)
{
    const int row = CurrentRow();
    if (row < 0 || row >= GridRowCount()) return 0;
    const int top = ParentRow(row);
    const int position = DisplayIndex(top);
    TDataSentakuRec& entry = data_.at(static_cast<std::size_t>(GridRow(top).Entry()));
    // A damaged row ends the store with 0 before anything is sent, so the copy on the server stays
    // as it was.
    if (DM->fnDataVerify(SystemDef.HostName, RowDataPath(row), 0, quiet ? 1 : 0) == 0) {
        RowRecord(row).DATA_STATUS = 1;
        DataListRefresh(row);
        UpdateKeyCaptions();
        return 0;
    }
    if (IsCombined(entry.GASSAN)) {
        bool broken = entry.DATA_STATUS == 1;
        // Data already marked broken is not verified again. A failed check marks the record, so
        // the redrawn list shows which member is damaged.
        auto verify = [&](TDataListRec& rec, const std::string& folder) {
            if (rec.DATA_STATUS == 1) return false;
            if (DM->fnDataVerify(SystemDef.HostName, folder, 0, 1) != 0) return true;
            rec.DATA_STATUS = 1;
            return false;
        };
        if (!broken && !verify(entry, RowDataPath(top))) broken = true;
        // Goes through all children even after one has failed, so that each damaged one gets its
        // mark.
        for (TDataListRec& child : entry.Children)
            if (!verify(child, child.FullPath.empty() ? child.PASNAME : child.FullPath)) broken = true;
        if (broken) {
            DrawList(position);
            if (!quiet) {
                TMessage2InfoRec m;
                InitMessage2Info(2, m);
                m.Lines[0].Text = "合算・分散データに破損したデータが存在するため、共有データの保管を中止します。";
                m.Lines[1].Text = "データのバックアップを行っている場合は、適正な方法で破損前の状態へ戻して下さい。";
                m.Lines[2].Text = "ご不明な点がございましたら、お問い合わせ先をご確認の上ご連絡下さい。";
                ShowMessageBox2(m);
                UpdateKeyCaptions();
                return 0;
            }
        }
    }
    if (!quiet && !Confirmed("共有データの保管を行います。よろしいですか？")) return 0;
    int result = 0;
    WithProgress("共有データ送信中", "共有データへ送信中…", [&] { result = ctl_->KyoyuDataUp(entry, quiet ? 1 : 0); });
    if (result == 1) {
        DrawList(position);
        SelectGridRow(top);
    }
    UpdateKeyCaptions();
    return result;
}

bool TDataSentakuBox::SyncSharedCopy()
{
    const int row = CurrentRow();
    // Only a shared row that is not fetched needs work. In server mode, for rows that are not
    // shared and for rows already fetched, the local data is used as it is.
    if (ConnectMode != 0 || SharedState(row) != 1) return true;
    if (FetchShared(true) != 1) return false;
    // The data is stored straight back, so the row does not stay fetched just because it was
    // saved.
    return StoreShared(true) > 0;
}

void TDataSentakuBox::SetSharedMark(int lock, TDataSentakuRec& entry)
{
    // The record and the information files count differently: lock 1 is written as state 2,
    // anything else as 1.
    const Byte state = lock == 1 ? 2 : 1;
    TDataInfomation di = LocalInfo();
    // Keeps three places in step: the list record, the local data set and the server's folder.
    // PASNAME is the server's path here, so the local one comes from FullPath or is built.
    auto mark = [&](TDataListRec& rec) {
        rec.KYOYULOCK = lock;
        const std::string local = rec.FullPath.empty() ? ctl_->BuildFullPath(rec) : rec.FullPath;
        offwindow::RunOffWindow([&] { di.SetShareStatus(local, state); });   // a flushed write
        ServerBox().SetShareState(rec.PASNAME, state);
    };
    mark(entry);
    ctl_->UpdateDataListRecord(entry, 0, true);
    for (TDataListRec& child : entry.Children) {
        mark(child);
        ctl_->UpdateDataListChildRecord(child, 0, true);
    }
}

bool TDataSentakuBox::UnassignShared()
{
    const int row = CurrentRow();
    if (row < 0 || row >= GridRowCount()) return false;
    const TSentakuGridRow& g = GridRow(row);
    TMessageInfoRec box;
    InitMessageInfo(box);
    box.Kind = 0;
    box.Caption = "共有データの割当解除";
    box.MainText = "選択した共有データの割り当てを解除します。\rよろしいですか？";
    box.MainColor = clRed;
    box.Lines = {"【データ名】", "　" + g.Cells[sentaku_col::Name], "", "【会計期間】", "　" + g.Cells[sentaku_col::Kikan], "",
                 "【共有データフォルダ】", "　" + g.Cells[sentaku_col::Folder]};
    if (ShowMessageBox(box) != 1) return false;
    TDataListRec& rec = RowRecord(row);
    // The three values are read before the record is changed, because PASNAME is the only place
    // here that names the server's folder.
    const std::string local = RowDataPath(row);
    const std::string serverFolder = rec.PASNAME;
    const bool fetched = rec.KYOYULOCK == 1;
    // The slot becomes an ordinary local row: its own folder takes the place of the server's path
    // and both share marks go to 0.
    rec.PASNAME = local;
    rec.FullPath = local;
    rec.NETDRIVE = 0;
    rec.KYOYULOCK = 0;
    SaveRowRecord(row);
    // The local copy is a folder of this computer, whatever the mode; its
    // data set's files go off the window thread.
    const bool removed = offwindow::OffWindow([&] {
        std::error_code ec;
        // A folder that does not exist counts as removed, so a row that was never fetched can be
        // released too.
        return !std::filesystem::exists(local, ec) || DM->RmDir(local, 0, false);
    });
    // The server's mark is released only if this row held the data; otherwise it is left as it is.
    if (removed && fetched) ServerBox().SetShareState(serverFolder, 1);
    DataListRefresh(row);
    return removed;
}

bool TDataSentakuBox::AutoFetchShared(int row)
{
    // True means that the caller may go on, also when the automatic exchange is off or there is
    // nothing to fetch. The row is selected because FetchShared works on the current one.
    if (SystemDef.KyoyuDataAuto != 1 || SharedState(row) != 1) return true;
    SelectGridRow(row);
    return FetchShared(true) >= 1;
}

bool TDataSentakuBox::AutoStoreShared(int row)
{
    // The counterpart of AutoFetchShared: it acts only on state 2, data that is now in the local
    // slot.
    if (SystemDef.KyoyuDataAuto != 1 || SharedState(row) != 2) return true;
    SelectGridRow(row);
    return StoreShared(true) >= 1;
}

void TDataSentakuBox::btnKyoyuDataDownClick()
{
    // Three cases: a shared row is fetched after a question, a slot with other data is refused,
    // and an empty slot is assigned to a folder chosen on the server and then fetched.
    const int row = CurrentRow();
    if (!btnKyoyuDataDown->isEnabled() || row < 0 || row >= GridRowCount()) return;
    const TDataListRec& rec = RowRec(row);
    if (SharedState(rec) != 0) {
        FetchShared(false);
    } else if (!rec.ENTTEXT.empty()) {
        platform::MessageDlg("選択したフォルダには既にデータが登録されています。\r", platform::MsgType::Information,
                             platform::mbYes);
    } else {
        TServerSentakuBox& server = ServerBox();
        server.DriveLetter = TrimFullWidth(SystemDef.ZenkaiDrive);
        server.ApplySettings(1);
        const int answer = RunServerDialog(server);
        if (answer == 1) {
            const int position = DisplayIndex(row);
            TDataSentakuRec& entry = data_.at(static_cast<std::size_t>(GridRow(row).Entry()));
            // Read before the job, which puts the server's path into PASNAME; the record is looked
            // up by this local path afterwards.
            const std::string local = RowDataPath(row);
            WithProgress("共有データ受信中", "共有データから受信中…", [&] {
                SystemDef.ZenkaiDrive = server.DriveLetter;
                DM->fnPutSysDef();
                // The assignment is written to the list before the fetch, so the slot stays
                // assigned even if the fetch gives 0. The server's folder is then marked 1, not
                // fetched.
                entry.NETDRIVE = 1;
                entry.PASNAME = server.SelectedPath;
                entry.ENTTEXT = entry.DispName = server.SelectedName;
                entry.FullPath = local;
                SaveListRec(entry);
                if (ctl_->KyoyuDataDown(entry, 0) == 0) LocalInfo().SetShareStatus(server.SelectedPath, 1);
                TDataSentakuRec fresh;
                if (ctl_->GetDataListRecordByPath(local, fresh) == 1) {
                    fresh.FullPath = local;
                    // Only the base part is assigned by this line, so the children and their count
                    // are copied separately below. FullPath was set in fresh first, since this
                    // assignment overwrites it.
                    static_cast<TDataListRec&>(entry) = fresh;
                    entry.Children = fresh.Children;
                    entry.ChildCount = fresh.ChildCount;
                }
            });
            DrawList(position);
            SelectGridRow(row);
        }
        skipFocusCurrent_ = true;
    }
    raise();
    UpdateKeyCaptions();
}

void TDataSentakuBox::btnKyoyuDataUpClick()
{
    if (!btnKyoyuDataUp->isEnabled()) return;
    StoreShared(false);
    raise();
    UpdateKeyCaptions();
}

void TDataSentakuBox::cboxKyoyuDataAutoClick()
{
    // AutoFetchShared and AutoStoreShared read this setting at each call, so the change works from
    // the next choice on.
    SystemDef.KyoyuDataAuto = cboxKyoyuDataAuto->isChecked() ? 1 : 0;
    PerfectGrid1->setFocus();
    UpdateKeyCaptions();
}
