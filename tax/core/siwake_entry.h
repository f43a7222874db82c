#pragma once
// The journal entry as the journal writer and the cash-book loader hold it in
// memory: only the fields the tax helpers read and write. The writer owns the
// rest of the record and its storage.
#include "platform/currency.h"

#include <string>

struct SiwakeSideRec {
    std::string AccountCode;   // the account's user code
    int TaxCode = 0;
    int TaxKind = 0;           // filled from the tax-code table
    int TaxDC = 0;             // filled from the tax-code table
    Currency Nuk;              // net amount
    Currency Zei;              // tax
    Currency Rit;              // rate percent (10 % is 10.0)
    int RateKey = 0;
};

struct SiwakeEntryRec {
    SiwakeSideRec Debit;
    SiwakeSideRec Credit;
    Currency Amount;           // the entry's amount
    Currency Tax;              // the tax as entered
    int TaxCalc = 0;           // 0 entered by hand; otherwise computed (1 also balances the two sides)
    int TaxMethod = 0;         // 0 tax included, 1 tax on top, 2 no tax split
    int RateKey = 0;
};
