#pragma once
// Small helpers that several sources of the data module and its users share.
#include "platform/firebird/database.h"
#include "platform/firebird/fb_error.h"
#include "platform/firebird/query.h"

#include <charconv>
#include <string>

namespace dbhelp {

// ASCII letters to upper case; every other byte stays.
inline std::string AsciiUpper(std::string s)
{
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

// ASCII letters to lower case; every other byte stays.
inline std::string AsciiLower(std::string s)
{
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// Trim of the Pascal runtime: spaces and control characters at both ends.
inline std::string TrimControls(const std::string& s)
{
    std::size_t b = 0, e = s.size();
    while (b < e && static_cast<unsigned char>(s[b]) <= ' ') ++b;
    while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ') --e;
    return s.substr(b, e - b);
}

// Spaces, tabs, carriage returns and line feeds removed at both ends.
inline std::string TrimWhitespace(const std::string& s)
{
    const auto b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return std::string();
    return s.substr(b, s.find_last_not_of(" \t\r\n") - b + 1);
}

// The whole text as a decimal int (no blanks, no "+"); 0 otherwise.
inline int IntOrZero(const std::string& s)
{
    int v = 0;
    const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    return (r.ec == std::errc() && r.ptr == s.data() + s.size()) ? v : 0;
}

inline bool Contains(const std::string& text, const std::string& part)
{
    return !part.empty() && text.find(part) != std::string::npos;
}

// The path up to its last "/"; empty without one.
inline std::string ParentFolder(const std::string& path)
{
    const auto p = path.find_last_of('/');
    return p == std::string::npos ? std::string() : path.substr(0, p);
}

// Closed, or forced closed when the engine refuses.
inline void CloseQuietly(platform::fb::Database& db)
{
    try {
        db.Close();
    } catch (const platform::fb::FbError&) {
        db.ForceClose();
    }
}

// Closed and emptied for the next statement.
inline void ResetQuery(platform::fb::Query& q)
{
    q.Close();
    q.SQL.Clear();
}

}  // namespace dbhelp
