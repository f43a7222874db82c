/*
 * Holds three small modal dialogs: one asks for a folder and remembers earlier choices, one adds a
 * second option that needs no folder, and one asks in which direction a data set is copied. The
 * caller sets the public fields, calls ApplySettings, shows the dialog and reads the fields after
 * OK, which closes with 1 against Cancel's 2. LoadHistory fills the folder list from an ini
 * section, and SaveHistory writes it back with the latest choice first. An accepted folder passes
 * through AcceptFolder, which sets ResultPath.
 */
#include "dataselect/forms/file_operation_box.h"

#include "db/common/message_dialogs.h"
#include "db/common/utils.h"
#include "db/common/utils_files.h"
#include "ui/form_layout.h"
#include "ui/key_controls.h"
#include "ui/message_box2.h"
#include "ui/off_window.h"
#include "ui/qt_convert.h"
#include "ui/xplbutton.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QResizeEvent>

#include <algorithm>
#include <cstdio>

namespace {

// Limits what SaveHistory writes; History itself may hold more entries until it is loaded again.
constexpr int kMaxHistory = 8;

// Packs the colour with red in the lowest byte and blue in the third: red 255, green 128, blue 0
// gives 255 + 128 * 256 = 33023.
TColor FromQColor(const QColor& c) { return static_cast<TColor>(c.red() | (c.green() << 8) | (c.blue() << 16)); }

// Turns off the base form's menu notification, process check, size saving
// and activate hook, as every small dialog of the data selection does.
void SmallDialogFlags(TBSDI& form)
{
    form.FMenuNotify = form.FIgnoreOtherProcesses = form.FFormSizeSave = form.FActivateFlag = false;
    form.FKeepOnClose = true;   // the owner prepares, reads and frees it
}

}  // namespace

// ---- TFileOperationBox ----

TFileOperationBox::TFileOperationBox(QWidget* owner) : TBSDI(owner)
{
    setObjectName(QStringLiteral("FileOperationBox"));
    SmallDialogFlags(*this);
    resize(480, 272);

    lblMain = new QLabel(this);
    lblMain->setGeometry(12, 8, 456, 44);
    lblMain->setWordWrap(true);
    lblFileSelect = new QLabel(this);
    lblFileSelect->setGeometry(12, 60, 300, 18);
    cmbFileSelect = new TxComboBox(this);
    cmbFileSelect->setObjectName(QStringLiteral("cmbFileSelect"));
    cmbFileSelect->setGeometry(12, 80, 356, 24);
    btnSansyo = new TxPlButton(this);
    btnSansyo->setObjectName(QStringLiteral("btnSansyo"));
    btnSansyo->CaptionA().SetCaption(QStringLiteral("参照"));
    btnSansyo->setGeometry(376, 78, 92, 28);
    btnHistDelete = new TxPlButton(this);
    btnHistDelete->setObjectName(QStringLiteral("btnHistDelete"));
    btnHistDelete->CaptionA().SetCaption(QStringLiteral("履歴の削除"));
    btnHistDelete->setGeometry(376, 110, 92, 28);
    lblFileName = new QLabel(QStringLiteral("ファイル名:"), this);
    lblFileName->setGeometry(12, 116, 300, 18);
    txtFileName = new TxEdit(this);
    txtFileName->setGeometry(12, 136, 356, 24);
    HintArea = new QPlainTextEdit(this);
    HintArea->setReadOnly(true);
    HintArea->setFocusPolicy(Qt::NoFocus);
    btnOK = new TxPlButton(this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->CaptionA().SetCaption(QStringLiteral("OK"));
    btnCancel = new TxPlButton(this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->CaptionA().SetCaption(QStringLiteral("キャンセル"));
    btnCancel->SetModalResult(2);
    connect(btnSansyo, &TxPlButton::clicked, this, [this] { btnSansyoClick(); });
    connect(btnHistDelete, &TxPlButton::clicked, this, [this] { btnHistDeleteClick(); });
    connect(btnOK, &TxPlButton::clicked, this, [this] { btnOKClick(); });

    // Defaults that the caller may replace before ApplySettings: the folder of the history file
    // and the normal text colour for the message.
    HistFolder = SystemDef.IniFolder;
    MessageColor = FromQColor(palette().color(QPalette::WindowText));
    FHintMemo = HintArea;
    FCloseButton = btnOK;
    FInitOK = true;
}

TFileOperationBox::~TFileOperationBox() = default;

// Ties the hint area and the two buttons to the bottom edge, so a taller form gains room in the
// middle. At height 272 the hint area starts at 172 and the buttons at 236. The constructor can
// call resize before these controls exist, because Qt delivers the resize event of a hidden widget
// later, before it is shown.
void TFileOperationBox::resizeEvent(QResizeEvent* e)
{
    TBSDI::resizeEvent(e);
    const int h = height();
    HintArea->setGeometry(12, h - 100, 456, 56);
    btnOK->setGeometry(280, h - 36, 92, 28);
    btnCancel->setGeometry(376, h - 36, 92, 28);
}

void TFileOperationBox::ApplySettings(Byte display)
{
    display_ = display;
    // Comes before FPlaceAlways is cleared, because UpdateControls of TFileOperationBoxEx1 sets
    // the form's height only while that flag is on.
    UpdateControls();
    FPlaceAlways = false;
}

// Applies the caller's fields to the controls and can be run again for another use of the dialog.
// The file-name field is emptied and hidden, so the folder list is the one input left.
void TFileOperationBox::UpdateControls()
{
    LoadHints();
    cmbFileSelect->setEditable(false);
    lblFileName->hide();
    txtFileName->hide();
    txtFileName->clear();
    btnHistDelete->setVisible(ShowHistDelete);
    setWindowTitle(Q(Caption));
    lblMain->setText(Q(Message));
    QPalette pal = lblMain->palette();
    pal.setColor(QPalette::WindowText, ToQColor(MessageColor));
    lblMain->setPalette(pal);
    lblFileSelect->setText(Q(FolderLabel));
    // LoadHistory clears the list only when a history file is configured; without this line the
    // entries of an earlier use would remain in the other case.
    cmbFileSelect->clear();
    LoadHistory();
}

void TFileOperationBox::LoadHints()
{
    cmbFileSelect->setToolTip(Q(FolderHint));
    btnSansyo->setToolTip(Q(FolderHint));
    btnHistDelete->setToolTip(QStringLiteral("履歴を削除します。|履歴を削除します。"));
    btnOK->setToolTip(QStringLiteral("処理を確定します。"));
    btnCancel->setToolTip(QStringLiteral("処理をキャンセルします。"));
}

std::string TFileOperationBox::HistoryFileName() const { return HistFolder + "/" + HistFile; }

// Reads the entries of the ini section into History and the list, provided that folder, file and
// section are all given. Then it makes sure that Folder is in the list too.
void TFileOperationBox::LoadHistory()
{
    if (!HistFolder.empty() && !HistFile.empty() && !HistSection.empty()) {
        History.clear();
        std::string text;
        try {
            text = ReadIniSection(HistoryFileName(), HistSection);
        } catch (...) {
            text.clear();   // an unreadable history is no history
        }
        for (std::size_t at = 0; at < text.size();) {
            std::size_t end = text.find("\r\n", at);
            // The last line may lack its line break. It then ends at the end of the text, and at
            // moves past the size, which stops the loop.
            if (end == std::string::npos) end = text.size();
            const std::string line = text.substr(at, end - at);
            at = end + 2;
            // The key is dropped and the first '=' separates, so a path may itself contain one:
            // "HIST1=D:/a=b" gives "D:/a=b". Lines without a '=' or with nothing behind it are
            // skipped.
            const std::size_t eq = line.find('=');
            if (eq != std::string::npos && eq + 1 < line.size()) History.push_back(line.substr(eq + 1));
        }
        cmbFileSelect->clear();
        for (const std::string& h : History) cmbFileSelect->addItem(Q(h));
    }
    // MatchFixedString alone would ignore case; the second flag makes spellings that differ in
    // case separate entries.
    if (cmbFileSelect->findText(Q(Folder), Qt::MatchFixedString | Qt::MatchCaseSensitive) < 0)
        cmbFileSelect->addItem(Q(Folder));
    // Picks the newest history entry, or Folder when the history is empty.
    cmbFileSelect->setCurrentIndex(0);
}

// Puts text at the head of the history and writes the section anew. An entry already present moves
// instead of appearing twice: b added to a, b, c gives b, a, c, written as HIST1 to HIST3. An
// empty text changes no entry but still writes the section.
void TFileOperationBox::SaveHistory(const std::string& text)
{
    if (!text.empty()) {
        History.erase(std::remove(History.begin(), History.end(), text), History.end());
        History.insert(History.begin(), text);
    }
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < History.size() && i < static_cast<std::size_t>(kMaxHistory); ++i) {
        char key[16];
        std::snprintf(key, sizeof key, "HIST%zu=", i + 1);
        lines.push_back(key + History[i]);
    }
    try {
        // The write is flushed to the disk: off the window thread.
        offwindow::RunOffWindow([&] { WriteIniSection(HistoryFileName(), HistSection, lines); });
    } catch (...) {
        // The history is a convenience: a file that cannot be written keeps the old one.
    }
}

std::vector<std::string> TFileOperationBox::ListItems() const
{
    std::vector<std::string> v;
    for (int i = 0; i < cmbFileSelect->count(); ++i) v.push_back(cmbFileSelect->itemText(i).toStdString());
    return v;
}

std::string TFileOperationBox::ListText() const { return cmbFileSelect->currentText().toStdString(); }

// Selects text in the list. A folder not listed yet is inserted at the top, which puts it in the
// list box but not in History; that happens when AcceptFolder saves it.
void TFileOperationBox::SetListText(const std::string& text)
{
    int i = cmbFileSelect->findText(Q(text), Qt::MatchFixedString | Qt::MatchCaseSensitive);
    if (i < 0) {
        cmbFileSelect->insertItem(0, Q(text));
        i = 0;
    }
    cmbFileSelect->setCurrentIndex(i);
}

void TFileOperationBox::FormShowing() { cmbFileSelect->setFocus(); }

void TFileOperationBox::btnSansyoClick()
{
    // The folder now chosen is passed in, and the list changes only if SelectFolder reports
    // success.
    std::string path = ListText();
    if (SelectFolder("フォルダの選択", path, false, "")) SetListText(path);
}

// Checks the chosen folder and sets ResultPath; false means the dialog has to stay open. For
// "D:/work" the check gives back the same folder with its delimiter, the comparison finds no
// difference, and ResultPath keeps the text without it. A different folder from the check replaces
// the text.
bool TFileOperationBox::AcceptFolder()
{
    std::string folder = ListText();
    // The system's root asks for the documents folder instead; No keeps the dialog open.
    if (!CheckSaveFolder(folder)) return false;
    ResultPath = ListText();
    // CheckSaveFolder gives the folder back with its delimiter, or the documents folder on Yes.
    if (folder != IncludePathDelim(ListText())) ResultPath = folder;
    // ShowHistDelete governs more than the button: without it the choice is not saved either. What
    // is saved is the text from the list, not ResultPath.
    if (ShowHistDelete) SaveHistory(ListText());
    return true;
}

void TFileOperationBox::btnOKClick()
{
    if (AcceptFolder()) done(1);
}

void TFileOperationBox::btnHistDeleteClick()
{
    TMessage2InfoRec m;
    InitMessage2Info(3, m);
    m.Lines[0].Text = "履歴を削除します。よろしいですか？";
    if (ShowMessageBox2(m) != 1) return;
    // The folder now selected survives the deletion. It is read before the list is cleared and
    // then becomes the sole entry, both in the list and, as HIST1, in the file.
    const std::string current = ListText();
    cmbFileSelect->clear();
    cmbFileSelect->addItem(Q(current));
    cmbFileSelect->setCurrentIndex(0);
    // Has to precede SaveHistory, which starts from the entries still in History.
    History.clear();
    SaveHistory(current);
}

// ---- TFileOperationBoxEx1 ----

TFileOperationBoxEx1::TFileOperationBoxEx1(QWidget* owner) : TFileOperationBox(owner)
{
    setObjectName(QStringLiteral("FileOperationBoxEx1"));
    // The option of the chosen folder sits above the folder list.
    btnSelect1 = new TxRadioButton(QStringLiteral("ファイルの場所を選択する"), this);
    btnSelect1->setObjectName(QStringLiteral("btnSelect1"));
    btnSelect1->setGeometry(12, 58, 360, 20);
    // Makes room for the first option by shifting the base form's controls 24 down and indenting
    // them by 16. The list goes from (12, 80) to (28, 104), and its width shrinks from 356 to 340,
    // so its right edge stays at 368. The two buttons get their old x of 376 back.
    for (QWidget* w : std::initializer_list<QWidget*>{lblFileSelect, cmbFileSelect, btnSansyo, btnHistDelete, lblFileName, txtFileName})
        w->move(w->x() + 16, w->y() + 24);
    lblFileSelect->resize(lblFileSelect->width() - 16, lblFileSelect->height());
    cmbFileSelect->resize(cmbFileSelect->width() - 16, cmbFileSelect->height());
    btnSansyo->move(376, btnSansyo->y());
    btnHistDelete->move(376, btnHistDelete->y());
    btnSelect2 = new TxRadioButton(QStringLiteral("既定の場所から実行する"), this);
    btnSelect2->setObjectName(QStringLiteral("btnSelect2"));
    btnSelect2->setGeometry(12, 196, 360, 20);
    btnSelect1->setChecked(true);
    connect(btnSelect1, &QRadioButton::clicked, this, [this] { btnSelect1Click(); });
    // Both options share one handler, which looks at the state of btnSelect1 and not at which
    // button was clicked.
    connect(btnSelect2, &QRadioButton::clicked, this, [this] { btnSelect1Click(); });
}

void TFileOperationBoxEx1::ApplySettings(Byte display)
{
    // The second option takes the row of the hidden file-name field.
    btnSelect2->move(btnSelect1->x(), txtFileName->y());
    TFileOperationBox::ApplySettings(display);
}

void TFileOperationBoxEx1::UpdateControls()
{
    TFileOperationBox::UpdateControls();
    // Applies only while FPlaceAlways is set; the base ApplySettings clears it afterwards, so a
    // later call leaves the height alone. The height of 360 is meant for 96 pixels per inch.
    if (FPlaceAlways) resize(width(), ScaleForDpi(360, FormPixelsPerInch(this), 96));
}

void TFileOperationBoxEx1::LoadHints()
{
    TFileOperationBox::LoadHints();
    btnSelect1->setToolTip(QStringLiteral("選択した場所に保存されているﾃﾞｰﾀを復元する場合に選択します。|選択した場所に保存されているﾃﾞｰﾀを復元する場合に選択します。"));
    btnSelect2->setToolTip(QStringLiteral(
        "ｼｽﾃﾑが随所で行う自動ﾊﾞｯｸｱｯﾌﾟﾃﾞｰﾀを復元し、ﾃﾞｰﾀを元に戻す場合に選択します。|「仕訳の全削除」、「仕訳のｲﾝﾎﾟｰﾄ」は処理実行時に実行前ﾃﾞｰﾀをﾊﾞｯｸｱｯﾌﾟするように設定されています。\r\n"
        "［OK］を押すと現在のﾃﾞｰﾀをこれらの処理を実行する前の状態に戻す事ができます。\r\n"
        "尚、ﾊﾞｯｸｱｯﾌﾟを取らずにこれらの処理を実行することも出来ますので、確実に実行前の状態に戻せるとは限りません。"));
}

void TFileOperationBoxEx1::SetSelect1Caption(const std::string& text) { btnSelect1->setText(Q(text)); }
void TFileOperationBoxEx1::SetSelect2Caption(const std::string& text) { btnSelect2->setText(Q(text)); }

// Mode 2 picks the second option, and any other value the first.
void TFileOperationBoxEx1::SetSelectMode(int mode)
{
    (mode == 2 ? btnSelect2 : btnSelect1)->setChecked(true);
    // setChecked does not emit clicked, so the handler is called directly to bring the folder
    // controls into line.
    btnSelect1Click();
}

void TFileOperationBoxEx1::btnSelect1Click()
{
    const bool first = btnSelect1->isChecked();
    for (QWidget* w : std::initializer_list<QWidget*>{lblFileSelect, cmbFileSelect, btnSansyo, btnHistDelete, lblFileName, txtFileName})
        w->setEnabled(first);
}

// Stores the chosen option in SelectMode. Option 1 closes the dialog only when AcceptFolder
// agrees; option 2 closes it at once, without checking a folder, setting ResultPath or saving the
// history.
void TFileOperationBoxEx1::btnOKClick()
{
    if (btnSelect1->isChecked()) {
        SelectMode = 1;
        if (AcceptFolder()) done(1);
        return;
    }
    SelectMode = 2;
    done(1);
}

// ---- TWhichDataSetBox ----

TWhichDataSetBox::TWhichDataSetBox(QWidget* owner) : TBSDI(owner)
{
    setObjectName(QStringLiteral("WhichDataSetBox"));
    setWindowTitle(QStringLiteral("データの持ち出し／持ち帰り"));
    SmallDialogFlags(*this);
    resize(400, 220);
    btnMochidashi = new TxRadioButton(QStringLiteral("データを持ち出します"), this);
    btnMochidashi->setObjectName(QStringLiteral("btnMochidashi"));
    btnMochidashi->setGeometry(24, 16, 352, 22);
    btnMochikaeri = new TxRadioButton(QStringLiteral("データを持ち帰りました"), this);
    btnMochikaeri->setObjectName(QStringLiteral("btnMochikaeri"));
    btnMochikaeri->setGeometry(24, 48, 352, 22);
    HintArea = new QPlainTextEdit(this);
    HintArea->setReadOnly(true);
    HintArea->setFocusPolicy(Qt::NoFocus);
    HintArea->setGeometry(12, 84, 376, 84);
    btnOK = new TxPlButton(this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->CaptionA().SetCaption(QStringLiteral("OK"));
    btnOK->setGeometry(200, 180, 92, 28);
    btnCancel = new TxPlButton(this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->CaptionA().SetCaption(QStringLiteral("キャンセル"));
    btnCancel->SetModalResult(2);
    btnCancel->setGeometry(296, 180, 92, 28);
    connect(btnOK, &TxPlButton::clicked, this, [this] { btnOKClick(); });
    btnMochidashi->setChecked(true);
    FHintMemo = HintArea;
    FCloseButton = btnOK;
    FInitOK = true;
}

// Prepares the two options from CarriedOut and CarryBack, which the caller sets beforehand.
// CarriedOut 1 disables carrying out, and since the other option is always enabled, one choice
// remains.
void TWhichDataSetBox::ApplySettings(Byte display)
{
    display_ = display;
    btnMochidashi->setToolTip(QStringLiteral("データの処理方法を選択します。|データを持ち出すため、「データ選択（サーバ）」画面で選択した場所にあるデータをコンピュータ内のデータエリアへコピーします。"));
    btnMochikaeri->setToolTip(QStringLiteral("データの処理方法を選択します。|データを持ち帰ったため、「データ選択（サーバ）」画面で選択した場所へコンピュータ内のデータエリアよりコピーします。"));
    btnOK->setToolTip(QStringLiteral("内容を登録して画面を閉じます。|内容を登録して画面を閉じます。"));
    btnCancel->setToolTip(QStringLiteral("画面を閉じます。|画面を閉じます。"));
    btnMochidashi->setEnabled(CarriedOut != 1);
    btnMochikaeri->setEnabled(true);
    (CarriedOut != 0 || CarryBack != 0 ? btnMochikaeri : btnMochidashi)->setChecked(true);
    FPlaceAlways = false;
}

void TWhichDataSetBox::FormShowing()
{
    if (btnMochidashi->isEnabled()) btnMochidashi->setFocus();
    else if (btnMochikaeri->isEnabled()) btnMochikaeri->setFocus();
}

// F1 to F8 and F12 are swallowed here, so the base form does not handle them; F9 to F11 and other
// keys pass through.
void TWhichDataSetBox::FormKeyUp(int& key, Qt::KeyboardModifiers shift)
{
    if ((key >= Qt::Key_F1 && key <= Qt::Key_F8) || key == Qt::Key_F12) {
        key = 0;
        return;
    }
    TBSDI::FormKeyUp(key, shift);
}

void TWhichDataSetBox::btnOKClick()
{
    // Cleared first so that a 1 from an earlier use does not survive. Both options close with 1,
    // so the caller tells them apart by CarryBack: 0 for carrying out, 1 for bringing back.
    CarryBack = 0;
    if (btnMochidashi->isEnabled() && btnMochidashi->isChecked()) {
        done(1);
        return;
    }
    if (btnMochikaeri->isEnabled() && btnMochikaeri->isChecked()) CarryBack = 1;
    done(1);
}
