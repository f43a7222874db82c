/*
 * Multiplies yen amounts by fixed fractions chosen by operation and rate column, and tests dates
 * against the 2012 rule change. Each conversion looks up its factor, forms the exact product as a
 * fraction and leaves the fractional form only in its last step, as a double or as whole yen.
 */
#include "tax/rate_calc.h"

#include "db/common/accrecord.h"
#include "db/common/utils.h"

#include <cmath>
#include <string>

namespace {

struct OperationFactors {
    const char* name;
    ZeiRituFactor column[5];
};

// Exact factors by operation and rate column 0 .. 4 (3 %, 5 %, 8 %, reduced
// 8 %, 10 %). The national part of 3 % is the whole rate, with no local tax.
constexpr OperationFactors kFactors[] = {
    {"KOMI2NUKI", {{100, 103}, {100, 105}, {100, 108}, {100, 108}, {100, 110}}},
    {"KOMI_KOKUZEI", {{3, 103}, {4, 105}, {63, 1080}, {624, 10800}, {78, 1100}}},
    {"NUKI_KOKUZEI", {{3, 100}, {4, 100}, {63, 1000}, {624, 10000}, {78, 1000}}},
    {"NUKI_ZEIGAKU", {{3, 100}, {5, 100}, {8, 100}, {8, 100}, {10, 100}}},
    {"TAX_KOKUZEI", {{1, 1}, {4, 5}, {63, 80}, {624, 800}, {78, 100}}},
    {"TAX_ZEIRITU", {{3, 100}, {4, 100}, {63, 1000}, {624, 10000}, {78, 1000}}},
    {"JYOTOWARI", {{0, 1}, {25, 100}, {17, 63}, {0, 1}, {22, 78}}},
};

// The exact product amount x factor in yen as numerator / denominator.
struct Exact {
    __int128 num;
    __int128 den;
};

// Raw() counts 1/10000 yen, so the scale goes into the denominator. For 1,080 yen by 100/108:
// 1,080,000,000 / 1,080,000 = 1,000. The 128-bit width keeps a large raw amount times the
// numerator from overflowing.
Exact Product(ZeiRituFactor f, Currency amount)
{
    return {static_cast<__int128>(amount.Raw()) * f.Num, static_cast<__int128>(f.Den) * Currency::Scale};
}

}  // namespace

ZeiRituFactor ZeiRituFactorOf(int era, int column, std::string_view operation)
{
    if (column < 0 || column > 4) return {};
    if (era < 4 && column >= 3) return {};
    for (const auto& op : kFactors)
        if (operation == op.name) return op.column[column];
    // The default 0 / 1 makes an unknown operation convert to 0 and keeps the later division
    // valid.
    return {};
}

double ZeiRituCalc(int era, int column, std::string_view operation, Currency amount)
{
    const Exact e = Product(ZeiRituFactorOf(era, column, operation), amount);
    // Whole yen and remainder are converted separately, so a large amount does not cost the
    // fraction its precision.
    const __int128 q = e.num / e.den;
    const __int128 r = e.num % e.den;
    const long double value = static_cast<long double>(q) + static_cast<long double>(r) / static_cast<long double>(e.den);
    return static_cast<double>(value);
}

double ZeiRituCalc(const TTAXPAR& taxPar, int column, std::string_view operation, Currency amount)
{
    return ZeiRituCalc(taxPar.Era, column, operation, amount);
}

Currency ZeiRituCalcTrunc(int era, int column, std::string_view operation, Currency amount)
{
    const Exact e = Product(ZeiRituFactorOf(era, column, operation), amount);
    // Integer division drops the fraction on either side of zero: 22/78 of 100 yen gives 28, of
    // -100 yen gives -28.
    return Currency::FromYen(static_cast<std::int64_t>(e.num / e.den));
}

Currency ZeiRituCalcTrunc(const TTAXPAR& taxPar, int column, std::string_view operation, Currency amount)
{
    return ZeiRituCalcTrunc(taxPar.Era, column, operation, amount);
}

long double RoundRatio(long double x) { return FloorDigits(TaxConstants::RatioDecimals + 1, x); }

bool CheckRuleChangeDate(int flag, TDateTime first, TDateTime second)
{
    const TDateTime change = platform::EncodeDate(2012, 4, 1);
    if (flag != 0) return first >= change && second >= change;
    // Without a flag both date arguments are ignored; a DATATYPE other than 1 to 3 counts as under
    // the new rules.
    switch (AccInf.DATATYPE) {
    case 1:
    case 3:
        return AccInf.KISHU >= change;
    case 2:
        return AccInf.KISHU >= platform::EncodeDate(2013, 1, 1);
    default:
        return true;
    }
}
