#pragma once
// TSiwakeWrite: reads, checks and writes single journal entries of a company
// database. Entries are written only through the procedures SP_SIWAKE_INS,
// SP_SIWAKE_UPD and SP_SIWAKE_DEL; a deleted entry can be revived.
//
// Calling order: InitSiwakeRec or GetSiwake, fill the fields, TestSiwake,
// and only when it passes PutSiwake. Database errors are reported through the
// shared error handler and raised again; a failed check is no error.
#include "db/common/accrecord.h"
#include "platform/firebird/database.h"
#include "platform/firebird/query.h"

#include <functional>
#include <string>
#include <vector>

class TSiwakeWrite {
public:
    // Statements on the data module's company database, without a transaction.
    TSiwakeWrite();
    explicit TSiwakeWrite(platform::fb::Database* db);
    TSiwakeWrite(const TSiwakeWrite&) = delete;
    TSiwakeWrite& operator=(const TSiwakeWrite&) = delete;

    // 0 the entry wording of the check messages, 1 the import wording.
    Byte ImportWording = 0;
    // Set: the next operation starts the transaction when it is not active and
    // commits it at the end (rolls back on a failed write); then the flag clears.
    bool OwnTransaction = false;
    std::string SisetuCode;
    // Known individual-cost codes (code, name). No table of the company
    // database holds them, so the list stays empty unless a caller fills it;
    // an empty list skips the individual-cost check.
    std::vector<TComListRec_s> GenkaCodeList;
    // Called before each new try of a write that met a lock conflict (try
    // number from 2); the default pauses 100 ms. Tries before giving up:
    static constexpr int kLockTries = 10;
    std::function<void(int)> LockRetryWait;

    void SetTransaction(platform::fb::Transaction* transaction);
    void SetSisetuCode(const std::string& code) { SisetuCode = code; }

    void InitSiwakeRec(TSWKREC& rec, int kessan, TDateTime date) const;
    // The entry whose debit row is recNo (user codes in the account fields);
    // the record stays initialised when there is none.
    void GetSiwake(TSWKREC& rec, int recNo);
    // Checks 1-13; may set MNUM, names, codes, tax kinds and OLDRATE. On a
    // failure Code and Msg say which check failed.
    bool TestSiwake(TSWKREC& rec, int& code, std::string& msg);
    // New entry: the new REC. Stored entry: 0 written, -1 deleted meanwhile,
    // -2 replaced meanwhile (REC becomes the live version's).
    int PutSiwake(TSWKREC& rec);
    // The audit-lock and approval checks of a write (codes 2, 3, 40) on a
    // stored entry that is about to be deleted.
    bool TestDelete(const TSWKREC& stored, int& code, std::string& msg) const;
    int DeleteSiwake(int swkRec);
    bool RestoreSiwake(int swkRec);

private:
    struct StoredSide {
        std::string UserCode, HCode, BCode, KName, HName, BName;
    };
    bool TestSide(TSWKREC& rec, bool debit, const StoredSide* stored, int& code, std::string& msg);
    bool TestTaxCode(TSWKREC& rec, bool debit, int& code, std::string& msg);
    bool TestLocks(const TSWKREC& rec, int& code, std::string& msg) const;
    const char* Wording(const char* entry, const char* import) const { return ImportWording == 1 ? import : entry; }

    // Runs one operation: in its own transaction when asked, a database error
    // reported under the operation's name and raised again.
    template <typename Body>
    auto Guarded(const char* where, const char* message, Body&& body) -> decltype(body());
    bool BeginOwn();
    void EndOwn(bool own, bool commit);
    int CallWrite(TSWKREC& rec, platform::fb::Query& q);

    platform::fb::Database* db_;
    platform::fb::Transaction* tr_ = nullptr;
    platform::fb::Query q_;
    platform::fb::Query insQ_, updQ_;
};
