#pragma once
// Date texts in Western and era form by style name, and reading a date text
// with fixed settings.
//
// Era-name kinds: 0 none, 1 the era's name, 2 its short name; FormatDateSlash
// also knows 3, the short name with every space removed afterwards; any
// other value means the era's name. With kind 0 the result is trimmed. The
// era fields come from DateToWareki (GengoTable). In era form a style that no
// table names gives "".
#include "platform/datetime.h"

#include <string>

// The date of a text read with fixed settings: "yyyy/MM/dd" with "/", an
// optional time "hh:mm" or "hh:mm:ss" with ":" after a blank; 0 when unreadable.
TDateTime TextToDate(const std::string& text);

// "%s ～ %s" of the two dates, each "%s %.2d/%.2d/%.2d" (short era name, era
// year, month, day) when SystemDef.UseWareki is 1, else "yyyy/mm/dd".
std::string FormatPeriod(TDateTime dateFrom, TDateTime dateTo);

// Slash styles ("yyyy/mm/dd", "yy/m/d", "yy2/mm/dd", ...); era form when
// SystemDef.UseWareki is 1.
std::string FormatDateSlash(const std::string& style, int eraNameKind, TDateTime date);
// 年月日 styles ("yyyy年mm月dd日", "yy年 m月 d日", ...); era form when
// SystemDef.UseWareki is 1.
std::string FormatDateKanji(const std::string& style, int eraNameKind, TDateTime date);
// Era styles ("gg ee年", "e", "ggee･mm･dd", ...), always in era form; an empty
// style is "gg ee年". Some styles give blanks or "" for the empty date (0).
std::string FormatDateWareki(const std::string& style, int eraNameKind, TDateTime date);
