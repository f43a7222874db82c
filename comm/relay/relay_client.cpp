/*
 * Sends one request over a new connection and turns the answer into an Outcome. ServerInfo, Status
 * and Stamped each pass Run a reading function; Run calls Exchange, which connects, writes and
 * lets that function read. A bad status is set as a failure by the reading function itself, while
 * exceptions are logged by Run and become a message, except for the share flag, where they go on
 * to the caller.
 */
#include "comm/relay/relay_client.h"

#include "comm/relay/relay_settings.h"

namespace relay {
namespace {

class ConnectionLines : public LineSource {
public:
    explicit ConnectionLines(platform::TlsConnection& c) : c_(c) {}
    bool ReadLine(std::string& line) override { return c_.ReadLine(line); }
private:
    platform::TlsConnection& c_;
};

// The message is built from out.Status, so the status must be stored before this is called.
void Fail(Outcome& out, Use use, Failure failure, const std::string& detail = "")
{
    out.Ok = false;
    out.Message = FailureMessage(use, failure, out.Status, detail);
}

std::string WhereOf(const platform::TlsEndpoint& ep) { return ep.Host + ":" + std::to_string(ep.Port); }

}  // namespace

Client::Client(platform::TlsEndpoint endpoint, std::string installSerial)
    : endpoint_(std::move(endpoint)), serial_(std::move(installSerial))
{
}

Client Client::FromEnvironment() { return Client(EndpointFromEnvironment(), relay::InstallSerial()); }

void Client::Exchange(const Request& request, const std::function<void(AnswerReader&)>& read) const
{
    // Built before connecting, so a request that cannot be built opens no connection.
    const std::string bytes = RequestBytes(endpoint_.Host, RequestLine(serial_, request));
    platform::TlsConnection connection(endpoint_);
    connection.Write(bytes);
    ConnectionLines lines(connection);
    AnswerReader reader(lines);
    read(reader);
}

Outcome Client::Run(const Request& request, Use use, const std::function<void(AnswerReader&, Outcome&)>& read) const
{
    Outcome out;
    try {
        // out is filled while reading; after an exception it keeps what was read so far, so a
        // status "000" can stand beside Ok = false.
        Exchange(request, [&](AnswerReader& r) { read(r, out); });
    } catch (const std::exception& e) {
        const auto* net = dynamic_cast<const platform::NetError*>(&e);
        const auto* cut = dynamic_cast<const AnswerEnded*>(&e);
        // Logged before the share flag branches off, so its failures are in the log too.
        LogNetFailure(WhereOf(endpoint_), std::string("Scode=") + std::to_string(request.Code) + " " + e.what());
        if (use == Use::ShareFlag) {
            // A short answer reaches the caller as the broken transfer it is.
            if (cut) throw platform::NetError(platform::NetError::Kind::Transfer, e.what(),
                                              platform::NetError::Cause::BadAnswer, WhereOf(endpoint_));
            throw;
        }
        // A short answer counts as a broken transfer.
        std::string detail;
        // The detail names host, port and cause; it stays empty for failures that are neither a
        // network error nor a short answer.
        if (net) detail = ConnectionDetail(WhereOf(endpoint_), net->GetCause());
        else if (cut) detail = ConnectionDetail(WhereOf(endpoint_), platform::NetError::Cause::BadAnswer);
        Fail(out, use, net || cut ? Failure::Connection : Failure::Other, detail);
    }
    return out;
}

Outcome Client::ServerInfo(const Request& request, int operationKind, RelayServerInfo& info) const
{
    const bool cloud = request.Code == kCloudAreaInfo || request.Code == kCloudAreaInfoWizard;
    return Run(request, Use::ServerInfo, [&](AnswerReader& r, Outcome& out) {
        out.Status = ReadStatus(r);
        if (out.Status != kStatusOk) return Fail(out, Use::ServerInfo, Failure::Status);
        // Ok follows only after the whole information was read; an answer cut off here fails
        // despite its good status.
        ReadServerInfo(r, cloud, operationKind, info);
        out.Ok = true;
    });
}

Outcome Client::Status(const Request& request, Use use) const
{
    return Run(request, use, [&](AnswerReader& r, Outcome& out) {
        out.Status = ReadStatus(r);
        if (out.Status != kStatusOk) return Fail(out, use, Failure::Status);
        out.Ok = true;
    });
}

Outcome Client::Stamped(const Request& request, Use use) const
{
    return Run(request, use, [&](AnswerReader& r, Outcome& out) {
        out.Stamped = ReadStamped(r);
        out.Status = out.Stamped.Status;
        if (use == Use::CloudReceiveStart && out.Stamped.Line5.size() < 11) {
            out.Ok = false;
            return;
        }
        // The time is taken whatever the status; an unreadable one fails only
        // an answer that is otherwise a success.
        if (request.Code == kCloudAreaTaken || request.Code == kCloudSendDone) {
            try {
                out.ServerTime = request.Code == kCloudAreaTaken ? StampOf1833(out.Stamped.Stamp)
                                                                 : StampOf1823(out.Stamped.Stamp);
                out.HasServerTime = true;
            } catch (const BadTimeStamp&) {
                // Raised again into Run, which reports it as Failure::Other. With another status
                // the time stays unset and the status failure below is reported instead.
                if (out.Status == kStatusOk) throw;
            }
        }
        if (out.Status != kStatusOk) return Fail(out, use, Failure::Status);
        out.Ok = true;
    });
}

}  // namespace relay
