/*
 * One process-wide slot, filled with the windowless base class on first use, backs both functions;
 * a reference from DesktopHost is valid only while something still owns that host.
 */
#include "db/common/desktop_host.h"

namespace {

std::shared_ptr<IDesktopHost>& CurrentDesktopHost()
{
    static std::shared_ptr<IDesktopHost> host = std::make_shared<IDesktopHost>();
    return host;
}

}  // namespace

IDesktopHost& DesktopHost() { return *CurrentDesktopHost(); }

std::shared_ptr<IDesktopHost> SetDesktopHost(std::shared_ptr<IDesktopHost> host)
{
    std::shared_ptr<IDesktopHost> previous = CurrentDesktopHost();
    CurrentDesktopHost() = host ? std::move(host) : std::make_shared<IDesktopHost>();
    return previous;
}
