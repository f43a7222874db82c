// The communication settings form: loading and saving the IDs and
// passwords, the input rules of the two edits, the cloud-share area choice
// through the communication form, the close confirmations, and the
// approved-journal test of the cash-book settings.
#include "comm/tusin_settei.h"

#include "comm/data_tusin.h"
#include "comm/data_tusin_package.h"
#include "comm/relay/relay_settings.h"
#include "comm/tusin_messages.h"
#include "db/accreg.h"
#include "db/common/accrecord.h"
#include "db/common/appinfo.h"
#include "db/common/string_utils.h"
#include "db/data_module.h"
#include "db/fb_error_handler.h"
#include "platform/dialogs.h"
#include "platform/firebird/query.h"
#include "platform/net/connection_state.h"
#include "platform/shell.h"
#include "ui/edit_rule.h"
#include "ui/key_nav.h"
#include "ui/xplbutton.h"

#include <QApplication>
#include <QCheckBox>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTimer>

#include <cstdlib>

// The ID as IdText() returned it after loading, hyphens and blanks included. Comparing it with the
// present IdText() tells whether the user changed the ID, so both must keep the same form.
std::string LoadedConnectionId;
std::string LoadedPassword;
// Set to 0 by the constructor, read from the stored setting in LayOut and written back by
// FormCloseQuery in mode 1.
int CloudSendFlag = 0;
std::string BrandWord = "ハルベクス";

namespace {

using platform::MsgType;
using platform::fb::EIBError;
using platform::fb::Query;

const char* const kNoAreaChosen = "領域選択：　　 No. --";
const char* const kIdRule = "通信ＩＤを設定する場合はスペース無しの英数12桁で入力して下さい。(-を含めると14桁)";

bool NadoraData() { return AppInfo.OEM == "NadoraData"; }

// Enter, Ctrl+C, Backspace, Ctrl+V, digits and ASCII letters; keys without text pass.
bool KeyAllowed(const QKeyEvent& e)
{
    const QString t = e.text();
    if (t.isEmpty()) return true;
    if (t.size() != 1) return false;
    const char16_t c = t.at(0).unicode();
    // 0x03 and 0x16 are the texts of Ctrl+C and Ctrl+V; Tab, Esc and Delete pass as well. A typed
    // hyphen is refused, as the ID's input mask supplies its own.
    if (c == u'\r' || c == u'\n' || c == 0x03 || c == u'\b' || c == 0x16 || c == u'\t' || c == 0x1b || c == 0x7f)
        return true;
    return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}

// A statement error of the form: database errors through the shared handler, others with their text.
void Report(const std::exception& e, const char* tag, const char* message)
{
    if (const auto* fb = dynamic_cast<const EIBError*>(&e))
        HandleFbAccessError(*fb, tag, message, true);
    else
        ShowErrorDetail(message, e.what(), MsgType::Error);
}

// The parent given here owns the button, so the form keeps a plain pointer and never deletes it.
TxPlButton* MakeButton(QWidget* parent, const char* name, const char* caption, QRect r)
{
    auto* b = new TxPlButton(parent);
    b->setObjectName(QString::fromUtf8(name));
    b->CaptionA().SetCaption(QString::fromUtf8(caption));
    b->setGeometry(r);
    return b;
}

QLabel* MakeLabel(QWidget* parent, const char* name, const char* text, QRect r)
{
    auto* l = new QLabel(QString::fromUtf8(text), parent);
    l->setObjectName(QString::fromUtf8(name));
    l->setGeometry(r);
    return l;
}

}  // namespace

// ---- creation ----

TfrmTusinSettei::TfrmTusinSettei(QWidget* owner) : TBSDI(owner)
{
    setObjectName(QStringLiteral("frmTusinSettei"));
    setWindowTitle(QStringLiteral("通信設定"));
    setFixedSize(620, 393);
    CloudSendFlag = 0;
    BrandWord = NadoraData() ? "Quillon" : "ハルベクス";
    FProcRireki = FMenuNotify = true;
    FIgnoreOtherProcesses = FFormSizeSave = false;
    FAccInfoRefresh = true;
    FActivateFlag = false;
    FKeepOnClose = true;   // its creator frees it

    radio1_ = new QRadioButton(QStringLiteral("クラウドシェアを利用する"), this);
    radio1_->setObjectName(QStringLiteral("RadioButton1"));
    radio1_->setGeometry(40, 20, 260, 24);
    radio2_ = new QRadioButton(QStringLiteral("クラウドシェアを利用しない"), this);
    radio2_->setObjectName(QStringLiteral("RadioButton2"));
    radio2_->setGeometry(40, 48, 260, 24);
    radio2_->setChecked(true);
    label5_ = MakeLabel(this, "Label5", kNoAreaChosen, {60, 80, 220, 24});
    btnKyouyu_ = MakeButton(this, "btnKyouyu", "クラウドシェア領域を選択", {300, 76, 220, 30});
    connect(btnKyouyu_, &TxPlButton::clicked, this, [this] { btnKyouyuClick(); });

    // The ID row and the password row are widgets of their own, so LayOut can move an edit
    // together with its labels in one call.
    idRow_ = new QWidget(this);
    idRow_->setGeometry(0, 40, 620, 34);
    MakeLabel(idRow_, "Label42", "通信 ＩＤ:", {40, 6, 100, 22});
    txtConID_ = new QLineEdit(idRow_);
    txtConID_->setObjectName(QStringLiteral("txtConID"));
    // "n" allows a letter or digit without demanding one, so a partly filled ID is possible. Open
    // places show as "_", which IdText() turns into blanks.
    txtConID_->setInputMask(QStringLiteral("nnnn-nnnn-nnnn;_"));
    txtConID_->setMaxLength(14);
    txtConID_->setAttribute(Qt::WA_InputMethodEnabled, false);
    txtConID_->setGeometry(150, 4, 160, 26);
    MakeLabel(idRow_, "Label2", "（英数半角１２桁）", {320, 6, 140, 22});
    MakeLabel(idRow_, "Label43", "例： abcd-1234-5678", {460, 6, 150, 22});

    passwordRow_ = new QWidget(this);
    passwordRow_->setGeometry(0, 80, 620, 34);
    MakeLabel(passwordRow_, "Label16", "パスワード:", {40, 6, 100, 22});
    txtConPasswd_ = new QLineEdit(passwordRow_);
    txtConPasswd_->setObjectName(QStringLiteral("txtConPasswd"));
    SetSjisMaxLength(txtConPasswd_, 6);
    txtConPasswd_->setEchoMode(QLineEdit::Password);
    ApplyImeMode(txtConPasswd_, imDisable);
    txtConPasswd_->setGeometry(150, 4, 100, 26);
    MakeLabel(passwordRow_, "Label3", "（英数半角６桁以内）", {260, 6, 160, 22});
    MakeLabel(passwordRow_, "Label1", "例： ABC123", {460, 6, 150, 22});
    for (QLineEdit* e : {txtConID_, txtConPasswd_}) e->installEventFilter(this);

    checkBox1_ = new QCheckBox(this);
    checkBox1_->setObjectName(QStringLiteral("CheckBox1"));
    checkBox1_->setGeometry(40, 140, 400, 24);
    xURLButton_ = MakeButton(this, "xURLButton", "ログイン画面を表示", {40, 172, 200, 30});
    connect(xURLButton_, &TxPlButton::clicked, this, [this] { xURLButtonClick(); });

    hintArea_ = new QPlainTextEdit(this);
    hintArea_->setObjectName(QStringLiteral("HintArea"));
    hintArea_->setReadOnly(true);
    hintArea_->setFocusPolicy(Qt::NoFocus);
    hintArea_->setGeometry(16, 262, 588, 72);
    hintArea_->setPlainText(QStringLiteral("通信ＩＤとパスワードは通信相手と同一の設定を行います。"));
    FHintMemo = hintArea_;
    f12_ = MakeButton(this, "F12", "F12:閉じる", {16, 346, 120, 34});
    esc_ = MakeButton(this, "ESC", "ESC:ｷｬﾝｾﾙ", {146, 346, 120, 34});
    f1_ = MakeButton(this, "F1", "F1:ヘルプ", {276, 346, 120, 34});
    connect(f12_, &TxPlButton::clicked, this, [this] { F12Click(); });
    connect(esc_, &TxPlButton::clicked, this, [this] { ESCClick(); });
    connect(f1_, &TxPlButton::clicked, this, [this] { F1Click(); });
    FInitOK = true;
}

TfrmTusinSettei::~TfrmTusinSettei() = default;

void TfrmTusinSettei::SetParams(const std::vector<std::string>& params)
{
    FParams = params;
    for (const std::string& l : params) {
        const auto eq = l.find('=');
        // An entry without "=" is skipped. "SyoriType=5" splits into the name "SyoriType" and the
        // value "5".
        if (eq == std::string::npos) continue;
        const std::string name = l.substr(0, eq), value = l.substr(eq + 1);
        char* end = nullptr;
        const long v = std::strtol(value.c_str(), &end, 10);
        // An empty value has to be tested separately, because strtol stops at its terminator just
        // as after a complete number. "5x" is no number, since end then points at the "x".
        const bool number = !value.empty() && *end == '\0';
        if (name == "SyoriType" && number && v >= 0) FMode = static_cast<int>(v);
        if (name == "FormStyle") {
            // Started by name: the form frees itself on close; styles other
            // than 0 (child), 1 (main) and 2 (normal) stay on top.
            startedByName_ = true;
            if (number && v != 0 && v != 1 && v != 2) setWindowFlag(Qt::WindowStaysOnTopHint, true);
        }
    }
}

// ---- runs ----

int TfrmTusinSettei::ExecuteCloudShare(const std::string& dataPath)
{
    // The results are 1 for an empty path, 9 when the run was refused or cancelled and 0 when it
    // was completed.
    if (dataPath.empty()) return 1;
    // Assumed from the start, so a run that never reaches F12 counts as cancelled.
    FNotCompleted = true;
    FAreaChooserUsed = false;
    FDataPath = dataPath;
    if (ConnectMode != 0 && DM && DM->AccDatInConnection(1, SystemDef.HostName, 0, dataPath)) {
        tusinmsg::Inform("このデータは他のオペレータが使用中です。 ");
        return 9;
    }
    if (!ConnectData()) {
        tusinpkg::Warning("データに接続できません。");
        return 9;
    }
    // Read only once the data is connected. FInitialArea keeps the starting value, by which
    // F12Click knows that an area is being given up, while FCloudArea follows the user's choices.
    FInitialArea = FCloudArea = FResultArea = AccInf.CLOUD_LINE;
    FMode = 5;
    FUploadLocal = false;
    // The return value is not needed: if Execute refuses with -1, FNotCompleted is still true and
    // the result becomes 9.
    Execute(true);
    FResultArea = FCloudArea;
    DisconnectData();
    return FNotCompleted ? 9 : 0;
}

// Returns -1 when the form is refused, 1 when it was shown without waiting, otherwise the result
// of exec().
int TfrmTusinSettei::Execute(bool modal)
{
    // From mode 5 on the form is kept, since its results are read after it has closed.
    if (startedByName_ && FMode < 5) FKeepOnClose = false;
    // This only informs; the form still opens, and LayOut disables both edits under the same
    // connection and area condition.
    if (ConnectMode != 2 && AccInf.CLOUD_LINE != 0 && FMode == 1)
        tusinmsg::Inform("クラウドシェアデータでは、通信ID及びパスワードは変更できません。");
    if (FMode == 2) {
        setWindowTitle(QStringLiteral("現金出納帳通信設定"));
        HelpFile = "tsusin08.html";
        // Asked before either way of showing the form, so the refusal holds for modal and
        // non-modal runs alike.
        if (HasApprovedJournals()) {
            tusinpkg::Warning("現在ご利用中のデータは承認済み仕訳が含まれます。\r\n現金出納帳通信処理は行えません。");
            return -1;
        }
        hintArea_->setPlainText(
            QStringLiteral("現金出納帳用の通信ＩＤとパスワードをセットします。\nこの設定は、現在利用中のデータのみ有効となります。"));
    } else if (ConnectMode != 2 && (FMode == 5 || FMode == 6)) {
        setWindowTitle(QStringLiteral("クラウドシェア設定"));
        HelpFile = "cloudshare.html";
    } else {
        setWindowTitle(QStringLiteral("通信設定"));
        HelpFile = "tsusin05.html";
    }
    // The non-modal way leaves here, before the test for other open processes and the FInitOK
    // test.
    if (!modal) {
        ApplySettings(true);
        show();
        return 1;
    }
    // Without a menu host there is nobody to ask, and the test is passed over.
    if (!FIgnoreOtherProcesses && MenuHostProc && MenuHostProc(10, "") >= 1) {
        tusinpkg::Warning("メニュー以外の処理が開いています。\r全ての処理を閉じてから処理を実行してください。");
        return -1;
    }
    if (!FInitOK) {
        platform::MessageDlg(InitFailedText(windowTitle()).toStdString(), MsgType::Error, platform::mbOK);
        return -1;
    }
    SetFormPosition(0, 0, 0, 0, 3);
    // The settings are loaded before exec(), which does not return until the form is closed.
    ApplySettings(true);
    return exec();
}

void TfrmTusinSettei::ApplySettings(bool)
{
    LoadSettings();
    FPlaceAlways = false;
}

// ---- company data ----

bool TfrmTusinSettei::ConnectData()
{
    if (!DM) return false;
    bool result = true;
    // A connection that is already open is used as it stands and counts as success. Otherwise the
    // result stays false until the data is open and its information has been read.
    if (!DM->IBDatabaseDAT.Connected()) {
        result = false;
        if (DM->fnAccDatConnected(SystemDef.HostName, FDataPath, 0)) {
            if (!DM->fnGetAccInfo()) {
                tusinpkg::Warning(tusinmsg::kConnectFailed);
                // After a failed connection no data set counts as selected; HasApprovedJournals,
                // for one, takes an empty DataDir as nothing to check.
                SystemDef.DataDir.clear();
            } else {
                result = DM->fnGetExistsOpeDefSisetu();
            }
        } else {
            tusinpkg::Warning(tusinmsg::kConnectFailed);
            SystemDef.DataDir.clear();
        }
    }
    if (DM->IBTransactionDEF.InTransaction()) DM->IBTransactionDEF.Commit();
    return result;
}

// Errors are turned into false, so that closing cannot throw into the caller's own cleanup.
bool TfrmTusinSettei::DisconnectData()
{
    if (!DM) return true;
    try {
        if (DM->IBDatabaseDAT.Connected()) DM->fnAccDatDisconnect(FDataPath, 0, 0);
        if (DM->IBTransactionDEF.InTransaction()) DM->IBTransactionDEF.Commit();
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// ---- loading ----

void TfrmTusinSettei::LoadSettings()
{
    if (tusinmsg::CompanyConnected()) {
        const bool started = !IBTransactionDAT.InTransaction();
        try {
            if (started) IBTransactionDAT.StartTransaction();
            Query q(&DM->IBDatabaseDAT, &IBTransactionDAT);
            // The cash book keeps its ID in TUSIN_ID under HOLDER, the other modes in ACCDEF1
            // under WEB_HOLDER. Both tables use the row with REC = 1.
            const bool cashBook = FMode == 2;
            q.SQL.Add(cashBook ? "SELECT PASWORD,HOLDER FROM TUSIN_ID  WHERE REC=:REC "
                               : "SELECT PASWORD,WEB_HOLDER FROM ACCDEF1  WHERE REC=:REC ");
            q.ParamByName("REC").SetInteger(1);
            q.ExecQuery();
            // Without that row, the edits and the two Loaded values stay as they were.
            if (!q.Eof()) {
                txtConPasswd_->setText(QString::fromStdString(q.FieldByName("PASWORD").AsString()));
                LoadedPassword = txtConPasswd_->text().toStdString();
                const std::string id = DeleteSpaces(q.FieldByName(cashBook ? "HOLDER" : "WEB_HOLDER").AsString());
                // The database holds the ID without hyphens: "abcd12345678" is shown as
                // "abcd-1234-5678". An ID of another length empties the edit.
                if (id.size() == 12)
                    txtConID_->setText(QString::fromStdString(id.substr(0, 4) + "-" + id.substr(4, 4) + "-" + id.substr(8, 4)));
                else
                    txtConID_->clear();
                // Read back from the edit, not taken from the database, so that an emptied ID is
                // also kept as blanks between hyphens and later compares as unchanged.
                LoadedConnectionId = IdText();
            }
            q.Close();
            if (IBTransactionDAT.InTransaction()) IBTransactionDAT.Commit();
        } catch (const std::exception& e) {
            Report(e, "TUSIN_ID", "通信設定");
            if (IBTransactionDAT.InTransaction()) IBTransactionDAT.Rollback();
        }
    }
    LayOut();
    // Takes back one wait cursor set earlier; Qt ignores the call when there is none.
    QApplication::restoreOverrideCursor();
}

void TfrmTusinSettei::LayOut()
{
    const bool cloud = FMode >= 5;
    for (QWidget* w : {static_cast<QWidget*>(radio1_), static_cast<QWidget*>(radio2_),
                       static_cast<QWidget*>(label5_), static_cast<QWidget*>(btnKyouyu_)})
        w->setVisible(cloud);
    // The cloud-share choices take up the upper part of the form, so the two rows move down by 80
    // to make room.
    idRow_->move(0, cloud ? 120 : 40);
    passwordRow_->move(0, cloud ? 160 : 80);
    if (NadoraData() || FMode == 2 || cloud) {
        checkBox1_->hide();
        xURLButton_->hide();
    }
    if (NadoraData()) return;
    if (FMode == 2) {
        // The compact layout of the cash-book settings.
        setFixedWidth(618);
        idRow_->move(-20, 40);
        passwordRow_->move(-20, 80);
    } else if (!cloud) {
        checkBox1_->setText(QString::fromStdString(BrandWord + "経営テスボラ（クラウド）へ送信する"));
        checkBox1_->show();
        xURLButton_->show();
        CloudSendFlag = static_cast<int>(GetAccReg("通信設定", "クラウド区分", "整数", "0").AsInteger());
        checkBox1_->setChecked(CloudSendFlag != 0);
        // The ID and password of data in a cloud-share area stay fixed here, except in connection
        // mode 2.
        const bool locked = ConnectMode != 2 && AccInf.CLOUD_LINE != 0;
        txtConID_->setEnabled(!locked);
        txtConPasswd_->setEnabled(!locked);
    } else {
        // Mode 6 is there to pick an area, so the use of the cloud share is preselected even while
        // the area is still 0.
        if (FCloudArea != 0 || FMode == 6) {
            radio1_->setChecked(true);
            radio1_->setFocus();
        } else {
            radio2_->setChecked(true);
        }
        SetAreaLabel(FCloudArea);
        hintArea_->setPlainText(QStringLiteral(
            "クラウドシェアを利用する場合は「利用する」を選び、通信IDとパスワードを設定してクラウドシェア領域を選択します。"));
    }
}

void TfrmTusinSettei::SetAreaLabel(int area)
{
    // Area 0 means that none is chosen.
    label5_->setText(area != 0 ? QStringLiteral("領域選択：　　 No. ") + QString::number(area) : QString::fromUtf8(kNoAreaChosen));
}

void TfrmTusinSettei::FormShowing()
{
    // LayOut set the focus before the window was shown; here it is set again once the button is
    // really visible.
    if (radio1_->isVisible() && radio1_->isChecked()) radio1_->setFocus();
}

// ---- input ----

std::string TfrmTusinSettei::IdText() const
{
    // displayText() keeps the open places, where text() would drop them and shift the later
    // groups. An ID filled as "ab", "12" and nothing thus gives "ab  -12  -    ", again 14
    // characters.
    QString t = txtConID_->displayText();
    t.replace(QLatin1Char('_'), QLatin1Char(' '));
    return t.toStdString();
}

std::string TfrmTusinSettei::StoredId() const
{
    const std::string t = IdText();
    // Leaves out the hyphens at positions 4 and 9: "abcd-1234-5678" becomes "abcd12345678". It
    // needs the fixed length that IdText() gives through the mask; open places go along as blanks.
    return t.substr(0, 4) + t.substr(5, 4) + t.substr(10, 4);
}

bool TfrmTusinSettei::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == txtConID_ || watched == txtConPasswd_) {
        // Returning true swallows the key before the edit sees it.
        if (e->type() == QEvent::KeyPress && !KeyAllowed(*static_cast<QKeyEvent*>(e))) return true;
        // refocusing_ is on while the password message is open and the focus is being put back.
        // Without it, focus changes during that time could start the check again from within
        // itself.
        if (e->type() == QEvent::FocusOut && !refocusing_) {
            // A window coming up in front is no leaving of the edit.
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(e)->reason();
            if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) {
                if (watched == txtConPasswd_)
                    txtConPasswdExit();
                else
                    txtConIDExit();
            }
        }
    }
    return TBSDI::eventFilter(watched, e);
}

bool TfrmTusinSettei::txtConPasswdExit()
{
    const std::string text = txtConPasswd_->text().toStdString();
    // An empty password passes here; btnKyouyuClick tests for that separately.
    if (text == DeleteSpaces(text)) return true;
    refocusing_ = true;
    tusinmsg::Inform("パスワードはスペース（空白）なしの英数６桁以内で入力して下さい。");
    txtConPasswd_->setFocus();
    refocusing_ = false;
    return false;
}

bool TfrmTusinSettei::txtConIDExit()
{
    // An area belongs to the ID it was chosen under, so changing the ID drops the choice. Typing
    // the old ID again does not bring the area back.
    if (IdText() != LoadedConnectionId) {
        label5_->setText(QString::fromUtf8(kNoAreaChosen));
        FCloudArea = 0;
    }
    return true;
}

void TfrmTusinSettei::ResetEdits()
{
    // Outside the cloud modes FormCloseQuery stores the edits even after ESC. Putting the loaded
    // values back is what makes ESC a cancel there.
    txtConPasswd_->setText(QString::fromStdString(LoadedPassword));
    txtConID_->setText(QString::fromStdString(LoadedConnectionId));
}

// ---- keys and buttons ----

void TfrmTusinSettei::FormKeyUp(int& key, Qt::KeyboardModifiers shift)
{
    if (key == Qt::Key_Escape) {
        ESCClick();
        key = 0;
        return;
    }
    // F1 goes on to the base class with its key kept, while Esc and F12 are cleared to 0 and end
    // here.
    if (key == Qt::Key_F1) F1Click();
    if (key == Qt::Key_F12) {
        F12Click();
        key = 0;
        return;
    }
    TBSDI::FormKeyUp(key, shift);
}

void TfrmTusinSettei::F1Click() { OpenHtmlManual(HelpFile); }

void TfrmTusinSettei::ESCClick()
{
    if (FMode == 5 || FMode == 6) FNotCompleted = true;
    ResetEdits();
    close();
}

void TfrmTusinSettei::F12Click()
{
    if (FMode == 5 || FMode == 6) {
        FNotCompleted = false;
        // Only giving up an area that was set at the start needs the question; data that had none
        // goes straight on.
        if (FInitialArea != 0 && radio2_->isChecked()) {
            if (!tusinmsg::Confirm("クラウドシェアを解除します。よろしいですか？")) {
                radio2_->setFocus();
                return;
            }
            FCloudArea = FResultArea = 0;
        }
        // Once the area chooser has run, an ID differing from the loaded one is expected, since
        // the area was picked under the new ID. Without the flag that area would be thrown away
        // here.
        if (!FAreaChooserUsed && IdText() != LoadedConnectionId) {
            label5_->setText(QString::fromUtf8(kNoAreaChosen));
            FCloudArea = 0;
        }
    }
    // Nothing is stored in this method; FormCloseQuery does that while the form closes.
    close();
}

std::unique_ptr<TfmDataTusin> TfrmTusinSettei::MakeAreaChooser() { return std::make_unique<TfmDataTusin>(this); }

void TfrmTusinSettei::btnKyouyuClick()
{
    if (!radio1_->isChecked()) {
        tusinmsg::Inform("「クラウドシェアを利用する」を選択してください。");
        return;
    }
    // Twelve characters and the two hyphens make 14. An open place is a blank that DeleteSpaces
    // removes, so "ab  -12  -    " counts only 6.
    if (DeleteSpaces(IdText()).size() != 14) {
        tusinmsg::Inform(kIdRule);
        return;
    }
    const std::string password = txtConPasswd_->text().toStdString();
    if (TrimFullWidth(password).empty()) {
        tusinmsg::Inform("「パスワード」が入力されていません。");
        return;
    }
    // The area list asks the relay server with this ID and password: both are stored first.
    if (!tusinmsg::CompanyConnected()) return;
    const std::string id = StoredId();
    try {
        if (!IBTransactionDAT.InTransaction()) IBTransactionDAT.StartTransaction();
        Query q(&DM->IBDatabaseDAT, &IBTransactionDAT);
        // This update stands even if the user later leaves with ESC, since a cancelled cloud run
        // stores nothing more. CLOUD_LINE is not touched until the form closes.
        q.SQL.Add("UPDATE ACCDEF1 SET PASWORD=:PASWORD,WEB_HOLDER=:WEB_HOLDER WHERE REC=:REC ");
        q.ParamByName("PASWORD").SetString(password);
        q.ParamByName("WEB_HOLDER").SetString(id);
        q.ParamByName("REC").SetInteger(1);
        q.ExecQuery();
        q.Close();
        IBTransactionDAT.Commit();
        // The values in memory change only after the commit, so a failed update leaves them
        // matching the database.
        AccInf.PASWORD = password;
        AccInf.WEB_HOLDER = id;
    } catch (const std::exception& e) {
        Report(e, "TUSIN_ID", "クラウドシェア通信ID");
        if (IBTransactionDAT.InTransaction()) IBTransactionDAT.Rollback();
        return;
    }
    FAreaChooserUsed = true;
    std::unique_ptr<TfmDataTusin> chooser = MakeAreaChooser();
    if (FMode == 6)
        chooser->CloudShareAreaSelect(FDataPath);
    else
        chooser->CloudShareAreaSetting(FDataPath);
    // An area without a data name sets the flag, one with a name clears it.
    FUploadLocal = TrimFullWidth(chooser->FSelectedDataName).empty();
    if (chooser->FAreaChosen) {
        FCloudArea = FResultArea = chooser->FSelectedArea;
        SetAreaLabel(FCloudArea);
        // A chosen area completes the form as F12 would. Without a choice the form stays open for
        // another try.
        F12Click();
    }
}

void TfrmTusinSettei::xURLButtonClick()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    if (IsInternetConnected()) platform::ShellOpener().Open(relay::WebLoginUrlFromEnvironment());
    QApplication::restoreOverrideCursor();
}

bool TfrmTusinSettei::IsInternetConnected()
{
    try {
        if (platform::InternetConnected()) return true;
        tusinpkg::Warning("インターネットに接続されていません。");
        // Being offline gives a warning, whereas an error in the test itself counts as offline
        // without a message.
        return false;
    } catch (const std::exception&) {
        return false;
    }
}

// ---- saving and closing ----

void TfrmTusinSettei::done(int r)
{
    // FormCloseQuery may open message boxes, and closing may lead back into this method. The flag
    // lets the saving run once for each closing, and a form that is not visible saves nothing.
    if (isVisible() && !closingQuery_) {
        closingQuery_ = true;
        FormCloseQuery();
        TBSDI::done(r);
        closingQuery_ = false;
        return;
    }
    TBSDI::done(r);
}

void TfrmTusinSettei::FormCloseQuery()
{
    const bool cloud = FMode == 5 || FMode == 6;
    // A cancelled cloud run leaves the database as it is.
    if (cloud && FNotCompleted) return;
    if (!tusinmsg::CompanyConnected()) return;
    const std::string id = StoredId();
    const std::string password = txtConPasswd_->text().toStdString();
    try {
        if (!IBTransactionDAT.InTransaction()) IBTransactionDAT.StartTransaction();
        Query q(&DM->IBDatabaseDAT, &IBTransactionDAT);
        // The three statements differ in table and columns but share PASWORD and REC, which are
        // bound once after the branches.
        if (FMode == 2) {
            q.SQL.Add("UPDATE TUSIN_ID SET PASWORD=:PASWORD,HOLDER=:HOLDER WHERE REC=:REC ");
            q.ParamByName("HOLDER").SetString(TrimFullWidth(id));
        } else if (cloud) {
            // Without the cloud share the area goes back to 0, whatever was chosen before. With
            // it, area 3 is stored as CLOUD_LINE = 3.
            if (!radio1_->isChecked()) {
                FCloudArea = FResultArea = 0;
                FUploadLocal = true;
            }
            q.SQL.Add("UPDATE ACCDEF1 SET PASWORD=:PASWORD,WEB_HOLDER=:WEB_HOLDER,CLOUD_LINE=:CLOUD_LINE WHERE REC=:REC ");
            q.ParamByName("WEB_HOLDER").SetString(id);
            q.ParamByName("CLOUD_LINE").SetInteger(FCloudArea);
        } else {
            q.SQL.Add("UPDATE ACCDEF1 SET PASWORD=:PASWORD,WEB_HOLDER=:WEB_HOLDER WHERE REC=:REC ");
            q.ParamByName("WEB_HOLDER").SetString(id);
        }
        q.ParamByName("PASWORD").SetString(password);
        q.ParamByName("REC").SetInteger(1);
        q.ExecQuery();
        q.Close();
        // Brings the values in memory into line with the row just written; the cash book has its
        // own pair at index 1.
        if (FMode == 2) {
            AccInf.TusinHolder[1] = TrimFullWidth(id);
            AccInf.TusinPassword[1] = password;
        } else {
            AccInf.PASWORD = password;
            AccInf.WEB_HOLDER = id;
        }
        IBTransactionDAT.Commit();
    } catch (const std::exception& e) {
        Report(e, "TUSIN_ID", "クラウドシェア通信設定");
        if (IBTransactionDAT.InTransaction()) IBTransactionDAT.Rollback();
    }
    // This flag does not belong to the update above and is written even when that one failed,
    // though not when no company data is connected.
    if (FMode == 1 && !NadoraData()) {
        CloudSendFlag = checkBox1_->isChecked() ? 1 : 0;
        PutAccReg("通信設定", "クラウド区分", "整数", TVariant(CloudSendFlag == 1 ? "1" : "0"));
    }
}

void TfrmTusinSettei::FormClose(TCloseAction& action)
{
    if (!tusinmsg::CompanyConnected()) FProcRireki = false;   // no company data: no history
    // The base class goes first, so that the action chosen below has the last word.
    TBSDI::FormClose(action);
    if (FMode == 6 && FCloudArea == 0 &&
        !tusinmsg::Confirm("クラウドシェア領域を選択してください。\r\n選択せずに、画面を閉じますか？")) {
        // caNone keeps the form open so that the user can still choose an area.
        action = caNone;
        return;
    }
    // Asked in every mode: an ID with open places may be left so, but only after confirmation.
    if (DeleteSpaces(IdText()).size() != 14 &&
        !tusinmsg::Confirm(std::string(kIdRule) +
                 "\r\n通信ＩＤが設定されていないため中継サーバーを使ったデータの送受信はできません。\r\n通信設定を終了しますか？")) {
        action = caNone;
        return;
    }
    // Hiding instead of freeing keeps the form's fields readable for the caller that ran it.
    if (FMode == 5 || FMode == 6) action = caHide;
}

// ---- approved journals ----

bool TfrmTusinSettei::HasApprovedJournals()
{
    if (SystemDef.DataDir.empty()) return false;   // no data set: nothing to check
    // Uses a connection of its own, so the check does not depend on whether the data module has
    // the company data open.
    platform::fb::Database db;
    const std::string file = SystemDef.DataDir + "/" + AccDataFile;
    // In a networked mode the server name goes in front, as in "server:dir/file"; otherwise the
    // plain path is used.
    db.DatabaseName = ConnectMode != 0 && !SystemDef.HostName.empty() ? SystemDef.HostName + ":" + file : file;
    db.SQLDialect = 3;
    db.Params = {"user_name=" + SystemDef.DbUser, "password=" + SystemDef.DbPassword, "lc_ctype=SJIS_0208"};
    try {
        db.Open();
    } catch (const EIBError& e) {
        HandleFbAccessError(e, "Bunsan DatConnected", tusinmsg::kOwnConnectFailed, false);
        // False therefore also stands for data that could not be opened. The user has seen a
        // message by then, and Execute goes on to show the form.
        return false;
    } catch (const std::exception& e) {
        ShowErrorDetail(tusinmsg::kOwnConnectFailed, e.what(), MsgType::Error);
        return false;
    }
    bool found = false;
    // Declared after db, so it is destroyed before the connection it refers to. The options let it
    // read the last committed rows without waiting for other users' locks.
    platform::fb::Transaction tr(&db, {"read_committed", "rec_version", "nowait"});
    try {
        tr.StartTransaction();
        Query q(&db, &tr);
        q.SQL.Add("SELECT COUNT(*) ");
        q.SQL.Add("FROM SIWAKE_VIEW WHERE (SHONIN_OPCODE <> 0) ");
        q.ExecQuery();
        // A single journal with an approver code other than 0 is enough.
        found = !q.Eof() && q.Fields(0).AsInteger() > 0;
        q.Close();
        tr.Commit();
    } catch (const std::exception& e) {
        Report(e, "SIWAKE_VIEW", "基本情報の取得に失敗しました。\r");
        if (tr.InTransaction()) tr.Rollback();
    }
    try {
        db.Close();
    } catch (const std::exception&) {
        // If the normal close fails the connection is forced shut, and the answer already found is
        // still returned.
        db.ForceClose();
    }
    return found;
}
