#pragma once
// The 0.1.0 fixture taken through the company steps up to one of a few
// versions, as a corporation (DATATYPE 1, CODETYPE 1, no branches). Each is
// made once per build from the one before it, so that the programs that start
// at different versions share the steps they have in common.
#include <string>
#include <vector>

namespace dutest {

// The versions there is a template at, in order.
const std::vector<std::string>& CompanyStepVersions();

// The template at version (one of CompanyStepVersions()); the globals are as
// they were afterwards.
std::string CompanyAtStep(const std::string& version);

// A copy of that template at path (a file already there is replaced).
void CopyCompanyAtStep(const std::string& version, const std::string& path);

}  // namespace dutest
