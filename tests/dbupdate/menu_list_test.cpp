// The old menu positions: which program stood where, by menu and edition.
#include "dbupdate/menu_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Checks the old menu tables and the lookup that turns a level, page and menu position into a
// program id and an option text. The first test feeds fixed positions through OldMenuLookup under
// a chosen edition, the second walks both tables row by row and compares each occupied row with
// the lookup's answer, and the third pins table sizes and slot layout. The lookup also depends on
// the global EditionKind, so the first test sets it for each case.
struct LookupCase {
    int edition, level, page, menu;
    const char* procId;
    const char* option;
};

// Sets the global EditionKind for one scope and puts the former value back in the destructor, so
// one case's edition can't leak into the next case or another test.
class ScopedEdition {
public:
    explicit ScopedEdition(int e) : saved_(EditionKind) { EditionKind = static_cast<Byte>(e); }
    ~ScopedEdition() { EditionKind = saved_; }
private:
    Byte saved_;
};

TEST(OldMenuLookup, ProgramAndSyoriTypeOfAnOldPosition)
{
    // Level 5 reads the standard table and 1005 the medical one, so the same position can name two
    // programs: page 2, menu 0 gives RvHojinKessansyo at 5 and RvMBKessansyo at 1005. Empty
    // strings mark positions that must find nothing.
    const std::vector<LookupCase> cases = {
        {0, 5, 1, 1, "RvSiwake", "SyoriType=0"},
        {0, 1005, 1, 1, "RvSiwake", "SyoriType=0"},
        {0, 5, 1, 0, "RvSiwake", "SyoriType=1"},
        {0, 5, 2, 0, "RvHojinKessansyo", ""},
        {0, 1005, 2, 0, "RvMBKessansyo", ""},
        {0, 5, 2, 5, "RvKojinKessansyo", ""},
        {0, 1005, 2, 5, "RvCashFlow", ""},
        {0, 1005, 2, 9, "RvTouzaChoseihyo", "SyoriType=0"},
        {0, 1005, 2, 14, "RvIkkatuZeinuki", ""},
        {0, 5, 4, 4, "RvKeieiBunseki", ""},
        {0, 1005, 4, 4, "RvKeieiBunseki2", ""},
        {0, 1005, 4, 5, "RvSogoHikakuPL", ""},
        {0, 1005, 5, 2, "RvMBKamoku2", ""},
        {0, 5, 7, 0, "RvUtiwake01", ""},
        {0, 5, 7, 16, "RvUtiwake17", ""},
        {0, 5, 7, 17, "", ""},
        {0, 5, 8, 0, "RvDataTusin", "SyoriType=1"},
        {0, 5, 8, 14, "RvDataTusin", "SyoriType=5"},
        {0, 5, 10, 0, "RvTesvora1", ""},
        {0, 1005, 10, 0, "", ""},
        {0, 1005, 10, 10, "RvHikakuSuiihyo", ""},
        {0, 5, 11, 0, "", ""},
        {0, 5, 11, 19, "", ""},
        {0, 1005, 11, 19, "RvFuzokuIkkatu", ""},
        {0, 1005, 11, 9, "RvFuzokuM09", ""},
        {0, 1005, 11, 10, "RvFuzokuR01", ""},
        {0, 1005, 12, 11, "RvGenkaKeisan11", ""},
        {0, 1005, 12, 12, "", ""},
        {0, 5, 1, 20, "", ""},
        {0, 5, 0, 0, "", ""},
        // The edition's own page-1 positions, for levels up to 1000 only.
        {0, 5, 1, 15, "", ""},
        {1, 5, 1, 15, "RvNadoraSiwake", "SyoriType=1"},
        {2, 1000, 1, 17, "RvKobetuIchiranhyo", ""},
        {1, 5, 1, 18, "RvKobetuMeisaihyo", ""},
        {1, 5, 1, 19, "RvKobetuMotocho", ""},
        {1, 5, 1, 1, "RvSiwake", "SyoriType=0"},
        {1, 5, 2, 15, "RvDensiChoubo", ""},
        {0, 1005, 1, 15, "", ""},
        {1, 1005, 1, 15, "", ""},
        {2, 1005, 1, 15, "", ""},
    };
    for (const auto& c : cases) {
        ScopedEdition edition(c.edition);
        // Both start non-empty so that a lookup which left its outputs untouched on a miss would
        // fail the rows that expect empty strings.
        std::string procId = "stale", option = "stale";
        OldMenuLookup(c.level, c.page, c.menu, procId, option);
        const std::string where = std::to_string(c.edition) + ":" + std::to_string(c.level) + "," +
                                  std::to_string(c.page) + "," + std::to_string(c.menu);
        EXPECT_EQ(procId, c.procId) << where;
        EXPECT_EQ(option, c.option) << where;
    }
}

TEST(OldMenuLookup, OptionIsTheWholeSyoriTypeLineOfTheParameters)
{
    // Every occupied row answers its own SyoriType line, whatever else its parameters hold.
    TMenuListRec probe;
    probe.Params = "SyoriType=0\rRec=1";
    for (const auto* table : {&OldMenuStandardTable(), &OldMenuMedicalTable()}) {
        for (const auto& r : *table) {
            if (r.ProcId.empty()) continue;
            std::string procId, option;
            // The level is picked by comparing table addresses, which works because the accessor
            // returns a reference to the same table on each call.
            OldMenuLookup(table == &OldMenuStandardTable() ? 5 : 1005, r.PageNo, r.MenuNo, procId, option);
            EXPECT_EQ(procId, r.ProcId);
            // An option must come back exactly when the row has parameters, so a row with
            // parameters but no SyoriType line would fail here.
            EXPECT_EQ(option.empty(), r.Params.empty()) << r.ProcId;
            if (!option.empty()) {
                EXPECT_EQ(option.rfind("SyoriType=", 0), 0u);
            }
        }
    }
    EXPECT_EQ(OldMenuOption(probe), "SyoriType=0");
    // The line is found in second place and whatever its letter case, and comes back as written;
    // "\r" separates the lines.
    probe.Params = "Rec=1\rsyoritype=2";
    EXPECT_EQ(OldMenuOption(probe), "syoritype=2");
    probe.Params = "Rec=1";
    EXPECT_EQ(OldMenuOption(probe), "");
}

TEST(MenuTables, SizesAndLayout)
{
    EXPECT_EQ(OldMenuStandardTable().size(), 200u);
    EXPECT_EQ(OldMenuMedicalTable().size(), 240u);
    EXPECT_EQ(OldMenuUnusedTable(0).size(), 120u);
    EXPECT_EQ(OldMenuUnusedTable(1).size(), 120u);
    for (const auto& r : OldMenuMedicalTable()) {
        // An unused slot has MenuId -1 and an empty ProcId, and neither may occur without the
        // other.
        EXPECT_EQ(r.MenuId == -1, r.ProcId.empty());
        EXPECT_GE(r.MenuNo, 0);
        // Positions 0 to 19 make 20 slots a page, so 240 rows fill 12 pages and the standard
        // table's 200 fill 10.
        EXPECT_LE(r.MenuNo, 19);
    }
    EXPECT_EQ(ShortcutMenuTable().size(), 20u);
    // The position in this list is the argument passed to the accessor, so the order matters:
    // argument 4 must give 260 rows.
    const std::vector<std::size_t> lists = {80, 80, 120, 120, 260, 120, 80, 20, 220};
    for (std::size_t i = 0; i < lists.size(); ++i) EXPECT_EQ(MenuListInfoTable(static_cast<int>(i)).size(), lists[i]);
    const std::vector<std::size_t> categories = {4, 6, 7, 14, 4, 6, 5, 12};
    for (std::size_t i = 0; i < categories.size(); ++i)
        EXPECT_EQ(MenuBunruiInfoTable(static_cast<int>(i)).size(), categories[i]);
    EXPECT_EQ(MenuBunruiInfoTable(3)[7].Name, "科目内訳");
    EXPECT_EQ(MainMenuButtonTable().size(), 1u);
}

}  // namespace
