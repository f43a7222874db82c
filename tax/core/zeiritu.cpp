#include "tax/core/zeiritu.h"

#include "db/common/accrecord.h"
#include "db/common/versions.h"

#include <cstdio>

namespace {

Currency Percent(int whole) { return Currency::FromYen(whole); }

// Start dates are always written "yyyy/mm/dd"; anything else reads as 0.
TDateTime StartDateOf(const TZeiRituRec& row)
{
    int y = 0, m = 0, d = 0;
    char tail = 0;
    TDateTime out = 0;
    if (std::sscanf(row.StartDate.c_str(), "%4d/%2d/%2d%c", &y, &m, &d, &tail) != 3) return 0;
    return platform::TryEncodeDate(y, m, d, out) ? out : 0;
}

bool StartsBy(const TZeiRituRec& row, TDateTime date) { return StartDateOf(row) <= date; }

const TZeiRituList& Table()
{
    if (ZeiRituTable.empty()) BuildZeiRituList();
    return ZeiRituTable;
}

const TZeiRituRec* FindKey(const TZeiRituList& list, int key)
{
    for (const auto& row : list)
        if (row.RateKey == key) return &row;
    return nullptr;
}

const TZeiRituRec* FirstStartedBy(const TZeiRituList& list, TDateTime date)
{
    for (const auto& row : list)
        if (StartsBy(row, date)) return &row;
    return nullptr;
}

}  // namespace

const TZeiRituList ZeiRituRows5 = {
    {"10%", Percent(10), 0, 4, "2019/10/01", 1},
    {"8*%", Percent(8), 4, 3, "2019/10/01", 1},
    {"8%", Percent(8), 3, 2, "2014/04/01", 1},
    {"5%", Percent(5), 2, 1, "1997/04/01", 1},
    {"3%", Percent(3), 1, 0, "1989/04/01", 1},
};

const TZeiRituList ZeiRituRows3 = {
    {"8%", Percent(8), 0, 2, "2014/04/01", 1},
    {"5%", Percent(5), 2, 1, "1997/04/01", 1},
    {"3%", Percent(3), 1, 0, "1989/04/01", 1},
};

TZeiRituList ZeiRituTable;

void BuildZeiRituList()
{
    ZeiRituTable = ZeiRituRows5;
    const std::string dataVersion = std::to_string(AccInf.DataVerMajor) + "." + std::to_string(AccInf.DataVerMinor1) +
                                    "." + std::to_string(AccInf.DataVerMinor2);
    if (VersionAtLeast(dataVersion, "11.1.0")) return;
    ZeiRituTable = ZeiRituRows3;
}

Currency GetZeiRitu(int rateKey)
{
    const auto& table = Table();
    if (const auto* row = FindKey(table, rateKey)) return row->Rate;
    return table.front().Rate;
}

int GetValidZeiRituKey(int rateKey, TDateTime date)
{
    const auto& table = Table();
    for (const auto& row : table)
        if (row.RateKey == rateKey && row.DateChecked == 0) return rateKey;
    const auto* current = FirstStartedBy(table, date);
    const int inForce = current ? current->RateKey : 0;
    if (inForce == rateKey) return rateKey;
    const auto* own = FindKey(table, rateKey);
    if (own && StartsBy(*own, date)) return rateKey;
    return inForce;
}

int GetZeiRituIndex(int oldRateCode, int era, Currency rate, TDateTime date)
{
    if (era >= 4) {
        const auto& table = Table();
        if (rate.IsZero()) oldRateCode = 0;
        if (const auto* row = FindKey(table, oldRateCode)) return row->Column;
        const auto* started = FirstStartedBy(table, date);
        return started ? started->Column : 0;
    }
    if (date < platform::EncodeDate(2014, 4, 1))
        return (rate == Percent(3) || date < platform::EncodeDate(1997, 4, 1)) ? 0 : 1;
    for (const auto& row : ZeiRituRows3)
        if (row.Rate == rate) return row.Column;
    const auto* started = FirstStartedBy(ZeiRituRows3, date);
    return started ? started->Column : 0;
}
