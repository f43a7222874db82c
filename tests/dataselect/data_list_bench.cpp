// Benchmark of the data-selection dialog, not a test: a control database
// with a data list of the given number of rows (HX_BENCH_ROWS, default
// 20,000), the dialog opened offscreen as the program opens it; prints the
// median of three openings (read, filter and draw of the whole list).
//
//   scripts/bench-data-list [rows]
#include "dataselect/forms/data_sentaku_box.h"
#include "tests/db/dm_fixture.h"

#include <QApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

using namespace dmtest;

namespace {

class DataListBench : public DataRoot {
protected:
    void SetUp() override
    {
        DataRoot::SetUp();
        SystemDef.GroupId = 10000;
        SystemDef.DataDir.clear();
        SystemDef.DataRootFolder = root_.Path();
        MakeControlDb();
        ASSERT_TRUE(DM->fnAccDefConnected("", 1));
    }
};

TEST_F(DataListBench, OpeningTheDialogOverTheWholeList)
{
    const char* env = std::getenv("HX_BENCH_ROWS");
    const int rows = env ? std::atoi(env) : 20000;
    {
        platform::fb::TransactionScope scope(DM->IBTransactionDEF);
        platform::fb::Query q(&DM->IBDatabaseDEF, &DM->IBTransactionDEF);
        q.ParamCheck = false;
        q.SQL.Add("EXECUTE BLOCK AS DECLARE I INTEGER = 1;\nBEGIN\n  WHILE (I <= " + std::to_string(rows) +
                  ") DO BEGIN\n"
                  "    INSERT INTO DATALIST (REC,GROUPID,ENTTEXT,SHOUGOU,PASNAME,NETDRIVE,DATATYPE,CODETYPE,NENDO,KISHU,"
                  "KIMATU,VER_MAJOR,VER_MINOR1,VER_MINOR2,VER_TEXT,UPDATE_LOCK,DATA_STATUS,DATACODE,GASSAN)\n"
                  "    VALUES (:I,10000,'株式会社データ' || :I,'株式会社データ' || :I,'" + sysDir_ +
                  "/d' || :I,0,1,1,2,'2019-04-01','2020-03-31',12,0,0,'12.0',0,0,LPAD(:I, 6, '0'),0);\n"
                  "    I = I + 1;\n  END\nEND");
        q.ExecQuery();
        scope.Commit();
    }
    std::vector<double> times;
    int listed = 0;
    for (int i = 0; i < 3; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        auto* box = new TDataSentakuBox;
        std::vector<std::string> lines = {"SyoriType=0", "FormStyle=2"};
        box->SetParams(lines);
        box->FKeepOnClose = true;
        box->PrepareRun();
        box->show();
        QCoreApplication::processEvents();
        times.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
        listed = box->GridRowCount();
        delete box;
        QCoreApplication::processEvents();
    }
    std::sort(times.begin(), times.end());
    std::printf("data-selection dialog, %d rows listed, median of 3: %.3f s\n", listed, times[1]);
    EXPECT_EQ(listed, rows);
}

}  // namespace
