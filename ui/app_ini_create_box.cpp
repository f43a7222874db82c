/*
 * Dialog that edits the data server's host and drive and hands them to appini. On each show it
 * calls ReadConnectSection for Mode and fills the fields from SystemDef; OK passes every field to
 * AcceptAppIniInput, which decides whether the dialog may close. Results are platform::mr values
 * rather than Qt's own, so each way of closing goes through done() with one of them. The computer
 * picker is supplied from outside through SetSelectComputer.
 */
#include "ui/app_ini_create_box.h"
#include "ui/key_nav.h"

#include "db/app_ini_settings.h"
#include "db/common/accrecord.h"
#include "db/common/utils_files.h"
#include "platform/dialogs.h"
#include "ui/qt_convert.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TAppIniCreateBox::TAppIniCreateBox(QWidget* owner) : QDialog(owner)
{
    setWindowTitle(QStringLiteral("データサーバーの設定"));
    auto* layout = new QVBoxLayout(this);
    Label1 = new QLabel(QStringLiteral("データサーバーを利用するための設定を行います。"), this);
    Label2 = new QLabel(QStringLiteral("データサーバーの情報を入力して下さい。"), this);
    layout->addWidget(Label1);
    layout->addWidget(Label2);

    auto* group = new QGroupBox(QStringLiteral("データサーバー"), this);
    auto* grid = new QGridLayout(group);
    txtHostName = new QLineEdit(group);
    txtHostName->setToolTip(QStringLiteral("接続先のコンピューター名またはIPアドレスを入力して下さい。"));
    btnCompShow = new QPushButton(QStringLiteral("参照"), group);
    // Stays disabled until SetSelectComputer supplies a picker.
    btnCompShow->setEnabled(false);
    grid->addWidget(new QLabel(QStringLiteral("コンピュータ名:"), group), 0, 0);
    grid->addWidget(txtHostName, 0, 1, 1, 2);
    grid->addWidget(btnCompShow, 0, 3);
    cmbDrive = new QComboBox(group);
    cmbDrive->setEditable(false);
    for (const std::string& d : appini::DriveList()) cmbDrive->addItem(Q(d));
    txtDataPath = new QLineEdit(group);
    txtDataPath->setReadOnly(true);
    // The data path is fixed to AccServerDir; the user picks only the drive, yet the text is still
    // read on OK.
    txtDataPath->setEnabled(false);
    txtDataPath->setText(Q(AccServerDir));
    grid->addWidget(new QLabel(QStringLiteral("データの場所:"), group), 1, 0);
    grid->addWidget(cmbDrive, 1, 1);
    grid->addWidget(txtDataPath, 1, 2, 1, 2);
    txtDbUser = new QLineEdit(group);
    txtDbPassword = new QLineEdit(group);
    txtDbPassword->setEchoMode(QLineEdit::Password);
    // Both fields stay hidden but are not idle: showEvent loads them from SystemDef and OKBtnClick
    // passes them on, so removing them would drop the user and password from the input.
    for (QLineEdit* e : {txtDbUser, txtDbPassword}) {
        e->setVisible(false);
        e->setEnabled(false);
        grid->addWidget(e, 2, e == txtDbUser ? 1 : 2);
    }
    layout->addWidget(group);

    auto* buttons = new QHBoxLayout;
    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnCancel = new QPushButton(QStringLiteral("キャンセル"), this);
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    layout->addLayout(buttons);

    connect(btnOK, &QPushButton::clicked, this, [this] { OKBtnClick(); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { done(platform::mrCancel); });
    connect(btnCompShow, &QPushButton::clicked, this, [this] { CompShowClick(); });
    created_ = true;
}

// This and the next four only forward to appini and use none of the dialog's widgets.
bool TAppIniCreateBox::WriteIniFile(bool reset) { return appini::WriteIniFile(reset); }
int TAppIniCreateBox::ReadConnectMode() { return appini::ReadConnectMode(); }
void TAppIniCreateBox::WriteConnectMode(int mode) { appini::WriteConnectMode(mode); }
int TAppIniCreateBox::ReadConnectSection(int mode) { return appini::ReadConnectSection(mode); }
int TAppIniCreateBox::LoadConnectSettings(int mode) { return appini::LoadConnectSettings(mode); }

bool TAppIniCreateBox::DesktopSelectComputer(const std::string& caption, std::string& name)
{
    return SelectComputer(caption, name);
}

void TAppIniCreateBox::SetSelectComputer(TSelectComputer select)
{
    selectComputer_ = std::move(select);
    // Tests the member, since select has been moved from. Passing an empty picker disables the
    // button again.
    btnCompShow->setEnabled(static_cast<bool>(selectComputer_));
}

void TAppIniCreateBox::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Mode has to be set before the dialog is shown. Edits left from an earlier showing are
    // overwritten below.
    ReadConnectSection(Mode);
    txtHostName->setText(Q(SystemDef.HostName));
    // The index counts in DriveList order, the order in which the constructor filled the box.
    cmbDrive->setCurrentIndex(appini::DriveIndexOfPath(SystemDef.SysDir));
    txtDbUser->setText(Q(SystemDef.DbUser));
    txtDbPassword->setText(Q(SystemDef.DbPassword));
}

void TAppIniCreateBox::OKBtnClick()
{
    // Clears the result of an earlier run; the dialog stays open unless the input is accepted.
    setResult(platform::mrNone);
    const appini::TAppIniInput input{S(txtHostName->text()), S(cmbDrive->currentText()), S(txtDataPath->text()),
                                     S(txtDbUser->text()), S(txtDbPassword->text())};
    const appini::TAppIniOkResult r = appini::AcceptAppIniInput(input);
    if (r.ModalResult == platform::mrOk) {
        done(platform::mrOk);
        return;
    }
    // Only a rejected host name moves the focus; for other fields it stays where it was.
    if (r.Field == appini::TAppIniField::HostName) txtHostName->setFocus();
}

void TAppIniCreateBox::CompShowClick()
{
    if (!selectComputer_) return;
    std::string name;
    // The host field changes only when the picker returns true, so cancelling keeps what was
    // typed.
    if (selectComputer_("サーバーのコンピュータを選択して下さい。サーバーのコンピュータがリストに無い場合は、"
                        "[ｷｬﾝｾﾙ]を押してコンピュータ名を入力して下さい。",
                        name))
        txtHostName->setText(Q(name));
}

void TAppIniCreateBox::keyPressEvent(QKeyEvent* event)
{
    // F12 acts as OK and is consumed even while the button is disabled.
    if (event->key() == Qt::Key_F12) {
        if (btnOK->isEnabled()) btnOK->click();
        return;
    }
    // Comes before QDialog's handling, which would give Enter to the default button and turn
    // Escape into reject().
    if (PressFocusedButton(this, event)) return;
    QDialog::keyPressEvent(event);
}

// QDialog calls this for Escape and for closing the window; its own version would return Rejected
// instead of mrCancel.
void TAppIniCreateBox::reject() { done(platform::mrCancel); }
