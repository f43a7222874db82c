/*
 * Turns dates into era form by searching an era table from the newest entry down. GengoTable is
 * process-wide state that the overloads without a table argument read, so it has to be filled
 * before they can give era names; SetGengoTable replaces its whole contents.
 */
#include "db/common/eras.h"

#include <cstdio>
#include <stdexcept>

const std::array<TGengo2Rec, 5> GengoDefaults = {{
    {"令和", "R", "2019/05/01", 2019},
    {"平成", "H", "1989/01/08", 1989},
    {"昭和", "S", "1926/12/25", 1926},
    {"大正", "T", "1912/07/30", 1912},
    {"明治", "M", "1868/09/08", 1868},
}};

TGengoArray GengoTable;

namespace {

// "yyyy/mm/dd" of the built-in table, read independently of the process-wide
// date format.
TDateTime ParseDefaultDate(const char* text)
{
    int y = 0, m = 0, d = 0;
    if (std::sscanf(text, "%d/%d/%d", &y, &m, &d) != 3) throw std::logic_error("bad built-in era date");
    return platform::EncodeDate(y, m, d);
}

}  // namespace

void SetGengoTable(TGengoArray table) { GengoTable = std::move(table); }

void ClearGengoTable() { GengoTable.clear(); }

TGengoArray DefaultGengoArray()
{
    TGengoArray table;
    for (const TGengo2Rec& def : GengoDefaults) {
        TGengoRec rec;
        rec.Name = def.Name;
        rec.ShortName = def.ShortName;
        rec.StartDate = ParseDefaultDate(def.StartDate);
        rec.StartYear = platform::DecodeDate(rec.StartDate).year;
        table.push_back(std::move(rec));
    }
    return table;
}

void LoadDefaultGengo() { SetGengoTable(DefaultGengoArray()); }

void DateToWareki(TWarekiRec& w, TDateTime date) { DateToWareki(w, date, GengoTable); }

void DateToWareki(TWarekiRec& w, TDateTime date, const TGengoArray& table)
{
    w = TWarekiRec();
    const platform::DateParts d = platform::DecodeDate(date);
    if (date == 0) {   // the empty date; earlier dates are real dates (1890 is 明治 23)
        w.Year = static_cast<std::int16_t>(d.year);
    } else {
        for (const TGengoRec& era : table) {
            // An entry without a name ends the table, whatever follows it.
            if (era.Name.empty()) break;
            // The fields are set before the start date is compared, so a date older than the whole
            // table leaves the loop with the oldest era's values. 1989/01/07 passes 令和 and 平成 and
            // stops at 昭和 with year 1989 - 1926 + 1 = 64.
            w.Name = era.Name;
            w.ShortName = era.ShortName;
            w.Year = static_cast<std::int16_t>(d.year - era.StartYear + 1);
            if (date >= era.StartDate) break;
        }
        if (w.Name.empty()) w.Year = static_cast<std::int16_t>(d.year);
    }
    w.Month = static_cast<std::int16_t>(d.month);
    w.Day = static_cast<std::int16_t>(d.day);
}

TWarekiRec DateToWareki(TDateTime date)
{
    TWarekiRec w;
    DateToWareki(w, date);
    return w;
}
