#pragma once
// The built-in cash-flow statement: its items (CASHFMST) and their account
// rules (CASHFMKU), kept as data in dbupdate/cashfmst.tsv and
// dbupdate/cashfmku.tsv (a header line of column names, then one row per
// line, tab-separated) and built into the steps that load them.
#include <string>
#include <string_view>
#include <vector>

struct TCashFlowTable {
    std::string Name;                                // the table
    std::vector<std::string> Columns;
    std::vector<std::vector<std::string>> Rows;
};

// A table file's text; a malformed row throws std::runtime_error.
TCashFlowTable ParseCashFlowTable(std::string name, std::string_view tsv);
const TCashFlowTable& CashFlowItems();   // CASHFMST
const TCashFlowTable& CashFlowRules();   // CASHFMKU

// One INSERT statement per row, every column given.
std::string CashFlowInsert(const TCashFlowTable& table, const std::vector<std::string>& row);

// The reload: every rule and item deleted, the generators set to 0, COMMIT;
// then the items of layout 1 (CM_KIND 1) and their rules, the items of
// layout 0 and their rules, COMMIT.
void AppendCashFlowReload(std::vector<std::string>& lines);
