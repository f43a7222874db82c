#pragma once
// Stand-in for the FTP component: one FTP session over libcurl, passive
// mode (PASV), binary transfers, logged in on Connect, no TLS. The calls
// block within the account's limits: Limits.ConnectMs to connect (control
// and data connections), Limits.IoMs (in whole seconds) without progress of
// a transfer or without a reply on the control connection. A failure throws
// NetError (Kind::Connect for the log-in, else Kind::Transfer). No Qt here.
#include "platform/net/tls_client.h"

#include <cstdint>
#include <memory>
#include <string>

namespace platform {

struct FtpAccount {
    std::string Host;
    int Port = 21;
    std::string User;
    std::string Password;
    NetLimits Limits;
};

class FtpClient {
public:
    explicit FtpClient(FtpAccount account);
    ~FtpClient();
    FtpClient(const FtpClient&) = delete;
    FtpClient& operator=(const FtpClient&) = delete;

    // Connects and logs in.
    void Connect();
    // Changes to a folder ("/03": from the root; "03": from the log-in folder).
    void ChangeDir(const std::string& dir);
    // Size of a file in the current folder (SIZE); -1 when there is none.
    std::int64_t Size(const std::string& name);
    void Rename(const std::string& from, const std::string& to);
    void Delete(const std::string& name);
    // Stores a local file under name, replacing a file of that name.
    void Put(const std::string& localPath, const std::string& name);
    // Fetches name into a new local file (written beside and renamed).
    void Get(const std::string& name, const std::string& localPath);
    // QUIT and close; never throws.
    void Disconnect() noexcept;
    bool Connected() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace platform
