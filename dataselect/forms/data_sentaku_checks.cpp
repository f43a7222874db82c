#include "dataselect/forms/data_sentaku_box.h"
#include "dataselect/forms/data_sentaku_box_detail.h"

#include "dataselect/forms/data_sentaku_helpers.h"
#include "dataselect/forms/server_sentaku_box.h"
#include "db/common/accrecord.h"
#include "db/common/appinfo.h"
#include "db/common/date_styles.h"
#include "db/common/file_ops.h"
#include "db/common/string_utils.h"
#include "db/data_infomation.h"
#include "db/data_module.h"
#include "platform/dialogs.h"
#include "ui/off_window.h"
#include "ui/progress_dialog.h"
#include "ui/qt_convert.h"

#include <QCoreApplication>

#include <stdexcept>

// The data-selection dialog's state checks of a data folder and the refresh
// of the list's rows from their folders.

namespace {

const char* const kBadPathText = "データフォルダパスが不正です。\r処理を中止します。";
const char* const kNoDataText = "このフォルダには財務データがありません。\r";
const char* const kRefreshTag = "TDataSentakuBox.DataListRefresh";
const char* const kRefreshFailed = "データリストの更新に失敗しました。";

// Company data older than the first product version (the evaluation
// edition's, 0.x) keeps other things in its settings (NENDO is the year
// there): its summary is not read into a row until the data is updated.
bool ReadableAsIs(const TDataInfomationRec& company) { return company.VerMajor >= 1; }

// What a folder's state check reads: whether the company database is there
// and, when it is, the settings; for some checks the database's presence once
// more after an allowed state. On a server these are requests to its file
// routines and its control database, so they run off the window thread in one go.
struct FolderProbe {
    bool present = false;
    TDataInfomationRec info;
    bool presentAgain = false;
};

// The database's presence in place (0 this computer, 1 or 2 the server) and
// the settings when it is there.
FolderProbe ProbeState(const std::string& path, int place)
{
    FolderProbe p;
    p.present = DM->FExist(path + "/" + AccDataFile, place);
    if (p.present && TDataSentakuBox::ReadDataIniProc) TDataSentakuBox::ReadDataIniProc(path, p.info);
    return p;
}

// The state a check gives for what it read (its messages aside).
int ProbedState(const FolderProbe& p, bool showNoData)
{
    if (!p.present) return showNoData ? 0 : 1;
    return p.info.Status;
}

// The messages of a state check for what it read, on the window thread; info
// takes the settings read. The state.
int ReportState(const std::string& path, const FolderProbe& p, bool showNoData, bool showState, TDataInfomationRec& info)
{
    if (!p.present) {
        if (!showNoData) return 1;
        platform::MessageDlg(kNoDataText, platform::MsgType::Warning, platform::mbYes);
        return 0;
    }
    info = p.info;
    const int state = info.Status;
    const bool allowed = ConnectMode == 0 ? state == 1 : (state == 1 || state == 2);
    if (state == 0 || state == 10 || !showState || allowed) return state;
    std::string text;
    DataStatusText(state, text);
    text = "このデータは" + text + "のため処理が行えません。";
    if (state == 2) text += "\r前回、異常終了した場合は情報ボタンを押してデータの状態を回復して下さい。";
    sentaku_ui::StateBox("選択データの状態", text, path, info.OpCode, info.OpName);
    return state;
}

}  // namespace

// ---- checks ----

int TDataSentakuBox::CheckDataFolder(const std::string& path)
{
    if (TrimFullWidth(path).empty()) {
        if (syoriType_ == 3) return -2;
        throw std::runtime_error(kBadPathText);
    }
    const std::string db = path + "/" + AccDataFile;
    const bool loud = syoriType_ == 0 || syoriType_ == 1 || syoriType_ == 3;
    const bool quiet = syoriType_ == 2 || syoriType_ == 4;
    if (ConnectMode == 0) {
        const FolderProbe p = offwindow::OffWindow([&] {
            FolderProbe probe;
            if (loud || quiet) probe = ProbeState(path, 0);
            if (!(loud || quiet) || ProbedState(probe, loud) == 1) probe.presentAgain = DM->FExist(db, 0);
            return probe;
        });
        int state = 1;
        if (loud || quiet) state = ReportState(path, p, loud, loud, info_);
        if (state == 1) return p.presentAgain ? 1 : 0;
        return SystemDef.DataBroken == 1 ? -3 : -1;
    }
    if (ConnectMode == 1 || ConnectMode == 2) {
        if (loud) {
            const FolderProbe p = offwindow::OffWindow([&] {
                FolderProbe probe = ProbeState(path, ConnectMode);
                const int state = ProbedState(probe, true);
                if (state == 1 || state == 2) probe.presentAgain = DM->FExist(db, ConnectMode);
                return probe;
            });
            const int state = ReportState(path, p, true, true, info_);
            if (state != 1 && state != 2) return SystemDef.DataBroken == 1 ? -3 : -1;
            if (p.presentAgain) return 1;
            platform::MessageDlg(kNoDataText, platform::MsgType::Warning, platform::mbYes);
            return -1;
        }
        if (quiet) return offwindow::OffWindow([&] { return DM->FExist(db, ConnectMode); }) ? 1 : 0;
        return -1;
    }
    platform::MessageDlg("製品タイプ不整合のためデータを起動できませんでした。\r", platform::MsgType::Error, platform::mbYes);
    return -1;
}

int TDataSentakuBox::CheckDataState(const std::string& path, bool showNoData, bool showState)
{
    const FolderProbe p = offwindow::OffWindow([&] { return ProbeState(path, ConnectMode); });
    return ReportState(path, p, showNoData, showState, info_);
}

// ---- refreshing ----

void TDataSentakuBox::ClearEntryRecord(TDataListRec& rec) const
{
    TDataListRec c;
    c.REC = rec.REC;
    c.GROUPID = SystemDef.GroupId;
    c.NENDO = 1;
    c.PASNAME = rec.PASNAME;
    c.NETDRIVE = rec.NETDRIVE;
    c.FullPath = ctl_->BuildFullPath(c);
    if (c.NETDRIVE == 1) {
        c.ENTTEXT = "空き領域";
        c.KYOYULOCK = 1;
    }
    c.DispName = c.ENTTEXT;
    rec = c;
}

void TDataSentakuBox::MarkBroken(int row)
{
    FillAllRows();
    TSentakuGridRow& r = GridModel->Rows[static_cast<std::size_t>(row)];
    r.Cells[sentaku_col::Status] = "1";
    const int entry = r.Entry();
    TDataSentakuRec& e = data_[static_cast<std::size_t>(entry)];
    if (r.IsChild()) e.Children[static_cast<std::size_t>(r.ChildIndex() - 1)].DATA_STATUS = 1;
    else e.DATA_STATUS = 1;
    GridModel->RowsChanged(row, row);
}

void TDataSentakuBox::DataListRefresh(int row)
{
    if (row < 0) {
        if (ConnectMode == 1 || ConnectMode == 2) {
            if (progress_) progress_->SetInfoLabel(QStringLiteral("データリストの更新中…"));
            try {
                const int top = TopRow();
                const int current = CurrentRow();
                TDataListRec keep;
                if (current >= 0 && current < GridRowCount()) keep = RowRec(current);
                ctl_->RenumberDataList();
                // Renumbering may have moved the current entry to another REC.
                if (!keep.PASNAME.empty()) {
                    const int rec = ctl_->GetRecByPasname(keep.PASNAME);
                    if (rec > 0) keep.REC = rec;
                }
                ReloadAndLocate(top, keep);
            } catch (...) {
                sentaku_box::ReportFailure(kRefreshTag, kRefreshFailed);
            }
        }
        for (int r = 0; r < GridRowCount(); ++r) {
            if (progress_ && progress_->Cancelled) break;
            if (progress_) progress_->SetInfoLabel(Q("データリスト（" + std::to_string(r + 1) + "行目）の更新中…"));
            DataListRefresh(r);
            QCoreApplication::processEvents();
        }
        return;
    }
    if (row >= GridRowCount()) return;
    if (GridRow(row).Broken()) {
        MarkBroken(row);
        return;
    }
    try {
        RefreshRowFromFolder(row);
    } catch (...) {
        sentaku_box::ReportFailure(kRefreshTag, kRefreshFailed);
    }
}

void TDataSentakuBox::RefreshRowFromFolder(int row)
{
    FillAllRows();
    const std::string folder = RowDataPath(row);
    const bool child = GridRow(row).IsChild();
    const int entry = GridRow(row).Entry();
    const int position = DisplayIndex(row);
    TDataSentakuRec& e = data_[static_cast<std::size_t>(entry)];
    TDataListRec& rec = child ? e.Children[static_cast<std::size_t>(GridRow(row).ChildIndex() - 1)] : static_cast<TDataListRec&>(e);
    bool childTakenOut = false;
    const bool onServer = ConnectMode == 1 || ConnectMode == 2;
    // A folder of this computer that lost its database loses its settings file too.
    const bool localRow = !onServer && rec.NETDRIVE == 0;
    const FolderProbe probe = offwindow::OffWindow([&] {
        FolderProbe p = ProbeState(folder, onServer ? ConnectMode : 0);
        if (!p.present && localRow) RemoveFileQuietly(TDataInfomation::IniFileName(folder));
        return p;
    });
    if (onServer) {
        if (probe.present) {
            info_ = probe.info;
            // A database that could not be opened leaves the row as it is.
            if (info_.Status != 0) {
                InfoToListRec(rec, false);
                SaveListRec(rec);
            }
        } else if (!rec.ENTTEXT.empty() && !child) {
            InfoToListRec(rec, true);
            e.Children.clear();
            e.ChildCount = 0;
            SaveListRec(rec);
        }
    } else if (probe.present) {
        info_ = probe.info;
        TDataInfomation di;
        di.DataConnectMode = 0;
        TDataInfomationRec company;
        SystemDef.DataBroken = 0;
        const int read = offwindow::OffWindow([&] { return di.ReadDataInfo(folder, company); });
        if (read == 1 && !ReadableAsIs(company)) {
            // The row and the information file keep what they hold.
        } else if (read == 1) {
            // The state stays the file's; the summary is the company data's.
            company.Status = info_.Status;
            company.OpCode = info_.OpCode;
            company.OpName = info_.OpName;
            company.ShareStatus = info_.ShareStatus;
            company.ShareOpCode = info_.ShareOpCode;
            company.ShareOpName = info_.ShareOpName;
            info_ = company;
            // Each write is flushed to the disk: off the window thread.
            offwindow::RunOffWindow([&] {
                di.WriteIniValue(folder, "DATASTS", "UPDATE_LOCK", TVariant(info_.UpdateLock), false);
                di.WriteIniValue(folder, "DATASTS", "READ_ONLY", TVariant(info_.ReadOnly), false);
                di.WriteIniFile(folder, "DATAINFO", info_);
            });
            InfoToListRec(rec, false);
            SaveListRec(rec);
            if (!child) RefreshChildren(row);
        } else if (SystemDef.DataBroken == 1) {
            rec.DATA_STATUS = 1;
        }
    } else {
        if (!rec.ENTTEXT.empty()) {
            if (child) {
                ctl_->DeleteChildItem(e, GridRow(row).ChildIndex() - 1);
                childTakenOut = true;
            } else {
                InfoToListRec(rec, true);
                e.Children.clear();
                e.ChildCount = 0;
                SaveListRec(rec);
            }
        }
    }
    DrawList(position);
    if (!childTakenOut && ConnectMode == 0 && rec.NETDRIVE == 1 && rec.KYOYULOCK == 1) {
        try {
            SaveServerDataRec(rec);
        } catch (...) {
            // The local row is written; the server list catches up on the next store.
        }
    }
}

void TDataSentakuBox::SaveServerDataRec(const TDataListRec& rec)
{
    ServerBox().SaveServerDataRec(rec);
}

TServerSentakuBox& TDataSentakuBox::ServerBox()
{
    if (!server_) server_ = new TServerSentakuBox(this);
    return *server_;
}

void TDataSentakuBox::InfoToListRec(TDataListRec& rec, bool clear)
{
    if (clear) {
        ClearEntryRecord(rec);
        return;
    }
    const TDataInfomationRec& info = info_;
    // A date that is there but is no date stops the fill.
    for (const std::string* text : {&info.Kishu, &info.Kimatu})
        if (!TrimFullWidth(*text).empty() && TextToDate(*text) == 0)
            throw std::runtime_error("'" + *text + "' は正しい日付ではありません。");
    // The common fill, except that the row keeps its list name and takes the
    // combined kind of the company data.
    const std::string listName = rec.ENTTEXT;
    ctl_->DataInfoToListRec(info, rec);
    rec.ENTTEXT = listName;
    if (rec.GASSAN != gkBunsan) rec.GASSAN = info.GassanKbn;
    const bool placeholder = rec.ENTTEXT.empty() ||
                             (rec.NETDRIVE == 1 && (rec.ENTTEXT == "空き領域" || rec.ENTTEXT == "新しい領域"));
    if (placeholder) rec.ENTTEXT = rec.SHOUGOU;
    rec.DispName = rec.ENTTEXT;
}

void TDataSentakuBox::SaveListRec(const TDataListRec& rec)
{
    if (TrimFullWidth(rec.PASNAME).empty()) throw std::runtime_error(kBadPathText);
    ctl_->UpdateDataListRecord(rec, 1, true);
}

int TDataSentakuBox::TopRow() const
{
    const int top = PerfectGrid1->rowAt(0);
    return top < 0 ? 0 : top;
}

void TDataSentakuBox::ReloadAndLocate(int topRow, const TDataListRec& rec)
{
    LoadList();
    DrawList(-1);
    if (topRow < 0 || topRow >= sentaku_box::kMaxGridRows) topRow = 0;
    if (topRow < GridRowCount())
        PerfectGrid1->scrollTo(GridModel->index(topRow, 0), QAbstractItemView::PositionAtTop);
    const std::string want = dbhelp::AsciiUpper(ReplaceRootWithTilde(rec.PASNAME, SystemDef.DataRootFolder));
    for (int r = 0; r < GridRowCount(); ++r) {
        const TSentakuGridRow& g = GridRow(r);
        if (g.RowHeader != std::to_string(rec.REC)) continue;
        if (!rec.PASNAME.empty() && dbhelp::AsciiUpper(g.Cells[sentaku_col::Folder]) != want) continue;
        SelectCell(r, sentaku_col::Name);
        return;
    }
    if (topRow < GridRowCount()) SelectCell(topRow, sentaku_col::Name);
}

void TDataSentakuBox::SelectCell(int row, int column)
{
    PerfectGrid1->setCurrentIndex(GridModel->index(row, column));
    PerfectGrid1->scrollTo(GridModel->index(row, column));
    CellChanged(row);
}

int TDataSentakuBox::DisplayIndex(int row) const
{
    if (row < 0 || row >= GridRowCount()) return 0;
    const int entry = GridRow(row).Entry();
    if (cond_.JYOKENUSE == 1 || syoriType_ == 3) {
        const auto it = std::find(disp_.begin(), disp_.end(), entry);
        return it == disp_.end() ? 0 : static_cast<int>(it - disp_.begin());
    }
    return entry;
}

void TDataSentakuBox::SetDataStatus(const std::string& folder, std::uint8_t status)
{
    TDataInfomation di;
    di.DataConnectMode = static_cast<std::uint8_t>(ConnectMode);
    // Its flush waits for the disk after a large copy, backup or restore.
    offwindow::RunOffWindow([&] { di.SetDataStatus(folder, status); });
}

void TDataSentakuBox::btnListUpdateClick()
{
    if (!PerfectGrid1->isEnabled()) {
        platform::MessageDlg("データリストが応答状態ではないので処理は行えません。", platform::MsgType::Information,
                             platform::mbOK);
        return;
    }
    if (platform::MessageDlg("データリストの更新を行います。\rよろしいですか？", platform::MsgType::Confirmation,
                             platform::mbYes | platform::mbNo) != platform::mrYes)
        return;
    RunListUpdate(this, [this](TxAnimeProgressDialog& progress) {
        progress_ = &progress;
        DataListRefresh(-1);
        progress_ = nullptr;
    });
    progress_ = nullptr;
    UpdateKeyCaptions();
}
