#pragma once
// The Japanese era calendar: the era table GengoTable (newest era first) and
// the conversion of a date to its era form.
//
// GengoTable is empty at program start. After logon the data module fills it
// from the control database's GENGO table through SetGengoTable, or with the
// built-in eras (LoadDefaultGengo) when that table yields no rows.
#include "platform/datetime.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct TGengoRec {
    std::string Name;        // "令和"
    std::string ShortName;   // "R"
    TDateTime StartDate = 0;
    int StartYear = 0;       // Western year of StartDate
};
using TGengoArray = std::vector<TGengoRec>;

// A built-in era: start date as text "yyyy/mm/dd".
struct TGengo2Rec {
    const char* Name;
    const char* ShortName;
    const char* StartDate;
    int StartYear;
};
extern const std::array<TGengo2Rec, 5> GengoDefaults;

// A date in era form.
struct TWarekiRec {
    std::string Name;
    std::string ShortName;
    std::int16_t Year = 0;
    std::int16_t Month = 0;
    std::int16_t Day = 0;
};

// The era table in use, newest era first.
extern TGengoArray GengoTable;

// Replaces the era table (the caller gives it newest era first, as the GENGO
// loader reads it ordered by start year descending).
void SetGengoTable(TGengoArray table);
// Empties the era table (program start, tests).
void ClearGengoTable();
// The five built-in eras as a table, newest first; the start year is taken
// from the start date.
TGengoArray DefaultGengoArray();
// Fills GengoTable with DefaultGengoArray().
void LoadDefaultGengo();

// The date in era form. The newest era whose start date is on or before the
// date gives the name; a date before the oldest era keeps the oldest era
// (1867 is 明治 0). The empty date (0) and an empty table give no name and
// the Western year.
void DateToWareki(TWarekiRec& w, TDateTime date);
TWarekiRec DateToWareki(TDateTime date);
// The same over a given table (newest era first) instead of GengoTable.
void DateToWareki(TWarekiRec& w, TDateTime date, const TGengoArray& table);
