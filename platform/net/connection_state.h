#pragma once
// Whether this computer has a network connection (the original's
// InternetGetConnectedState): an interface other than loopback that is up,
// running and has an address.
#include <functional>

namespace platform {

bool InternetConnected();
// Replaces the probe (tests); nullptr restores the interface check. Returns the previous one.
std::function<bool()> SetInternetProbe(std::function<bool()> probe);

}  // namespace platform
