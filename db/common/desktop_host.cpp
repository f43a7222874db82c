#include "db/common/desktop_host.h"

namespace {

std::shared_ptr<IDesktopHost>& Current()
{
    static std::shared_ptr<IDesktopHost> host = std::make_shared<IDesktopHost>();
    return host;
}

}  // namespace

IDesktopHost& DesktopHost() { return *Current(); }

std::shared_ptr<IDesktopHost> SetDesktopHost(std::shared_ptr<IDesktopHost> host)
{
    std::shared_ptr<IDesktopHost> previous = Current();
    Current() = host ? std::move(host) : std::make_shared<IDesktopHost>();
    return previous;
}
