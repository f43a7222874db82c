/*
 * Drives the margin dialog and its numeric edits by key presses and direct calls. A typed key
 * passes the edit's filter, EditExit clamps the text and stores it, and Button1Click turns the two
 * ratio corrections into per-mille values around 1000. The setters go the other way, from stored
 * value to text, so edit and field can differ until the edit is left or OK is pressed. The last
 * test covers the edit class alone.
 */
#include "print/edit_kvx.h"
#include "print/margin_dialog.h"

#include <QApplication>
#include <QClipboard>
#include <QGroupBox>
#include <QPushButton>
#include <QToolButton>
#include <QTest>

#include <gtest/gtest.h>

#include "tests/ui/widget_test_util.h"

namespace {

// Types into an edit as a user would: the whole text selected first when asked.
void Type(TEditKVX* e, const QString& keys, bool selectAll = true)
{
    // A selected text is replaced by the first key, and the filter judges that key differently;
    // otherwise the caret goes to the end and the keys are appended.
    if (selectAll) e->selectAll();
    else e->end(false);
    QTest::keyClicks(e, keys);
}

TEST(MarginDialog, TypedMarginsAreFilteredAndClampedOnExit)
{
    // Margins clamp to 100 at the top and ratios to -50 and 50. In "-100" the fourth key does not
    // land, which leaves -10, and in "7-5" the sign is refused after a digit, which leaves 75.
    Tfmyohaku dlg;
    const struct {
        TEditKVX* edit;
        const char* typed;
        const char* shown;   // after leaving the edit
        int stored;
    } cases[] = {
        {dlg.EdTop, "250", "100", 100},   {dlg.EdTop, "-99", "-99", -99}, {dlg.EdLeft, "-100", "-10", -10},
        {dlg.EdLeft, "7-5", "75", 75},     {dlg.EdVRatio, "60", "50", 50}, {dlg.EdHRatio, "-70", "-50", -50},
        {dlg.EdHRatio, "12", "12", 12},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        Type(c.edit, QString::fromUtf8(c.typed));
        // Called directly, so the result does not hang on focus moving between widgets.
        dlg.EditExit(c.edit);
        EXPECT_EQ(c.edit->text().toStdString(), c.shown);
    }
    // The rows run in order on one dialog, so the last row of each edit decides: -99 replaced the
    // 100 of EdTop, and 75 the -10 of EdLeft.
    EXPECT_EQ(dlg.VertMargin, -99);
    EXPECT_EQ(dlg.HorzMargin, 75);
    EXPECT_EQ(dlg.VertRatio, 50);     // the correction without the 1000
    EXPECT_EQ(dlg.HorzRatio, 12);
    // OK adds 1000 to the corrections, so 50 becomes 1050 and 12 becomes 1012.
    dlg.Button1Click();
    EXPECT_EQ(dlg.VertRatio, 1050);
    EXPECT_EQ(dlg.HorzRatio, 1012);

    // Full-width digits and signs are the keys' own (the edits have no input method).
    dlg.EdLeft->selectAll();
    TypeText(dlg.EdLeft, QStringLiteral("－７ａ"));
    EXPECT_EQ(dlg.EdLeft->text(), QStringLiteral("-7"));

    // the sign and a second zero (caret after the text)
    dlg.EdTop->setText(QStringLiteral("0"));
    Type(dlg.EdTop, QStringLiteral("0"), false);
    EXPECT_EQ(dlg.EdTop->text(), QStringLiteral("0"));
    // A leading zero blocks another zero but not other digits, so "05" can stand in the edit.
    Type(dlg.EdTop, QStringLiteral("5"), false);
    EXPECT_EQ(dlg.EdTop->text(), QStringLiteral("05"));
    Type(dlg.EdTop, QStringLiteral("-"), false);
    EXPECT_EQ(dlg.EdTop->text(), QStringLiteral("05"));
    Type(dlg.EdTop, QStringLiteral("-"), true);
    EXPECT_EQ(dlg.EdTop->text(), QStringLiteral("-"));
    QTest::keyClick(dlg.EdTop, Qt::Key_Backspace);
    EXPECT_EQ(dlg.EdTop->text(), QString());
    Type(dlg.EdTop, QStringLiteral("-"), false);   // an empty text takes it
    EXPECT_EQ(dlg.EdTop->text(), QStringLiteral("-"));
    dlg.EditExit(dlg.EdTop);
    EXPECT_EQ(dlg.VertMargin, 0);   // unreadable reads 0
}

TEST(MarginDialog, SettersAndOk)
{
    Tfmyohaku dlg;
    EXPECT_EQ(dlg.VertMargin, 0);
    EXPECT_EQ(dlg.EdTop->text(), QStringLiteral("0"));
    dlg.SetVertMargin(30);
    dlg.SetHorzMargin(-20);
    EXPECT_EQ(dlg.EdTop->text(), QStringLiteral("30"));
    EXPECT_EQ(dlg.EdLeft->text(), QStringLiteral("-20"));
    // the setter changes nothing when the stored value is the same
    dlg.EdTop->setText(QStringLiteral("40"));
    dlg.SetVertMargin(30);
    EXPECT_EQ(dlg.EdTop->text(), QStringLiteral("40"));

    // The edit shows the ratio less 1000 when it lies from 950 to 1050, and 0 outside that: 950
    // shows -50, 949 shows 0.
    const struct {
        int ratio;
        const char* shown;
    } ratios[] = {{1060, "0"}, {949, "0"}, {950, "-50"}, {1050, "50"}, {1020, "20"}, {0, "0"}};
    for (const auto& r : ratios) {
        SCOPED_TRACE(r.ratio);
        dlg.SetVertRatio(r.ratio);
        EXPECT_EQ(dlg.EdVRatio->text().toStdString(), r.shown);
        EXPECT_EQ(dlg.VertRatio, r.ratio);   // stored as given
    }
    dlg.SetVertRatio(1060);
    dlg.SetHorzRatio(990);
    dlg.Button1Click();
    // OK reads the edits, not the stored values: 1060 was shown as 0 and comes back as 1000, while
    // 990 was shown as -10 and survives.
    EXPECT_EQ(dlg.VertRatio, 1000);
    EXPECT_EQ(dlg.HorzRatio, 990);
    // The 40 put into the edit above, which the setter left alone, is taken over here.
    EXPECT_EQ(dlg.VertMargin, 40);
    EXPECT_EQ(dlg.HorzMargin, -20);

    // the up-downs step within their limits from what the edit shows
    dlg.EdLeft->setText(QStringLiteral("95"));
    // The first step from 95 reaches the limit of 100, and the second has to stay there.
    dlg.UpDown1->StepBy(1);
    EXPECT_EQ(dlg.EdLeft->text(), QStringLiteral("100"));
    dlg.UpDown1->StepBy(1);
    EXPECT_EQ(dlg.EdLeft->text(), QStringLiteral("100"));
    // The edit still shows -10 from the ratio 990, so one step down gives -11.
    dlg.UpDown4->DownButton()->click();
    EXPECT_EQ(dlg.EdHRatio->text(), QStringLiteral("-11"));

    // OK from the button closes with acceptance
    dlg.EdVRatio->setText(QStringLiteral("-3"));
    dlg.OkButton->click();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(dlg.VertRatio, 997);

    dlg.ShowSpacing(false);
    // isHidden reads the group's own flag, so it does not depend on the dialog being on screen.
    EXPECT_TRUE(dlg.SpacingGroup->isHidden());
    EXPECT_EQ(dlg.height(), 220);
    dlg.ShowSpacing(true);
    EXPECT_EQ(dlg.height(), 320);
}

TEST(EditKVX, ValuesAlignmentAndPasteLock)
{
    TEditKVX e;
    EXPECT_EQ(e.Alignment(), taLeftJustify);
    EXPECT_EQ(e.KeyStyles(), (TKeyStyles{ksEnter, ksUp}));
    EXPECT_EQ(e.CursorPos(), cpSelectAll);
    // SetAlignment takes the VCL-style value and has to carry it over to the Qt alignment of the
    // line edit.
    e.SetAlignment(taRightJustify);
    EXPECT_TRUE(e.alignment() & Qt::AlignRight);
    e.SetAlignment(taCenter);
    EXPECT_TRUE(e.alignment() & Qt::AlignHCenter);

    e.setText(QStringLiteral("12"));
    e.SetLong(0);
    EXPECT_EQ(e.text(), QStringLiteral("12"));   // 0 keeps the old text
    e.SetLong(-7);
    EXPECT_EQ(e.Long(), -7);
    e.setText(QStringLiteral("abc"));
    EXPECT_EQ(e.Long(), 0);
    // A default Currency leaves the text alone, just as SetLong(0) does above.
    e.SetCurr(Currency());
    EXPECT_EQ(e.text(), QStringLiteral("abc"));

    // with the input method disabled nothing is pasted
    QApplication::clipboard()->setText(QStringLiteral("99"));
    e.SetImeMode(imDisable);
    e.setText(QString());
    QTest::keyClick(&e, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(e.text(), QString());
    e.SetImeMode(imDontCare);
    QTest::keyClick(&e, Qt::Key_V, Qt::ControlModifier);
    // The clipboard belongs to the whole desktop and may change or be unavailable during the run,
    // so the paste is judged while it still holds 99.
    if (QApplication::clipboard()->text() == QStringLiteral("99")) {
        EXPECT_EQ(e.text(), QStringLiteral("99"));
    }
}

}  // namespace
