/*
 * Pins down the text, number, flag, window and registry helpers of the common utilities by
 * comparing results with literals worked out beforehand. The window helpers reach the desktop
 * through a replaceable host, so their fixture puts a recording one in place before a test and
 * gives the former one back afterwards. The registry test writes its own registry file and names
 * it in an environment variable. One of its reads is repeated in a child process that changes the
 * kernel release it sees, which keeps that change away from the rest of the run.
 */
#include "db/common/utils.h"

#include "platform/folders.h"
#include "tests/support/test_support.h"

#include <chrono>
#include <cmath>
#include <gtest/gtest.h>
#include <memory>
#include <sys/personality.h>
#include <sys/utsname.h>
#include <sys/wait.h>

namespace {

// The result of Parse is dereferenced unchecked, so the text must be a plain number that Parse
// accepts.
Currency Yen(const char* text) { return *Currency::Parse(text); }

// Its answers are fixed and distinct, 77 for a search and 99 for the desktop, so the number a
// helper returns tells which call it made.
class FakeDesktop : public IDesktopHost {
public:
    void ForceForeground(TWindowHandle w) override { foreground = w; }
    void FlushInput(TWindowHandle w) override { flushed = w; }
    TWindowHandle FindWindow(const std::string& cls, const std::string& caption) override
    {
        lastClass = cls;
        lastCaption = caption;
        return 77;
    }
    TWindowHandle DesktopView() override { return 99; }
    void ProcessMessages() override { ++rounds; }
    int PixelsPerInch() override { return 144; }
    int SizingFrame() override { return frame; }
    TWindowHandle foreground = 0, flushed = 0;
    std::string lastClass, lastCaption;
    int rounds = 0;
    int frame = 4;
};

class DesktopTest : public ::testing::Test {
protected:
    // SetDesktopHost returns the host it replaces, and TearDown needs that one to restore the
    // global state.
    void SetUp() override { previous_ = SetDesktopHost(host); }
    void TearDown() override { SetDesktopHost(previous_); }
    // GoogleTest builds a new fixture object for each test, so the recorded handles and counts
    // start from zero.
    std::shared_ptr<FakeDesktop> host = std::make_shared<FakeDesktop>();
private:
    std::shared_ptr<IDesktopHost> previous_;
};

}  // namespace

TEST(Numbers, FloorDigits)
{
    // The unit kept is 10 to the power (1 - digits): 0 keeps tens, 1 whole numbers, 2 tenths.
    // Flooring goes towards minus infinity, so -1.5 gives -2.
    struct Case { int digits; long double x; double expected; };
    const Case cases[] = {
        {1, 2.9999999L, 3},
        {2, 1.26L, 1.2},
        {0, 1234, 1230},
        {1, -1.5L, -2},
        {1, -2, -2},
        {1, 0, 0},
        {1, 2.999999L, 3},     // V + 1e-6 lands on the boundary
        {1, 2.99999L, 2},      // too far below for the guard
        {2, 99.95L, 99.9},
        {3, 0.269841269L, 0.26},
    };
    // The comparison allows a few units in the last place, because values such as 1.2 have no
    // exact binary form.
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(static_cast<double>(FloorDigits(static_cast<std::int16_t>(c.digits), c.x)), c.expected)
            << c.digits << " / " << static_cast<double>(c.x);
    // Eleven decimals, as the ratio rounding uses it.
    EXPECT_NEAR(static_cast<double>(FloorDigits(12, 17.0L / 63.0L)), 0.26984126984, 1e-13);
    EXPECT_EQ(PowerOf(0, 3), 0);
    EXPECT_DOUBLE_EQ(static_cast<double>(PowerOf(2, 10)), 1024.0);
    EXPECT_DOUBLE_EQ(static_cast<double>(PowerOf(10, -2)), 0.01);
}

TEST(Numbers, AmountAndNumberTexts)
{
    // A leading triangle is the minus sign of Japanese accounts, and the grouping commas are
    // dropped.
    EXPECT_EQ(TextToCurr("△1,234"), Yen("-1234"));
    // The text holds a single backslash, which takes the place of the yen sign in Japanese
    // encodings.
    EXPECT_EQ(TextToCurr("\\12,345"), Yen("12345"));
    EXPECT_EQ(TextToCurr("¥1,000.5"), Yen("1000.5"));
    // Empty and non-numeric texts give a zero amount instead of an error.
    EXPECT_EQ(TextToCurr(""), Currency());
    EXPECT_EQ(TextToCurr("abc"), Currency());
    // Cleaning keeps the trailing unit, so its result is not yet a bare number.
    EXPECT_EQ(CleanAmountText("△1,234円"), "-1234円");

    EXPECT_EQ(FormatThousands(0), "0");
    EXPECT_EQ(FormatThousands(999), "999");
    EXPECT_EQ(FormatThousands(1234567), "1,234,567");
    EXPECT_EQ(FormatThousands(-1234), "-1,234");
    // The sign does not count as a digit when grouping; otherwise three digits with a minus would
    // get a comma.
    EXPECT_EQ(FormatThousands(-100), "-100");

    EXPECT_EQ(ZeroPadLeft("123", 5), "00123");
    // A text longer than the width loses its leading characters: 123456 at width 4 leaves 3456.
    EXPECT_EQ(ZeroPadLeft("123456", 4), "3456");
    EXPECT_EQ(ZeroPadLeft("", 3), "000");

    EXPECT_EQ(DeleteTabCrLf("a\tb\r\nc"), "abc");
    EXPECT_EQ(ColorToGray(0xFFFFFF), 0xFFFFFF);
    EXPECT_EQ(ColorToGray(0), 0);
    EXPECT_EQ(ColorToGray(0x0000FF), 0x555555);   // (255+0+0)/3 = 85
    // The mean is rounded, not cut: 85.67 becomes 86, which is 0x56 in all three channels.
    EXPECT_EQ(ColorToGray(0x0101FF), 0x565656);   // (255+1+1)/3 = 85.67
}

TEST(Texts, SeparatedItemsAndNameValueLines)
{
    // Items count from 1. An empty item, number 0 and a number past the end all give the same
    // empty text, so a caller cannot tell them apart.
    EXPECT_EQ(GetSeparatedItem("a,b,,d", ",", 1), "a");
    EXPECT_EQ(GetSeparatedItem("a,b,,d", ",", 3), "");
    EXPECT_EQ(GetSeparatedItem("a,b,,d", ",", 4), "d");
    EXPECT_EQ(GetSeparatedItem("a,b,,d", ",", 5), "");
    EXPECT_EQ(GetSeparatedItem("a,b,,d", ",", 0), "");
    EXPECT_EQ(GetSeparatedItem("x::y::z", "::", 2), "y");
    EXPECT_EQ(GetSeparatedItem("abc", ",", 1), "abc");

    // The lines end in CR LF, in LF and in nothing, and no ending may show up in a result.
    const std::string text = "SHOUGOU=株式会社テスト\r\nKISHU=2019/04/01\nkimatu=2020/03/31";
    EXPECT_EQ(GetNameValueLine(text, "KISHU"), "KISHU=2019/04/01");
    // The name is matched without regard to case, but the line comes back as it was written.
    EXPECT_EQ(GetNameValueLine(text, "KIMATU"), "kimatu=2020/03/31");
    EXPECT_EQ(GetNameValueLine(text, "shougou"), "SHOUGOU=株式会社テスト");
    EXPECT_EQ(GetNameValueLine(text, "SIWAKE"), "");
    EXPECT_EQ(GetNameValueLine("", "A"), "");
    EXPECT_EQ(GetNameValueLine(text, ""), "");
}

TEST(Texts, FullWidthMappings)
{
    // Only the full-width letters are raised here; the ASCII ones stay, unlike with
    // LCMAP_UPPERCASE below.
    EXPECT_EQ(UpperCaseFullWidth("ａｂｃＤ abc あ"), "ＡＢＣＤ abc あ");
    EXPECT_EQ(LCMapText(LCMAP_FULLWIDTH, "AB 12"), "ＡＢ　１２");
    // A half-width kana and its separate voicing mark become one full-width character, and the
    // half-width mapping further down splits them again.
    EXPECT_EQ(LCMapText(LCMAP_FULLWIDTH, "ｶﾞｲﾄﾞ ﾊﾟﾝ ｳﾞ"), "ガイド　パン　ヴ");
    EXPECT_EQ(LCMapText(LCMAP_FULLWIDTH, "ｰ｡"), "ー。");
    EXPECT_EQ(LCMapText(LCMAP_HALFWIDTH, "ＡＢ　ガパ"), "AB ｶﾞﾊﾟ");
    EXPECT_EQ(LCMapText(LCMAP_UPPERCASE, "abｃ"), "ABＣ");
    EXPECT_EQ(LCMapText(LCMAP_LOWERCASE, "ABＣ"), "abｃ");
    EXPECT_EQ(LCMapText(LCMAP_KATAKANA, "かな"), "カナ");
    EXPECT_EQ(LCMapText(LCMAP_HIRAGANA, "カナ"), "かな");
    // The comparison of the data-set search: both sides mapped alike.
    EXPECT_EQ(UpperCaseFullWidth(LCMapText(LCMAP_FULLWIDTH, "abc ｶﾌﾞ")), UpperCaseFullWidth(LCMapText(LCMAP_FULLWIDTH, "ABC カブ")));
}

TEST(Flags, BitsAndCodes)
{
    // Bits count from 1, so bit 1 is 0x1 and bit 24 is 0x800000. Setting 25 or 0 changes nothing,
    // which leaves 0x800001.
    int flags = 0;
    SetFlagBit(flags, 1);
    SetFlagBit(flags, 24);
    SetFlagBit(flags, 25);   // out of range: unchanged
    SetFlagBit(flags, 0);
    EXPECT_EQ(flags, 0x800001);
    EXPECT_EQ(GetFlagBit(flags, 1), 1);
    EXPECT_EQ(GetFlagBit(flags, 2), 0);
    EXPECT_EQ(GetFlagBit(flags, 24), 1);
    // Reading reaches beyond the 24 bits that can be set: bit 32 is the top bit.
    EXPECT_EQ(GetFlagBit(0x80000000, 32), 1);
    std::uint16_t code = 0;
    // The first number is multiplied by the last and the second added: 3 * 100 + 7 = 307.
    ComposeCode(code, 3, 7, 100);
    EXPECT_EQ(code, 307);
    // 100000 does not fit in 16 bits and wraps to 100000 - 65536 = 34464.
    ComposeCode(code, 1000, 0, 100);   // 16-bit
    EXPECT_EQ(code, static_cast<std::uint16_t>(100000));
}

TEST_F(DesktopTest, WindowHelpersGoThroughTheHost)
{
    ForceForegroundWindow(5);
    FlushInputMessages(6);
    EXPECT_EQ(host->foreground, 5u);
    EXPECT_EQ(host->flushed, 6u);
    EXPECT_EQ(FindWindowByName("Desktop", ""), 99u);
    // Two empty texts give 0 without a search, since the fake would have answered 77.
    EXPECT_EQ(FindWindowByName("", ""), 0u);
    EXPECT_EQ(FindWindowByName("", "連動"), 77u);
    EXPECT_EQ(host->lastCaption, "連動");

    EXPECT_EQ(ScaleForDpi(100, 144, 96), 150);
    // A tie goes to the even neighbour: 15 * 144 / 96 = 22.5 gives 22, while 25.5 below gives 26.
    EXPECT_EQ(ScaleForDpi(15, 144, 96), 22);     // 22.5, half to even
    EXPECT_EQ(ScaleForDpi(17, 144, 96), 26);     // 25.5
    // A zero as the last argument takes the resolution from the host: 100 * 96 / 144 = 66.67,
    // rounded to 67.
    EXPECT_EQ(ScaleForDpi(100, 96, 0), 67);      // the host's 144
    EXPECT_EQ(ScaleForDpi(100, 144, 0), 100);

    EXPECT_EQ(AdjustFrameSize(300, 0), 300);
    // Only the frame width above 4 matters. With 6 the excess is 2: mode 0 takes it off twice
    // (296), mode 1 four times (292), mode 2 not at all.
    host->frame = 6;
    EXPECT_EQ(AdjustFrameSize(300, 0), 296);
    EXPECT_EQ(AdjustFrameSize(300, 1), 292);
    EXPECT_EQ(AdjustFrameSize(300, 2), 300);

    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(WaitWithMessages(20));
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(20));
    EXPECT_GT(host->rounds, 0);
}

TEST(System, RegistryValuesAndNames)
{
    hxtest::TempDir dir("hx-reg");
    // The dword values are hexadecimal, so 1f must be read as 31.
    hxtest::WriteFileBytes(dir / "reg.ini",
                           "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Test]\r\nName=abc\r\nCount=dword:0000001f\r\nEnableLUA=dword:00000001\r\n");
    hxtest::ScopedEnv reg("HX_REGISTRY_FILE", dir / "reg.ini");
    TRegValue v;
    ReadRegValue("HKEY_LOCAL_MACHINE", "\\SOFTWARE\\Test", "Name", v);
    EXPECT_EQ(std::get<std::string>(v), "abc");
    ReadRegValue("HKEY_LOCAL_MACHINE", "\\SOFTWARE\\Test", "Count", v);
    EXPECT_EQ(std::get<long long>(v), 31);
    // The variant still holds 31 from the read before, so the 0 shows that a missing value
    // overwrites the target.
    ReadRegValue("HKEY_LOCAL_MACHINE", "\\SOFTWARE\\Test", "Missing", v);
    EXPECT_EQ(std::get<long long>(v), 0);
    ReadRegValue("HKEY_LOCAL_MACHINE", "\\SOFTWARE\\None", "Name", v);
    EXPECT_EQ(std::get<long long>(v), 0);
    ReadRegValue("HKEY_LOCAL_MACHINE", "\\SOFTWARE\\Test", "EnableLUA", v);
    EXPECT_EQ(std::get<long long>(v), 1);
    EXPECT_EQ(GetLogonUserName(), platform::UserName());

    // The system this program stands for asks the user-account question
    // whatever kernel it runs on, here one that reports a 2.6 release.
    const int status = hxtest::RunInChild([] {
        if (::personality(static_cast<unsigned long>(PER_LINUX) | UNAME26) == -1) return 2;
        utsname u{};
        // Confirms that the changed release is really reported, since the reads below would prove
        // nothing otherwise.
        if (::uname(&u) != 0 || std::string(u.release).rfind("2.6.", 0) != 0) return 2;
        TRegValue lua;
        ReadRegValue("HKEY_LOCAL_MACHINE", "\\SOFTWARE\\Test", "EnableLUA", lua);
        const long long* n = std::get_if<long long>(&lua);
        if (GetWinMajorVersion() <= 5) return 3;
        return n && *n == 1 ? 0 : 4;
    });
    // The exit status has a meaning only if the child ended normally, so this is checked first.
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 2) GTEST_SKIP() << "the kernel release cannot be changed here";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "3: an old system's version, 4: EnableLUA not read";
}
