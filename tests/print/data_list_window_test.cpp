// The printed data list's data file goes when the print ends: its removal
// waits for the disk (a long list's file is large, a busy disk makes even a
// small one wait), so it runs off the window thread, which keeps firing its
// timer meanwhile.
#include "dataselect/forms/pr_data_list.h"
#include "db/common/accrecord.h"
#include "db/common/string_utils.h"
#include "print/model/engine_state.h"
#include "print/model/kvx_def.h"
#include "tests/print/fake_printer.h"
#include "tests/support/test_support.h"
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

class DataListWindow : public ::testing::Test {
protected:
    hxtest::TempDir dir{"listwindow"};
    hxtest::ScopedEnv docs{"HX_DOCUMENTS_DIR", dir.Path()};
    FakePrinterSystem printers;
    SeenList seen;

    void SetUp() override
    {
        ResetAccRecordGlobals();
        SystemDef.WinTempFolder = dir.Path();
        SystemDef.DataRootFolder = "/srv/HX";
        KvxDef = KvxDefaults();
        InitEngineState(printers, FontFamilies{}, &seen);
    }
    void TearDown() override
    {
        ResetEngineState();
        KvxDef = KvxDefaults();
        ResetAccRecordGlobals();
    }
};

TEST_F(DataListWindow, ThePrintDataIsRemovedOffTheWindowThread)
{
    TPrDataList list;
    TPrintDlgBox::InitDefaultPrintRec(list.PrintRec);
    for (int i = 1; i <= 3; ++i) {
        TDataSentakuRec r;
        r.REC = i;
        r.DispName = r.ENTTEXT = "会社" + std::to_string(i);
        r.NENDO = 3;
        r.KikanText = "2019/04/01～2020/03/31";
        r.PASNAME = "/srv/HX/data/" + FormatText("%.4d", i);
        list.Rows.push_back(r);
        list.DispIndex.push_back(i - 1);
    }
    hxtest::ScopedWindowHost host;
    hxtest::ScopedSlowFileOperations removal({"remove " + dir.Path() + "/~"}, 250);
    hxtest::WindowGap gap;
    gap.Watch([&] {
        list.PrintDataList(true);
        return 0;
    });
    ASSERT_FALSE(seen.dataFile.empty()) << "the list was not printed";
    EXPECT_FALSE(std::filesystem::exists(seen.dataFile));
    ASSERT_EQ(removal.Stretches().size(), 1u);
    EXPECT_EQ(removal.OnWindowThread(), 0);
    EXPECT_LT(removal.LongestGap(gap), 200) << gap.fired.size() << " firings";
}

}  // namespace
