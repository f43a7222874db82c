#pragma once
// Spaces and tabs removed at both ends (what the edit models ignore around typed text).
#include <string>

inline std::string TrimSpacesAndTabs(const std::string& s)
{
    const auto b = s.find_first_not_of(" \t");
    if (b == std::string::npos) return {};
    return s.substr(b, s.find_last_not_of(" \t") - b + 1);
}
