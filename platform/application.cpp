/*
 * Remembers an end request in a flag and passes it to one replaceable handler. The flag is set
 * before the handler runs, so a handler that asks ApplicationTerminated sees true.
 */
#include "platform/application.h"

namespace platform {
namespace {

bool terminated = false;

std::function<void()>& Handler()
{
    static std::function<void()> handler;
    return handler;
}

}  // namespace

void ApplicationTerminate()
{
    terminated = true;
    if (Handler()) Handler()();
}

bool ApplicationTerminated() { return terminated; }

std::function<void()> SetTerminateHandler(std::function<void()> handler)
{
    std::function<void()> old = std::move(Handler());
    Handler() = std::move(handler);
    return old;
}

void ResetApplicationTerminated() { terminated = false; }

}  // namespace platform
