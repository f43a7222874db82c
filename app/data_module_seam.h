#pragma once
// The data module DM is created once by the start-up and lives to the end of
// the program. Its creation goes through this factory so that the program
// entry does not depend on how the module is made (and tests can make it fail).
#include <functional>

using TDataModuleFactory = std::function<void()>;

// Replaces the factory; an empty one restores the default. Returns the previous one.
TDataModuleFactory SetDataModuleFactory(TDataModuleFactory factory);
// Creates the data module; throws when it cannot be made.
void CreateDataModule();
// Frees it (at the end of the program).
void FreeDataModule();
