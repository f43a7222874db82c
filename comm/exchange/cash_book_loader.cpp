/*
 * Brings a received company database into the connected one, either by merging its rows or by
 * preparing the received file and putting it in the company file's place. Execute opens both
 * databases and hands over to RunMerge, which runs the steps in a fixed order and then disconnects
 * both. The steps report through the log: AddLog recalculates Result, and once it is negative
 * RunMerge skips the remaining steps and discards the changes. An exception inside a guarded step
 * is logged and raised again, so it ends in the same discard. The received version has to be read
 * before the steps that choose columns or codes by it, and the file swap may start only after the
 * commit and the disconnect.
 */
#include "comm/exchange/cash_book_loader.h"

#include "comm/exchange/cash_book_common.h"
#include "comm/exchange/siwake_tax.h"
#include "comm/exchange/syori_log.h"
#include "db/common/desktop_host.h"
#include "db/common/date_styles.h"
#include "db/common/string_utils.h"
#include "db/common/utils.h"
#include "db/common/utils_files.h"
#include "db/common/versions.h"
#include "db/data_module.h"
#include "platform/datetime.h"
#include "platform/durable_file.h"
#include "platform/folders.h"
#include "platform/sjis.h"

#include <algorithm>
#include <filesystem>
#include <stdexcept>
#include <vector>

using platform::fb::Query;

namespace {

constexpr int kProgressMax = 7;

std::string SitenLabel(int v) { return v == 1 ? "本・支店管理を行う" : "本・支店管理を行わない"; }
std::string BumonLabel(int v)
{
    if (v == 1) return "部門管理を行う[損益]";
    if (v == 2) return "部門管理を行う[全科目]";
    return "部門管理を行わない";
}

}  // namespace

// With "nowait" a lock conflict with another transaction raises an error at once instead of
// blocking, and "rec_version" lets reads take the last committed row version while someone else
// has an uncommitted change. IBSQL1 and IBSQL2 get only their database here; RunMerge gives them
// the transaction.
TCashBookLoader::TCashBookLoader()
    : ReceiveIBTransaction(&ReceiveIBDatabase, {"read_committed", "rec_version", "nowait"}),
      IBSQL1(&DM->IBDatabaseDAT), IBSQL2(&DM->IBDatabaseDAT),
      ReceiveIBSQL1(&ReceiveIBDatabase, &ReceiveIBTransaction), ReceiveIBSQL2(&ReceiveIBDatabase, &ReceiveIBTransaction)
{
    // Adding the company database makes this a Firebird transaction over two databases, so one
    // Commit or Rollback covers the writes to both.
    ReceiveIBTransaction.AddDatabase(&DM->IBDatabaseDAT);
    CurrentInfo.Name = "CashBookLoader";
    SiwakeWrite.SetTransaction(&DM->IBTransactionDAT);
}

TCashBookLoader::~TCashBookLoader()
{
    // An exception leaving a destructor would end the program, so a failed Close falls back to
    // ForceClose.
    try {
        ReceiveIBDatabase.Close();
    } catch (const std::exception&) {
        ReceiveIBDatabase.ForceClose();
    }
}

void TCashBookLoader::SetReceiveDatabase(const std::string& fileName)
{
    ReceiveFile = fileName;
    // The overload with an error code does not throw: a path that cannot be examined counts as
    // missing. ReceiveFile is set by then, and only the connection settings stay untouched.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(fileName, ec)) return;
    ReceiveIBDatabase.DatabaseName = fileName;
    ReceiveIBDatabase.Params = {"user_name=" + SystemDef.DbUser, "password=" + SystemDef.DbPassword,
                                "lc_ctype=SJIS_0208"};
}

// ---- the log -----------------------------------------------------------------

const char* TCashBookLoader::KindCaption(Byte kind)
{
    switch (kind) {
    case 1: return "情報";
    case 2: return "警告";
    case 3: return "エラー";
    default: return "";
    }
}

int TCashBookLoader::GetLogResult()
{
    Result = SyoriLogResult(Log);
    return Result;
}

void TCashBookLoader::AddLog()
{
    TSelvaneSyoriInfo entry;
    entry.Kind = CurrentInfo.Kind;
    entry.Code = CurrentInfo.Code;
    entry.Message = CurrentInfo.Message;
    Log.push_back(entry);
    if (OnLogAdded) OnLogAdded(entry);
    // Result is refreshed after the hook, so inside OnLogAdded it still has the value from before
    // this entry. RunMerge tests Result between its steps, which makes logging an error the way to
    // stop a run without throwing.
    GetLogResult();
}

void TCashBookLoader::AddLog(Byte kind, int code, const std::string& message)
{
    CurrentInfo.Kind = kind;
    CurrentInfo.Code = code;
    CurrentInfo.Message = message;
    AddLog();
}

// An entry of kind 2, code 101 and message M becomes '警告','101','M', in CSV, with a comma after
// the last field too. In the text form the same three values stand without apostrophes, each
// followed by a tab.
std::string TCashBookLoader::LogFileText(const TSelvaneSyoriLog& log, bool csv)
{
    const std::string q = csv ? "'" : "";
    const std::string sep = csv ? "," : "\t";
    std::string text;
    for (const auto& e : log) {
        // The record ends in CR LF and the text list adds its own line break.
        text += q + KindCaption(e.Kind) + q + sep + q + std::to_string(e.Code) + q + sep + q + e.Message + q + sep +
                "\r\n" + "\r\n";
    }
    return text;
}

bool TCashBookLoader::WriteLogFile(const std::string& fileName) const
{
    std::string path = fileName;
    if (TrimFullWidth(path).empty() || !CheckSaveFilePath(path)) return false;
    std::string ext = platform::ExtractFileExt(path);
    // The extension is lowered so that ".TXT" also selects the text form. The unsigned char
    // parameter matters because tolower is undefined for negative values, which bytes of a
    // Japanese name can be as plain char.
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    const std::string text = LogFileText(Log, ext != ".txt");
    // Characters that Shift-JIS lacks are replaced by "?" before the conversion. A return value of
    // 0 from the write counts as success.
    return platform::WriteFileDurable(path, platform::Utf8ToSjis(platform::ReplaceNonSjis(text, "?"))) == 0;
}

// ---- the run -----------------------------------------------------------------

void TCashBookLoader::Step(const std::string& text)
{
    if (OnStepText) OnStepText(text);
}

void TCashBookLoader::ProgressStep()
{
    ++progress_;
    if (OnProgress) OnProgress(progress_, kProgressMax);
}

void TCashBookLoader::After(const char* step)
{
    if (AfterStep) AfterStep(step);
}

int TCashBookLoader::Execute()
{
    const std::string host = SystemDef.HostName;
    const std::string folder = SystemDef.DataDir;
    // The log is emptied and Result recalculated before the in-use test, so an early refusal is
    // not mixed with entries of the previous run.
    Log.clear();
    if (OnLogCleared) OnLogCleared();
    GetLogResult();
    if (DM->AccDatInConnection(1, host, 0, folder)) {
        AddLog(3, -100,
               "現在、他のユーザーがデータを使用中です。他のユーザーがデータを使用している間は現金出納帳の取り込みは行えません。");
    } else {
        bool connected = false;
        try {
            ReceiveIBDatabase.Open();
            // A company database that is already connected is used as it is; the connect call runs
            // only when it is not.
            connected = DM->IBDatabaseDAT.Connected() || DM->fnAccDatConnected(host, folder, 0);
        } catch (const std::exception&) {
            connected = false;
        }
        if (!connected) {
            // The received database may have opened although the company database did not, so both
            // are closed before the failure is logged.
            Disconnect();
            AddLog(3, -100, "会計データの接続に失敗しました。");
        } else {
            RunMerge();
        }
    }
    // RunMerge leaves both databases closed, so the company data is connected again whatever the
    // outcome was. After a replacement this is the first regular opening of the new file.
    if (!DM->IBDatabaseDAT.Connected()) DM->fnAccDatConnected(host, folder, 0);
    // Only a positive Result reloads the settings. A failed run has a negative one, and a run for
    // which RunMerge has nothing to do leaves it at 0.
    if (Result > 0 && DM->IBDatabaseDAT.Connected()) {
        DM->fnGetAccInfo();
        if (HostStatusTextProc || HostStatusRefreshProc) {
            const std::string period = FormatPeriod(AccInf.KISHU, AccInf.KIMATU);
            CallHostStatusTextProc(0, AccInf.SHOUGOU, AccInf.SITEN, period);
            std::string facility;
            DM->GetOpeDefSisetu(facility);
            CallHostStatusTextProc(1, facility, AccInf.SITEN, period);
            CallHostStatusRefreshProc(0, 1);
            CallHostStatusRefreshProc(1, 1);
        }
    }
    return Result;
}

void TCashBookLoader::Disconnect()
{
    // Each database has its own try block, so a failure while closing the received one does not
    // leave the company database open.
    for (platform::fb::Database* db : {&ReceiveIBDatabase, &DM->IBDatabaseDAT}) {
        try {
            db->Close();
        } catch (const std::exception&) {
            db->ForceClose();
        }
    }
}

void TCashBookLoader::RunMerge()
{
    // Result, the current entry, the log and the counters are reset here as well as in Execute, so
    // RunMerge can also be called directly on connected databases without inheriting an earlier
    // error that would skip its steps.
    Result = 0;
    CurrentInfo.Kind = 0;
    CurrentInfo.Code = 0;
    CurrentInfo.Message.clear();
    Log.clear();
    if (OnLogCleared) OnLogCleared();
    progress_ = 0;
    notTaken_ = 0;
    Step("準備中です…");
    if (OnProgress) OnProgress(0, kProgressMax);

    bool committed = false;
    // Cash-book data cannot replace the company file: with both kinds 0 the block is skipped,
    // nothing is logged, Result stays 0 and the run only disconnects.
    if (!(DataKind == 0 && MergeKind == 0)) {
        // True once this run has started the transaction itself. A transaction that was already
        // active is neither committed nor rolled back here; that stays with whoever started it.
        bool own = false;
        auto discard = [&] {
            Step("データ廃棄中です…");
            if (own && ReceiveIBTransaction.InTransaction()) {
                try {
                    ReceiveIBTransaction.Rollback();
                } catch (const std::exception&) {
                    // If even the rollback fails, for example because the connection is lost, the
                    // handle is given up so that the transaction object does not stay active.
                    ReceiveIBTransaction.ReleaseHandle();
                }
            }
            ProgressStep();
        };
        try {
            // The company queries and the journal writer are moved to the shared transaction
            // before the first step. Writes left on another transaction would not be undone by the
            // rollback in discard.
            IBSQL1.SetTransaction(&ReceiveIBTransaction);
            IBSQL2.SetTransaction(&ReceiveIBTransaction);
            SiwakeWrite.SetTransaction(&ReceiveIBTransaction);
            if (!ReceiveIBTransaction.InTransaction()) {
                ReceiveIBTransaction.StartTransaction();
                own = true;
            }
            // The facility list is loaded inside the shared transaction; MergeSubAccounts takes
            // its facility code from it.
            SitenList.SetTransaction(&ReceiveIBTransaction);
            SitenList.Kinds = 4;
            SitenList.Execute(-1);
            ProgressStep();
            // The return value is not needed: a version that is too old logs an error, Result
            // becomes negative, and the tests below skip the steps and lead to discard.
            CheckReceivedVersion();
            ProgressStep();

            // Kept apart from a negative Result because this outcome ends without a summary, while
            // other logged errors get one from MakeSummary.
            bool structureFailed = false;
            if (MergeKind == 0) {
                if (Result >= 0) {
                    Step("現金仕訳の整合中です…");
                    ProgressStep();
                }
                if (Result >= 0) {
                    Step("摘要／取引先辞書の移行中です…");
                    CarryDictionaries();
                    After("CarryDictionaries");
                    ProgressStep();
                }
                if (Result >= 0) {
                    Step("データリスト名称の移行中です…");
                    CarryDataListName();
                    After("CarryDataListName");
                    ProgressStep();
                }
            } else {
                if (Result >= 0) {
                    Step("科目体系の整合チェック中です…");
                    // The comparison comes before MergeSubAccounts, the first of these steps to
                    // write, so differing accounts are found while the company rows are still as
                    // they were.
                    if (!CheckAccountStructure()) {
                        structureFailed = true;
                    } else {
                        After("CheckAccountStructure");
                        ProgressStep();
                    }
                }
                if (!structureFailed && Result >= 0) {
                    Step("補助科目の移行中です…");
                    MergeSubAccounts();
                    After("MergeSubAccounts");
                    ProgressStep();
                }
                if (!structureFailed && Result >= 0) {
                    Step("開始残高の移行中です…");
                    MergeOpeningBalances();
                    After("MergeOpeningBalances");
                    ProgressStep();
                }
                if (!structureFailed && Result >= 0) {
                    Step("現金仕訳の移行中です…");
                    MergeCashJournals();
                    After("MergeCashJournals");
                    ProgressStep();
                }
                // Runs after the journals so that the balance read from the company database
                // already includes what this transaction has merged but not yet committed.
                if (!structureFailed && Result >= 0 && DataKind == 0) {
                    Step("現金残高の比較中です…");
                    CompareCashBalance();
                    After("CompareCashBalance");
                }
            }

            if (structureFailed) {
                discard();   // the differences are logged; no summary
            } else {
                if (Result >= 0) {
                    Step("データ整合中です…");
                    CleanReceivedData();
                    After("CleanReceivedData");
                    ProgressStep();
                    Step("データ確定中です…");
                    if (own) ReceiveIBTransaction.Commit();
                    // Set only after Commit has returned. If Commit throws, the flag stays false,
                    // the handler discards, and the company file is not replaced.
                    committed = true;
                    ProgressStep();
                } else {
                    discard();
                }
                // A replacement adds its summary after the file was replaced.
                if (!(committed && MergeKind == 0)) MakeSummary();
            }
        } catch (const std::exception&) {
            discard();   // the step has logged it
        }
    }
    // Both databases have to be closed before ReplaceCompanyFile moves the company file and copies
    // the received one. The copy takes the committed state, including the names and dictionaries
    // carried over.
    Disconnect();
    if (committed && MergeKind == 0) {
        // A failed replacement is a failed run: its error comes before the summary.
        ReplaceCompanyFile();
        // If the replacement failed, its error entry has made Result negative, so MakeSummary
        // writes the abort text although the transaction was committed.
        MakeSummary();
    }
}

// Chooses the text by Result, so it has to come after the last step that can log an error. With
// three journals not taken and no error, the run still counts as successful and the text ends with
// the count 3.
void TCashBookLoader::MakeSummary()
{
    const std::string count = std::to_string(notTaken_);
    if (Result < 0) {
        AddLog(3, -100, "取り込み処理を中止しました。" + (notTaken_ ? " （取り込めない仕訳: " + count + "件）" : ""));
        return;
    }
    std::string text = "取り込み処理が成功しました。";
    // Code 101 is the warning CheckAccountStructure logs for an account that is in use here but
    // switched off in the cash-book data. One such entry is enough to add the hint, so the search
    // stops at the first.
    for (const auto& e : Log)
        if (e.Code == 101) {
            text += " （次回の送信時は、マスター送信を行って下さい。）";
            break;
        }
    if (notTaken_) text += " （取り込まなかった仕訳: " + count + "件）";
    // Kind 1 with code 1 is the success entry: it turns Result into 1, even after warnings such as
    // 101 or 201, and Execute then reloads the settings.
    AddLog(1, 1, text);
}

// ---- versions and account structure ---------------------------------------------

void TCashBookLoader::ReadReceivedVersion()
{
    // The descending order puts the highest version first, so only the first row is read. An empty
    // table leaves 0.0.0, which the later tests treat as older than 6.
    cashbook::ResetQuery(ReceiveIBSQL1, {"SELECT MAJOR,MINOR1,MINOR2 FROM ACCVERSION", "ORDER BY MAJOR DESC,MINOR1 DESC,MINOR2 DESC"});
    ReceiveIBSQL1.ExecQuery();
    ReceivedVersion = TDataVerTriple{};
    if (!ReceiveIBSQL1.Eof()) {
        ReceivedVersion.Major = ReceiveIBSQL1.FieldByName("MAJOR").AsInteger();
        ReceivedVersion.Minor1 = ReceiveIBSQL1.FieldByName("MINOR1").AsInteger();
        ReceivedVersion.Minor2 = ReceiveIBSQL1.FieldByName("MINOR2").AsInteger();
    }
    ReceiveIBSQL1.Close();
}

bool TCashBookLoader::ReceivedAtLeast(int major, int minor1, int minor2) const
{
    // Packs the version into one number that sorts like the triple, provided that both minor
    // numbers stay below 256. Version 12.0.0 gives 786432 and 11.255.255 gives 786431, so the
    // second is correctly lower.
    auto key = [](int a, int b, int c) { return static_cast<long long>(a) * 65536 + b * 256 + c; };
    return key(ReceivedVersion.Major, ReceivedVersion.Minor1, ReceivedVersion.Minor2) >= key(major, minor1, minor2);
}

bool TCashBookLoader::CheckReceivedVersion()
{
    ReadReceivedVersion();
    // Only a merge demands a minimum version. The version is still read first for a replacement,
    // because CarryDataListName depends on it.
    if (MergeKind != 1) return true;
    const TDataVerTriple& min = CashBookDataVer;
    if (ReceivedAtLeast(min.Major, min.Minor1, min.Minor2)) return true;
    std::string text = cashbook::Fmt("受信したデータバージョンがVer%d.%d.%dに達していません。",
                           {std::to_string(min.Major), std::to_string(min.Minor1), std::to_string(min.Minor2)});
    text += DataKind == 0 ? "顧問先へ「ハルベクス現金出納帳」のプログラム更新を行うように連絡して下さい。"
                          : "送信元へ「ハルベクス財務」のプログラム更新を行うように連絡して下さい。";
    AddLog(3, -100, text);
    return false;
}

std::string TCashBookLoader::MapOldGroupCode(const std::string& kcode, const std::string& group) const
{
    // The new group applies only to certain account codes and company types. In edition 0, code
    // 5601 with DATATYPE 2 becomes 5685 for CODETYPE 1 or 3 and keeps its group for CODETYPE 2; in
    // editions 1 and 2, DATATYPE 2 qualifies with CODETYPE 1 alone.
    const bool corporate = AccInf.DATATYPE == 1;
    if (EditionKind == 0) {
        if (kcode == "5601" && (corporate || (AccInf.DATATYPE == 2 && (AccInf.CODETYPE == 1 || AccInf.CODETYPE == 3))))
            return "5685";
    } else if (EditionKind == 1 || EditionKind == 2) {
        if ((kcode == "52100" || kcode == "52200" || kcode == "52300") &&
            (corporate || (AccInf.DATATYPE == 2 && AccInf.CODETYPE == 1)))
            return "5685";
    }
    return group;
}

// Logs each difference and carries on, so that one run lists them together instead of stopping at
// the first. Returns false when differences were logged as errors; a database failure is raised as
// an exception instead.
bool TCashBookLoader::CheckAccountStructure()
{
    bool ok = true;
    Guarded("「科目体系の整合チェック」に失敗しました。 ", [&] {
        cashbook::ResetQuery(ReceiveIBSQL1, {"SELECT SITEN,BUMON FROM ACCDEF1", "WHERE REC=1"});
        ReceiveIBSQL1.ExecQuery();
        const int siten = ReceiveIBSQL1.Eof() ? 0 : ReceiveIBSQL1.FieldByName("SITEN").AsInteger();
        const int bumon = ReceiveIBSQL1.Eof() ? 0 : ReceiveIBSQL1.FieldByName("BUMON").AsInteger();
        ReceiveIBSQL1.Close();
        if (siten != AccInf.SITEN)
            AddLog(3, -106,
                   cashbook::Fmt("(使用データ:%s ≠ 受信データ:%s) 受信データの本・支店管理区分の設定内容に違いがありました。",
                       {SitenLabel(AccInf.SITEN), SitenLabel(siten)}));
        if (bumon != AccInf.BUMON)
            AddLog(3, -107,
                   cashbook::Fmt("(使用データ:%s ≠ 受信データ:%s) 受信データの部門管理区分の設定内容に違いがありました。",
                       {BumonLabel(AccInf.BUMON), BumonLabel(bumon)}));

        // The version is read again here, so the test for old group codes below does not rely on
        // an earlier call of CheckReceivedVersion.
        ReadReceivedVersion();

        // Comparison text, name for the messages, and the use switch on its own, which is needed
        // to recognise an account that was merely switched off.
        struct Account {
            std::string value, name;
            int use = 0;
        };
        auto name = [](Query& q) {
            const std::string n = q.FieldByName("KNAME").AsString();
            return TrimFullWidth(n).empty() ? std::string("名称登録なし") : n;
        };
        // User code = "group-use-switch" of the received accounts.
        std::map<std::string, Account> received;
        cashbook::ResetQuery(ReceiveIBSQL1, {"SELECT KCODE,USERCODE,GROUPM0,USE,HOJOSW,KNAME FROM KAMOKUMST", "ORDER BY KCODE"});
        for (ReceiveIBSQL1.ExecQuery(); !ReceiveIBSQL1.Eof(); ReceiveIBSQL1.Next()) {
            std::string group = ReceiveIBSQL1.FieldByName("GROUPM0").AsString();
            // Groups from data older than version 6 are translated before the comparison;
            // otherwise the affected accounts would be reported as different although only the
            // coding changed.
            if (ReceivedVersion.Major < 6) group = MapOldGroupCode(ReceiveIBSQL1.FieldByName("KCODE").AsString(), group);
            const int use = ReceiveIBSQL1.FieldByName("USE").AsInteger();
            Account a{group + "-" + std::to_string(use) + "-" + ReceiveIBSQL1.FieldByName("HOJOSW").AsString(),
                      name(ReceiveIBSQL1), use};
            // Entries are keyed by user code, the code both sides are matched by. If a user code
            // occurs twice, emplace keeps the first, which is the one with the lower KCODE.
            received.emplace(ReceiveIBSQL1.FieldByName("USERCODE").AsString(), a);
        }
        ReceiveIBSQL1.Close();

        cashbook::ResetQuery(IBSQL1, {"SELECT KCODE,USERCODE,GROUPM0,USE,HOJOSW,KNAME FROM KAMOKUMST", "ORDER BY KCODE"});
        // The loop walks the company's accounts, so an account that exists only in the received
        // data is not reported.
        for (IBSQL1.ExecQuery(); !IBSQL1.Eof(); IBSQL1.Next()) {
            const std::string user = IBSQL1.FieldByName("USERCODE").AsString();
            const std::string kname = name(IBSQL1);
            const int use = IBSQL1.FieldByName("USE").AsInteger();
            // Built exactly like the received value so that one string comparison covers all three
            // settings: group 5685, use 1 and HOJOSW 0 give "5685-1-0".
            const std::string value =
                IBSQL1.FieldByName("GROUPM0").AsString() + "-" + std::to_string(use) + "-" + IBSQL1.FieldByName("HOJOSW").AsString();
            const auto it = received.find(user);
            if (it == received.end()) {
                AddLog(3, -104, cashbook::Fmt("(使用データ:%s %s) 科目コードが見つかりません。", {user, kname}));
            } else if (it->second.value != value) {
                // An account in use here but switched off in the cash-book data is only a warning
                // and the merge goes on. With accounting data (DataKind 1) the same difference is
                // an error.
                if (DataKind == 0 && use > 0 && it->second.use == 0)
                    AddLog(2, 101, cashbook::Fmt("(使用データ:%s %s) 受信データの当科目は[使用しない]に設定されています。", {user, kname}));
                else
                    AddLog(3, -105,
                           cashbook::Fmt("(使用データ:%s %s ≠ 受信データ:%s %s) 受信データの科目の設定内容に違いがありました。",
                               {user, kname, user, it->second.name}));
            }
        }
        IBSQL1.Close();

        // Warnings leave Result at 0 or above, so this holds only if an error was logged. The
        // closing -103 entry does not replace the first error's code: after -106 and -103, Result
        // stays -106.
        if (Result < 0) {
            AddLog(3, -103,
                   DataKind == 0 ? "データの設定変更により科目体系に差異が発生しています。マスター送信を行って下さい。"
                                 : "データ送信元の設定変更により科目体系に差異が発生しています。データ送信元にご連絡して下さい。");
            ok = false;
        }
    });
    return ok;
}

// ---- sub-accounts and balances ---------------------------------------------------

void TCashBookLoader::MergeSubAccounts()
{
    Guarded("「補助科目の取り込み」に失敗しました。 ", [&] {
        cashbook::ResetQuery(IBSQL1, {"SELECT HOJO_INS_MODE FROM ACCDEF1", "WHERE REC=1"});
        IBSQL1.ExecQuery();
        // The mode is remembered, set to 0 while the rows are written and restored after the loop.
        // If a statement throws, the restoring line is not reached, but the change belongs to the
        // shared transaction and disappears with its rollback.
        const int savedMode = IBSQL1.Eof() ? 0 : IBSQL1.FieldByName("HOJO_INS_MODE").AsInteger();
        IBSQL1.Close();
        auto setMode = [&](int mode) {
            IBSQL1.Close();
            IBSQL1.SQL.Clear();
            IBSQL1.SQL << "UPDATE ACCDEF1 SET HOJO_INS_MODE=" + std::to_string(mode) << "WHERE REC=1";
            IBSQL1.ExecQuery();
            IBSQL1.Close();
        };
        setMode(0);

        // Holds the "KCODE-HCODE" keys of the company's sub-accounts; finding a key decides
        // between update and insert. Sub-accounts missing from the received data are left alone,
        // since nothing is deleted here.
        std::map<std::string, int> keys;
        cashbook::ResetQuery(IBSQL1, {"SELECT KCODE,HCODE,HKANA,HNAME,TAX_LCODE,TAX_RCODE FROM HOJOMST", "ORDER BY KCODE,HCODE"});
        for (IBSQL1.ExecQuery(); !IBSQL1.Eof(); IBSQL1.Next())
            keys[IBSQL1.FieldByName("KCODE").AsString() + "-" + IBSQL1.FieldByName("HCODE").AsString()] = 0;
        IBSQL1.Close();

        const std::string facility = SitenList.GetSitenCode(0);
        cashbook::ResetQuery(ReceiveIBSQL1,
              {"SELECT KCODE,HCODE,HKANA,HNAME,TAX_LCODE,TAX_RCODE,BPFLG FROM HOJOMST", "ORDER BY KCODE,HCODE"});
        for (ReceiveIBSQL1.ExecQuery(); !ReceiveIBSQL1.Eof(); ReceiveIBSQL1.Next()) {
            auto S = [&](const char* n) { return ReceiveIBSQL1.FieldByName(n).AsString(); };
            auto I = [&](const char* n) { return ReceiveIBSQL1.FieldByName(n).AsInteger(); };
            const std::string kcode = S("KCODE"), hcode = S("HCODE");
            if (keys.count(kcode + "-" + hcode) == 0) {
                cashbook::ResetQuery(IBSQL2, {"INSERT INTO HOJOMST(KCODE,HCODE,HKANA,HNAME,TAX_LCODE,TAX_RCODE,BPFLG,OPCODE)",
                               "VALUES(:KCODE,:HCODE,:HKANA,:HNAME,:TAX_LCODE,:TAX_RCODE,:BPFLG,:OPCODE)"});
                IBSQL2.ParamByName("KCODE").SetString(kcode);
                IBSQL2.ParamByName("HCODE").SetString(hcode);
                IBSQL2.ParamByName("HKANA").SetString(S("HKANA"));
                IBSQL2.ParamByName("HNAME").SetString(S("HNAME"));
                IBSQL2.ParamByName("TAX_LCODE").SetInteger(I("TAX_LCODE"));
                IBSQL2.ParamByName("TAX_RCODE").SetInteger(I("TAX_RCODE"));
                IBSQL2.ParamByName("BPFLG").SetString(S("BPFLG"));
                IBSQL2.ParamByName("OPCODE").SetInteger(SystemDef.OpCode);
                IBSQL2.ExecQuery();
                cashbook::ResetQuery(IBSQL2, {"SELECT OUT_SCODE FROM SP_HOJO_KAMOKUSZ_INS(:SCODE,:KCODE,:HCODE)"});
                IBSQL2.ParamByName("SCODE").SetString(facility);
                IBSQL2.ParamByName("KCODE").SetString(kcode);
                IBSQL2.ParamByName("HCODE").SetString(hcode);
                // The body is empty on purpose: a selectable Firebird procedure does its work
                // while its rows are fetched, so it has to be read to the end to run completely.
                for (IBSQL2.ExecQuery(); !IBSQL2.Eof(); IBSQL2.Next()) {
                }
                IBSQL2.Close();
                // The new key is recorded so that the same pair, if it came again, would be
                // updated instead of inserted a second time.
                keys[kcode + "-" + hcode] = 1;
            } else {
                // An existing sub-account takes over the names and tax codes and gets a new time
                // stamp, but keeps its own BPFLG, which only the insert copies.
                cashbook::ResetQuery(IBSQL2, {"UPDATE HOJOMST SET HKANA=:HKANA,HNAME=:HNAME,TAX_LCODE=:TAX_LCODE,TAX_RCODE=:TAX_RCODE,"
                               "RTIME=:RTIME,OPCODE=:OPCODE",
                               "WHERE (KCODE=:KCODE)AND(HCODE=:HCODE)"});
                IBSQL2.ParamByName("HKANA").SetString(S("HKANA"));
                IBSQL2.ParamByName("HNAME").SetString(S("HNAME"));
                IBSQL2.ParamByName("TAX_LCODE").SetInteger(I("TAX_LCODE"));
                IBSQL2.ParamByName("TAX_RCODE").SetInteger(I("TAX_RCODE"));
                IBSQL2.ParamByName("RTIME").SetDateTime(platform::Now());
                IBSQL2.ParamByName("OPCODE").SetInteger(SystemDef.OpCode);
                IBSQL2.ParamByName("KCODE").SetString(kcode);
                IBSQL2.ParamByName("HCODE").SetString(hcode);
                IBSQL2.ExecQuery();
                IBSQL2.Close();
            }
        }
        ReceiveIBSQL1.Close();
        setMode(savedMode);
    });
}

void TCashBookLoader::MergeOpeningBalances()
{
    // Only accounting data brings opening balances. For cash-book data the company's own figures
    // stay, and CompareCashBalance checks the resulting balance later.
    if (DataKind != 1) return;
    Guarded("「現金科目の開始残高の取り込み」に失敗しました。 ", [&] {
        cashbook::ResetQuery(ReceiveIBSQL1, {"SELECT SCODE,KCODE,HCODE,BCODE,KAISIZAN,KISHU_KOMI,KISHU_NUKI FROM KAMOKU_SZ",
                              "WHERE KCODE=:KCODE", "ORDER BY SCODE,KCODE,HCODE,BCODE"});
        ReceiveIBSQL1.ParamByName("KCODE").SetString(cashbook::CashCode());
        // Data older than version 6 is read from the single column KAISIZAN, which then fills both
        // new columns: 120000 there becomes KISHU_KOMI 120000 and KISHU_NUKI 120000, with KAISIZAN
        // itself set to 0 in the company row.
        const bool old = ReceivedVersion.Major < 6;
        for (ReceiveIBSQL1.ExecQuery(); !ReceiveIBSQL1.Eof(); ReceiveIBSQL1.Next()) {
            auto S = [&](const char* n) { return ReceiveIBSQL1.FieldByName(n).AsString(); };
            auto M = [&](const char* n) { return ReceiveIBSQL1.FieldByName(n).AsCurrency(); };
            // This is a plain update matched on all four key columns: a received row with no
            // counterpart changes nothing, and company rows without a received row keep their
            // balance.
            cashbook::ResetQuery(IBSQL1, {"UPDATE KAMOKU_SZ SET KAISIZAN=0,KISHU_KOMI=:KISHU_KOMI,KISHU_NUKI=:KISHU_NUKI",
                           "WHERE (SCODE=:SCODE)AND(KCODE=:KCODE)AND(HCODE=:HCODE)AND(BCODE=:BCODE)"});
            IBSQL1.ParamByName("KISHU_KOMI").SetCurrency(old ? M("KAISIZAN") : M("KISHU_KOMI"));
            IBSQL1.ParamByName("KISHU_NUKI").SetCurrency(old ? M("KAISIZAN") : M("KISHU_NUKI"));
            IBSQL1.ParamByName("SCODE").SetString(S("SCODE"));
            IBSQL1.ParamByName("KCODE").SetString(S("KCODE"));
            IBSQL1.ParamByName("HCODE").SetString(S("HCODE"));
            IBSQL1.ParamByName("BCODE").SetString(S("BCODE"));
            IBSQL1.ExecQuery();
            IBSQL1.Close();
        }
        ReceiveIBSQL1.Close();
    });
}

// Opening balance plus the movement of the cash account in one database.
Currency TCashBookLoader::CashBalance(Query& q, int dac)
{
    // The query object tells which database is being read; only the received one can have the old
    // layout, where KAISIZAN serves for both opening figures.
    const bool old = &q == &ReceiveIBSQL1 && ReceivedVersion.Major < 6;
    q.Close();
    q.SQL.Clear();
    if (old)
        q.SQL << "SELECT SUM(KAISIZAN) AS KAISI_KOMIZAN,SUM(KAISIZAN) AS KAISI_NUKIZAN FROM KAMOKU_SZ";
    else
        q.SQL << "SELECT SUM(KISHU_KOMI) AS KAISI_KOMIZAN,SUM(KISHU_NUKI) AS KAISI_NUKIZAN FROM KAMOKU_SZ";
    q.SQL << "WHERE KCODE=:KCODE";
    q.ParamByName("KCODE").SetString(cashbook::CashCode());
    q.ExecQuery();
    Currency opening;
    // TAXDEFUH comes from the company's settings for both databases, so the two balances are
    // formed on the same tax basis. With a value other than 0 or 1 the opening stays zero.
    if (!q.Eof()) {
        if (AccInf.TAXDEFUH == 0) opening = q.FieldByName("KAISI_KOMIZAN").AsCurrency();
        else if (AccInf.TAXDEFUH == 1) opening = q.FieldByName("KAISI_NUKIZAN").AsCurrency();
    }
    q.Close();

    // DAC decides the sign of the movement. With TAXDEFUH 0, an opening of 100000, KAR sums of
    // 50000 + 5000 and KAS sums of 20000 + 2000, DAC 1 gives 100000 + 33000 = 133000 and DAC 2
    // gives 100000 - 33000 = 67000. Other values than 1 to 4 add no movement.
    const bool debitSide = dac == 1 || dac == 4;
    const bool creditSide = dac == 2 || dac == 3;
    Currency movement;
    if ((AccInf.TAXDEFUH == 0 || AccInf.TAXDEFUH == 1) && (debitSide || creditSide)) {
        const std::string kar = AccInf.TAXDEFUH == 0 ? "SUM(KAR_NUK+KAR_TAX)" : "SUM(KAR_NUK-KAR_IKKATSU)";
        const std::string kas = AccInf.TAXDEFUH == 0 ? "SUM(KAS_NUK+KAS_TAX)" : "SUM(KAS_NUK-KAS_IKKATSU)";
        q.SQL.Clear();
        q.SQL << "SELECT " + (debitSide ? kar + "-" + kas : kas + "-" + kar) + " AS ZANDAKA FROM KAMOKU_MS"
              << "WHERE KCODE=:KCODE";
        q.ParamByName("KCODE").SetString(cashbook::CashCode());
        q.ExecQuery();
        if (!q.Eof()) movement = q.FieldByName("ZANDAKA").AsCurrency();
        q.Close();
    }
    return opening + movement;
}

void TCashBookLoader::CompareCashBalance()
{
    if (DataKind != 0) return;
    Guarded("「科目残高の比較」に失敗しました。 ", [&] {
        cashbook::ResetQuery(IBSQL1, {"SELECT DAC FROM KAMOKUMST", "WHERE KCODE=:KCODE"});
        IBSQL1.ParamByName("KCODE").SetString(cashbook::CashCode());
        IBSQL1.ExecQuery();
        // The DAC of the company's cash account is used for both databases, so a difference in the
        // result comes from the amounts and not from the sign.
        const int dac = IBSQL1.Eof() ? 0 : IBSQL1.FieldByName("DAC").AsInteger();
        IBSQL1.Close();
        // A difference is logged as a warning only: Result stays positive and the merge is still
        // committed.
        if (CashBalance(IBSQL1, dac) != CashBalance(ReceiveIBSQL1, dac))
            AddLog(2, 201,
                   "本データと出納帳データの間で現金残高の違いが発生しました。前回のデータ送信後に現金取引の追加・訂正を行っていると残高の違いは発生します。");
    });
}

// ---- replacement -------------------------------------------------------------------

void TCashBookLoader::CarryDictionaries()
{
    int count = 0;
    Guarded("辞書分類件数の取得」に失敗しました。 ", [&] {
        cashbook::ResetQuery(IBSQL1, {"SELECT COUNT(TEKCODE) AS RECCNT FROM TEKDIC"});
        IBSQL1.ExecQuery();
        count = IBSQL1.Eof() ? 0 : IBSQL1.FieldByName("RECCNT").AsInteger();
        IBSQL1.Close();
    });
    // Without entries in the company's dictionary nothing is exported or imported, and the
    // received file keeps the dictionary it came with.
    if (count <= 0) return;
    const std::string file = IncludePathDelim(SystemDef.WinTempFolder) + kJisyoFileName;
    JisyoLoader.JisyoKind = 0;
    JisyoLoader.AllFacilities = true;
    // The dictionaries travel through a file in the temporary folder: exported from the company
    // database first, then imported into the received one. Both passes use the same file version
    // and the shared transaction. A failed export is raised again, so the import cannot run on an
    // incomplete file.
    Guarded("「摘要・取引先辞書の移行(エクスポート)」に失敗しました。 ", [&] {
        JisyoLoader.SetDatabase(&DM->IBDatabaseDAT);
        JisyoLoader.SetTransaction(&ReceiveIBTransaction);
        JisyoLoader.SetFileVersion("1.1");
        JisyoLoader.ExportJisyo(file);
    });
    Guarded("「摘要・取引先辞書の移行(インポート)」に失敗しました。 ", [&] {
        JisyoLoader.SetDatabase(&ReceiveIBDatabase);
        JisyoLoader.SetTransaction(&ReceiveIBTransaction);
        JisyoLoader.SetFileVersion("1.1");
        JisyoLoader.ImportJisyo(file);
    });
}

void TCashBookLoader::CarryDataListName()
{
    Guarded("「データリスト名称の更新」に失敗しました。 ", [&] {
        cashbook::ResetQuery(IBSQL1, {"SELECT ENTTEXT,DATALOCK FROM ACCDEF1", "WHERE REC=1"});
        IBSQL1.ExecQuery();
        const std::string entText = IBSQL1.Eof() ? std::string() : IBSQL1.FieldByName("ENTTEXT").AsString();
        const int dataLock = IBSQL1.Eof() ? 0 : IBSQL1.FieldByName("DATALOCK").AsInteger();
        IBSQL1.Close();
        ReceiveIBSQL2.Close();
        ReceiveIBSQL2.SQL.Clear();
        ReceiveIBSQL2.SQL << "UPDATE ACCDEF1 SET ENTTEXT=:ENTTEXT"
                          << ",PASWORD=:PASWORD,WEB_HOLDER=:WEB_HOLDER,DATALOCK=:DATALOCK";
        // READ_ONLY is named only for data of version 12.0.0 or later, because an UPDATE that
        // names a column the table does not have fails as a whole. ReceivedVersion must therefore
        // have been read before.
        if (ReceivedAtLeast(12, 0, 0)) ReceiveIBSQL2.SQL << ",READ_ONLY=0";
        ReceiveIBSQL2.SQL << "WHERE REC=1";
        ReceiveIBSQL2.ParamByName("ENTTEXT").SetString(entText);
        ReceiveIBSQL2.ParamByName("PASWORD").SetString("");
        ReceiveIBSQL2.ParamByName("WEB_HOLDER").SetString("");
        ReceiveIBSQL2.ParamByName("DATALOCK").SetInteger(dataLock);
        ReceiveIBSQL2.ExecQuery();
        ReceiveIBSQL2.Close();
    });
}

void TCashBookLoader::CleanReceivedData()
{
    // Applies only to a replacement, where the received file becomes the company file. In a merge
    // that file is just a source and keeps these rows. The deletions happen before the commit, so
    // a failure here still undoes the whole run.
    if (MergeKind != 0) return;
    Guarded("取り込み後処理に失敗しました。 ", [&] {
        for (const char* sql : {"DELETE FROM OPINF", "DELETE FROM OPHIST", "DELETE FROM OPLICENSE", "DELETE FROM OPDEFSISETU"}) {
            cashbook::ResetQuery(ReceiveIBSQL2, {sql});
            ReceiveIBSQL2.ExecQuery();
            ReceiveIBSQL2.Close();
        }
        for (const char* code : {"合算データ区分", "合算データ数"}) {
            cashbook::ResetQuery(ReceiveIBSQL2, {"DELETE FROM ACCREG", "WHERE (AGROUP=:AGROUP) AND (ACODE=:ACODE)"});
            ReceiveIBSQL2.ParamByName("AGROUP").SetString("基本設定");
            ReceiveIBSQL2.ParamByName("ACODE").SetString(code);
            ReceiveIBSQL2.ExecQuery();
            ReceiveIBSQL2.Close();
        }
    });
}

// Moves the company file aside under the extension ".f00", copies the received file to its place
// and test-opens it; on failure the original is moved back. Both databases must be closed and the
// received changes committed before the call.
bool TCashBookLoader::ReplaceCompanyFile()
{
    const int place = ConnectMode;
    const std::string company = IncludePathDelim(SystemDef.DataDir) + AccDataFile;
    const std::string saved = platform::ChangeFileExt(company, ".f00");
    // The moves, the copy of the received database and its trial opening wait
    // for the disk or the server: off the window thread (the log stays on it).
    bool placed = false;
    // The body works on local variables by reference and placed is read straight afterwards, so
    // this relies on RunOffWindow returning only when the body has finished.
    DesktopHost().RunOffWindow([&] {
        // If the original cannot be moved aside, nothing has been changed yet: placed stays false
        // and only the error is logged.
        if (!DM->FMove(company, saved, place)) return;
        placed = DM->FCopy(ReceiveFile, company, place);
        if (placed) {
            // The new file must open before the original may go.
            platform::fb::Database probe;
            probe.DatabaseName = TDM::DatabasePath(SystemDef.HostName, SystemDef.DataDir, AccDataFile);
            probe.Params = {"user_name=" + SystemDef.DbUser, "password=" + SystemDef.DbPassword, "lc_ctype=SJIS_0208"};
            try {
                probe.Open();
                probe.Close();
            } catch (const std::exception&) {
                placed = false;
            }
        }
        if (!placed) {
            // A failed copy may have left part of a file, and a copy that does not open is still
            // there; either has to go before the original can return to its name.
            if (DM->FExist(company, place)) DM->FDel(company, place, false);
            // When the original cannot be moved back, its ".f00" copy is all that is left: keep it.
            DM->FMove(saved, company, place);
            return;
        }
        // Reached only after the new file has opened and closed without an error, so the saved
        // original is no longer needed.
        DM->FDel(saved, place, false);
    });
    if (!placed) {
        // Logged after the file work because AddLog calls the dialog's hook, which belongs on the
        // window thread. The entry also makes Result negative, which the summary and Execute go
        // by.
        AddLog(3, -100, "受信データの移行処理後のコピーに失敗しました。");
        return false;
    }
    return true;
}
