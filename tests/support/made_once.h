#pragma once
// Things the tests make once per build and copy: database templates, demo roots.
#include "tools/demo_data.h"

#include <functional>
#include <string>
#include <vector>

namespace hxtest {

// A short hex key of the files' contents, for names of things made from them.
std::string ContentKey(const std::vector<std::string>& files);

// <build>/test-db-templates/<name>, made once per build: the first caller
// makes it through make(part) into a part path that is then renamed, under a
// lock, so that parallel test programs make it once.
std::string MadeOncePerBuild(const std::string& name, const std::function<void(const std::string& part)>& make);

// The demo data root of schematool::CreateDemoRoot with its databases copied
// from the test templates and left without forced writes (a custom schemaDir
// still runs the schema files).
schematool::DemoRoot CreateDemoRoot(schematool::DemoOptions options);

// The same root made once per build for these options (their seed and entry
// count) and copied into options.appDataDir, its data list pointed at the
// copy: for tests that use a demo root, not for tests of its generator. With
// a custom schema or database maker it is CreateDemoRoot.
schematool::DemoRoot CopyOfDemoRoot(schematool::DemoOptions options);

}  // namespace hxtest
