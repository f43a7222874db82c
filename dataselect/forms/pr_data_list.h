#pragma once
// The printed data list of a data-selection dialog: the rows it shows, with
// their children, written as a print-data file and previewed or printed.
#include "dataselect/data_sentaku.h"
#include "print/print_dialogs.h"

#include <array>
#include <functional>
#include <memory>
#include <string>

class TKestrane;

// The print fonts a report chooses by FontNo (the renderer maps them to
// installed fonts).
extern const std::array<const char*, 4> PrintFontNames;

class TPrDataList {
public:
    TPrDataList();
    ~TPrDataList();
    TPrDataList(const TPrDataList&) = delete;
    TPrDataList& operator=(const TPrDataList&) = delete;

    std::unique_ptr<TKestrane> Kestrane;
    int ListKind = 0;   // 0 the data list, otherwise the shared list
    TDefaultPrintRec PrintRec;
    TDataSentakuRecArray Rows;
    TDataSentakuRecDispArray DispIndex;   // indexes into Rows, in print order
    int Orientation = 0;                  // 0 portrait, 1 landscape

    // Writes the print-data file, then prints it (print) or previews it.
    void PrintDataList(bool print, int = 0, int = 0);
    // Before each line: the page break and the page heading when a page is full.
    void PrintPageHeader();

private:
    void Text(int x, int y, const std::string& text, int size, const char* align);
    void Rule(int x1, int y1, int x2, int y2, int width, int penStyle);
    void Line(const TDataListRec& rec, const std::string& number);

    int lines_ = 0, page_ = 1;
    int linesPerPage_ = 55, right_ = 2000, bottom_ = 2820;
};

// The print of a dialog's list: the list's print dialog (caption and message
// as given, shown through runDialog), then the list printed (OK) or previewed.
// A failed print is reported with failText.
struct TDataListPrintRequest {
    std::string Caption, Message, FailText;
    int ListKind = 0;
    const TDataSentakuRecArray* Rows = nullptr;
    const TDataSentakuRecDispArray* DispIndex = nullptr;
};
void PrintDataListWithDialog(QWidget* owner, const TDataListPrintRequest& request,
                             const std::function<int(TDataSentakuPrintDlg&)>& runDialog);
