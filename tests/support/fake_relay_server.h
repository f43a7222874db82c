#pragma once
// A fake relay server for the communication tests: TLS on 127.0.0.1 on a free
// port, with a test CA and a server certificate made when it starts. It
// answers each connection with the canned answer of the request's Scode and
// records the bytes every connection sent. Connections are served one after
// another on a thread of its own. A server can also misbehave in the ways a
// broken or hung relay server does (Behaviour).
#include "tests/support/test_support.h"

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace hxtest {

class FakeRelayServer {
public:
    enum class Behaviour {
        Answer,     // the canned answer of the request
        Silent,     // accepts the connection and never starts the TLS handshake
        NoAnswer,   // completes the handshake, reads the request and never answers
        HalfLine,   // answers half a line and then stalls
        Endless,    // answers 100 MB without a line feed
    };
    struct Options {
        std::string CertHost = "localhost";   // the name the server certificate is issued for
        bool SignedByCa = true;               // false: signed by a CA other than CaFile()'s
        bool Expired = false;                 // the certificate's validity ended yesterday
        Behaviour Does = Behaviour::Answer;
    };
    FakeRelayServer();
    explicit FakeRelayServer(const Options& options);
    ~FakeRelayServer();
    FakeRelayServer(const FakeRelayServer&) = delete;
    FakeRelayServer& operator=(const FakeRelayServer&) = delete;

    std::string Host() const { return "localhost"; }
    int Port() const { return port_; }
    // PEM file of the test CA a client should trust.
    const std::string& CaFile() const { return caFile_; }

    // The answer bytes for requests of that Scode; others get DefaultAnswer.
    void SetAnswer(int scode, const std::string& answer);
    void SetDefaultAnswer(const std::string& answer);
    // The answer for requests whose bytes hold needle (before the Scode's;
    // the needle set first wins, a needle set again gets the new answer).
    void SetAnswerFor(const std::string& needle, const std::string& answer);

    // Waits until every connection accepted so far is finished and gives the
    // bytes each one sent, oldest first ("" for one that sent nothing, as
    // when the client refused the certificate).
    std::vector<std::string> Requests();
    // When each of those connections was accepted, oldest first.
    std::vector<std::chrono::steady_clock::time_point> AcceptTimes();

private:
    void Serve();
    void Handle(int fd);
    // Blocks until the client closes fd (its bytes are read and dropped) or the server ends.
    void WaitForClose(int fd, void* ssl);

    TempDir dir_;
    std::string caFile_;
    void* ctx_ = nullptr;   // SSL_CTX
    int listenFd_ = -1;
    int wakePipe_[2] = {-1, -1};
    int port_ = 0;
    Behaviour does_ = Behaviour::Answer;
    std::mutex mutex_;
    std::condition_variable idle_;
    int busy_ = 0;
    std::map<int, std::string> answers_;
    std::vector<std::pair<std::string, std::string>> answersFor_;
    std::string defaultAnswer_;
    std::vector<std::string> requests_;
    std::vector<std::chrono::steady_clock::time_point> accepted_;
    std::thread thread_;
};

// Base64 of the Shift-JIS bytes of a UTF-8 text (the data-name field).
std::string RelayNameField(const std::string& utf8);

// Canned answers in the server's column layout: four header lines, then the
// status line with the status at column 11.
std::string RelayStatusAnswer(const std::string& status);
// Line 5 the time stamp from column 8, line 6 the status at column 11.
std::string RelayStampedAnswer(const std::string& stamp, const std::string& status);

// One slot block of the server-information answer, values as sent.
struct RelaySlotLines {
    std::string Label;       // column 14
    std::string NameField;   // column 11, Base64 (RelayNameField)
    std::string Nendo;       // column 11
    std::string Kishu;       // column 12, "YYYY/MM/DD hh:mm"
    std::string Kimatu;      // column 12
    std::string Send;        // column 11, "YYYY/MM/DD hh:mm:ss"
    std::string Password;    // column 11
    std::string Version;     // column 13
    std::string Recv;        // column 11
    std::string Share;       // column 14, cloud-share answers only
};
// The server-information answer: status, FTP host and password, one unused
// line, then ten slot blocks (missing ones empty; a share line each when cloud).
std::string RelayServerInfoAnswer(const std::string& status, const std::string& ftpHost,
                                  const std::string& ftpPassword, const std::vector<RelaySlotLines>& slots,
                                  bool cloud);

}  // namespace hxtest
