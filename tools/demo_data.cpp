/*
 * Builds a demo installation under a new data root: a control and a file database, two companies
 * with generated journals, the registry file, and the operator and totals files. CreateDemoRoot
 * runs the steps. GenerateEntries turns weighted templates into dated entries, and FillCompany
 * writes them through one SQL script while adding the live ones to totals per tax code.
 * FormatTotals prints these totals and ParseTotals reads the same lines back. Both companies draw
 * from one Random, so adding, dropping or reordering draws changes the data that follows for a
 * given seed.
 */
#include "tools/demo_data.h"

#include "db/common/appinfo.h"
#include "platform/datetime.h"
#include "platform/durable_file.h"
#include "platform/folders.h"
#include "platform/inifile.h"
#include "platform/registry.h"
#include "tools/schema_tool.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <sstream>

namespace schematool {

namespace fs = std::filesystem;

namespace {

// splitmix64: the same numbers on every platform and library.
class Random {
public:
    explicit Random(std::uint64_t seed) : state_(seed) {}
    std::uint64_t Next()
    {
        // The sum is meant to wrap around at 64 bits, which is well defined for unsigned types.
        // The state moves on by one constant per draw, and the scrambling below works on a copy.
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Uniform in [lo, hi].
    long Between(long lo, long hi) { return lo + static_cast<long>(Next() % static_cast<std::uint64_t>(hi - lo + 1)); }
    // A percent of 3 is met by the draws 1, 2 and 3 out of 1 to 100. One draw is used up whatever
    // the answer.
    bool Chance(int percent) { return Between(1, 100) <= percent; }

private:
    std::uint64_t state_;
};

// One line of the chart of accounts. The pointers refer to string literals, so copies and
// references stay valid for the whole run.
struct Account {
    const char* code;      // KCODE and USERCODE
    const char* name;
    const char* group;     // GROUPM0
    // In the chart below 1 goes with assets, 2 with liabilities and equity, 3 with income, 4 with
    // expenses and 0 with the sundry account. It fills both DAC and BLDAC.
    int dac;
    // B marks the balance sheet accounts, P the income and expense accounts.
    const char* bpflg;
};

// One chart for both demo companies.
const Account kAccounts[] = {
    {"111", "現金", "1110", 1, "B"},
    {"131", "普通預金", "1130", 1, "B"},
    {"152", "売掛金", "1210", 1, "B"},
    {"171", "商品", "1310", 1, "B"},
    {"190", "仮払消費税", "1390", 1, "B"},
    {"221", "車両運搬具", "1430", 1, "B"},
    {"311", "買掛金", "2110", 2, "B"},
    {"341", "未払金", "2130", 2, "B"},
    {"350", "仮受消費税", "2190", 2, "B"},
    {"399", "諸口", "9900", 0, "B"},
    {"420", "繰越利益剰余金", "3310", 2, "B"},
    {"511", "売上高", "4110", 3, "P"},
    {"611", "仕入高", "5100", 4, "P"},
    {"621", "外注加工費", "5520", 4, "P"},
    {"711", "給料手当", "6110", 4, "P"},
    {"721", "消耗品費", "6120", 4, "P"},
    {"731", "通信費", "6130", 4, "P"},
    {"741", "地代家賃", "6140", 4, "P"},
    {"751", "保険料", "6150", 4, "P"},
    {"761", "貸倒損失", "6190", 4, "P"},
    {"811", "雑収入", "7110", 3, "P"},
    {"821", "支払利息", "7210", 4, "P"},
};

// Returns a reference into the static table. A template that names an account outside the chart
// therefore stops the build with an error when its row is written.
const Account& FindAccount(const std::string& code)
{
    for (const Account& a : kAccounts)
        if (code == a.code) return a;
    throw SchemaError("demo chart has no account " + code);
}

// These two accounts hold the consumption tax itself, paid and received, so their amounts must not
// be split into net and tax again.
bool IsTaxAccount(const std::string& code) { return code == "190" || code == "350"; }

// Tax kind of a code: 1 taxable sales side, 2 taxable purchase side, 0 other.
int TaxKindOf(int code)
{
    // Sales codes such as 120, 130 and 150 are not listed and fall through to 0, so exempt, land
    // and export sales get no tax.
    if (code == 110 || (code >= 111 && code <= 116) || code == 210 || code == 310 ||
        (code >= 311 && code <= 316) || code == 410)
        return 1;
    // Code 540 is left out as well: the insurance payments that use it carry no tax.
    if ((code >= 511 && code <= 513) || (code >= 521 && code <= 523) || (code >= 531 && code <= 533) ||
        (code >= 551 && code <= 553) || (code >= 561 && code <= 563) || (code >= 571 && code <= 573) ||
        (code >= 581 && code <= 583))
        return 2;
    return 0;
}

// The side a code naturally stands on: 3 credit, 1 debit, 0 outside the tax.
int TaxDcOf(int code)
{
    // Has to come first: both codes would otherwise pass all the range tests down to the one for
    // 761 and come out as credit.
    if (code == 810 || code == 910) return 0;
    if (code < 300) return 3;                              // sales, recoveries
    if (code < 500) return 1;                              // returns, bad debts
    // Must stand before the test for codes under 600, which would make these returns debit. So 561
    // gives 3, while 511 and 540 give 1.
    if (code >= 561 && code <= 583) return 3;              // purchase returns
    if (code < 600) return 1;                              // purchases
    if (code <= 620) return 3;                             // output tax: sales, recoveries
    if (code < 700) return 1;                              // output tax: returns, bad debts
    if (code >= 761) return 3;                             // input tax: returns
    return 1;                                              // input tax
}

// 1 output side, 2 input side, 0 neither.
int TaxUhOf(int code)
{
    // Besides the taxable codes this takes in the codes for the tax amounts themselves: 610 gives
    // 1 and 721 gives 2, although TaxKindOf returns 0 for both. 540 and 810 end at 0.
    if (TaxKindOf(code) == 1 || (code >= 600 && code < 700)) return 1;
    if (TaxKindOf(code) == 2 || (code >= 700 && code < 800)) return 2;
    return 0;
}

// The debit or the credit half of an entry. FillSide sets the three amounts from the entry, so
// account and taxCode must be set before.
struct Side {
    std::string account;
    int taxCode = 810;
    // Amount without the split-off tax, the tax, and the rate in percent. Where nothing is split
    // off, nuk holds the full amount.
    Currency nuk, zei, rit;
};

// One journal entry with its two sides, later stored as two SIWAKE rows.
struct Entry {
    TDateTime date = 0;
    // 1 marks an entry that is inserted like the others, deleted at the end of the script and left
    // out of the totals.
    int delflg = 0;
    // 1 when the tax is the computed one, 0 when it was altered as if typed by hand.
    int autCalc = 1;
    // Tells the rates apart where the percentage cannot: 3 is the former 8 %, 4 the reduced 8 %, 0
    // the 10 % rate.
    int oldRate = 0;
    Currency amount, tax;
    Side debit, credit;
    std::string text;
};

// Gross amount in yen, tax-inclusive; rate in percent; the tax truncated.
Currency TaxOfGross(long yen, int rate) { return Currency::FromYen(yen * rate / (100 + rate)); }

// Fills the amounts of one side from e.amount and e.tax, which must be final by then. For a cash
// sale of 1100 yen with 100 yen tax at 10 %, the 511 side gets nuk 1000, zei 100 and rit 10, and
// the 111 side gets nuk 1100 with zei and rit 0.
void FillSide(Side& side, const Entry& e, int rate, bool specified)
{
    Currency amount = e.amount;
    int kind = TaxKindOf(side.taxCode);
    side.rit = Currency::FromYen(0);
    side.zei = Currency::FromYen(0);
    side.nuk = amount;
    if (kind == 0 || IsTaxAccount(side.account)) {
        // On a tax account the amount is itself tax, so it stays whole and only the rate is noted.
        // Account 190 with code 721 gets the rate; 810 or 910 there would leave it at 0.
        if (IsTaxAccount(side.account) && side.taxCode != 810 && side.taxCode != 910) side.rit = Currency::FromYen(rate);
        return;
    }
    side.rit = Currency::FromYen(rate);
    // A specified purchase keeps its rate but leaves the full amount in nuk and zei at 0.
    if (specified) return;                                  // no tax split
    side.zei = e.tax;
    side.nuk = amount - e.tax;
}

// A kind of entry that can be drawn: which accounts and tax codes meet, in what range of amounts,
// and how often.
struct Template {
    // Share relative to the sum of the table's weights, not a percentage.
    int weight;
    const char* debit;
    int debitCode;
    const char* credit;
    int creditCode;
    // Bounds of the tax-inclusive amount in yen, both included.
    long minYen, maxYen;
    bool reducedPossible;  // may carry the reduced rate from 2019-10-01
    const char* text;
};

// General taxation: sales, returns, bad debts, purchases of the three kinds,
// imports, specified purchases, non-taxable items and amounts outside the tax.
const Template kGeneral[] = {
    {14, "111", 810, "511", 110, 500, 80000, true, "店頭売上"},
    {16, "152", 810, "511", 110, 10000, 900000, true, "掛売上"},
    {2, "511", 310, "152", 810, 1000, 50000, true, "売上値引"},
    {1, "761", 410, "152", 810, 5000, 200000, false, "貸倒処理"},
    {1, "131", 810, "811", 210, 5000, 100000, false, "貸倒債権回収"},
    {2, "152", 810, "511", 150, 50000, 2000000, false, "輸出売上"},
    {1, "131", 810, "811", 130, 10000, 300000, false, "土地貸付収入"},
    {1, "131", 810, "811", 120, 1000, 30000, false, "免税売上"},
    {12, "611", 511, "311", 810, 5000, 600000, true, "商品仕入"},
    {5, "721", 512, "111", 810, 300, 30000, true, "事務用品"},
    {2, "731", 513, "131", 810, 1000, 40000, false, "通信回線"},
    {2, "311", 810, "611", 561, 1000, 40000, true, "仕入返品"},
    {2, "751", 540, "131", 810, 10000, 120000, false, "保険料支払"},
    {4, "711", 810, "131", 810, 180000, 420000, false, "給与支払"},
    {3, "741", 511, "131", 810, 80000, 220000, false, "事務所家賃"},
    {1, "221", 511, "341", 810, 300000, 3000000, false, "営業車購入"},
    {2, "611", 521, "311", 810, 50000, 800000, false, "輸入仕入"},
    {2, "190", 721, "131", 810, 3000, 80000, false, "輸入消費税"},
    {1, "731", 551, "341", 810, 10000, 200000, false, "国外事業者からの役務"},
    {1, "721", 910, "111", 810, 500, 20000, false, "区分未定①"},
    {1, "152", 810, "350", 610, 100, 5000, false, "仮受消費税調整～"},
    {1, "821", 810, "131", 810, 1000, 50000, false, "借入利息"},
};

// Simplified taxation: the business type is in the sales codes.
const Template kSimplified[] = {
    {6, "111", 810, "511", 111, 10000, 500000, true, "卸売売上"},
    {10, "111", 810, "511", 112, 500, 60000, true, "小売売上"},
    {4, "152", 810, "511", 113, 20000, 900000, false, "製造売上"},
    {3, "152", 810, "511", 114, 10000, 300000, false, "その他売上"},
    {8, "152", 810, "511", 115, 10000, 400000, false, "サービス売上"},
    {2, "152", 810, "511", 116, 50000, 800000, false, "不動産売上"},
    {1, "511", 312, "111", 810, 500, 20000, true, "小売返品"},
    {1, "511", 315, "152", 810, 1000, 30000, false, "サービス値引"},
    {1, "131", 810, "811", 130, 10000, 200000, false, "土地貸付収入"},
    {8, "611", 511, "311", 810, 5000, 400000, true, "商品仕入"},
    {3, "721", 511, "111", 810, 300, 20000, true, "消耗品"},
    {2, "751", 540, "131", 810, 10000, 100000, false, "保険料支払"},
    {3, "711", 810, "131", 810, 180000, 380000, false, "給与支払"},
    {2, "741", 511, "131", 810, 60000, 180000, false, "店舗家賃"},
    {1, "821", 810, "131", 810, 1000, 30000, false, "借入利息"},
};

// Draws a template with a chance in proportion to its weight, by taking weights off a random
// number until it is used up. With weights 14, 16 and 2, a draw of 30 leaves 16 after the first
// and 0 after the second, so the second is chosen.
template <std::size_t N>
const Template& Pick(Random& rnd, const Template (&table)[N])
{
    int total = 0;
    for (const Template& t : table) total += t.weight;
    // Starting at 1 gives a weight of w exactly w matching numbers; starting at 0 would give the
    // first template one too many.
    long r = rnd.Between(1, total);
    for (const Template& t : table) {
        r -= t.weight;
        if (r <= 0) return t;
    }
    // Not reached with the tables above, as the draw is no larger than the sum of their weights.
    return table[N - 1];
}

// Makes count entries spread over the fiscal year and returns them in date order. The draws come
// in a fixed order per entry: template, day, deletion, amount, and then, where they apply, the
// reduced rate and the hand-typed tax.
template <std::size_t N>
std::vector<Entry> GenerateEntries(Random& rnd, const Template (&table)[N], int count)
{
    // The same fiscal year that FillCompany and the data list write as text; the dates have to be
    // changed together.
    const TDateTime first = platform::EncodeDate(2019, 4, 1);
    const TDateTime last = platform::EncodeDate(2020, 3, 31);
    const TDateTime rateChange = platform::EncodeDate(2019, 10, 1);
    std::vector<Entry> entries;
    entries.reserve(count);
    for (int i = 0; i < count; ++i) {
        const Template& t = Pick(rnd, table);
        Entry e;
        // A date counts in days, so the difference of the two ends is 365 and the draw covers both
        // the first and the last day.
        e.date = first + static_cast<double>(rnd.Between(0, static_cast<long>(last - first)));
        e.delflg = rnd.Chance(2) ? 1 : 0;
        e.debit.account = t.debit;
        e.debit.taxCode = t.debitCode;
        e.credit.account = t.credit;
        e.credit.taxCode = t.creditCode;
        e.text = t.text;
        long yen = rnd.Between(t.minYen, t.maxYen);
        // Looking at the debit code is enough, because the templates have these codes on the debit
        // side only.
        bool specified = t.debitCode >= 551 && t.debitCode <= 553;
        int rate = 8;
        // The draw for the reduced rate happens only if the conditions before it hold, so the
        // number of draws differs between entries. Rate keeps its 8 in the first two branches.
        if (e.date < rateChange) {
            e.oldRate = 3;                         // 8 %
        } else if (t.reducedPossible && !specified && rnd.Chance(35)) {
            e.oldRate = 4;                         // reduced 8 %
            e.text += "（軽減）";
        } else {
            e.oldRate = 0;                         // 10 %
            rate = 10;
        }
        e.amount = Currency::FromYen(yen);
        // The tax is contained in the amount: 1080 yen at 8 % hold 80, and 1000 yen at 10 % hold
        // 10000 / 110 = 90 after truncation.
        e.tax = TaxOfGross(yen, rate);
        bool taxable = TaxKindOf(t.debitCode) != 0 || TaxKindOf(t.creditCode) != 0;
        // The computed tax is dropped when neither code is taxable. That includes the import tax
        // entry, whose code 721 is of kind 0.
        if (!taxable || specified) e.tax = Currency::FromYen(0);
        // Now and then the tax was typed in by hand, a yen off the computed one.
        if (taxable && !specified && rnd.Chance(3)) {
            // This must happen before FillSide, so that net and tax still add up: 1100 yen with
            // 100 tax becomes 999 and 101.
            e.autCalc = 0;
            e.tax = e.tax + Currency::FromYen(1);
        }
        FillSide(e.debit, e, rate, specified);
        FillSide(e.credit, e, rate, specified);
        entries.push_back(e);
    }
    // Entries are numbered in this order later, so record numbers rise with the date. The stable
    // sort keeps entries of one day in the order they were drawn, which makes the result the same
    // with every library.
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.date < b.date; });
    return entries;
}

// Short forms for the values in the SQL below: quoted text, a currency as a bare number, and a
// quoted date.
std::string Q(const std::string& text) { return SqlQuote(text); }
std::string C(Currency c) { return c.ToString(); }
std::string D(TDateTime dt) { return Q(platform::FormatDateTime("yyyy-mm-dd", dt)); }

// Period cell 1-16 of a date in a fiscal year starting in April: three months,
// then a settlement cell.
int MonthCell(TDateTime dt)
{
    platform::DateParts p = platform::DecodeDate(dt);
    // Adding 12 keeps the remainder from going negative for January to March: April gives 1,
    // January 10 and March 12.
    int m = (p.month - 4 + 12) % 12 + 1;
    // Skips one cell after each three months. June stays at 3, July moves from 4 to 5 and March
    // from 12 to 15, so the settlement cells 4, 8, 12 and 16 are not returned for a date.
    return m + (m - 1) / 3;
}

// Adds one side of an entry as a row, with 1 for debit and 2 for credit in taishaku. The other
// side is repeated in the R_ columns, so the two calls for an entry write mirrored rows that share
// SWKREC.
void AppendSiwakeRow(std::ostringstream& sql, const Entry& e, int swkrec, int taishaku)
{
    const Side& own = taishaku == 1 ? e.debit : e.credit;
    const Side& other = taishaku == 1 ? e.credit : e.debit;
    const Account& a = FindAccount(own.account);
    const Account& r = FindAccount(other.account);
    // At most one side of the template entries carries tax, so the larger value is the tax of the
    // entry, and 0 if there is none.
    Currency zeigaku = std::max(e.debit.zei, e.credit.zei);
    // Gives each row its own number: entry 5 gets 9 for the debit and 10 for the credit row.
    int rec = 2 * swkrec - (taishaku == 1 ? 1 : 0);
    // DELFLG is written as 0 even for entries marked as deleted; FillCompany changes it once the
    // rows are in.
    sql << "INSERT INTO SIWAKE (REC,SWKREC,SWKNO,DELFLG,TAISHAKU,HIZUKE,MNUM,SCODE,KGROUP,KCODE,HCODE,BCODE,KNAME,"
           "TAXCODE,TAXUH,TAXDC,NUK,ZEI,RIT,R_KGROUP,R_KCODE,R_HCODE,R_BCODE,R_KNAME,R_TAXCODE,R_TAXUH,R_TAXDC,"
           "R_NUK,R_ZEI,R_RIT,KINGAKU,ZEIGAKU,AUTCALCU,TAXCALCU,OLDRATE,TEKTEXT,CTIME,RTIME,OPCODE) VALUES ("
        << rec << "," << swkrec << "," << swkrec << ",0," << taishaku << "," << D(e.date) << ","
        << MonthCell(e.date) << ",' '," << Q(a.group) << "," << Q(a.code) << ",' ',' '," << Q(a.name) << ","
        << own.taxCode << "," << TaxUhOf(own.taxCode) << "," << TaxDcOf(own.taxCode) << "," << C(own.nuk) << ","
        << C(own.zei) << "," << C(own.rit) << "," << Q(r.group) << "," << Q(r.code) << ",' ',' '," << Q(r.name)
        << "," << other.taxCode << "," << TaxUhOf(other.taxCode) << "," << TaxDcOf(other.taxCode) << ","
        << C(other.nuk) << "," << C(other.zei) << "," << C(other.rit) << "," << C(e.amount) << "," << C(zeigaku)
        << "," << e.autCalc << ",1," << e.oldRate << "," << Q(e.text) << "," << D(e.date) << "," << D(e.date)
        << ",100010);\n";
    // Each journal row gets a companion with the same REC and no link.
    sql << "INSERT INTO SIWAKE2 (REC,SWKREC,LINKKEY,LINKKUB,LINKREC) VALUES (" << rec << "," << swkrec
        << ",'',0,0);\n";
}

// What differs between the demo companies. The folder name is also stored as SCODE1, and a
// taxKanni of 1 selects the simplified templates as well as being written to ACCDEF1.
struct CompanySpec {
    const char* folderName;
    const char* name;
    const char* kana;
    int taxKanni;
    int taxJigyou;
};

// Gathers definition, accounts and journal in one script and runs it once, with a single COMMIT at
// the end. The accounts come before the journal rows, because the balance rows must exist when the
// journal is written. Fills totals and entries of company, and throws with the tool's output if
// the script fails.
void FillCompany(const std::string& database, const CompanySpec& spec, const std::vector<Entry>& entries,
                 DemoCompany& company)
{
    std::ostringstream sql;
    sql << "INSERT INTO ACCDEF1 (REC,GROUPID,ENTTEXT,TANTOU,DATATYPE,CODETYPE,SCODE1,SKANA,SHOUGOU,ZZKISHU,ZKISHU,"
           "NENDO,KISHU,KIMATU,KAISI,SIME,KAISINO,TAXU_HASUU,TAXH_HASUU,TAXDEFUH,TAXKANNI,TAXJIGYOU,SITEN,BUMON,"
           "FUMEI_KCODE,READ_ONLY) VALUES (1,10000,"
        << Q(spec.name) << ",10," << "1,1," << Q(spec.folderName) << "," << Q(spec.kana) << "," << Q(spec.name)
        << ",'2017-04-01','2018-04-01',2019,'2019-04-01','2020-03-31','2019-04-01',99,1,0,0,0," << spec.taxKanni
        << "," << spec.taxJigyou << ",0,0,'',0);\n";
    for (const Account& a : kAccounts) {
        // The one group code of the account goes into all three group columns.
        sql << "INSERT INTO KAMOKUMST (KCODE,USERCODE,REC,GROUPM0,GROUPM1,GROUPM2,KNAME,DAC,BLDAC,BPFLG,HOJOSW) VALUES ("
            << Q(a.code) << "," << Q(a.code) << ",0," << Q(a.group) << "," << Q(a.group) << "," << Q(a.group) << ","
            << Q(a.name) << "," << a.dac << "," << a.dac << "," << Q(a.bpflg) << ",'×');\n";
        // The account's insert trigger makes its blank sub-account.
        sql << "UPDATE OR INSERT INTO HOJOMST (KCODE,HCODE,HNAME,BPFLG) VALUES (" << Q(a.code) << ",' ',''," << Q(a.bpflg)
            << ") MATCHING (KCODE,HCODE);\n";
        // The whole-company balance row, through which the journal writer finds the account.
        sql << "INSERT INTO KAMOKU_SZ (SCODE,KCODE,HCODE,BCODE) VALUES (' '," << Q(a.code) << ",' ',' ');\n";
    }
    for (const char* sys : {"現金", "仮払消費税", "仮受消費税", "繰越利益剰余金", "諸口"}) {
        // Matched by name, so the list above must spell the names exactly as the chart does; a
        // name without a match would add no row and raise no error.
        for (const Account& a : kAccounts)
            if (std::string(a.name) == sys)
                sql << "INSERT INTO ACCDEF2 (KCODE,KNAME,KGROUP,HYOUJYUN) VALUES (" << Q(a.code) << "," << Q(sys)
                    << "," << Q(a.group) << ",1);\n";
    }
    // Entries go in live, as the journal writer stores them; the deleted ones
    // are deleted afterwards, so the journal triggers keep the totals.
    int swkrec = 0;
    // Collects the entry numbers for the updates that follow all the inserts.
    std::vector<int> deleted;
    for (const Entry& e : entries) {
        ++swkrec;
        AppendSiwakeRow(sql, e, swkrec, 1);
        AppendSiwakeRow(sql, e, swkrec, 2);
        if (e.delflg != 0) {
            deleted.push_back(swkrec);
            // Leaves the entry out of the totals but not out of the numbering, which has already
            // moved on.
            continue;
        }
        // Both sides count, so a live entry adds two rows to the totals. A cash sale of 1100 yen
        // adds 1000 and 100 under code 110, and 1100 with no tax under 810.
        for (const Side* s : {&e.debit, &e.credit}) {
            TaxCodeTotal& t = company.totals[s->taxCode];
            ++t.rows;
            t.nuk += s->nuk;
            t.zei += s->zei;
        }
    }
    // SWKREC is shared by the debit and the credit row, so one statement marks both.
    for (int rec : deleted) sql << "UPDATE SIWAKE SET DELFLG=1 WHERE SWKREC=" << rec << ";\n";
    sql << "ALTER SEQUENCE SIWAKE_REC_GEN RESTART WITH " << swkrec << ";\n";
    sql << "COMMIT;\n";
    IsqlResult r = RunIsql(sql.str(), database);
    if (!r.Ok()) throw SchemaError("filling the demo company " + database + " failed:\n" + r.output);
    // Counts the deleted entries too, unlike the totals.
    company.entries = static_cast<int>(entries.size());
}

// The whole file or, on failure, the one that was there (never half of it).
void WriteWhole(const std::string& path, const std::string& text, const std::string& what)
{
    // A result other than 0 is an error number, which the generic category turns into text.
    if (const int err = platform::WriteFileDurable(path, text))
        throw SchemaError("cannot write " + what + " " + path + ": " + std::generic_category().message(err));
}

}  // namespace

// Checks options and paths before it creates anything, then builds databases, registry file and
// text files in that order. Failures come out as exceptions and nothing is rolled back, so what a
// broken run leaves under the data root must be removed before the next try.
DemoRoot CreateDemoRoot(const DemoOptions& options)
{
    if (options.appDataDir.empty()) throw SchemaError("no application-data folder given");
    const std::string schemaDir = options.schemaDir.empty() ? DefaultSchemaDir() : options.schemaDir;
    const TAppInfoRec app = DefaultAppInfo();
    DemoRoot root;
    root.dataRoot = fs::absolute(platform::JoinPath(options.appDataDir, platform::NativeSeparators(app.HomeDir))).string();
    // Without a path of its own the registry file goes into the application-data folder itself,
    // beside the home folder rather than inside it.
    root.registryFile = options.registryFile.empty() ? platform::JoinPath(fs::absolute(options.appDataDir).string(), "hx-registry.ini")
                                                     : fs::absolute(options.registryFile).string();
    RefuseUnusablePath(root.dataRoot);
    RefuseUnusablePath(root.registryFile);
    std::error_code ec;
    // Existing data is not overwritten or added to: a folder that is already there ends the call.
    if (fs::exists(root.dataRoot, ec)) throw SchemaError("the data root " + root.dataRoot + " exists already");
    const std::string dataDir = root.dataRoot + "/data";
    for (const char* sub : {"data", "ini", "log", "temp"}) fs::create_directories(root.dataRoot + "/" + sub);

    const std::string control = dataDir + "/" + app.DataDefFile;
    // The databases are filled without forced writes, which are switched on
    // once the root is complete.
    std::vector<std::string> databases = {control, dataDir + "/hxfileman.fdb"};
    // A function given in the options takes the place of CreateDatabase and gets just the kind and
    // the path. The false in the default call leaves forced writes off during filling.
    auto create = [&](DbKind kind, const std::string& path) {
        if (options.createDatabase)
            options.createDatabase(kind, path);
        else
            CreateDatabase(kind, path, schemaDir, false);
    };
    create(DbKind::Control, control);
    // Takes the path from the list, so the file that is created and the one that later gets forced
    // writes are the same.
    create(DbKind::FileMan, databases[1]);

    const CompanySpec specs[] = {
        {"0001", "デモ商事株式会社", "ﾃﾞﾓｼｮｳｼﾞ", 0, 0},
        {"0002", "デモ簡易工房株式会社", "ﾃﾞﾓｶﾝｲｺｳﾎﾞｳ", 1, 5},
    };
    // Created once, outside the loop: the second company continues the sequence where the first
    // one stopped, so the order of the specs matters for its data.
    Random rnd(options.seed);
    for (const CompanySpec& spec : specs) {
        DemoCompany company;
        // The last part of this path serves as the company's key later, in DATACODE and in the
        // totals file.
        company.folder = dataDir + "/" + spec.folderName;
        company.name = spec.name;
        company.taxKanni = spec.taxKanni;
        fs::create_directories(company.folder);
        const std::string database = company.folder + "/" + app.DataFile;
        create(DbKind::Company, database);
        // Remembered for the step that switches forced writes on.
        databases.push_back(database);
        std::vector<Entry> entries = spec.taxKanni == 1 ? GenerateEntries(rnd, kSimplified, options.entriesPerCompany)
                                                        : GenerateEntries(rnd, kGeneral, options.entriesPerCompany);
        FillCompany(database, spec, entries, company);
        // Stores a copy, so it has to follow FillCompany, which sets the totals and the entry
        // count.
        root.companies.push_back(company);
    }

    // The data list: the usual empty rows, then the two data sets in rows 1 and 2.
    std::ostringstream sql;
    sql << "INSERT INTO OPERATOR (GROUPID,OPCODE,OPNAME,PASWORD,JOBLEVEL,DATAPAS,JIMUSHO,OKINIIRI,KANSA) "
           "VALUES (10000," << DemoOperatorCode << ",'デモ担当者','',9,'',0,0,0);\n";
    // Selecting from the procedure is what runs it, and counting makes it run to its end. It must
    // come before the updates below, which expect rows 1 and 2 to exist.
    sql << "SELECT COUNT(*) FROM SP_DATALIST_INSERT(0," << Q(dataDir) << "," << app.DataListCnt << ");\n";
    int rec = 0;
    for (const DemoCompany& c : root.companies) {
        ++rec;
        // Year and period repeat those in the company's ACCDEF1 row.
        sql << "UPDATE DATALIST SET ENTTEXT=" << Q(c.name) << ",SHOUGOU=" << Q(c.name) << ",PASNAME=" << Q(c.folder)
            << ",DATATYPE=1,CODETYPE=1,NENDO=2019,KISHU='2019-04-01',KIMATU='2020-03-31',TANTOU="
            << DemoOperatorCode << ","
               "VER_MAJOR=12,VER_MINOR1=0,VER_MINOR2=0,VER_TEXT="
            << Q(app.AppTitle) << ",DATACODE="
            << Q(platform::ExtractFileName(c.folder)) << ",CLOUD=0,READ_ONLY=0 WHERE REC=" << rec << ";\n";
    }
    sql << "COMMIT;\n";
    IsqlResult r = RunIsql(sql.str(), control);
    if (!r.Ok()) throw SchemaError("filling the demo control database failed:\n" + r.output);

    // The accounting product of major version 12, as its installer registers it.
    fs::create_directories(fs::path(root.registryFile).parent_path());
    platform::IniFile reg(root.registryFile);
    // The key is made of the machine root, the application's key and the product's key with the
    // major version 12 attached.
    std::string key = std::string(platform::RegistryStore::LocalMachine) + app.RegKey + "\\" + app.ZaimuRegKey + "12";
    reg.WriteString(key, "Product", app.AppTitle);
    reg.WriteString(key, "Version", "12.0.0");
    reg.WriteString(key, "Type", app.AppTitle);

    // Comes after the last script, so that no filling is slowed down by forced writes.
    if (options.forcedWrites)
        for (const std::string& db : databases) SetForcedWrites(db, true);

    // Written beside and renamed: the totals file, last, marks a finished root.
    WriteWhole(root.dataRoot + "/" + DemoOperatorFile, std::to_string(DemoOperatorCode) + "\n", "the operator file");
    WriteWhole(root.dataRoot + "/" + DemoTotalsFile, FormatTotals(root), "the totals file");
    return root;
}

// Writes one line per company and tax code, such as "0001 110 rows=2 nuk=1000 zei=100" apart from
// the exact number format. ParseTotals depends on the blanks, the order of the fields and their
// names.
std::string FormatTotals(const DemoRoot& root)
{
    std::ostringstream out;
    for (const DemoCompany& c : root.companies)
        for (const auto& [code, t] : c.totals)
            out << platform::ExtractFileName(c.folder) << " " << code << " rows=" << t.rows << " nuk=" << C(t.nuk)
                << " zei=" << C(t.zei) << "\n";
    return out.str();
}

// Reads the text of FormatTotals into a map by folder name and tax code. Amounts go through
// Currency::Parse, not floating point.
std::map<std::string, std::map<int, TaxCodeTotal>> ParseTotals(const std::string& text)
{
    std::map<std::string, std::map<int, TaxCodeTotal>> result;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream ls(line);
        std::string folder, rows, nuk, zei;
        int code = 0;
        // A line with fewer than five fields, or without a number in second place, is passed over
        // without an error; blank lines are covered by this.
        if (!(ls >> folder >> code >> rows >> nuk >> zei)) continue;
        auto value = [](const std::string& field, const char* name) -> std::string {
            std::string prefix = std::string(name) + "=";
            // The search starts and ends at position 0, so the name must open the field. A line
            // with five fields but a wrong name is an error, not skipped.
            if (field.rfind(prefix, 0) != 0) throw SchemaError("bad totals field " + field);
            return field.substr(prefix.size());
        };
        TaxCodeTotal t;
        // Text that is not a number makes stol throw its own standard exception, not a
        // SchemaError.
        t.rows = std::stol(value(rows, "rows"));
        auto n = Currency::Parse(value(nuk, "nuk"));
        auto z = Currency::Parse(value(zei, "zei"));
        if (!n || !z) throw SchemaError("bad totals line " + line);
        t.nuk = *n;
        t.zei = *z;
        // If a folder and code appear twice, the later line replaces the earlier one; nothing is
        // added up.
        result[folder][code] = t;
    }
    return result;
}

}  // namespace schematool
