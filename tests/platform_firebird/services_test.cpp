// Backup, restore, validation and server properties through the services manager.
#include "fb_fixture.h"

#include "platform/firebird/services.h"

#include <algorithm>

using namespace platform::fb;
using fbtest::Mode;

namespace {

class Services : public fbtest::ScratchDb {
protected:
    void Attach(ServiceManager& svc) { fbtest::AttachServices(svc, GetParam()); }
};

TEST_P(Services, BackupRestoreRoundTripAndValidation)
{
    // One row with a number and a Japanese text, so that the check at the end covers the character
    // set as well as the data.
    Exec("CREATE TABLE T (ID INTEGER, S VARCHAR(10))");
    Exec("INSERT INTO T VALUES (7, '税額')");
    db_.Close();

    ServiceManager svc;
    Attach(svc);
    std::vector<std::string> seen;
    // The callback gets the same lines, in the same order, that the call returns.
    const auto lines = svc.Backup(path_, dir_ / "t.fbk", true, [&](const std::string& l) { seen.push_back(l); });
    EXPECT_FALSE(lines.empty());
    EXPECT_EQ(seen, lines);
    // This first restore creates the file that makes the next one fail; with true as the last
    // argument the third one replaces it.
    svc.Restore(dir_ / "t.fbk", dir_ / "restored.fdb", false);
    // Restoring onto an existing file without replace fails.
    EXPECT_THROW(svc.Restore(dir_ / "t.fbk", dir_ / "restored.fdb", false), FbError);
    svc.Restore(dir_ / "t.fbk", dir_ / "restored.fdb", true);
    // No result is checked: an exception from the validation is what would fail the test.
    svc.Validate(dir_ / "restored.fdb");

    Database restored;
    Configure(restored, dir_ / "restored.fdb");
    restored.Open();
    Transaction tr(&restored);
    TransactionScope scope(tr);
    Query q(&restored, &tr);
    q.SQL.Add("SELECT ID, S FROM T");
    q.ExecQuery();
    ASSERT_FALSE(q.Eof());
    EXPECT_EQ(q.FieldByName("ID").AsInteger(), 7);
    EXPECT_EQ(q.FieldByName("S").AsString(), "税額");

    // The restored database is still open here, so a server must report at least one attachment
    // and list its path. The embedded run skips these checks.
    if (GetParam() == Mode::Server) {
        const ServerDbInfo info = svc.DatabaseInfo();
        EXPECT_GE(info.attachments, 1);
        EXPECT_NE(std::find(info.names.begin(), info.names.end(), dir_ / "restored.fdb"), info.names.end());
        EXPECT_NE(svc.ServerVersion().find("3.0"), std::string::npos);
    }
    db_.Open();   // for TearDown
}

TEST_P(Services, BackupOfAMissingFileFails)
{
    ServiceManager svc;
    Attach(svc);
    // FAIL returns from the test without throwing FbError, so a backup that wrongly succeeds is
    // not mistaken for the expected error.
    try {
        svc.Backup(dir_ / "missing.fdb", dir_ / "x.fbk");
        FAIL() << "no error";
    } catch (const FbError& e) {
        EXPECT_NE(e.IBErrorCode(), 0);
        EXPECT_FALSE(e.Message().empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Fb, Services, ::testing::Values(Mode::Embedded, Mode::Server), fbtest::ModeName);

}  // namespace
