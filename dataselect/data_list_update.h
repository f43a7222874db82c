#pragma once
// The data-list row written when the data module disconnects a company
// database with the list-update flag: the registered row of the folder takes
// the company's name, fiscal year and period, kinds, person in charge, data
// version and cloud-share flag from the database's summary.
#include "db/data_info_rec.h"

#include <string>

// Writes the folder's row (in the list of the current location mode and data
// place); a folder that is not registered is left alone. Failures are reported.
void UpdateDataListFromInfo(const std::string& folder, const TDataInfomationRec& rec);

// Makes the data module's disconnect write the row (DataListUpdateProc).
void InstallDataListUpdate();
