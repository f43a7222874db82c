/*
 * Turns one picture file into either an SVG or a Japanese reason, leaving the conversion to
 * another program. ConvertMetafileApart reads and checks the file, copies the checked bytes into a
 * memory file and starts the converter with that as standard input and a pipe as standard output.
 * Collect then drains the pipe against a deadline and reaps the child, and Outcome maps the
 * gathered output and exit status to the result.
 */
#include "print/metafile_child.h"

#include "platform/folders.h"
#include "print/metafile_checks.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <iterator>

extern char** environ;

namespace {

// Owns one descriptor; copying is deleted so that no two objects close the same number.
class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() { Close(); }
    int Get() const { return fd_; }
    void Close()
    {
        if (fd_ >= 0) ::close(fd_);
        // The -1 lets the destructor run without a second close after childOut was closed by hand.
        fd_ = -1;
    }

private:
    int fd_;
};

bool WriteAll(int fd, const std::string& bytes)
{
    for (std::size_t done = 0; done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Reads errno, so call it before another system call can change it.
std::string SystemFault(const char* what)
{
    return std::string("画像の変換を始められませんでした（") + what + ": " + std::strerror(errno) + "）";
}

struct ChildEnd {
    std::string output;
    int status = 0;
    bool timedOut = false;
    bool tooLarge = false;
};

// Reads the child's answer until it closes it, the time is up or it is too
// long (then the child is killed), and collects the child.
ChildEnd Collect(pid_t pid, int out, int timeoutMs)
{
    ChildEnd end;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    char buffer[65536];
    for (;;) {
        // The cast drops fractions, so less than 1 ms left already counts as time up.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            end.timedOut = true;
            break;
        }
        pollfd p{out, POLLIN, 0};
        const int ready = ::poll(&p, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) continue;   // the deadline is checked above
        const ssize_t n = ::read(out, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        // A read of 0 means that the write ends are all closed, the normal end of the answer.
        if (n <= 0) break;
        end.output.append(buffer, static_cast<std::size_t>(n));
        if (end.output.size() > kMetafileMaxSvg) {
            end.tooLarge = true;
            break;
        }
    }
    // The kill comes before the wait: a child blocked on a full pipe would otherwise never exit,
    // and waitpid would not return.
    if (end.timedOut || end.tooLarge) ::kill(pid, SIGKILL);
    while (::waitpid(pid, &end.status, 0) < 0 && errno == EINTR) {
    }
    return end;
}

MetafileSvg Outcome(const ChildEnd& end, int timeoutMs)
{
    // These two cases come first, because a child killed by Collect would otherwise be reported as
    // ended by a signal. The seconds round up: 1500 ms gives (1500 + 999) / 1000 = 2.
    if (end.timedOut) return {{}, "画像の変換が" + std::to_string((timeoutMs + 999) / 1000) + "秒で終わりませんでした"};
    if (end.tooLarge) return {{}, "変換した図形が大きすぎます"};
    if (WIFSIGNALED(end.status)) {
        if (WTERMSIG(end.status) == SIGXCPU) return {{}, "画像の変換がCPU時間の制限を超えました"};
        return {{}, "画像の変換が異常終了しました（シグナル " + std::to_string(WTERMSIG(end.status)) + "）"};
    }
    const int code = WIFEXITED(end.status) ? WEXITSTATUS(end.status) : -1;
    if (code == 0 && !end.output.empty()) return {end.output, {}};
    if (code == 0) return {{}, "図形に描くものがありません"};
    // With exit code 1 the child's output is taken as the reason, not as an SVG.
    if (code == 1 && !end.output.empty()) return {{}, end.output};
    return {{}, "画像の変換が終了コード " + std::to_string(code) + " で終わりました"};
}

}  // namespace

std::string MetafileConverter()
{
    return platform::JoinPath(platform::ExtractFileDir(platform::ProgramFile()), "hxmetafile");
}

MetafileSvg ConvertMetafileApart(const std::string& file, bool emf, int timeoutMs)
{
    std::ifstream in(file, std::ios::binary | std::ios::ate);
    if (!in) return {{}, "ファイルを開けませんでした"};
    const std::streamoff size = in.tellg();
    if (size < 0 || static_cast<std::size_t>(size) > kMetafileMaxInput)
        return {{}, "画像ファイルが大きすぎます（" + std::to_string(kMetafileMaxInput >> 20) + "MBまで）"};
    in.seekg(0);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (std::string fault = emf ? EmfStructureFault(bytes) : WmfStructureFault(bytes); !fault.empty())
        return {{}, fault};

    const std::string converter = MetafileConverter();
    if (::access(converter.c_str(), X_OK) != 0)
        return {{}, "画像の変換プログラム<" + converter + ">がありません。インストールを確かめてください"};
    // The child reads the bytes checked here, from a file in memory.
    Fd input(::memfd_create("hxmetafile", MFD_CLOEXEC));
    if (input.Get() < 0) return {{}, SystemFault("memfd_create")};
    // The child's descriptor shares this file offset, so without the rewind it would start reading
    // at the end.
    if (!WriteAll(input.Get(), bytes) || ::lseek(input.Get(), 0, SEEK_SET) != 0) return {{}, SystemFault("write")};
    int pipeEnds[2];
    if (::pipe2(pipeEnds, O_CLOEXEC) != 0) return {{}, SystemFault("pipe2")};
    Fd out(pipeEnds[0]), childOut(pipeEnds[1]);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // dup2 clears close-on-exec on the copies, so 0 and 1 stay open in the child while the
    // originals close at exec.
    posix_spawn_file_actions_adddup2(&actions, input.Get(), 0);
    posix_spawn_file_actions_adddup2(&actions, childOut.Get(), 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::string kind = emf ? "emf" : "wmf";
    char* argv[] = {const_cast<char*>(converter.c_str()), kind.data(), nullptr};
    pid_t pid = 0;
    const int rc = ::posix_spawn(&pid, converter.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    // While the parent holds a write end the pipe never reports its end, and Collect would wait
    // until the deadline.
    childOut.Close();
    if (rc != 0) {
        // posix_spawn returns its error code, while SystemFault reads errno.
        errno = rc;
        return {{}, SystemFault("posix_spawn")};
    }
    return Outcome(Collect(pid, out.Get(), timeoutMs), timeoutMs);
}
