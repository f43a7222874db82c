#pragma once
// A real Firebird server for client/server tests: /usr/sbin/firebird started
// from a root folder of its own (firebird.conf, a copy of the security
// database (an empty one made once per build) with its own SYSDBA password, intl/, lock folder), listening on
// 127.0.0.1 only, on a port that was free when it started (several test runs
// share the machine). It is stopped by its pid, and dies with the test process.
// Tests address it as "localhost/<port>:<absolute path>". Its server-side
// file routines (udr/) serve the control databases hxaccdef.fdb that tests
// make one or two folders below their own <tmp>/hx-* folders, besides those
// HX_SERVER_CONTROL_DB of the environment names.
#include <string>
#include <sys/types.h>

namespace hxtest {

class FirebirdServer {
public:
    // Starts the server; throws std::runtime_error when it cannot. extraConf:
    // further lines of the server's firebird.conf.
    explicit FirebirdServer(std::string extraConf = {});
    ~FirebirdServer();   // stops it
    FirebirdServer(const FirebirdServer&) = delete;
    FirebirdServer& operator=(const FirebirdServer&) = delete;

    int Port() const { return port_; }
    pid_t Pid() const { return pid_; }
    bool Running() const { return pid_ > 0; }
    // "localhost/<port>", the host part of a connection string.
    std::string Host() const;
    // "localhost/<port>:<path>".
    std::string DatabaseName(const std::string& path) const { return Host() + ":" + path; }
    const std::string& User() const { return user_; }
    const std::string& Password() const { return password_; }
    const std::string& RootFolder() const { return root_; }

    // Stops the server (SIGTERM, then SIGKILL after 10 s) and waits for it.
    void Stop();
    // Starts it again on the same port (after Stop).
    void Start();

private:
    bool Launch(int port);
    static void WriteFileText(const std::string& path, const std::string& text);
    std::string root_;
    std::string extraConf_;
    std::string user_ = "SYSDBA";
    std::string password_;
    int port_ = 0;
    pid_t pid_ = -1;
};

}  // namespace hxtest
