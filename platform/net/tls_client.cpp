#include "platform/net/tls_client.h"
#include "platform/system_error_text.h"

#include <arpa/inet.h>
#include <csignal>
#include <ctime>
#include <netdb.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>

namespace platform {
namespace {

std::string OpenSslErrors()
{
    std::string text;
    while (unsigned long e = ERR_get_error()) {
        char buf[256];
        ERR_error_string_n(e, buf, sizeof buf);
        if (!text.empty()) text += "; ";
        text += buf;
    }
    return text;
}

bool IsIpLiteral(const std::string& host)
{
    unsigned char buf[sizeof(in6_addr)];
    return ::inet_pton(AF_INET, host.c_str(), buf) == 1 || ::inet_pton(AF_INET6, host.c_str(), buf) == 1;
}

// A peer that closed its end must not kill the program with SIGPIPE: the
// signal is blocked for this thread while OpenSSL writes, and one raised by
// that write is taken back before the old mask returns.
class SigpipeBlock {
public:
    SigpipeBlock()
    {
        sigemptyset(&set_);
        sigaddset(&set_, SIGPIPE);
        sigset_t pending;
        sigpending(&pending);
        wasPending_ = sigismember(&pending, SIGPIPE) == 1;
        pthread_sigmask(SIG_BLOCK, &set_, &old_);
    }
    ~SigpipeBlock()
    {
        if (!wasPending_) {
            sigset_t pending;
            sigpending(&pending);
            if (sigismember(&pending, SIGPIPE) == 1) {
                const timespec zero{};
                sigtimedwait(&set_, nullptr, &zero);
            }
        }
        pthread_sigmask(SIG_SETMASK, &old_, nullptr);
    }
    SigpipeBlock(const SigpipeBlock&) = delete;
    SigpipeBlock& operator=(const SigpipeBlock&) = delete;
private:
    sigset_t set_, old_;
    bool wasPending_ = false;
};

int ConnectSocket(const TlsEndpoint& ep)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    const std::string port = std::to_string(ep.Port);
    if (const int rc = ::getaddrinfo(ep.Host.c_str(), port.c_str(), &hints, &list); rc != 0)
        throw NetError(NetError::Kind::Resolve, "ホスト名 " + ep.Host + " を解決できません: " + HostLookupErrorText(rc));
    int fd = -1;
    for (addrinfo* a = list; a && fd < 0; a = a->ai_next) {
        fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0) continue;
        if (::connect(fd, a->ai_addr, a->ai_addrlen) != 0) {
            ::close(fd);
            fd = -1;
        }
    }
    ::freeaddrinfo(list);
    if (fd < 0)
        throw NetError(NetError::Kind::Connect, ep.Host + ":" + port + " に接続できません。");
    return fd;
}

}  // namespace

struct TlsConnection::Impl {
    SSL_CTX* ctx = nullptr;
    SSL* ssl = nullptr;
    int fd = -1;
    bool open = false;
    std::string buffer;
    bool eof = false;

    ~Impl()
    {
        if (ssl) {
            if (open) {
                SigpipeBlock block;
                SSL_shutdown(ssl);
            }
            SSL_free(ssl);
        }
        if (fd >= 0) ::close(fd);
        if (ctx) SSL_CTX_free(ctx);
        ERR_clear_error();
    }

    [[noreturn]] void Fail(NetError::Kind kind, const std::string& what)
    {
        open = false;
        throw NetError(kind, what);
    }
};

TlsConnection::TlsConnection(const TlsEndpoint& ep) : impl_(std::make_unique<Impl>())
{
    Impl& m = *impl_;
    ERR_clear_error();
    m.ctx = SSL_CTX_new(TLS_client_method());
    if (!m.ctx) m.Fail(NetError::Kind::Handshake, "TLSの初期化に失敗しました: " + OpenSslErrors());
    SSL_CTX_set_verify(m.ctx, SSL_VERIFY_PEER, nullptr);
    // Servers of HTTP/1.0 answers often close without close_notify.
    SSL_CTX_set_options(m.ctx, SSL_OP_IGNORE_UNEXPECTED_EOF);
    const int caOk = ep.CaFile.empty() ? SSL_CTX_set_default_verify_paths(m.ctx)
                                       : SSL_CTX_load_verify_locations(m.ctx, ep.CaFile.c_str(), nullptr);
    if (caOk != 1)
        m.Fail(NetError::Kind::Handshake, "CA証明書 " + (ep.CaFile.empty() ? std::string("(システム)") : ep.CaFile) +
                                             " を読み込めません: " + OpenSslErrors());

    m.fd = ConnectSocket(ep);
    m.ssl = SSL_new(m.ctx);
    if (!m.ssl || SSL_set_fd(m.ssl, m.fd) != 1)
        m.Fail(NetError::Kind::Handshake, "TLSの初期化に失敗しました: " + OpenSslErrors());
    if (IsIpLiteral(ep.Host)) {
        X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(m.ssl), ep.Host.c_str());
    } else {
        SSL_set_tlsext_host_name(m.ssl, ep.Host.c_str());
        SSL_set_hostflags(m.ssl, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
        SSL_set1_host(m.ssl, ep.Host.c_str());
    }
    int rc;
    {
        SigpipeBlock block;
        rc = SSL_connect(m.ssl);
    }
    if (rc != 1) {
        const long verify = SSL_get_verify_result(m.ssl);
        std::string detail = OpenSslErrors();
        if (verify != X509_V_OK) detail = std::string(X509_verify_cert_error_string(verify)) + "; " + detail;
        m.Fail(NetError::Kind::Handshake, ep.Host + " とのTLS接続に失敗しました: " + detail);
    }
    m.open = true;
}

TlsConnection::~TlsConnection() = default;

void TlsConnection::Write(std::string_view bytes)
{
    Impl& m = *impl_;
    if (!m.open) m.Fail(NetError::Kind::Transfer, "接続は閉じられています。");
    while (!bytes.empty()) {
        size_t written = 0;
        int rc;
        {
            SigpipeBlock block;
            rc = SSL_write_ex(m.ssl, bytes.data(), bytes.size(), &written);
        }
        if (rc != 1) m.Fail(NetError::Kind::Transfer, "送信に失敗しました: " + OpenSslErrors());
        bytes.remove_prefix(written);
    }
}

bool TlsConnection::ReadLine(std::string& line)
{
    Impl& m = *impl_;
    for (;;) {
        if (const auto lf = m.buffer.find('\n'); lf != std::string::npos) {
            line.assign(m.buffer, 0, lf);
            m.buffer.erase(0, lf + 1);
            if (!line.empty() && line.back() == '\r') line.pop_back();
            return true;
        }
        if (m.eof) {
            if (m.buffer.empty()) return false;
            line.swap(m.buffer);
            m.buffer.clear();
            if (!line.empty() && line.back() == '\r') line.pop_back();
            return true;
        }
        if (!m.open) m.Fail(NetError::Kind::Transfer, "接続は閉じられています。");
        char chunk[4096];
        size_t got = 0;
        const int rc = SSL_read_ex(m.ssl, chunk, sizeof chunk, &got);
        if (rc == 1) {
            m.buffer.append(chunk, got);
            continue;
        }
        const int err = SSL_get_error(m.ssl, rc);
        if (err == SSL_ERROR_ZERO_RETURN) {
            m.eof = true;
            continue;
        }
        m.Fail(NetError::Kind::Transfer, "受信に失敗しました: " + OpenSslErrors());
    }
}

}  // namespace platform
