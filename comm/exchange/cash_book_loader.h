#pragma once
// TCashBookLoader: brings a company database received from a client's cash
// book (data kind 0) or from another installation (data kind 1) into the
// connected company database. Merge kind 1 merges the cash journals,
// sub-accounts and (data kind 1) cash opening balances; merge kind 0 replaces
// the company file by the received one after the office's list name, lock
// and dictionaries were carried into it.
//
// All database work of one run happens in one transaction over both
// databases: it is committed whole or rolled back whole. Every step writes to
// the processing log; GetLogResult 1 means success. The dialog
// (TCashBookLoaderBox) shows the log and the steps through the hooks below.
#include "comm/exchange/jisyo_loader.h"
#include "comm/exchange/siwake_write.h"
#include "db/acc_classes.h"
#include "db/common/accrecord.h"
#include "platform/firebird/database.h"
#include "platform/firebird/query.h"

#include <functional>
#include <map>
#include <stdexcept>
#include <string>

class TCashBookLoader {
public:
    // Statements on the data module's company database.
    TCashBookLoader();
    ~TCashBookLoader();
    TCashBookLoader(const TCashBookLoader&) = delete;
    TCashBookLoader& operator=(const TCashBookLoader&) = delete;

    int DataKind = 0;    // 0 cash-book data, 1 accounting data
    int MergeKind = 1;   // 1 merge, 0 replacement
    std::string ReceiveFile;
    int Result = 0;
    TSelvaneSyoriInfo CurrentInfo;
    TSelvaneSyoriLog Log;
    TDataVerTriple ReceivedVersion;

    // Hooks of the dialog: the step text (the window repaints), the progress
    // bar, each log entry as it is added and the emptied log.
    std::function<void(const std::string& text)> OnStepText;
    std::function<void(int position, int maximum)> OnProgress;
    std::function<void(const TSelvaneSyoriInfo& entry)> OnLogAdded;
    std::function<void()> OnLogCleared;
    // Called after each step of a merge with the step's name; what it throws
    // ends the run like a failed step (used by the tests).
    std::function<void(const std::string& step)> AfterStep;

    // Remembers the received file; when it exists, the received database
    // gets it as a local path with the operator's database user.
    void SetReceiveDatabase(const std::string& fileName);
    // A whole run: the in-use test of the company data, both connections,
    // the merge, the company data connected again, its settings reloaded and
    // the host's status hooks told on success. Returns the log result.
    int Execute();
    // The merge on connected databases; both are disconnected at its end.
    void RunMerge();
    // The code of the first error entry or success entry, else of the last
    // entry; 0 for an empty log. Also kept in Result.
    int GetLogResult();
    // Appends CurrentInfo's kind, code and message (the name stays empty).
    void AddLog();
    void AddLog(Byte kind, int code, const std::string& message);

    bool CheckReceivedVersion();
    bool CheckAccountStructure();
    void MergeSubAccounts();
    void MergeOpeningBalances();
    void MergeCashJournals();
    void CompareCashBalance();
    void CarryDictionaries();
    void CarryDataListName();
    void CleanReceivedData();
    bool ReplaceCompanyFile();
    // The group of an account of received data older than 6.0.0.
    std::string MapOldGroupCode(const std::string& kcode, const std::string& group) const;

    // The log as the log file holds it: per entry kind caption, code and
    // message, each followed by the separator (CSV: in apostrophes and a
    // comma; text: a tab), CR LF, and an empty line after every record.
    static std::string LogFileText(const TSelvaneSyoriLog& log, bool csv);
    // Writes it in Shift-JIS (CSV unless the name ends in ".txt"); False when
    // the folder is not usable or the file cannot be written.
    bool WriteLogFile(const std::string& fileName) const;
    static const char* KindCaption(Byte kind);

    // Objects of the run, in the order they are released.
    platform::fb::Database ReceiveIBDatabase;
    platform::fb::Transaction ReceiveIBTransaction;   // spans the received and the company database
    platform::fb::Query IBSQL1, IBSQL2;               // company database
    platform::fb::Query ReceiveIBSQL1, ReceiveIBSQL2;
    TSitenList SitenList;
    TJisyoLoader JisyoLoader;
    TSiwakeWrite SiwakeWrite;
    TSWKREC SwkRec;

private:
    struct ReceivedEntry;
    struct Partner;
    void Step(const std::string& text);
    void ProgressStep();
    void After(const char* step);
    template <typename Body>
    void Guarded(const char* failureText, Body&& body);
    void ReadReceivedVersion();
    bool ReceivedAtLeast(int major, int minor1, int minor2) const;
    void MakeSummary();
    void Disconnect();

    // Cash journals.
    Partner FindPartner(const ReceivedEntry& e, int cls);
    void TakeBooking(const ReceivedEntry& e);
    int WriteEntry(const ReceivedEntry& e, const Partner& p, std::string& msg);
    // Logs a received entry the merge does not take, with the reason, and counts it.
    void NotTaken(Byte kind, int code, const ReceivedEntry& e, const std::string& reason);
    void Link(const ReceivedEntry& e, const Partner& p);
    std::string EntryLogText(const ReceivedEntry& e, int number, const std::string& text) const;
    Currency CashBalance(platform::fb::Query& q, int dac);

    int progress_ = 0;
    int notTaken_ = 0;   // received entries of this run named in the log as not taken
};

// A failed step logs its text with the cause and raises the error again.
template <typename Body>
void TCashBookLoader::Guarded(const char* failureText, Body&& body)
{
    try {
        body();
    } catch (const std::exception& e) {
        AddLog(3, -100, std::string(failureText) + "原因: " + e.what());
        throw;
    }
}
