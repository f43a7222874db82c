#pragma once
// Where the relay server is and what this installation calls itself there.
//   HX_RELAY_HOST            relay-server host (connection and Host line)  default: kDefaultRelayHost
//   HX_RELAY_PORT            its TLS port                                  default: 443
//   HX_RELAY_CA_FILE         PEM file of the CAs trusted for it            default: the system's CA store
//   HX_RELAY_INSTALL_SERIAL  the installation value sent as sSno           default: made once and kept in
//                                                                          InstallSerialFile()
//   HX_RELAY_FTP_PORT        port of the relay server's FTP account        default: 21
//   HX_PACKAGE_KEY           fixed front part of the package key           default: kDefaultPackageKeyPart
//   HX_WEB_LOGIN_URL         login page of the web analysis service        default: kDefaultWebLoginUrl
//   HX_RELAY_CONNECT_TIMEOUT, HX_RELAY_IO_TIMEOUT  the time limits of every exchange (platform/net/net_limits.h)
#include "platform/net/tls_client.h"

#include <stdexcept>
#include <string>

namespace relay {

// No relay server is built in: an installation names its own.
inline constexpr const char* kDefaultRelayHost = "relay.invalid";
inline constexpr int kDefaultRelayPort = 443;
inline constexpr int kDefaultFtpPort = 21;
// The fixed part of the key of the communication packages: every
// installation that exchanges packages must use the same text.
inline constexpr const char* kDefaultPackageKeyPart = "Hx4Tq7";

// Host, port, CA file and time limits from the environment (an unreadable port is the default).
platform::TlsEndpoint EndpointFromEnvironment();

// No web analysis service is built in either: an installation names its page.
inline constexpr const char* kDefaultWebLoginUrl = "https://analysis.invalid/login";
// The login page the communication settings open.
std::string WebLoginUrlFromEnvironment();

// The FTP port from the environment (an unreadable one is the default).
int FtpPortFromEnvironment();
// The key text of a package: the fixed part followed by the communication
// password. Built when needed; never log or keep it.
std::string PackageKey(const std::string& password);

// The installation value could be neither read nor kept.
class InstallSerialError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// "<common application data>/<AccHomeDir>/ini/relay_install.id".
std::string InstallSerialFile();
// The value kept in path; when there is none (or the file holds no valid
// value) a new one is made and stored: written beside, flushed, and linked
// into place so that of two programs starting at once both keep the first.
// Throws InstallSerialError when it cannot be stored.
std::string LoadOrMakeInstallSerial(const std::string& path);
// $HX_RELAY_INSTALL_SERIAL when set and not empty, else the kept value.
std::string InstallSerial();

}  // namespace relay
