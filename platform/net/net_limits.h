#pragma once
// The time limits of the network exchanges: how long connecting may take,
// and how long a connected peer may stay silent (no byte taken or given)
// before the exchange fails. No Qt here.
//   HX_RELAY_CONNECT_TIMEOUT  seconds to connect (and finish a TLS handshake)   default 15
//   HX_RELAY_IO_TIMEOUT       seconds without progress once connected           default 60
// Both take decimals ("0.5"); a value that is no positive number is the default.

namespace platform {

struct NetLimits {
    int ConnectMs = 15000;
    int IoMs = 60000;
};

NetLimits NetLimitsFromEnvironment();

// Whole seconds of a limit for the interfaces that count in seconds, at least 1.
long LimitSeconds(int ms);

}  // namespace platform
