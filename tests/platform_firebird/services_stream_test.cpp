// A restore through the services that reads its backup from the caller
// (the service's standard input) instead of a file the service opens.
#include "fb_fixture.h"

#include "platform/firebird/services.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>

using namespace platform::fb;
using fbtest::Mode;

namespace {

class ServiceStream : public fbtest::ScratchDb {
protected:
    void Attach(ServiceManager& svc) { fbtest::AttachServices(svc, GetParam()); }
    // A backup of a table of n rows, its bytes.
    std::string BackupOf(int n)
    {
        Exec("CREATE TABLE T (ID INTEGER, S VARCHAR(200))");
        Exec("INSERT INTO T (ID, S) WITH RECURSIVE R (N) AS (SELECT 0 FROM RDB$DATABASE UNION ALL "
             "SELECT N + 1 FROM R WHERE N < 99) SELECT A.N * 100 + B.N, LPAD('', 150, '税') FROM R A CROSS JOIN R B "
             "WHERE A.N * 100 + B.N < " + std::to_string(n));
        db_.Close();
        ServiceManager svc;
        Attach(svc);
        svc.Backup(path_, dir_ / "t.fbk");
        std::ifstream in(dir_ / "t.fbk", std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    int Rows(const std::string& path)
    {
        Database restored;
        Configure(restored, path);
        restored.Open();
        Transaction tr(&restored);
        TransactionScope scope(tr);
        Query q(&restored, &tr);
        q.SQL.Add("SELECT COUNT(*), MAX(ID) FROM T");
        q.ExecQuery();
        const int n = q.Fields(0).AsInteger();
        EXPECT_EQ(q.Fields(1).AsInteger(), n - 1);
        return n;
    }
};

constexpr int kReplaceCreate = 0x1000 | 0x2000;

// Pieces of every size the service asks for, also the smallest, and a source
// that gives less than asked: the restored database holds every row.
TEST_P(ServiceStream, TheBackupComesFromTheSourceInPiecesOfAnySize)
{
    const std::string backup = BackupOf(3000);
    ASSERT_GT(backup.size(), 300000u);
    for (const std::size_t piece : {std::size_t{1} << 20, std::size_t{4096}, std::size_t{777}}) {
        SCOPED_TRACE(piece);
        std::size_t at = 0;
        ServiceManager svc;
        Attach(svc);
        const auto lines = svc.RestoreFromSource(
            [&](char* buf, std::size_t max) {
                const std::size_t n = std::min({max, piece, backup.size() - at});
                std::memcpy(buf, backup.data() + at, n);
                at += n;
                return n;
            },
            dir_ / "restored.fdb", kReplaceCreate, 8192, 0, true);
        EXPECT_EQ(at, backup.size());
        EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& l) {
            return l.find("finishing, closing, and going home") != std::string::npos;
        }));
        svc.Detach();
        EXPECT_EQ(Rows(dir_ / "restored.fdb"), 3000);
    }
}

// A backup cut short ends the restore without its closing line (or with an
// error), never with a complete database; a failing source ends it too.
TEST_P(ServiceStream, ACutOrFailingSourceDoesNotRestore)
{
    const std::string backup = BackupOf(500);
    struct Case {
        const char* what;
        bool throws;
    } cases[] = {{"cut in half", false}, {"the source fails", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::size_t at = 0;
        const std::size_t half = backup.size() / 2;
        ServiceManager svc;
        Attach(svc);
        bool finished = false;
        try {
            const auto lines = svc.RestoreFromSource(
                [&](char* buf, std::size_t max) -> std::size_t {
                    if (at >= half) {
                        if (c.throws) throw std::runtime_error("cannot read");
                        return 0;
                    }
                    const std::size_t n = std::min(max, half - at);
                    std::memcpy(buf, backup.data() + at, n);
                    at += n;
                    return n;
                },
                dir_ / ("cut-" + std::to_string(c.throws) + ".fdb"), kReplaceCreate, 8192, 0, true);
            finished = std::any_of(lines.begin(), lines.end(), [](const std::string& l) {
                return l.find("finishing, closing, and going home") != std::string::npos;
            });
        } catch (const std::exception&) {
        }
        EXPECT_FALSE(finished);
    }
}

INSTANTIATE_TEST_SUITE_P(Fb, ServiceStream, ::testing::Values(Mode::Embedded, Mode::Server), fbtest::ModeName);

}  // namespace
