#pragma once
// Print files for the renderer's tests: UTF-8 text written as the engine
// reads it (Shift-JIS).
#include "platform/sjis.h"

#include <fstream>
#include <string>

inline std::string WriteSjisFile(const std::string& path, const std::string& utf8)
{
    std::ofstream(path, std::ios::binary) << platform::Utf8ToSjis(utf8);
    return path;
}
