// The data-selection dialog on the keyboard: Tab in and out of the list.
#include "dataselect/forms/data_sentaku_box.h"
#include "tests/dataselect/sentaku_box_fixture.h"
#include "tests/ui/widget_test_util.h"
#include "ui/key_controls.h"

#include <QApplication>
#include <QTest>
#include <QToolButton>

#include <algorithm>
#include <vector>

namespace {

// Presses key (with shift) on the focused control until target has the focus,
// at most `most` times; the controls the focus went through.
std::vector<QWidget*> TabTo(QWidget* target, Qt::KeyboardModifiers shift, int most)
{
    std::vector<QWidget*> path;
    for (int i = 0; i < most && QApplication::focusWidget() != target; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, shift);
        path.push_back(QApplication::focusWidget());
    }
    return path;
}

TEST_F(SentakuBox, TabLeavesTheListForTheButtonsAndShiftTabComesBack)
{
    Add({1, "0001", "山田商店", 12, 0, 0, "A1"});
    Add({2, "0002", "佐藤医院", 12, 0, 0, "B1"});
    TDataSentakuBox* box = Open(kWizardParams);
    ShowActive(*box);
    box->PerfectGrid1->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), box->PerfectGrid1);
    ASSERT_TRUE(box->SelectGridRow(1));

    const std::vector<QWidget*> forward = TabTo(box->btnDataInfo, Qt::NoModifier, 8);
    ASSERT_EQ(QApplication::focusWidget(), box->btnDataInfo);
    EXPECT_NE(std::find(forward.begin(), forward.end(), box->cboxKyoyuDataAuto), forward.end());
    QTest::keyClick(box->btnDataInfo, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), box->btnListUpdate);

    TabTo(box->PerfectGrid1, Qt::ShiftModifier, 8);
    EXPECT_EQ(QApplication::focusWidget(), box->PerfectGrid1);
    EXPECT_EQ(box->CurrentRow(), 1) << "Tab does not move the cursor of the list";
}

TEST_F(SentakuBox, TheKeyCaptionsFitTheirButtons)
{
    Add({1, "0001", "山田商店", 12, 0, 0, "A1"});
    Add({2, "0002", "", 12, 0, 0, "", 0, 0, false});
    TDataSentakuBox* box = Open("SyoriType=0");
    for (const int row : {0, 1}) {
        ASSERT_TRUE(box->SelectGridRow(row));
        box->PerfectGrid1->setFocus();
        box->UpdateKeyCaptions();
        EXPECT_TRUE(CutCaptions(*box).isEmpty()) << row << ": " << CutCaptions(*box).join(',').toStdString();
    }
}

}  // namespace
