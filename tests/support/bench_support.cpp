/*
 * Gives the benchmarks their timing, memory, file and database helpers. SQL on an open database
 * goes through Exec, one committed transaction per call, while outside programs go through
 * TimeTool, which TimeIsql uses after writing its script file. A failing program ends the process,
 * so a returned time belongs to a successful run.
 */
#include "tests/support/bench_support.h"

#include "platform/firebird/query.h"
#include "platform/process.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

namespace hxbench {

using platform::fb::Database;
using platform::fb::Query;
using platform::fb::Transaction;

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

bool SameFileBytes(const std::string& a, const std::string& b)
{
    std::ifstream x(a, std::ios::binary), y(b, std::ios::binary);
    if (!x || !y) return false;
    // Files are compared in blocks of 1 MiB. A shorter file shows up as a different gcount, and
    // two zero counts mean both ended together.
    std::vector<char> p(1 << 20), q(1 << 20);
    for (;;) {
        x.read(p.data(), static_cast<std::streamsize>(p.size()));
        y.read(q.data(), static_cast<std::streamsize>(q.size()));
        if (x.gcount() != y.gcount()) return false;
        if (x.gcount() == 0) return true;
        if (std::memcmp(p.data(), q.data(), static_cast<std::size_t>(x.gcount())) != 0) return false;
    }
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    // An even count gives the upper of the two middle values: 1, 2, 3, 4 gives 3. The list must
    // not be empty.
    return v[v.size() / 2];
}

long StatusKb(const char* key)
{
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(key, 0) == 0) return std::strtol(line.c_str() + std::string(key).size(), nullptr, 10);
    return -1;
}

void ResetPeakMemory() { std::ofstream("/proc/self/clear_refs") << "5"; }

void Exec(Database& db, const std::string& sql, bool paramCheck)
{
    Transaction tr(&db);
    tr.StartTransaction();
    Query q(&db, &tr);
    // With the check off, names after a colon stay part of the SQL text, as the variables of an
    // EXECUTE BLOCK must.
    q.ParamCheck = paramCheck;
    q.SQL.Add(sql);
    q.ExecQuery();
    tr.Commit();
}

// R yields 0 to 127, and the three copies act as digits in base 128, so each number occurs once:
// 1, 2, 3 gives 16384 + 256 + 3 = 16643, stored as REC 16644.
void FillPlainJournal(Database& db, int rows)
{
    Exec(db, "INSERT INTO ACCDEF1 (REC, SHOUGOU) VALUES (1, 'BENCH')");
    // 128^3 candidates, the first rows of them taken.
    Exec(db,
         "INSERT INTO SIWAKE (REC, SWKREC, TAISHAKU, HIZUKE, KCODE, TEKTEXT) WITH RECURSIVE R (N) AS "
         "(SELECT 0 FROM RDB$DATABASE UNION ALL SELECT N + 1 FROM R WHERE N < 127) "
         "SELECT A.N * 16384 + B.N * 128 + C.N + 1, A.N * 16384 + B.N * 128 + C.N + 1, 1, DATE '2025-04-01', "
         "'100', LPAD('', 60, 'x') FROM R A CROSS JOIN R B CROSS JOIN R C WHERE A.N * 16384 + B.N * 128 + C.N < " +
             std::to_string(rows),
         false);
}

double TimeTool(const std::vector<std::string>& argv, const std::string& outFile)
{
    platform::ProcessOptions opts;
    opts.stdoutFile = outFile;
    opts.mergeStderr = true;
    const auto t0 = Clock::now();
    const auto r = platform::RunProcess(argv, opts);
    // Taken before the result is examined, so only the run itself is timed.
    const double s = Seconds(t0);
    if (!r.started || r.exitCode != 0) {
        std::fprintf(stderr, "%s failed (%s, exit %d); see %s\n", argv.at(0).c_str(), r.errorText.c_str(), r.exitCode,
                     outFile.c_str());
        std::exit(1);
    }
    return s;
}

double TimeIsql(const std::string& scriptFile, const std::string& scriptText, const std::string& outFile,
                const std::string& dbPath)
{
    // The temporary stream closes here, so the script is complete before isql-fb opens it.
    std::ofstream(scriptFile) << scriptText;
    return TimeTool({"isql-fb", "-q", "-ch", "SJIS_0208", "-user", "SYSDBA", "-i", scriptFile, dbPath}, outFile);
}

}  // namespace hxbench
