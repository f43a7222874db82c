/*
 * Turns textual parameters into Firebird parameter blocks, manages a connection's lifetime and
 * runs transactions over one or more connections. Databases and transactions point at each other
 * without owning each other, so each destructor removes or clears the pointers held by the other
 * side. A non-null handle is the only mark of a connected database or an active transaction.
 * Dependents go before the connection: queries are released first, then active transactions end,
 * and only then is the attachment detached or dropped. Ending a transaction likewise closes its
 * open queries first.
 */
#include "platform/firebird/database.h"

#include "platform/firebird/fb_internal.h"
#include "platform/firebird/query.h"

#include <algorithm>
#include <map>

namespace platform::fb {

using detail::Call;
using detail::Util;
using Firebird::IXpbBuilder;
using Firebird::ThrowStatusWrapper;

namespace {

// Consumes the builder: the bytes belong to it, so they are copied out before dispose, and the
// caller must not touch b afterwards.
std::vector<unsigned char> TakeBuffer(ThrowStatusWrapper* st, IXpbBuilder* b)
{
    const unsigned char* p = b->getBuffer(st);
    std::vector<unsigned char> v(p, p + b->getBufferLength(st));
    b->dispose();
    return v;
}

// Cuts at the first '=' only, so "password=a=b" gives {"PASSWORD", "a=b"}, and a bare "nowait"
// gives {"NOWAIT", ""}. Nothing is trimmed; a space before '=' becomes part of the key.
std::pair<std::string, std::string> SplitParam(const std::string& line)
{
    const auto eq = line.find('=');
    if (eq == std::string::npos) return {detail::UpperAscii(line), std::string()};
    return {detail::UpperAscii(line.substr(0, eq)), line.substr(eq + 1)};
}

}  // namespace

// ---- Database ---------------------------------------------------------------

Database::~Database()
{
    // ForceClose rather than Close, because an FbError from a failed detach must not leave a
    // destructor.
    ForceClose();
    // Transactions and queries may outlive this object (members destroyed in
    // declaration order): they must not reach back into it.
    for (Transaction* t : transactions_) t->ForgetDatabase(this);
    for (Query* q : queries_) q->ForgetDatabase();
}

// The first matching line wins. An entry with an empty value looks the same to the caller as a
// missing one.
std::string Database::Param(const std::string& name) const
{
    const std::string key = detail::UpperAscii(name);
    for (const auto& line : Params) {
        auto [k, v] = SplitParam(line);
        if (k == key) return v;
    }
    return std::string();
}

// pageSize and charset are read only when forCreate is set; Open passes placeholders for them. An
// unknown name is an error, so a misspelt parameter cannot be silently dropped.
std::vector<unsigned char> Database::BuildDpb(bool forCreate, int pageSize, const std::string& charset) const
{
    return Call([&](ThrowStatusWrapper* st) {
        IXpbBuilder* b = Util()->getXpbBuilder(st, IXpbBuilder::DPB, nullptr, 0);
        bool haveCtype = false;
        try {
            for (const auto& line : Params) {
                auto [k, v] = SplitParam(line);
                // Blank lines and lines starting with '=' are skipped.
                if (k.empty()) continue;
                if (k == "USER_NAME" || k == "USER") b->insertString(st, isc_dpb_user_name, v.c_str());
                else if (k == "PASSWORD") b->insertString(st, isc_dpb_password, v.c_str());
                else if (k == "SQL_ROLE_NAME") b->insertString(st, isc_dpb_sql_role_name, v.c_str());
                else if (k == "LC_CTYPE") {
                    const std::string cs = detail::UpperAscii(v);
                    // The layer converts text as CP932; other connection sets would garble it.
                    if (cs != "SJIS_0208" && cs != "NONE") ThrowClientError("lc_ctype=" + v + " is not supported (SJIS_0208 only)");
                    b->insertString(st, isc_dpb_lc_ctype, cs.c_str());
                    haveCtype = true;
                } else {
                    // Only the part before '=' goes into the message, which keeps the value,
                    // possibly a password under a misspelt name, out of error texts.
                    ThrowClientError("unknown connection parameter: " + line.substr(0, line.find('=')));
                }
            }
            if (!haveCtype) b->insertString(st, isc_dpb_lc_ctype, "SJIS_0208");
            b->insertInt(st, isc_dpb_sql_dialect, SQLDialect);
            if (forCreate) {
                b->insertInt(st, isc_dpb_page_size, pageSize);
                b->insertString(st, isc_dpb_set_db_charset, charset.c_str());
            }
        } catch (...) {
            // The builder is a raw interface pointer that unwinding would not free.
            b->dispose();
            throw;
        }
        return TakeBuffer(st, b);
    });
}

void Database::Open()
{
    if (attachment_) return;
    if (DatabaseName.empty()) ThrowClientError("Database name is missing");
    const auto dpb = BuildDpb(false, 0, {});
    detail::ClientStateScope clientState;
    // Assigned only when the attach succeeds, so after a failure the object still counts as
    // disconnected and Open can be tried again.
    attachment_ = Call([&](ThrowStatusWrapper* st) {
        return detail::Provider()->attachDatabase(st, DatabaseName.c_str(), static_cast<unsigned>(dpb.size()), dpb.data());
    });
}

// Unlike Open, which returns quietly when connected, this throws: returning would suggest that a
// new database had been made.
void Database::CreateDatabase(int pageSize, const std::string& charset)
{
    if (attachment_) ThrowClientError("Database is already connected");
    if (DatabaseName.empty()) ThrowClientError("Database name is missing");
    const auto dpb = BuildDpb(true, pageSize, charset);
    detail::ClientStateScope clientState;
    attachment_ = Call([&](ThrowStatusWrapper* st) {
        return detail::Provider()->createDatabase(st, DatabaseName.c_str(), static_cast<unsigned>(dpb.size()), dpb.data());
    });
}

void Database::ReleaseDependents(bool force)
{
    // Both loops walk a copy, so a dependent that detaches itself during the call cannot
    // invalidate the iteration.
    for (Query* q : std::set<Query*>(queries_)) q->ReleaseForDatabaseClose();
    for (Transaction* t : std::set<Transaction*>(transactions_)) {
        // Inactive transactions stay registered and can be started again after the database is
        // reopened.
        if (!t->InTransaction()) continue;
        if (force) {
            t->ReleaseHandle();
        } else {
            // A failed rollback falls back to dropping the handle, so one broken transaction does
            // not keep the others from being ended.
            try {
                t->Rollback();
            } catch (const FbError&) {
                t->ReleaseHandle();
            }
        }
    }
}

// If the detach throws, attachment_ stays set and Connected() remains true although the dependents
// are already released; ForceClose can still finish the job.
void Database::Close()
{
    if (!attachment_) return;
    ReleaseDependents(false);
    // A successful detach releases the interface.
    Call([&](ThrowStatusWrapper* st) { attachment_->detach(st); });
    attachment_ = nullptr;
}

void Database::ForceClose()
{
    if (!attachment_) return;
    ReleaseDependents(true);
    // Exactly one of the two paths gives up the interface: a successful detach does so itself, and
    // release is called only when detach failed.
    try {
        Call([&](ThrowStatusWrapper* st) { attachment_->detach(st); });
    } catch (const FbError&) {
        // The connection is gone; only the handle remains to be freed.
        attachment_->release();
    }
    attachment_ = nullptr;
}

// Only reports: after a false result attachment_ is still set and Connected() still returns true
// until the connection is closed.
bool Database::TestConnected()
{
    if (!attachment_) return false;
    try {
        Call([&](ThrowStatusWrapper* st) { attachment_->ping(st); });
        return true;
    } catch (const FbError&) {
        return false;
    }
}

void Database::DropDatabase()
{
    if (!attachment_) ThrowClientError("Database is not connected");
    ReleaseDependents(false);
    Call([&](ThrowStatusWrapper* st) { attachment_->dropDatabase(st); });
    attachment_ = nullptr;   // released by the drop
}

// ---- Transaction ------------------------------------------------------------

Transaction::Transaction(Database* db, std::vector<std::string> params) : Params(std::move(params))
{
    if (Params.empty()) Params = {"read_committed", "rec_version", "nowait"};
    SetDatabase(db);
}

Transaction::~Transaction()
{
    if (handle_) {
        try {
            Rollback();
        } catch (const FbError&) {
            ReleaseHandle();
        }
    }
    // Databases destroyed earlier have already removed themselves through ForgetDatabase, so these
    // pointers refer to living objects.
    if (db_) db_->Detach(this);
    for (Database* d : further_) d->Detach(this);
}

void Transaction::SetDatabase(Database* db)
{
    if (db == db_) return;
    if (handle_) ThrowClientError("Transaction is active");
    if (db_) db_->Detach(this);
    db_ = db;
    if (db_) {
        // A further database may be promoted to first: with further_ = {A, B}, SetDatabase(B)
        // leaves db_ = B and further_ = {A}. Attach must follow, since RemoveDatabase ends with a
        // Detach that would otherwise erase the new registration.
        RemoveDatabase(db_);
        db_->Attach(this);
    }
}

// The Covers check keeps duplicates out, so no attachment is added twice when a distributed
// transaction starts. It precedes the activity check, so naming a covered database is harmless
// even while active.
void Transaction::AddDatabase(Database* db)
{
    if (!db || Covers(db)) return;
    if (handle_) ThrowClientError("Transaction is active");
    further_.push_back(db);
    db->Attach(this);
}

// Looks only among the further databases; the first one is replaced or cleared through
// SetDatabase.
void Transaction::RemoveDatabase(Database* db)
{
    const auto it = std::find(further_.begin(), further_.end(), db);
    if (it == further_.end()) return;
    if (handle_) ThrowClientError("Transaction is active");
    further_.erase(it);
    db->Detach(this);
}

std::vector<Database*> Transaction::Databases() const
{
    std::vector<Database*> all;
    if (db_) all.push_back(db_);
    all.insert(all.end(), further_.begin(), further_.end());
    return all;
}

bool Transaction::Covers(const Database* db) const
{
    // Without the null test, a null db would match an unset db_ and count as covered.
    return db && (db == db_ || std::find(further_.begin(), further_.end(), db) != further_.end());
}

// Must not call Detach: ~Database is iterating over the very set that Detach would erase from.
void Transaction::ForgetDatabase(Database* db)
{
    if (db == db_) db_ = nullptr;
    further_.erase(std::remove(further_.begin(), further_.end(), db), further_.end());
}

// Params is read afresh at each start, so changes apply from the next transaction. Only
// lock_timeout uses its value; for the other names anything after '=' is ignored.
std::vector<unsigned char> Transaction::BuildTpb() const
{
    static const std::map<std::string, unsigned char> tags = {
        {"CONCURRENCY", isc_tpb_concurrency}, {"CONSISTENCY", isc_tpb_consistency},
        {"READ_COMMITTED", isc_tpb_read_committed}, {"REC_VERSION", isc_tpb_rec_version},
        {"NO_REC_VERSION", isc_tpb_no_rec_version}, {"WAIT", isc_tpb_wait}, {"NOWAIT", isc_tpb_nowait},
        {"READ", isc_tpb_read}, {"WRITE", isc_tpb_write}, {"NO_AUTO_UNDO", isc_tpb_no_auto_undo},
        {"IGNORE_LIMBO", isc_tpb_ignore_limbo},
    };
    return Call([&](ThrowStatusWrapper* st) {
        IXpbBuilder* b = Util()->getXpbBuilder(st, IXpbBuilder::TPB, nullptr, 0);
        try {
            for (const auto& p : Params) {
                auto [k, v] = SplitParam(p);
                if (k.empty()) continue;
                if (k == "LOCK_TIMEOUT") {
                    b->insertInt(st, isc_tpb_lock_timeout, std::stoi(v));
                    continue;
                }
                auto it = tags.find(k);
                if (it == tags.end()) ThrowClientError("unknown transaction parameter: " + p);
                b->insertTag(st, it->second);
            }
        } catch (...) {
            b->dispose();
            throw;
        }
        return TakeBuffer(st, b);
    });
}

void Transaction::StartTransaction()
{
    if (handle_) ThrowClientError("Transaction is active");
    if (!db_ || !db_->Connected()) ThrowClientError("Database is not connected");
    for (Database* d : further_)
        if (!d->Connected()) ThrowClientError("Database is not connected");
    const auto tpb = BuildTpb();
    // A single database needs no distributed start and uses its own attachment directly.
    if (further_.empty()) {
        handle_ = Call([&](ThrowStatusWrapper* st) {
            return db_->Handle()->startTransaction(st, static_cast<unsigned>(tpb.size()), tpb.data());
        });
        return;
    }
    // One distributed transaction: the client's two-phase commit over every attachment.
    handle_ = Call([&](ThrowStatusWrapper* st) {
        Firebird::IDtcStart* start = detail::Master()->getDtc()->startBuilder(st);
        try {
            for (Database* d : Databases())
                start->addWithTpb(st, d->Handle(), static_cast<unsigned>(tpb.size()), tpb.data());
            return start->start(st);   // a successful start releases the builder
        } catch (...) {
            // Reached only when adding or starting failed, so the builder is not freed twice.
            start->dispose();
            throw;
        }
    });
}

void Transaction::CloseOpenQueries()
{
    for (Query* q : std::set<Query*>(openQueries_)) q->CloseForTransactionEnd();
    openQueries_.clear();
}

// If the commit throws, handle_ is kept and the transaction still counts as active, so the caller
// can roll back; its queries are closed by then.
void Transaction::Commit()
{
    if (!handle_) ThrowClientError("Transaction is not active");
    CloseOpenQueries();
    Call([&](ThrowStatusWrapper* st) { handle_->commit(st); });
    handle_ = nullptr;   // commit releases the object
}

void Transaction::Rollback()
{
    if (!handle_) ThrowClientError("Transaction is not active");
    CloseOpenQueries();
    Call([&](ThrowStatusWrapper* st) { handle_->rollback(st); });
    handle_ = nullptr;
}

// The handle stays valid and the open queries are left alone, so work continues in the same
// transaction object.
void Transaction::CommitRetaining()
{
    if (!handle_) ThrowClientError("Transaction is not active");
    Call([&](ThrowStatusWrapper* st) { handle_->commitRetaining(st); });
}

void Transaction::RollbackRetaining()
{
    if (!handle_) ThrowClientError("Transaction is not active");
    Call([&](ThrowStatusWrapper* st) { handle_->rollbackRetaining(st); });
}

// Last resort when a rollback fails, and the direct route for a forced close. Accepts an inactive
// transaction, unlike Commit and Rollback.
void Transaction::ReleaseHandle()
{
    for (Query* q : std::set<Query*>(openQueries_)) q->CloseForTransactionEnd();
    openQueries_.clear();
    if (handle_) handle_->release();
    handle_ = nullptr;
}

// ---- TransactionScope -------------------------------------------------------

TransactionScope::TransactionScope(Transaction& t) : t_(t)
{
    // With nested scopes on one transaction only the outermost becomes the owner; an inner
    // Commit() does nothing and the work waits for the outer one.
    if (!t_.InTransaction()) {
        t_.StartTransaction();
        owned_ = true;
    }
}

TransactionScope::~TransactionScope()
{
    // The transaction may have been ended directly or by closing its database, hence the second
    // test.
    if (owned_ && t_.InTransaction()) {
        try {
            t_.Rollback();
        } catch (const FbError&) {
            t_.ReleaseHandle();
        }
    }
}

void TransactionScope::Commit()
{
    if (owned_ && t_.InTransaction()) t_.Commit();
    // Reached only if the commit did not throw; otherwise ownership remains and the destructor
    // rolls back. Once cleared, a transaction started later on the same object is left alone.
    owned_ = false;
}

void TransactionScope::Rollback()
{
    if (owned_ && t_.InTransaction()) t_.Rollback();
    owned_ = false;
}

}  // namespace platform::fb
