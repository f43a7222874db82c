/*
 * Checks the rules behind the shared-data list without opening a window or a database: key
 * captions and hint, sort headers, filter, row filling, and the paste comparison and copy name.
 * Each test builds plain records, passes them to the logic functions and compares the returned or
 * changed values with literals. The tests share no state, but inside some of them later checks
 * build on values left by earlier ones, so the order of statements there matters.
 */
#include "dataselect/forms/server_sentaku_logic.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Flattens the captions in array order, so one literal covers the whole key row and a blank key
// still shows as "F3:". The separator depends on the text gathered so far being non-empty, which
// holds from the second caption on because the first is the ESC one.
std::string Joined(const std::array<std::string, skCount>& captions)
{
    std::string s;
    for (const auto& c : captions) s += (s.empty() ? "" : "|") + c;
    return s;
}

TEST(ServerKeys, CaptionsFollowTheRowTheModeAndTheDrive)
{
    // Baseline for the table: an active grid with a row, a drive and a drive folder. Each case
    // changes just the flags that set it apart, so a new input field that must be on for the
    // normal state belongs here.
    auto in = [](auto fill) {
        TServerKeyInput i;
        i.GridActive = i.HasRow = i.HasDrive = i.HasDriveFolder = true;
        fill(i);
        return i;
    };
    struct Case {
        const char* what;
        TServerKeyInput in;
        const char* captions;
        // 0 when F2 has no row to act on, 1 outside copy mode, 2 in copy mode. It follows the mode
        // and not the caption: a child row has a blank F2 and still expects 1.
        int f2Mode;
        // Separate from the caption: a broken row blanks the F12 text yet expects true, and the
        // child row is the one case expecting false.
        bool f12;
        TServerGridHint hint;
    };
    // The pairs with and without CopyMode show that source and target rules differ. A row in use
    // can be copied but neither pasted over nor deleted; a broken one can be pasted over and
    // deleted but not copied; a free area accepts a paste but offers no copy. With no drive,
    // ListEmpty is set too, and the drive hint wins.
    const std::vector<Case> cases = {
        {"a data set", in([](auto&) {}),
         "ESC:ｷｬﾝｾﾙ|F1:ヘルプ|F2:コピー|F3:|F4:領域追加|F5:ﾃﾞｰﾀ削除|F6:|F7:|F8:印刷|F12:選択", 1, true,
         TServerGridHint::Normal},
        {"copy mode", in([](auto& i) { i.CopyMode = true; }),
         "ESC:ｷｬﾝｾﾙ|F1:ヘルプ|F2:貼り付け|F3:|F4:領域追加|F5:ﾃﾞｰﾀ削除|F6:|F7:|F8:印刷|F12:選択", 2, true,
         TServerGridHint::CopyMode},
        {"a child row", in([](auto& i) { i.RowIsChild = true; }),
         "ESC:ｷｬﾝｾﾙ|F1:ヘルプ|F2:|F3:|F4:領域追加|F5:|F6:|F7:|F8:印刷|F12:", 1, false, TServerGridHint::Normal},
        {"a free area", in([](auto& i) { i.RowIsArea = true; }),
         "ESC:ｷｬﾝｾﾙ|F1:ヘルプ|F2:|F3:|F4:領域追加|F5:ﾃﾞｰﾀ削除|F6:|F7:|F8:印刷|F12:選択", 1, true,
         TServerGridHint::Normal},
        {"a free area is a paste target", in([](auto& i) { i.RowIsArea = i.CopyMode = true; }),
         "ESC:ｷｬﾝｾﾙ|F1:ヘルプ|F2:貼り付け|F3:|F4:領域追加|F5:ﾃﾞｰﾀ削除|F6:|F7:|F8:印刷|F12:選択", 2, true,
         TServerGridHint::CopyMode},
        {"in use elsewhere", in([](auto& i) { i.RowInUse = true; }),
         "ESC:ｷｬﾝｾﾙ|F1:ヘルプ|F2:コピー|F3:|F4:領域追加|F5:|F6:|F7:|F8:印刷|F12:選択", 1, true,
         TServerGridHint::Normal},
        {"in use elsewhere, no paste", in([](auto& i) { i.RowInUse = i.CopyMode = true; }),
         "ESC:ｷｬﾝｾﾙ|F1:ヘルプ|F2:|F3:|F4:領域追加|F5:|F6:|F7:|F8:印刷|F12:選択", 2, true,
         TServerGridHint::CopyMode},
        {"broken", in([](auto& i) { i.RowBroken = true; }),
         "ESC:ｷｬﾝｾﾙ|F1:ヘルプ|F2:|F3:|F4:領域追加|F5:ﾃﾞｰﾀ削除|F6:|F7:|F8:印刷|F12:", 1, true,
         TServerGridHint::Normal},
        {"a broken paste target", in([](auto& i) { i.RowBroken = i.CopyMode = true; }),
         "ESC:ｷｬﾝｾﾙ|F1:ヘルプ|F2:貼り付け|F3:|F4:領域追加|F5:ﾃﾞｰﾀ削除|F6:|F7:|F8:印刷|F12:", 2, true,
         TServerGridHint::CopyMode},
        {"no row", in([](auto& i) { i.HasRow = false; i.ListEmpty = true; }),
         "ESC:ｷｬﾝｾﾙ|F1:ヘルプ|F2:|F3:|F4:領域追加|F5:|F6:|F7:|F8:印刷|F12:選択", 0, true,
         TServerGridHint::EmptyList},
        {"no drive", in([](auto& i) { i.HasRow = i.HasDrive = i.HasDriveFolder = false; i.ListEmpty = true; }),
         "ESC:ｷｬﾝｾﾙ|F1:ヘルプ|F2:|F3:|F4:|F5:|F6:|F7:|F8:印刷|F12:選択", 0, true, TServerGridHint::NoDrive},
        {"disabled while working", in([](auto& i) { i.GridOrPanelDisabled = true; }),
         "ESC:ｷｬﾝｾﾙ|F1:ヘルプ|F2:|F3:|F4:領域追加|F5:|F6:|F7:|F8:|F12:", 0, true, TServerGridHint::Normal},
        {"another control active", in([](auto& i) { i.GridActive = false; }),
         "ESC:ｷｬﾝｾﾙ|F1:ヘルプ|F2:|F3:|F4:領域追加|F5:|F6:|F7:|F8:印刷|F12:選択", 0, true, TServerGridHint::None},
    };
    for (const Case& c : cases) {
        const TServerKeyResult r = ServerKeyCaptions(c.in);
        EXPECT_EQ(Joined(r.Captions), c.captions) << c.what;
        EXPECT_EQ(r.F2Mode, c.f2Mode) << c.what;
        EXPECT_EQ(r.F12Enabled, c.f12) << c.what;
        EXPECT_EQ(r.Hint, c.hint) << c.what;
    }
    EXPECT_NE(ServerGridHint(TServerGridHint::NoDrive).find("共有割当"), std::string::npos);
    EXPECT_EQ(ServerGridHint(TServerGridHint::EmptyList), "|［F4］でﾃﾞｰﾀ領域を作成してください。");
}

TEST(ServerKeys, HeaderClicksSortTheSortableColumnsOnly)
{
    // Both variables are passed on to each click and changed by it, so the checks below form one
    // sequence: Folder ascending, Folder descending, then Nendo ascending.
    int col = server_col::Folder;
    bool desc = false;
    EXPECT_EQ(ServerHeaderText(server_col::Folder, col, desc), "データフォルダ▲");
    ASSERT_TRUE(ServerHeaderClickSort(server_col::Folder, col, desc));
    EXPECT_TRUE(desc);
    EXPECT_EQ(ServerHeaderText(server_col::Folder, col, desc), "データフォルダ▼");
    // The direction is still descending from the click before, so the false expected below proves
    // that a new column starts ascending again.
    ASSERT_TRUE(ServerHeaderClickSort(server_col::Nendo, col, desc));
    EXPECT_EQ(col, server_col::Nendo);
    EXPECT_FALSE(desc);
    EXPECT_EQ(ServerHeaderText(server_col::Nendo, col, desc), "会計年度▲");
    EXPECT_EQ(ServerHeaderText(server_col::Folder, col, desc), "データフォルダ");
    // A refused click must also leave the current sort column as it was.
    for (int c : {server_col::No, server_col::Cloud, server_col::Share}) {
        EXPECT_FALSE(ServerHeaderClickSort(c, col, desc)) << c;
        EXPECT_EQ(col, server_col::Nendo);
    }
}

TEST(ServerFilter, ConditionsOfTheSharedList)
{
    auto row = [](const char* name, int dt, int ct, int major, int minor, const char* code, int tanto) {
        TDataSentakuRec r;
        r.ENTTEXT = name;
        r.DATATYPE = dt;
        r.CODETYPE = ct;
        r.VER_MAJOR = major;
        r.VER_MINOR1 = minor;
        r.DATACODE = code;
        r.TANTOU = tanto;
        return r;
    };
    // The expected results are indexes into this list. The second name is in half-width kana, so
    // finding it by full-width "ヤマダ" needs the widths folded, including the separate voicing mark;
    // the kanji name does not match.
    const TDataSentakuRecArray list = {row("山田商店", 1, 1, 12, 0, "ab01", 5), row("ﾔﾏﾀﾞ医院", 1, 2, 12, 1, "AB02", 0),
                                       row("空き領域", 0, 0, 0, 0, "", 0)};
    auto cond = [](auto fill) {
        TDataKensakuRec c;
        fill(c);
        return c;
    };
    // Fields left at their defaults do not restrict, so an empty condition returns all three rows.
    // Version "12.1" picks major 12 with minor 1 and leaves out 12.0. "Ab " finds both ab01 and
    // AB02, so case and the trailing blank are ignored. In the last case "AB0" fits two rows and
    // TANTO 5 narrows them to index 0: conditions combine with AND.
    const std::vector<std::pair<TDataKensakuRec, std::vector<int>>> cases = {
        {{}, {0, 1, 2}},
        {cond([](auto& c) { c.DATATYPE = 1; c.CODETYPE = 2; }), {1}},
        {cond([](auto& c) { c.DATATYPE = 1; }), {0, 1, 2}},   // the kind needs both values
        {cond([](auto& c) { c.DATANAME = "ヤマダ"; }), {1}},
        {cond([](auto& c) { c.TANTO = 5; }), {0}},
        {cond([](auto& c) { c.DATAVER = "12.1"; }), {1}},
        {cond([](auto& c) { c.DATACODE = "Ab "; }), {0, 1}},
        {cond([](auto& c) { c.DATACODE = "AB0"; c.TANTO = 5; }), {0}},
    };
    int n = 0;
    for (const auto& [c, shown] : cases) EXPECT_EQ(FilterServerList(list, c), shown) << "case " << n++;
}

TEST(ServerRows, ARowFromAFolderOrAsAFreeArea)
{
    TDataInfomationRec info;
    info.DataListName = "山田商店";
    info.Shougou = "山田商店株式会社";
    info.Code = "A01";
    info.Nendo = 5;
    info.Kishu = "2021/04/01";
    info.Kimatu = "2022/03/31";
    info.Status = 3;
    info.OpCode = 100010002;
    info.VerMajor = 12;
    info.VerMinor1 = 1;
    info.VerMinor2 = 4;
    info.VerText = "12.1";
    info.GassanKbn = 1;
    info.CloudShare = 1;
    info.ReadOnly = 1;
    TDataListRec row;
    // Set before the call because these belong to the list and not to the data set's information;
    // the fill must keep them when its second argument is false.
    row.REC = 7;
    row.ROWNO = 2;
    row.NETDRIVE = 1;
    row.PASNAME = "/s/sv0001";
    ServerInfoToRow(info, false, 10000, row);
    EXPECT_EQ(row.REC, 7);
    EXPECT_EQ(row.PASNAME, "/s/sv0001");
    EXPECT_EQ(row.ENTTEXT, "山田商店");
    EXPECT_EQ(row.DispName, "山田商店");
    EXPECT_EQ(row.SHOUGOU, "山田商店株式会社");
    EXPECT_EQ(row.KikanText, "2021/04/01 ～ 2022/03/31");
    EXPECT_EQ(row.KISHU, platform::EncodeDate(2021, 4, 1));
    EXPECT_EQ(row.DATALOCK, 1);   // locked by an operator
    EXPECT_EQ(row.VER_MINOR2, 4);
    EXPECT_EQ(row.GASSAN, 1);
    EXPECT_EQ(row.CLOUD, 1);

    info.DataListName.clear();   // no list name: a free area without a company name
    // Text that is not a date must give 0 and not keep the date from the first fill, since the
    // same row is reused.
    info.Kishu = "x";
    info.Status = 1;
    ServerInfoToRow(info, false, 10000, row);
    EXPECT_EQ(row.ENTTEXT, "空き領域");
    EXPECT_EQ(row.SHOUGOU, "");
    EXPECT_EQ(row.KISHU, 0);
    EXPECT_EQ(row.DATALOCK, 0);

    // With true the row becomes a free area whatever the information says: info still holds an end
    // date and GassanKbn 1, yet the period is a bare "～" and GASSAN is 0. The record number and
    // path are cleared, while NETDRIVE stays.
    ServerInfoToRow(info, true, 10000, row);
    EXPECT_EQ(row.REC, 0);
    EXPECT_EQ(row.PASNAME, "");
    EXPECT_EQ(row.ENTTEXT, "空き領域");
    EXPECT_EQ(row.KikanText, "～");
    EXPECT_EQ(row.NETDRIVE, 1);
    EXPECT_EQ(row.GASSAN, 0);

    TServerCellArray cells;
    // The 3 passed here comes back as the text of the Entry column; the year cell stays blank
    // although info.Nendo is 5.
    FillServerCells(row, 3, 0, cells);
    EXPECT_EQ(cells[server_col::Nendo], "");
    EXPECT_EQ(cells[server_col::Kikan], "～");
    EXPECT_EQ(cells[server_col::Entry], "3");
}

TEST(ServerPaste, TheVerificationListsEachDifference)
{
    TDataInfomationRec s, d;
    s.Shougou = d.Shougou = "山田";
    s.Kishu = d.Kishu = "2021/04/01";
    s.Kimatu = d.Kimatu = "2022/03/31";
    s.TotalSiwake = d.TotalSiwake = 1200;
    EXPECT_TRUE(VerifyDifferenceLines("貼り付け", s, d).empty());
    s.TotalSiwake = 1300;   // more in the source: nothing to say
    EXPECT_TRUE(VerifyDifferenceLines("貼り付け", s, d).empty());
    // Now the target holds more entries than the source, 1,500 against 1,300, so pasting would
    // lose some. The labels are built from the first argument, and the block ends with an empty
    // line.
    d.TotalSiwake = 1500;
    EXPECT_EQ(VerifyDifferenceLines("貼り付け", s, d),
              (std::vector<std::string>{"仕訳件数(修正・削除仕訳含む)が減っています。", "　【貼り付け元】：1,300 件",
                                        "　【貼り付け先】：1,500 件", ""}));
    // Takes the count out of the result again, as 0 is below 1,300. What remains is one four-line
    // block per differing field, company name before period end; the equal start date adds none.
    d.TotalSiwake = 0;
    d.Shougou = "川田";
    d.Kimatu = "2023/03/31";
    EXPECT_EQ(VerifyDifferenceLines("貼り付け", s, d),
              (std::vector<std::string>{"会社名に違いがありました。", "　【貼り付け元】：山田", "　【貼り付け先】：川田", "",
                                        "期末に違いがありました。", "　【貼り付け元】：2022/03/31",
                                        "　【貼り付け先】：2023/03/31", ""}));
}

TEST(ServerPaste, TheCopyNameIsCutToFortyBytes)
{
    EXPECT_EQ(CopyNameOf("山田商店"), "山田商店～コピー");
    // Lengths count a kanji as two bytes, as in Shift_JIS, not the three it takes in UTF-8: 36 + 2
    // × 2 = 40, which leaves no room for the suffix.
    const std::string name = std::string(36, 'a') + "漢字";
    EXPECT_EQ(CopyNameOf(name), std::string(36, 'a') + "漢字");   // 40 bytes: the suffix goes
    // 37 + 2 = 39 bytes, and the second kanji would end at 41, so it is dropped whole; a cut must
    // not leave half a character.
    EXPECT_EQ(CopyNameOf(std::string(37, 'a') + "漢字"), std::string(37, 'a') + "漢");
}

}  // namespace
