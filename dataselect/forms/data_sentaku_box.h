#pragma once
// TDataSentakuBox: the data-selection dialog. It lists the data sets of the
// control database's data list (through TDataSentakuListCtl), filtered by the
// caller's and the operator's search conditions, and hands the chosen data
// folder back in SystemDef.DataDir and its list path in SystemDef.DataListPath
// (for the processing types 2 and 4 "PATH1=..." CR "PATH2=..." in
// SystemDef.ReturnParams). Registered as the process form "RvDataSenkaku".
//
// Driving it from a test or another program: after SetParams and Execute (or
// PrepareRun and show), SelectGridRow / SelectDataFolder put the cursor on a
// row, F12Click makes the choice (the form closes with result 1 when it was
// taken), ESCClick cancels. ChooseDataFolder does both steps for a folder.
// Qt's headers come first: moc reads the standard library's concepts
// header wrongly when it meets it before them.
#include <QAbstractTableModel>
#include <QFontMetrics>
#include <QTableView>

#include "dataselect/data_sentaku.h"
#include "dataselect/forms/data_sentaku_logic.h"
#include "dataselect/forms/list_grid.h"
#include "db/data_info_rec.h"
#include "ui/form_class_registry.h"
#include "ui/sdi.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class QLabel;
class QPlainTextEdit;
class TBackupRestoreThread;
class TGassanDataCtl;
class QTimer;
class QToolButton;
class TDataListKensakuBox;
class TDbUpdateBox;
class TfmDataTusin;
class TxAnimeProgressDialog;
class TxCheckBox;
class TxComboBox;
class TxEdit;
class TxPlButton;

// The grid's rows as the table view shows them.
class TSentakuGridModel : public TListGridModel<TSentakuGridRow, sentaku_col::Count> {
    Q_OBJECT
public:
    explicit TSentakuGridModel(QObject* parent = nullptr) : TListGridModel(parent) {}

    int BackColor = 0xFFFFFF, OddRowColor = 0xE1F0FF, HighlightColor = 0x246BFF, ForeColor = 0;

    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // Background and text colour of a row (Windows colour values).
    int RowBackColor(int row) const;
    int RowTextColor(int row) const;
    // The font of the row that has the cursor (the others keep the grid's).
    static QVariant FocusedRowFont();
};

// Widths of the grid's short texts in one font, each equal to
// QFontMetrics::horizontalAdvance of the text. A text of printable ASCII is
// the sum of its characters' advances once each neighbouring pair of it was
// found to measure the sum of its two (no kerning or ligature between them in
// this font); any other text is shaped whole, once per distinct text. A long
// list is then measured without shaping each of its numbers and codes.
class TGridTextWidths {
public:
    explicit TGridTextWidths(const QFont& font);
    int Width(std::string_view text);
    // The text shaped whole (as QFontMetrics measures it).
    int Shaped(std::string_view text);

private:
    double Advance(unsigned char c);
    bool PairAdds(unsigned char a, unsigned char b);

    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>()(s); }
    };
    QFontMetrics metrics_;
    QFontMetricsF exact_;
    std::array<double, 128> advance_;
    std::array<std::uint8_t, 128 * 128> pairs_{};   // 0 not measured, 1 adds up, 2 does not
    std::unordered_map<std::string, int, Hash, std::equal_to<>> shaped_;
};

class TDataSentakuPrintDlg;
class TServerSentakuBox;
class TDataPlaceBox;
class TDataSyosaiInfoBox;
class TfrmTusinSettei;
class TFileOperationBox;
class TFileOperationBoxEx1;
class TWhichDataSetBox;

class TDataSentakuBox : public TBSDI, public IProcessForm, private ISentakuGridSource {
    Q_OBJECT
public:
    explicit TDataSentakuBox(QWidget* owner = nullptr);
    ~TDataSentakuBox() override;

    // ---- IProcessForm ----
    void SetParams(const std::vector<std::string>& params) override;
    int Execute(bool modal) override;

    // Throws std::out_of_range with "処理タイプに範囲外の値が設定されました。" above 5.
    void SetSyoriType(int type);
    int SyoriType() const { return syoriType_; }

    // ---- the run ----
    void PrepareRun();
    void InitDisplay();
    int LoadList();
    void FilterList();
    void DrawList(int position = -1);
    void FocusCurrentData();
    void UpdateKeyCaptions();
    void SetHints();

    // ---- checks ----
    // -3 broken, -2 empty path (type 3), -1 refused, 0 no data, 1 data present.
    int CheckDataFolder(const std::string& path);
    // The data set's state; 0 (after the warning with showNoData) when the
    // folder holds no database.
    int CheckDataState(const std::string& path, bool showNoData, bool showState);
    bool NeedsDataUpdate(int row, bool check);

    // ---- rows ----
    int GridRowCount() const;
    const TSentakuGridRow& GridRow(int row) const;
    const TDataListRec& RowRec(int row) const;
    int ParentRow(int row) const;
    std::string RowDataPath(int row) const;
    int CurrentRow() const;
    // The row whose data folder is folder (case ignored), -1 when none.
    int FindDataFolder(const std::string& folder) const;
    bool SelectGridRow(int row);
    bool SelectDataFolder(const std::string& folder);
    // Selects the folder's row and presses F12; true when the dialog took it.
    bool ChooseDataFolder(const std::string& folder);
    // Refreshes a grid row from its data folder, or with -1 the whole list
    // (in the server modes renumbered and reloaded first).
    void DataListRefresh(int row);
    // Fills rec from the information record last read (clear: an empty area).
    void InfoToListRec(TDataListRec& rec, bool clear);
    // Writes rec to the data list; an empty folder path throws.
    void SaveListRec(const TDataListRec& rec);
    // Loads and draws the list, keeps topRow as the top row and puts the
    // cursor on rec's row (on the top row when it is gone).
    void ReloadAndLocate(int topRow, const TDataListRec& rec);
    // The display position of a row's entry.
    int DisplayIndex(int row) const;
    // Writes a data folder's state into its information file.
    void SetDataStatus(const std::string& folder, std::uint8_t status);
    // The grid row shown at the top of the view.
    int TopRow() const;
    // The information record of the last state check or row refresh.
    const TDataInfomationRec& InfoRec() const { return info_; }

    // ---- data-set management (data_sentaku_copy.cpp) ----
    // F2: starts a copy of the current row, or pastes the pending copy onto it.
    void CopyPaste();
    // F3 on an empty row: the basic-settings wizard makes the data set; 1.
    int NewData();
    // F3 on a combined row: one more distributed child.
    void AddDistributedData();
    // F4 in the server modes: a new empty data area; true.
    bool AddArea();
    // F5: 1 when nothing was deleted because of a refusal or the delete held, 0 when it failed.
    int DeleteData(bool reportFailure);
    // The check of a paste or restore (word "貼り付け" or "復元"): 1 go on, 0 refused.
    int CheckPattern(const std::string& word, const TDataInfomationRec& source, const std::string& targetFolder);
    int CompareData(const std::string& word, const TDataInfomationRec& source, const TDataInfomationRec& target);
    // Writes the combined-kind settings into the row's company data after a
    // paste or restore; targetKind is the row's kind before it.
    void WriteGassanKind(int row, int targetKind);
    void CopyChildren(int row);
    // all: the entry's children with their rows and folders; else the row's child only.
    void ResetChildren(int row, bool all);
    bool CopyPending() const { return copyPending_; }
    const std::string& CopyName() const { return copy_.Name; }
    const std::string& CopySourceFolder() const { return copy_.Folder; }
    // The server copy's run (job 2) and its Ok; tests replace it.
    static std::function<bool(TBackupRestoreThread&)> RunCopyJobProc;
    // Starts "RvKihonWiz" with the parameter text through the run-process hook.
    static std::function<int(const std::string& params)> RunKihonWizProc;

    // ---- save, restore, carry-out and carry-back (data_sentaku_save.cpp) ----
    // F6 (no folder: asked), carry-out and the carry dialog's save: 1 saved,
    // -1 the backup failed, 0 not done (refused or cancelled).
    int SaveData(const std::string& folder = std::string());
    // F7 (no folder: asked), carry-back and the carry dialog's restore: 1 restored, -1 otherwise.
    int RestoreData(const std::string& folder = std::string());
    // F3 "持ち出し" (client/server mode): true when nothing more is to be done.
    bool CarryOutIn();
    // "backup" keeps the connection state, "local" switches to this
    // computer's stand-alone data root, "server" puts the kept state back.
    void SwitchConnection(const std::string& how);
    // The carry lock (0 free, 1 locked by this operator) of the current row.
    void SetCarryLock(int lock);
    TFileOperationBox& FileBox();
    TFileOperationBoxEx1& FileBoxEx();
    // The modal runs of the folder and carry dialogs and the worker's run
    // (tests replace them); the worker's run answers its Ok.
    static std::function<int(TFileOperationBox&)> RunFileDialog;
    static std::function<int(TFileOperationBoxEx1&)> RunFileExDialog;
    static std::function<int(TWhichDataSetBox&)> RunWhichDialog;
    static std::function<bool(TBackupRestoreThread&)> RunBackupJobProc;

    // ---- keys and buttons ----
    void ESCClick();
    void F1Click();
    void F12Click();
    // The key caption on the button (ESC, F1 .. F8, F12).
    std::string KeyCaption(TSentakuKey key) const;
    // Runs the form's key handling for a released key.
    void PressKey(int key);
    void PerfectGrid1HeaderClick(int column);
    // A click on a cell; column 8 of a row toggles its lock in the server modes.
    void PerfectGrid1CellClick(int row, int column);
    // The lock toggle of a row (data_sentaku_lock.cpp).
    void ToggleRowLock(int row);
    void PerfectGrid1DblClick();
    // Incremental search: a key of the grid (Windows virtual key); true when taken.
    bool PerfectGrid1KeyDown(int virtualKey);
    void IncSerchTimerTimer();
    // "検索": the search-condition dialog; on OK its conditions are stored and made current.
    void btnSearchClick();
    void btnSearchCancelClick();
    void btnListUpdateClick();
    // F8: the print dialog of the list, then its print or preview.
    void PrintList();
    // The shared-data dialog, created on first use and freed with this one.
    TServerSentakuBox& ServerBox();
    // Shows the list's print dialog modally (tests replace it).
    static std::function<int(TDataSentakuPrintDlg&)> RunPrintDialog;

    // ---- shared data (data_sentaku_shared.cpp) ----
    // 0 local data, 1 stored on the shared server, 2 fetched to this computer.
    static int SharedState(const TDataListRec& rec);
    int SharedState(int row) const;
    // Fetch and store of the current row's entry: the back end's result (1 done).
    int FetchShared(bool quiet);
    int StoreShared(bool quiet);
    // True when nothing is to be done or a quiet fetch and store both worked.
    bool SyncSharedCopy();
    // KYOYULOCK := lock for the entry and its children, with their shared states.
    void SetSharedMark(int lock, TDataSentakuRec& entry);
    // F4 (stand-alone): the row becomes an empty local row; true when its local copy was removed.
    bool UnassignShared();
    // The choice's automatic fetch and store (true: the choice goes on).
    bool AutoFetchShared(int row);
    bool AutoStoreShared(int row);
    void btnKyoyuDataDownClick();
    void btnKyoyuDataUpClick();
    void cboxKyoyuDataAutoClick();
    // The shared-data dialog's modal run (tests replace it).
    static std::function<int(TServerSentakuBox&)> RunServerDialog;

    // ---- cloud share, data places, details (data_sentaku_manage.cpp) ----
    void btnCloudShareClick();
    // Server modes: the named places into cmbDataMan, the current one selected.
    void FillPlaceCombo();
    void cmbDataManChange();
    void cmbDataManExit();
    void btnDataManClick();
    void btnDataInfoClick();
    TDataPlaceBox& PlaceBox();
    TDataSyosaiInfoBox& SyosaiBox();
    int PlaceRec() const { return placeRec_; }
    const std::string& PlacePath() const { return placePath_; }
    // The modal runs, the cloud-share send (after a restore and from the
    // cloud-share button) and the check-out before a copy or a save (tests
    // replace them).
    static std::function<int(TfrmTusinSettei&, const std::string&)> RunCloudSettings;
    static std::function<int(TfmDataTusin&, const std::string&)> RunCloudSend;
    static std::function<int(TfmDataTusin&, const std::string&)> RunCloudReceive;
    static std::function<int(TDataPlaceBox&)> RunPlaceDialog;
    static std::function<int(TDataSyosaiInfoBox&)> RunSyosaiDialog;

    // ---- state a caller or test reads ----
    int SortColumn() const { return sortCol_; }
    bool SortDescending() const { return sortDesc_; }
    int KeyMode() const { return keyMode_; }
    const std::string& IncText() const { return incText_; }
    const TDataSentakuRecArray& DataList() const { return data_; }
    const TDataSentakuRecDispArray& DisplayList() const { return disp_; }
    const TDataKensakuRec& SearchConditions() const { return cond_; }
    bool EscFlag() const { return escFlag_; }

    // Reads a folder's data information file into info; non-zero when the
    // folder holds the company database or its information file. Replaceable;
    // by default TDataInfomation::ReadDataIni in the current connection mode.
    static std::function<int(const std::string& folder, TDataInfomationRec& info)> ReadDataIniProc;

    // Controls (named as the form names them).
    QWidget* pnlDataMan = nullptr;
    TxComboBox* cmbDataMan = nullptr;
    TxPlButton* btnDataMan = nullptr;
    TxCheckBox* cboxKyoyuDataAuto = nullptr;
    QToolButton* btnCloudShare = nullptr;
    QToolButton* btnKyoyuDataUp = nullptr;
    QToolButton* btnKyoyuDataDown = nullptr;
    QToolButton* btnSearchCancel = nullptr;
    QToolButton* btnSearch = nullptr;
    QToolButton* btnDataInfo = nullptr;
    QToolButton* btnListUpdate = nullptr;
    TSentakuGrid* PerfectGrid1 = nullptr;
    QPlainTextEdit* HintArea = nullptr;
    QWidget* PanelBottom = nullptr;
    std::array<TxPlButton*, skCount> FKeys{};
    TxEdit* txtIncSerch = nullptr;
    QTimer* IncSerchTimer = nullptr;
    TSentakuGridModel* GridModel = nullptr;

    void done(int r) override;

protected:
    void FormKeyUp(int& key, Qt::KeyboardModifiers shift) override;
    void FormClose(TCloseAction& action) override;
    void FormShowing() override;
    // The key mode follows the focused control (key mode 0 off the grid).
    void FormFocusChanged(QWidget* now) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildControls();
    void SetupGridColumns();
    // Widens the short columns (number, code, year, period, version) to their
    // texts in the grid's font; the set widths stay the least.
    void FitColumnsToTexts();
    // Whether an entry has rows of its own in the grid (a child entry is drawn under its parent).
    bool EntryIsListed(int entryIndex) const;
    // Appends the entry's rows, filled when first looked at (FillGridCells).
    void DrawEntry(int entryIndex, std::vector<TSentakuGridRow>& rows) const;
    void FillGridCells(int entry, int child, TSentakuCellArray& cells) const override;
    // Fills every row that is not filled yet; called before the list or one
    // of its records changes, so each row keeps what it showed when drawn.
    void FillAllRows() const;
    // A cell's text without filling its row (columns No, Code, Nendo, Kikan, VerText).
    std::string CellText(int row, int column) const;
    std::string_view CellView(int row, int column, TCellTextBuffer& buf) const;
    void MarkBroken(int row);
    // True when the close may go on; may change r.
    bool CloseQuery(int& r);
    // Copy and paste helpers (data_sentaku_copy.cpp).
    TDataSentakuRec& EntryOf(int row);
    bool EntryHasBrokenChild(int row) const;
    void SetRowLockOf(int row, bool take);
    void StartCopy(int row);
    void Paste(int row);
    // A complete paste onto fetched shared data: stored back quietly, marked fetched again.
    void AfterPaste(int row);
    // Frees a pending copy's source (state 1).
    void CancelCopy();
    bool GridActive() const;
    void CellChanged(int row);
    void ClearEntryRecord(TDataListRec& rec) const;
    void RefreshRowFromFolder(int row);
    void SelectCell(int row, int column);
    // The distributed children of a refreshed stand-alone entry.
    void RefreshChildren(int row);
    // The server list's row of a fetched shared data set after a refresh.
    void SaveServerDataRec(const TDataListRec& rec);
    // The record of a grid row, to change it in place.
    TDataListRec& RowRecord(int row);
    void SaveRowRecord(int row);
    // Runs job under the progress dialog (no cancel button).
    void WithProgress(const char* caption, const char* text, const std::function<void()>& job);
    // Save and restore helpers (data_sentaku_save.cpp).
    bool ReceiveCloudCopy(int row, const std::string& folder);
    bool RunDataWorker(TBackupRestoreThread& worker, bool showError);
    // Reconnects the control database on host (empty: this computer); true when connected.
    bool ReconnectControlDb(const std::string& host);
    TFileOperationBox* fileBox_ = nullptr;
    TFileOperationBoxEx1* fileBoxEx_ = nullptr;
    struct TKeptConnection {
        int ConnectMode = 0;
        std::string HostName, SysDir, DataDir;
        int NoSisetuLimit = 0;
        int VerMajor = 0, VerMinor1 = 0, VerMinor2 = 0;
    } kept_;
    bool skipFocusCurrent_ = false;   // the next showing keeps the cursor where it is
    TDataPlaceBox* places_ = nullptr;
    TDataSyosaiInfoBox* syosai_ = nullptr;
    TfrmTusinSettei* tusinSettei_ = nullptr;
    bool fillingPlaces_ = false, placeChanging_ = false;

    int syoriType_ = 0;
    std::vector<std::string> params_;
    TDataSentakuRecArray data_;
    std::string drawRoot_;   // the data root the rows were drawn with
    TDataListArray children_;
    TDataSentakuRecDispArray disp_;
    TDataKensakuRec cond_, paramCond_;
    bool jyokenSet_ = false;
    int sortCol_ = -1;
    bool sortDesc_ = false;
    int keyMode_ = 0;
    bool copyPending_ = false;
    struct TCopySource {
        std::string Folder;
        TDataListRec Rec;
        int Entry = -1;
        std::string Name;
    } copy_;
    std::unique_ptr<TGassanDataCtl> gassan_;
    std::string chosenPath_, chosenListPath_, previousPath_;
    int placeRec_ = 0;
    std::string placePath_;
    int carryMode_ = 0;   // 0 Backup, 1 Restore
    std::string carryPath_;
    int savedAuto_ = 0;
    TDataInfomationRec info_;
    bool escFlag_ = false;
    std::string incText_;
    bool cloudOffered_ = false;
    bool listShown_ = false;

    std::unique_ptr<TDataSentakuListCtl> ctl_;
    std::unique_ptr<TDbUpdateBox> dbUpdate_;
    TDataListKensakuBox* kensaku_ = nullptr;
    TfmDataTusin* tusin_ = nullptr;
    TxAnimeProgressDialog* progress_ = nullptr;   // the whole-list refresh's, while it runs
    TServerSentakuBox* server_ = nullptr;
};

// Registers the dialog under "RvDataSenkaku" (again: no effect); the program
// calls it so that the registration is linked in.
void RegisterDataSentakuBox();
