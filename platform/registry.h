#pragma once
// The read-only registry as an ini-style store file (RegistryFile()): each
// section is a full key path such as
//   [HKEY_LOCAL_MACHINE\SOFTWARE\BRENTIX\RIDERARIDIR12]
//   Product=...
//   Version=12.0.3
// Key paths compare case-insensitively, as in the registry; a leading or
// trailing "\" of a path is ignored. Subkeys are the sections one level below.
#include <optional>
#include <string>
#include <vector>

namespace platform {

class IniFile;

class RegistryStore {
public:
    static constexpr const char* LocalMachine = "HKEY_LOCAL_MACHINE";
    static constexpr const char* CurrentUser = "HKEY_CURRENT_USER";

    explicit RegistryStore(std::string file = {});   // empty: RegistryFile()
    ~RegistryStore();

    bool KeyExists(const std::string& root, const std::string& key) const;
    std::vector<std::string> SubKeyNames(const std::string& root, const std::string& key) const;
    std::optional<std::string> ReadString(const std::string& root, const std::string& key, const std::string& name) const;
    // Decimal, "dword:<hex>" or "0x<hex>".
    std::optional<long long> ReadInteger(const std::string& root, const std::string& key, const std::string& name) const;

private:
    static std::string FullKey(const std::string& root, const std::string& key);
    IniFile* ini_;
};

}  // namespace platform
