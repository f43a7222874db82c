/*
 * Prints or previews the list of data sets. PrintDataListWithDialog gathers the settings, copies
 * them with the rows and their display order into a TPrDataList and starts PrintDataList, which
 * writes a temporary data file and then calls Print or Preview. Line asks PrintPageHeader for room
 * before it places a row, so page breaks follow from lines_ and linesPerPage_. The page measures
 * and the column table both depend on the orientation and must be changed together.
 */
#include "dataselect/forms/pr_data_list.h"

#include "dataselect/forms/data_sentaku_logic.h"
#include "db/common/accrecord.h"
#include "db/common/string_utils.h"
#include "db/fb_error_handler.h"
#include "print/model/kestrane.h"
#include "ui/wait_form.h"

#include <QColor>
#include <QPalette>
#include <QWidget>

#include <cmath>
#include <filesystem>

const std::array<const char*, 4> PrintFontNames = {"ＭＳ 明朝", "ＭＳ ゴシック", "ＭＳ Ｐ明朝", "ＭＳ Ｐゴシック"};

namespace {
// Columns (X) of portrait (0) and landscape (1); -1: no column.
struct Columns {
    // Year and period are the middles of their columns, since their texts are centred there; the
    // others are left edges.
    int number, code, name, year, period, folder;
};
// Landscape adds the code column and moves name and all after it 200 to the right, for example
// name from 250 to 450.
constexpr Columns kColumns[2] = {{170, -1, 250, 1050, 1350, 1600}, {170, 250, 450, 1250, 1550, 1800}};
}  // namespace

TPrDataList::TPrDataList() : Kestrane(std::make_unique<TKestrane>()) {}

TPrDataList::~TPrDataList() = default;

void TPrDataList::Text(int x, int y, const std::string& text, int size, const char* align)
{
    // A FontNo outside 0 to 3 falls back to the first font; the 4 must match the size of
    // PrintFontNames.
    const std::size_t font = PrintRec.FontNo >= 0 && PrintRec.FontNo < 4 ? static_cast<std::size_t>(PrintRec.FontNo) : 0;
    Kestrane->PutText(x, y, text, PrintFontNames[font], size, "", "黒", "OFF", align, 0);
}

void TPrDataList::Rule(int x1, int y1, int x2, int y2, int width, int penStyle)
{
    Kestrane->PutLine(x1, y1, x2, y2, width, penStyle, std::to_string(Kestrane->UserColor1), false);
}

// On return lines_ is the 1-based place on the page of the row about to be printed. With 55 lines
// per page, the call that finds 54 raises it to 55, and the next one starts a new page and sets it
// to 1.
void TPrDataList::PrintPageHeader()
{
    if (lines_ > 0 && lines_ <= linesPerPage_ - 1) {
        ++lines_;
        return;
    }
    // lines_ is 0 only before the first row, so no page change comes before the first page.
    if (lines_ > 0) Kestrane->NewPage();
    Text(static_cast<int>(std::lround(right_ / 2.0)), 150, ListKind == 0 ? "データリスト" : "共有データリスト",
         PrintRec.TitleSize, "CENTER");
    Text(right_, 250, FormatText("PAGE %4d", page_), PrintRec.HeadSize, "RIGHT");
    Rule(150, 300, right_, 300, 4, 0);
    if (Orientation == 0 || Orientation == 1) {
        const Columns& c = kColumns[Orientation];
        Text(180, 325, "No", PrintRec.HeadSize, "LEFT");
        if (c.code >= 0) Text(c.code, 325, "コード", PrintRec.HeadSize, "LEFT");
        Text(c.name, 325, "データリスト名", PrintRec.HeadSize, "LEFT");
        Text(c.year, 325, "会計年度", PrintRec.HeadSize, "CENTER");
        Text(c.period, 325, "会計期間", PrintRec.HeadSize, "CENTER");
        Text(c.folder, 325, "データフォルダ", PrintRec.HeadSize, "LEFT");
    }
    Rule(150, 390, right_, 390, 4, 0);
    // The closing rule is drawn with the heading, so a last page that is only partly filled has it
    // too.
    Rule(150, bottom_, right_, bottom_, 4, 0);
    lines_ = 1;
    ++page_;
}

void TPrDataList::Line(const TDataListRec& rec, const std::string& number)
{
    PrintPageHeader();
    // Row 1 stands at 405. The last portrait row, 55, stands at 2781 and the last landscape row,
    // 35, at 1901, both above bottom_ (2820 and 1945). A larger pitch or more lines would run past
    // that rule.
    const int y = (lines_ - 1) * 44 + 405;
    const Columns& c = kColumns[Orientation == 1 ? 1 : 0];
    const int size = PrintRec.BodySize;
    if (!number.empty()) Text(c.number, y, number, size, "LEFT");
    if (c.code >= 0) Text(c.code, y, rec.DATACODE, size, "LEFT");
    Text(c.name, y, rec.DispName, size, "LEFT");
    // Year and period appear only when ENTTEXT has text and NENDO is at least 1; otherwise both
    // columns get empty texts.
    if (rec.ENTTEXT.empty()) {
        Text(c.year, y, "", size, "LEFT");
        Text(c.period, y, "", size, "LEFT");
    } else if (rec.NENDO < 1) {
        Text(c.year, y, "", size, "CENTER");
        Text(c.period, y, "", size, "CENTER");
    } else {
        Text(c.year, y, FormatText("%d 期", rec.NENDO), size, "CENTER");
        Text(c.period, y, rec.KikanText, size, "CENTER");
    }
    Text(c.folder, y, ReplaceRootWithTilde(rec.PASNAME, SystemDef.DataRootFolder), size, "LEFT");
    // The last row of a full page has no rule of its own, as the bottom rule closes the page.
    if (lines_ < linesPerPage_) Rule(150, y + 34, right_, y + 34, 0, 2);
}

void TPrDataList::PrintDataList(bool print, int, int)
{
    PrintRec.BodySize = 9;
    // Both counters start afresh here, so the same object can print again.
    lines_ = 0;
    page_ = 1;
    const bool landscape = Orientation == 1;
    linesPerPage_ = landscape ? 35 : 55;
    right_ = landscape ? 2820 : 2000;
    bottom_ = landscape ? 1945 : 2820;

    TKestrane& k = *Kestrane;
    k.Title = "印刷プレビュー";
    // Without a temporary folder of the system the list goes to the platform's one.
    std::string folder = SystemDef.WinTempFolder;
    if (folder.empty()) folder = std::filesystem::temp_directory_path().string();
    k.DataFile = folder + "/データリスト.TMP";
    k.FormFile.clear();
    k.PaperSize = DMPAPER_A4;
    k.Orientation = Orientation;
    k.TopMargin = 0;
    k.LeftMargin = 0;
    k.SetZoom(10);
    k.UserColor1 = k.UserColor2 = 0;
    k.NetColor1 = SystemDef.NetColor1;
    k.NetColor2 = SystemDef.NetColor2;
    ApplyPrintColorMode(PrintRec.ColorMode, k);
    k.PrintFom = false;
    k.ModeSw = false;
    k.Permit = true;

    // A long list is written off the window thread under the wait form.
    RunUnderWaitForm(nullptr, "印刷中", "印刷データの作成中、しばらくお待ちください…", [&] {
        k.OpenDataFile(true);
        try {
            k.WriteHeader();
            for (std::size_t i = 0; i < DispIndex.size(); ++i) {
                // DispIndex gives the order and choice of rows; an entry outside Rows is skipped.
                // With an empty DispIndex no heading is written either, because only Line asks for
                // one.
                const int row = DispIndex[i];
                if (row < 0 || row >= static_cast<int>(Rows.size())) continue;
                const TDataSentakuRec& r = Rows[static_cast<std::size_t>(row)];
                // For a ListKind other than 0 the number is the place in DispIndex, so a skipped
                // entry leaves a gap: {2, 9, 0} with three rows prints the numbers 1 and 3.
                Line(r, FormatText("%3d", ListKind == 0 ? r.REC : static_cast<int>(i) + 1));
                // Children follow their parent without a number, and each takes a line of the page
                // count.
                for (const TDataListRec& child : r.Children) Line(child, "");
            }
        } catch (...) {
            // A list cut short is never put in place (nor left behind).
            k.AbandonDataFile();
            throw;
        }
        k.CloseDataFile();
    });
    if (print)
        k.Print();
    else
        k.Preview();
}

void PrintDataListWithDialog(QWidget* owner, const TDataListPrintRequest& request,
                             const std::function<int(TDataSentakuPrintDlg&)>& runDialog)
{
    TDefaultPrintRec rec;
    TPrintDlgBox::InitDefaultPrintRec(rec);
    rec.StyleName = "DataSentakuList";
    int pressed = 0, orientation = 0;
    {
        TDataSentakuPrintDlg dlg(owner);
        // The dialog works on rec through this pointer, so rec is declared outside the block and
        // outlives the dialog.
        dlg.PrintRec = &rec;
        dlg.CaptionText = QString::fromStdString(request.Caption);
        dlg.MessageText = QString::fromStdString(request.Message);
        const QColor text = owner ? owner->palette().color(QPalette::WindowText) : QColor(Qt::black);
        // Red goes into the low byte, then green, then blue: red 255, green 128, blue 0 gives
        // 33023.
        dlg.MessageColor = text.red() | (text.green() << 8) | (text.blue() << 16);
        dlg.setToolTip(QStringLiteral(
            "［OK］を押すとﾃﾞｰﾀ選択ﾘｽﾄの印刷を実行します。印刷ｲﾒｰｼﾞを確認する場合は［ﾌﾟﾚﾋﾞｭｰ］を押します。|"
            "［OK］を押すとﾃﾞｰﾀ選択ﾘｽﾄの印刷を実行します。印刷ｲﾒｰｼﾞを確認する場合は［ﾌﾟﾚﾋﾞｭｰ］を押します。"));
        dlg.ShowPreview = true;
        dlg.ApplySettings(1);
        if (runDialog(dlg) != QDialog::Accepted) return;
        // Copied out because the dialog is destroyed at the end of this block, before any printing
        // starts.
        pressed = dlg.PressedButton;
        orientation = dlg.Orientation;
    }
    // 1 prints and 2 previews; any other button ends here even when the dialog was accepted.
    if (pressed != 1 && pressed != 2) return;
    try {
        TPrDataList list;
        list.PrintRec = rec;
        list.ListKind = request.ListKind;
        // A null pointer leaves the list empty. The rows are copied, so printing does not touch
        // the caller's data.
        if (request.Rows) list.Rows = *request.Rows;
        if (request.DispIndex) list.DispIndex = *request.DispIndex;
        list.Orientation = orientation;
        list.PrintDataList(pressed == 1);
    } catch (const std::exception& e) {
        ShowErrorDetail(request.FailText, e.what(), platform::MsgType::Error);
    }
}
