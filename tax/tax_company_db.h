#pragma once
// The company database as the tax calculation reads it: the connection and
// the data module's two transactions on it: DataModuleCompanyDb() in the
// program, a scratch database in tests.

namespace platform::fb {
class Database;
class Transaction;
}

struct TaxCompanyDb {
    platform::fb::Database& Database;          // the company database
    platform::fb::Transaction& Transaction;    // the data module's transaction (read committed)
    platform::fb::Transaction& Snapshot;       // the snapshot transaction ("concurrency", "nowait")
};

// The data module's company database (IBDatabaseDAT) with IBTransactionDAT
// and the snapshot transaction IBTransactionDATSS. Throws std::logic_error
// when the data module has not been created.
TaxCompanyDb DataModuleCompanyDb();
