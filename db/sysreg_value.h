#pragma once
// The value of one typed setting: text (文字), flag (論理), date (日付),
// integer (整数) or money (金額).
#include "platform/currency.h"
#include "platform/datetime.h"

#include <string>
#include <variant>

using TSysRegValue = std::variant<std::string, bool, TDateTime, int, Currency>;

// The value as an integer (texts and dates converted, false 0, true 1).
int SysRegInt(const TSysRegValue& v);
// The value as text (numbers as decimal text).
std::string SysRegText(const TSysRegValue& v);
