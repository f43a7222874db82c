// The printed data list's data file goes when the print ends: its removal
// waits for the disk (a long list's file is large, a busy disk makes even a
// small one wait), so it runs off the window thread, which keeps firing its
// timer meanwhile.
#include "tests/print/data_list_fixture.h"
#include "tests/support/window_gap.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>

namespace {

struct SeenList : PrintEntries {
    std::string dataFile;
    int RunPreview(TPKVXDEF& def) override { return Keep(def); }
    int RunPrint(TPKVXDEF& def) override { return Keep(def); }
    int Keep(const TPKVXDEF& def)
    {
        dataFile = def.DataFile;
        return std::filesystem::exists(dataFile) ? -1 : 0;
    }
};

using DataListWindow = DataListFixture<SeenList>;

TEST_F(DataListWindow, ThePrintDataIsRemovedOffTheWindowThread)
{
    TPrDataList list;
    AddRows(list, 3);
    hxtest::ScopedWindowHost host;
    hxtest::ScopedSlowFileOperations removal({"remove " + dir.Path() + "/~"}, 250);
    hxtest::WindowGap gap;
    gap.Watch([&] {
        list.PrintDataList(true);
        return 0;
    });
    ASSERT_FALSE(entries.dataFile.empty()) << "the list was not printed";
    EXPECT_FALSE(std::filesystem::exists(entries.dataFile));
    ASSERT_EQ(removal.Stretches().size(), 1u);
    EXPECT_EQ(removal.OnWindowThread(), 0);
    EXPECT_LT(removal.LongestGap(gap), 200) << gap.fired.size() << " firings";
}

}  // namespace
