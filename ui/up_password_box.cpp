/*
 * Builds the password dialog and takes it through one entry. Setup chooses between changing and
 * first setting a password, the event filter screens keys on their way to the fields, and
 * OKBtnClick passes the three texts to CheckUpPassword. A refusal shows its message and keeps the
 * dialog open; an accepted entry is stored and ends the dialog with mrOk. Setup has to run before
 * the dialog is shown, because showEvent picks the first focus by the mode set there.
 */
#include "ui/up_password_box.h"
#include "ui/key_nav.h"

#include "platform/dialogs.h"
#include "ui/edit_rule.h"
#include "ui/qt_convert.h"
#include "ui/up_password_check.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TUpPasswordBox::TUpPasswordBox(QWidget* owner) : QDialog(owner)
{
    setWindowTitle(QStringLiteral("パスワードの変更"));
    auto* layout = new QVBoxLayout(this);
    lblHeader = new QLabel(QStringLiteral("パスワードを変更します。"), this);
    layout->addWidget(lblHeader);
    auto* form = new QFormLayout;
    txtPasswordNow = new QLineEdit(this);
    txtPasswordNew1 = new QLineEdit(this);
    txtPasswordNew2 = new QLineEdit(this);
    for (QLineEdit* e : {txtPasswordNow, txtPasswordNew1, txtPasswordNew2}) {
        SetSjisMaxLength(e, 10);
        e->setEchoMode(QLineEdit::Password);
        // The filter sits on the three edits only, so keys pressed on the buttons are not
        // screened.
        e->installEventFilter(this);
    }
    lblPasswordNow = new QLabel(QStringLiteral("現在のパスワード:"), this);
    form->addRow(lblPasswordNow, txtPasswordNow);
    form->addRow(QStringLiteral("新しいパスワード:"), txtPasswordNew1);
    form->addRow(QStringLiteral("新しいパスワード(確認):"), txtPasswordNew2);
    layout->addLayout(form);
    auto* buttons = new QHBoxLayout;
    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnCancel = new QPushButton(QStringLiteral("キャンセル"), this);
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    layout->addLayout(buttons);
    connect(btnOK, &QPushButton::clicked, this, [this] { OKBtnClick(); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { done(platform::mrCancel); });
}

void TUpPasswordBox::Setup(const std::string& currentPassword)
{
    current_ = currentPassword;
    // An empty current password selects the setting mode: the current field is hidden and
    // CheckUpPassword skips its checks on it.
    changeMode_ = !currentPassword.empty();
    setWindowTitle(changeMode_ ? QStringLiteral("パスワードの変更") : QStringLiteral("パスワードの設定"));
    lblHeader->setText(changeMode_ ? QStringLiteral("パスワードを変更します。") : QStringLiteral("パスワードを設定します。"));
    lblPasswordNow->setVisible(changeMode_);
    txtPasswordNow->setVisible(changeMode_);
    txtPasswordNow->clear();
    txtPasswordNew1->clear();
    txtPasswordNew2->clear();
    // Emptied so that a reused dialog that is then cancelled does not still hold the password of
    // an earlier run.
    newPassword_.clear();
}

void TUpPasswordBox::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    (changeMode_ ? txtPasswordNow : txtPasswordNew1)->setFocus();
}

void TUpPasswordBox::OKBtnClick()
{
    const TUpPasswordCheck check = CheckUpPassword(changeMode_, current_, S(txtPasswordNow->text()),
                                                   S(txtPasswordNew1->text()), S(txtPasswordNew2->text()));
    if (!check.Ok) {
        platform::MessageDlg(check.Message, platform::MsgType::Warning, platform::mbOK);
        // New1 is the fallback, so a mismatch of the two new entries also returns there.
        QLineEdit* focus = check.Field == TUpPasswordField::Now    ? txtPasswordNow
                           : check.Field == TUpPasswordField::New2 ? txtPasswordNew2
                                                                   : txtPasswordNew1;
        focus->setFocus();
        return;
    }
    // Stored before done(), so the caller can read NewPassword() as soon as the modal call returns
    // mrOk.
    newPassword_ = S(txtPasswordNew1->text());
    done(platform::mrOk);
}

bool TUpPasswordBox::eventFilter(QObject* watched, QEvent* event)
{
    // Of the character keys only digits, letters, Backspace and Enter reach
    // the fields; keys without a character (arrows, Tab, F12) pass.
    if (event->type() == QEvent::KeyPress) {
        const QString text = static_cast<QKeyEvent*>(event)->text();
        if (!text.isEmpty()) {
            const char32_t c = text[0].unicode();
            const bool allowed = c == U'\b' || c == U'\r' || c == U'\n' || c == U'\t' || c == 0x1B || IsPasswordChar(c);
            // Returning true drops the key before the edit sees it: "-" is dropped, "a" goes on.
            // Esc (0x1B) has to pass, as the dialog gets it only after the field has ignored it.
            if (!allowed) return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TUpPasswordBox::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_F12) {
        // click() takes the same path as the mouse; with the button disabled F12 is still
        // consumed.
        if (btnOK->isEnabled()) btnOK->click();
        return;
    }
    if (PressFocusedButton(this, event)) return;
    QDialog::keyPressEvent(event);
}

// Qt sends Esc and the window's close button here, so both end with the same result as btnCancel.
void TUpPasswordBox::reject() { done(platform::mrCancel); }
