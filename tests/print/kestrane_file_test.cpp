/*
 * Drives TKestrane through its public calls and compares the data file it leaves behind, byte for
 * byte, with the expected records. The usual path is OpenDataFile, some Put calls and NewPage,
 * then CloseDataFile, because the file can be read under its own name only after the close. A
 * finished file starts with a 26-line header, so the first record is at index 26. Preview and
 * Print run against a fake printer and a recording PrintEntries, both installed through
 * InitEngineState. The global KvxDef is shared by the tests, so the fixture resets it before and
 * after each one.
 */
#include "platform/private_files.h"
#include "platform/sjis.h"
#include "print/model/engine_state.h"
#include "print/model/kestrane.h"
#include "tests/print/fake_printer.h"
#include "tests/support/test_support.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

#include <sys/wait.h>

namespace {

// Splits on CR LF pairs only, so a lone CR or LF stays inside its line and shows up in the
// comparison. "a\r\nb\r\n" gives "a" and "b" with start at 6, the size of the input. Text after
// the last CR LF is not returned; it leaves start short of the size and fails the check. Empty
// input gives no lines and passes.
std::vector<std::string> CrLfLines(const std::string& bytes)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t at = bytes.find("\r\n"); at != std::string::npos; at = bytes.find("\r\n", start)) {
        lines.push_back(bytes.substr(start, at - start));
        start = at + 2;
    }
    EXPECT_EQ(start, bytes.size()) << "every line ends with CR LF";
    return lines;
}

// Stands in for the real preview and print. Each call keeps a copy of the block, because the
// caller may go on changing the one passed by reference, and answers with result, which a test
// sets beforehand.
struct RecordingEntries : PrintEntries {
    std::vector<TPKVXDEF> previews, prints;
    int result = 0;
    // Taken during the call: by the time Preview or Print returns, the data file may already be
    // deleted, so a test could not check this afterwards.
    bool fileExisted = false;
    int RunPreview(TPKVXDEF& def) override
    {
        previews.push_back(def);
        fileExisted = std::filesystem::exists(def.DataFile);
        return result;
    }
    int RunPrint(TPKVXDEF& def) override
    {
        prints.push_back(def);
        fileExisted = std::filesystem::exists(def.DataFile);
        return result;
    }
};

class KestraneFile : public ::testing::Test {
protected:
    // Declared before docs, which takes its path from it; members are built in this order and
    // destroyed in reverse, so the variable is restored before the folder goes.
    hxtest::TempDir dir{"kestrane"};
    hxtest::ScopedEnv docs{"HX_DOCUMENTS_DIR", dir.Path()};
    FakePrinterSystem printer;
    RecordingEntries entries;

    void SetUp() override
    {
        KvxDef = KvxDefaults();
        InitEngineState(printer, FontFamilies{}, &entries);
    }
    // Runs before the fixture's members are destroyed, so the engine state lets go of printer and
    // entries while they still exist. KvxDef is global and Preview writes to it, so it must not
    // carry over into the next test.
    void TearDown() override
    {
        ResetEngineState();
        KvxDef = KvxDefaults();
    }
    std::vector<std::string> Lines(const TKestrane& k) { return CrLfLines(hxtest::ReadFileBytes(k.DataFile)); }
};

// Two NewPage calls make three pages: a page end is written as an "E;" record between pages, not
// after the last one, so the page count is the number of E records plus one.
TEST_F(KestraneFile, HeaderAndPages)
{
    TKestrane k;
    k.DataFile = dir / "list.dat";
    k.Title = "データ一覧";
    k.PaperSize = 12;
    k.UserColor1 = 0x0000FF;
    k.OpenDataFile(false);
    k.WriteHeader();   // once per opening
    k.PutText(10, 20, "p1", "ＭＳ 明朝", 9, "", "黒", "OFF", "left", 0);
    k.NewPage();
    k.PutLine(1, 2, 3, 4, 5, 0, "255", false);
    k.NewPage();
    k.PutBox(1, 2, 3, 4, 5, 1, "黒", "白", 1);
    EXPECT_FALSE(std::filesystem::exists(k.DataFile)) << "the file is put in place when it is closed";
    k.CloseDataFile();
    EXPECT_EQ(k.PageNo, 3);

    const auto lines = Lines(k);
    // 26 header lines plus TEXT, E, LINE, E and BOX. OpenDataFile has already written the header,
    // so the explicit WriteHeader call must add nothing; a second header would give 57 lines.
    ASSERT_EQ(lines.size(), 26u + 5u);
    EXPECT_EQ(lines[0], "*KESTRANE" + std::string(61, '*'));
    EXPECT_EQ(lines[0].size(), 70u);
    EXPECT_EQ(lines[1], "*[SETTING]");
    EXPECT_EQ(lines[2], "*PATH=" + dir.Path());
    EXPECT_EQ(lines[3], "*VERSION=VCL.2.5");
    EXPECT_EQ(lines[5], platform::Utf8ToSjis("*TITLE=データ一覧"));
    EXPECT_EQ(lines[7], "*PAPERSIZE=12");
    EXPECT_EQ(lines[14], "*NETC1=$C0C0C0");
    // Colors are written as $ and six hex digits, leading zeros included.
    EXPECT_EQ(lines[16], "*USERC1=$0000FF");
    EXPECT_EQ(lines[18], "*FORMPRINT=TRUE");
    EXPECT_EQ(lines[19], "*COPIES=1");
    EXPECT_EQ(lines[20], "*PAGENOSWITCH=FALSE");
    EXPECT_EQ(lines[23], "*PAGENOALIGNMENT=2");
    EXPECT_EQ(lines[24], "*PAGENOFORMAT=(%d/%d)");
    EXPECT_EQ(lines[25], std::string(61, '*') + "KESTRANE*");
    EXPECT_EQ(lines[27], "E;");
    EXPECT_EQ(lines[28], "LINE;1;2;3;4;5;0;255;");
    EXPECT_EQ(lines[29], "E;");
    EXPECT_EQ(lines[30], platform::Utf8ToSjis("BOX;1;2;3;4;5;1;黒;白;1;"));
    EXPECT_EQ(CountPages(k.DataFile, false), 3);

    // A new opening writes a new header over the old file.
    k.OpenDataFile(false);
    k.CloseDataFile();
    EXPECT_EQ(Lines(k).size(), 26u);
}

// Width is counted in Shift_JIS bytes and its effect depends on the alignment. LEFT pads or cuts
// on the right, RIGHT pads on the left, and CENTER leaves the text as it is. The alignment is
// written in capitals whatever case the caller used.
TEST_F(KestraneFile, TextRecords)
{
    TKestrane k;
    k.DataFile = dir / "t.dat";
    k.OpenDataFile(false);
    k.PutText(100, 200, "ab", "ＭＳ 明朝", 9, "", "黒", "OFF", "left", 5);
    // In Shift_JIS this text is 4 + 2 + 2 = 8 bytes. A cut at 5 would split 漢, so the cut falls
    // back to 4 bytes, and the result is not padded up to 5 again.
    k.PutText(1, 2, "abcd漢字", "F", 9, "B", "黒", "ON", "Left", 5);
    k.PutText(1, 2, "abcdefgh", "F", 9, "", "黒", "OFF", "center", 3);
    // A semicolon separates fields, so one inside the text is written as a colon. The five bytes
    // then get two blanks in front to reach width 7.
    k.PutText(1, 2, "12;34", "F", 9, "", "黒", "OFF", "RIGHT", 7);
    // The last two arguments are the final field of the record and the width, in that order.
    // PutText writes 0 in that final field.
    k.WriteTextRecord(1, 2, "x", "F", 9, "", "黒", "OFF", "left", 4, 0);
    k.NewPage();
    // With BlankPage set, NewPage writes a one-unit BOX before the page end, so the eight records
    // are five TEXT, E, BOX and E.
    k.BlankPage = 1;
    k.NewPage();
    k.CloseDataFile();
    const auto lines = Lines(k);
    ASSERT_EQ(lines.size(), 26u + 8u);
    EXPECT_EQ(lines[26], platform::Utf8ToSjis("TEXT;100;200;ab   ;ＭＳ 明朝;9;;黒;1;LEFT;0;0;"));
    EXPECT_EQ(lines[27], platform::Utf8ToSjis("TEXT;1;2;abcd;F;9;B;黒;ON;LEFT;0;0;"));
    EXPECT_EQ(lines[28], platform::Utf8ToSjis("TEXT;1;2;abcdefgh;F;9;;黒;1;CENTER;0;0;"));
    EXPECT_EQ(lines[29], platform::Utf8ToSjis("TEXT;1;2;  12:34;F;9;;黒;1;RIGHT;0;0;"));
    EXPECT_EQ(lines[30], platform::Utf8ToSjis("TEXT;1;2;x;F;9;;黒;1;LEFT;0;4;"));
    EXPECT_EQ(lines[31], "E;");
    EXPECT_EQ(lines[32], platform::Utf8ToSjis("BOX;100;100;101;101;0;0;黒;白;1;"));
    EXPECT_EQ(lines[33], "E;");
}

// A line of the file is one record: a line end in a caller's text becomes a
// blank, so that it neither ends the record nor starts one (a page end "E",
// a FORM record) of its own; the page count stays.
TEST_F(KestraneFile, LineEndsInTextsBecomeBlanks)
{
    // Each row gives the text, alignment and width, and then the text field expected in the
    // record. CR and LF become one blank each, so a CR LF pair leaves two and the byte length does
    // not change. In the RIGHT row the text is 2 + 1 + 2 = 5 bytes and the cut to 3 keeps the end:
    // one blank and 字.
    const struct {
        const char* text;
        const char* align;
        int width;
        const char* written;
    } cases[] = {
        {"名前\r\nE", "LEFT", 0, "名前  E"},
        {"x\nFORM", "LEFT", 0, "x FORM"},
        {"漢\r字", "LEFT", 0, "漢 字"},
        {"\r\n漢字", "LEFT", 0, "  漢字"},
        {"\n漢字", "LEFT", 0, " 漢字"},
        {"漢字\r", "LEFT", 0, "漢字 "},
        {"漢字\r\n", "LEFT", 0, "漢字  "},
        {"ｶﾅ;\n", "LEFT", 0, "ｶﾅ: "},
        {"漢\r\n字", "LEFT", 5, "漢  "},    // the blanks count as bytes; the cut keeps 漢 whole
        {"漢\n字", "RIGHT", 3, " 字"},
        {"\r\n", "CENTER", 9, "  "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        TKestrane k;
        k.DataFile = dir / "line.dat";
        k.OpenDataFile(false);
        k.PutText(10, 20, c.text, "ＭＳ 明朝", 9, "", "黒", "OFF", c.align, c.width);
        // Goes through the lower-level call as well, with 1 as the final field, so that the
        // replacement is shown to hold on both ways into the file.
        k.WriteTextRecord(10, 20, c.text, "ＭＳ 明朝", 9, "", "黒", "OFF", c.align, 1, c.width);
        k.CloseDataFile();
        const auto lines = Lines(k);
        ASSERT_EQ(lines.size(), 26u + 2u);
        const std::string record = std::string("TEXT;10;20;") + c.written + ";ＭＳ 明朝;9;;黒;1;" + c.align + ";0;";
        EXPECT_EQ(lines[26], platform::Utf8ToSjis(record + "0;"));
        EXPECT_EQ(lines[27], platform::Utf8ToSjis(record + "1;"));
        EXPECT_EQ(CountPages(k.DataFile, false), 1);
    }

    // The other texts a caller gives: the words of a record, the header's title,
    // form file, page-number format and the folder of the file.
    const std::string folder = dir / "データ\nE";
    // The folder on disk really has the line feed in its name. Only the copy in the *PATH line is
    // changed, and the file is still opened at the true path.
    std::filesystem::create_directory(folder);
    TKestrane k;
    k.DataFile = folder + "/list.dat";
    k.Title = "一覧\r\nFORM;a.fom;FALSE;0;0;";
    k.FormFile = "様式\n.fom";
    k.SetPageBangoFormat("%d\r\n/%d");
    k.OpenDataFile(false);
    k.PutText(1, 2, "本文", "ＭＳ\n明朝", 9, "B\r", "黒\n", "OFF\r\n", "left\n", 0);
    k.PutLine(1, 2, 3, 4, 5, 0, "\r\n255", true);
    k.PutBox(1, 2, 3, 4, 5, 1, "黒\r", "\n白", 1);
    k.CloseDataFile();
    const auto lines = Lines(k);
    ASSERT_EQ(lines.size(), 26u + 3u);
    EXPECT_EQ(lines[2], platform::Utf8ToSjis("*PATH=" + dir / "データ E"));
    EXPECT_EQ(lines[5], platform::Utf8ToSjis("*TITLE=一覧  FORM;a.fom;FALSE;0;0;"));
    EXPECT_EQ(lines[6], platform::Utf8ToSjis("*FORMFILE=様式 .fom"));
    EXPECT_EQ(lines[24], "*PAGENOFORMAT=%d  /%d");
    // "OFF" alone is written as 1, but "OFF\r\n" does not match it and comes out as OFF with two
    // blanks. The alignment is still put in capitals, with its trailing blank kept.
    EXPECT_EQ(lines[26], platform::Utf8ToSjis("TEXT;1;2;本文;ＭＳ 明朝;9;B ;黒 ;OFF  ;LEFT ;0;0;"));
    EXPECT_EQ(lines[27], "ELINE;1;2;3;4;5;0;  255;");
    EXPECT_EQ(lines[28], platform::Utf8ToSjis("BOX;1;2;3;4;5;1;黒 ; 白;1;"));
    EXPECT_EQ(CountPages(k.DataFile, false), 1);
}

// Both an open that fails and a write with no file open throw KestraneFileError, so a caller
// cannot lose records silently.
TEST_F(KestraneFile, FileErrorsAndTemporaryNames)
{
    TKestrane k;
    k.DataFile = dir / "missing/x.dat";
    EXPECT_THROW(k.OpenDataFile(false), KestraneFileError);
    EXPECT_THROW(k.PutLine(0, 0, 1, 1, 1, 0, "0", true), KestraneFileError);

    k.DataFile = dir / "seed.dat";
    // With true, OpenDataFile replaces DataFile by a generated name in the same folder. The name
    // has to be read back from the component, since seed.dat only supplies the folder.
    k.OpenDataFile(true);
    const std::string name = std::filesystem::path(k.DataFile).filename().string();
    EXPECT_EQ(name[0], '~');
    EXPECT_EQ(std::filesystem::path(k.DataFile).parent_path().string(), dir.Path());
    k.PutLine(0, 0, 1, 1, 1, 0, "0", true);
    k.CloseDataFile();
    EXPECT_EQ(Lines(k).back(), "ELINE;0;0;1;1;1;0;0;");
    EXPECT_NE(MakeTempDataFileName(dir.Path()), MakeTempDataFileName(dir.Path()));

    // A component dropped while its file is open leaves nothing half-written.
    {
        TKestrane open;
        open.DataFile = dir / "dropped.dat";
        open.OpenDataFile(false);
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "dropped.dat"));
    // Looks at the whole folder, because unfinished output is kept under a different name from the
    // final one.
    for (const auto& e : std::filesystem::directory_iterator(dir.Path()))
        EXPECT_EQ(e.path().filename().string().find("dropped"), std::string::npos) << e.path();
}

// A disk that fills up while the file is written (a file-size limit): the
// write or the close reports it with the Japanese reason, the file is never
// put in place, the earlier one stays byte for byte and nothing is left
// beside it; with a temporary name not even the empty file stays.
TEST_F(KestraneFile, AFailedWriteIsNeverPutInPlace)
{
    const std::string earlier = "EARLIER PRINT DATA\r\n";
    for (const bool tempName : {false, true}) {
        // 200 records come to about 4.9 KB and 4000 to about 103 KB. Depending on buffering, the
        // error may appear in a write or only at the close, and either is accepted.
        for (const std::size_t records : {std::size_t{200}, std::size_t{4000}}) {
            SCOPED_TRACE(std::string(tempName ? "temporary name, " : "fixed name, ") + std::to_string(records) + " records");
            hxtest::TempDir folder{"kestrane-full"};
            const std::string fixed = folder / "list.dat";
            hxtest::WriteFileBytes(fixed, earlier);
            // The result is a wait status, so the lambda reports through its exit code: 10 when
            // the close did not throw, 11 when the Japanese reason is missing, 12 when the English
            // system text shows through, 0 when all is as expected.
            const int status = hxtest::RunWithFileLimit(2048, false, [&] {
                TKestrane k;
                k.DataFile = fixed;
                k.OpenDataFile(tempName);
                std::string reported;
                try {
                    for (std::size_t i = 0; i < records; ++i) k.PutLine(0, 0, 100, static_cast<int>(i), 1, 0, "0", false);
                } catch (const KestraneFileError& e) {
                    reported = e.what();
                }
                // The caller's clean-up closes the file also after a failure.
                try {
                    // The close has to throw even when a write has already done so; returning
                    // normally would tell the caller that the file is in place. The first message
                    // is the one that is examined.
                    k.CloseDataFile();
                    return 10;
                } catch (const KestraneFileError& e) {
                    if (reported.empty()) reported = e.what();
                }
                if (reported.find("（ファイルの大きさの上限を超えています）") == std::string::npos) return 11;
                return reported.find("Too large") == std::string::npos && reported.find("too large") == std::string::npos ? 0 : 12;
            });
            ASSERT_TRUE(WIFEXITED(status)) << status;
            EXPECT_EQ(WEXITSTATUS(status), 0);
            EXPECT_EQ(hxtest::ReadFileBytes(fixed), earlier);
            std::vector<std::string> names;
            for (const auto& e : std::filesystem::directory_iterator(folder.Path())) names.push_back(e.path().filename().string());
            EXPECT_EQ(names, std::vector<std::string>{"list.dat"});
        }
    }
}

// In a work folder the print data (company data) is the user's alone, and a
// name placed beside it beforehand is never written through.
TEST_F(KestraneFile, PrintDataInAWorkFolderIsTheUsersAlone)
{
    const std::string work = dir / "work";
    ASSERT_EQ(platform::MakePrivateFolder(work), "");
    hxtest::WriteFileBytes(dir / "elsewhere", "keep");
    // The link has the name used while writing, the target plus .part. Opening it in the ordinary
    // way would follow the link and overwrite elsewhere.
    std::filesystem::create_symlink(dir / "elsewhere", work + "/list.dat.part");
    TKestrane k;
    k.DataFile = work + "/list.dat";
    k.OpenDataFile(false);
    k.PutLine(0, 0, 1, 1, 1, 0, "0", false);
    k.CloseDataFile();
    EXPECT_EQ(hxtest::ReadFileBytes(dir / "elsewhere"), "keep");
    EXPECT_EQ(Lines(k).back(), "LINE;0;0;1;1;1;0;0;");
    EXPECT_EQ(std::filesystem::status(k.DataFile).permissions(),
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

// Setters never throw on a value out of range; they either keep the last good value or go back to
// the default, depending on the property.
TEST_F(KestraneFile, PropertyWriteRules)
{
    TKestrane k;
    struct Case {
        const char* name;
        void (TKestrane::*set)(int);
        int (TKestrane::*get)() const;
        // The valid value is set first, then the invalid one, and only the end result is read.
        // Scale keeps 150 after 49 is refused, whereas ColorMode drops from 2 to 0 after 3.
        int start, valid, invalid, afterInvalid;
    } cases[] = {
        {"Copie", &TKestrane::SetCopie, &TKestrane::Copie, 1, 99, 100, 99},
        {"Zoom", &TKestrane::SetZoom, &TKestrane::Zoom, 10, 5, 21, 5},
        {"Scale", &TKestrane::SetScale, &TKestrane::Scale, 100, 150, 49, 150},
        {"PrintQuality", &TKestrane::SetPrintQuality, &TKestrane::PrintQuality, 0, -4, 0, -4},
        {"ColorMode", &TKestrane::SetColorMode, &TKestrane::ColorMode, 0, 2, 3, 0},
        {"Duplex", &TKestrane::SetDuplex, &TKestrane::Duplex, 0, 3, 4, 3},
        {"Collate", &TKestrane::SetCollate, &TKestrane::Collate, 0, 1, 2, 1},
        {"VRATIO", &TKestrane::SetVRATIO, &TKestrane::VRATIO, 1000, -20, 2000, 1000},
        {"HRATIO", &TKestrane::SetHRATIO, &TKestrane::HRATIO, 1000, 1050, 949, 1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ((k.*c.get)(), c.start);
        (k.*c.set)(c.valid);
        (k.*c.set)(c.invalid);
        EXPECT_EQ((k.*c.get)(), c.afterInvalid);
    }
    // A small value is taken as an offset from 1000, so -20 gives 980 and 50 gives 1050. A value
    // such as 1050 is taken as it stands.
    k.SetVRATIO(-20);
    EXPECT_EQ(k.VRATIO(), 980);
    k.SetHRATIO(50);
    EXPECT_EQ(k.HRATIO(), 1050);

    // Page-number formats: one or two %d are tried, anything else is refused.
    k.PageBango = true;
    k.SetPageBangoFormat("-%d-");
    EXPECT_EQ(k.PageBangoFormat(), "-%d-");
    EXPECT_EQ(k.PageBangoCount(), 1);
    EXPECT_TRUE(k.PageBango);
    // A refused format turns PageBango off and puts the default format back, but the count still
    // reports the three %d that were found.
    k.SetPageBangoFormat("%d/%d/%d");
    EXPECT_FALSE(k.PageBango);
    EXPECT_EQ(k.PageBangoFormat(), "(%d/%d)");
    EXPECT_EQ(k.PageBangoCount(), 3);
    k.PageBango = true;
    k.SetPageBangoFormat("%d of %s");
    EXPECT_FALSE(k.PageBango);
    EXPECT_EQ(k.PageBangoFormat(), "(%d/%d)");

    k.SetPageBangoAlignment(taCenter);
    EXPECT_EQ(k.PageBangoAlignment(), taCenter);
}

TEST_F(KestraneFile, OcrFontChoice)
{
    FontFamilies fonts;
    fonts.Installed = {"DejaVu Sans", "OCRB", "IPAGothic"};
    InitEngineState(printer, fonts, &entries);
    TKestrane k;
    EXPECT_EQ(k.OcrFontName(), "OCRB");
    k.SetOcrFontName("IPAGothic");
    EXPECT_EQ(k.OcrFontName(), "IPAGothic");
    k.SetOcrFontName("Not Installed");
    EXPECT_EQ(k.OcrFontName(), "IPAGothic");
    // OCR-B is added at the end of the list and is still chosen over OCRB, so the choice goes by
    // preferred name and not by the order of installation. With no fonts known, the fallback is ＭＳ
    // ゴシック.
    fonts.Installed.push_back("OCR-B");
    InitEngineState(printer, fonts, &entries);
    k.SetOcrFontName("");
    EXPECT_EQ(k.OcrFontName(), "OCR-B");
    InitEngineState(printer, FontFamilies{}, &entries);
    EXPECT_EQ(TKestrane().OcrFontName(), "ＭＳ ゴシック");
}

TEST_F(KestraneFile, PreviewPassesSettingsAndDeletesTheFile)
{
    printer.names = {"A", "B"};
    printer.selected = 1;
    TKestrane k;
    EXPECT_EQ(k.PrinterNum, 1);
    k.DataFile = dir / "p.dat";
    k.LeftMargin = 30;
    k.EvenLeftMargin = 50;
    k.PageBango = true;
    k.SetCopie(3);
    k.OpenDataFile(false);
    k.CloseDataFile();
    hxtest::WriteFileBytes(dir / "CHART.WMF", "x");
    // Set before the call because the fake preview changes nothing itself. Preview reads the
    // printer again once the entry returns, so the block still carries 3 copies while the
    // component and KvxDef end with 2.
    printer.mode.Copies = 2;
    printer.selected = 0;   // the user chose another printer in the preview

    EXPECT_FALSE(k.Preview());   // no preview shown
    ASSERT_EQ(entries.previews.size(), 1u);
    // Refers into the vector, so it must not be used after the next Preview, whose push_back may
    // move the elements.
    const TPKVXDEF& passed = entries.previews[0];
    EXPECT_TRUE(entries.fileExisted);
    EXPECT_EQ(passed.DocTitle, "KESTRANE-VCL.2.5");
    EXPECT_EQ(passed.Title, "KESTRANE-VCL.2.5");
    // The shift is the even margin less the left margin, 50 - 30 = 20.
    EXPECT_EQ(passed.EvenLeftShift, 20);
    EXPECT_EQ(passed.Copies, 3);
    EXPECT_TRUE(passed.PageBango.Switch);
    EXPECT_EQ(passed.PageBango.Count, 2);
    EXPECT_EQ(passed.BinNum, 7) << "the preview works on the program's settings block";
    EXPECT_FALSE(std::filesystem::exists(dir / "p.dat"));
    EXPECT_FALSE(std::filesystem::exists(dir / "CHART.WMF"));
    EXPECT_FALSE(k.PageBango);
    EXPECT_EQ(k.PrinterNum, 0);
    EXPECT_EQ(KvxDef.PrinterNum, 0);
    EXPECT_EQ(k.Copie(), 2);
    EXPECT_EQ(KvxDef.Copies, 2);
    EXPECT_EQ(k.PreviewCloseNum(), 0);

    // A title stands in for an empty document title.
    k.Title = "一覧";
    // The entry's result becomes PreviewCloseNum, and any result but the 0 seen above counts here
    // as a preview shown.
    entries.result = 5;
    EXPECT_TRUE(k.Preview());
    EXPECT_EQ(entries.previews[1].DocTitle, "一覧");
    EXPECT_EQ(k.PreviewCloseNum(), 5);
}

// Print builds its own settings block instead of passing KvxDef, so what a preview left there does
// not reach the printer: DeviceName is not carried over, and BinNum is 0 where the preview passed
// 7.
TEST_F(KestraneFile, PrintUsesAFreshBlock)
{
    TKestrane k;
    k.DataFile = dir / "q.dat";
    k.DocTitle = "文書";
    k.OpenDataFile(false);
    k.CloseDataFile();
    KvxDef.DeviceName = "from the preview";
    entries.result = 7;
    EXPECT_TRUE(k.Print());
    ASSERT_EQ(entries.prints.size(), 1u);
    const TPKVXDEF& passed = entries.prints[0];
    EXPECT_TRUE(entries.fileExisted);
    EXPECT_EQ(passed.DocTitle, "文書");
    EXPECT_EQ(passed.DeviceName, "");
    EXPECT_EQ(passed.BinNum, 0);
    EXPECT_EQ(passed.Zoom, 10);
    // Unlike Preview, Print does not pass the entry's number on: a result of 7 is reported as 1.
    EXPECT_EQ(k.PreviewCloseNum(), 1);
    EXPECT_FALSE(std::filesystem::exists(k.DataFile));

    // Without DelFile the file stays; a failed print answers False.
    k.DelFile = false;
    k.OpenDataFile(false);
    k.CloseDataFile();
    entries.result = 0;
    EXPECT_FALSE(k.Print());
    EXPECT_TRUE(std::filesystem::exists(k.DataFile));
}

}  // namespace
