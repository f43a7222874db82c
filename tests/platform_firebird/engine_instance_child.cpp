// One process of this user on a database, as a copy of the program is:
// engine_instance_child <database>
// Commands on stdin, one a line, each answered with one line:
//   open    attaches the database as SYSDBA; "open", or the error's text
//   lock    the folders of the engine's lock files this process has mapped
//           ("" when none), blank-separated
//   isql    runs isql-fb on the database as the program runs its tools (it
//           inherits this process's environment); the number of processes
//           the engine's monitoring sees attached, "N=<count>", or isql's output
// Line breaks of an answer become "|".
#include "platform/firebird/database.h"
#include "platform/process.h"

#include <cstdio>
#include <fstream>
#include <iostream>
#include <set>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

std::string OneLine(std::string text)
{
    for (char& c : text)
        if (c == '\r' || c == '\n') c = '|';
    return text;
}

std::string MappedLockFolders()
{
    std::ifstream maps("/proc/self/maps");
    std::set<std::string> folders;
    for (std::string line; std::getline(maps, line);) {
        const std::size_t slash = line.find('/');
        if (slash == std::string::npos) continue;
        const std::string path = line.substr(slash);
        const std::size_t name = path.rfind('/');
        if (path.compare(name + 1, 8, "fb_lock_") == 0) folders.insert(path.substr(0, name));
    }
    std::string out;
    for (const std::string& f : folders) out += (out.empty() ? "" : " ") + f;
    return out;
}

std::string RunIsql(const std::string& database)
{
    char dir[] = "/tmp/hx-instance-XXXXXX";
    if (!::mkdtemp(dir)) return "no scratch folder";
    const std::string script = std::string(dir) + "/q.sql", out = std::string(dir) + "/out.txt";
    std::ofstream(script) << "SELECT 'N=' || COUNT(DISTINCT MON$SERVER_PID) FROM MON$ATTACHMENTS;\n";
    platform::ProcessOptions options;
    options.stdoutFile = out;
    options.mergeStderr = true;
    platform::RunProcess({"isql-fb", "-q", "-user", "SYSDBA", "-i", script, database}, options);
    std::stringstream text;
    text << std::ifstream(out).rdbuf();
    std::remove(script.c_str());
    std::remove(out.c_str());
    ::rmdir(dir);
    const std::string s = text.str();
    const std::size_t n = s.find("N=");
    return n == std::string::npos ? OneLine(s) : s.substr(n, s.find_first_of(" \r\n", n) - n);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) return 2;
    const std::string database = argv[1];
    platform::fb::Database db;
    for (std::string command; std::getline(std::cin, command);) {
        std::string answer;
        if (command == "open") {
            try {
                db.DatabaseName = database;
                db.Params = {"user_name=SYSDBA"};
                db.Open();
                answer = "open";
            } catch (const std::exception& e) {
                answer = OneLine(e.what());
            }
        } else if (command == "lock") {
            answer = MappedLockFolders();
        } else if (command == "isql") {
            answer = RunIsql(database);
        }
        std::cout << answer << std::endl;
    }
    if (db.Connected()) db.Close();
    return 0;
}
