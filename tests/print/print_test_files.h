#pragma once
// Print files for the renderer's tests: UTF-8 text written as the engine
// reads it (Shift-JIS).
#include "platform/sjis.h"

#include <array>
#include <cstdio>
#include <fstream>
#include <string>

inline std::string WriteSjisFile(const std::string& path, const std::string& utf8)
{
    std::ofstream(path, std::ios::binary) << platform::Utf8ToSjis(utf8);
    return path;
}

// What a shell command writes to its standard output (pdfinfo, pdftotext).
inline std::string Output(const std::string& command)
{
    std::string out;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return out;
    std::array<char, 4096> buffer{};
    while (std::size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe)) out.append(buffer.data(), n);
    ::pclose(pipe);
    return out;
}
