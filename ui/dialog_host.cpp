/*
 * Turns the platform's message calls into Qt message boxes and sets up the user interface's dialog
 * hosts and Japanese Qt texts. BuildMessageDlg composes a box without showing it, and each button
 * carries its result as a property. QtDialogHost::MessageDlg runs that box and reads the result
 * back from the clicked button. InstallDialogHosts has to run before messages can reach these
 * classes.
 */
#include "ui/dialog_host.h"
#include "ui/japanese_qt_texts.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLibraryInfo>
#include <QTranslator>
#include <QPushButton>

#include "db/common/message_dialogs.h"
#include "ui/fonts.h"
#include "ui/input_dlg_box.h"
#include "ui/message_box.h"
#include "ui/sdi.h"

namespace {

// Ties the flag that requests a button to its UTF-8 caption and to the result MessageDlg returns
// for it.
struct ButtonDef {
    platform::MsgButton button;
    const char* caption;
    int result;
};
// In the order the buttons stand in the box.
const ButtonDef kButtons[] = {
    {platform::mbYes, "はい(&Y)", platform::mrYes},
    {platform::mbNo, "いいえ(&N)", platform::mrNo},
    {platform::mbOK, "OK", platform::mrOk},
    {platform::mbCancel, "キャンセル", platform::mrCancel},
    {platform::mbAbort, "中止(&A)", platform::mrAbort},
    {platform::mbRetry, "再試行(&R)", platform::mrRetry},
    {platform::mbIgnore, "無視(&I)", platform::mrIgnore},
    {platform::mbAll, "すべて(&A)", platform::mrAll},
    {platform::mbNoToAll, "すべていいえ(&O)", platform::mrNoToAll},
    {platform::mbYesToAll, "すべてはい(&A)", platform::mrYesToAll},
    {platform::mbHelp, "ヘルプ(&H)", platform::mrNone},
};

}  // namespace

std::unique_ptr<QMessageBox> BuildMessageDlg(const std::string& text, platform::MsgType type, unsigned buttons,
                                             const std::string& caption, QWidget* parent)
{
    auto box = std::make_unique<QMessageBox>(parent);
    box->setFont(WindowsFont(QStringLiteral("MS UI Gothic"), 9));
    QString title;
    switch (type) {
    case platform::MsgType::Warning: box->setIcon(QMessageBox::Warning); title = QStringLiteral("警告"); break;
    case platform::MsgType::Error: box->setIcon(QMessageBox::Critical); title = QStringLiteral("エラー"); break;
    case platform::MsgType::Information: box->setIcon(QMessageBox::Information); title = QStringLiteral("情報"); break;
    case platform::MsgType::Confirmation: box->setIcon(QMessageBox::Question); title = QStringLiteral("確認"); break;
    case platform::MsgType::Custom: box->setIcon(QMessageBox::NoIcon); title = QApplication::applicationName(); break;
    }
    if (!caption.empty()) title = QString::fromStdString(caption);
    box->setWindowTitle(title);
    QString t = QString::fromStdString(text);
    // The pair is replaced before the single CR; the other way round "a\r\nb" would become two
    // line breaks instead of one.
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    box->setText(t);
    // Keeps text that looks like HTML from being rendered as markup.
    box->setTextFormat(Qt::PlainText);
    // A call that names no button gets OK, so the box has one to close it with.
    if (buttons == 0) buttons = platform::mbOK;

    QPushButton* def = nullptr;
    QPushButton* esc = nullptr;
    QPushButton* ok = nullptr;
    QPushButton* yes = nullptr;
    QPushButton* no = nullptr;
    QPushButton* cancel = nullptr;
    for (const ButtonDef& d : kButtons) {
        if (!(buttons & d.button)) continue;
        // Roles keep the order above; the result travels with the button.
        auto* b = box->addButton(QString::fromUtf8(d.caption), QMessageBox::ActionRole);
        b->setProperty("modalResult", d.result);
        if (d.button == platform::mbOK) ok = b;
        if (d.button == platform::mbYes) yes = b;
        if (d.button == platform::mbNo) no = b;
        if (d.button == platform::mbCancel) cancel = b;
    }
    def = ok ? ok : yes;
    // With neither OK nor Yes the first button is the default: Abort, Retry and Ignore together
    // give Abort.
    if (!def) def = qobject_cast<QPushButton*>(box->buttons().value(0));
    // Escape means Cancel, else No, else OK. A Yes/No box thus answers No, while for Abort, Retry
    // and Ignore no escape button is set here.
    esc = cancel ? cancel : no ? no : ok;
    if (def) box->setDefaultButton(def);
    if (esc) box->setEscapeButton(esc);
    return box;
}

int QtDialogHost::MessageDlg(const std::string& text, platform::MsgType type, unsigned buttons,
                             const std::string& caption)
{
    // Over the active window, else over the main form, never beside it.
    QWidget* over = QApplication::activeWindow() ? QApplication::activeWindow() : ApplicationMainForm();
    auto box = BuildMessageDlg(text, type, buttons, caption, over);
    box->exec();
    QAbstractButton* clicked = box->clickedButton();
    // A box closed without a clicked button counts as cancelled.
    if (!clicked) return platform::mrCancel;
    return clicked->property("modalResult").toInt();
}

void InstallDialogHosts()
{
    platform::SetDialogHost(std::make_shared<QtDialogHost>());
    SetMessageBoxHost(std::make_shared<QtMessageBoxHost>());
    SetInputDlgHost(std::make_shared<QtInputDlgHost>());
}

bool InstallQtTranslations()
{
    static QTranslator* installed = nullptr;
    // Runs before the catalogue is looked for, so these texts are there even if loading it fails.
    InstallMissingQtJapaneseTexts();
    if (installed) return true;
    // Until release the unique_ptr owns the translator, so a failed load or installation deletes
    // it. Afterwards qApp, its parent, does, and installed stops a second installation.
    auto translator = std::make_unique<QTranslator>(qApp);
    if (!translator->load(QStringLiteral("qtbase_ja"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) return false;
    if (!QCoreApplication::installTranslator(translator.get())) return false;
    installed = translator.release();
    return true;
}
