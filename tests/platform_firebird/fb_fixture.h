#pragma once
// A scratch database for the layer's tests, opened through the embedded
// engine or through a real server on 127.0.0.1 (one per test process).
#include "platform/firebird/database.h"
#include "platform/firebird/query.h"
#include "platform/firebird/services.h"
#include "tests/support/firebird_server.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace fbtest {

enum class Mode { Embedded, Server };

inline std::string ModeName(const ::testing::TestParamInfo<Mode>& info)
{
    return info.param == Mode::Embedded ? "Embedded" : "Server";
}

inline hxtest::FirebirdServer& Server()
{
    static std::unique_ptr<hxtest::FirebirdServer> server = std::make_unique<hxtest::FirebirdServer>();
    return *server;
}

// Attaches the services manager of the embedded engine or of the server.
inline void AttachServices(platform::fb::ServiceManager& svc, Mode mode)
{
    if (mode == Mode::Server) {
        svc.Host = Server().Host();
        svc.User = Server().User();
        svc.Password = Server().Password();
    } else {
        svc.User = "SYSDBA";   // the embedded engine takes the name as given
    }
    svc.Attach();
}

class ScratchDb : public ::testing::TestWithParam<Mode> {
protected:
    void SetUp() override
    {
        path_ = dir_ / "scratch.fdb";
        Configure(db_, path_);
        db_.CreateDatabase();
        tr_.SetDatabase(&db_);
    }
    void TearDown() override
    {
        db_.Close();
    }

    // Points a database at a file in this mode (server: "localhost/<port>:path").
    void Configure(platform::fb::Database& db, const std::string& path)
    {
        if (GetParam() == Mode::Server) {
            db.DatabaseName = Server().DatabaseName(path);
            db.Params = {"user_name=" + Server().User(), "password=" + Server().Password(), "lc_ctype=SJIS_0208"};
        } else {
            db.DatabaseName = path;
            db.Params = {"user_name=SYSDBA", "lc_ctype=SJIS_0208"};
        }
    }

    // Runs one statement in its own transaction.
    void Exec(const std::string& sql)
    {
        platform::fb::TransactionScope scope(tr_);
        platform::fb::Query q(&db_, &tr_);
        q.SQL.Add(sql);
        q.ExecQuery();
        scope.Commit();
    }

    hxtest::TempDir dir_{"hx-fb"};
    std::string path_;
    platform::fb::Database db_;
    platform::fb::Transaction tr_;
};

}  // namespace fbtest
