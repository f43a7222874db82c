/*
 * Runs a private Firebird server for tests out of a temporary folder that holds its configuration,
 * lock folder, security database and logs. The constructor prepares the security database with
 * isql-fb and then tries free ports until Launch succeeds. Launch writes the configuration, forks
 * the server and returns true only once a services attach has worked. Stop and Start let a test
 * interrupt the server and bring it back on the same port; the destructor stops it and removes the
 * folder.
 */
#include "tests/support/firebird_server.h"
#include "tests/support/made_once.h"
#include "tests/support/test_support.h"

#include "platform/firebird/fb_environment.h"
#include "platform/firebird/services.h"
#include "platform/process.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <netinet/in.h>
#include <random>
#include <stdexcept>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

extern char** environ;

namespace fs = std::filesystem;

namespace hxtest {
namespace {

const char* const kServerBinary = "/usr/sbin/firebird";

std::string RandomPassword()
{
    static const char chars[] = "abcdefghijkmnpqrstuvwxyz23456789";
    std::random_device rd;
    std::string pw = "t";
    // One less than the array size keeps the terminating zero out. The letters and digits need no
    // escaping in the quoted SQL password.
    for (int i = 0; i < 11; ++i) pw += chars[rd() % (sizeof chars - 1)];
    return pw;
}

// What a log of the server's folder says (the folder goes when the server fails to start).
std::string LogText(const std::string& path)
{
    // A missing or unreadable log reads as empty text, so the error message still names the path.
    std::ifstream in(path, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return text.empty() ? "(no output in " + path + ")" : text;
}

}  // namespace

FirebirdServer::FirebirdServer(std::string extraConf) : extraConf_(std::move(extraConf))
{
    std::string pattern = (fs::temp_directory_path() / "hx-fbserver-XXXXXX").string();
    // mkdtemp replaces the X characters in the string itself, which afterwards is the name of the
    // new folder.
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    root_ = pattern;
    // A server that does not start leaves no folder behind.
    try {
        password_ = RandomPassword();
        fs::create_directories(root_ + "/lock");

        // The server's security database: a copy of an empty database made
        // once per build (the system's own is readable by the group firebird
        // alone), with SYSDBA's password set in it. isql-fb runs with the
        // engine pointed at this root, so that nothing of the system's changes.
        platform::fb::WriteFirebirdRoot(root_, "SecurityDatabase = " + root_ + "/security3.fdb\n");
        // Runs a script as standard input of isql-fb. The arguments passed in follow the fixed
        // ones: a database path to work on, or nothing when the script creates its own database.
        auto isql = [this](const std::string& script, std::vector<std::string> argv) {
            WriteFileText(root_ + "/isql.sql", script);
            platform::ProcessOptions opt;
            opt.extraEnv = {{"FIREBIRD", root_}, {"FIREBIRD_LOCK", root_ + "/lock"}};
            opt.stdinFile = root_ + "/isql.sql";
            opt.stdoutFile = root_ + "/isql.log";
            opt.mergeStderr = true;
            argv.insert(argv.begin(), {"isql-fb", "-q", "-user", "SYSDBA"});
            const auto r = platform::RunProcess(argv, opt);
            if (!r.started || r.exitCode != 0)
                throw std::runtime_error("cannot prepare the test server's security database: " + LogText(root_ + "/isql.log"));
        };
        const std::string empty = MadeOncePerBuild("security-empty.fdb", [&](const std::string& part) {
            isql("create database '" + part + "';\ncommit;\n", {});
        });
        fs::copy_file(empty, root_ + "/security3.fdb");
        // Set in this server's copy, so the shared empty database never gets a password of any one
        // server.
        isql("create or alter user SYSDBA password '" + password_ + "';\ncommit;\n", {root_ + "/security3.fdb"});

        // Another process can take a free port before the server binds it, so each attempt asks
        // for a new one.
        for (int attempt = 0; attempt < 8; ++attempt) {
            if (Launch(FreeLoopbackPort())) return;
        }
        throw std::runtime_error("the Firebird test server did not start: " + LogText(root_ + "/server.log"));
    } catch (...) {
        // The destructor does not run when a constructor throws, so the folder is removed here.
        // The error code keeps a failed removal from replacing the exception being passed on.
        std::error_code ec;
        fs::remove_all(root_, ec);
        throw;
    }
}

FirebirdServer::~FirebirdServer()
{
    // The server must be gone before its folder is, since it works on the files in there.
    Stop();
    std::error_code ec;
    fs::remove_all(root_, ec);
}

std::string FirebirdServer::Host() const { return "localhost/" + std::to_string(port_); }

void FirebirdServer::WriteFileText(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::trunc);
    out << text;
    if (!out) throw std::runtime_error("cannot write " + path);
}

bool FirebirdServer::Launch(int port)
{
    // Written anew at each launch because the port can differ; it replaces the configuration that
    // isql-fb used.
    WriteFileText(root_ + "/firebird.conf",
                  "RemoteBindAddress = 127.0.0.1\n"
                  "RemoteServicePort = " + std::to_string(port) + "\n"
                  "SecurityDatabase = " + root_ + "/security3.fdb\n" + extraConf_);
    std::vector<std::string> env;
    std::string controlDbs;
    for (char** e = environ; *e; ++e) {
        const std::string kv = *e;
        // Inherited values are left out so that the entries added below are the only ones of these
        // names.
        if (kv.rfind("FIREBIRD=", 0) == 0 || kv.rfind("FIREBIRD_LOCK=", 0) == 0) continue;
        if (kv.rfind("HX_SERVER_CONTROL_DB=", 0) == 0) {
            controlDbs = kv.substr(kv.find('=') + 1);
            continue;
        }
        env.push_back(kv);
    }
    env.push_back("FIREBIRD=" + root_);
    env.push_back("FIREBIRD_LOCK=" + root_ + "/lock");
    // The server-side file routines serve the control databases that the
    // tests make in their own folders (hxtest::TempDir: <tmp>/hx-*), besides
    // those the environment names.
    const std::string tmp = fs::temp_directory_path().string();
    env.push_back("HX_SERVER_CONTROL_DB=" + (controlDbs.empty() ? "" : controlDbs + ":") + tmp +
                  "/hx-*/*/hxaccdef.fdb:" + tmp + "/hx-*/*/*/hxaccdef.fdb");
    // The pointers refer into env, which must not change from here on. Both are built before the
    // fork, as allocating memory in the child of a threaded process can hang.
    std::vector<char*> envp;
    for (auto& kv : env) envp.push_back(kv.data());
    envp.push_back(nullptr);
    const std::string log = root_ + "/server.log";
    const pid_t parent = ::getpid();

    const pid_t pid = ::fork();
    if (pid < 0) return false;
    if (pid == 0) {
        // The server goes when the test process goes, however it ends.
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        // If the parent ended before the signal was requested, none will come; the changed parent
        // process number shows that, and the child leaves.
        if (::getppid() != parent) ::_exit(127);
        // Opened for appending, so the output of earlier attempts stays available for the error
        // message.
        const int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        if (fd >= 0) {
            ::dup2(fd, 1);
            ::dup2(fd, 2);
            ::close(fd);
        }
        const int in = ::open("/dev/null", O_RDONLY);
        if (in >= 0) ::dup2(in, 0);
        char* argv[] = {const_cast<char*>(kServerBinary), nullptr};
        ::execve(kServerBinary, argv, envp.data());
        ::_exit(127);
    }
    pid_ = pid;
    port_ = port;

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    bool listening = false;
    while (std::chrono::steady_clock::now() < deadline) {
        int status = 0;
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {   // died: port taken, or worse
            // The process has been reaped and its number may be used again, so it must not be
            // signalled later.
            pid_ = -1;
            return false;
        }
        if (!listening) listening = PortAccepts(port_);
        if (listening) {
            // Listening is not yet answering: wait for a services attach.
            try {
                platform::fb::ServiceManager svc;
                svc.Host = Host();
                svc.User = user_;
                svc.Password = password_;
                svc.Attach();
                svc.ServerVersion();
                return true;
            } catch (const std::exception&) {
            }
        }
        // Reached while the port is closed or the attach still fails; both are tried again until
        // the 15 seconds are over.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    Stop();
    return false;
}

void FirebirdServer::Stop()
{
    StopChild(pid_, 10);
}

void FirebirdServer::Start()
{
    if (pid_ > 0) return;
    for (int attempt = 0; attempt < 50; ++attempt) {
        // Uses the old port again, so the Host() text a test already holds stays valid.
        if (Launch(port_)) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));   // the port may linger
    }
    throw std::runtime_error("the Firebird test server did not restart on port " + std::to_string(port_));
}

}  // namespace hxtest
