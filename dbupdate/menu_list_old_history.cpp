// The old menu positions and their lookup.
#include "db/common/utils.h"
#include "dbupdate/menu_list.h"

#include <initializer_list>

namespace {

// One filled position in the tables below, where `pos` counts from 0 within its page and `params`
// is empty when the program takes no option.
struct Slot {
    int page, pos;
    const char* procId;
    const char* params;
};

// Empty slots of pages 1..pages, 20 positions each.
TMenuListTable EmptyPages(int pages)
{
    TMenuListTable t;
    t.reserve(static_cast<std::size_t>(pages) * 20);
    // The order, page by page and then by position, is what Put relies on to compute a row's
    // index. The rows keep the defaults of an empty slot: no identifier and MenuId -1.
    for (int p = 1; p <= pages; ++p)
        for (int m = 0; m < 20; ++m) {
            TMenuListRec r;
            r.PageNo = p;
            r.MenuNo = m;
            t.push_back(r);
        }
    return t;
}

// The settings, maintenance and transfer entries.
int EntryKindOf(int page, int pos) { return page == 5 || page == 6 || page == 8 || (page == 2 && (pos == 10 || pos == 11)) ? 1 : 0; }

// Fills one position, or empties it again when procId is empty: kind and MenuId then go back to
// their empty-slot values.
void Put(TMenuListTable& t, int page, int pos, const std::string& procId, const std::string& params = {})
{
    // The page must exist in the table and pos must be 0 to 19. Page 11, position 19 is row 219,
    // which only the 12-page table has.
    TMenuListRec& r = t[static_cast<std::size_t>((page - 1) * 20 + pos)];
    r.ProcId = procId;
    r.Params = params;
    r.EntryKind = procId.empty() ? 0 : EntryKindOf(page, pos);
    // The number is readable as page and position: page 2, position 11 gives 211, and page 10,
    // position 10 gives 1010.
    r.MenuId = procId.empty() ? -1 : page * 100 + pos;
}

// Slots are written in list order over whatever is there, so a later call replaces the entries of
// an earlier one.
void PutAll(TMenuListTable& t, std::initializer_list<Slot> slots)
{
    for (const Slot& s : slots) Put(t, s.page, s.pos, s.procId, s.params);
}

void ClearPage(TMenuListTable& t, int page)
{
    for (int m = 0; m < 20; ++m) Put(t, page, m, {});
}

// Numbered identifiers first..last: RvUtiwake01, RvUtiwake02, ...
void PutNumbered(TMenuListTable& t, int page, int firstPos, const std::string& stem, int first, int last)
{
    // Numbers below 10 get a leading zero, and each identifier takes the next position. The range
    // has to fit on the page: 1 to 17 from position 0 ends at position 16.
    for (int n = first; n <= last; ++n) {
        const std::string digits = (n < 10 ? "0" : "") + std::to_string(n);
        Put(t, page, firstPos + (n - first), stem + digits);
    }
}

// The pages both menus share (the medical one changes some of them).
void FillCommon(TMenuListTable& t)
{
    // Positions not named here stay empty. One identifier can stand at several positions and
    // differ only in its option, as RvSiwake does at page 1, positions 0 and 1, so the identifier
    // alone does not tell which entry was meant.
    PutAll(t, {
        {1, 0, "RvSiwake", "SyoriType=1"}, {1, 1, "RvSiwake", "SyoriType=0"}, {1, 2, "RvMonitor", ""},
        {1, 3, "RvMotocho", "SyoriType=0"}, {1, 4, "RvSisanhyo", ""}, {1, 5, "RvNippou", ""},
        {1, 10, "RvDataGassan", ""},
        {2, 0, "RvHojinKessansyo", ""}, {2, 1, "RvCashFlow", ""}, {2, 2, "RvIkkatuPrint", ""},
        {2, 3, "RvGaikyosyo", ""}, {2, 5, "RvKojinKessansyo", ""}, {2, 6, "RvGenkaSyokyaku", ""},
        {2, 7, "RvTouzaChoseihyo", "SyoriType=0"}, {2, 10, "RvNendoKousin", ""}, {2, 11, "RvKurikosiChosei", ""},
        {2, 14, "RvIkkatuZeinuki", ""}, {2, 15, "RvDensiChoubo", ""},
        {3, 0, "RvTaxKazeiSet", ""}, {3, 1, "RvTaxSinkokusyo", ""}, {3, 2, "RvTaxUtiwakesyo", ""},
        {3, 3, "RvTaxSyukeihyo", ""}, {3, 4, "RvTaxSisanhyo", ""}, {3, 5, "RvTaxSinkokusyoSyusei", ""},
        {4, 0, "RvSimulation", ""}, {4, 1, "RvGetujiHikakuGraph", ""}, {4, 2, "RvSankiHikakuGraph", ""},
        {4, 3, "RvSankiKamokuGraph", ""}, {4, 4, "RvKeieiBunseki", ""}, {4, 5, "RvSogoHikakuPL", ""},
        {4, 6, "RvYojitutaihi", ""}, {4, 7, "RvYosoku", ""}, {4, 8, "RvGetujiHikaku", ""},
        {4, 9, "RvSankiHikaku", ""}, {4, 10, "RvBumonHikakuBL", ""}, {4, 11, "RvSikinguri", ""},
        {4, 12, "RvSitenHikakuBL", ""}, {4, 17, "RvKanendoZan", ""}, {4, 18, "RvYosan", ""},
        {4, 19, "RvZenkamoku2", ""},
        {5, 0, "RvKihon2", ""}, {5, 1, "RvBumon2", ""}, {5, 2, "RvKamoku2", ""}, {5, 3, "RvKaisizan2", ""},
        {5, 4, "RvBumKaisizan2", ""}, {5, 5, "RvSitenGroup", ""}, {5, 15, "RvCodeHenkou", ""},
        {6, 0, "RvCodeTaikei", ""}, {6, 1, "RvOperator", ""}, {6, 5, "RvSiwakeText", "SyoriType=2"},
        {6, 6, "RvSiwakeText", "SyoriType=1"}, {6, 7, "RvSiwakeText", "SyoriType=0"},
        {6, 10, "RvSiwakeJisyoCP", ""}, {6, 11, "RvSiwakeJisyoEx", "SyoriType=0"},
        {6, 12, "RvSiwakeJisyoEx", "SyoriType=1"}, {6, 13, "RvBookmarkSet", ""}, {6, 15, "RvSiwakeSyufuku", ""},
        {6, 19, "RvChouboSet", ""},
        {7, 19, "RvUtiwakeAll", ""},
        {8, 0, "RvDataTusin", "SyoriType=1"}, {8, 1, "RvDataTusin", "SyoriType=2"},
        {8, 2, "RvTusinSettei", "SyoriType=1"},
        // The maker's USB save and restore and its further option menu carry
        // identifiers of ours.
        {8, 5, "RvUsbBackup", "SyoriType=1"}, {8, 6, "RvUsbBackup", "SyoriType=2"},
        {8, 10, "RvDataTusin", "SyoriType=3"}, {8, 11, "RvDataTusin", "SyoriType=4"},
        {8, 12, "RvTusinSettei", "SyoriType=2"}, {8, 13, "RvDataTusin", "SyoriType=8"},
        {8, 14, "RvDataTusin", "SyoriType=5"},
        {9, 0, "RvKansa", ""}, {9, 1, "RvOASettei", ""}, {9, 2, "RvAoInfo", ""}, {9, 3, "RvTesvoMenuCtl", ""},
        {9, 4, "RvOptionMenu", ""},
        {10, 0, "RvTesvora1", ""}, {10, 1, "RvTesvora_HendouSoneki", ""}, {10, 10, "RvHikakuSuiihyo", ""},
    });
    // Takes positions 0 to 16 of page 7 and so leaves RvUtiwakeAll at position 19 untouched.
    PutNumbered(t, 7, 0, "RvUtiwake", 1, 17);
}

TMenuListTable MakeStandard()
{
    TMenuListTable t = EmptyPages(10);
    FillCommon(t);
    return t;
}

// Starts from the shared pages and then changes them, so FillCommon must run first; run later, it
// would write the shared entries back over the medical ones.
TMenuListTable MakeMedical()
{
    TMenuListTable t = EmptyPages(12);
    FillCommon(t);
    // Page 2 is laid out anew, so nothing shared can remain at a position the list below does not
    // name. Pages 4 and 5 are only changed at single positions and keep the rest.
    ClearPage(t, 2);
    PutAll(t, {
        {2, 0, "RvMBKessansyo", ""}, {2, 1, "RvMBKessansyoSisetsu", ""}, {2, 2, "RvMBHokukuJigyo", ""},
        {2, 3, "RvMBHokukuZaisan", ""}, {2, 4, "RvMBHokukuKansa", ""}, {2, 5, "RvCashFlow", ""},
        {2, 6, "RvIkkatuPrint", ""}, {2, 7, "RvGaikyosyo", ""}, {2, 8, "RvGenkaSyokyaku", ""},
        {2, 9, "RvTouzaChoseihyo", "SyoriType=0"}, {2, 10, "RvNendoKousin", ""}, {2, 11, "RvKurikosiChosei", ""},
        {2, 14, "RvIkkatuZeinuki", ""}, {2, 15, "RvDensiChoubo", ""},
        {4, 4, "RvKeieiBunseki2", ""}, {4, 7, "RvYosoku2", ""}, {4, 18, "RvYosan2", ""},
        {5, 2, "RvMBKamoku2", ""},
    });
    // Drops the shared entries at positions 0 and 1; the one at position 10 is cleared too and put
    // back by the next line.
    ClearPage(t, 10);
    Put(t, 10, 10, "RvHikakuSuiihyo");
    Put(t, 11, 0, "RvFuzokuKikan");
    PutNumbered(t, 11, 1, "RvFuzokuM", 1, 9);
    // Follows directly on the first series: RvFuzokuM01 to 09 hold positions 1 to 9, RvFuzokuR01
    // to 05 hold 10 to 14.
    PutNumbered(t, 11, 10, "RvFuzokuR", 1, 5);
    Put(t, 11, 19, "RvFuzokuIkkatu");
    Put(t, 12, 0, "RvGenkaHaifuSettei");
    PutNumbered(t, 12, 1, "RvGenkaKeisan", 1, 11);
    return t;
}

}  // namespace

const TMenuListTable& OldMenuStandardTable()
{
    static const TMenuListTable t = MakeStandard();
    return t;
}

const TMenuListTable& OldMenuMedicalTable()
{
    static const TMenuListTable t = MakeMedical();
    return t;
}

const TMenuListTable& OldMenuUnusedTable(int index)
{
    static const TMenuListTable a = EmptyPages(6), b = EmptyPages(6);
    // Both tables hold 120 empty rows; any index other than 0 gives the second.
    return index == 0 ? a : b;
}

std::string OldMenuOption(const TMenuListRec& row) { return GetNameValueLine(row.Params, "SyoriType"); }

void OldMenuLookup(int levelNo, int pageNo, int menuNo, std::string& procId, std::string& option)
{
    // Cleared first, so a position that is not found gives two empty strings and not the caller's
    // old values.
    procId.clear();
    option.clear();
    // Level 1000 itself still uses the standard table; the medical one starts at 1001.
    const TMenuListTable& table = levelNo > 1000 ? OldMenuMedicalTable() : OldMenuStandardTable();
    // Compares the stored page and number instead of computing an index, so a position outside the
    // table simply matches no row.
    for (const TMenuListRec& r : table) {
        if (r.PageNo != pageNo || r.MenuNo != menuNo) continue;
        procId = r.ProcId;
        option = OldMenuOption(r);
        break;
    }
    // The fixed answers below apply after the table and override it. The standard table is empty
    // at these four positions, so in other editions they stay empty, as position 16 does in every
    // edition.
    if (levelNo > 1000 || (EditionKind != 1 && EditionKind != 2) || pageNo != 1) return;
    switch (menuNo) {
    // The option is written as a whole name=value line, the form the shared table keeps in its
    // parameters.
    case 15: procId = "RvNadoraSiwake"; option = "SyoriType=1"; break;
    case 17: procId = "RvKobetuIchiranhyo"; option.clear(); break;
    case 18: procId = "RvKobetuMeisaihyo"; option.clear(); break;
    case 19: procId = "RvKobetuMotocho"; option.clear(); break;
    default: break;
    }
}
