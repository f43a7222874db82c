// Client library access, status handling and text conversion of the layer.
#include "platform/firebird/fb_environment.h"
#include "platform/firebird/fb_internal.h"
#include "platform/sjis.h"

#include <cctype>
#include <cstdlib>

namespace platform::fb::detail {

Firebird::IMaster* Master()
{
    static Firebird::IMaster* master = [] {
        PrepareFirebirdEnvironment();
        return Firebird::fb_get_master_interface();
    }();
    return master;
}

Firebird::IUtil* Util()
{
    static Firebird::IUtil* util = Master()->getUtilInterface();
    return util;
}

Firebird::IProvider* Provider()
{
    // The dispatcher routes "host:path" to the remote provider and a plain
    // path to the embedded engine. It lives as long as the process.
    static Firebird::IProvider* provider = Master()->getDispatcher();
    return provider;
}

Status::Status() : wrapper_(Master()->getStatus()) {}
Status::~Status() { wrapper_.dispose(); }

namespace {

bool IsValidUtf8(std::string_view s)
{
    std::size_t i = 0;
    while (i < s.size()) {
        const auto b = static_cast<unsigned char>(s[i]);
        std::size_t len = b < 0x80 ? 1 : (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : (b & 0xF8) == 0xF0 ? 4 : 0;
        if (len == 0 || (len == 2 && b < 0xC2) || i + len > s.size()) return false;
        for (std::size_t k = 1; k < len; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
        i += len;
    }
    return true;
}

// The UTF-8 character that starts at pos.
std::string Utf8CharAt(std::string_view s, std::size_t pos)
{
    std::size_t len = 1;
    const auto b = static_cast<unsigned char>(s[pos]);
    if ((b & 0xE0) == 0xC0) len = 2;
    else if ((b & 0xF0) == 0xE0) len = 3;
    else if ((b & 0xF8) == 0xF0) len = 4;
    return std::string(s.substr(pos, len));
}

}  // namespace

std::string ServerTextToUtf8(std::string_view text)
{
    if (IsValidUtf8(text)) return std::string(text);
    return SjisToUtf8(text);
}

std::string ToConnectionText(std::string_view utf8, const std::string& where)
{
    std::string out;
    try {
        out = Utf8ToSjis(utf8);
    } catch (const SjisEncodeError& e) {
        ThrowStatusError(kIscTransliterationFailed,
                         where + ": 文字「" + e.Character() + "」はShift-JISで表せないため保存できません。");
    }
    // Firebird's SJIS_0208 holds JIS X 0208 with the NEC rows, but refuses
    // lead bytes F0-FC (user-defined area and the IBM extension rows).
    std::size_t utf8Pos = 0;
    for (std::size_t i = 0; i < out.size();) {
        const auto b = static_cast<unsigned char>(out[i]);
        const std::size_t width = IsSjisLeadByte(b) ? 2 : 1;
        std::size_t charLen = 1;
        SjisCharWidth(utf8, utf8Pos, &charLen);
        if (b >= 0xF0 && b <= 0xFC) {
            ThrowStatusError(kIscTransliterationFailed,
                             where + ": 文字「" + Utf8CharAt(utf8, utf8Pos) +
                                 "」はデータベースの文字コード(SJIS_0208)で表せないため保存できません。");
        }
        i += width;
        utf8Pos += charLen;
    }
    return out;
}

std::string UpperAscii(std::string_view s)
{
    std::string r(s);
    for (char& c : r)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return r;
}

}  // namespace platform::fb::detail
