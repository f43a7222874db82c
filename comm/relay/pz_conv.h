#pragma once
// TxPzConv: the Base64 coder of the communication form (standard alphabet,
// "=" padding) with the decoder's own quirks, which the relay server's data
// names rely on.
#include <cstdint>
#include <string>
#include <string_view>

enum class TJisByteCodeType { btAscii, btRoman };
enum class TJisKanaConvType { ktNone, ktZenWithDaku, ktZenSepaDaku };

class TxPzConv {
public:
    // Kept with the form; no operation reads them.
    TJisByteCodeType JisByteCodeType = TJisByteCodeType::btAscii;
    TJisKanaConvType JisKanaConvType = TJisKanaConvType::ktZenWithDaku;

    // Base64 of the bytes of text; "" for "".
    static std::string Encode(std::string_view text);
    // The bytes of a Base64 text, taken in whole groups of four (a shorter
    // tail is ignored). Any character outside the alphabet, "=" included,
    // counts as zero bits; the second and third byte of a group are kept
    // only when they are not zero, so padding (and a real zero byte in
    // those places) disappears.
    static std::string Decode(std::string_view text);

    // The character of a six-bit value; "=" for anything above 63.
    static char EncodeChar(std::uint8_t value);
    // The six-bit value of a character; 64 for one outside the alphabet.
    static std::uint8_t DecodeChar(char c);
};
