/*
 * Decides for one typed key whether a numeric edit keeps it, from the text before the key and the
 * selection. Digits and backspace are judged first, then each kind adds its own signs and zero
 * rule.
 */
#include "print/model/numeric_key.h"

#include <charconv>

namespace {

constexpr char32_t kBackspace = 8;

// The text's integer value as the edits read it: 0 when it is no number.
long long ValueOf(std::string_view text)
{
    long long v = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    return ec == std::errc() && end == text.data() + text.size() ? v : 0;
}

bool IsDigit(char32_t c) { return c >= U'0' && c <= U'9'; }

}  // namespace

char32_t FilterNumericKey(std::string_view text, char32_t key, int kind, bool allSelected)
{
    const bool digitLike = IsDigit(key) || (key == kBackspace && kind >= 1 && kind <= 4);
    switch (kind) {
    case 0:
    case 1:
        if (!digitLike) return 0;
        // Blocks a zero after a zero value: "0" refuses another, "10" takes it.
        if (key == U'0' && !text.empty() && ValueOf(text) == 0) return 0;
        return key;
    case 2:
        if (key == U'.') return text.empty() || text.find('.') != std::string_view::npos ? 0 : key;
        if (!digitLike) return 0;
        if (key == U'0' && !allSelected && (text == "0" || text == ".")) return 0;
        return key;
    case 3:
    case 4:
        // A minus may only start the number, so it needs an empty text or one that is about to be
        // replaced whole.
        if (key == U'-') return !allSelected && !text.empty() ? 0 : key;
        if (key == U'.' && kind == 4) return text.empty() || text.find('.') != std::string_view::npos ? 0 : key;
        if (!digitLike) return 0;
        if (key == U'0' && !allSelected && (text == "0" || text == "-" || (kind == 4 && text == "."))) return 0;
        return key;
    default:
        return 0;
    }
}
