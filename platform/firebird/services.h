#pragma once
// The Firebird services manager: backup, restore, validation and the server's
// list of attached databases. An empty host uses the embedded engine's
// services; otherwise "host" or "host/port" names the server.
#include "platform/firebird/fb_error.h"

#include <functional>
#include <string>
#include <vector>

namespace Firebird {
class IService;
}

namespace platform::fb {

struct ServerDbInfo {
    int attachments = 0;
    int databases = 0;
    std::vector<std::string> names;   // the files open on the server
};

class ServiceManager {
public:
    ServiceManager() = default;
    ~ServiceManager();
    ServiceManager(const ServiceManager&) = delete;
    ServiceManager& operator=(const ServiceManager&) = delete;

    std::string Host;       // "" embedded, "localhost", "localhost/3051"
    std::string User;
    std::string Password;   // never logged by this layer

    void Attach();
    void Detach();
    bool Attached() const { return svc_ != nullptr; }

    // Each returns the service's output lines; a failure throws FbError.
    // onLine, when set, sees every line as it arrives.
    using LineSink = std::function<void(const std::string&)>;
    std::vector<std::string> Backup(const std::string& database, const std::string& backupFile,
                                    bool verbose = false, const LineSink& onLine = {});
    std::vector<std::string> Restore(const std::string& backupFile, const std::string& database,
                                     bool replace, int pageSize = 0, bool verbose = false,
                                     const LineSink& onLine = {});
    // Full validation (gfix -v -full); the lines report what was found.
    std::vector<std::string> Validate(const std::string& database, const LineSink& onLine = {});
    // The same with the service's option flags (isc_spb_bkp_*, isc_spb_res_*,
    // isc_spb_rpr_* values) and, for a restore, the page buffers (0: default).
    std::vector<std::string> BackupWith(const std::string& database, const std::string& backupFile, int options,
                                        bool verbose, const LineSink& onLine = {});
    std::vector<std::string> RestoreWith(const std::string& backupFile, const std::string& database, int options,
                                         int pageSize, int buffers, bool verbose, const LineSink& onLine = {});
    // A restore that reads the backup from source instead of a file (the
    // service's standard input): source fills buf with up to max bytes and
    // gives how many, 0 at the end; an exception from it ends the restore.
    using ByteSource = std::function<std::size_t(char* buf, std::size_t max)>;
    std::vector<std::string> RestoreFromSource(const ByteSource& source, const std::string& database, int options,
                                               int pageSize, int buffers, bool verbose, const LineSink& onLine = {});
    std::vector<std::string> ValidateWith(const std::string& database, int options, const LineSink& onLine = {});
    ServerDbInfo DatabaseInfo();
    std::string ServerVersion();

private:
    std::vector<std::string> RunAndCollect(const std::vector<unsigned char>& spb, const LineSink& onLine);
    std::vector<std::string> RunFeeding(const std::vector<unsigned char>& spb, const ByteSource& source,
                                        const LineSink& onLine);
    std::vector<unsigned char> RestoreBlock(const std::string& backupFile, const std::string& database, int options,
                                            int pageSize, int buffers, bool verbose);
    Firebird::IService* svc_ = nullptr;
};

}  // namespace platform::fb
