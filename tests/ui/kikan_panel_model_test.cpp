/*
 * Drives a KikanPanelModel without any window: a row of period cells (sixteen, twelve or four)
 * from which a first and a last cell are chosen. SetKikanDates fixes the cell texts, the enabled
 * cells and the starting selection, and mouse, key and setter calls then move Stno and Edno within
 * those limits. Mouse moves extend a range only after FocusEnter, and a drag reaches Stno and Edno
 * only at CellMouseUp. The checks read both the stored numbers and the cells' colours, because the
 * two can differ while a drag or a Shift selection is under way.
 */
#include "ui/model/kikan_panel_model.h"

#include <gtest/gtest.h>

#include <vector>

using platform::EncodeDate;
using Kind = KikanPanelModel::Kind;

namespace {

std::vector<std::string> Texts(const KikanPanelModel& m)
{
    std::vector<std::string> out;
    for (const KikanCell& c : m.Cells()) out.push_back(c.text);
    return out;
}

// Judges by the painted background instead of Stno and Edno, so it also sees a drag that is not
// stored yet.
bool Selected(const KikanPanelModel& m, int i) { return m.Cell(i).back == m.BackColor(); }

// A twelve-month year April 2019 to March 2020, month-end closing.
KikanPanelModel FullYear(TDateTime dataStart = EncodeDate(2019, 4, 1))
{
    KikanPanelModel m(Kind::Panel16);
    // A later dataStart leaves the months of the year as they are and only moves the first
    // selectable cell.
    m.SetKikanDates(EncodeDate(2019, 4, 1), EncodeDate(2020, 3, 31), dataStart, 99);
    return m;
}

}  // namespace

TEST(KikanPanel16, FreshPanelShowsTheCalendarYearAllSelected)
{
    KikanPanelModel m(Kind::Panel16);
    // A "・" cell follows each of the first three quarters, so month k of the year (from 0) sits in
    // cell k + k / 3: the last month, k = 11, is in cell 14 and the settlement cell is 15. The "・"
    // cells count in every index used below.
    EXPECT_EQ(Texts(m), (std::vector<std::string>{"1", "2", "3", "・", "4", "5", "6", "・", "7", "8", "9", "・",
                                                  "10", "11", "12", "決"}));
    EXPECT_EQ(m.Stno(), 0);
    EXPECT_EQ(m.Edno(), 15);
    EXPECT_EQ(m.LastNo(), 15);
    for (int i = 0; i < 16; ++i) {
        EXPECT_TRUE(m.Cell(i).enabled) << i;
        EXPECT_TRUE(Selected(m, i)) << i;
        EXPECT_EQ(m.Cell(i).font, hxcolor::clWhite) << i;
    }
    m.SetEdno(16);
    EXPECT_EQ(m.Edno(), 15);
}

TEST(KikanPanel16, NineMonthYearEndsWithTheSettlementCell)
{
    KikanPanelModel m(Kind::Panel16);
    // Nine months and two "・" cells fill 0 to 10, so the settlement cell moves up to 11, where a
    // full year has its third "・".
    m.SetKikanDates(EncodeDate(2019, 4, 1), EncodeDate(2019, 12, 31), EncodeDate(2019, 4, 1), 99);
    const std::vector<std::string> texts = Texts(m);
    EXPECT_EQ(std::vector<std::string>(texts.begin(), texts.begin() + 11),
              (std::vector<std::string>{"4", "5", "6", "・", "7", "8", "9", "・", "10", "11", "12"}));
    EXPECT_EQ(texts[11], "決");
    EXPECT_EQ(m.LastNo(), 11);
    EXPECT_EQ(m.LastCell(), 11);
    for (int i = 12; i < 16; ++i) {
        EXPECT_FALSE(m.Cell(i).enabled) << i;
        EXPECT_EQ(m.Cell(i).text, "") << i;
        EXPECT_EQ(m.Cell(i).cellNo, -1) << i;
    }
    EXPECT_EQ(m.Edno(), 11);
    // The month number follows the full-year layout: the settlement cell reports 15 although it
    // stands at index 11 here. Edno is still 11, so both ends give 15.
    m.SetStno(11);
    EXPECT_EQ(m.StMonthNo(), 15);
    EXPECT_EQ(m.EdMonthNo(), 15);
    m.SetStno(4);
    EXPECT_EQ(m.StMonthNo(), 4);
    m.SetStno(-1);
    EXPECT_EQ(m.StMonthNo(), -1);   // outside the cells: the value itself
    m.SetEdno(14);
    EXPECT_EQ(m.Edno(), 11);        // cut down to LastNo
}

TEST(KikanPanel16, DataStartInTheSeventhMonthDisablesTheCellsBefore)
{
    KikanPanelModel m = FullYear(EncodeDate(2019, 10, 1));
    // October is month 6 counted from 0, and 6 + 6 / 3 = 8.
    EXPECT_EQ(m.Stno(), 8);
    EXPECT_EQ(m.FirstCell(), 8);
    EXPECT_EQ(m.Edno(), 15);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(m.Cell(i).enabled, i >= 8) << i;
    // The disabled cells still show their months, drawn as ordinary cells.
    EXPECT_EQ(m.Cell(4).text, "7");
    EXPECT_EQ(m.Cell(4).back, hxcolor::clBtnFace);
    EXPECT_EQ(m.Cell(4).font, hxcolor::clWindowText);
}

TEST(KikanPanel16, ClosingDayBelowTheFiscalStartsDay)
{
    KikanPanelModel m(Kind::Panel16);
    m.SetKikanDates(EncodeDate(2019, 4, 21), EncodeDate(2020, 4, 20), EncodeDate(2019, 4, 21), 20);
    // The year opens on April 21, after that month's closing day, so the first period closes on
    // May 20 and the labels run from 5 round to 4. ClosingDate takes a month index, not a cell
    // index: month 11 is the one shown in cell 14.
    EXPECT_EQ(m.ClosingDate(0), EncodeDate(2019, 5, 20));
    EXPECT_EQ(m.ClosingDate(11), EncodeDate(2020, 4, 20));
    EXPECT_EQ(m.Cell(0).text, "5");
    EXPECT_EQ(m.Cell(14).text, "4");
    // The closing day itself still belongs to its cell and the next day starts the following one.
    // July 21 goes from cell 2 to cell 4, as cell 3 is a "・". Dates on either side of the year
    // land on the settlement cell.
    struct Case { TDateTime date; int cell; } cases[] = {
        {EncodeDate(2019, 5, 20), 0}, {EncodeDate(2019, 5, 21), 1}, {EncodeDate(2019, 7, 20), 2},
        {EncodeDate(2019, 7, 21), 4}, {EncodeDate(2020, 4, 20), 14}, {EncodeDate(2020, 4, 21), 15},
        {EncodeDate(2019, 4, 1), 15},   // before the year
    };
    for (const Case& c : cases) EXPECT_EQ(m.CellOfDate(c.date), c.cell) << platform::DateToStr(c.date);
}

TEST(KikanPanel16, ClosingDateOfAnInvalidClosingDayIsTheFiscalStart)
{
    KikanPanelModel m(Kind::Panel16);
    m.SetKikanDates(EncodeDate(2019, 4, 1), EncodeDate(2020, 3, 31), EncodeDate(2019, 4, 1), 31);
    EXPECT_EQ(m.ClosingDate(5), EncodeDate(2019, 4, 1));
    EXPECT_FALSE(KikanPanelModel::ValidClosingDay(31));
    EXPECT_TRUE(KikanPanelModel::ValidClosingDay(28));
    EXPECT_TRUE(KikanPanelModel::ValidClosingDay(99));
}

TEST(KikanPanel16, MouseDragSelectsTheRangeInEitherDirection)
{
    KikanPanelModel m = FullYear(EncodeDate(2019, 10, 1));
    // Without the focus, the moves below would not extend the selection.
    m.FocusEnter();
    m.CellMouseDown(13);
    EXPECT_TRUE(m.Dragging());
    for (int i = 0; i < 16; ++i) EXPECT_EQ(Selected(m, i), i == 13) << i;
    m.CellMouseMove(10);
    m.CellMouseMove(5);    // disabled: the end stays on 10
    m.CellMouseMove(-1);   // off the cells
    for (int i = 0; i < 16; ++i) EXPECT_EQ(Selected(m, i), i >= 10 && i <= 13) << i;
    EXPECT_EQ(m.Stno(), 8);   // not stored before the release
    m.CellMouseUp();
    EXPECT_FALSE(m.Dragging());
    // The release puts the ends in order: pressed on 13 and dragged back to 10, the range is
    // stored as 10 to 13.
    EXPECT_EQ(m.Stno(), 10);
    EXPECT_EQ(m.Edno(), 13);

    m.CellMouseDown(9);
    m.CellMouseMove(14);
    m.CellMouseUp();
    EXPECT_EQ(m.Stno(), 9);
    EXPECT_EQ(m.Edno(), 14);

    m.CellMouseDown(2);    // a disabled cell takes no press
    EXPECT_FALSE(m.Dragging());
}

TEST(KikanPanel16, MouseMovesCountOnlyWithTheFocus)
{
    KikanPanelModel m = FullYear();
    // There was no FocusEnter, so the press and release still select cell 2 but the move to 6 is
    // ignored.
    m.CellMouseDown(2);
    m.CellMouseMove(6);
    m.CellMouseUp();
    EXPECT_EQ(m.Stno(), 2);
    EXPECT_EQ(m.Edno(), 2);
}

TEST(KikanPanel16, WithoutKikanMoveTheSelectionStaysOneCell)
{
    KikanPanelModel m = FullYear();
    // Turning range selection off collapses the full-year range at once, before any input.
    m.SetKikanMove(false);
    EXPECT_EQ(m.Edno(), m.Stno());
    m.FocusEnter();
    m.CellMouseDown(4);
    m.CellMouseMove(9);
    m.CellMouseUp();
    EXPECT_EQ(m.Stno(), 4);
    EXPECT_EQ(m.Edno(), 4);
    m.KeyRight(true);   // Shift with an arrow moves the single cell
    EXPECT_EQ(m.Stno(), 5);
    EXPECT_EQ(m.Edno(), 5);
    m.KeyLeft(true);
    // The second step goes from 4 to 3, a "・" cell, which can be selected like a month.
    m.KeyLeft(true);
    EXPECT_EQ(m.Stno(), 3);
    EXPECT_EQ(m.Edno(), 3);
    // SetKikanDates then selects only the first cell.
    m.SetKikanDates(EncodeDate(2019, 4, 1), EncodeDate(2020, 3, 31), EncodeDate(2019, 7, 1), 99);
    EXPECT_EQ(m.Stno(), 4);
    EXPECT_EQ(m.Edno(), 4);
}

TEST(KikanPanel16, ArrowKeysMoveAndExtendWithinTheSelectableCells)
{
    KikanPanelModel m = FullYear(EncodeDate(2019, 7, 1));   // first cell 4
    m.SetStno(6);
    m.SetEdno(6);
    m.FocusEnter();
    EXPECT_EQ(m.Anchor(), 6);   // the keys start from the selection the owner set
    // With Shift the anchor stays on 6 and only the end moves, one cell for each key.
    m.KeyRight(true);
    m.KeyRight(true);
    EXPECT_EQ(m.Stno(), 6);
    EXPECT_EQ(m.Edno(), 8);
    m.ShiftReleased();
    EXPECT_EQ(m.Stno(), 6);
    EXPECT_EQ(m.Edno(), 8);
    for (int i = 0; i < 5; ++i) m.KeyLeft(true);   // past the anchor: unordered until Shift is released
    EXPECT_EQ(m.Stno(), 6);
    EXPECT_EQ(m.Edno(), 4);                         // stops at the first selectable cell
    // Painting orders the ends by itself: the stored pair is 6 and 4, yet cells 4 to 6 are drawn
    // as selected.
    for (int i = 0; i < 16; ++i) EXPECT_EQ(Selected(m, i), i >= 4 && i <= 6) << i;
    m.ShiftReleased();
    EXPECT_EQ(m.Stno(), 4);
    EXPECT_EQ(m.Edno(), 6);

    m.KeyLeft(false);        // the anchor (6) moves one left, the range collapses
    EXPECT_EQ(m.Stno(), 5);
    EXPECT_EQ(m.Edno(), 5);
    m.KeyLeft(false);
    m.KeyLeft(false);
    EXPECT_EQ(m.Stno(), 4);
    // More steps than there are cells, so the selection must stop at the last one.
    for (int i = 0; i < 20; ++i) m.KeyRight(false);
    EXPECT_EQ(m.Stno(), 15);
    EXPECT_EQ(m.Edno(), 15);
    EXPECT_TRUE(m.ArrowKeyUsed());
}

TEST(KikanPanel16, FocusLossAfterArrowKeysRaisesMouseUpUnlessEnterWasPressed)
{
    KikanPanelModel m = FullYear();
    m.FocusEnter();
    EXPECT_FALSE(m.FocusExit());
    m.FocusEnter();
    m.KeyRight(false);
    // FocusExit returns true when an arrow key was used since the focus came in; on this panel
    // KeyEnter clears that, so the selection is not reported again.
    EXPECT_TRUE(m.FocusExit());
    m.FocusEnter();
    m.KeyRight(false);
    m.KeyEnter();
    EXPECT_FALSE(m.FocusExit());

    KikanPanelModel m12(Kind::Panel12);   // the 12-cell panel keeps the flag at Enter
    m12.FocusEnter();
    m12.KeyRight(false);
    m12.KeyEnter();
    EXPECT_TRUE(m12.FocusExit());
}

TEST(KikanPanel16, KessanOffTakesTheYearEndSettlementOut)
{
    KikanPanelModel m = FullYear();
    m.SetKESSAN(false);
    // LastCell is the last selectable cell and drops to 14, while LastNo keeps counting the
    // settlement position.
    EXPECT_EQ(m.LastCell(), 14);
    EXPECT_EQ(m.LastNo(), 15);
    EXPECT_FALSE(m.Cell(15).enabled);
    EXPECT_EQ(m.Cell(15).text, "");
    EXPECT_EQ(m.Cell(15).back, hxcolor::clBtnFace);
    m.FocusEnter();
    for (int i = 0; i < 20; ++i) m.KeyRight(false);
    EXPECT_EQ(m.Stno(), 14);
    m.SetKESSAN(true);
    EXPECT_EQ(m.LastCell(), 15);
    EXPECT_TRUE(m.Cell(15).enabled);
    EXPECT_EQ(m.Cell(15).text, "決");

    // Set before the dates: the settlement cell is not offered at all.
    KikanPanelModel n(Kind::Panel16);
    n.SetKESSAN(false);
    n.SetKikanDates(EncodeDate(2019, 4, 1), EncodeDate(2019, 12, 31), EncodeDate(2019, 4, 1), 99);
    // The months end at cell 10, and the starting selection ends there too, although LastNo is 11.
    EXPECT_EQ(n.LastCell(), 10);
    EXPECT_EQ(n.LastNo(), 11);
    EXPECT_EQ(n.Edno(), 10);
    EXPECT_FALSE(n.Cell(11).enabled);
    EXPECT_EQ(n.Cell(11).text, "");
}

TEST(KikanPanel16, PaintingWithKakuteiColoursAndADisabledPanel)
{
    KikanPanelModel m = FullYear();
    m.SetKakuteiMode(true);
    m.SetKakuteiMNo(3);
    m.SetStno(2);
    m.SetEdno(8);
    EXPECT_EQ(m.Cell(0).back, m.KakuteiBackColor());
    EXPECT_EQ(m.Cell(0).font, m.KakuteiFontColor());
    EXPECT_EQ(m.Cell(2).back, hxcolor::clNavy);   // selected wins inside the selection
    EXPECT_EQ(m.Cell(9).back, hxcolor::clBtnFace);
    EXPECT_EQ(m.KakuteiBackColor(), 0xFF8040u);

    // On a disabled panel the selection turns silver and the Kakutei colours give way to the
    // ordinary background, with grey text in both cases.
    m.SetPanelEnabled(false);
    EXPECT_EQ(m.Cell(5).back, hxcolor::clSilver);
    EXPECT_EQ(m.Cell(5).font, hxcolor::clGray);
    EXPECT_EQ(m.Cell(0).back, hxcolor::clBtnFace);
    EXPECT_EQ(m.Cell(0).font, hxcolor::clGray);
}

TEST(KikanPanel16, LayoutSharesTheLeftoverPixelsAndFindsCells)
{
    KikanPanelModel m(Kind::Panel16);
    // The side margins take 4 pixels each: 242 - 8 = 234 = 16 * 14 + 10. The first ten cells get
    // one extra pixel each, so cell 10 is the first with width 14 and the row still ends at 238.
    EXPECT_EQ(m.Layout(242, 22, false), 242);   // w 14, ten leftover pixels
    EXPECT_EQ(m.Cell(0).rect.left, 4);
    EXPECT_EQ(m.Cell(0).rect.width, 15);
    EXPECT_EQ(m.Cell(9).rect.left, 4 + 9 * 14 + 9);
    EXPECT_EQ(m.Cell(10).rect.left, 4 + 10 * 14 + 10);
    EXPECT_EQ(m.Cell(10).rect.width, 14);
    EXPECT_EQ(m.Cell(15).rect.left + m.Cell(15).rect.width, 238);
    EXPECT_EQ(m.Cell(0).rect.top, 3);
    EXPECT_EQ(m.Cell(0).rect.height, 16);
    EXPECT_EQ(m.CellAt(4, 3), 0);
    EXPECT_EQ(m.CellAt(3, 10), -1);
    EXPECT_EQ(m.CellAt(4 + 10 * 14 + 10, 10), 10);
    EXPECT_EQ(m.CellAt(100, 2), -1);
    // Without sharing, the leftover is dropped from the width: 16 * 14 + 8 = 232.
    EXPECT_EQ(m.Layout(242, 22, true), 232);    // the resize rule: whole cells only
    EXPECT_EQ(m.Cell(15).rect.left, 4 + 15 * 14);
}

TEST(KikanPanel12, MonthsSelectionAndMonthNumbers)
{
    KikanPanelModel m(Kind::Panel12);
    // This panel has neither "・" nor settlement cells, so nine months fill 0 to 8 and a start in
    // May makes cell 1 the first one selected.
    m.SetKikanDates(EncodeDate(2019, 4, 1), EncodeDate(2019, 12, 31), EncodeDate(2019, 5, 1), 99);
    EXPECT_EQ(Texts(m), (std::vector<std::string>{"4", "5", "6", "7", "8", "9", "10", "11", "12", "", "", ""}));
    EXPECT_EQ(m.LastNo(), 8);
    EXPECT_EQ(m.Stno(), 1);
    EXPECT_EQ(m.Edno(), 8);
    EXPECT_FALSE(m.Cell(0).enabled);
    EXPECT_FALSE(m.Cell(9).enabled);
    m.SetStno(20);   // cut to LastCell and put in order
    EXPECT_EQ(m.Stno(), 8);
    EXPECT_EQ(m.Edno(), 8);
    m.SetStno(3);
    // The end is cut to 0 and the pair is swapped, which leaves 0 to 3. The setter goes down to
    // cell 0 even though that cell is disabled.
    m.SetEdno(-4);
    EXPECT_EQ(m.Stno(), 0);
    EXPECT_EQ(m.Edno(), 3);
    EXPECT_EQ(m.StMonthNo(), 0);
    // Month numbers use the positions of the 16-cell layout: index 3 gives 3 + 3 / 3 = 4, and
    // index 8 gives 8 + 8 / 3 = 10.
    EXPECT_EQ(m.EdMonthNo(), 4);
    m.SetEdno(8);
    EXPECT_EQ(m.EdMonthNo(), 10);
}

TEST(KikanPanel4, QuartersHalvesAndKeys)
{
    KikanPanelModel m(Kind::Panel4);
    EXPECT_EQ(Texts(m), (std::vector<std::string>{"1", "2", "3", "4"}));
    EXPECT_EQ(m.Stno(), 0);
    EXPECT_EQ(m.Edno(), 3);
    m.SetStno(2);
    m.SetEdno(2);
    m.FocusEnter();
    m.KeyLeft(false);
    EXPECT_EQ(m.Stno(), 1);
    EXPECT_EQ(m.Edno(), 1);
    EXPECT_TRUE(Selected(m, 1));
    EXPECT_FALSE(Selected(m, 2));

    m.SetBtnCnt(3);   // ignored
    EXPECT_EQ(m.BtnCnt(), 4);
    // Changing the count selects the whole row again, so the single cell chosen above is lost.
    m.SetBtnCnt(2);
    EXPECT_EQ(m.Stno(), 0);
    EXPECT_EQ(m.Edno(), 1);
    EXPECT_EQ(m.Cell(0).text, "上");
    EXPECT_EQ(m.Cell(1).text, "下");
    EXPECT_FALSE(m.Cell(2).visible);
    EXPECT_EQ(m.Cell(0).rect.width, (80 - 8) / 2);
    m.FocusEnter();
    for (int i = 0; i < 4; ++i) m.KeyRight(false);
    EXPECT_EQ(m.Stno(), 1);

    KikanPanelModel q(Kind::Panel4);
    q.SetKikanMove(false);
    q.SetKikanDates(EncodeDate(2019, 4, 1), EncodeDate(2020, 3, 31), EncodeDate(2019, 8, 1), 99);
    // August lies in the second quarter, so cell 1 is the first. Unlike the 16-cell panel,
    // SetKikanDates here selects through to the last cell even with KikanMove off.
    EXPECT_EQ(q.Stno(), 1);
    EXPECT_EQ(q.Edno(), 3);
    EXPECT_FALSE(q.Cell(0).enabled);
    EXPECT_TRUE(q.Cell(3).enabled);
}
