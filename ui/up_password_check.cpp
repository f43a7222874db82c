#include "ui/up_password_check.h"

namespace {
constexpr const char* FullWidthSpace = "\xE3\x80\x80";   // U+3000
}

std::string TrimSpacesFullWidth(const std::string& text)
{
    std::size_t b = 0, e = text.size();
    for (;;) {
        if (b < e && text[b] == ' ') ++b;
        else if (e - b >= 3 && text.compare(b, 3, FullWidthSpace) == 0) b += 3;
        else break;
    }
    for (;;) {
        if (e > b && text[e - 1] == ' ') --e;
        else if (e - b >= 3 && text.compare(e - 3, 3, FullWidthSpace) == 0) e -= 3;
        else break;
    }
    return text.substr(b, e - b);
}

bool IsPasswordChar(char32_t c)
{
    return (c >= U'0' && c <= U'9') || (c >= U'A' && c <= U'Z') || (c >= U'a' && c <= U'z');
}

TUpPasswordCheck CheckUpPassword(bool changeMode, const std::string& current, const std::string& now,
                                 const std::string& new1, const std::string& new2)
{
    auto refuse = [](const char* text, TUpPasswordField field) { return TUpPasswordCheck{false, text, field}; };
    if (changeMode) {
        if (TrimSpacesFullWidth(now).empty())
            return refuse("現在のパスワードが入力されていません。", TUpPasswordField::Now);
        if (now != current)
            return refuse("現在のパスワードが入力されたパスワードと一致しません。", TUpPasswordField::Now);
    }
    if (TrimSpacesFullWidth(new1).empty())
        return refuse("新しいパスワードが入力されていません。両方のボックスに入力して下さい。", TUpPasswordField::New1);
    if (TrimSpacesFullWidth(new2).empty())
        return refuse("新しいパスワードが入力されていません。両方のボックスに入力して下さい。", TUpPasswordField::New2);
    if (new1 != new2) return refuse("入力されたパスワードは一致しません。", TUpPasswordField::New1);
    return {true, {}, TUpPasswordField::None};
}
