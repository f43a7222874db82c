// The demo data read through the program's own database layer, with the
// journal statement of the tax aggregation.
#include "platform/firebird/database.h"
#include "platform/firebird/query.h"
#include "platform/datetime.h"
#include "tools/demo_data.h"
#include "tests/support/made_once.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <map>

namespace fb = platform::fb;

namespace {

// Generates two company databases, runs the aggregation's joined statement on each and adds up the
// rows per tax code. The result has to equal the totals the generator returned, so a journal row
// that the joins lose or duplicate shows up as a difference.
TEST(DemoThroughTheLayer, AggregationStatementSeesThePrintedTotals)
{
    hxtest::TempDir dir("hx-demo");
    schematool::DemoOptions options;
    options.appDataDir = dir / "appdata";
    options.entriesPerCompany = 300;
    schematool::DemoRoot root = hxtest::CreateDemoRoot(options);
    ASSERT_EQ(root.companies.size(), 2u);

    for (const schematool::DemoCompany& company : root.companies) {
        fb::Database db;
        db.DatabaseName = company.folder + "/hxacc.fdb";
        db.Params = {"user_name=HALVEX", "password=x", "lc_ctype=SJIS_0208"};
        db.Open();
        // Snapshot isolation lets both queries below see the same state of the data; nowait makes
        // a lock conflict fail at once instead of blocking the test.
        fb::Transaction tr(&db, {"concurrency", "nowait"});
        tr.StartTransaction();

        fb::Query info(&db, &tr);
        info.SQL << "SELECT SHOUGOU,TAXKANNI FROM ACCDEF1 WHERE REC=1";
        info.Open();
        ASSERT_FALSE(info.Eof());
        EXPECT_EQ(info.FieldByName("SHOUGOU").AsString(), company.name);
        EXPECT_EQ(info.FieldByName("TAXKANNI").AsInteger(), company.taxKanni);
        info.Close();

        fb::Query q(&db, &tr);
        // The pieces carry no blanks at their ends, so the statement relies on SQL's << to
        // separate them. Both joins are inner: a journal row without its account or its SIWAKE2
        // row would vanish from the sums.
        q.SQL << "SELECT S.HIZUKE,S.TAISHAKU,S.KCODE,S.TAXCODE,S.TAXDC,S.NUK,S.ZEI,S.RIT,S.AUTCALCU,S.ZEIRITUNO,"
                 "S.R_KCODE,KM.GROUPM0,KM.BLDAC,KM.DAC,S2.LINKKUB,S.OLDRATE"
              << "FROM SIWAKE S"
              << "INNER JOIN KAMOKUMST KM ON (S.KCODE=KM.KCODE)"
              << "INNER JOIN SIWAKE2   S2 ON (S.REC=S2.REC)"
              << "WHERE (S.DELFLG=0)"
              << "AND (S.HIZUKE>=:DT1) AND (S.HIZUKE<=:DT2)";
        // Both bounds are inclusive and span the year from 1 April 2019 to 31 March 2020.
        q.ParamByName("DT1").SetDate(platform::EncodeDate(2019, 4, 1));
        q.ParamByName("DT2").SetDate(platform::EncodeDate(2020, 3, 31));
        q.Open();
        std::map<int, schematool::TaxCodeTotal> seen;
        for (; !q.Eof(); q.Next()) {
            // The first row of a tax code creates its entry, so the map ends up with just the
            // codes that occur.
            schematool::TaxCodeTotal& t = seen[q.FieldByName("TAXCODE").AsInteger()];
            ++t.rows;
            t.nuk += q.FieldByName("NUK").AsCurrency();
            t.zei += q.FieldByName("ZEI").AsCurrency();
            const int oldRate = q.FieldByName("OLDRATE").AsInteger();
            EXPECT_TRUE(oldRate == 0 || oldRate == 3 || oldRate == 4) << oldRate;
        }
        q.Close();
        tr.Commit();
        // Map equality covers the keys too: a code present on one side only fails, even if its
        // sums are zero.
        EXPECT_EQ(seen, company.totals) << company.folder;

        // A journal text with a character only CP932 has comes back as written.
        fb::Transaction tr2(&db);
        tr2.StartTransaction();
        fb::Query t(&db, &tr2);
        t.SQL << "SELECT FIRST 1 TEKTEXT FROM SIWAKE WHERE TAXCODE=910";
        t.Open();
        // Only the company with TAXKANNI 0 must have a row with code 910; for the other one the
        // statement merely has to run.
        if (company.taxKanni == 0) {
            ASSERT_FALSE(t.Eof());
            EXPECT_EQ(t.FieldByName("TEKTEXT").AsString(), "区分未定①");
        }
        t.Close();
        tr2.Commit();
        db.Close();
    }
}

}  // namespace
