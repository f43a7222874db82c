// Bytes as Shift-JIS from outside and as UTF-8 from inside: the conversions
// and the byte widths of fixed-width fields.
#include "fuzz/fuzz_support.h"
#include "platform/sjis.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes = fuzz::Text(data, size);
    const std::string utf8 = platform::SjisToUtf8(bytes);
    std::string back;
    platform::TryUtf8ToSjis(utf8, back);
    platform::SjisByteLength(utf8);
    for (std::size_t pos = 0, len = 0; pos < utf8.size(); pos += len > 0 ? len : 1)
        platform::SjisCharWidth(utf8, pos, &len);
    // the same bytes taken as UTF-8
    std::string sjis;
    platform::TryUtf8ToSjis(bytes, sjis);
    platform::IsSjisEncodable(bytes);
    platform::ReplaceNonSjis(bytes, "?");
    platform::SjisByteLength(bytes);
    for (std::size_t pos = 0, len = 0; pos < bytes.size(); pos += len > 0 ? len : 1)
        platform::SjisCharWidth(bytes, pos, &len);
    return 0;
}
