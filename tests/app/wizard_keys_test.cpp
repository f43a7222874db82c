// The wizard on the keyboard: where the focus goes on a page, and that the
// wizard takes the keys again when a dialog it started closes.
#include "app/form1.h"
#include "tests/app/wizard_fixture.h"
#include "tests/ui/widget_test_util.h"
#include "ui/xkikanpanel.h"
#include "ui/xplbutton.h"
#include "ui/xwizard.h"

#include <QApplication>
#include <QDialog>
#include <QImage>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

namespace {

// Logged on, shown as the active window and on page 2.
void ShownOnPageTwo(TForm1& form)
{
    ASSERT_TRUE(form.InitApplication());
    ShowActive(form);
    form.Button2->click();
    ASSERT_EQ(form.Wizard1->ActivePage(), "page2");
}

// The panel's event at the centre of a cell, as a mouse gives it.
void PanelMouse(TxKikanPanel16* panel, QEvent::Type type, int cell, Qt::MouseButtons buttons)
{
    const KikanRect& r = panel->Model().Cell(cell).rect;
    const QPointF at(r.left + r.width / 2, r.top + r.height / 2);
    QMouseEvent e(type, at, panel->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(panel, &e);
}

// Months chosen with the mouse (a drag from cell `from` to cell `to`, or a click on one).
void DragOverCells(TxKikanPanel16* panel, int from, int to)
{
    PanelMouse(panel, QEvent::MouseButtonPress, from, Qt::LeftButton);
    for (int c = from; c <= to; ++c) PanelMouse(panel, QEvent::MouseMove, c, Qt::LeftButton);
    PanelMouse(panel, QEvent::MouseButtonRelease, to, Qt::NoButton);
}

QString FocusName()
{
    QWidget* w = QApplication::focusWidget();
    if (!w) return QStringLiteral("no focus");
    if (auto* b = qobject_cast<QPushButton*>(w)) return b->text();
    return QString::fromLatin1(w->metaObject()->className());
}

// Page 3 on the mouse road: after months are chosen with the mouse, Enter in
// the period box goes on to 次へ and the next Enter to page 4, as on the other
// pages; a period the export refuses is refused there with its message.
TEST_F(WizardPages, OnPageThreeAMouseChosenPeriodEnterEnterGoesForward)
{
    struct Case {
        const char* name;
        int from, to;
        const char* page;   // after Enter, Enter
        std::size_t boxes;   // the period's message boxes
    };
    const Case cases[] = {
        {"April to October (a drag)", 0, 8, "page4", 0},
        {"October alone (a click)", 8, 8, "page4", 0},
        {"April to September (a drag)", 0, 6, "page3", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TForm1 form({});
        ToPage3(form);
        ASSERT_FALSE(HasFatalFailure());
        ShowActive(form);
        boxes->shown.clear();
        DragOverCells(form.xKikanPanel3a, c.from, c.to);
        ASSERT_EQ(QApplication::focusWidget(), form.xKikanPanel3a);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        EXPECT_EQ(QApplication::focusWidget(), form.Button2) << FocusName().toStdString();
        EXPECT_TRUE(form.Button2->isDefault());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        EXPECT_EQ(form.Wizard1->ActivePage().toStdString(), c.page);
        EXPECT_EQ(boxes->shown.size(), c.boxes);
    }
}

// A page shown by 次へ or 戻る has the focus where its Enter road starts,
// whichever button was pressed before: 戻る pressed with the mouse, then Alt+N,
// then Enter goes on to page 4 (not back to page 2).
TEST_F(WizardPages, APageShownByNextOrBackHasTheFocusOnItsEnterRoad)
{
    TForm1 form({});
    ToPage3(form);
    ASSERT_FALSE(HasFatalFailure());
    ShowActive(form);
    QTest::mouseClick(form.Button1, Qt::LeftButton);
    ASSERT_EQ(form.Wizard1->ActivePage(), "page2");
    EXPECT_EQ(QApplication::focusWidget(), form.Button2) << FocusName().toStdString();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_N, Qt::AltModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return form.Wizard1->ActivePage() == "page3"; }, 2000));
    EXPECT_EQ(QApplication::focusWidget(), form.Button2) << FocusName().toStdString();
    form.xKikanPanel3a->SetEdno(8);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    ASSERT_EQ(form.Wizard1->ActivePage(), "page4");
    EXPECT_EQ(QApplication::focusWidget(), form.Edit4a) << FocusName().toStdString();
    // 戻る from page 4: page 3 again with the focus on 次へ.
    QTest::mouseClick(form.Button1, Qt::LeftButton);
    ASSERT_EQ(form.Wizard1->ActivePage(), "page3");
    EXPECT_EQ(QApplication::focusWidget(), form.Button2) << FocusName().toStdString();
}

// A push button that takes the focus in any way (here as the period box's
// Enter gives it, not by Tab) draws the focus and the default frame, and Enter
// presses it; the default frame goes back to 次へ when the focus leaves it.
TEST_F(WizardPages, AFocusedButtonDrawsTheFocusAndTheDefaultFrame)
{
    TForm1 form({});
    ToPage3(form);
    ASSERT_FALSE(HasFatalFailure());
    ShowActive(form);
    form.xKikanPanel3a->setFocus(Qt::MouseFocusReason);
    QCoreApplication::processEvents();
    ASSERT_TRUE(form.Button2->isDefault());
    const QImage plain = form.Button1->grab().toImage();
    const QImage nextDefault = form.Button2->grab().toImage();
    // 次へ with the focus (as Enter in the period box gives it) looks other than 次へ with the default frame alone.
    form.Button2->setFocus(Qt::OtherFocusReason);
    QCoreApplication::processEvents();
    EXPECT_NE(form.Button2->grab().toImage(), nextDefault) << "the focused 次へ shows no focus";
    form.Button1->setFocus(Qt::OtherFocusReason);
    QCoreApplication::processEvents();
    EXPECT_TRUE(form.Button1->isDefault());
    EXPECT_FALSE(form.Button2->isDefault());
    EXPECT_NE(form.Button1->grab().toImage(), plain) << "the focused 戻る looks as it did without the focus";
    form.xKikanPanel3a->setFocus(Qt::MouseFocusReason);
    QCoreApplication::processEvents();
    EXPECT_FALSE(form.Button1->isDefault());
    EXPECT_TRUE(form.Button2->isDefault());
    EXPECT_EQ(form.Button1->grab().toImage(), plain);
}

TEST_F(WizardPages, AfterAltNPageFourTakesTheTypedFileName)
{
    TForm1 form({});
    ToPage3(form);
    ShowActive(form);
    form.xKikanPanel3a->SetStno(0);
    form.xKikanPanel3a->SetEdno(8);
    form.Edit4a->setText(QStringLiteral("/old/last.xml"));   // the last file, typed over
    form.Button2->setFocus();   // as after the Next of page 2
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_N, Qt::AltModifier);
    // A mnemonic presses its button after the button's short press animation.
    ASSERT_TRUE(QTest::qWaitFor([&] { return form.Wizard1->ActivePage() == "page4"; }, 2000));
    EXPECT_EQ(QApplication::focusWidget(), form.Edit4a);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("/tmp/out.xml"));
    EXPECT_EQ(form.Edit4a->text(), QStringLiteral("/tmp/out.xml"));
}

// Page 4 on the keyboard alone: Tab goes from the file box to 参照 and
// Shift+Tab back; Space on 参照 opens the save dialog.
TEST_F(WizardPages, OnPageFourTabReachesTheBrowseButton)
{
    TForm1 form({});
    ToPage3(form);
    ShowActive(form);
    form.xKikanPanel3a->SetStno(0);
    form.xKikanPanel3a->SetEdno(8);
    form.Button2->click();
    ASSERT_EQ(form.Wizard1->ActivePage(), "page4");
    ASSERT_EQ(QApplication::focusWidget(), form.Edit4a);
    QTest::keyClick(form.Edit4a, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), form.BitBtn4a);
    int asked = 0;
    TForm1::SaveDialogProc = [&](QWidget*, const TSaveDialogRequest&) {
        ++asked;
        return std::string("/tmp/chosen.xml");
    };
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(form.Edit4a->text(), QStringLiteral("/tmp/chosen.xml"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), form.Edit4a);
}

// Page 2 after the choice: Tab leaves the list of the data set's details for
// the wizard's buttons, Shift+Tab comes back, as from any other control.
TEST_F(WizardPages, OnPageTwoTabLeavesTheDataSetList)
{
    TForm1 form({});
    ShownOnPageTwo(form);
    ASSERT_FALSE(HasFatalFailure());
    form.btnDataSentaku->Click();
    ASSERT_GT(form.listDataInfo->rowCount(), 1);
    form.listDataInfo->setFocus();
    QTest::keyClick(form.listDataInfo, Qt::Key_Tab);
    EXPECT_NE(QApplication::focusWidget(), form.listDataInfo);
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    EXPECT_EQ(QApplication::focusWidget()->window(), &form);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), form.listDataInfo);
    QTest::keyClick(form.listDataInfo, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), form.btnDataSentaku);
}

TEST_F(WizardPages, TheWizardTakesTheKeysAgainWhenADialogItStartedCloses)
{
    TForm1 form({});
    ShownOnPageTwo(form);
    ASSERT_FALSE(HasFatalFailure());
    bool shown = false;
    log.during = [&] {
        QDialog dialog(&form);
        WhenModal([&](QWidget* w) {
            shown = true;
            w->close();
        });
        dialog.exec();
    };
    form.btnDataSentaku->Click();
    EXPECT_TRUE(shown);
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &form; }, 2000));
    // The keys reach the wizard: Alt+N goes on to page 3.
    log.during = nullptr;
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    EXPECT_EQ(QApplication::focusWidget()->window(), &form);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_N, Qt::AltModifier);
    EXPECT_TRUE(QTest::qWaitFor([&] { return form.Wizard1->ActivePage() == "page3"; }, 2000));
}

}  // namespace
