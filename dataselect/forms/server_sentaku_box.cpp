/*
 * Runs the window that lists the data areas under a share root and keeps grid, records and key
 * captions in step. The chosen drive gives DriveFolder, LoadList fills DataRecs from it,
 * FilterList picks the matching indexes into DispIndex, and ShowList turns those into grid rows.
 * Each grid row carries the index of its entry and child, so EntryOf and RecOf can lead from a row
 * back to its record. ShowList therefore has to follow every LoadList, or the rows point into
 * replaced records. CheckDataFolder leaves the folder's settings in info_->InfoRec, which
 * InfoToRow then copies into a row, so those two run in that order. Settings files on the share
 * are read and written off the window thread.
 */
#include "dataselect/forms/server_sentaku_box.h"
#include "dataselect/forms/server_sentaku_detail.h"

#include "comm/data_tusin.h"
#include "dataselect/cloud_share_io.h"
#include "dataselect/forms/data_list_kensaku_box.h"
#include "dataselect/forms/data_sentaku_helpers.h"
#include "dataselect/forms/data_syosai_info_box.h"
#include "dataselect/forms/pr_data_list.h"
#include "dataselect/server_area_copy.h"
#include "db/common/accrecord.h"
#include "db/common/appinfo.h"
#include "db/common/desktop_host.h"
#include "db/common/file_ops.h"
#include "db/common/message_dialogs.h"
#include "db/common/string_utils.h"
#include "db/common/utils.h"
#include "db/common/utils_files.h"
#include "db/data_infomation.h"
#include "db/data_module.h"
#include "db/db_helpers.h"
#include "db/input_dialog.h"
#include "platform/dialogs.h"
#include "platform/share_roots.h"
#include "print/print_dialogs.h"
#include "ui/key_controls.h"
#include "ui/message_box2.h"
#include "ui/off_window.h"
#include "ui/progress_dialog.h"
#include "ui/xplbutton.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <stdexcept>

namespace fs = std::filesystem;

namespace {

// Text colour of the current row; broken rows do not take it.
constexpr int kFocusText = 0x804000;

// The share column's picture: 0 free, 1 in use elsewhere.
QPixmap SharePicture(bool used)
{
    // The pixmap starts out undefined, so it is filled with transparency before anything is drawn
    // on it.
    QPixmap p(16, 16);
    p.fill(Qt::transparent);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    g.setPen(QPen(used ? QColor(160, 40, 0) : QColor(0, 110, 60), 1.5));
    g.setBrush(used ? QColor(250, 150, 100) : QColor(150, 220, 170));
    g.drawRoundedRect(2, 3, 12, 10, 2, 2);
    return p;
}

// The character a key event types for the incremental search (printable
// ASCII only), 0 for any other key.
char TypedChar(const QKeyEvent* e)
{
    const QString t = e->text();
    // Key events with no text or several characters are refused, as are Ctrl and Alt combinations,
    // so shortcuts never start a search.
    if (t.size() != 1 || (e->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) return 0;
    const char16_t u = t[0].unicode();
    // Both ends are excluded: 'a' (97) is returned, while space (32) and DEL (127) give 0.
    return u > 32 && u < 127 ? static_cast<char>(u) : 0;
}

}  // namespace

// ---- grid model ----

int TServerGridRow::Entry() const { return serverbox::ToInt(Cells[server_col::Entry]); }
// 0 stands for the entry itself and n for its child n - 1, as ShowList numbers them.
int TServerGridRow::ChildIndex() const { return serverbox::ToInt(Cells[server_col::Child]); }

int TServerGridModel::RowBackColor(int row) const
{
    // The broken colour comes before the striping, so a broken row is red on even and odd rows
    // alike.
    if (Rows[static_cast<std::size_t>(row)].Broken()) return clRed;
    return row % 2 == 0 ? 0xFFFFFF : 0xFFF0E1;
}

QVariant TServerGridModel::data(const QModelIndex& index, int role) const
{
    // The row is checked against Rows because a view may still ask with an index from before the
    // list shrank.
    if (!index.isValid() || index.row() >= static_cast<int>(Rows.size())) return {};
    const TServerGridRow& r = Rows[static_cast<std::size_t>(index.row())];
    const int col = index.column();
    switch (role) {
    case Qt::DisplayRole:
        // These two columns are drawn as pictures, so they return no text that would appear beside
        // the icon.
        return col == server_col::Cloud || col == server_col::Share ? QVariant() : QVariant(Q(r.Cells[static_cast<std::size_t>(col)]));
    case Qt::DecorationRole:
        if (col == server_col::Cloud) return CloudPicture(r.Cells[server_col::Cloud] == "1");
        // The picture depends on the ShareValue cell, not on the Share cell; ShowList writes "1"
        // there for share state 2.
        if (col == server_col::Share) return SharePicture(r.Cells[server_col::ShareValue] == "1");
        return {};
    case Qt::BackgroundRole:
        return ToQColor(RowBackColor(index.row()));
    case Qt::ForegroundRole:
        // A broken row keeps the normal text colour even when it is current. CurrentRow is set by
        // CellChanged, not by the view.
        return ToQColor(index.row() == CurrentRow && !r.Broken() ? kFocusText : SystemDef.ForeColor);
    case Qt::TextAlignmentRole:
        if (col == server_col::No || col == server_col::ShareValue) return int(Qt::AlignRight | Qt::AlignVCenter);
        if (col == server_col::Code || col == server_col::Name || col == server_col::Folder) return int(Qt::AlignLeft | Qt::AlignVCenter);
        return int(Qt::AlignCenter);
    default:
        return {};
    }
}

QVariant TServerGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    return orientation == Qt::Horizontal ? ColumnHeader(section, role) : QVariant();
}

// ---- creation ----

std::function<int(TDataSyosaiInfoBox&)> TServerSentakuBox::RunSyosaiDialog = [](TDataSyosaiInfoBox& d) { return d.exec(); };
// These are replaceable functions, so the modal loop can be swapped without changing the code that
// opens the dialog.
std::function<int(TDataListKensakuBox&)> TServerSentakuBox::RunKensakuDialog = [](TDataListKensakuBox& d) { return d.exec(); };
std::function<int(TDataSentakuPrintDlg&)> TServerSentakuBox::RunPrintDialog = [](TDataSentakuPrintDlg& d) { return d.exec(); };

// The order matters: BuildControls creates the HintArea and grid that the later lines use, and
// FInitOK is set only once everything exists. The dialogs get this form as their Qt parent, which
// deletes them, while the unique_ptr members are freed by the destructor.
TServerSentakuBox::TServerSentakuBox(QWidget* owner) : TBSDI(owner)
{
    setObjectName(QStringLiteral("ServerSentakuBox"));
    setWindowTitle(QStringLiteral("共有データの選択"));
    FMenuNotify = FIgnoreOtherProcesses = FActivateFlag = false;
    FKeepOnClose = true;
    BuildControls();
    FHintMemo = HintArea;
    ctl_ = std::make_unique<TDataSentakuListCtl>();
    ctl_->ServerList = 1;
    ctl_->ConnectMode = ConnectMode;
    info_ = std::make_unique<TDataInfomation>();
    info_->DataConnectMode = static_cast<std::uint8_t>(ConnectMode);
    cloud_ = std::make_unique<TCloudShareIO>();
    kensaku_ = new TDataListKensakuBox(this);
    kensaku_->ListType = 1;
    syosai_ = new TDataSyosaiInfoBox(this);
    tusin_ = new TfmDataTusin(this);
    // The receive goes through tusin_, and the second function reads the folder that the same
    // object holds, so it is meaningful only after a receive.
    CloudReceiveProc = [this](const std::string& path) { return tusin_->CloudShareReceiveWork(path, false); };
    CloudReceivedPathProc = [this] { return tusin_->FReceiveFolder; };
    CopyAreaProc = [](TDataInfomation& info, const std::string& s, const std::string& d, bool childOnly) {
        return CopyDataArea(info, s, d, childOnly);
    };
    // DM is tested first because the window can be built without a data module; the cloud share
    // then counts as not offered.
    cloudOffered_ = DM && DM->fnCloudShareEnabled(0);
    SetupGridColumns();
    FInitOK = true;
}

// Defined here, where the types held by the unique_ptr members are complete; the header only
// forward-declares some of them.
TServerSentakuBox::~TServerSentakuBox() = default;

void TServerSentakuBox::BuildControls()
{
    resize(992, 564);
    auto* label = new QLabel(QStringLiteral("共有ドライブ:"), this);
    label->setGeometry(8, 10, 84, 20);
    cmbDrive = new TxComboBox(this);
    cmbDrive->setGeometry(92, 8, 240, 24);
    cmbDrive->setMaxVisibleItems(10);
    cmbDrive->SetDropDownWidth(300);
    // Qt sends activated only for a choice made by the user, so the setCurrentIndex calls in
    // ListSharedDrives do not reload the list.
    connect(cmbDrive, qOverload<int>(&QComboBox::activated), this, [this](int i) { cmbDriveChange(i); });
    cboxDataListUpdate = new TxCheckBox(QStringLiteral("データリストを自動更新する"), this);
    cboxDataListUpdate->setGeometry(344, 8, 200, 24);
    // Qt sends clicked for a user's click but not for setChecked, so InitDisplay can set the box
    // without running the handler.
    connect(cboxDataListUpdate, &QCheckBox::clicked, this, [this] { cboxDataListUpdateClick(); });
    auto tool = [this](const char* caption, int x, bool enabled) { return MakeToolButton(this, caption, x, enabled); };
    btnMount = tool("共有割当", 568, true);
    btnSearchCancel = tool("検索解除", 642, false);
    btnSearch = tool("検索", 716, true);
    btnDataInfo = tool("情報", 790, true);
    btnListUpdate = tool("更新", 864, true);
    connect(btnMount, &QToolButton::clicked, this, [this] { btnMountClick(); });
    connect(btnSearchCancel, &QToolButton::clicked, this, [this] { btnSearchCancelClick(); });
    connect(btnSearch, &QToolButton::clicked, this, [this] { btnSearchClick(); });
    connect(btnDataInfo, &QToolButton::clicked, this, [this] { btnDataInfoClick(); });
    connect(btnListUpdate, &QToolButton::clicked, this, [this] { btnListUpdateClick(); });

    PanelClient = new QWidget(this);
    PanelClient->setGeometry(0, 36, 992, 410);
    PerfectGrid1 = new TSentakuGrid(PanelClient);
    // The grid reports keys, double clicks, header clicks and row changes through these four
    // callbacks. A key is first reduced by TypedChar, so anything that is not a search character
    // arrives as 0.
    GridModel = SetUpListGrid<TServerGridModel>(PerfectGrid1, QRect(8, 4, 976, 400), this,
                                                {[this](QKeyEvent* e) { return PerfectGrid1KeyDown(TypedChar(e)); },
                                                 [this] { PerfectGrid1DblClick(); },
                                                 [this](int col) { PerfectGrid1HeaderClick(col); },
                                                 [this](int row) { CellChanged(row); }});

    txtIncSerch = MakeIncSearchBox(this);
    IncSerchTimer = MakeIncSearchTimer(this, [this] { IncSerchTimerTimer(); });

    HintArea = new QPlainTextEdit(this);
    HintArea->setGeometry(8, 448, 976, 66);
    HintArea->setReadOnly(true);
    HintArea->setFocusPolicy(Qt::NoFocus);

    // Starting captions only; UpdateKeyCaptions replaces all of them according to the state of the
    // list. The order must match the TSentakuKey values that index FKeys.
    const char* captions[skCount] = {"ESC:ｷｬﾝｾﾙ", "F1:ヘルプ", "F2:", "F3:", "F4:", "F5:", "F6:", "F7:", "F8:印刷", "F12:閉じる"};
    // A click leaves the focus where it is: the keys act on the focused grid.
    PanelBottom = MakeKeyBar(this, captions, true, FKeys);
    connect(FKeys[skEsc], &TxPlButton::clicked, this, [this] { ESCClick(); });
    connect(FKeys[skF1], &TxPlButton::clicked, this, [this] { F1Click(); });
    connect(FKeys[skF2], &TxPlButton::clicked, this, [this] { F2Click(); });
    connect(FKeys[skF4], &TxPlButton::clicked, this, [this] { F4Click(); });
    connect(FKeys[skF5], &TxPlButton::clicked, this, [this] { F5Click(); });
    connect(FKeys[skF8], &TxPlButton::clicked, this, [this] { F8Click(); });
    connect(FKeys[skF12], &TxPlButton::clicked, this, [this] { F12Click(); });
}

void TServerSentakuBox::SetupGridColumns()
{
    SetGridColors(PerfectGrid1, 0);
    // The cloud column's width is taken from the fourth column, so the total stays the same.
    // Edition 0 gives 40 and 280 - 40 - 32 = 208, other editions 0 and 248; both sum to 940. The
    // last nine columns have width 0.
    const int cloudWidth = EditionKind == 0 ? 40 : 0;
    const std::array<int, server_col::Count> widths = {40, 70, cloudWidth, 280 - cloudWidth - 32, 80, 180, 200, 90, 32,
                                           0,  0,  0,          0,   0,                 0,  0,   0,   0};
    GridModel->SetColumns(PerfectGrid1, ServerHeaderTexts, widths);
}

// ---- the caller's calls ----

void TServerSentakuBox::ApplySettings(Byte display)
{
    display_ = display;
    InitDisplay();
    FPlaceAlways = false;
}

// Prepares the form for a new showing, since the same object is reused after a close. The sort
// order and the drive must be settled before LoadList, which reads SortColumn and DriveFolder.
void TServerSentakuBox::InitDisplay()
{
    LoadHints();
    SelectedPath.clear();
    SelectedName.clear();
    CopyMode = false;
    CopySourcePath.clear();
    DriveFolder.clear();

    // FormClose sets the list type back to 0, so it has to be 1 again before the stored condition
    // is selected.
    kensaku_->ListType = 1;
    StoredCond = TDataKensakuRec{};
    kensaku_->SelectRecord(StoredCond);
    SearchCond = StoredCond;
    // Only the working copy is cleared when the stored condition is not in use; StoredCond keeps
    // what was selected.
    if (SearchCond.JYOKENUSE == 0) ClearServerConditions(SearchCond);
    btnSearchCancel->setEnabled(StoredCond.JYOKENUSE == 1);

    // A sort order left from an earlier showing wins over the stored one. SortColumn starts at -1,
    // so the first showing takes the stored order.
    if (SortColumn >= 0) {
        SearchCond.SORTCOL = SortColumn;
        SearchCond.SORTTYPE = SortDescending ? 1 : 0;
    }
    // 0 means that no sort column is stored, and the list falls back to the folder column,
    // ascending.
    if (SearchCond.SORTCOL == 0) {
        SearchCond.SORTCOL = server_col::Folder;
        SearchCond.SORTTYPE = 0;
    }
    SortColumn = SearchCond.SORTCOL;
    SortDescending = SearchCond.SORTTYPE != 0;

    ListSharedDrives();
    cboxDataListUpdate->setChecked(DataListAutoUpdate() != 0);
    GridModel->Reset({});
    DataRecs.clear();
    ChildRecs.clear();
    DispIndex.clear();
    // Without a share root there is nothing to load; the captions are still refreshed so that they
    // reflect the missing drive.
    if (DriveLetter.empty()) {
        UpdateKeyCaptions();
        return;
    }
    LoadList(false);
    ShowList(-1);
    // The test counts the rows shown, not the records loaded, so a search condition that hides
    // every row also causes a rebuild.
    if (DataListAutoUpdate() == 1 || GridRowCount() == 0) RebuildList();
    UpdateKeyCaptions();
}

void TServerSentakuBox::SaveServerDataRec(TDataListRec row)
{
    // These three kinds belong to the main list, and any other kind goes to the child list. The
    // settings file follows only when the main list's update returns true; a child's settings file
    // is not written here.
    if (row.GASSAN == gkNormal || row.GASSAN == gkGassan || row.GASSAN == gkHonshi) {
        if (ctl_->UpdateServerDataListRecord(row, 1, true)) {
            // Each write is flushed to the share's disk: off the window thread.
            offwindow::RunOffWindow([&] {
                info_->WriteIniValue(row.PASNAME, "DATAINFO", "DATALISTNAME", TVariant(row.ENTTEXT), false);
                info_->WriteIniValue(row.PASNAME, "DATASTS", "UPDATE_LOCK", TVariant(row.UPDATE_LOCK), false);
                info_->WriteIniValue(row.PASNAME, "DATASTS", "READ_ONLY", TVariant(row.READ_ONLY), false);
            });
        }
    } else {
        ctl_->UpdateServerDataListChildRecord(row, 1, true);
    }
}

bool TServerSentakuBox::SetShareState(const std::string& dataPath, Byte state)
{
    // False means that nothing was written: either the state is not 1 or 2, or the folder already
    // has it. True is returned only after a write.
    if (state != 1 && state != 2) return false;
    // The settings file read and written (flushed): off the window thread.
    return offwindow::OffWindow([&] {
        TDataInfomationRec rec;
        info_->InitDataInfoRec(rec);
        info_->ReadDataIni(dataPath, rec);
        if (rec.ShareStatus == state) return false;
        info_->SetShareStatus(dataPath, state);
        return true;
    });
}

const TDataInfomationRec& TServerSentakuBox::InfoRec() const { return info_->InfoRec; }

// ---- drives ----

void TServerSentakuBox::LoadHints()
{
    // The search resumes behind the inserted name, so a replacement that itself contains the 11
    // letters searched for cannot make the loop endless.
    std::string drive =
        "ﾘｽﾄからﾃﾞｰﾀを管理しているﾄﾞﾗｲﾌﾞを選択します。|ﾘｽﾄからﾃﾞｰﾀを管理しているﾄﾞﾗｲﾌﾞを選択します。\r\n"
        "登録されている共有ルートの中から直下に“rideraridir”ﾌｫﾙﾀﾞのある共有ルートのみを表示しています。";
    // The hint names the shared folder this installation uses.
    for (std::size_t p = drive.find("rideraridir"); p != std::string::npos; p = drive.find("rideraridir", p + AccShareDir.size()))
        drive.replace(p, 11, AccShareDir);
    cmbDrive->setToolTip(Q(drive));
    btnMount->setToolTip(QStringLiteral("ネットワーク上の共有フォルダを共有ルートに追加します。|"));
    btnSearchCancel->setToolTip(QStringLiteral("検索状態を解除します。|"));
    btnSearch->setToolTip(QStringLiteral("［検索条件の設定］画面を開きます。一定条件に該当するﾃﾞｰﾀを抽出表示する場合に使用します。|"));
    btnDataInfo->setToolTip(QStringLiteral("「ﾃﾞｰﾀの詳細情報」画面を開きます。選択ﾃﾞｰﾀの基本情報を表示します。ﾃﾞｰﾀの表示名を変更できます。|"));
    btnListUpdate->setToolTip(QStringLiteral("ﾃﾞｰﾀﾘｽﾄを更新します。ﾌﾟﾛｸﾞﾗﾑの機能を使わずに移行したﾃﾞｰﾀを表示できます。|"));
    PerfectGrid1->setToolTip(Q(ServerGridHint(TServerGridHint::Normal)));
}

void TServerSentakuBox::ListSharedDrives()
{
    // Makes cmbDriveChange ignore calls while the entries and DriveLetters are out of step.
    changing_ = true;
    cmbDrive->clear();
    DriveLetters.clear();
    std::vector<std::string> folders;
    for (const platform::ShareRoot& r : platform::ListShareRoots()) {
        const std::string shared = platform::FindFolderNoCase(r.Folder, AccShareDir);
        // A root without the shared folder is skipped in the box, in DriveLetters and in folders
        // alike, so one index serves all three.
        if (shared.empty()) continue;
        cmbDrive->addItem(Q(r.Key + ": " + r.Folder));
        DriveLetters.push_back(r.Key);
        folders.push_back(shared);
    }
    if (!DriveLetters.empty()) {
        // The drive chosen before is kept if it is still listed; otherwise the first one is taken.
        auto it = std::find(DriveLetters.begin(), DriveLetters.end(), DriveLetter);
        const std::size_t i = it == DriveLetters.end() ? 0 : static_cast<std::size_t>(it - DriveLetters.begin());
        DriveLetter = DriveLetters[i];
        DriveFolder = folders[i];
        cmbDrive->setCurrentIndex(static_cast<int>(i));
    } else {
        cmbDrive->addItem(Q("[" + AccShareDir + "]が見つかりません"));
        // The empty letter keeps DriveLetters aligned with the message entry. Choosing that entry
        // equals the empty DriveLetter, so cmbDriveChange loads nothing.
        DriveLetters.push_back("");
        cmbDrive->setCurrentIndex(0);
        DriveLetter.clear();
        DriveFolder.clear();
    }
    changing_ = false;
}

void TServerSentakuBox::cmbDriveChange(int index)
{
    if (changing_ || index < 0 || index >= static_cast<int>(DriveLetters.size())) return;
    const std::string letter = DriveLetters[static_cast<std::size_t>(index)];
    if (letter != DriveLetter) {
        DriveLetter = letter;
        // The folder is looked up again because ListSharedDrives keeps only the letters. It is
        // empty when the root or its folder has gone, and LoadList then empties the list.
        const std::string root = platform::ShareRootFolder(letter);
        DriveFolder = root.empty() ? std::string() : platform::FindFolderNoCase(root, AccShareDir);
        LoadList(false);
        ShowList(-1);
        if (DataListAutoUpdate() == 1 || GridRowCount() == 0) RebuildList();
    }
    UpdateKeyCaptions();
}

// ---- the list ----

void TServerSentakuBox::LoadList(bool rebuild)
{
    // All three arrays are emptied together, as DispIndex must never point past the end of
    // DataRecs.
    if (DriveFolder.empty()) {
        DataRecs.clear();
        ChildRecs.clear();
        DispIndex.clear();
        return;
    }
    ctl_->ServerExecute(rebuild ? 1 : 0, DriveFolder, SortKeyOfColumn(SortColumn), SortDescending, "");
    DataRecs = ctl_->Rows;
    ChildRecs = ctl_->Children;
    if (rebuild) {
        // Every folder's state from the share (a missing settings file made
        // from its database) and its row written: off the window thread, the
        // whole list in one go, on copies that the window thread takes over.
        TDataSentakuRecArray rows = DataRecs;
        // Collects the children of all entries in one flat list, each one after its row has been
        // saved.
        TDataListArray children;
        offwindow::RunOffWindow([&] {
            for (TDataSentakuRec& entry : rows) {
                // State 10 marks a broken folder and becomes DATA_STATUS 1. InfoToRow must come
                // directly after the check, since it reads the InfoRec the check has just filled;
                // it keeps the status set here.
                if (CheckDataFolder(entry.PASNAME, false, false) == 10) entry.DATA_STATUS = 1;
                InfoToRow(entry, false);
                SaveAreaRow(entry);
                // Children are renumbered from 1 within each entry and take the entry's REC. These
                // fields and the kind are set after InfoToRow, so the folder's settings cannot
                // override them.
                int position = 0;
                for (TDataListRec& child : entry.Children) {
                    if (CheckDataFolder(child.PASNAME, false, false) == 10) child.DATA_STATUS = 1;
                    InfoToRow(child, false);
                    child.REC = entry.REC;
                    child.ROWNO = ++position;
                    child.GASSAN = gkBunsan;
                    SaveAreaRow(child);
                    children.push_back(child);
                }
            }
        });
        // The members are replaced only when the whole pass is done, so an exception on the way
        // leaves the loaded records as they were.
        DataRecs = std::move(rows);
        ChildRecs = std::move(children);
    }
    FilterList();
}

// The first pass refreshes the rows from their folders and saves them; the second loads the list
// again without a rebuild, so the grid ends on the saved rows. Each load is followed by ShowList
// because the grid holds indexes into DataRecs.
void TServerSentakuBox::RebuildList()
{
    LoadList(true);
    ShowList(-1);
    LoadList(false);
    ShowList(-1);
}

// Fills the row from InfoRec, so CheckDataFolder must have run for the same folder. Without reset,
// the fields that identify the row and its DATA_STATUS are put back afterwards; with reset, the
// caller restores what it needs.
void TServerSentakuBox::InfoToRow(TDataListRec& row, bool reset)
{
    TDataListRec kept = row;
    ServerInfoToRow(info_->InfoRec, reset, SystemDef.GroupId, row);
    if (!reset) {
        row.REC = kept.REC;
        row.ROWNO = kept.ROWNO;
        row.NETDRIVE = kept.NETDRIVE;
        row.PASNAME = kept.PASNAME;
        row.DATA_STATUS = kept.DATA_STATUS;
        row.FullPath = kept.FullPath;
    }
}

void TServerSentakuBox::SaveAreaRow(TDataListRec& row)
{
    // A folder with a database is saved as it stands. One without is skipped when it has no name;
    // a named one is kept as an empty area.
    if (serverbox::HoldsDatabase(row.PASNAME)) {
        ctl_->UpdateServerDataListRecord(row, 1, true);
        return;
    }
    if (row.ENTTEXT.empty()) return;
    const TDataListRec kept = row;
    const std::uint8_t gassan = row.GASSAN;
    // For a folder without a database CheckDataFolder has left InfoRec at its initial values, so
    // this wipes the old data's details. Number, name and path are then put back, and the name
    // also becomes the display name.
    InfoToRow(row, true);
    row.REC = kept.REC;
    row.ROWNO = kept.ROWNO;
    row.ENTTEXT = kept.ENTTEXT;
    row.DispName = kept.ENTTEXT;
    row.PASNAME = kept.PASNAME;
    if (gassan == gkBunsan) row.GASSAN = gkBunsan;   // a child stays in the child list
    ctl_->UpdateServerDataListRecord(row, 1, true);
}

// Only the indexes change, so a new condition can be applied without reading the share again.
void TServerSentakuBox::FilterList() { DispIndex = FilterServerList(DataRecs, SearchCond); }

void TServerSentakuBox::ShowList(int)
{
    // The headings are rebuilt with the sort column and direction, so the old column loses its
    // mark when the new one gets it.
    for (int c : {server_col::No, server_col::Code, server_col::Name, server_col::Nendo, server_col::Kikan, server_col::Folder, server_col::VerText, server_col::Share})
        GridModel->Headers[static_cast<std::size_t>(c)] = ServerHeaderText(c, SortColumn, SortDescending);
    GridModel->HeadersChanged();
    auto shown = [this](int index) {
        const std::uint8_t g = DataRecs[static_cast<std::size_t>(index)].GASSAN;
        return g == gkNormal || g == gkGassan || g == gkHonshi;
    };
    // The rows' share states, in the order the rows are drawn: one batch off
    // the window thread.
    std::vector<std::string> folders;
    // This walk must match the drawing loop below exactly, with the same filter and each parent
    // before its children. The states are handed out by position, not by folder name.
    for (int index : DispIndex) {
        if (!shown(index)) continue;
        const TDataSentakuRec& entry = DataRecs[static_cast<std::size_t>(index)];
        folders.push_back(entry.PASNAME);
        for (const TDataListRec& child : entry.Children) folders.push_back(child.PASNAME);
    }
    const std::vector<Byte> shares = offwindow::OffWindow([&] {
        std::vector<Byte> states;
        for (const std::string& folder : folders) states.push_back(GetShareStatus(folder));
        return states;
    });
    // Moves on by one for each parent and child drawn: an entry with two children uses shares[0]
    // to shares[2], and the next entry starts at shares[3].
    std::size_t next = 0;
    std::vector<TServerGridRow> rows;
    int k = 0;
    for (int index : DispIndex) {
        if (!shown(index)) continue;
        const TDataSentakuRec& entry = DataRecs[static_cast<std::size_t>(index)];
        TServerGridRow row;
        FillServerCells(entry, index, 0, row.Cells);
        // Only parents are counted: an entry with two children followed by another shows 1, blank,
        // blank, 2.
        row.Cells[server_col::No] = std::to_string(++k);
        if (shares[next++] == 2) row.Cells[server_col::ShareValue] = "1";
        rows.push_back(row);
        // Children are numbered for display and drawn below their parent.
        TDataSentakuRec& named = DataRecs[static_cast<std::size_t>(index)];
        // Has to run before the children's cells are filled, because it sets the names they show.
        if (named.ChildCount > 0) ctl_->NumberChildNames(named);
        for (std::size_t c = 0; c < named.Children.size(); ++c) {
            TServerGridRow child;
            // The child number is stored one higher than its index, as 0 is taken by the entry
            // itself.
            FillServerCells(named.Children[c], index, static_cast<int>(c) + 1, child.Cells);
            child.Cells[server_col::No].clear();
            if (shares[next++] == 2) child.Cells[server_col::ShareValue] = "1";
            rows.push_back(child);
        }
    }
    GridModel->Reset(std::move(rows));
    // An empty grid selects nothing and so refreshes no captions; InitDisplay and cmbDriveChange
    // do that themselves after showing the list.
    if (GridRowCount() > 0) SelectGridRow(0, server_col::Name);
}

int TServerSentakuBox::GridRowCount() const { return static_cast<int>(GridModel->Rows.size()); }

int TServerSentakuBox::CurrentRow() const
{
    // -1 stands for no current row; Cell, EntryOf and RecOf accept it and return an empty result.
    const QModelIndex i = PerfectGrid1->currentIndex();
    return i.isValid() && i.row() < GridRowCount() ? i.row() : -1;
}

std::string TServerSentakuBox::Cell(int row, int column) const
{
    if (row < 0 || row >= GridRowCount() || column < 0 || column >= server_col::Count) return {};
    return GridModel->Rows[static_cast<std::size_t>(row)].Cells[static_cast<std::size_t>(column)];
}

bool TServerSentakuBox::SelectGridRow(int row, int column)
{
    if (row < 0 || row >= GridRowCount()) return false;
    PerfectGrid1->setCurrentIndex(GridModel->index(row, column));
    PerfectGrid1->scrollTo(GridModel->index(row, column));
    // Called directly because Qt reports no change when the index is already current, and the
    // captions must still be refreshed.
    CellChanged(row);
    return true;
}

int TServerSentakuBox::FindFolderRow(const std::string& folder) const
{
    // The comparison ignores ASCII case only; the first match wins, and children are found as well
    // as entries.
    for (int r = 0; r < GridRowCount(); ++r)
        if (dbhelp::AsciiLower(Cell(r, server_col::Folder)) == dbhelp::AsciiLower(folder)) return r;
    return -1;
}

void TServerSentakuBox::CellChanged(int row)
{
    const int before = GridModel->CurrentRow;
    // Set before the redraws, since the model's text colour depends on it: the old row loses the
    // focus colour and the new one gets it.
    GridModel->CurrentRow = row;
    GridModel->RowsChanged(before, before);
    GridModel->RowsChanged(row, row);
    UpdateKeyCaptions();
}

// A parent and its children all lead to the same entry. The pointer is into DataRecs and is void
// after the next LoadList.
TDataSentakuRec* TServerSentakuBox::EntryOf(int row)
{
    if (row < 0 || row >= GridRowCount()) return nullptr;
    const int e = GridModel->Rows[static_cast<std::size_t>(row)].Entry();
    return e >= 0 && e < static_cast<int>(DataRecs.size()) ? &DataRecs[static_cast<std::size_t>(e)] : nullptr;
}

TDataListRec* TServerSentakuBox::RecOf(int row)
{
    TDataSentakuRec* entry = EntryOf(row);
    if (!entry) return nullptr;
    const int c = GridModel->Rows[static_cast<std::size_t>(row)].ChildIndex();
    if (c == 0) return entry;
    // Child number 2 is Children[1]; a number beyond the last child gives null.
    return c - 1 < static_cast<int>(entry->Children.size()) ? &entry->Children[static_cast<std::size_t>(c - 1)] : nullptr;
}

// focusWidget still names the grid when the window itself is inactive, so the captions do not go
// blank when another window comes forward.
bool TServerSentakuBox::GridActive() const { return focusWidget() == PerfectGrid1 || PerfectGrid1->hasFocus(); }

std::string TServerSentakuBox::KeyCaption(TSentakuKey key) const
{
    return FKeys[static_cast<std::size_t>(key)]->CaptionA().Caption().toStdString();
}

// Gathers the state that the captions depend on and leaves the decision to ServerKeyCaptions. It
// must be called after any change of row, focus, drive or copy mode.
void TServerSentakuBox::UpdateKeyCaptions()
{
    TServerKeyInput in;
    // Before the first showing the captions are those of the grid's focus.
    in.GridActive = GridActive() || !isVisible();
    const int row = CurrentRow();
    in.HasRow = row >= 0;
    in.CopyMode = CopyMode;
    if (in.HasRow) {
        const TServerGridRow& r = GridModel->Rows[static_cast<std::size_t>(row)];
        in.RowIsChild = Cell(row, server_col::Gassan) == "10";
        const std::string name = Cell(row, server_col::Name);
        const TDataListRec* rec = RecOf(row);
        // The record's own name is preferred to the cell's, because the cell may hold a name
        // numbered for display.
        const std::string listName = rec ? rec->ENTTEXT : name;
        in.RowIsArea = IsAreaName(listName) || listName.empty();
        in.RowInUse = r.Cells[server_col::ShareValue] == "1";
        // Wider than Broken(), which is true only for "1": here every status other than "0"
        // counts.
        in.RowBroken = r.Cells[server_col::Status] != "0";
    }
    in.GridOrPanelDisabled = !PerfectGrid1->isEnabled() || !PanelBottom->isEnabled();
    in.HasDrive = !DriveLetter.empty();
    in.HasDriveFolder = !DriveFolder.empty();
    // Taken from the loaded records, so a search that hides every row does not make the list count
    // as empty.
    in.ListEmpty = DataRecs.empty();
    const TServerKeyResult r = ServerKeyCaptions(in);
    for (int k = 0; k < skCount; ++k)
        FKeys[static_cast<std::size_t>(k)]->CaptionA().SetCaption(Q(r.Captions[static_cast<std::size_t>(k)]));
    FKeys[skF12]->setEnabled(r.F12Enabled);
    F2Mode = r.F2Mode;
    // None leaves the present hint standing.
    if (r.Hint != TServerGridHint::None) {
        PerfectGrid1->setToolTip(Q(ServerGridHint(r.Hint)));
        ShowControlHint(PerfectGrid1, HintArea);
    }
}

// ---- folders ----

Byte TServerSentakuBox::CheckDataFolder(const std::string& path, bool warnNoData, bool showState)
{
    const std::string folder = serverbox::Trimmed(path);
    // The share's files: a missing settings file is made from the database
    // (its summary counted and written). Off the window thread.
    TDataInfomationRec read;
    const bool holds = offwindow::OffWindow([&] {
        info_->InitDataInfoRec(read);
        if (!serverbox::HoldsDatabase(folder)) return false;
        std::error_code ec;
        // A missing settings file is made before the read, so that the read finds the folder's
        // state.
        if (!fs::exists(TDataInfomation::IniFileName(folder), ec)) info_->RefreshIniFile(folder, "");
        info_->ReadDataIni(folder, read);
        return true;
    });
    // Replaced even when the folder holds no database; InfoRec then has initial values instead of
    // those of the folder checked before.
    info_->InfoRec = read;
    if (!holds) {
        if (warnNoData) {
            serverbox::Warn("このフォルダには財務データがありません。\r");
            return 0;
        }
        // The same value as a free folder, so a rebuild does not mark an area without data as
        // broken.
        return 1;
    }
    const TDataInfomationRec& rec = info_->InfoRec;
    // The message is for states other than free (1) and broken (10); a caller has to test for 10
    // itself.
    if (showState && rec.Status != 1 && rec.Status != 10) {
        std::string text;
        DataStatusText(rec.Status, text);
        sentaku_ui::StateBox("選択データの状態", "このデータは" + text + "のため処理が行えません。", folder, rec.OpCode, rec.OpName);
    }
    return rec.Status;
}

// Reads into a record of its own, so InfoRec keeps the folder last checked. A folder without a
// database gives the initial share state.
Byte TServerSentakuBox::GetShareStatus(const std::string& path)
{
    // The settings file on the share, or the database when it is missing: off the window thread.
    return offwindow::OffWindow([&] {
        TDataInfomationRec rec;
        info_->InitDataInfoRec(rec);
        if (!serverbox::HoldsDatabase(path)) return rec.ShareStatus;
        info_->ReadDataIni(serverbox::Trimmed(path), rec);
        return rec.ShareStatus;
    });
}

void TServerSentakuBox::SetStatus(const std::string& folder, std::uint8_t status)
{
    // An area without a database has no state to keep, so nothing is written to it.
    if (folder.empty() || !serverbox::HoldsDatabase(folder)) return;
    // A failed write does not reach the caller, so a copy is not broken off because its state
    // could not be noted.
    try {
        // Its flush waits for the share's disk after a copy.
        offwindow::RunOffWindow([&] { info_->SetDataStatus(serverbox::Trimmed(folder), status); });
    } catch (const std::exception&) {
        // The state is written again when the operation ends.
    }
}

// ---- showing and closing ----

void TServerSentakuBox::FormShowing()
{
    // The focus is set first, because the captions depend on whether the grid has it.
    PerfectGrid1->setFocus();
    UpdateKeyCaptions();
}

// The captions follow the focus: off the grid F2 to F7 do nothing.
void TServerSentakuBox::FormFocusChanged(QWidget*) { UpdateKeyCaptions(); }

void TServerSentakuBox::FormClose(TCloseAction& action)
{
    TBSDI::FormClose(action);
    // Copy mode must not outlast the showing, as the object lives on for the next one.
    if (CopyMode) EndCopyMode();
    // The sort order on screen is stored for this operator and list type 1, where InitDisplay
    // looks for it at the first showing. The list type goes back to 0 only after that has been
    // saved.
    SearchCond.SORTTYPE = SortDescending ? 1 : 0;
    SearchCond.SORTCOL = SortColumn;
    SearchCond.OPCODE = SystemDef.OpCode;
    SearchCond.LISTTYPE = 1;
    kensaku_->UpdateRecordSortField(SearchCond);
    kensaku_->ListType = 0;
    // Set last so that it overrides the base class's choice: the form is hidden, not destroyed,
    // and the caller can still read the selection.
    action = caHide;
}
