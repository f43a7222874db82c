/*
 * Runs one merge through TCashBookLoader off the window thread and shows its steps, progress and
 * log. The caller sets DataKind, MergeKind and the receive database, then either shows the dialog,
 * where showEvent arms Timer1, or calls StartLoad; both ways lead to btnOkClick. The loader's
 * callbacks, wired up in the constructor, bring texts and log entries back to the window thread.
 * List rows and the loader's Log share their index, which is how a selected row finds its full
 * message. While running_ is set, neither a second run nor closing is possible.
 */
#include "comm/cash_book_loader_box.h"

#include "db/common/desktop_host.h"
#include "db/common/utils.h"
#include "db/common/utils_files.h"
#include "platform/dialogs.h"
#include "platform/thread.h"
#include "ui/off_window.h"
#include "ui/progress_dialog.h"
#include "ui/qt_convert.h"

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QTextEdit>
#include <QTimer>
#include <QTreeWidget>

namespace {

int Ppi() { return DesktopHost().PixelsPerInch(); }
int Scaled(int v) { return ScaleForDpi(v, Ppi(), 96); }

// Kinds other than 2 and 3 fall back to the information icon. AddRow asks for an icon above kind 0
// only, so kind 0 rows stay without one.
QStyle::StandardPixmap KindIcon(Byte kind)
{
    switch (kind) {
    case 2: return QStyle::SP_MessageBoxWarning;
    case 3: return QStyle::SP_MessageBoxCritical;
    default: return QStyle::SP_MessageBoxInformation;
    }
}

}  // namespace

// The window flags leave a title bar without a close button. Esc still arrives, through reject(),
// and is passed to btnCancelClick so that it obeys running_ as well.
TCashBookLoaderBox::TCashBookLoaderBox(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      loader_(std::make_unique<TCashBookLoader>())
{
    setWindowTitle(QStringLiteral("現金出納帳の取り込み"));
    setFixedSize(631, 466);
    setModal(true);

    Image1 = new QLabel(this);
    Image1->setGeometry(16, 12, 32, 32);
    Image1->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(32, 32));
    lblTitle1 = new QLabel(this);
    lblTitle1->setGeometry(60, 12, 550, 18);
    lblTitle2 = new QLabel(this);
    lblTitle2->setGeometry(60, 32, 550, 18);
    lblTitle3 = new QLabel(this);
    lblTitle3->setGeometry(60, 52, 550, 18);
    lblTitle3->setStyleSheet(QStringLiteral("color: red;"));

    ListView1 = new QTreeWidget(this);
    ListView1->setGeometry(16, 78, 599, 220);
    ListView1->setRootIsDecorated(false);
    ListView1->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListView1->setHeaderLabels({QStringLiteral("ステータス"), QStringLiteral("情報")});
    RichEdit1 = new QTextEdit(this);
    RichEdit1->setGeometry(16, 304, 599, 70);
    RichEdit1->setReadOnly(true);

    pnlProgress = new QWidget(this);
    pnlProgress->setGeometry(16, 380, 420, 70);
    Animate1 = new TxProgressAnimation(pnlProgress);
    Animate1->setGeometry(0, 0, 48, 48);
    Label1 = new QLabel(pnlProgress);
    Label1->setGeometry(56, 4, 360, 18);
    ProgressBar1 = new QProgressBar(pnlProgress);
    ProgressBar1->setGeometry(56, 28, 360, 16);
    ProgressBar1->setTextVisible(false);

    btnOk = new QPushButton(QStringLiteral("実行"), this);
    btnCancel = new QPushButton(QStringLiteral("閉じる"), this);
    btnOutput = new QPushButton(QStringLiteral("ファイル出力"), this);
    btnOutput->setGeometry(16, 420, 100, 28);
    btnOk->setAutoDefault(true);
    btnCancel->setAutoDefault(true);
    btnOutput->setAutoDefault(true);
    connect(btnOk, &QPushButton::clicked, this, [this] { btnOkClick(); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { btnCancelClick(); });
    connect(btnOutput, &QPushButton::clicked, this, [this] { btnOutputClick(); });
    // Clearing the list reports a null current item, hence the check before the row is looked up.
    connect(ListView1, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        if (item) ListView1SelectItem(ListView1->indexOfTopLevelItem(item));
    });

    Timer1 = new QTimer(this);
    Timer1->setSingleShot(true);
    connect(Timer1, &QTimer::timeout, this, [this] {
        Timer1->stop();
        if (AutoStart) btnOkClick();
    });

    // The engine tells the dialog of its steps and entries (from its worker:
    // handed to the window thread, which paints meanwhile).
    loader_->OnStepText = [this](const std::string& text) {
        // The lambda borrows text by reference, so this relies on Synchronize returning only after
        // the lambda has run.
        platform::Synchronize([&] { Label1->setText(Q(text)); });
        // Called on the window thread itself, nothing else would paint the new label, so messages
        // are pumped here. The running_ flag keeps a click handled during this from starting
        // another run.
        if (platform::IsMainThread()) DesktopHost().ProcessMessages();
    };
    loader_->OnProgress = [this](int pos, int max) {
        platform::Synchronize([&] {
            // The range must be set before the value: Qt ignores a value outside the current
            // range. With the default 0 to 100, a position of 200 out of 500 would be lost if the
            // order were swapped.
            ProgressBar1->setRange(0, max);
            ProgressBar1->setValue(pos);
        });
    };
    loader_->OnLogAdded = [this](const TSelvaneSyoriInfo& e) { platform::Synchronize([&] { AddRow(e); }); };
    loader_->OnLogCleared = [this] {
        // List and detail text are emptied together with the engine's log; leftover rows would
        // point at the wrong Log entries.
        platform::Synchronize([&] {
            ListView1->clear();
            RichEdit1->clear();
        });
    };

    // Comes after the widgets and Timer1 are created, because SetAutoStart touches them.
    SetAutoStart(true);
    SetProgressVisible(false);
    btnOk->setEnabled(false);
    btnCancel->setEnabled(false);
    btnOutput->setEnabled(false);
}

TCashBookLoaderBox::~TCashBookLoaderBox() = default;

// Sets the flag together with the buttons and the timer interval, so change it here rather than
// through the AutoStart field. The timer is only stopped; showEvent starts it. The caption given
// to btnCancel also decides the modal result in btnCancelClick.
void TCashBookLoaderBox::SetAutoStart(bool on)
{
    AutoStart = on;
    btnOk->setVisible(!on);
    btnOk->setEnabled(!on);
    btnCancel->setEnabled(!on);
    btnCancel->setText(on ? QStringLiteral("閉じる") : QStringLiteral("キャンセル"));
    Timer1->stop();
    Timer1->setInterval(on ? 1500 : 0);
}

void TCashBookLoaderBox::SetReceiveDatabase(const std::string& fileName) { loader_->SetReceiveDatabase(fileName); }

void TCashBookLoaderBox::SetupView()
{
    ListView1->setColumnWidth(0, Scaled(80));
    ListView1->setColumnWidth(1, Scaled(500));
    // DataKind is read at this point, so it has to be set before the dialog is shown or StartLoad
    // is called.
    if (DataKind == 0) {
        lblTitle1->setText(QStringLiteral("現金出納帳データの取り込みを行います。"));
        lblTitle2->setText(QStringLiteral("この処理を実行することにより、顧問先と現金残高の同期が行われます。"));
    } else {
        lblTitle1->setText(QStringLiteral("データの取り込みを行います。"));
        lblTitle2->setText(QStringLiteral("この処理を実行することにより、送信元とデータの同期が行われます。"));
    }
    lblTitle3->clear();
    btnOk->setGeometry(Scaled(450), 420, 80, 28);
    btnCancel->setGeometry(Scaled(540), 420, 80, 28);
}

void TCashBookLoaderBox::ShowOutcome()
{
    const bool ok = loader_->Result > 0;
    if (DataKind == 0)
        lblTitle1->setText(ok ? QStringLiteral("現金出納帳データの取り込みを行いました。")
                              : QStringLiteral("現金出納帳データの取り込みが中止されました。"));
    else
        lblTitle1->setText(ok ? QStringLiteral("データの取り込みを行いました。")
                              : QStringLiteral("データの取り込みが中止されました。"));
    lblTitle2->setText(ok ? QStringLiteral("下記の情報を確認して下さい。")
                          : QStringLiteral("下記の情報より、中止された理由を確認して下さい。"));
    Image1->setPixmap(style()->standardIcon(ok ? QStyle::SP_MessageBoxInformation : QStyle::SP_MessageBoxCritical)
                          .pixmap(32, 32));
}

void TCashBookLoaderBox::SetProgressVisible(bool on)
{
    Animate1->SetActive(on);
    pnlProgress->setVisible(on);
}

void TCashBookLoaderBox::AddRow(const TSelvaneSyoriInfo& e)
{
    // Constructing the item with the list as parent appends it as the last row and gives the list
    // ownership.
    auto* item = new QTreeWidgetItem(ListView1, {QString::fromUtf8(TCashBookLoader::KindCaption(e.Kind)), Q(e.Message)});
    if (e.Kind > 0) item->setIcon(0, style()->standardIcon(KindIcon(e.Kind)));
}

void TCashBookLoaderBox::StartLoad()
{
    if (DataKind != 1) return;
    Timer1->stop();
    SetupView();
    // A run clears AutoStart, so a second StartLoad does nothing until SetAutoStart(true) is
    // called again.
    if (AutoStart) btnOkClick();
}

void TCashBookLoaderBox::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // SetupView writes the introductory texts, so ShowOutcome has to follow it; otherwise a dialog
    // shown after a failed run would announce the merge as still to come.
    SetupView();
    if (AutoStart) {
        Timer1->start();
        SetProgressVisible(true);
        Label1->setText(QStringLiteral("準備中です…"));
    } else if (ShownAfterRun) {
        SetProgressVisible(false);
        ShowOutcome();
    }
    // Takes back one wait cursor set before the dialog opened; with none set, Qt does nothing.
    QApplication::restoreOverrideCursor();
}

void TCashBookLoaderBox::btnOkClick()
{
    if (running_) return;
    running_ = true;
    setResult(0);
    // From here on btnCancel closes with Accepted, even if it read "キャンセル" before the run.
    btnCancel->setText(QStringLiteral("閉じる"));
    btnCancel->setEnabled(false);
    btnOk->setEnabled(false);

    loader_->DataKind = DataKind;
    loader_->MergeKind = MergeKind;
    SetProgressVisible(true);
    // The merge reads and writes both databases, and a replacement copies one: off the window thread.
    offwindow::RunOffWindow([this] { loader_->Execute(); });
    // Selecting the first row fires currentItemChanged, which puts its message into RichEdit1.
    if (ListView1->topLevelItemCount() > 0) ListView1->setCurrentItem(ListView1->topLevelItem(0));

    // Cleared before the exec() below, so that showEvent shows the outcome instead of starting
    // Timer1 for another run.
    AutoStart = false;
    ShowOutcome();
    SetProgressVisible(false);

    btnOutput->setEnabled(ListView1->topLevelItemCount() > 0);
    btnCancel->setEnabled(true);
    // Must be reset before exec(), since btnCancelClick ignores clicks while it is set and the
    // dialog could not be closed. A Result of 0 gets the "中止" texts but does not open a hidden
    // dialog.
    running_ = false;
    if (isVisible()) {
        btnCancel->setFocus();
    } else if (loader_->Result < 0) {
        // A hidden run that failed shows its log before it returns.
        ShownAfterRun = true;
        exec();
    }
}

void TCashBookLoaderBox::btnCancelClick()
{
    if (running_) return;
    // Accepted (1) for "閉じる", 2 for "キャンセル", which is shown when the run is started by hand and
    // has not begun yet.
    done(btnCancel->text() == QStringLiteral("閉じる") ? QDialog::Accepted : 2);
}

void TCashBookLoaderBox::ListView1SelectItem(int row)
{
    const auto& log = loader_->Log;
    // The row is checked against the log's size, because the list and the log are separate
    // containers kept in step only by the callbacks.
    if (row >= 0 && static_cast<std::size_t>(row) < log.size()) RichEdit1->setPlainText(Q(log[static_cast<std::size_t>(row)].Message));
}

void TCashBookLoaderBox::btnOutputClick()
{
    TSaveDialogSpec spec;
    spec.Title = "ファイル出力";
    spec.Filter = "ＣＳＶシート(*.csv)|*.CSV|テキストファイル(*.txt)|*.TXT";
    spec.DefaultExt = "csv";
    spec.InitialDir = SystemDef.DocumentsFolder;
    spec.FileName = "現金出納帳の受信ログ";
    std::string fileName;
    // Cancelling the save dialog ends quietly; only a failed write is reported.
    if (!ExecuteSaveDialog(spec, fileName)) return;
    if (!loader_->WriteLogFile(fileName))
        platform::MessageDlg("ログファイル「" + fileName + "」を書き込めませんでした。\r\n保存先のフォルダと空き容量を確認して下さい。",
                             platform::MsgType::Error, platform::mbOK);
}
