/*
 * Pins down the arithmetic that turns an amount into its net or tax part for an era, a rate column
 * and a named operation, together with the flooring of ratios and the test for a rule change date.
 * ZeiRituCalc returns an unrounded double; ZeiRituCalcTrunc cuts the same figure to whole yen, and
 * both also accept a tax record in place of the era. Many cases compare doubles for equality, so a
 * factor rounded beforehand would fail them. The date test alone touches global state, AccInf, and
 * resets it before and after.
 */
#include "db/common/accrecord.h"
#include "tax/rate_calc.h"

#include <gtest/gtest.h>

#include <cmath>

using platform::EncodeDate;

namespace {
Currency Yen(std::int64_t yen) { return Currency::FromYen(yen); }
}  // namespace

TEST(ZeiRituCalc, ExactFactorsInEveryEra)
{
    EXPECT_EQ(ZeiRituCalc(4, 4, "KOMI2NUKI", Yen(1100)), 1000.0);
    EXPECT_NEAR(ZeiRituCalc(4, 4, "KOMI_KOKUZEI", Yen(1000000)), 1000000.0 * 7.8 / 110, 1e-8);
    EXPECT_GT(ZeiRituCalc(4, 4, "KOMI_KOKUZEI", Yen(1000000)), 70909.0909090);   // the floored factor gave 70,909.0909
    EXPECT_NEAR(ZeiRituCalc(4, 0, "KOMI_KOKUZEI", Yen(1000000)), 1000000.0 * 3 / 103, 1e-8);
    // Whole results stay whole: no yen lost when callers truncate.
    EXPECT_EQ(ZeiRituCalc(4, 4, "KOMI_KOKUZEI", Yen(11000)), 780.0);
    // Truncation is the sensitive step: a result even slightly below 780 would become 779 and lose
    // a yen.
    EXPECT_EQ(std::trunc(ZeiRituCalc(5, 4, "KOMI_KOKUZEI", Yen(11000))), 780.0);
    EXPECT_EQ(ZeiRituCalcTrunc(4, 4, "KOMI_KOKUZEI", Yen(11000)), Yen(780));
    // The 8 % column's local share does not depend on the era: 630,000 x 17 / 63 = 170,000.
    for (int era : {1, 3, 4, 5}) {
        EXPECT_EQ(ZeiRituCalc(era, 2, "JYOTOWARI", Yen(630000)), 170000.0) << era;
        EXPECT_EQ(ZeiRituCalcTrunc(era, 2, "JYOTOWARI", Yen(630000)), Yen(170000)) << era;
    }
    // A national net tax that is a multiple of 3,900 yen gives its full local tax.
    EXPECT_EQ(ZeiRituCalc(4, 4, "JYOTOWARI", Yen(3900)), 1100.0);
    EXPECT_EQ(ZeiRituCalcTrunc(5, 4, "JYOTOWARI", Yen(7800000)), Yen(2200000));
    // Genuine fractions are left for the callers to truncate.
    EXPECT_EQ(ZeiRituCalcTrunc(4, 4, "KOMI_KOKUZEI", Yen(10999)), Yen(779));
    // The cut goes toward zero: -11,001 x 7.8 / 110 is about -780.07 and gives -780, where a floor
    // would give -781.
    EXPECT_EQ(ZeiRituCalcTrunc(4, 4, "KOMI_KOKUZEI", Yen(-11001)), Yen(-780));
    EXPECT_EQ(ZeiRituCalcTrunc(4, 2, "JYOTOWARI", Yen(100)), Yen(26));
}

TEST(ZeiRituCalc, FactorTable)
{
    // Amounts are chosen so that the results are whole yen and can be compared exactly. An
    // unsupported combination yields 0 and not an error, so a misspelt operation looks like a zero
    // tax; letter case and trailing blanks count.
    const struct { int era, column; const char* op; std::int64_t amount; double result; } cases[] = {
        {3, 0, "KOMI2NUKI", 1030, 1000}, {3, 1, "KOMI2NUKI", 1050, 1000}, {3, 2, "KOMI2NUKI", 1080, 1000},
        {4, 3, "KOMI2NUKI", 1080, 1000},
        {3, 1, "KOMI_KOKUZEI", 1050, 40}, {4, 2, "KOMI_KOKUZEI", 1080, 63}, {4, 3, "KOMI_KOKUZEI", 10800, 624},
        {4, 0, "NUKI_KOKUZEI", 1000, 30}, {4, 1, "NUKI_KOKUZEI", 1000, 40}, {4, 2, "NUKI_KOKUZEI", 1000, 63},
        {4, 3, "NUKI_KOKUZEI", 10000, 624}, {4, 4, "NUKI_KOKUZEI", 1000, 78},
        {1, 0, "NUKI_ZEIGAKU", 1000, 30}, {1, 1, "NUKI_ZEIGAKU", 1000, 50}, {4, 3, "NUKI_ZEIGAKU", 1000, 80},
        {4, 4, "NUKI_ZEIGAKU", 1000, 100},
        {4, 0, "TAX_KOKUZEI", 30, 30}, {3, 1, "TAX_KOKUZEI", 50, 40}, {4, 2, "TAX_KOKUZEI", 80, 63},
        {4, 3, "TAX_KOKUZEI", 800, 624}, {4, 4, "TAX_KOKUZEI", 100, 78},
        {3, 0, "TAX_ZEIRITU", 1000, 30}, {4, 4, "TAX_ZEIRITU", 1000000, 78000},
        {3, 1, "JYOTOWARI", 400, 100}, {4, 1, "JYOTOWARI", 400, 100}, {4, 0, "JYOTOWARI", 1000, 0},
        // no local tax on the reduced rate's column, no columns 3 and 4 before era 4
        {1, 3, "JYOTOWARI", 1000, 0}, {4, 3, "JYOTOWARI", 1000, 0}, {5, 3, "JYOTOWARI", 1000, 0},
        {3, 4, "KOMI2NUKI", 1100, 0}, {0, 4, "TAX_ZEIRITU", 1000, 0},
        // unknown names and columns
        {4, 4, "komi2nuki", 1100, 0}, {4, 4, "KOMI2NUKI ", 1100, 0}, {4, 5, "KOMI2NUKI", 1100, 0},
        {4, -1, "KOMI2NUKI", 1100, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ZeiRituCalc(c.era, c.column, c.op, Yen(c.amount)), c.result)
            << "era " << c.era << " column " << c.column << " " << c.op;
    for (const char* op : {"KOMI2NUKI", "KOMI_KOKUZEI", "NUKI_KOKUZEI", "NUKI_ZEIGAKU", "TAX_KOKUZEI", "TAX_ZEIRITU", "JYOTOWARI"})
        EXPECT_EQ(ZeiRituCalc(3, 3, op, Yen(1000)), 0.0) << op;
}

// Between the first two checks only Era changes, which moves column 4 from 0 to a real result. The
// last amount, raw 15, is 0.0015 yen, and 10 % of it is 0.00015.
TEST(ZeiRituCalc, ReadsTheEraOfTheTaxRecord)
{
    TTAXPAR par;
    par.Era = 3;
    EXPECT_EQ(ZeiRituCalc(par, 4, "KOMI2NUKI", Yen(1100)), 0.0);
    par.Era = 4;
    EXPECT_EQ(ZeiRituCalc(par, 4, "KOMI2NUKI", Yen(1100)), 1000.0);
    EXPECT_EQ(ZeiRituCalcTrunc(par, 4, "KOMI2NUKI", Yen(1101)), Yen(1000));
    // Fractions of a yen in the amount take part.
    EXPECT_EQ(ZeiRituCalc(par, 4, "NUKI_ZEIGAKU", Currency::FromRaw(15)), 0.00015);
}

TEST(RoundRatio, FloorsAtElevenDecimals)
{
    EXPECT_NEAR(static_cast<double>(RoundRatio(17.0L / 63.0L)), 0.26984126984, 1e-15);
    EXPECT_NEAR(static_cast<double>(RoundRatio(22.0L / 78.0L)), 0.28205128205, 1e-15);
    // The twelfth decimal is a 9, so rounding to nearest would end in 91; only a floor ends in 90.
    EXPECT_NEAR(static_cast<double>(RoundRatio(7.8L / 110.0L)), 0.07090909090, 1e-15);
    EXPECT_EQ(static_cast<double>(RoundRatio(0.25L)), 0.25);
    // Below zero the floor moves away from zero: the result ends in 902, where plain truncation
    // would end in 901.
    EXPECT_NEAR(static_cast<double>(RoundRatio(-0.123456789012345L)), -0.12345678902, 1e-15);
    EXPECT_EQ(static_cast<double>(RoundRatio(0.0L)), 0.0);
}

TEST(CheckRuleChangeDate, DatesOrTheFiscalYear)
{
    ResetAccRecordGlobals();
    // With a first argument of 1, moving the start from 31 March to 1 April 2012 turns the answer,
    // the end date being the same.
    EXPECT_FALSE(CheckRuleChangeDate(1, EncodeDate(2012, 3, 31), EncodeDate(2013, 3, 31)));
    EXPECT_TRUE(CheckRuleChangeDate(1, EncodeDate(2012, 4, 1), EncodeDate(2013, 3, 31)));
    EXPECT_FALSE(CheckRuleChangeDate(2, EncodeDate(2012, 4, 1), EncodeDate(2012, 3, 31)));

    // With a first argument of 0 the answer comes from AccInf, since both dates passed stay at 1
    // January 2000. Data type 2 is still false at 1 April 2012 and true at 1 January 2013; type 0
    // is true even for 2000.
    const struct { int dataType; TDateTime kishu; bool result; } cases[] = {
        {1, EncodeDate(2012, 4, 1), true}, {1, EncodeDate(2012, 3, 1), false}, {3, EncodeDate(2012, 3, 31), false},
        {2, EncodeDate(2012, 4, 1), false}, {2, EncodeDate(2013, 1, 1), true}, {0, EncodeDate(2000, 1, 1), true},
    };
    for (const auto& c : cases) {
        AccInf.DATATYPE = c.dataType;
        AccInf.KISHU = c.kishu;
        EXPECT_EQ(CheckRuleChangeDate(0, EncodeDate(2000, 1, 1), EncodeDate(2000, 1, 1)), c.result) << c.dataType;
    }
    // AccInf outlives the test, so the last case's values must not reach later ones.
    ResetAccRecordGlobals();
}
