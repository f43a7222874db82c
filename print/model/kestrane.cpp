/*
 * Writes a report's print-data file and runs its preview or printout. OpenDataFile creates the
 * file and its header, the Put methods and NewPage add records through Write, which gathers
 * converted bytes in buffered_, and CloseDataFile puts the finished file in place; each way of
 * giving up goes through Drop. Preview and Print copy the current properties into a settings
 * block, pass it to PrintEngine.Entries and finish with AfterRun. The file should therefore be
 * closed before either is called.
 */
#include "print/model/kestrane.h"

#include "db/common/desktop_host.h"
#include "db/common/file_ops.h"
#include "db/common/string_utils.h"
#include "platform/datetime.h"
#include "platform/durable_file.h"
#include "platform/folders.h"
#include "platform/sjis.h"
#include "platform/system_error_text.h"
#include "print/model/engine_state.h"
#include "print/model/engine_utils.h"
#include "print/model/kestrane_text.h"

#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fcntl.h>
#include <unistd.h>

namespace {

std::string Upper(std::string s)
{
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

std::string Hex6(TColor c)
{
    // Pads to six digits but does not cut: 255 gives "0000FF", and a value above FFFFFF prints
    // with more digits.
    return FormatText("%06X", static_cast<unsigned>(c));
}

// Bytes gathered before they go to the file.
constexpr std::size_t kWriteChunk = 64 * 1024;

std::string FileError(const std::string& what, const std::string& file, int err)
{
    return "印刷データファイル「" + file + "」を" + what + "できませんでした（" + platform::SystemErrorText(err) +
           "）。\r保存先のフォルダと空き容量を確かめてください。";
}

void RemoveIfExists(const std::string& file)
{
    // The error code keeps a failed removal from raising; Drop calls this, and Drop also runs in
    // the destructor, where an exception would end the program.
    std::error_code ec;
    if (!file.empty()) std::filesystem::remove(file, ec);
}

}  // namespace

std::string MakeTempDataFileName(const std::string& folder)
{
    std::string pattern = platform::JoinPath(folder, "~XXXXXX");
    // mkstemp replaces the X characters inside pattern and creates the file in one step, so no
    // other process can take the name in between. The empty file stays behind to hold it.
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0) throw KestraneFileError(FileError("作成", pattern, errno));
    ::close(fd);
    return pattern;
}

TKestrane::TKestrane()
{
    SetOcrFontName("");
    // Run on the default format to set pageBangoCount_, which starts at 0: "(%d/%d)" gives 2.
    SetPageBangoFormat(pageBangoFormat_);
    PageBango = false;
    TVDBPrint* vdb = PrintEngine.VdbPrint.get();
    if (vdb && !vdb->NoPrinter) {
        // A printer that cannot be queried must not stop the report from being built; the error is
        // logged and PrinterNum stays -1.
        try {
            if (!vdb->Printers().PrinterNames().empty()) PrinterNum = vdb->Printers().PrinterIndex();
        } catch (const std::exception& e) {
            WriteKestraneError("Kestrane.Create", e.what());
        }
    }
}

TKestrane::~TKestrane()
{
    Drop();
}

// ---- Properties with a write rule --------------------------------------------------

void TKestrane::SetOcrFontName(const std::string& name)
{
    // A name that is not installed leaves the current font as it is. Only the empty name starts
    // the choice below, whose last resort is taken without asking whether it is installed.
    if (!name.empty()) {
        if (InstalledFont(name)) ocrFontName_ = name;
        return;
    }
    if (InstalledFont("OCR-B")) ocrFontName_ = "OCR-B";
    else if (InstalledFont("OCRB")) ocrFontName_ = "OCRB";
    else ocrFontName_ = "ＭＳ ゴシック";
}

void TKestrane::SetCopie(int n)
{
    // Like most setters here, this ignores a value out of range and keeps the previous one,
    // without telling the caller.
    if (n >= 1 && n <= 99) copie_ = n;
}

void TKestrane::SetZoom(int n)
{
    if (n >= 5 && n <= 20) zoom_ = n;
}

void TKestrane::SetScale(int n)
{
    if (n >= 50 && n <= 150) scale_ = n;
}

void TKestrane::SetPrintQuality(int n)
{
    // The start value 0 lies outside this range, so it cannot be set again once replaced; the same
    // holds for duplex_.
    if (n >= -4 && n <= -1) printQuality_ = n;
}

void TKestrane::SetColorMode(int n)
{
    colorMode_ = n > 2 ? 0 : n;
}

void TKestrane::SetDuplex(int n)
{
    if (n >= 1 && n <= 3) duplex_ = n;
}

void TKestrane::SetCollate(int n)
{
    if (n == 0 || n == 1) collate_ = n;
}

namespace {
// A ratio in per mille: -50..50 is a correction of 1000.
int RatioOf(int n)
{
    // So -20 gives 980, 1020 stays 1020, and 200, which is in neither range, gives 1000.
    if (n >= -50 && n <= 50) return 1000 + n;
    if (n >= 950 && n <= 1050) return n;
    return 1000;
}
}  // namespace

void TKestrane::SetVRATIO(int n)
{
    vRatio_ = RatioOf(n);
}

void TKestrane::SetHRATIO(int n)
{
    hRatio_ = RatioOf(n);
}

void TKestrane::SetPageBangoFormat(const std::string& format)
{
    // Only a "%" directly followed by d or D counts: "%d of %d" gives 2, "%3d" gives 0. A count
    // other than 1 or 2 leaves trial empty, and the format is refused just like one that
    // FormatInts cannot apply.
    pageBangoCount_ = CountText(Upper(format), "%D");
    std::optional<std::string> trial;
    if (pageBangoCount_ == 1) trial = FormatInts(format, {1});
    else if (pageBangoCount_ == 2) trial = FormatInts(format, {1, 1});
    if (trial) {
        pageBangoFormat_ = format;
    } else {
        // A refused format also turns page numbering off, so a caller that wants numbers sets
        // PageBango after the format.
        PageBango = false;
        pageBangoFormat_ = "(%d/%d)";
    }
}

// ---- The print-data file ------------------------------------------------------------

void TKestrane::OpenDataFile(bool useTempName)
{
    // A file still being written from an earlier call is given up here, not finished.
    Drop();
    if (useTempName) {
        DataFile = MakeTempDataFileName(platform::ExtractFileDir(DataFile));
        // Remembered so that Drop can delete the empty file if the data never gets into place.
        // DataFile itself now holds the new name and keeps it after a Drop.
        madeEmpty_ = DataFile;
    }
    auto out = std::make_unique<platform::DurableFileWriter>(DataFile);
    if (const int err = out->Error(); err != 0) {
        Drop();
        throw KestraneFileError(FileError("作成", DataFile, err));
    }
    // out_ must be set before WriteHeader, because Write raises when there is no open file.
    out_ = std::move(out);
    headerWritten_ = false;
    WriteHeader();
}

// One line of the file; a line end inside a caller's text (a text, a font
// or colour word, a title, a folder) becomes a blank, so that it cannot end
// the record or start another.
void TKestrane::Write(const std::string& line)
{
    if (!out_) throw KestraneFileError(FileError("書き込み", DataFile, EBADF));
    // The order matters: line ends become blanks and characters without a Shift-JIS form are
    // replaced while the text is still UTF-8, and only then is it converted.
    buffered_ += platform::Utf8ToSjis(PrintableText(OneLineText(line)));
    buffered_ += "\r\n";
    // The buffer may pass 64 KB by part of a line; what remains below the limit is written by
    // CloseDataFile.
    if (buffered_.size() >= kWriteChunk) WriteBuffered();
}

// Hands the gathered bytes to the file; the writer keeps the first failure,
// so that the file cannot be put in place after it.
void TKestrane::WriteBuffered()
{
    const int err = out_->Write(buffered_);
    // Emptied before the error is raised, so that the same bytes are not handed over a second
    // time.
    buffered_.clear();
    if (err != 0) throw KestraneFileError(FileError("書き込み", DataFile, err));
}

void TKestrane::WriteHeader()
{
    // Written once per file. OpenDataFile already calls this, so a property changed after opening
    // no longer reaches the header, though CopyInto still passes it to the preview or printout.
    if (headerWritten_) return;
    const platform::DateParts today = platform::DecodeDate(platform::Today());
    // 61 stars and the nine characters of "*KESTRANE" make a first line of 70 characters; the
    // closing line has the same length.
    const std::string stars(61, '*');
    Write("*KESTRANE" + stars);
    Write("*[SETTING]");
    Write("*PATH=" + platform::ExtractFileDir(DataFile));
    Write(std::string("*VERSION=") + KestraneVersion);
    Write(FormatText("*DATE=%04d/%02d/%02d", today.year, today.month, today.day));
    Write("*TITLE=" + Title);
    Write("*FORMFILE=" + FormFile);
    Write(FormatText("*PAPERSIZE=%d", PaperSize));
    Write(FormatText("*OUTPUTPAPER=%d", OutPutPaper));
    Write(FormatText("*ORIENTATION=%d", Orientation));
    Write(FormatText("*TOPMARGIN=%d", TopMargin));
    Write(FormatText("*LEFTMARGIN=%d", LeftMargin));
    Write(FormatText("*FORMTOPMARGIN=%d", FormTopMargin));
    Write(FormatText("*FORMLEFTMARGIN=%d", FormLeftMargin));
    Write("*NETC1=$" + Hex6(NetColor1));
    Write("*NETC2=$" + Hex6(NetColor2));
    Write("*USERC1=$" + Hex6(UserColor1));
    Write("*USERC2=$" + Hex6(UserColor2));
    Write(std::string("*FORMPRINT=") + BoolText(PrintFom));
    Write(FormatText("*COPIES=%d", copie_));
    Write(std::string("*PAGENOSWITCH=") + BoolText(PageBango));
    Write(FormatText("*PAGENOLEFT=%d", PageBangoLeft));
    Write(FormatText("*PAGENOTOP=%d", PageBangoTop));
    Write(FormatText("*PAGENOALIGNMENT=%d", pageBangoAlignment_));
    Write("*PAGENOFORMAT=" + pageBangoFormat_);
    Write(stars + "KESTRANE*");
    headerWritten_ = true;
}

void TKestrane::PutText(int x, int y, const std::string& text, const std::string& fontName, int fontSize,
                        const std::string& style, const std::string& colour, const std::string& background,
                        const std::string& align, int width)
{
    WriteTextRecord(x, y, text, fontName, fontSize, style, colour, background, Upper(align), 0, width);
}

void TKestrane::WriteTextRecord(int x, int y, const std::string& text, const std::string& fontName, int fontSize,
                                const std::string& style, const std::string& colour, const std::string& background,
                                const std::string& align, int flag, int width)
{
    // Semicolons separate the fields, so those in the text become colons. Unprintable characters
    // are replaced before the fitting below, since the replacement can change the byte width that
    // is counted there.
    std::string s = PrintableText(ColonText(text));
    const std::string upperAlign = Upper(align);
    // Width 0 and centred text are left unfitted. "abc" at width 5 becomes "  abc" for RIGHT and
    // "abc  " for the other alignments.
    if (width != 0 && upperAlign != "CENTER") s = upperAlign == "RIGHT" ? FitTextRight(s, width) : FitTextLeft(s, width);
    Write("TEXT;" + std::to_string(x) + ";" + std::to_string(y) + ";" + s + ";" + fontName + ";" +
          std::to_string(fontSize) + ";" + style + ";" + colour + ";" + OnOffText(background) + ";" + upperAlign +
          ";0;" + std::to_string(flag) + ";");
}

void TKestrane::PutLine(int x1, int y1, int x2, int y2, int width, int penStyle, const std::string& colour,
                        bool emphasised)
{
    // Both record words contain "LINE", which is what ReadPageLines searches for when it decides
    // whether a page gets its number.
    Write(FormatText("%s;%d;%d;%d;%d;%d;%d;", emphasised ? "ELINE" : "LINE", x1, y1, x2, y2, width, penStyle) + colour +
          ";");
}

void TKestrane::PutBox(int x1, int y1, int x2, int y2, int width, int penStyle, const std::string& lineColour,
                       const std::string& fillColour, int brushStyle)
{
    Write(FormatText("BOX;%d;%d;%d;%d;%d;%d;", x1, y1, x2, y2, width, penStyle) + lineColour + ";" + fillColour + ";" +
          std::to_string(brushStyle) + ";");
}

void TKestrane::NewPage()
{
    ++PageNo;
    // With BlankPage set, each page gets a box of one unit before its end, so that even a page
    // without other records holds something to draw.
    if (BlankPage != 0) PutBox(100, 100, 101, 101, 0, 0, "黒", "白", 1);
    // This record is where ReadPageLines ends a page.
    Write("E;");
}

void TKestrane::CloseDataFile()
{
    headerWritten_ = false;
    if (!out_) return;
    // The last partial buffer goes out first. The writer keeps its first failure, so an error from
    // an earlier Write shows up again here and Commit is not reached.
    int err = out_->Write(buffered_);
    buffered_.clear();
    if (err == 0) err = out_->Commit();
    if (err != 0) {
        Drop();
        throw KestraneFileError(FileError("保存", DataFile, err));
    }
    out_.reset();
    // The name now belongs to finished data; left set, it would make the next Drop, at the latest
    // the destructor's, delete the file.
    madeEmpty_.clear();
}

void TKestrane::AbandonDataFile() { Drop(); }

void TKestrane::Drop()
{
    out_.reset();   // removes the file beside DataFile
    buffered_.clear();
    headerWritten_ = false;
    if (!madeEmpty_.empty()) RemoveIfExists(madeEmpty_);
    madeEmpty_.clear();
}

// ---- Preview and print ------------------------------------------------------------------

void TKestrane::CopyInto(TPKVXDEF& b) const
{
    b.FormFile = FormFile;
    b.DataFile = DataFile;
    b.Title = Title.empty() ? std::string("KESTRANE-") + KestraneVersion : Title;
    b.PaperName = PaperName;
    // Reads b.Title, so it must follow the Title line: with both titles empty the document gets
    // the "KESTRANE-" name too.
    b.DocTitle = DocTitle.empty() ? b.Title : DocTitle;
    b.OcrGreen = OcrGreen;
    b.OcrBlue = OcrBlue;
    b.OcrBrown = OcrBrown;
    b.OcrPink = OcrPink;
    b.OcrOrange = OcrOrange;
    b.OcrViolet = OcrViolet;
    b.OcrPurple = OcrPurple;
    b.Orientation = Orientation;
    b.PaperSize = PaperSize;
    b.OutPutPaper = OutPutPaper;
    b.LeftMargin = LeftMargin;
    b.TopMargin = TopMargin;
    // Passed on as a difference: a left margin of 100 and an even-page margin of 150 give 50. An
    // even-page margin of 0 means no shift.
    b.EvenLeftShift = EvenLeftMargin == 0 ? 0 : EvenLeftMargin - LeftMargin;
    b.LeftCorrect = LeftCorrect;
    b.TopCorrect = TopCorrect;
    b.FormLeftMargin = FormLeftMargin;
    b.FormTopMargin = FormTopMargin;
    b.PrintFom = PrintFom;
    b.PrnDlg = PrnDlg;
    b.Copies = copie_;
    b.PrinterNum = PrinterNum;
    b.NetColor1 = NetColor1;
    b.NetColor2 = NetColor2;
    b.UserColor1 = UserColor1;
    b.UserColor2 = UserColor2;
    b.Zoom = zoom_;
    b.SizeChange = SizeChange;
    b.PaperLength = PaperLength;
    b.PaperWidth = PaperWidth;
    b.Scale = scale_;
    b.PrintQuality = printQuality_;
    b.ColorMode = colorMode_;
    b.Duplex = duplex_;
    b.Collate = collate_;
    b.VRatio = vRatio_;
    b.HRatio = hRatio_;
    b.ModeSw = ModeSw;
    b.Permit = Permit;
    b.CurrentPage = CurrentPage;
    b.ImageOut = ImageOut;
    b.GrayScale = GrayScale;
    b.PageBango.Switch = PageBango;
    b.PageBango.Left = PageBangoLeft;
    b.PageBango.Top = PageBangoTop;
    b.PageBango.Format = pageBangoFormat_;
    b.PageBango.Count = pageBangoCount_;
    b.PageBango.FontName = PageBangoFontName;
    b.PageBango.FontSize = PageBangoFontSize;
    b.PageBango.Alignment = pageBangoAlignment_;
    b.PrevPaperButton = PrevPaperButton;
    b.NextPaperButton = NextPaperButton;
}

// Deletes the files when asked and takes back the printer the user chose.
void TKestrane::AfterRun(const std::string& dataFile)
{
    if (DelFile) {
        // A long list's print data is large: its removal waits for the disk, off the window thread.
        const std::string chart = platform::JoinPath(platform::ExtractFileDir(dataFile), "CHART.WMF");
        // The lambda holds chart and this by reference, so it relies on RunOffWindow returning
        // only after the work is done.
        DesktopHost().RunOffWindow([&] {
            if (!DataFile.empty()) RemoveFileQuietly(DataFile);
            RemoveFileQuietly(chart);
        });
    }
    TVDBPrint* vdb = PrintEngine.VdbPrint.get();
    if (vdb && !vdb->NoPrinter) {
        try {
            // Stored in both places, so that the next run starts from the user's choice; a copy
            // count below 1 is ignored.
            PrinterNum = KvxDef.PrinterNum = vdb->Printers().PrinterIndex();
            const int copies = vdb->Printers().GetDevMode().Copies;
            if (copies >= 1) copie_ = KvxDef.Copies = copies;
        } catch (const std::exception& e) {
            WriteKestraneError("Kestrane.Printer", e.what());
        }
    }
    // Page numbering lasts for one run; a report must switch it on again before the next.
    PageBango = false;
}

bool TKestrane::Preview()
{
    // The preview works on the shared KvxDef, which PageNumberLine also reads, whereas Print fills
    // a block of its own.
    CopyInto(KvxDef);
    try {
        previewCloseNum_ = PrintEngine.Entries ? PrintEngine.Entries->RunPreview(KvxDef) : 0;
    } catch (const std::exception& e) {
        WriteKestraneError("Kestrane.Preview", e.what());
        previewCloseNum_ = 0;
    }
    // Reached after a failed run as well, so with DelFile on the data file is deleted in that case
    // too.
    AfterRun(KvxDef.DataFile);
    return previewCloseNum_ != 0;
}

bool TKestrane::Print()
{
    TPKVXDEF block;
    CopyInto(block);
    try {
        const int result = PrintEngine.Entries ? PrintEngine.Entries->RunPrint(block) : 0;
        // Any nonzero result is stored as 1, while Preview keeps the number it was given.
        previewCloseNum_ = result != 0 ? 1 : 0;
    } catch (const std::exception& e) {
        WriteKestraneError("Kestrane.Print", e.what());
        previewCloseNum_ = 0;
    }
    AfterRun(block.DataFile);
    return previewCloseNum_ != 0;
}
