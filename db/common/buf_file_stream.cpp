/*
 * Serves small reads from a memory block filled through a POSIX file descriptor. The unread bytes
 * lie between bufPos_ and bufCount_, and position_ counts what callers have received, so the
 * descriptor usually stands further ahead in the file. Seek brings the two back together by moving
 * the descriptor and emptying the buffer.
 */
#include "db/common/buf_file_stream.h"

#include "platform/system_error_text.h"
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// sizeKB is one byte, so the buffer holds at most 255 * 1024 = 261120 bytes. With 0 a Read of one
// byte or more throws.
TBufFileStream::TBufFileStream(const std::string& fileName, std::uint16_t mode, std::uint8_t sizeKB)
    : fileName_(fileName), buffer_(static_cast<std::size_t>(sizeKB) * 1024)
{
    int flags = O_CLOEXEC;
    // fmCreate must be tested first: its low two bits are 0, the same as fmOpenRead. The masks
    // drop the share flags, so 0x0022 gives 2, read and write.
    if ((mode & 0xFF00) == fmCreate) flags |= O_RDWR | O_CREAT | O_TRUNC;
    else if ((mode & 0x3) == fmOpenWrite) flags |= O_WRONLY;
    else if ((mode & 0x3) == fmOpenReadWrite) flags |= O_RDWR;
    else flags |= O_RDONLY;
    fd_ = ::open(fileName.c_str(), flags, 0666);
    if (fd_ < 0)
        throw EStreamError("ファイル「" + fileName + "」を開けません。" + platform::SystemErrorText(errno));
}

TBufFileStream::~TBufFileStream()
{
    if (fd_ >= 0) ::close(fd_);
}

// read may deliver less than asked, so the loop goes on; a result below count means the end of the
// file.
std::int64_t TBufFileStream::FillFrom(std::size_t offset, std::size_t count)
{
    std::size_t done = 0;
    while (done < count) {
        const ssize_t n = ::read(fd_, buffer_.data() + offset + done, count - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw EStreamError("ファイル「" + fileName_ + "」を読めません。" + platform::SystemErrorText(errno));
        if (n == 0) break;
        done += static_cast<std::size_t>(n);
    }
    return static_cast<std::int64_t>(done);
}

std::int64_t TBufFileStream::Read(void* buffer, std::int64_t count)
{
    if (count > BufSize()) throw EStreamError("バッファの大きさを越えています。");
    if (count <= 0) return 0;
    const auto want = static_cast<std::size_t>(count);
    if (bufCount_ == 0) {
        bufCount_ = static_cast<std::size_t>(FillFrom(0, buffer_.size()));
        bufPos_ = 0;
        if (bufCount_ == 0) return 0;
    } else if (bufCount_ - bufPos_ < want) {
        // The unread rest moves to the front before refilling. With 1024 bytes, bufPos_ 1000 and
        // want 100, 24 bytes move and up to 1000 are read behind them.
        const std::size_t rest = bufCount_ - bufPos_;
        std::memmove(buffer_.data(), buffer_.data() + bufPos_, rest);
        bufCount_ = rest + static_cast<std::size_t>(FillFrom(rest, buffer_.size() - rest));
        bufPos_ = 0;
        if (bufCount_ == 0) return 0;
    }
    const std::size_t n = std::min(want, bufCount_ - bufPos_);
    std::memcpy(buffer, buffer_.data() + bufPos_, n);
    bufPos_ += n;
    position_ += static_cast<std::int64_t>(n);
    return static_cast<std::int64_t>(n);
}

std::int64_t TBufFileStream::Write(const void* buffer, std::int64_t count)
{
    std::int64_t done = 0;
    const char* p = static_cast<const char*>(buffer);
    while (done < count) {
        const ssize_t n = ::write(fd_, p + done, static_cast<std::size_t>(count - done));
        if (n < 0 && errno == EINTR) continue;
        // An error ends the loop without throwing, so callers must compare the result with count.
        if (n <= 0) break;
        done += n;
    }
    return done;
}

std::int64_t TBufFileStream::Seek(std::int64_t offset, TSeekOrigin origin)
{
    int whence = SEEK_SET;
    // The descriptor is ahead by the unread bytes, so a relative seek is turned into an absolute
    // one: after reading 100 bytes, an offset of 10 goes to 110.
    if (origin == TSeekOrigin::Current) offset += position_;
    else if (origin == TSeekOrigin::End) whence = SEEK_END;
    const off_t pos = ::lseek(fd_, static_cast<off_t>(offset), whence);
    if (pos < 0) throw EStreamError("ファイル「" + fileName_ + "」の位置を変えられません。" + platform::SystemErrorText(errno));
    // Reached only when lseek succeeded; a failed seek keeps the buffer and position_.
    bufPos_ = bufCount_ = 0;
    position_ = pos;
    return position_;
}

std::int64_t TBufFileStream::Size() const
{
    struct stat st{};
    if (::fstat(fd_, &st) != 0) return -1;
    return st.st_size;
}
