#pragma once
// The texts shown when a relay-server request fails, by the use the request
// serves and the kind of failure. Every text is framed as the communication
// forms frame their messages: "　\r\n" text "\r\n ".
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

// "　\r\n" + text + "\r\n ".
std::string Framed(const std::string& text);

// The message for a failure; status is the three characters received. For
// the share flag a connection or other failure has no text: the caller lets
// the error through.
std::string FailureMessage(Use use, Failure failure, const std::string& status);

}  // namespace relay
