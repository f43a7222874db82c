// The journal counts of a data set: the deleted-entry count through its
// index gives what a scan of the journal gives, and the summary behind the
// information file's marks is read once per connect and disconnect.
#include "db/data_infomation.h"
#include "dm_fixture.h"
#include "platform/firebird/query.h"
#include "platform/inifile.h"
#include "tests/support/statement_count.h"

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

using namespace dmtest;
namespace fs = std::filesystem;

namespace {

// The journal triggers keep SISETUMST's counts: branches are added after the rows.
using hxtest::StatementCount;

class JournalCounts : public DataRoot {
protected:
    void SetUp() override
    {
        DataRoot::SetUp();
        MakeControlDb();
        MakeCompanyDb();
        ASSERT_TRUE(DM->fnAccDatConnected("", dataDir_, 0));
        Dat("INSERT INTO ACCDEF1 (REC, ENTTEXT, DATATYPE, CODETYPE, SCODE1, SKANA, SHOUGOU, TANTOU, NENDO, KISHU, "
            "KIMATU, KAISI, SIME, KAISINO, DATALOCK) VALUES (1, '', 2, 3, 'C01', 'ﾃｽﾄ', 'テスト商事', 5, 2019, "
            "'2019-04-01', '2020-03-31', '2019-04-01', 99, 4, 0)");
    }
    void TearDown() override
    {
        DM->fnAccDatDisconnect("", 0, 0);
        DataRoot::TearDown();
    }
    // Journal rows of (DELFLG, TAISHAKU, SCODE), numbered on from next_.
    struct Row {
        int delflg, taishaku;
        const char* scode;
    };
    void AddRows(const std::vector<Row>& rows)
    {
        for (const Row& r : rows) {
            ++next_;
            Dat("INSERT INTO SIWAKE (REC, SWKREC, DELFLG, TAISHAKU, HIZUKE, SCODE, KCODE) VALUES (" +
                std::to_string(next_) + ", " + std::to_string(next_) + ", " + std::to_string(r.delflg) + ", " +
                std::to_string(r.taishaku) + ", '2019-05-01', '" + r.scode + "', '100')");
        }
    }
    int next_ = 0;
};

TEST_F(JournalCounts, TheJournalHasAnIndexOnTheDeletionMarkAndTheSide)
{
    EXPECT_EQ(DatInt("SELECT COUNT(*) FROM RDB$INDEX_SEGMENTS S JOIN RDB$INDICES I ON I.RDB$INDEX_NAME = S.RDB$INDEX_NAME "
                     "WHERE I.RDB$RELATION_NAME = 'SIWAKE' AND I.RDB$INDEX_NAME = 'SIWAKE_DELFLG' AND "
                     "((S.RDB$FIELD_NAME = 'DELFLG' AND S.RDB$FIELD_POSITION = 0) OR "
                     "(S.RDB$FIELD_NAME = 'TAISHAKU' AND S.RDB$FIELD_POSITION = 1))"),
              2);
}

// Each state adds to the journal before it; the count of deleted and
// corrected debit rows (all and of branch "01") is the same through the
// index and through a scan with the index switched off.
TEST_F(JournalCounts, DeletedEntriesCountTheSameWithAndWithoutTheIndex)
{
    struct State {
        const char* what;
        std::vector<Row> rows;
        int all, branch01;
    } states[] = {
        {"an empty journal", {}, 0, 0},
        {"valid entries only", {{0, 1, "01"}, {0, 2, "01"}, {0, 1, ""}}, 0, 0},
        {"a deleted entry, both sides", {{1, 1, "01"}, {1, 2, "01"}}, 1, 1},
        {"a corrected entry of another branch", {{2, 1, "02"}, {2, 2, "02"}}, 2, 1},
        {"marks outside 1 and 2", {{3, 1, "01"}, {9, 1, "01"}, {-1, 1, "01"}}, 2, 1},
        {"deleted credit rows only", {{1, 2, "01"}, {2, 2, ""}}, 2, 1},
        {"many, mixed", {{1, 1, "01"}, {2, 1, "01"}, {1, 1, ""}, {0, 1, "01"}, {2, 1, "03"}}, 6, 3},
    };
    for (const State& s : states) {
        SCOPED_TRACE(s.what);
        AddRows(s.rows);
        EXPECT_EQ(DM->GetUpDelSiwakeCount(""), s.all);
        EXPECT_EQ(DM->GetUpDelSiwakeCount("01"), s.branch01);
        Dat("ALTER INDEX SIWAKE_DELFLG INACTIVE");
        EXPECT_EQ(DM->GetUpDelSiwakeCount(""), s.all) << "without the index";
        EXPECT_EQ(DM->GetUpDelSiwakeCount("01"), s.branch01) << "without the index";
        Dat("ALTER INDEX SIWAKE_DELFLG ACTIVE");
    }
}

// The counts of SISETUMST and the deleted-entry count: each once for one summary.
TEST_F(JournalCounts, TheSummaryAsksEachCountOnce)
{
    AddRows({{1, 1, "01"}, {2, 1, "01"}});
    Dat("INSERT INTO SISETUMST (SCODE, SNAME, SIWAKECOUNT) VALUES ('01', 'a', 7)");
    StatementCount valid({"SIWAKECOUNT", "SISETUMST"});
    StatementCount deleted({"DELFLG IN (1,2)"});
    TDataInfomation info;
    TDataInfomationRec rec;
    ASSERT_EQ(info.GetDataInfoRec(rec), 1);
    EXPECT_EQ(rec.Siwake, 7);
    EXPECT_EQ(rec.TotalSiwake, 9);
    EXPECT_EQ(valid.N(), 1);
    EXPECT_EQ(deleted.N(), 1);
}

// A folder's file made from its database (no file yet) and the file made
// again: the connect's in-use mark and the disconnect's release read the
// summary once between them, and the file holds the database's counts.
TEST_F(JournalCounts, TheMarksOfOneConnectAndDisconnectReadTheSummaryOnce)
{
    AddRows({{1, 1, "01"}, {0, 1, "01"}});
    Dat("INSERT INTO SISETUMST (SCODE, SNAME, SIWAKECOUNT) VALUES ('01', 'a', 4)");
    DM->fnAccDatDisconnect("", 0, 0);
    const std::string ini = TDataInfomation::IniFileName(dataDir_);
    struct Step {
        const char* what;
        std::function<void(TDataInfomation&)> run;
    } steps[] = {
        {"the file read before it exists",
         [&](TDataInfomation& di) {
             TDataInfomationRec rec;
             ASSERT_EQ(di.ReadIniFile("", dataDir_, rec), 1);
             EXPECT_EQ(rec.Status, 1);
         }},
        {"the file made again", [&](TDataInfomation& di) { di.RefreshIniFile(dataDir_, ""); }},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        fs::remove(ini);
        TDataInfomation di;
        {
            StatementCount deleted({"DELFLG IN (1,2)"});
            s.run(di);
            EXPECT_EQ(deleted.N(), 1);
        }
        ASSERT_TRUE(fs::exists(ini));
        const platform::IniFile file(ini);
        EXPECT_EQ(file.ReadInteger("DATASTS", "STATUS", 0), 1);
        EXPECT_EQ(file.ReadInteger("DATAINFO", "SIWAKE", 0), 4);
        EXPECT_EQ(file.ReadInteger("DATAINFO", "TOTALSIWAKE", 0), 5);
        EXPECT_EQ(file.ReadString("DATAINFO", "SHOUGOU", ""), "テスト商事");
    }
    // Outside such a pair every mark reads the database as it is then.
    StatementCount deleted({"DELFLG IN (1,2)"});
    ASSERT_TRUE(DM->fnAccDatConnected("", dataDir_, 1));
    AddRows({{2, 1, "02"}});
    Dat("INSERT INTO SISETUMST (SCODE, SNAME, SIWAKECOUNT) VALUES ('02', 'b', 3)");
    DM->fnAccDatDisconnect(dataDir_, 1, 0);
    EXPECT_EQ(deleted.N(), 2);
    const platform::IniFile file(ini);
    EXPECT_EQ(file.ReadInteger("DATAINFO", "SIWAKE", 0), 7);
    EXPECT_EQ(file.ReadInteger("DATAINFO", "TOTALSIWAKE", 0), 9);
}

}  // namespace
