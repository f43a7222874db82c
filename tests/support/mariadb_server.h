#pragma once
// A MariaDB server for tests that load SQL scripts into a real peer: its own
// data folder made by mariadb-install-db in a temporary folder, mariadbd on
// 127.0.0.1 and a port that was free when it started, with its own socket,
// no grant checks. Stopped by its pid, and dies with the test process.
#include <string>
#include <sys/types.h>

namespace hxtest {

struct MariaDbResult {
    int exitCode = -1;
    std::string output;   // stdout and stderr of the client
};

class MariaDbServer {
public:
    MariaDbServer();     // starts the server; throws std::runtime_error when it cannot
    ~MariaDbServer();    // stops it and removes its folder
    MariaDbServer(const MariaDbServer&) = delete;
    MariaDbServer& operator=(const MariaDbServer&) = delete;

    int Port() const { return port_; }
    pid_t Pid() const { return pid_; }
    const std::string& RootFolder() const { return root_; }

    // Runs the mariadb client (UTF-8 connection) over TCP with the file as its input.
    MariaDbResult RunScript(const std::string& path, const std::string& database = "") const;
    // One statement; the output in batch form (tab-separated, no column names).
    MariaDbResult Query(const std::string& sql, const std::string& database = "") const;

    void Stop();

private:
    bool Launch(int port);
    MariaDbResult RunClient(const std::string& inputFile, const std::string& database) const;
    std::string root_;
    int port_ = 0;
    pid_t pid_ = -1;
};

}  // namespace hxtest
