// The wizard's steps: the checks of each page before the next (data set,
// period, output file), the period's dates, the summary, the data-set choice
// and the output file's dialog.
#include "app/form1.h"
#include "app/form1_detail.h"

#include "db/common/string_utils.h"
#include "db/common/date_styles.h"
#include "db/common/message_dialogs.h"
#include "db/common/dates.h"
#include "db/data_infomation.h"
#include "db/data_module.h"
#include "ui/qt_convert.h"
#include "ui/xkikanpanel.h"
#include "ui/xplbutton.h"
#include "db/common/accrecord.h"
#include "platform/dialogs.h"
#include "platform/folders.h"
#include "ui/key_nav.h"
#include "ui/xwizard.h"

#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>

#include <array>
#include <cerrno>
#include <climits>
#include <filesystem>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// The file system's limit for a path or a name below folder (pathconf of its
// nearest folder that exists), or fallback where it tells none.
long FileSystemLimit(const std::string& folder, int name, long fallback)
{
    std::string at = folder.empty() ? std::string("/") : folder;
    for (;;) {
        struct stat st{};
        if (::stat(at.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) break;
        const std::string up = platform::ExtractFileDir(at);
        if (up.empty() || up == at) {
            at = "/";
            break;
        }
        at = up;
    }
    const long limit = ::pathconf(at.c_str(), name);
    return limit > 0 ? limit : fallback;
}

// The warning when the path or one of its names is longer than the file
// system takes (counted in bytes, as it counts them); empty when it fits.
std::string LengthProblem(const std::string& file, const char* button)
{
    const std::string folder = platform::ExtractFileDir(file);
    const std::string again = std::string("[") + button + "]をクリックしてください。\r";
    // The limit counts the closing NUL.
    const long pathMax = FileSystemLimit(folder, _PC_PATH_MAX, PATH_MAX) - 1;
    if (static_cast<long>(file.size()) > pathMax)
        return FormatText("中間ファイルのパスが長すぎます（%zuバイト）。\r", file.size()) +
               FormatText("ファイルシステムの上限は%ldバイトです。\r", pathMax) +
               "短いフォルダまたは名前を指定してから" + again;
    const long nameMax = FileSystemLimit(folder, _PC_NAME_MAX, NAME_MAX);
    std::size_t start = 0;
    while (start <= file.size()) {
        std::size_t end = file.find('/', start);
        if (end == std::string::npos) end = file.size();
        const std::size_t bytes = end - start;
        if (static_cast<long>(bytes) > nameMax) {
            const bool last = end == file.size();
            return FormatText(last ? "中間ファイルの名前が長すぎます（%zuバイト）。\r"
                                   : "中間ファイルのフォルダ名が長すぎます（%zuバイト）。\r",
                              bytes) +
                   FormatText("ファイルシステムの上限は%ldバイトです。\r", nameMax) +
                   (last ? "短い名前を指定してから" : "短い名前のフォルダを指定してから") + again;
        }
        start = end + 1;
    }
    return {};
}

}  // namespace

namespace form1detail {

std::string OutputFileProblem(const std::string& file, const char* button)
{
    // Before the folder: a name too long would read as a folder not found.
    if (std::string tooLong = LengthProblem(file, button); !tooLong.empty()) return tooLong;
    const std::string folder = platform::ExtractFileDir(file);
    const std::string shown = folder.empty() ? std::string("/") : folder;
    const std::string again = std::string("フォルダを確かめてから[") + button + "]をクリックしてください。\r";
    struct stat st{};
    if (::stat(shown.c_str(), &st) != 0) {
        if (errno == ENOTDIR) return "中間ファイルを作成する場所がフォルダではありません。\r" + shown + "\r" + again;
        if (errno == EACCES) return "中間ファイルを作成するフォルダに書き込む権限がありません。\r" + shown + "\r" + again;
        return "中間ファイルを作成するフォルダが見つかりません。\r" + shown + "\r" + again;
    }
    if (!S_ISDIR(st.st_mode)) return "中間ファイルを作成する場所がフォルダではありません。\r" + shown + "\r" + again;
    // The file is written beside and renamed: the folder must take new files.
    if (::access(shown.c_str(), W_OK | X_OK) != 0)
        return "中間ファイルを作成するフォルダに書き込む権限がありません。\r" + shown + "\r" + again;
    if (::stat(file.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
        return "中間ファイルと同じ名前のフォルダがあります。\r" + file + "\r" + "別のファイル名を指定してから[" + button +
               "]をクリックしてください。\r";
    return {};
}

}  // namespace form1detail

using form1detail::OutputFileProblem;
using form1detail::SetLines;

namespace {

// Month of the fiscal year (1-12) of each cell of the 16-cell scheme.
constexpr std::array<int, 16> CellMonth{1, 2, 3, 3, 4, 5, 6, 6, 7, 8, 9, 9, 10, 11, 12, 12};

int MonthOfCell(int cell) { return cell >= 0 && cell < 16 ? CellMonth[static_cast<size_t>(cell)] : 1; }
bool IsSettlementCell(int cell) { return cell == 3 || cell == 7 || cell == 11 || cell == 15; }

}  // namespace

void TForm1::Wizard1NextClicking(QObject*, bool, bool& allowChange)
{
    allowChange = false;
    const QString page = Wizard1->ActivePage();
    if (page == "page2") {
        allowChange = CheckDataPage();
    } else if (page == "page3") {
        MoveStartOffSettlement();
        if (PeriodDate("END") < platform::EncodeDate(2019, 10, 1)) {
            InitMessage2Info(2, MessageInfo);
            MessageInfo.Lines[0].Text = "指定した集計期間は本連動コンポーネントの対象外の期間です。";
            MessageInfo.Lines[1].Text = "※本連動コンポーネントは令和元年度以降の申告書に対応しています";
            MessageInfo.Lines[1].Color = clRed;
            ShowMessageBox2(MessageInfo);
            return;
        }
        if (callerGiven_) BuildSummary();
        allowChange = true;
    } else if (page == "page4") {
        const std::string file = Edit4a->text().toStdString();
        if (file.empty() || platform::ExtractFileName(file).empty()) {
            platform::MessageDlg("中間ﾌｧｲﾙが指定されていません。\r指定してから[次へ]をｸﾘｯｸしてください。\r",
                                 platform::MsgType::Warning, platform::mbOK);
            SetWizardButtonCaption(Button2, Wizard1->NextButtonCap);
            return;
        }
        // A bare file name has no folder (it goes to the documents folder);
        // with "/" as the system drive an empty folder must not read as "/".
        const std::string folder = platform::ExtractFilePath(file);
        if (SystemDef.WinVersion > 5 && !folder.empty() &&
            platform::IncludeTrailingPathDelimiter(folder) == platform::IncludeTrailingPathDelimiter(SystemDrive)) {
            platform::MessageDlg(FormatText("ｼｽﾃﾑﾄﾞﾗｲﾌﾞ(%s)直下にﾌｧｲﾙは指定できません。", SystemDrive.c_str()) + "\r" +
                                     "別のﾄﾞﾗｲﾌﾞまたはﾌｫﾙﾀﾞを指定してから[次へ]をｸﾘｯｸしてください。" + "\r",
                                 platform::MsgType::Warning, platform::mbOK);
            SetWizardButtonCaption(Button2, Wizard1->NextButtonCap);
            return;
        }
        const std::string problem = OutputFileProblem(OutputFilePath(), "次へ");
        if (!problem.empty()) {
            platform::MessageDlg(problem, platform::MsgType::Warning, platform::mbOK);
            SetWizardButtonCaption(Button2, Wizard1->NextButtonCap);
            return;
        }
        BuildSummary();
        allowChange = true;
    } else {
        allowChange = true;
    }
}

bool TForm1::CheckDataPage()
{
    if (SystemDef.DataDir.empty() || listDataInfo->rowCount() == 0) {
        platform::MessageDlg("会計データの選択が行われていません。\r「データ選択を開く」ボタンを押して選択して下さい。",
                             platform::MsgType::Warning, platform::mbOK);
        btnDataSentaku->setFocus();
        return false;
    }
    // The start cell is AccInf's start-month cell, the end its year-end cell number.
    xKikanPanel3a->SetKikanDates(AccInf.KISHU, AccInf.KIMATU, AccInf.KAISI, AccInf.SIME);
    xKikanPanel3a->SetStno(AccInf.KaisiKikanIndex);
    xKikanPanel3a->SetEdno(AccInf.KimatuKikanNo);
    // The default tax basis is the company's own.
    if (AccInf.TAXDEFUH == 0) RadioButton3a->setChecked(true);
    else if (AccInf.TAXDEFUH == 1) RadioButton3b->setChecked(true);

    Export->AssignCompany(AccInf, SystemDef.DataDir);
    Export->Stno = AccInf.KaisiKikanIndex;
    Export->Edno = AccInf.KimatuKikanNo;
    Export->LastNo = AccInf.KimatuKikanNo;
    return true;
}

void TForm1::MoveStartOffSettlement()
{
    if (IsSettlementCell(xKikanPanel3a->Stno())) xKikanPanel3a->SetStno(xKikanPanel3a->Stno() - 1);
}

void TForm1::xKikanPanel3aMouseUp()
{
    if (!xKikanPanel3a->KikanMove()) xKikanPanel3a->SetStno(AccInf.KaisiKikanIndex);
    MoveStartOffSettlement();
}

namespace {
// Months on from the fiscal-year start of the period's last month.
int EndMonthOffset(const TxKikanPanel16& panel)
{
    const int ed = panel.Edno();
    if (panel.LastNo() != 15 && panel.LastNo() == ed) return MonthOfCell(ed - 1) - 1;
    return MonthOfCell(ed) - 1;
}
}  // namespace

TDateTime TForm1::PeriodDate(const std::string& which) const
{
    if (which == "START") return GetClosingDate(MonthOfCell(Export->Stno) - 1, Export->Sime, Export->Kishu);
    if (which == "END") return GetClosingDate(EndMonthOffset(*xKikanPanel3a), Export->Sime, Export->Kishu);
    return 0;
}

std::string TForm1::OutputFilePath() const
{
    // A bare file name is saved in the documents folder, where it is shown.
    const std::string file = Edit4a ? Edit4a->text().toStdString() : std::string();
    return platform::ExtractFilePath(file).empty() ? platform::JoinPath(DocumentsFolder, file) : file;
}

void TForm1::BuildSummary()
{
    TComDataExport& e = *Export;
    std::vector<std::string> l;
    l.push_back("【連動元情報】");
    l.push_back(FormatText(" 会社名        : %s", e.Komonsaki.c_str()));
    if (e.Nendo <= 0) l.push_back(FormatText(" 会計年度      : %s 期", "-"));
    else l.push_back(FormatText(" 会計年度      : %d 期", e.Nendo));
    l.push_back(FormatText(" 会計期間      : %s ～ %s", FormatDateKanji("yyyy年m月d日", 1, e.Kishu).c_str(),
                    FormatDateKanji("yyyy年m月d日", 1, e.Kimatu).c_str()));
    l.push_back("");
    l.push_back("【データ区分】");
    l.push_back(FormatText(" 法人個人区分  : %s", e.DataType == 2 ? "個人" : "法人"));
    l.push_back(FormatText(" 課税区分      : %s", e.TaxKanni != 0 ? "簡易" : "原則"));
    const char* method = e.CalcMethod == 0 ? "原則方式" : "積上方式";
    l.push_back(FormatText(" 売上税額計算  : %s", method));
    if (e.TaxKanni == 0) l.push_back(FormatText(" 仕入税額計算  : %s", method));
    l.push_back("");

    e.Stno = xKikanPanel3a->Stno();
    e.Edno = xKikanPanel3a->Edno();
    e.LastNo = xKikanPanel3a->LastNo();
    // fnGetTaxDefuh hands the value back unchanged.
    e.TaxDefuh = RadioButton3a->isChecked() ? e.TaxDefuh : 1;
    l.push_back("【計算条件】");
    const std::string start =
        FormatDateKanji("yyyy年m月", 1, GetClosingDate(MonthOfCell(e.Stno) - 1, e.Sime, e.Kishu));
    if (e.Stno == e.Edno) {
        l.push_back(" 計算対象期間  : " + start);
    } else {
        const std::string end = FormatDateKanji("yy年m月", 1, GetClosingDate(EndMonthOffset(*xKikanPanel3a), e.Sime, e.Kishu));
        l.push_back(" 計算対象期間  : " + start + " ～ " + end);
    }
    l.push_back("");

    if (!callerGiven_) {
        e.ExportFile = OutputFilePath();
        l.push_back("【中間ファイル】");
        l.push_back(" " + e.ExportFile);
        l.push_back("");
    }
    l.push_back("【制約事項】");
    l.push_back(" １）「課税標準額に対する消費税額の計算の特例の適用」には対応しておりません。");
    if (e.TaxKanni == 0) {
        l.push_back(" ２）以下の輸入消費税区分は連動を行いません。");
        l.push_back("       521～523　課税輸入");
        l.push_back("       571～573　課税輸入返還");
        l.push_back("       721～723　課税輸入");
        l.push_back("       771～773　課税輸入返還");
    }
    Memo5b->clear();
    SetLines(Memo5b, l);
}

void TForm1::Wizard1PageChanged(QObject*)
{
    // The focus goes where the page's Enter road starts, whichever button showed it.
    if (Wizard1->ActivePage() == "page2" && listDataInfo->rowCount() == 0) btnDataSentaku->setFocus();
    // The output file is typed at once (the page's only input), over the last one.
    else if (Wizard1->ActivePage() == "page4" && Edit4a) FocusAsTab(Edit4a);
    else Button2->setFocus(Qt::OtherFocusReason);
}

void TForm1::btnDataSentakuClick()
{
    if (!DataSetChooser) return;
    bool chosen = false;
    {
        choosing_ = true;
        struct Done {
            bool& flag;
            ~Done() { flag = false; }
        } done{choosing_};
        chosen = DataSetChooser->SelectDataSet(*this);
    }
    if (chosen) {
        listDataInfo->setRowCount(0);
        auto add = [this](const std::string& key, const std::string& value) {
            const int r = listDataInfo->rowCount();
            listDataInfo->insertRow(r);
            listDataInfo->setItem(r, 0, new QTableWidgetItem(Q(key)));
            listDataInfo->setItem(r, 1, new QTableWidgetItem(Q(value)));
        };
        add("データ区分", AccInf.CodeTypeName.empty() ? AccInf.DataTypeName
                                                    : AccInf.DataTypeName + "／" + AccInf.CodeTypeName);
        if (AccInf.DATATYPE == 1) add("会社名", AccInf.SHOUGOU);
        if (AccInf.DATATYPE == 2) add("データ名", AccInf.SHOUGOU);
        add("会計年度", FormatText("%d期", AccInf.NENDO));
        add("会計期間", FormatPeriod(AccInf.KISHU, AccInf.KIMATU));
    }
    if (DataConnected && !SystemDef.DataDir.empty()) {
        // Enter does what the frame of 次へ shows.
        Button2->setFocus(Qt::OtherFocusReason);
        return;
    }
    listDataInfo->setRowCount(0);
    DataSetChooser->ReleaseConnection(*this);
}

void TForm1::BitBtn4aClick()
{
    if (!Edit4a) return;
    TSaveDialogRequest r;
    r.Title = "中間ﾌｧｲﾙの指定";
    r.InitialDir = DocumentsFolder;
    r.Filter = "中間ﾌｧｲﾙ (*.xml)|*.XML|すべてのﾌｧｲﾙ(*.*)|*.*";
    r.DefaultExt = "xml";
    const std::string current = Edit4a->text().toStdString();
    std::error_code ec;
    if (!current.empty() && std::filesystem::is_regular_file(current, ec)) r.FileName = current;
    const std::string chosen = SaveDialogProc ? SaveDialogProc(this, r) : std::string();
    if (!chosen.empty()) Edit4a->setText(Q(chosen));
}
