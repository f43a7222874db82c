#pragma once
// Net amount and tax of a journal entry from its gross amount, rate and the
// company's rounding, as the journal writer stores them.
#include "tax/core/siwake_entry.h"

// Fills one side's TaxKind, TaxDC, Nuk, Zei and Rit from the entry. On a
// failure shows "仕訳の消費税額が計算できません。" and returns False.
bool CalcSideTax(SiwakeEntryRec& entry, SiwakeSideRec& side);
// Both sides, the entry's rate key, the balancing of the gross amounts
// (TaxCalc 1) and the entry's Tax.
bool CalcEntryTax(SiwakeEntryRec& entry);
