// The data communication form: creation, parameters, the slot grid, the
// function buttons and keys, closing, and the cloud-share entry points.
#include "comm/data_tusin.h"

#include "comm/data_tusin_package.h"
#include "comm/tusin_dialogs.h"
#include "db/common/appinfo.h"
#include "db/common/message_dialogs.h"
#include "db/common/string_utils.h"
#include "db/common/utils.h"
#include "db/data_module.h"
#include "platform/dialogs.h"
#include "ui/progress_dialog.h"
#include "ui/xplbutton.h"

#include <QApplication>
#include <QEvent>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTableWidget>

#include <algorithm>
#include <cstdlib>

namespace {

// Registers the forms during static initialization, so they can be started by name without a prior
// call. The comma expression supplies the bool, as the function returns nothing.
const bool registered = (RegisterTusinForms(), true);

constexpr int kClientWidth = 989;
constexpr int kClientHeight = 397;

// This table, kButtonKeys and buttons_ share one index: 0 is ESC, 1 to 8 are F1 to F8 and 9 is
// F12. Change them together. A caption that ends at the colon, such as "F2:", marks a key without
// a function.
const std::array<const char*, 10> kDesignCaptions = {"ESC:ｷｬﾝｾﾙ", "F1:ヘルプ", "F2:", "F3:", "F4:", "F5:",
                                                     "F6:", "F7:閉じる", "F8:印刷", "F12:実行"};
const std::array<int, 10> kButtonKeys = {Qt::Key_Escape, Qt::Key_F1, Qt::Key_F2, Qt::Key_F3, Qt::Key_F4,
                                         Qt::Key_F5, Qt::Key_F6, Qt::Key_F7, Qt::Key_F8, Qt::Key_F12};

// "name=value" lines: the value of name, or nothing.
bool ParamValue(const std::vector<std::string>& lines, const std::string& name, std::string& value)
{
    // The first line with the exact name wins and the split is at the first '=', so "a=b=c" gives
    // "b=c". Lines without '=' are skipped, and value stays untouched when nothing matches.
    for (const std::string& l : lines) {
        const auto eq = l.find('=');
        if (eq != std::string::npos && l.compare(0, eq, name) == 0) {
            value = l.substr(eq + 1);
            return true;
        }
    }
    return false;
}

// Accepts the text only if all of it is a number: "12" gives 12, while "12x" and an empty text
// give false and leave value as it was.
bool ParseInt(const std::string& text, int& value)
{
    if (text.empty()) return false;
    char* end = nullptr;
    const long v = std::strtol(text.c_str(), &end, 10);
    if (*end != '\0') return false;
    value = static_cast<int>(v);
    return true;
}

}  // namespace

void RegisterTusinForms()
{
    RegisterFormClass<TfmDataTusin>("RvDataTusin");
    RegisterFormClass<TfrmTusinSettei>("RvTusinSettei");
}

// ---- creation ----

TfmDataTusin::TfmDataTusin(QWidget* owner)
    : TBSDI(owner), IBTransaction1(&ownDat_, {"read_committed", "rec_version", "nowait"})
{
    setObjectName(QStringLiteral("fmDataTusin"));
    setWindowTitle(QStringLiteral("データ通信"));
    setFixedSize(kClientWidth, kClientHeight);
    FDisconnectOnClose = false;
    FProcRireki = true;
    FMenuNotify = FIgnoreOtherProcesses = FFormSizeSave = FActivateFlag = false;
    FKeepOnClose = true;   // its creator frees it (a start by name frees it on close)

    auto* client = new QWidget(this);
    client->setObjectName(QStringLiteral("pnlClient"));
    client->setGeometry(0, 0, kClientWidth, 300);
    label1_ = new QLabel(QStringLiteral("中継サーバー情報"), client);
    label1_->setObjectName(QStringLiteral("Label1"));
    label1_->setGeometry(16, 10, 400, 18);
    grid_ = new QTableWidget(client);
    grid_->setObjectName(QStringLiteral("PerfectGrid1"));
    grid_->setGeometry(16, 32, 956, 257);
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->verticalHeader()->hide();
    grid_->setColumnCount(7);
    // The columns of kind 1 serve as the initial layout; FillSlotGrid replaces them once the real
    // kind is known.
    const auto columns = tusin::SlotGridColumns(1);
    for (int c = 0; c < static_cast<int>(columns.size()); ++c) {
        grid_->setHorizontalHeaderItem(c, new QTableWidgetItem(QString::fromStdString(columns[c].Heading)));
        grid_->setColumnWidth(c, columns[c].Width);
    }
    SetGridColors(grid_, 0);
    // The row being left is handled before the new one. Either number is -1 when there is no such
    // row, for instance when the grid had no current cell.
    connect(grid_, &QTableWidget::currentCellChanged, this, [this](int row, int, int previous, int) {
        if (previous >= 0) PerfectGrid1CellLostFocus(previous);
        if (row >= 0) PerfectGrid1CellGotFocus(row);
    });

    auto* bottom = new QWidget(this);
    bottom->setObjectName(QStringLiteral("pnlBottom"));
    bottom->setGeometry(0, 300, kClientWidth, kClientHeight - 300);
    hintArea_ = new QPlainTextEdit(bottom);
    hintArea_->setObjectName(QStringLiteral("HintArea"));
    hintArea_->setReadOnly(true);
    // Without focus the hint area cannot take the keyboard away from the grid.
    hintArea_->setFocusPolicy(Qt::NoFocus);
    hintArea_->setGeometry(16, 4, 956, 48);
    static const char* const names[] = {"ESC", "F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F12"};
    for (int i = 0; i < 10; ++i) {
        auto* b = new TxPlButton(bottom);
        b->setObjectName(QString::fromUtf8(names[i]));
        b->CaptionA().SetCaption(QString::fromUtf8(kDesignCaptions[static_cast<std::size_t>(i)]));
        // Ten buttons at a pitch of 96: the last one starts at 16 + 9 * 96 = 880 and ends at 970,
        // inside the width of 989.
        b->setGeometry(16 + i * 96, 58, 90, 32);
        // ESC has its own handler; the other nine share F1Click, which finds the key from the
        // button's place in buttons_.
        connect(b, &TxPlButton::clicked, this, [this, b] {
            if (b == buttons_[0])
                ESCClick();
            else
                F1Click(b);
        });
        buttons_[static_cast<std::size_t>(i)] = b;
    }
    // FormKeyUp clicks visible buttons only, so hiding the button also turns off the F6 key.
    buttons_[6]->hide();   // F6
    FHintMemo = hintArea_;
    progress_ = new TxAnimeProgressDialog(this);
    progress_->SetCancelBtnShow(false);   // no step of a transfer can be cancelled
    FDataInfo.DataConnectMode = static_cast<std::uint8_t>(ConnectMode);

    // The archiver of the transfer packages is built in.
    FLhaLoaded = true;
    FDone = false;
    FInitOK = true;
}

TfmDataTusin::~TfmDataTusin()
{
    FreeWaitForms();
    // The connection and its transaction are members, destroyed after this body, so both still
    // exist while the connection is closed.
    CloseOwnConnection();
}

void TfmDataTusin::SetParams(const std::vector<std::string>& params)
{
    FParams = params;
    std::string value;
    int kind = 0;
    // A missing, unreadable or -1 kind keeps the present FSyoriType; "SyoriType=20" sets it to 20.
    if (ParamValue(params, "SyoriType", value) && ParseInt(value, kind) && kind != -1) FSyoriType = kind;
    if (ParamValue(params, "FormStyle", value)) {
        // Started by name: the form frees itself on close. Styles other than
        // 0 (child), 1 (main) and 2 (normal) stay on top.
        startedByName_ = true;
        int style = 0;
        // An unreadable style leaves 0, so the form is then treated as a child and does not stay
        // on top.
        ParseInt(value, style);
        if (style != 0 && style != 1 && style != 2) setWindowFlag(Qt::WindowStaysOnTopHint, true);
    }
}

// ---- display ----

void TfmDataTusin::ApplySettings(bool display)
{
    FDisplay = display;
    if (FSyoriType == 2) {
        FMenuNotify = false;
        SystemDef.ReturnParams.clear();
    }
    // Kinds 1, 2 and 25 get their list from PrepareServerList, which FormActivate calls when
    // FPrepareOnActivate is set.
    if (FSyoriType != 1 && FSyoriType != 2 && FSyoriType != 25) FillSlotGrid();
    FPlaceAlways = false;
}

// Empty texts from the rules keep the present title or help page.
void TfmDataTusin::SetKindCaption()
{
    const tusin::KindText k = tusin::KindCaption(FSyoriType);
    if (!k.Caption.empty()) setWindowTitle(QString::fromStdString(k.Caption));
    if (!k.HelpPage.empty()) HelpFile = k.HelpPage;
}

void TfmDataTusin::FillSlotGrid()
{
    // Without data-list rows the grid, captions and hint stay as they were.
    if (GetDataListRecord() <= 0) return;
    const int kind = FSyoriType;
    const auto columns = tusin::SlotGridColumns(kind);
    const auto headings = tusin::RowHeadings(kind);
    const auto cells = tusin::SlotGridCells(kind, FServerInfo);
    const int ppi = logicalDpiX() > 0 ? logicalDpiX() : 96;
    // Holds back the grid's signals until the function returns, so the row handlers do not run on
    // a half-filled grid. This is also why the last line calls PerfectGrid1CellGotFocus itself.
    const QSignalBlocker block(grid_);
    // clear() removes the header items too, so the headings are set anew below.
    grid_->clear();
    grid_->setColumnCount(static_cast<int>(columns.size()));
    grid_->setRowCount(static_cast<int>(headings.size()));
    for (int c = 0; c < static_cast<int>(columns.size()); ++c) {
        grid_->setHorizontalHeaderItem(c, new QTableWidgetItem(QString::fromStdString(columns[c].Heading)));
        grid_->setColumnWidth(c, ScaleForDpi(columns[c].Width, ppi, 96));
    }
    for (int r = 0; r < static_cast<int>(headings.size()); ++r) {
        grid_->setItem(r, 0, new QTableWidgetItem(QString::fromStdString(headings[r])));
        // Column 0 holds the row heading, so cell c goes to column c + 1. The rules must deliver a
        // cell row for each heading, as cells[r] is not checked.
        for (int c = 0; c < static_cast<int>(cells[r].size()); ++c)
            grid_->setItem(r, c + 1, new QTableWidgetItem(QString::fromStdString(cells[r][c])));
    }
    const std::string hint = tusin::GridHint(kind);
    if (!hint.empty()) hintArea_->setPlainText(QString::fromStdString(hint).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    SetKindCaption();
    if (kind == 2) grid_->setStyleSheet(grid_->styleSheet() + QStringLiteral("QTableView { background: #fff8f0; }"));
    if (kind == 8) F12()->hide();
    int current = 0;
    if (kind == 25 || kind == 26) {
        label1_->clear();
        // Set after SetKindCaption, so this page wins over the one of the kind's texts.
        HelpFile = "cloudshare_sel.html";
        const int line = AccInf.CLOUD_LINE;
        FSelectedDataName.clear();
        if (line >= 1 && line <= 10) {
            FSelectedDataName = TrimFullWidth(FServerInfo.Slots[static_cast<std::size_t>(line - 1)].DataName);
            current = line - 1;
        }
    }
    grid_->setCurrentCell(current, 0);
    PerfectGrid1CellGotFocus(current);
}

void TfmDataTusin::FormShowing()
{
    FormActivate();
}

void TfmDataTusin::changeEvent(QEvent* e)
{
    TBSDI::changeEvent(e);
    // Activations before the first FormActivate are ignored; FormShowing makes that first call, so
    // showing the form does not do the work twice.
    if (e->type() == QEvent::ActivationChange && isActiveWindow() && FShown && activated_) FormActivate();
}

// Runs when the form is shown and again whenever its window becomes active, so what is added here
// must bear repetition.
void TfmDataTusin::FormActivate()
{
    activated_ = true;
    if (isVisible() && grid_->isEnabled()) grid_->setFocus();
    if ((FSyoriType == 1 || FSyoriType == 2 || FSyoriType == 25) && FPrepareOnActivate) {
        PrepareServerList();
        // An empty list leaves nothing to transfer or delete, so both keys are switched off.
        if (grid_->rowCount() == 0) {
            F12()->setEnabled(false);
            F5()->setEnabled(false);
        } else {
            if (grid_->currentRow() < 0) grid_->setCurrentCell(0, 0);
            grid_->scrollToTop();
            setWindowFlag(Qt::WindowStaysOnTopHint, false);
        }
    }
    QApplication::restoreOverrideCursor();
}

// ---- grid rows and buttons ----

void TfmDataTusin::PerfectGrid1CellGotFocus(int row)
{
    // A negative row means no current row; 32700 is passed over in the same way, before it could
    // be used as an index.
    if (row < 0 || row == 32700) return;
    if (row < static_cast<int>(FServerInfo.Slots.size())) {
        // The rules may give no answer for a kind, and F4 and F5 then keep their state. Rows
        // beyond the slots skip this too but still get their captions.
        if (const auto b = tusin::AreaButtonsFor(FSyoriType, FServerInfo.Slots[static_cast<std::size_t>(row)].ShareState)) {
            F5()->setEnabled(b->F5);
            F4()->setEnabled(b->F4);
        }
    }
    SetButtonCaptions();
}

void TfmDataTusin::PerfectGrid1CellLostFocus(int) {}

// Captions go by index, so the rules must not return more than the ten entries of buttons_.
void TfmDataTusin::SetButtonCaptions()
{
    const auto captions = tusin::ButtonCaptions(FSyoriType);
    for (std::size_t i = 0; i < captions.size(); ++i)
        buttons_[i]->CaptionA().SetCaption(QString::fromStdString(captions[i]));
}

void TfmDataTusin::ESCClick()
{
    // A bare "ESC:" caption means the key has no function for this kind, so the form stays open.
    if (ESC()->CaptionA().Caption() == QStringLiteral("ESC:")) return;
    done(platform::mrCancel);
}

void TfmDataTusin::F1Click(TxPlButton* button)
{
    // These are shared format settings, not the form's own: the slash format stays in force after
    // the key has been handled.
    platform::FormatSettings().shortDateFormat = "YYYY/MM/DD";
    platform::FormatSettings().dateSeparator = '/';
    // A button not in buttons_ gives index 10, which ends in the default branch, as F8 does.
    const int index = static_cast<int>(std::find(buttons_.begin(), buttons_.end(), button) - buttons_.begin());
    switch (index) {
    case 1:
        if (button->CaptionA().Caption() != QStringLiteral("F1:")) OpenHtmlManual(HelpFile);
        SetButtonCaptions();
        break;
    case 2:
    case 3:
    case 6:
    case 7: SetButtonCaptions(); break;
    case 4:
        // Releasing an area belongs to the cloud-share kinds, numbered from 20; for lower kinds F4
        // does nothing.
        if (FSyoriType >= 20) ReleaseArea();
        break;
    case 5:
        if (tusin::IsSlotListKind(FSyoriType))
            DeleteRelayData();
        else
            DeleteCashBookData(grid_->currentRow());
        break;
    case 9: F12Click(); break;
    default: break;
    }
}

void TfmDataTusin::ReleaseArea()
{
    const int row = grid_->currentRow();
    // Only the ten areas can be released; -1 means that no row is selected.
    if (row < 0 || row >= 10) return;
    RelaySlotInfo& slot = FServerInfo.Slots[static_cast<std::size_t>(row)];
    if (!tusin::CanReleaseArea(FSyoriType, slot.DataName, slot.ShareState)) return;
    auto* pas = new TfmTusinSettiPas(this);
    pas->SetReleaseMode();
    pas->Label2()->setText(QString::fromStdString(slot.DataPassword));
    // Keeps the form from freeing itself when it closes, so the delete after exec() is the only
    // one.
    pas->FKeepOnClose = true;
    const int result = pas->exec();
    delete pas;
    if (result != platform::mrOk) return;
    try {
        // Areas count from 1, so row 2 releases area 3. The grid and the slot are changed only
        // after the server has accepted.
        if (!SetCloudShareFlag(row + 1, 1)) return;
    } catch (const std::exception& e) {
        // The share flag lets a broken connection through; it ends here, reported.
        tusinpkg::NetFailure(tusinpkg::ShareFlagFailure(e));
        return;
    }
    auto setCell = [this, row](int col, const std::string& text) {
        // A cell without an item returns null, so one is created before its text is set.
        if (!grid_->item(row, col)) grid_->setItem(row, col, new QTableWidgetItem);
        grid_->item(row, col)->setText(QString::fromStdString(text));
    };
    setCell(1, "未使用");
    setCell(5, "-");
    setCell(6, slot.SendShow);
    // The form's copy must follow the server: PerfectGrid1CellGotFocus reads ShareState when the
    // row is entered again and would otherwise bring back the old button states.
    slot.ShareState = "1";
    // The current row has not changed, so no grid signal will update the buttons; they are
    // switched here.
    F4()->setEnabled(false);
    F5()->setEnabled(true);
    platform::MessageDlg("使用中を解除しました。", platform::MsgType::Information, platform::mbOK);
}

void TfmDataTusin::F12Click()
{
    const int kind = FSyoriType;
    if (kind == 8) return;
    if (kind == 25 || kind == 26) {
        // Without a current row the first one is taken, giving area 1.
        const int row = std::max(0, grid_->currentRow());
        const RelaySlotInfo& slot = FServerInfo.Slots[static_cast<std::size_t>(std::min(row, 9))];
        // Area and name are stored even if the choice is then refused; FAreaChosen tells the
        // caller whether they count.
        FSelectedArea = row + 1;
        FSelectedDataName = TrimFullWidth(slot.DataName);
        const tusin::AreaChoice choice = tusin::ChooseArea(kind, slot.DataName, slot.DataPassword, AccInf.PASWORD);
        // Message and choice are independent: a message can come with an accepted area as well as
        // with a refused one, and a refusal leaves the form open.
        if (choice.Shown) {
            const auto type = choice.Shown->Kind == tusin::MsgKind::Warning ? platform::MsgType::Warning
                                                                           : platform::MsgType::Information;
            platform::MessageDlg(choice.Shown->Text, type, platform::mbOK);
        }
        if (choice.Chosen) {
            FAreaChosen = true;
            done(platform::mrOk);
        }
        return;
    }
    const bool send = kind == 1;
    bool ok = false;
    try {
        // SendDataSet and ReceiveDataSet return true when the transfer did not complete, hence the
        // negation. After such a result the form stays open.
        ok = !(send ? SendDataSet() : ReceiveDataSet());
    } catch (const std::exception& e) {
        ShowTransferError(send, e);
        setEnabled(true);
        if (!send) {
            F12()->setEnabled(true);
            F5()->setEnabled(true);
        }
        ok = true;   // the form closes after an exception as after success
    }
    if (ok) done(platform::mrOk);
}

void TfmDataTusin::FormKeyUp(int& key, Qt::KeyboardModifiers shift)
{
    for (std::size_t i = 0; i < kButtonKeys.size(); ++i) {
        if (key != kButtonKeys[i]) continue;
        TxPlButton* b = buttons_[i];
        // Click() takes the same path as the mouse. The modifiers are not looked at, so Shift+F5
        // acts like F5.
        if (b->isVisible() && b->isEnabled()) b->Click();
        // The key counts as handled even if its button is hidden or disabled, so TBSDI never sees
        // the keys of this table.
        key = 0;
        return;
    }
    TBSDI::FormKeyUp(key, shift);
}

// ---- closing ----

void TfmDataTusin::done(int r)
{
    // Has to come before TBSDI::done, while the form is still visible; a form that was never shown
    // skips it.
    if (isVisible()) FormCloseQuery();
    TBSDI::done(r);
}

void TfmDataTusin::FormClose(TCloseAction& action)
{
    // Must precede TBSDI::FormClose, so that the base class already finds the flag cleared.
    if (!DM || !DM->IBDatabaseDAT.Connected()) FProcRireki = false;   // no company data: no history
    TBSDI::FormClose(action);
    if (FDisconnectOnClose && DM) DM->fnAccDatDisconnect(Folder(), 1, 0);
    // Set after the base call so that it has the last word. Kinds such as 25 and 26 are only
    // hidden, and the caller can still read FAreaChosen, FSelectedArea and FSelectedDataName.
    if (FSyoriType > 24) action = caHide;
    QApplication::restoreOverrideCursor();
}


