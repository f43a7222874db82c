// The logged-on operators list: who is listed (every group, one row per
// logon, names looked up, no fixed room), Execute with nobody else, F12 and
// Esc, and the start by its identifier.
#include "dbupdate/forms/web_menu_l.h"
#include "tests/db/dm_fixture.h"

#include "ui/xplbutton.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <set>

namespace {

// Each test starts with three operators and one logon row, the current operator's own. That row
// has to stay off the list, so a test adds further logons before it builds the form.
class WebMenuL : public dmtest::DataRoot {
protected:
    void SetUp() override
    {
        DataRoot::SetUp();
        MakeControlDb();
        SystemDef.GroupId = 1;
        // The code joins group and operator as group * 10000 + operator: 1 * 10000 + 1 = 10001,
        // and operator 5 of group 2 is 20005.
        SystemDef.OpCode = 10001;   // group 1, operator 1
        ASSERT_TRUE(DM->fnAccDefConnected("", 1));
        Exec("INSERT INTO OPERATOR(GROUPID,OPCODE,OPNAME) VALUES(1,1,'自分')");
        Exec("INSERT INTO OPERATOR(GROUPID,OPCODE,OPNAME) VALUES(1,2,'佐藤')");
        Exec("INSERT INTO OPERATOR(GROUPID,OPCODE,OPNAME) VALUES(2,5,'別グループ')");
        Logon(10001, 1, 1, "PC01");
    }
    // Commits at once so that the form's own reads can see the row. A transaction that was already
    // open is used and ended by the same commit.
    void Exec(const std::string& sql)
    {
        auto& tr = DM->IBTransactionDEF;
        if (!tr.InTransaction()) tr.StartTransaction();
        platform::fb::Query q(&DM->IBDatabaseDEF, &tr);
        q.SQL.Add(sql);
        q.ExecSQL();
        tr.Commit();
    }
    void Logon(int opCode, int operatorCode, int group, const std::string& pc)
    {
        Exec("INSERT INTO LOGONUSERLIST(OPCODE,OPERATORCODE,GROUPID,PCNAME) VALUES(" + std::to_string(opCode) + "," +
             std::to_string(operatorCode) + "," + std::to_string(group) + ",'" + pc + "')");
    }
    static std::vector<std::string> Row(QTableWidget* grid, int r)
    {
        std::vector<std::string> row;
        for (int c = 0; c < grid->columnCount(); ++c)
            row.push_back(grid->item(r, c) ? grid->item(r, c)->text().toStdString() : "<none>");
        return row;
    }
};

TEST_F(WebMenuL, OnlyThisOperatorLoggedOnClosesAtOnceWithZero)
{
    // Made with new because closing the form deletes it; the QPointer turns null when that
    // happens.
    auto* form = new TfmWebMenuL;
    QPointer<TfmWebMenuL> alive(form);
    EXPECT_FALSE(form->fnDBConect_OP());
    EXPECT_EQ(form->Execute(true), 0);
    EXPECT_FALSE(form->isVisible());
    // The deletion is only posted, and no event loop runs here to deliver it, so the test delivers
    // it by hand before looking at the pointer.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(alive.isNull()) << "the form frees itself on close";
}

TEST_F(WebMenuL, EveryOtherLogonIsARowWithItsName)
{
    Logon(10002, 2, 1, "PC02");
    Logon(10002, 2, 1, "PC03");   // the same operator on a second computer
    Logon(20005, 5, 2, "PC04");   // another group
    Logon(10009, 9, 1, "PC05");   // an operator who is gone
    TfmWebMenuL form;
    // The form lives on the stack here, so it must not delete itself when it is closed.
    form.FKeepOnClose = true;
    ASSERT_TRUE(form.FInitOK);
    EXPECT_EQ(form.windowTitle(), "ログインユーザー");
    EXPECT_EQ(form.size(), QSize(357, 361));
    EXPECT_TRUE(form.Hint()->isReadOnly());
    EXPECT_TRUE(form.Hint()->toPlainText().startsWith("他のオペレーターが"));
    form.show();
    auto* grid = form.Grid();
    EXPECT_EQ(grid->horizontalHeaderItem(0)->text(), "No");
    EXPECT_EQ(grid->horizontalHeaderItem(1)->text(), "コード");
    EXPECT_EQ(grid->horizontalHeaderItem(2)->text(), "オペレータ名");
    EXPECT_EQ(grid->columnWidth(0), 50);
    EXPECT_EQ(grid->columnWidth(1), 70);
    EXPECT_EQ(grid->columnWidth(2), 154);
    ASSERT_EQ(grid->rowCount(), 4);
    // A multiset leaves the row order open but still counts duplicates: operator 2 is logged on at
    // two computers and must appear twice, which a plain set would hide.
    std::multiset<std::vector<std::string>> rows;
    for (int r = 0; r < 4; ++r) {
        EXPECT_EQ(grid->item(r, 0)->text().toInt(), r + 1);
        auto row = Row(grid, r);
        // The running number depends on the row's position, so it is checked above and dropped
        // before the comparison.
        row.erase(row.begin());
        rows.insert(row);
    }
    EXPECT_EQ(rows, (std::multiset<std::vector<std::string>>{
                        {"2", "佐藤"}, {"2", "佐藤"}, {"5", "別グループ"}, {"9", ""}}));
    form.close();
}

TEST_F(WebMenuL, MoreThanAHundredOtherLogonsAreAllListed)
{
    // Gives the names PC100 to PC249, so the 150 rows differ in their computer.
    for (int i = 0; i < 150; ++i) Logon(10002, 2, 1, "PC" + std::to_string(100 + i));
    TfmWebMenuL form;
    form.FKeepOnClose = true;
    EXPECT_TRUE(form.fnDBConect_OP());
    EXPECT_EQ(form.Count(), 150);
    ASSERT_EQ(form.Users().size(), 150u);
    EXPECT_EQ(form.Users().back().OpName, "佐藤");
    form.show();
    EXPECT_EQ(form.Grid()->rowCount(), 150);
    EXPECT_EQ(form.Grid()->item(149, 0)->text(), "150");
    form.close();
}

TEST_F(WebMenuL, F12ClosesWithOkAndEscDoesNothing)
{
    Logon(10002, 2, 1, "PC02");
    auto* form = new TfmWebMenuL;
    QPointer<TfmWebMenuL> alive(form);
    bool stillOpenAfterEsc = false;
    // Execute blocks in its own event loop, so the keys are sent from a timer that fires inside
    // that loop. The captured locals stay alive because Execute returns only afterwards.
    QTimer::singleShot(0, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        ASSERT_EQ(modal, form);
        QTest::keyClick(form, Qt::Key_Escape);
        stillOpenAfterEsc = form->isVisible();
        QTest::keyClick(form, Qt::Key_F12);
        if (form->isVisible()) form->close();   // never leave the test waiting
    });
    EXPECT_EQ(form->Execute(true), 1);
    EXPECT_TRUE(stillOpenAfterEsc);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(alive.isNull());
}

TEST_F(WebMenuL, StartedByItsIdentifier)
{
    Logon(10002, 2, 1, "PC02");
    RegisterWebMenuL();
    ASSERT_GE(FormClassRegistry().IndexOf("WebMenuL"), 0);
    // The process creates the form itself, so the test has no pointer to it and finds it as the
    // active modal window.
    QTimer::singleShot(0, [] {
        if (auto* form = qobject_cast<TfmWebMenuL*>(QApplication::activeModalWidget())) form->CloseButton()->Click();
    });
    EXPECT_EQ(RunRegisteredProcess("WebMenuL", 1, "SyoriType=1"), 1);
}

TEST_F(WebMenuL, AnUnreadableListIsReportedAndTheFormDoesNotOpen)
{
    // Closed after SetUp has filled the tables, so the form's start is what fails.
    DM->IBDatabaseDEF.Close();   // the list cannot be read
    auto* form = new TfmWebMenuL;
    EXPECT_FALSE(form->FInitOK);
    EXPECT_EQ(form->Execute(true), 0);
    ASSERT_FALSE(dialogs_->shown.empty());
    EXPECT_EQ(dialogs_->shown.back().text, "ログインユーザー画面の初期化に失敗しました。\r処理を終了します。");
    // The form never opened, so it did not free itself through a close and the test has to delete
    // it.
    delete form;
}

}  // namespace
