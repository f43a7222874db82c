// Aggregation of the journal into the aggregate table and the refund purchase
// lines, against a scratch company database.
#include "company_db_fixture.h"
#include "joined_aggregate.h"

#include "platform/firebird/fb_error.h"
#include "tax/aggregate_siwake.h"
#include "tax/tax_company_tables.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using platform::EncodeDate;
using namespace taxdb;

namespace {

Currency Yen(std::int64_t yen) { return Currency::FromYen(yen); }

// The non-zero cells of the aggregate table as "block/column/category=yen".
std::vector<std::string> Cells(const TTAXPAR& par)
{
    // The list comes out in block, column, category order, and the tests compare whole vectors. An
    // expected list has to keep that order: a row split into 10,000 net and 1,000 tax is written
    // as "0/4/34=10000", then "1/4/34=1000".
    std::vector<std::string> out;
    for (int b = 0; b < TotalsBlockCount; ++b)
        for (int c = 0; c < RateColumnCount; ++c)
            for (int k = 0; k < TaxCategoryCount; ++k)
                if (const Currency v = par.Totals[b][c][k]; !v.IsZero())
                    out.push_back(std::to_string(b) + "/" + std::to_string(c) + "/" + std::to_string(k) + "=" +
                                  v.ToString());
    return out;
}

void AddLine(std::vector<std::string>& out, const std::string& name, const TKanpuSiire& l)
{
    // Zero fields leave no string, so an expected list names just the fields that changed, and an
    // amount that lands on a wrong line or field shows up as an extra entry.
    auto add = [&](const char* field, Currency v) {
        if (!v.IsZero()) out.push_back(name + "." + field + "=" + v.ToString());
    };
    // This order fixes the order of the strings within a line; an expected list has to name
    // Kessankin before NotKazei and NotKazei before Tokutei.
    add("Kessankin", l.Kessankin);
    add("NotKazei", l.NotKazeiSiirekin);
    add("Tokutei", l.TokuteiSiire);
    add("Kazei", l.KazeiSiirekin);
}

// The non-zero fields of every purchase line of both statements.
std::vector<std::string> RefundLines(const TaxCalcContext& ctx)
{
    std::vector<std::string> out;
    // The lines are numbered from 1; element 0 is not looked at. The last line of each group, such
    // as Soneki5 or Sisan4, is the total that FinishKanpuMeisai fills later. It is listed here as
    // well, so an accumulation that wrote into a total line would make the comparison fail.
    for (int i = 1; i <= 5; ++i) AddLine(out, "Soneki" + std::to_string(i), ctx.KanpuMeisai_Hojin.SonekiSiire[i]);
    for (int i = 1; i <= 4; ++i) AddLine(out, "Sisan" + std::to_string(i), ctx.KanpuMeisai_Hojin.SisanSiire[i]);
    for (int i = 1; i <= 4; ++i) AddLine(out, "Jigyou" + std::to_string(i), ctx.KanpuMeisai_Kojin.JigyouSiire[i]);
    for (int i = 1; i <= 3; ++i) AddLine(out, "Fudousan" + std::to_string(i), ctx.KanpuMeisai_Kojin.FudousanSiire[i]);
    for (int i = 1; i <= 4; ++i) AddLine(out, "Sonota" + std::to_string(i), ctx.KanpuMeisai_Kojin.SonotaSiire[i]);
    return out;
}

using Strings = std::vector<std::string>;

}  // namespace

class Aggregate : public CompanyDb {
protected:
    void Run() { AggregateSiwake(*ctx, Company()); }
    void ClearJournal()
    {
        // Both the journal and its side table are emptied, otherwise the rows of one case would
        // add to the cells of the next.
        Exec("DELETE FROM SIWAKE");
        Exec("DELETE FROM SIWAKE2");
    }
};

// Each case puts a single row into an empty journal and compares the complete list of non-zero
// cells, so an amount that strays into a second cell fails as well. Block 2 takes net and tax in
// one sum (1,000 + 100 = 1,100), while blocks 0 and 1 take the net amount and the tax apart.
// Column 4 is the one used when a row names no old rate; OldRate 4 leads to column 3 and OldRate 3
// to column 2, although both rows carry 8 %.
TEST_F(Aggregate, RowsGoToTheirBlockColumnAndCategory)
{
    struct Case {
        const char* what;
        JournalRow row;
        Strings cells;
    };
    // Date, deletion flag, AutCalcu, OldRate and Rit keep the defaults of JournalRow. The cases
    // rely on the default date lying inside the period 2020-04-01 to 2021-03-31 and on the default
    // tax being a computed one.
    auto row = [](int taishaku, const char* kcode, int code, int dc, std::int64_t nuk, std::int64_t zei) {
        JournalRow r;
        r.Taishaku = taishaku;
        r.Kcode = kcode;
        r.RKcode = kCash;
        r.TaxCode = code;
        r.TaxDc = dc;
        r.Nuk = Yen(nuk);
        r.Zei = Yen(zei);
        return r;
    };
    // The row is taken by value, so the change touches a copy and the altered row is what goes
    // into the table of cases.
    auto with = [](JournalRow r, auto change) { change(r); return r; };
    // The sign comes from the row's side against the natural side of its code. With TaxDc 3, a
    // credit row gives +1100 and a debit row -1100; with TaxDc 1 a credit row gives -1100; TaxDc 0
    // gives nothing. Code 521 shows when amounts are kept apart: hand-entered tax (AutCalcu 0)
    // splits into blocks 0 and 1, computed tax of 1,000 is merged to 11,000 in block 2, and
    // computed tax of zero leaves the 10,000 in block 0. A code outside the table still counts,
    // under category 0.
    const std::vector<Case> cases = {
        {"credit sale", row(2, kSales, 110, 3, 1000, 100), {"2/4/1=1100"}},
        {"the same sale on the debit side", row(1, kSales, 110, 3, 1000, 100), {"2/4/1=-1100"}},
        {"credit row of a debit code", row(2, kPurchase, 110, 1, 1000, 100), {"2/4/1=-1100"}},
        {"import tax on the input-tax account", with(row(1, kInputTax, 721, 1, 5000, 0), [](auto&) {}),
         {"1/4/64=5000"}},
        {"purchase with hand-entered tax", with(row(1, kPurchase, 521, 1, 10000, 1000), [](auto& r) { r.AutCalcu = 0; }),
         {"0/4/34=10000", "1/4/34=1000"}},
        {"kept-apart code, computed tax, no tax", row(1, kPurchase, 521, 1, 10000, 0), {"0/4/34=10000"}},
        {"kept-apart code, computed tax", row(1, kPurchase, 521, 1, 10000, 1000), {"2/4/34=11000"}},
        {"natural side 0 adds nothing", row(1, kPurchase, 810, 0, 10000, 0), {}},
        {"reduced rate", with(row(2, kSales, 110, 3, 1000, 80), [](auto& r) { r.OldRate = 4; r.Rit = Yen(8); }),
         {"2/3/1=1080"}},
        {"old 8 % rate", with(row(2, kSales, 110, 3, 1000, 80), [](auto& r) { r.OldRate = 3; r.Rit = Yen(8); }),
         {"2/2/1=1080"}},
        {"code outside the table", row(2, kSales, 999, 3, 500, 0), {"2/4/0=500"}},
        {"deleted row", with(row(2, kSales, 110, 3, 1000, 100), [](auto& r) { r.DelFlg = 1; }), {}},
        {"replaced row", with(row(2, kSales, 110, 3, 1000, 100), [](auto& r) { r.DelFlg = 2; }), {}},
        {"day before the period",
         with(row(2, kSales, 110, 3, 1000, 100), [](auto& r) { r.Hizuke = EncodeDate(2020, 3, 31); }), {}},
        {"day after the period",
         with(row(2, kSales, 110, 3, 1000, 100), [](auto& r) { r.Hizuke = EncodeDate(2021, 4, 1); }), {}},
        {"first day of the period",
         with(row(2, kSales, 110, 3, 1000, 100), [](auto& r) { r.Hizuke = EncodeDate(2020, 4, 1); }),
         {"2/4/1=1100"}},
        {"last day of the period",
         with(row(2, kSales, 110, 3, 1000, 100), [](auto& r) { r.Hizuke = EncodeDate(2021, 3, 31); }),
         {"2/4/1=1100"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ClearJournal();
        AddRow(c.row);
        // The same context serves all cases. This works because a run rebuilds the table from
        // nothing, which the next test checks on its own.
        Run();
        EXPECT_EQ(Cells(ctx->TaxPar), c.cells);
    }
}

// Two credit rows of 1,100 and a debit row of 330 meet in one cell: 1,100 + 1,100 - 330 = 1,870.
// The context is made dirty beforehand and the run is then repeated, so both leftovers and double
// counting would be noticed.
TEST_F(Aggregate, RowsOfOneCellAddUpAndTheTableIsRebuiltEachTime)
{
    JournalRow sale;
    sale.Taishaku = 2;
    sale.Kcode = kSales;
    sale.RKcode = kCash;
    sale.TaxCode = 110;
    sale.TaxDc = 3;
    sale.Nuk = Yen(1000);
    sale.Zei = Yen(100);
    AddRow(sale);
    AddRow(sale);
    sale.Taishaku = 1;   // a correction on the debit side
    sale.Nuk = Yen(300);
    sale.Zei = Yen(30);
    AddRow(sale);
    // Left over from a former run.
    ctx->TaxPar.Totals[0][0][5] = Yen(77);
    ctx->KanpuMeisai_Hojin.SonekiSiire[2].Kessankin = Yen(88);
    Run();
    // Had the table not been cleared, the 77 planted above would appear as "0/0/5=77" ahead of
    // this entry.
    EXPECT_EQ(Cells(ctx->TaxPar), (Strings{"2/4/1=1870"}));
    // The empty list shows two things: the planted 88 was cleared, and sales on this account reach
    // no purchase line.
    EXPECT_EQ(RefundLines(*ctx), Strings{});
    // A second run over the unchanged journal has to give 1,870 again; adding on top of the first
    // result would give 3,740.
    Run();
    EXPECT_EQ(Cells(ctx->TaxPar), (Strings{"2/4/1=1870"}));
}

// Three debit rows of code 521 separate the two results of a run. The aggregate table takes them
// all, 1,100 + 1,100 + 22,000 = 24,200, whatever the account group or the accounting basis. The
// refund lines leave out group 5510 and depend on the basis.
TEST_F(Aggregate, RefundLinesOfACorporation)
{
    JournalRow goods;
    goods.Taishaku = 1;
    goods.Kcode = kGoods;        // group 5510: no refund line
    goods.RKcode = kCash;
    goods.TaxCode = 521;
    goods.TaxDc = 1;
    goods.Nuk = Yen(1000);
    goods.Zei = Yen(100);
    AddRow(goods);
    // Copied from the goods row so that the account is the only difference; the missing 1,100 in
    // the refund line can then only come from the excluded group.
    JournalRow purchase = goods;
    purchase.Kcode = kPurchase;  // group 5520
    AddRow(purchase);
    JournalRow linked = purchase;
    // LinkKub 9 marks the row that the net basis leaves out and the inclusive basis keeps. Its
    // amounts are twenty times the others, so its share is easy to tell in a sum.
    linked.LinkKub = 9;
    linked.Nuk = Yen(20000);
    linked.Zei = Yen(2000);
    AddRow(linked);

    ctx->KanpuMeisai_Hojin.TaxDefuh = 0;   // tax-inclusive amounts
    Run();
    // 1,100 of the plain purchase and 22,000 of the linked row; the goods row would have made it
    // 24,200.
    EXPECT_EQ(RefundLines(*ctx), (Strings{"Soneki1.Kessankin=23100"}));
    EXPECT_EQ(Cells(ctx->TaxPar), (Strings{"2/4/34=24200"}));

    ctx->KanpuMeisai_Hojin.TaxDefuh = 1;   // net amounts: the linked row adds nothing here
    Run();
    // Only the net 1,000 of the plain purchase is left: the tax is not added on this basis and the
    // linked row is skipped.
    EXPECT_EQ(RefundLines(*ctx), (Strings{"Soneki1.Kessankin=1000"}));
    EXPECT_EQ(Cells(ctx->TaxPar), (Strings{"2/4/34=24200"}));
}

// The three credit rows carry 400, 50 and 6 so that the sum tells which of them were counted. The
// expected -400 means the input-tax row alone. Matching the user code would give -450, matching
// the empty code -406, and both together -456.
TEST_F(Aggregate, CounterSideOnATaxAccountIsFoundByAccountCode)
{
    // User codes take no part; an empty account code is no tax account.
    AccInf.SysKamokuUserCode[1] = kCash;
    AccInf.SysKamokuCode[2] = "";
    // An asset on the credit side counts on the asset line only when its
    // counter side is a tax account.
    JournalRow r;
    r.Taishaku = 2;
    r.Kcode = kEquipment;
    r.RKcode = kInputTax;
    r.TaxCode = 910;
    r.Nuk = Yen(400);
    AddRow(r);
    r.RKcode = kCash;
    r.Nuk = Yen(50);
    AddRow(r);
    r.RKcode = "";
    r.Nuk = Yen(6);
    AddRow(r);
    Run();
    // No NotKazei entry appears beside it although code 910 is non-taxable, because a counter side
    // on a tax account keeps the row out of that field.
    EXPECT_EQ(RefundLines(*ctx), (Strings{"Sisan1.Kessankin=-400"}));
}

// The run fails in the middle of its work and leaves the snapshot transaction open. The next call
// has to end that transaction itself and begin again, with nothing of the failed run left in the
// totals.
TEST_F(Aggregate, MissingSideTableRaisesAndTheNextCallStartsCleanly)
{
    // The side table is read when linked rows are left out (net basis).
    ctx->KanpuMeisai_Hojin.TaxDefuh = 1;
    JournalRow sale;
    sale.Taishaku = 2;
    sale.Kcode = kSales;
    sale.TaxCode = 110;
    sale.TaxDc = 3;
    sale.Nuk = Yen(1000);
    sale.Zei = Yen(100);
    AddRow(sale);
    // Dropped after the journal row is in place, so the failure comes from the read during the run
    // and not from setting up the data.
    Exec("DROP TABLE SIWAKE2");
    EXPECT_THROW(Run(), platform::fb::FbError);
    EXPECT_TRUE(snapshot_.InTransaction());   // left open for the caller

    // The table comes back in a transaction committed after the snapshot began:
    // only a fresh snapshot sees it.
    Exec(kSiwake2Table);
    // The side row refers to journal row 1 and gives no link kind, so the sale is treated as
    // unlinked.
    Exec("INSERT INTO SIWAKE2 (REC, SWKREC) VALUES (1, 1)");
    Run();
    EXPECT_FALSE(snapshot_.InTransaction());
    // The amount appears once: a partial sum from the failed run would have raised it.
    EXPECT_EQ(Cells(ctx->TaxPar), (Strings{"2/4/1=1100"}));
}

TEST_F(Aggregate, AnActiveSnapshotIsCommittedBeforeTheRead)
{
    // Started by hand to imitate a caller that still holds an old snapshot. Such a snapshot cannot
    // see rows committed after it began, so a run that reused it would find no sale and leave the
    // table empty.
    snapshot_.StartTransaction();
    JournalRow sale;
    sale.Taishaku = 2;
    sale.Kcode = kSales;
    sale.TaxCode = 110;
    sale.TaxDc = 3;
    sale.Nuk = Yen(1000);
    sale.Zei = Yen(100);
    AddRow(sale);   // committed after the snapshot began
    Run();
    EXPECT_EQ(Cells(ctx->TaxPar), (Strings{"2/4/1=1100"}));
    EXPECT_FALSE(snapshot_.InTransaction());
}

// ---- refund purchase lines of one row ---------------------------------------

namespace {

// The cases fill this struct by position, so a new field belongs at the end or every case has to
// change with it.
struct RefundCase {
    const char* what;
    // 1 is a corporation, 2 an individual and 3 a medical corporation; 4 stands for a kind without
    // any lines. The kind chooses the statement, and between 1 and 3 it also decides whether group
    // 6100 or group 6500 counts as expenses.
    int dataKind;
    // The income kind, used with data kind 2: 1 and 3 lead to the Jigyou lines, 2 and 4 to the
    // Fudousan lines, and 0 to no line.
    int codeType;
    // 0 adds net plus tax (1,100), 1 adds the net amount (1,000) and skips linked rows, 2 adds
    // nothing.
    int basis;
    // With 1, the simplified method, a specified purchase is not recorded under Tokutei; its
    // Kessankin stays the same.
    int kazeiHousiki;
    // Has two effects: a credit row on an asset counts only when this is true, and a non-taxable
    // code is then not entered under NotKazei.
    bool counterTax;
    int taishaku;
    const char* group;
    // Works as a gate and not as a sign. Classes 0 and 5 drop the row; class 2 passes, yet a debit
    // row still adds.
    int dac;
    int taxCode;
    int linkKub;
    Strings lines;
};

}  // namespace

// Each case is one call on an empty statement, without a database. The group chooses the line,
// with both ends of a range included: 1400 and 1680 count as assets, 1681 does not. Kessankin
// takes the whole signed amount, while NotKazei and Tokutei repeat it when the code calls for it.
// They are parts of Kessankin and not further amounts, so a non-taxable debit of 1,100 shows 1,100
// in both fields.
TEST(AccumulateKanpuSiire, LinesByDataKindGroupSideAndCode)
{
    // NUK 1,000, ZEI 100 throughout.
    const std::vector<RefundCase> cases = {
        {"corporation asset, debit", 1, 0, 0, 0, false, 1, "1600", 1, 521, 0, {"Sisan1.Kessankin=1100"}},
        {"lower bound included", 1, 0, 0, 0, false, 1, "1400", 1, 521, 0, {"Sisan1.Kessankin=1100"}},
        {"upper bound included", 1, 0, 0, 0, false, 1, "1680", 1, 521, 0, {"Sisan1.Kessankin=1100"}},
        {"outside every range", 1, 0, 0, 0, false, 1, "1681", 1, 910, 0, {}},
        {"corporation asset, credit, counter not a tax account", 1, 0, 0, 0, false, 2, "1600", 1, 910, 0, {}},
        {"corporation asset, credit, counter a tax account", 1, 0, 0, 0, true, 2, "1600", 1, 910, 0,
         {"Sisan1.Kessankin=-1100"}},
        {"deferred assets", 1, 0, 0, 0, false, 1, "1850", 1, 521, 0, {"Sisan2.Kessankin=1100"}},
        {"merchandise 5520", 1, 0, 0, 0, false, 1, "5520", 1, 521, 0, {"Soneki1.Kessankin=1100"}},
        {"merchandise 5880", 1, 0, 0, 0, false, 1, "5880", 1, 521, 0, {"Soneki1.Kessankin=1100"}},
        {"excluded 5100", 1, 0, 0, 0, false, 1, "5100", 1, 521, 0, {}},
        {"excluded 5300", 1, 0, 0, 0, false, 1, "5300", 1, 521, 0, {}},
        {"excluded 5510", 1, 0, 0, 0, false, 1, "5510", 1, 521, 0, {}},
        {"excluded 5530", 1, 0, 0, 0, false, 1, "5530", 1, 521, 0, {}},
        {"excluded 5810", 1, 0, 0, 0, false, 1, "5810", 1, 521, 0, {}},
        {"excluded 5820", 1, 0, 0, 0, false, 1, "5820", 1, 521, 0, {}},
        {"expenses, credit counts always", 1, 0, 0, 0, false, 2, "6150", 1, 521, 0, {"Soneki2.Kessankin=-1100"}},
        {"corporation 6500 has no line", 1, 0, 0, 0, false, 1, "6500", 1, 521, 0, {}},
        {"medical corporation 6500", 3, 0, 0, 0, false, 1, "6500", 1, 521, 0, {"Soneki2.Kessankin=1100"}},
        {"medical corporation 6100", 3, 0, 0, 0, false, 1, "6100", 1, 521, 0, {}},
        {"non-operating", 1, 0, 0, 0, false, 1, "7250", 1, 521, 0, {"Soneki3.Kessankin=1100"}},
        {"extraordinary", 1, 0, 0, 0, false, 1, "8200", 1, 521, 0, {"Soneki4.Kessankin=1100"}},
        {"non-taxable, debit", 1, 0, 0, 0, false, 1, "6150", 1, 540, 0,
         {"Soneki2.Kessankin=1100", "Soneki2.NotKazei=1100"}},
        {"non-taxable 910 on expenses, credit", 1, 0, 0, 0, false, 2, "6150", 1, 910, 0,
         {"Soneki2.Kessankin=-1100", "Soneki2.NotKazei=-1100"}},
        {"non-taxable 810 on an asset, credit", 1, 0, 0, 0, false, 2, "1600", 1, 810, 0, {}},
        {"non-taxable against a tax account", 1, 0, 0, 0, true, 1, "6150", 1, 910, 0, {"Soneki2.Kessankin=1100"}},
        {"specified purchase, general", 1, 0, 0, 0, false, 1, "6150", 1, 551, 0,
         {"Soneki2.Kessankin=1100", "Soneki2.Tokutei=1100"}},
        {"specified purchase 583, credit", 1, 0, 0, 0, false, 2, "6150", 1, 583, 0,
         {"Soneki2.Kessankin=-1100", "Soneki2.Tokutei=-1100"}},
        {"specified purchase, simplified", 1, 0, 0, 1, false, 1, "6150", 1, 551, 0, {"Soneki2.Kessankin=1100"}},
        {"net basis", 1, 0, 1, 0, false, 1, "6150", 1, 521, 0, {"Soneki2.Kessankin=1000"}},
        {"net basis, linked row", 1, 0, 1, 0, false, 1, "6150", 1, 521, 9, {}},
        {"inclusive basis, linked row", 1, 0, 0, 0, false, 1, "6150", 1, 521, 9, {"Soneki2.Kessankin=1100"}},
        {"other basis adds 0", 1, 0, 2, 0, false, 1, "6150", 1, 521, 0, {}},
        {"debit/credit class 0", 1, 0, 0, 0, false, 1, "6150", 0, 521, 0, {}},
        {"debit/credit class 5", 1, 0, 0, 0, false, 1, "6150", 5, 521, 0, {}},
        {"credit class 2 still follows the row's side", 1, 0, 0, 0, false, 1, "6150", 2, 521, 0,
         {"Soneki2.Kessankin=1100"}},
        {"individual, business, merchandise", 2, 1, 0, 0, false, 1, "5520", 1, 521, 0, {"Jigyou1.Kessankin=1100"}},
        {"individual, clinic, expenses", 2, 3, 0, 0, false, 2, "6150", 1, 521, 0, {"Jigyou2.Kessankin=-1100"}},
        {"individual, business, asset", 2, 1, 0, 0, false, 1, "1500", 1, 521, 0, {"Jigyou3.Kessankin=1100"}},
        {"individual, business, excluded", 2, 1, 0, 0, false, 1, "5510", 1, 521, 0, {}},
        {"individual, real estate, expenses", 2, 2, 0, 0, false, 1, "6150", 1, 521, 0, {"Fudousan1.Kessankin=1100"}},
        {"individual, agriculture, asset", 2, 4, 0, 0, false, 1, "1500", 1, 521, 0, {"Fudousan2.Kessankin=1100"}},
        {"individual, real estate, merchandise", 2, 2, 0, 0, false, 1, "5520", 1, 521, 0, {}},
        {"individual without an income kind", 2, 0, 0, 0, false, 1, "5520", 1, 521, 0, {}},
        {"unknown data kind", 4, 0, 0, 0, false, 1, "5520", 1, 521, 0, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Data kind and income kind are globals, so each case starts from the reset state and sets
        // its own.
        ResetAccRecordGlobals();
        AccInf.DATATYPE = c.dataKind;
        AccInf.CODETYPE = c.codeType;
        // The function adds to what the statement already holds; a context shared between cases
        // would carry their sums along.
        TaxCalcContext ctx;
        ctx.TaxPar.KazeiHousiki = c.kazeiHousiki;
        ctx.KanpuMeisai_Hojin.TaxDefuh = c.basis;
        // The basis goes into both statements, so a case need not know which of them its data kind
        // reads.
        ctx.KanpuMeisai_Kojin.TaxDefuh = c.basis;
        AccumulateKanpuSiire(ctx, c.counterTax, c.taishaku, c.group, c.dac, c.taxCode, Yen(1000), Yen(100), c.linkKub);
        EXPECT_EQ(RefundLines(ctx), c.lines);
    }
    ResetAccRecordGlobals();
}

// The codes are recognised one by one and not by a number range: 116 is a sale and goes to
// NotKazei, while 117 beside it is unknown and stays a plain purchase. The same holds for 640 and
// 650. The earlier limits still apply, so a bad debt credited to an asset gives no line, and one
// against a tax account gives Kessankin alone.
TEST(AccumulateKanpuSiire, NothingBoughtFromAnotherIsNoTaxablePurchase)
{
    // NUK 1,000, ZEI 100 throughout, a corporation, tax-inclusive amounts.
    // Bad debts, sales, recovered bad debts, returns of sales and the output
    // tax on an expense line are settled amounts but no taxable purchase.
    struct Case {
        const char* what;
        int taishaku;
        const char* group;
        int taxCode;
        bool counterTax;
        Strings lines;
    };
    const std::vector<Case> cases = {
        {"bad debt, selling and general expenses", 1, "6150", 410, false,
         {"Soneki2.Kessankin=1100", "Soneki2.NotKazei=1100"}},
        {"bad debt, non-operating expenses", 1, "7250", 410, false,
         {"Soneki3.Kessankin=1100", "Soneki3.NotKazei=1100"}},
        {"bad debt of a non-taxable sale", 1, "8200", 450, false,
         {"Soneki4.Kessankin=1100", "Soneki4.NotKazei=1100"}},
        {"bad debt of an exempt sale, credit", 2, "6150", 420, false,
         {"Soneki2.Kessankin=-1100", "Soneki2.NotKazei=-1100"}},
        {"bad debt on an asset line", 1, "1600", 430, false, {"Sisan1.Kessankin=1100", "Sisan1.NotKazei=1100"}},
        {"bad debt on an asset line, credit", 2, "1600", 440, false, {}},
        {"bad debt against a tax account", 1, "6150", 410, true, {"Soneki2.Kessankin=1100"}},
        {"taxable sale, credit", 2, "6150", 110, false, {"Soneki2.Kessankin=-1100", "Soneki2.NotKazei=-1100"}},
        {"sale of business type 6", 2, "7250", 116, false, {"Soneki3.Kessankin=-1100", "Soneki3.NotKazei=-1100"}},
        {"non-taxable export sale", 2, "6150", 150, false, {"Soneki2.Kessankin=-1100", "Soneki2.NotKazei=-1100"}},
        {"recovered bad debt", 2, "7250", 210, false, {"Soneki3.Kessankin=-1100", "Soneki3.NotKazei=-1100"}},
        {"sales discount", 1, "7250", 310, false, {"Soneki3.Kessankin=1100", "Soneki3.NotKazei=1100"}},
        {"sales return of business type 3", 1, "6150", 313, false,
         {"Soneki2.Kessankin=1100", "Soneki2.NotKazei=1100"}},
        {"return of a non-taxable sale", 1, "6150", 350, false, {"Soneki2.Kessankin=1100", "Soneki2.NotKazei=1100"}},
        {"output tax on a bad debt", 1, "6150", 640, false, {"Soneki2.Kessankin=1100", "Soneki2.NotKazei=1100"}},
        {"output tax on a sale", 2, "6150", 615, false, {"Soneki2.Kessankin=-1100", "Soneki2.NotKazei=-1100"}},
        // Purchases and their returns stay taxable; so do codes outside the table.
        {"taxable purchase", 1, "6150", 513, false, {"Soneki2.Kessankin=1100"}},
        {"purchase return", 2, "6150", 561, false, {"Soneki2.Kessankin=-1100"}},
        {"import tax", 1, "6150", 724, false, {"Soneki2.Kessankin=1100"}},
        {"unknown code in the sales range", 1, "6150", 117, false, {"Soneki2.Kessankin=1100"}},
        {"unknown code in the output-tax range", 1, "6150", 650, false, {"Soneki2.Kessankin=1100"}},
        {"no code", 1, "6150", 0, false, {"Soneki2.Kessankin=1100"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ResetAccRecordGlobals();
        AccInf.DATATYPE = 1;
        TaxCalcContext ctx;
        // Debit/credit class 4 passes the gate just as class 1 does in the cases above.
        AccumulateKanpuSiire(ctx, c.counterTax, c.taishaku, c.group, 4, c.taxCode, Yen(1000), Yen(100), 0);
        EXPECT_EQ(RefundLines(ctx), c.lines);
    }
    ResetAccRecordGlobals();
}

// ---- one read for several passes against the joined read per pass --------

namespace {

// The chart of the generated journal: every group bound of the refund lines,
// the excluded merchandise groups, groups outside every line, classes 0 .. 5.
const std::vector<std::pair<const char*, int>> kGeneratedGroups = {
    {"1100", 1}, {"1399", 1}, {"1400", 1}, {"1500", 2}, {"1680", 3}, {"1681", 1}, {"1800", 4}, {"1880", 1},
    {"5100", 1}, {"5300", 1}, {"5510", 1}, {"5520", 2}, {"5530", 1}, {"5810", 1}, {"5820", 1}, {"5880", 3},
    {"6100", 1}, {"6110", 4}, {"6150", 1}, {"6180", 2}, {"6500", 1}, {"6880", 1}, {"7200", 1}, {"7280", 0},
    {"8200", 1}, {"8280", 5}, {"9100", 2}, {"1480", 1}, {"3480", 2}};

}  // namespace

// Fills the company database with 5,000 generated rows in which the attributes change at different
// paces, so that many combinations of code, side, rate, account, link and date occur without being
// written out by hand.
class OneRead : public Aggregate {
protected:
    void SetUp() override
    {
        Aggregate::SetUp();
        // Account codes G0 .. Gn; the last two are the tax accounts. "ZZZ" has no account.
        for (std::size_t i = 0; i < kGeneratedGroups.size(); ++i)
            AddAccount("G" + std::to_string(i), kGeneratedGroups[i].first, kGeneratedGroups[i].second);
        // The chart has 29 groups, G0 to G28, which makes G27 (1480) and G28 (3480) the tax
        // accounts. A group added to the list has to go before these two.
        AccInf.SysKamokuCode[1] = "G" + std::to_string(kGeneratedGroups.size() - 2);
        AccInf.SysKamokuCode[2] = "G" + std::to_string(kGeneratedGroups.size() - 1);
        std::string codes;
        int n = 0;
        // Every code with a category is taken, plus 999 as a code outside the table. N runs from 0
        // without gaps, so MOD(I, n) in the generator finds a code for each row.
        for (int code = 0; code <= 999; ++code)
            if (TaxCodeToCategory(code) != 0 || code == 999)
                codes += "INSERT INTO GEN_CODES VALUES (" + std::to_string(n++) + ", " + std::to_string(code) + ");\n";
        // Created in a transaction of its own, because Firebird lets other statements use a new
        // table only after its creation is committed.
        ExecBlock("CREATE TABLE GEN_CODES (N INTEGER NOT NULL PRIMARY KEY, CODE INTEGER)");
        ExecBlock("EXECUTE BLOCK AS BEGIN\n" + codes + "END");
        // The generator takes account numbers modulo 30, one more than there are accounts: the
        // surplus value 29 becomes 'ZZZ' on the row's side and an empty code on the counter side.
        // Dates run from 17 days before 2019-04-01 to 382 days after it, so rows fall outside the
        // year at both ends. Each 17th row is deleted, and the quarter yen in NUK exposes
        // differences in rounding. The link kind is varied in SIWAKE2 alone; SIWAKE itself holds
        // 0.
        const std::string accounts = std::to_string(kGeneratedGroups.size());
        // One row per I: every attribute runs through its values at its own pace.
        ExecBlock(
            "EXECUTE BLOCK AS\n"
            "DECLARE I INTEGER = 1; DECLARE C INTEGER; DECLARE R INTEGER; DECLARE A INTEGER; DECLARE B INTEGER;\n"
            "DECLARE RIT NUMERIC(16,4); DECLARE NUK NUMERIC(16,4);\n"
            "BEGIN\n"
            "  WHILE (I <= 5000) DO BEGIN\n"
            "    SELECT CODE FROM GEN_CODES WHERE N = MOD(:I, " + std::to_string(n) + ") INTO :C;\n"
            "    R = MOD(:I / 3, 5);\n"
            "    RIT = IIF(MOD(:I, 13) = 0, 0, DECODE(R, 0, 10, 1, 3, 2, 5, 3, 8, 8));\n"
            "    NUK = MOD(:I * 37, 10000) + 0.25;\n"
            "    A = MOD(:I * 7 + :I / 11, " + accounts + " + 1);\n"
            "    B = MOD(:I * 5 + :I / 7, " + accounts + " + 1);\n"
            "    INSERT INTO SIWAKE (REC, SWKREC, DELFLG, TAISHAKU, HIZUKE, KCODE, TAXCODE, TAXDC, NUK, ZEI, RIT,\n"
            "      R_KCODE, AUTCALCU, OLDRATE, LINKKUB)\n"
            "    VALUES (:I, :I, IIF(MOD(:I, 17) = 0, 1, 0), 1 + MOD(:I / 2, 2),\n"
            "      DATEADD(MOD(:I * 13, 400) - 17 DAY TO DATE '2019-04-01'),\n"
            "      IIF(:A = " + accounts + ", 'ZZZ', 'G' || :A), :C, DECODE(MOD(:I / 4, 4), 0, 0, 1, 1, 2, 3, 2),\n"
            "      :NUK, IIF(MOD(:I / 6, 4) = 0, 0, :NUK * :RIT / 100), :RIT,\n"
            "      IIF(:B = " + accounts + ", '', 'G' || :B), MOD(:I / 9, 3), :R, 0);\n"
            "    INSERT INTO SIWAKE2 (REC, SWKREC, LINKKUB) VALUES (:I, :I, DECODE(MOD(:I / 5, 4), 0, 9, 1, 0, 2, 8, 10));\n"
            "    I = I + 1;\n"
            "  END\n"
            "END");
    }
    void ExecBlock(const std::string& sql)
    {
        platform::fb::Transaction tr(&db_);
        tr.StartTransaction();
        platform::fb::Query q(&db_, &tr);
        q.ParamCheck = false;
        q.SQL.Add(sql);
        q.ExecQuery();
        // Committed at once, so that the next block and the snapshot of a later run can see the
        // result.
        tr.Commit();
    }
};

// One combined call fills both contexts from a single read, and the joined read, called once for
// each pass, serves as the reference. The runs cover six kinds of company with three bases each,
// 18 rounds in all.
TEST_F(OneRead, BothPassesEqualTheJoinedReadOfEachPass)
{
    struct Kind {
        int dataType, codeType;
    };
    const std::vector<Kind> kinds = {{1, 0}, {3, 0}, {2, 1}, {2, 2}, {2, 3}, {2, 4}};
    // Eras of the simplified and the general pass; the read covers 2019-04-01 .. 2020-03-31.
    const std::vector<std::pair<int, int>> eras = {{4, 4}, {5, 3}, {2, 1}, {4, 5}, {3, 4}, {1, 2}};
    // Counts over all 18 rounds to pick the eras. With six era pairs and three bases, a pair meets
    // the same basis each time: pair 0 always comes with basis 0, pair 4 with basis 1. Adding or
    // removing a pair changes this matching.
    int round = 0;
    for (const Kind& kind : kinds)
        for (int basis : {0, 1, 2}) {
            const auto [simplifiedEra, generalEra] = eras[static_cast<std::size_t>(round++) % eras.size()];
            SCOPED_TRACE("data kind " + std::to_string(kind.dataType) + "/" + std::to_string(kind.codeType) +
                         ", basis " + std::to_string(basis) + ", eras " + std::to_string(simplifiedEra) + "/" +
                         std::to_string(generalEra));
            AccInf.DATATYPE = kind.dataType;
            AccInf.CODETYPE = kind.codeType;
            // Builds a fresh context for each use, so the combined call and the reference start
            // from equal input and share no totals. The period is the same for both passes, since
            // the combined read refuses differing ones.
            auto pass = [&](int method, int era) {
                auto c = std::make_unique<TaxCalcContext>();
                c->TaxPar.KazeiHousiki = method;
                c->TaxPar.Era = era;
                c->TaxPar.KikanKaisi = EncodeDate(2019, 4, 1);
                c->TaxPar.KikanSyuryo = EncodeDate(2020, 3, 31);
                c->KanpuMeisai_Hojin.TaxDefuh = basis;
                c->KanpuMeisai_Kojin.TaxDefuh = basis;
                return c;
            };
            auto simplified = pass(1, simplifiedEra), general = pass(0, generalEra);
            auto simplifiedRef = pass(1, simplifiedEra), generalRef = pass(0, generalEra);
            const bool oldRate = AggregateSiwake({simplified.get(), general.get()}, Company(), simplifiedEra);
            joined::AggregateSiwake(*simplifiedRef, Company());
            joined::AggregateSiwake(*generalRef, Company());

            // The combined call answers the old-rate question from the rows it reads anyway; the
            // separate query has to agree.
            EXPECT_EQ(oldRate, HasOldRateCargoEntries(simplifiedEra, simplified->TaxPar, Company()));
            const Strings cells = Cells(generalRef->TaxPar);
            // Guards against an empty success: if the generator or the period went wrong, both
            // sides could be empty and still be equal.
            EXPECT_GT(cells.size(), 100u);   // the journal reaches many cells
            EXPECT_EQ(Cells(simplified->TaxPar), Cells(simplifiedRef->TaxPar));
            EXPECT_EQ(Cells(general->TaxPar), cells);
            EXPECT_EQ(RefundLines(*simplified), RefundLines(*simplifiedRef));
            EXPECT_EQ(RefundLines(*general), RefundLines(*generalRef));
            // Guards the refund lines in the same way, since bases 0 and 1 have to produce some.
            EXPECT_EQ(RefundLines(*generalRef).empty(), basis == 2);   // basis 2 adds nothing
        }
}

TEST_F(OneRead, OldRateAnswerFollowsTheJournal)
{
    // Replaces the period of the context with the year that the generated rows cover.
    ctx->TaxPar.KikanKaisi = EncodeDate(2019, 4, 1);
    ctx->TaxPar.KikanSyuryo = EncodeDate(2020, 3, 31);
    EXPECT_TRUE(AggregateSiwake({ctx.get()}, Company(), 4));
    EXPECT_FALSE(AggregateSiwake({ctx.get()}, Company(), 3));   // no test for earlier eras
    // Old-rate import rows on an account outside the chart count too.
    ExecBlock("UPDATE SIWAKE SET OLDRATE=0 WHERE OLDRATE IN (1,2) AND TAISHAKU=1 AND KCODE<>'ZZZ'");
    // The update spared account 'ZZZ', so its debit rows are the only ones left that can make the
    // answer true.
    EXPECT_TRUE(HasOldRateCargoEntries(4, ctx->TaxPar, Company()));
    EXPECT_TRUE(AggregateSiwake({ctx.get()}, Company(), 4));
    ExecBlock("UPDATE SIWAKE SET OLDRATE=0 WHERE OLDRATE IN (1,2) AND TAISHAKU=1");
    // Credit rows with OLDRATE 1 or 2 are still in the journal at this point, so the answer
    // depends on debit rows alone.
    EXPECT_FALSE(HasOldRateCargoEntries(4, ctx->TaxPar, Company()));
    EXPECT_FALSE(AggregateSiwake({ctx.get()}, Company(), 4));
}

TEST_F(OneRead, PassesOfDifferentPeriodsAreRefused)
{
    auto other = std::make_unique<TaxCalcContext>();
    // Copying the whole record leaves the end date set below as the only difference between the
    // two passes.
    other->TaxPar = ctx->TaxPar;
    other->TaxPar.KikanSyuryo = EncodeDate(2021, 2, 28);
    // A single read has one date range and cannot serve two periods, so the call is expected to
    // throw instead of choosing one of them.
    EXPECT_THROW(AggregateSiwake({ctx.get(), other.get()}, Company()), std::logic_error);
}
