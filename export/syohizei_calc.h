#pragma once
// The steps of one consumption-tax calculation pass as the export calls them,
// behind an interface so that the export can run on another implementation
// (a recording one in tests).
#include "tax/tax_calc_context.h"

#include <memory>

class ISyohizeiCalc {
public:
    virtual ~ISyohizeiCalc() = default;
    // The tax era 1-5 of the record's period and method.
    virtual int GetTaxEra(TTAXPAR& taxPar) = 0;
    // Whether the record's period holds import goods at an old rate (3 % or 5 %); false for an era of 3 or less.
    virtual bool HasOldRateCargoEntries(int era, TTAXPAR& taxPar) = 0;
    // Clears the calculation's records (not ctx.TaxPar) and loads the company's methods.
    virtual void InitSyohizeiCalc(TaxCalcContext& ctx) = 0;
    // Fills ctx.TaxPar.Totals and the refund statements from the period's journal.
    virtual void AggregateSiwake(TaxCalcContext& ctx) = 0;
    // The return calculation of ctx.TaxPar's era and method; messages: whether it may show messages.
    virtual void RunSyohizeiCalc(TaxCalcContext& ctx, bool messages) = 0;
};

// The calculation on the data module's company database and AccInf.
std::shared_ptr<ISyohizeiCalc> DataModuleSyohizeiCalc();
