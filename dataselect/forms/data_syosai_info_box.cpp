/*
 * Shows one data set's details in a modal dialog, lets the user change its list name and two
 * prohibitions, and rebuilds its database in place. LoadData reads the data set's information,
 * passes it with the caller's fields to SyosaiViewOf and copies the returned view onto the
 * controls. OK writes the choices back into the public fields. F7 goes through FKeyClick,
 * RebuildRequest and RebuildData to RunRebuild, which copies the database, runs the worker and
 * removes the work files between SetDataLock(1) and SetDataLock(0). ConnectMode, ServerMode,
 * DataPath and ListRec steer both paths and have to be set before ApplySettings.
 */
#include "dataselect/forms/data_syosai_info_box.h"

#include "db/backup_restore_thread.h"
#include "db/common/appinfo.h"
#include "db/common/message_dialogs.h"
#include "db/common/string_utils.h"
#include "db/data_infomation.h"
#include "db/data_module.h"
#include "db/rebuild_work_files.h"
#include "platform/dialogs.h"
#include "platform/folders.h"
#include "ui/halvex_edit.h"
#include "ui/key_controls.h"
#include "ui/off_window.h"
#include "ui/progress_dialog.h"
#include "ui/qt_convert.h"
#include "ui/xplbutton.h"

#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>

#include <filesystem>

namespace {

std::string InFolder(const std::string& folder, const std::string& file)
{
    return platform::IncludeTrailingPathDelimiter(folder) + file;
}

// The operator's code without its group part, used as the owner of a row lock. With GroupId 2 and
// OpCode 20015 the divisor is 20000 and the result 15. GroupId 0 returns OpCode unchanged, which
// also avoids a division by zero.
int OwnLockCode()
{
    const int group = SystemDef.GroupId * 10000;
    return group != 0 ? SystemDef.OpCode % group : SystemDef.OpCode;
}

}  // namespace

TDataSyosaiInfoBox::TDataSyosaiInfoBox(QWidget* owner) : TBSDI(owner)
{
    setObjectName(QStringLiteral("DataSyosaiInfoBox"));
    setWindowTitle(QStringLiteral("データの詳細情報"));
    // Has to run before the lines below, because it creates HintArea, btnOK and cboxStatusClear.
    BuildControls();
    FMenuNotify = FIgnoreOtherProcesses = FFormSizeSave = FActivateFlag = false;
    FHintMemo = HintArea;
    FCloseButton = btnOK;
    FKeepOnClose = true;   // the caller prepares, reads and frees it
    ServerMode = 0;
    CanEdit = true;
    DataPlace = SystemDef.ServerDataPlace;
    cboxStatusClear->setText(QStringLiteral("データの状態を回復する"));
    FInitOK = true;
}

TDataSyosaiInfoBox::~TDataSyosaiInfoBox() = default;

void TDataSyosaiInfoBox::BuildControls()
{
    resize(520, 560);
    auto label = [](QWidget* parent, const char* text, int x, int y, int w) {
        auto* l = new QLabel(QString::fromUtf8(text), parent);
        l->setGeometry(x, y, w, 20);
        return l;
    };
    auto* kanri = new QGroupBox(QStringLiteral("管理情報"), this);
    kanri->setGeometry(8, 8, 504, 176);
    label(kanri, "データの状態:", 12, 22, 110);
    lblStatus = label(kanri, "", 124, 22, 200);
    label(kanri, "データの場所:", 12, 46, 110);
    txtDataPath = new QPlainTextEdit(kanri);
    txtDataPath->setReadOnly(true);
    txtDataPath->setGeometry(124, 46, 368, 40);
    cboxStatusClear = new TxCheckBox(kanri);
    cboxStatusClear->setGeometry(124, 90, 260, 20);
    cboxStatusClear->setStyleSheet(QStringLiteral("QCheckBox { color: red; }"));
    lblDataUpdateLock = label(kanri, "データの更新:", 12, 114, 110);
    cboxDataUpdateLock = new TxCheckBox(QStringLiteral("禁止する"), kanri);
    cboxDataUpdateLock->setGeometry(124, 114, 120, 20);
    lblDataReadOnly = label(kanri, "仕訳の入力:", 12, 138, 110);
    cboxDataReadOnly = new TxCheckBox(QStringLiteral("禁止する"), kanri);
    cboxDataReadOnly->setGeometry(124, 138, 120, 20);
    Image1 = label(kanri, "ⓘ", 260, 114, 16);
    lblDataSeigenMessage = label(kanri, "施設の制限を受けないオペレータです。", 278, 114, 214);
    lblDataSeigenMessage->setStyleSheet(QStringLiteral("QLabel { color: blue; font-weight: bold; }"));

    auto* kihon = new QGroupBox(QStringLiteral("基本情報"), this);
    kihon->setGeometry(8, 190, 504, 264);
    const char* const captions[] = {"コード:", "データ区分:", "会社名:", "ﾌﾘｶﾞﾅ:", "データ名:", "会計年度:",
                                    "会計期間:", "担当者:", "部門管理:", "支店管理:", "仕訳件数:"};
    // Runs parallel to captions: entry i receives the value label of row i. The nullptr at index 4
    // leaves that row free for the edit field txtListName, placed further down at the same height,
    // 22 + 4 * 22 = 110. A new row needs an entry in both arrays, and the loop's 11 and the edit
    // field's row have to follow.
    QLabel** values[] = {&lblCode, &lblDataKbn, &lblName, &lblKana, nullptr, &lblNendo,
                         &lblKikan, &lblTanto, &lblBumonKanri, &lblSitenKanri, &lblSiwakeKensu};
    for (int i = 0; i < 11; ++i) {
        label(kihon, captions[i], 12, 22 + i * 22, 110);
        if (values[i]) *values[i] = label(kihon, "", 124, 22 + i * 22, 368);
    }
    txtListName = new THalvexEdit(kihon);
    txtListName->setObjectName(QStringLiteral("txtListName"));
    txtListName->setGeometry(124, 22 + 4 * 22, 300, 20);
    txtListName->SetMaxLength(40);
    txtListName->SetImeMode(imHira);
    // Composition in the input method changes F7's caption, and FKeyClick decides by that caption.
    connect(txtListName, &THalvexEdit::ImeStatusChange, this, [this] { UpdateFunctionKeys(); });

    HintArea = new QPlainTextEdit(this);
    HintArea->setObjectName(QStringLiteral("HintArea"));
    HintArea->setReadOnly(true);
    HintArea->setFocusPolicy(Qt::NoFocus);
    HintArea->setGeometry(8, 460, 504, 44);
    for (int i = 0; i < 7; ++i) {
        auto* b = new TxPlButton(this);
        b->setObjectName(QStringLiteral("F%1").arg(i + 1));
        b->CaptionA().SetCaption(QStringLiteral("F%1:").arg(i + 1));
        // F1 to F6 show their bare key names here; F7 has room for "F7:再構築".
        b->setGeometry(8 + i * 50, 512, i == 6 ? 100 : 48, 40);
        // Without a focus policy, a click on a key leaves the cursor in the name field.
        b->setFocusPolicy(Qt::NoFocus);
        connect(b, &TxPlButton::clicked, this, [this, i] { FKeyClick(i + 1); });
        FKeys[static_cast<std::size_t>(i)] = b;
    }
    btnOK = new TxPlButton(this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->CaptionA().SetCaption(QStringLiteral("OK"));
    btnOK->setGeometry(416, 512, 46, 40);
    connect(btnOK, &TxPlButton::clicked, this, [this] { btnOKClick(); });
    btnCancel = new TxPlButton(this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->CaptionA().SetCaption(QStringLiteral("ｷｬﾝｾﾙ"));
    // Cancel ends with 2 and btnOKClick with done(1), so the caller can tell them apart.
    btnCancel->SetModalResult(2);
    btnCancel->setGeometry(466, 512, 46, 40);
}

void TDataSyosaiInfoBox::ApplySettings(Byte display)
{
    display_ = display;
    LoadData();
    FPlaceAlways = false;
}

// Fills the dialog from the data set and the caller's fields. It runs from ApplySettings and again
// after a successful rebuild, so it also resets the result flags and overwrites edits made in the
// controls since the last load: the name comes back from ListName, not from the text being typed.
void TDataSyosaiInfoBox::LoadData()
{
    TDataInfomation di;
    di.DataConnectMode = ConnectMode;
    // Resetting Info first means that a folder without a database, or an unset DM, shows the
    // initial record and not the values of the data set loaded before.
    di.InitDataInfoRec(Info);
    // On a server a request and a read of the data set's summary (its journal
    // counted): off the window thread.
    offwindow::RunOffWindow([&] {
        if (DM && DM->FExist(InFolder(DataPath, AccDataFile), ConnectMode)) di.ReadDataIni(DataPath, Info);
    });
    StatusClear = Rebuilt = RebuildAllowed = false;

    TSyosaiInput in;
    in.ServerMode = ServerMode;
    in.ConnectMode = ConnectMode;
    // ListRec belongs to the caller and may be null, which leaves the row at its defaults.
    // SetDataLock reads it again during a rebuild, so it has to stay valid while the dialog is
    // open.
    if (ListRec) in.Row = *ListRec;
    in.DataPath = DataPath;
    in.ListName = ListName;
    in.UpdateLock = UpdateLock;
    in.ReadOnlyFlag = ReadOnlyFlag;
    in.CanEdit = CanEdit;
    in.Info = Info;
    in.NoSisetuLimit = DM && DM->fnNoSisetuLimit();
    in.SisetuLimitMark = SystemDef.SisetuNoLimit;
    in.OpCode = SystemDef.OpCode;
    in.GroupId = SystemDef.GroupId;
    in.DataRootFolder = SystemDef.DataRootFolder;
    in.AppTitle = AppInfo.AppTitle;
    const TSyosaiView v = SyosaiViewOf(in);

    CanEdit = v.CanEdit;
    RebuildAllowed = v.RebuildAllowed;
    StatusClearAllowed = v.StatusClearAllowed;
    lblStatus->setText(Q(v.StatusText));
    txtDataPath->setPlainText(Q(v.DataPathText));
    cboxStatusClear->setVisible(v.StatusClearVisible);
    // StatusClear was reset above, so the recovery box starts unticked after a load.
    cboxStatusClear->setChecked(StatusClear);
    cboxDataUpdateLock->setChecked(v.UpdateLockChecked);
    cboxDataReadOnly->setChecked(v.ReadOnlyChecked);
    lblDataSeigenMessage->setVisible(v.SeigenVisible);
    Image1->setVisible(v.SeigenVisible);
    lblCode->setText(Q(v.Code));
    lblDataKbn->setText(Q(v.DataKbn));
    lblName->setText(Q(v.Name));
    lblKana->setText(Q(v.Kana));
    txtListName->SetText(Q(v.ListName));
    lblNendo->setText(Q(v.Nendo));
    lblKikan->setText(Q(v.Kikan));
    lblTanto->setText(Q(v.Tanto));
    lblBumonKanri->setText(Q(v.Bumon));
    lblSitenKanri->setText(Q(v.Siten));
    lblSiwakeKensu->setText(Q(v.Siwake));

    cboxDataUpdateLock->setEnabled(v.UpdateLockEnabled);
    lblDataUpdateLock->setEnabled(v.UpdateLockEnabled);
    cboxDataReadOnly->setEnabled(v.ReadOnlyEnabled);
    lblDataReadOnly->setEnabled(v.ReadOnlyEnabled);
    // A name that may not be changed looks like a plain label: no frame, transparent and out of
    // the tab order.
    txtListName->setReadOnly(!v.ListNameEditable);
    txtListName->setFrame(v.ListNameEditable);
    txtListName->setFocusPolicy(v.ListNameEditable ? Qt::StrongFocus : Qt::NoFocus);
    txtListName->SetTransparent(!v.ListNameEditable);
    btnOK->setVisible(v.OkVisible);
    SetHints(v);
    UpdateFunctionKeys();
}

// The hints for the path and the list name come from the view because they depend on the data; the
// others are fixed. Most texts carry a short form and, after the '|', a longer one.
void TDataSyosaiInfoBox::SetHints(const TSyosaiView& v)
{
    txtDataPath->setToolTip(Q(v.DataPathHint));
    cboxStatusClear->setToolTip(QStringLiteral("データ状態を回復します。|「データ処理中にアプリケーションが異常終了した」等でデータが「使用中」になってしまった場合に、この項目にチェックを入れて［OK］を押すと次回よりデータの選択が可能となります。"));
    cboxDataUpdateLock->setToolTip(QStringLiteral("データ更新の許可／禁止を設定します。|この項目にチェックを入れると、「データ選択」画面から古いバージョンのデータ（更新が必要なデータ）の選択を不可にします。\r\n※選択不可データはグレー表示されます。"));
    cboxDataReadOnly->setToolTip(QStringLiteral("仕訳入力の許可／禁止を設定します。|この項目にチェックを入れると、仕訳の入力、訂正及び削除処理を禁止にします。"));
    txtListName->setToolTip(Q(v.ListNameHint));
    btnOK->setToolTip(QStringLiteral("内容を登録して画面を閉じます。|内容を登録して画面を閉じます。"));
    btnCancel->setToolTip(QStringLiteral("画面を閉じます。|画面を閉じます。"));
}

void TDataSyosaiInfoBox::UpdateFunctionKeys()
{
    const auto captions = SyosaiKeyCaptions(RebuildAllowed, txtListName->ImeOnFlg());
    for (std::size_t i = 0; i < FKeys.size(); ++i) FKeys[i]->CaptionA().SetCaption(Q(captions[i]));
}

void TDataSyosaiInfoBox::FormShowing()
{
    if (CanEdit && txtListName->isEnabled()) txtListName->setFocus();
    else btnCancel->setFocus();
}

// F1 to F7 map to 1 to 7 by their distance from Key_F1 and are still passed on to the base form.
// F8 is set to 0 first, so the base form does not see it as F8.
void TDataSyosaiInfoBox::FormKeyUp(int& key, Qt::KeyboardModifiers shift)
{
    if (key >= Qt::Key_F1 && key <= Qt::Key_F7) {
        FKeyClick(key - Qt::Key_F1 + 1);
    } else if (key == Qt::Key_F8) {
        key = 0;
    }
    TBSDI::FormKeyUp(key, shift);
}

// The caption is the switch for the rebuild: UpdateFunctionKeys shows the full text only when a
// rebuild is allowed and no composition is running. The literal has to match the one in
// SyosaiKeyCaptions exactly, or F7 stops working.
void TDataSyosaiInfoBox::FKeyClick(int n)
{
    if (n != 7) return;
    if (FKeys[6]->CaptionA().Caption() != QStringLiteral("F7:再構築")) return;
    RebuildRequest();
}

void TDataSyosaiInfoBox::btnOKClick()
{
    const std::string typed = txtListName->text().toStdString();
    if (TrimFullWidth(typed).empty()) {
        TMessage2InfoRec m;
        InitMessage2Info(3, m);
        m.Lines[0].Text = "データリスト名が入力されていません。会社名を設定しますか？";
        // The company name is only filled in; the method returns either way, so the user sees the
        // name and has to press OK again.
        if (ShowMessageBox2(m) == MsgButtonResult(mbkOK)) txtListName->SetText(lblName->text());
        return;
    }
    // Up to here the public fields still hold what the caller set. The name is stored as typed;
    // the trimming above serves only the test for a blank one.
    ListName = typed;
    StatusClear = StatusClearAllowed && cboxStatusClear->isChecked();
    UpdateLock = cboxDataUpdateLock->isChecked() ? 1 : 0;
    ReadOnlyFlag = cboxDataReadOnly->isChecked() ? 1 : 0;
    done(1);
}

// ---- the rebuild ----

void TDataSyosaiInfoBox::RebuildRequest()
{
    // In the server modes a rebuild is refused while others are connected, since it would replace
    // the database under them. The test comes before the question, so the user is not asked about
    // something that cannot be done.
    if ((ConnectMode == 1 || ConnectMode == 2) && DM && DM->AccDatInConnection(1, SystemDef.HostName, 0, DataPath)) {
        platform::MessageDlg("現在、他のユーザーがデータに接続中です。他のユーザーがデータに接続している間はデータの再構築は行えません。",
                             platform::MsgType::Information, platform::mbOK);
        return;
    }
    TMessage2InfoRec m;
    InitMessage2Info(3, m);
    m.Lines[0].Text = "データの再構築を行いますか？";
    m.Lines[1].Text = "注意１）データサイズによりデータ再構築に時間がかかる場合があります。再構築中にコンピュータの電源は切らないで下さい。";
    if (Info.Status == 10) m.Lines[2].Text = "注意２）破損データの場合はデータ再構築が適正に行われない場合があります。";
    if (ShowMessageBox2(m) != MsgButtonResult(mbkOK)) return;
    if (!RebuildData()) return;
    platform::MessageDlg("データの再構築は適正に行われました。", platform::MsgType::Information, platform::mbOK);
    LoadData();
    // Set after LoadData, which clears Rebuilt along with the other result flags; the other way
    // round the caller would not learn of the rebuild.
    Rebuilt = true;
}

// Runs the rebuild from the progress dialog's OnShow, so that the dialog is already up while the
// work goes on. The handler writes its outcome to the local result through a reference. The cancel
// button is hidden because RunRebuild has no step at which it could stop halfway.
bool TDataSyosaiInfoBox::RebuildData()
{
    bool result = false;
    TxAnimeProgressDialog progress(this);
    progress.SetCaption(QStringLiteral("再構築中"));
    progress.SetInfoLabel(QStringLiteral("再構築中、しばらくお待ちください…"));
    progress.SetAviFile(Q(SystemDef.ExeFolder + "/progress.avi"));
    progress.SetCancelBtnShow(false);
    progress.OnShow = [this, &progress, &result](QWidget*) { result = RunRebuild(progress); };
    progress.Execute(this);
    raise();
    activateWindow();
    progress.CloseDialog();
    show();
    return result;
}

// Copies the database to a work file, lets the worker back up and restore it, and returns true
// when that and any put-back succeeded. With ServerMode 0 the worker writes the database itself
// and the copy is the way back. With ServerMode 1 the worker writes the copy, and the database is
// replaced only after success. Failures end in the shared cleanup at the bottom, so leaving the
// method early would skip the removal of the files and the release of the lock.
bool TDataSyosaiInfoBox::RunRebuild(TxAnimeProgressDialog& progress)
{
    const int mode = ConnectMode;
    const std::string source = InFolder(DataPath, AccDataFile);
    // Empty until the names are chosen below; the cleanup skips empty names, so a failure before
    // that point removes nothing.
    std::string work, backup;
    bool result = false;
    // These two flags decide whether putBack acts. An incomplete copy must not replace the
    // database, and a database the worker has not been started on needs no replacing.
    bool workComplete = false;
    bool workerOnSource = false;
    // The work copy goes back over the database only where the worker wrote
    // it, renamed, so that the database is never half-written.
    auto putBack = [&] {
        if (workComplete && workerOnSource) DM->FMove(work, source, mode);
    };
    const rebuild::TWorkFilesGuard guard(DataPath, SystemDef.TempFolder);   // its work files are not leftovers
    const rebuild::TWorkFiles files = rebuild::WorkFilesOf(DataPath, SystemDef.TempFolder);
    const bool inWorkFolder = ServerMode == 1;
    TBackupRestoreThread worker(true);
    SetDataLock(1);
    try {
        // The copies, the put-back, the state's write and the removals wait
        // for the disk (on a server, for the server): off the window thread.
        const bool copied = offwindow::OffWindow([&] {
            // Files of an earlier run are cleared from the work folder. The error_code overload of
            // remove keeps a missing or locked file from ending the rebuild with an exception.
            for (const std::string& leftover : {AccWorkBackupFile, AccDataFile, AccDataIniFile}) {
                std::error_code ec;
                std::filesystem::remove(InFolder(SystemDef.TempFolder, leftover), ec);
            }
            // Both names are stored before the copy starts, so the cleanup also finds a copy that
            // broke off partway.
            work = inWorkFolder ? files.WorkCopy : files.Copy;
            backup = mode == 0 ? files.Backup : files.FolderBackup;
            // A work copy left by a kill goes at the next access of a data set.
            if (inWorkFolder && !rebuild::MarkWorkCopy(SystemDef.TempFolder)) throw std::runtime_error("work copy not marked");
            return DM->FCopy(source, work, mode);
        });
        if (!copied) {
            progress.SetAnimeActive(false);
            platform::MessageDlg("データ再構築の前処理（会計データのコピー）に失敗しました。", platform::MsgType::Information,
                                 platform::mbOK);
        } else {
            workComplete = true;
            worker.Job = 3;
            worker.UseGbak = 0;
            worker.HostName = SystemDef.HostName;
            // Source and target are the same file: the restore goes over what was backed up, which
            // is why a second copy is needed.
            worker.SourcePath = worker.TargetPath = ServerMode == 1 ? work : source;
            worker.BackupPath = backup;
            worker.IndexActive = 1;
            // Set before the job starts, because from then on the database may be changed even if
            // the job throws.
            workerOnSource = ServerMode != 1;
            RunBackupRestoreJob(worker, 300);
            if (worker.Ok) {
                result = offwindow::OffWindow([&] {
                    // With ServerMode 1 the worker's success is not enough: the rebuilt copy still
                    // has to replace the database, and a failure there makes the result false.
                    const bool back = inWorkFolder ? rebuild::PutBackWorkCopy(work, DataPath, mode) : true;
                    TDataInfomation di;
                    di.DataConnectMode = ConnectMode;
                    di.SetDataStatus(DataPath, 1);
                    return back;
                });
            } else {
                offwindow::RunOffWindow(putBack);   // the worker's own messages have told what failed
            }
        }
    } catch (const std::exception&) {
        progress.SetAnimeActive(false);
        platform::MessageDlg("データ再構築の処理に失敗しました。", platform::MsgType::Information, platform::mbOK);
        try {
            // An exception thrown after a good worker run, for instance while the state is
            // written, also arrives here; with ServerMode 0 the old database then comes back. A
            // second failure is swallowed so that the cleanup below still runs.
            offwindow::RunOffWindow(putBack);
        } catch (const std::exception&) {
        }
        result = false;
    }
    // Reached after success and failure alike. The mark is dropped after the attempt to delete the
    // copy, so a kill in between leaves the copy still marked. The row lock is released last, once
    // the work files have been dealt with.
    offwindow::RunOffWindow([&] {
        for (const std::string& f : {work, backup})
            if (!f.empty() && DM->FExist(f, mode)) DM->FDel(f, mode, false);
        if (inWorkFolder) rebuild::DropWorkCopyMark(SystemDef.TempFolder);
    });
    SetDataLock(0);
    return result;
}

// The early returns hold for taking and releasing alike, so ConnectMode, ListRec and DataPath must
// not change between the two calls, or the lock stays on the row. A call with 0 does nothing
// unless lockTaken_ records a lock taken here.
void TDataSyosaiInfoBox::SetDataLock(int lock)
{
    if (ConnectMode != 1 && ConnectMode != 2) return;
    if (!ListRec || TrimFullWidth(DataPath).empty()) return;
    TDataSentakuListCtl ctl;
    ctl.ConnectMode = ConnectMode;
    ctl.SetDataPlace(DataPlace);
    if (lock == 1) {
        // Only a free row is locked, and only that lock is released afterwards.
        lockTaken_ = ListRec->DATALOCK == 0 && ctl.SetRowLock(DataPath, true, OwnLockCode()) == TRowLockResult::Changed;
    } else if (lockTaken_) {
        ctl.SetRowLock(DataPath, false, OwnLockCode());
        lockTaken_ = false;
    }
}
