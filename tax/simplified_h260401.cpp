#include "tax/simplified_h260401.h"

#include "tax/deemed_purchase_common.h"
#include "tax/deemed_purchase_h260401.h"
#include "tax/old_rate_columns_h260401.h"
#include "tax/rate_calc.h"
#include "tax/tax_amounts.h"


namespace {

constexpr int Fuhyou4TotalElement = 0;

constexpr int SalesCodes[] = {110, 111, 112, 113, 114, 115, 116, 610, 611, 612, 613, 614, 615, 616};
constexpr int ReturnCodes[] = {310, 311, 312, 313, 314, 315, 316, 630, 631, 632, 633, 634, 635, 636};
constexpr int RecoveryCodes[] = {210, 620};
constexpr int BadDebtCodes[] = {410, 640};

// N is deduced from the array, so a code added to a list is summed without touching the calls.
template <std::size_t N>
Currency Net(const TTAXPAR& par, int column, const int (&codes)[N])
{
    return deemed::NetOf(par, column, codes, static_cast<int>(N));
}

template <std::size_t N>
Currency Tax(const TTAXPAR& par, int column, const int (&codes)[N])
{
    return deemed::TaxOf(par, column, codes, static_cast<int>(N));
}

template <std::size_t N>
Currency Sum(const TTAXPAR& par, int block, int column, const int (&codes)[N])
{
    return deemed::SumTotals(par, block, column, codes, static_cast<int>(N));
}

Currency Gross(const TTAXPAR& par, int column, int code)
{
    return deemed::SumTotals(par, TotalsGrossBlock, column, {code});
}

// Lines 8 to 10 of an element from its own lines.
void DeductionLines(TFuhyou4_H260401& f)
{
    // At most one of the two results is non-zero. Tax 1,000, recovered 50 and credits 1,200 give a
    // shortage of 150 and a net tax of 0.
    f.KoujyoZeiKei = f.KoujyoTaisyoSiire + f.HenkanTou + f.Kasidaore;
    f.KoujyoFusokuKanpu = taxamount::NonNegative(f.KoujyoZeiKei - f.Syouhizei - f.KasidaoreKaisyu);
    f.SasihikiZei = taxamount::NonNegative(f.Syouhizei + f.KasidaoreKaisyu - f.KoujyoZeiKei);
}

// The local base of the 8 % column as the return shows it.
Currency LocalBase8(const TaxCalcContext& ctx)
{
    // Signed: negative when the credits exceed the tax.
    const TFuhyou4_H260401& f = ctx.Fuhyou4_H260401[3];
    return f.JoutoSasihiki - f.JoutoKoujyoFusoku;
}

}  // namespace

bool TaxCalcu108(TaxCalcContext& ctx)
{
    // Must come first: the deductions, sales and shares read below are taken from schedule 5,
    // which this function does not fill itself.
    TaxCalcu109(ctx);

    const auto& s5 = ctx.Fuhyou5_H260401;
    // Element 1 is the total. Its business type decides for every column whether the single-type
    // or the mixed deduction is used.
    const int single = s5[1].SengyouGyousyu;
    for (int k = 0; k <= 3; ++k)
        ctx.Fuhyou4_H260401[k].KoujyoTaisyoSiire = single > 0 ? s5[k + 1].SengyouKoujyo : s5[k + 1].KoujyoTaisyoSiire;

    TReturnLines& r = ctx.ReturnLines;
    // The single-type branch writes one entry only, so the others must be zeroed here.
    r.GyousyuUriage.Fill(Currency());
    r.GyousyuWariai.Fill(Currency());
    if (single >= 1 && single <= 6) {
        r.GyousyuUriage[single] = taxamount::RoundedThousands(s5[1].SengyouUriageKei);
        r.GyousyuWariai[single] = Currency::FromYen(100);
        r.GyousyuUriageKei = taxamount::RoundedThousands(s5[1].SengyouUriageKei);
    } else {
        Currency sum;
        for (int k = 1; k <= 6; ++k) {
            r.GyousyuUriage[k] = taxamount::RoundedThousands(s5[1].Uriage[k]);
            r.GyousyuWariai[k] = s5[1].Wariai[k];
            // Adds the unrounded sales, so the total can differ from the sum of the six rounded
            // lines.
            sum += s5[1].Uriage[k];
        }
        r.GyousyuUriageKei = taxamount::RoundedThousands(sum);   // rounded once, on the sum
    }
    return true;
}

bool TaxCalcu107(TaxCalcContext& ctx)
{
    // The index j is a rate column (element j + 1) in steps 2 and 11 and in the local tax loop,
    // but an element number in the other loops.
    const TTAXPAR& par = ctx.TaxPar;
    auto& f4 = ctx.Fuhyou4_H260401;
    TFuhyou4_H260401& total = f4[Fuhyou4TotalElement];

    // 1. The total column starts empty.
    ClearFuhyou4Record(total);

    // 2. The rate columns 0 .. 2 (elements 1 .. 3).
    for (int j = 0; j <= 2; ++j) {
        TFuhyou4_H260401& f = f4[j + 1];
        // Example for 8 %: gross 1,080,000 gives net 1,000,000; with 5,500 from the net block the
        // base is 1,005,000. The tax is 63,000 on the gross part plus 63/80 of the booked tax, 346
        // for 440 yen, so it is not simply the base times the rate.
        const Currency grossNet = ZeiRituCalcTrunc(par, j, "KOMI2NUKI", Sum(par, TotalsGrossBlock, j, SalesCodes));
        f.KazeiHyoujun = taxamount::Trunc1000(grossNet + Sum(par, TotalsNetBlock, j, SalesCodes));
        // The net block enters the base but not this tax: its tax is the booked tax.
        f.Syouhizei = ZeiRituCalcTrunc(par, j, "TAX_ZEIRITU", taxamount::Trunc1000(grossNet)) +
                      ZeiRituCalcTrunc(par, j, "TAX_KOKUZEI", Sum(par, TotalsTaxBlock, j, SalesCodes));
        f.KasidaoreKaisyu = Tax(par, j, RecoveryCodes);
        f.HenkanTou = Tax(par, j, ReturnCodes);
        f.Kasidaore = Tax(par, j, BadDebtCodes);
    }

    // 3. Totals of lines 1, 3, 4, 6 and 7.
    for (int j = 1; j <= 3; ++j) {
        // Adds the columns' truncated bases; the total is not truncated again from the raw sums.
        total.KazeiHyoujun += f4[j].KazeiHyoujun;
        total.Syouhizei += f4[j].Syouhizei;
        total.KasidaoreKaisyu += f4[j].KasidaoreKaisyu;
        total.HenkanTou += f4[j].HenkanTou;
        total.Kasidaore += f4[j].Kasidaore;
    }
    // Not summed from the columns: TaxCalcu108 sets it from schedule 5's total element.
    total.KoujyoTaisyoSiire = Currency();

    // 4. The tax lines go to schedule 5 (element k + 1).
    for (int k = 0; k <= 3; ++k) {
        // The total goes to element 1 and the rates to 2 .. 4. This must precede TaxCalcu108,
        // which works on schedule 5.
        TFuhyou5_H260401& e = ctx.Fuhyou5_H260401[k + 1];
        e.KazeiHyoujunZeigaku = f4[k].Syouhizei;
        e.KasidaoreKaisyuZeigaku = f4[k].KasidaoreKaisyu;
        e.HenkanTouZeigaku = f4[k].HenkanTou;
    }

    // 5. The deemed purchase tax into line 5.
    TaxCalcu108(ctx);

    // 6, 7. Deductions and the local base by rate column; the 3 % column bears no local tax.
    for (int j = 1; j <= 3; ++j) DeductionLines(f4[j]);
    for (int j = 1; j <= 2; ++j) {
        TFuhyou4_H260401& f = f4[j + 1];
        f.JoutoKoujyoFusoku = f.KoujyoFusokuKanpu;
        f.JoutoSasihiki = f.SasihikiZei;
        // On 8 % a base of 63,000 gives 17,000 (17/63); on 5 % the factor is 25/100.
        f.JoutoKanpu = ZeiRituCalcTrunc(par, j, "JYOTOWARI", f.JoutoKoujyoFusoku);
        f.JoutoNouzei = ZeiRituCalcTrunc(par, j, "JYOTOWARI", f.JoutoSasihiki);
    }

    // 8, 9. The total column.
    for (int j = 1; j <= 3; ++j) {
        total.KoujyoZeiKei += f4[j].KoujyoZeiKei;
        total.KoujyoFusokuKanpu += f4[j].KoujyoFusokuKanpu;
        total.SasihikiZei += f4[j].SasihikiZei;
        total.JoutoKoujyoFusoku += f4[j].JoutoKoujyoFusoku;
        total.JoutoSasihiki += f4[j].JoutoSasihiki;
        total.JoutoKanpu += f4[j].JoutoKanpu;
        total.JoutoNouzei += f4[j].JoutoNouzei;
    }
    if (par.GoukeiKeisan == 1) DeductionLines(total);
    total.GoukeiSasihikiZei = total.SasihikiZei - total.KoujyoFusokuKanpu;
    total.GoukeiJoutoSasihiki = total.JoutoSasihiki - total.JoutoKoujyoFusoku;
    total.GoukeiJouto = total.JoutoNouzei - total.JoutoKanpu;

    // 10. Return lines from the total column.
    TReturnLines& r = ctx.ReturnLines;
    r.KazeiHyoujun = total.KazeiHyoujun;
    r.Syouhizei = total.Syouhizei;
    // This return line carries the tax on recovered bad debts under this method.
    r.KoujyoKadaiTyousei = total.KasidaoreKaisyu;
    r.KoujyoTaisyoSiire = total.KoujyoTaisyoSiire;
    r.HenkanTou = total.HenkanTou;
    r.Kasidaore = total.Kasidaore;
    r.KoujyoZeiKei = total.KoujyoZeiKei;
    // Each difference later fills at most one line of its pair, so both sides start at zero.
    r.KoujyoFusokuKanpu = r.SasihikiZei = r.JoutoKoujyoFusoku = Currency();
    r.JoutoSasihiki = r.JoutoKanpu = r.JoutoNouzei = Currency();
    if (total.GoukeiSasihikiZei < Currency()) r.KoujyoFusokuKanpu = -total.GoukeiSasihikiZei;
    else if (total.GoukeiSasihikiZei > Currency()) r.SasihikiZei = taxamount::Trunc100(total.GoukeiSasihikiZei);

    // 11. Taxable sales of the period, with exempt and export sales from the
    // tax-inclusive block only.
    Currency kazeiUriage;
    for (int j = 0; j <= 2; ++j) {
        kazeiUriage += Net(par, j, SalesCodes) - Net(par, j, ReturnCodes);
        // These gross sums enter without conversion to net; the 300 and 400 codes are deducted.
        kazeiUriage += Gross(par, j, 120) - Gross(par, j, 320) + Gross(par, j, 220) - Gross(par, j, 420);
        kazeiUriage += Gross(par, j, 150) - Gross(par, j, 350) + Gross(par, j, 250) - Gross(par, j, 450);
    }
    r.KazeiUriage = kazeiUriage;

    // 12. The local lines.
    if (total.GoukeiJoutoSasihiki < Currency()) r.JoutoKoujyoFusoku = -total.GoukeiJoutoSasihiki;
    else if (total.GoukeiJoutoSasihiki > Currency()) r.JoutoSasihiki = taxamount::Trunc100(total.GoukeiJoutoSasihiki);
    if (total.GoukeiJouto < Currency()) r.JoutoKanpu = -total.GoukeiJouto;
    else if (total.GoukeiJouto > Currency()) r.JoutoNouzei = taxamount::Trunc100(total.GoukeiJouto);

    // 13. The lines by rate.
    r.KazeiHyoujun3Sen = taxamount::DivideToCurrency(f4[1].KazeiHyoujun, 1000);
    r.KazeiHyoujun4Sen = taxamount::DivideToCurrency(f4[2].KazeiHyoujun, 1000);
    r.KazeiHyoujun63Sen = taxamount::DivideToCurrency(f4[3].KazeiHyoujun, 1000);
    r.Syouhizei3 = f4[1].Syouhizei;
    r.Syouhizei4 = f4[2].Syouhizei;
    r.Syouhizei63 = f4[3].Syouhizei;
    r.JoutoKazeiHyoujun4 = f4[2].JoutoSasihiki - f4[2].JoutoKoujyoFusoku;
    r.JoutoKazeiHyoujun63 = LocalBase8(ctx);

    // 14. Only the 8 % column in use: the local tax once on the combined base.
    if (DetectOldRateColumns(ctx, 1) >= 2) {
        // The detection reads schedules 4 and 5, so this step has to follow their completion. The
        // 5 % column is empty here.
        r.JoutoKazeiHyoujun4 = Currency();
        if (r.JoutoKoujyoFusoku > Currency()) {
            r.JoutoKanpu = ZeiRituCalcTrunc(par, 2, "JYOTOWARI", r.JoutoKoujyoFusoku);
            r.JoutoKazeiHyoujun63 = LocalBase8(ctx);
        } else if (r.JoutoSasihiki > Currency()) {
            // Replaces step 12's figure, now computed on the base already truncated to 100 yen. A
            // base of 63,380 becomes 63,300, whose 17/63 is 17,080, so 17,000 is payable; the
            // untruncated base would have given 17,100.
            r.JoutoNouzei = taxamount::Trunc100(ZeiRituCalcTrunc(par, 2, "JYOTOWARI", r.JoutoSasihiki));
            r.JoutoKazeiHyoujun63 = taxamount::Trunc100(LocalBase8(ctx));
        } else {
            // A positive base under 100 yen also ends here, because step 12 truncated it to 0.
            r.JoutoKazeiHyoujun63 = Currency();
        }
    }
    return true;
}

bool TaxCalcu106(TaxCalcContext& ctx)
{
    TaxCalcu107(ctx);

    const TTAXPAR& par = ctx.TaxPar;
    TReturnLines& r = ctx.ReturnLines;
    r.TyuukanNoufu = taxamount::Trunc100(par.TyuukanNoufu);
    // A net tax of 50,000 against 80,000 paid gives 0 to pay and 30,000 to refund.
    r.NoufuZei = taxamount::NonNegative(r.SasihikiZei - r.TyuukanNoufu);
    r.TyuukanKanpu = taxamount::NonNegative(r.TyuukanNoufu - r.SasihikiZei);
    r.SisanJoutoTaika = par.KijyunKikanUri;
    r.TyuukanJouto = taxamount::Trunc100(par.TyuukanJouto);
    if (r.TyuukanJouto > r.JoutoNouzei) {
        r.JoutoNoufu = Currency();
        r.TyuukanJoutoKanpu = r.TyuukanJouto - r.JoutoNouzei;
    } else {
        r.JoutoNoufu = r.JoutoNouzei - r.TyuukanJouto;
        r.TyuukanJoutoKanpu = Currency();
    }
    r.SasihikiNoufuZei = Currency();
    r.SasihikiJoutoNoufu = Currency();
    // Payments minus refunds, negative when money comes back: 17,000 local tax to pay and a 30,000
    // interim refund give -13,000.
    r.GoukeiZei = (r.NoufuZei + r.JoutoNoufu) - (r.KoujyoFusokuKanpu + r.TyuukanKanpu + r.JoutoKanpu + r.TyuukanJoutoKanpu);
    // Only the combined figure is raised to 0; the refund lines behind it keep their amounts.
    if (par.SinkokuSyo == 1 && r.GoukeiZei < Currency()) r.GoukeiZei = Currency();
    return true;
}
