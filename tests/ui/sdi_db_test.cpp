// The base form's database parts: the operation history in the company
// database and the saved form sizes in the control database.
#include "db/form_records.h"
#include "tests/db/dm_fixture.h"
#include "tests/ui/widget_test_util.h"
#include "ui/sdi.h"

#include <QTest>

using namespace dmtest;
using platform::fb::Query;
using platform::fb::TransactionScope;

namespace {

class HistoryForm : public TBSDI {
public:
    HistoryForm()
    {
        setObjectName(QStringLiteral("HistoryForm"));
        setWindowTitle(QStringLiteral("データの詳細情報"));
        resize(300, 200);
        FKeepOnClose = true;
        FInitOK = true;
    }
};

class BaseFormDb : public DataRoot {
protected:
    void SetUp() override
    {
        DataRoot::SetUp();
        MakeControlDb();
        MakeCompanyDb();
        ASSERT_TRUE(DM->fnAccDefConnected("", 1));
        ASSERT_TRUE(DM->fnAccDatConnected("", "", 0));
        // Every call of the history procedure is kept, in order.
        Dat("CREATE TABLE OPINF_CALLS (N INTEGER, OPCODE INTEGER, JOBNAME VARCHAR(64), STATE VARCHAR(20))", false);
        Dat("CREATE GENERATOR GEN_OPINF_CALLS", false);
        Dat("ALTER PROCEDURE OPINF_DELETE (OPCODE INTEGER, JOBNAME VARCHAR(64), STATE VARCHAR(20)) AS BEGIN "
            "INSERT INTO OPINF_CALLS VALUES (GEN_ID(GEN_OPINF_CALLS, 1), :OPCODE, :JOBNAME, :STATE); "
            "DELETE FROM OPINF WHERE (OPCODE = :OPCODE) AND (JOBNAME = :JOBNAME); END",
            false);
    }
    void Exec(platform::fb::Database& db, platform::fb::Transaction& tr, const std::string& sql, bool params)
    {
        TransactionScope scope(tr);
        Query q(&db, &tr);
        q.ParamCheck = params;
        q.SQL.Add(sql);
        q.ExecQuery();
        scope.Commit();
    }
    void Def(const std::string& sql) { Exec(DM->IBDatabaseDEF, DM->IBTransactionDEF, sql, true); }
    void Dat(const std::string& sql, bool params = true) { Exec(DM->IBDatabaseDAT, DM->IBTransactionDAT, sql, params); }

    std::vector<std::string> Rows(platform::fb::Database& db, platform::fb::Transaction& tr, const std::string& sql)
    {
        TransactionScope scope(tr);
        Query q(&db, &tr);
        q.SQL.Add(sql);
        q.ExecQuery();
        std::vector<std::string> out;
        for (; !q.Eof(); q.Next()) {
            std::string row;
            for (std::size_t i = 0; i < q.FieldCount(); ++i) row += (i ? "|" : "") + q.Fields(i).AsString();
            out.push_back(row);
        }
        scope.Commit();
        return out;
    }
    std::vector<std::string> Calls()
    {
        return Rows(DM->IBDatabaseDAT, DM->IBTransactionDAT, "SELECT OPCODE, JOBNAME, STATE FROM OPINF_CALLS ORDER BY N");
    }
    std::vector<std::string> Open()
    {
        return Rows(DM->IBDatabaseDAT, DM->IBTransactionDAT, "SELECT OPCODE, JOBNAME, PCNAME FROM OPINF");
    }
    std::vector<std::string> Sizes()
    {
        return Rows(DM->IBDatabaseDEF, DM->IBTransactionDEF, "SELECT * FROM FORMRSIZE ORDER BY OPCODE, FMNAME");
    }
};

}  // namespace

TEST_F(BaseFormDb, HistoryOpenedOnceAndClosedNormally)
{
    // An entry that an earlier run left open.
    Dat("INSERT INTO OPINF (OPCODE, JOBNAME, PCNAME) VALUES (100010001, 'データの詳細情報', 'OLD')");
    Dat("INSERT INTO OPINF (OPCODE, JOBNAME, PCNAME) VALUES (100010001, '他の画面', 'PC01')");
    const TDateTime before = platform::Now();
    HistoryForm f;
    f.FProcRireki = true;
    ShowActive(f);
    f.hide();
    ShowActive(f);   // a second show opens no second entry
    EXPECT_EQ(Calls(), (std::vector<std::string>{"100010001|データの詳細情報|エラー終了"}));
    auto open = Open();
    std::sort(open.begin(), open.end());
    EXPECT_EQ(open, (std::vector<std::string>{"100010001|データの詳細情報|PC01", "100010001|他の画面|PC01"}));
    const auto opened = Rows(DM->IBDatabaseDAT, DM->IBTransactionDAT,
                             "SELECT OPENTIME FROM OPINF WHERE JOBNAME = 'データの詳細情報'");
    ASSERT_EQ(opened.size(), 1u);
    TDateTime openTime = 0;
    {
        TransactionScope scope(DM->IBTransactionDAT);
        Query q(&DM->IBDatabaseDAT, &DM->IBTransactionDAT);
        q.SQL.Add("SELECT OPENTIME FROM OPINF WHERE JOBNAME = 'データの詳細情報'");
        q.ExecQuery();
        openTime = q.Fields(0).AsDateTime();
        scope.Commit();
    }
    EXPECT_GE(openTime, before - 1.0 / 86400);
    EXPECT_LE(openTime, platform::Now() + 1.0 / 86400);

    f.close();
    EXPECT_EQ(Calls(), (std::vector<std::string>{"100010001|データの詳細情報|エラー終了",
                                                 "100010001|データの詳細情報|正常終了"}));
    EXPECT_EQ(Open(), (std::vector<std::string>{"100010001|他の画面|PC01"}));
    EXPECT_FALSE(f.IBTransactionDAT.InTransaction());
    EXPECT_TRUE(dialogs_->shown.empty());

    // Without FProcRireki nothing is written.
    HistoryForm quiet;
    ShowActive(quiet);
    quiet.close();
    EXPECT_EQ(Calls().size(), 2u);
}

TEST_F(BaseFormDb, HistoryInsideTheCallersTransactionIsLeftToTheCaller)
{
    HistoryForm f;
    f.IBTransactionDAT.StartTransaction();
    f.PutProcRirekiInfo(0);
    EXPECT_TRUE(f.IBTransactionDAT.InTransaction());
    f.IBTransactionDAT.Rollback();
    EXPECT_TRUE(Open().empty());
}

TEST_F(BaseFormDb, HistoryErrorIsLoggedAndRaisedAgain)
{
    HistoryForm f;
    f.setWindowTitle(QString(70, QChar(u'長')));   // longer than JOBNAME
    EXPECT_THROW(f.PutProcRirekiInfo(0), EIBError);
    EXPECT_FALSE(f.IBTransactionDAT.InTransaction());
    EXPECT_NE(LogText("ErrFbAccess.log").find("TBSDI.PutProcRirekiInfo"), std::string::npos);
    EXPECT_TRUE(dialogs_->shown.empty());   // no message text: only logged

    // Shown and closed in a run, the error is reported and the form still closes.
    f.FProcRireki = true;
    f.show();
    QTest::qWait(20);
    ASSERT_FALSE(dialogs_->shown.empty());
    EXPECT_EQ(dialogs_->shown[0].type, platform::MsgType::Error);
    f.close();
    EXPECT_FALSE(f.isVisible());
}

TEST_F(BaseFormDb, FormSizeReadCreatedAndSaved)
{
    HistoryForm f;
    f.FFormSizeSave = true;
    f.move(50, 60);
    ShowActive(f);
    // No saved size: the default size at the top left becomes the operator's row.
    EXPECT_EQ(f.size(), QSize(1012, 648).boundedTo(f.maximumSize()));   // no larger than the screen
    EXPECT_EQ(Sizes(), (std::vector<std::string>{"100010001|HistoryForm|0|0|648|1012|648|1012"}));
    f.move(120, 80);
    f.resize(700, 500);
    f.close();
    EXPECT_EQ(Sizes(), (std::vector<std::string>{"100010001|HistoryForm|80|120|500|700|648|1012"}));
    EXPECT_FALSE(DM->IBTransactionDEF.InTransaction());

    // The next form of the name and operator opens at the saved bounds.
    HistoryForm again;
    again.FFormSizeSave = true;
    ShowActive(again);
    EXPECT_EQ(again.size(), QSize(700, 500));
    EXPECT_EQ(again.pos(), QPoint(120, 80));
    again.close();

    // Another operator has a row of their own.
    SystemDef.OpCode = 7;
    TFormBounds b;
    EXPECT_EQ(GetFormSize("HistoryForm", {0, 0, 10, 20}, b), TFormSizeRead::Created);
    EXPECT_EQ(b, (TFormBounds{0, 0, 10, 20}));
    EXPECT_EQ(GetFormSize("HistoryForm", {0, 0, 1, 1}, b), TFormSizeRead::Found);
    EXPECT_EQ(b, (TFormBounds{0, 0, 10, 20}));
    EXPECT_EQ(Sizes().size(), 2u);
    EXPECT_TRUE(dialogs_->shown.empty());
}

TEST_F(BaseFormDb, FormSizeErrorsKeepTheSize)
{
    DM->IBDatabaseDEF.Close();
    TFormBounds b{1, 2, 3, 4};
    EXPECT_EQ(GetFormSize("HistoryForm", {0, 0, 10, 20}, b), TFormSizeRead::Failed);
    EXPECT_EQ(b, (TFormBounds{1, 2, 3, 4}));
    EXPECT_FALSE(PutFormSize("HistoryForm", b));
    const std::string log = LogText("ErrFbAccess.log");
    EXPECT_NE(log.find("TBSDI.GetFormSize"), std::string::npos);
    EXPECT_NE(log.find("TBSDI.PutFormSize"), std::string::npos);

    HistoryForm f;
    f.FFormSizeSave = true;
    f.resize(320, 240);
    ShowActive(f);
    EXPECT_EQ(f.size(), QSize(320, 240));
    f.close();
    EXPECT_FALSE(f.isVisible());
}

TEST(FormBounds, WhatIsSaved)
{
    // Maximised: the main form's client size less the frame, at 0, 0.
    EXPECT_EQ(FormBoundsToSave(true, {10, 20, 300, 400}, 700, 1000, 8), (TFormBounds{0, 0, 692, 992}));
    // Top and left raised to 0; beyond the main form's client area read as 0.
    EXPECT_EQ(FormBoundsToSave(false, {-5, -1, 300, 400}, 700, 1000, 8), (TFormBounds{0, 0, 300, 400}));
    EXPECT_EQ(FormBoundsToSave(false, {701, 1001, 300, 400}, 700, 1000, 8), (TFormBounds{0, 0, 300, 400}));
    EXPECT_EQ(FormBoundsToSave(false, {700, 1000, 300, 400}, 700, 1000, 8), (TFormBounds{700, 1000, 300, 400}));
}

TEST_F(BaseFormDb, QueryFactoriesUseTheFormsTransaction)
{
    HistoryForm f;
    auto q = f.CreateQuery();
    ASSERT_TRUE(q);
    EXPECT_EQ(q->GetTransaction(), &f.IBTransactionDAT);
    EXPECT_EQ(q->SQL.Count(), 0u);
    auto sp = f.CreateStoredProc("OPINF_DELETE", {"OPCODE", "JOBNAME", "STATE"});
    ASSERT_TRUE(sp);
    EXPECT_EQ(sp->SQL.Text(), "EXECUTE PROCEDURE OPINF_DELETE(:OPCODE, :JOBNAME, :STATE)");
    Dat("INSERT INTO OPINF (OPCODE, JOBNAME) VALUES (5, 'x')");
    {
        TransactionScope scope(f.IBTransactionDAT);
        sp->ParamByName("OPCODE").SetInteger(5);
        sp->ParamByName("JOBNAME").SetString("x");
        sp->ParamByName("STATE").SetString("正常終了");
        sp->ExecQuery();
        scope.Commit();
    }
    EXPECT_TRUE(Open().empty());
    EXPECT_FALSE(f.CreateStoredProc("OPINF_DELETE; DROP TABLE OPINF"));
    EXPECT_FALSE(f.CreateStoredProc("P", {"A B"}));
}

TEST_F(BaseFormDb, ScreenValuesInTheControlDatabase)
{
    {
        HistoryForm f;
        ASSERT_TRUE(f.FGamenKeyValue);
        f.GetGamenValue();
        EXPECT_EQ(f.FGamenValue, "");
        f.FGamenValue = "PRINT=1";
        f.PutGamenValue();
    }
    EXPECT_EQ(Rows(DM->IBDatabaseDEF, DM->IBTransactionDEF,
                   "SELECT OPCODE, STYLENAME, SSTR FROM STYLECOLOR WHERE STYLENAME STARTING WITH '020-'"),
              (std::vector<std::string>{"100010001|020-HISTORYFORM|PRINT=1"}));
    HistoryForm next;
    next.FGamenValue = "stale";
    next.GetGamenValue();
    EXPECT_EQ(next.FGamenValue, "PRINT=1");
    EXPECT_TRUE(dialogs_->shown.empty());
}

TEST_F(BaseFormDb, FirstShowRereadsTheCompanySettings)
{
    Dat("DELETE FROM ACCDEF1");
    Dat("INSERT INTO ACCDEF1 (REC, DATATYPE, CODETYPE, SHOUGOU, KISHU, KIMATU, KAISI, SIME, KAISINO, NENDO) "
        "VALUES (1, 1, 1, 'テスト商事株式会社', '2019-04-01', '2020-03-31', '2019-04-01', 99, 4, 2019)");
    AccInf.SHOUGOU = "古い社名";
    AccInf.KAISINO = 0;
    HistoryForm f;
    f.FAccInfoRefresh = true;
    ShowActive(f);
    EXPECT_EQ(AccInf.SHOUGOU, "テスト商事株式会社");
    EXPECT_EQ(AccInf.KAISINO, 4);
    f.close();
}
