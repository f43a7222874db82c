#include "tax/gensoku_h260401.h"

#include "tax/general_common.h"
#include "tax/gensoku_r011001.h"
#include "tax/old_rate_columns_h260401.h"
#include "tax/rate_calc.h"

using namespace general;

namespace {

constexpr int kTotal = 0;   // element of the total column
constexpr int kRateColumns = 3;

// Element of rate column k (0 .. 2).
int El(int k) { return k + 1; }

void AddAdjustedCredit(TaxCalcContext& ctx, int k, Currency credit)
{
    auto& f2 = ctx.Fuhyou2_H260401;
    TFuhyou2_H260401& r = f2[El(k)];
    // The 2014 forms have no third adjustment line.
    const Currency a = credit + r.TyouseiWariaiHendou + r.TyouseiTenyou;
    if (a >= Zero()) r.KoujyoTaisyoSiire = a;
    else r.KoujyoKadaiTyousei = -a;
    f2[kTotal].KoujyoTaisyoSiire += r.KoujyoTaisyoSiire;
    f2[kTotal].KoujyoKadaiTyousei += r.KoujyoKadaiTyousei;
}

// The credit methods. Each credit line is summed into the total only; the
// lines of the methods not chosen are left as the clearing left them.
void FullCredit(TaxCalcContext& ctx)
{
    auto& f2 = ctx.Fuhyou2_H260401;
    f2[kTotal].KoujyoHousiki = FullCreditText;
    f2[kTotal].ZengakuKoujyo = Zero();
    for (int k = 0; k < kRateColumns; ++k) {
        TFuhyou2_H260401& r = f2[El(k)];
        r.ZengakuKoujyo = r.SiireZeigakuGoukei;
        f2[kTotal].ZengakuKoujyo += r.ZengakuKoujyo;
        AddAdjustedCredit(ctx, k, r.ZengakuKoujyo);
    }
}

void ProportionalCredit(TaxCalcContext& ctx)
{
    auto& f2 = ctx.Fuhyou2_H260401;
    f2[kTotal].KoujyoHousiki = ProportionalText;
    f2[kTotal].HireiHaibunKoujyo = Zero();
    const TFuhyou2_H260401 c = f2[kTotal];
    for (int k = 0; k < kRateColumns; ++k) {
        TFuhyou2_H260401& r = f2[El(k)];
        r.HireiHaibunKoujyo = c.KazeiUriageWariai > Zero() ? Apportion(r.SiireZeigakuGoukei, c) : Zero();
        f2[kTotal].HireiHaibunKoujyo += r.HireiHaibunKoujyo;
        AddAdjustedCredit(ctx, k, r.HireiHaibunKoujyo);
    }
}

void ItemisedCredit(TaxCalcContext& ctx)
{
    const TTAXPAR& p = ctx.TaxPar;
    auto& f2 = ctx.Fuhyou2_H260401;
    f2[kTotal].KoujyoHousiki = ItemisedText;
    const bool below95 = !AtLeast95(f2[kTotal].KazeiUriageWariai);
    for (int k = 0; k < kRateColumns; ++k) {
        const ItemisedInput in = ItemisedInputTax(p, k, below95);
        f2[El(k)].KazeiUriageTaiou = in.taxable;
        f2[El(k)].KyoutuuTaiou = in.common;
    }
    f2[kTotal].KazeiUriageTaiou = Zero();
    f2[kTotal].KyoutuuTaiou = Zero();
    f2[kTotal].KobetuTaiouKoujyo = Zero();
    for (int k = 0; k < kRateColumns; ++k) {
        f2[kTotal].KazeiUriageTaiou += f2[El(k)].KazeiUriageTaiou;
        f2[kTotal].KyoutuuTaiou += f2[El(k)].KyoutuuTaiou;
    }
    const TFuhyou2_H260401 c = f2[kTotal];
    for (int k = 0; k < kRateColumns; ++k) {
        TFuhyou2_H260401& r = f2[El(k)];
        Currency credit = r.KazeiUriageTaiou;
        if (p.AnbunWariai != 0) credit += MulDivTruncYen(r.KyoutuuTaiou, p.JunzuruWariai, Percent100);
        else if (c.KazeiUriageWariai > Zero()) credit += Apportion(r.KyoutuuTaiou, c);
        r.KobetuTaiouKoujyo = credit;
        f2[kTotal].KobetuTaiouKoujyo += credit;
        AddAdjustedCredit(ctx, k, credit);
    }
}

// The local base of a rate column as the return's breakdown shows it.
Currency LocalBase(const TFuhyou1_H260401& r)
{
    return r.JoutoSasihiki - r.JoutoKoujyoFusoku;
}

}  // namespace

bool TaxCalcu104(TaxCalcContext& ctx)
{
    const TTAXPAR& p = ctx.TaxPar;
    auto& f2 = ctx.Fuhyou2_H260401;
    TFuhyou2_H260401& c = f2[kTotal];

    // 1. The total column starts empty.
    ClearFuhyou2Record(c);

    // 2. Adjustments of the three rate columns.
    const Currency wariai[kRateColumns] = {p.KoujyoZei18A, p.KoujyoZei18B, p.KoujyoZei18C};
    const Currency tenyou[kRateColumns] = {p.KoujyoZei19A, p.KoujyoZei19B, p.KoujyoZei19C};
    for (int k = 0; k < kRateColumns; ++k) {
        f2[El(k)].TyouseiWariaiHendou = wariai[k];
        f2[El(k)].TyouseiTenyou = tenyou[k];
        c.TyouseiWariaiHendou += wariai[k];
        c.TyouseiTenyou += tenyou[k];
    }

    // 3. Sales; exempt sales, exports and non-taxable sales only in the total.
    for (int k = 0; k < kRateColumns; ++k) {
        TFuhyou2_H260401& r = f2[El(k)];
        r.KazeiUriageGaku = TaxableSalesLine(p, k);
        c.MenzeiUriageGaku += ExemptSalesLine(p, k);
        c.HikazeiYusyutuGaku += NonTaxableExportsLine(p, k);
        r.MenzeiUriageGaku = r.HikazeiYusyutuGaku = Zero();
        c.KazeiUriageGaku += r.KazeiUriageGaku;
    }
    c.KazeiJoutoTaika = c.KazeiUriageGaku + c.MenzeiUriageGaku + c.HikazeiYusyutuGaku;
    c.KazeiJoutoTaikaMoto = c.KazeiJoutoTaika;
    c.KazeiJoutoTaika = NotNegative(c.KazeiJoutoTaika);
    for (int k = 0; k < kRateColumns; ++k) {
        c.HikazeiUriageGaku += NonTaxableSalesLine(p, k);
        f2[El(k)].HikazeiUriageGaku = Zero();
    }
    c.SisanJoutoTaika = NotNegative(c.KazeiJoutoTaikaMoto + c.HikazeiUriageGaku);
    c.KazeiUriageWariai = SalesRatio(c.KazeiJoutoTaika, c.SisanJoutoTaika);
    const bool ratio95 = AtLeast95(c.KazeiUriageWariai);

    // 4. Purchases; the specified-purchase tax is one truncation of the difference.
    for (int k = 0; k < kRateColumns; ++k) {
        TFuhyou2_H260401& r = f2[El(k)];
        PurchaseLines(p, k, r);
        r.TokuteiSiireZeigaku = Z(p, k, "NUKI_KOKUZEI", Net(p, k, SpecifiedPurchases) - Net(p, k, SpecifiedReturns));
        if (ratio95) r.TokuteiSiireTaika = r.TokuteiSiireZeigaku = Zero();
    }

    // 5. Purchase totals.
    c.KazeiSiireTaika = c.KazeiSiireZeigaku = c.KazeiKamotuZeigaku = c.NouzeiGimuTyousei = Zero();
    c.TokuteiSiireTaika = c.TokuteiSiireZeigaku = c.SiireZeigakuGoukei = Zero();
    for (int k = 0; k < kRateColumns; ++k) {
        TFuhyou2_H260401& r = f2[El(k)];
        c.KazeiSiireTaika += r.KazeiSiireTaika;
        c.KazeiSiireZeigaku += r.KazeiSiireZeigaku;
        c.KazeiKamotuZeigaku += r.KazeiKamotuZeigaku;
        c.NouzeiGimuTyousei += r.NouzeiGimuTyousei;
        c.TokuteiSiireTaika += r.TokuteiSiireTaika;
        c.TokuteiSiireZeigaku += r.TokuteiSiireZeigaku;
        r.SiireZeigakuGoukei = r.KazeiSiireZeigaku + r.KazeiKamotuZeigaku + r.NouzeiGimuTyousei + r.TokuteiSiireZeigaku;
        c.SiireZeigakuGoukei += r.SiireZeigakuGoukei;
    }

    // 6. Full credit, decided on the total column.
    const bool limitApplies = CheckRuleChangeDate(p.UseKikanDates, p.KikanKaisi, p.KikanSyuryo);
    const bool within = !limitApplies || TaxableSalesWithinLimit(p, c.KazeiUriageGaku + c.MenzeiUriageGaku);
    c.ZengakuKoujyoTekiyou = (ratio95 && within) ? 1 : 0;

    // 7, 8. The credit.
    for (int k = 0; k < kRateColumns; ++k) {
        f2[El(k)].KoujyoTaisyoSiire = Zero();
        f2[El(k)].KoujyoKadaiTyousei = Zero();
    }
    if (c.ZengakuKoujyoTekiyou == 1) FullCredit(ctx);
    else if (p.KazeiUri95Miman != 0) ProportionalCredit(ctx);
    else ItemisedCredit(ctx);

    // 9. Tax on bad debts recovered.
    c.KasidaoreKaisyu = Zero();
    for (int k = 0; k < kRateColumns; ++k) {
        f2[El(k)].KasidaoreKaisyu = InputTax(p, k, RecoveredBadDebts);
        c.KasidaoreKaisyu += f2[El(k)].KasidaoreKaisyu;
    }

    // 10. Into schedule 1.
    for (int k = 0; k < kRateColumns; ++k) {
        TFuhyou1_H260401& s1 = ctx.Fuhyou1_H260401[El(k)];
        s1.KoujyoTaisyoSiire = f2[El(k)].KoujyoTaisyoSiire;
        s1.KoujyoKadaiTyousei = f2[El(k)].KoujyoKadaiTyousei + f2[El(k)].KasidaoreKaisyu;
    }
    return true;
}

bool TaxCalcu103(TaxCalcContext& ctx)
{
    TaxCalcu104(ctx);
    ctx.ReturnLines.KazeiUriage = ctx.Fuhyou2_H260401[kTotal].KazeiJoutoTaika;
    ctx.ReturnLines.SisanJoutoTaika = ctx.Fuhyou2_H260401[kTotal].SisanJoutoTaika;
    return true;
}

bool HasSpecifiedPurchasesH260401(const TaxCalcContext& ctx, int /*mode*/)
{
    if (ctx.TaxPar.KazeiHousiki != 0) return false;
    if (AtLeast95(ctx.Fuhyou2_H260401[kTotal].KazeiUriageWariai)) return false;
    for (int k = 0; k < kRateColumns; ++k) {
        const TFuhyou1_H260401& r = ctx.Fuhyou1_H260401[El(k)];
        if (r.TokuteiSiireTaika > Zero() || r.TokuteiSiireHenkanTou > Zero()) return true;
    }
    return false;
}

bool TaxCalcu102(TaxCalcContext& ctx)
{
    // 1. Schedule 2 first.
    TaxCalcu103(ctx);

    const TTAXPAR& p = ctx.TaxPar;
    auto& f1 = ctx.Fuhyou1_H260401;
    const bool era3 = p.Era == 3;   // specified purchases enter the forms in era 3
    const bool ratio95 = AtLeast95(ctx.Fuhyou2_H260401[kTotal].KazeiUriageWariai);

    // 2 to 4. Base, tax, returns, bad debts and the deductions by rate column.
    for (int k = 0; k < kRateColumns; ++k) {
        TFuhyou1_H260401& r = f1[El(k)];
        const Currency netSales = Z(p, k, "KOMI2NUKI", Gross(p, k, TaxableSales));
        // A base in whole thousands at 3 %, 4 % or 6.3 % gives whole yen, so
        // rounding the rate's product to the Currency equals truncating it.
        if (era3) {
            r.TaikaGaku = netSales + Net(p, k, TaxableSales);
            r.TokuteiSiireTaika = ratio95 ? Zero() : Net(p, k, SpecifiedPurchases);
            r.KazeiHyoujun = Thousands(r.TaikaGaku + r.TokuteiSiireTaika);
            r.Syouhizei = Z(p, k, "TAX_ZEIRITU", Thousands(netSales + r.TokuteiSiireTaika)) +
                          Z(p, k, "TAX_KOKUZEI", Tax(p, k, TaxableSales));
            r.UriageHenkanTou = InputTax(p, k, SalesReturns);
            r.TokuteiSiireHenkanTou = ratio95 ? Zero() : Z(p, k, "NUKI_KOKUZEI", Net(p, k, SpecifiedReturns));
            r.HenkanTou = r.UriageHenkanTou + r.TokuteiSiireHenkanTou;
        } else {
            r.KazeiHyoujun = Thousands(netSales + Net(p, k, TaxableSales));
            r.Syouhizei = Z(p, k, "TAX_ZEIRITU", Thousands(netSales)) + Z(p, k, "TAX_KOKUZEI", Tax(p, k, TaxableSales));
            r.HenkanTou = InputTax(p, k, SalesReturns);
        }
        r.Kasidaore = InputTax(p, k, BadDebts);
        r.KoujyoZeiKei = r.KoujyoTaisyoSiire + r.HenkanTou + r.Kasidaore;
        r.KoujyoFusokuKanpu = NotNegative(r.KoujyoZeiKei - r.Syouhizei - r.KoujyoKadaiTyousei);
        r.SasihikiZei = NotNegative(r.Syouhizei + r.KoujyoKadaiTyousei - r.KoujyoZeiKei);
    }

    // 5. Local transfer tax of the 5 % and 8 % columns.
    for (int k = 1; k < kRateColumns; ++k) {
        TFuhyou1_H260401& r = f1[El(k)];
        r.JoutoKoujyoFusoku = r.KoujyoFusokuKanpu;
        r.JoutoSasihiki = r.SasihikiZei;
        r.JoutoKanpu = Z(p, k, "JYOTOWARI", r.JoutoKoujyoFusoku);
        r.JoutoNouzei = Z(p, k, "JYOTOWARI", r.JoutoSasihiki);
    }

    // 6. The total column.
    TFuhyou1_H260401& t = f1[kTotal];
    ClearFuhyou1Record(t);
    for (int k = 0; k < kRateColumns; ++k) {
        const TFuhyou1_H260401& r = f1[El(k)];
        t.KazeiHyoujun += r.KazeiHyoujun;
        t.Syouhizei += r.Syouhizei;
        t.KoujyoKadaiTyousei += r.KoujyoKadaiTyousei;
        t.KoujyoTaisyoSiire += r.KoujyoTaisyoSiire;
        t.HenkanTou += r.HenkanTou;
        t.Kasidaore += r.Kasidaore;
        t.KoujyoZeiKei += r.KoujyoZeiKei;
        t.KoujyoFusokuKanpu += r.KoujyoFusokuKanpu;
        t.SasihikiZei += r.SasihikiZei;
        t.JoutoKoujyoFusoku += r.JoutoKoujyoFusoku;
        t.JoutoSasihiki += r.JoutoSasihiki;
        t.JoutoKanpu += r.JoutoKanpu;
        t.JoutoNouzei += r.JoutoNouzei;
        t.TaikaGaku += r.TaikaGaku;
        t.TokuteiSiireTaika += r.TokuteiSiireTaika;
        t.UriageHenkanTou += r.UriageHenkanTou;
        t.TokuteiSiireHenkanTou += r.TokuteiSiireHenkanTou;
    }
    t.GoukeiSasihikiZei = t.SasihikiZei - t.KoujyoFusokuKanpu;
    t.GoukeiJoutoSasihiki = t.JoutoSasihiki - t.JoutoKoujyoFusoku;
    t.GoukeiJouto = t.JoutoNouzei - t.JoutoKanpu;

    // 7. Return lines from the total column.
    TReturnLines& rl = ctx.ReturnLines;
    rl.KazeiHyoujun = t.KazeiHyoujun;
    rl.Syouhizei = t.Syouhizei;
    rl.KoujyoKadaiTyousei = t.KoujyoKadaiTyousei;
    rl.KoujyoTaisyoSiire = t.KoujyoTaisyoSiire;
    rl.HenkanTou = t.HenkanTou;
    rl.Kasidaore = t.Kasidaore;
    rl.KoujyoZeiKei = t.KoujyoZeiKei;
    rl.KoujyoFusokuKanpu = rl.SasihikiZei = rl.JoutoKoujyoFusoku = rl.JoutoSasihiki = Zero();
    rl.JoutoKanpu = rl.JoutoNouzei = Zero();
    if (t.GoukeiSasihikiZei < Zero()) rl.KoujyoFusokuKanpu = Magnitude(t.GoukeiSasihikiZei);
    else if (t.GoukeiSasihikiZei > Zero()) rl.SasihikiZei = Hundreds(t.GoukeiSasihikiZei);
    if (t.GoukeiJoutoSasihiki < Zero()) rl.JoutoKoujyoFusoku = Magnitude(t.GoukeiJoutoSasihiki);
    else if (t.GoukeiJoutoSasihiki > Zero()) rl.JoutoSasihiki = Hundreds(t.GoukeiJoutoSasihiki);
    if (t.GoukeiJouto < Zero()) rl.JoutoKanpu = Magnitude(t.GoukeiJouto);
    else if (t.GoukeiJouto > Zero()) rl.JoutoNouzei = Hundreds(t.GoukeiJouto);

    // 8. The breakdown by rate: bases as whole thousands.
    auto thousandsOf = [](Currency x) { return Currency::FromYen(x.TruncYen() / 1000); };
    rl.KazeiHyoujun3Sen = thousandsOf(f1[El(0)].KazeiHyoujun);
    rl.KazeiHyoujun4Sen = thousandsOf(f1[El(1)].KazeiHyoujun);
    rl.KazeiHyoujun63Sen = thousandsOf(f1[El(2)].KazeiHyoujun);
    rl.Syouhizei3 = f1[El(0)].Syouhizei;
    rl.Syouhizei4 = f1[El(1)].Syouhizei;
    rl.Syouhizei63 = f1[El(2)].Syouhizei;
    rl.JoutoKazeiHyoujun4 = LocalBase(f1[El(1)]);
    rl.JoutoKazeiHyoujun63 = LocalBase(f1[El(2)]);

    // 9. Only the 8 % column in use: the local tax once on the total base.
    if (DetectOldRateColumns(ctx, 1) == 2) {
        rl.JoutoKazeiHyoujun4 = Zero();
        rl.JoutoKazeiHyoujun63 = Zero();
        if (rl.JoutoKoujyoFusoku > Zero()) {
            rl.JoutoKanpu = Z(p, 2, "JYOTOWARI", rl.JoutoKoujyoFusoku);
            rl.JoutoKazeiHyoujun63 = LocalBase(f1[El(2)]);
        } else if (rl.JoutoSasihiki > Zero()) {
            rl.JoutoNouzei = Hundreds(Z(p, 2, "JYOTOWARI", rl.JoutoSasihiki));
            rl.JoutoKazeiHyoujun63 = Hundreds(LocalBase(f1[El(2)]));
        }
    }

    // 10. The specified-purchase flag exists from era 3 on.
    if (era3) rl.TokuteiSiireAri = HasSpecifiedPurchasesH260401(ctx, 1) ? 1 : 0;
    return true;
}

bool TaxCalcu101(TaxCalcContext& ctx)
{
    TaxCalcu102(ctx);
    CompleteReturn(ctx);
    return true;
}
