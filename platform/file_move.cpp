#include "platform/file_move.h"

#include "platform/durable_file.h"
#include "platform/system_error_text.h"

#include <cerrno>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace platform {

std::function<int(std::uint64_t written)> MoveCopyFault;

namespace {

constexpr std::size_t kMovePiece = 1 << 20;

std::string MovedFolderOf(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

class MoveFdCloser {
public:
    explicit MoveFdCloser(int fd) : fd_(fd) {}
    ~MoveFdCloser() { ::close(fd_); }
    MoveFdCloser(const MoveFdCloser&) = delete;
    MoveFdCloser& operator=(const MoveFdCloser&) = delete;

private:
    int fd_;
};

// The copy onto the other file system; from stays until to holds it whole.
int CopyAcross(const std::string& from, const std::string& to)
{
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return errno;
    const MoveFdCloser closer(in);
    struct stat st{};
    if (::fstat(in, &st) != 0) return errno;
    if (!S_ISREG(st.st_mode)) return EISDIR;
    // The source must be removable before anything is written: a copy that
    // could not take the source's place would leave the file twice.
    if (::access(MovedFolderOf(from).c_str(), W_OK) != 0) return errno;
    DurableFileWriter out(to, st.st_mode & 07777);
    if (out.Error() != 0) return out.Error();
    std::vector<char> buf(kMovePiece);
    std::uint64_t written = 0;
    for (;;) {
        const ssize_t n = ::read(in, buf.data(), buf.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;   // the writer removes its work file
        }
        if (n == 0) break;
        if (MoveCopyFault)
            if (const int fault = MoveCopyFault(written)) return fault;
        if (const int rc = out.Write(std::string_view(buf.data(), static_cast<std::size_t>(n)))) return rc;
        written += static_cast<std::uint64_t>(n);
    }
    if (const int rc = out.Commit()) return rc;
    if (::unlink(from.c_str()) != 0) return errno;
    (void)SyncFolder(MovedFolderOf(from));
    return 0;
}

}  // namespace

int MoveFileAcross(const std::string& from, const std::string& to)
{
    if (::rename(from.c_str(), to.c_str()) == 0) {
        // The move stands once renamed; the folders' flush is best effort.
        (void)SyncFolder(MovedFolderOf(to));
        if (MovedFolderOf(from) != MovedFolderOf(to)) (void)SyncFolder(MovedFolderOf(from));
        return 0;
    }
    if (errno != EXDEV) return errno;
    return CopyAcross(from, to);
}

std::string MoveFailureText(const std::string& from, const std::string& to, int err)
{
    return "ファイルを移動できませんでした。\r" + from + " → " + to + "\r理由: " + SystemErrorText(err);
}

}  // namespace platform
