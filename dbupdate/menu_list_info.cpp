// The menu host's tables: shortcut list, menu lists, categories and the
// main-menu button. Nothing in this program reads them; they keep their sizes
// with empty slots and the standard categories.
#include "dbupdate/menu_list.h"

#include <array>

namespace {

// Twenty slots make a page: row 25 becomes page 2, number 5. The other fields keep their defaults,
// so MenuId is -1 and marks the slot as empty.
TMenuListTable EmptySlots(int rows)
{
    TMenuListTable t(static_cast<std::size_t>(rows));
    for (int i = 0; i < rows; ++i) {
        t[static_cast<std::size_t>(i)].PageNo = i / 20 + 1;
        t[static_cast<std::size_t>(i)].MenuNo = i % 20;
    }
    return t;
}

TMenuBunruiTable Categories(int rows)
{
    static const std::array<TMenuBunruiRec, 8> standard = {{
        {0, 0, 0, 0, "お気に入り", "お気に入り", "B"},
        {1, 1, 0, 0, "日常処理", "日常", "N"},
        {2, 2, 0, 0, "決算処理", "決算", "K"},
        {3, 3, 0, 0, "消費税", "消費税", "T"},
        {4, 4, 0, 0, "財務分析", "分析", "A"},
        {5, 5, 0, 0, "初期設定", "初期", "S"},
        {6, 6, 0, 0, "拡張機能", "拡張", "O"},
        {7, 7, 0, 0, "科目内訳", "内訳", "U"},
    }};
    TMenuBunruiTable t;
    // Short tables take the first standard categories, so 4 rows end with No 3. Longer ones are
    // filled up with nameless rows whose No2 is -1: 14 rows hold the 8 standard ones and then No 8
    // to 13.
    for (int i = 0; i < rows; ++i) {
        if (i < static_cast<int>(standard.size())) t.push_back(standard[static_cast<std::size_t>(i)]);
        else t.push_back({i, -1, 0, 0, "", "", ""});
    }
    return t;
}

}  // namespace

const TMenuListTable& ShortcutMenuTable()
{
    // Built on the first call and kept until the program ends, so callers may hold on to the
    // reference.
    static const TMenuListTable t = EmptySlots(20);
    return t;
}

const TMenuListTable& MenuListInfoTable(int index)
{
    static const std::array<TMenuListTable, 9> tables = {EmptySlots(80),  EmptySlots(80),  EmptySlots(120),
                                                         EmptySlots(120), EmptySlots(260), EmptySlots(120),
                                                         EmptySlots(80),  EmptySlots(20),  EmptySlots(220)};
    // at() throws std::out_of_range for an index past the last table. A negative index becomes a
    // huge number in the cast and throws as well.
    return tables.at(static_cast<std::size_t>(index));
}

const TMenuBunruiTable& MenuBunruiInfoTable(int index)
{
    static const std::array<TMenuBunruiTable, 8> tables = {Categories(4), Categories(6), Categories(7),
                                                           Categories(14), Categories(4), Categories(6),
                                                           Categories(5), Categories(12)};
    // Checked in the same way as in MenuListInfoTable; valid indexes are 0 to 7.
    return tables.at(static_cast<std::size_t>(index));
}

const std::vector<TButtonListRec>& MainMenuButtonTable()
{
    static const std::vector<TButtonListRec> t = {{"", "", -1}};
    return t;
}
