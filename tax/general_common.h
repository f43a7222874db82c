#pragma once
// Rules that general taxation applies alike on the 2014 and the 2019 forms:
// the code groups of the aggregate table, the rounding words, the per-column
// conversions, the taxable-sales ratio, the apportionment of input tax and
// the completion of the return after the schedules.
#include "platform/currency.h"
#include "tax/tax_calc_context.h"

#include <vector>

namespace general {

// ---- rounding, by name
inline Currency Zero() { return Currency(); }
inline Currency TruncYen(Currency x) { return Currency::FromYen(x.TruncYen()); }
inline Currency Thousands(Currency x) { return Currency::FromYen(x.TruncYen() / 1000 * 1000); }
inline Currency Hundreds(Currency x) { return Currency::FromYen(x.TruncYen() / 100 * 100); }
inline Currency NotNegative(Currency x) { return x < Zero() ? Zero() : x; }
inline Currency Magnitude(Currency x) { return x < Zero() ? -x : x; }
// a x b / d truncated toward zero to whole yen, exactly (d must not be 0).
Currency MulDivTruncYen(Currency a, Currency b, Currency d);

inline const Currency Percent95 = Currency::FromYen(95);
inline const Currency Percent100 = Currency::FromYen(100);
inline bool AtLeast95(Currency ratio) { return ratio >= Percent95; }

inline const char* const FullCreditText = "全額控除";
inline const char* const ItemisedText = "個別対応";
inline const char* const ProportionalText = "比例配分";

// ---- code groups
struct CodeRange {
    int lo, hi;
    int sign;   // +1 added, -1 subtracted
};
using CodeGroup = std::vector<CodeRange>;

extern const CodeGroup TaxableSales;
extern const CodeGroup SalesReturns;
extern const CodeGroup ExemptSales;
extern const CodeGroup NonTaxableExports;
extern const CodeGroup NonTaxableSales;
extern const CodeGroup SecuritiesSales;
extern const CodeGroup RecoveredBadDebts;
extern const CodeGroup BadDebts;
extern const CodeGroup TaxablePurchases;
extern const CodeGroup PurchaseReturns;
extern const CodeGroup Imports;
extern const CodeGroup ImportReturns;
extern const CodeGroup NationalImportTax;
extern const CodeGroup InventoryAdjustments;
extern const CodeGroup SpecifiedPurchases;
extern const CodeGroup SpecifiedReturns;
extern const CodeGroup TaxableUseInput;
extern const CodeGroup CommonUseInput;

// Sums of one block of rate column k over a group.
Currency Sum(const TTAXPAR& par, int block, int k, const CodeGroup& group);
inline Currency Net(const TTAXPAR& p, int k, const CodeGroup& g) { return Sum(p, TotalsNetBlock, k, g); }
inline Currency Tax(const TTAXPAR& p, int k, const CodeGroup& g) { return Sum(p, TotalsTaxBlock, k, g); }
inline Currency Gross(const TTAXPAR& p, int k, const CodeGroup& g) { return Sum(p, TotalsGrossBlock, k, g); }
inline Currency TaxOfCode(const TTAXPAR& p, int k, int code) { return Tax(p, k, {{code, code, 1}}); }
inline Currency NetOfCode(const TTAXPAR& p, int k, int code) { return Net(p, k, {{code, code, 1}}); }

// A conversion of rate column k truncated to whole yen.
Currency Z(const TTAXPAR& p, int k, const char* op, Currency amount);
// The national input tax of a group: gross amounts by their contained tax,
// booked tax by its national part, each truncated.
Currency InputTax(const TTAXPAR& p, int k, const CodeGroup& g);

// ---- per rate column lines of schedule 2 / 2-1
// Taxable sales net of tax, less returns.
Currency TaxableSalesLine(const TTAXPAR& p, int k);
// Exempt sales and non-taxable exports.
Currency ExemptSalesLine(const TTAXPAR& p, int k);
Currency NonTaxableExportsLine(const TTAXPAR& p, int k);
// Non-taxable sales with securities at 5 %, one truncation of the whole sum.
Currency NonTaxableSalesLine(const TTAXPAR& p, int k);
// Taxable purchases (with tax), their national tax, imports, inventory
// adjustments and specified purchases (net, less returns) of rate column k.
// The specified-purchase tax is left to the caller: the forms truncate it
// differently.
void PurchaseLines(const TTAXPAR& p, int k, TFuhyou2_H260401& r);
// The itemised method's input tax serving taxable sales only and common to
// both, with the specified purchases when the ratio is below 95 %.
struct ItemisedInput {
    Currency taxable;
    Currency common;
};
ItemisedInput ItemisedInputTax(const TTAXPAR& p, int k, bool below95);

// The taxable-sales ratio truncated to one decimal (0 .. 100).
Currency SalesRatio(Currency kazeiJoutoTaika, Currency sisanJoutoTaika);
// The share of an input tax that the ratio of column c credits: the whole
// tax at a ratio of 100 % (also when the denominator is 0 or below the
// numerator), otherwise tax x numerator / denominator truncated.
Currency Apportion(Currency tax, const TFuhyou2_H260401& c);

// The return after the schedules: interim payments truncated to 100 yen,
// payable and refund lines, the local base truncated again, the amended-return
// lines 0 and the combined total (never negative on an interim return).
void CompleteReturn(TaxCalcContext& ctx);

}  // namespace general
