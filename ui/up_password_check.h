#pragma once
// The checks of the password dialog (TUpPasswordBox) without a window.
#include <string>

// The keys the password fields let through: digits, A-Z, a-z.
bool IsPasswordChar(char32_t c);

enum class TUpPasswordField { None, Now, New1, New2 };

struct TUpPasswordCheck {
    bool Ok = false;
    std::string Message;                        // the warning to show when not Ok
    TUpPasswordField Field = TUpPasswordField::None;   // where the focus returns
};

// OK of the dialog. In change mode the current field, trimmed, must not be
// empty and, untrimmed, must equal the current password; both new fields,
// trimmed, must not be empty and, untrimmed, must be equal.
TUpPasswordCheck CheckUpPassword(bool changeMode, const std::string& current, const std::string& now,
                                 const std::string& new1, const std::string& new2);
