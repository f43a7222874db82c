#pragma once
// A helper program of the tests in a process of its own, driven line by line:
// each command goes to its standard input and its answer comes back as one
// line of its standard output. It ends at the end of its input.
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace hxtest {

class ChildInstance {
public:
    // argv[0] is the program's path; env, when given, is its whole
    // environment, else it inherits this process's.
    explicit ChildInstance(const std::vector<std::string>& argv,
                           const std::optional<std::vector<std::string>>& env = std::nullopt);
    // Closes its input and waits for its end.
    ~ChildInstance();
    ChildInstance(const ChildInstance&) = delete;
    ChildInstance& operator=(const ChildInstance&) = delete;

    // The answer line to a command ("" when none came within a minute).
    std::string Ask(const std::string& command);
    // Kills it (SIGKILL) and waits for its end.
    void Kill();

private:
    void Wait();
    pid_t pid_ = -1;
    int to_ = -1, from_ = -1;
};

}  // namespace hxtest
