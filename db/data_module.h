#pragma once
// The data module: every database connection of the program and the
// transactions bound to them, reached through the one global instance DM.
// Connections use SQL dialect 3 and the parameters user_name, password and
// lc_ctype=SJIS_0208. Database names follow one rule: "<folder>/<file>" in
// stand-alone mode (ConnectMode 0) or for the host "127.0.0.1" (the embedded
// engine), otherwise "<host>:<folder>/<file>" (a Firebird server).
#include "platform/firebird/database.h"
#include "platform/firebird/query.h"
#include "platform/firebird/services.h"

#include "db/common/accrecord.h"
#include "db/variant.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

using Byte = std::uint8_t;

// The journal counts a backup's information trailer carries: the valid
// journals (SISETUMST's counters) and those plus the changed and deleted ones.
struct TBackupCounts {
    std::int32_t Siwake = 0;
    std::int32_t TotalSiwake = 0;
};

// The values of a STYLECOLOR row: colours (-1 follows the environment's)
// and the text SSTR.
struct TStyleColorRow {
    int LineColor1 = -1, LineColor2 = -1, LineColor3 = -1, LineColor4 = -1, LineColor5 = -1;
    int NetColor1 = -1, NetColor2 = -1;
    std::string Text;
};

// A timer of the data module (the hosting program drives it).
struct TDMTimer {
    bool Enabled = false;
    int Interval = 100;
    std::intptr_t Tag = 0;
};

class TDM {
public:
    TDM();
    ~TDM();
    TDM(const TDM&) = delete;
    TDM& operator=(const TDM&) = delete;

    // Components, in declaration order.
    platform::fb::Database IBDatabaseDEF;        // control database
    platform::fb::Transaction IBTransactionDEF;  // read_committed, rec_version, nowait
    platform::fb::Transaction IBTransactionDAT;
    platform::fb::Database IBDatabaseDAT;        // company database
    platform::fb::Query IBQSysDefGet, IBQSysDefPut, QueryDef;
    platform::fb::Query IBQACC1;
    platform::fb::Transaction IBTransactionDATSS;   // concurrency, nowait (the aggregation's snapshot)
    platform::fb::Query IBQACC2;
    platform::fb::Query IBSQLDEF;
    platform::fb::ServiceManager IBBackupService1, IBRestoreService1, IBValidationService1;
    platform::fb::Database IBFileMan;            // file-manager database
    platform::fb::Transaction IBTransFileMan;
    platform::fb::Query IBQueryFileMan, IBSQLFileMan;
    TDMTimer TimerFormClose, TimerSyoriKidou;

    // A deferred process start (nothing in this program sets them).
    std::string PendingProcName;
    int PendingModal = 0;
    std::string PendingParams;

    // The database name by the path rule above (host "" means SystemDef.HostName).
    static std::string DatabasePath(const std::string& host, const std::string& folder, const std::string& file);

    // Connects the control database unless it is connected; with errReport 1
    // a failure is reported ("システムデータベースの接続処理に失敗しました。")
    // and gives False, otherwise the error reaches the caller.
    bool fnAccDefConnected(const std::string& host, Byte errReport);
    // Closes and reconnects the company database of the folder (hxacc.fdb);
    // with inUse 1 the data set is marked in use. A failure is reported and gives False.
    bool fnAccDatConnected(const std::string& host, const std::string& folder, Byte inUse);
    // Writes the release mark / data-list row when asked, closes the company
    // database and clears its parameters. Always True.
    bool fnAccDatDisconnect(const std::string& folder, Byte releaseFlag, Byte listUpdate);
    // 1 sound or not verified, 0 broken (through DataVerifyProc).
    int fnDataVerify(const std::string& host, const std::string& folder, Byte force, Byte silent);
    // Asks the data password of the connected company data (three tries).
    bool fnDataPasswordCheck();

    void TimerFormCloseTimer();
    void TimerSyoriKidouTimer();

    // Rights, counts and lookups.
    bool SetJobControl(const std::string& procId, const std::string& option);
    bool fnNoSisetuLimit() const;
    bool fnGetExistsOpeDefSisetu();
    void GetOpeDefSisetu(std::string& sisetuName);
    void fnGetXStrValue(const std::string& xstr, const std::string& item, TVariant& value) const;
    void GetTextValue(const std::string& text, const std::string& name, std::string& value) const;
    int GetYukouSiwakeCount(const std::string& sisetuCode);
    // Cash-book data: entries with the cash account, one with it on both sides once
    // (runs in the caller's transaction).
    int CountCashBookSiwake(const std::string& sisetuCode);
    int GetUpDelSiwakeCount(const std::string& sisetuCode);
    int GetSiwakeCount(const std::string& sisetuCode, int& yukouCount, int& upDelCount);
    // The counts GetYukouSiwakeCount and GetSiwakeTotal give, of the whole
    // data set, through q's connection (inside its transaction).
    TBackupCounts JournalCountsOf(platform::fb::Query& q);
    int GetSiwakeTotal(const std::string& sisetuCode);
    bool fnExistsLinkSiwake(int linkKind, int viewKind);
    int fnGetTaxDefuh(int taxDefuh) const { return taxDefuh; }
    int fnGetTaxDefuhDefault(int taxDefuh) const { return taxDefuh; }
    int fnGetTaxDefuhLink(int taxDefuh, int linkKind, int viewKind);
    bool fnExistence_Table(const std::string& tableName);
    bool fnExistence_Field(const std::string& tableName, const std::string& fieldName);
    void fnSplitDataPath(const std::string& path, std::string& name1, std::string& name2) const;
    void fnGetDataListRec(const std::string& path, int& rec, int& rowNo);
    bool fnCloudShareEnabled(Byte strict) const;
    void DeleteOpInf();

    // Company settings: fills AccInf from the connected company database
    // (ACCDEF1, ACCREG, system accounts, communication IDs, summary names,
    // data version, data password), sets up the layout tables and rebuilds
    // the rate table. A failure is reported and gives False.
    bool fnGetAccInfo();
    // One column of ACCTOTALNAME for a summary group (the last row); "" when none.
    std::string fnGetAccTotalName(const std::string& kgroup, const std::string& columnName);
    // Names of a data type and code type; a type outside the lists throws
    // std::runtime_error. Joined: "<data type>／<code type>" (or the data type alone).
    std::string GetDataTypeName(int dataType) const;
    std::string GetCodeTypeName(int dataType, int codeType, bool joined) const;
    void SetIryouKubun();
    void SetDataKindTables(int dataType, int codeType);
    // Account and user code of the system account named kname in ACCDEF2
    // (empty texts when there is none); errors reach the caller.
    void SetSystemCode(const std::string& kname, std::string& code, std::string& userCode);
    // Fills entry index of AccInf.TusinHolder / TusinPassword from TUSIN_ID row rec.
    void fnGetTusinId(int rec, int index);
    bool fnIsReadOnly() const;
    // "%d.%d.%d" of ACCVERSION REC 1; "0.0.0" (and False on a failure) otherwise.
    bool fnGetDataBaseVer(std::string& version);

    // Backup, restore and validation (services; gbak for a database on
    // another host) and the place-dependent file operations: place 0 this
    // computer, 1 and 2 the database server (procedures of the control
    // database), any other place does nothing (False / empty).
    static constexpr int kProtocolTcp = 0;
    static constexpr int kProtocolLocal = 3;
    enum class TValidateResult { Sound, Damaged, NotChecked, Failed };
    bool BackupFDB(int protocol, const std::string& host, const std::string& databasePath,
                   const std::string& backupPath, bool direct);
    // Restores into a new file beside databasePath, which it replaces only
    // when the restore succeeded, the new file is the kind of database its
    // target names, a company database has the journal counts of expected
    // (when given), and nothing is attached to the target. With dataLength 0
    // or more the backup is the file's first dataLength bytes (a trailer
    // follows): they are read here and handed to the engine or gbak as its
    // input, so the file is neither copied nor changed.
    bool RestoreFDB(int protocol, const std::string& host, const std::string& databasePath,
                    const std::string& backupPath, int indexActive,
                    const std::optional<TBackupCounts>& expected = std::nullopt, std::int64_t dataLength = -1);
    bool BackupFDBGbak(int protocol, const std::string& host, const std::string& databasePath,
                       const std::string& backupPath, bool direct);
    bool RestoreFDBGbak(int protocol, const std::string& host, const std::string& databasePath,
                        const std::string& backupPath, int indexActive,
                        const std::optional<TBackupCounts>& expected = std::nullopt, std::int64_t dataLength = -1);
    // True unless damage was found or the validation failed (a file that
    // cannot be opened is NotChecked).
    bool ValidateFDB(int protocol, const std::string& host, const std::string& databasePath);
    TValidateResult ValidateFDBResult(int protocol, const std::string& host, const std::string& databasePath);
    // Runs the validation service on a database and gives its output lines
    // (tests replace it to make the run throw).
    static std::function<std::vector<std::string>(platform::fb::ServiceManager&, const std::string&)> ValidateRunProc;
    bool ServerFileOperation(const std::string& operation, const std::string& path1, const std::string& path2);
    std::string ServerLongToShortFileName(const std::string& longName);
    bool DExist(const std::string& path, int place);
    bool MkDir(const std::string& path, int place);
    bool RmDir(const std::string& path, int place, bool recycle);
    bool FExist(const std::string& path, int place);
    bool FDel(const std::string& path, int place, bool recycle);
    // Place 0 moves onto another file system too; a failure leaves dest as it
    // was and, given why, says there which file failed and the system's reason.
    bool FMove(const std::string& source, const std::string& dest, int place, std::string* why = nullptr);
    bool FCopy(const std::string& source, const std::string& dest, int place);
    void LongToShortFileName(const std::string& path, int place, std::string& shortName);
    bool fnFileManConnected(const std::string& host);
    // kind 0 control, 1 company database of the folder; keepConnection 0
    // closes the program's own connection for the test.
    bool AccDatInConnection(int kind, const std::string& host, int keepConnection, const std::string& folder);
    bool AccDatDropDatabase(const std::string& host, const std::string& folder);
    // The new file a restore writes before it replaces databasePath.
    static std::string RestoreWorkPath(const std::string& databasePath);

    // Where the data-set information writes its marks (in-use on connect;
    // release and data-list row on disconnect); set at creation to the data
    // information file's writers. Empty: nothing is written.
    std::function<void(const std::string& host, const std::string& folder)> MarkDataSetInUse;
    std::function<void(const std::string& folder, Byte releaseFlag, Byte listUpdate)> WriteDataSetRelease;
    // Posts a close message to a window (the timer's tag).
    std::function<void(std::intptr_t window)> PostCloseMessage;

    // ---- Operator settings and system records (data_module_sysdef.cpp) ----
    // Fills SystemDef from SYSDEF, SYSTEMINI, SYSREG and VERSION for
    // SystemDef.OpCode; a new operator gets the default SYSDEF row and
    // SYSREG rows first. Commits IBTransactionDEF whoever started it.
    bool fnGetSysDef();
    // Writes the operator's SYSDEF row and the written-back SYSREG items.
    bool fnPutSysDef();
    // One typed SYSREG value ("文字", "論理", "日付", "整数", "金額"); a missing
    // row is inserted with the default text. An unknown type word gives the
    // text "Data Type Error". On a failure the value keeps what it held.
    bool funcGetSysReg(const std::string& item, const std::string& typeWord, TVariant& value, int opCode,
                       const std::string& defaultText);
    // Writes one typed value (update, or insert with the type word).
    bool funcPutSysReg(const std::string& item, const std::string& typeWord, int opCode, const TVariant& value);
    bool funcGetOpSysReg(const std::string& item, const std::string& typeWord, TVariant& value,
                         const std::string& defaultText);
    bool funcPutOpSysReg(const std::string& item, const std::string& typeWord, const TVariant& value);
    // One SYSTEMINI record (rec.REC set by the caller); filled only when exactly one row answers.
    bool GetSysIni(TSystemIniRec& rec);
    bool SetSysIni(const TSystemIniRec& rec);
    // SystemDef.SysDbVerMajor/Minor1/Minor2 from the newest VERSION row (0 on failure).
    void fnGetSysDataBaseVer();
    // GengoTable from GENGO, newest era first; the built-in eras when it yields none.
    void fnGetGengo();
    // Removes the logon record of SystemDef.OpCode (by run mode).
    bool DeleteLogonInfo();
    // Per-screen colour strings (STYLECOLOR.SSTR).
    bool fnGetStyleColor(int opCode, const std::string& styleName, std::string& text);
    // The operator's row of a screen or report, updated in place when it
    // exists, else inserted; false on failure (rolled back). With errorText
    // the failure is also reported, under the routine name where. The
    // first form writes every colour as -1 (the environment's).
    bool fnPutStyleColor(int opCode, const std::string& styleName, const std::string& text);
    bool fnPutStyleColor(int opCode, const std::string& styleName, const TStyleColorRow& row,
                         const char* errorText = nullptr, const char* where = nullptr);

    // The installed font families as the screen lists them (the user
    // interface sets it); unset: the operator's font is not applied.
    std::function<std::vector<std::string>()> ScreenFonts;

private:
    int CountYukou(platform::fb::Query& q, const std::string& sisetuCode);
    int CountUpDel(platform::fb::Query& q, const std::string& sisetuCode);
    int CountCashBook(platform::fb::Query& q, const std::string& sisetuCode);
    void SetConnectionParams(platform::fb::Database& db, const std::string& name);
    bool EmptyOpInfOf(int protocol, const std::string& host, const std::string& databasePath);
    bool ReplaceRestoredDatabase(int protocol, const std::string& host, const std::string& restored,
                                 const std::string& databasePath);
    void DiscardRestored(int protocol, const std::string& restored);
    // After the engine or gbak restored (restoredOk) into RestoreWorkPath: the
    // company connection is released, the new file checked and, accepted,
    // put in place of databasePath; otherwise it is discarded.
    bool FinishRestore(int protocol, const std::string& host, const std::string& databasePath, bool restoredOk,
                       const std::optional<TBackupCounts>& expected);
    int LocalAttachments(const std::string& path);
};

// The one instance; created by the program at start-up.
extern TDM* DM;
void CreateDataModule();
void FreeDataModule();
