#pragma once
// The result of a processing log of the cash-book exchange.
#include "db/common/accrecord.h"

// The code of the first error entry or success entry (code 1), else of the
// last entry; 0 for an empty log.
inline int SyoriLogResult(const TSelvaneSyoriLog& log)
{
    for (const auto& e : log)
        if (e.Kind == 3 || e.Code == 1) return e.Code;
    return log.empty() ? 0 : log.back().Code;
}
