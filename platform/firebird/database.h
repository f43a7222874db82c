#pragma once
// A Firebird database connection and its transactions.
//
// A database name without a host ("/data/hxacc.fdb") opens the file through
// the embedded engine in this process; "host:path" or "host/port:path" goes to
// a Firebird server. The connection character set is always SJIS_0208: text is
// UTF-8 on this side and CP932 bytes on the wire (see query.h).
#include "platform/firebird/fb_error.h"

#include <set>
#include <string>
#include <vector>

namespace Firebird {
class IAttachment;
class ITransaction;
}

namespace platform::fb {

class Transaction;
class Query;

class Database {
public:
    Database() = default;
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // Connection string: "path" (embedded) or "host:path" / "host/port:path".
    std::string DatabaseName;
    // Connection parameters as "name=value" lines: user_name, password,
    // lc_ctype (only SJIS_0208 or NONE), sql_role_name. Without lc_ctype the
    // connection uses SJIS_0208.
    std::vector<std::string> Params;
    int SQLDialect = 3;

    void Open();                  // connects; throws FbError
    // Detaches. Open transactions are rolled back first, statements freed.
    void Close();
    // Drops the connection whatever its state, ignoring every error (for a
    // connection that is known to be lost).
    void ForceClose();
    bool Connected() const { return attachment_ != nullptr; }
    // Asks the server whether the connection still answers.
    bool TestConnected();

    // Creates the database file named by DatabaseName (dialect 3, default
    // character set charset) and leaves it connected.
    void CreateDatabase(int pageSize = 8192, const std::string& charset = "SJIS_0208");
    // Drops the connected database (its file is deleted).
    void DropDatabase();

    // The value of one "name=value" line of Params ("" when absent).
    std::string Param(const std::string& name) const;

    // The default transaction, if one was set (used by the query factories).
    Transaction* DefaultTransaction = nullptr;

    // Layer internals.
    Firebird::IAttachment* Handle() const { return attachment_; }
    void Attach(Transaction* t) { transactions_.insert(t); }
    void Detach(Transaction* t) { transactions_.erase(t); }
    void Attach(Query* q) { queries_.insert(q); }
    void Detach(Query* q) { queries_.erase(q); }

private:
    std::vector<unsigned char> BuildDpb(bool forCreate, int pageSize, const std::string& charset) const;
    void ReleaseDependents(bool force);

    Firebird::IAttachment* attachment_ = nullptr;
    std::set<Transaction*> transactions_;
    std::set<Query*> queries_;
};

// A transaction on one database, started from its parameter set (the
// platform's "read_committed", "rec_version", "nowait", "concurrency",
// "consistency", "read", "write", "wait", "no_rec_version", "lock_timeout=N").
// Default: "read_committed", "rec_version", "nowait".
//
// A transaction may span several databases: AddDatabase names the further
// ones. It then starts on all of them at once with the same parameters and
// commits in two phases, so either every database keeps the work or none
// does; queries of any of its databases run in it. Closing any of them rolls
// it back, as does destruction.
class Transaction {
public:
    explicit Transaction(Database* db = nullptr, std::vector<std::string> params = {});
    ~Transaction();   // rolls back when still active
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    void SetDatabase(Database* db);   // the first database
    Database* GetDatabase() const { return db_; }
    // Further databases (not while active; the first database or one already
    // named is ignored). RemoveDatabase drops a further one.
    void AddDatabase(Database* db);
    void RemoveDatabase(Database* db);
    // The first database, then the further ones in the order added.
    std::vector<Database*> Databases() const;
    bool Covers(const Database* db) const;
    std::vector<std::string> Params;

    // Throws FbError when already active or the database is not connected.
    void StartTransaction();
    bool InTransaction() const { return handle_ != nullptr; }
    void Commit();
    void Rollback();
    void CommitRetaining();
    void RollbackRetaining();

    // Layer internals.
    Firebird::ITransaction* Handle() const { return handle_; }
    void AddOpenQuery(Query* q) { openQueries_.insert(q); }
    void RemoveOpenQuery(Query* q) { openQueries_.erase(q); }
    void ReleaseHandle();   // drops the handle without asking the server (connection lost)
    void ForgetDatabase(Database* db);   // that database object is being destroyed

private:
    std::vector<unsigned char> BuildTpb() const;
    void CloseOpenQueries();

    Database* db_ = nullptr;
    std::vector<Database*> further_;
    Firebird::ITransaction* handle_ = nullptr;
    std::set<Query*> openQueries_;
};

// "Start only when inactive, commit or roll back what you started": the scope
// starts the transaction when it is not active and then owns it. Commit()
// commits only an owned transaction; leaving the scope without Commit() rolls
// an owned transaction back. Inside a caller's open transaction both do
// nothing, leaving commit and rollback to the caller.
class TransactionScope {
public:
    explicit TransactionScope(Transaction& t);
    ~TransactionScope();
    TransactionScope(const TransactionScope&) = delete;
    TransactionScope& operator=(const TransactionScope&) = delete;

    bool Owned() const { return owned_; }
    void Commit();
    void Rollback();

private:
    Transaction& t_;
    bool owned_ = false;
};

}  // namespace platform::fb
