#pragma once
// The tax era of a calculation and the aggregate category of a tax code.
#include "db/common/accrecord.h"
#include "tax/tax_par.h"

// Era 0 .. 5 of the period and the company's fiscal year (company as given);
// also sets taxPar.DefaultGyousyu.
int CalcTaxEra(TTAXPAR& taxPar, const TACCINF& company);
// The same on the connected company's settings (AccInf).
int CalcTaxEra(TTAXPAR& taxPar);
// Whether simplified taxation knows the sixth business type in the period:
// the fiscal year (or, with UseKikanDates 1, the period) starts on or after
// 2015-04-01.
bool HasSixthBusinessType(const TTAXPAR& taxPar, const TACCINF& company);
// CalcTaxEra with 0 turned into 1: always 1 .. 5.
int GetTaxEra(TTAXPAR& taxPar, const TACCINF& company);
int GetTaxEra(TTAXPAR& taxPar);

// Category 1 .. 93 of the aggregate table for a tax code, 0 for any code
// outside the code table.
int TaxCodeToCategory(int taxCode);
// True for import goods, specified purchases and their returns, whose net
// amount and tax the aggregation keeps in separate blocks.
bool IsKeptApartTaxCode(int taxCode);
