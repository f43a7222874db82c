#pragma once
// The demo data root: a control database with one operator and a data list,
// two company data sets (general and simplified taxation, fiscal year
// 2019-04-01..2020-03-31) with a few thousand generated journal entries, the
// file-manager database and the registry store with the accounting product's
// key of major version 12. The journal is generated from a seed, so the same
// seed gives the same entries and the same totals.
#include "platform/currency.h"
#include "tools/schema_tool.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace schematool {

struct TaxCodeTotal {
    long rows = 0;                 // live journal rows (both sides) carrying the code
    Currency nuk;        // sum of NUK
    Currency zei;        // sum of ZEI
    bool operator==(const TaxCodeTotal&) const = default;
};

struct DemoCompany {
    std::string folder;            // data-set folder (PASNAME of its data-list row)
    std::string name;
    int taxKanni = 0;              // 0 general, 1 simplified taxation
    int entries = 0;               // journal entries, deleted ones included
    std::map<int, TaxCodeTotal> totals;   // by TAXCODE, live rows only
};

struct DemoOptions {
    std::string appDataDir;        // the data root is <appDataDir>/<AppInfo HomeDir>
    std::string registryFile;      // empty: <appDataDir>/hx-registry.ini
    std::uint64_t seed = 20190401;
    int entriesPerCompany = 1500;
    std::string schemaDir;         // empty: DefaultSchemaDir()
    bool forcedWrites = true;      // switched on once the root is complete
    // Makes one empty database; empty: CreateDatabase from schemaDir.
    std::function<void(DbKind kind, const std::string& path)> createDatabase;
};

struct DemoRoot {
    std::string dataRoot;
    std::string registryFile;
    std::vector<DemoCompany> companies;
};

// Name of the file written last into the data root: it holds the totals, and
// its presence marks a finished root.
constexpr const char* DemoTotalsFile = "demo-totals.txt";

// The one operator of the demo root logs on with this code and no password;
// the data root's DemoOperatorFile holds the code (scripts/run prints it).
constexpr int DemoOperatorCode = 10;
constexpr const char* DemoOperatorFile = "demo-operator.txt";

// Builds the whole root; the data root must not exist yet. Throws SchemaError.
DemoRoot CreateDemoRoot(const DemoOptions& options);

// One line per company and tax code:
//   "<folder name> <taxcode> rows=<n> nuk=<amount> zei=<amount>"
std::string FormatTotals(const DemoRoot& root);
// Reads lines of FormatTotals back: folder name -> tax code -> totals.
std::map<std::string, std::map<int, TaxCodeTotal>> ParseTotals(const std::string& text);

}  // namespace schematool
