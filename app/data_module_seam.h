#pragma once
// The data module DM is created once by the start-up and lives to the end of
// the program. The start-up creates it through this factory so that tests
// can make the creation fail; the default is the data module's own
// CreateDataModule.
#include <functional>

using TDataModuleFactory = std::function<void()>;

// Replaces the factory; an empty one restores the default. Returns the previous one.
TDataModuleFactory SetDataModuleFactory(TDataModuleFactory factory);
// Creates the data module; throws when it cannot be made.
void CreateProgramDataModule();
// Frees it (at the end of the program).
void FreeProgramDataModule();
