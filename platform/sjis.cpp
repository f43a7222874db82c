#include "platform/sjis.h"

#include <cerrno>
#include <iconv.h>
#include <memory>

namespace platform {
namespace {

// One converter per direction and thread; iconv_open is not cheap.
class Converter {
public:
    Converter(const char* to, const char* from) : cd_(iconv_open(to, from))
    {
        if (cd_ == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error(std::string("iconv_open failed: ") + from + " -> " + to);
    }
    ~Converter() { iconv_close(cd_); }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    // Converts the whole input in one call into out (appended); false when
    // it stops early (then out is as it was and the state is reset).
    // CP932 to UTF-8 keeps no shift state, so no reset or flush is needed
    // around a complete conversion.
    bool RunWhole(std::string_view in, std::string& out)
    {
        const std::size_t start = out.size();
        out.resize(start + in.size() * 3);   // one CP932 byte gives at most three UTF-8 bytes
        char* src = const_cast<char*>(in.data());
        std::size_t srcLeft = in.size();
        char* dst = out.data() + start;
        std::size_t dstLeft = in.size() * 3;
        const std::size_t r = iconv(cd_, &src, &srcLeft, &dst, &dstLeft);
        if (r == static_cast<std::size_t>(-1) || srcLeft != 0) {
            out.resize(start);
            iconv(cd_, nullptr, nullptr, nullptr, nullptr);
            return false;
        }
        out.resize(static_cast<std::size_t>(dst - out.data()));
        return true;
    }

    // Converts as far as possible; returns the input offset where it stopped
    // (size of input when complete).
    std::size_t Run(std::string_view in, std::string& out)
    {
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        char* src = const_cast<char*>(in.data());
        std::size_t srcLeft = in.size();
        char buf[4096];
        while (srcLeft > 0) {
            char* dst = buf;
            std::size_t dstLeft = sizeof buf;
            const std::size_t r = iconv(cd_, &src, &srcLeft, &dst, &dstLeft);
            out.append(buf, static_cast<std::size_t>(dst - buf));
            if (r == static_cast<std::size_t>(-1) && errno != E2BIG) break;
        }
        char* dst = buf;
        std::size_t dstLeft = sizeof buf;
        iconv(cd_, nullptr, nullptr, &dst, &dstLeft);
        out.append(buf, static_cast<std::size_t>(dst - buf));
        return in.size() - srcLeft;
    }

private:
    iconv_t cd_;
};

Converter& ToSjis()
{
    thread_local Converter c("CP932", "UTF-8");
    return c;
}

Converter& FromSjis()
{
    thread_local Converter c("UTF-8", "CP932");
    return c;
}

std::size_t Utf8SeqLen(unsigned char b)
{
    if (b < 0x80) return 1;
    if ((b & 0xE0) == 0xC0) return 2;
    if ((b & 0xF0) == 0xE0) return 3;
    if ((b & 0xF8) == 0xF0) return 4;
    return 1;
}

char32_t DecodeAt(std::string_view s, std::size_t pos, std::size_t len)
{
    const auto b = static_cast<unsigned char>(s[pos]);
    if (len == 1) return b;
    char32_t cp = b & (0xFF >> (len + 1));
    for (std::size_t k = 1; k < len && pos + k < s.size(); ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[pos + k]) & 0x3F);
    return cp;
}

}  // namespace

SjisEncodeError::SjisEncodeError(std::string character, std::size_t offset)
    : std::runtime_error("文字「" + character + "」はShift-JISで表せません。"), character_(std::move(character)), offset_(offset)
{
}

bool TryUtf8ToSjis(std::string_view utf8, std::string& out)
{
    out.clear();
    return ToSjis().Run(utf8, out) == utf8.size();
}

std::string Utf8ToSjis(std::string_view utf8)
{
    std::string out;
    const std::size_t stop = ToSjis().Run(utf8, out);
    if (stop != utf8.size()) {
        const std::size_t len = std::min(Utf8SeqLen(static_cast<unsigned char>(utf8[stop])), utf8.size() - stop);
        throw SjisEncodeError(std::string(utf8.substr(stop, len)), stop);
    }
    return out;
}

bool IsSjisEncodable(std::string_view utf8)
{
    std::string out;
    return TryUtf8ToSjis(utf8, out);
}

std::string ReplaceNonSjis(std::string_view utf8, std::string_view replacement)
{
    std::string out;
    if (TryUtf8ToSjis(utf8, out)) return std::string(utf8);
    out.clear();
    for (std::size_t i = 0; i < utf8.size();) {
        std::size_t len = 1;
        SjisCharWidth(utf8, i, &len);
        len = std::max<std::size_t>(1, std::min(len, utf8.size() - i));
        const std::string_view part = utf8.substr(i, len);
        std::string bytes;
        if (TryUtf8ToSjis(part, bytes)) out += part;
        else out += replacement;
        i += len;
    }
    return out;
}

std::string SjisToUtf8(std::string_view sjis)
{
    // ASCII is the same in both (CP932 keeps 0x5C and 0x7E as ASCII).
    bool ascii = true;
    for (const char c : sjis)
        if (static_cast<unsigned char>(c) >= 0x80) {
            ascii = false;
            break;
        }
    if (ascii) return std::string(sjis);
    std::string out;
    if (FromSjis().RunWhole(sjis, out)) return out;
    std::size_t pos = 0;
    while (pos < sjis.size()) {
        pos += FromSjis().Run(sjis.substr(pos), out);
        if (pos < sjis.size()) {
            out += "\xEF\xBF\xBD";   // U+FFFD for the byte that could not be read
            ++pos;
        }
    }
    return out;
}

std::size_t SjisCharWidth(std::string_view utf8, std::size_t pos, std::size_t* utf8Len)
{
    std::size_t len = std::min(Utf8SeqLen(static_cast<unsigned char>(utf8[pos])), utf8.size() - pos);
    if (utf8Len) *utf8Len = len;
    const char32_t cp = DecodeAt(utf8, pos, len);
    if (cp < 0x80 || (cp >= 0xFF61 && cp <= 0xFF9F) || cp == 0x00A5 || cp == 0x203E) return 1;
    return 2;
}

std::size_t SjisByteLength(std::string_view utf8)
{
    std::size_t total = 0;
    for (std::size_t pos = 0; pos < utf8.size();) {
        std::size_t len = 1;
        total += SjisCharWidth(utf8, pos, &len);
        pos += len;
    }
    return total;
}

}  // namespace platform
