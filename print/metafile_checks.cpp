#include "print/metafile_checks.h"

#include <cstdint>

namespace {

const char* const kNotEmf = "EMFの形式ではありません";
const char* const kNotWmf = "WMFの形式ではありません";
const char* const kCut = "ファイルが途中で切れています";

// Little-endian fields of a byte range; reads past its end give 0 (the
// callers check the sizes first).
class Bytes {
public:
    explicit Bytes(std::string_view bytes) : b_(bytes) {}
    std::uint64_t U16(std::uint64_t at) const { return Get(at, 2); }
    std::uint64_t U32(std::uint64_t at) const { return Get(at, 4); }
    std::int64_t S32(std::uint64_t at) const { return static_cast<std::int32_t>(static_cast<std::uint32_t>(U32(at))); }
    std::uint64_t Size() const { return b_.size(); }

private:
    std::uint64_t Get(std::uint64_t at, unsigned n) const
    {
        if (at + n > b_.size()) return 0;
        std::uint64_t v = 0;
        for (unsigned i = 0; i < n; ++i) v |= static_cast<std::uint64_t>(static_cast<unsigned char>(b_[at + i])) << (8 * i);
        return v;
    }
    std::string_view b_;
};

std::string Broken(const std::string& kind, std::uint64_t offset, const char* what)
{
    return kind + "の" + std::to_string(offset) + "バイト目の記録が壊れています（" + what + "）";
}

// ---- EMF ----

// A part of the record at offset off of cb bytes lies inside its size (0 bytes: nothing).
bool Inside(std::uint64_t off, std::uint64_t cb, std::uint64_t size, std::uint64_t from = 8)
{
    return cb == 0 || (off >= from && off <= size && cb <= size - off);
}

// The bitmap of a record: its header and colour table inside cbBmi, its
// uncompressed rows inside cbBits.
bool BitmapFits(const Bytes& r, std::uint64_t size, std::uint64_t offBmi, std::uint64_t cbBmi, std::uint64_t offBits,
                std::uint64_t cbBits)
{
    if (!Inside(offBmi, cbBmi, size) || !Inside(offBits, cbBits, size)) return false;
    if (cbBmi == 0) return cbBits == 0;
    const std::uint64_t headerSize = r.U32(offBmi);
    if (cbBmi < 40 || headerSize < 40 || headerSize > cbBmi) return false;
    const std::int64_t width = r.S32(offBmi + 4), height = r.S32(offBmi + 8);
    const std::uint64_t bits = r.U16(offBmi + 14), compression = r.U32(offBmi + 16), used = r.U32(offBmi + 32);
    const std::uint64_t w = static_cast<std::uint64_t>(width < 0 ? -width : width);
    const std::uint64_t h = static_cast<std::uint64_t>(height < 0 ? -height : height);
    if (w > (1u << 16) || h > (1u << 16)) return false;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) return false;
    const std::uint64_t colours = used != 0 ? used : (bits <= 8 ? (1u << bits) : 0);
    if (colours > (1u << 16) || headerSize + 4 * colours > cbBmi) return false;
    const std::uint64_t stride = (w * bits + 31) / 32 * 4;
    return compression != 0 || stride * h <= cbBits;
}

// The region data (a header of 32 bytes, then nCount rectangles) at off, cb bytes long.
bool RegionFits(const Bytes& r, std::uint64_t size, std::uint64_t off, std::uint64_t cb)
{
    if (!Inside(off, cb, size)) return false;
    return cb == 0 || (cb >= 32 && 32 + 16 * r.U32(off + 8) <= cb);
}

// What one EMF record of type t and size bytes at r holds, "" when it fits.
const char* EmfRecordFault(const Bytes& r, std::uint64_t t, std::uint64_t size)
{
    auto atLeast = [&](std::uint64_t n) { return size >= n; };
    auto bitmap = [&](std::uint64_t at) {
        return BitmapFits(r, size, r.U32(at), r.U32(at + 4), r.U32(at + 8), r.U32(at + 12));
    };
    switch (t) {
    case 2: case 3: case 4: case 5: case 6:   // POLYBEZIER, POLYGON, POLYLINE, POLYBEZIERTO, POLYLINETO
        return atLeast(28) && 28 + 8 * r.U32(24) <= size ? "" : "点の数";
    case 85: case 86: case 87: case 88: case 89:   // the same with 16-bit points
        return atLeast(28) && 28 + 4 * r.U32(24) <= size ? "" : "点の数";
    case 56: return atLeast(28) && 28 + 9 * r.U32(24) <= size ? "" : "点の数";   // POLYDRAW
    case 92: return atLeast(28) && 28 + 5 * r.U32(24) <= size ? "" : "点の数";   // POLYDRAW16
    case 7: case 8: case 90: case 91: {   // POLYPOLYLINE, POLYPOLYGON (16)
        if (!atLeast(32)) return "点の数";
        const std::uint64_t polys = r.U32(24), points = r.U32(28), unit = t >= 90 ? 4 : 8;
        if (32 + 4 * polys + unit * points > size) return "点の数";
        std::uint64_t sum = 0;
        for (std::uint64_t i = 0; i < polys; ++i) sum += r.U32(32 + 4 * i);
        return sum <= points ? "" : "点の数";
    }
    case 83: case 84: {   // EXTTEXTOUTA, EXTTEXTOUTW: the characters at 44, 48; their spacing at 72
        if (!atLeast(76)) return "文字";
        const std::uint64_t n = r.U32(44), options = r.U32(52);
        if (!Inside(r.U32(48), n * (t == 84 ? 2 : 1), size)) return "文字";
        return r.U32(72) == 0 || Inside(r.U32(72), n * ((options & 0x2000) ? 8 : 4), size) ? "" : "文字の間隔";
    }
    case 108: {   // SMALLTEXTOUT
        if (!atLeast(36)) return "文字";
        const std::uint64_t n = r.U32(16), options = r.U32(20);
        const std::uint64_t start = 36 + ((options & 0x100) ? 0 : 16);
        return start + n * ((options & 0x200) ? 1 : 2) <= size ? "" : "文字";
    }
    case 82: return atLeast(104) ? "" : "フォント";   // EXTCREATEFONTINDIRECTW: a whole LOGFONT
    case 95:   // EXTCREATEPEN: its bitmap at 12, its style entries at 48
        return atLeast(52) && bitmap(12) && 52 + 4 * r.U32(48) <= size ? "" : "ペン";
    case 70: return atLeast(12) && 12 + r.U32(8) <= size ? "" : "注釈";   // GDICOMMENT
    case 75: return atLeast(16) && RegionFits(r, size, 16, r.U32(8)) ? "" : "領域";   // EXTSELECTCLIPRGN
    case 71: return atLeast(32) && RegionFits(r, size, 32, r.U32(24)) ? "" : "領域";   // FILLRGN
    case 72: return atLeast(40) && RegionFits(r, size, 40, r.U32(24)) ? "" : "領域";   // FRAMERGN
    case 73: case 74: return atLeast(28) && RegionFits(r, size, 28, r.U32(24)) ? "" : "領域";   // INVERTRGN, PAINTRGN
    case 49: return atLeast(16) && 16 + 4 * r.U16(14) <= size ? "" : "パレット";   // CREATEPALETTE
    case 50: return atLeast(20) && 20 + 4 * r.U32(16) <= size ? "" : "パレット";   // SETPALETTEENTRIES
    case 14: return atLeast(20) && Inside(r.U32(12), 4 * r.U32(8), size) ? "" : "パレット";   // EOF
    default: break;
    }
    // The records of bitmaps: the least size and where their offset and size
    // fields (the header's, then the bits') start; a mask bitmap's too.
    static constexpr struct {
        std::uint64_t type, least, first, mask;
    } bitmaps[] = {
        {76, 100, 84, 0},     // BITBLT
        {77, 108, 84, 0},     // STRETCHBLT
        {78, 128, 84, 112},   // MASKBLT
        {79, 140, 96, 124},   // PLGBLT
        {80, 76, 48, 0},      // SETDIBITSTODEVICE
        {81, 80, 48, 0},      // STRETCHDIBITS
        {93, 32, 16, 0},      // CREATEMONOBRUSH
        {94, 32, 16, 0},      // CREATEDIBPATTERNBRUSHPT
    };
    for (const auto& b : bitmaps)
        if (b.type == t) return atLeast(b.least) && bitmap(b.first) && (b.mask == 0 || bitmap(b.mask)) ? "" : "ビットマップ";
    return "";
}

// ---- WMF ----

// What one WMF record of function f and size bytes at r holds, "" when it fits.
const char* WmfRecordFault(const Bytes& r, std::uint64_t f, std::uint64_t size)
{
    switch (f) {
    case 0x0324: case 0x0325:   // POLYGON, POLYLINE
        return size >= 8 && 8 + 4 * r.U16(6) <= size ? "" : "点の数";
    case 0x0538: {   // POLYPOLYGON
        if (size < 8) return "点の数";
        const std::uint64_t polys = r.U16(6);
        if (8 + 2 * polys > size) return "点の数";
        std::uint64_t points = 0;
        for (std::uint64_t i = 0; i < polys; ++i) points += r.U16(8 + 2 * i);
        return 8 + 2 * polys + 4 * points <= size ? "" : "点の数";
    }
    case 0x0521: {   // TEXTOUT: length, the string padded to a word, y, x
        const std::uint64_t n = r.U16(6);
        return size >= 8 && 8 + (n + 1) / 2 * 2 + 4 <= size ? "" : "文字";
    }
    case 0x0A32: {   // EXTTEXTOUT: y, x, length, options, a rectangle when clipped or opaque, the string
        if (size < 14) return "文字";
        const std::uint64_t n = r.U16(10), options = r.U16(12);
        const std::uint64_t start = 14 + ((options & 0x0006) ? 8 : 0);
        return start + n <= size ? "" : "文字";
    }
    default: return "";
    }
}

}  // namespace

std::string EmfStructureFault(std::string_view emf)
{
    // EMR_HEADER: type 1, its size, the signature " EMF" at 40, the file's
    // length at 48, the description (UTF-16 characters) at 60/64, the pixel
    // format at 88/92 when the header is that long.
    const Bytes b(emf);
    if (b.Size() < 88 || b.U32(0) != 1 || b.U32(40) != 0x464D4520) return kNotEmf;
    const std::uint64_t headerSize = b.U32(4), length = b.U32(48);
    if (length > b.Size()) return kCut;
    if (headerSize < 88 || headerSize % 4 != 0 || headerSize > length) return "EMFの見出しの長さが壊れています";
    const std::uint64_t descChars = b.U32(60), descOffset = b.U32(64);
    if (!Inside(descOffset, 2 * descChars, headerSize, 88)) return "EMFの見出しの説明文の位置が壊れています";
    if (headerSize >= 100 && !Inside(b.U32(92), b.U32(88), headerSize, 88))
        return "EMFの見出しのピクセル形式の位置が壊れています";
    for (std::uint64_t at = headerSize; at < length;) {
        if (length - at < 8) return kCut;
        const std::uint64_t type = b.U32(at), size = b.U32(at + 4);
        if (size < 8 || size % 4 != 0) return Broken("EMF", at, "長さ");
        if (size > length - at) return kCut;
        const char* fault = EmfRecordFault(Bytes(emf.substr(at, size)), type, size);
        if (*fault) return Broken("EMF", at, fault);
        if (type == 14) break;   // EOF
        at += size;
    }
    return {};
}

std::string WmfStructureFault(std::string_view wmf)
{
    // An optional placeable header of 22 bytes, then META_HEADER: type,
    // header words (9), version, the file's words, objects, the largest
    // record's words, members.
    const Bytes all(wmf);
    const std::uint64_t start = all.U32(0) == 0x9AC6CDD7 ? 22 : 0;
    if (all.Size() < start + 18) return kNotWmf;
    const Bytes b(wmf.substr(start));
    const std::uint64_t type = b.U16(0), version = b.U16(4);
    if ((type != 1 && type != 2) || b.U16(2) != 9 || (version != 0x0100 && version != 0x0300)) return kNotWmf;
    const std::uint64_t largest = b.U32(12);
    if (largest < 3 || 2 * largest > b.Size()) return "WMFの見出しの最大の記録の長さが壊れています";
    for (std::uint64_t at = 18;;) {
        if (at == b.Size()) return {};   // the file ends without an EOF record
        if (b.Size() - at < 6) return kCut;
        const std::uint64_t words = b.U32(at), function = b.U16(at + 4);
        if (words < 3 || words > largest) return Broken("WMF", start + at, "長さ");
        if (2 * words > b.Size() - at) return kCut;
        if (function == 0) return {};   // EOF
        const char* fault = WmfRecordFault(Bytes(wmf.substr(start + at, 2 * words)), function, 2 * words);
        if (*fault) return Broken("WMF", start + at, fault);
        at += 2 * words;
    }
}
