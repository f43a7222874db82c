#pragma once
// The company database as the tax calculation reads it: the connection and
// the data module's two transactions on it. The data module hands these out
// (TaxCompanyDbOf in db/); tests build them on a scratch database.
#include <functional>

namespace platform::fb {
class Database;
class Transaction;
}

struct TaxCompanyDb {
    platform::fb::Database& Database;          // the company database
    platform::fb::Transaction& Transaction;    // the data module's transaction (read committed)
    platform::fb::Transaction& Snapshot;       // the snapshot transaction ("concurrency", "nowait")
};

// Lets the application process its pending messages while the journal is
// read (the user interface installs it; empty: nothing is called).
extern std::function<void()> TaxProcessMessagesProc;
// Rows read between two calls of TaxProcessMessagesProc.
extern int TaxProcessMessagesRows;
