#include "tax/aggregate_siwake.h"

#include "db/common/accrecord.h"
#include "platform/firebird/database.h"
#include "platform/firebird/query.h"
#include "tax/core/zeiritu.h"
#include "tax/tax_company_tables.h"
#include "tax/tax_era.h"
#include "platform/sjis.h"

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <string_view>
#include <unordered_map>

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

// The connection's bytes of an account code; a code the connection cannot
// carry matches no row ("").
std::string WireCode(const std::string& utf8)
{
    std::string out;
    return platform::TryUtf8ToSjis(utf8, out) ? out : std::string();
}

// The company's input and output tax accounts, by account code, compared
// with a row's code bytes as they come. An empty code (no such account)
// matches nothing.
struct TaxAccounts {
    std::string Input = WireCode(AccInf.SysKamokuCode[1]);    // 仮払消費税
    std::string Output = WireCode(AccInf.SysKamokuCode[2]);   // 仮受消費税
    bool Contains(std::string_view code) const
    {
        return !code.empty() && (code == Input || code == Output);
    }
};

std::string_view TrimRight(std::string_view s)
{
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return s;
}

// GROUPM0 and DAC of an account, and its refund purchase line in each pass
// of a read (the line follows from the group alone).
struct Account {
    std::string GroupM0;
    int Dac = 0;
    std::vector<LineChoice> Lines;
};

struct CodeHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};
using AccountMap = std::unordered_map<std::string, Account, CodeHash, std::equal_to<>>;

// The chart of accounts by code, without trailing blanks (the engine
// compares codes without them).
AccountMap ReadAccounts(Query& q)
{
    AccountMap map;
    q.SQL.Clear();
    q.SQL.Add("SELECT KCODE,GROUPM0,DAC FROM KAMOKUMST");
    q.ExecQuery();
    const auto& fKcode = q.FieldByName("KCODE");
    const auto& fGroupM0 = q.FieldByName("GROUPM0");
    const auto& fDac = q.FieldByName("DAC");
    for (; !q.Eof(); q.Next())
        map.emplace(std::string(TrimRight(fKcode.BytesView())), Account{fGroupM0.AsString(), fDac.AsInteger(), {}});
    q.Close();
    return map;
}

// The RECs of the linked journal rows (LINKKUB 9), sorted.
std::vector<std::int32_t> ReadLinkedRecs(Query& q)
{
    std::vector<std::int32_t> recs;
    q.SQL.Clear();
    q.SQL.Add("SELECT REC FROM SIWAKE2 WHERE LINKKUB=9");
    q.ExecQuery();
    const auto& fRec = q.FieldByName("REC");
    for (; !q.Eof(); q.Next()) recs.push_back(fRec.AsInteger());
    q.Close();
    std::sort(recs.begin(), recs.end());
    return recs;
}

// Import goods and specified purchases, as the old-rate test lists them.
bool IsOldRateCargoCode(int taxCode)
{
    switch (taxCode) {
    case 521: case 522: case 523: case 721: case 722: case 723:
    case 571: case 572: case 573: case 771: case 772: case 773: return true;
    default: return false;
    }
}

// One pass of a journal read and the era its columns follow.
struct Pass {
    TaxCalcContext* Ctx;
    int Era;
};

// +1 when the row lies on the code's natural side, -1 on the other, 0 for a
// side or natural side outside 1 (debit) / 2, 3 (credit).
int SignOf(int taishaku, int taxDc)
{
    if ((taishaku == 1 && taxDc == 1) || (taishaku == 2 && taxDc == 3)) return 1;
    if ((taishaku == 1 && taxDc == 3) || (taishaku == 2 && taxDc == 1)) return -1;
    return 0;
}

// Whether a row's amount on a purchase line is no taxable purchase: a
// non-taxable purchase (540), an amount outside the tax (810) or one not yet
// decided (910), and every sales-side code with its output tax: a sale, a
// recovered bad debt, a return of sales and a bad debt (1xx .. 4xx, 6xx) are
// nothing bought from another. Codes outside the code table count as before.
bool IsNotTaxablePurchase(int taxCode)
{
    if (taxCode == 540 || taxCode == 810 || taxCode == 910) return true;
    const int family = taxCode / 100;
    return ((family >= 1 && family <= 4) || family == 6) && TaxCodeToCategory(taxCode) != 0;
}

// One row's part of the purchase lines, on the line chosen for its account.
void AccumulateOnLine(TaxCalcContext& ctx, const LineChoice& choice, bool counterIsTaxAccount, int taishaku, int dac,
                      int taxCode, Currency nuk, Currency zei, int linkKub)
{
    if (!choice.Line) return;
    const int basis = AccInf.DATATYPE == 2 ? ctx.KanpuMeisai_Kojin.TaxDefuh : ctx.KanpuMeisai_Hojin.TaxDefuh;
    if (basis == 1 && linkKub == 9) return;
    const Currency amount = basis == 0 ? nuk + zei : basis == 1 ? nuk : Currency();

    TKanpuSiire& line = *choice.Line;
    const bool debit = taishaku == 1;
    const bool credit = taishaku == 2;
    auto apply = [&](Currency& value) { value = ApplyRefundAmount(amount, value, dac, taishaku); };

    // Settlement amount: credit rows on balance-sheet lines only against a tax account.
    if (debit || (credit && (choice.CreditAlways || counterIsTaxAccount))) apply(line.Kessankin);
    // Non-taxable and specified purchases: credit rows on profit-and-loss lines only.
    const bool counts = debit || (credit && choice.CreditAlways);
    if (!counterIsTaxAccount && IsNotTaxablePurchase(taxCode) && counts)
        apply(line.NotKazeiSiirekin);
    if (ctx.TaxPar.KazeiHousiki == 0 &&
        ((taxCode >= 551 && taxCode <= 553) || (taxCode >= 581 && taxCode <= 583)) && counts)
        apply(line.TokuteiSiire);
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
    AccumulateOnLine(ctx, ChooseLine(ctx, groupM0), counterIsTaxAccount, taishaku, dac, taxCode, nuk, zei, linkKub);
}

void AggregateSiwake(TaxCalcContext& ctx, const TaxCompanyDb& db)
{
    AggregateSiwake(std::vector<TaxCalcContext*>{&ctx}, db);
}

bool AggregateSiwake(const std::vector<TaxCalcContext*>& passes, const TaxCompanyDb& db, int oldRateEra)
{
    if (passes.empty()) return false;
    const TTAXPAR& first = passes.front()->TaxPar;
    for (TaxCalcContext* p : passes) {
        if (p->TaxPar.KikanKaisi != first.KikanKaisi || p->TaxPar.KikanSyuryo != first.KikanSyuryo)
            throw std::logic_error("the passes of one journal read cover different periods");
        ClearTotals(p->TaxPar);
        ClearKanpuSiireLines(p->KanpuMeisai_Hojin);
        ClearKanpuSiireLines(p->KanpuMeisai_Kojin);
    }

    Query q(&db.Database, &db.Snapshot);
    if (db.Snapshot.InTransaction()) db.Snapshot.Commit();
    db.Snapshot.StartTransaction();

    std::vector<Pass> states;
    bool linkedNeeded = false;
    LoadKanpuSinkoku(passes, db);
    LoadTokureiTables(passes, db);
    for (TaxCalcContext* p : passes) {
        const int basis = AccInf.DATATYPE == 2 ? p->KanpuMeisai_Kojin.TaxDefuh : p->KanpuMeisai_Hojin.TaxDefuh;
        linkedNeeded = linkedNeeded || basis == 1;
        states.push_back({p, p->TaxPar.Era});
    }

    // The journal statement used to join KAMOKUMST (for GROUPM0 and DAC) and
    // SIWAKE2 (for LINKKUB) on every row. KCODE is KAMOKUMST's key, so the
    // map drops the rows the inner join dropped and gives the same columns.
    // SIWAKE2 holds one row per journal row (REC is its key, written with the
    // journal row), and LINKKUB counts only where a refund-detail basis of 1
    // leaves linked rows (9) out: the linked RECs read apart give the same
    // answer, and nothing of SIWAKE2 is read when no pass has that basis.
    AccountMap accounts = ReadAccounts(q);
    for (auto& [code, account] : accounts)
        for (const Pass& pass : states) account.Lines.push_back(ChooseLine(*pass.Ctx, account.GroupM0));
    const std::vector<std::int32_t> linked = linkedNeeded ? ReadLinkedRecs(q) : std::vector<std::int32_t>();

    // Each column costs the engine a move per row: REC is asked for only
    // where it finds the linked rows, and the account codes (ASCII) come as
    // their bytes, without a conversion to the connection's character set.
    q.SQL.Clear();
    q.SQL.Add(std::string("SELECT ") + (linkedNeeded ? "REC," : "") + "HIZUKE,TAISHAKU,");
    q.SQL.Add("CAST(KCODE AS VARCHAR(6) CHARACTER SET OCTETS) AS KCODE,TAXCODE,TAXDC,NUK,ZEI,RIT,AUTCALCU,");
    q.SQL.Add("CAST(R_KCODE AS VARCHAR(6) CHARACTER SET OCTETS) AS R_KCODE,OLDRATE");
    q.SQL.Add("FROM SIWAKE");
    q.SQL.Add("WHERE (DELFLG=0)");
    q.SQL.Add("AND (HIZUKE>=:DT1) AND (HIZUKE<=:DT2)");
    q.ParamByName("DT1").SetDate(first.KikanKaisi);
    q.ParamByName("DT2").SetDate(first.KikanSyuryo);
    q.ExecQuery();

    const platform::fb::Field* fRec = linkedNeeded ? &q.FieldByName("REC") : nullptr;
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
    const auto& fOldRate = q.FieldByName("OLDRATE");

    const TaxAccounts taxAccounts;
    const bool checkOldRate = oldRateEra > 3;
    bool oldRateFound = false;
    for (; !q.Eof(); q.Next()) {
        const int taishaku = fTaishaku.AsInteger();
        const int taxCode = fTaxCode.AsInteger();
        const int oldRate = fOldRate.AsInteger();
        // The old-rate test counts every live row of the period, whatever its account.
        if (checkOldRate && !oldRateFound && taishaku == 1 && (oldRate == 1 || oldRate == 2) && IsOldRateCargoCode(taxCode))
            oldRateFound = true;

        const auto account = accounts.find(TrimRight(fKcode.BytesView()));
        if (account == accounts.end()) continue;

        const Currency nuk = fNuk.AsCurrency();
        const Currency zei = fZei.AsCurrency();
        const Currency rit = fRit.AsCurrency();
        const TDateTime hizuke = fHizuke.AsDateTime();
        const auto category = static_cast<std::size_t>(TaxCodeToCategory(taxCode));
        const int sign = SignOf(taishaku, fTaxDc.AsInteger());
        const int autCalcu = fAutCalcu.AsInteger();
        const bool onTaxAccount = taxAccounts.Contains(fKcode.BytesView());
        const bool counterIsTaxAccount = taxAccounts.Contains(fRKcode.BytesView());
        const int linkKub = fRec && std::binary_search(linked.begin(), linked.end(), fRec->AsInteger()) ? 9 : 0;

        for (std::size_t p = 0; p < states.size(); ++p) {
            const Pass& pass = states[p];
            TTAXPAR& par = pass.Ctx->TaxPar;
            if (sign != 0) {
                const auto column = static_cast<std::size_t>(GetZeiRituIndex(oldRate, pass.Era, rit, hizuke));
                auto cell = [&](int block) -> Currency& { return par.Totals[block].at(column)[category]; };
                if (!IsKeptApartTaxCode(taxCode)) {
                    cell(TotalsGrossBlock) += sign * (nuk + zei);
                } else if (autCalcu == 0) {
                    cell(TotalsNetBlock) += sign * nuk;
                    cell(TotalsTaxBlock) += sign * zei;
                } else if (onTaxAccount) {
                    cell(TotalsTaxBlock) += sign * nuk;
                } else if (zei.IsZero()) {
                    cell(TotalsNetBlock) += sign * nuk;
                } else {
                    cell(TotalsGrossBlock) += sign * (nuk + zei);
                }
            }
            AccumulateOnLine(*pass.Ctx, account->second.Lines[p], counterIsTaxAccount, taishaku, account->second.Dac,
                             taxCode, nuk, zei, linkKub);
        }
    }
    q.Close();
    db.Snapshot.Commit();
    return oldRateFound;
}
