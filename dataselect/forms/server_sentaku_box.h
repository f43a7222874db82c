#pragma once
// TServerSentakuBox ("共有データの選択"): chooses a data area of a share root
// and manages the areas there (copy and paste with verification, new areas,
// deleting a data set, print, details, search, list update). The areas of a
// root are listed in SERVERDATALIST / CHILD_SERVERDATALIST under the root's
// key (DriveLetter) and rebuilt from the folders when asked.
//
// Caller: set DriveLetter, ApplySettings(1), exec(); on 1 read DriveLetter,
// SelectedPath and SelectedName. The form hides on close.
// Qt's headers come first: moc reads the standard library's concepts header
// wrongly when it meets it before them.
#include <QAbstractTableModel>

#include "dataselect/data_sentaku.h"
#include "dataselect/forms/data_sentaku_box.h"
#include "dataselect/forms/list_grid.h"
#include "dataselect/forms/server_sentaku_logic.h"
#include "db/data_info_rec.h"
#include "ui/sdi.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QPlainTextEdit;
class QTimer;
class QToolButton;
class TCloudShareIO;
class TDataInfomation;
class TDataListKensakuBox;
class TDataSyosaiInfoBox;
class TfmDataTusin;
class TxCheckBox;
class TxComboBox;
class TxEdit;
class TxPlButton;
class TDataSentakuPrintDlg;

struct TServerGridRow {
    TServerCellArray Cells;
    bool IsChild() const { return Cells[server_col::Child] != "0" && !Cells[server_col::Child].empty(); }
    bool Broken() const { return Cells[server_col::Status] == "1"; }
    int Entry() const;
    int ChildIndex() const;
};

class TServerGridModel : public TListGridModel<TServerGridRow, server_col::Count> {
    Q_OBJECT
public:
    explicit TServerGridModel(QObject* parent = nullptr) : TListGridModel(parent) {}

    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    int RowBackColor(int row) const;
};

class TServerSentakuBox : public TBSDI {
    Q_OBJECT
public:
    explicit TServerSentakuBox(QWidget* owner = nullptr);
    ~TServerSentakuBox() override;

    // ---- state ----
    std::string DriveLetter, DriveFolder;
    std::string SelectedPath, SelectedName;
    bool CopyMode = false;
    std::string CopySourcePath;
    TDataListRec CopySourceRow;
    int CopySourceIndex = -1;
    int F2Mode = 0;
    int SortColumn = -1;
    bool SortDescending = false;
    TDataSentakuRecArray DataRecs;
    TDataListArray ChildRecs;
    TDataSentakuRecDispArray DispIndex;
    TDataKensakuRec StoredCond, SearchCond;
    std::string IncSearchText;
    std::vector<std::string> DriveLetters;   // index-aligned with cmbDrive's entries

    // ---- the caller's calls ----
    void ApplySettings(Byte display);
    void InitDisplay();
    void SaveServerDataRec(TDataListRec row);
    bool SetShareState(const std::string& dataPath, Byte state);

    // ---- the list ----
    void LoadHints();
    void ListSharedDrives();
    void cmbDriveChange(int index);
    void LoadList(bool rebuild);
    void RebuildList();
    void InfoToRow(TDataListRec& row, bool reset);
    void SaveAreaRow(TDataListRec& row);
    void FilterList();
    void ShowList(int position);
    void UpdateKeyCaptions();
    // The folder's state (1 free, 10 broken, ...), 0 or 1 for a folder
    // without a database (0 after the warning).
    Byte CheckDataFolder(const std::string& path, bool warnNoData, bool showState);
    Byte GetShareStatus(const std::string& path);

    // ---- functions ----
    void ESCClick();
    void F1Click();
    void F2Click();
    void F4Click();
    void F5Click();
    void F8Click();
    void F12Click();
    void CopyPaste();
    bool VerifyDataMatch(const std::string& action, const std::string& source, const std::string& dest);
    void ClearChildren(int entry, int childIndex, bool folders);
    void CopyChildren(int entry, bool childDest);
    void AddArea();
    void DeleteData(bool report);
    void PrintList();
    void btnDataInfoClick();
    void btnSearchClick();
    void btnSearchCancelClick();
    void btnListUpdateClick();
    void btnMountClick();
    void cboxDataListUpdateClick();
    void PerfectGrid1HeaderClick(int column);
    void PerfectGrid1DblClick();
    // A typed character for the incremental search; true when taken.
    bool PerfectGrid1KeyDown(char typed);
    void IncSerchTimerTimer();
    void PressKey(int key);

    // ---- grid ----
    int GridRowCount() const;
    int CurrentRow() const;
    std::string Cell(int row, int column) const;
    bool SelectGridRow(int row, int column = server_col::Name);
    int FindFolderRow(const std::string& folder) const;
    std::string KeyCaption(TSentakuKey key) const;
    const TDataInfomationRec& InfoRec() const;

    // Seams for the modal parts (tests replace them).
    static std::function<int(TDataSyosaiInfoBox&)> RunSyosaiDialog;
    static std::function<int(TDataListKensakuBox&)> RunKensakuDialog;
    static std::function<int(TDataSentakuPrintDlg&)> RunPrintDialog;
    // The cloud-share receive of a paste's source into the work folder
    // (0 received) and the folder it was received into.
    std::function<int(const std::string& path)> CloudReceiveProc;
    std::function<std::string()> CloudReceivedPathProc;
    // Copies a paste's data area (the safe copy by default).
    std::function<bool(TDataInfomation&, const std::string&, const std::string&, bool)> CopyAreaProc;

    // Controls.
    TxComboBox* cmbDrive = nullptr;
    TxCheckBox* cboxDataListUpdate = nullptr;
    QToolButton* btnMount = nullptr;
    QToolButton* btnSearchCancel = nullptr;
    QToolButton* btnSearch = nullptr;
    QToolButton* btnDataInfo = nullptr;
    QToolButton* btnListUpdate = nullptr;
    TSentakuGrid* PerfectGrid1 = nullptr;
    TServerGridModel* GridModel = nullptr;
    QPlainTextEdit* HintArea = nullptr;
    QWidget* PanelClient = nullptr;
    QWidget* PanelBottom = nullptr;
    std::array<TxPlButton*, skCount> FKeys{};
    TxEdit* txtIncSerch = nullptr;
    QTimer* IncSerchTimer = nullptr;

protected:
    void FormKeyUp(int& key, Qt::KeyboardModifiers shift) override;
    void FormClose(TCloseAction& action) override;
    void FormShowing() override;
    void FormFocusChanged(QWidget* now) override;

private:
    void BuildControls();
    void SetupGridColumns();
    bool GridActive() const;
    void CellChanged(int row);
    void SetStatus(const std::string& folder, std::uint8_t status);
    void EndCopyMode();
    void Paste(int row);
    void RedrawRow(int row);
    void ApplySearch(bool fromDialog);
    TDataSentakuRec* EntryOf(int row);
    TDataListRec* RecOf(int row);

    Byte display_ = 0;
    std::unique_ptr<TDataSentakuListCtl> ctl_;
    std::unique_ptr<TDataInfomation> info_;
    std::unique_ptr<TCloudShareIO> cloud_;
    TDataListKensakuBox* kensaku_ = nullptr;
    TDataSyosaiInfoBox* syosai_ = nullptr;
    TfmDataTusin* tusin_ = nullptr;
    bool cloudOffered_ = false;
    bool changing_ = false;   // the drive box is being filled
};
