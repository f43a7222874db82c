/*
 * Drives a THalvexEdit in a shown, active dialog with synthetic key, clipboard and input-method
 * events, then checks the text, caret, focus and signals that result. Most cases build an
 * AmountForm, adjust the field or its Model(), call ShowActive and then focus the field, since
 * both key handling and the formatting on entering and leaving depend on focus. The controls
 * around the amount give focus moves somewhere to land. The other cases use a lone edit without
 * the amount settings.
 */
#include "ui/halvex_edit.h"

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QPushButton>
#include <QVBoxLayout>

#include "tests/ui/widget_test_util.h"
#include "ui/key_controls.h"

namespace {

// The input dialog's amount field between two other controls.
struct AmountForm {
    // Declared first because the edits below take its address; as their Qt parent it also deletes
    // them. Qt's default tab order follows creation, so the order before, amount, after matters.
    QDialog dlg;
    TxEdit* before = new TxEdit(&dlg);
    THalvexEdit* amount = new THalvexEdit(&dlg);
    TxEdit* after = new TxEdit(&dlg);
    AmountForm()
    {
        auto* l = new QVBoxLayout(&dlg);
        l->addWidget(before);
        l->addWidget(amount);
        l->addWidget(after);
        amount->SetImeMode(imDisable);
        amount->SetMaxLength(11);
        amount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        amount->Model().EditStyle = TEditStyle::esNumericMinus;
        amount->Model().KeyStyles = TKeyStyles{ksEnter, ksUp};
        // Applied on leaving the field, while SetComma(true) groups digits during typing as well.
        amount->Model().OutputFormat = "#,##0";
        amount->SetComma(true);
        amount->Model().Zero3Key = TZeroKey::zkDot;
    }
};

TEST(HalvexEdit, AmountFieldTyping)
{
    AmountForm f;
    ShowActive(f.dlg);
    f.amount->setFocus();
    QTest::keyClicks(f.amount, "12.");
    EXPECT_EQ(f.amount->text(), QStringLiteral("12,000"));
    EXPECT_EQ(f.amount->cursorPosition(), 6);
    // The caret stands at the end, yet the sign goes to the front; the caret moves from 6 to 7 and
    // so stays at the end.
    QTest::keyClick(f.amount, '-');
    EXPECT_EQ(f.amount->text(), QStringLiteral("-12,000"));
    EXPECT_EQ(f.amount->cursorPosition(), 7);
    // Letters are dropped; Backspace and Delete keep the separators right.
    QTest::keyClicks(f.amount, "ab");
    EXPECT_EQ(f.amount->text(), QStringLiteral("-12,000"));
    QTest::keyClick(f.amount, Qt::Key_Home);
    QTest::keyClick(f.amount, Qt::Key_Delete);
    // From Home the first Delete takes the sign and the second the 1; the remaining 2000 is
    // regrouped as 2,000.
    QTest::keyClick(f.amount, Qt::Key_Delete);
    EXPECT_EQ(f.amount->text(), QStringLiteral("2,000"));
    // Enter moves on and leaving formats.
    QTest::keyClick(f.amount, Qt::Key_Return);
    EXPECT_TRUE(f.after->hasFocus());
    QTest::keyClick(f.after, Qt::Key_Up);
    EXPECT_TRUE(f.amount->hasFocus());
    QTest::keyClick(f.amount, Qt::Key_Up);
    EXPECT_TRUE(f.before->hasFocus());
}

TEST(HalvexEdit, MinusInEmptyAmountFieldTypesSign)
{
    AmountForm f;
    ShowActive(f.dlg);
    f.amount->setFocus();
    QTest::keyClick(f.amount, '-');
    EXPECT_EQ(f.amount->text(), QStringLiteral("-"));
    QTest::keyClicks(f.amount, "3000");
    EXPECT_EQ(f.amount->text(), QStringLiteral("-3,000"));
}

// A point needs a digit before it and may occur once: of ".1..5" the leading point and one of the
// two in the middle are dropped.
TEST(HalvexEdit, FloatFieldRefusesPoints)
{
    QDialog dlg;
    auto* e = new THalvexEdit(&dlg);
    e->Model().EditStyle = TEditStyle::esFloat;
    ShowActive(dlg);
    e->setFocus();
    QTest::keyClicks(e, ".1..5");
    EXPECT_EQ(e->text(), QStringLiteral("1.5"));
}

TEST(HalvexEdit, LeavingFormatsAndEmptyShowsZero)
{
    AmountForm f;
    f.amount->SetComma(false);
    ShowActive(f.dlg);
    f.amount->setFocus();
    QTest::keyClicks(f.amount, "1234");
    EXPECT_EQ(f.amount->text(), QStringLiteral("1234"));
    f.after->setFocus();
    EXPECT_EQ(f.amount->text(), QStringLiteral("1,234"));
    // Entering again removes the separators and selects everything.
    f.amount->setFocus();
    EXPECT_EQ(f.amount->text(), QStringLiteral("1234"));
    EXPECT_EQ(f.amount->selectedText(), QStringLiteral("1234"));
    // Entering selected the whole text, so one Backspace empties the field; the format then turns
    // the empty text into 0 on leaving.
    QTest::keyClick(f.amount, Qt::Key_Backspace);
    f.after->setFocus();
    EXPECT_EQ(f.amount->text(), QStringLiteral("0"));
}

TEST(HalvexEdit, KillPasteWithoutInputMethod)
{
    AmountForm f;
    ShowActive(f.dlg);
    QApplication::clipboard()->setText(QStringLiteral("777"));
    f.amount->SetKillPaste(true);
    f.amount->setFocus();
    QTest::keyClick(f.amount, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(f.amount->text(), QString());
    EXPECT_FALSE(OpensPopup([&] {
        QContextMenuEvent ev(QContextMenuEvent::Mouse, QPoint(5, 5), f.amount->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(f.amount, &ev);
    }));
    // The input method stays disabled and the clipboard unchanged, so the paste that now works
    // shows that KillPaste was what blocked it.
    f.amount->SetKillPaste(false);
    QTest::keyClick(f.amount, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(f.amount->text(), QStringLiteral("777"));
}

TEST(HalvexEdit, TabWithAutoNextAsksOwner)
{
    AmountForm f;
    f.amount->Model().AutoNextCtls = TAutoNextCtls{acTabKey};
    int asked = 0;
    QObject::connect(f.amount, &THalvexEdit::AutoNext, [&] { ++asked; });
    ShowActive(f.dlg);
    f.amount->setFocus();
    QTest::keyClick(f.amount, Qt::Key_Tab);
    // With acTabKey set, Tab emits AutoNext and leaves the focus alone; moving on is up to the
    // connected slot, which here just counts.
    EXPECT_TRUE(f.amount->hasFocus());
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(f.amount->Model().AutoNextCtls_Result.Has(acTabKey));
    QTest::keyClick(f.amount, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_TRUE(f.before->hasFocus());
}

TEST(HalvexEdit, ImeStatusAndKana)
{
    QDialog dlg;
    auto* e = new THalvexEdit(&dlg);
    e->SetKanaMode(TKanaMode::kmHankaku);
    int changes = 0;
    QObject::connect(e, &THalvexEdit::ImeStatusChange, [&] { ++changes; });
    ShowActive(dlg);
    e->setFocus();
    QInputMethodEvent pre(QStringLiteral("かぶしき"), {});
    QApplication::sendEvent(e, &pre);
    EXPECT_TRUE(e->ImeOnFlg());
    QInputMethodEvent conv(QStringLiteral("株式"), {});
    QApplication::sendEvent(e, &conv);
    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("株式"));
    QApplication::sendEvent(e, &commit);
    EXPECT_FALSE(e->ImeOnFlg());
    // One change when composition starts and one at the commit; the conversion to kanji in between
    // adds none.
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(e->text(), QStringLiteral("株式"));
    EXPECT_EQ(e->Kana(), "ｶﾌﾞｼｷ");
}

TEST(HalvexEdit, EscAndUnhandledEnterReachTheDialog)
{
    AmountForm f;
    // With no key styles the field does not use Enter for a focus move, so the key gets to the
    // dialog and clicks its default button.
    f.amount->Model().KeyStyles = TKeyStyles{};
    auto* ok = new QPushButton(QStringLiteral("OK"), &f.dlg);
    ok->setDefault(true);
    f.dlg.layout()->addWidget(ok);
    QObject::connect(ok, &QPushButton::clicked, &f.dlg, &QDialog::accept);
    ShowActive(f.dlg);
    f.amount->setFocus();
    QTest::keyClick(f.amount, Qt::Key_Return);
    EXPECT_EQ(f.dlg.result(), QDialog::Accepted);
    EXPECT_FALSE(f.dlg.isVisible());
}

}  // namespace
