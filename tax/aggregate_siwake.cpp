#include "tax/aggregate_siwake.h"

#include "db/common/accrecord.h"
#include "platform/firebird/database.h"
#include "platform/firebird/query.h"
#include "tax/core/zeiritu.h"
#include "tax/tax_company_tables.h"
#include "tax/tax_era.h"

std::function<void()> TaxProcessMessagesProc;
int TaxProcessMessagesRows = 1;

namespace {

using platform::fb::Query;

// A purchase line of the refund-detail statement and whether a credit row
// counts on it whatever its counter side (profit-and-loss lines).
struct LineChoice {
    TKanpuSiire* Line = nullptr;
    bool CreditAlways = false;
};

bool InRange(const std::string& group, const char* low, const char* high)
{
    return group.compare(low) >= 0 && group.compare(high) <= 0;
}

LineChoice ChooseLine(TaxCalcContext& ctx, const std::string& group)
{
    const int kind = AccInf.DATATYPE;
    if (kind == 1 || kind == 3) {
        auto& h = ctx.KanpuMeisai_Hojin;
        if (InRange(group, "1400", "1680")) return {&h.SisanSiire[1], false};
        if (InRange(group, "1800", "1880")) return {&h.SisanSiire[2], false};
        if (InRange(group, "5100", "5880"))
            return ExcludeMerchandiseGroup(group) ? LineChoice{} : LineChoice{&h.SonekiSiire[1], true};
        if (kind == 1 ? InRange(group, "6100", "6180") : InRange(group, "6110", "6880"))
            return {&h.SonekiSiire[2], true};
        if (InRange(group, "7200", "7280")) return {&h.SonekiSiire[3], true};
        if (InRange(group, "8200", "8280")) return {&h.SonekiSiire[4], true};
        return {};
    }
    if (kind != 2) return {};
    auto& k = ctx.KanpuMeisai_Kojin;
    const int income = AccInf.CODETYPE;
    if (income == 1 || income == 3) {
        if (InRange(group, "1400", "1680")) return {&k.JigyouSiire[3], false};
        if (InRange(group, "5100", "5880"))
            return ExcludeMerchandiseGroup(group) ? LineChoice{} : LineChoice{&k.JigyouSiire[1], true};
        if (InRange(group, "6100", "6180")) return {&k.JigyouSiire[2], true};
    } else if (income == 2 || income == 4) {
        if (InRange(group, "1400", "1680")) return {&k.FudousanSiire[2], false};
        if (InRange(group, "6100", "6180")) return {&k.FudousanSiire[1], true};
    }
    return {};
}

// The company's input and output tax accounts, by account code. An empty
// code (no such account) matches nothing.
struct TaxAccounts {
    std::string Input = AccInf.SysKamokuCode[1];    // 仮払消費税
    std::string Output = AccInf.SysKamokuCode[2];   // 仮受消費税
    bool Contains(const std::string& code) const
    {
        return !code.empty() && (code == Input || code == Output);
    }
};

// +1 when the row lies on the code's natural side, -1 on the other, 0 for a
// side or natural side outside 1 (debit) / 2, 3 (credit).
int SignOf(int taishaku, int taxDc)
{
    if ((taishaku == 1 && taxDc == 1) || (taishaku == 2 && taxDc == 3)) return 1;
    if ((taishaku == 1 && taxDc == 3) || (taishaku == 2 && taxDc == 1)) return -1;
    return 0;
}

}  // namespace

bool ExcludeMerchandiseGroup(const std::string& groupM0)
{
    return groupM0 == "5100" || groupM0 == "5300" || groupM0 == "5510" || groupM0 == "5530" ||
           groupM0 == "5810" || groupM0 == "5820";
}

Currency ApplyRefundAmount(Currency amount, Currency current, int dac, int taishaku)
{
    if (dac < 1 || dac > 4) return current;
    if (taishaku == 1) return current + amount;
    if (taishaku == 2) return current - amount;
    return current;
}

void AccumulateKanpuSiire(TaxCalcContext& ctx, bool counterIsTaxAccount, int taishaku, const std::string& groupM0,
                          int dac, int taxCode, Currency nuk, Currency zei, int linkKub)
{
    const int basis = AccInf.DATATYPE == 2 ? ctx.KanpuMeisai_Kojin.TaxDefuh : ctx.KanpuMeisai_Hojin.TaxDefuh;
    if (basis == 1 && linkKub == 9) return;
    const Currency amount = basis == 0 ? nuk + zei : basis == 1 ? nuk : Currency();

    const LineChoice choice = ChooseLine(ctx, groupM0);
    if (!choice.Line) return;
    TKanpuSiire& line = *choice.Line;
    const bool debit = taishaku == 1;
    const bool credit = taishaku == 2;
    auto apply = [&](Currency& value) { value = ApplyRefundAmount(amount, value, dac, taishaku); };

    // Settlement amount: credit rows on balance-sheet lines only against a tax account.
    if (debit || (credit && (choice.CreditAlways || counterIsTaxAccount))) apply(line.Kessankin);
    // Non-taxable and specified purchases: credit rows on profit-and-loss lines only.
    const bool counts = debit || (credit && choice.CreditAlways);
    if (!counterIsTaxAccount && (taxCode == 540 || taxCode == 810 || taxCode == 910) && counts)
        apply(line.NotKazeiSiirekin);
    if (ctx.TaxPar.KazeiHousiki == 0 &&
        ((taxCode >= 551 && taxCode <= 553) || (taxCode >= 581 && taxCode <= 583)) && counts)
        apply(line.TokuteiSiire);
}

void AggregateSiwake(TaxCalcContext& ctx, const TaxCompanyDb& db)
{
    TTAXPAR& par = ctx.TaxPar;
    ClearTotals(par);
    ClearKanpuSiireLines(ctx.KanpuMeisai_Hojin);
    ClearKanpuSiireLines(ctx.KanpuMeisai_Kojin);

    Query q(&db.Database, &db.Snapshot);
    if (db.Snapshot.InTransaction()) db.Snapshot.Commit();
    db.Snapshot.StartTransaction();

    LoadKanpuSinkoku(ctx, db);
    LoadTokureiTables(ctx, db);

    q.SQL.Add("SELECT S.HIZUKE,S.TAISHAKU,S.KCODE,S.TAXCODE,S.TAXDC,S.NUK,S.ZEI,S.RIT,S.AUTCALCU,S.ZEIRITUNO,"
              "S.R_KCODE,KM.GROUPM0,KM.BLDAC,KM.DAC,S2.LINKKUB,S.OLDRATE");
    q.SQL.Add("FROM SIWAKE S");
    q.SQL.Add("INNER JOIN KAMOKUMST KM ON (S.KCODE=KM.KCODE)");
    q.SQL.Add("INNER JOIN SIWAKE2   S2 ON (S.REC=S2.REC)");
    q.SQL.Add("WHERE (S.DELFLG=0)");
    q.SQL.Add("AND (S.HIZUKE>=:DT1) AND (S.HIZUKE<=:DT2)");
    q.ParamByName("DT1").SetDate(par.KikanKaisi);
    q.ParamByName("DT2").SetDate(par.KikanSyuryo);
    q.ExecQuery();

    const auto& fHizuke = q.FieldByName("HIZUKE");
    const auto& fTaishaku = q.FieldByName("TAISHAKU");
    const auto& fKcode = q.FieldByName("KCODE");
    const auto& fTaxCode = q.FieldByName("TAXCODE");
    const auto& fTaxDc = q.FieldByName("TAXDC");
    const auto& fNuk = q.FieldByName("NUK");
    const auto& fZei = q.FieldByName("ZEI");
    const auto& fRit = q.FieldByName("RIT");
    const auto& fAutCalcu = q.FieldByName("AUTCALCU");
    const auto& fRKcode = q.FieldByName("R_KCODE");
    const auto& fGroupM0 = q.FieldByName("GROUPM0");
    const auto& fDac = q.FieldByName("DAC");
    const auto& fLinkKub = q.FieldByName("LINKKUB");
    const auto& fOldRate = q.FieldByName("OLDRATE");

    const TaxAccounts taxAccounts;
    int rowsSinceMessages = 0;
    for (; !q.Eof(); q.Next()) {
        const int taishaku = fTaishaku.AsInteger();
        const int taxCode = fTaxCode.AsInteger();
        const Currency nuk = fNuk.AsCurrency();
        const Currency zei = fZei.AsCurrency();
        const auto column = static_cast<std::size_t>(
            GetZeiRituIndex(fOldRate.AsInteger(), par.Era, fRit.AsCurrency(), fHizuke.AsDateTime()));
        const auto category = static_cast<std::size_t>(TaxCodeToCategory(taxCode));

        if (const int sign = SignOf(taishaku, fTaxDc.AsInteger()); sign != 0) {
            auto cell = [&](int block) -> Currency& { return par.Totals[block].at(column)[category]; };
            if (!IsKeptApartTaxCode(taxCode)) {
                cell(TotalsGrossBlock) += sign * (nuk + zei);
            } else if (fAutCalcu.AsInteger() == 0) {
                cell(TotalsNetBlock) += sign * nuk;
                cell(TotalsTaxBlock) += sign * zei;
            } else if (taxAccounts.Contains(fKcode.AsString())) {
                cell(TotalsTaxBlock) += sign * nuk;
            } else if (zei.IsZero()) {
                cell(TotalsNetBlock) += sign * nuk;
            } else {
                cell(TotalsGrossBlock) += sign * (nuk + zei);
            }
        }

        AccumulateKanpuSiire(ctx, taxAccounts.Contains(fRKcode.AsString()), taishaku, fGroupM0.AsString(),
                             fDac.AsInteger(), taxCode, nuk, zei, fLinkKub.AsInteger());

        if (TaxProcessMessagesProc && ++rowsSinceMessages >= TaxProcessMessagesRows) {
            rowsSinceMessages = 0;
            TaxProcessMessagesProc();
        }
    }
    q.Close();
    db.Snapshot.Commit();
}
