/*
 * Turns the lines of form and print files into what the renderer works with. ReadPrintLine is the
 * common reader, giving UTF-8 lines without their line ends. HensuuYomikomi fills the shared
 * PrintEngine.Variables table, one section per form page, and VarIndexOf looks names up in it.
 * ReadPageLines takes one page per call and leaves the stream after that page's E record; the
 * number it puts on a data page depends on KvxDef.PageBango and PrintEngine.DrawnPage being set
 * beforehand.
 */
#include "print/model/form_variables.h"

#include "db/common/string_utils.h"
#include "platform/sjis.h"
#include "print/model/engine_state.h"
#include "print/model/engine_utils.h"
#include "print/model/kestrane_text.h"
#include "print/model/page_rules.h"

#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace {

bool IsPageEndRecord(const std::string& cleaned)
{
    return PrintRecord(cleaned).Command() == "E";
}

bool Holds(const std::string& line, std::string_view what)
{
    return line.find(what) != std::string::npos;
}

void Declare(std::array<TDataField, kVariableEntries>& section, int& declared, const PrintRecord& r, int offsetX,
             int offsetY)
{
    const std::string& name = r.Text(3);
    // The names "0" and 行間 share entry 0, where a later declaration replaces an earlier one. Other
    // names take entries 1 to 200 in turn, and a declaration after the 200th is dropped.
    int entry = 0;
    if (name != "0" && name != "行間") {
        if (declared >= kVariableEntries - 1) return;
        entry = ++declared;
    }
    TDataField& f = section[static_cast<std::size_t>(entry)];
    f.Name = UpperAscii(name);
    // Added in 64 bits, because the sum of two int values can overflow an int.
    f.X = ClampToInt(static_cast<long long>(r.Int(1)) + offsetX);
    f.Y = ClampToInt(static_cast<long long>(r.Int(2)) + offsetY);
    f.FontName = r.Text(4);
    f.FontSize = r.Int(5);
    if (f.FontSize == 0) f.FontSize = 12;
    f.Style = UpperAscii(r.Text(6));
    f.Colour = ColorOf(r.Text(7));
    f.Background = BackColorOf(r.Text(8));
    f.Alignment = AlignCodeOf(r.Text(9));
    f.Width = r.Int(10);
    f.Once = r.Int(11);
    f.Centre = r.Int(12);
}

}  // namespace

bool ReadPrintLine(std::istream& in, std::string& line)
{
    if (!std::getline(in, line)) {
        // getline also fails on a read error; without this test a broken read would look like the
        // end of the file and give a short page.
        if (in.bad()) throw std::runtime_error("印刷ファイルを読み込めませんでした。");
        return false;
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    line = platform::SjisToUtf8(line);
    return true;
}

bool HensuuYomikomi(const std::string& fileName, int offsetX, int offsetY)
{
    // Cleared before the file test, so that a missing form leaves no variables of the form read
    // earlier.
    for (auto& section : PrintEngine.Variables) section.fill(TDataField{});
    PrintEngine.FormSectionCount = 0;
    try {
        std::error_code ec;
        if (fileName.empty() || !std::filesystem::is_regular_file(fileName, ec)) return true;
        std::ifstream in(fileName, std::ios::binary);
        if (!in) throw std::runtime_error("フォームファイル<" + fileName + ">を開けませんでした。");
        int section = 0, declared = 0;
        std::string line;
        while (ReadPrintLine(in, line)) {
            std::string cleaned;
            for (char c : line)
                if (c != '"') cleaned += c;
            // Closes the last field: "E" becomes "E;0;" and an empty line ";0;", while a line
            // already ending in ";" stays as it is.
            if (cleaned.empty() || cleaned.back() != ';') cleaned += ";0;";
            const PrintRecord r(cleaned);
            if (r.Command() == "E") {
                // The table has no sixth section, so the E that ends the fifth stops the reading
                // and is not counted.
                if (section + 1 >= kVariableSections) break;
                ++section;
                ++PrintEngine.FormSectionCount;
                declared = 0;
            } else if (r.Command() == "&") {
                Declare(PrintEngine.Variables[static_cast<std::size_t>(section)], declared, r, offsetX, offsetY);
            }
        }
    } catch (const std::exception& e) {
        WriteKestraneError("ImageOut.HensuuYomikomi", e.what());
        throw;
    }
    return true;
}

int VarIndexOf(int section, std::string_view name)
{
    if (section < 0 || section >= kVariableSections) return 0;
    // Stored names are upper-cased the same way, so ASCII case does not matter; of a name declared
    // twice the first entry is found.
    const std::string upper = UpperAscii(name);
    const auto& entries = PrintEngine.Variables[static_cast<std::size_t>(section)];
    for (int i = 1; i <= 100; ++i)
        if (!entries[static_cast<std::size_t>(i)].Name.empty() && entries[static_cast<std::size_t>(i)].Name == upper)
            return i;
    return 0;
}

std::string ReadPrintFileVersion(const std::string& fileName)
{
    if (!AssignPrintFile(fileName)) return {};
    std::ifstream in(fileName, std::ios::binary);
    std::string line;
    while (in && ReadPrintLine(in, line)) {
        if (!Holds(line, "VER")) continue;
        const std::size_t eq = line.find('=');
        return eq == std::string::npos ? line : line.substr(eq + 1);
    }
    return {};
}

std::string PageNumberLine()
{
    const TPAGEBANGO& pb = KvxDef.PageBango;
    const auto& list = PrintEngine.PageNumberList;
    const int page = PrintEngine.DrawnPage;
    // DrawnPage counts from 1 and the list from 0; a page outside the list gets 0 and so the line
    // "*".
    const long long n = page >= 1 && page <= static_cast<int>(list.size())
                            ? IntOfText(list[static_cast<std::size_t>(page - 1)], 0)
                            : 0;
    if (n == 0) return "*";
    std::vector<long long> args{n};
    // With the format "(%d/%d)", page number 3 and a total of 12, the text becomes "(3/12)".
    if (pb.Count == 2) args.push_back(PrintEngine.NumberedPageTotal);
    const auto text = FormatInts(pb.Format, args);
    if (!text) return {};
    return FormatText("TEXT;%d;%d;%s;%s;%d;%s;%s;%s;%d;0;0;%s", pb.Left, pb.Top, text->c_str(), pb.FontName.c_str(),
                      pb.FontSize, "", "黒", "OFF", pb.Alignment, "*AUTO*");
}

PageLines ReadPageLines(std::istream& in, std::string_view kind)
{
    PageLines page;
    const bool numbered = kind == kKindData && KvxDef.PageBango.Switch &&
                          (KvxDef.PageBango.Count == 1 || KvxDef.PageBango.Count == 2);
    if (numbered) {
        const std::string line = PageNumberLine();
        if (!line.empty()) page.Lines.push_back(CleanPrintLine(line));
    }
    std::string line;
    while (ReadPrintLine(in, line)) {
        page.Lines.push_back(CleanPrintLine(line));
        if (IsPageEndRecord(page.Lines.back())) {
            page.EndedWithE = true;
            break;
        }
    }
    if (numbered) {
        // a page of nothing but its number, or of one ORIENTATION or LINE
        // record, gets no number
        auto& l = page.Lines;
        // *AUTO* is the last field PageNumberLine writes, so it tells whether the first line is
        // its record. The star put in front turns TEXT into *TEXT: the line keeps its place but is
        // no TEXT record any more.
        if (l.size() == 1 && Holds(l[0], "*AUTO*")) {
            l[0].insert(0, "*");
        } else if (l.size() == 2 && (Holds(l[1], "ORIENTATION") || Holds(l[1], "LINE")) && Holds(l[0], "*AUTO*")) {
            l[0].insert(0, "*");
        }
    }
    return page;
}
