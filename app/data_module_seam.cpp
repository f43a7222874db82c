/*
 * Keeps one replaceable creation function for the data module; CreateProgramDataModule runs the
 * one set last, while freeing does not depend on it.
 */
#include "app/data_module_seam.h"

#include "db/data_module.h"

namespace {

void DefaultFactory() { CreateDataModule(); }

TDataModuleFactory& Factory()
{
    static TDataModuleFactory factory = DefaultFactory;
    return factory;
}

}  // namespace

TDataModuleFactory SetDataModuleFactory(TDataModuleFactory factory)
{
    TDataModuleFactory previous = Factory();
    // The stored function is therefore never empty when called.
    Factory() = factory ? std::move(factory) : TDataModuleFactory(DefaultFactory);
    return previous;
}

void CreateProgramDataModule() { Factory()(); }

void FreeProgramDataModule() { FreeDataModule(); }
