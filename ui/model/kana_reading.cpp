/*
 * Builds a kana reading piece by piece and shapes it for output. Preedit remembers the latest
 * all-kana text, Commit chooses between that and the result, and KanaOf converts the collected
 * reading and cuts it to a byte limit.
 */
#include "ui/model/kana_reading.h"

#include "platform/kana_map.h"
#include "platform/sjis.h"
#include "ui/model/halvex_edit_model.h"

bool IsAllKana(const std::string& utf8)
{
    std::u32string s = ToU32(utf8);
    if (s.empty()) return false;
    for (char32_t c : s) {
        const bool kana = (c >= 0x3041 && c <= 0x309F) || (c >= 0x30A0 && c <= 0x30FF) || (c >= 0xFF65 && c <= 0xFF9F);
        if (!kana) return false;
    }
    return true;
}

void KanaReadingCollector::Clear()
{
    reading_.clear();
    lastKana_.clear();
}

void KanaReadingCollector::Typed(char32_t ch)
{
    if (ch > 31) reading_ += ToUtf8(std::u32string(1, ch));
}

void KanaReadingCollector::Preedit(const std::string& utf8)
{
    // Anything else, the empty string included, leaves the former kana in place for Commit.
    if (IsAllKana(utf8)) lastKana_ = utf8;
}

std::string KanaReadingCollector::Commit(const std::string& utf8)
{
    std::string piece;
    if (IsAllKana(utf8) || lastKana_.empty()) piece = utf8;
    else piece = lastKana_;
    // Cleared so that the next composition cannot pick up this one's kana.
    lastKana_.clear();
    reading_ += piece;
    return piece;
}

std::string KanaOf(const std::string& reading, bool halfWidth, std::size_t maxBytes)
{
    std::string k = platform::ToKatakana(reading);
    if (halfWidth) k = platform::ToHalfWidth(k);
    if (platform::SjisByteLength(k) <= maxBytes) return k;
    std::string out;
    std::size_t bytes = 0;
    for (std::size_t i = 0; i < k.size();) {
        std::size_t len = 0;
        std::size_t w = platform::SjisCharWidth(k, i, &len);
        // Stops before a character that would not fit: three double-byte characters with maxBytes
        // 5 give two, 4 bytes.
        if (bytes + w > maxBytes) break;
        bytes += w;
        out.append(k, i, len);
        i += len;
    }
    return out;
}
