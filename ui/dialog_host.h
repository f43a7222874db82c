#pragma once
// The platform's message boxes (platform::MessageDlg, ShowMessage) as Qt
// message boxes with the original's icons, captions and buttons, and the
// installation of every dialog host of the user interface.
#include <QMessageBox>
#include <memory>

#include "platform/dialogs.h"

// A message box for MessageDlg; its buttons carry their modal results in the
// property "modalResult". Shown by QtDialogHost, built separately for tests.
std::unique_ptr<QMessageBox> BuildMessageDlg(const std::string& text, platform::MsgType type, unsigned buttons,
                                             const std::string& caption, QWidget* parent = nullptr);

class QtDialogHost : public platform::IDialogHost {
public:
    int MessageDlg(const std::string& text, platform::MsgType type, unsigned buttons,
                   const std::string& caption) override;
};

// Installs the Qt hosts of platform::MessageDlg, of ShowMessageBox / ShowMessageBox2
// and of the input dialog (TInputDlgBox::ShowModal).
void InstallDialogHosts();

// Loads Qt's own Japanese texts (file dialog, standard buttons, edit menus)
// from Qt's translations folder, with the few its catalogue lacks
// (ui/japanese_qt_texts.h); false when the catalogue is not installed.
bool InstallQtTranslations();
