#pragma once
// Amounts in GoogleTest's failure messages as text. Found by argument-dependent
// lookup, so it lives beside Currency in the global namespace.
#include <ostream>

#include "platform/currency.h"

inline void PrintTo(const Currency& c, std::ostream* os) { *os << c.ToString(); }
