/*
 * Runs a small TLS server on the loopback address for tests, with certificates made in memory at
 * start. One thread accepts connections in turn; Handle reads the request, picks an answer or
 * plays the chosen misbehaviour, and records the bytes received. The test's thread sets answers
 * and reads the records under the same mutex, and waits on a busy counter so that it sees finished
 * connections. A pipe wakes the thread for shutdown. The free functions at the end compose answers
 * in fixed columns.
 */
#include "tests/support/fake_relay_server.h"

#include "platform/sjis.h"

#include <arpa/inet.h>
#include <csignal>
#include <fcntl.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <pthread.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace hxtest {
namespace {

// Owns both objects. The constructor's instances go at its end although the server certificate
// stays in use, because the SSL context holds references of its own.
struct KeyCert {
    EVP_PKEY* key = nullptr;
    X509* cert = nullptr;
    ~KeyCert()
    {
        X509_free(cert);
        EVP_PKEY_free(key);
    }
};

void Check(bool ok, const char* what)
{
    if (!ok) throw std::runtime_error(std::string("fake relay server: ") + what);
}

// The value is in OpenSSL's configuration syntax; "hash" and "keyid" are worked out from the
// subject and issuer certificates set in the context.
void AddExt(X509* cert, X509* issuer, int nid, const char* value)
{
    X509V3_CTX v3;
    X509V3_set_ctx(&v3, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &v3, nid, value);
    Check(ext && X509_add_ext(cert, ext, -1) == 1, "extension");
    // X509_add_ext stored a copy, so this one is still ours to free.
    X509_EXTENSION_free(ext);
}

// A CA (issuer null) or a server certificate for host signed by issuer.
void MakeCert(KeyCert& out, const std::string& cn, const KeyCert* issuer, const std::string& host, long serial,
              bool expired = false)
{
    out.key = EVP_EC_gen("P-256");
    Check(out.key, "key");
    out.cert = X509_new();
    X509* c = out.cert;
    // The field counts from zero: 2 means X.509 version 3, which extensions require.
    X509_set_version(c, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(c), serial);
    // Offsets in seconds from now: a normal certificate is valid from an hour ago for seven days
    // ahead, an expired one from seven days ago until yesterday.
    X509_gmtime_adj(X509_getm_notBefore(c), expired ? -7L * 86400 : -3600);
    X509_gmtime_adj(X509_getm_notAfter(c), expired ? -86400 : 7L * 86400);
    X509_set_pubkey(c, out.key);
    X509_NAME_add_entry_by_txt(X509_get_subject_name(c), "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>(cn.c_str()), -1, -1, 0);
    // A CA signs itself, so its own subject, already set above, is also its issuer name.
    X509* signer = issuer ? issuer->cert : c;
    X509_set_issuer_name(c, X509_get_subject_name(signer));
    // Needs the public key set before, as the identifier is its hash. A server certificate's
    // authority identifier below is in turn taken from the issuer's, so the CA must be finished
    // first.
    AddExt(c, signer, NID_subject_key_identifier, "hash");
    if (!issuer) {
        AddExt(c, c, NID_basic_constraints, "critical,CA:TRUE");
        AddExt(c, c, NID_key_usage, "critical,keyCertSign,cRLSign");
    } else {
        AddExt(c, signer, NID_authority_key_identifier, "keyid");
        AddExt(c, signer, NID_basic_constraints, "critical,CA:FALSE");
        AddExt(c, signer, NID_ext_key_usage, "serverAuth");
        AddExt(c, signer, NID_subject_alt_name, ("DNS:" + host).c_str());
    }
    // Signing comes last because the signature covers every field and extension above.
    Check(X509_sign(c, issuer ? issuer->key : out.key, EVP_sha256()) > 0, "sign");
}

int ScodeOf(const std::string& request)
{
    // The digits right after the first "Scode=" count: "Scode=12&a" gives 12, "Scode=" without
    // digits gives 0, and a request without it gives -1.
    const auto at = request.find("Scode=");
    if (at == std::string::npos) return -1;
    int code = 0;
    for (std::size_t i = at + 6; i < request.size() && std::isdigit(static_cast<unsigned char>(request[i])); ++i)
        code = code * 10 + (request[i] - '0');
    return code;
}

// A label cut or padded so that the value starts at column col.
std::string Field(const std::string& label, int col, const std::string& value)
{
    // Columns count from 1: "Result:" with column 11 is padded from 7 to 10 characters, so the
    // value begins at the eleventh.
    std::string l = label.substr(0, static_cast<std::size_t>(col - 1));
    l.resize(static_cast<std::size_t>(col - 1), ' ');
    return l + value + "\r\n";
}

const char* const kHeaders = "HTTP/1.1 200 OK\r\nDate: Mon, 01 Apr 2024 00:30:15 GMT\r\nServer: fake-relay\r\n"
                             "Content-Type: text/plain\r\n";

}  // namespace

FakeRelayServer::FakeRelayServer() : FakeRelayServer(Options{}) {}

FakeRelayServer::FakeRelayServer(const Options& options) : dir_("fakerelay"), does_(options.Does)
{
    KeyCert ca, otherCa, server;
    MakeCert(ca, "hx test relay CA", nullptr, "", 1);
    MakeCert(otherCa, "hx untrusted CA", nullptr, "", 2);
    // The CA file below holds only the first CA, so a certificate signed by the other one fails a
    // client's check against that file.
    MakeCert(server, options.CertHost, options.SignedByCa ? &ca : &otherCa, options.CertHost, 3, options.Expired);

    caFile_ = dir_ / "ca.pem";
    FILE* f = std::fopen(caFile_.c_str(), "wb");
    Check(f && PEM_write_X509(f, ca.cert) == 1, "CA file");
    std::fclose(f);

    SSL_CTX* ctx = SSL_CTX_new(TLS_server_method());
    Check(ctx, "context");
    ctx_ = ctx;
    Check(SSL_CTX_use_certificate(ctx, server.cert) == 1 && SSL_CTX_use_PrivateKey(ctx, server.key) == 1,
          "server certificate");

    listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    Check(listenFd_ >= 0, "socket");
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    // The port in the address is zero, so the system picks a free one, and getsockname writes it
    // back into the address.
    Check(::bind(listenFd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && ::listen(listenFd_, 16) == 0 &&
              ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&a), &len) == 0,
          "listen");
    port_ = ntohs(a.sin_port);
    Check(::pipe2(wakePipe_, O_CLOEXEC) == 0, "pipe");
    // Started last, since the thread uses the context, the listening socket and the pipe at once.
    thread_ = std::thread([this] { Serve(); });
}

FakeRelayServer::~FakeRelayServer()
{
    if (thread_.joinable()) {
        // The byte is never read, so the pipe stays readable: it first ends a WaitForClose in
        // progress and then the loop in Serve.
        const char c = 'x';
        [[maybe_unused]] auto n = ::write(wakePipe_[1], &c, 1);
        thread_.join();
    }
    for (int fd : {listenFd_, wakePipe_[0], wakePipe_[1]})
        if (fd >= 0) ::close(fd);
    SSL_CTX_free(static_cast<SSL_CTX*>(ctx_));
}

void FakeRelayServer::SetAnswer(int scode, const std::string& answer)
{
    std::lock_guard lock(mutex_);
    answers_[scode] = answer;
}

void FakeRelayServer::SetDefaultAnswer(const std::string& answer)
{
    std::lock_guard lock(mutex_);
    defaultAnswer_ = answer;
}

void FakeRelayServer::SetAnswerFor(const std::string& needle, const std::string& answer)
{
    std::lock_guard lock(mutex_);
    // A known needle is changed in place and so keeps its rank; a new one goes to the end, behind
    // those set earlier.
    for (auto& [n, a] : answersFor_)
        if (n == needle) {
            a = answer;
            return;
        }
    answersFor_.emplace_back(needle, answer);
}

std::vector<std::string> FakeRelayServer::Requests()
{
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [this] { return busy_ == 0; });
    return requests_;
}

std::vector<std::chrono::steady_clock::time_point> FakeRelayServer::AcceptTimes()
{
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [this] { return busy_ == 0; });
    return accepted_;
}

void FakeRelayServer::Serve()
{
    // A client that hung up must not end the test process.
    sigset_t pipe;
    // Blocked for this thread only; a write to a closed connection then returns an error instead
    // of raising a deadly signal.
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
    for (;;) {
        pollfd fds[2] = {{listenFd_, POLLIN, 0}, {wakePipe_[0], POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) continue;
        // Looked at before the listener, so shutdown wins over connections still waiting.
        if (fds[1].revents) return;
        if (!(fds[0].revents & POLLIN)) continue;
        // Counted busy before accept: a client's connect already completed
        // in the backlog, and Requests() must wait for it.
        {
            std::lock_guard lock(mutex_);
            ++busy_;
        }
        const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd >= 0) {
            {
                std::lock_guard lock(mutex_);
                accepted_.push_back(std::chrono::steady_clock::now());
            }
            Handle(fd);
            ::close(fd);
        }
        {
            std::lock_guard lock(mutex_);
            // Lowered only after Handle has stored the request and the socket is closed, so a
            // waiter that sees zero finds the complete record.
            --busy_;
        }
        idle_.notify_all();
    }
}

void FakeRelayServer::WaitForClose(int fd, void* ssl)
{
    for (;;) {
        pollfd fds[2] = {{fd, POLLIN, 0}, {wakePipe_[0], POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) continue;
        if (fds[1].revents) return;
        char buf[4096];
        // A null ssl means no handshake took place, so raw bytes are read instead of TLS data.
        if (ssl) {
            size_t got = 0;
            if (SSL_read_ex(static_cast<SSL*>(ssl), buf, sizeof buf, &got) != 1) return;
        } else if (::recv(fd, buf, sizeof buf, 0) <= 0) {
            return;
        }
    }
}

void FakeRelayServer::Handle(int fd)
{
    std::string received;
    // The client's handshake bytes are dropped unread by TLS, so the record for this connection is
    // an empty string.
    if (does_ == Behaviour::Silent) {
        WaitForClose(fd, nullptr);
        std::lock_guard lock(mutex_);
        requests_.push_back(received);
        return;
    }
    SSL* ssl = SSL_new(static_cast<SSL_CTX*>(ctx_));
    SSL_set_fd(ssl, fd);
    if (SSL_accept(ssl) == 1) {
        char buf[4096];
        size_t got = 0;
        // Stops at the empty line that ends the request's headers, or earlier when the client
        // closes or an error occurs; one read may already bring bytes beyond it.
        while (received.find("\r\n\r\n") == std::string::npos && SSL_read_ex(ssl, buf, sizeof buf, &got) == 1)
            received.append(buf, got);
        if (does_ != Behaviour::Answer) {
            size_t written = 0;
            if (does_ == Behaviour::HalfLine) SSL_write_ex(ssl, "HTTP/1.1 20", 11, &written);
            if (does_ == Behaviour::Endless) {
                const std::string chunk(16384, 'A');
                // Full chunks are sent until the limit is reached: 6104 chunks of 16384 bytes, a
                // little over 100 MB. A failed write, as when the client hangs up, ends it early.
                for (std::size_t sent = 0; sent < 100u * 1000 * 1000; sent += chunk.size())
                    if (SSL_write_ex(ssl, chunk.data(), chunk.size(), &written) != 1) break;
            }
            WaitForClose(fd, ssl);
            SSL_free(ssl);
            ERR_clear_error();
            std::lock_guard lock(mutex_);
            requests_.push_back(received);
            return;
        }
        // Copied under the lock and sent after its release, so a slow client does not block the
        // setters.
        std::string answer;
        {
            std::lock_guard lock(mutex_);
            const auto it = answers_.find(ScodeOf(received));
            answer = it != answers_.end() ? it->second : defaultAnswer_;
            // A matching needle overrides the answer found by Scode; the list is in the order of
            // setting, so the first match wins.
            for (const auto& [needle, a] : answersFor_)
                if (received.find(needle) != std::string::npos) {
                    answer = a;
                    break;
                }
        }
        size_t written = 0;
        SSL_write_ex(ssl, answer.data(), answer.size(), &written);
        // close_notify ends the client's reading; whatever it still sends
        // (the last empty line) is taken until it closes.
        SSL_shutdown(ssl);
        while (SSL_read_ex(ssl, buf, sizeof buf, &got) == 1) received.append(buf, got);
    }
    SSL_free(ssl);
    // OpenSSL's error queue belongs to the thread, not the connection; leftovers would otherwise
    // be carried into the next one.
    ERR_clear_error();
    std::lock_guard lock(mutex_);
    requests_.push_back(received);
}

std::string RelayNameField(const std::string& utf8)
{
    const std::string sjis = platform::Utf8ToSjis(utf8);
    // Four characters for each started group of three bytes, plus the terminating zero that
    // EVP_EncodeBlock writes: 4 bytes need 9. The returned length leaves the zero out, so the text
    // is cut to 8.
    std::string out(4 * ((sjis.size() + 2) / 3) + 1, '\0');
    const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                  reinterpret_cast<const unsigned char*>(sjis.data()), static_cast<int>(sjis.size()));
    out.resize(static_cast<std::size_t>(n));
    return out;
}

std::string RelayStatusAnswer(const std::string& status)
{
    return kHeaders + Field("Result:", 11, status);
}

std::string RelayStampedAnswer(const std::string& stamp, const std::string& status)
{
    return kHeaders + Field("Time:", 8, stamp) + Field("Result:", 11, status);
}

std::string RelayServerInfoAnswer(const std::string& status, const std::string& ftpHost,
                                  const std::string& ftpPassword, const std::vector<RelaySlotLines>& slots, bool cloud)
{
    std::string a = kHeaders + Field("Result:", 11, status) + Field("Ftp:", 8, ftpHost) + Field("Pwd:", 8, ftpPassword) +
                    "----\r\n";
    for (std::size_t i = 0; i < 10; ++i) {
        const RelaySlotLines s = i < slots.size() ? slots[i] : RelaySlotLines{};
        a += Field("SlotLabel:", 14, s.Label);
        a += Field("DataName:", 11, s.NameField);
        a += Field("Nendo:", 11, s.Nendo);
        a += Field("KishuDate:", 12, s.Kishu);
        a += Field("KimatuDate:", 12, s.Kimatu);
        a += Field("SendTime:", 11, s.Send);
        a += Field("Password:", 11, s.Password);
        a += Field("VersionCd:", 13, s.Version);
        a += Field("RecvTime:", 11, s.Recv);
        if (cloud) a += Field("ShareState:", 14, s.Share);
    }
    return a;
}

}  // namespace hxtest
