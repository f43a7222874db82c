/*
 * Hands targets to the desktop through one process-wide opener that can be replaced while the
 * program runs.
 */
#include "platform/shell.h"

#include "platform/process.h"

namespace platform {
namespace {

class XdgOpener : public IShellOpener {
public:
    // 0 means only that xdg-open started; its exit status is not waited for.
    int Open(const std::string& target) override { return StartDetached({"xdg-open", target}) ? 0 : 1; }
};

std::shared_ptr<IShellOpener>& CurrentShellOpener()
{
    static std::shared_ptr<IShellOpener> opener = std::make_shared<XdgOpener>();
    return opener;
}

}  // namespace

IShellOpener& ShellOpener() { return *CurrentShellOpener(); }

std::shared_ptr<IShellOpener> SetShellOpener(std::shared_ptr<IShellOpener> opener)
{
    // This copy keeps the outgoing opener alive through the swap.
    auto previous = CurrentShellOpener();
    CurrentShellOpener() = opener ? std::move(opener) : std::make_shared<XdgOpener>();
    return previous;
}

}  // namespace platform
