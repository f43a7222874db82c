/*
 * Tests the input dialog both directly, on a TInputDlgForm built over a TInputDlgBox, and through
 * ShowModal with a QtInputDlgHost installed. The box carries the settings in and the entry out:
 * ApplySettings(1) comes before the dialog is shown, an accepted OK writes the entry back, and
 * Esc, Cancel or a refused OK leave the box's value alone. Each test starts with a Hosts object,
 * which replaces the message dialogs by a recorder, so notices can be counted and do not block the
 * run.
 */
#include "ui/input_dlg_box.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QTest>

#include "db/common/accrecord.h"
#include "platform/datetime.h"
#include "platform/dialogs.h"
#include "tests/ui/widget_test_util.h"
#include "ui/ex_date_edit.h"
#include "ui/halvex_edit.h"
#include "ui/key_controls.h"
#include "ui/xplbutton.h"

namespace {

// Stands in for message dialogs: it keeps the text and at once returns the default result of the
// offered buttons.
class RecordingHost : public platform::IDialogHost {
public:
    // Grows with each notice, so a test clears it before a step whose notices it wants to count
    // alone.
    std::vector<std::string> shown;
    int MessageDlg(const std::string& text, platform::MsgType, unsigned buttons, const std::string&) override
    {
        shown.push_back(text);
        return platform::DefaultResult(buttons);
    }
};

// Installs both hosts for the lifetime of one test and puts the previous ones back in the
// destructor, which also runs when an ASSERT ends the test early. The shared pointer lets the test
// read the recorded texts while the recorder is installed.
struct Hosts {
    std::shared_ptr<RecordingHost> messages = std::make_shared<RecordingHost>();
    std::shared_ptr<platform::IDialogHost> previousMessages;
    std::shared_ptr<IInputDlgHost> previousInput;
    Hosts()
    {
        // Reset here and again in the destructor, so that no global record state passes from one
        // test to another.
        ResetAccRecordGlobals();
        previousMessages = platform::SetDialogHost(messages);
        previousInput = SetInputDlgHost(std::make_shared<QtInputDlgHost>());
    }
    ~Hosts()
    {
        SetInputDlgHost(previousInput);
        platform::SetDialogHost(previousMessages);
        ResetAccRecordGlobals();
    }
};

// Runs `steps` on the input dialog once it is shown modally through the host.
int ShowWith(TInputDlgBox& d, const std::function<void(TInputDlgForm&)>& steps)
{
    // Has to be registered before ShowModal, which does not return until the dialog closes; the
    // steps run while that call is still waiting.
    WhenModal([steps](QWidget* w) {
        auto* form = qobject_cast<TInputDlgForm*>(w);
        ASSERT_NE(form, nullptr);
        // The first show puts the focus on the input control once the window is up.
        EXPECT_TRUE(QTest::qWaitFor([form] { return form->isActiveWindow() && form->focusWidget(); }));
        steps(*form);
        // If the steps leave the dialog open, ShowModal would go on waiting; rejecting it lets the
        // test finish.
        if (form->isVisible()) form->reject();
    });
    return d.ShowModal();
}

TEST(InputDlgBox, RequiredEntryKeepsTheDialogOpen)
{
    Hosts h;
    TInputDlgBox d;
    d.InputMode = 1;
    d.DlgCaption = "パスワードの確認";
    d.DlgMessage = "パスワードを入力して下さい。";
    // Serves as the initial entry and as a marker: it must survive every refused OK below.
    d.InputText = "old";
    TInputDlgForm form(d);
    form.ApplySettings(1);
    // The test does not set this itself; it must be true once the settings for InputMode 1 are
    // applied.
    EXPECT_TRUE(d.InputRequired);
    EXPECT_EQ(form.windowTitle(), QStringLiteral("パスワードの確認"));
    EXPECT_EQ(form.MainLabel()->text(), QStringLiteral("パスワードを入力して下さい。"));
    ShowActive(form);
    EXPECT_TRUE(form.TextInput()->hasFocus());
    EXPECT_EQ(form.TextInput()->text(), QStringLiteral("old"));
    form.TextInput()->clear();

    // Empty, then a run of full-width spaces: the notice, the dialog stays open.
    for (const QString& typed : {QString(), QStringLiteral("　　")}) {
        form.TextInput()->clear();
        TypeText(form.TextInput(), typed);
        // Makes sure the full-width spaces really arrived, so that the second refusal is about
        // blank content and not about an empty field.
        EXPECT_EQ(form.TextInput()->text(), typed);
        h.messages->shown.clear();
        form.OkButton()->Click();
        ASSERT_EQ(h.messages->shown.size(), 1u) << typed.toStdString();
        EXPECT_EQ(h.messages->shown[0], "入力してから[OK]ボタンを押して下さい。");
        EXPECT_TRUE(form.isVisible());
        // 0 means that no decision was made yet; an accepted OK gives 1.
        EXPECT_EQ(form.result(), 0);
        EXPECT_TRUE(form.TextInput()->hasFocus());
        EXPECT_EQ(d.InputText, "old");
    }
    SaveScreenshot(form, QStringLiteral("input_dialog_password"));

    // A half-width space entered with the text is kept as typed.
    form.TextInput()->clear();
    QTest::keyClicks(form.TextInput(), " ab ");
    form.OkButton()->Click();
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(form.result(), 1);
    EXPECT_EQ(d.InputText, " ab ");
}

TEST(InputDlgBox, PasswordMaskFollowsTheBox)
{
    Hosts h;
    TInputDlgBox d;
    d.InputMode = 1;
    TInputDlgForm form(d);
    form.ApplySettings(1);
    // The form is not shown yet, so isVisible() would be false for any child; isHidden() tells
    // whether the box itself was hidden.
    EXPECT_FALSE(form.FusejiBox()->isHidden());
    EXPECT_EQ(form.TextInput()->echoMode(), QLineEdit::Password);
    // The mask character comes from the widget's style, hence the query through styleHint.
    EXPECT_EQ(form.TextInput()->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter), '*');
    form.FusejiBox()->setChecked(true);
    EXPECT_EQ(form.TextInput()->echoMode(), QLineEdit::Normal);
    form.FusejiBox()->setChecked(false);
    EXPECT_EQ(form.TextInput()->echoMode(), QLineEdit::Password);

    // Mode 0 shows the text plainly, without the box, and takes an empty entry.
    d.InputMode = 0;
    // The same box was in mode 1 before, which goes with a required entry; without this line the
    // empty OK below could be refused.
    d.InputRequired = false;
    form.ApplySettings(1);
    EXPECT_TRUE(form.FusejiBox()->isHidden());
    EXPECT_EQ(form.TextInput()->echoMode(), QLineEdit::Normal);
    ShowActive(form);
    form.OkButton()->Click();
    EXPECT_TRUE(h.messages->shown.empty());
    EXPECT_EQ(form.result(), 1);
    EXPECT_EQ(d.InputText, "");
}

TEST(InputDlgBox, KeyFilters)
{
    Hosts h;
    struct Case {
        int mode;
        QString typed;
        QString shown;
    };
    // Filter 10 turns "1-.,2a" into "1-.2" by dropping the comma and the letter, 20 keeps just the
    // letters, and 30 letters and digits. Filter 40 removes the listed punctuation but keeps the
    // hyphen and double-byte text, and 0 lets everything through.
    const Case cases[] = {
        {30, QStringLiteral("a-_B1"), QStringLiteral("aB1")},
        {10, QStringLiteral("1-.,2a"), QStringLiteral("1-.2")},
        {20, QStringLiteral("a1-Z"), QStringLiteral("aZ")},
        {40, QStringLiteral("a:\\b-あ\"*,/;<>?|漢"), QStringLiteral("ab-あ漢")},
        {0, QStringLiteral("a:-,"), QStringLiteral("a:-,")},
    };
    for (const Case& c : cases) {
        // A new box and form for each row, so neither text nor filter carries over.
        TInputDlgBox d;
        d.SetKeyFilter(c.mode);
        TInputDlgForm form(d);
        form.ApplySettings(1);
        ShowActive(form);
        TypeText(form.TextInput(), c.typed);
        EXPECT_EQ(form.TextInput()->text(), c.shown) << c.mode;
        // Backspace still works under the filter.
        QTest::keyClick(form.TextInput(), Qt::Key_Backspace);
        EXPECT_EQ(form.TextInput()->text(), c.shown.chopped(1)) << c.mode;
    }

    // An input-method result passes the filter too: double-byte characters
    // pass filter 40 and are dropped by filter 30.
    for (int mode : {40, 30}) {
        TInputDlgBox d;
        d.SetKeyFilter(mode);
        TInputDlgForm form(d);
        form.ApplySettings(1);
        ShowActive(form);
        QInputMethodEvent ev;
        ev.setCommitString(QStringLiteral("会社A:"));
        QApplication::sendEvent(form.TextInput(), &ev);
        // The commit arrives as one string but is filtered character by character: 40 loses the
        // colon alone, 30 also the two kanji.
        EXPECT_EQ(form.TextInput()->text(), mode == 40 ? QStringLiteral("会社A") : QStringLiteral("A")) << mode;
    }
}

TEST(InputDlgBox, ImeDisabledBlocksPaste)
{
    Hosts h;
    TInputDlgBox d;
    // In this dialog the disabled input method is enough to block both paste and the context menu;
    // the test sets no separate paste option.
    d.InputImeMode = imDisable;
    TInputDlgForm form(d);
    form.ApplySettings(1);
    ShowActive(form);
    QApplication::clipboard()->setText(QStringLiteral("貼り付け"));
    QTest::keyClick(form.TextInput(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_TRUE(form.TextInput()->text().isEmpty());
    EXPECT_FALSE(OpensPopup([&] {
        QTest::mouseClick(form.TextInput(), Qt::RightButton);
    }));

    d.InputImeMode = imDontCare;
    // The form is already open, so the changed mode is brought to it by applying the settings
    // again. The clipboard still holds the same text, which shows that the mode alone made the
    // difference.
    form.ApplySettings(1);
    form.TextInput()->setFocus();
    QTest::keyClick(form.TextInput(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(form.TextInput()->text(), QStringLiteral("貼り付け"));
}

TEST(InputDlgBox, AmountThroughTheHost)
{
    Hosts h;
    TInputDlgBox d;
    d.InputMode = 3;
    // Called on the box, since the test holds no form of its own here; the steps receive the form
    // from ShowWith.
    d.ApplySettings(1);
    // Left blank: "0".
    EXPECT_EQ(ShowWith(d, [](TInputDlgForm& f) {
        EXPECT_FALSE(f.AmountPanel()->isHidden());
        EXPECT_TRUE(f.TextPanel()->isHidden());
        EXPECT_EQ(f.AmountPanel()->pos(), QPoint(17, 68));
        EXPECT_TRUE(f.AmountInput()->hasFocus());
        f.OkButton()->Click();
    }), 1);
    EXPECT_EQ(d.ModalResult, 1);
    EXPECT_EQ(d.InputText, "0");

    // Typed with the "000" key: the text as shown.
    d.InputText.clear();
    EXPECT_EQ(ShowWith(d, [](TInputDlgForm& f) {
        QTest::keyClicks(f.AmountInput(), "12.");
        f.OkButton()->Click();
    }), 1);
    // The box gets the formatted text, so a caller that needs a number has to deal with the
    // separator.
    EXPECT_EQ(d.InputText, "12,000");
}

// Esc and Cancel both return 2 and discard what was typed. One box is shown three times, so the
// third run also proves that the first two left the old name in place as the starting entry.
TEST(InputDlgBox, EscAndCancelLeaveTheText)
{
    Hosts h;
    TInputDlgBox d;
    d.InputText = "元の名前";
    d.ApplySettings(1);
    EXPECT_EQ(ShowWith(d, [](TInputDlgForm& f) {
        QTest::keyClicks(f.TextInput(), "x");
        QTest::keyClick(f.TextInput(), Qt::Key_Escape);
    }), 2);
    EXPECT_EQ(d.InputText, "元の名前");
    EXPECT_EQ(ShowWith(d, [](TInputDlgForm& f) {
        QTest::keyClicks(f.TextInput(), "y");
        f.CancelButton()->Click();
    }), 2);
    EXPECT_EQ(d.InputText, "元の名前");
    // OK after a retry with the same settings object.
    d.DlgMessage = "正しい名前を入力して下さい。";
    d.MessageColor = clRed;
    // Needed again before the next show, so that the new message and colour are taken over.
    d.ApplySettings(1);
    EXPECT_EQ(ShowWith(d, [](TInputDlgForm& f) {
        EXPECT_EQ(f.MainLabel()->palette().color(QPalette::WindowText), QColor(Qt::red));
        // The entry starts selected (typing replaces it); End keeps it.
        EXPECT_EQ(f.TextInput()->selectedText(), QStringLiteral("元の名前"));
        QTest::keyClick(f.TextInput(), Qt::Key_End);
        QTest::keyClicks(f.TextInput(), "2");
        f.OkButton()->Click();
    }), 1);
    EXPECT_EQ(d.InputText, "元の名前2");
}

TEST(InputDlgBox, ComboAndDates)
{
    Hosts h;
    TInputDlgBox d;
    d.InputMode = 2;
    d.InputRequired = true;
    d.ComboItems = {"01:本店", "02:支店"};
    TInputDlgForm form(d);
    form.ApplySettings(1);
    ShowActive(form);
    EXPECT_FALSE(form.ComboPanel()->isHidden());
    // The panels share one place on the form; the mode decides which of them is visible.
    EXPECT_EQ(form.ComboPanel()->pos(), form.TextPanel()->pos());
    EXPECT_EQ(form.ComboInput()->count(), 2);
    EXPECT_TRUE(form.ComboInput()->hasFocus());
    form.OkButton()->Click();
    // Two items are listed, but none counts as chosen at the start, so a required entry is
    // refused.
    ASSERT_EQ(h.messages->shown.size(), 1u);
    EXPECT_EQ(h.messages->shown[0], "入力または選択してから[OK]ボタンを押して下さい。");
    EXPECT_TRUE(form.isVisible());
    form.ComboInput()->setCurrentIndex(1);
    form.OkButton()->Click();
    EXPECT_EQ(form.result(), 1);
    // The whole item text is written back, code included, and not its index.
    EXPECT_EQ(d.InputText, "02:支店");

    TInputDlgBox r;
    r.InputMode = 4;
    r.Date1 = platform::EncodeDate(2025, 4, 1);
    r.Date2 = platform::EncodeDate(2026, 3, 31);
    r.Date2Max = platform::EncodeDate(2026, 3, 31);
    TInputDlgForm dates(r);
    dates.ApplySettings(1);
    EXPECT_FALSE(dates.DatePanel()->isHidden());
    EXPECT_EQ(dates.DateInput(0)->Model().Value(), platform::EncodeDate(2025, 4, 1));
    dates.DateInput(1)->SetDateTime(platform::EncodeDate(2026, 5, 1));   // beyond the bound
    // The bound takes effect as soon as the date is set, before OK: 1 May 2026 becomes 31 March
    // 2026.
    EXPECT_EQ(dates.DateInput(1)->Model().Value(), platform::EncodeDate(2026, 3, 31));
    dates.DateInput(0)->SetDateTime(platform::EncodeDate(2025, 10, 1));
    ShowActive(dates);
    dates.OkButton()->Click();
    EXPECT_EQ(dates.result(), 1);
    // OK copies the dates back into the box; until then r.Date1 still holds 1 April 2025.
    EXPECT_EQ(r.Date1, platform::EncodeDate(2025, 10, 1));
    EXPECT_EQ(r.Date2, platform::EncodeDate(2026, 3, 31));
}

TEST(InputDlgBox, DateRangeKeepsTheDialogOpenOnAFaultyDate)
{
    Hosts h;
    const TGengoArray previousEras = GengoTable;
    // Set before the form is built, because the expectations below depend on the era names and on
    // how years are counted in them.
    GengoTable = DefaultGengoArray();
    TInputDlgBox r;
    r.InputMode = 4;
    r.DlgCaption = "期間の指定";
    r.DlgMessage = "処理する期間を入力して下さい。";
    // The first day of 令和, so no earlier era can be chosen for the first date. Date1 itself is not
    // set and starts empty.
    r.Date1Min = platform::EncodeDate(2019, 5, 1);
    r.Date2 = platform::EncodeDate(2025, 6, 1);
    TInputDlgForm form(r);
    form.ApplySettings(1);
    ShowActive(form);
    THalvexExDateEdit* from = form.DateInput(0);
    THalvexExDateEdit* to = form.DateInput(1);
    EXPECT_TRUE(from->EraCombo()->hasFocus());
    // The lower bound leaves only 令和; an empty date shows empty parts.
    ASSERT_EQ(from->EraCombo()->count(), 1);
    EXPECT_EQ(from->EraCombo()->itemText(0), QStringLiteral("令和"));
    EXPECT_EQ(from->Field(dpYear)->text(), QString());
    EXPECT_EQ(to->EraCombo()->currentText(), QStringLiteral("令和"));
    // 令和 1 is 2019, so 2025 is year 2025 - 2018 = 7.
    EXPECT_EQ(to->Field(dpYear)->text(), QStringLiteral("7"));
    EXPECT_EQ(to->Field(dpMonth)->text(), QStringLiteral("6"));

    // An impossible second date: its message, the year part focused, still open.
    QLineEdit* month = to->Field(dpMonth);
    month->setFocus();
    month->selectAll();
    QTest::keyClicks(month, "13");
    // The part accepts 13 as typed; the date as a whole is checked on OK.
    EXPECT_EQ(month->text(), QStringLiteral("13"));
    form.OkButton()->Click();
    // Comparing the whole vector also proves that there was exactly one message.
    ASSERT_EQ(h.messages->shown, std::vector<std::string>{"日付が正しくありません（変換できません）．　　"});
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(form.result(), 0);
    EXPECT_EQ(r.ModalResult, 0);
    // The focus goes to the year part of the faulty date, although the month was the wrong one.
    EXPECT_TRUE(to->Field(dpYear)->hasFocus());
    EXPECT_EQ(r.Date2, platform::EncodeDate(2025, 6, 1));
    SaveScreenshot(form, QStringLiteral("input_dialog_dates"));

    // Mended; the first date typed before its lower bound is raised to it.
    month->setFocus();
    month->selectAll();
    QTest::keyClicks(month, "9");
    QLineEdit* year = from->Field(dpYear);
    year->setFocus();
    QTest::keyClicks(year, "1");
    QTest::keyClicks(from->Field(dpMonth), "4");
    QTest::keyClicks(from->Field(dpDay), "1");
    h.messages->shown.clear();
    form.OkButton()->Click();
    EXPECT_TRUE(h.messages->shown.empty());
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(form.result(), 1);
    // 令和 1, month 4, day 1 is 1 April 2019, a month below the bound. It is raised to 1 May without
    // a message, unlike an impossible date.
    EXPECT_EQ(r.Date1, platform::EncodeDate(2019, 5, 1));
    EXPECT_EQ(r.Date2, platform::EncodeDate(2025, 9, 1));

    // Emptied again: 0 for the empty edit.
    ShowActive(form);
    from->ClearValue();
    form.OkButton()->Click();
    EXPECT_EQ(form.result(), 1);
    // An empty date stays empty: the lower bound is not put in its place.
    EXPECT_EQ(r.Date1, 0);
    GengoTable = previousEras;
}

}  // namespace
