#pragma once
// Reading isql-fb's answers in the schema tests.
#include "platform/currency.h"
#include "tools/schema_tool.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace schematest {

// Runs the script against the database and fails the test on an isql error.
inline std::string Isql(const std::string& database, const std::string& script)
{
    schematool::IsqlResult r = schematool::RunIsql(script, database);
    EXPECT_TRUE(r.Ok()) << r.output;
    return r.output;
}

// The whitespace-separated words of isql's output.
inline std::vector<std::string> Words(const std::string& text)
{
    std::istringstream in(text);
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    return words;
}

// Lines of isql's output that start with a number (the data rows of a table).
inline std::vector<std::vector<std::string>> DataRows(const std::string& text)
{
    std::vector<std::vector<std::string>> rows;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        std::vector<std::string> w = Words(line);
        if (w.empty()) continue;
        const char c = w[0][0];
        if ((c >= '0' && c <= '9') || (c == '-' && w[0].size() > 1 && w[0][1] != '=')) rows.push_back(w);
    }
    return rows;
}

// The single number a one-value query prints.
inline long SingleNumber(const std::string& database, const std::string& query)
{
    auto rows = DataRows(Isql(database, query));
    EXPECT_EQ(rows.size(), 1u) << query;
    return rows.empty() ? -1 : std::stol(rows[0][0]);
}

// Table names that a schema file creates.
std::set<std::string> TablesOfSchemaFile(const std::string& file);

}  // namespace schematest
