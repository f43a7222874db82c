// The length rule of the dialogs' edits: MaxLength counts Shift-JIS bytes
// whether the text is typed, handed over by the input method or pasted; the
// character that would pass the limit is refused, a paste keeps what fits.
#include "tests/db/logon_fixture.h"
#include "tests/ui/widget_test_util.h"

#include "db/input_dialog.h"
#include "ui/edit_rule.h"
#include "ui/halvex_edit.h"
#include "ui/input_dlg_box.h"
#include "ui/key_controls.h"
#include "ui/logon_box.h"
#include "ui/up_password_box.h"

#include <QComboBox>
#include <QLineEdit>
#include <QRegularExpressionValidator>

using namespace logontest;

namespace {

QString Times(const char* ch, int n) { return QString::fromUtf8(ch).repeated(n); }

// The input dialog's window over its settings, shown.
std::unique_ptr<TInputDlgForm> Shown(TInputDlgBox& box)
{
    auto form = std::make_unique<TInputDlgForm>(box);
    form->ApplySettings(1);
    form->show();
    return form;
}

class DialogEdits : public LogonRoot {
protected:
    void SetUp() override
    {
        LogonRoot::SetUp();
        MakeControlDb();
        WriteSettings();
    }
};

TEST_F(DialogEdits, MaxLengthCountsShiftJisBytesTypedCommittedOrPasted)
{
    TLogonBox logon;
    ShowActive(logon);
    TUpPasswordBox password;
    password.Setup("");
    password.show();

    TInputDlgBox textBox;
    textBox.MaxInputLength = 20;
    textBox.InputImeMode = imHira;
    const auto textForm = Shown(textBox);

    TInputDlgBox codeBox;   // as the password dialogs: letters and digits, no input method
    codeBox.MaxInputLength = 8;
    codeBox.InputImeMode = imDisable;
    codeBox.SetKeyFilter(30);
    const auto codeForm = Shown(codeBox);

    TInputDlgBox comboBox;
    comboBox.InputMode = 2;
    comboBox.MaxInputLength = 8;
    comboBox.ComboItems = {"山田商店"};
    const auto comboForm = Shown(comboBox);

    TInputDlgBox amountBox;
    amountBox.InputMode = 3;
    amountBox.MaxInputLength = 11;
    const auto amountForm = Shown(amountBox);

    using E = EditEntry;
    CheckEntries({
        {"logon code (9)", logon.txtOpCode, E::Type, QStringLiteral("１２３４５６７８９０"), QStringLiteral("123456789")},
        {"logon code (9)", logon.txtOpCode, E::Commit, QStringLiteral("12345678９０"), QStringLiteral("123456789")},
        {"logon code (9), no pasting", logon.txtOpCode, E::Paste, QStringLiteral("12"), QString()},
        {"logon password (16)", logon.txtPassword, E::Type, Times("山", 9), Times("山", 8)},
        {"logon password (16)", logon.txtPassword, E::Paste, QStringLiteral("a") + Times("山", 8), QStringLiteral("a") + Times("山", 7)},
        {"new password (10)", password.txtPasswordNew1, E::Type, QStringLiteral("abcdefghijk"), QStringLiteral("abcdefghij")},
        {"new password (10)", password.txtPasswordNew1, E::Paste, Times("山", 6), Times("山", 5)},
        {"input text (20)", textForm->TextInput(), E::Commit, Times("山", 15), Times("山", 10)},
        {"input text (20)", textForm->TextInput(), E::Type, QStringLiteral("ｶﾀｶﾅ") + Times("山", 9), QStringLiteral("ｶﾀｶﾅ") + Times("山", 8)},
        {"input text (20)", textForm->TextInput(), E::Paste, Times("山", 15), Times("山", 10)},
        {"input code (8)", codeForm->TextInput(), E::Type, QStringLiteral("ＡＢ－１２３４５６７"), QStringLiteral("AB123456")},
        {"input code (8)", codeForm->TextInput(), E::Commit, QStringLiteral("ａｂ１２"), QStringLiteral("ab12")},
        {"input combo (8)", comboForm->ComboInput()->lineEdit(), E::Paste, QStringLiteral("山田商店本店"), QStringLiteral("山田商店")},
        {"input combo (8)", comboForm->ComboInput()->lineEdit(), E::Commit, QStringLiteral("ab山田川森"), QStringLiteral("ab山田川")},
        {"input amount (11 digits)", amountForm->AmountInput(), E::Type, QStringLiteral("１２３４"), QStringLiteral("1,234")},
    });
}

// A text the program sets is shown whole; the user's next character over the
// limit is refused, and what the user deletes makes room again.
TEST_F(DialogEdits, TheProgramsTextIsNotCutAndEditingGoesOnFromIt)
{
    QWidget form;
    auto* edit = new TxEdit(&form);
    edit->SetMaxLength(4);
    edit->setText(QStringLiteral("山田川"));
    ShowActive(form);
    edit->setFocus();
    edit->end(false);
    EXPECT_EQ(edit->text(), QStringLiteral("山田川"));
    TypeText(edit, QStringLiteral("a"));
    EXPECT_EQ(edit->text(), QStringLiteral("山田川"));
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClick(edit, Qt::Key_Backspace);
    TypeText(edit, QStringLiteral("ab山"));
    EXPECT_EQ(edit->text(), QStringLiteral("山ab"));
    EXPECT_EQ(edit->MaxLength(), 4);

    // The edit's own character rule comes after the half-width one.
    SetHalfWidthInput(edit, true);
    SetCharacterRule(edit, new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9a-z山]*"))));
    edit->clear();
    TypeText(edit, QStringLiteral("１Ｘｂ"));
    EXPECT_EQ(edit->text(), QStringLiteral("1b"));
}

}  // namespace
