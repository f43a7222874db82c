/*
 * Turns bytes into Base64 text and back, three bytes to four characters. Encode and Decode do the
 * grouping and leave single characters to EncodeChar and DecodeChar, which are each other's
 * inverse for 0 to 63. No state is shared between calls.
 */
#include "comm/relay/pz_conv.h"

char TxPzConv::EncodeChar(std::uint8_t v)
{
    if (v < 26) return static_cast<char>('A' + v);
    if (v < 52) return static_cast<char>('a' + (v - 26));
    if (v < 62) return static_cast<char>('0' + (v - 52));
    if (v == 62) return '+';
    if (v == 63) return '/';
    return '=';
}

std::uint8_t TxPzConv::DecodeChar(char c)
{
    if (c >= 'A' && c <= 'Z') return static_cast<std::uint8_t>(c - 'A');
    if (c >= 'a' && c <= 'z') return static_cast<std::uint8_t>(c - 'a' + 26);
    if (c >= '0' && c <= '9') return static_cast<std::uint8_t>(c - '0' + 52);
    if (c == '+') return 62;
    if (c == '/') return 63;
    return 64;
}

std::string TxPzConv::Encode(std::string_view text)
{
    std::string out;
    out.reserve((text.size() + 2) / 3 * 4);
    std::size_t i = 0;
    // Without the unsigned cast a byte from 0x80 up could be negative and spoil the higher bits of
    // the group.
    auto byte = [&](std::size_t k) { return static_cast<std::uint8_t>(text[k]); };
    for (; i + 3 <= text.size(); i += 3) {
        const std::uint32_t g = (byte(i) << 16) | (byte(i + 1) << 8) | byte(i + 2);
        out += EncodeChar((g >> 18) & 63);
        out += EncodeChar((g >> 12) & 63);
        out += EncodeChar((g >> 6) & 63);
        out += EncodeChar(g & 63);
    }
    const std::size_t rest = text.size() - i;
    // One byte left gives two characters and "==": "M" (77) splits into 19 and 16, so "TQ==".
    if (rest == 1) {
        const std::uint32_t g = byte(i) << 16;
        out += EncodeChar((g >> 18) & 63);
        out += EncodeChar((g >> 12) & 63);
        out += "==";
    } else if (rest == 2) {
        const std::uint32_t g = (byte(i) << 16) | (byte(i + 1) << 8);
        out += EncodeChar((g >> 18) & 63);
        out += EncodeChar((g >> 12) & 63);
        out += EncodeChar((g >> 6) & 63);
        out += '=';
    }
    return out;
}

std::string TxPzConv::Decode(std::string_view text)
{
    std::string out;
    for (std::size_t i = 0; i + 4 <= text.size(); i += 4) {
        // The mask turns 64, the mark for a foreign character, into 0. "TQ==" gives 19, 16, 0, 0,
        // hence the bytes 77, 0, 0, of which only "M" is kept.
        const std::uint8_t a = DecodeChar(text[i]) & 63, b = DecodeChar(text[i + 1]) & 63,
                           c = DecodeChar(text[i + 2]) & 63, d = DecodeChar(text[i + 3]) & 63;
        const auto b1 = static_cast<char>((a << 2) | (b >> 4));
        const auto b2 = static_cast<char>(((b & 15) << 4) | (c >> 2));
        const auto b3 = static_cast<char>(((c & 3) << 6) | d);
        // The first byte is added even when it is zero, so each whole group yields at least one
        // byte.
        out += b1;
        if (b2 != 0) out += b2;
        if (b3 != 0) out += b3;
    }
    return out;
}
