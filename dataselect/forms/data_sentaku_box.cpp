/*
 * Builds a data-selection dialog, takes the caller's settings as "name=value" lines, runs it and
 * settles what a close leaves behind in SystemDef. SetParams has to come before Execute, since the
 * processing type it stores decides what PrepareRun sets up, whether CloseQuery may hold the
 * dialog open and what FormClose writes back. A modal run goes through Execute, PrepareRun and
 * exec; each attempt to close a visible dialog then passes through done, which asks CloseQuery
 * first. ConnectMode 0 and the other modes share one set of controls, and the constructor hides
 * those that do not apply.
 */
#include "dataselect/forms/data_sentaku_box.h"
#include "dataselect/forms/data_sentaku_box_detail.h"

#include "comm/data_tusin.h"
#include "dataselect/forms/data_list_kensaku_box.h"
#include "dataselect/forms/data_sentaku_helpers.h"
#include "dataselect/forms/server_sentaku_box.h"
#include "db/common/appinfo.h"
#include "db/data_infomation.h"
#include "db/data_module.h"
#include "dataselect/gassan_data.h"
#include "dbupdate/db_update_box.h"
#include "platform/dialogs.h"
#include "platform/folders.h"
#include "ui/key_controls.h"
#include "ui/off_window.h"
#include "ui/message_box2.h"
#include "ui/qt_convert.h"
#include "ui/xplbutton.h"

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTimer>
#include <QToolButton>

#include <stdexcept>

// The dialog's creation, its parameters and run, showing and closing. The
// list and its drawing are in data_sentaku_list.cpp, the keys and captions in
// data_sentaku_keys.cpp, the state checks and the rows' refresh in
// data_sentaku_checks.cpp.

namespace {

const char* const kRangeText = "処理タイプに範囲外の値が設定されました。";

// Splits each line at its first '=', so a value may itself contain '='; the first matching name
// wins. "SyoriType=5" splits at position 9 and gives "5". A line without '=' is a name as a whole:
// it counts as present with an empty value, which is why callers that must tell this from a
// missing name pass present.
std::string ParamValue(const std::vector<std::string>& lines, const std::string& name, bool* present = nullptr)
{
    if (present) *present = false;
    for (const std::string& l : lines) {
        const std::size_t eq = l.find('=');
        const std::string key = l.substr(0, eq);
        if (sentaku_box::SameText(key, name)) {
            if (present) *present = true;
            return eq == std::string::npos ? std::string() : l.substr(eq + 1);
        }
    }
    return {};
}

}  // namespace

// ConnectMode is read at each call, so a reader made after a mode change follows the new mode. The
// job holds di, folder and info by reference, which works because its result is returned from here
// before they go out of scope.
std::function<int(const std::string&, TDataInfomationRec&)> TDataSentakuBox::ReadDataIniProc = [](const std::string& folder, TDataInfomationRec& info) {
    TDataInfomation di;
    di.DataConnectMode = static_cast<std::uint8_t>(ConnectMode);
    // Without a current information file the summary is read from the
    // company data, its journal counts included: off the window thread.
    return offwindow::OffWindow([&] { return di.ReadDataIni(folder, info); });
};

// ---- creation ----

void RegisterDataSentakuBox() { RegisterFormClass<TDataSentakuBox>("RvDataSenkaku"); }

namespace {
// Initializing this constant performs the registration before main's work needs the name; the
// comma drops the void result and leaves a bool to store.
const bool registered = (RegisterDataSentakuBox(), true);
}

// The controls are built first because the lines after it colour, hide and move them. FInitOK is
// set last, and Execute refuses a modal run as long as it is false.
TDataSentakuBox::TDataSentakuBox(QWidget* owner) : TBSDI(owner)
{
    setObjectName(QStringLiteral("DataSentakuBox"));
    FMenuNotify = FIgnoreOtherProcesses = FFormSizeSave = FActivateFlag = false;
    BuildControls();
    FHintMemo = HintArea;

    // The starting place comes from SystemDef; FormClose writes placeRec_ back there in the modes
    // other than 0.
    placeRec_ = SystemDef.ServerDataPlace;
    placePath_ = SystemDef.SysDir;
    kensaku_ = new TDataListKensakuBox(this);
    dbUpdate_ = std::make_unique<TDbUpdateBox>();
    ctl_ = std::make_unique<TDataSentakuListCtl>();
    ctl_->ConnectMode = ConnectMode;
    tusin_ = new TfmDataTusin(this);

    SetGridColors(PerfectGrid1, 0);
    if (ConnectMode == 0) {
        setWindowTitle(QStringLiteral("データ選択"));
        GridModel->BackColor = SystemDef.ClientColor1;
        GridModel->OddRowColor = SystemDef.ClientColor2;
        GridModel->HighlightColor = SystemDef.ActiveColor;
        pnlDataMan->hide();
    } else {
        setWindowTitle(ConnectMode == 1 ? QStringLiteral("データ選択（サーバー）") : QStringLiteral("データ選択"));
        GridModel->BackColor = SystemDef.ClientColor1;
        GridModel->OddRowColor = 0xFFF0E1;
        GridModel->HighlightColor = 0x804000;
        btnKyoyuDataUp->hide();
        btnKyoyuDataDown->hide();
        cboxKyoyuDataAuto->hide();
        pnlDataMan->show();
        btnDataMan->setEnabled(true);
        cmbDataMan->installEventFilter(this);
    }
    // Has to be known before SetupGridColumns, which gives the cloud column its width from it.
    // Without a data module the cloud share counts as not offered.
    cloudOffered_ = DM && DM->fnCloudShareEnabled(0);
    SetupGridColumns();
    if (!cloudOffered_) btnCloudShare->hide();
    // The shared-data buttons are hidden in these modes, so the cloud button moves from x 420 into
    // the free position at x 568.
    if (ConnectMode != 0) btnCloudShare->move(btnKyoyuDataDown->pos());
    FInitOK = true;
}

// Defaulted here and not in the header, where the classes held by unique_ptr are only declared:
// deleting them needs their full definitions.
TDataSentakuBox::~TDataSentakuBox() = default;

// Each control has this form or one of its panels as parent, so Qt deletes it with the form and
// the raw pointers need no cleanup.
void TDataSentakuBox::BuildControls()
{
    resize(992, 564);
    auto tool = [this](const char* caption, int x, bool enabled) { return MakeToolButton(this, caption, x, enabled); };
    pnlDataMan = new QWidget(this);
    pnlDataMan->setGeometry(8, 6, 360, 28);
    auto* placeLabel = new QLabel(QStringLiteral("データの場所:"), pnlDataMan);
    placeLabel->setGeometry(0, 4, 90, 20);
    cmbDataMan = new TxComboBox(pnlDataMan);
    cmbDataMan->setGeometry(92, 2, 200, 24);
    cmbDataMan->setMaxVisibleItems(10);
    cmbDataMan->SetDropDownWidth(200);
    btnDataMan = new TxPlButton(pnlDataMan);
    btnDataMan->setGeometry(298, 2, 60, 24);
    btnDataMan->CaptionA().SetCaption(QStringLiteral("設定"));
    btnDataMan->setEnabled(false);
    cboxKyoyuDataAuto = new TxCheckBox(QStringLiteral("共有データの取得と保管を自動化する"), this);
    cboxKyoyuDataAuto->setGeometry(8, 8, 300, 24);
    btnCloudShare = tool("ｸﾗｳﾄﾞ", 420, false);
    btnKyoyuDataUp = tool("共有保管", 494, false);
    btnKyoyuDataDown = tool("共有取得", 568, false);
    btnSearchCancel = tool("検索解除", 642, false);
    btnSearch = tool("検索", 716, true);
    btnDataInfo = tool("情報", 790, true);
    btnListUpdate = tool("更新", 864, true);
    connect(btnSearchCancel, &QToolButton::clicked, this, [this] { btnSearchCancelClick(); });
    connect(btnSearch, &QToolButton::clicked, this, [this] { btnSearchClick(); });
    connect(btnListUpdate, &QToolButton::clicked, this, [this] { btnListUpdateClick(); });
    connect(btnKyoyuDataDown, &QToolButton::clicked, this, [this] { btnKyoyuDataDownClick(); });
    connect(btnKyoyuDataUp, &QToolButton::clicked, this, [this] { btnKyoyuDataUpClick(); });
    connect(cboxKyoyuDataAuto, &QAbstractButton::clicked, this, [this] { cboxKyoyuDataAutoClick(); });
    connect(btnCloudShare, &QToolButton::clicked, this, [this] { btnCloudShareClick(); });
    connect(btnDataInfo, &QToolButton::clicked, this, [this] { btnDataInfoClick(); });
    connect(cmbDataMan, &QComboBox::activated, this, [this] { cmbDataManChange(); });
    connect(btnDataMan, &TxPlButton::clicked, this, [this] { btnDataManClick(); });

    PerfectGrid1 = new TSentakuGrid(this);
    // The handlers go in the order key press, double click, header click, changed cell. Key events
    // are turned into Windows virtual keys first, the form PerfectGrid1KeyDown expects.
    GridModel = SetUpListGrid<TSentakuGridModel>(
        PerfectGrid1, QRect(8, 40, 976, 400), this,
        {[this](QKeyEvent* e) { return PerfectGrid1KeyDown(sentaku_box::VirtualKeyOf(e)); },
         [this] { PerfectGrid1DblClick(); }, [this](int col) { PerfectGrid1HeaderClick(col); },
         [this](int row) { CellChanged(row); }});
    connect(PerfectGrid1, &QTableView::clicked, this,
            [this](const QModelIndex& i) { PerfectGrid1CellClick(i.row(), i.column()); });

    txtIncSerch = MakeIncSearchBox(this);
    IncSerchTimer = MakeIncSearchTimer(this, [this] { IncSerchTimerTimer(); });

    auto* panelHint = new QWidget(this);
    panelHint->setGeometry(8, 446, 976, 68);
    HintArea = new QPlainTextEdit(panelHint);
    HintArea->setGeometry(0, 0, 976, 68);
    HintArea->setReadOnly(true);
    HintArea->setFocusPolicy(Qt::NoFocus);

    // The order has to match the sk key indices, as FKeys is filled from this array and then
    // addressed by those indices.
    const char* captions[skCount] = {"ESC:ｷｬﾝｾﾙ", "F1:ヘルプ", "F2:", "F3:", "F4:", "F5:", "F6:", "F7:", "F8:印刷", "F12:選択"};
    // A click leaves the focus where it is: the keys act on the focused list.
    PanelBottom = MakeKeyBar(this, captions, true, FKeys);
    // Result 1 stands for a choice made: CloseQuery lets it through without asking about quitting
    // or checking the previous folder.
    FKeys[skF12]->SetModalResult(1);
    connect(FKeys[skEsc], &TxPlButton::clicked, this, [this] { ESCClick(); });
    connect(FKeys[skF1], &TxPlButton::clicked, this, [this] { F1Click(); });
    connect(FKeys[skF12], &TxPlButton::clicked, this, [this] { F12Click(); });
    connect(FKeys[skF8], &TxPlButton::clicked, this, [this] { PrintList(); });
    // These keys share PressKey, so a click runs the same handling as the released key. The key is
    // copied into each handler because the loop variable is gone when the click comes.
    for (const auto& [k, key] : {std::pair{skF2, Qt::Key_F2}, {skF3, Qt::Key_F3}, {skF4, Qt::Key_F4}, {skF5, Qt::Key_F5},
                                 {skF6, Qt::Key_F6}, {skF7, Qt::Key_F7}})
        connect(FKeys[k], &TxPlButton::clicked, this, [this, key = key] { PressKey(key); });
}

void TDataSentakuBox::SetupGridColumns()
{
    // The fourth column gives up what the optional columns take, so the total stays at 940. In
    // mode 0 with the cloud column it gets 280 - 40 - 32 = 208, without it 280 - 32 = 248; in mode
    // 1 the lock column takes the 32 in place of the shared one.
    const int cloudWidth = cloudOffered_ ? 40 : 0;
    const int lockWidth = ConnectMode == 1 || ConnectMode == 2 ? 32 : 0;
    const int sharedWidth = ConnectMode == 0 ? 32 : 0;
    const std::array<int, sentaku_col::Count> widths = {40, 70, cloudWidth, 280 - cloudWidth - (lockWidth + sharedWidth), 80,
                                           180, 200, 90, lockWidth, sharedWidth, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    GridModel->SetColumns(PerfectGrid1, SentakuHeaderTexts, widths);
}

// ---- parameters ----

void TDataSentakuBox::SetSyoriType(int type)
{
    if (type > 5) throw std::out_of_range(kRangeText);
    syoriType_ = type;
}

void TDataSentakuBox::SetParams(const std::vector<std::string>& params)
{
    params_ = params;
    bool present = false;
    const std::string type = ParamValue(params, "SyoriType", &present);
    if (present) {
        // A text that is no number becomes -1 and, like a negative number, leaves the type as it
        // was. A value such as 7 throws from SetSyoriType, and the parameters below are then not
        // read.
        const int t = sentaku_ui::IntDef(type, -1);
        if (t >= 0) SetSyoriType(t);
    }
    // FormStyle: 0 (or none) a child, 1 a main and 2 a normal window, which
    // are all normal windows here; any other value keeps the form on top.
    bool styled = false;
    const std::string style = ParamValue(params, "FormStyle", &styled);
    const int formStyle = styled ? sentaku_ui::IntDef(style, 0) : 0;
    // Changing a window flag makes Qt hide a window that is showing, so this belongs before the
    // dialog is shown.
    setWindowFlag(Qt::WindowStaysOnTopHint, formStyle < 0 || formStyle > 2);
    // Starts from a fresh record, so conditions from an earlier call do not linger.
    kensaku_->InitRecord(paramCond_);
    // Only the presence of the name counts: "JyokenSet=0" switches the conditions on as well.
    ParamValue(params, "JyokenSet", &jyokenSet_);
    if (jyokenSet_) {
        paramCond_.JYOKENUSE = 1;
        paramCond_.DATATYPE = sentaku_ui::IntDef(ParamValue(params, "DataType"), 0);
        paramCond_.CODETYPE = sentaku_ui::IntDef(ParamValue(params, "CodeType"), 0);
        // Later names overwrite earlier ones: with both DataVer and DataVerMore given, the version
        // and mode 2 of DataVerMore remain.
        for (const auto& [name, mode] : {std::pair<const char*, int>{"DataVer", 0}, {"DataVerMajor", 1}, {"DataVerMore", 2}}) {
            bool has = false;
            const std::string v = ParamValue(params, name, &has);
            if (has) {
                paramCond_.DATAVER = v;
                paramCond_.DATAVERMODE = mode;
            }
        }
        if (ParamValue(params, "ManualFree") == "1") FKeepOnClose = true;
    }
    // Reset for each call, so a type other than 5 has no carry path left over; any mode text but
    // "Restore" means backup.
    carryMode_ = 0;
    carryPath_.clear();
    if (syoriType_ == 5) {
        const std::string mode = ParamValue(params, "OnlySA_Syori");
        if (mode == "Restore") carryMode_ = 1;
        carryPath_ = ParamValue(params, "OnlySA_BackupPath");
    }
}

// Returns 1 at once for a non-modal run, -1 when a modal run is refused, and otherwise the
// dialog's result.
int TDataSentakuBox::Execute(bool modal)
{
    while (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
    // This path skips the checks and PrepareRun; a caller that shows the form itself calls
    // PrepareRun first.
    if (!modal) {
        show();
        return 1;
    }
    if (!FIgnoreOtherProcesses && MenuHostProc && MenuHostProc(10, "") > 0) {
        platform::MessageDlg("メニュー以外の処理が開いています。\r全ての処理を閉じてから処理を実行してください。",
                             platform::MsgType::Warning, platform::mbYes);
        return -1;
    }
    if (!FInitOK) {
        platform::MessageDlg(InitFailedText(windowTitle()).toStdString(), platform::MsgType::Error, platform::mbYes);
        return -1;
    }
    SetFormPosition(0, 0, 0, 0, 3);
    // Comes before exec so that the type's settings are in place when the form shows.
    PrepareRun();
    return exec();
}

void TDataSentakuBox::PrepareRun()
{
    if (syoriType_ == 2) {
        SystemDef.ReturnParams.clear();
        FMenuNotify = false;
        btnCloudShare->hide();
        if (ConnectMode == 0) {
            // The automatic shared-data setting is off for the length of a type 2 run. FormClose
            // puts savedAuto_ back under the same two conditions, so the two places must be
            // changed together.
            savedAuto_ = SystemDef.KyoyuDataAuto;
            SystemDef.KyoyuDataAuto = 0;
        }
    } else if (syoriType_ == 3 || syoriType_ == 4) {
        btnCloudShare->hide();
    } else if (syoriType_ == 5) {
        SystemDef.ReturnParams.clear();
        FMenuNotify = false;
    }
    InitDisplay();
    FPlaceAlways = false;
}

// ---- showing and closing ----

void TDataSentakuBox::FormShowing()
{
    UpdateKeyCaptions();
    // The flag holds for one showing only; the next one moves to the current data again.
    if (skipFocusCurrent_) skipFocusCurrent_ = false;
    else FocusCurrentData();
    PerfectGrid1->setFocus();
    // Repeated because the key mode follows the focused control, and the focus has just gone to
    // the grid.
    UpdateKeyCaptions();
}

void TDataSentakuBox::FormFocusChanged(QWidget*) { UpdateKeyCaptions(); }

// Types 1 and 3 can be held back or checked when they close without a choice; type 2 only restores
// a lost database connection, and the others close directly. r is the caller's variable, so a
// changed value becomes the dialog's result.
bool TDataSentakuBox::CloseQuery(int& r)
{
    if (syoriType_ == 2) {
        if (DM && !DM->IBDatabaseDAT.Connected() && !SystemDef.DataDir.empty())
            DM->fnAccDatConnected(SystemDef.HostName, SystemDef.DataDir, 0);
        return true;
    }
    if ((syoriType_ != 1 && syoriType_ != 3) || r == 1) return true;
    // Closing type 1 other than by ESC means leaving the program: the operator is asked, and a yes
    // closes with 3 in place of 2.
    if (syoriType_ == 1 && r == 2 && !escFlag_) {
        r = 3;
        TMessage2InfoRec m;
        InitMessage2Info(3, m);
        m.Lines[0].Text = SystemDef.AppCaption + "を終了します。よろしいですか？";
        if (ShowMessageBox2(m) != 1) {
            escFlag_ = false;
            return false;
        }
        return true;
    }
    // Going back without a choice needs the previous folder to be usable still. A negative check
    // keeps type 1 open but lets type 3 close; 1 makes the folder current again with its list path
    // cleared; 0 closes and leaves SystemDef.DataDir alone.
    const std::string previous = platform::ExcludeTrailingPathDelimiter(previousPath_);
    const int check = CheckDataFolder(previous);
    if (check < 0) {
        if (syoriType_ == 1) return false;
    } else if (check == 1) {
        SystemDef.DataDir = previous;
        SystemDef.DataListPath.clear();
    }
    return true;
}

void TDataSentakuBox::done(int r)
{
    // A form that is not showing ends without questions or checks.
    if (!isVisible()) {
        TBSDI::done(r);
        return;
    }
    bool go = false;
    // An exception must not travel out through Qt's event handling, so it is reported here and
    // counts as a refusal to close.
    try {
        go = CloseQuery(r);
    } catch (const std::exception& e) {
        platform::MessageDlg(e.what(), platform::MsgType::Error, platform::mbOK);
        go = false;
    }
    // Returning without the base class's done leaves the dialog open. escFlag_ is cleared so that
    // the next attempt is judged afresh and not taken for an ESC.
    if (!go) {
        escFlag_ = false;
        setResult(0);
        return;
    }
    TBSDI::done(r);
}

void TDataSentakuBox::FormClose(TCloseAction& action)
{
    TBSDI::FormClose(action);
    CancelCopy();
    // The sort order is stored for the operator only if a list was shown; otherwise the sort
    // fields hold nothing the operator chose.
    if (listShown_) {
        TDataKensakuRec sortRec = cond_;
        sortRec.OPCODE = SystemDef.OpCode;
        sortRec.LISTTYPE = 0;
        sortRec.SORTCOL = sortCol_;
        sortRec.SORTTYPE = sortDesc_ ? 1 : 0;
        kensaku_->UpdateRecordSortField(sortRec);
    }
    // Type 5 ends here, so the place in SystemDef stays as it was and nothing is saved.
    if (syoriType_ == 5) return;
    SystemDef.ServerDataPlace = ConnectMode == 0 ? 0 : placeRec_;
    // Type 2 gets its automatic setting back and skips fnPutSysDef, which the remaining types call
    // once ServerDataPlace is set.
    if (syoriType_ == 2) {
        FMenuNotify = false;
        if (ConnectMode == 0) SystemDef.KyoyuDataAuto = savedAuto_;
    } else if (DM) {
        DM->fnPutSysDef();
    }
}
