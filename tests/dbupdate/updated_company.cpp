// The company database of the update steps for the journal writer's tests:
// the 0.1.0 fixture taken through every company step up to 2.0.4 (as a
// corporation), once per build, then copied.
#include "tests/dbupdate/company_templates.h"

#include <string>

namespace exchtest {

void MakeUpdatedCompanyDb(const std::string& path) { dutest::CopyCompanyAtStep("2.0.4", path); }

}  // namespace exchtest
