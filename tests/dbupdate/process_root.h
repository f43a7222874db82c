#pragma once
// The settings of a program that runs the update in a data root of its own
// (the kill tests' child, the benchmark): data/ with the control database,
// data/d1/ with the company database, log/, work/, temp/, docs/ and bin/.
#include "db/common/accrecord.h"

#include <filesystem>
#include <string>

namespace dutest {

inline void UseProcessRoot(const std::string& root)
{
    for (const char* sub : {"/data/d1", "/log", "/work", "/temp", "/docs", "/bin"})
        std::filesystem::create_directories(root + sub);
    SystemDef.SysDir = root + "/data";
    SystemDef.DataDir = root + "/data/d1";
    SystemDef.LogFolder = root + "/log";
    SystemDef.WinTempFolder = root + "/work";
    SystemDef.TempFolder = root + "/temp";
    SystemDef.DocumentsFolder = root + "/docs";
    SystemDef.ExeFolder = root + "/bin";
    SystemDef.SqlFolder = std::string(HX_BINARY_DIR) + "/sql";
    SystemDef.ComputerName = "PC01";
    SystemDef.OpCode = 100010001;
    SystemDef.DbUser = "HALVEX";
    SystemDef.DbPassword = "tarnix";
    AccInf.DATATYPE = 1;   // a corporation, as the data selection loads it
    AccInf.CODETYPE = 1;
}

}  // namespace dutest
