#pragma once
// Opening a document or page with the desktop's default program (the
// original's hyperlink navigation and ShellExecute).
#include <memory>
#include <string>

namespace platform {

class IShellOpener {
public:
    virtual ~IShellOpener() = default;
    // 0 when the target was handed over, a non-zero failure code otherwise.
    virtual int Open(const std::string& target) = 0;
};

// The opener in use: xdg-open unless a test or the program installs another.
IShellOpener& ShellOpener();
// Installs an opener (nullptr restores xdg-open); returns the previous one.
std::shared_ptr<IShellOpener> SetShellOpener(std::shared_ptr<IShellOpener> opener);

}  // namespace platform
