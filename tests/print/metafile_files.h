#pragma once
// Small Windows metafiles for the renderer's tests, written record by record:
// the left half of the picture red, the right half cyan, no outline.
#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <string>

class LittleEndian {
public:
    void U16(unsigned v)
    {
        bytes_ += static_cast<char>(v & 0xFF);
        bytes_ += static_cast<char>((v >> 8) & 0xFF);
    }
    void U32(std::uint32_t v)
    {
        U16(v & 0xFFFF);
        U16(v >> 16);
    }
    std::string& Bytes() { return bytes_; }

private:
    std::string bytes_;
};

// A placeable WMF of 100 by 100 logical units; text (CP932) is written at
// the top left when given.
inline std::string TwoColourWmf(const std::string& text = {})
{
    LittleEndian records;
    unsigned words = 9, largest = 0;   // the header's 9 words come first
    auto record = [&](unsigned function, std::initializer_list<unsigned> params) {
        const unsigned size = 3 + static_cast<unsigned>(params.size());
        records.U32(size);
        records.U16(function);
        for (unsigned p : params) records.U16(p);
        words += size;
        largest = std::max(largest, size);
    };
    record(0x020B, {0, 0});                    // SETWINDOWORG y, x
    record(0x020C, {100, 100});                // SETWINDOWEXT y, x
    record(0x02FA, {5, 0, 0, 0, 0});           // CREATEPENINDIRECT: null pen
    record(0x012D, {0});                       // SELECTOBJECT
    record(0x02FC, {0, 0x00FF, 0x0000, 0});    // CREATEBRUSHINDIRECT: solid red
    record(0x012D, {1});
    record(0x041B, {100, 50, 0, 0});           // RECTANGLE bottom, right, top, left
    record(0x01F0, {1});                       // DELETEOBJECT
    record(0x02FC, {0, 0xFF00, 0x00FF, 0});    // solid cyan
    record(0x012D, {1});
    record(0x041B, {100, 100, 0, 50});
    if (!text.empty()) {
        // TEXTOUT: length, the bytes padded to a word, y, x
        const unsigned size = 3 + 1 + static_cast<unsigned>((text.size() + 1) / 2) + 2;
        records.U32(size);
        records.U16(0x0521);
        records.U16(static_cast<unsigned>(text.size()));
        records.Bytes() += text;
        if (text.size() % 2) records.Bytes() += '\0';
        records.U16(10);
        records.U16(10);
        words += size;
        largest = std::max(largest, size);
    }
    record(0x0000, {});                        // EOF

    LittleEndian file;
    file.U32(0x9AC6CDD7);                      // placeable header: key, handle, box, units per inch
    file.U16(0);
    for (unsigned v : {0, 0, 100, 100}) file.U16(v);
    file.U16(1440);
    file.U32(0);
    unsigned checksum = 0;
    const std::string& head = file.Bytes();
    for (std::size_t i = 0; i < 20; i += 2)
        checksum ^= static_cast<unsigned char>(head[i]) | (static_cast<unsigned char>(head[i + 1]) << 8);
    file.U16(checksum);
    file.U16(1);                               // META_HEADER: disk file, 9 words, version 3
    file.U16(9);
    file.U16(0x0300);
    file.U32(words);
    file.U16(2);                               // objects
    file.U32(largest);
    file.U16(0);
    return file.Bytes() + records.Bytes();
}

// An EMF of 100 by 100 device pixels.
inline std::string TwoColourEmf()
{
    LittleEndian records;
    std::uint32_t count = 1;   // the header
    auto record = [&](std::uint32_t type, std::initializer_list<std::uint32_t> params) {
        records.U32(type);
        records.U32(8 + 4 * static_cast<std::uint32_t>(params.size()));
        for (std::uint32_t p : params) records.U32(p);
        ++count;
    };
    record(37, {0x80000008});                 // SELECTOBJECT: the stock null pen
    record(39, {1, 0, 0x000000FF, 0});        // CREATEBRUSHINDIRECT 1: solid red
    record(37, {1});
    record(43, {0, 0, 50, 100});              // RECTANGLE left, top, right, bottom
    record(40, {1});                          // DELETEOBJECT
    record(39, {1, 0, 0x00FFFF00, 0});        // solid cyan
    record(37, {1});
    record(43, {50, 0, 100, 100});
    record(14, {0, 16, 20});                  // EOF

    LittleEndian file;
    file.U32(1);                               // EMR_HEADER of 88 bytes
    file.U32(88);
    for (std::uint32_t v : {0, 0, 99, 99}) file.U32(v);       // bounds, pixels
    for (std::uint32_t v : {0, 0, 3125, 3125}) file.U32(v);   // frame, 1/100 mm
    file.U32(0x464D4520);                      // " EMF"
    file.U32(0x10000);
    file.U32(88 + static_cast<std::uint32_t>(records.Bytes().size()));
    file.U32(count);
    file.U16(2);                               // handles
    file.U16(0);
    for (std::uint32_t v : {0, 0, 0, 1024, 768, 320, 240}) file.U32(v);   // no description or palette; device
    return file.Bytes() + records.Bytes();
}

// A little-endian field of a metafile overwritten.
inline void Put32(std::string& bytes, std::size_t at, std::uint32_t v)
{
    for (std::size_t i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

// The EMF with one more record before its EOF record (of 20 bytes), the
// header's length and record count kept right.
inline std::string EmfWithRecord(std::string emf, std::uint32_t type, const std::string& body)
{
    LittleEndian record;
    record.U32(type);
    record.U32(8 + static_cast<std::uint32_t>(body.size()));
    record.Bytes() += body;
    emf.insert(emf.size() - 20, record.Bytes());
    Put32(emf, 48, static_cast<std::uint32_t>(emf.size()));
    Put32(emf, 52, 1 + static_cast<std::uint32_t>(emf[52]));
    return emf;
}
