#include "tests/support/test_support.h"

#include "tools/schema_tool.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace hxtest {

TempDir::TempDir(const std::string& tag)
{
    std::string pattern = (std::filesystem::temp_directory_path() / (tag + "-XXXXXX")).string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempDir::~TempDir()
{
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

ScopedEnv::ScopedEnv(const std::string& name, const std::optional<std::string>& value) : name_(name)
{
    if (const char* v = std::getenv(name.c_str())) old_ = v;
    if (value) ::setenv(name.c_str(), value->c_str(), 1);
    else ::unsetenv(name.c_str());
}

ScopedEnv::~ScopedEnv()
{
    if (old_) ::setenv(name_.c_str(), old_->c_str(), 1);
    else ::unsetenv(name_.c_str());
}

int RunInChild(const std::function<int()>& body)
{
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        int rc = 99;
        try {
            rc = body();
        } catch (...) {
            rc = 98;
        }
        ::_exit(rc);
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return status;
}

int RunWithFileLimit(std::size_t limit, bool killed, const std::function<int()>& body)
{
    return RunInChild([&] {
        const rlimit none{0, 0};
        ::setrlimit(RLIMIT_CORE, &none);
        const rlimit size{static_cast<rlim_t>(limit), static_cast<rlim_t>(limit)};
        if (::setrlimit(RLIMIT_FSIZE, &size) != 0) return 97;
        std::signal(SIGXFSZ, killed ? SIG_DFL : SIG_IGN);
        return body();
    });
}

std::string ReadFileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void WriteFileBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) throw std::runtime_error("cannot write " + path);
    out << bytes;
}

std::string TestDataPath(const std::string& relative) { return std::string(HX_SOURCE_DIR) + "/tests/" + relative; }

// Test data need not survive a crash, so the fixtures run without forced writes.
void CreateControlDb(const std::string& path)
{
    schematool::CreateDatabase(schematool::DbKind::Control, path, schematool::DefaultSchemaDir(), false);
}
void CreateCompanyDb(const std::string& path)
{
    schematool::CreateDatabase(schematool::DbKind::Company, path, schematool::DefaultSchemaDir(), false);
}
void CreateFileManDb(const std::string& path)
{
    schematool::CreateDatabase(schematool::DbKind::FileMan, path, schematool::DefaultSchemaDir(), false);
}

}  // namespace hxtest
