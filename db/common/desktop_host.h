#pragma once
// What the helpers without a window need from the desktop: windows by handle,
// the message loop, screen metrics and the folder, file and computer choosers.
// The user interface installs a host; without one there are no windows, the
// metrics are the defaults (96 pixels per inch, a 4-pixel sizing frame) and
// every chooser is cancelled.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

using TWindowHandle = std::uintptr_t;   // 0 = no window

// The settings and result of a save dialog.
struct TSaveDialogSpec {
    std::string Title;
    std::string Filter;        // "ＣＳＶシート(*.csv)|*.CSV|テキストファイル(*.txt)|*.TXT"
    int FilterIndex = 1;
    std::string DefaultExt;    // "csv"
    std::string InitialDir;
    std::string FileName;      // initial name in, chosen path out
};

class IDesktopHost {
public:
    virtual ~IDesktopHost() = default;

    virtual void ForceForeground(TWindowHandle) {}
    // Drops pending mouse and key input of the window.
    virtual void FlushInput(TWindowHandle) {}
    // A top-level window by class and/or caption (either may be empty, not both).
    virtual TWindowHandle FindWindow(const std::string& /*className*/, const std::string& /*caption*/) { return 0; }
    // The view that shows the desktop's icons.
    virtual TWindowHandle DesktopView() { return 0; }
    // Handles pending window messages once.
    virtual void ProcessMessages() {}
    // Runs long work while the windows go on painting (see ui/off_window.h);
    // without windows the work runs in place. Its exception reaches the caller.
    virtual void RunOffWindow(const std::function<void()>& work) { work(); }
    // Pixels per inch of the main form (of the screen when there is none).
    virtual int PixelsPerInch() { return 96; }
    // Thickness of a sizable window frame in pixels.
    virtual int SizingFrame() { return 4; }

    // The folder dialog: True with the chosen folder in chosen.
    virtual bool BrowseFolder(const std::string& /*caption*/, const std::string& /*root*/, const std::string& /*initial*/,
                              std::string& /*chosen*/) { return false; }
    // The save dialog: True with dialog.FileName set to the chosen file.
    virtual bool SaveDialog(TSaveDialogSpec& /*dialog*/) { return false; }
    // The network computer browser: True with the computer's name.
    virtual bool BrowseComputer(const std::string& /*caption*/, std::string& /*name*/) { return false; }
};

IDesktopHost& DesktopHost();
// Installs a host (nullptr restores the windowless one); returns the previous one.
std::shared_ptr<IDesktopHost> SetDesktopHost(std::shared_ptr<IDesktopHost> host);
