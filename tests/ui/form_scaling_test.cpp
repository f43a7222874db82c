/*
 * Checks the calculations behind form scaling, month columns, medical wording and grid colours
 * without creating a widget. Most are plain functions of their arguments. The grid colours read
 * global settings instead, so that test resets them before and after.
 */
#include "ui/model/form_scaling.h"

#include <gtest/gtest.h>

#include "db/common/accrecord.h"

using namespace form_scaling;

TEST(FormScaling, PlanFromFontSizes)
{
    // Expected values come from rounded steps: in the last case 12 and 9 points at 120 ppi become
    // 15 and 11 (11.25), which is 136 percent, and 96 * 1.36 = 130.56 is raised to 131.
    struct Case {
        int user, base, screen;
        int from, percent, to;
    };
    const Case cases[] = {
        {12, 10, 96, 96, 120, 116},    // 115.2 raised
        {11, 10, 96, 96, 110, 106},    // 105.6 raised
        {10, 10, 96, 96, 100, 96},     // equal sizes: nothing changes
        {9, 10, 96, 96, 90, 87},       // 86.4 raised
        {12, 10, 120, 120, 115, 138},  // 15 against 13 (12.5 to the nearest)
        {12, 9, 120, 96, 136, 131},    // base not 10: from 96 whatever the screen; 130.56 raised
    };
    for (const Case& c : cases) {
        const ScalePlan p = PlanScaleFont(c.user, c.base, c.screen);
        EXPECT_EQ(p.fromPpi, c.from) << c.user << "/" << c.base << "@" << c.screen;
        EXPECT_EQ(p.percent, c.percent) << c.user << "/" << c.base << "@" << c.screen;
        EXPECT_EQ(p.toPpi, c.to) << c.user << "/" << c.base << "@" << c.screen;
    }
}

TEST(FormScaling, MulDivRoundsHalvesAway)
{
    EXPECT_EQ(MulDiv(10, 120, 96), 13);   // 12.5
    EXPECT_EQ(MulDiv(100, 116, 96), 121); // 120.83
    EXPECT_EQ(MulDiv(-10, 120, 96), -13);
    EXPECT_EQ(MulDiv(7, 1, 2), 4);
    // A zero divisor yields 0 here, whereas the Windows function of this name returns -1.
    EXPECT_EQ(MulDiv(5, 1, 0), 0);
    EXPECT_EQ(ScaleForDpi(41, 96, 96), 41);
}

TEST(FormScaling, MonthToKikanCell)
{
    // Indexed by month. Cells 3, 7 and 11 are skipped, one after each quarter, so month 5 lands in
    // cell 5 and month 12 in 14. Month 1 and months out of range both give 0.
    const int expected[] = {0, 0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, 0};
    for (int m = 0; m <= 13; ++m) EXPECT_EQ(MonthToKikanCell(m), expected[m]) << m;
    EXPECT_EQ(MonthToKikanCell(-1), 0);
}

TEST(FormScaling, MedicalRelabel)
{
    EXPECT_EQ(RelabelMedical("本・支店設定"), "施設設定");
    EXPECT_EQ(RelabelMedical("支店コード"), "施設コード");
    // The longer term has to be replaced as a whole; replacing only "支店" would leave "本・施設".
    EXPECT_EQ(RelabelMedical("本・支店と支店"), "施設と施設");
    EXPECT_EQ(RelabelMedical("本店"), "本店");
}

TEST(FormScaling, GridColorsByModeAndEdition)
{
    ResetAccRecordGlobals();
    SystemDef.ColHeaderColor = 0xDBDBDB;
    SystemDef.ClientColor = 0xFFFFFF;
    // Differs from ClientColor so the checks show the source: mode 1 uses ClientColor for both
    // rows, mode 0 uses ClientColor1 and ClientColor2.
    SystemDef.ClientColor1 = 0xF0F0F0;
    SystemDef.ClientColor2 = 0xE1F0FF;
    SystemDef.ActiveColor = 0x246BFF;
    GridColors one = ComputeGridColors(1);
    EXPECT_EQ(one.FixedBackColor, 0xDBDBDB);
    EXPECT_EQ(one.BackColor, 0xFFFFFF);
    EXPECT_EQ(one.OddRowBackColor, 0xFFFFFF);
    EXPECT_EQ(one.FocusBorderColor, 0x246BFF);
    EXPECT_EQ(one.ThruBorderColor, 0x008000);
    EXPECT_EQ(one.BorderColor, 0x808080);
    GridColors zero = ComputeGridColors(0);
    EXPECT_EQ(zero.BackColor, 0xF0F0F0);
    EXPECT_EQ(zero.OddRowBackColor, 0xE1F0FF);
    EditionKind = 2;
    EXPECT_EQ(ComputeGridColors(0).ThruBorderColor, 0x246BFF);   // orange RGB(255, 107, 36)
    ResetAccRecordGlobals();
}
