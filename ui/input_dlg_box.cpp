/*
 * Builds one dialog holding an input panel for each kind of entry and shows the panel that the
 * settings object's InputMode selects. Values flow from the settings into the controls in
 * UpdateControls, and back through OkClick, where the settings object accepts or refuses the
 * entry. The form and its key filter hold references to that same object, so they read its current
 * values and write to it directly. After construction ApplySettings must run before the form is
 * shown, because it fills the controls and picks the panel. The host does this, runs the dialog
 * and reduces its outcome to 1 or 2.
 */
#include "ui/input_dlg_box.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProxyStyle>

#include "platform/datetime.h"
#include "platform/kana_map.h"
#include "ui/dialog_buttons.h"
#include "ui/edit_rule.h"
#include "ui/ex_date_edit.h"
#include "ui/halvex_edit.h"
#include "ui/key_controls.h"
#include "ui/key_nav.h"
#include "ui/xplbutton.h"

namespace {

constexpr int kBottomPanelHeight = 128;
constexpr int kPanelLeft = 17;
// The text panel is 50 high and so ends at 118, just above the bottom panel, which starts at 251 -
// 128 = 123. A taller input panel has to stay within these 55 pixels.
constexpr int kPanelTop = 68;

// Masked text shows asterisks, whatever the platform's password character.
class AsteriskStyle : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* ret) const override
    {
        if (hint == SH_LineEdit_PasswordCharacter) return '*';
        return QProxyStyle::styleHint(hint, option, widget, ret);
    }
};

// The key filter of the text edit: typed characters and input-method results
// that the filter refuses are dropped; control keys and shortcuts pass.
class KeyFilterObject : public QObject {
public:
    // The settings are held by reference, so a KeyFilter changed later applies from the next key.
    // The parent, here the edit itself, owns the filter.
    KeyFilterObject(const TInputDlgBox& dlg, QObject* parent) : QObject(parent), dlg_(dlg) {}

    // Returning true swallows the event, false lets the edit have it. Key presses are taken or
    // dropped whole, while an input method commit is reduced to its accepted characters.
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (dlg_.KeyFilter == 0) return QObject::eventFilter(watched, e);
        if (e->type() == QEvent::KeyPress) {
            auto* k = static_cast<QKeyEvent*>(e);
            if (k->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return false;
            const QString t = AsTyped(k->text());
            if (t.isEmpty()) return false;
            for (char32_t c : t.toUcs4()) {
                if (c < 0x20) continue;   // Backspace, Enter, control keys
                // One refused character drops the entire key press, even if it carries several.
                if (!TInputDlgBox::KeyFilterAccepts(dlg_.KeyFilter, c)) return true;
            }
            return false;
        }
        if (e->type() == QEvent::InputMethod) {
            auto* im = static_cast<QInputMethodEvent*>(e);
            const QString commit = im->commitString();
            if (commit.isEmpty()) return false;
            QString kept;
            for (char32_t c : AsTyped(commit).toUcs4())
                if (c < 0x20 || TInputDlgBox::KeyFilterAccepts(dlg_.KeyFilter, c)) kept.append(QString::fromUcs4(&c, 1));
            // An unchanged commit passes through. A difference can come from a refused character
            // or from the change to half width.
            if (kept == commit) return false;
            QInputMethodEvent filtered(im->preeditString(), im->attributes());
            filtered.setCommitString(kept, im->replacementStart(), im->replacementLength());
            // The replacement event comes through this filter again. If one of three characters
            // was refused, the second pass finds the two kept ones unchanged and lets them
            // through. When nothing is kept, the event is still sent with an empty commit, so the
            // edit learns the new composition state.
            QApplication::sendEvent(watched, &filtered);
            return true;
        }
        return false;
    }

private:
    // The characters as the edit takes them: half width in a box without an input method.
    QString AsTyped(const QString& s) const
    {
        if (!TakesHalfWidth(static_cast<TImeMode>(dlg_.InputImeMode))) return s;
        return QString::fromStdString(platform::FullWidthAsciiToHalf(s.toStdString()));
    }

    const TInputDlgBox& dlg_;
};

QColor ColorInPalette(TColor c, const QPalette& palette)
{
    // The window text colour is a system colour, not an RGB value, so it is looked up in the
    // palette. Other values hold red in the lowest byte: 0x0000FF becomes pure red and 0xFF0000
    // pure blue.
    if (static_cast<unsigned>(c) == static_cast<unsigned>(clWindowText)) return palette.color(QPalette::WindowText);
    return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

// A date edit of the range: year, month and day, era editing, four-digit years.
THalvexExDateEdit* NewRangeDateEdit(QWidget* parent, const char* name)
{
    auto* e = new THalvexExDateEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->SetEditStyle(desYearMonthDay);
    e->SetEditGengo(true);
    e->SetYeardigit(yddigit4);
    e->SetDialogCaption("日付時刻入力");
    return e;
}

}  // namespace

// Creates the controls of every mode at once; the choice between them is left to UpdateControls,
// so the same form can be laid out again for another mode. The dialog keeps a reference to dlg and
// does not own it.
TInputDlgForm::TInputDlgForm(TInputDlgBox& dlg, QWidget* parent) : TBSDI(parent), dlg_(dlg)
{
    setObjectName(QStringLiteral("InputDlgBox"));
    FMenuNotify = false;
    FIgnoreOtherProcesses = false;
    FFormSizeSave = false;
    FActivateFlag = false;

    lblMain_ = new QLabel(this);
    lblMain_->setObjectName(QStringLiteral("lblMain"));
    lblMain_->setWordWrap(true);
    lblMain_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lblMain_->setGeometry(kPanelLeft, 12, 393, 49);

    pnlText_ = new QWidget(this);
    pnlText_->setObjectName(QStringLiteral("pnlText"));
    pnlText_->setGeometry(kPanelLeft, kPanelTop, 393, 50);
    txtInput_ = new TxEdit(pnlText_);
    txtInput_->setObjectName(QStringLiteral("txtInput"));
    txtInput_->setGeometry(0, 0, 250, 22);
    txtInput_->SetKeyStyles(TKeyStyles{ksEnter});
    auto* asterisks = new AsteriskStyle;
    // QWidget::setStyle does not take ownership, so the edit is made the parent and deletes the
    // style with itself.
    asterisks->setParent(txtInput_);
    txtInput_->setStyle(asterisks);
    txtInput_->installEventFilter(new KeyFilterObject(dlg_, txtInput_));
    btnFuseji_ = new TxCheckBox(QStringLiteral("伏字にせず入力"), pnlText_);
    btnFuseji_->setObjectName(QStringLiteral("btnFuseji"));
    btnFuseji_->setGeometry(0, 28, 200, 20);
    connect(btnFuseji_, &QCheckBox::toggled, this, [this] { FusejiClick(); });

    pnlCombo_ = new QWidget(this);
    pnlCombo_->setObjectName(QStringLiteral("pnlCombo"));
    // Only the size is given here, as for the amount and date panels; UpdateControls moves them to
    // the text panel's position.
    pnlCombo_->resize(393, 26);
    cmbInput_ = new TxComboBox(pnlCombo_);
    cmbInput_->setObjectName(QStringLiteral("cmbInput"));
    cmbInput_->setEditable(true);
    cmbInput_->setMaxVisibleItems(16);
    cmbInput_->SetKeyTerm(QStringLiteral(":"));
    cmbInput_->setGeometry(0, 0, 300, 22);

    pnlKingaku_ = new QWidget(this);
    pnlKingaku_->setObjectName(QStringLiteral("pnlKingaku"));
    pnlKingaku_->resize(393, 26);
    txtKingaku_ = new THalvexEdit(pnlKingaku_);
    txtKingaku_->setObjectName(QStringLiteral("txtKingaku"));
    txtKingaku_->setGeometry(0, 0, 150, 22);
    txtKingaku_->Model().EditStyle = TEditStyle::esNumericMinus;
    txtKingaku_->Model().KeyStyles = TKeyStyles{ksEnter, ksUp};
    txtKingaku_->Model().OutputFormat = "#,##0";
    txtKingaku_->Model().Zero3Key = TZeroKey::zkDot;
    txtKingaku_->SetComma(true);
    // A starting value only; UpdateControls replaces it with MaxInputLength when the amount mode
    // is chosen.
    txtKingaku_->SetMaxLength(11);
    txtKingaku_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    txtKingaku_->SetImeMode(imDisable);
    auto* yen = new QLabel(QStringLiteral("円"), pnlKingaku_);
    yen->setGeometry(156, 3, 20, 18);

    pnlDate_ = new QWidget(this);
    pnlDate_->setObjectName(QStringLiteral("pnlDate"));
    // The two edits one above the other: side by side they are wider than the dialog.
    auto* from = new QLabel(QStringLiteral("(自)"), pnlDate_);
    txtHizuke1_ = NewRangeDateEdit(pnlDate_, "txtHizuke1");
    auto* to = new QLabel(QStringLiteral("(至)"), pnlDate_);
    txtHizuke2_ = NewRangeDateEdit(pnlDate_, "txtHizuke2");
    const int rowHeight = txtHizuke1_->height();
    // Both labels share the width measured for one of them, so the two date edits line up at the
    // left.
    const int labelWidth = from->fontMetrics().horizontalAdvance(QStringLiteral("(至)")) + 6;
    from->setGeometry(0, 0, labelWidth, rowHeight);
    txtHizuke1_->move(labelWidth, 0);
    to->setGeometry(0, rowHeight + 2, labelWidth, rowHeight);
    txtHizuke2_->move(labelWidth, rowHeight + 2);
    // Two rows with a gap of 2: a row height of 22 puts the second row at 24 and makes the panel
    // 46 high.
    pnlDate_->resize(393, 2 * rowHeight + 2);

    auto* bottom = new QWidget(this);
    bottom->setObjectName(QStringLiteral("pnlBottom"));
    bottom->setGeometry(0, kClientHeight - kBottomPanelHeight, kClientWidth, kBottomPanelHeight);
    hintArea_ = new QPlainTextEdit(bottom);
    hintArea_->setObjectName(QStringLiteral("HintArea"));
    hintArea_->setReadOnly(true);
    // Without focus the read-only memo is left out of the Tab order.
    hintArea_->setFocusPolicy(Qt::NoFocus);
    hintArea_->setGeometry(8, 6, kClientWidth - 16, kBottomPanelHeight - 48);
    const int buttonTop = kBottomPanelHeight - 8 - kDialogButtonHeight;
    btnHelp_ = new TxPlButton(bottom);
    btnHelp_->setObjectName(QStringLiteral("btnHelp"));
    SetButtonCaption(btnHelp_, QStringLiteral("F1:ヘルプ"));
    btnHelp_->setGeometry(8, buttonTop, kDialogButtonWidth, kDialogButtonHeight);
    btnHelp_->hide();
    btnOK_ = new TxPlButton(bottom);
    btnOK_->setObjectName(QStringLiteral("btnOK"));
    SetButtonCaption(btnOK_, QStringLiteral("OK"));
    // Counted from the right edge: a margin of 20, Cancel, a gap of 10, then OK.
    btnOK_->setGeometry(kClientWidth - 20 - 2 * kDialogButtonWidth - 10, buttonTop, kDialogButtonWidth, kDialogButtonHeight);
    connect(btnOK_, &TxPlButton::clicked, this, [this] { OkClick(); });
    btnCancel_ = new TxPlButton(bottom);
    btnCancel_->setObjectName(QStringLiteral("btnCancel"));
    SetButtonCaption(btnCancel_, QStringLiteral("キャンセル"));
    // Any result but 1 counts as a cancel in ShowInputDlg.
    btnCancel_->SetModalResult(2);
    btnCancel_->setGeometry(kClientWidth - 20 - kDialogButtonWidth, buttonTop, kDialogButtonWidth, kDialogButtonHeight);

    setFixedSize(kClientWidth, kClientHeight);
    setWindowFlags((windowFlags() | Qt::WindowCloseButtonHint) & ~Qt::WindowContextHelpButtonHint
                   & ~Qt::WindowMinMaxButtonsHint);
    SetupKikanPanels();
    FHintMemo = hintArea_;
    FCloseButton = btnOK_;
    FInitOK = true;
}

void TInputDlgForm::ApplySettings(std::uint8_t displayKind)
{
    // The settings take the byte first, since UpdateControls lays the form out from them.
    dlg_.ApplySettings(displayKind);
    UpdateControls();
    FPlaceAlways = false;
}

void TInputDlgForm::UpdateControls()
{
    setWindowTitle(QString::fromStdString(dlg_.DlgCaption));
    lblMain_->setText(QString::fromStdString(dlg_.DlgMessage));
    QPalette pal = lblMain_->palette();
    pal.setColor(QPalette::WindowText, ColorInPalette(dlg_.MessageColor, palette()));
    lblMain_->setPalette(pal);

    const QString hint = QString::fromStdString(dlg_.InputHint);
    // The text panel's position is the anchor for all four panels, so whichever one is shown
    // appears in the same place.
    const QPoint at = pnlText_->pos();
    for (QWidget* p : {pnlText_, pnlCombo_, pnlKingaku_, pnlDate_}) {
        p->move(at);
        p->hide();
    }
    switch (dlg_.InputMode) {
    case 2:
        pnlCombo_->show();
        // Emptied first so that a repeated call does not add the items twice.
        cmbInput_->clear();
        for (const std::string& item : dlg_.ComboItems) cmbInput_->addItem(QString::fromStdString(item));
        // Set after the items, because adding the first item to an empty combo box selects it and
        // overwrites the edit text.
        cmbInput_->setEditText(QString::fromStdString(dlg_.InputText));
        cmbInput_->setToolTip(hint);
        SetSjisMaxLength(cmbInput_->lineEdit(), dlg_.MaxInputLength);
        ApplyImeMode(cmbInput_, static_cast<TImeMode>(dlg_.InputImeMode));
        break;
    case 3:
        pnlKingaku_->show();
        txtKingaku_->SetMaxLength(dlg_.MaxInputLength);
        txtKingaku_->SetText(QString::fromStdString(dlg_.InputText));
        txtKingaku_->setToolTip(hint);
        txtKingaku_->SetImeMode(imDisable);
        break;
    case 4:
        pnlDate_->show();
        for (int i = 0; i < 2; ++i) {
            THalvexExDateEdit* e = DateInput(i);
            e->SetEditGengo(true);
            e->SetGengo(rsWareki);
            e->SetMinDate(i == 0 ? dlg_.Date1Min : dlg_.Date2Min);
            e->SetMaxDate(i == 0 ? dlg_.Date1Max : dlg_.Date2Max);
            e->SetDateTime(i == 0 ? dlg_.Date1 : dlg_.Date2);
            e->setToolTip(hint);
        }
        break;
    // Takes modes 0 and 1 and any number without a case of its own. InputControl and OkClick fall
    // back to the text edit in the same way, and the three must stay in step.
    default:
        pnlText_->show();
        txtInput_->setText(QString::fromStdString(dlg_.InputText));
        txtInput_->setToolTip(hint);
        txtInput_->SetMaxLength(dlg_.MaxInputLength);
        txtInput_->SetImeMode(static_cast<TImeMode>(dlg_.InputImeMode));
        txtInput_->setEchoMode(QLineEdit::Normal);
        btnFuseji_->hide();
        if (dlg_.InputMode == 1) {
            // Masked entry forces an answer. This writes to the caller's settings object, where
            // the flag stays set after the dialog closes.
            dlg_.InputRequired = true;
            btnFuseji_->show();
            // Called directly because toggled fires only when the check state changes; the echo
            // mode would otherwise stay at Normal from above.
            FusejiClick();
        }
        break;
    }
    btnFuseji_->setToolTip(QStringLiteral("パスワードを伏字にせず入力します。|チェックを入れるとパスワードを伏字にしないで入力が行えます。"));
    btnOK_->setToolTip(QStringLiteral("内容を確定します。|内容を確定します。"));
    btnCancel_->setToolTip(QStringLiteral("画面を閉じます。|画面を閉じます。"));
}

void TInputDlgForm::FusejiClick()
{
    dlg_.ShowPlain = btnFuseji_->isChecked();
    // The check box only updates ShowPlain; Masked() then decides on the echo mode.
    txtInput_->setEchoMode(dlg_.Masked() ? QLineEdit::Password : QLineEdit::Normal);
}

QWidget* TInputDlgForm::InputControl() const
{
    switch (dlg_.InputMode) {
    case 2: return cmbInput_;
    case 3: return txtKingaku_;
    case 4: return txtHizuke1_;
    default: return txtInput_;
    }
}

// Gathers the entry of the current mode and closes with 1 only if the settings object accepts it.
// In date mode the dates are stored in the settings directly and the text handed over is empty.
void TInputDlgForm::OkClick()
{
    setResult(0);
    QString text;
    switch (dlg_.InputMode) {
    case 2: text = cmbInput_->currentText(); break;
    case 3: text = txtKingaku_->text(); break;
    case 4: {
        // A refused date has shown its message and focused its part: the dialog stays open.
        bool ok = false;
        const TDateTime d1 = txtHizuke1_->GetDateTime(&ok);
        if (!ok) { dlg_.ModalResult = 0; return; }
        const TDateTime d2 = txtHizuke2_->GetDateTime(&ok);
        if (!ok) { dlg_.ModalResult = 0; return; }
        // Stored only once both edits have given a valid date, so a refused second date leaves the
        // earlier pair untouched.
        dlg_.Date1 = d1;
        dlg_.Date2 = d2;
        break;
    }
    default: text = txtInput_->text(); break;
    }
    if (!dlg_.OkClick(text.toStdString())) {
        // Refused: the dialog stays open with the focus back on the input.
        InputControl()->setFocus();
        return;
    }
    done(1);
}

void TInputDlgForm::FormShowing()
{
    // Focus is given only once the window is visible; an earlier call does nothing.
    if (!isVisible()) return;
    update();
    InputControl()->setFocus();
}

void TInputDlgForm::FormClose(TCloseAction& action)
{
    TBSDI::FormClose(action);
    // Set after the base class so that its choice is overridden. The host creates the form on the
    // stack, so closing must hide it and not delete it.
    action = caHide;
}

int QtInputDlgHost::ShowInputDlg(TInputDlgBox& dlg)
{
    TInputDlgForm form(dlg, QApplication::activeWindow());
    form.ApplySettings(dlg.DisplayKind);
    const int r = form.exec();
    // Closing by Esc gives 0, which becomes 2 here, so the caller sees either 1 or 2. This also
    // replaces a 0 that a refused date left in ModalResult.
    dlg.ModalResult = r == 1 ? 1 : 2;
    return dlg.ModalResult;
}
