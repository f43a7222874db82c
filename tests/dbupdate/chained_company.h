#pragma once
// The company database of the first data version (the 0.1.0 fixture, as a
// corporation, with a few hundred journal entries) brought to 12.0.0 by the
// update run: the runner's Setup and OK, every step through isql-fb. Made once
// per build, with copies of it at some of the versions on the way.
#include <string>
#include <vector>

namespace dutest {

// The versions the chain keeps a copy at (besides 12.0.0).
const std::vector<std::string>& ChainedVersions();
// The journal entries of the chain's database: SWKREC 1 to this.
constexpr int kChainedEntries = 300;

// The database at 12.0.0, or at one of ChainedVersions(). The first caller
// makes them in its own data root: the control database connected, nothing
// at SystemDef.DataDir's company file; the globals are as they were afterwards.
std::string ChainedCompanyTemplate();
std::string ChainedCompanyAt(const std::string& version);

// The update run on SystemDef.DataDir's company database, as the update form
// runs it; a failure throws with what the run showed.
void RunCompanyUpdate();

}  // namespace dutest
