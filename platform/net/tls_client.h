#pragma once
// One TLS client connection over OpenSSL: connect, write bytes, read lines.
// The server's certificate chain is verified against the system's CA store
// or a given CA file, and its name against the host connected to; the TLS
// library's default protocol versions apply. Nothing here times out: every
// call blocks until the peer answers or the connection breaks.
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

namespace platform {

// Where to connect and whom to trust.
struct TlsEndpoint {
    std::string Host;     // DNS name or IP literal; also the name the certificate must carry
    int Port = 443;
    std::string CaFile;   // PEM file of trusted CAs; empty: the system's CA store
};

// A failed connect, handshake, verification, write or read.
class NetError : public std::runtime_error {
public:
    enum class Kind { Resolve, Connect, Handshake, Transfer };
    NetError(Kind kind, const std::string& what) : std::runtime_error(what), kind_(kind) {}
    Kind GetKind() const { return kind_; }
private:
    Kind kind_;
};

class TlsConnection {
public:
    // Resolves, connects (each address in turn) and completes the verified
    // handshake; throws NetError when any of it fails. No byte of the caller
    // has been sent at that point.
    explicit TlsConnection(const TlsEndpoint& endpoint);
    ~TlsConnection();   // sends close_notify when still open, closes the socket
    TlsConnection(const TlsConnection&) = delete;
    TlsConnection& operator=(const TlsConnection&) = delete;

    // Writes all bytes in one go; throws NetError on failure.
    void Write(std::string_view bytes);
    // The next line up to LF, without the LF and a CR before it. False at
    // the end of the stream (a last unterminated line is still returned
    // first); throws NetError when the connection breaks.
    bool ReadLine(std::string& line);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace platform
