#include "app/data_module_seam.h"

namespace {

// The data module of the database layer is not part of the program yet;
// until it is, the default creates nothing.
void DefaultFactory() {}

TDataModuleFactory& Factory()
{
    static TDataModuleFactory factory = DefaultFactory;
    return factory;
}

}  // namespace

TDataModuleFactory SetDataModuleFactory(TDataModuleFactory factory)
{
    TDataModuleFactory previous = Factory();
    Factory() = factory ? std::move(factory) : TDataModuleFactory(DefaultFactory);
    return previous;
}

void CreateDataModule() { Factory()(); }

void FreeDataModule() {}
