// The row generator of the tests' fixtures: exactly the numbers 1 to n, each once.
#include "fb_fixture.h"

#include <cstdint>
#include <stdexcept>

using namespace platform::fb;
using fbtest::Mode;
using fbtest::ScratchDb;

namespace {

class NumberRows : public ScratchDb {};

TEST_P(NumberRows, GivesEachNumberFromOneToNOnce)
{
    // Squares, one past and one short of them, and the largest count of the
    // fixtures.
    for (const int n : {1, 2, 3, 4, 5, 8, 9, 10, 60, 99, 100, 101, 3000, 40000}) {
        SCOPED_TRACE(n);
        TransactionScope scope(tr_);
        Query q(&db_, &tr_);
        q.SQL.Add("SELECT COUNT(*) AS C, COUNT(DISTINCT R) AS D, MIN(R) AS LO, MAX(R) AS HI, SUM(CAST(R AS BIGINT)) AS S "
                  "FROM " + hxtest::NumberRows(n));
        q.ExecQuery();
        EXPECT_EQ(q.FieldByName("C").AsInteger(), n);
        EXPECT_EQ(q.FieldByName("D").AsInteger(), n);
        EXPECT_EQ(q.FieldByName("LO").AsInteger(), 1);
        EXPECT_EQ(q.FieldByName("HI").AsInteger(), n);
        EXPECT_EQ(q.FieldByName("S").AsInt64(), static_cast<std::int64_t>(n) * (n + 1) / 2);
        q.Close();
    }
    EXPECT_THROW(hxtest::NumberRows(0), std::invalid_argument);
    EXPECT_THROW(hxtest::NumberRows(1000001), std::invalid_argument);
}

INSTANTIATE_TEST_SUITE_P(Modes, NumberRows, ::testing::Values(Mode::Embedded), fbtest::ModeName);

}  // namespace
