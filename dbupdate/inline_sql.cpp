/*
 * Turns named SQL text parts built into the program into lines of a step's script.
 * AppendInlineSqlPart drives the work: it fetches a part, puts in the caller's replacements,
 * expands the repeat marks and hands the result to AppendSqlLines. The replacements must come
 * before the expansion, because a replacement may itself bring in repeat marks. An unknown part or
 * a malformed mark ends in an exception before a line is appended.
 */
#include "dbupdate/inline_sql.h"

#include "dbupdate/company_step_sql.h"

#include <cstdio>
#include <stdexcept>

namespace {

struct TInlinePart {
    const char* Name;
    const char* Text;
};

// The null entry ends the search loop in InlineSqlPart, so it has to stay last.
const TInlinePart kParts[] = {
#include "inline_sql_data.inc"
    {nullptr, nullptr}};

// Looks for "$$" before treating a "$" as single: with n = 3, "m$$_$" becomes "m03_3".
std::string Copy(std::string_view text, int n)
{
    char two[16];
    std::snprintf(two, sizeof two, "%02d", n);
    std::string out;
    for (std::size_t k = 0; k < text.size(); ++k) {
        if (text[k] != '$') {
            out += text[k];
        } else if (k + 1 < text.size() && text[k + 1] == '$') {
            out += two;
            ++k;
        } else {
            out += std::to_string(n);
        }
    }
    return out;
}

std::string Unescaped(std::string_view sep)
{
    std::string out;
    for (std::size_t k = 0; k < sep.size(); ++k) {
        if (sep[k] == '\\' && k + 1 < sep.size() && sep[k + 1] == 'n') {
            out += '\n';
            ++k;
        } else {
            out += sep[k];
        }
    }
    return out;
}

}  // namespace

std::string_view InlineSqlPart(std::string_view name)
{
    for (const auto* p = kParts; p->Name; ++p)
        if (name == p->Name) return p->Text;
    throw std::out_of_range("inline SQL part missing: " + std::string(name));
}

std::string ExpandSqlRepeats(std::string_view text)
{
    std::string out;
    std::size_t pos = 0;
    while (true) {
        const auto open = text.find("{{", pos);
        if (open == std::string_view::npos) break;
        // The nearest "}}" closes the mark, so marks cannot be nested.
        const auto close = text.find("}}", open);
        if (close == std::string_view::npos) throw std::runtime_error("unclosed repeat mark in inline SQL");
        out.append(text.substr(pos, open - pos));
        const std::string_view mark = text.substr(open + 2, close - open - 2);
        const auto dots = mark.find("..");
        const auto t1 = mark.find('~');
        // Without the test for npos, t1 + 1 would wrap to 0 and the search would start again at
        // the front.
        const auto t2 = t1 == std::string_view::npos ? t1 : mark.find('~', t1 + 1);
        if (dots == std::string_view::npos || t1 == std::string_view::npos || t2 == std::string_view::npos || dots > t1)
            throw std::runtime_error("bad repeat mark in inline SQL: " + std::string(mark));
        const int from = std::stoi(std::string(mark.substr(0, dots)));
        const int to = std::stoi(std::string(mark.substr(dots + 2, t1 - dots - 2)));
        const std::string_view body = mark.substr(t1 + 1, t2 - t1 - 1);
        const std::string sep = Unescaped(mark.substr(t2 + 1));
        const int step = from <= to ? 1 : -1;
        // The end test follows the copy, so equal bounds give one copy and both directions stop
        // exactly at `to`. "{{1..3~AMT$$~, }}" gives "AMT01, AMT02, AMT03".
        for (int n = from;; n += step) {
            if (n != from) out += sep;
            out += Copy(body, n);
            if (n == to) break;
        }
        pos = close + 2;
    }
    out.append(text.substr(pos));
    return out;
}

void AppendInlineSqlPart(std::vector<std::string>& lines, std::string_view name,
                         const std::vector<std::pair<std::string, std::string>>& replacements)
{
    std::string text(InlineSqlPart(name));
    // Stepping over the inserted value keeps a value that contains its own token from being
    // replaced forever. Later pairs do see text put in by earlier ones.
    for (const auto& [token, value] : replacements)
        for (std::size_t at = 0; (at = text.find(token, at)) != std::string::npos; at += value.size())
            text.replace(at, token.size(), value);
    AppendSqlLines(lines, ExpandSqlRepeats(text));
}
