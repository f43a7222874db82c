#pragma once
// A file stream with a read buffer, so that many small reads ask the file
// system for one large block at a time.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

// Open modes (the class library's values). The share flags are accepted and
// have no effect: Linux has no mandatory sharing locks.
constexpr std::uint16_t fmOpenRead = 0x0000;
constexpr std::uint16_t fmOpenWrite = 0x0001;
constexpr std::uint16_t fmOpenReadWrite = 0x0002;
constexpr std::uint16_t fmShareCompat = 0x0000;
constexpr std::uint16_t fmShareExclusive = 0x0010;
constexpr std::uint16_t fmShareDenyWrite = 0x0020;
constexpr std::uint16_t fmShareDenyRead = 0x0030;
constexpr std::uint16_t fmShareDenyNone = 0x0040;
constexpr std::uint16_t fmCreate = 0xFF00;   // create or truncate, read and write

enum class TSeekOrigin { Beginning, Current, End };

class EStreamError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TBufFileStream {
public:
    // Opens the file with the mode; the buffer holds sizeKB * 1024 bytes.
    // Throws EStreamError when the file cannot be opened.
    TBufFileStream(const std::string& fileName, std::uint16_t mode, std::uint8_t sizeKB);
    ~TBufFileStream();
    TBufFileStream(const TBufFileStream&) = delete;
    TBufFileStream& operator=(const TBufFileStream&) = delete;

    // Up to count bytes from the buffer, refilled from the file as needed;
    // 0 only at the end of the file. A count above the buffer size throws
    // EStreamError("バッファの大きさを越えています。").
    std::int64_t Read(void* buffer, std::int64_t count);
    // Writes straight to the file at the handle's position, bypassing the
    // buffer (every user of this stream only reads).
    std::int64_t Write(const void* buffer, std::int64_t count);
    // Seeks (a Current origin counts from the logical position) and empties
    // the buffer; returns the new position.
    std::int64_t Seek(std::int64_t offset, TSeekOrigin origin);

    std::int64_t Position() const { return position_; }
    std::int64_t Size() const;
    const std::string& FileName() const { return fileName_; }
    std::int64_t BufSize() const { return static_cast<std::int64_t>(buffer_.size()); }

private:
    std::int64_t FillFrom(std::size_t offset, std::size_t count);

    std::string fileName_;
    int fd_ = -1;
    std::vector<char> buffer_;
    std::size_t bufPos_ = 0;
    std::size_t bufCount_ = 0;
    std::int64_t position_ = 0;
};
