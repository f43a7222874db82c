/*
 * Draws one page of text records on a QPainter, for the preview and for paper. ImageOut prepares
 * the state of the page; a PageDrawer then reads the lines, paints the FRECT records of mode 1
 * first and hands the others in file order to one method per command. A FORM record calls ImageOut
 * again with an origin of its own, so the depth counter and the page work at file level are shared
 * by all nested drawers. An exception from a record ends the drawing of that form only, and is
 * logged and kept in PrintEngine.DrawError.
 */
#include "print/image_out.h"

#include "platform/sjis.h"
#include "print/charts.h"
#include "print/metafile.h"
#include "print/model/engine_state.h"
#include "print/model/engine_utils.h"
#include "print/model/form_variables.h"
#include "print/model/page_rules.h"
#include "print/print_fonts.h"
#include "ui/model/trim_blanks.h"
#include "ui/qt_convert.h"

#include <QFontMetrics>
#include <QHash>
#include <QImageReader>
#include <QPaintEngine>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <stdexcept>

namespace {

// Embedded forms drawn inside one another, and embedded forms drawn on one
// page in all: forms that embed each other many times stop there.
constexpr int kMaxFormDepth = 8;
constexpr int kMaxFormsPerPage = 64;
// Number of ImageOut calls on the stack; 0 marks the start of a new page, when the page state is
// reset. It has no lock, so pages must be drawn by one thread at a time.
int g_formDepth = 0;

// What the page being drawn has done so far, over all its embedded forms.
struct PageWork {
    // Used as a stack: PageDrawer::Form pushes a form before drawing it and pops it afterwards.
    std::vector<std::string> forms;   // resolved paths of the forms being drawn, outermost first
    // Only rises within a page: the same form drawn twice, one after the other, counts as two.
    int expansions = 0;
    std::set<std::string> logged;     // log lines already written for this page
};
PageWork g_page;

// A form file as it is compared with the forms being drawn.
std::string ResolvedForm(const std::string& file)
{
    // weakly_canonical follows links, removes dots and accepts a path whose end does not exist, so
    // two spellings of one file compare equal. When it fails, the name is compared as given.
    std::error_code ec;
    std::string resolved = std::filesystem::weakly_canonical(file, ec).string();
    return ec ? file : resolved;
}

// A failure of the page: one log line per cause and page, the page's recorded error.
void RecordFailure(const std::string& command, const std::string& message)
{
    // A repeated cause is logged once per page, but DrawError is overwritten each time, so the
    // last failure of the page is the one that remains.
    const std::string line = "ImageOut.(" + command + "):" + message;
    if (g_page.logged.insert(line).second) WriteKestraneLog(line);
    PrintEngine.DrawError = {true, command, message};
}

QColor Qc(TColor colour)
{
    // Red is in the lowest byte, then green, then blue: 0x0080FF after GreyOf gives red 255, green
    // 128, blue 0.
    const TColor c = GreyOf(colour);
    return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

Qt::PenStyle PenStyleOf(int style)
{
    switch (style) {
    case 1: return Qt::DashLine;
    case 2: return Qt::DotLine;
    case 3: return Qt::DashDotLine;
    case 4: return Qt::DashDotDotLine;
    case 5: return Qt::NoPen;
    default: return Qt::SolidLine;   // 0 solid, 6 inside frame
    }
}

Qt::BrushStyle BrushStyleOf(int style)
{
    // Only 1 leaves a shape unfilled; 0 and numbers above 7 fill it solid.
    switch (style) {
    case 1: return Qt::NoBrush;
    case 2: return Qt::HorPattern;
    case 3: return Qt::VerPattern;
    case 4: return Qt::FDiagPattern;
    case 5: return Qt::BDiagPattern;
    case 6: return Qt::CrossPattern;
    case 7: return Qt::DiagCrossPattern;
    default: return Qt::SolidPattern;
    }
}

// The widest pen Qt takes; wider than every page.
constexpr int kMaxPenWidth = (1 << 15) - 1;

// A pen of a width in logical units; wide pens that are not solid keep their
// pattern with flat ends and mitred joins.
QPen MakePen(int width, int style, TColor colour)
{
    QPen pen(Qc(colour));
    pen.setStyle(PenStyleOf(style));
    // Width 0 is Qt's cosmetic pen, one device pixel wide at every zoom; a negative width becomes
    // the same.
    pen.setWidth(std::clamp(width, 0, kMaxPenWidth));
    // Round ends would lengthen each dash of a wide pen and close the gaps between them.
    if (width > 1 && pen.style() != Qt::SolidLine) {
        pen.setCapStyle(Qt::FlatCap);
        pen.setJoinStyle(Qt::MiterJoin);
    } else {
        pen.setCapStyle(Qt::RoundCap);
        pen.setJoinStyle(Qt::RoundJoin);
    }
    return pen;
}

// Width of a text, at most kDeviceLimit.
int Advance(const QFontMetrics& fm, const QString& text)
{
    return std::min(fm.horizontalAdvance(text), kDeviceLimit);
}

// The installed family of a font name, looked up once per name.
QString FamilyOf(const std::string& name)
{
    // Lives as long as the program, so a font installed later is not noticed for a name already
    // looked up.
    static QHash<QString, QString> cache;
    const QString key = Q(name);
    const auto it = cache.constFind(key);
    if (it != cache.constEnd()) return *it;
    return *cache.insert(key, PrintFontFamily(key));
}

// UTF-8 characters of a text with their Shift-JIS widths.
struct Char {
    QString text;
    // DrawSpread advances by this number, so a character of 2 bytes moves on twice as far as one
    // of 1.
    int bytes;
};
std::vector<Char> CharsOf(const std::string& text)
{
    std::vector<Char> out;
    for (std::size_t pos = 0; pos < text.size();) {
        std::size_t len = 1;
        const int bytes = static_cast<int>(platform::SjisCharWidth(text, pos, &len));
        out.push_back({Q(text.substr(pos, len)), bytes});
        // The lower bound of 1 keeps the loop moving should a length of 0 be reported.
        pos += std::max<std::size_t>(len, 1);
    }
    return out;
}

// Gives at least one part, and an empty one for a tab at either end: a, tab, b, tab gives a, b and
// an empty text. PageDrawer::Text prints each part as a line.
std::vector<std::string> SplitTabs(const std::string& text)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (std::size_t tab; (tab = text.find('\t', start)) != std::string::npos; start = tab + 1)
        parts.push_back(text.substr(start, tab - start));
    parts.push_back(text.substr(start));
    return parts;
}

// What a text command prints: the record's or the variable's values.
struct TextSpec {
    std::string command;
    int x = 0, y = 0;
    std::string text, font;
    int size = 0;
    std::string style;
    TColor colour = 0, back = kNoBackground;
    // align 1 centres the text on x and 2 ends it there; spread is the width or height to fill, in
    // record units; centre 1 puts the middle of the first character at the position; shift moves a
    // text of several lines up.
    int align = 0, spread = 0, centre = 0, shift = 0;
};

// Draws one stream of records. A nested form gets its own drawer, with its own margins, pen and
// font, but the painter and PrintEngine are shared; Draw therefore puts the painter state and the
// current margins back before it returns.
class PageDrawer {
public:
    PageDrawer(const std::string& kind, QPainter& canvas, int ppi, double fx, double fy, int zoom, bool even,
               int section, int originX, int originY)
        : kind_(kind), p_(canvas), ppi_(ppi), fx_(fx), fy_(fy), zoom_(zoom), even_(even), section_(section),
          originX_(ClampDevice(originX)), originY_(ClampDevice(originY)), printer_(IsPrinterCanvas(canvas))
    {
    }

    bool Draw(std::istream& file);

private:
    // Device values of record values, clamped to ±kDeviceLimit (a far record is drawn clipped).
    int DevX(double x) const
    {
        // The value is scaled and rounded first and shifted afterwards, because margin and origin
        // are already in logical units. With fx 2.5, margin 20 and origin 30, a record x of 100
        // gives 250 + 50 = 300 before ScaleX.
        const long long v = RoundEven(x * fx_) + static_cast<long long>(margins_.X + originX_);
        return ClampDevice(ScaleX(ClampDevice(v), kind_));
    }
    int DevY(double y) const
    {
        const long long v = RoundEven(y * fy_) + static_cast<long long>(margins_.Y + originY_);
        return ClampDevice(ScaleY(ClampDevice(v), kind_));
    }
    // A width is not a position, so it takes neither margin nor origin.
    int Width(double w) const { return ClampDevice(RoundEven(w * fx_)); }
    // The part of the logical plane that the canvas shows.
    QRectF Visible() const;
    // first is the number of the field with the left edge; top, right and bottom follow it. A
    // QRect made from two points contains both, so edges 10 and 20 give a width of 11, which Inner
    // brings back to 10. Corners given in reverse order are swapped.
    QRect Box(const PrintRecord& r, int first = 1) const
    {
        return QRect(QPoint(DevX(r.Int(first)), DevY(r.Int(first + 1))),
                     QPoint(DevX(r.Int(first + 2)), DevY(r.Int(first + 3))))
            .normalized();
    }
    // Windows rectangles leave out their right and bottom edges.
    static QRect Inner(const QRect& box) { return QRect(box.topLeft(), box.size() - QSize(1, 1)); }

    void Record(const PrintRecord& r);
    void Margin(const PrintRecord& r, bool left);
    void Form(const PrintRecord& r);
    void Variable(const PrintRecord& r);
    void Text(TextSpec t, bool variable);
    void Memo(const PrintRecord& r);
    void Line(const PrintRecord& r, bool fine);
    void Rect(const PrintRecord& r);
    void SLine(const PrintRecord& r);
    void RoundRect(const PrintRecord& r);
    void FillRect(const PrintRecord& r, int mode);
    void Marumoji(const PrintRecord& r);
    void Circle(const PrintRecord& r);
    void Image(const PrintRecord& r);
    void Chart(const PrintRecord& r);

    // A copy is kept because DrawTextAt changes the painter's pen to the text colour; LINEB sets
    // pen_ again before it draws.
    void SetPen(const QPen& pen)
    {
        pen_ = pen;
        p_.setPen(pen);
    }
    void SetFont(const std::string& name, int height, int style, TColor colour);
    // After a text: no style, black, opaque background.
    void ResetText()
    {
        // Family and pixel size stay as they are, so a later record without a size prints in the
        // last one used.
        font_.setBold(false);
        font_.setItalic(false);
        font_.setUnderline(false);
        font_.setStrikeOut(false);
        fontColour_ = 0;
        p_.setFont(font_);
        p_.setBackgroundMode(Qt::OpaqueMode);
    }
    void DrawTextAt(int x, int y, const QString& text);
    void DrawSpread(const TextSpec& t, int baseX, int y, bool variable);
    void DrawVertical(const TextSpec& t, int x, int raise);

    std::string kind_;
    QPainter& p_;
    int ppi_;
    double fx_, fy_;
    int zoom_;
    bool even_;
    int section_;
    int originX_, originY_;
    bool printer_;
    PageMargins margins_;
    // Margins in force when Draw began: LEFTMARGIN and TOPMARGIN count from these, and Draw
    // restores them at the end.
    int startLeft_ = 0, startTop_ = 0;
    // Lowest y, in record units, that a repeated variable may move down to.
    int lowestY_ = 0;
    // Where the next LINEB starts, in logical units: the origin after BP, or the end of the last
    // LINE, ELINE or LINEB.
    QPoint penPos_;
    QPen pen_;            // the canvas pen (texts paint with their own colour)
    QFont font_;
    int fontSize_ = 10;   // points of font_, for the vertical "ー"
    TColor fontColour_ = 0;
};

// Returns false only when the page was read as ended by an E record. A failed page also returns
// true, so a caller must look at PrintEngine.DrawError to learn of the failure.
bool PageDrawer::Draw(std::istream& file)
{
    bool result = true;
    std::string command;
    PrintEngine.PrintMessage.clear();
    margins_ = ComputeMargins(printer_, kind_, even_, fx_, fy_);
    startLeft_ = PrintEngine.CurrentLeftMargin;
    startTop_ = PrintEngine.CurrentTopMargin;
    p_.save();
    try {
        int w = 0, h = 0;
        GetPaperSize(PrintEngine.VdbPrint ? PrintEngine.VdbPrint->GetPaper() : DMPAPER_A4, w, h);
        // Ten millimetres above the bottom edge, in tenths of a millimetre: a height of 297 gives
        // 2870.
        lowestY_ = (h - 10) * 10;
        // The repeat counters start again with each drawing, so that the same page drawn twice
        // puts its variables in the same places. Form passes section 0, so an embedded form
        // restarts the counters of that section.
        if (section_ >= 0 && section_ < kVariableSections)
            for (int i = 0; i <= 100; ++i) PrintEngine.Variables[static_cast<std::size_t>(section_)][i].Count = 0;

        // All lines are read before anything is painted, because they are gone through twice.
        const PageLines page = ReadPageLines(file, kind_);

        // Ten logical units cover zoom device units: zoom 10 shows the page at one to one, zoom 5
        // at half size. Chart repeats this factor by hand.
        p_.setWindow(0, 0, 10, 10);
        p_.setViewport(0, 0, zoom_, zoom_);
        font_ = QFont(FamilyOf("ＭＳ 明朝"));
        font_.setFixedPitch(true);
        font_.setPixelSize(std::max(1, -TextFontHeight(10, ppi_)));
        p_.setBackground(Qt::white);
        p_.setBackgroundMode(Qt::OpaqueMode);
        penPos_ = QPoint(originX_, originY_);

        // Set before the first pass so that a failure there is logged under the right command; the
        // second pass sets it for each record.
        command = "FRECT";
        for (const std::string& line : page.Lines) {
            const PrintRecord r(line);
            // Mode 1 is a background: it is painted before everything else, wherever it stands in
            // the file, or it would cover records that come earlier. Record leaves this mode out,
            // so it is not painted twice.
            if (r.Command() == "FRECT" && r.Int(6) == 1) FillRect(r, 1);
        }
        margins_ = ComputeMargins(printer_, kind_, even_, fx_, fy_);
        for (const std::string& line : page.Lines) {
            const PrintRecord r(line);
            command = r.Command();
            Record(r);
        }
        result = !page.EndedWithE;
    } catch (const std::exception& e) {
        // What was drawn before the failure stays on the canvas. For an embedded form the
        // exception stops here, and the outer page goes on with its next record.
        RecordFailure(command, e.what());
        result = true;
    }
    p_.restore();
    PrintEngine.CurrentLeftMargin = startLeft_;
    PrintEngine.CurrentTopMargin = startTop_;
    return result;
}

void PageDrawer::Record(const PrintRecord& r)
{
    const std::string& c = r.Command();
    if (c == "LEFTMARGIN") return Margin(r, true);
    if (c == "TOPMARGIN") return Margin(r, false);
    if (c == "MESSAGE") {
        // The preview ignores the record; on paper the last MESSAGE of the stream counts.
        if (printer_) PrintEngine.PrintMessage = r.Text(1);
        return;
    }
    if (c == "FORM") return Form(r);
    if (c == "TEXT" || c == "NTEXT" || c == "UTEXT" || c == "VTEXT") {
        TextSpec t;
        t.command = c;
        t.x = r.Int(1);
        t.y = r.Int(2);
        t.text = r.Text(3);
        t.font = r.Text(4);
        t.size = r.Int(5, 10);
        t.style = r.Text(6);
        t.colour = ColorOf(r.Text(7), kind_);
        t.back = BackColorOf(r.Text(8));
        t.align = AlignCodeOf(r.Text(9));
        t.spread = r.Int(10);
        t.centre = r.Int(11);
        return Text(t, false);
    }
    if (c == "@") return Variable(r);
    if (c == "MEMO") return Memo(r);
    if (c == "BP") {
        // BP replaces the origin instead of adding to it, and the later records of this stream are
        // placed from it, not only LINEB. With fx 2.5, BP 200 puts the origin at 500.
        originX_ = ClampDevice(RoundEven(r.Int(1) * fx_));
        originY_ = ClampDevice(RoundEven(r.Int(2) * fy_));
        SetPen(MakePen(Width(r.Int(3)), r.Int(4), ColorOf(r.Text(5), kind_)));
        penPos_ = QPoint(DevX(0), DevY(0));
        return;
    }
    if (c == "LINEB") {
        const QPoint to(DevX(r.Int(1)), DevY(r.Int(2)));
        p_.setPen(pen_);
        p_.drawLine(penPos_, to);
        penPos_ = to;
        return;
    }
    if (c == "LINE") return Line(r, false);
    if (c == "ELINE") return Line(r, true);
    if (c == "BOX") return Rect(r);
    if (c == "SLINE") return SLine(r);
    if (c == "RRECT") return RoundRect(r);
    if (c == "FRECT") {
        const int mode = r.Int(6);
        if (mode == 0 || mode == 2) FillRect(r, mode);
        return;
    }
    if (c == "MARUMOJI") return Marumoji(r);
    if (c == "CIRCLE") return Circle(r);
    if (c == "IMAGE") return Image(r);
    if (c == "CHART") return Chart(r);
    // E, "*" lines, ORIENTATION, "&", "$" and unknown words draw nothing
}

void PageDrawer::Margin(const PrintRecord& r, bool left)
{
    // Shifts count from the starting margin, not from the previous record: from a start of 5,
    // shifts of 3 and then 4 give 9, not 12. A shift of 0 leaves the margin as the last record set
    // it.
    const int n = r.Int(1);
    if (n == 0) return;
    (left ? PrintEngine.CurrentLeftMargin : PrintEngine.CurrentTopMargin) =
        ClampToInt(static_cast<long long>(left ? startLeft_ : startTop_) + n);
    margins_ = ComputeMargins(printer_, kind_, even_, fx_, fy_);
}

void PageDrawer::Form(const PrintRecord& r)
{
    // PrintFom holds back embedded forms on paper only; the preview draws them regardless.
    if (printer_ && !KvxDef.PrintFom) return;
    const std::string& file = r.Text(1);
    std::error_code ec;
    // A missing file is passed over without a log line, unlike the refusals below.
    if (file.empty() || !std::filesystem::exists(file, ec)) return;
    const std::string resolved = ResolvedForm(file);
    // The chain holds only the forms being drawn at this moment, so a form may stand twice on a
    // page side by side, while A within B within A is refused.
    const auto& chain = g_page.forms;
    if (std::find(chain.begin(), chain.end(), resolved) != chain.end())
        return RecordFailure("FORM", "フォーム<" + file +
                                         ">が自分自身を埋め込んでいます（埋め込んだ先から同じフォームを呼んでいます）。"
                                         "フォームのFORM行を確かめてください。");
    // The page itself has depth 1, so a chain of seven embedded forms is drawn and the eighth, met
    // at depth 8, is refused.
    if (g_formDepth >= kMaxFormDepth)
        return RecordFailure("FORM", "フォーム<" + file +
                                         ">の埋め込みが深すぎます。フォームが自分自身を埋め込んでいないか確かめてください。");
    if (g_page.expansions >= kMaxFormsPerPage)
        return RecordFailure("FORM", "1ページに埋め込むフォームが多すぎます（" + std::to_string(kMaxFormsPerPage) +
                                         "回まで）。フォームがほかのフォームを何重にも埋め込んでいないか確かめてください。");
    const int x = r.Int(3), y = r.Int(4);
    if (UpperAscii(r.Text(2)) == "TRUE") HensuuYomikomi(file, x, y);
    if (!AssignPrintFile(file)) return;
    std::ifstream in(file, std::ios::binary);
    // The refusals above skip only this record; this exception goes up to Draw and ends the form
    // that holds the record.
    if (!in) throw std::runtime_error("フォーム<" + file + ">を開けませんでした。");
    // Counted only once the file is open, so skipped and refused forms use up nothing of the
    // page's limit.
    ++g_page.expansions;
    // Leave takes the entry off on every way out, also by an exception; a leftover entry would
    // make the next use of this form look like self-embedding.
    g_page.forms.push_back(resolved);
    struct Leave {
        ~Leave() { g_page.forms.pop_back(); }
    } leave;
    // The nested origin is the record's own offset, scaled to logical units; the origin of this
    // drawer is not added to it.
    ImageOut(std::string(kKindSubForm), in, p_, ppi_, fx_, fy_, zoom_, even_, 0, RoundEven(x * fx_),
             RoundEven(y * fy_));
}

void PageDrawer::Variable(const PrintRecord& r)
{
    if (section_ < 0 || section_ >= kVariableSections) return;
    auto& entries = PrintEngine.Variables[static_cast<std::size_t>(section_)];
    const int index = VarIndexOf(section_, r.Text(1));
    // Index 0 stands for no variable: entry 0 of a section holds no text of its own, and its Width
    // is the line spacing used below.
    if (index == 0) return;
    TDataField& v = entries[static_cast<std::size_t>(index)];
    if (v.Once == 1 && v.Count > 0) return;
    TextSpec t;
    t.command = "@";
    t.x = v.X;
    t.y = v.Y;
    const int spacing = entries[0].Width;
    // With a line spacing each printing lands one line lower: Y 500 and spacing 80 give 500, 580,
    // 660. The position stops at lowestY_, or at Y itself when Y is already lower. The product is
    // formed in long long so that a high count cannot overflow.
    if (spacing > 0) {
        t.y = static_cast<int>(std::min(v.Y + static_cast<long long>(v.Count) * spacing,
                                        static_cast<long long>(std::max(v.Y, lowestY_))));
        ++v.Count;
    }
    t.text = r.Text(2);
    t.font = v.FontName;
    t.size = r.Int(3);
    // Size and style of the record win over those of the variable; a size of 0 or an empty style
    // falls back to the variable's.
    if (t.size == 0) t.size = v.FontSize;
    t.style = r.Text(4).empty() ? v.Style : r.Text(4);
    t.colour = v.Colour;
    t.back = v.Background;
    t.align = v.Alignment;
    t.spread = v.Width;
    t.centre = v.Centre;
    t.shift = r.Int(5);
    Text(t, true);
}

void PageDrawer::SetFont(const std::string& name, int height, int style, TColor colour)
{
    font_.setFamily(FamilyOf(FontNameOf(name)));
    // Height 0 keeps the pixel size of the text before. The sign is dropped because Qt takes only
    // sizes above 0, while the height may come as a negative number.
    if (height != 0) font_.setPixelSize(std::max(1, std::abs(height)));
    font_.setBold(style & fsBold);
    font_.setItalic(style & fsItalic);
    font_.setUnderline(style & fsUnderline);
    font_.setStrikeOut(style & fsStrikeOut);
    fontColour_ = colour;
    p_.setFont(font_);
}

// Text with its cell's top left corner at (x, y), as the canvas places it.
void PageDrawer::DrawTextAt(int x, int y, const QString& text)
{
    const QFontMetrics fm(font_);
    p_.setPen(Qc(fontColour_));
    // drawText expects the baseline, so the ascent is added to the top of the cell.
    p_.drawText(QPoint(x, y + fm.ascent()), text);
}

// Sets the font, picks the spread, vertical or plain layout, and clears the style afterwards.
// DrawSpread and DrawVertical call back here with the command TEXT when their step comes out too
// small; that command takes the plain branch, so the recursion ends after one level.
void PageDrawer::Text(TextSpec t, bool variable)
{
    const int style = StyleCodeOf(t.style);
    if (t.size > 0) fontSize_ = t.size;
    SetFont(t.font, t.size > 0 ? TextFontHeight(t.size, ppi_) : 0, style, t.colour);
    QFontMetrics fm(font_);
    const QString text = Q(t.text);
    int raise = 0, firstWidth = 0;
    if (t.centre == 1) {
        // With centre 1 the position is the middle of the first character, so the text moves up by
        // about half its size: 20 pixels give 9.45, rounded to 9.
        raise = RoundEven(font_.pixelSize() * 0.5 - 0.55);
        if (!text.isEmpty()) firstWidth = Advance(fm, CharsOf(t.text).front().text);
    }
    // Background values up to 15 leave the ground as it is; greater ones fill the cell behind the
    // text.
    const bool opaque = t.back > 15;
    p_.setBackgroundMode(Qt::TransparentMode);
    const int base = ClampDevice(ScaleX(margins_.X + originX_, kind_));
    const int ax = ClampDevice(ScaleX(RoundEven(t.x * fx_), kind_));
    // Alignment wins over centre. With ax 300 and a width of 80, align 1 starts at 260 and align 2
    // at 220; with centre 1 alone and a first character 20 wide the text starts at 290.
    auto alignedX = [&](int width) {
        if (t.align == 1) return ax - RoundEven(width / 2.0);
        if (t.align == 2) return ax - width;
        if (t.centre == 1) return ax - RoundEven(firstWidth * 0.5);
        return ax;
    };
    const int y = DevY(t.y) - raise;
    auto cell = [&](int x, int top, const QString& s) {
        if (opaque) p_.fillRect(QRect(x, top, Advance(fm, s), fm.height()), Qc(t.back));
    };

    if (!t.text.empty()) {
        const bool spread = t.command == "UTEXT" || (t.command == "@" && t.spread > 0);
        if (spread) {
            DrawSpread(t, base, y, variable);
        } else if (t.command == "VTEXT") {
            DrawVertical(t, base + ax, raise);
        } else {
            if (UpperAscii(t.style) == "DU") {
                // the second underline, 0.4 mm below the first
                const QString blanks(static_cast<qsizetype>(platform::SjisByteLength(t.text)), QLatin1Char(' '));
                // There is one blank per Shift-JIS byte, so a two-byte character gets two, which
                // comes close to its width in a fixed-pitch font.
                DrawTextAt(base + alignedX(Advance(fm, text)), y + RoundEven(4 * fy_), blanks);
            }
            const std::vector<std::string> lines = SplitTabs(t.text);
            int top = y;
            // Only a variable whose text has tabs is shifted, and only upwards: -30 with fy 2.5
            // moves all its lines up by 75.
            if (lines.size() > 1 && variable && t.shift < 0) top = ClampDevice(top + RoundEven(t.shift * fy_));
            for (std::size_t k = 0; k < lines.size(); ++k) {
                const QString s = Q(lines[k]);
                // Each line is aligned by its own width, so centred lines of different lengths
                // share one axis.
                const int x = base + alignedX(Advance(fm, s));
                const int ly = ClampDevice(top + static_cast<long long>(k) * fm.height());
                cell(x, ly, s);
                DrawTextAt(x, ly, s);
            }
        }
    }
    ResetText();
}

// UTEXT and spread "@": the characters at an even step over the spread width.
void PageDrawer::DrawSpread(const TextSpec& t, int base, int y, bool variable)
{
    // The text must not be empty, since the last character is read below; Text calls this only for
    // a text with content.
    const std::vector<Char> chars = CharsOf(t.text);
    QFontMetrics fm(font_);
    const int bytes = static_cast<int>(platform::SjisByteLength(t.text));
    const Char& last = chars.back();
    // The step is the distance per byte that lets the last character end at the spread width. Four
    // two-byte characters make 8 bytes and a divisor of 6; with spread 100 and a last character 10
    // wide the step is 90 / 6 = 15, and the characters start at 0, 30, 60 and 90.
    const int divisor = bytes - 1 - (last.bytes == 2 ? 1 : 0);
    const double step = chars.size() < 2 || divisor <= 0
                            ? 0
                            : (t.spread - Advance(fm, last.text) / fx_) / divisor;
    // A single character, or a last one at least as wide as the spread, leaves nothing to
    // distribute and is printed as plain text, where alignment and centre apply.
    if (step <= 0) {
        TextSpec plain = t;
        plain.command = "TEXT";
        return Text(plain, variable);
    }
    // Tight variables are printed one point smaller, once; the step keeps the value found with the
    // larger font.
    if (variable && Advance(fm, chars.front().text) / fx_ > step && fontSize_ > 1) {
        font_.setPixelSize(std::max(1, -TextFontHeight(fontSize_ - 1, ppi_)));
        p_.setFont(font_);
        fm = QFontMetrics(font_);
    }
    const bool opaque = t.back > 15;
    // The position stays unrounded in record units and is rounded for each character, so rounding
    // errors do not add up along the text.
    double pos = t.x;
    for (const Char& c : chars) {
        const int x = base + ClampDevice(ScaleX(RoundEven(pos * fx_), kind_));
        if (opaque) p_.fillRect(QRect(x, y, Advance(fm, c.text), fm.height()), Qc(t.back));
        DrawTextAt(x, y, c.text);
        pos += step * c.bytes;
    }
}

// VTEXT: one character under the other over the spread height.
void PageDrawer::DrawVertical(const TextSpec& t, int x, int raise)
{
    const std::vector<Char> chars = CharsOf(t.text);
    const QFontMetrics fm(font_);
    // The character height is turned back into record units, because the spread is given in them.
    const double first = fm.height() / fy_;
    const int n = static_cast<int>(chars.size());
    // Four characters 10 high over a spread of 100 get a step of 90 / 3 = 30 and start at 0, 30,
    // 60 and 90, so the last one ends at 100. With a single character the step only decides
    // whether the plain layout is used.
    const long long step =
        n <= 2 ? static_cast<long long>(t.spread) - RoundEven(first) : RoundEven((t.spread - first) / (n - 1));
    if (step < 1) {
        TextSpec plain = t;
        plain.command = "TEXT";
        return Text(plain, false);
    }
    for (int k = 0; k < n; ++k) {
        const int y = DevY(t.y + static_cast<double>(k) * static_cast<double>(step)) - raise;
        if (chars[static_cast<std::size_t>(k)].text != QStringLiteral("ー")) {
            DrawTextAt(x, y, chars[static_cast<std::size_t>(k)].text);
            continue;
        }
        // the long vowel mark stands upright: "一" of the vertical font, a point smaller
        const QFont saved = font_;
        if (fontSize_ > 1) font_.setPixelSize(std::max(1, -TextFontHeight(fontSize_ - 1, ppi_)));
        const QFontMetrics vm(font_);
        const QString bar = QStringLiteral("一");
        // The origin moves to the middle of the cell before the turn, so the bar is centred on it:
        // half its width to the left, half its height up, then down by the ascent to the baseline.
        p_.save();
        p_.setFont(font_);
        const QPoint centre(x + vm.horizontalAdvance(bar) / 2, y + vm.height() / 2);
        p_.translate(centre);
        p_.rotate(90);
        p_.setPen(Qc(fontColour_));
        p_.drawText(QPoint(-vm.horizontalAdvance(bar) / 2, -vm.height() / 2 + vm.ascent()), bar);
        p_.restore();
        // The painter got its font back with restore; font_ must follow, or the next character
        // would be measured and drawn differently.
        font_ = saved;
    }
}

void PageDrawer::Memo(const PrintRecord& r)
{
    const QRect box = Box(r);
    const int border = r.Int(6);
    const int size = r.Int(8);
    const TColor colour = ColorOf(r.Text(10), kind_);
    SetFont(r.Text(7), size > 0 ? PlainFontHeight(size, ppi_) : 0, StyleCodeOf(r.Text(9)), colour);
    // A border of 0 still draws a frame, as a hairline; only a negative one leaves it out. The
    // frame lies 5 logical units outside the text area and is filled white.
    if (border >= 0) {
        SetPen(MakePen(Width(border), 0, colour));
        p_.setBrush(Qt::white);
        p_.drawRect(Inner(box.adjusted(-5, -5, 5, 5)));
    }
    const QFontMetrics fm(font_);
    const int height = fm.height();
    p_.setBackgroundMode(Qt::TransparentMode);
    const std::vector<Char> chars = CharsOf(r.Text(5));
    std::size_t i = 0;
    for (int k = 0; i < chars.size(); ++k) {
        // The first character of a line is taken without measuring, so a box narrower than one
        // character still gets on through the text. Lines break between any two characters.
        QString line = chars[i++].text;
        while (i < chars.size() && Advance(fm, line + chars[i].text) <= box.width() - 1)
            line += chars[i++].text;
        const int top = box.top() + k * height;
        if (top > box.bottom() - height) break;
        DrawTextAt(box.left(), top, line);
    }
    ResetText();
}

void PageDrawer::Line(const PrintRecord& r, bool fine)
{
    // ELINE gives its width in tenths of a record unit: width 5 with fx 10 gives 5 logical units,
    // where LINE gives 50.
    const int width = fine ? ClampDevice(RoundEven(r.Int(5, 1) * fx_ / 10)) : Width(r.Int(5, 1));
    SetPen(MakePen(width, r.Int(6), ColorOf(r.Text(7), kind_)));
    p_.setBackgroundMode(Qt::TransparentMode);
    const QPoint to(DevX(r.Int(3)), DevY(r.Int(4)));
    p_.drawLine(QPoint(DevX(r.Int(1)), DevY(r.Int(2))), to);
    penPos_ = to;
}

void PageDrawer::Rect(const PrintRecord& r)
{
    SetPen(MakePen(Width(r.Int(5, 1)), r.Int(6), ColorOf(r.Text(7), kind_)));
    p_.setBrush(QBrush(Qc(ColorOf(r.Text(8), kind_)), BrushStyleOf(r.Int(9))));
    p_.setBackground(Qt::white);
    // In opaque mode the gaps of a hatched brush are painted white instead of showing what lies
    // beneath.
    p_.setBackgroundMode(Qt::OpaqueMode);
    p_.drawRect(Inner(Box(r)));
}

// Draws vertical rules to the left of x, each three digits of the given font apart, as between the
// thousands of an amount. With x 500 and digits 30 they stand at 469, 439, 409 and so on.
void PageDrawer::SLine(const PrintRecord& r)
{
    const int size = r.Int(9);
    // The font serves only to measure the digits; no text is drawn here.
    SetFont(r.Text(8), size > 0 ? PlainFontHeight(size, ppi_) : 0, 0, fontColour_);
    const int digits = Advance(QFontMetrics(font_), QStringLiteral("000"));
    SetPen(MakePen(Width(r.Int(5)), r.Int(6), ColorOf(r.Text(7), kind_)));
    const int width = pen_.width();
    const int x = DevX(r.Int(1)), y1 = DevY(r.Int(2)), y2 = DevY(r.Int(3));
    const int count = r.Int(4);
    if (count < 1) return;
    if (digits <= 0) {   // every line at the same place
        p_.drawLine(x - 1, y1, x - 1, y2);
        return;
    }
    // Line k lies at x - (k * digits + 1). Only the lines over the canvas are
    // drawn; a wide line further off is covered by a nearer one.
    const QRectF seen = Visible();
    const double reach = std::min(width / 2.0, std::max(seen.width(), static_cast<double>(digits))) + 1;
    const double from = std::ceil((x - 1 - (seen.right() + reach)) / digits);
    const double to = std::floor((x - 1 - (seen.left() - reach)) / digits);
    // Clamped while still a double, because converting a value outside the range of int is
    // undefined. The upper bound of count + 1 leaves the loop empty when every line lies off the
    // canvas.
    const int first = static_cast<int>(std::clamp(from, 1.0, static_cast<double>(count) + 1));
    const int last = static_cast<int>(std::clamp(to, 0.0, static_cast<double>(count)));
    for (int k = first; k <= last; ++k) {
        const int lx = static_cast<int>(x - (static_cast<long long>(k) * digits + 1));
        p_.drawLine(lx, y1, lx, y2);
    }
}

// Maps the device area back through the inverse of the painter's whole transform. Without a
// device, or with a transform that has no inverse, as at zoom 0, the rectangle is empty.
QRectF PageDrawer::Visible() const
{
    const QPaintDevice* device = p_.device();
    bool invertible = false;
    const QTransform toLogical = p_.combinedTransform().inverted(&invertible);
    if (!device || !invertible) return {};
    return toLogical.mapRect(QRectF(0, 0, device->width(), device->height()));
}

void PageDrawer::RoundRect(const PrintRecord& r)
{
    // The record gives the full width and height of the corner ellipse; Qt wants radii, hence the
    // halves in the call below.
    const int ew = ClampDevice(ScaleX(Width(r.Int(5)) + 1, kind_));
    const int eh = ClampDevice(ScaleY(ClampDevice(RoundEven(r.Int(6) * fy_)) + 1, kind_));
    SetPen(MakePen(Width(r.Int(7)), r.Int(8), ColorOf(r.Text(9), kind_)));
    p_.setBrush(QBrush(Qc(ColorOf(r.Text(10))), BrushStyleOf(r.Int(11))));
    p_.drawRoundedRect(Inner(Box(r)), ew / 2.0, eh / 2.0, Qt::AbsoluteSize);
}

void PageDrawer::FillRect(const PrintRecord& r, int mode)
{
    const QRect box = Box(r);
    const TColor colour = ColorOf(r.Text(5), kind_);
    // Mode 2 tints instead of covering: a one-pixel picture is stretched over the box and combined
    // by AND, so white ground takes the colour and black text stays black. Where the canvas cannot
    // combine, DrawDIB paints the colour over what is there.
    if (mode == 2) {
        QImage fill(1, 1, QImage::Format_RGB32);
        fill.fill(Qc(colour));
        char tag[80];
        // Four numbers of at most 11 characters, the word and the separators need 54 bytes with
        // the end mark, so 80 are enough. The tag appears only in log lines.
        std::snprintf(tag, sizeof tag, "FRECT %d;%d;%d;%d", box.left(), box.top(), box.right(), box.bottom());
        DrawDIB(p_, box.left(), box.top(), box.right(), box.bottom(), tag, true, fill);
        return;
    }
    p_.setBackground(Qt::white);
    p_.setBackgroundMode(Qt::OpaqueMode);
    p_.fillRect(Inner(box), Qc(colour));
}

void PageDrawer::Marumoji(const PrintRecord& r)
{
    const int x = r.Int(1), y = r.Int(2), d = r.Int(3);
    const int size = r.Int(6, 10);
    const TColor colour = ColorOf(r.Text(8), kind_);
    SetFont(r.Text(5), size > 0 ? PlainFontHeight(size, ppi_) : 0, StyleCodeOf(r.Text(7)), colour);
    const QFontMetrics fm(font_);
    const QString text = Q(r.Text(4));
    p_.setBackgroundMode(Qt::TransparentMode);
    // The record gives the centre of the ring, so the text is moved back by half its width and
    // half its height.
    DrawTextAt(DevX(x) - RoundEven(Advance(fm, text) / 2.0), DevY(y) - RoundEven(fm.height() / 2.0), text);
    SetPen(MakePen(Width(UpperAscii(r.Text(7)) == "B" ? 2 : 1), 0, colour));
    p_.setBrush(Qt::NoBrush);
    // d is the diameter: x 500 and d 60 make a ring from 470 to 530 before scaling. Its line is 2
    // wide for the style B alone, and 1 for others.
    p_.drawEllipse(QRect(QPoint(DevX(x - d / 2.0), DevY(y - d / 2.0)), QPoint(DevX(x + d / 2.0), DevY(y + d / 2.0))));
    ResetText();
}

void PageDrawer::Circle(const PrintRecord& r)
{
    SetPen(MakePen(Width(r.Int(5)), r.Int(6), ColorOf(r.Text(7), kind_)));
    p_.setBrush(QBrush(Qc(ColorOf(r.Text(8))), BrushStyleOf(r.Int(9))));
    // Here the record gives the corners of the surrounding box, not a centre and a diameter as
    // MARUMOJI does.
    p_.drawEllipse(Inner(Box(r)));
}

void PageDrawer::Image(const PrintRecord& r)
{
    const std::string& file = r.Text(5);
    std::error_code ec;
    // A missing picture leaves its place empty without a message, while one that cannot be decoded
    // throws below and ends the form.
    if (file.empty() || !std::filesystem::is_regular_file(file, ec)) return;
    const std::string ext = UpperAscii(std::filesystem::path(file).extension().string());
    if (ext == ".WMF" || ext == ".EMF") {
        const QRect box = Box(r);
        return DrawMetafile(p_, box.left(), box.top(), box.right(), box.bottom(), file, ext == ".EMF", r.Int(6) != 0);
    }
    // The extension alone decides, in capitals or small letters; other spellings, such as .jpeg,
    // draw nothing.
    if (ext != ".BMP" && ext != ".JPG") return;
    QImageReader reader(Q(file), ext == ".BMP" ? "bmp" : "jpeg");
    reader.setQuality(printer_ ? 100 : 25);   // JPEG: best quality on paper, speed in the preview
    const QImage picture = reader.read();
    if (picture.isNull())
        throw std::runtime_error("画像ファイル<" + file + ">を読み込めませんでした（" +
                                 reader.errorString().toStdString() + "）。画像ファイルを確かめてください。");
    const QRect box = Box(r);
    DrawDIB(p_, box.left(), box.top(), box.right(), box.bottom(), "IMAGE", r.Int(6) != 0, picture);
}

void PageDrawer::Chart(const PrintRecord& r)
{
    // charts draw in device units: the positions take the zoom, the mapping is set aside
    const double z = zoom_ * 0.1;
    // z is the scale of the page mapping, so zoom 50 turns a logical 200 into 1000 device units.
    // The factor must change together with the window set in Draw.
    auto at = [&](int x, int y) {
        return QPoint(ClampDevice(RoundEven(DevX(x) * z)), ClampDevice(RoundEven(DevY(y) * z)));
    };
    const QRect box(at(r.Int(2), r.Int(3)), at(r.Int(4), r.Int(5)));
    p_.save();
    // With the mapping left on, the zoom would be applied a second time to the box; restore
    // switches it on again.
    p_.setViewTransformEnabled(false);
    PaintChart(p_, box.normalized(), r.Int(6));
    p_.restore();
}

}  // namespace

// PDF output counts as paper too, recognised by its paint engine, and so follows the printer's
// rules for margins, messages, forms and picture quality.
bool IsPrinterCanvas(const QPainter& canvas)
{
    const QPaintDevice* device = canvas.device();
    const QPaintEngine* engine = canvas.paintEngine();
    return (device && device->devType() == QInternal::Printer) || (engine && engine->type() == QPaintEngine::Pdf);
}

// DrawDIB asks this before it sets a raster operation, since an engine without the feature cannot
// carry it out.
bool CombinesByAnd(QPainter& canvas)
{
    const QPaintEngine* engine = canvas.paintEngine();
    return engine && engine->hasFeature(QPaintEngine::RasterOpModes);
}

// right and bottom are exclusive: from 10 to 20 the picture is stretched over 10 to 19. An empty
// picture or a standard exception is logged and not passed on, so the page goes on with its next
// record.
void DrawDIB(QPainter& canvas, int left, int top, int right, int bottom, const std::string& tag, bool andMode,
             const QImage& picture)
{
    try {
        if (picture.isNull()) {
            WriteKestraneLog(tag + " ビットマップイメージの取得ができない　GETDIB()");
            return;
        }
        canvas.save();
        if (andMode && CombinesByAnd(canvas)) canvas.setCompositionMode(QPainter::RasterOp_SourceAndDestination);
        canvas.drawImage(QRect(QPoint(left, top), QPoint(right - 1, bottom - 1)), picture);
        canvas.restore();
    } catch (const std::exception& e) {
        WriteKestraneError(tag, e.what());
    }
}

bool ImageOut(const std::string& kind, std::istream& file, QPainter& canvas, int pixelsPerInch, double factorX,
              double factorY, int zoom, bool evenPage, int section, int originX, int originY)
{
    // Only the outermost call clears the error and the page work; nested calls must keep them, or
    // the limits and the check for self-embedding would start again with each form.
    if (g_formDepth == 0) {
        PrintEngine.DrawError = {};
        g_page = {};
        // The page's own form (the preview and the print loop draw it from
        // PreviewFormFile) is being drawn from the start of its page, so that
        // a FORM record naming it is refused as any other self-embedding form.
        if (kind == kKindForm) {
            const std::string own = TrimSpacesAndTabs(PrintEngine.PreviewFormFile);
            if (!own.empty()) g_page.forms.push_back(ResolvedForm(own));
        }
    }
    // Leave lowers the depth again however the call ends; a count left above 0 would make the next
    // page pass for a nested form and keep the old page work.
    ++g_formDepth;
    struct Leave {
        ~Leave() { --g_formDepth; }
    } leave;
    PageDrawer drawer(kind, canvas, pixelsPerInch, factorX, factorY, zoom, evenPage, section, originX, originY);
    return drawer.Draw(file);
}
