// One transaction over two databases: both keep the work or neither does,
// through the embedded engine and through a server.
#include "fb_fixture.h"

#include "platform/firebird/fb_error.h"

#include <memory>

using namespace platform::fb;
using fbtest::Mode;
using fbtest::ScratchDb;

namespace {

class MultiDatabase : public ScratchDb {
protected:
    void SetUp() override
    {
        ScratchDb::SetUp();
        Exec("CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY)");
        Configure(other_, dir_ / "other.fdb");
        other_.CreateDatabase();
        Transaction ddl(&other_);
        ddl.StartTransaction();
        Query q(&other_, &ddl);
        q.SQL.Add("CREATE TABLE U (ID INTEGER NOT NULL PRIMARY KEY)");
        q.ExecQuery();
        ddl.Commit();
    }
    void TearDown() override
    {
        other_.Close();
        ScratchDb::TearDown();
    }

    static void Insert(Database& db, Transaction& tr, const std::string& table, int id)
    {
        Query q(&db, &tr);
        q.SQL.Add("INSERT INTO " + table + " (ID) VALUES (:ID)");
        q.ParamByName("ID").SetInteger(id);
        q.ExecQuery();
    }
    // Rows of a table, read in a transaction of its own.
    static int Count(Database& db, const std::string& table)
    {
        Transaction tr(&db);
        tr.StartTransaction();
        Query q(&db, &tr);
        q.SQL.Add("SELECT COUNT(*) FROM " + table);
        q.ExecQuery();
        const int n = q.Fields(0).AsInteger();
        tr.Commit();
        return n;
    }
    int CountT() { return Count(db_, "T"); }
    int CountU() { return Count(other_, "U"); }

    Database other_;
};

TEST_P(MultiDatabase, CommitKeepsBothAndRollbackNeither)
{
    Transaction both(&db_);
    both.AddDatabase(&other_);
    both.AddDatabase(&other_);   // named once
    both.AddDatabase(&db_);      // the first database is not added again
    ASSERT_EQ(both.Databases().size(), 2u);
    EXPECT_TRUE(both.Covers(&db_));
    EXPECT_TRUE(both.Covers(&other_));

    both.StartTransaction();
    Insert(db_, both, "T", 1);
    Insert(other_, both, "U", 1);
    {
        // A query of either database reads the transaction's own work.
        Query q(&other_, &both);
        q.SQL.Add("SELECT COUNT(*) FROM U");
        q.ExecQuery();
        EXPECT_EQ(q.Fields(0).AsInteger(), 1);
    }
    EXPECT_EQ(CountT(), 0);   // not yet visible outside
    both.Commit();
    EXPECT_FALSE(both.InTransaction());
    EXPECT_EQ(CountT(), 1);
    EXPECT_EQ(CountU(), 1);

    both.StartTransaction();
    Insert(db_, both, "T", 2);
    Insert(other_, both, "U", 2);
    both.Rollback();
    EXPECT_EQ(CountT(), 1);
    EXPECT_EQ(CountU(), 1);

    // A failing statement on the second database: the caller's rollback takes the first's work too.
    {
        TransactionScope scope(both);
        Insert(db_, both, "T", 3);
        EXPECT_THROW(Insert(other_, both, "U", 1), FbError);   // duplicate key
    }
    EXPECT_FALSE(both.InTransaction());
    EXPECT_EQ(CountT(), 1);
    EXPECT_EQ(CountU(), 1);
}

TEST_P(MultiDatabase, DestructionAndClosingEitherDatabaseRollBackBoth)
{
    {
        auto both = std::make_unique<Transaction>(&db_);
        both->AddDatabase(&other_);
        both->StartTransaction();
        Insert(db_, *both, "T", 1);
        Insert(other_, *both, "U", 1);
    }   // destroyed while active
    EXPECT_EQ(CountT(), 0);
    EXPECT_EQ(CountU(), 0);

    Transaction both(&db_);
    both.AddDatabase(&other_);
    both.StartTransaction();
    Insert(db_, both, "T", 2);
    Insert(other_, both, "U", 2);
    other_.Close();   // the further database goes: the whole transaction ends
    EXPECT_FALSE(both.InTransaction());
    other_.Open();
    EXPECT_EQ(CountT(), 0);
    EXPECT_EQ(CountU(), 0);

    // Not while active; a database that is not connected stops the start.
    both.StartTransaction();
    EXPECT_THROW(both.RemoveDatabase(&other_), FbError);
    both.Rollback();
    other_.Close();
    EXPECT_THROW(both.StartTransaction(), FbError);
    EXPECT_FALSE(both.InTransaction());
    other_.Open();
}

TEST_P(MultiDatabase, QueriesOfOtherDatabasesAreRefused)
{
    Transaction one(&db_);
    one.StartTransaction();
    Query q(&other_, &one);
    q.SQL.Add("SELECT COUNT(*) FROM U");
    EXPECT_THROW(q.ExecQuery(), FbError);   // the transaction does not span it
    one.Rollback();

    one.AddDatabase(&other_);
    one.RemoveDatabase(&other_);
    EXPECT_FALSE(one.Covers(&other_));

    // A database object destroyed before the transaction leaves no dangling reference.
    auto third = std::make_unique<Database>();
    Configure(*third, dir_ / "third.fdb");
    third->CreateDatabase();
    one.AddDatabase(third.get());
    third.reset();
    EXPECT_EQ(one.Databases().size(), 1u);
    one.StartTransaction();
    one.Commit();
}

INSTANTIATE_TEST_SUITE_P(Fb, MultiDatabase, ::testing::Values(Mode::Embedded, Mode::Server), fbtest::ModeName);

}  // namespace
