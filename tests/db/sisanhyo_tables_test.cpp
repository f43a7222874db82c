/*
 * Checks the global code, line and cash flow tables and how they switch between the general and
 * the medical layout. The Init functions rewrite these shared tables in place, so the tests switch
 * back and forth to catch entries left over from the layout before. The fixture resets the tables
 * around each test, which keeps the tests independent of their order.
 */
#include "db/common/sisanhyo_tables.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

class SisanhyoTables : public ::testing::Test {
protected:
    void SetUp() override { ResetSisanhyoTables(); }
    void TearDown() override { ResetSisanhyoTables(); }
};

// Counts the non-zero entries, not the lines: the layout test expects two entries for each line,
// so 45 lines give 90.
int PrintedLines()
{
    return static_cast<int>(std::count_if(SisanhyoLines.begin(), SisanhyoLines.end(), [](std::int16_t l) { return l != 0; }));
}

// Before any Init call the tables match neither layout: slot 72 has the general 6200 (medical is
// 6950), while slot 88 has the medical 3450 (general is unused). Code that needs one layout must
// choose it first.
TEST_F(SisanhyoTables, StartValuesMixGeneralHeadAndMedicalBody)
{
    EXPECT_EQ(SisanhyoCodes[72], "6200");
    EXPECT_EQ(SisanhyoCodes[88], "3450");
    EXPECT_EQ(SisanhyoCodes[98], "6110");
    EXPECT_EQ(SisanhyoCodes[141], "9600");
    EXPECT_EQ(SisanhyoCodes[146], "8400");
    EXPECT_EQ(SisanhyoCodes[148], "5510");
    EXPECT_EQ(SisanhyoCodes[149], "5820");
}

TEST_F(SisanhyoTables, LayoutSlotsForGeneralAndMedicalData)
{
    // The slots the company reader and the refund purchase lines read, and the
    // slots where the layouts differ.
    struct Case {
        int slot;
        const char* general;
        const char* medical;
    } cases[] = {
        {9, "1400", "1400"},   {13, "1680", "1680"},  {18, "1800", "1800"},  {19, "1880", "1880"},
        {51, "5100", "5100"},  {55, "5300", "5300"},  {57, "5510", "5510"},  {59, "5530", "5530"},
        {60, "5580", "5580"},  {62, "5680", "5680"},  {64, "5780", "5780"},  {65, "5790", "5790"},
        {66, "5810", "5810"},  {67, "5820", "5820"},  {68, "5880", "5880"},  {70, "6100", "6100"},
        {71, "6180", "6180"},  {72, "6200", "6950"},  {73, "7100", "7110"},  {75, "7200", "7210"},
        {76, "7280", "7280"},  {78, "8100", "8110"},  {80, "8200", "8210"},  {81, "8280", "8280"},
        {82, "8290", "8300"},  {84, "8400", "9280"},  {86, "5685", "5685"},  {87, "5688", "5688"},
        {88, "****", "3450"},  {97, "****", "4480"},  {98, "****", "6110"},  {101, "****", "6180"},
        {132, "****", "6880"}, {135, "****", "6950"}, {141, "****", "9600"}, {142, "1900", "1900"},
        {146, "8400", "9600"}, {147, "7300", "7300"}, {148, "5510", "****"}, {149, "5820", "****"},
    };
    // General comes round a second time to prove that the medical codes in slots 88 to 141 are
    // overwritten with the unused mark again.
    for (bool medical : {false, true, false}) {
        InitSisanhyoLayout(medical);
        for (const Case& c : cases) EXPECT_EQ(SisanhyoCodes[c.slot], medical ? c.medical : c.general) << c.slot << " " << medical;
        if (!medical) {
            for (int s = 88; s <= 141; ++s) EXPECT_EQ(SisanhyoCodes[s], SisanhyoUnusedSlot) << s;
        } else {
            for (int s = 88; s <= 141; ++s) EXPECT_NE(SisanhyoCodes[s], SisanhyoUnusedSlot) << s;
        }
        EXPECT_EQ(PrintedLines(), 2 * (medical ? 53 : 45));
        EXPECT_EQ(SisanhyoLines[0], 1);
        // Line n has its first entry at index 2*(n-1): the last general line, 45, is at 88 and the
        // last medical line, 53, at 104.
        EXPECT_EQ(SisanhyoLines[2 * (medical ? 52 : 44)], medical ? 53 : 45);
    }
    // Every slot holds a four-character code or the unused mark.
    for (const std::string& code : SisanhyoCodes) EXPECT_EQ(code.size(), 4u) << code;
}

TEST_F(SisanhyoTables, CashFlowItemsAreReplacedNotAppended)
{
    // The order covers a repeat of the same layout and a change in both directions. A table that
    // was appended to would have 78 items after the second general call instead of 39.
    for (bool medical : {false, false, true, true, false}) {
        InitSikinguriTable(medical);
        // This has to be an ASSERT, because front() and back() on an empty table are undefined.
        ASSERT_EQ(SikinguriTable.size(), medical ? 38u : 39u);
        EXPECT_EQ(SikinguriTable.front().Code, "0");
        EXPECT_EQ(SikinguriTable.front().Name, "－");
        EXPECT_EQ(SikinguriTable.back().Code, "99");
        EXPECT_EQ(SikinguriTable.back().Name, "流動性現預金");
    }
    InitSikinguriTable(false);
    EXPECT_EQ(SikinguriTable[1].Name, "現金売上");
    EXPECT_EQ(SikinguriTable[8].Code, "18");
    EXPECT_EQ(SikinguriTable[8].Name, "その他の収入");
    EXPECT_EQ(SikinguriTable[8].Qualifier, "（経常収支）");
    // 法人税等 is item 25 in the general table, which by the numbering checked below is code 35, but
    // item 35 with code 45 in the medical one. A stored code has to be read with the layout it was
    // saved under.
    EXPECT_EQ(SikinguriTable[25].Name, "法人税等");
    EXPECT_EQ(SikinguriTable[37].Qualifier, "（財務収支）");
    InitSikinguriTable(true);
    EXPECT_EQ(SikinguriTable[1].Name, "窓口収入");
    EXPECT_EQ(SikinguriTable[35].Code, "45");
    EXPECT_EQ(SikinguriTable[35].Name, "法人税等");
    EXPECT_EQ(SikinguriTable[25].Qualifier, "（設備等収支）");
    // Codes run 11.. without gaps between the first and the last item.
    for (std::size_t i = 1; i + 1 < SikinguriTable.size(); ++i) EXPECT_EQ(SikinguriTable[i].Code, std::to_string(10 + i));
}

// A column name can't be worked out from its index alone: YOSAN goes from 15 straight to 201 at
// index 15, and the last JISSEKI entry changes its prefix to JKUBUN16.
TEST_F(SisanhyoTables, ColumnNameTables)
{
    EXPECT_EQ(YosanColumnNames.front(), "YOSAN01");
    EXPECT_EQ(YosanColumnNames[14], "YOSAN15");
    EXPECT_EQ(YosanColumnNames[15], "YOSAN201");
    EXPECT_EQ(YosanColumnNames.back(), "YOSAN315");
    EXPECT_EQ(JissekiColumnNames[15], "JISSEKI16");
    EXPECT_EQ(JissekiColumnNames.back(), "JKUBUN16");
}

}  // namespace
