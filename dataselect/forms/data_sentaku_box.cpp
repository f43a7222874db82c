#include "dataselect/forms/data_sentaku_box.h"

#include "comm/data_tusin.h"
#include "dataselect/forms/data_list_kensaku_box.h"
#include "dataselect/forms/data_sentaku_helpers.h"
#include "dataselect/forms/pr_data_list.h"
#include "dataselect/forms/server_sentaku_box.h"
#include "db/common/accrecord.h"
#include "db/common/appinfo.h"
#include "db/common/message_dialogs.h"
#include "db/common/string_utils.h"
#include "db/data_infomation.h"
#include "db/common/date_styles.h"
#include "db/data_module.h"
#include "db/db_helpers.h"
#include "db/fb_error_handler.h"
#include "dataselect/gassan_data.h"
#include "dbupdate/db_update_box.h"
#include "platform/dialogs.h"
#include "platform/folders.h"
#include "platform/inifile.h"
#include "ui/key_controls.h"
#include "ui/message_box2.h"
#include "ui/progress_dialog.h"
#include "ui/qt_convert.h"
#include "ui/xplbutton.h"

#include <QApplication>
#include <QFontMetrics>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QStyle>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string_view>

namespace fs = std::filesystem;

namespace {

const char* const kBadPathText = "データフォルダパスが不正です。\r処理を中止します。";
const char* const kNoDataText = "このフォルダには財務データがありません。\r";
const char* const kRangeText = "処理タイプに範囲外の値が設定されました。";
const char* const kRefreshTag = "TDataSentakuBox.DataListRefresh";
const char* const kRefreshFailed = "データリストの更新に失敗しました。";
constexpr int kMaxGridRows = 32700;
constexpr int kGrey = 0x808080;

bool SameText(const std::string& a, const std::string& b) { return dbhelp::AsciiLower(a) == dbhelp::AsciiLower(b); }

// Reports the exception being handled: a database failure through the shared
// handler, anything else with its details.
void ReportFailure(const std::string& tag, const std::string& message)
{
    try {
        throw;
    } catch (const platform::fb::FbError& e) {
        HandleFbAccessError(e, tag, message, false);
    } catch (const std::exception& e) {
        ShowErrorDetail(message, e.what(), platform::MsgType::Error);
    } catch (...) {
        ShowErrorDetail(message, std::string(), platform::MsgType::Error);
    }
}

std::string ParamValue(const std::vector<std::string>& lines, const std::string& name, bool* present = nullptr)
{
    if (present) *present = false;
    for (const std::string& l : lines) {
        const std::size_t eq = l.find('=');
        const std::string key = l.substr(0, eq);
        if (SameText(key, name)) {
            if (present) *present = true;
            return eq == std::string::npos ? std::string() : l.substr(eq + 1);
        }
    }
    return {};
}

std::string LastFolderName(const std::string& path)
{
    const std::string p = platform::ExcludeTrailingPathDelimiter(path);
    const std::size_t cut = p.find_last_of("/\\");
    return cut == std::string::npos ? p : p.substr(cut + 1);
}

QColor Colour(int c) { return ToQColor(c); }

// The grid pictures: 0 blank, 1 lock, 2 shared mark; cloud off and on.
QPixmap Picture(int kind)
{
    QPixmap p(16, 16);
    p.fill(Qt::transparent);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    switch (kind) {
    case 1:   // lock
        g.setPen(QPen(QColor(90, 70, 0), 1.5));
        g.drawArc(4, 1, 8, 9, 0, 180 * 16);
        g.setBrush(QColor(230, 180, 30));
        g.drawRect(3, 7, 10, 8);
        break;
    case 2:   // shared mark
        g.setPen(QPen(QColor(0, 70, 160), 1.5));
        g.setBrush(QColor(120, 180, 255));
        g.drawEllipse(2, 2, 12, 12);
        break;
    case 3:   // cloud off
    case 4:   // cloud on
        g.setPen(Qt::NoPen);
        g.setBrush(kind == 4 ? QColor(60, 140, 230) : QColor(200, 200, 200));
        g.drawEllipse(1, 6, 8, 7);
        g.drawEllipse(5, 3, 8, 9);
        g.drawEllipse(8, 6, 7, 7);
        break;
    default:
        break;
    }
    return p;
}

}  // namespace

std::function<int(const std::string&, TDataInfomationRec&)> TDataSentakuBox::ReadDataIniProc = [](const std::string& folder, TDataInfomationRec& info) {
    TDataInfomation di;
    di.DataConnectMode = static_cast<std::uint8_t>(ConnectMode);
    return di.ReadDataIni(folder, info);
};

// ---- text widths ----

TGridTextWidths::TGridTextWidths(const QFont& font) : metrics_(font), exact_(font) { advance_.fill(-1); }

double TGridTextWidths::Advance(unsigned char c)
{
    double& a = advance_[c];
    if (a < 0) a = exact_.horizontalAdvance(QString(QChar(c)));
    return a;
}

bool TGridTextWidths::PairAdds(unsigned char a, unsigned char b)
{
    std::uint8_t& known = pairs_[a * 128u + b];
    if (known == 0) {
        const QChar pair[2] = {QChar(a), QChar(b)};
        // Advances are whole 64ths of a pixel: the sums are exact.
        known = exact_.horizontalAdvance(QString(pair, 2)) == Advance(a) + Advance(b) ? 1 : 2;
    }
    return known == 1;
}

int TGridTextWidths::Width(std::string_view text)
{
    if (text.empty()) return 0;
    double sum = 0;
    unsigned char previous = 0;
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x20 || c > 0x7E) return Shaped(text);
        if (previous != 0 && !PairAdds(previous, c)) return Shaped(text);
        sum += Advance(c);
        previous = c;
    }
    return qRound(sum);
}

int TGridTextWidths::Shaped(std::string_view text)
{
    if (text.empty()) return 0;
    if (const auto it = shaped_.find(text); it != shaped_.end()) return it->second;
    const int w = metrics_.horizontalAdvance(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
    shaped_.emplace(std::string(text), w);
    return w;
}

// ---- grid model ----

int TSentakuGridModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(Rows.size());
}

int TSentakuGridModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : sentaku_col::Count; }

int TSentakuGridModel::RowBackColor(int row) const
{
    const TSentakuGridRow& r = Rows[static_cast<std::size_t>(row)];
    if (r.Broken()) return clRed;
    return row % 2 == 0 ? BackColor : OddRowColor;
}

int TSentakuGridModel::RowTextColor(int row) const
{
    const TSentakuGridRow& r = Rows[static_cast<std::size_t>(row)];
    if (r.NeedsUpdate) return kGrey;
    if (row == CurrentRow && !r.Broken()) return HighlightColor;
    return ForeColor;
}

QVariant TSentakuGridModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= static_cast<int>(Rows.size())) return {};
    const TSentakuGridRow& r = Rows[static_cast<std::size_t>(index.row())];
    const int col = index.column();
    const bool picture = col == sentaku_col::Cloud || col == sentaku_col::LockIcon || col == sentaku_col::SharedIcon;
    switch (role) {
    case Qt::DisplayRole:
        return picture ? QVariant() : QVariant(Q(r.Cells[static_cast<std::size_t>(col)]));
    case Qt::DecorationRole:
        if (col == sentaku_col::Cloud) return Picture(r.Cells[sentaku_col::Cloud] == "1" ? 4 : 3);
        if (col == sentaku_col::LockIcon) return r.Cells[sentaku_col::LockIcon] == "1" ? QVariant(Picture(1)) : QVariant();
        if (col == sentaku_col::SharedIcon) return r.Cells[sentaku_col::SharedIcon] == "2" ? QVariant(Picture(2)) : QVariant();
        return {};
    case Qt::BackgroundRole:
        return Colour(RowBackColor(index.row()));
    case Qt::ForegroundRole:
        return Colour(RowTextColor(index.row()));
    case Qt::TextAlignmentRole:
        if (col == sentaku_col::No || col == sentaku_col::Lock || col == sentaku_col::CloudFlag) return int(Qt::AlignRight | Qt::AlignVCenter);
        if (col == sentaku_col::Code || col == sentaku_col::Name || col == sentaku_col::Folder) return int(Qt::AlignLeft | Qt::AlignVCenter);
        return int(Qt::AlignCenter);
    default:
        return {};
    }
}

QVariant TSentakuGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && section >= 0 && section < sentaku_col::Count) {
        if (role == Qt::DisplayRole) return Q(Headers[static_cast<std::size_t>(section)]);
        if (role == Qt::TextAlignmentRole) return int(Qt::AlignCenter);
    }
    if (orientation == Qt::Vertical && role == Qt::DisplayRole && section < static_cast<int>(Rows.size()))
        return Q(Rows[static_cast<std::size_t>(section)].RowHeader);
    return {};
}

void TSentakuGridModel::Reset(std::vector<TSentakuGridRow> rows)
{
    beginResetModel();
    Rows = std::move(rows);
    CurrentRow = -1;
    endResetModel();
}

void TSentakuGridModel::RowsChanged(int first, int last)
{
    if (Rows.empty()) return;
    first = std::max(first, 0);
    last = std::min(last, static_cast<int>(Rows.size()) - 1);
    if (first <= last) emit dataChanged(index(first, 0), index(last, sentaku_col::Count - 1));
}

void TSentakuGridModel::HeadersChanged() { emit headerDataChanged(Qt::Horizontal, 0, sentaku_col::Count - 1); }

// ---- grid ----

TSentakuGrid::TSentakuGrid(QWidget* parent) : QTableView(parent)
{
    // Tab and Shift+Tab go on to the dialog's other controls, not to the next cell.
    setTabKeyNavigation(false);
}

void TSentakuGrid::UseModel(QAbstractItemModel* model)
{
    setModel(model);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    verticalHeader()->setVisible(false);
    verticalHeader()->setDefaultSectionSize(20);
    horizontalHeader()->setSectionsClickable(true);
    horizontalHeader()->setHighlightSections(false);
}

TxEdit* MakeIncSearchBox(QWidget* parent)
{
    auto* box = new TxEdit(parent);
    box->setReadOnly(true);
    box->setMaxLength(static_cast<int>(kIncSearchShown));
    QFont bold = box->font();
    bold.setBold(true);
    box->setFont(bold);
    box->setStyleSheet(QStringLiteral("QLineEdit { color: white; background: palette(highlight); }"));
    box->setGeometry(0, 0, 90, 22);
    box->hide();
    return box;
}

void TSentakuGrid::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        e->accept();
        emit enterPressed();
        return;
    }
    if (KeyDownHook && KeyDownHook(e)) {
        e->accept();
        return;
    }
    QTableView::keyPressEvent(e);
}

namespace {

// The Windows virtual key of a Qt key event, as the incremental search counts keys.
int VirtualKeyOf(const QKeyEvent* e)
{
    const int k = e->key();
    const bool keypad = e->modifiers() & Qt::KeypadModifier;
    if (k >= Qt::Key_0 && k <= Qt::Key_9) return keypad ? 96 + (k - Qt::Key_0) : k;
    if (k >= Qt::Key_A && k <= Qt::Key_Z) return k;
    if (keypad) {
        switch (k) {
        case Qt::Key_Asterisk: return 106;
        case Qt::Key_Plus: return 107;
        case Qt::Key_Comma: return 108;
        case Qt::Key_Minus: return 109;
        case Qt::Key_Period: return 110;
        case Qt::Key_Slash: return 111;
        default: break;
        }
    }
    switch (k) {
    case Qt::Key_Colon: return 186;
    case Qt::Key_Semicolon: return 187;
    case Qt::Key_Comma: return 188;
    case Qt::Key_Minus: return 189;
    case Qt::Key_Period: return 190;
    case Qt::Key_Slash: return 191;
    case Qt::Key_At: return 192;
    case Qt::Key_BracketLeft: return 219;
    case Qt::Key_Backslash: return 220;
    case Qt::Key_BracketRight: return 221;
    case Qt::Key_AsciiCircum: return 222;
    case Qt::Key_Underscore: return 226;
    default: return 0;
    }
}

}  // namespace

// ---- creation ----

void RegisterDataSentakuBox() { RegisterFormClass<TDataSentakuBox>("RvDataSenkaku"); }

namespace {
const bool registered = (RegisterDataSentakuBox(), true);
}

TDataSentakuBox::TDataSentakuBox(QWidget* owner) : TBSDI(owner)
{
    setObjectName(QStringLiteral("DataSentakuBox"));
    FMenuNotify = FIgnoreOtherProcesses = FFormSizeSave = FActivateFlag = false;
    BuildControls();
    FHintMemo = HintArea;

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
    cloudOffered_ = DM && DM->fnCloudShareEnabled(0);
    SetupGridColumns();
    if (!cloudOffered_) btnCloudShare->hide();
    if (ConnectMode != 0) btnCloudShare->move(btnKyoyuDataDown->pos());
    FInitOK = true;
}

TDataSentakuBox::~TDataSentakuBox() = default;

void TDataSentakuBox::BuildControls()
{
    resize(992, 564);
    auto tool = [this](const char* caption, int x, bool enabled) {
        auto* b = new QToolButton(this);
        b->setText(QString::fromUtf8(caption));
        b->setGeometry(x, 8, 70, 24);
        b->setEnabled(enabled);
        return b;
    };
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
    PerfectGrid1->setObjectName(QStringLiteral("PerfectGrid1"));
    PerfectGrid1->setGeometry(8, 40, 976, 400);
    GridModel = new TSentakuGridModel(PerfectGrid1);
    PerfectGrid1->UseModel(GridModel);
    PerfectGrid1->KeyDownHook = [this](QKeyEvent* e) { return PerfectGrid1KeyDown(VirtualKeyOf(e)); };
    connect(PerfectGrid1, &TSentakuGrid::enterPressed, this, [this] { PerfectGrid1DblClick(); });
    connect(PerfectGrid1, &QTableView::doubleClicked, this, [this](const QModelIndex&) { PerfectGrid1DblClick(); });
    connect(PerfectGrid1, &QTableView::clicked, this,
            [this](const QModelIndex& i) { PerfectGrid1CellClick(i.row(), i.column()); });
    connect(PerfectGrid1->horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int col) { PerfectGrid1HeaderClick(col); });
    connect(PerfectGrid1->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& now, const QModelIndex&) { CellChanged(now.isValid() ? now.row() : -1); });

    txtIncSerch = MakeIncSearchBox(this);
    IncSerchTimer = new QTimer(this);
    IncSerchTimer->setSingleShot(false);
    IncSerchTimer->setInterval(0);
    connect(IncSerchTimer, &QTimer::timeout, this, [this] { IncSerchTimerTimer(); });

    auto* panelHint = new QWidget(this);
    panelHint->setGeometry(8, 446, 976, 68);
    HintArea = new QPlainTextEdit(panelHint);
    HintArea->setGeometry(0, 0, 976, 68);
    HintArea->setReadOnly(true);
    HintArea->setFocusPolicy(Qt::NoFocus);

    PanelBottom = new QWidget(this);
    PanelBottom->setGeometry(0, 520, 992, 44);
    const char* captions[skCount] = {"ESC:ｷｬﾝｾﾙ", "F1:ヘルプ", "F2:", "F3:", "F4:", "F5:", "F6:", "F7:", "F8:印刷", "F12:選択"};
    for (int k = 0; k < skCount; ++k) {
        auto* b = new TxPlButton(PanelBottom);
        const int x = k == skF12 ? 992 - 8 - 92 : 8 + k * 94;
        b->setGeometry(x, 8, 90, 28);
        b->CaptionA().SetCaption(QString::fromUtf8(captions[k]));
        b->SetTabStop(false);
        // A click leaves the focus where it is: the keys act on the focused list.
        b->SetHasFocus(false);
        FKeys[static_cast<std::size_t>(k)] = b;
    }
    FKeys[skF12]->SetModalResult(1);
    connect(FKeys[skEsc], &TxPlButton::clicked, this, [this] { ESCClick(); });
    connect(FKeys[skF1], &TxPlButton::clicked, this, [this] { F1Click(); });
    connect(FKeys[skF12], &TxPlButton::clicked, this, [this] { F12Click(); });
    connect(FKeys[skF8], &TxPlButton::clicked, this, [this] { PrintList(); });
    for (const auto& [k, key] : {std::pair{skF2, Qt::Key_F2}, {skF3, Qt::Key_F3}, {skF4, Qt::Key_F4}, {skF5, Qt::Key_F5},
                                 {skF6, Qt::Key_F6}, {skF7, Qt::Key_F7}})
        connect(FKeys[k], &TxPlButton::clicked, this, [this, key = key] { PressKey(key); });
}

void TDataSentakuBox::SetupGridColumns()
{
    const int cloudWidth = cloudOffered_ ? 40 : 0;
    const int lockWidth = ConnectMode == 1 || ConnectMode == 2 ? 32 : 0;
    const int sharedWidth = ConnectMode == 0 ? 32 : 0;
    const std::array<int, sentaku_col::Count> widths = {40, 70, cloudWidth, 280 - cloudWidth - (lockWidth + sharedWidth), 80,
                                           180, 200, 90, lockWidth, sharedWidth, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    for (int c = 0; c < sentaku_col::Count; ++c) {
        GridModel->Headers[static_cast<std::size_t>(c)] = SentakuHeaderTexts[static_cast<std::size_t>(c)];
        const int w = widths[static_cast<std::size_t>(c)];
        PerfectGrid1->setColumnHidden(c, w == 0);
        if (w > 0) PerfectGrid1->setColumnWidth(c, w);
    }
    GridModel->HeadersChanged();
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
        const int t = sentaku_ui::IntDef(type, -1);
        if (t >= 0) SetSyoriType(t);
    }
    // FormStyle: 0 (or none) a child, 1 a main and 2 a normal window, which
    // are all normal windows here; any other value keeps the form on top.
    bool styled = false;
    const std::string style = ParamValue(params, "FormStyle", &styled);
    const int formStyle = styled ? sentaku_ui::IntDef(style, 0) : 0;
    setWindowFlag(Qt::WindowStaysOnTopHint, formStyle < 0 || formStyle > 2);
    kensaku_->InitRecord(paramCond_);
    ParamValue(params, "JyokenSet", &jyokenSet_);
    if (jyokenSet_) {
        paramCond_.JYOKENUSE = 1;
        paramCond_.DATATYPE = sentaku_ui::IntDef(ParamValue(params, "DataType"), 0);
        paramCond_.CODETYPE = sentaku_ui::IntDef(ParamValue(params, "CodeType"), 0);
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
    carryMode_ = 0;
    carryPath_.clear();
    if (syoriType_ == 5) {
        const std::string mode = ParamValue(params, "OnlySA_Syori");
        if (mode == "Restore") carryMode_ = 1;
        carryPath_ = ParamValue(params, "OnlySA_BackupPath");
    }
}

int TDataSentakuBox::Execute(bool modal)
{
    while (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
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

// ---- the list ----

void TDataSentakuBox::InitDisplay()
{
    SetHints();
    if (ConnectMode == 1 || ConnectMode == 2) FillPlaceCombo();
    kensaku_->ListType = 0;
    kensaku_->SelectRecord(cond_);
    listShown_ = true;
    if (cond_.JYOKENUSE == 0) {
        cond_.DATATYPE = cond_.CODETYPE = cond_.TANTO = 0;
        cond_.DATACODE.clear();
        cond_.DATANAME.clear();
        cond_.DATAVER.clear();
        cond_.SEIHINNAME.clear();
    }
    if (jyokenSet_) {
        paramCond_.SORTCOL = cond_.SORTCOL;
        paramCond_.SORTTYPE = cond_.SORTTYPE;
        cond_ = paramCond_;
    }
    btnSearchCancel->setEnabled(cond_.JYOKENUSE == 1 && syoriType_ != 3);
    sortCol_ = cond_.SORTCOL == 0 ? -1 : cond_.SORTCOL;
    sortDesc_ = cond_.SORTTYPE != 0;
    if (LoadList() == 0) return;
    DrawList(-1);
    cboxKyoyuDataAuto->blockSignals(true);
    cboxKyoyuDataAuto->setChecked(SystemDef.KyoyuDataAuto == 1);
    cboxKyoyuDataAuto->blockSignals(false);
    previousPath_ = SystemDef.DataDir;
    escFlag_ = false;
}

int TDataSentakuBox::LoadList()
{
    FillAllRows();
    ctl_->ConnectMode = ConnectMode;
    ctl_->SetDataPlace(placeRec_);
    ctl_->Execute(0, SortKeyOfColumn(sortCol_), sortDesc_, "");
    // The lists are handed over, not copied (the control reads them afresh each time).
    data_ = std::move(ctl_->Rows);
    children_ = std::move(ctl_->Children);
    ctl_->Rows.clear();
    ctl_->Children.clear();
    FilterList();
    return static_cast<int>(data_.size());
}

void TDataSentakuBox::FilterList() { disp_ = FilterDataList(data_, cond_); }

bool TDataSentakuBox::EntryIsListed(int entryIndex) const
{
    const TDataSentakuRec& entry = data_[static_cast<std::size_t>(entryIndex)];
    return entry.GASSAN == gkNormal || entry.GASSAN == gkGassan || entry.GASSAN == gkHonshi;
}

void TDataSentakuBox::DrawEntry(int entryIndex, std::vector<TSentakuGridRow>& rows) const
{
    if (!EntryIsListed(entryIndex)) return;
    TDataSentakuRec& entry = const_cast<TDataSentakuRec&>(data_[static_cast<std::size_t>(entryIndex)]);
    // A row holds its entry and child number; its twenty cells are made when
    // the grid shows it (or a loop reads them), so a long list draws quickly.
    auto add = [&](const TDataListRec& rec, int child) {
        TSentakuGridRow& row = rows.emplace_back();
        row.Cells = TSentakuGridCells(this, entryIndex, child);
        row.RowHeader = std::to_string(rec.REC);
    };
    add(entry, 0);
    ctl_->NumberChildNames(entry);
    for (std::size_t i = 0; i < entry.Children.size(); ++i) add(entry.Children[i], static_cast<int>(i) + 1);
}

void TDataSentakuBox::FillGridCells(int entry, int child, TSentakuCellArray& cells) const
{
    if (entry < 0 || entry >= static_cast<int>(data_.size())) return;
    const TDataSentakuRec& e = data_[static_cast<std::size_t>(entry)];
    if (child < 0 || child > static_cast<int>(e.Children.size())) return;
    const TDataListRec& rec = child == 0 ? e : e.Children[static_cast<std::size_t>(child - 1)];
    ::FillGridCells(rec, entry, child, drawRoot_, cells);
}

void TDataSentakuBox::FillAllRows() const
{
    for (const TSentakuGridRow& r : GridModel->Rows) r.Cells.Filled();
}

std::string TDataSentakuBox::CellText(int row, int column) const
{
    TCellTextBuffer buf;
    return std::string(CellView(row, column, buf));
}

std::string_view TDataSentakuBox::CellView(int row, int column, TCellTextBuffer& buf) const
{
    const TSentakuGridRow& r = GridModel->Rows[static_cast<std::size_t>(row)];
    if (r.Cells.IsFilled()) return r.Cells[static_cast<std::size_t>(column)];
    return GridCellView(RowRec(row), r.ChildIndex(), column, buf);
}

void TDataSentakuBox::DrawList(int position)
{
    if (position >= 0) {
        // One entry: its rows are replaced where they stand.
        const int entry = disp_.empty() || position >= static_cast<int>(disp_.size()) ? -1 : disp_[static_cast<std::size_t>(position)];
        if (entry < 0) return;
        auto& rows = GridModel->Rows;
        std::size_t first = rows.size();
        for (std::size_t i = 0; i < rows.size(); ++i)
            if (rows[i].Entry() == entry) {
                first = i;
                break;
            }
        if (first == rows.size()) return;
        std::size_t last = first;
        while (last + 1 < rows.size() && rows[last + 1].Entry() == entry && rows[last + 1].IsChild()) ++last;
        FillAllRows();   // the other rows keep the data root they were drawn with
        std::vector<TSentakuGridRow> fresh;
        drawRoot_ = SystemDef.DataRootFolder;
        DrawEntry(entry, fresh);
        const int current = GridModel->CurrentRow;
        const int column = std::max(PerfectGrid1->currentIndex().column(), 0);
        std::vector<TSentakuGridRow> all(rows.begin(), rows.begin() + static_cast<long>(first));
        all.insert(all.end(), fresh.begin(), fresh.end());
        all.insert(all.end(), rows.begin() + static_cast<long>(last) + 1, rows.end());
        GridModel->Reset(std::move(all));
        for (int r = static_cast<int>(first); r < static_cast<int>(first + fresh.size()); ++r)
            if (RowRec(r).UPDATE_LOCK == 1) NeedsDataUpdate(r, true);
        if (current >= 0 && current < GridRowCount()) SelectCell(current, column);
        FitColumnsToTexts();
        return;
    }
    drawRoot_ = SystemDef.DataRootFolder;
    for (int c = 0; c < sentaku_col::Count; ++c) GridModel->Headers[static_cast<std::size_t>(c)] = HeaderText(c, sortCol_, sortDesc_, ConnectMode);
    GridModel->HeadersChanged();
    std::vector<TSentakuGridRow> rows;
    // Reserved as the loop below fills it, so no row is moved on the way.
    std::size_t count = 0;
    for (int e : disp_) {
        if (count >= static_cast<std::size_t>(kMaxGridRows)) break;
        if (EntryIsListed(e)) count += 1 + data_[static_cast<std::size_t>(e)].Children.size();
    }
    rows.reserve(count);
    for (int e : disp_) {
        if (static_cast<int>(rows.size()) >= kMaxGridRows) break;
        DrawEntry(e, rows);
    }
    if (static_cast<int>(rows.size()) > kMaxGridRows) rows.resize(kMaxGridRows);
    GridModel->Reset(std::move(rows));
    // Only a row marked "1" can need the update (the check leaves the others
    // as drawn), so the rest are not filled for it.
    for (int r = 0; r < GridRowCount(); ++r)
        if (RowRec(r).UPDATE_LOCK == 1) NeedsDataUpdate(r, true);
    GridModel->RowsChanged(0, GridRowCount() - 1);
    FitColumnsToTexts();
    if (GridRowCount() > 0) SelectGridRow(0);
    else UpdateKeyCaptions();
}

void TDataSentakuBox::FitColumnsToTexts()
{
    TGridTextWidths cells(PerfectGrid1->font());
    const QFontMetrics headers(PerfectGrid1->horizontalHeader()->font());
    // The cell's margins on both sides and the header's sort mark.
    const int margin = 2 * (PerfectGrid1->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, PerfectGrid1) + 1) + 6;
    TCellTextBuffer buf;
    for (const int c : {sentaku_col::No, sentaku_col::Code, sentaku_col::Nendo, sentaku_col::Kikan, sentaku_col::VerText}) {
        if (PerfectGrid1->isColumnHidden(c)) continue;
        int need = headers.horizontalAdvance(Q(GridModel->Headers[static_cast<std::size_t>(c)] + "▲"));
        for (int r = 0; r < GridRowCount(); ++r) {
            const std::string_view text = CellView(r, c, buf);
            // A text that widens the column is shaped whole as well, so each
            // width the column takes is one the font gave for a whole text.
            if (cells.Width(text) > need) need = std::max(need, cells.Shaped(text));
        }
        need += margin;
        if (need > PerfectGrid1->columnWidth(c)) PerfectGrid1->setColumnWidth(c, need);
    }
}

bool TDataSentakuBox::NeedsDataUpdate(int row, bool check)
{
    if (row < 0 || row >= GridRowCount()) return false;
    TSentakuGridRow& r = GridModel->Rows[static_cast<std::size_t>(row)];
    if (r.Cells[sentaku_col::Version].empty()) return false;
    bool need = r.Cells[sentaku_col::UpdateLock] == "1";
    if (check && need) {
        dbUpdate_->Setup(1, r.Cells[sentaku_col::Version]);
        need = dbUpdate_->NeedUpdate;
        r.Cells[sentaku_col::UpdateLock] = need ? "1" : "0";
    }
    r.NeedsUpdate = r.Cells[sentaku_col::UpdateLock] == "1";
    return need;
}

// ---- rows ----

int TDataSentakuBox::GridRowCount() const { return static_cast<int>(GridModel->Rows.size()); }

const TSentakuGridRow& TDataSentakuBox::GridRow(int row) const { return GridModel->Rows.at(static_cast<std::size_t>(row)); }

const TDataListRec& TDataSentakuBox::RowRec(int row) const
{
    const TSentakuGridRow& r = GridRow(row);
    const TDataSentakuRec& entry = data_.at(static_cast<std::size_t>(r.Entry()));
    if (!r.IsChild()) return entry;
    return entry.Children.at(static_cast<std::size_t>(r.ChildIndex() - 1));
}

int TDataSentakuBox::ParentRow(int row) const
{
    for (int r = row; r >= 0; --r)
        if (!GridRow(r).IsChild()) return r;
    return -1;
}

std::string TDataSentakuBox::RowDataPath(int row) const
{
    const TDataListRec& rec = RowRec(row);
    if (rec.NETDRIVE != 1) return platform::ExcludeTrailingPathDelimiter(rec.PASNAME);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.4d", rec.REC);
    const std::string base = SystemDef.SysDir + "/" + buf;
    if (!GridRow(row).IsChild()) return base;
    return base + "/" + LastFolderName(rec.PASNAME);
}

int TDataSentakuBox::CurrentRow() const
{
    const QModelIndex i = PerfectGrid1->currentIndex();
    return i.isValid() ? i.row() : -1;
}

int TDataSentakuBox::FindDataFolder(const std::string& folder) const
{
    const std::string want = platform::ExcludeTrailingPathDelimiter(folder);
    for (int r = 0; r < GridRowCount(); ++r)
        if (SameText(RowDataPath(r), want)) return r;
    return -1;
}

bool TDataSentakuBox::SelectGridRow(int row)
{
    if (row < 0 || row >= GridRowCount()) return false;
    PerfectGrid1->setCurrentIndex(GridModel->index(row, 0));
    PerfectGrid1->scrollTo(GridModel->index(row, 0));
    CellChanged(row);
    return true;
}

bool TDataSentakuBox::SelectDataFolder(const std::string& folder)
{
    const bool found = SelectGridRow(FindDataFolder(folder));
    if (found) PerfectGrid1->setFocus();
    UpdateKeyCaptions();
    return found;
}

bool TDataSentakuBox::ChooseDataFolder(const std::string& folder)
{
    if (!SelectDataFolder(folder)) return false;
    F12Click();
    return result() == 1;
}

void TDataSentakuBox::CellChanged(int row)
{
    const int previous = GridModel->CurrentRow;
    GridModel->CurrentRow = row >= kNoGridRow ? -1 : row;
    if (previous >= 0) GridModel->RowsChanged(previous, previous);
    if (row >= 0) GridModel->RowsChanged(row, row);
    UpdateKeyCaptions();
}

void TDataSentakuBox::FocusCurrentData()
{
    const int row = FindDataFolder(SystemDef.DataDir);
    if (SystemDef.DataDir.empty() || row < 0) return;
    SelectGridRow(row);
    const int top = row - 6;
    if (top > 0) PerfectGrid1->scrollTo(GridModel->index(top, 0), QAbstractItemView::PositionAtTop);
}

// ---- captions and hints ----

bool TDataSentakuBox::GridActive() const { return focusWidget() == PerfectGrid1; }

void TDataSentakuBox::UpdateKeyCaptions()
{
    TKeyCaptionInput in;
    in.SyoriType = syoriType_;
    in.ConnectMode = ConnectMode;
    in.CloudOffered = cloudOffered_;
    in.GridActive = GridActive();
    const int row = CurrentRow();
    in.HasRow = row >= 0 && row < GridRowCount();
    if (in.HasRow) {
        in.Row = RowRec(row);
        in.RowIsChild = GridRow(row).IsChild();
        in.EntryGassan = data_[static_cast<std::size_t>(GridRow(row).Entry())].GASSAN;
        // The drawn state (a broken mark set by a choice) counts.
        in.Row.DATA_STATUS = static_cast<std::uint8_t>(sentaku_ui::IntDef(GridRow(row).Cells[sentaku_col::Status], 0));
    }
    in.CopyPending = copyPending_;
    in.AutoBoxShown = !cboxKyoyuDataAuto->isHidden();
    in.AutoBoxChecked = cboxKyoyuDataAuto->isChecked();
    in.KyoyuDataAuto = SystemDef.KyoyuDataAuto;
    in.GridOrPanelDisabled = !PerfectGrid1->isEnabled() || !PanelBottom->isEnabled();
    // F4 is the area addition in the server modes and the release of a
    // shared row in stand-alone mode.
    in.Available = {true, true, true, true, true, true, true, true, true, true};
    TKeyCaptionResult r = ComputeKeyCaptions(in);
    keyMode_ = r.KeyMode;
    if (in.GridActive && in.HasRow) SetHints();
    if (r.PasteHint)
        PerfectGrid1->setToolTip(QStringLiteral("貼り付け先を選択して［F2］を押します。|貼り付け先を選択して［F2］を押します。\r\nｺﾋﾟｰ処理を中断する場合は［ESC］を押します。"));
    if (in.GridActive && in.HasRow) ShowControlHint(PerfectGrid1, HintArea);
    btnKyoyuDataDown->setEnabled(r.KyoyuDownEnabled);
    btnKyoyuDataUp->setEnabled(r.KyoyuUpEnabled);
    btnCloudShare->setEnabled(r.CloudEnabled);
    if (!r.SearchEnabled) {
        btnSearch->setEnabled(false);
        btnSearchCancel->setEnabled(false);
    }
    for (int k = 0; k < skCount; ++k)
        FKeys[static_cast<std::size_t>(k)]->CaptionA().SetCaption(Q(r.Captions[static_cast<std::size_t>(k)]));
}

std::string TDataSentakuBox::KeyCaption(TSentakuKey key) const
{
    return FKeys[static_cast<std::size_t>(key)]->CaptionA().Caption().toStdString();
}

void TDataSentakuBox::SetHints()
{
    cboxKyoyuDataAuto->setToolTip(QStringLiteral("ﾁｪｯｸを入れると取得・保管ﾎﾞﾀﾝを使わずに共有ﾃﾞｰﾀを処理できます。空白行に共有ﾃﾞｰﾀを割り当てる場合やLANから切り離してﾃﾞｰﾀ持ち出す場合はﾁｪｯｸを外してください。|"));
    btnKyoyuDataUp->setToolTip(QStringLiteral("選択した共有ﾃﾞｰﾀを他のPCで使用可能にします。保管を行うと［共有］欄にｱｲｺﾝが付きます。|"));
    btnKyoyuDataDown->setToolTip(QStringLiteral("空白行を選択してｸﾘｯｸすると［共有ﾃﾞｰﾀの選択］画面が開きます。共有ﾃﾞｰﾀ行を選択してｸﾘｯｸすると選択可能になります。（［共有］欄のｱｲｺﾝが外れます。）|"));
    btnSearchCancel->setToolTip(QStringLiteral("検索状態を解除します。|"));
    btnSearch->setToolTip(QStringLiteral("［検索条件の設定］画面を開きます。一定条件に該当するﾃﾞｰﾀを抽出表示する場合に使用します。|"));
    btnDataInfo->setToolTip(QStringLiteral("「ﾃﾞｰﾀの詳細情報」画面を開きます。入力済み仕訳件数や部門・本支店の設定状況など、選択ﾃﾞｰﾀの基本情報を表示します。|「ﾃﾞｰﾀの詳細情報」画面を開きます。入力済み仕訳件数や部門・本支店の設定状況など、選択ﾃﾞｰﾀの基本情報を表示します。\r\nﾃﾞｰﾀ選択画面におけるﾃﾞｰﾀの表示名を変更することも可能です。"));
    btnListUpdate->setToolTip(QStringLiteral("ﾃﾞｰﾀﾘｽﾄを更新します。［F5：ﾃﾞｰﾀ削除］や［F7：復元］などの機能を使わずに移行したﾃﾞｰﾀを再表示します。|ﾃﾞｰﾀﾘｽﾄを更新します。入力済み仕訳件数や部門・本支店の設定状況など、選択ﾃﾞｰﾀの基本情報を表示します。\r\nﾃﾞｰﾀ選択画面におけるﾃﾞｰﾀの表示名を変更することも可能です。"));
    cmbDataMan->setToolTip(QStringLiteral("データの場所を選択します。|データの場所をドロップダウンリストより選択します。選択された場所のデータリストが表示されます。"));
    btnDataMan->setToolTip(QStringLiteral("データの場所を設定します。|データの場所を設定する画面が開きます。"));
    if (syoriType_ == 5) return;
    static const char* const texts[3][3] = {
        {"［ENTER］又はﾀﾞﾌﾞﾙｸﾘｯｸ又は［F12］で選択します。|［ENTER］又はﾀﾞﾌﾞﾙｸﾘｯｸ又は［F12］で選択します。\r\n［F7］で作成済みのﾃﾞｰﾀを復元してください。\r\n選択ﾃﾞｰﾀを削除する場合は［F5］、ﾌﾗｯｼｭﾒﾓﾘなどのﾒﾃﾞｨｱに保存する場合は［F6］を押します。\r\n共有ﾃﾞｰﾀを処理する場合は［共有取得］、取得した共有ﾃﾞｰﾀを他のｵﾍﾟﾚｰﾀが使えるようにする場合は［共有保管］をｸﾘｯｸします。",
         "［ENTER］又はﾀﾞﾌﾞﾙｸﾘｯｸ又は［F12］で選択します。|［ENTER］又はﾀﾞﾌﾞﾙｸﾘｯｸ又は［F12］で空いている行を選択します。\r\n",
         "［ENTER］又はﾀﾞﾌﾞﾙｸﾘｯｸ又は［F12］で選択します。|［ENTER］又はﾀﾞﾌﾞﾙｸﾘｯｸ又は［F12］で選択します。\r\n空白行は選択できません。［F3］で新規にﾃﾞｰﾀを作成するか、又は［F7］で作成済みのﾃﾞｰﾀを復元してください。\r\n選択ﾃﾞｰﾀを削除する場合は［F5］、ﾌﾗｯｼｭﾒﾓﾘなどのﾒﾃﾞｨｱに保存する場合は［F6］を押します。\r\n共有ﾃﾞｰﾀを処理する場合は［共有取得］、取得した共有ﾃﾞｰﾀを他のｵﾍﾟﾚｰﾀが使えるようにする場合は［共有保管］をｸﾘｯｸします。"},
        {"［ENTER］又はﾀﾞﾌﾞﾙｸﾘｯｸ又は［F12］で選択します。|［ENTER］又はﾀﾞﾌﾞﾙｸﾘｯｸ又は［F12］で選択します。\r\n",
         "［ENTER］又はﾀﾞﾌﾞﾙｸﾘｯｸ又は［F12］で選択します。|［ENTER］又はﾀﾞﾌﾞﾙｸﾘｯｸ又は［F12］で空いている行を選択します。\r\n",
         "［ENTER］又はﾀﾞﾌﾞﾙｸﾘｯｸ又は［F12］で選択します。|［ENTER］又はﾀﾞﾌﾞﾙｸﾘｯｸ又は［F12］で選択します。\r\n空白行は選択できません。"},
        {"［ENTER］又はﾀﾞﾌﾞﾙｸﾘｯｸ又は［F12］で選択します。|［ENTER］又はﾀﾞﾌﾞﾙｸﾘｯｸ又は［F12］で選択します。\r\n［F7］で作成済みのﾃﾞｰﾀを復元してください。\r\n選択ﾃﾞｰﾀを削除する場合は［F5］を、ﾌﾗｯｼｭﾒﾓﾘなどのﾒﾃﾞｨｱに保存する場合は［F6］を押します。",
         "［ENTER］又はﾀﾞﾌﾞﾙｸﾘｯｸ又は［F12］で選択します。|［ENTER］又はﾀﾞﾌﾞﾙｸﾘｯｸ又は［F12］で空いている行を選択します。\r\n",
         "［ENTER］又はﾀﾞﾌﾞﾙｸﾘｯｸ又は［F12］で選択します。|［ENTER］又はﾀﾞﾌﾞﾙｸﾘｯｸ又は［F12］で選択します。\r\n空白行は選択できません。［F3］で新規にﾃﾞｰﾀを作成するか、又は［F7］で作成済みのﾃﾞｰﾀを復元してください。\r\n選択ﾃﾞｰﾀを削除する場合は［F5］を、ﾌﾗｯｼｭﾒﾓﾘなどのﾒﾃﾞｨｱに保存する場合は［F6］を押します。"},
    };
    const int mode = ConnectMode <= 2 ? ConnectMode : 0;
    const int which = syoriType_ == 2 ? 0 : syoriType_ == 4 ? 1 : 2;
    PerfectGrid1->setToolTip(QString::fromUtf8(texts[mode][which]));
}

// ---- checks ----

int TDataSentakuBox::CheckDataFolder(const std::string& path)
{
    if (TrimFullWidth(path).empty()) {
        if (syoriType_ == 3) return -2;
        throw std::runtime_error(kBadPathText);
    }
    const std::string db = path + "/" + AccDataFile;
    if (ConnectMode == 0) {
        int state = 1;
        if (syoriType_ == 0 || syoriType_ == 1 || syoriType_ == 3) state = CheckDataState(path, true, true);
        else if (syoriType_ == 2 || syoriType_ == 4) state = CheckDataState(path, false, false);
        if (state == 1) return DM->FExist(db, 0) ? 1 : 0;
        return SystemDef.DataBroken == 1 ? -3 : -1;
    }
    if (ConnectMode == 1 || ConnectMode == 2) {
        if (syoriType_ == 0 || syoriType_ == 1 || syoriType_ == 3) {
            const int state = CheckDataState(path, true, true);
            if (state != 1 && state != 2) return SystemDef.DataBroken == 1 ? -3 : -1;
            if (DM->FExist(db, ConnectMode)) return 1;
            platform::MessageDlg(kNoDataText, platform::MsgType::Warning, platform::mbYes);
            return -1;
        }
        if (syoriType_ == 2 || syoriType_ == 4) return DM->FExist(db, ConnectMode) ? 1 : 0;
        return -1;
    }
    platform::MessageDlg("製品タイプ不整合のためデータを起動できませんでした。\r", platform::MsgType::Error, platform::mbYes);
    return -1;
}

int TDataSentakuBox::CheckDataState(const std::string& path, bool showNoData, bool showState)
{
    if (!DM->FExist(path + "/" + AccDataFile, ConnectMode)) {
        if (!showNoData) return 1;
        platform::MessageDlg(kNoDataText, platform::MsgType::Warning, platform::mbYes);
        return 0;
    }
    info_ = TDataInfomationRec{};
    if (ReadDataIniProc) ReadDataIniProc(path, info_);
    const int state = info_.Status;
    const bool allowed = ConnectMode == 0 ? state == 1 : (state == 1 || state == 2);
    if (state == 0 || state == 10 || !showState || allowed) return state;
    std::string text;
    DataStatusText(state, text);
    text = "このデータは" + text + "のため処理が行えません。";
    if (state == 2) text += "\r前回、異常終了した場合は情報ボタンを押してデータの状態を回復して下さい。";
    sentaku_ui::StateBox("選択データの状態", text, path, info_.OpCode, info_.OpName);
    return state;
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
                ReportFailure(kRefreshTag, kRefreshFailed);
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
        ReportFailure(kRefreshTag, kRefreshFailed);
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
    const std::string db = folder + "/" + AccDataFile;
    bool childTakenOut = false;
    if (ConnectMode == 1 || ConnectMode == 2) {
        if (DM->ServerFileOperation("FExist", db, "")) {
            info_ = TDataInfomationRec{};
            if (ReadDataIniProc) ReadDataIniProc(folder, info_);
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
    } else if (DM->FExist(db, 0)) {
        info_ = TDataInfomationRec{};
        if (ReadDataIniProc) ReadDataIniProc(folder, info_);
        TDataInfomation di;
        di.DataConnectMode = 0;
        TDataInfomationRec company;
        SystemDef.DataBroken = 0;
        if (di.ReadDataInfo(folder, company) == 1) {
            // The state stays the file's; the summary is the company data's.
            company.Status = info_.Status;
            company.OpCode = info_.OpCode;
            company.OpName = info_.OpName;
            company.ShareStatus = info_.ShareStatus;
            company.ShareOpCode = info_.ShareOpCode;
            company.ShareOpName = info_.ShareOpName;
            info_ = company;
            di.WriteIniValue(folder, "DATASTS", "UPDATE_LOCK", TVariant(info_.UpdateLock), false);
            di.WriteIniValue(folder, "DATASTS", "READ_ONLY", TVariant(info_.ReadOnly), false);
            di.WriteIniFile(folder, "DATAINFO", info_);
            InfoToListRec(rec, false);
            SaveListRec(rec);
            if (!child) RefreshChildren(row);
        } else if (SystemDef.DataBroken == 1) {
            rec.DATA_STATUS = 1;
        }
    } else {
        if (rec.NETDRIVE == 0) {
            std::error_code ec;
            fs::remove(fs::path(folder) / fs::path(AccDataFile).replace_extension(".ini"), ec);
        }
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
    if (topRow < 0 || topRow >= kMaxGridRows) topRow = 0;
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
    di.SetDataStatus(folder, status);
}

// ---- keys ----

void TDataSentakuBox::FormKeyUp(int& key, Qt::KeyboardModifiers shift)
{
    switch (key) {
    case Qt::Key_Escape:
        ESCClick();
        key = 0;
        break;
    case Qt::Key_F1:
        F1Click();
        break;
    case Qt::Key_F2:
        CopyPaste();
        key = 0;
        break;
    case Qt::Key_F3: {
        const std::string caption = KeyCaption(skF3);
        if (caption == "F3:新規作成") NewData();
        else if (caption == "F3:分散追加") AddDistributedData();
        else if (caption == "F3:持ち出し") {
            // The connection is back as it was; the failure ends here, not in the event loop.
            try {
                CarryOutIn();
            } catch (const std::exception& e) {
                platform::MessageDlg(e.what(), platform::MsgType::Error, platform::mbOK);
            }
            PerfectGrid1->setFocus();
            UpdateKeyCaptions();
        }
        key = 0;
        break;
    }
    case Qt::Key_F4:
        if (KeyCaption(skF4) == "F4:領域追加") AddArea();
        else if (ConnectMode == 0 && !KeyIsOff(KeyCaption(skF4))) UnassignShared();
        UpdateKeyCaptions();
        key = 0;
        break;
    case Qt::Key_F5:
        if (!KeyIsOff(KeyCaption(skF5))) DeleteData(true);
        key = 0;
        break;
    case Qt::Key_F8:
        PrintList();
        key = 0;
        break;
    case Qt::Key_F12:
        F12Click();
        key = 0;
        break;
    case Qt::Key_F6:
    case Qt::Key_F7: {
        const bool save = key == Qt::Key_F6;
        if (!KeyIsOff(KeyCaption(save ? skF6 : skF7))) {
            try {
                if (save) SaveData();
                else RestoreData();
            } catch (...) {
                ReportFailure(save ? "TDataSentakuBox.SaveData" : "TDataSentakuBox.RestoreData",
                              save ? "データの保存に失敗しました。" : "データの復元に失敗しました。");
            }
            PerfectGrid1->setFocus();
            UpdateKeyCaptions();
        }
        key = 0;
        break;
    }
    default:
        break;
    }
    TBSDI::FormKeyUp(key, shift);
}

void TDataSentakuBox::PressKey(int key)
{
    int k = key;
    FormKeyUp(k, Qt::NoModifier);
}

void TDataSentakuBox::ESCClick()
{
    if (!PanelBottom->isEnabled()) return;
    if (copyPending_) {
        CancelCopy();
        return;
    }
    escFlag_ = true;
    done(2);
}

void TDataSentakuBox::F1Click()
{
    if (KeyIsOff(KeyCaption(skF1))) return;
    OpenHtmlManual("file01.html");
}

std::function<int(TDataSentakuPrintDlg&)> TDataSentakuBox::RunPrintDialog = [](TDataSentakuPrintDlg& dlg) {
    return dlg.exec();
};

void TDataSentakuBox::PrintList()
{
    if (KeyIsOff(KeyCaption(skF8))) return;
    if (GridRowCount() == 0) {
        platform::MessageDlg("データリストが絞り込みにより表示されていません。\r", platform::MsgType::Information,
                             platform::mbOK);
        return;
    }
    PrintDataListWithDialog(
        this, {"データリストの印刷", "データリストを印刷します。", "データリストの印刷に失敗しました。", 0, &data_, &disp_},
        RunPrintDialog);
}

void TDataSentakuBox::PerfectGrid1DblClick()
{
    if (GridRowCount() > 0 && CurrentRow() >= 0) F12Click();
}

void TDataSentakuBox::F12Click()
{
    setResult(0);
    SystemDef.DataBroken = 0;
    UpdateKeyCaptions();
    const int row = CurrentRow();
    if (KeyIsOff(KeyCaption(skF12)) || row < 0 || row >= GridRowCount()) return;
    const TDataListRec rec = RowRec(row);
    chosenPath_ = RowDataPath(row);
    chosenListPath_ = rec.PASNAME;
    bool ok = false;
    auto checkFolder = [&]() {
        try {
            return CheckDataFolder(chosenPath_);
        } catch (const std::exception&) {
            return DM->fnDataVerify(SystemDef.HostName, chosenPath_, 0, 0) != 0 ? -1 : -3;
        }
    };
    auto info = [](const char* text) { platform::MessageDlg(text, platform::MsgType::Information, platform::mbOK); };
    if (syoriType_ == 0 || syoriType_ == 1 || syoriType_ == 3 || syoriType_ == 5) {
        if (rec.NETDRIVE == 1 && rec.KYOYULOCK == 0 && SystemDef.KyoyuDataAuto == 0) {
            info("このデータは共有サーバーに保管されています。\r共有取得を実行してから選択して下さい。");
        } else {
            const int r = checkFolder();
            if (r < 0) {
                DataListRefresh(row);
                if (r == -3 && row < GridRowCount()) MarkBroken(row);
            } else if (r == 0) {
                if (syoriType_ == 5 && carryMode_ == 0) {
                    info("この場所にはデータがありません。他の場所を選んで下さい。");
                } else if (syoriType_ == 5) {
                    // The carried data goes into an empty row of this computer.
                    SystemDef.DataDir = chosenPath_;
                    SystemDef.DataListPath = chosenListPath_;
                    ok = AutoFetchShared(row) && RestoreData(carryPath_) != -1;
                }
            } else if ((syoriType_ == 0 || syoriType_ == 1) && GridRow(row).Cells[sentaku_col::UpdateLock] != "0") {
                TMessage2InfoRec m;
                m.Code = 0x1011;
                ShowMessageBox2(m);
            } else if (syoriType_ == 5) {
                if (cloudOffered_ && rec.CLOUD == 1) {
                    info("クラウドシェアデータのため選択できません。他の場所を選んで下さい。");
                } else {
                    SystemDef.DataDir = chosenPath_;
                    SystemDef.DataListPath = chosenListPath_;
                    if (AutoFetchShared(row)) {
                        if (carryMode_ == 0) ok = SaveData(carryPath_) == 1 && AutoStoreShared(row);
                        else ok = RestoreData(carryPath_) != -1;
                    }
                }
            } else {
                SystemDef.DataDir = chosenPath_;
                SystemDef.DataListPath = chosenListPath_;
                ok = true;
            }
        }
    } else {
        if (chosenPath_ == SystemDef.DataDir) {
            info("このデータは現在選択中のデータです。\r他の場所を選んで下さい。");
        } else {
            const int r = checkFolder();
            if (r < 0) {
                DataListRefresh(row);
            } else if (r == 1) {
                info("選択したパスには既にデータが存在します。\r他の場所を選んで下さい。");
            } else {
                bool agreed = true;
                if (syoriType_ == 2 && ConnectMode == 0 && SystemDef.DataDir != SystemDef.DataListPath &&
                    chosenPath_ == platform::ExcludeTrailingPathDelimiter(rec.PASNAME)) {
                    TMessage2InfoRec m;
                    InitMessage2Info(3, m);
                    const char* lines[] = {"更新前データは共有データ領域で管理されています。",
                                           "今回指定した保存先では他のオペレータとデータが共有できません。",
                                           "共有の必要がなければこのメッセージを[OK]してください。",
                                           "共有する必要がある場合は[キャンセル]し、データ選択画面右上の「共有取得」ボタン",
                                           "より、共有データ領域をお選びください。"};
                    for (int i = 0; i < 5; ++i) m.Lines[static_cast<std::size_t>(i)].Text = lines[i];
                    agreed = ShowMessageBox2(m) == 1;
                }
                if (agreed) {
                    SystemDef.ReturnParams = "PATH1=" + chosenPath_ + "\rPATH2=" + chosenListPath_;
                    ok = true;
                }
            }
        }
    }
    if (ok) {
        done(FKeys[skF12]->ModalResult());
        return;
    }
    chosenPath_.clear();
    chosenListPath_.clear();
    UpdateKeyCaptions();
}

// ---- sorting and incremental search ----

void TDataSentakuBox::PerfectGrid1HeaderClick(int column)
{
    if (CurrentRow() < 0) return;
    if (!HeaderClickSort(column, sortCol_, sortDesc_)) return;
    LoadList();
    DrawList(-1);
}

bool TDataSentakuBox::PerfectGrid1KeyDown(int virtualKey)
{
    if (GridRowCount() == 0) return false;
    const char c = IncSearchChar(virtualKey);
    if (c == 0) return false;
    incText_ += c;
    if (incText_.size() <= kIncSearchShown) {
        txtIncSerch->move(PerfectGrid1->x() + PerfectGrid1->width() / 10 + 4, PerfectGrid1->y() - 12);
        txtIncSerch->setText(Q(incText_));
        txtIncSerch->show();
        txtIncSerch->raise();
        IncSerchTimer->setInterval(IncSearchNextInterval(IncSerchTimer->interval()));
        IncSerchTimer->start();
    }
    return true;
}

void TDataSentakuBox::IncSerchTimerTimer()
{
    if (GridActive()) {
        std::vector<std::string> codes;
        codes.reserve(GridModel->Rows.size());
        for (int r = 0; r < GridRowCount(); ++r) codes.push_back(CellText(r, sentaku_col::Code));
        const int found = IncSearchFind(codes, CurrentRow(), incText_);
        if (found >= 0) SelectGridRow(found);
    }
    IncSerchTimer->stop();
    IncSerchTimer->setInterval(0);
    incText_.clear();
    txtIncSerch->clear();
    txtIncSerch->hide();
}

void TDataSentakuBox::btnSearchClick()
{
    if (!kensaku_) kensaku_ = new TDataListKensakuBox(this);
    // The dialog offers the operator's stored conditions, whatever this run
    // shows; the current sort goes with them when they are stored.
    kensaku_->ListType = 0;
    TDataKensakuRec stored;
    if (!kensaku_->SelectRecord(stored)) return;
    stored.SORTCOL = sortCol_ < 0 ? 0 : sortCol_;
    stored.SORTTYPE = sortDesc_ ? 1 : 0;
    kensaku_->Rec = stored;
    kensaku_->ApplySettings(1);
    if (kensaku_->exec() == 1) {
        cond_ = kensaku_->Rec;
        kensaku_->UpdateRecord(cond_);
        LoadList();
        DrawList(-1);
        btnSearchCancel->setEnabled(true);
    }
    UpdateKeyCaptions();
}

void TDataSentakuBox::btnSearchCancelClick()
{
    cond_.JYOKENUSE = 0;
    cond_.DATATYPE = cond_.CODETYPE = cond_.TANTO = 0;
    cond_.DATACODE.clear();
    cond_.DATANAME.clear();
    cond_.DATAVER.clear();
    cond_.DATAVER2.clear();
    cond_.SEIHINNAME.clear();
    LoadList();
    DrawList(-1);
    btnSearchCancel->setEnabled(false);
    UpdateKeyCaptions();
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
    TxAnimeProgressDialog progress(this);
    progress.SetCaption(QStringLiteral("更新中"));
    progress.SetInfoLabel(QStringLiteral("データリストの更新中…"));
    progress.SetAviFile(Q(SystemDef.ExeFolder + "/progress.avi"));
    progress.SetCancelBtnShow(true);
    progress.OnShow = [this, &progress](QWidget*) {
        progress_ = &progress;
        DataListRefresh(-1);
        progress_ = nullptr;
    };
    // The progress window ends itself when the job returns; it is closed
    // after Execute, never from inside the job.
    progress.Execute(this);
    progress_ = nullptr;
    progress.CloseDialog();
    activateWindow();
    raise();
    UpdateKeyCaptions();
}

// ---- showing and closing ----

void TDataSentakuBox::FormShowing()
{
    UpdateKeyCaptions();
    if (skipFocusCurrent_) skipFocusCurrent_ = false;
    else FocusCurrentData();
    PerfectGrid1->setFocus();
    UpdateKeyCaptions();
}

void TDataSentakuBox::FormFocusChanged(QWidget*) { UpdateKeyCaptions(); }

bool TDataSentakuBox::CloseQuery(int& r)
{
    if (syoriType_ == 2) {
        if (DM && !DM->IBDatabaseDAT.Connected() && !SystemDef.DataDir.empty())
            DM->fnAccDatConnected(SystemDef.HostName, SystemDef.DataDir, 0);
        return true;
    }
    if ((syoriType_ != 1 && syoriType_ != 3) || r == 1) return true;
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
    if (!isVisible()) {
        TBSDI::done(r);
        return;
    }
    bool go = false;
    try {
        go = CloseQuery(r);
    } catch (const std::exception& e) {
        platform::MessageDlg(e.what(), platform::MsgType::Error, platform::mbOK);
        go = false;
    }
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
    if (listShown_) {
        TDataKensakuRec sortRec = cond_;
        sortRec.OPCODE = SystemDef.OpCode;
        sortRec.LISTTYPE = 0;
        sortRec.SORTCOL = sortCol_;
        sortRec.SORTTYPE = sortDesc_ ? 1 : 0;
        kensaku_->UpdateRecordSortField(sortRec);
    }
    if (syoriType_ == 5) return;
    SystemDef.ServerDataPlace = ConnectMode == 0 ? 0 : placeRec_;
    if (syoriType_ == 2) {
        FMenuNotify = false;
        if (ConnectMode == 0) SystemDef.KyoyuDataAuto = savedAuto_;
    } else if (DM) {
        DM->fnPutSysDef();
    }
}
