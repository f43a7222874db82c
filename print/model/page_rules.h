#pragma once
// The page renderer's rules that need no canvas: the fields of a command
// line, colours, alignment, font styles and names, the paper scale and the
// margins. Positions and lengths are in 1/10 mm; device values are ints.
#include "print/model/kvx_def.h"

#include <string>
#include <string_view>
#include <vector>

// Kinds of print file a page is drawn from.
inline constexpr std::string_view kKindForm = "FOM";
inline constexpr std::string_view kKindData = "DAT";
inline constexpr std::string_view kKindSubForm = "SUBFORM";

// A form shown faintly in the preview while forms are not printed.
constexpr TColor kFaintFormColor = 0xE6E6E6;
constexpr TColor kWhite = 0xFFFFFF;
// BackColorOf's "no background".
constexpr TColor kNoBackground = 1;

// Font style bits of StyleCodeOf.
constexpr int fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8;

// Limits of what a page can show. Device values stay within ±kDeviceLimit:
// far outside every canvas, and a few of them still add up within an int.
// Font heights stay within ±kMaxFontHeight, the largest size FreeType takes.
constexpr int kDeviceLimit = 1 << 24;
constexpr int kMaxFontHeight = 0xFFFF;

// Nearest integer, halves to even (0.5 -> 0, 1.5 -> 2, 2.5 -> 2); a value
// beyond an int gives ±INT_MAX, NaN 0.
int RoundEven(double value);
// v within ±INT_MAX (so that its negation is an int too).
int ClampToInt(long long v);
// v within ±kDeviceLimit.
int ClampDevice(long long v);

// ASCII upper case; other bytes stay.
std::string UpperAscii(std::string_view text);
// The integer in text: decimal with an optional sign, or hexadecimal after "$"
// or "0x"; blanks around are allowed. def when it is none.
long long IntOfText(std::string_view text, long long def);

// One line of a print file, fields split at ";" (an absent field reads empty).
class PrintRecord {
public:
    explicit PrintRecord(std::string_view cleanedLine);
    const std::string& Command() const { return command_; }   // field 0, upper-cased
    const std::string& Text(std::size_t i) const;
    // The number in field i; def when the field is absent or no number.
    int Int(std::size_t i, int def = 0) const;

private:
    std::vector<std::string> fields_;
    std::string command_;
};

// A line as the renderer reads it: double quotes removed, ";" appended when
// it does not end with one.
std::string CleanPrintLine(std::string_view line);

// Colour of a colour word or number; kind "FOM" or "SUBFORM" shows the form
// faintly while KvxDef.PrintFom is False. No kind for fills that never fade.
TColor ColorOf(std::string_view word, std::string_view kind = {});
// Colour numbers: 0-15 the sixteen word colours, 16-35 the system colours,
// 40-43 the net and user colours, anything else the TColor itself.
TColor ColorIndexOf(long long n);
// With KvxDef.GrayScale every colour but black and white becomes its grey.
TColor GreyOf(TColor colour);
// "1" and "OFF" no background (1), "ON" white, else ColorOf without a kind.
TColor BackColorOf(std::string_view word);
// 1 centre ("CENTER", "1"), 2 right ("RIGHT", "2", "BOTTOM"), else 0.
int AlignCodeOf(std::string_view word);
// Style bits of a style word ("B", "BI", "DU" ...); 0 for any other word.
int StyleCodeOf(std::string_view word);
// The font a record names: "" the default Mincho, "OCR-B" an installed OCR
// font or Gothic, "JAN" (the bar-code font) and others as given.
std::string FontNameOf(std::string_view name);
// Windows character set of a font by the engine's font lists.
int CharsetOf(const std::string& fontName);

// The paper scale of device values; kind "SUBFORM" while forms are not
// printed, and a scale of 0, leave a value unchanged.
int ScaleX(int a, std::string_view kind);
int ScaleY(int a, std::string_view kind);

// Font height (negative: character height) of a size in points. The text
// commands scale it by VScale; MEMO, SLINE and MARUMOJI do not.
int TextFontHeight(int size, int pixelsPerInch);
int PlainFontHeight(int size, int pixelsPerInch);

// The margins in device units from CurrentLeftMargin / CurrentTopMargin,
// the even-page shift and KvxDef's form offsets and corrections.
struct PageMargins {
    int X = 0, Y = 0;
};
PageMargins ComputeMargins(bool printerCanvas, std::string_view kind, bool evenPage, double factorX,
                           double factorY);
