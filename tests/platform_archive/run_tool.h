#pragma once
// Runs a checker command (lha, jlha, openssl) through the shell in a UTF-8
// locale, with stdout and stderr together; popen starts it far quicker than
// a fork of the (sanitizer-sized) test process.
#include <cstdio>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace hxtest {

struct ToolRun {
    int code;
    std::string output;
};

// Arguments are single-quoted for the shell.
inline ToolRun RunTool(const std::vector<std::string>& argv, const std::string& workingDir = "")
{
    std::string cmd = "LANG=C.UTF-8 LC_ALL=C.UTF-8";
    if (!workingDir.empty()) cmd = "cd '" + workingDir + "' && " + cmd;
    for (const auto& a : argv) {
        std::string q;
        for (char c : a) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
        cmd += " '" + q + "'";
    }
    cmd += " 2>&1 </dev/null";
    ToolRun r{-100, ""};
    std::FILE* p = ::popen(cmd.c_str(), "r");
    if (!p) return r;
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) r.output.append(buf, n);
    const int status = ::pclose(p);
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

}  // namespace hxtest
