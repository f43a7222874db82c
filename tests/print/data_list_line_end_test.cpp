// The printed data list of rows whose data name and folder hold a line end
// (a folder name may, and a name may come with one from a caller): each row
// stays one line of records, and the list keeps its pages.
#include "platform/sjis.h"
#include "tests/print/data_list_fixture.h"

#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

struct KeptList : PrintEntries {
    std::vector<std::string> lines;
    int pages = 0;
    int RunPreview(TPKVXDEF& def) override { return Keep(def); }
    int RunPrint(TPKVXDEF& def) override { return Keep(def); }
    int Keep(const TPKVXDEF& def)
    {
        pages = CountPages(def.DataFile, false);
        lines.clear();
        std::ifstream in(def.DataFile, std::ios::binary);
        for (std::string l; std::getline(in, l);) {
            if (!l.empty() && l.back() == '\r') l.pop_back();
            lines.push_back(platform::SjisToUtf8(l));
        }
        return -1;
    }
};

class DataListLineEnds : public DataListFixture<KeptList> {
protected:
    KeptList& kept = entries;

    // The list of rows 1..count printed; lineEnd is put into every data name
    // and folder, before an "E" that would end a page were it a record.
    void Print(int count, const std::string& lineEnd)
    {
        TPrDataList list;
        AddRows(list, count, lineEnd + "E");
        list.PrintDataList(true);
    }
};

TEST_F(DataListLineEnds, TheListKeepsItsPagesAndLines)
{
    Print(56, "");
    const int pages = kept.pages;
    const std::vector<std::string> plain = kept.lines;
    ASSERT_EQ(pages, 2);
    for (const char* lineEnd : {"\r\n", "\n", "\r"}) {
        SCOPED_TRACE(lineEnd[0] == '\r' ? "CR" : "LF");
        Print(56, lineEnd);
        EXPECT_EQ(kept.pages, pages);
        ASSERT_EQ(kept.lines.size(), plain.size());
        const std::string blanks(std::string(lineEnd).size(), ' ');
        int names = 0, folders = 0;
        for (const std::string& l : kept.lines) {
            names += l.find(";会社1" + blanks + "E;") != std::string::npos;
            folders += l.find(";~/data/0001" + blanks + "E;") != std::string::npos;
        }
        EXPECT_EQ(names, 1);
        EXPECT_EQ(folders, 1);
    }
}

}  // namespace
