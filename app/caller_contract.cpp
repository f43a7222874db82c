/*
 * Splits a calling program's comma-separated argument, converts its numeric text strictly and
 * compares dotted versions. The header's templates pass each piece from ArgumentItem to
 * StrToInt64Strict, so a missing numeric field arrives as empty text and throws. CheckVersion uses
 * the same conversion but catches the exception and counts the part as 0. No function here keeps
 * state between calls.
 */
#include "app/caller_contract.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

std::string ArgumentItem(const std::string& text, int n)
{
    std::size_t start = 0;
    // Each pass steps over one comma. For "7,8" and n = 3 the second pass finds none, so the
    // result is empty.
    for (int i = 1; i < n; ++i) {
        const std::size_t comma = text.find(',', start);
        if (comma == std::string::npos) return {};
        start = comma + 1;
    }
    const std::size_t end = text.find(',', start);
    return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

std::int64_t StrToInt64Strict(const std::string& text)
{
    // Decimal with an optional sign, or hexadecimal with "$" or "0x", as the
    // platform's conversion reads it; nothing else, not even blanks.
    std::string digits = text;
    int base = 10;
    bool negative = false;
    std::size_t i = 0;
    if (i < digits.size() && (digits[i] == '-' || digits[i] == '+')) negative = digits[i++] == '-';
    if (digits.compare(i, 1, "$") == 0) {
        base = 16;
        ++i;
    } else if (digits.compare(i, 2, "0x") == 0 || digits.compare(i, 2, "0X") == 0) {
        base = 16;
        i += 2;
    }
    const std::string body = digits.substr(i);
    bool ok = !body.empty();
    // strtoll itself would accept leading blanks, another sign or a second "0x", so each character
    // is checked first: "--5" leaves the body "-5" and fails here.
    for (char c : body)
        if (!(base == 10 ? (c >= '0' && c <= '9') : std::isxdigit(static_cast<unsigned char>(c)) != 0)) ok = false;
    long long value = 0;
    if (ok) {
        // strtoll sets errno on overflow but does not clear it on success, so an old ERANGE would
        // reject a good number.
        errno = 0;
        value = std::strtoll(body.c_str(), nullptr, base);
        if (errno == ERANGE) ok = false;
    }
    if (!ok) throw EConvertError("'" + text + "' は有効な整数値ではありません。");
    return negative ? -value : value;
}

bool CheckVersion(const std::string& installed, const std::string& required)
{
    auto number = [](const std::string& text) {
        std::vector<std::string> parts;
        std::size_t start = 0;
        for (;;) {
            const std::size_t dot = text.find('.', start);
            parts.push_back(text.substr(start, dot == std::string::npos ? std::string::npos : dot - start));
            if (dot == std::string::npos) break;
            start = dot + 1;
        }
        int n[3] = {0, 0, 0};
        if (parts.size() <= 3) {
            for (std::size_t k = 0; k < parts.size(); ++k) {
                try {
                    n[k] = static_cast<int>(StrToInt64Strict(parts[k]));
                } catch (const EConvertError&) {
                    n[k] = 0;
                }
            }
        }
        char buf[64];
        // "1.2.3" becomes "010203", read as 10203, and ranks below "1.10", which gives 11000. Base
        // 10 keeps the leading zero from meaning octal.
        std::snprintf(buf, sizeof buf, "%.2d%.2d%.2d", n[0], n[1], n[2]);
        return std::strtoll(buf, nullptr, 10);
    };
    const long long have = number(installed);
    return have > 0 && have >= number(required);
}

// A frame height of 7 gives 2 * (7 - 4) = 6.
int FrameAllowance(int frameHeight) { return frameHeight <= 4 ? 0 : 2 * (frameHeight - 4); }
