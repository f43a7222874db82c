/*
 * Holds the storage behind the program-wide settings, the host hooks and the text tables, and
 * gives the changeable ones their start values. Most definitions only construct empty objects; the
 * constant at the end of the unit then runs ResetAccRecordGlobals during static initialisation to
 * fill them in. That constant has to stay below the definitions, because a string constructed
 * after the reset would come out empty again. Static initialisers of other units have no
 * guaranteed order against this one, so they must not read these values or install hooks.
 */
#include "db/common/accrecord.h"

#include <algorithm>

TSystemDef SystemDef;
TACCINF AccInf;

Byte RunMode = 0;
Byte ConnectMode = 0;
Byte RemoteDesktopKind = 0;
Byte EditionKind = 0;
Byte FbConnectionLost = 0;

int DataReadOnly = 0;
std::string DataVerText;
TDataVerTriple TusinDataVer, CashBookDataVer, DumpDataVer;

TMenuHostProc MenuHostProc;
TRunProcessProc RunProcessProc;
TDataVerifyProc DataVerifyProc;
TFormActivateProc FormActivateProc;
TMenuStatusProc MenuStatusProc;
TMenuRefreshProc MenuRefreshProc;
TMenuCloseProc MenuCloseProc;
THostStatusTextProc HostStatusTextProc;
THostStatusRefreshProc HostStatusRefreshProc;

// Testing the hook first matters: calling an empty std::function throws std::bad_function_call.
// Hooks without such a helper here, such as RunProcessProc, need the same test at the place of the
// call.
void CallMenuStatusProc(Byte kind, const std::string& text, int siten, const std::string& period)
{
    if (MenuStatusProc) MenuStatusProc(kind, text, siten, period);
}

void CallMenuRefreshProc(int a, int b)
{
    if (MenuRefreshProc) MenuRefreshProc(a, b);
}

void CallMenuCloseProc(int a)
{
    if (MenuCloseProc) MenuCloseProc(a);
}

void CallHostStatusTextProc(int kind, const std::string& text, int siten, const std::string& period)
{
    if (HostStatusTextProc) HostStatusTextProc(kind, text, siten, period);
}

void CallHostStatusRefreshProc(int kind, int flag)
{
    if (HostStatusRefreshProc) HostStatusRefreshProc(kind, flag);
}

std::string AccAppName;
std::string AccHomeDir;
std::string AccViewerDataDir;
std::string AccTesvoraHomeDir;
std::string AccShareDir;
std::string AccServerDir;
std::string AccServerTempDir;
std::string AccDataDefFile;
std::string AccDataFile;
std::string AccDataBackupFile;
std::string AccDataIniFile;
std::array<std::string, 6> AccSampleBackupFiles;
std::string AccCashBookDataDir;
std::string AccCashBookBackupFile;
// Being const, this name stays the same through a reset and when AccDataBackupFile, which starts
// with the same text, is replaced.
const std::string AccWorkBackupFile = "hxacc.fbk";
int AccDataListCnt = 120;
bool AccOptionBlind = false;
std::string AccOptionURL;
std::string CompanyWord;
std::string SinceText;
std::string CompanyWebAddress;
TSysDefColors SysDefDefaultColors;
int SavedFpuControlWord = 0;

const std::array<const char*, 4> RemoteDesktopNames = {"", "GO-Global", "RDS", "XenDesktop"};
// The index is the function key's number, with ESC at 0.
const std::array<const char*, 13> FunctionKeyLabels = {"ESC:", "F1:", "F2:", "F3:", "F4:", "F5:", "F6:",
                                                       "F7:", "F8:", "F9:", "F10:", "F11:", "F12:"};
const std::array<const char*, 2> SortMarks = {"▲", "▼"};
// Shares its index with ReportFontNamesP: 0 is Mincho and 1 is Gothic in both, so keep the order
// the same.
const std::array<const char*, 2> ReportFontNames = {"ＭＳ 明朝", "ＭＳ ゴシック"};
const std::array<const char*, 2> ReportFontNamesP = {"ＭＳ Ｐ明朝", "ＭＳ Ｐゴシック"};
// IsMedicalDataKind compares against the spelling of entries 3 and 4, so a change here must be
// made there too.
const std::array<const char*, 6> DataKindNames = {"法人", "個人(一般)", "個人(不動産)", "医療法人", "個人(クリニック)", "個人(農業)"};
const std::array<const char*, 4> SitenTopNames = {"", "法人全体", "総体", "法人全体"};
const std::array<const char*, 5> IryouJigyoNames = {"法人全体", "病院・診療所", "老人保健施設", "指定訪問看護", "その他の事業"};
// The blank entry 0 lets the business class serve as the index: 5 gives 第五種事業.
const std::array<const char*, 7> BusinessTypeNames = {"", "第一種事業", "第二種事業", "第三種事業", "第四種事業", "第五種事業", "第六種事業"};
const std::array<int, 4> CodeDigitWidths = {3, 4, 5, 6};
const std::array<int, 3> GassanKindSet1 = {0, 1, 2};
const std::array<int, 2> GassanKindSet2 = {1, 2};
const std::array<const char*, 10> LockMessages = {
    " 他のユーザーが実行中です。《書込が制限されます。》",
    " 他のユーザーが実行中です。",
    " 他のユーザーがログインしています。,,（排他アクセスが必要です）",
    " 実行中の処理画面を閉じてください。",
    " マスターの同時編集はできません。,,（実行中のジョブがみつかりました）",
    "", "", "", "", ""};
// TaxMarks and TaxMarkWords share one index. The two-entry tables after them cover only 0 and 1,
// so index 2 (税外) would read past their end.
const std::array<const char*, 3> TaxMarks = {"込", "抜", "－"};
const std::array<const char*, 3> TaxMarkWords = {"税込", "税抜", "税外"};
const std::array<const char*, 2> TaxMarkWords2 = {"税込", "税抜"};
const std::array<const char*, 2> TaxMarkBracketWords = {"（税込）", "（税抜）"};
const char* const NoSelectionText = "選択なし";
const std::array<const char*, 2> TreeMarks = {"⊿", "▼"};
const char* const AllBumonTotalText = "全部門合計";
// Debit takes entries 0 and 1, credit 2 and 3, plus before minus: credit minus is 1 * 2 + 1 = 3.
const std::array<const char*, 4> DebitCreditSignWords = {"借＋", "借－", "貸＋", "貸－"};
const std::array<const char*, 2> DebitWords = {"借方", "借方"};

// Differs from InGassanKindSet2 only for kind 0, which is found here but not there; 3 or a
// negative kind is in neither.
bool InGassanKindSet1(int kind)
{
    return std::find(GassanKindSet1.begin(), GassanKindSet1.end(), kind) != GassanKindSet1.end();
}

bool InGassanKindSet2(int kind)
{
    return std::find(GassanKindSet2.begin(), GassanKindSet2.end(), kind) != GassanKindSet2.end();
}

bool IsMedicalDataKind(const std::string& text) { return text == "医療法人" || text == "個人(クリニック)"; }

void ApplyAccRecordDateFormats()
{
    // Must be a reference: changes to a copy would never reach the process-wide settings.
    platform::FormatSettingsRec& fs = platform::FormatSettings();
    fs.dateSeparator = '/';
    fs.timeSeparator = ':';
    fs.shortDateFormat = "yyyy/MM/dd";
    fs.longDateFormat = "yyyy年MM月dd日";
    fs.shortTimeFormat = "hh:mm";
    fs.longTimeFormat = "hh:mm:ss";
}

void ResetAccRecordGlobals()
{
    // Assigning a fresh record also sets ProgressDialog to null without releasing what it pointed
    // to.
    SystemDef = TSystemDef{};
    AccInf = TACCINF{};
    RunMode = ConnectMode = RemoteDesktopKind = EditionKind = FbConnectionLost = 0;
    DataReadOnly = 0;
    DataVerText.clear();
    TusinDataVer = CashBookDataVer = DumpDataVer = TDataVerTriple{};
    // Assigning nullptr empties the hook, so a host must install its hooks again after a reset.
    MenuHostProc = nullptr;
    RunProcessProc = nullptr;
    DataVerifyProc = nullptr;
    FormActivateProc = nullptr;
    MenuStatusProc = nullptr;
    MenuRefreshProc = nullptr;
    MenuCloseProc = nullptr;
    HostStatusTextProc = nullptr;
    HostStatusRefreshProc = nullptr;
    // Names taken from the application identity file are overwritten from here on and must be
    // loaded again after a later reset.
    AccAppName = "hxzaimu";
    AccHomeDir = "brentix/rideraridir";
    AccViewerDataDir = "hxzview";
    AccTesvoraHomeDir = "brentix/Tesvora";
    AccShareDir = "rideraridir";
    AccServerDir = "/rideraridir/data";
    AccServerTempDir = "/rideraridir/temp";
    AccDataDefFile = "hxaccdef.fdb";
    AccDataFile = "hxacc.fdb";
    AccDataBackupFile = "hxacc.fbk";
    AccDataIniFile = "hxacc.ini";
    AccSampleBackupFiles = {"acc11.gbk", "acc21.gbk", "acc22.gbk", "acc23.gbk", "acc24.gbk", "acc31.gbk"};
    AccCashBookDataDir = "cb_data";
    AccCashBookBackupFile = "hxcashbook.fbk";
    AccDataListCnt = 120;
    AccOptionBlind = false;
    AccOptionURL.clear();
    CompanyWord = "ブレンティクス";
    SinceText = "2009-2012";
    CompanyWebAddress = "https://www.brentix.example/";
    SysDefDefaultColors = TSysDefColors{};
    SavedFpuControlWord = 0;
    ApplyAccRecordDateFormats();
}

namespace {
// The unit's start-up: constants to their values and the date formats set.
const bool accRecordInitialised = (ResetAccRecordGlobals(), true);
}  // namespace
