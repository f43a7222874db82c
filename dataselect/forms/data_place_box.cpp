/*
 * Lets the user name, rename, delete and reorder the data folders. Places is the master list and
 * the grid a row-by-row copy of it: a handler changes Places, copies it to the grid with FillRow
 * and saves at once, so closing the dialog has nothing left to store. The captions set by
 * UpdateFunctionKeys also act as locks, since F2, F3 and F5 do nothing while their caption ends in
 * a colon. The lookup methods at the end work on the same Places, which GetPlaceNames reloads with
 * the named places.
 */
#include "dataselect/forms/data_place_box.h"

#include "dataselect/forms/data_sentaku_helpers.h"
#include "db/common/accrecord.h"
#include "db/common/ime_mode.h"
#include "db/data_module.h"
#include "platform/dialogs.h"
#include "ui/off_window.h"
#include "ui/qt_convert.h"
#include "ui/xplbutton.h"

#include <QHeaderView>
#include <QPlainTextEdit>
#include <QStandardItemModel>
#include <QTableView>

#include <algorithm>
#include <cctype>

namespace {

// Every occurrence of from in text, ASCII case ignored, replaced by to.
std::string ReplaceNoCase(std::string text, const std::string& from, const std::string& to)
{
    // Works byte by byte and keeps the length, so a position found in the lowered copy is valid in
    // text too.
    auto lower = [](std::string s) {
        std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        return s;
    };
    const std::string want = lower(from);
    // The search goes on behind the inserted text, so a replacement that contains the search word
    // is not replaced again: "ab" to "xab" stops after one step. from must not be empty, as an
    // empty word is found at every position and the loop would not end.
    for (std::size_t p = lower(text).find(want); p != std::string::npos; p = lower(text).find(want, p + to.size()))
        text.replace(p, from.size(), to);
    return text;
}

std::string UpperCaseText(std::string s)
{
    // The parameter is unsigned char because toupper is undefined for negative values, which the
    // bytes of Japanese text can be.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return s;
}

// "F2:" is a key without an action, and "F2:" followed by a word is an active one. The test reads
// the caption, so changing how captions end also changes which keys work.
bool BareKey(TxPlButton* b)
{
    const QString c = b->CaptionA().Caption();
    return c.endsWith(QLatin1Char(':'));
}

}  // namespace

TDataPlaceBox::TDataPlaceBox(QWidget* owner) : TBSDI(owner)
{
    setObjectName(QStringLiteral("DataPlaceBox"));
    setWindowTitle(QStringLiteral("データの場所の設定"));
    FMenuNotify = FIgnoreOtherProcesses = FFormSizeSave = FActivateFlag = false;
    BuildControls();
    FHintMemo = HintArea;
    FCloseButton = btnOK;
    FKeepOnClose = true;   // the owner prepares, reads and frees it
    SetGridColors(PerfectGrid1, 1);
    FInitOK = true;
}

TDataPlaceBox::~TDataPlaceBox() = default;

void TDataPlaceBox::BuildControls()
{
    resize(560, 420);
    PerfectGrid1 = new QTableView(this);
    PerfectGrid1->setObjectName(QStringLiteral("PerfectGrid1"));
    PerfectGrid1->setGeometry(8, 8, 544, 290);
    PerfectGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    PerfectGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    PerfectGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    PerfectGrid1->setTabKeyNavigation(false);   // Tab goes on to the buttons
    PerfectGrid1->verticalHeader()->hide();
    // The grid is the parent and frees the model. Column 0 holds the REC number and is hidden
    // below.
    model_ = new QStandardItemModel(0, 4, PerfectGrid1);
    model_->setHorizontalHeaderLabels({QString(), QStringLiteral("No"), QStringLiteral("名称"), QStringLiteral("フォルダパス")});
    PerfectGrid1->setModel(model_);
    PerfectGrid1->setColumnHidden(0, true);
    PerfectGrid1->setColumnWidth(1, 40);
    PerfectGrid1->setColumnWidth(2, 230);
    PerfectGrid1->setColumnWidth(3, 230);
    // Connected after setModel, because setModel gives the view a new selection model and a
    // connection to the old one would be lost.
    connect(PerfectGrid1->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] {
        PaintRows();
        UpdateFunctionKeys();
    });

    HintArea = new QPlainTextEdit(this);
    HintArea->setReadOnly(true);
    HintArea->setFocusPolicy(Qt::NoFocus);
    HintArea->setGeometry(8, 304, 544, 60);

    // The position in this array is the slot in FKeys, so it must follow the order of the key
    // constants. The last button, k = 5, starts at 388 and ends at 460, just before btnOK at 464.
    const char* captions[kKeyCount] = {"F1:", "F2:", "F3:", "F5:", "上へ", "下へ"};
    for (int k = 0; k < kKeyCount; ++k) {
        auto* b = new TxPlButton(this);
        b->setGeometry(8 + k * 76, 376, 72, 28);
        b->CaptionA().SetCaption(QString::fromUtf8(captions[k]));
        b->SetTabStop(false);
        FKeys[static_cast<std::size_t>(k)] = b;
    }
    // F1 keeps its slot and its space but is not shown, so the other keys stay in their places.
    FKeys[kF1]->hide();
    connect(FKeys[kF2], &TxPlButton::clicked, this, [this] { F2Click(); });
    connect(FKeys[kF3], &TxPlButton::clicked, this, [this] { F3Click(); });
    connect(FKeys[kF5], &TxPlButton::clicked, this, [this] { F5Click(); });
    connect(FKeys[kUp], &TxPlButton::clicked, this, [this] { btnUpClick(); });
    connect(FKeys[kDown], &TxPlButton::clicked, this, [this] { btnDownClick(); });
    btnOK = new TxPlButton(this);
    btnOK->CaptionA().SetCaption(QStringLiteral("閉じる"));
    btnOK->SetModalResult(1);
    btnOK->setGeometry(464, 376, 88, 28);
    btnCancel = new TxPlButton(this);
    btnCancel->CaptionA().SetCaption(QStringLiteral("キャンセル"));
    btnCancel->SetModalResult(2);
    btnCancel->hide();
}

void TDataPlaceBox::ApplySettings(Byte display)
{
    display_ = display;
    LoadGrid();
    FPlaceAlways = false;
}

// Replaces the list that the grid rows refer to. After a load with namedOnly, list indexes and
// grid rows need not agree until LoadGrid runs again.
bool TDataPlaceBox::LoadPlaces(bool namedOnly) { return dataplace::LoadPlaces(Places, namedOnly); }

void TDataPlaceBox::SetHints()
{
    std::string grid =
        "データ管理フォルダの情報を管理します。|[F2]で新規作成、[F3]で名称変更、[F5]で削除します。"
        "（例外：\"ﾄﾞﾗｲﾌﾞ:\\RIDERARIDIR\\DATA\"行の削除は禁止）\r\n[上へ][下へ]でリストの並べ替えが行えます。";
    // For these two values of EditionKind the hint shows the folder from AccServerDir in capitals
    // in place of the fixed one.
    if (EditionKind == 1 || EditionKind == 2) grid = ReplaceNoCase(grid, "\\RIDERARIDIR\\DATA", UpperCaseText(AccServerDir));
    PerfectGrid1->setToolTip(Q(grid));
    btnOK->setToolTip(QStringLiteral("内容を登録して画面を閉じます。|内容を登録して画面を閉じます。"));
    btnCancel->setToolTip(QStringLiteral("画面を閉じます。|画面を閉じます。"));
}

// The row must exist in Places. The shown number comes from the position, not from the record: row
// 0 shows 1 whatever its REC is.
void TDataPlaceBox::FillRow(int row)
{
    const TDataPlaceRec& p = Places[static_cast<std::size_t>(row)];
    const QString texts[4] = {QString::number(p.REC), QString::number(row + 1), Q(p.NAME), Q(p.PATH)};
    for (int c = 0; c < 4; ++c) {
        QStandardItem* item = model_->item(row, c);
        // An item is made the first time a cell is filled and belongs to the model from then on;
        // later calls change just its text and leave the row colour alone.
        if (!item) model_->setItem(row, c, item = new QStandardItem);
        item->setText(texts[c]);
    }
}

void TDataPlaceBox::LoadGrid()
{
    SetHints();
    LoadPlaces(false);
    model_->setRowCount(static_cast<int>(Places.size()));
    for (int r = 0; r < static_cast<int>(Places.size()); ++r) FillRow(r);
    // Starts on the place in SystemDef.ServerDataPlace, or on the first row if it is not in the
    // list.
    const int at = dataplace::IndexOfPlace(Places, SystemDef.ServerDataPlace);
    SelectRow(at < 0 ? 0 : at);
    // With an empty list SelectRow returns early, so the keys are set here for the case of no
    // current row.
    UpdateFunctionKeys();
}

void TDataPlaceBox::PaintRows()
{
    // The focused row in its own colour; the others in the grid's.
    const int current = CurrentRow();
    // Goes through the whole grid, as the row that was coloured before is not remembered. An
    // invalid QVariant removes the colour, and with no current row (-1) every row loses it.
    for (int r = 0; r < model_->rowCount(); ++r)
        for (int c = 0; c < 4; ++c)
            if (QStandardItem* item = model_->item(r, c))
                item->setData(r == current ? QVariant(QColor(255, 107, 36)) : QVariant(), Qt::BackgroundRole);
}

// Must follow each change of the current row or its record, because the handlers decide by these
// captions whether they may run. The up and down buttons are really disabled, while the function
// keys stay clickable.
void TDataPlaceBox::UpdateFunctionKeys()
{
    const dataplace::TPlaceKeys k = dataplace::PlaceKeys(Places, CurrentRow());
    FKeys[kF2]->CaptionA().SetCaption(Q(k.F2));
    FKeys[kF3]->CaptionA().SetCaption(Q(k.F3));
    FKeys[kF5]->CaptionA().SetCaption(Q(k.F5));
    FKeys[kUp]->setEnabled(k.Up);
    FKeys[kDown]->setEnabled(k.Down);
}

int TDataPlaceBox::CurrentRow() const
{
    const QModelIndex i = PerfectGrid1->currentIndex();
    return i.isValid() ? i.row() : -1;
}

bool TDataPlaceBox::SelectRow(int row)
{
    if (row < 0 || row >= model_->rowCount()) return false;
    PerfectGrid1->setCurrentIndex(model_->index(row, 1));
    // Repeated here because Qt sends no currentRowChanged when the row is already current,
    // although its contents may have changed.
    PaintRows();
    UpdateFunctionKeys();
    return true;
}

std::string TDataPlaceBox::Cell(int row, int column) const
{
    const QStandardItem* item = model_->item(row, column);
    return item ? item->text().toStdString() : std::string();
}

void TDataPlaceBox::SaveChanges() { dataplace::SaveChanges(Places, AccDataListCnt); }

// The lambda refers to rec by reference; that works because the call hands back the result before
// this method returns. DM must exist.
bool TDataPlaceBox::HasDataSets(int rec)
{
    // On a server a request to its file routines for each folder: off the window thread.
    return offwindow::OffWindow(
        [&] { return dataplace::HasDataSets(rec, [](const std::string& folder) { return DM->DExist(folder, ConnectMode); }); });
}

// name is both the text offered and the answer. On cancel it is left as it was and the focus goes
// back to the grid.
bool TDataPlaceBox::AskName(const char* caption, const char* prompt, const char* hint, std::string& name)
{
    // Starts from a fresh object so that no setting or text of the previous question remains.
    input_ = TInputDlgBox{};
    input_.InputMode = 0;
    input_.DlgCaption = caption;
    input_.DlgMessage = prompt;
    input_.MessageColor = clWindowText;
    input_.InputText = name;
    input_.MaxInputLength = 20;
    input_.InputImeMode = imHira;
    input_.InputRequired = true;
    input_.SetKeyFilter(0);
    input_.InputHint = hint;
    input_.ApplySettings(1);
    if (input_.ShowModal() != 1) {
        PerfectGrid1->setFocus();
        return false;
    }
    name = dataplace::TrimPlaceName(input_.InputText);
    return true;
}

// Adds no row: the selected entry already has its PATH, and this creates the folder there and
// gives the entry a name.
void TDataPlaceBox::F2Click()
{
    const int row = CurrentRow();
    if (BareKey(FKeys[kF2]) || row < 0) return;
    std::string name;
    if (!AskName("新規作成", "新しく作成するデータ管理フォルダの名称を入力して下さい。",
                 "新しく作成するデータ管理フォルダの名称を入力します。", name))
        return;
    TDataPlaceRec& p = Places[static_cast<std::size_t>(row)];
    // Requests to the server's file routines: off the window thread.
    const int made = offwindow::OffWindow([&] {
        // Gives 0 if the folder is already there, 1 if it was created and -1 if that failed.
        if (DM->DExist(p.PATH, ConnectMode)) return 0;
        return DM->MkDir(p.PATH, ConnectMode) ? 1 : -1;
    });
    // An existing folder is reported but still registered under the new name. After a failure the
    // method returns before the record is touched, so no name is saved for a folder that could not
    // be made.
    if (made == 0) {
        sentaku_ui::Inform("既にデータサーバーにフォルダが作成されています。");
    } else if (made < 0) {
        sentaku_ui::Inform("データサーバーへフォルダの作成に失敗しました。");
        return;
    }
    p.State = dataplace::kStateNew;
    p.NAME = name;
    FillRow(row);
    SaveChanges();
    UpdateFunctionKeys();
}

// Changes the name alone; PATH and the folder on the server stay the same.
void TDataPlaceBox::F3Click()
{
    const int row = CurrentRow();
    if (BareKey(FKeys[kF3]) || row < 0) return;
    TDataPlaceRec& p = Places[static_cast<std::size_t>(row)];
    std::string name = p.NAME;
    if (!AskName("名称の変更", "データ管理フォルダの名称を入力して下さい。", "データ管理フォルダの管理名称を変更します。", name))
        return;
    p.State = dataplace::kStateChanged;
    p.NAME = name;
    FillRow(row);
    SaveChanges();
    UpdateFunctionKeys();
}

void TDataPlaceBox::F5Click()
{
    const int row = CurrentRow();
    if (BareKey(FKeys[kF5]) || row < 0) return;
    TDataPlaceRec& p = Places[static_cast<std::size_t>(row)];
    // Checked before the question is asked, so the user is not asked to confirm a deletion that
    // would be refused.
    if (HasDataSets(p.REC)) {
        sentaku_ui::Inform("このフォルダ配下には会計データが存在しているため削除することが出来ません。\r"
               "どうしても削除を行いたい場合は、配下の会計データをすべて削除してから処理して下さい。");
        return;
    }
    if (platform::MessageDlg("[" + p.NAME + "]を削除します。よろしいですか？", platform::MsgType::Confirmation,
                             platform::mbOK | platform::mbCancel) != platform::mrOk)
        return;
    // The entry stays in Places with its REC and PATH; it is marked and loses its name. The folder
    // itself is not removed here.
    p.State = dataplace::kStateDeleted;
    p.NAME.clear();
    FillRow(row);
    SaveChanges();
    UpdateFunctionKeys();
}

void TDataPlaceBox::btnUpClick()
{
    const int row = CurrentRow();
    const int to = dataplace::MovePlace(Places, row, true);
    // MovePlace returns the new row, and the same row means that nothing moved and nothing needs
    // saving.
    if (to == row) return;
    // Moving changes Places alone, so the grid copy is refreshed before the selection follows the
    // moved entry to its new row.
    for (int r = 0; r < static_cast<int>(Places.size()); ++r) FillRow(r);
    SaveChanges();
    SelectRow(to);
}

// As btnUpClick, with false for the downward direction.
void TDataPlaceBox::btnDownClick()
{
    const int row = CurrentRow();
    const int to = dataplace::MovePlace(Places, row, false);
    if (to == row) return;
    for (int r = 0; r < static_cast<int>(Places.size()); ++r) FillRow(r);
    SaveChanges();
    SelectRow(to);
}

// The keys run the same handlers as the buttons, so the caption check covers both ways. A key set
// to 0 reaches the base form as no key, which keeps its own reaction to F4, F6 to F8 and F12 out
// of this dialog.
void TDataPlaceBox::FormKeyUp(int& key, Qt::KeyboardModifiers shift)
{
    switch (key) {
    case Qt::Key_F2:
        F2Click();
        break;
    case Qt::Key_F3:
        F3Click();
        break;
    case Qt::Key_F5:
        F5Click();
        break;
    case Qt::Key_F4:
    case Qt::Key_F6:
    case Qt::Key_F7:
    case Qt::Key_F8:
    case Qt::Key_F12:
        key = 0;   // the order changes only with the buttons
        break;
    default:
        break;
    }
    TBSDI::FormKeyUp(key, shift);
}

void TDataPlaceBox::PressKey(int key)
{
    // FormKeyUp takes a reference and may set it to 0, so it gets a copy.
    int k = key;
    FormKeyUp(k, Qt::NoModifier);
}

void TDataPlaceBox::FormShowing()
{
    PerfectGrid1->setFocus();
    PaintRows();
}

// Each name ends with a carriage return, the last one too: A and B give "A\rB\r", and no places
// give an empty text. The position of a name is the index for GetPlaceRec and GetPlacePath as long
// as Places is not reloaded or reordered.
void TDataPlaceBox::GetPlaceNames(std::string& text)
{
    text.clear();
    LoadPlaces(true);
    for (const TDataPlaceRec& p : Places) text += p.NAME + "\r";
}

// An index outside the list, such as -1 for no choice, gives -1.
int TDataPlaceBox::GetPlaceRec(int index) const
{
    if (index < 0 || index >= static_cast<int>(Places.size())) return -1;
    return Places[static_cast<std::size_t>(index)].REC;
}

void TDataPlaceBox::GetPlacePath(int index, std::string& path) const
{
    // Cleared first, so a wrong index gives an empty path and not the caller's old text.
    path.clear();
    if (index >= 0 && index < static_cast<int>(Places.size())) path = Places[static_cast<std::size_t>(index)].PATH;
}

int TDataPlaceBox::IndexOfPlace(int rec) const { return dataplace::IndexOfPlace(Places, rec); }

// An unknown rec gives a negative index, which GetPlacePath turns into an empty path.
void TDataPlaceBox::GetPlacePathByRec(int rec, std::string& path) const { GetPlacePath(IndexOfPlace(rec), path); }
