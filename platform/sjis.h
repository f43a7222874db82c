#pragma once
// Shift-JIS at the edges: text is UTF-8 inside the program and CP932 (the
// Windows code page, which holds ～ ① ㈱ that plain SHIFT_JIS lacks) in files,
// databases and on the wire.
#include <stdexcept>
#include <string>
#include <string_view>

namespace platform {

// Raised where text is written and a character has no CP932 form.
class SjisEncodeError : public std::runtime_error {
public:
    SjisEncodeError(std::string character, std::size_t offset);
    const std::string& Character() const { return character_; }   // the UTF-8 text of the character
    std::size_t Offset() const { return offset_; }                 // its byte offset in the input
private:
    std::string character_;
    std::size_t offset_;
};

// UTF-8 to CP932 bytes; throws SjisEncodeError for a character CP932 cannot hold
// and for invalid UTF-8.
std::string Utf8ToSjis(std::string_view utf8);
// As above, but reports failure instead of throwing.
bool TryUtf8ToSjis(std::string_view utf8, std::string& out);
// CP932 bytes to UTF-8. A byte sequence that is not CP932 becomes U+FFFD
// (one per bad byte), so reading never fails.
std::string SjisToUtf8(std::string_view sjis);
// True when every character of the UTF-8 text has a CP932 form.
bool IsSjisEncodable(std::string_view utf8);
// The UTF-8 text with every character that has no CP932 form (and every byte
// of invalid UTF-8) replaced by replacement, so that Utf8ToSjis cannot fail.
std::string ReplaceNonSjis(std::string_view utf8, std::string_view replacement);

// The one byte-length rule of every fixed-width text: the number of bytes the
// UTF-8 text takes in CP932. ASCII, half-width katakana, ¥ and ‾ count 1; any
// other character counts 2 (also one CP932 cannot hold, which a writer refuses).
std::size_t SjisByteLength(std::string_view utf8);
// Byte length in CP932 of one UTF-8 character starting at utf8[pos], and the
// number of UTF-8 bytes it spans.
std::size_t SjisCharWidth(std::string_view utf8, std::size_t pos, std::size_t* utf8Len = nullptr);
// True for a CP932 lead byte (0x81-0x9F, 0xE0-0xFC).
constexpr bool IsSjisLeadByte(unsigned char b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

}  // namespace platform
