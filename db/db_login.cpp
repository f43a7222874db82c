/*
 * Supplies the login name and password from an INI file, with the struct's defaults as fallback.
 */
#include "db/db_login.h"

#include "platform/inifile.h"

#include <filesystem>

TDbLoginDefaults ReadDbLoginDefaults(const std::string& appInfoPath)
{
    TDbLoginDefaults d;
    std::error_code ec;
    if (!std::filesystem::exists(appInfoPath, ec)) return d;
    try {
        platform::IniFile ini(appInfoPath);
        d.User = ini.ReadString("Database", "User", d.User);
        d.Password = ini.ReadString("Database", "Password", d.Password);
    } catch (const std::exception&) {
        // A fresh struct, since User may already hold the file's value.
        return TDbLoginDefaults();
    }
    return d;
}
