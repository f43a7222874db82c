#pragma once
// The inline SQL parts of the later company steps: text files of
// dbupdate/inline/<digits>/ built into the program, with repeat marks for the
// month-slot column lists.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The text of a part ("204/07_cash_book.sql"); std::out_of_range when the
// build holds no such part.
std::string_view InlineSqlPart(std::string_view name);

// Expands every repeat mark {{a..b~text~separator}}: text once for each n from
// a to b (downwards when a > b), "$$" standing for n in two digits and "$"
// for n, the copies joined by separator ("\n" in it is a line break).
std::string ExpandSqlRepeats(std::string_view text);

// Appends the expanded part line by line, each "@NAME@" of the part first
// replaced by its text (which may hold repeat marks).
void AppendInlineSqlPart(std::vector<std::string>& lines, std::string_view name,
                         const std::vector<std::pair<std::string, std::string>>& replacements = {});
