/*
 * Checks that closing a company database brings its row in the control database's data list up to
 * date. SetUp puts values into the company database that differ from those of two list rows, of
 * which only the first points to that database's folder. Each test connects and disconnects
 * through DM and then compares the rows as joined text. The update depends on the last argument of
 * the disconnect, on RunMode and on the folder being listed. It works through a global hook, which
 * has to be installed before the disconnect and is taken out again after each test.
 */
#include "dataselect/data_list_update.h"

#include "db/data_infomation.h"
#include "platform/datetime.h"
#include "tests/db/dm_fixture.h"

using namespace dmtest;
using platform::fb::Query;
using platform::fb::TransactionScope;

namespace {

class DataListUpdate : public DataRoot {
protected:
    void SetUp() override
    {
        DataRoot::SetUp();
        SystemDef.GroupId = 10000;
        SystemDef.SysDbVerMajor = 12;
        MakeControlDb();
        MakeCompanyDb();
        ASSERT_TRUE(DM->fnAccDefConnected("", 1));
        ASSERT_TRUE(DM->fnAccDatConnected("", dataDir_, 0));
        Exec(DM->IBDatabaseDAT, DM->IBTransactionDAT,
             "INSERT INTO ACCDEF1 (REC, DATATYPE, CODETYPE, SCODE1, SHOUGOU, TANTOU, NENDO, KISHU, KIMATU, KAISI, SIME, "
             "KAISINO, CLOUD_LINE) VALUES (1, 2, 3, 'C01', 'テスト商事', 5, 2019, '2019-04-01', '2020-03-31', '2019-04-01', "
             "99, 4, 1)");
        Exec(DM->IBDatabaseDAT, DM->IBTransactionDAT, "UPDATE ACCVERSION SET MAJOR=12, MINOR1=2, MINOR2=3 WHERE REC=1");
        // The company database is closed again so that each test opens it by itself and so decides
        // how it is closed.
        DM->fnAccDatDisconnect("", 0, 0);
        // Row 1 carries the folder of the company database, row 2 another path. Row 2 is there to
        // show that the update does not reach beyond the matching row.
        for (const auto& [rec, path] : {std::pair<int, std::string>{1, dataDir_}, {2, sysDir_ + "/d2"}}) {
            Exec(DM->IBDatabaseDEF, DM->IBTransactionDEF,
                 "INSERT INTO DATALIST (REC, GROUPID, ENTTEXT, SHOUGOU, PASNAME, NETDRIVE, DATATYPE, CODETYPE, NENDO, "
                 "DATALOCK, KYOYULOCK, TANTOU, VER_MAJOR, VER_MINOR1, VER_MINOR2, VER_TEXT, UPDATE_LOCK, GASSAN, "
                 "DATACODE, CLOUD, READ_ONLY) VALUES (" + std::to_string(rec) + ", 10000, 'リスト名', '旧商事', '" + path +
                 "', 0, 1, 1, 2000, 5, 1, 0, 11, 0, 0, '11.0', 1, 0, 'OLD', 0, 1)");
        }
        // Installed last, so that the disconnect above runs without the hook.
        InstallDataListUpdate();
    }
    void TearDown() override
    {
        // The hook is global and would otherwise stay in force for tests of other fixtures.
        DataListUpdateProc = nullptr;
        DataRoot::TearDown();
    }
    void Exec(platform::fb::Database& db, platform::fb::Transaction& tr, const std::string& sql)
    {
        TransactionScope scope(tr);
        Query q(&db, &tr);
        q.SQL.Add(sql);
        q.ExecQuery();
        scope.Commit();
    }
    // The row's columns as one text.
    std::string Row(int rec)
    {
        TransactionScope scope(DM->IBTransactionDEF);
        Query q(&DM->IBDatabaseDEF, &DM->IBTransactionDEF);
        q.SQL.Add("SELECT ENTTEXT,SHOUGOU,NENDO,KISHU,KIMATU,DATATYPE,CODETYPE,TANTOU,VER_MAJOR,VER_MINOR1,VER_MINOR2,"
                  "VER_TEXT,DATACODE,CLOUD,DATALOCK,KYOYULOCK,UPDATE_LOCK,READ_ONLY FROM DATALIST WHERE REC=:REC");
        q.ParamByName("REC").SetInteger(rec);
        q.ExecQuery();
        std::string text;
        for (std::size_t i = 0; i < q.FieldCount(); ++i) {
            const auto& f = q.Fields(i);
            text += (i ? "|" : "") +
                    (f.Name() == "KISHU" || f.Name() == "KIMATU" ? platform::FormatDateTime("yyyy/mm/dd", f.AsDateTime())
                                                                 : f.AsString());
        }
        q.Close();
        scope.Commit();
        return text;
    }
};

// The insert gives no KISHU or KIMATU; the empty dates read as day zero, 1899/12/30.
const std::string kOldRow = "リスト名|旧商事|2000|1899/12/30|1899/12/30|1|1|0|11|0|0|11.0|OLD|0|5|1|1|1";

TEST_F(DataListUpdate, DisconnectWithTheFlagRewritesTheSummaryColumnsOfTheFoldersRow)
{
    ASSERT_EQ(Row(1), kOldRow);
    ASSERT_TRUE(DM->fnAccDatConnected("", dataDir_, 1));
    ASSERT_TRUE(DM->fnAccDatDisconnect(dataDir_, 1, 1));
    // Company, year, period, kinds, person, version and cloud flag from the database;
    // list name, locks and prohibitions as they were.
    EXPECT_EQ(Row(1), "リスト名|テスト商事|2019|2019/04/01|2020/03/31|2|3|5|12|2|3|12.2|C01|1|5|1|1|1");
    EXPECT_EQ(Row(2), kOldRow);
    EXPECT_TRUE(dialogs_->shown.empty());
}

TEST_F(DataListUpdate, NoRowIsWrittenWithoutTheFlagUnderRunModeOneOrForAnUnlistedFolder)
{
    ASSERT_TRUE(DM->fnAccDatConnected("", dataDir_, 0));
    // The same calls as an updating disconnect except for the last argument, which is 0.
    ASSERT_TRUE(DM->fnAccDatDisconnect(dataDir_, 1, 0));
    EXPECT_EQ(Row(1), kOldRow);
    RunMode = 1;
    ASSERT_TRUE(DM->fnAccDatConnected("", dataDir_, 0));
    ASSERT_TRUE(DM->fnAccDatDisconnect(dataDir_, 0, 1));
    EXPECT_EQ(Row(1), kOldRow);
    // Back to 0, so that only the unlisted folder can keep the next disconnect from writing.
    RunMode = 0;
    // The same database reached through a folder the list does not hold.
    const std::string other = sysDir_ + "/d3";
    std::filesystem::create_directories(other);
    std::filesystem::copy_file(dataDir_ + "/hxacc.fdb", other + "/hxacc.fdb");
    ASSERT_TRUE(DM->fnAccDatConnected("", other, 0));
    ASSERT_TRUE(DM->fnAccDatDisconnect(other, 0, 1));
    EXPECT_EQ(Row(1), kOldRow);
    EXPECT_EQ(Row(2), kOldRow);
    // A folder that is not in the list is passed over without a message.
    EXPECT_TRUE(dialogs_->shown.empty());
}

}  // namespace
