#pragma once
// Helpers that the cash-book sender and loader share.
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

// The account code of cash in the company's system accounts.
inline std::string CashCode() { return AccInf.SysKamokuCode[0]; }

}  // namespace cashbook
