#pragma once
// The texts shown when a relay-server request fails, by the use the request
// serves and the kind of failure. Every text is framed as the communication
// forms frame their messages: "　\r\n" text "\r\n "; a connection failure
// carries a second line with the server and what to check.
#include "platform/net/tls_client.h"

#include <string>

namespace relay {

enum class Use {
    ServerInfo,         // 1720, 1723, 1724
    ShareFlag,          // 1730
    CloudSendStart,     // 1833 at the start of a cloud send
    CloudReceiveStart,  // 1833 at the start of a cloud receive
    CheckOutComplete,   // 1833 completing a check-out that needs no transfer
    SendComplete,       // 1810, 1820, 1823
    ReceiveComplete,    // 1830
    Delete,             // 1750, 1753
};

enum class Failure {
    Connection,   // connecting, the handshake, or the transfer of the bytes
    Other,        // anything else that went wrong in the exchange
    Status,       // the server answered a status other than "000"
};

// "　\r\n" + text + "\r\n "; with a detail line "　\r\n" + text + "\r\n" + detail + "\r\n ".
std::string Framed(const std::string& text, const std::string& detail = "");

// The second line of a connection failure: "接続先: host:port" (when where
// is known) and why it failed or what to check.
std::string ConnectionDetail(const std::string& where, platform::NetError::Cause cause);
std::string ConnectionDetail(const platform::NetError& e);

// The message for a failure; status is the three characters received and
// detail the second line of a connection failure. For the share flag a
// connection or other failure has no text: the caller lets the error through.
std::string FailureMessage(Use use, Failure failure, const std::string& status, const std::string& detail = "");

// Appends a failure of the network layer to ErrTusin.log in the log folder
// (CP932, a line with the time stamp, the computer and the server, then a
// line "Error=" with the layer's own text). Nothing without a log folder;
// a log that cannot be written is skipped.
void LogNetFailure(const std::string& where, const std::string& text);

}  // namespace relay
