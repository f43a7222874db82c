// The main road over the demo data root, through the real wizard (offscreen):
// the logon dialog, the choice of a demo company in the data-selection dialog, the whole fiscal year, the
// output file and Finish; the written file is compared with the golden
// figures of tests/app/golden.
#include "tests/app/main_road_fixture.h"

#include "tests/support/fake_caller.h"

#include <QElapsedTimer>
#include <QTimer>

#include <filesystem>
#include <fstream>
#include <set>

namespace {

using mainroad::MainRoad;
using mainroad::ReadFigures;

TEST_F(MainRoad, GeneralCompanyFromLogonToTheWrittenFile)
{
    const std::string out = env_->Root() + "/docs/general.xml";
    {
        TForm1 form({});
        Run(form, "0001", out);
    }
    EXPECT_EQ(host_->texts, (std::vector<std::string>{"中間ファイルが作成されました。\r"}));
    EXPECT_TRUE(boxes_->texts.empty()) << ::testing::PrintToString(boxes_->texts);
    ExpectGolden(out, "demo-0001.txt");
    EXPECT_EQ(ReadFigures(out).functionId, "1");
}

TEST_F(MainRoad, SimplifiedCompanyStartedByACaller)
{
    hxtest::FakeCaller caller(4711);
    const std::string out = env_->Root() + "/caller-simplified.xml";
    {
        TForm1 form({"4711,1025,7," + out});
        Run(form, "0002", out);
    }
    EXPECT_TRUE(host_->texts.empty()) << ::testing::PrintToString(host_->texts);
    ExpectGolden(out, "demo-0002.txt");
    EXPECT_EQ(ReadFigures(out).functionId, "7");
    ASSERT_FALSE(caller.Received(1).empty());
    EXPECT_EQ(caller.Received(4).back(), "POST 1025 7 0");
}

// A company of 200,000 journal rows: the window keeps its event loop while
// the export reads and computes.
class BigJournal : public MainRoad {
protected:
    static void SetUpTestSuite()
    {
        MainRoad::SetUpTestSuite();
        const std::string path = root_->companies.at(0).folder + "/" + DefaultAppInfo().DataFile;
        platform::fb::Database db;
        db.DatabaseName = path;
        db.Params = {"user_name=SYSDBA", "lc_ctype=SJIS_0208"};
        db.Open();
        auto exec = [&db](const std::string& sql) {
            platform::fb::Transaction tr(&db);
            tr.StartTransaction();
            platform::fb::Query q(&db, &tr);
            q.ParamCheck = false;
            q.SQL.Add(sql);
            q.ExecQuery();
            tr.Commit();
        };
        // Copies of the demo journal under new numbers, without the running totals.
        exec("ALTER TRIGGER SIWAKE_AFTER_INSERT INACTIVE");
        exec("EXECUTE BLOCK AS DECLARE K INTEGER = 1; DECLARE N INTEGER;\n"
             "BEGIN\n"
             "  SELECT COUNT(*) FROM SIWAKE INTO :N;\n"
             "  WHILE (K * N < 200000) DO BEGIN\n"
             "    INSERT INTO SIWAKE (REC,SWKREC,DELFLG,TAISHAKU,HIZUKE,KCODE,TAXCODE,TAXDC,NUK,ZEI,RIT,R_KCODE,\n"
             "      AUTCALCU,OLDRATE)\n"
             "    SELECT REC + :K * 1000000, SWKREC + :K * 1000000, DELFLG, TAISHAKU, HIZUKE, KCODE, TAXCODE, TAXDC,\n"
             "      NUK, ZEI, RIT, R_KCODE, AUTCALCU, OLDRATE FROM SIWAKE WHERE REC < 1000000;\n"
             "    INSERT INTO SIWAKE2 (REC,SWKREC,LINKKUB)\n"
             "    SELECT REC + :K * 1000000, SWKREC + :K * 1000000, LINKKUB FROM SIWAKE2 WHERE REC < 1000000;\n"
             "    K = K + 1;\n"
             "  END\n"
             "END");
        exec("ALTER TRIGGER SIWAKE_AFTER_INSERT ACTIVE");
        db.Close();
    }
};

TEST_F(BigJournal, TheWindowKeepsItsEventLoopDuringTheExport)
{
    const std::string out = env_->Root() + "/docs/big.xml";
    QElapsedTimer clock;
    qint64 last = -1, longest = 0;
    int firings = 0;
    std::set<int> frames;
    QTimer probe;
    probe.setInterval(50);
    TForm1* shown = nullptr;
    hxtest::TempDir aviDir("hx-avi");
    std::ofstream(aviDir / "progress.avi").put('\0');
    QObject::connect(&probe, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        if (last >= 0) longest = std::max(longest, now - last);
        last = now;
        ++firings;
        if (shown && shown->xAnimeProgressDialog1->Handle())
            frames.insert(shown->xAnimeProgressDialog1->Handle()->Animation()->Frame());
    });
    {
        TForm1 form({});
        shown = &form;
        Run(form, "0001", out, [&] {
            // The wizard's progress window shows its animation when the program has one.
            SystemDef.ExeFolder = aviDir.Path();
            clock.start();
            probe.start();
        });
        probe.stop();
        shown = nullptr;
    }
    EXPECT_EQ(host_->texts, (std::vector<std::string>{"中間ファイルが作成されました。\r"}));
    EXPECT_TRUE(std::filesystem::exists(out));
    EXPECT_GE(firings, 3);
    // No stretch without events takes a large part of the export; a bound in
    // milliseconds would fail on a busy machine.
    const qint64 total = clock.elapsed();
    EXPECT_LT(longest * 3, total) << firings << " firings, longest gap " << longest << " ms of " << total << " ms";
    EXPECT_GE(frames.size(), 2u);   // the animation turned
}

}  // namespace
