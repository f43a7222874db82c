/*
 * Pins the rounding helpers, the pair percentage and the pair table that the deemed purchase
 * calculation builds on. The three kinds of rounding differ only on negative or nearly whole
 * values, so the cases concentrate there.
 */
#include "tax/deemed_purchase_common.h"

#include <gtest/gtest.h>

#include <set>

namespace {
Currency Dec(const char* text) { return *Currency::Parse(text); }
}  // namespace

TEST(DeemedPurchaseCommon, GuardedFloor)
{
    struct Case { int digits; long double x; const char* want; };
    // One digit keeps whole numbers, two keep one decimal, and zero cuts to tens. A value a hair
    // below the next step counts as that step (2.9999999 gives 3), yet 74.96 must stay 74.9.
    const Case cases[] = {
        {1, 2.9999999L, "3"}, {2, 1.26L, "1.2"}, {0, 1234.0L, "1230"}, {1, -1.5L, "-2"},
        {1, 516599.99999999997L, "516600"}, {2, 74.96L, "74.9"}, {2, 69.99272L, "69.9"}, {1, 0.0L, "0"},
    };
    for (const Case& c : cases) EXPECT_EQ(deemed::FloorDigitsCurrency(c.digits, c.x), Dec(c.want)) << c.want;
    EXPECT_EQ(deemed::Floor1Product(Dec("156000"), Dec("0.7")), Dec("109200"));
    // The floor goes towards minus infinity, so -1.5 becomes -2, while TruncProduct below cuts
    // -2.5 to -2.
    EXPECT_EQ(deemed::Floor1Product(Dec("-3"), Dec("0.5")), Dec("-2"));
    EXPECT_EQ(deemed::Floor1Product(Dec("-2"), Dec("1")), Dec("-2"));
    EXPECT_EQ(deemed::TruncProduct(Dec("78087"), Dec("0.8")), Dec("62469"));
    EXPECT_EQ(deemed::TruncProduct(Dec("-5"), Dec("0.5")), Dec("-2"));
}

TEST(DeemedPurchaseCommon, PairShareKeepsFourDecimals)
{
    EXPECT_EQ(deemed::PairShare(Dec("7012232"), Dec("1001121"), Dec("10018516")), Dec("79.9854"));
    // A zero or negative total yields 0 instead of a division.
    EXPECT_EQ(deemed::PairShare(Dec("1"), Dec("2"), Dec("0")), Dec("0"));
    EXPECT_EQ(deemed::PairShare(Dec("1"), Dec("2"), Dec("-5")), Dec("0"));
    // Rounded, not truncated, at the fourth decimal.
    EXPECT_EQ(deemed::PairShare(Dec("2"), Dec("0"), Dec("3")), Dec("66.6667"));
    EXPECT_EQ(deemed::PairShare(Dec("7496"), Dec("0"), Dec("10000")), Dec("74.96"));
}

TEST(DeemedPurchaseCommon, PairsAreEvaluatedWithTypeSixAfterEachFirstType)
{
    // Six types form 15 pairs, and each needs a slot of its own because the slot indexes the
    // result array.
    std::set<int> slots;
    int previousA = 0, previousB = 0;
    for (const auto& p : deemed::PairsInEvaluationOrder) {
        EXPECT_TRUE(slots.insert(p.slot).second) << p.slot;
        EXPECT_LT(p.a, p.b);
        EXPECT_TRUE(p.a > previousA || (p.a == previousA && p.b > previousB));
        previousA = p.a;
        previousB = p.b;
        // The stored order puts the pairs with type 6 last.
        if (p.b == 6) {
            EXPECT_EQ(p.slot, 10 + p.a);
        }
    }
    EXPECT_EQ(slots.size(), 15u);
    EXPECT_EQ(deemed::PairsInEvaluationOrder[4].slot, 11);   // (1,6) right after (1,5)
    EXPECT_EQ(deemed::PairsInEvaluationOrder[5].slot, 5);    // then (2,3)
}
