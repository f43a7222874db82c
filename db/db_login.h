#pragma once
// The database login used before the data-server settings file names one.
// It is a setting, not a constant in the code: AppInfo.ini beside the program,
// section [Database], keys User and Password; the defaults when the file or
// the keys are missing are the installation's "HALVEX" and "tarnix".
#include <string>

struct TDbLoginDefaults {
    std::string User = "HALVEX";
    std::string Password = "tarnix";
};

// Reads the login from the AppInfo.ini at appInfoPath (missing file or keys:
// the defaults).
TDbLoginDefaults ReadDbLoginDefaults(const std::string& appInfoPath);
