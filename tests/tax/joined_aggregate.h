/*
 * Reads the journal rows of the tax period in one query and builds the totals table of a
 * TaxCalcContext from them. A row gets a sign from its side and tax direction, a column from its
 * rate and a category from its tax code, and is then added to the gross, net or tax block. The
 * same pass hands each row to AccumulateKanpuSiire for the refund details. Old totals and detail
 * lines are cleared first, and loading and reading share one snapshot transaction.
 */
#pragma once
// The journal aggregation as it used to run: one read per pass over the
// journal joined row by row with KAMOKUMST and SIWAKE2. Kept as the measure
// for the equivalence test and the export benchmark.
#include "db/common/accrecord.h"
#include "platform/firebird/database.h"
#include "platform/firebird/query.h"
#include "tax/aggregate_siwake.h"
#include "tax/core/zeiritu.h"
#include "tax/tax_company_tables.h"
#include "tax/tax_era.h"

namespace joined {

inline void AggregateSiwake(TaxCalcContext& ctx, const TaxCompanyDb& db)
{
    TTAXPAR& par = ctx.TaxPar;
    ClearTotals(par);
    ClearKanpuSiireLines(ctx.KanpuMeisai_Hojin);
    ClearKanpuSiireLines(ctx.KanpuMeisai_Kojin);

    platform::fb::Query q(&db.Database, &db.Snapshot);
    // Ends a transaction the caller may have left open, so the new one starts from the current
    // committed state.
    if (db.Snapshot.InTransaction()) db.Snapshot.Commit();
    db.Snapshot.StartTransaction();
    LoadKanpuSinkoku(ctx, db);
    LoadTokureiTables(ctx, db);

    q.SQL.Add("SELECT S.HIZUKE,S.TAISHAKU,S.KCODE,S.TAXCODE,S.TAXDC,S.NUK,S.ZEI,S.RIT,S.AUTCALCU,S.ZEIRITUNO,"
              "S.R_KCODE,KM.GROUPM0,KM.BLDAC,KM.DAC,S2.LINKKUB,S.OLDRATE");
    q.SQL.Add("FROM SIWAKE S");
    // Both joins are inner, so a journal row without a match in KAMOKUMST or SIWAKE2 does not
    // reach the totals.
    q.SQL.Add("INNER JOIN KAMOKUMST KM ON (S.KCODE=KM.KCODE)");
    q.SQL.Add("INNER JOIN SIWAKE2   S2 ON (S.REC=S2.REC)");
    q.SQL.Add("WHERE (S.DELFLG=0)");
    q.SQL.Add("AND (S.HIZUKE>=:DT1) AND (S.HIZUKE<=:DT2)");
    // Both ends of the period are inclusive.
    q.ParamByName("DT1").SetDate(par.KikanKaisi);
    q.ParamByName("DT2").SetDate(par.KikanSyuryo);
    q.ExecQuery();

    const std::string input = AccInf.SysKamokuCode[1];
    const std::string output = AccInf.SysKamokuCode[2];
    // The test for an empty code keeps a blank account from matching a system code that is not
    // set.
    auto isTaxAccount = [&](const std::string& code) { return !code.empty() && (code == input || code == output); };
    for (; !q.Eof(); q.Next()) {
        const int taishaku = q.FieldByName("TAISHAKU").AsInteger();
        const int taxCode = q.FieldByName("TAXCODE").AsInteger();
        const Currency nuk = q.FieldByName("NUK").AsCurrency();
        const Currency zei = q.FieldByName("ZEI").AsCurrency();
        const auto column = static_cast<std::size_t>(GetZeiRituIndex(
            q.FieldByName("OLDRATE").AsInteger(), par.Era, q.FieldByName("RIT").AsCurrency(),
            q.FieldByName("HIZUKE").AsDateTime()));
        const auto category = static_cast<std::size_t>(TaxCodeToCategory(taxCode));
        const int taxDc = q.FieldByName("TAXDC").AsInteger();
        int sign = 0;
        // Matching pairs, 1 with 1 or 2 with 3, add to the totals and crossed pairs subtract.
        // Other combinations leave sign at 0 and the totals untouched.
        if ((taishaku == 1 && taxDc == 1) || (taishaku == 2 && taxDc == 3)) sign = 1;
        if ((taishaku == 1 && taxDc == 3) || (taishaku == 2 && taxDc == 1)) sign = -1;
        if (sign != 0) {
            // at() throws for a column outside the table instead of writing elsewhere.
            auto cell = [&](int block) -> Currency& { return par.Totals[block].at(column)[category]; };
            if (!IsKeptApartTaxCode(taxCode)) {
                cell(TotalsGrossBlock) += sign * (nuk + zei);
            } else if (q.FieldByName("AUTCALCU").AsInteger() == 0) {
                cell(TotalsNetBlock) += sign * nuk;
                cell(TotalsTaxBlock) += sign * zei;
            } else if (isTaxAccount(q.FieldByName("KCODE").AsString())) {
                // On a tax account the posted amount is itself the tax, so nuk goes to the tax
                // block.
                cell(TotalsTaxBlock) += sign * nuk;
            } else if (zei.IsZero()) {
                cell(TotalsNetBlock) += sign * nuk;
            } else {
                cell(TotalsGrossBlock) += sign * (nuk + zei);
            }
        }
        // Stands outside the sign test, so rows that add nothing to the totals are passed on too.
        // The tax-account check here uses R_KCODE, not KCODE.
        AccumulateKanpuSiire(ctx, isTaxAccount(q.FieldByName("R_KCODE").AsString()), taishaku,
                             q.FieldByName("GROUPM0").AsString(), q.FieldByName("DAC").AsInteger(), taxCode, nuk, zei,
                             q.FieldByName("LINKKUB").AsInteger());
    }
    q.Close();
    db.Snapshot.Commit();
}

}  // namespace joined
