#pragma once
// Conversion of aggregate sums by the fixed factors of each rate column
// (net from gross, national tax, local transfer tax), the constants of the
// calculation chains and the date test of the 2012-04-01 rule change.
#include "platform/currency.h"
#include "platform/datetime.h"
#include "tax/tax_par.h"

#include <cstdint>
#include <string_view>

// The calculation's constants.
namespace TaxConstants {
inline constexpr Currency C3 = Currency::FromRaw(30000);
inline constexpr Currency C4 = Currency::FromRaw(40000);
inline constexpr Currency C5 = Currency::FromRaw(50000);
inline constexpr Currency C6_24 = Currency::FromRaw(62400);
inline constexpr Currency C6_3 = Currency::FromRaw(63000);
inline constexpr Currency C7_8 = Currency::FromRaw(78000);
inline constexpr Currency C8 = Currency::FromRaw(80000);
inline constexpr Currency C10 = Currency::FromRaw(100000);
inline constexpr Currency C100 = Currency::FromRaw(1000000);
inline constexpr Currency C103 = Currency::FromRaw(1030000);
inline constexpr Currency C105 = Currency::FromRaw(1050000);
inline constexpr Currency C108 = Currency::FromRaw(1080000);
inline constexpr Currency C110 = Currency::FromRaw(1100000);
inline constexpr Currency C1000 = Currency::FromRaw(10000000);
inline constexpr Currency C0_75 = Currency::FromRaw(7500);
inline constexpr Currency C0_01 = Currency::FromRaw(100);
inline constexpr Currency C0_001 = Currency::FromRaw(10);
inline constexpr Currency C0_25 = Currency::FromRaw(2500);
inline constexpr Currency C0_03 = Currency::FromRaw(300);
inline constexpr Currency C0_04 = Currency::FromRaw(400);
inline constexpr Currency C0_05 = Currency::FromRaw(500);
inline constexpr Currency C0_8 = Currency::FromRaw(8000);
inline constexpr int RatioDecimals = 11;
// Deemed purchase ratio of the sixth business type (real estate), 40 % by
// law for taxable periods from 2015-04-01 on. The company's settings hold the
// ratios of the types 1 .. 5 only; before that date the sixth type counts as
// the fifth (its sales are moved there), so the ratio is never read then.
inline constexpr Currency MinasiRitu6 = Currency::FromRaw(4000);
}  // namespace TaxConstants

// An exact factor Num / Den (Den > 0); 0 / 1 where an operation gives nothing.
struct ZeiRituFactor {
    std::int64_t Num = 0;
    std::int64_t Den = 1;
    bool operator==(const ZeiRituFactor&) const = default;
};

// The factor of an operation ("KOMI2NUKI", "KOMI_KOKUZEI", "NUKI_KOKUZEI",
// "NUKI_ZEIGAKU", "TAX_KOKUZEI", "TAX_ZEIRITU", "JYOTOWARI"; names compared
// exactly) for a rate column 0 .. 4 in a tax era. Columns 3 and 4 exist from
// era 4 on. Any other column or name gives 0.
ZeiRituFactor ZeiRituFactorOf(int era, int column, std::string_view operation);

// amount (in yen) x factor, computed exactly and then rounded to double.
double ZeiRituCalc(int era, int column, std::string_view operation, Currency amount);
// The same on the era of a calculation's tax parameter record.
double ZeiRituCalc(const TTAXPAR& taxPar, int column, std::string_view operation, Currency amount);
// amount x factor truncated toward zero to whole yen, exactly (no double in
// between): what the chains mean by truncating a conversion.
Currency ZeiRituCalcTrunc(int era, int column, std::string_view operation, Currency amount);
Currency ZeiRituCalcTrunc(const TTAXPAR& taxPar, int column, std::string_view operation, Currency amount);

// x rounded down at 11 decimal places, with a guard of one millionth on the
// scaled value so that a value a hair below a boundary lands on it.
long double RoundRatio(long double x);

// Whether the rules in force from 2012-04-01 apply: with a flag, both dates
// must be on or after that day; without, the company's fiscal-year start
// decides (corporations from 2012-04-01, individuals from 2013-01-01).
bool CheckRuleChangeDate(int flag, TDateTime first, TDateTime second);
