/*
 * Runs a program as a child process and talks to it in lines over two pipes, one to its standard
 * input and one from its standard output. The constructor starts it, Ask sends a command and reads
 * one line back, and the child is reaped by Kill or the destructor.
 */
#include "tests/support/child_instance.h"

#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

namespace hxtest {

namespace {

std::vector<char*> Pointers(std::vector<std::string>& texts)
{
    // The pointers refer into the strings, which must therefore outlive the exec call; the closing
    // null is the end mark exec requires.
    std::vector<char*> out;
    for (std::string& t : texts) out.push_back(t.data());
    out.push_back(nullptr);
    return out;
}

}  // namespace

ChildInstance::ChildInstance(const std::vector<std::string>& argv, const std::optional<std::vector<std::string>>& env)
{
    if (argv.empty()) throw std::invalid_argument("ChildInstance without a program");
    // Everything the child needs is ready before the fork. The pipes are
    // closed on exec, so that a later child holds no end of this one's.
    std::vector<std::string> args = argv, vars = env.value_or(std::vector<std::string>{});
    const std::vector<char*> argp = Pointers(args), envp = Pointers(vars);
    int in[2], out[2];
    if (::pipe2(in, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    if (::pipe2(out, O_CLOEXEC) != 0) {
        ::close(in[0]);
        ::close(in[1]);
        throw std::runtime_error("pipe");
    }
    pid_ = ::fork();
    // dup2 clears close-on-exec on the copies, so descriptors 0 and 1 survive while the original
    // pipe ends vanish.
    if (pid_ == 0) {
        ::dup2(in[0], 0);
        ::dup2(out[1], 1);
        if (env)
            ::execve(argp[0], argp.data(), envp.data());
        else
            ::execv(argp[0], argp.data());
        ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    to_ = in[1];
    from_ = out[0];
    if (pid_ < 0) {
        ::close(to_);
        ::close(from_);
        throw std::runtime_error("fork failed");
    }
}

ChildInstance::~ChildInstance()
{
    if (to_ >= 0) ::close(to_);   // the child ends at the end of its input
    Wait();
    if (from_ >= 0) ::close(from_);
}

std::string ChildInstance::Ask(const std::string& command)
{
    const std::string line = command + "\n";
    if (::write(to_, line.data(), line.size()) != static_cast<ssize_t>(line.size())) return "";
    std::string answer;
    for (char c = 0;;) {
        pollfd p{from_, POLLIN, 0};
        // The 60 seconds apply to each byte, not the whole answer. A timeout or end of output
        // returns whatever has arrived so far.
        if (::poll(&p, 1, 60000) <= 0 || ::read(from_, &c, 1) != 1) return answer;
        if (c == '\n') return answer;
        answer += c;
    }
}

void ChildInstance::Kill()
{
    if (pid_ > 0) ::kill(pid_, SIGKILL);
    Wait();
}

void ChildInstance::Wait()
{
    int status = 0;
    if (pid_ > 0) ::waitpid(pid_, &status, 0);
    // Forgetting the pid makes a second Wait or Kill do nothing, as when the destructor follows
    // Kill.
    pid_ = -1;
}

}  // namespace hxtest
