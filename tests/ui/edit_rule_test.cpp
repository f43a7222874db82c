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

enum class How { Type, Commit, Paste };

void Enter(QLineEdit* edit, How how, const QString& text)
{
    switch (how) {
    case How::Type: TypeText(edit, text); break;
    case How::Commit: CommitText(edit, text); break;
    case How::Paste: PasteText(edit, text); break;
    }
}

const char* NameOf(How how) { return how == How::Type ? "typed" : how == How::Commit ? "committed" : "pasted"; }

QString Times(const char* ch, int n) { return QString::fromUtf8(ch).repeated(n); }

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
    TInputDlgForm textForm(textBox);
    textForm.ApplySettings(1);
    textForm.show();

    TInputDlgBox codeBox;   // as the password dialogs: letters and digits, no input method
    codeBox.MaxInputLength = 8;
    codeBox.InputImeMode = imDisable;
    codeBox.SetKeyFilter(30);
    TInputDlgForm codeForm(codeBox);
    codeForm.ApplySettings(1);
    codeForm.show();

    TInputDlgBox comboBox;
    comboBox.InputMode = 2;
    comboBox.MaxInputLength = 8;
    comboBox.ComboItems = {"山田商店"};
    TInputDlgForm comboForm(comboBox);
    comboForm.ApplySettings(1);
    comboForm.show();

    TInputDlgBox amountBox;
    amountBox.InputMode = 3;
    amountBox.MaxInputLength = 11;
    TInputDlgForm amountForm(amountBox);
    amountForm.ApplySettings(1);
    amountForm.show();

    struct Row {
        const char* what;
        QLineEdit* edit;
        How how;
        QString input, kept;
    };
    const Row rows[] = {
        {"logon code (9)", logon.txtOpCode, How::Type, QStringLiteral("１２３４５６７８９０"), QStringLiteral("123456789")},
        {"logon code (9)", logon.txtOpCode, How::Commit, QStringLiteral("12345678９０"), QStringLiteral("123456789")},
        {"logon code (9), no pasting", logon.txtOpCode, How::Paste, QStringLiteral("12"), QString()},
        {"logon password (16)", logon.txtPassword, How::Type, Times("山", 9), Times("山", 8)},
        {"logon password (16)", logon.txtPassword, How::Paste, QStringLiteral("a") + Times("山", 8), QStringLiteral("a") + Times("山", 7)},
        {"new password (10)", password.txtPasswordNew1, How::Type, QStringLiteral("abcdefghijk"), QStringLiteral("abcdefghij")},
        {"new password (10)", password.txtPasswordNew1, How::Paste, Times("山", 6), Times("山", 5)},
        {"input text (20)", textForm.TextInput(), How::Commit, Times("山", 15), Times("山", 10)},
        {"input text (20)", textForm.TextInput(), How::Type, QStringLiteral("ｶﾀｶﾅ") + Times("山", 9), QStringLiteral("ｶﾀｶﾅ") + Times("山", 8)},
        {"input text (20)", textForm.TextInput(), How::Paste, Times("山", 15), Times("山", 10)},
        {"input code (8)", codeForm.TextInput(), How::Type, QStringLiteral("ＡＢ－１２３４５６７"), QStringLiteral("AB123456")},
        {"input code (8)", codeForm.TextInput(), How::Commit, QStringLiteral("ａｂ１２"), QStringLiteral("ab12")},
        {"input combo (8)", comboForm.ComboInput()->lineEdit(), How::Paste, QStringLiteral("山田商店本店"), QStringLiteral("山田商店")},
        {"input combo (8)", comboForm.ComboInput()->lineEdit(), How::Commit, QStringLiteral("ab山田川森"), QStringLiteral("ab山田川")},
        {"input amount (11 digits)", amountForm.AmountInput(), How::Type, QStringLiteral("１２３４"), QStringLiteral("1,234")},
    };
    for (const Row& r : rows) {
        r.edit->window()->activateWindow();
        r.edit->setFocus();
        r.edit->clear();
        Enter(r.edit, r.how, r.input);
        EXPECT_EQ(r.edit->text(), r.kept) << r.what << " " << NameOf(r.how);
    }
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
