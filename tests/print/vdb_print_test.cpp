/*
 * Checks TVDBPrint against a fake printer system whose printer list, selection, device mode and
 * failure switch the tests set and read directly. Settings travel between a TPKVXDEF block and the
 * fake's mode, and the expectations compare the two sides. When the fake fails, the calls tested
 * here do not throw: they fall back to a fixed answer or do nothing visible, and leave an entry in
 * the log that the fixture reads back.
 */
#include "platform/sjis.h"
#include "print/model/engine_utils.h"
#include "print/model/vdb_print.h"
#include "tests/print/fake_printer.h"
#include "tests/support/test_support.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace {

class VdbPrint : public ::testing::Test {
protected:
    hxtest::TempDir dir{"vdb"};
    hxtest::ScopedEnv docs{"HX_DOCUMENTS_DIR", dir.Path()};
    FakePrinterSystem printer;
    // A log that does not exist yet reads as empty, so a missing entry shows up as a failed search
    // and not as a file error.
    std::string Log() { return std::filesystem::exists(KestraneLogFile()) ? hxtest::ReadFileBytes(KestraneLogFile()) : ""; }
};

TEST_F(VdbPrint, CreateSelectsTheDefaultPrinter)
{
    // Starts away from 0, so that the selection made by the constructor is visible.
    printer.selected = 5;
    TVDBPrint vdb(printer);
    EXPECT_FALSE(vdb.NoPrinter);
    EXPECT_EQ(printer.selected, 0);
    EXPECT_EQ(printer.mode.TTOption, DMTT_BITMAP);
}

TEST_F(VdbPrint, PaperNumbers)
{
    TVDBPrint vdb(printer);
    // A name the printer knows decides alone; the zero sizes play no part.
    EXPECT_EQ(vdb.GetPaperNumber("長形3号", 0, -1, 0), 270);
    EXPECT_EQ(vdb.GetPaperNumber("unknown", 2970, -1, 2100), 9);
    EXPECT_EQ(vdb.GetPaperNumber("unknown", 2979, -1, 2100), 9);
    EXPECT_EQ(vdb.GetPaperNumber("unknown", 2980, -1, 2100), -1);   // 10 lies outside
    // The tolerance works in both directions and on both sides: the length is 9 below 2970 and the
    // width 9 above 2100.
    EXPECT_EQ(vdb.GetPaperNumber("unknown", 2961, -1, 2109), 9);
    EXPECT_EQ(vdb.GetPaperNumber("", 2570, -1, 1820), 13);
    // The length fits paper 13 exactly, but both sides have to match.
    EXPECT_EQ(vdb.GetPaperNumber("", 2570, -1, 0), -1);
    printer.failing = true;
    // A failing printer answers 0, which differs from the -1 for "no such paper".
    EXPECT_EQ(vdb.GetPaperNumber("A4", 0, -1, 0), 0);
    EXPECT_NE(Log().find("Vdb.GetPaperNumber:"), std::string::npos);
}

TEST_F(VdbPrint, WithoutAPrinterEverythingAnswersItsDefault)
{
    // Emptied before vdb is built, because the constructor already looks for a printer to select.
    printer.names.clear();
    TVDBPrint vdb(printer);
    EXPECT_TRUE(vdb.NoPrinter);
    EXPECT_EQ(vdb.GetPaper(), 9);
    EXPECT_EQ(vdb.GetPaperNumber("A4", 2970, 5, 2100), 0);
    vdb.SetPaper(13);
    TPKVXDEF block = KvxDefaults();
    vdb.GetDevMode(block);
    EXPECT_EQ(block.PrinterNum, -1);
    // Counts from construction on: neither the constructor nor SetPaper may write a device mode
    // when there is no printer.
    EXPECT_EQ(printer.writes, 0);
}

TEST_F(VdbPrint, DeviceModeInAndOut)
{
    TVDBPrint vdb(printer);
    printer.mode.Orientation = DMORIENT_LANDSCAPE;
    printer.mode.Copies = 4;
    printer.mode.DefaultSource = 15;
    printer.mode.YResolution = 600;
    TPKVXDEF block = KvxDefaults();
    vdb.GetDevMode(block);
    EXPECT_EQ(block.Orientation, 1);
    EXPECT_EQ(block.Copies, 4);
    EXPECT_EQ(block.BinNum, 15);
    EXPECT_EQ(block.YResolution, 600);
    EXPECT_EQ(block.DeviceName, "Office Laser");
    EXPECT_EQ(block.PrinterNum, 0);
    EXPECT_EQ(block.DmFields, static_cast<int>(DM_ORIENTATION | DM_PAPERSIZE | DM_COPIES));

    // These three must survive the zeros put into the block below, while Scale, Copies and Collate
    // are taken over.
    printer.mode.Color = DMCOLOR_COLOR;
    printer.mode.Duplex = DMDUP_VERTICAL;
    printer.mode.PrintQuality = -3;
    block.ColorMode = 0;
    block.Duplex = 0;
    block.PrintQuality = 0;
    block.Scale = 90;
    block.Copies = 2;
    block.Collate = 1;
    vdb.SetDevMode(block);
    EXPECT_EQ(printer.mode.Color, DMCOLOR_COLOR) << "0 keeps the colour setting";
    EXPECT_EQ(printer.mode.Duplex, DMDUP_VERTICAL);
    EXPECT_EQ(printer.mode.PrintQuality, -3);
    EXPECT_EQ(printer.mode.Scale, 90);
    EXPECT_EQ(printer.mode.Copies, 2);
    EXPECT_EQ(printer.mode.Collate, 1);
    EXPECT_TRUE(printer.mode.Fields & DM_COLLATE);
    block.ColorMode = DMCOLOR_MONOCHROME;
    vdb.SetDevMode(block);
    EXPECT_EQ(printer.mode.Color, DMCOLOR_MONOCHROME);

    vdb.SetUserPaperSize(1000, 800);
    EXPECT_EQ(printer.mode.PaperLength, 1000);
    EXPECT_EQ(printer.mode.PaperWidth, 800);
    EXPECT_TRUE(printer.mode.Fields & DM_PAPERLENGTH);
    // Drops the custom size together with its field bits and leaves DM_PAPERSIZE set, so a paper
    // code counts again, as SetPaper(13) then shows.
    vdb.ResetUserPaperSize();
    EXPECT_EQ(printer.mode.PaperLength, 0);
    EXPECT_FALSE(printer.mode.Fields & DM_PAPERWIDTH);
    EXPECT_TRUE(printer.mode.Fields & DM_PAPERSIZE);
    vdb.SetPaper(13);
    EXPECT_EQ(vdb.GetPaper(), 13);

    printer.failing = true;
    // The paper was 13 a moment ago, so 9 is the fixed fallback and not a remembered value.
    EXPECT_EQ(vdb.GetPaper(), 9);
    vdb.SetTTOption(2);
    // The log holds Shift-JIS bytes, so the expected text is converted before the search.
    EXPECT_NE(Log().find(platform::Utf8ToSjis("Vdb.SetTTOption:プリンタの設定を読めません")), std::string::npos);
}

}  // namespace
