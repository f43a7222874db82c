#pragma once
// Helpers that the cash-book sender, the loader and its cash-journal step share.
#include "db/common/accrecord.h"
#include "platform/firebird/query.h"

#include <initializer_list>
#include <string>

namespace cashbook {

// Closed, emptied and given the lines of the next statement.
inline void ResetQuery(platform::fb::Query& q, std::initializer_list<const char*> lines)
{
    q.Close();
    q.SQL.Clear();
    for (const char* l : lines) q.SQL.Add(l);
}

// "%s" and "%d" of the pattern filled in order; the values are already texts.
inline std::string Fmt(std::string pattern, std::initializer_list<std::string> values)
{
    std::string out;
    auto it = values.begin();
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == '%' && i + 1 < pattern.size() && (pattern[i + 1] == 's' || pattern[i + 1] == 'd') &&
            it != values.end()) {
            out += *it++;
            ++i;
        } else {
            out += pattern[i];
        }
    }
    return out;
}

// The account code of cash in the company's system accounts.
inline std::string CashCode() { return AccInf.SysKamokuCode[0]; }

}  // namespace cashbook
