#pragma once
// TCashBookSender: marks the office's cash journals with the link keys the
// cash-book merge recognises them by when the client's data comes back.
// Kind 1 (marking) links the live cash journals not linked yet; kind 0
// (master preparation, before a full send) sets the link of every cash
// journal from scratch. Cash journals are the entries with the cash account
// on either side and every entry with LINKREC above 0.
//
// It works on the data module's company database; a run logs one entry,
// so GetLogResult is 1 (success) or -100 (failure, shown to the user).
#include "db/common/accrecord.h"
#include "platform/firebird/query.h"

class TCashBookSender {
public:
    TCashBookSender();
    virtual ~TCashBookSender() = default;
    TCashBookSender(const TCashBookSender&) = delete;
    TCashBookSender& operator=(const TCashBookSender&) = delete;

    int SendKind = 1;       // 0 master preparation, 1 marking
    bool MarkOnly = false;  // on: the run marks whatever SendKind says
    int Result = 0;
    TSelvaneSyoriInfo CurrentInfo;
    TSelvaneSyoriLog Log;

    virtual void Execute();
    // The code of the first error or success entry, else of the last entry;
    // 0 for an empty log. Also kept in Result.
    int GetLogResult();

    platform::fb::Query IBSQL1;   // reads
    platform::fb::Query IBSQL2;   // updates

private:
    void Mark();
    void PrepareMaster();
    void AddLog(Byte kind, int code, const std::string& message);
};
