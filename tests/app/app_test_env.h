#pragma once
// Folders, registry and application identity of a test run of the program.
#include "tests/support/test_support.h"

#include <memory>
#include <string>
#include <vector>

namespace apptest {

// A temporary home for one run: every HX_* folder points into it, the
// program folder is the build's bin folder (which holds AppInfo.ini), and
// the registry names an installed accounting product of version `version`
// (none when empty).
class ProgramEnv {
public:
    explicit ProgramEnv(const std::string& version = "12.0.3");
    const std::string& Root() const { return dir_.Path(); }
    std::string DataRoot() const { return dir_.Path() + "/appdata/brentix/rideraridir"; }
    std::string SettingsFile() const { return DataRoot() + "/hxzaimu.ini"; }
    std::string RuntimeDir() const { return dir_.Path() + "/run"; }
    // The variables as NAME=value pairs, for a child process.
    std::vector<std::pair<std::string, std::string>> Variables() const;

private:
    hxtest::TempDir dir_{"hxapp"};
    std::vector<std::unique_ptr<hxtest::ScopedEnv>> env_;
};

}  // namespace apptest
