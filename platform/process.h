#pragma once
// Child processes, started from an argument vector (never through a shell).
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace platform {

struct ProcessOptions {
    std::map<std::string, std::string> extraEnv;   // added to (or replacing in) this process's environment
    std::string stdinFile = "/dev/null";
    // 0 or more: the child's standard input is only the first stdinLength
    // bytes of stdinFile, fed to it through a pipe while it runs.
    long long stdinLength = -1;
    std::string stdoutFile;                         // empty: inherit; output goes there (truncated)
    bool mergeStderr = false;                       // stderr into stdoutFile as well
    std::string workingDir;                         // empty: this process's
    std::function<void()> whileWaiting;             // set: called about every 10 ms until the child ends
    int fileMask = -1;                              // 0 or more: the child's umask (077: what it makes is the user's alone)
};

struct ProcessResult {
    bool started = false;   // false: the program could not be run (errorText says why)
    int exitCode = -1;      // exit status; -1 when killed by a signal
    int signal = 0;
    std::string errorText;
    bool inputComplete = true;   // false: the stdinLength bytes could not all be given
};

// Runs the program and waits for it. argv[0] is looked up on PATH.
ProcessResult RunProcess(const std::vector<std::string>& argv, const ProcessOptions& options = {});
// Full path of a program on PATH (or the path itself when it has a "/"), "" when not found.
std::string FindOnPath(const std::string& program);
// Starts the program and does not wait; true when it started.
bool StartDetached(const std::vector<std::string>& argv);

// The id of this process.
int CurrentProcessId();
// True when a process with that id runs on this computer and runs a program
// of this program's name (an id taken over by another program does not
// count; one of another user's processes, whose program cannot be read,
// does). An ended process not yet collected by its parent has ended.
bool SameProgramRuns(int pid);

}  // namespace platform
