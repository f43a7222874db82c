#pragma once
// The demo data root that scripts/demo-root makes with the real generator,
// made once per build and shared by the suites that read it.
#include <string>

namespace schematest {

struct DemoRootMade {
    std::string folder;    // <folder>/appdata: the folder the script was given
    std::string output;    // the script's own messages
    std::string printed;   // what the generator printed (its journal totals)
};

// scripts/demo-root <folder>/appdata hxdemo, run once per build of the
// generator, the script and the sources its stamp covers. Throws when the
// script fails (nothing is kept then).
const DemoRootMade& DemoRootMadeByScript();

// A generator for scripts/demo-root that does what hxdemo does, in a copy:
// it refuses a data root that is there already and otherwise copies the data
// root and registry file of DemoRootMadeByScript (without the script's stamp).
// Written into folder; its path.
std::string CopyingGenerator(const std::string& folder);

}  // namespace schematest
