// The logged-on operators list.
#include "dbupdate/forms/web_menu_l.h"

#include "db/common/accrecord.h"
#include "db/data_module.h"
#include "db/fb_error_handler.h"
#include "platform/dialogs.h"
#include "platform/firebird/query.h"
#include "ui/xplbutton.h"

#include <QHeaderView>
#include <QPlainTextEdit>
#include <QTableWidget>
#include <QTimer>

#include <charconv>

namespace {

// The comma expression gives the void call a value, so the registration runs during static
// initialisation, when the library loads and before a caller can ask for the form by name.
const bool registered = (RegisterWebMenuL(), true);

const char* const kHintText =
    "他のオペレーターがハルベクス財務を利用中のため、バ\n"
    "ージョンアップができません。\n"
    "他のオペレータの利用がない状態で、管理者権限に\n"
    "て、バージョンアップを実行してください。";

// Returns the text after the first '=' of the first line whose name matches exactly, case
// included. With "SyoriType=1" the '=' is at 9, the length of the name, and the result is "1". A
// missing name and a name with no text both give an empty string; `present` tells them apart.
std::string ParamValue(const std::vector<std::string>& params, const std::string& name, bool* present = nullptr)
{
    if (present) *present = false;
    for (const auto& line : params) {
        const auto eq = line.find('=');
        if (eq == std::string::npos || line.compare(0, eq, name) != 0 || eq != name.size()) continue;
        if (present) *present = true;
        return line.substr(eq + 1);
    }
    return {};
}

}  // namespace

void RegisterWebMenuL() { RegisterFormClass<TfmWebMenuL>("WebMenuL"); }

// Builds all the widgets first and reads the database last, so an early return after a failed read
// still leaves every widget pointer set. FInitOK becomes true only on the last line, which is what
// Execute tests before it shows the form modally.
TfmWebMenuL::TfmWebMenuL(QWidget* owner) : TBSDI(owner)
{
    setObjectName(QStringLiteral("fmWebMenuL"));
    setWindowTitle(QStringLiteral("ログインユーザー"));
    setFixedSize(kClientWidth, kClientHeight);

    PerfectGrid1 = new QTableWidget(0, 3, this);
    PerfectGrid1->setObjectName(QStringLiteral("PerfectGrid1"));
    PerfectGrid1->setGeometry(8, 8, kClientWidth - 16, 220);
    PerfectGrid1->setHorizontalHeaderLabels({QStringLiteral("No"), QStringLiteral("コード"), QStringLiteral("オペレータ名")});
    PerfectGrid1->setColumnWidth(0, 50);
    PerfectGrid1->setColumnWidth(1, 70);
    PerfectGrid1->setColumnWidth(2, 154);
    PerfectGrid1->verticalHeader()->hide();
    PerfectGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    PerfectGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    SetGridColors(PerfectGrid1, 0);

    HintArea = new QPlainTextEdit(this);
    HintArea->setObjectName(QStringLiteral("HintArea"));
    HintArea->setGeometry(8, 236, kClientWidth - 16, 76);
    HintArea->setReadOnly(true);
    HintArea->setPlainText(QString::fromUtf8(kHintText));

    F12 = new TxPlButton(this);
    F12->setObjectName(QStringLiteral("F12"));
    F12->CaptionA().SetCaption(QStringLiteral("F12:閉じる"));
    F12->setGeometry(kClientWidth - 108, kClientHeight - 40, 100, 30);
    connect(F12, &TxPlButton::clicked, this, [this] { ButtonClick(F12); });
    ESC = new TxPlButton(this);
    ESC->setObjectName(QStringLiteral("ESC"));
    ESC->CaptionA().SetCaption(QStringLiteral("ESC:ｷｬﾝｾﾙ"));
    // ESC has no click handler and stays hidden. F1 is hidden too, but FormKeyUp still sends the
    // F1 key to ButtonClick.
    ESC->hide();
    F1 = new TxPlButton(this);
    F1->setObjectName(QStringLiteral("F1"));
    F1->CaptionA().SetCaption(QStringLiteral("F1:ヘルプ"));
    F1->hide();
    connect(F1, &TxPlButton::clicked, this, [this] { ButtonClick(F1); });
    FCloseButton = F12;

    // A failure to read the list is reported and leaves the form uninitialised:
    // Execute then shows the initialisation error.
    try {
        fnDBConect_OP();
    } catch (const std::exception&) {
        return;
    }
    FInitOK = true;
}

TfmWebMenuL::~TfmWebMenuL() = default;

// Works in two passes over one query object: first it collects the operators' codes and groups,
// then it looks up each name. count_ is set only after both passes, so a query that fails leaves
// it at 0 even when users_ already holds rows.
bool TfmWebMenuL::fnDBConect_OP()
{
    users_.clear();
    count_ = 0;
    if (!DM) throw std::runtime_error("no data module");
    platform::fb::Transaction& tr = DM->IBTransactionDEF;
    // Joins a transaction that is already running and then leaves its end to whoever started it.
    // Only a transaction started here is committed here, on success and on failure alike.
    const bool startHere = !tr.InTransaction();
    try {
        if (startHere) tr.StartTransaction();
        platform::fb::Query q(&DM->IBDatabaseDEF, &tr);
        q.SQL.Add("SELECT * FROM LOGONUSERLIST ");
        q.ExecQuery();
        for (; !q.Eof(); q.Next()) {
            if (q.FieldByName("OPCODE").AsInteger() == SystemDef.OpCode) continue;
            users_.push_back({q.FieldByName("OPERATORCODE").AsInteger(), q.FieldByName("GROUPID").AsInteger(), {}});
        }
        q.Close();
        // The first statement must be closed and its text cleared before the second is added,
        // because SQL.Add appends to what is there.
        q.SQL.Clear();
        q.SQL.Add("SELECT * FROM OPERATOR ");
        q.SQL.Add("WHERE GROUPID =:GROUPID and OPCODE =:OPCODE ");
        // The statement text stays the same for every operator; only the two parameters change.
        // Each result is closed before the next execution, and a lookup without a row leaves
        // OpName empty while the entry itself stays in the list.
        for (auto& user : users_) {
            q.ParamByName("GROUPID").SetInteger(user.GroupId);
            q.ParamByName("OPCODE").SetInteger(user.OperatorCode);
            q.ExecQuery();
            if (!q.Eof()) user.OpName = q.FieldByName("OPNAME").AsString();
            q.Close();
        }
        count_ = static_cast<int>(users_.size());
        if (startHere) tr.Commit();
    } catch (const EIBError& e) {
        HandleFbAccessError(e, "TfmWebMenuL.fnDBConect_OP", "", true);
        // Only SELECTs ran, so the commit has no changes to store; it just ends the transaction
        // opened above. The exception then goes on to the constructor, which leaves FInitOK false.
        if (startHere && tr.InTransaction()) tr.Commit();
        throw;
    } catch (...) {
        if (startHere && tr.InTransaction()) tr.Commit();
        throw;
    }
    return count_ > 0;
}

void TfmWebMenuL::FormShow()
{
    TBSDI::FormShow();
    // The close is queued with a zero timer instead of being called here, because the form is
    // still in the middle of being shown. It runs once the event loop is reached, and with `this`
    // as context it is dropped if the form is destroyed first.
    if (count_ == 0) {
        // Nobody else is logged on: nothing to show.
        QTimer::singleShot(0, this, [this] { close(); });
        return;
    }
    FillGrid();
}

void TfmWebMenuL::FillGrid()
{
    // The rows must exist before setItem is called, since the table takes items only for cells
    // within its size. The table owns the items afterwards. The first column is a running number
    // from 1, not a database value.
    PerfectGrid1->setRowCount(static_cast<int>(users_.size()));
    for (int i = 0; i < static_cast<int>(users_.size()); ++i) {
        const auto& u = users_[static_cast<std::size_t>(i)];
        PerfectGrid1->setItem(i, 0, new QTableWidgetItem(QString::number(i + 1)));
        PerfectGrid1->setItem(i, 1, new QTableWidgetItem(QString::number(u.OperatorCode)));
        PerfectGrid1->setItem(i, 2, new QTableWidgetItem(QString::fromStdString(u.OpName)));
    }
}

void TfmWebMenuL::FormClose(TCloseAction& action)
{
    TBSDI::FormClose(action);
    users_.clear();   // the count stays: Execute's result is read from it
}

// Setting key to 0 hides the key from the base class, which is called last in every case. F1 is
// passed on unchanged, and so is any key pressed together with a modifier.
void TfmWebMenuL::FormKeyUp(int& key, Qt::KeyboardModifiers shift)
{
    if (shift == Qt::NoModifier) {
        if (key == Qt::Key_Escape) {
            key = 0;   // Esc does nothing here
        } else if (key == Qt::Key_F1) {
            ButtonClick(F1);
        } else if (key == Qt::Key_F12) {
            ButtonClick(F12);
            key = 0;
        }
    }
    TBSDI::FormKeyUp(key, shift);
}

void TfmWebMenuL::ButtonClick(TxPlButton* button)
{
    // Ends the modal loop started by Execute. The Accepted code is not used there; Execute answers
    // from count_.
    if (button == F12) done(QDialog::Accepted);
    // F1: the help page is not shipped; nothing happens.
}

int TfmWebMenuL::Execute(bool modal)
{
    if (!modal) {
        show();
        return 1;
    }
    // The host is asked only when the check is not switched off and a hook is installed. A
    // positive answer means other work is open, and the warning is then shown in place of the
    // form.
    if (!FIgnoreOtherProcesses && MenuHostProc && MenuHostProc(10, "") > 0) {
        platform::MessageDlg("メニュー以外の処理が開いています。\r全ての処理を閉じてから処理を実行してください。",
                             platform::MsgType::Warning, platform::mbYes);
    } else if (FInitOK) {
        SetFormPosition(0, 0, 0, 0, 3);
        ApplySettings(1);
        exec();
    } else {
        platform::MessageDlg(InitFailedText(windowTitle()).toStdString(), platform::MsgType::Error, platform::mbOK);
    }
    return count_ > 0 ? 1 : 0;
}

void TfmWebMenuL::SetParams(const std::vector<std::string>& params)
{
    params_ = params;
    bool present = false;
    const std::string type = ParamValue(params, "SyoriType", &present);
    int value = -1;
    // Only a number from 0 up replaces syoriType_. Empty text, text without a leading number, a
    // value too large for int and "-1" all leave the earlier value in place.
    if (present && std::from_chars(type.data(), type.data() + type.size(), value).ec == std::errc() && value >= 0)
        syoriType_ = value;
    // FormStyle picks a child, MDI, normal or stay-on-top window; this
    // program's forms are all normal windows.
}

void TfmWebMenuL::ApplySettings(int display)
{
    display_ = display;
    FPlaceAlways = false;
}
