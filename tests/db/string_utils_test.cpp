/*
 * Checks the shared helpers for rounding amounts, lenient conversion, fitting text to a width,
 * splitting, repairing cut Shift-JIS text and showing message lists. Widths are counted in
 * Shift-JIS bytes although the strings are UTF-8, so many cases sit where a cut falls inside a
 * two-byte character. Tests that touch global settings or the dialog host put them back before
 * they end.
 */
#include "db/common/string_utils.h"

#include "db/common/accrecord.h"
#include "platform/folders.h"
#include "platform/sjis.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

using platform::SjisByteLength;

namespace {

// Takes the parsed value without a check, so the text must be a valid amount.
Currency Yen(const char* text) { return *Currency::Parse(text); }

// Stands in for the real dialogs: it keeps each call's text, type and buttons in step and answers
// OK at once, so no test waits for a user.
class RecordingHost : public platform::IDialogHost {
public:
    int MessageDlg(const std::string& text, platform::MsgType type, unsigned buttons, const std::string&) override
    {
        texts.push_back(text);
        types.push_back(type);
        this->buttons.push_back(buttons);
        return platform::mrOk;
    }
    std::vector<std::string> texts;
    std::vector<platform::MsgType> types;
    std::vector<unsigned> buttons;
};

}  // namespace

TEST(RoundCurrency, WholeYenByMode)
{
    struct Case { int mode; const char* amount; const char* expected; };
    // Mode 0 cuts towards zero, mode 2 goes away from zero for any fraction, and mode 1 rounds
    // halves away from zero. The unlisted modes 7 and -1 act like mode 1. For -1, 2.5 must become
    // 3, where rounding halves to even would give 2.
    const Case cases[] = {
        {0, "1.9999", "1"}, {0, "-1.9999", "-1"}, {0, "3", "3"},
        {2, "5", "5"}, {2, "5.0001", "6"}, {2, "-5.0001", "-6"}, {2, "1.0001", "2"}, {2, "-1.0001", "-2"}, {2, "0", "0"},
        {1, "5.4999", "5"}, {1, "5.5", "6"}, {1, "-5.5", "-6"}, {1, "-5.4999", "-5"}, {1, "1.5", "2"}, {1, "-1.5", "-2"},
        {7, "5.4999", "5"}, {7, "5.5", "6"}, {7, "-5.5", "-6"},
        {-1, "2.5", "3"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RoundCurrency(c.mode, Yen(c.amount)), Yen(c.expected)) << "mode " << c.mode << " amount " << c.amount;
}

TEST(Conversions, LenientTextForms)
{
    EXPECT_EQ(StrToCurrZero("1,234.5"), Yen("1234.5"));
    EXPECT_EQ(StrToCurrZero("abc"), Currency());
    EXPECT_EQ(StrToCurrZero(""), Currency());
    EXPECT_EQ(StrToDateZero("2020/04/01"), platform::EncodeDate(2020, 4, 1));
    // A date that does not exist gives zero like any unreadable text; it does not roll over into
    // March.
    EXPECT_EQ(StrToDateZero("2020/02/30"), 0.0);
    EXPECT_EQ(StrToDateZero("not a date"), 0.0);

    // The time part shows which kinds drop it: kinds 2 and 4 print the date alone, kind 1 adds
    // hours and minutes.
    const TDateTime d = platform::EncodeDate(2020, 4, 1) + platform::EncodeTime(13, 5, 0, 0);
    EXPECT_EQ(DateToRegText(2, d), "20/04/01");
    EXPECT_EQ(DateToRegText(4, d), "2020/04/01");
    EXPECT_EQ(DateToRegText(1, d), "2020/04/01 13:05");
    // A zero date means no date and gives an empty text, for unlisted kinds as well.
    for (int kind : {0, 1, 2, 4, 9}) EXPECT_EQ(DateToRegText(kind, 0), "") << kind;

    EXPECT_TRUE(ByteToBool(2));
    EXPECT_FALSE(ByteToBool(0));
    int x = 0;
    EXPECT_TRUE(IsAssigned(&x));
    // The type has to be spelled out, since nullptr alone gives the template nothing to deduce it
    // from.
    EXPECT_FALSE(IsAssigned<int>(nullptr));
}

TEST(GetPCName, ComputerOrUserName)
{
    ResetAccRecordGlobals();
    EXPECT_EQ(GetPCName(), platform::ComputerName().empty() ? "PCNAME-ERROR" : platform::ComputerName());
    // ConnectMode 2 swaps the computer name for WinUserName, with ANONYMOUS as long as that is
    // empty.
    ConnectMode = 2;
    EXPECT_EQ(GetPCName(), "ANONYMOUS");
    SystemDef.WinUserName = "tanaka";
    EXPECT_EQ(GetPCName(), "tanaka");
    ResetAccRecordGlobals();
}

// "あい" is 4 bytes in Shift-JIS. Fitted to 3, the cut leaves half of い, which becomes a space, so
// the result is still exactly 3 bytes wide.
TEST(TextShaping, FitLeftCountsShiftJisBytesAndRepairsTheCut)
{
    struct Case { const char* text; int count; const char* expected; };
    const Case cases[] = {
        {"あい", 3, "あ "},          // cut in the middle of い
        {"あい", 4, "あい"},
        {"あい", 6, "あい  "},
        {"abc", 2, "ab"},
        {"ab", 5, "ab   "},
        {"ｱｲｳ", 2, "ｱｲ"},           // half-width katakana take one byte
        {"abc", 0, ""},
        {"", 3, "   "},
    };
    for (const Case& c : cases) {
        const std::string r = FitLeft(c.text, c.count);
        EXPECT_EQ(r, c.expected) << c.text << " / " << c.count;
        EXPECT_EQ(SjisByteLength(r), SjisByteLength(c.expected));
    }
    EXPECT_EQ(SjisByteLength(FitLeft("あい", 3)), 3u);
    // Counts above 510 get no padding.
    EXPECT_EQ(FitLeft("ab", 511), "ab");
    // 510 is the last count that is padded, here with 508 spaces; it is the same limit as
    // SpaceText has.
    EXPECT_EQ(FitLeft("ab", 510).size(), 510u);
}

// The mirror of FitLeft: spaces go in front and surplus bytes are cut from the front. The last 3
// bytes of "あいう" are half of い and the whole う.
TEST(TextShaping, FitRightTakesTheLastBytes)
{
    struct Case { const char* text; int count; const char* expected; };
    const Case cases[] = {
        {"ab", 5, "   ab"},
        {"abcdef", 3, "def"},
        {"あいう", 4, "いう"},
        {"あいう", 3, " う"},        // the second half of い becomes a space
        {"x", 0, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(FitRight(c.text, c.count), c.expected) << c.text << " / " << c.count;
    EXPECT_EQ(FitRight("ab", 600), "ab");
}

TEST(TextShaping, SpaceTextLimits)
{
    EXPECT_EQ(SpaceText(3), "   ");
    EXPECT_EQ(SpaceText(510).size(), 510u);
    // Over the limit the result is empty, not cut down to 510, so a caller can't count on getting
    // the width it asked for.
    EXPECT_EQ(SpaceText(511), "");
    EXPECT_EQ(SpaceText(0), "");
    EXPECT_EQ(SpaceText(-4), "");
}

TEST(TextShaping, TrimFullWidth)
{
    struct Case { const char* text; const char* expected; };
    // In Shift-JIS "メ@" is the bytes 83 81 40, and 81 40 is the full-width space. A search by
    // bytes would find a space across the two characters.
    const Case cases[] = {
        {"　　abc　 ", "abc"},
        {"a　b", "a　b"},
        {"　", ""},
        {" \t　 x 　\r\n", "x"},
        {"　あ　い　", "あ　い"},
        {"メ@", "メ@"},   // no full-width space at all, whatever the bytes look like
    };
    for (const Case& c : cases) EXPECT_EQ(TrimFullWidth(c.text), c.expected) << c.text;
    EXPECT_EQ(DeleteSpaces(" a　b c　"), "abc");
    EXPECT_EQ(DeleteSpaces("あいう"), "あいう");
}

TEST(TextShaping, SplitStr)
{
    std::vector<std::string> items;
    // The result is the index of the last item, not the number of items: three items give 2.
    EXPECT_EQ(SplitStr("a,,b", ",", items), 2);
    ASSERT_GE(items.size(), 3u);
    EXPECT_EQ(items[0], "a");
    EXPECT_EQ(items[1], "");
    EXPECT_EQ(items[2], "b");

    // The vector grows when needed but is never shrunk or cleared here, so its size does not tell
    // how many items were found. "//" ends the text, which is why ",z" is ignored.
    std::vector<std::string> kept = {"old0", "old1", "old2"};
    EXPECT_EQ(SplitStr("x//y,z", ",", kept), 0);
    EXPECT_EQ(kept[0], "x");
    EXPECT_EQ(kept[1], "old1");   // beyond the last item nothing is touched

    std::vector<std::string> untouched = {"keep"};
    // An empty text also returns 0, the same as a single item, and leaves the vector alone. A
    // caller has to tell the two cases apart before the call.
    EXPECT_EQ(SplitStr("", ",", untouched), 0);
    EXPECT_EQ(untouched[0], "keep");
    EXPECT_EQ(SplitStr("//only a comment", ",", untouched), 0);
    EXPECT_EQ(untouched[0], "keep");

    std::vector<std::string> lead;
    EXPECT_EQ(SplitStr(",a,", ",", lead), 2);
    EXPECT_EQ(lead[0], "");
    EXPECT_EQ(lead[1], "a");
    EXPECT_EQ(lead[2], "");

    // Only the separator's first character is removed after an item.
    std::vector<std::string> multi;
    // The separator is found at index 1, but one colon is removed, so the second item starts with
    // the other.
    EXPECT_EQ(SplitStr("a::b", "::", multi), 1);
    EXPECT_EQ(multi[1], ":b");

    // A bound: the rest becomes the last item.
    std::vector<std::string> bounded;
    // The bound is a number of items: with 2, the second item takes the rest, and the index
    // returned is 1.
    EXPECT_EQ(SplitStr("1,2,3,4", ",", bounded, 2), 1);
    EXPECT_EQ(bounded[1], "2,3,4");

    // "ソ" ends in byte 0x5C in Shift-JIS; it is one character here and never splits.
    std::vector<std::string> sjis;
    EXPECT_EQ(SplitStr("ソフト\\x", "\\", sjis), 1);
    EXPECT_EQ(sjis[0], "ソフト");
}

TEST(TextShaping, RepairSjis)
{
    // UTF-8 text ending in a lone lead byte.
    const std::string broken = std::string("abc") + "\xE3";
    EXPECT_EQ(RepairSjisText(broken), "abc ");
    // Each stray byte becomes one space, so the two bytes left of the sequence give two spaces
    // before the x.
    EXPECT_EQ(RepairSjisText("\xE3\x81" "x"), "  x");        // a cut-off sequence, byte by byte
    EXPECT_EQ(RepairSjisText("あい"), "あい");
    // What SjisToUtf8 made of Shift-JIS bytes ending in a lone lead byte.
    EXPECT_EQ(RepairSjisText(platform::SjisToUtf8("ab\x82")), "ab ");

    // Raw CP932 bytes.
    EXPECT_EQ(RepairSjisBytes("ab\x82"), "ab ");
    // The literal is split because c is a hex digit and would otherwise be read as part of the
    // \xA0 escape.
    EXPECT_EQ(RepairSjisBytes("\x82\xA0" "c"), "\x82\xA0" "c");   // あ stays
    // 0x20 can't be a trail byte, so the lead byte alone is replaced and the real space after it
    // stays: two spaces, then c.
    EXPECT_EQ(RepairSjisBytes("\x82" "\x20" "c"), "  c");         // lead without trail
    EXPECT_TRUE(IsSjisLeadByte(0x81));
    EXPECT_TRUE(IsSjisLeadByte(0xFC));
    EXPECT_FALSE(IsSjisLeadByte(0xA0));
    EXPECT_TRUE(IsSjisTrailByte(0x40));
    EXPECT_FALSE(IsSjisTrailByte(0x7F));
}

TEST(Messages, ShowMessageListJoinsTheItemsWithLineBreaks)
{
    auto host = std::make_shared<RecordingHost>();
    auto previous = platform::SetDialogHost(host);
    ShowMessageList("一行目,二行目", platform::MsgType::Warning);
    // An empty list still opens a message, holding a single line break.
    ShowMessageList("", platform::MsgType::Error);
    std::string many;
    for (int i = 0; i < 60; ++i) many += (i ? "," : "") + std::to_string(i);
    ShowMessageList(many, platform::MsgType::Information);
    // The earlier host goes back before the ASSERT below, which leaves the function when it fails
    // and would keep the recorder installed for later tests.
    platform::SetDialogHost(previous);

    ASSERT_EQ(host->texts.size(), 3u);
    EXPECT_EQ(host->texts[0], "一行目\r二行目\r");
    EXPECT_EQ(host->types[0], platform::MsgType::Warning);
    EXPECT_EQ(host->buttons[0], unsigned(platform::mbOK));
    EXPECT_EQ(host->texts[1], "\r");
    // 51 lines at most; nothing is lost, the surplus stays on the last line.
    const std::string& shown = host->texts[2];
    // Of the 60 numbers, 0 to 49 fill fifty lines, and the 51st holds "50,51," and the rest up to
    // 59 with the commas still in it.
    EXPECT_EQ(std::count(shown.begin(), shown.end(), '\r'), 51);
    EXPECT_NE(shown.find("\r50,51,"), std::string::npos);
}
