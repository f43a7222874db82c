/*
 * Judges the entries of the password dialog without touching a widget. The checks run in a fixed
 * order and the first that fails decides both the message and the field to return to.
 */
#include "ui/up_password_check.h"

#include "db/common/string_utils.h"

bool IsPasswordChar(char32_t c)
{
    // Full-width forms such as U+FF21 lie outside these ranges and are refused.
    return (c >= U'0' && c <= U'9') || (c >= U'A' && c <= U'Z') || (c >= U'a' && c <= U'z');
}

TUpPasswordCheck CheckUpPassword(bool changeMode, const std::string& current, const std::string& now,
                                 const std::string& new1, const std::string& new2)
{
    auto refuse = [](const char* text, TUpPasswordField field) { return TUpPasswordCheck{false, text, field}; };
    if (changeMode) {
        if (TrimFullWidth(now).empty())
            return refuse("現在のパスワードが入力されていません。", TUpPasswordField::Now);
        // The untrimmed text is compared, so "ab " does not match "ab".
        if (now != current)
            return refuse("現在のパスワードが入力されたパスワードと一致しません。", TUpPasswordField::Now);
    }
    if (TrimFullWidth(new1).empty())
        return refuse("新しいパスワードが入力されていません。両方のボックスに入力して下さい。", TUpPasswordField::New1);
    if (TrimFullWidth(new2).empty())
        return refuse("新しいパスワードが入力されていません。両方のボックスに入力して下さい。", TUpPasswordField::New2);
    if (new1 != new2) return refuse("入力されたパスワードは一致しません。", TUpPasswordField::New1);
    return {true, {}, TUpPasswordField::None};
}
