#include "ui/ex_date_edit.h"

#include <QComboBox>
#include <QLineEdit>
#include <QKeyEvent>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include "platform/datetime.h"
#include "tests/support/recording_dialog_host.h"
#include "tests/ui/widget_test_util.h"

namespace {

using platform::EncodeDate;

// A window with a date edit between two line edits.
struct Form {
    ScopedDialogHost messages;
    std::shared_ptr<RecordingDialogHost> host = messages.host;
    QWidget window;
    QLineEdit* before = new QLineEdit(&window);
    THalvexExDateEdit* edit = new THalvexExDateEdit(&window);
    QLineEdit* after = new QLineEdit(&window);
    Form()
    {
        before->move(0, 0);
        edit->move(0, 30);
        after->move(0, 90);
        window.resize(400, 130);
        edit->SetGengoTable(DefaultGengoArray());
    }
};

QColor Back(QWidget* w) { return w->palette().color(QPalette::Active, QPalette::Base); }
QColor TextColor(QWidget* w) { return w->palette().color(QPalette::Active, QPalette::Text); }

}  // namespace

TEST(ExDateEdit, KeysAndFocusBetweenParts)
{
    Form f;
    ShowActive(f.window);
    f.edit->setFocus();
    ASSERT_TRUE(f.edit->EraCombo()->hasFocus());   // the first shown part
    QTest::keyClick(f.edit->EraCombo(), Qt::Key_Return);
    QLineEdit* year = f.edit->Field(dpYear);
    ASSERT_TRUE(year->hasFocus());

    // Letters change nothing; digits up to the field's length; Backspace works.
    QTest::keyClicks(year, "a7b");
    EXPECT_EQ(year->text(), QStringLiteral("7"));
    QTest::keyClicks(year, "12");
    EXPECT_EQ(year->text(), QStringLiteral("71"));
    QTest::keyClick(year, Qt::Key_Backspace);
    EXPECT_EQ(year->text(), QStringLiteral("7"));

    // Enter walks the parts, Shift+Enter back, and after the last part on to the form.
    QTest::keyClick(year, Qt::Key_Return);
    EXPECT_TRUE(f.edit->Field(dpMonth)->hasFocus());
    QTest::keyClick(f.edit->Field(dpMonth), Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_TRUE(year->hasFocus());
    QTest::keyClick(year, Qt::Key_Tab);
    EXPECT_TRUE(f.edit->Field(dpMonth)->hasFocus());
    QTest::keyClicks(f.edit->Field(dpMonth), "5");
    QTest::keyClick(f.edit->Field(dpMonth), Qt::Key_Return);
    QTest::keyClicks(f.edit->Field(dpDay), "1");
    QTest::keyClick(f.edit->Field(dpDay), Qt::Key_Return);
    EXPECT_TRUE(f.after->hasFocus());
    bool ok = false;
    EXPECT_EQ(f.edit->GetDateTime(&ok), EncodeDate(2025, 5, 1));
    EXPECT_TRUE(ok);

    // The era combo: characters do nothing, Down opens its list, Delete deselects.
    QComboBox* era = f.edit->EraCombo();
    era->setFocus();
    EXPECT_EQ(era->currentText(), QStringLiteral("令和"));
    QTest::keyClicks(era, "s");
    EXPECT_EQ(era->currentText(), QStringLiteral("令和"));
    EXPECT_TRUE(OpensPopup([era] { QTest::keyClick(era, Qt::Key_Down); }));
    QSignalSpy changed(f.edit, &THalvexExDateEdit::Changed);
    QTest::keyClick(era, Qt::Key_Delete);
    EXPECT_EQ(era->currentIndex(), -1);
    EXPECT_EQ(changed.count(), 1);
    // An empty era counts as the first of the list.
    EXPECT_EQ(f.edit->GetDateTime(&ok), EncodeDate(2025, 5, 1));

    // The edit's own key hook runs first and may take the key.
    QObject::connect(f.edit, &THalvexExDateEdit::PartKey, [](QWidget*, QKeyEvent* k) {
        if (k->key() == Qt::Key_9) k->accept();
    });
    QLineEdit* day = f.edit->Field(dpDay);
    day->setFocus();
    day->clear();
    QTest::keyClicks(day, "192");
    EXPECT_EQ(day->text(), QStringLiteral("12"));
}

// The parts have no input method: a full-width digit typed or handed over is
// the digit, anything else is refused as letters are.
TEST(ExDateEdit, FullWidthDigitsAreDigits)
{
    Form f;
    ShowActive(f.window);
    QLineEdit* year = f.edit->Field(dpYear);
    year->setFocus();
    year->clear();
    TypeText(year, QStringLiteral("１ａ２"));
    EXPECT_EQ(year->text(), QStringLiteral("12"));
    QLineEdit* month = f.edit->Field(dpMonth);
    month->setFocus();
    month->clear();
    CommitText(month, QStringLiteral("あ"));
    EXPECT_EQ(month->text(), QString());
    CommitText(month, QStringLiteral("０５"));
    EXPECT_EQ(month->text(), QStringLiteral("05"));
}

TEST(ExDateEdit, RefusedEntryFocusesItsPart)
{
    Form f;
    f.edit->SetCanEmpty(false);
    f.edit->SetExitCheck(true);
    ShowActive(f.window);
    bool ok = true;
    EXPECT_EQ(f.edit->GetDateTime(&ok), 0);
    EXPECT_FALSE(ok);
    EXPECT_EQ(f.host->shown, std::vector<std::string>{"入力欄が全て空白です．　　"});
    EXPECT_TRUE(f.edit->EraCombo()->hasFocus());

    // One field empty: the first empty part; leaving the edit checks it (ExitCheck).
    f.host->shown.clear();
    f.edit->SetDateTime(EncodeDate(2024, 2, 29));
    f.edit->Field(dpMonth)->clear();
    f.edit->Field(dpDay)->setFocus();
    f.after->setFocus();
    EXPECT_EQ(f.host->shown, std::vector<std::string>{"空白の入力欄があります．　　"});
    EXPECT_TRUE(f.edit->Field(dpMonth)->hasFocus());

    // Without an era table of its own the built-in calendar gives the eras.
    THalvexExDateEdit plain;
    EXPECT_FALSE(plain.Model().UseWarekiTable);
    EXPECT_EQ(plain.EraCombo()->count(), 5);
    plain.SetDateTime(EncodeDate(1926, 12, 25));
    EXPECT_EQ(plain.EraCombo()->currentText(), QStringLiteral("昭和"));
    EXPECT_EQ(plain.Field(dpYear)->text(), QStringLiteral("1"));
    plain.SetDateTime(EncodeDate(1899, 12, 30));
    EXPECT_EQ(plain.Field(dpYear)->text(), QString());
    EXPECT_EQ(plain.EraCombo()->currentIndex(), -1);
    // An era table of its own replaces it.
    plain.SetGengoTable({{"令和", "R", EncodeDate(2019, 5, 1), 2019}, {"平成", "H", EncodeDate(1989, 1, 8), 1989}});
    EXPECT_EQ(plain.EraCombo()->count(), 2);
}

TEST(ExDateEdit, ColoursFollowFocusAndEnabled)
{
    Form f;
    f.edit->SetFocusedColor(0xFFFFC0);
    ShowActive(f.window);
    QLineEdit* year = f.edit->Field(dpYear);
    EXPECT_EQ(Back(year), QColor(Qt::white));
    year->setFocus();
    EXPECT_EQ(Back(year), QColor(0xFF, 0xFF, 0xC0));
    EXPECT_EQ(Back(f.edit->Field(dpMonth)), QColor(Qt::white));
    f.after->setFocus();
    EXPECT_EQ(Back(year), QColor(Qt::white));

    f.edit->setEnabled(false);
    EXPECT_FALSE(f.edit->EraCombo()->isEnabled());
    EXPECT_EQ(Back(year), QColor(0x6D, 0x6D, 0x6D));
    EXPECT_EQ(TextColor(year), QColor(Qt::white));
    f.edit->setEnabled(true);
    EXPECT_TRUE(f.edit->EraCombo()->isEnabled());
    EXPECT_EQ(Back(year), QColor(Qt::white));
    EXPECT_EQ(TextColor(year), f.edit->palette().color(QPalette::Active, QPalette::WindowText));

    f.edit->SetLabelColor(0x102030);
    EXPECT_EQ(f.edit->Label(0)->Color(), QColor(0x10, 0x20, 0x30));
    EXPECT_EQ(f.edit->Label(0)->Caption(), QStringLiteral("年"));
}

TEST(ExDateEdit, PartsLaidOutByStyle)
{
    Form f;
    THalvexExDateEdit* e = f.edit;
    ShowActive(f.window);
    const int ymdWidth = e->width();
    const int row = e->height();
    EXPECT_EQ(e->Field(dpYear)->height(), row);
    EXPECT_TRUE(e->Field(dpHour)->isHidden());
    EXPECT_EQ(e->Field(dpDay)->geometry().right() + 1, e->Label(2)->x());

    e->SetEditStyle(desYearMonth);
    EXPECT_TRUE(e->Field(dpDay)->isHidden());
    EXPECT_EQ(e->Model().Text(dpDay), "1");
    EXPECT_LT(e->width(), ymdWidth);

    // The time part on a second row.
    e->SetEditStyle(desYearMonthDayHMS);
    e->SetEditAmpm(true);
    e->SetSpaceWidth(-4);
    EXPECT_EQ(e->height(), 2 * row + 4);
    EXPECT_EQ(e->AmpmCombo()->pos(), QPoint(0, row + 4));
    EXPECT_FALSE(e->Field(dpSecond)->isHidden());
    e->SetSpaceWidth(7);
    EXPECT_EQ(e->height(), row);
    EXPECT_EQ(e->AmpmCombo()->x(), e->Label(2)->geometry().right() + 1 + 7);

    // Western years take a wider field; a larger font a larger edit.
    e->SetEditStyle(desYearMonthDay);
    const int eraYearWidth = e->Field(dpYear)->width();
    e->SetEraDisplay(false);
    EXPECT_TRUE(e->EraCombo()->isHidden());
    EXPECT_GT(e->Field(dpYear)->width(), eraYearWidth);
    EXPECT_EQ(e->Field(dpYear)->maxLength(), 4);
    QFont big = e->font();
    big.setPointSize(big.pointSize() * 2);
    const int before = e->width();
    e->setFont(big);
    EXPECT_GT(e->width(), before);
    EXPECT_GT(e->height(), row);
}
