#pragma once
// The company database of the first data version (the 0.1.0 fixture, as a
// corporation) brought to 12.0.0 by the update run: the runner's Setup and OK,
// every step through isql-fb. Made once per build and copied.
#include <string>

namespace dutest {

// The template's path. The first caller makes it in its own data root: the
// control database connected, nothing at SystemDef.DataDir's company file;
// the globals are as they were afterwards.
std::string ChainedCompanyTemplate();

// The update run on SystemDef.DataDir's company database, as the update form
// runs it; a failure throws with what the run showed.
void RunCompanyUpdate();

}  // namespace dutest
