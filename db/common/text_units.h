#pragma once
// Walking UTF-8 text one character at a time, with each character's width in
// Shift-JIS bytes. Bytes that are not well-formed UTF-8 come out one by one,
// marked invalid, so that nothing is lost.
#include "platform/sjis.h"

#include <cstddef>
#include <string_view>

namespace textunits {

struct Unit {
    std::size_t pos = 0;     // byte offset in the UTF-8 text
    std::size_t len = 0;     // UTF-8 bytes
    std::size_t width = 0;   // Shift-JIS bytes
    char32_t cp = 0;         // code point (the byte itself when invalid)
    bool valid = true;
};

// Length of the well-formed UTF-8 character at pos, or 0 when the bytes there
// do not form one (overlong forms and surrogates count as malformed).
inline std::size_t WellFormedLength(std::string_view s, std::size_t pos, char32_t* cpOut = nullptr)
{
    const auto b0 = static_cast<unsigned char>(s[pos]);
    std::size_t len = 0;
    char32_t cp = 0, min = 0;
    if (b0 < 0x80) { if (cpOut) *cpOut = b0; return 1; }
    if ((b0 & 0xE0) == 0xC0) { len = 2; cp = b0 & 0x1F; min = 0x80; }
    else if ((b0 & 0xF0) == 0xE0) { len = 3; cp = b0 & 0x0F; min = 0x800; }
    else if ((b0 & 0xF8) == 0xF0) { len = 4; cp = b0 & 0x07; min = 0x10000; }
    else return 0;
    if (pos + len > s.size()) return 0;
    for (std::size_t k = 1; k < len; ++k) {
        const auto b = static_cast<unsigned char>(s[pos + k]);
        if ((b & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (b & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    if (cpOut) *cpOut = cp;
    return len;
}

inline Unit UnitAt(std::string_view s, std::size_t pos)
{
    Unit u;
    u.pos = pos;
    char32_t cp = 0;
    const std::size_t len = WellFormedLength(s, pos, &cp);
    if (len == 0) {
        u.len = 1;
        u.width = 1;
        u.cp = static_cast<unsigned char>(s[pos]);
        u.valid = false;
        return u;
    }
    u.len = len;
    u.cp = cp;
    u.width = platform::SjisCharWidth(s, pos);
    return u;
}

template <typename F>
void ForEachUnit(std::string_view s, F&& f)
{
    for (std::size_t pos = 0; pos < s.size();) {
        const Unit u = UnitAt(s, pos);
        f(u);
        pos += u.len;
    }
}

// Appends the UTF-8 form of a code point.
inline void AppendUtf8(std::string& out, char32_t cp)
{
    if (cp < 0x80) out += static_cast<char>(cp);
    else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

}  // namespace textunits
