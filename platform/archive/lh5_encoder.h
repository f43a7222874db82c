#pragma once
// The -lh5- compressor: LZ77 over an 8 KiB window (matches of 3 to 256
// bytes) with static Huffman codes per block, written MSB first. Input is
// fed in pieces; memory does not grow with the input.
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

namespace platform::lha {

class Lh5Encoder {
public:
    // sink receives the compressed bytes in pieces; it returns false to stop
    // (Feed and Finish then return false).
    explicit Lh5Encoder(std::function<bool(std::string_view)> sink);
    ~Lh5Encoder();
    Lh5Encoder(const Lh5Encoder&) = delete;
    Lh5Encoder& operator=(const Lh5Encoder&) = delete;

    bool Feed(std::string_view data);
    bool Finish();
    std::uint64_t CompressedBytes() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// CRC-16 of LHA (polynomial 0xA001, reflected, start 0).
std::uint16_t Crc16(std::uint16_t crc, const void* data, std::size_t size);

}  // namespace platform::lha
