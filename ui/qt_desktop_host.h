#pragma once
// The desktop services of the window-less helpers (db/common/desktop_host.h)
// on Qt: the event loop, this program's top-level windows, the main form's
// metrics and the folder, save and computer choosers.
#include "db/common/desktop_host.h"

#include <QDialog>
#include <string>

class QFileDialog;
class QLineEdit;
class QWidget;

// Qt's filter text of a "text|patterns|..." filter, each pattern shown once:
// "*.*" is every file, and the dialog matches ignoring case ("*.XML" finds
// "a.xml"). A text that ends in its own "(...)" keeps it when it names the
// same patterns; otherwise the list there is the filter's.
std::string QtFileFilter(const std::string& filter);

// The save dialog of a spec (title, "text|patterns" filter and its 1-based
// index, default extension, folder, file name), not yet shown.
std::unique_ptr<QFileDialog> BuildSaveDialog(QWidget* owner, const TSaveDialogSpec& spec);
// Shows it modally: True with spec.FileName set to the chosen path.
bool RunSaveDialog(QWidget* owner, TSaveDialogSpec& spec);

// Asks for a computer's name and accepts it only when it resolves (there is
// no network neighbourhood to browse here).
class TComputerNameBox : public QDialog {
    Q_OBJECT
public:
    explicit TComputerNameBox(const std::string& caption, QWidget* parent = nullptr);
    std::string Name() const;
    QLineEdit* txtName = nullptr;

protected:
    void accept() override;
};

class QtDesktopHost : public IDesktopHost {
public:
    void ForceForeground(TWindowHandle window) override;
    void FlushInput(TWindowHandle window) override;
    // className is matched against the object name, caption against the window title.
    TWindowHandle FindWindow(const std::string& className, const std::string& caption) override;
    void ProcessMessages() override;
    void RunOffWindow(const std::function<void()>& work) override;
    int PixelsPerInch() override;
    int SizingFrame() override;
    bool BrowseFolder(const std::string& caption, const std::string& root, const std::string& initial,
                      std::string& chosen) override;
    bool SaveDialog(TSaveDialogSpec& dialog) override;
    bool BrowseComputer(const std::string& caption, std::string& name) override;
};

// Installs QtDesktopHost.
void InstallDesktopHost();
