/*
 * Checks the shared state behind the accounting program: the starting values of its globals, fixed
 * names and colours, text predicates, date formats, and the wrappers that call optional hooks. The
 * globals outlive a single test, so the fixture resets them before each body runs. Tests then
 * install lambdas or change a format setting and look at what the wrappers or formatters produce.
 */
#include "db/common/accrecord.h"

#include <gtest/gtest.h>

class AccRecordTest : public ::testing::Test {
protected:
    // Hooks installed by a test capture its local variables by reference, so one surviving into
    // the next test would point at a dead stack frame.
    void SetUp() override { ResetAccRecordGlobals(); }
};

TEST_F(AccRecordTest, CompanySettingsAreEmptyBeforeAConnect)
{
    EXPECT_EQ(AccInf.DATATYPE, 0);
    EXPECT_EQ(AccInf.DataVerMajor, 0);
    EXPECT_EQ(AccInf.KISHU, 0.0);
    EXPECT_TRUE(AccInf.SHOUGOU.empty());
    EXPECT_EQ(AccInf.OLD_TAX_RATE[4], Currency());
    for (Byte b : AccInf.ZeirituUse) EXPECT_EQ(b, 0);
    EXPECT_EQ(SystemDef.GroupId, 0);
    EXPECT_EQ(RunMode, 0);
    EXPECT_EQ(ConnectMode, 0);
    EXPECT_FALSE(MenuHostProc);
}

TEST_F(AccRecordTest, ConstantsHoldTheirValues)
{
    EXPECT_EQ(AccDataListCnt, 120);
    EXPECT_EQ(AccAppName, "hxzaimu");
    EXPECT_EQ(AccHomeDir, "brentix/rideraridir");
    EXPECT_EQ(AccServerDir, "/rideraridir/data");
    EXPECT_EQ(AccDataDefFile, "hxaccdef.fdb");
    EXPECT_EQ(AccSampleBackupFiles[4], "acc24.gbk");
    EXPECT_EQ(AccWorkBackupFile, "hxacc.fbk");
    EXPECT_EQ(SinceText, "2009-2012");
    const TSysDefColors& c = SysDefDefaultColors;
    // The order here must match that of want; a failure prints the index, not the field name.
    const int got[] = {c.ColHeaderColor, c.ColHeaderGradColor1, c.ColHeaderGradColor2, c.ClientColor,
                       c.ClientColor1, c.ClientColor2, c.TotalColor, c.ActiveColor};
    const int want[] = {0xDBDBDB, 0xFFFFFF, 0xDBDBDB, 0xFFFFFF, 0xFFFFFF, 0xE1F0FF, 0x8EC7FF, 0x246BFF};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(got[i], want[i]) << i;
    // Index 12 gives "F12:", so the subscript equals the key number.
    EXPECT_STREQ(FunctionKeyLabels[12], "F12:");
    EXPECT_STREQ(SitenTopNames[2], "総体");
    EXPECT_STREQ(BusinessTypeNames[6], "第六種事業");
    EXPECT_STREQ(DataKindNames[4], "個人(クリニック)");
    EXPECT_TRUE(InGassanKindSet1(0));
    EXPECT_FALSE(InGassanKindSet2(0));
    EXPECT_EQ(TVersionRec{}.Text, "0.0.0.0");
}

TEST_F(AccRecordTest, MedicalDataKindIsAnExactMatch)
{
    struct Case { const char* text; bool medical; };
    // The third text differs from the first by one trailing space, which proves that no trimming
    // takes place.
    const Case cases[] = {{"医療法人", true}, {"個人(クリニック)", true}, {"医療法人 ", false}, {"法人", false}, {"", false}};
    for (const Case& c : cases) EXPECT_EQ(IsMedicalDataKind(c.text), c.medical) << c.text;
}

TEST_F(AccRecordTest, DateFormatsAreSetAtStart)
{
    // Starts from a different format, so the checks pass only if the call below overwrites it.
    platform::FormatSettings().shortDateFormat = "dd.mm.yyyy";
    ApplyAccRecordDateFormats();
    const TDateTime dt = platform::EncodeDate(2019, 10, 1) + platform::EncodeTime(13, 4, 5, 0);
    EXPECT_EQ(platform::DateToStr(dt), "2019/10/01");
    EXPECT_EQ(platform::FormatDateTime("dddddd tt", dt), "2019年10月01日 13:04:05");
    // The short time form drops the seconds: 13:04:05 becomes 13:04.
    EXPECT_EQ(platform::FormatDateTime("t", dt), "13:04");
}

TEST_F(AccRecordTest, UninstalledHooksAreNoOperations)
{
    CallMenuStatusProc(0, "x", 0, "");
    CallMenuRefreshProc(0, 0);
    CallMenuCloseProc(0);
    // -1 differs from the 7 passed below, so an uncalled hook would show.
    int seen = -1;
    MenuCloseProc = [&seen](int v) { seen = v; };
    CallMenuCloseProc(7);
    EXPECT_EQ(seen, 7);
}

TEST_F(AccRecordTest, HostStatusHooksDoNothingUnsetAndPassTheirArguments)
{
    CallHostStatusTextProc(0, "株式会社テスト", 1, "2024/04/01 ～ 2025/03/31");
    CallHostStatusRefreshProc(1, 1);
    // Both hooks append to one list, with "|" or "/" as separator, so the final comparison covers
    // call order as well as arguments.
    std::vector<std::string> seen;
    HostStatusTextProc = [&seen](int kind, const std::string& text, int siten, const std::string& period) {
        seen.push_back(std::to_string(kind) + "|" + text + "|" + std::to_string(siten) + "|" + period);
    };
    HostStatusRefreshProc = [&seen](int kind, int flag) {
        seen.push_back(std::to_string(kind) + "/" + std::to_string(flag));
    };
    CallHostStatusTextProc(0, "株式会社テスト", 1, "2024/04/01 ～ 2025/03/31");
    CallHostStatusTextProc(1, "本店", 0, "");
    CallHostStatusRefreshProc(1, 2);
    const std::vector<std::string> expected = {"0|株式会社テスト|1|2024/04/01 ～ 2025/03/31", "1|本店|0|", "1/2"};
    EXPECT_EQ(seen, expected);
    ResetAccRecordGlobals();
    EXPECT_FALSE(HostStatusTextProc);
    EXPECT_FALSE(HostStatusRefreshProc);
}
