/*
 * Checks metafiles in two stages: first the structure of the bytes in memory, then the conversion
 * to SVG in a child process. The sample pictures are built record by record, and single fields are
 * then overwritten so that a count, size or offset contradicts the bytes present.
 * ConvertMetafileApart makes the structure check before the child, so a cut file gets its own
 * message. Faults come back in Error, and the failing child cases also expect an empty Svg.
 */
#include "platform/sjis.h"
#include "print/metafile_checks.h"
#include "print/metafile_child.h"
#include "tests/print/metafile_files.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>
#include <string>

namespace {

// Packs the values as 32-bit little-endian words, the form in which the EMF record bodies below
// are written.
std::string Le32s(std::initializer_list<std::uint32_t> values)
{
    LittleEndian out;
    for (std::uint32_t v : values) out.U32(v);
    return out.Bytes();
}

// Hostile fields of small pictures are found before a library sees them;
// the pictures the tests draw pass.
TEST(MetafileStructure, FieldsAreCheckedAgainstTheSize)
{
    const std::string emf = TwoColourEmf(), wmf = TwoColourWmf();
    // Offsets used in the rows: 48 is the file length, 60 and 64 are the description's character
    // count and offset, and 92 is the size of the first record, which follows the 88-byte header.
    auto emfWith = [&](std::size_t at, std::uint32_t v) {
        std::string e = emf;
        Put32(e, at, v);
        return e;
    };
    // The placeable header takes 22 bytes, so 22 + 12 is the largest-record field of the header
    // behind it, and 40 is the size of the first record.
    auto wmfWith = [&](std::size_t at, std::uint32_t v) {
        std::string w = wmf;
        Put32(w, at, v);
        return w;
    };
    const std::string bounds = Le32s({0, 0, 10, 10});
    // a 100 by 100 picture of 24 bits whose rows would need 30,000 bytes, in 4
    const std::string bitmapHeader = Le32s({40, 100, 100}) + std::string("\x01\x00\x18\x00", 4) + Le32s({0, 0, 0, 0, 0, 0});
    // Offsets count from the start of the record: 8 bytes of type and size, 16 of bounds and 56 of
    // fields put the bitmap header at 80 and its bits at 120. Those agree with the record, which
    // leaves the row bytes as the contradiction.
    const std::string stretchDib = bounds + Le32s({0, 0, 0, 0, 100, 100, 80, 40, 120, 4, 0, 0xCC0020, 10, 10}) +
                                   bitmapHeader + Le32s({0});
    // WMF: the POLYGON record of 1,000 points with two, the largest record made big enough
    std::string polygonWmf = wmf;
    {
        LittleEndian r;
        // Eight words: two of size, one of function, one of point count and four for the two
        // points.
        r.U32(8);
        r.U16(0x0324);
        r.U16(1000);
        for (unsigned v : {0, 0, 10, 10}) r.U16(v);
        // The last 6 bytes are the EOF record of three words, and the polygon has to come before
        // it.
        polygonWmf.insert(polygonWmf.size() - 6, r.Bytes());
        Put32(polygonWmf, 22 + 12, 8);
    }
    const struct {
        const char* name;
        bool emf;
        std::string bytes;
        bool sound;
    } cases[] = {
        {"EMF as the tests draw it", true, emf, true},
        {"EMF with a polyline of two points", true, EmfWithRecord(emf, 87, bounds + Le32s({2, 0, 0x000A000A})), true},
        {"EMF description past the end", true, emfWith(64, 1 << 20), true},   // no characters: nothing read
        {"EMF description of 16 characters past the end", true, [&] {
             // The same offset as in the row above, but now with characters to read there, so the
             // offset matters.
             std::string e = emfWith(64, 1 << 20);
             Put32(e, 60, 16);
             return e;
         }(), false},
        {"EMF description inside the records", true, [&] {
             // Offset 88 is where the first record begins, so a description there would overlap
             // it.
             std::string e = emfWith(64, 88);
             Put32(e, 60, 8);
             return e;
         }(), false},
        {"EMF header longer than the file", true, emfWith(4, 0x10000), false},
        {"EMF length past the end", true, emfWith(48, static_cast<std::uint32_t>(emf.size() + 4)), false},
        {"EMF record of 0 bytes", true, emfWith(92, 0), false},
        {"EMF record of 10 bytes", true, emfWith(92, 10), false},
        {"EMF record past the end", true, emfWith(92, 0x1000), false},
        {"EMF polyline of 1,000 points with two", true, EmfWithRecord(emf, 87, bounds + Le32s({1000, 0, 0})), false},
        {"EMF polypolygon counting more points than it has", true,
         EmfWithRecord(emf, 91, bounds + Le32s({1, 2, 50, 0, 0})), false},
        {"EMF text of 100 characters with one", true,
         EmfWithRecord(emf, 84, bounds + Le32s({1, 1, 1, 0, 0, 100, 76, 0, 0, 0, 0, 0, 0, 0, 0x41})), false},
        {"EMF bitmap rows past their bytes", true, EmfWithRecord(emf, 81, stretchDib), false},
        {"EMF cut short", true, emf.substr(0, 60), false},
        {"WMF as the tests draw it", false, TwoColourWmf(platform::Utf8ToSjis("日本")), true},
        {"WMF largest record of 2^31 words", false, wmfWith(22 + 12, 0x7FFFFFFF), false},
        {"WMF record longer than the largest", false, wmfWith(40, 1000), false},
        {"WMF header of 8 words", false, wmfWith(22 + 2, 8), false},
        {"WMF polygon of 1,000 points with two", false, polygonWmf, false},
        {"WMF cut within a record", false, wmf.substr(0, wmf.size() - 9), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // An empty string means that no fault was found; otherwise the text is printed when a row
        // fails.
        const std::string fault = c.emf ? EmfStructureFault(c.bytes) : WmfStructureFault(c.bytes);
        EXPECT_EQ(fault.empty(), c.sound) << fault;
    }
}

class MetafileChild : public ::testing::Test {
protected:
    hxtest::TempDir dir{"metafile"};
    // Writes the bytes into the test's own directory and returns the path, since the conversion
    // takes a file and not a buffer.
    std::string Picture(const std::string& name, const std::string& bytes)
    {
        hxtest::WriteFileBytes(dir / name, bytes);
        return dir / name;
    }
};

TEST_F(MetafileChild, ConvertsBothKinds)
{
    // The flag tells EMF (true) from WMF (false).
    const MetafileSvg emf = ConvertMetafileApart(Picture("a.emf", TwoColourEmf()), true);
    EXPECT_TRUE(emf.Error.empty()) << emf.Error;
    EXPECT_NE(emf.Svg.find("<svg"), std::string::npos);
    const MetafileSvg wmf = ConvertMetafileApart(Picture("a.wmf", TwoColourWmf(platform::Utf8ToSjis("日本"))), false);
    EXPECT_TRUE(wmf.Error.empty()) << wmf.Error;
    // The record holds the text in CP932, and the SVG must hold it as UTF-8.
    EXPECT_NE(wmf.Svg.find(">日本</text>"), std::string::npos);
    // the structure's fault, found before the child
    const MetafileSvg cut = ConvertMetafileApart(Picture("cut.wmf", TwoColourWmf().substr(0, 63)), false);
    // The 63 bytes are 40 of headers, two records of 10 and 3 more, so the third record ends
    // within its size field.
    EXPECT_EQ(cut.Error, "ファイルが途中で切れています");
    EXPECT_FALSE(ConvertMetafileApart(dir / "missing.emf", true).Error.empty());
}

// A child that crashes, hangs or grows past its memory is a failed conversion.
TEST_F(MetafileChild, FaultsOfTheChildAreFailures)
{
    const std::string file = Picture("a.emf", TwoColourEmf());
    const struct {
        const char* hook;
        int timeoutMs;
        const char* reason;
    } cases[] = {
        {"abort", kMetafileChildTimeoutMs, "異常終了"},
        {"sleep", 1000, "1秒で終わりませんでした"},
        // twice the memory limit: without the limit the child would answer a drawing
        {"allocate", kMetafileChildTimeoutMs, "メモリーが足りません"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hook);
        // The hook is set for one row at a time, and the child picks its fault from it.
        const hxtest::ScopedEnv env("HX_METAFILE_CHILD_TEST", c.hook);
        // The sleep row alone shortens the limit, and its 1000 ms appear in the message as 1秒. The
        // other rows keep the normal limit, so that the crash or the memory shortage is what ends
        // them.
        const MetafileSvg svg = ConvertMetafileApart(file, true, c.timeoutMs);
        EXPECT_TRUE(svg.Svg.empty());
        EXPECT_NE(svg.Error.find(c.reason), std::string::npos) << svg.Error;
    }
}

}  // namespace
