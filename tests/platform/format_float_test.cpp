/*
 * Checks number formatting by picture strings and the plain conversions between text and floating
 * point. The first test runs one table of format, value and expected text; the second fixes which
 * strings parse, which yield no value, and how a double prints without a format.
 */
#include "platform/format_float.h"

#include <gtest/gtest.h>

using platform::FormatFloat;

TEST(FormatFloat, Placeholders)
{
    struct Case {
        const char* fmt;
        double value;
        const char* out;
    };
    // Halves round away from zero on the decimal value: 1.005 must give 1.01 although the nearest
    // double lies slightly below it. A negative that rounds to zero loses its sign, and an empty
    // second section sends -5 back to the first one.
    const Case cases[] = {
        {"#,##0", 12000, "12,000"},
        {"#,##0", -12000, "-12,000"},
        {"#,##0", 0, "0"},
        {"#,##0", 999.5, "1,000"},
        {"#,##0", -0.4, "0"},
        {"#,##0", 1234567890123.0, "1,234,567,890,123"},
        {"0.00", 0.125, "0.13"},
        {"0.00", 1.005, "1.01"},
        {"#.##", 0.5, ".5"},
        {"#.##", 2, "2"},
        {"0.0#", 2.5, "2.5"},
        {"0.00#", 2.5, "2.50"},
        {"000", 7, "007"},
        {"#,##0.00", -1234.567, "-1,234.57"},
        {"#,##0円", 1500, "1,500円"},
        {"\"¥\"#,##0", 1500, "¥1,500"},
        {"#,##0;(#,##0)", -1500, "(1,500)"},
        {"#,##0;(#,##0);ゼロ", 0, "ゼロ"},
        {"#,##0;;ゼロ", -5, "-5"},
        {"", 12.5, "12.5"},
    };
    for (const Case& c : cases) EXPECT_EQ(FormatFloat(c.fmt, c.value), c.out) << c.fmt << " " << c.value;
}

TEST(FormatFloat, TextToFloatAndBack)
{
    EXPECT_EQ(platform::StrToFloat("12000"), 12000);
    EXPECT_EQ(platform::StrToFloat(" -1.5 "), -1.5);
    EXPECT_EQ(platform::StrToFloat("1."), 1.0);
    EXPECT_EQ(platform::StrToFloat(".5"), 0.5);
    EXPECT_EQ(platform::StrToFloat("1e3"), 1000);
    for (const char* bad : {"", "-", ".", "1,000", "1.2.3", "abc", "1e", "12-"})
        EXPECT_FALSE(platform::StrToFloat(bad).has_value()) << bad;
    EXPECT_EQ(platform::StrToFloatDef("x", 7), 7);
    EXPECT_EQ(platform::FloatToStr(-12000), "-12000");
    EXPECT_EQ(platform::FloatToStr(0.1), "0.1");
    EXPECT_EQ(platform::FloatToStr(1.5), "1.5");
}
