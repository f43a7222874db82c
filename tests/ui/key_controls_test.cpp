/*
 * Sends keys, focus changes and input-method events to the Tx controls and checks where the focus
 * goes and what happens to text and selection. The shared Form holds one of each kind in a known
 * tab order, so a focus move can be checked by naming the neighbour that receives it. Key styles
 * decide whether a key moves the focus or keeps its usual effect in the control. Tests set options
 * on a control, show the dialog and then focus the control, because several options act on
 * entering or leaving it.
 */
#include "ui/key_controls.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDialog>
#include <QVBoxLayout>

#include "tests/ui/widget_test_util.h"

namespace {

// The members are created in the order of the tab chain: first, combo, edit, check, r1, r2, last.
// The dialog comes first because it is the parent of the others and deletes them.
struct Form {
    QDialog dlg;
    TxEdit* first = new TxEdit(&dlg);
    TxComboBox* combo = new TxComboBox(&dlg);
    TxEdit* edit = new TxEdit(&dlg);
    TxCheckBox* check = new TxCheckBox(QStringLiteral("確認"), &dlg);
    TxRadioButton* r1 = new TxRadioButton(QStringLiteral("一"), &dlg);
    TxRadioButton* r2 = new TxRadioButton(QStringLiteral("二"), &dlg);
    TxEdit* last = new TxEdit(&dlg);
    Form()
    {
        auto* l = new QVBoxLayout(&dlg);
        for (QWidget* w : std::initializer_list<QWidget*>{first, combo, edit, check, r1, r2, last}) l->addWidget(w);
        combo->addItems({QStringLiteral("選択なし"), QStringLiteral("10:現金"), QStringLiteral("11:小口現金"),
                         QStringLiteral("20:預金")});
        // Starts in the middle of the list, so that Up has an entry to move to and an unwanted
        // change would be noticed.
        combo->setCurrentIndex(2);
    }
};

TEST(KeyControls, ComboUpMovesToPreviousControlWithDefaultStyles)
{
    Form f;
    ShowActive(f.dlg);
    f.combo->setFocus();
    QTest::keyClick(f.combo, Qt::Key_Up);
    EXPECT_TRUE(f.first->hasFocus());
    // The key was used up by the focus move, so the selection must not have changed as well.
    EXPECT_EQ(f.combo->currentIndex(), 2);
    // With [ksEnter] only, Up changes the selection.
    f.combo->SetKeyStyles(TKeyStyles{ksEnter});
    f.combo->setFocus();
    QTest::keyClick(f.combo, Qt::Key_Up);
    EXPECT_TRUE(f.combo->hasFocus());
    EXPECT_EQ(f.combo->currentIndex(), 1);
    QTest::keyClick(f.combo, Qt::Key_Return);
    EXPECT_TRUE(f.edit->hasFocus());
}

TEST(KeyControls, EnterInEditMovesToNextControl)
{
    Form f;
    ShowActive(f.dlg);
    f.edit->setFocus();
    QTest::keyClick(f.edit, Qt::Key_Return);
    EXPECT_TRUE(f.check->hasFocus());
    // Enter on the check box moves on; Up goes back.
    QTest::keyClick(f.check, Qt::Key_Return);
    EXPECT_TRUE(f.r1->hasFocus());
    QTest::keyClick(f.r1, Qt::Key_Up);
    EXPECT_TRUE(f.check->hasFocus());
}

TEST(KeyControls, RadioArrowsMoveLikeTabInsteadOfWithinGroup)
{
    Form f;
    // Without ksDown, Qt's own handling of Down would go to r2 and check it.
    f.r1->SetKeyStyles(TKeyStyles{ksEnter, ksUp, ksDown});
    ShowActive(f.dlg);
    f.r1->setChecked(true);
    f.r1->setFocus();
    QTest::keyClick(f.r1, Qt::Key_Down);
    EXPECT_TRUE(f.r1->isChecked());
    EXPECT_FALSE(f.r2->isChecked());
    // The group is one tab stop: the focus leaves it as Tab does.
    EXPECT_TRUE(f.last->hasFocus());
}

TEST(KeyControls, EditLeftRightEditUnlessAllSelected)
{
    Form f;
    f.edit->SetKeyStyles(TKeyStyles{ksEnter, ksUp, ksLeft, ksRight});
    ShowActive(f.dlg);
    f.edit->setText(QStringLiteral("ABC"));
    f.edit->setFocus();
    f.edit->setCursorPosition(2);
    QTest::keyClick(f.edit, Qt::Key_Left);
    EXPECT_TRUE(f.edit->hasFocus());
    EXPECT_EQ(f.edit->cursorPosition(), 1);
    QTest::keyClick(f.edit, Qt::Key_Right);
    QTest::keyClick(f.edit, Qt::Key_Right);
    EXPECT_TRUE(f.edit->hasFocus());
    // The caret went from 1 over 2 to 3. Reaching the end does not leave the edit; Right moves on
    // below because the whole text is selected.
    EXPECT_EQ(f.edit->cursorPosition(), 3);
    f.edit->selectAll();
    QTest::keyClick(f.edit, Qt::Key_Right);
    EXPECT_TRUE(f.check->hasFocus());
}

TEST(KeyControls, EditCursorPosOnEntering)
{
    Form f;
    ShowActive(f.dlg);
    f.edit->setText(QStringLiteral("ABC"));
    f.edit->SetCursorPos(cpEnd);
    // QLineEdit selects everything when entered by Tab, so cpEnd has to override that. The second
    // half is the reverse: OtherFocusReason selects nothing by itself, so cpSelectAll must do it.
    f.edit->setFocus(Qt::TabFocusReason);
    EXPECT_FALSE(f.edit->hasSelectedText());
    EXPECT_EQ(f.edit->cursorPosition(), 3);
    f.first->setFocus();
    f.edit->SetCursorPos(cpSelectAll);
    f.edit->setFocus(Qt::OtherFocusReason);
    EXPECT_EQ(f.edit->selectedText(), QStringLiteral("ABC"));
}

TEST(KeyControls, EditCurrWritesOnlyNonZero)
{
    TxEdit e;
    e.setText(QStringLiteral("5"));
    e.SetCurr(Currency());
    // Writing zero leaves the text alone, so the old 5 can still be read back.
    EXPECT_EQ(e.text(), QStringLiteral("5"));
    EXPECT_EQ(e.Curr(), Currency::FromYen(5));
    // Raw units are ten-thousandths: 125000 / 10000 = 12.5.
    e.SetCurr(Currency::FromRaw(125000));
    EXPECT_EQ(e.text(), QStringLiteral("12.5"));
    e.SetLong(0);
    // SetLong(0) wrote nothing either, so this 0 comes from text that cannot be read as an
    // integer. A getter's 0 therefore does not prove that the text is a zero.
    EXPECT_EQ(e.Long(), 0);   // "12.5" is no integer
    e.SetLong(-3);
    EXPECT_EQ(e.Long(), -3);
    e.setText(QStringLiteral("abc"));
    EXPECT_EQ(e.Curr(), Currency());
}

// Blocking takes both conditions, KillPaste and a disabled input method. The test starts with both
// and then lifts each in turn, expecting the paste to work in either case.
TEST(KeyControls, KillPasteBlocksPasteAndContextMenuWithoutInputMethod)
{
    Form f;
    ShowActive(f.dlg);
    QApplication::clipboard()->setText(QStringLiteral("XYZ"));
    f.edit->SetImeMode(imDisable);
    f.edit->SetKillPaste(true);
    f.edit->setFocus();
    QTest::keyClick(f.edit, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(f.edit->text(), QString());
    EXPECT_FALSE(OpensPopup([&] {
        QContextMenuEvent ev(QContextMenuEvent::Mouse, QPoint(5, 5), f.edit->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(f.edit, &ev);
    }));
    // The same edit without KillPaste (or with an input method) pastes and has its menu.
    f.edit->SetKillPaste(false);
    QTest::keyClick(f.edit, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(f.edit->text(), QStringLiteral("XYZ"));
    EXPECT_TRUE(OpensPopup([&] {
        QContextMenuEvent ev(QContextMenuEvent::Mouse, QPoint(5, 5), f.edit->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(f.edit, &ev);
    }));
    f.edit->SetKillPaste(true);
    f.edit->SetImeMode(imHira);
    // Emptied first, because the XYZ from the previous paste would otherwise make the last check
    // meaningless.
    f.edit->clear();
    QTest::keyClick(f.edit, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(f.edit->text(), QStringLiteral("XYZ"));
}

TEST(KeyControls, EditKanaReading)
{
    Form f;
    f.edit->SetKanaSw(true);
    ShowActive(f.dlg);
    f.edit->setFocus();
    QInputMethodEvent pre(QStringLiteral("やまだ"), {});
    QApplication::sendEvent(f.edit, &pre);
    QInputMethodEvent conv(QStringLiteral("山田"), {});
    QApplication::sendEvent(f.edit, &conv);
    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("山田"));
    QApplication::sendEvent(f.edit, &commit);
    QTest::keyClicks(f.edit, "A");
    EXPECT_EQ(f.edit->text(), QStringLiteral("山田A"));
    // The reading comes from the text before its conversion to kanji, plus the key typed
    // afterwards. In half-width form だ takes two characters, ﾀ and its voicing mark.
    EXPECT_EQ(f.edit->Kana(), "ﾔﾏﾀﾞA");
    // Entering again starts a new reading.
    f.first->setFocus();
    f.edit->setFocus();
    EXPECT_EQ(f.edit->Kana(), "");
}

TEST(KeyControls, ComboCodeSearchAndRemembered)
{
    QDialog dlg;
    auto* l = new QVBoxLayout(&dlg);
    auto* combo = new TxComboBox(&dlg);
    auto* next = new TxEdit(&dlg);
    l->addWidget(combo);
    l->addWidget(next);
    combo->setEditable(true);
    combo->addItems({QStringLiteral("選択なし"), QStringLiteral("10:現金"), QStringLiteral("11:小口現金"),
                     QStringLiteral("20:預金")});
    // The first two characters of an item are its code, which typing searches for.
    combo->SetKeyLen(2);
    combo->setCurrentIndex(0);
    ShowActive(dlg);
    combo->setFocus();
    // Selected so that the first key replaces 選択なし and does not add to it.
    combo->lineEdit()->selectAll();
    QTest::keyClicks(combo, "1");
    // A partial code already selects the first item that starts with it, 10. The next 1 completes
    // the code to 11 and moves on to index 2.
    EXPECT_EQ(combo->currentIndex(), 1);
    QTest::keyClicks(combo, "1");
    EXPECT_EQ(combo->currentIndex(), 2);
    EXPECT_EQ(combo->currentText(), QStringLiteral("11:小口現金"));
    // An unknown code clears the selection; leaving selects the remembered item.
    combo->lineEdit()->selectAll();
    QTest::keyClicks(combo, "99");
    EXPECT_EQ(combo->currentIndex(), -1);
    EXPECT_EQ(combo->currentText(), QStringLiteral("99"));
    // The failed search leaves the last match, index 2, remembered; that is what leaving the combo
    // falls back on.
    EXPECT_EQ(combo->RememberedIndex(), 2);
    next->setFocus();
    EXPECT_EQ(combo->currentIndex(), 2);
    EXPECT_EQ(combo->currentText(), QStringLiteral("11:小口現金"));
}

TEST(KeyControls, ComboDeleteInOpenListSelectsFirstEntry)
{
    Form f;
    f.combo->SetDropDownWidth(300);
    ShowActive(f.dlg);
    f.combo->setFocus();
    f.combo->showPopup();
    ASSERT_TRUE(f.combo->view()->isVisible());
    // 300 is a lower limit here, as the list may turn out wider.
    EXPECT_GE(f.combo->view()->width(), 300);
    // Sent to the view, since the open list and not the combo receives the keys. The selection
    // goes from index 2 to 0.
    QTest::keyClick(f.combo->view(), Qt::Key_Delete);
    EXPECT_EQ(f.combo->currentIndex(), 0);
    f.combo->hidePopup();
    EXPECT_EQ(f.combo->currentText(), QStringLiteral("選択なし"));
}

}  // namespace
