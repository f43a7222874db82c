#pragma once
// The program's own reversible text scrambler (not a cipher): each letter or
// digit is shifted inside a fixed 62-character alphabet by the running sum of
// the bytes of a key text, after the plain text has been padded to a fixed
// length with the filler letters "A", "B", ... "Z", "A", ...
//
// Texts and the key hold at most 255 bytes and end at their first zero
// character. A character outside the alphabet ends the output there.
#include <string>
#include <string_view>

// The alphabet: A-Z, a-z and 0-9, each once, in this program's own order.
// Values scrambled by another program decode only when its order (and key)
// are the same.
inline constexpr std::string_view EasyEncodeAlphabet = "5mZU8sAtd6KpTDYN0LXkyMxbzn79Buqr2cJeal4GvPCS1FQjEOwI3iVohgRfHW";

struct TEasyEncodeInfo {
    int TargetLen = 0;   // length the plain text is padded to before encoding
    int OrigLen = 0;     // length of the real plain text; decoding stops after it (negative: no limit)
    std::string Key;     // each byte (in Shift-JIS) takes part in the running sum
    std::string Plain;
    std::string Coded;
};

// TargetLen, OrigLen, Plain and Coded emptied; the key stays.
void InitEasyEncodeInfo(TEasyEncodeInfo& info);
// Coded from Plain (left padded to TargetLen in Plain), Key; True.
bool EasyEncode(TEasyEncodeInfo& info);
// Plain from Coded, Key and OrigLen; True.
bool EasyDecode(TEasyEncodeInfo& info);
