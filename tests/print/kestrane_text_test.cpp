/*
 * Checks the helpers that fit, pad and format print texts, and the splitter that cuts record lines
 * into fields. The literals are written as UTF-8, while widths and positions count Shift_JIS
 * bytes, so 漢 takes two and ｱ one. Most cases sit on an edge: a cut inside a double-byte
 * character, a format that does not match its arguments, a line with more fields than the array.
 */
#include "platform/sjis.h"
#include "print/model/engine_utils.h"
#include "print/model/kestrane_text.h"

#include <array>
#include <gtest/gtest.h>
#include <span>
#include <string>
#include <vector>

namespace {

std::size_t Bytes(const std::string& s) { return platform::SjisByteLength(s); }

TEST(KestraneText, FitsTextsToShiftJisWidths)
{
    struct Case {
        const char* text;
        int width;
        const char* left;
        const char* right;
    } cases[] = {
        {"ab", 5, "ab   ", "   ab"},
        {"abcd漢字", 5, "abcd", "d漢字"},      // byte 5 is a lead byte: four bytes on the left
        {"abc漢字", 5, "abc漢", "c漢字"},
        {"漢字a", 4, "漢字", "字a"},            // the right side would start on a trail byte
        {"ｱｲｳ", 2, "ｱｲ", "ｲｳ"},                 // half-width katakana are single bytes
        {"abc", 3, "abc", "abc"},
        {"abc", -2, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(FitTextLeft(c.text, c.width), c.left);
        EXPECT_EQ(FitTextRight(c.text, c.width), c.right);
    }
    // Above 126 no blanks are added; a cut still works.
    EXPECT_EQ(FitTextLeft("ab", 200), "ab");
    // 漢 would begin at byte 131, so width 131 has room for its lead byte alone. The whole
    // character goes, and the freed byte is not padded because the width is above 126.
    EXPECT_EQ(Bytes(FitTextLeft(std::string(130, 'x') + "漢", 131)), 130u);
    EXPECT_EQ(Spaces(126).size(), 126u);
    EXPECT_EQ(Spaces(127), "");
}

TEST(KestraneText, CutsCharacterLooksAtTheShiftJisByte)
{
    // Positions count from 1: in "abcd漢" byte 5 is the lead byte, so a cut after it splits the
    // character. Position 9 of "ab" lies past the end and reads false.
    EXPECT_TRUE(CutsCharacter("abcd漢", 5));
    EXPECT_FALSE(CutsCharacter("abcd漢", 6));   // the trail byte
    EXPECT_FALSE(CutsCharacter("abcde", 5));
    EXPECT_TRUE(CutsCharacter("漢字", 3));
    EXPECT_FALSE(CutsCharacter("ab", 9));
}

TEST(KestraneText, ColonsOnOffAndCounting)
{
    EXPECT_EQ(ColonText("a;b;;漢;"), "a:b::漢:");
    EXPECT_EQ(OnOffText("OFF"), "1");
    EXPECT_EQ(OnOffText("ON"), "ON");
    EXPECT_EQ(OnOffText("赤"), "赤");
    EXPECT_EQ(CountText("%D/%D", "%D"), 2);
    EXPECT_EQ(CountText("%%DD", "%D"), 2);   // each found one is removed before looking again
    EXPECT_EQ(PrintableText("a😀b"), "a？b");
}

TEST(KestraneText, FormatsIntegersOrRefuses)
{
    EXPECT_EQ(FormatInts("(%d/%d)", {3, 7}), "(3/7)");
    EXPECT_EQ(FormatInts("%3d|%-3d|%.3d|%x|%%", {5, 6, 7, 255}), "  5|6  |007|FF|%");
    // The number before the colon picks the argument, counted from 0.
    EXPECT_EQ(FormatInts("%1:d-%0:d", {1, 2}), "2-1");
    EXPECT_EQ(FormatInts("P%D", {4}), "P4");
    EXPECT_EQ(FormatInts("%d %d", {1}), std::nullopt);   // too few arguments
    EXPECT_EQ(FormatInts("%s", {1}), std::nullopt);
    EXPECT_EQ(FormatInts("page %", {1}), std::nullopt);
}

TEST(EngineUtils, SplitLineFieldsAndComments)
{
    std::array<std::string, 8> f;
    // The result is the index of the last field, not the number of fields: three separators give
    // 3. The blank before the comment stays in the field.
    EXPECT_EQ(SplitLine("a;b;;c //x", ";", f), 3);
    EXPECT_EQ(f[0], "a");
    EXPECT_EQ(f[1], "b");
    EXPECT_EQ(f[2], "");
    EXPECT_EQ(f[3], "c ");
    f.fill("keep");
    // With nothing before the comment no field is written, so the old contents show through; ";x"
    // below does write an empty field 0.
    EXPECT_EQ(SplitLine("// only a comment", ";", f), 0);
    EXPECT_EQ(f[0], "keep");
    EXPECT_EQ(SplitLine(";x", ";", f), 1);
    EXPECT_EQ(f[0], "");
    EXPECT_EQ(f[1], "x");
    EXPECT_EQ(SplitLine("a<>b", "<>", f), 1);
    EXPECT_EQ(f[1], "b");

    EXPECT_EQ(GetLineField("a; b ;c", ";", 1), "b");
    EXPECT_EQ(GetLineField("a;b", ";", 2), "");
    EXPECT_EQ(StrToFloatZero(" 1.5 "), 1.5);
    EXPECT_EQ(StrToFloatZero("x"), 0.0);
}

TEST(EngineUtils, LongLinesStopAtTheFieldArray)
{
    std::string line;
    for (int i = 0; i < 150; ++i) line += std::to_string(i) + ";";
    // Under the address sanitizer any write past the 101 fields would fail here.
    EXPECT_EQ(GetLineField(line, ";", 100), "100");
    EXPECT_EQ(GetLineField(line, ";", 120), "");
    std::vector<std::string> small(3);
    // The span covers two of the three strings, so small[2] shows a write past it. The count still
    // covers all 150 separators.
    EXPECT_EQ(SplitLine(line, ";", std::span<std::string>(small.data(), 2)), 150);
    EXPECT_EQ(small[1], "1");
    EXPECT_EQ(small[2], "");
}

}  // namespace
