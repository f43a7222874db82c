/*
 * Checks that the period panel widgets behave and look as their KikanPanelModel says. The main
 * method is to run two models side by side: real mouse and key events go to the widget, the
 * matching calls go to a separate model, and then the selections are compared. Pixels of the drawn
 * panel are checked against the cell colours of the panel's own model. Both sides must get the
 * same dates and the same steps in the same order, since the selection carries over from one step
 * to the next.
 */
#include "ui/xkikanpanel.h"

#include <QApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using platform::EncodeDate;

namespace {

// A window with an edit, the panel and another edit, shown and active.
struct PanelForm {
    // Must stay the first member, because the controls below take it as their parent while the
    // members are initialised in order. Their order of creation is also the tab order, which the
    // focus tests rely on.
    QWidget form;
    QLineEdit* before = new QLineEdit(&form);
    TxKikanPanel16* panel = new TxKikanPanel16(&form);
    QLineEdit* after = new QLineEdit(&form);
    int mouseUps = 0;

    PanelForm()
    {
        before->move(0, 0);
        panel->move(0, 30);
        after->move(0, 60);
        form.resize(300, 100);
        QObject::connect(panel, &TxKikanPanelBase::mouseUp, [this] { ++mouseUps; });
        form.show();
        form.activateWindow();
        // EXPECT is used since ASSERT contains a return statement that a constructor does not
        // allow.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&form));
    }
    void FullYear(TDateTime dataStart)
    {
        panel->SetKikanDates(EncodeDate(2019, 4, 1), EncodeDate(2020, 3, 31), dataStart, 99);
    }
    // Cell rectangles are in the panel's own coordinates, so the result can be sent to the panel
    // as it is.
    QPoint CellCentre(int i) const
    {
        const KikanRect& r = panel->Model().Cell(i).rect;
        return {r.left + r.width / 2, r.top + r.height / 2};
    }
    void Mouse(QEvent::Type type, QPoint pos, Qt::MouseButtons buttons)
    {
        QMouseEvent e(type, QPointF(pos), QPointF(panel->mapToGlobal(pos)), Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(panel, &e);
    }
    // Presses on cell `from`, moves over `path` and releases on the last.
    void Drag(int from, const std::vector<int>& path)
    {
        // With an empty path the release falls on the pressed cell, which makes it a plain click.
        Mouse(QEvent::MouseButtonPress, CellCentre(from), Qt::LeftButton);
        int last = from;
        for (int c : path) {
            Mouse(QEvent::MouseMove, CellCentre(c), Qt::LeftButton);
            last = c;
        }
        Mouse(QEvent::MouseButtonRelease, CellCentre(last), Qt::NoButton);
    }
};

// Builds the comparison model with the same kind and dates as PanelForm::FullYear; change both
// together.
KikanPanelModel ModelFullYear(TDateTime dataStart)
{
    KikanPanelModel m(KikanPanelModel::Kind::Panel16);
    m.SetKikanDates(EncodeDate(2019, 4, 1), EncodeDate(2020, 3, 31), dataStart, 99);
    return m;
}

void ExpectCellsDrawnAsModel(TxKikanPanel16& panel)
{
    const QImage img = panel.grab().toImage();
    for (int i = 0; i < 16; ++i) {
        const KikanCell& c = panel.Model().Cell(i);
        if (!c.visible) continue;
        // Takes a point one pixel inside the corner, away from the centre where the text would
        // cover the background. The mask below drops the alpha byte, which the model's colour
        // lacks.
        const QColor seen = img.pixelColor(c.rect.left + 1, c.rect.top + 1);
        EXPECT_EQ(seen.rgb() & 0xFFFFFF, c.back) << "cell " << i;
    }
}

}  // namespace

TEST(TxKikanPanel16Widget, CellsAreNamedAndShowTheModelsTexts)
{
    PanelForm f;
    f.panel->SetKikanDates(EncodeDate(2019, 4, 1), EncodeDate(2019, 12, 31), EncodeDate(2019, 4, 1), 99);
    // Nine months from April: nine month cells, two quarter marks and the closing cell fill cells
    // 0 to 11, so the last four are empty and disabled.
    const char* const texts[] = {"4", "5", "6", "・", "7", "8", "9", "・", "10", "11", "12", "決", "", "", "", ""};
    for (int i = 0; i < 16; ++i) {
        // The object names count from 1 and the indices from 0, so cell 0 is No1.
        auto* cell = f.panel->findChild<TxKikanCell*>(QStringLiteral("No%1").arg(i + 1));
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(cell->Text(), QString::fromUtf8(texts[i])) << i;
        EXPECT_EQ(cell->isEnabled(), i <= 11) << i;
    }
    EXPECT_EQ(f.panel->LastNo(), 11);
    f.panel->SetStno(11);
    // The closing cell is number 11 in this short year, but StMonthNo reports 15, the last cell of
    // a full year.
    EXPECT_EQ(f.panel->StMonthNo(), 15);
    ExpectCellsDrawnAsModel(*f.panel);
}

TEST(TxKikanPanel16Widget, MouseDragSelectsWhatTheModelSelects)
{
    PanelForm f;
    f.FullYear(EncodeDate(2019, 10, 1));
    KikanPanelModel m = ModelFullYear(EncodeDate(2019, 10, 1));
    // First the cell pressed, then the cells moved over: forwards, backwards, staying on one cell,
    // and a click without any move.
    const std::vector<std::pair<int, std::vector<int>>> drags = {
        {9, {10, 12, 13}}, {14, {12, 10, 9}}, {10, {6, 5}}, {11, {11}}, {15, {}},
    };
    // The widget takes the focus with the first press, so the model is told of it once before the
    // loop.
    m.FocusEnter();
    for (const auto& [from, path] : drags) {
        const int ups = f.mouseUps;
        f.Drag(from, path);
        m.CellMouseDown(from);
        for (int c : path) m.CellMouseMove(c);
        m.CellMouseUp();
        EXPECT_TRUE(f.panel->hasFocus());
        EXPECT_EQ(f.panel->Stno(), m.Stno()) << from;
        EXPECT_EQ(f.panel->Edno(), m.Edno()) << from;
        EXPECT_EQ(f.mouseUps, ups + 1);
        ExpectCellsDrawnAsModel(*f.panel);
    }
    EXPECT_EQ(f.panel->Stno(), 15);

    // The first drag selects 9..13, in cell terms.
    f.Drag(9, {10, 12, 13});
    EXPECT_EQ(f.panel->Stno(), 9);
    EXPECT_EQ(f.panel->Edno(), 13);
}

TEST(TxKikanPanel16Widget, ShiftArrowsExtendAsTheModelSays)
{
    PanelForm f;
    f.FullYear(EncodeDate(2019, 4, 1));
    f.panel->SetStno(5);
    f.panel->SetEdno(5);
    f.panel->setFocus();
    ASSERT_TRUE(f.panel->hasFocus());
    KikanPanelModel m = ModelFullYear(EncodeDate(2019, 4, 1));
    m.SetStno(5);
    m.SetEdno(5);
    m.FocusEnter();

    for (int i = 0; i < 3; ++i) {
        // keyPress sends no release, so Shift counts as held and the extension stays open until
        // the release below.
        QTest::keyPress(f.panel, Qt::Key_Right, Qt::ShiftModifier);
        m.KeyRight(true);
    }
    EXPECT_EQ(f.panel->Stno(), m.Stno());
    EXPECT_EQ(f.panel->Edno(), m.Edno());
    for (int i = 0; i < 5; ++i) {
        QTest::keyPress(f.panel, Qt::Key_Left, Qt::ShiftModifier);
        m.KeyLeft(true);
    }
    // While Shift is held, the start stays at 5 and only the end moves: 5 + 3 - 5 = 3. The end may
    // therefore lie before the start.
    EXPECT_EQ(f.panel->Stno(), 5);
    EXPECT_EQ(f.panel->Edno(), 3);
    ExpectCellsDrawnAsModel(*f.panel);
    QTest::keyRelease(f.panel, Qt::Key_Shift, Qt::NoModifier);
    m.ShiftReleased();
    // Releasing Shift puts the two ends in order, so 5 and 3 become 3 and 5.
    EXPECT_EQ(f.panel->Stno(), 3);
    EXPECT_EQ(f.panel->Edno(), 5);
    EXPECT_EQ(m.Stno(), 3);
    EXPECT_EQ(m.Edno(), 5);
    ExpectCellsDrawnAsModel(*f.panel);

    QTest::keyClick(f.panel, Qt::Key_Right);
    m.KeyRight(false);
    EXPECT_EQ(f.panel->Stno(), m.Stno());
    EXPECT_EQ(f.panel->Edno(), m.Edno());
    // Arrow keys alone do not raise mouseUp; the owner hears of the change once, when the panel
    // loses the focus.
    EXPECT_EQ(f.mouseUps, 0);

    // Leaving the panel after arrow keys tells the owner.
    f.after->setFocus();
    EXPECT_EQ(f.mouseUps, 1);
    EXPECT_EQ(f.panel->palette().color(QPalette::Window).rgb() & 0xFFFFFF, hxcolor::clBtnFace);
}

TEST(TxKikanPanel16Widget, EnterRaisesMouseUpOnceAndMovesOn)
{
    PanelForm f;
    f.panel->setFocus();
    EXPECT_EQ(f.panel->palette().color(QPalette::Window).rgb() & 0xFFFFFF, hxcolor::clGray);
    QTest::keyClick(f.panel, Qt::Key_Right);
    QTest::keyClick(f.panel, Qt::Key_Return);
    // Enter raises the signal and moves the focus on. Losing the focus must not raise it a second
    // time for the same arrow key.
    EXPECT_EQ(f.mouseUps, 1);
    EXPECT_TRUE(f.after->hasFocus());

    f.panel->setFocus();
    QTest::keyClick(f.panel, Qt::Key_Up);
    // Up goes back to the edit before the panel, and with no change to report the count stays at
    // 1.
    EXPECT_TRUE(f.before->hasFocus());
    EXPECT_EQ(f.mouseUps, 1);
}

TEST(TxKikanPanel16Widget, ResizeKeepsWholeCells)
{
    TxKikanPanel16 panel;
    panel.show();
    panel.resize(250, 30);
    // Of 250 pixels, 8 are border, and (250 - 8) / 16 gives 15 whole pixels a cell, so the panel
    // shrinks to 248.
    EXPECT_EQ(panel.width(), 16 * 15 + 8);
    EXPECT_EQ(panel.Model().Cell(0).rect.height, 24);
    // QRect::right is the last pixel inside, hence the - 1: the cells start at 4 and end at 243.
    EXPECT_EQ(panel.CellWidget(15)->geometry().right(), 4 + 16 * 15 - 1);
}

TEST(TxKikanPanel4Widget, LeftArrowFromTheThirdCell)
{
    QWidget form;
    auto* panel = new TxKikanPanel4(&form);
    form.show();
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    panel->SetStno(2);
    panel->SetEdno(2);
    panel->setFocus();
    ASSERT_TRUE(panel->hasFocus());
    // Without Shift both ends move together, from 2 to 1.
    QTest::keyClick(panel, Qt::Key_Left);
    EXPECT_EQ(panel->Stno(), 1);
    EXPECT_EQ(panel->Edno(), 1);
    panel->SetBtnCnt(2);
    // Setting two buttons changes the caption of the first cell and hides the fourth.
    EXPECT_EQ(panel->CellWidget(0)->Text(), QStringLiteral("上"));
    EXPECT_TRUE(panel->CellWidget(3)->isHidden());
}
