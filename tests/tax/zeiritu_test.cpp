/*
 * Checks the consumption-tax rate table and the three lookups over it: rate by key, valid key on a
 * date, and column for a journal row. The table is global and its contents depend on the data
 * version in AccInf, so a test sets the version, has the table built, then queries it. Data before
 * 11.1.0 gets three rows, later data five. Key 0 therefore means 8 % in the one and 10 % in the
 * other.
 */
#include "db/common/accrecord.h"
#include "tax/core/zeiritu.h"

#include <gtest/gtest.h>

using platform::EncodeDate;

namespace {

class RateTable : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetAccRecordGlobals();
        ZeiRituTable.clear();
    }
    // One test switches off DateChecked in a table row; clearing the global table keeps that edit
    // from reaching the next test.
    void TearDown() override
    {
        ResetAccRecordGlobals();
        ZeiRituTable.clear();
    }
    // Builds at once, so a table left from an earlier version in the same test is replaced before
    // the next lookup.
    void UseDataVersion(int major, int minor1, int minor2)
    {
        AccInf.DataVerMajor = major;
        AccInf.DataVerMinor1 = minor1;
        AccInf.DataVerMinor2 = minor2;
        BuildZeiRituList();
    }
};

// Rates are held as whole percents in a Currency, so 8 % equals 8 yen.
Currency Pct(int p) { return Currency::FromYen(p); }

}  // namespace

TEST_F(RateTable, TableFollowsTheDataVersion)
{
    // The parts compare in order of weight: 10.255.255 is still old despite its high minors, and
    // 12.0.0 is new despite its zeros.
    const struct { int major, minor1, minor2; std::size_t rows; } cases[] = {
        {11, 0, 9, 3}, {10, 255, 255, 3}, {0, 0, 0, 3}, {11, 1, 0, 5}, {11, 1, 1, 5}, {12, 0, 0, 5},
    };
    for (const auto& c : cases) {
        UseDataVersion(c.major, c.minor1, c.minor2);
        EXPECT_EQ(ZeiRituTable.size(), c.rows) << c.major << "." << c.minor1 << "." << c.minor2;
    }

    UseDataVersion(11, 0, 9);
    EXPECT_EQ(ZeiRituTable[0].RateKey, 0);
    EXPECT_EQ(GetZeiRitu(0), Pct(8));
    EXPECT_EQ(GetZeiRitu(4), Pct(8));    // no reduced rate: the first row's rate
    EXPECT_EQ(GetZeiRitu(2), Pct(5));

    UseDataVersion(11, 1, 0);
    EXPECT_EQ(GetZeiRitu(0), Pct(10));
    EXPECT_EQ(GetZeiRitu(4), Pct(8));
    EXPECT_EQ(GetZeiRitu(3), Pct(8));
    EXPECT_EQ(GetZeiRitu(1), Pct(3));
    // Key 9 has no row, so the first row's 10 % comes back.
    EXPECT_EQ(GetZeiRitu(9), Pct(10));
    EXPECT_EQ(ZeiRituTable[1].Label, "8*%");
    EXPECT_EQ(ZeiRituTable[1].Column, 3);
}

TEST_F(RateTable, AnEmptyTableIsBuiltByTheFirstLookup)
{
    // Sets the version without building, so the table is still empty when the lookup runs.
    AccInf.DataVerMajor = 12;
    EXPECT_EQ(GetZeiRitu(0), Pct(10));
    EXPECT_EQ(ZeiRituTable.size(), 5u);
    // A later connect rebuilds it for older data.
    UseDataVersion(11, 0, 0);
    EXPECT_EQ(GetZeiRitu(0), Pct(8));
}

TEST_F(RateTable, ValidKeyOnADate)
{
    UseDataVersion(11, 1, 0);
    const TDateTime reiwa = EncodeDate(2019, 10, 1);
    const TDateTime heisei = EncodeDate(2015, 6, 1);
    // Unknown keys become 0 first, then the date decides: key 0 gives 3 on 2019-09-30, a day
    // before 10 % starts. In 1980 no rate applies yet and 0 stays.
    const struct { int key; TDateTime date; int out; } cases[] = {
        {7, reiwa, 0}, {-1, reiwa, 0}, {4, reiwa, 4}, {3, reiwa, 3}, {2, reiwa, 2}, {1, reiwa, 1}, {0, reiwa, 0},
        {0, EncodeDate(2019, 9, 30), 3}, {4, heisei, 3}, {3, heisei, 3}, {2, heisei, 2},
        {2, EncodeDate(1990, 1, 1), 1}, {0, EncodeDate(1980, 1, 1), 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetValidZeiRituKey(c.key, c.date), c.out) << "key " << c.key << " date " << c.date;

    // A row whose date is not checked accepts its key on any date.
    ZeiRituTable[1].DateChecked = 0;
    // The same key and date gave 3 above.
    EXPECT_EQ(GetValidZeiRituKey(4, heisei), 4);
}

TEST_F(RateTable, RateColumnOfAJournalRow)
{
    UseDataVersion(11, 1, 0);
    const TDateTime d2020 = EncodeDate(2020, 1, 15);
    // From era 4 the key picks the column, which tells the two 8 % rates apart: key 3 gives 2, key
    // 4 gives 3. In the era 3 rows the rate is matched instead, if already in force: 5 % in 1996
    // falls back to column 0.
    const struct { int oldRate, era; int rate; TDateTime date; int column; } cases[] = {
        {3, 4, 0, d2020, 4},     // no rate: the key becomes 0
        {3, 4, 8, d2020, 2}, {4, 4, 8, d2020, 3}, {0, 5, 10, d2020, 4}, {2, 4, 5, d2020, 1}, {1, 4, 3, d2020, 0},
        {9, 4, 10, d2020, 4},    // unknown key: the rate in force on the date
        {9, 4, 8, EncodeDate(2016, 1, 1), 2},
        {9, 4, 8, EncodeDate(1980, 1, 1), 0},
        // before the 2019 forms
        {0, 3, 3, EncodeDate(2013, 1, 1), 0}, {0, 3, 5, EncodeDate(2013, 1, 1), 1}, {0, 3, 5, EncodeDate(1996, 1, 1), 0},
        {0, 3, 8, EncodeDate(2015, 1, 1), 2}, {0, 3, 5, EncodeDate(2015, 1, 1), 1}, {0, 3, 3, EncodeDate(2015, 1, 1), 0},
        {0, 3, 10, EncodeDate(2015, 1, 1), 2},   // no such rate: the rate in force
        {0, 1, 0, EncodeDate(2014, 4, 1), 2},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetZeiRituIndex(c.oldRate, c.era, Pct(c.rate), c.date), c.column)
            << "oldrate " << c.oldRate << " era " << c.era << " rate " << c.rate << " date " << c.date;

    // Older data: key 0 is 8 %, column 2.
    UseDataVersion(11, 0, 9);
    // The zero rate overrides key 3 here too; the same call gave column 4 with five rows.
    EXPECT_EQ(GetZeiRituIndex(3, 4, Pct(0), d2020), 2);
}
