#pragma once
// Pieces shared by the deemed purchase tax of the 2014 and the 2019 forms:
// the business-type code sets, the sums of the aggregate table, the
// guarded floor, the deemed ratios, the pair tables of the 75 % rule and the
// candidate amounts of one schedule element.
#include "platform/currency.h"
#include "tax/indexed_array.h"
#include "tax/tax_par.h"
#include "tax/tax_schedules.h"

#include <array>
#include <initializer_list>

namespace deemed {

// Sum of one block of one rate column over the categories of the codes.
Currency SumTotals(const TTAXPAR& taxPar, int block, int column, std::initializer_list<int> codes);
Currency SumTotals(const TTAXPAR& taxPar, int block, int column, const int* codes, int count);

// Net sales of a code set: the gross block converted to net and truncated,
// plus the net block.
Currency NetOf(const TTAXPAR& taxPar, int column, const int* codes, int count);
// National tax of a code set: the tax in the gross block and the national
// part of the booked tax, each truncated.
Currency TaxOf(const TTAXPAR& taxPar, int column, const int* codes, int count);

// The codes of business type t (1 .. 6): sales 11t and 61t, returns 31t and 63t.
std::array<int, 2> SalesCodes(int type);
std::array<int, 2> ReturnCodes(int type);

// FloorDigits(digits, x) of the general utilities as a Currency (digits 1:
// whole yen, 2: one decimal).
Currency FloorDigitsCurrency(int digits, long double x);
// Whole yen of a Currency amount times a Currency fraction, exactly.
Currency TruncProduct(Currency amount, Currency ratio);
// FloorDigits(1, amount x ratio) on the exact product.
Currency Floor1Product(Currency amount, Currency ratio);

// Deemed purchase ratio of business type 1 .. 6; 0 for any other type.
Currency Ratio(const TTAXPAR& taxPar, int type);

Currency NonNegative(Currency x);
Currency Sum(const IndexedArray<Currency, 1, 6>& values);

// The working total of a schedule 5: AddToWorkingTotal adds one rate column,
// its business-type taxes before their floor (so that a negative column
// offsets a positive one); FloorWorkingSales floors the summed sales;
// FloorWorkingTaxes, after the shares, keeps the unfloored business-type
// taxes and floors them.
void AddToWorkingTotal(TFuhyou51_R011001& s, const TFuhyou51_R011001& e);
void FloorWorkingSales(TFuhyou51_R011001& s);
void FloorWorkingTaxes(TFuhyou51_R011001& s);

// The two-type candidates: stored order of TFuhyou51_R011001::Tokurei2Koujyo
// (1 .. 15) and the order in which they are evaluated and chosen.
struct TypePair {
    int a;
    int b;
    int slot;   // index into Tokurei2Koujyo
};
extern const std::array<TypePair, Tokurei2PairCount> PairsInEvaluationOrder;

// The share of a pair of business types in percent, kept to four decimals
// (ties to even); 0 when the total sales are not above 0.
Currency PairShare(Currency uriageA, Currency uriageB, Currency uriageKei);

// The candidate amounts of one element E against the working total S:
// the single-business deduction, or the principle, the one-type and the
// pair candidates. Writes S.Tokurei75Gyousyu; returns without candidates
// when S names a single business type.
void ComputeCandidates(TFuhyou51_R011001& e, TFuhyou51_R011001& s, const TTAXPAR& taxPar);

// Clears the single-business deduction and the seventeen candidate fields.
void ClearCandidates(TFuhyou51_R011001& e);

// Count of business types whose absolute sales over the rate columns are above 0,
// and the only such type (0 when none or several).
struct TypesWithSales {
    int count = 0;
    int only = 0;
};
TypesWithSales CountTypesWithSales(const IndexedArray<Currency, 1, 6>& absoluteSales);

}  // namespace deemed
