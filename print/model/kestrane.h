#pragma once
// The print component: a report sets its properties, writes one print-data
// file through it (a header, then drawing records page by page) and asks for a
// preview or a printout. The file is Shift-JIS with CR LF line ends; it is
// written beside its name and put in place by CloseDataFile, only when every
// byte of it was written.
#include "print/model/kvx_def.h"

#include <memory>
#include <stdexcept>
#include <string>

namespace platform {
class DurableFileWriter;
}

// A print-data file that cannot be created or written.
class KestraneFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TKestrane {
public:
    // Every property gets its start value; PrinterNum the selected printer's
    // index when the engine has a printer, else -1.
    TKestrane();
    ~TKestrane();   // an open file is dropped (its name keeps what it held before)
    TKestrane(const TKestrane&) = delete;
    TKestrane& operator=(const TKestrane&) = delete;

    // Properties stored as set.
    std::string DataFile, FormFile, Title, DocTitle;
    TColor OcrGreen = kOcrGreen, OcrBlue = kOcrBlue, OcrBrown = kOcrBrown, OcrPink = kOcrPink,
           OcrOrange = kOcrOrange, OcrViolet = kOcrViolet, OcrPurple = kOcrPurple;
    int Orientation = 0;            // 0 portrait, 1 landscape
    int PaperSize = DMPAPER_A4;
    int OutPutPaper = 0;
    std::string PaperName = "A4";
    int LeftMargin = 0, TopMargin = 0, EvenLeftMargin = 0, LeftCorrect = 0, TopCorrect = 0,
        FormLeftMargin = 0, FormTopMargin = 0;   // 1/10 mm
    int PageNo = 1;                 // NewPage adds 1
    bool PrintFom = true, PrnDlg = true;
    int PrinterNum = -1;
    int BinNum = 0;
    TColor NetColor1 = kNetColorDefault, NetColor2 = kNetColorDefault, UserColor1 = 0, UserColor2 = 0;
    bool SizeChange = false;
    int PaperLength = 2970, PaperWidth = 2100;   // 1/10 mm
    bool ModeSw = false, Permit = true;
    int PosCenter = 0;
    bool CurrentPage = true, ImageOut = false;
    int LineMaxCount = 0;
    bool DelFile = true;
    int BlankPage = 0;
    bool GrayScale = false;
    bool PageBango = false;
    int PageBangoLeft = 0, PageBangoTop = 0;
    std::string PageBangoFontName = "ＭＳ 明朝";
    int PageBangoFontSize = 10;
    bool PrevPaperButton = false, NextPaperButton = false;

    // Properties with a write rule.
    const std::string& OcrFontName() const { return ocrFontName_; }
    void SetOcrFontName(const std::string& name);   // installed names; "" chooses again
    int Copie() const { return copie_; }
    void SetCopie(int n);                            // 1..99
    int Zoom() const { return zoom_; }
    void SetZoom(int n);                             // 5..20
    int Scale() const { return scale_; }
    void SetScale(int n);                            // 50..150
    int PrintQuality() const { return printQuality_; }
    void SetPrintQuality(int n);                     // -4..-1
    int ColorMode() const { return colorMode_; }
    void SetColorMode(int n);                        // above 2 becomes 0
    int Duplex() const { return duplex_; }
    void SetDuplex(int n);                           // 1..3
    int Collate() const { return collate_; }
    void SetCollate(int n);                          // 0 or 1
    int VRATIO() const { return vRatio_; }
    void SetVRATIO(int n);
    int HRATIO() const { return hRatio_; }
    void SetHRATIO(int n);
    const std::string& PageBangoFormat() const { return pageBangoFormat_; }
    void SetPageBangoFormat(const std::string& format);
    int PageBangoCount() const { return pageBangoCount_; }
    TAlignment PageBangoAlignment() const { return static_cast<TAlignment>(pageBangoAlignment_); }
    void SetPageBangoAlignment(TAlignment a) { pageBangoAlignment_ = a; }
    int PreviewCloseNum() const { return previewCloseNum_; }

    // The print-data file. Each raises KestraneFileError when the file cannot
    // be created or written. After a failed write the file is never put in
    // place: CloseDataFile raises again and DataFile keeps what it held.
    void OpenDataFile(bool useTempName);
    void WriteHeader();
    void PutText(int x, int y, const std::string& text, const std::string& fontName, int fontSize,
                 const std::string& style, const std::string& colour, const std::string& background,
                 const std::string& align, int width);
    void WriteTextRecord(int x, int y, const std::string& text, const std::string& fontName, int fontSize,
                         const std::string& style, const std::string& colour, const std::string& background,
                         const std::string& align, int flag, int width);
    void PutLine(int x1, int y1, int x2, int y2, int width, int penStyle, const std::string& colour, bool emphasised);
    void PutBox(int x1, int y1, int x2, int y2, int width, int penStyle, const std::string& lineColour,
                const std::string& fillColour, int brushStyle);
    void NewPage();
    void CloseDataFile();
    // Drops the file being written: DataFile keeps what it held before (an
    // empty file made for a temporary name goes too).
    void AbandonDataFile();
    bool IsOpen() const { return out_ != nullptr; }

    // Hand the settings to the preview or the print loop; True when a preview
    // was shown (printed). With DelFile the data file is deleted afterwards.
    bool Preview();
    bool Print();

private:
    void Write(const std::string& line);   // one line, UTF-8, ended with CR LF
    void WriteBuffered();
    void CopyInto(TPKVXDEF& block) const;
    void AfterRun(const std::string& dataFile);
    void Drop();

    std::string ocrFontName_;
    int copie_ = 1, zoom_ = 10, scale_ = 100, printQuality_ = 0, colorMode_ = 0, duplex_ = 0, collate_ = 0;
    int vRatio_ = 1000, hRatio_ = 1000;
    std::string pageBangoFormat_ = "(%d/%d)";
    int pageBangoCount_ = 0;
    int pageBangoAlignment_ = taRightJustify;
    int previewCloseNum_ = 0;

    std::unique_ptr<platform::DurableFileWriter> out_;   // the file beside DataFile being written
    std::string buffered_;                               // bytes not yet handed to out_
    std::string madeEmpty_;   // the empty file of a temporary name, until it is written
    bool headerWritten_ = false;
};

// A new unique file in folder, named "~" and six more characters; the file is
// created empty. Raises KestraneFileError when it cannot be made.
std::string MakeTempDataFileName(const std::string& folder);
