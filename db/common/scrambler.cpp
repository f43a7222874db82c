/*
 * Shifts text inside the 62-character alphabet by a running sum of key bytes, and back again. Both
 * directions build the sum in the same way, so a text returns only with the same key. EasyEncode
 * pads Plain before coding; EasyDecode uses OrigLen to leave the padding off again.
 */
#include "db/common/scrambler.h"

#include "platform/sjis.h"

namespace {

constexpr std::size_t kMaxText = 255;   // a 256-byte work buffer with its final zero
constexpr int kAlphabetSize = 62;
static_assert(EasyEncodeAlphabet.size() == kAlphabetSize);

// The text as it fits the work buffer: up to the first zero, at most 255 bytes.
std::string WorkText(std::string_view s)
{
    s = s.substr(0, s.find('\0'));
    return std::string(s.substr(0, kMaxText));
}

std::string KeyBytes(const std::string& key)
{
    std::string bytes;
    // A key that cannot be turned into Shift-JIS is used with its bytes as they are.
    if (!platform::TryUtf8ToSjis(key, bytes)) bytes = key;
    return WorkText(bytes);
}

int IndexOf(char c)
{
    const std::size_t i = EasyEncodeAlphabet.find(c);
    return i == std::string_view::npos ? -1 : static_cast<int>(i);
}

}  // namespace

void InitEasyEncodeInfo(TEasyEncodeInfo& info)
{
    info.TargetLen = 0;
    info.OrigLen = 0;
    info.Plain.clear();
    info.Coded.clear();
}

bool EasyEncode(TEasyEncodeInfo& info)
{
    std::string plain = info.Plain;
    // Adds TargetLen - OrigLen letters, whatever the real length of Plain; none when the
    // difference is zero or negative.
    for (int n = 0; n < info.TargetLen - info.OrigLen; ++n) plain += static_cast<char>('A' + n % 26);
    plain = WorkText(plain);
    const std::string key = KeyBytes(info.Key);
    std::string coded;
    unsigned long sum = 0;
    std::size_t j = 0;
    for (char c : plain) {
        // The key starts over at its end, but the sum goes on growing.
        if (j >= key.size()) j = 0;
        if (!key.empty()) sum += static_cast<unsigned char>(key[j]);
        const int s = IndexOf(c);
        if (s < 0) break;
        coded += EasyEncodeAlphabet[(sum + static_cast<unsigned long>(s)) % kAlphabetSize];
        ++j;
    }
    info.Plain = plain;
    info.Coded = coded;
    return true;
}

bool EasyDecode(TEasyEncodeInfo& info)
{
    const std::string coded = WorkText(info.Coded);
    const std::string key = KeyBytes(info.Key);
    std::string plain;
    unsigned long sum = 0;
    std::size_t j = 0;
    // A negative OrigLen never equals i, so the whole text is decoded.
    for (std::size_t i = 0; i < coded.size() && static_cast<long>(i) != info.OrigLen; ++i) {
        if (j >= key.size()) j = 0;
        if (!key.empty()) sum += static_cast<unsigned char>(key[j]);
        const int t = IndexOf(coded[i]);
        if (t < 0) break;
        // With sum 97 and index 30, encoding gives 127 % 62 = 3. Here 3 - 35 = -32, and adding 62
        // brings back 30.
        const long p = ((static_cast<long>(t) - static_cast<long>(sum % kAlphabetSize)) % kAlphabetSize + kAlphabetSize) % kAlphabetSize;
        plain += EasyEncodeAlphabet[static_cast<std::size_t>(p)];
        ++j;
    }
    info.Plain = plain;
    return true;
}
