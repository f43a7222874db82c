#pragma once
// Shared records, settings globals, hooks and typed constants of the
// framework. Every part of the program reads these without passing them
// around; they are touched only from the main thread.
#include "platform/currency.h"
#include "platform/datetime.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

using Byte = std::uint8_t;

// A font as plain data; the user interface turns it into its own font object.
struct TFontSpec {
    std::string Name;
    int Size = 0;
    int Style = 0;     // 0 regular, 1 bold, 2 italic, 3 bold italic
    int CharSet = 0;
    int Height = 0;
};

// Environment, logon and operator display settings.
struct TSystemDef {
    int GroupId = 0;
    std::string IniFileName;
    std::string WinUserName;
    std::string SystemFolder;
    std::string DocumentsFolder;
    std::string DataRootFolder;
    std::string ExeFolder;
    std::string InstallFolder;
    std::string PrintFolder;
    std::string HelpFolder;
    std::string SqlFolder;
    std::string IniFolder;
    std::string LogFolder;
    std::string TempFolder;
    std::string WinTempFolder;
    std::string ViewerTempFolder;
    std::string SysDir;
    std::string DataDir;
    std::string DataListPath;   // PASNAME of the chosen data set (DataDir differs for shared data)
    std::string HostName;
    Byte GoGlobal = 0;
    Byte GroupLogin = 0;
    std::array<Byte, 2> ConnectFlags{};
    std::string DbUser;
    std::string DbPassword;
    std::string SerialNo;
    std::string ComputerName;
    int OpCode = 0;
    int LoginCode = 0;
    std::string OpName;
    int JobLevel = 0;
    Byte Jimusho = 0;
    std::string SisetuCode;
    Byte MyNumberAdm = 0;
    Byte Shonin = 0;
    int SisetuJigyoKbn = 0;
    std::string DefSisetuCode;
    int PeriodFromYearEnd = 0;
    std::string FontName;
    int FontSize = 0, FontStyle = 0, FontCharSet = 0, FontHeight = 0;
    int GridResize = 0, ShowHint = 0, GridMaxRow = 0, GridRsiz = 0;
    int PanelColor = 0, PanelBackColor = 0, MenuPrintSw = 0;
    int ColHeaderColor = 0, FixedTopColor = 0, RowHeaderColor = 0, FixedLeftColor = 0, ActiveColor = 0;
    int ClientColor = 0, ClientColor1 = 0, ClientColor2 = 0, ClientColor3 = 0, TotalColor = 0;
    int ColHeaderGradColor1 = 0, ColHeaderGradColor2 = 0;
    int ForeColor = 0, BorderColor = 0, ThruBorderColor = 0;
    std::string PrinterName;
    int PreviewZOOM = 0;
    int NetColor1 = 0, NetColor2 = 0, PLineColor1 = 0, PLineColor2 = 0;
    int HojWait = 0;
    int DicSwitch = 0, DicTekAuto = 0, DicTorAuto = 0, DicUsednt = 0, DicType = 0, DicNum1 = 0, DicNum2 = 0, DicSortType = 0;
    int TEK_AUTOUP = 0, TOR_AUTOUP = 0, UserPrint = 0, SwkTotal = 0, SwkLine = 0;
    int Reserve3 = 0, Reserve1 = 0, KingakuPlus = 0, ZeroPrint = 0, SankakuPlus = 0;
    int Reserve2Flag1 = 0, Reserve2Flag2 = 0;
    int Reserve2 = 0;
    int Reserve4 = 0, Reserve5 = 0;
    std::string SSTR;
    std::string AppCaption;
    std::string AppCaption2;
    std::string AppVersion;
    int AppVerMajor = 0, AppVerMinor = 0;
    int MFTop = 0, MFLeft = 0, MFWidth = 0, MFHeight = 0;
    std::string DataVersion;
    int WinVersion = 0;
    TFontSpec BaseFont;
    TFontSpec BaseFont2;
    int MenuHeight = 0;
    int FrameHeight = 0;
    int CaptionHeight = 0;
    int ShiftOffset = 0;
    int ShowDataSentaku = 0;
    std::string ZenkaiDrive;
    int LastMenu = 0;
    std::string ReturnParams;
    Byte MenuValue = 0;
    Byte FormShown = 0;
    std::string OfficeName, OfficeAddress, OfficeTel;
    int OfficeValue1 = 0, OfficeValue2 = 0, OfficeValue3 = 0;
    int KyoyuDataAuto = 0;
    int Reserve4Flag2 = 0, Reserve4Flag3 = 0, Reserve4Flag4 = 0;
    int Reserve4Choice = 0;
    int LedgerLastBalance = 0;
    int Reserve4Flag8 = 0;
    int SisetuNoLimit = 0;
    int Reserve4Flag9 = 0;
    int UseWareki = 0;
    int Reserve4Flag11 = 0;
    int NextItemMove = 0;
    Byte KamokuDigits = 0, HojoDigits = 0, BumonDigits = 0, SiwakeDateFocus = 0;
    int DataBroken = 0;
    int AutoDataVerify = 0;
    int TrialTotalOutput = 0, LedgerTitleOutput = 0, TrialBsPageBreak = 0, TrialTitleOutput = 0;
    std::string TrialTitle;
    // Report titles, each indexed 0 all-accounts form, 1 fixed A4 form, 2 fixed A3 form.
    std::array<std::string, 3> BsTitle, AssetTitle, LiabTitle, PlTitle, SellTitle;
    int ServerDataPlace = 0;
    int TekiyoEditMode = 0, LedgerOneLine = 0, LedgerTagMark = 0, AssocFilter = 0;
    std::string DataDir2;
    int TekiyoInput = 0, TorihikiInput = 0, BackRuling = 0, TaxCodePrint = 0, NoteOffset = 0, SellExpense = 0, TrialRowAdjust = 0;
    int BranchColor = 0;
    int AssocCodeInput = 0, AssocOrder = 0;
    std::string ServerTempDir;
    int SysDbVerMajor = 0, SysDbVerMinor1 = 0, SysDbVerMinor2 = 0;
    int TrialPeriodOutput = 0;
    std::string Trial2Title;
    int TekiyoDicOpen = 0, TorihikiDicOpen = 0, TekiyoAssocOpen = 0, TorihikiAssocOpen = 0;
    int TekiyoAutoOpen = 0, TorihikiAutoOpen = 0, TekiyoNoInput = 0, TorihikiNoInput = 0;
    void* ProgressDialog = nullptr;   // progress dialog the shared-data transfers update when set

    // The filled report-title entries under their own names.
    std::string& AllBsTitle() { return BsTitle[0]; }
    std::string& A3BsTitle() { return BsTitle[2]; }
    std::string& AllAssetTitle() { return AssetTitle[0]; }
    std::string& A4AssetTitle() { return AssetTitle[1]; }
    std::string& AllLiabTitle() { return LiabTitle[0]; }
    std::string& A4LiabTitle() { return LiabTitle[1]; }
    std::string& AllPlTitle() { return PlTitle[0]; }
    std::string& A4PlTitle() { return PlTitle[1]; }
    std::string& A3PlTitle() { return PlTitle[2]; }
    std::string& A4SellTitle() { return SellTitle[1]; }
};

// Settings of the connected company data, mostly mirroring the ACCDEF1 row.
struct TACCINF {
    int GROUPID = 0;
    std::string ENTTEXT, SERIAL;
    int TANTOU = 0, GYOUSHU = 0;
    int DATATYPE = 0;              // 1 corporation, 2 individual, 3 medical corporation
    std::string DataTypeName;
    int CODETYPE = 0;              // individuals: 1 general, 2 real estate, 3 clinic, 4 agriculture
    std::string CodeTypeName;
    int BumonCount = 0;
    std::string SCODE1, SCODE2, SKANA, SHOUGOU, POST, ADD1, ADD2, TEL;
    std::string AO_ADD1, AO_ADD2, AO_KANA, AO_SIMEI, AO_GYOUSHU, AO_YAGO, AO_KANYU, AO_TEL, AO_SHOKUGYO1, AO_SHOKUGYO2, MAIL;
    TDateTime zzKISHU = 0, zKISHU = 0;
    int NENDO = 0;
    TDateTime KISHU = 0, KIMATU = 0, KAISI = 0;
    int SIME = 0;                  // closing day 1-28, 99 = month end
    int KAISINO = 0;
    int KaisiKikanIndex = 0;
    int KimatuKikanNo = 0;
    int KaisiMonths = 0, KimatuMonths = 0;
    int GENGOU_FLG = 0, GENGOU_HOSEI = 0;
    std::string GENGOU_NAME;
    std::array<std::string, 3> YAKUMEI;
    std::array<Currency, 5> OLD_TAX_RATE{};   // OLD_TAX_RATE1..5
    std::array<Currency, 5> NEW_TAX_RATE{};   // NEW_TAX_RATE1..5
    std::array<TDateTime, 5> CHG_DAYS{};      // CHG_DAYS1..5
    TDateTime KANSA_FIXDATE = 0, KANSA_DATE = 0;
    int CALCU = 0, TAXU_HASUU = 0, TAXH_HASUU = 0;
    int TAXDEFUH = 0, TAXKANNI = 0, TAXJIGYOU = 0;
    int GENKAPRINT = 0, KANSA_LOCK = 0, TEGATADICSW = 0;
    int KESSAN_KIKAN = 0, CASHFLOW_KIKAN1 = 0, CASHFLOW_KIKAN2 = 0;
    int CASHFLOWSW = 0, SDAI_HASUU1 = 0, SDAI_HASUU2 = 0, SDAI_HASUU3 = 0, CONVERT = 0, SHOUHYOU = 0;
    int SITEN = 0, BUMON = 0, DATALOCK = 0, GENKA_USE = 0;
    std::array<std::string, 6> GENKA_HWORD;   // GENKA_HWORD1..6 (the sixth when the column exists)
    std::string PlusName5880, PlusName5580, PlusName5680, PlusName5780, PlusName5790;
    std::string PASWORD, WEB_HOLDER;
    std::array<std::string, 6> TusinPassword;
    std::array<std::string, 6> TusinHolder;
    // System accounts: 現金, 仮払消費税, 仮受消費税, 諸口, 繰越利益剰余金 (前期繰越利益 for
    // medical data), 事業主貸, 事業主借, 元入金, 給料, 賞与, 賞与引当金繰入額, 退職給付費用.
    std::array<std::string, 12> SysKamokuCode;
    std::array<std::string, 12> SysKamokuUserCode;
    std::string FUMEI_KCODE, FumeiUserCode;
    Byte IryouKubun = 0;
    std::array<TDateTime, 3> PeriodStart{};
    std::array<TDateTime, 3> PeriodEnd{};
    std::array<TDateTime, 3> PeriodKaisi{};
    int KakoMeisaiTorikomi = 0;
    Byte GassanKubun = 0;
    int GassanDataCount = 0;
    Byte KamokuDigits = 0, HojoDigits = 0, BumonDigits = 0;
    int IkkatuZeinuki = 0, IkkatuZeinuki2 = 0;
    std::string DataPassword;
    int PrintPeriodUse = 0;
    TDateTime PrintPeriodStart = 0, PrintPeriodEnd = 0;
    // Note accounts 受取手形, 割引手形, 裏書手形 (corporation data only).
    std::array<std::string, 3> TegataCode;
    std::array<std::string, 3> TegataUserCode;
    int TaxMethod0 = 0, TaxMethod1 = 0, TaxMethod2 = 0;
    std::string PlusName5688;
    int DataVerMajor = 0, DataVerMinor1 = 0, DataVerMinor2 = 0;
    int KobetuGenkaUse = 0;
    std::string KobetuGenkaName;
    Byte KobetuGenkaDigits = 0;
    int UseMyNumber = 0;
    std::string MyNumberKey, MyNumberValue;
    int CloudKubun = 0;
    int SitenFlag = 0;
    int CLOUD_LINE = 0;
    TDateTime CLOUD_TIME = 0;
    std::array<Byte, 5> ZeirituUse{};   // rates in use: 3 %, 5 %, 8 % (read), then two entries always 1
    int READ_ONLY = 0;
};

// One SYSTEMINI row.
struct TSystemIniRec {
    int REC = 0;
    int RESERVE1 = 0, RESERVE2 = 0, RESERVE3 = 0, RESERVE4 = 0, RESERVE5 = 0;
    std::string SSTR;
};

// The error information of a job.
struct TErrInfomation {
    Byte Failed = 0;
    std::string ProcName;
    std::string ErrorCode;
    std::string Message;
    std::string Detail;
};

// A version in four parts and its text.
struct TVersionRec {
    int Major = 0, Minor = 0, Release = 0, Build = 0;
    std::string Text = "0.0.0.0";
};

// A pair of strings (the product version list's built-in rows).
struct TComListRec_s {
    std::string Str1;
    std::string Str2;
};

// One account row of a facility: account code, user code, sub-account and
// department code, and two numbers the loaders may use.
struct TKamokuCodeRec {
    std::string KCODE;
    std::string USERCODE;
    std::string HCODE;
    std::string BCODE;
    int Value1 = 0;
    int Value2 = 0;
};

// One journal entry as the journal writer reads and writes it: the debit row
// of SIWAKE with both sides. Account fields (L_KCODE, R_KCODE) carry the
// accounts' user codes; amounts are fixed-point money.
struct TSWKREC {
    std::string PCNAME;       // computer that prepared the record (not stored)
    int REC = 0;              // debit-row record number; 0 = a new entry
    int SITREC = 0;
    int SWKREC = 0;
    int SWKNO = 0;            // history number, shared by every version of the entry
    int DELFLG = 0;           // 0 live, 1 deleted, 2 replaced by a correction
    int TAISHAKU = 1;
    TDateTime HIZUKE = 0;
    int MNUM = 0;             // period cell 1-16
    int KESSAN = 0;           // 1 settlement entry
    int SDAYNUM = 0, MDAYNUM = 0;
    int DNUM = 0;             // voucher number
    int SNUM = 0;             // individual-cost code, 0 none
    std::string SCODE;        // facility
    std::string L_KGROUP, L_KCODE, L_HCODE, L_BCODE, L_KNAME, L_HNAME, L_BNAME;
    int L_TAXCODE = 910, L_TAXUH = 0, L_TAXDC = 0;
    Currency L_NUK, L_ZEI, L_RIT;
    int L_SIKIN = 0;
    int L_RATEKEY = 0;        // rate key of the side (not a column)
    std::string R_KGROUP, R_KCODE, R_HCODE, R_BCODE, R_KNAME, R_HNAME, R_BNAME;
    int R_TAXCODE = 910, R_TAXUH = 0, R_TAXDC = 0;
    Currency R_NUK, R_ZEI, R_RIT;
    int R_SIKIN = 0;
    int R_RATEKEY = 0;
    Currency KINGAKU, ZEIGAKU;
    int ZEIRITUNO = 0, AUTCALCU = 0, TAXCALCU = 0, OLDRATE = 0;
    int TEKCODE = 0;
    std::string TEKTEXT;
    int TORCODE = 0;
    std::string TORTEXT;
    int FUSEN1 = 0, FUSEN2 = 0, FUSEN3 = 0, FUSEN4 = 0, FUSEN5 = 0;
    TDateTime CTIME = 0;      // audit time, 0 not audited
    std::string COMMENT, AO_COMMENT;
    std::string LINKKEY;
    int LINKKUB = 0, LINKREC = 0, LOCALFLG = 0, RESERVE1 = 0, RESERVE2 = 0;
    TDateTime RTIME = 0;
    int OPCODE = 0;
    TDateTime SHONIN_HIZUKE = 0;
    int SHONIN_OPCODE = 0;
    std::string SHONIN_NAME;
};

// One entry of a processing log; kind 0 none, 1 information, 2 warning, 3 error.
struct TSelvaneSyoriInfo {
    std::string Name;
    Byte Kind = 0;
    int Code = 0;
    std::string Message;
};
using TSelvaneSyoriLog = std::vector<TSelvaneSyoriInfo>;   // oldest entry first

// Colours of a new operator's SYSDEF row (Windows colour values, blue in the high byte).
struct TSysDefColors {
    int ColHeaderColor = 0xDBDBDB;
    int ColHeaderGradColor1 = 0xFFFFFF;
    int ColHeaderGradColor2 = 0xDBDBDB;
    int ClientColor = 0xFFFFFF;
    int ClientColor1 = 0xFFFFFF;
    int ClientColor2 = 0xE1F0FF;
    int TotalColor = 0x8EC7FF;
    int ActiveColor = 0x246BFF;
};

struct TDataVerTriple {
    int Major = 0, Minor1 = 0, Minor2 = 0;
};

// ---- Globals -------------------------------------------------------------

extern TSystemDef SystemDef;
extern TACCINF AccInf;

extern Byte RunMode;             // 0 accounting (always here), 1 viewer, 2 analysis, 3 cash book
extern Byte ConnectMode;         // 0 stand-alone, 1 client of a data server, 2 server-based computing
extern Byte RemoteDesktopKind;   // index into RemoteDesktopNames
extern Byte EditionKind;         // 0 standard, 1 "NadoraData", 2 a further edition
extern Byte FbConnectionLost;    // the error handler gave the connection up

extern int DataReadOnly;
extern std::string DataVerText;
extern TDataVerTriple TusinDataVer, CashBookDataVer, DumpDataVer;

// ---- Hooks into the hosting program ---------------------------------------
// Unset hooks are empty; the Call… helpers make an unset hook a no-operation.

using TMenuHostProc = std::function<int(int code, const std::string& text)>;
using TRunProcessProc = std::function<int(const std::string& procName, int modal, const std::string& params)>;
using TDataVerifyProc = std::function<void(const std::string& host, const std::string& path, int silent, int& result)>;
using TFormActivateProc = std::function<void(int flag, int value)>;
using TMenuStatusProc = std::function<void(Byte kind, const std::string& text, int siten, const std::string& period)>;
using TMenuRefreshProc = std::function<void(int, int)>;
using TMenuCloseProc = std::function<void(int)>;
// A host's display of the company (kind 0: name, branch setting and period
// text) or of the facility (kind 1), and its refresh.
using THostStatusTextProc = std::function<void(int kind, const std::string& text, int siten, const std::string& period)>;
using THostStatusRefreshProc = std::function<void(int kind, int flag)>;

extern TMenuHostProc MenuHostProc;
extern TRunProcessProc RunProcessProc;
extern TDataVerifyProc DataVerifyProc;
extern TFormActivateProc FormActivateProc;
extern TMenuStatusProc MenuStatusProc;
extern TMenuRefreshProc MenuRefreshProc;
extern TMenuCloseProc MenuCloseProc;
extern THostStatusTextProc HostStatusTextProc;
extern THostStatusRefreshProc HostStatusRefreshProc;

void CallMenuStatusProc(Byte kind, const std::string& text, int siten, const std::string& period);
void CallMenuRefreshProc(int a, int b);
void CallMenuCloseProc(int a);
void CallHostStatusTextProc(int kind, const std::string& text, int siten, const std::string& period);
void CallHostStatusRefreshProc(int kind, int flag);

// ---- Typed constants (writable; the wizard replaces the file and folder
// names with those of the application identity file) ------------------------

extern std::string AccAppName;
extern std::string AccHomeDir;
extern std::string AccViewerDataDir;
extern std::string AccTesvoraHomeDir;
extern std::string AccShareDir;
extern std::string AccServerDir;
extern std::string AccServerTempDir;
extern std::string AccDataDefFile;
extern std::string AccDataFile;
extern std::string AccDataBackupFile;
extern std::string AccDataIniFile;
extern std::array<std::string, 6> AccSampleBackupFiles;
extern std::string AccCashBookDataDir;
extern std::string AccCashBookBackupFile;
extern const std::string AccWorkBackupFile;
extern int AccDataListCnt;
// [Application] OptionBlind is 1: the search of the data lists hides the medical kinds.
extern bool AccOptionBlind;
extern std::string AccOptionURL;
extern std::string CompanyWord;
extern std::string SinceText;
extern std::string CompanyWebAddress;
extern TSysDefColors SysDefDefaultColors;
extern int SavedFpuControlWord;

extern const std::array<const char*, 4> RemoteDesktopNames;
extern const std::array<const char*, 13> FunctionKeyLabels;
extern const std::array<const char*, 2> SortMarks;
extern const std::array<const char*, 2> ReportFontNames;
extern const std::array<const char*, 2> ReportFontNamesP;
extern const std::array<const char*, 6> DataKindNames;
extern const std::array<const char*, 4> SitenTopNames;      // indexed by DATATYPE 1-3
extern const std::array<const char*, 5> IryouJigyoNames;
extern const std::array<const char*, 7> BusinessTypeNames;  // indexes 1-6
extern const std::array<int, 4> CodeDigitWidths;
extern const std::array<int, 3> GassanKindSet1;
extern const std::array<int, 2> GassanKindSet2;
extern const std::array<const char*, 10> LockMessages;
extern const std::array<const char*, 3> TaxMarks;
extern const std::array<const char*, 3> TaxMarkWords;
extern const std::array<const char*, 2> TaxMarkWords2;
extern const std::array<const char*, 2> TaxMarkBracketWords;
extern const char* const NoSelectionText;
extern const std::array<const char*, 2> TreeMarks;
extern const char* const AllBumonTotalText;
extern const std::array<const char*, 4> DebitCreditSignWords;
extern const std::array<const char*, 2> DebitWords;

bool InGassanKindSet1(int kind);
bool InGassanKindSet2(int kind);

// True when the text is exactly "医療法人" or "個人(クリニック)".
bool IsMedicalDataKind(const std::string& text);

// Sets the process-wide date and time formats ("yyyy/MM/dd", "yyyy年MM月dd日",
// "hh:mm", "hh:mm:ss" with "/" and ":"); done once at program start.
void ApplyAccRecordDateFormats();
// Puts every global of this unit back to its start value (for tests and for
// a second run in one process).
void ResetAccRecordGlobals();
