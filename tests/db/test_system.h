#pragma once
// The settings the database tests and their child programs run with: the
// data root, the log folder, and the operator and database user of the
// tests' data roots.
#include "db/common/accrecord.h"

#include <string>

namespace dmtest {

inline void SetTestSystem(const std::string& sysDir, const std::string& dataDir, const std::string& logFolder)
{
    SystemDef.SysDir = sysDir;
    SystemDef.DataDir = dataDir;
    SystemDef.LogFolder = logFolder;
    SystemDef.ComputerName = "PC01";
    SystemDef.OpCode = 100010001;
    SystemDef.DbUser = "HALVEX";
    SystemDef.DbPassword = "tarnix";
}

}  // namespace dmtest
