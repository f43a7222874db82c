/*
 * Adds files to LHA archives, extracts and checks them, and maps a command line to adding or
 * extracting. Adding copies the old members into a temporary file, leaves room for a header,
 * streams the data after it while computing the CRC, then fills in the header and renames the file
 * over the archive. The packed form is tried first, and the stored form replaces it when nothing
 * is gained. Extracting and checking walk the members through liblhasa, one header at a time.
 */
#include "platform/archive/lha_archive.h"

#include "platform/archive/lh5_encoder.h"
#include "platform/durable_file.h"
#include "platform/private_files.h"
#include "platform/sjis.h"

extern "C" {
#include <lha_reader.h>
}

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace platform {

namespace {

class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd() { if (fd_ >= 0) ::close(fd_); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    // Hands the descriptor to the caller and leaves -1 here, so the destructor does not close the
    // same number a second time.
    int release() { int f = fd_; fd_ = -1; return f; }
private:
    int fd_;
};

// Repeats until all bytes are out, because one write may take only part of them. On false, some
// may already be in the file.
bool WriteAll(int fd, const void* data, std::size_t size)
{
    const auto* p = static_cast<const char*>(data);
    while (size) {
        const ssize_t w = ::write(fd, p, size);
        if (w < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += w;
        size -= static_cast<std::size_t>(w);
    }
    return true;
}

// Writes at a fixed position and leaves the descriptor's offset alone, which lets LhaAddFile go
// back over the header after the data.
bool PWriteAll(int fd, const std::string& data, off_t at)
{
    std::size_t done = 0;
    while (done < data.size()) {
        const ssize_t w = ::pwrite(fd, data.data() + done, data.size() - done, at + static_cast<off_t>(done));
        if (w < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<std::size_t>(w);
    }
    return true;
}

void PutU16(std::string& s, unsigned v)
{
    s.push_back(static_cast<char>(v & 0xFF));
    s.push_back(static_cast<char>((v >> 8) & 0xFF));
}
void PutU32(std::string& s, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

std::string BaseName(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Level-2 header of one member; the name as CP932 bytes (a name CP932
// cannot hold keeps its UTF-8 bytes).
std::string MakeHeader(const char* method, std::uint64_t packed, std::uint64_t original, std::uint32_t mtime,
                       std::uint16_t crc, const std::string& name)
{
    std::string sjis;
    if (!TryUtf8ToSjis(name, sjis)) sjis = name;
    std::string h;
    PutU16(h, 0);   // total size, set below
    // Exactly five bytes without a terminator, which puts the packed size at offset 7 and the
    // level at offset 20, where ExistingMembers reads them.
    h.append(method, 5);
    PutU32(h, static_cast<std::uint32_t>(packed));
    PutU32(h, static_cast<std::uint32_t>(original));
    PutU32(h, mtime);
    h.push_back(0x20);
    h.push_back(2);   // level
    PutU16(h, crc);
    h.push_back('U');
    PutU16(h, 5);   // common header: type, header CRC, next size
    h.push_back(0x00);
    // The header CRC is computed with its own two bytes as zero, so their place is remembered here
    // and filled in last, after the size.
    const std::size_t crcAt = h.size();
    PutU16(h, 0);
    // The size counts the type byte, the name and the two-byte size after it: a.txt gives 5 + 3 =
    // 8. With the 31 bytes before, that header is 39 bytes long.
    PutU16(h, static_cast<unsigned>(sjis.size() + 3));
    h.push_back(0x01);
    h += sjis;
    PutU16(h, 0);
    // The extra byte also keeps the first header byte from being zero, which ExistingMembers takes
    // for the end mark. A name of 222 bytes gives 256, padded to 257.
    if ((h.size() & 0xFF) == 0) h.push_back(0);   // readers of old misread a size of n*256
    h[0] = static_cast<char>(h.size() & 0xFF);
    h[1] = static_cast<char>((h.size() >> 8) & 0xFF);
    const std::uint16_t hc = lha::Crc16(0, h.data(), h.size());
    h[crcAt] = static_cast<char>(hc & 0xFF);
    h[crcAt + 1] = static_cast<char>(hc >> 8);
    return h;
}

std::uint32_t ReadU32(const unsigned char* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24); }

// Bytes of the members already in an archive, without its end mark; false
// when it cannot be read as an archive.
bool ExistingMembers(int fd, off_t& length)
{
    off_t at = 0;
    const off_t size = ::lseek(fd, 0, SEEK_END);
    // Hops from header to header without looking at the data. An archive that ends exactly after a
    // member, without an end mark, is accepted, and so is an empty file.
    for (;;) {
        unsigned char h[26];
        if (at >= size) break;
        // One byte first: the end mark may be the last byte of the file, where a read of the full
        // 26 would come up short.
        if (::pread(fd, h, 1, at) != 1) return false;
        if (h[0] == 0) break;   // end mark
        if (::pread(fd, h, sizeof h, at) != static_cast<ssize_t>(sizeof h)) return false;
        const int level = h[20];
        off_t next;
        // Levels 0 and 1 keep the header length in one byte that leaves out the first two bytes;
        // level 2 keeps the full length in two bytes. A level-2 member at 0 with a header of 39
        // and 100 packed bytes is followed by one at 139.
        if (level == 0 || level == 1) next = at + h[0] + 2 + ReadU32(h + 7);
        else if (level == 2) next = at + (h[0] | (h[1] << 8)) + ReadU32(h + 7);
        else return false;
        // Each hop must move forward, or the loop would not end, and must stay inside the file,
        // which a cut-off last member does not.
        if (next <= at || next > size) return false;
        at = next;
    }
    length = at;
    return true;
}

// Reads fd to its end in pieces of 256 KiB, each handed to each (which
// returns false to stop); false when reading failed.
template <class F>
bool ReadPieces(int fd, F&& each)
{
    std::vector<char> chunk(1 << 18);
    for (;;) {
        const ssize_t r = ::read(fd, chunk.data(), chunk.size());
        if (r < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        // A stop asked for by the callback also gives true, so a caller that stops needs a flag of
        // its own to tell why.
        if (r == 0 || !each(std::string_view(chunk.data(), static_cast<std::size_t>(r)))) return true;
    }
}

struct ReaderDeleter {
    void operator()(LHAReader* r) const { lha_reader_free(r); }
};
struct StreamDeleter {
    void operator()(LHAInputStream* s) const { lha_input_stream_free(s); }
};

// Quoted or plain arguments of a command line.
std::vector<std::string> SplitArgs(const std::string& line)
{
    std::vector<std::string> out;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && line[i] == ' ') ++i;
        if (i >= line.size()) break;
        std::string a;
        // A quote groups only at the start of an argument; inside a plain one it is an ordinary
        // character. An unclosed quote takes the rest of the line, and an empty pair gives an
        // empty argument.
        if (line[i] == '"') {
            const auto close = line.find('"', i + 1);
            a = line.substr(i + 1, close == std::string::npos ? std::string::npos : close - i - 1);
            i = close == std::string::npos ? line.size() : close + 1;
        } else {
            const auto sp = line.find(' ', i);
            a = line.substr(i, sp == std::string::npos ? std::string::npos : sp - i);
            i = sp == std::string::npos ? line.size() : sp;
        }
        out.push_back(a);
    }
    return out;
}

}  // namespace

int LhaAddFile(const std::string& archive, const std::string& file)
{
    Fd in(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat st {};
    if (in.get() < 0 || ::fstat(in.get(), &st) != 0 || !S_ISREG(st.st_mode)) return LhaNoFile;
    const auto original = static_cast<std::uint64_t>(st.st_size);
    if (original > 0xFFFFFFFFull) return LhaWriteError;   // the header holds 32-bit sizes

    const std::string tmp = archive + ".tmp" + std::to_string(::getpid());
    ::unlink(tmp.c_str());
    Fd out(::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, NewFileMode(tmp)));
    if (out.get() < 0) return LhaWriteError;
    auto fail = [&](int code) {
        ::unlink(tmp.c_str());
        return code;
    };
    // Members already in the archive come first, as they are.
    off_t start = 0;
    {
        Fd old(::open(archive.c_str(), O_RDONLY | O_CLOEXEC));
        if (old.get() >= 0) {
            off_t keep = 0;
            if (!ExistingMembers(old.get(), keep)) return fail(LhaBadArchive);
            std::vector<char> chunk(1 << 16);
            // keep ends before the old end mark, so the new member takes the mark's place and a
            // new mark is written after it.
            for (off_t at = 0; at < keep;) {
                const auto want = static_cast<std::size_t>(std::min<off_t>(keep - at, static_cast<off_t>(chunk.size())));
                const ssize_t r = ::pread(old.get(), chunk.data(), want, at);
                if (r <= 0 || !WriteAll(out.get(), chunk.data(), static_cast<std::size_t>(r))) return fail(LhaWriteError);
                at += r;
            }
            start = keep;
        }
    }
    const std::string name = BaseName(file);
    const auto mtime = static_cast<std::uint32_t>(st.st_mtime);
    // A placeholder header of the final length (the name decides it).
    const std::string placeholder = MakeHeader("-lh5-", 0, original, mtime, 0, name);
    if (!WriteAll(out.get(), placeholder.data(), placeholder.size())) return fail(LhaWriteError);
    const off_t dataAt = start + static_cast<off_t>(placeholder.size());

    std::uint16_t crc = 0;
    bool writeOk = true;
    bool packed = original > 0;
    std::uint64_t packedSize = 0;
    if (packed) {
        // Packing stops once it is no smaller than the file: then it is stored.
        std::uint64_t written = 0;
        lha::Lh5Encoder enc([&](std::string_view bytes) {
            // Counted before the write, so the packed output stays below the original size: for a
            // file of 100 bytes, 99 may be written, and the piece that reaches 100 is refused.
            written += bytes.size();
            if (written >= original) return false;
            if (!WriteAll(out.get(), bytes.data(), bytes.size())) { writeOk = false; return false; }
            return true;
        });
        bool stopped = false;
        if (!ReadPieces(in.get(), [&](std::string_view piece) {
                crc = lha::Crc16(crc, piece.data(), piece.size());
                if (!stopped && !enc.Feed(piece)) stopped = true;
                return true;
            }))
            return fail(LhaNoFile);
        // The sink refuses both when a write fails and when packing gains nothing. writeOk tells
        // the two apart: the first is an error, the second leads to storing.
        if (!writeOk) return fail(LhaWriteError);
        if (!stopped && !enc.Finish()) stopped = true;
        if (!writeOk) return fail(LhaWriteError);
        packedSize = enc.CompressedBytes();
        if (stopped || packedSize >= original) packed = false;
    }
    // Storing starts over: the packed bytes are cut off, both files are repositioned and the CRC
    // begins again at 0. An empty file comes straight here.
    if (!packed) {
        // Stored as it is (-lh0-).
        if (::ftruncate(out.get(), dataAt) != 0 || ::lseek(out.get(), dataAt, SEEK_SET) != dataAt ||
            ::lseek(in.get(), 0, SEEK_SET) != 0)
            return fail(LhaWriteError);
        crc = 0;
        bool written = true;
        if (!ReadPieces(in.get(), [&](std::string_view piece) {
                crc = lha::Crc16(crc, piece.data(), piece.size());
                written = WriteAll(out.get(), piece.data(), piece.size());
                return written;
            }))
            return fail(LhaNoFile);
        if (!written) return fail(LhaWriteError);
        packedSize = original;
    }
    // The same name gives the same length as the placeholder, so the header fits exactly before
    // the data already written.
    const std::string header = MakeHeader(packed ? "-lh5-" : "-lh0-", packedSize, original, mtime, crc, name);
    const char endMark = 0;
    if (!PWriteAll(out.get(), header, start) ||
        ::pwrite(out.get(), &endMark, 1, dataAt + static_cast<off_t>(packedSize)) != 1 ||
        ::ftruncate(out.get(), dataAt + static_cast<off_t>(packedSize) + 1) != 0 || ::fsync(out.get()) != 0)
        return fail(LhaWriteError);
    // close can still report a write error, so it is called and tested here, before the rename
    // replaces the old archive.
    if (::close(out.release()) != 0) return fail(LhaWriteError);
    if (RenameDurable(tmp, archive) != 0) return fail(LhaWriteError);
    return LhaOk;
}

int LhaExtract(const std::string& archive, const std::string& folder, std::uint64_t maxBytes)
{
    std::string dir = folder;
    while (dir.size() > 1 && (dir.back() == '/' || dir.back() == '\\')) dir.pop_back();
    std::unique_ptr<LHAInputStream, StreamDeleter> stream(lha_input_stream_from(const_cast<char*>(archive.c_str())));
    if (!stream) return LhaNoFile;
    std::unique_ptr<LHAReader, ReaderDeleter> reader(lha_reader_new(stream.get()));
    if (!reader) return LhaBadArchive;
    int files = 0;
    std::uint64_t total = 0;
    std::vector<std::string> written;
    while (LHAFileHeader* h = lha_reader_next_file(reader.get())) {
        // Directories and symbolic links are passed over and not counted, so an archive holding
        // nothing else ends as LhaBadArchive.
        if (std::strcmp(h->compress_method, LHA_COMPRESS_TYPE_DIR) == 0 || h->symlink_target) continue;
        // The decoder writes the length the header gives: the bound is known before a byte is written.
        total += h->length;
        // The second test catches a sum that wrapped around. With maxBytes 100 and members of 60
        // and 50, the first is written, then removed when the total reaches 110.
        if (total > maxBytes || total < h->length) {
            for (const std::string& f : written) ::unlink(f.c_str());
            return LhaTooLarge;
        }
        // Only the base name; names that would leave the folder are refused.
        const std::string raw = h->filename ? h->filename : "";
        std::string name = BaseName(raw);
        const auto bs = name.find_last_of('\\');
        if (bs != std::string::npos) name = name.substr(bs + 1);
        if (name.empty() || name == "." || name == "..") return LhaBadArchive;
        std::string utf8;
        try {
            utf8 = SjisToUtf8(name);
        } catch (...) {
            utf8 = name;
        }
        const std::string target = dir + "/" + utf8;
        std::string tmp = target + ".tmp" + std::to_string(::getpid());
        if (!lha_reader_extract(reader.get(), tmp.data(), nullptr, nullptr)) {
            ::unlink(tmp.c_str());
            return LhaBadArchive;
        }
        // The steps run left to right and stop at the first failure, so the final name appears
        // only after those on the temporary file succeeded.
        if (KeepFilePrivate(tmp) != 0 || SyncFileAndFolder(tmp) != 0 || RenameDurable(tmp, target) != 0) {
            ::unlink(tmp.c_str());
            return LhaWriteError;
        }
        written.push_back(target);
        ++files;
    }
    return files > 0 ? LhaOk : LhaBadArchive;
}

bool UnlhaCheckArchive(const std::string& archive, int mode)
{
    std::unique_ptr<LHAInputStream, StreamDeleter> stream(lha_input_stream_from(const_cast<char*>(archive.c_str())));
    if (!stream) return false;
    std::unique_ptr<LHAReader, ReaderDeleter> reader(lha_reader_new(stream.get()));
    if (!reader) return false;
    int members = 0;
    while (LHAFileHeader* h = lha_reader_next_file(reader.get())) {
        ++members;
        if (mode == 2 && std::strcmp(h->compress_method, LHA_COMPRESS_TYPE_DIR) != 0 &&
            !lha_reader_check(reader.get(), nullptr, nullptr))
            return false;
    }
    return members > 0;
}

int Unlha(const std::string& commandLine)
{
    const auto args = SplitArgs(commandLine);
    // Exactly the verb, the archive and the file or folder. A path with blanks needs quotes, or it
    // splits and the count is wrong.
    if (args.size() != 3) return LhaBadCommand;
    if (args[0] == "a") return LhaAddFile(args[1], args[2]);
    if (args[0] == "e") return LhaExtract(args[1], args[2]);
    return LhaBadCommand;
}

}  // namespace platform
