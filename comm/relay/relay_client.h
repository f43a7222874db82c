#pragma once
// One relay-server request over its own TLS connection: the request bytes
// written as they are, the answer read line by line, the outcome with the
// message for a failure (logged with the network layer's text). There is no
// retry; the endpoint's limits bound every wait.
#include "comm/relay/relay_answer.h"
#include "comm/relay/relay_messages.h"
#include "comm/relay/relay_request.h"
#include "platform/net/tls_client.h"

#include <functional>
#include <string>

namespace relay {

struct Outcome {
    bool Ok = false;
    std::string Status;        // the three characters received; "" when none came
    std::string Message;       // the text to show on failure; "" for none
    StampedAnswer Stamped;     // time-stamped requests
    bool HasServerTime = false;
    TDateTime ServerTime = 0;  // 1823 and 1833: the answered time
};

class Client {
public:
    Client(platform::TlsEndpoint endpoint, std::string installSerial);
    // Settings and installation value of relay_settings.h.
    static Client FromEnvironment();

    // Sends the request and hands the answer to read. Throws
    // platform::NetError when connecting or transferring fails, AnswerEnded
    // when the answer is short, and whatever else read or the request
    // builder throws.
    void Exchange(const Request& request, const std::function<void(AnswerReader&)>& read) const;

    // 1720, 1723, 1724: on "000" info is refilled (cloud-share area states
    // for 1723 and 1724); on anything else it is left as it was.
    Outcome ServerInfo(const Request& request, int operationKind, RelayServerInfo& info) const;
    // 1730, 1750, 1753. For the share flag (Use::ShareFlag) a failure
    // other than a status is thrown to the caller.
    Outcome Status(const Request& request, Use use) const;
    // 1810, 1820, 1823, 1830, 1833. At the start of a cloud receive a fifth
    // line shorter than 11 characters ends it without a message.
    Outcome Stamped(const Request& request, Use use) const;

    const platform::TlsEndpoint& Endpoint() const { return endpoint_; }
    const std::string& InstallSerial() const { return serial_; }

private:
    // Runs the exchange; a thrown failure becomes the outcome's message.
    Outcome Run(const Request& request, Use use, const std::function<void(AnswerReader&, Outcome&)>& read) const;

    platform::TlsEndpoint endpoint_;
    std::string serial_;
};

}  // namespace relay
