// The wizard after the data-selection dialog closes (offscreen, over the demo
// data root): whichever way the dialog was closed, the next Enter does what the
// frame of the default button shows, it goes on to page 3.
#include "tests/app/main_road_fixture.h"

#include <QTest>

namespace {

using mainroad::MainRoad;
using mainroad::WaitFor;
using mainroad::WhenModal;

enum class CloseWay { Enter, F12, DoubleClick, Esc, CloseBox };

struct WayCase {
    CloseWay way;
    const char* name;
    bool chooses;   // false: the dialog is left and the data set chosen before stays
};

// Closes the dialog the given way, the row of folder current where it chooses.
void CloseDialog(TDataSentakuBox* box, const WayCase& c, const std::string& folder)
{
    if (c.chooses) {
        ASSERT_TRUE(box->SelectDataFolder(folder));
    }
    QWidget* grid = box->PerfectGrid1;
    switch (c.way) {
    case CloseWay::Enter: QTest::keyClick(grid, Qt::Key_Return); break;
    case CloseWay::F12: QTest::keyClick(grid, Qt::Key_F12); break;
    case CloseWay::DoubleClick: {
        const QModelIndex cell = box->GridModel->index(box->GridModel->CurrentRow, sentaku_col::Name);
        const QPoint at = box->PerfectGrid1->visualRect(cell).center();
        // A double click starts with a click.
        QTest::mouseClick(box->PerfectGrid1->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(box->PerfectGrid1->viewport(), Qt::LeftButton, {}, at);
        break;
    }
    case CloseWay::Esc: QTest::keyClick(grid, Qt::Key_Escape); break;
    case CloseWay::CloseBox: box->close(); break;
    }
}

TEST_F(MainRoad, AfterTheDataSetIsChosenEachWayOneEnterGoesOnToPageThree)
{
    const WayCase cases[] = {
        {CloseWay::Enter, "Enter", true},
        {CloseWay::F12, "F12", true},
        {CloseWay::DoubleClick, "double click", true},
        {CloseWay::Esc, "Esc", false},
        {CloseWay::CloseBox, "close box", false},
    };
    for (const WayCase& c : cases) {
        SCOPED_TRACE(c.name);
        TForm1 form({});
        ToPageTwo(form, "0001");
        ASSERT_FALSE(HasFatalFailure());
        form.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
        if (!c.chooses) {
            // A data set chosen before: leaving the dialog keeps it.
            WhenModal<TDataSentakuBox>([&](TDataSentakuBox* box) { box->ChooseDataFolder(folder_); });
            form.btnDataSentaku->Click();
            ASSERT_EQ(SystemDef.DataDir, folder_);
        }
        bool closed = false;
        WhenModal<TDataSentakuBox>([&](TDataSentakuBox* box) {
            CloseDialog(box, c, folder_);
            closed = !box->isVisible();
            if (!closed) box->done(2);
        });
        form.btnDataSentaku->setFocus();
        form.btnDataSentaku->Click();
        ASSERT_TRUE(closed);
        ASSERT_EQ(SystemDef.DataDir, folder_) << ::testing::PrintToString(host_->texts);
        ASSERT_FALSE(form.DataInfoRows().empty());
        ASSERT_TRUE(WaitFor([&] { return QApplication::activeWindow() == &form; }, 5000))
            << (QApplication::activeWindow() ? QApplication::activeWindow()->metaObject()->className() : "none");
        QCoreApplication::processEvents();

        // Any other button would do something else on Enter (戻る goes back to page 1).
        ASSERT_EQ(QApplication::focusWidget(), form.Button2)
            << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "no focus");
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        EXPECT_EQ(form.Wizard1->ActivePage(), "page3");
        form.close();
        FreeProgramDataModule();
        callerguard::Reset();
        ResetAccRecordGlobals();
    }
}

}  // namespace
