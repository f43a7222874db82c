/*
 * Checks a fixed-point amount kept as a 64-bit count of ten-thousandths: parsing, printing,
 * rounding from double and cutting to whole yen.
 */
#include "platform/currency.h"

#include <gtest/gtest.h>

TEST(Currency, ParseAndPrint)
{
    struct Case { const char* text; std::int64_t raw; const char* printed; };
    // Commas are dropped and trailing zeros not printed: "-1,234.5" is -12345000 units and prints
    // as "-1234.5".
    const Case cases[] = {
        {"0", 0, "0"},
        {"1234", 12340000, "1234"},
        {"-1,234.5", -12345000, "-1234.5"},
        {"12.3456", 123456, "12.3456"},
        {"-0.0001", -1, "-0.0001"},
        {"922337203685477.5807", INT64_MAX, "922337203685477.5807"},
    };
    for (const Case& c : cases) {
        const auto v = Currency::Parse(c.text);
        ASSERT_TRUE(v.has_value()) << c.text;
        EXPECT_EQ(v->Raw(), c.raw) << c.text;
        EXPECT_EQ(v->ToString(), c.printed) << c.text;
    }
    // A fifth decimal is refused, not rounded.
    for (const char* bad : {"", "-", "1.23456", "1x", "9999999999999999999"})
        EXPECT_FALSE(Currency::Parse(bad).has_value()) << bad;
}

TEST(Currency, LimitsPrintWithoutOverflow)
{
    // INT64_MIN has no positive counterpart, so printing cannot simply negate it first.
    EXPECT_EQ(Currency::FromRaw(INT64_MIN).ToString(), "-922337203685477.5808");
}

TEST(Currency, FromDoubleRoundsToTheNearestUnit)
{
    // 1.23456 is 12345.6 units and goes up to 12346.
    EXPECT_EQ(Currency::FromDouble(1.23456).Raw(), 12346);
    EXPECT_EQ(Currency::FromDouble(-1.23454).Raw(), -12345);
    EXPECT_EQ(Currency::FromDouble(70909.090909090909).Raw(), 709090909);
    EXPECT_THROW(Currency::FromDouble(1e300), std::out_of_range);
}

TEST(Currency, WholeYenTruncatesTowardZero)
{
    // -19999 units are -1.9999 yen; rounding down would give -2.
    EXPECT_EQ(Currency::FromRaw(-19999).TruncYen(), -1);
    EXPECT_EQ(Currency::FromRaw(19999).TruncYen(), 1);
    EXPECT_TRUE(Currency::FromRaw(10001).HasFraction());
    EXPECT_FALSE(Currency::FromYen(-3).HasFraction());
}
