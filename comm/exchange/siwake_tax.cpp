/*
 * Carries the tax fields of a flat journal record, with its L_ and R_ columns, into an entry of
 * two like side structures and back, so that the entry tax can be calculated on them. CalcSwkTax
 * chains both conversions around CalcEntryTax. The conversions mirror each other, so a field added
 * to one needs its counterpart in the other.
 */
#include "comm/exchange/siwake_tax.h"

#include "tax/core/entry_tax.h"

namespace {

// Mind the argument order: the ints and the Currency values follow one another, and a swap would
// still compile.
SiwakeSideRec SideOf(const std::string& code, int taxCode, int taxUh, int taxDc, Currency nuk, Currency zei,
                     Currency rit, int rateKey)
{
    SiwakeSideRec side;
    side.AccountCode = code;
    side.TaxCode = taxCode;
    side.TaxKind = taxUh;
    side.TaxDC = taxDc;
    side.Nuk = nuk;
    side.Zei = zei;
    side.Rit = rit;
    side.RateKey = rateKey;
    return side;
}

}  // namespace

SiwakeEntryRec SwkToEntry(const TSWKREC& rec)
{
    SiwakeEntryRec e;
    e.Debit = SideOf(rec.L_KCODE, rec.L_TAXCODE, rec.L_TAXUH, rec.L_TAXDC, rec.L_NUK, rec.L_ZEI, rec.L_RIT,
                     rec.L_RATEKEY);
    e.Credit = SideOf(rec.R_KCODE, rec.R_TAXCODE, rec.R_TAXUH, rec.R_TAXDC, rec.R_NUK, rec.R_ZEI, rec.R_RIT,
                      rec.R_RATEKEY);
    e.Amount = rec.KINGAKU;
    e.Tax = rec.ZEIGAKU;
    e.TaxCalc = rec.AUTCALCU;
    e.TaxMethod = rec.TAXCALCU;
    e.RateKey = rec.OLDRATE;
    return e;
}

// Overwrites just the tax fields and account codes; texts, dates, departments and keys of rec stay
// as they were.
void EntryToSwk(const SiwakeEntryRec& e, TSWKREC& rec)
{
    rec.L_KCODE = e.Debit.AccountCode;
    rec.L_TAXCODE = e.Debit.TaxCode;
    rec.L_TAXUH = e.Debit.TaxKind;
    rec.L_TAXDC = e.Debit.TaxDC;
    rec.L_NUK = e.Debit.Nuk;
    rec.L_ZEI = e.Debit.Zei;
    rec.L_RIT = e.Debit.Rit;
    rec.L_RATEKEY = e.Debit.RateKey;
    rec.R_KCODE = e.Credit.AccountCode;
    rec.R_TAXCODE = e.Credit.TaxCode;
    rec.R_TAXUH = e.Credit.TaxKind;
    rec.R_TAXDC = e.Credit.TaxDC;
    rec.R_NUK = e.Credit.Nuk;
    rec.R_ZEI = e.Credit.Zei;
    rec.R_RIT = e.Credit.Rit;
    rec.R_RATEKEY = e.Credit.RateKey;
    rec.KINGAKU = e.Amount;
    rec.ZEIGAKU = e.Tax;
    rec.AUTCALCU = e.TaxCalc;
    rec.TAXCALCU = e.TaxMethod;
    rec.OLDRATE = e.RateKey;
}

bool CalcSwkTax(TSWKREC& rec)
{
    SiwakeEntryRec e = SwkToEntry(rec);
    if (!CalcEntryTax(e)) return false;
    EntryToSwk(e, rec);
    return true;
}
