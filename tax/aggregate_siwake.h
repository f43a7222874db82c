#pragma once
// Aggregation of a period's journal rows into the aggregate table of the
// calculation (TTAXPAR::Totals), with the purchase lines of the refund-detail
// statements filled on the same pass.
#include "platform/currency.h"
#include "tax/tax_calc_context.h"
#include "tax/tax_company_db.h"

#include <string>
#include <vector>

// Rebuilds ctx.TaxPar.Totals and the purchase lines of both refund-detail
// statements from the live journal rows of ctx.TaxPar.KikanKaisi ..
// KikanSyuryo, and loads the refund-detail and special-calculation tables.
// Reads ctx.TaxPar (Era, KazeiHousiki, the dates) and AccInf (DATATYPE,
// CODETYPE, the tax accounts). Runs on the snapshot transaction: an active
// one is committed first, then it is started, and it is left committed.
// Database errors reach the caller (the snapshot transaction then stays
// open, and the table is partly filled).
void AggregateSiwake(TaxCalcContext& ctx, const TaxCompanyDb& db);

// The same for several passes over one period (the simplified and the
// general pass of the export) from one read of the journal: each row goes to
// every pass with that pass's era, method and refund-detail basis. Every
// pass must have the same KikanKaisi and KikanSyuryo. Returns whether the
// period holds live debit rows of import goods or specified purchases at an
// old rate (rate keys 1 and 2), the answer of HasOldRateCargoEntries;
// always false when oldRateEra is 3 or less.
bool AggregateSiwake(const std::vector<TaxCalcContext*>& passes, const TaxCompanyDb& db, int oldRateEra = 0);

// One journal row's part of the purchase lines of the refund-detail
// statement of the company's data kind (AccInf.DATATYPE 2: individuals,
// otherwise corporations), on the statement's basis TaxDefuh.
void AccumulateKanpuSiire(TaxCalcContext& ctx, bool counterIsTaxAccount, int taishaku, const std::string& groupM0,
                          int dac, int taxCode, Currency nuk, Currency zei, int linkKub);

// current + amount for a debit row, current - amount for a credit row, when
// the account's debit/credit class DAC is 1 .. 4; otherwise current.
Currency ApplyRefundAmount(Currency amount, Currency current, int dac, int taishaku);

// The merchandise groups inside "5100" .. "5880" that get no purchase line.
bool ExcludeMerchandiseGroup(const std::string& groupM0);
