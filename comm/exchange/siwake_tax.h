#pragma once
// The tax fields of a journal record and the tax helpers' in-memory entry:
// one conversion each way, and the entry tax computed through them.
#include "db/common/accrecord.h"
#include "tax/core/siwake_entry.h"

// Side fields: user code, tax code, TAXUH / TAXDC (tax kind and side), net
// amount, tax, rate and rate key; entry fields: KINGAKU, ZEIGAKU, AUTCALCU
// (the calculation flag), TAXCALCU (the tax method) and OLDRATE.
SiwakeEntryRec SwkToEntry(const TSWKREC& rec);
void EntryToSwk(const SiwakeEntryRec& entry, TSWKREC& rec);

// CalcEntryTax on the record's tax fields; the record changes only when it
// succeeds.
bool CalcSwkTax(TSWKREC& rec);
