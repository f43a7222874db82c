/*
 * Tests turning :NAME markers in SQL into the engine's ? placeholders. One test checks the
 * parser's rewritten text and its list of names; the other checks how a query merges those names
 * into parameters.
 */
#include "platform/firebird/query.h"

#include <gtest/gtest.h>

using platform::fb::ParseNamedParams;

TEST(NamedParams, ParsesNamesOutsideQuotesAndComments)
{
    // The name list has one upper-cased entry for each ? in order, repeats included, so :x, :X
    // gives X, X. A colon before a digit or a non-ASCII letter starts no name and stays in the
    // text.
    struct Case {
        const char* sql;
        const char* text;
        std::vector<std::string> names;
    } cases[] = {
        {"SELECT * FROM T WHERE A = :A AND B = :AB", "SELECT * FROM T WHERE A = ? AND B = ?", {"A", "AB"}},
        {"SELECT :x, :X, :Code_1$", "SELECT ?, ?, ?", {"X", "X", "CODE_1$"}},
        {"SELECT ':NOT' || :P FROM T", "SELECT ':NOT' || ? FROM T", {"P"}},
        {"SELECT 'it''s :NOT' FROM \"T:X\" WHERE A=:A", "SELECT 'it''s :NOT' FROM \"T:X\" WHERE A=?", {"A"}},
        {"SELECT 1 -- :NOT\nFROM T /* :NOT */ WHERE A=:A", "SELECT 1 -- :NOT\nFROM T /* :NOT */ WHERE A=?", {"A"}},
        {"SELECT '消費税' FROM T WHERE 名=:名前X", "SELECT '消費税' FROM T WHERE 名=:名前X", {}},
        {"SELECT a:1 FROM T", "SELECT a:1 FROM T", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sql);
        const auto r = ParseNamedParams(c.sql);
        EXPECT_EQ(r.text, c.text);
        EXPECT_EQ(r.positions, c.names);
    }
}

TEST(NamedParams, OneNameUsedTwiceIsOneParameter)
{
    // No database is needed to count parameters. V and v share one, while VX is a name of its own,
    // not V with a rest, so three markers give two parameters.
    platform::fb::Query q;
    q.SQL.Add("UPDATE T SET A = :V, B = :v WHERE C = :VX");
    EXPECT_EQ(q.ParamCount(), 2u);
    EXPECT_EQ(q.Params(0).Name(), "V");
    EXPECT_EQ(q.Params(1).Name(), "VX");
    EXPECT_EQ(&q.ParamByName("v"), &q.ParamByName("V"));
    EXPECT_THROW(q.ParamByName("W"), platform::fb::FbError);
}
