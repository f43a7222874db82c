#pragma once
// The schema of a database as `isql-fb -x` extracts it, cut into statements
// and put in an order of its own, for comparing two databases both ways.
#include "platform/firebird/fb_environment.h"
#include "platform/process.h"
#include "platform/sjis.h"
#include "tests/support/test_support.h"

#include <algorithm>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace dutest {

// What the extracts of two databases may differ in, and why. Each entry is a
// normalisation the comparison applies to both sides.
struct AllowedDifference {
    const char* what;
    const char* reason;
};
inline const std::vector<AllowedDifference>& AllowedSchemaDifferences()
{
    static const std::vector<AllowedDifference> list = {
        {"the order of a table's columns",
         "the update steps add columns at the end (ALTER TABLE ... ADD), the schema file writes each table whole"},
    };
    return list;
}

inline std::string TrimEnd(std::string s)
{
    while (!s.empty() && (s.back() == ' ' || s.back() == '\r' || s.back() == '\t')) s.pop_back();
    return s;
}

// A CREATE TABLE statement with its column lines sorted (the constraints
// inside it keep their place at the end).
inline std::string SortedColumns(const std::string& create)
{
    const std::size_t open = create.find('(');
    const std::size_t close = create.rfind(')');
    if (open == std::string::npos || close == std::string::npos || close < open) return create;
    std::vector<std::string> columns, constraints;
    std::string item;
    std::istringstream body(create.substr(open + 1, close - open - 1));
    for (std::string line; std::getline(body, line);) {
        std::string t = line;
        t.erase(0, t.find_first_not_of(' '));
        t = TrimEnd(t);
        if (!item.empty()) item += "\n";
        item += t;
        if (!t.empty() && t.back() == ',') {
            item.pop_back();
            (item.rfind("CONSTRAINT ", 0) == 0 ? constraints : columns).push_back(item);
            item.clear();
        }
    }
    if (!item.empty()) (item.rfind("CONSTRAINT ", 0) == 0 ? constraints : columns).push_back(item);
    std::sort(columns.begin(), columns.end());
    std::string out = create.substr(0, open) + "(";
    for (const auto& c : columns) out += "\n  " + c + ",";
    for (const auto& c : constraints) out += "\n  " + c + ",";
    if (out.back() == ',') out.pop_back();
    return out + create.substr(close);
}

// The statements of an extract (comments and empty lines between statements
// left out; SET TERM followed), sorted.
inline std::vector<std::string> SchemaStatements(const std::string& extract)
{
    std::vector<std::string> out;
    std::string term = ";", current;
    std::istringstream in(extract);
    for (std::string raw; std::getline(in, raw);) {
        const std::string line = TrimEnd(raw);
        std::string t = line;
        t.erase(0, t.find_first_not_of(' '));
        if (t.rfind("SET TERM ", 0) == 0) {
            std::istringstream words(t.substr(9));
            words >> term;
            continue;
        }
        const bool comment = t.rfind("/*", 0) == 0 && t.size() >= 4 && t.compare(t.size() - 2, 2, "*/") == 0;
        if (current.empty() && (t.empty() || comment)) continue;
        current += (current.empty() ? "" : "\n") + line;
        if (t.size() >= term.size() && t.compare(t.size() - term.size(), term.size(), term) == 0) {
            out.push_back(current.rfind("CREATE TABLE ", 0) == 0 ? SortedColumns(current) : current);
            current.clear();
        }
    }
    if (!current.empty()) out.push_back(current);
    std::sort(out.begin(), out.end());
    return out;
}

// `isql-fb -x` of a database in the connection character set SJIS_0208, as UTF-8.
inline std::string IsqlExtract(const std::string& path)
{
    platform::fb::PrepareFirebirdEnvironment();
    hxtest::TempDir dir("hx-extract");
    platform::ProcessOptions options;
    options.stdoutFile = dir / "extract.sql";
    options.mergeStderr = true;
    const platform::ProcessResult r = platform::RunProcess({"isql-fb", "-x", "-ch", "SJIS_0208", path}, options);
    const std::string bytes = hxtest::ReadFileBytes(options.stdoutFile);
    if (!r.started || r.exitCode != 0) throw std::runtime_error("isql-fb -x " + path + " failed: " + bytes);
    return platform::SjisToUtf8(bytes);
}

// The statements of each extract that the other lacks, as one text ("" when
// the two schemas are equal).
inline std::string SchemaDifference(const std::string& newPath, const std::string& updatedPath)
{
    const auto a = SchemaStatements(IsqlExtract(newPath));
    const auto b = SchemaStatements(IsqlExtract(updatedPath));
    std::vector<std::string> onlyNew, onlyUpdated;
    std::set_difference(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(onlyNew));
    std::set_difference(b.begin(), b.end(), a.begin(), a.end(), std::back_inserter(onlyUpdated));
    std::string out;
    for (const auto& s : onlyNew) out += "only in the new database:\n" + s + "\n";
    for (const auto& s : onlyUpdated) out += "only in the updated database:\n" + s + "\n";
    return out;
}

}  // namespace dutest
