// The update form over the runner: what it shows for each mode, the agree
// box gating OK and F12, Esc, and a run with fake steps to its modal result.
#include "dbupdate_fixture.h"

#include "dbupdate/forms/db_update_form.h"
#include "ui/xplbutton.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QTest>
#include <QTextEdit>
#include <QTreeWidget>

namespace {

// Takes the shared update fixture as it is; the class only gives these tests a suite name of their
// own.
class Form : public dutest::UpdateRoot {};

TEST_F(Form, CompanyModeShowsThePendingStepsAndGatesOk)
{
    TDbUpdateBox box;
    box.Setup(1, "11.0.0");
    int ran = 0;
    // Each company step gets a counting fake that returns 1, the result of a step done, so any
    // step that starts by mistake shows up in ran.
    for (auto& r : box.Steps(1)) r.UpdateProc = [&ran] { return ++ran, 1; };
    TDbUpdateForm form(box);
    form.show();
    EXPECT_EQ(form.windowTitle(), "データベースの更新");
    EXPECT_EQ(form.Title(1)->text(), "会計データの更新を行います。");
    EXPECT_EQ(form.Title(2)->text(), "バックアップを取得せずに、この処理を行うと元に戻すことが出来ません。");
    auto* list = form.List();
    // From 11.0.0 the pending rows are 11.0.1, 11.1.0 and 12.0.0.
    ASSERT_EQ(list->topLevelItemCount(), 3);
    EXPECT_EQ(list->headerItem()->text(0), "Ver.");
    EXPECT_EQ(list->headerItem()->text(1), "説明");
    EXPECT_EQ(list->headerItem()->text(2), "状況");
    EXPECT_EQ(list->topLevelItem(0)->text(0), "11.0.1");
    EXPECT_EQ(list->topLevelItem(2)->text(0), "12.0.0");
    EXPECT_EQ(list->columnWidth(1), 280);
    // Before any row is chosen the memo already shows the first pending step; FirstIndex() turns
    // the list's row 0 into its place in the whole step table.
    EXPECT_TRUE(form.Memo()->toPlainText().startsWith(QString::fromStdString(box.CompanySteps()[box.FirstIndex()].Memo.substr(0, 6))));
    // Choosing a row swaps the memo. The step texts break lines with CR while the text edit gives
    // back LF, hence the replacement before comparing.
    list->setCurrentItem(list->topLevelItem(2));
    EXPECT_EQ(form.Memo()->toPlainText(),
              QString::fromStdString(box.CompanySteps().back().Memo).replace(QLatin1Char('\r'), QLatin1Char('\n')));
    EXPECT_TRUE(form.CancelButton()->isVisible());
    EXPECT_TRUE(form.AgreeBox()->isVisible());

    // Unticked, F12 does nothing.
    EXPECT_FALSE(form.OkButton()->isEnabled());
    QTest::keyClick(&form, Qt::Key_F12);
    EXPECT_EQ(ran, 0);
    EXPECT_TRUE(form.isVisible());
    form.AgreeBox()->setChecked(true);
    EXPECT_TRUE(form.OkButton()->isEnabled());
    form.AgreeBox()->setChecked(false);
    EXPECT_FALSE(form.OkButton()->isEnabled());

    QTest::keyClick(&form, Qt::Key_Escape);
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(form.result(), 2);
}

TEST_F(Form, ControlModeHasNoCancelAndNoAgreeBox)
{
    TDbUpdateBox box;
    // From 11.0.1 the control table has a single step left.
    box.Setup(0, "11.0.1");
    TDbUpdateForm form(box);
    form.show();
    EXPECT_EQ(form.Title(1)->text(), "システムデータの更新を行います。");
    EXPECT_TRUE(form.Title(2)->text().isEmpty());
    // isVisible() is false for every child of a window not yet shown, so this check means
    // something only after form.show().
    EXPECT_FALSE(form.CancelButton()->isVisible());
    EXPECT_FALSE(form.AgreeBox()->isVisible());
    EXPECT_TRUE(form.OkButton()->isEnabled());
    EXPECT_EQ(form.OkButton()->x(), 380);
    ASSERT_EQ(form.List()->topLevelItemCount(), 1);
    // Esc still closes with Cancel.
    QTest::keyClick(&form, Qt::Key_Escape);
    EXPECT_EQ(form.result(), 2);
}

TEST_F(Form, F12RunsTheStepsAndEndsWithOk)
{
    MakeControlDb();
    MakeCompanyDb();
    // At 11.1.0 only 12.0.0 is pending, the last row of the table, so faking back() below covers
    // the whole run.
    ExecCompany("UPDATE ACCVERSION SET MAJOR=11,MINOR1=1,MINOR2=0");
    ExecCompany("INSERT INTO ACCDEF1 (REC, DATATYPE, CODETYPE, SHOUGOU, KISHU, KIMATU, KAISI, SIME, KAISINO, NENDO) "
                "VALUES (1, 1, 1, 'テスト商事', '2019-04-01', '2020-03-31', '2019-04-01', 99, 4, 2019)");
    ASSERT_TRUE(DM->fnAccDefConnected("", 1));
    ASSERT_TRUE(DM->fnAccDatConnected("", dataDir_, 0));
    TDbUpdateBox box;
    box.Setup(1, "");
    ASSERT_EQ(box.Items.size(), 1u);
    box.Steps(1).back().UpdateProc = [] { return 1; };
    TDbUpdateForm form(box);
    form.show();
    form.AgreeBox()->setChecked(true);
    // The checks that follow do not wait: they need the run to be over when the key event returns.
    QTest::keyClick(&form, Qt::Key_F12);
    EXPECT_EQ(form.result(), 1);
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(form.List()->topLevelItem(0)->text(2), "完了");
    EXPECT_FALSE(form.List()->topLevelItem(0)->icon(0).isNull());
    EXPECT_FALSE(form.ProgressPanel()->isVisible());
    // The fake changes no data, so 12.0.0 is not something it wrote to ACCVERSION.
    EXPECT_EQ(box.CurrentVersionText(), "12.0.0");
}

}  // namespace
