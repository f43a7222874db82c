/*
 * Turns the fields of a print-file line into values a renderer can draw with: colours, codes, font
 * names and heights, scaled lengths and margins. CleanPrintLine prepares a line, PrintRecord
 * splits it, and the field texts then go to the word lookups, which fall back to a default instead
 * of failing. Colours, scales and margins also depend on the shared KvxDef and PrintEngine, which
 * are read at each call and not changed here, so both must be set up before a page is drawn.
 */
#include "print/model/page_rules.h"

#include "print/model/engine_state.h"
#include "ui/model/colors.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace {

// The sixteen colour words in the order of their numbers 0-15.
struct ColourWord {
    const char* word;
    TColor colour;
};
// ColorIndexOf uses a colour number directly as the index here, so the order and the count of
// sixteen must stay. Values have blue in the high byte: 赤 is 0x0000FF.
constexpr ColourWord kColourWords[] = {
    {"黒", 0x000000},   {"栗", 0x000080},   {"緑", 0x008000},   {"黄緑", 0x008080},
    {"濃紺", 0x800000}, {"紫", 0x800080},   {"暗青緑", 0x808000}, {"灰", 0x808080},
    {"銀", 0xC0C0C0},   {"赤", 0x0000FF},   {"濃緑", 0x00FF00}, {"青", 0xFF0000},
    {"赤紫", 0xFF00FF}, {"空", 0xFFFF00},   {"白", 0xFFFFFF},   {"黄", 0x00FFFF},
};

// 0xRRGGBB to a TColor (blue in the high byte).
TColor FromRgb(TColorRGB rgb)
{
    // Swaps the outer bytes and keeps green: 0x1F66AC becomes 0xAC661F.
    return static_cast<TColor>(((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF));
}

std::string_view Trim(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

bool InList(const std::vector<std::string>& list, const std::string& name)
{
    return std::find(list.begin(), list.end(), name) != list.end();
}

bool FormFaded(std::string_view kind)
{
    return (kind == kKindForm || kind == kKindSubForm) && !KvxDef.PrintFom;
}

int Scale(int a, double scale, std::string_view kind)
{
    // Scales are per mille, so 200 at 900 gives 180; 0 counts as not set rather than shrinking
    // everything to nothing.
    if (scale == 0 || (kind == kKindSubForm && !KvxDef.PrintFom)) return a;
    return RoundEven(a * scale * 0.001);
}

}  // namespace

int RoundEven(double value)
{
    // NaN has to go first: clamp would let it through, and converting it to int is undefined.
    if (std::isnan(value)) return 0;
    // The default floating-point rounding mode rounds halves to even.
    const double max = std::numeric_limits<int>::max();
    return static_cast<int>(std::clamp(std::nearbyint(value), -max, max));
}

int ClampToInt(long long v)
{
    const long long max = std::numeric_limits<int>::max();
    return static_cast<int>(std::clamp(v, -max, max));
}

int ClampDevice(long long v)
{
    return static_cast<int>(std::clamp<long long>(v, -kDeviceLimit, kDeviceLimit));
}

std::string UpperAscii(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

long long IntOfText(std::string_view text, long long def)
{
    text = Trim(text);
    bool negative = false;
    // The sign is taken before the base prefix, so "-$1F" reads as -31.
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    int base = 10;
    if (!text.empty() && text.front() == '$') {
        base = 16;
        text.remove_prefix(1);
    } else if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    }
    if (text.empty()) return def;
    long long value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    // Trailing characters or overflow void the whole number, so "12mm" gives def, not 12.
    if (ec != std::errc() || end != text.data() + text.size()) return def;
    return negative ? -value : value;
}

PrintRecord::PrintRecord(std::string_view line)
{
    std::size_t start = 0;
    while (start <= line.size()) {
        const std::size_t end = line.find(';', start);
        if (end == std::string_view::npos) {
            // A closing ";" ends the last field and opens no new one: "A;;" gives "A" and an empty
            // field, and "A;B" gives two fields as well.
            if (start < line.size()) fields_.emplace_back(line.substr(start));
            break;
        }
        fields_.emplace_back(line.substr(start, end - start));
        start = end + 1;
    }
    if (!fields_.empty()) command_ = UpperAscii(fields_[0]);
}

const std::string& PrintRecord::Text(std::size_t i) const
{
    // Static because a reference to it is returned and must outlive the call.
    static const std::string kEmpty;
    return i < fields_.size() ? fields_[i] : kEmpty;
}

int PrintRecord::Int(std::size_t i, int def) const
{
    const long long v = IntOfText(Text(i), def);
    return v < INT32_MIN || v > INT32_MAX ? def : static_cast<int>(v);
}

std::string CleanPrintLine(std::string_view line)
{
    std::string out;
    out.reserve(line.size() + 1);
    for (char c : line)
        if (c != '"') out += c;
    // An empty line thus becomes ";", which PrintRecord reads as one empty field with an empty
    // command.
    if (out.empty() || out.back() != ';') out += ';';
    return out;
}

TColor ColorIndexOf(long long n)
{
    if (n >= 0 && n <= 15) return kColourWords[n].colour;
    // background, active caption ... button highlight: the system colours 1-20
    if (n >= 16 && n <= 35) return FromRgb(hxcolor::SystemColorRGB(static_cast<unsigned>(n - 15)));
    switch (n) {
    case 40: return KvxDef.NetColor1;
    case 41: return KvxDef.NetColor2;
    case 42: return KvxDef.UserColor1;
    case 43: return KvxDef.UserColor2;
    default: return static_cast<TColor>(n);
    }
}

TColor ColorOf(std::string_view word, std::string_view kind)
{
    // Fading is decided before any lookup, so a faded form is drawn in one tint whatever colours
    // it names, except that the word 白 stays white.
    if (FormFaded(kind)) return word == "白" ? kWhite : kFaintFormColor;
    for (const ColourWord& w : kColourWords)
        if (word == w.word) return w.colour;
    if (word == "薄網掛") return KvxDef.NetColor1;
    if (word == "濃網掛") return KvxDef.NetColor2;
    const std::string upper = UpperAscii(word);
    const struct {
        const char* name;
        TColor TPKVXDEF::*field;
    } named[] = {
        {"UCOLOR1", &TPKVXDEF::UserColor1},   {"UCOLOR2", &TPKVXDEF::UserColor2},
        {"OCRGREEN", &TPKVXDEF::OcrGreen},    {"OCRBLUE", &TPKVXDEF::OcrBlue},
        {"OCRBROWN", &TPKVXDEF::OcrBrown},    {"OCRPINK", &TPKVXDEF::OcrPink},
        {"OCRORANGE", &TPKVXDEF::OcrOrange},  {"OCRVIOLET", &TPKVXDEF::OcrViolet},
        {"OCRPURPLE", &TPKVXDEF::OcrPurple},
    };
    for (const auto& n : named)
        if (upper == n.name) return KvxDef.*n.field;
    // A word that is neither known nor a number reads as 0 and so becomes black, while "9" gives
    // the table's 赤.
    return ColorIndexOf(IntOfText(word, 0));
}

TColor GreyOf(TColor colour)
{
    if (!KvxDef.GrayScale || colour == 0 || colour == kWhite) return colour;
    const int r = colour & 0xFF, g = (colour >> 8) & 0xFF, b = (colour >> 16) & 0xFF;
    // Weights green most and blue least, as the eye does; pure red gives 76.245, rounded to 76, so
    // 0x4C4C4C.
    const int c = std::clamp(RoundEven(0.299 * r + 0.587 * g + 0.114 * b), 0, 255);
    return c | (c << 8) | (c << 16);
}

TColor BackColorOf(std::string_view word)
{
    // Must come before ColorOf, which would take "1" as colour number 1, 栗.
    if (word == "1" || word == "OFF") return kNoBackground;
    if (word == "ON") return kWhite;
    return ColorOf(word);
}

int AlignCodeOf(std::string_view word)
{
    const std::string w = UpperAscii(word);
    if (w == "CENTER" || w == "1") return 1;
    if (w == "RIGHT" || w == "2" || w == "BOTTOM") return 2;
    return 0;
}

int StyleCodeOf(std::string_view word)
{
    const struct {
        const char* word;
        int code;
    } kStyles[] = {
        {"B", fsBold},
        {"I", fsItalic},
        {"U", fsUnderline},
        {"S", fsStrikeOut},
        {"BI", fsBold | fsItalic},
        {"BU", fsBold | fsUnderline},
        {"BS", fsBold | fsStrikeOut},
        {"IU", fsItalic | fsUnderline},
        {"IS", fsItalic | fsStrikeOut},
        {"BIU", fsBold | fsItalic | fsUnderline},
        {"BIS", fsBold | fsItalic | fsStrikeOut},
        {"DU", fsUnderline},
    };
    // Words match whole, not letter by letter, so "IB" gives 0 although "BI" is known.
    const std::string w = UpperAscii(word);
    for (const auto& s : kStyles)
        if (w == s.word) return s.code;
    return 0;
}

std::string FontNameOf(std::string_view name)
{
    if (name.empty()) return "ＭＳ 明朝";
    if (name == "OCR-B") {
        if (InstalledFont("OCR-B")) return "OCR-B";
        if (InstalledFont("OCRB")) return "OCRB";
        return "ＭＳ ゴシック";
    }
    return std::string(name);
}

int CharsetOf(const std::string& fontName)
{
    const FontFamilies& f = PrintEngine.Fonts;
    // The first list holding the name decides; a font in none of them gets 0, the ANSI set.
    if (InList(f.ShiftJis, fontName)) return 128;
    if (InList(f.Symbol, fontName)) return 2;
    if (InList(f.EastEurope, fontName)) return 238;
    if (InList(f.Oem, fontName)) return 255;
    return 0;
}

int ScaleX(int a, std::string_view kind)
{
    return Scale(a, PrintEngine.HScale, kind);
}

int ScaleY(int a, std::string_view kind)
{
    return Scale(a, PrintEngine.VScale, kind);
}

int TextFontHeight(int size, int pixelsPerInch)
{
    const double v = PrintEngine.VScale;
    if (v != 0 && v != 1000) {
        // Rounds first and then divides as integers, which cuts the fraction: 10 points at 96 per
        // inch and scale 500 give 480 / 72 = 6, so -6. PlainFontHeight divides in floating point
        // and rounds once, giving -13 for the same size unscaled.
        const int height = -(RoundEven(static_cast<double>(size) * pixelsPerInch * v * 0.001) / 72);
        return std::clamp(height, -kMaxFontHeight, kMaxFontHeight);
    }
    return PlainFontHeight(size, pixelsPerInch);
}

int PlainFontHeight(int size, int pixelsPerInch)
{
    const int height = -RoundEven(static_cast<double>(size) * pixelsPerInch / 72.0);
    return std::clamp(height, -kMaxFontHeight, kMaxFontHeight);
}

PageMargins ComputeMargins(bool printerCanvas, std::string_view kind, bool evenPage, double factorX,
                           double factorY)
{
    const bool form = kind == kKindForm;
    long long x = PrintEngine.CurrentLeftMargin + (evenPage ? static_cast<long long>(PrintEngine.EvenPageShift) : 0);
    long long y = PrintEngine.CurrentTopMargin;
    x += form ? KvxDef.FormLeftMargin : 0;
    y += form ? KvxDef.FormTopMargin : 0;
    // Only a printer canvas gets the corrections, so margins on any other canvas leave them out.
    if (printerCanvas) {
        x += KvxDef.LeftCorrect;
        y += KvxDef.TopCorrect;
    }
    // Multiplied and rounded once, after the offsets are summed, so rounding errors do not pile
    // up: a sum of 105 at factor 0.5 gives 52.5, hence 52.
    return {ClampDevice(RoundEven(factorX * static_cast<double>(x))),
            ClampDevice(RoundEven(factorY * static_cast<double>(y)))};
}
