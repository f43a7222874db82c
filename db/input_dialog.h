#pragma once
// The framework's input dialog as code without a window uses it: the caller
// sets the public fields, optionally SetKeyFilter, then ApplySettings and
// ShowModal, and reads InputText after OK. The window itself belongs to the
// user interface, which installs an IInputDlgHost that shows this object and
// calls AcceptKey for every typed character and OkClick for the OK button.
// Without a host ShowModal returns Cancel (there is nobody to type).
#include "db/common/ime_mode.h"
#include "db/common/message_dialogs.h"
#include "platform/datetime.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The system colour of window text (the platform's clWindowText).
constexpr TColor clWindowText = static_cast<TColor>(0xFF000008u);


class TInputDlgBox {
public:
    int InputMode = 0;               // 0 text, 1 password, 2 combo box, 3 amount, 4 date range
    std::uint8_t DisplayKind = 0;
    std::string DlgCaption;
    std::string DlgMessage;
    TColor MessageColor = clWindowText;
    std::string InputText;
    TDateTime Date1 = 0, Date1Min = 0, Date1Max = 0, Date2 = 0, Date2Min = 0, Date2Max = 0;
    std::string InputHint;
    int MaxInputLength = 0;          // Shift-JIS bytes; 0 no limit
    int InputImeMode = imDontCare;
    bool InputRequired = false;
    int KeyFilter = 0;
    std::vector<std::string> ComboItems;
    bool ShowPlain = false;          // the box "伏字にせず入力" is ticked
    int ModalResult = 0;

    // 0 none, 10 digits "-" ".", 20 letters, 30 letters and digits,
    // 40 everything but "*,/:;<>?\| (characters outside printable ASCII pass).
    void SetKeyFilter(int mode) { KeyFilter = mode; }
    // Stores the byte and lays the dialog out from the fields: mode 1 turns
    // InputRequired on.
    void ApplySettings(std::uint8_t displayKind);
    // Whether a typed character (a Unicode code point) reaches the text edit
    // holding current: the key filter, then the maximum length (the character
    // that would pass it is refused). Backspace and Enter always pass.
    bool AcceptKey(const std::string& current, char32_t ch) const;
    static bool KeyFilterAccepts(int mode, char32_t ch);
    // The text edit shows the input masked with "*" (password mode, box not ticked).
    bool Masked() const { return InputMode == 1 && !ShowPlain; }
    // The OK button with the text of the edit (modes 0, 1; the combo's text in
    // mode 2; the amount in mode 3). An input required but blank shows
    // "入力してから[OK]ボタンを押して下さい。" and keeps the dialog open
    // (false); otherwise the input is stored, ModalResult becomes 1 and true.
    bool OkClick(const std::string& text);
    // Shows the dialog modally through the host; returns the modal result
    // (1 OK, 2 Cancel).
    int ShowModal();
};

// The password dialog (letters and digits, at most eight) asked up to three
// times: true when the trimmed input equals expected, false on Cancel or
// after the third wrong input. caption and message head the dialog; the hint
// names returnTo as the screen a third failure goes back to.
bool AskPasswordThreeTimes(const std::string& caption, const std::string& message, const std::string& returnTo,
                           const std::string& expected);

class IInputDlgHost {
public:
    virtual ~IInputDlgHost() = default;
    // Shows the dialog modally; returns its ModalResult (set by OkClick, 2 for Cancel).
    virtual int ShowInputDlg(TInputDlgBox& dlg) = 0;
};

// Installs the host (nullptr removes it); returns the previous one.
std::shared_ptr<IInputDlgHost> SetInputDlgHost(std::shared_ptr<IInputDlgHost> host);
