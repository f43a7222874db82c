#pragma once
// Shared pieces of the benchmarks (not tests): clocks, the memory figures of
// this process, statements on a test database, isql-fb timed on a script,
// and the journal of a company database made large.
#include "platform/firebird/database.h"

#include <chrono>
#include <string>
#include <vector>

namespace hxbench {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since);
double Median(std::vector<double> v);
// True when both files can be read and hold the same bytes.
bool SameFileBytes(const std::string& a, const std::string& b);

// A "VmHWM:"-style figure of /proc/self/status in kB, -1 when missing.
long StatusKb(const char* key);
// Starts a new peak of the resident set (Linux 4.0 and later).
void ResetPeakMemory();

// One statement in a transaction of its own, committed.
void Exec(platform::fb::Database& db, const std::string& sql, bool paramCheck = true);

// Fills an empty company database with its company row ('BENCH') and rows
// journal rows of one line each (up to 2,097,152), committed.
void FillPlainJournal(platform::fb::Database& db, int rows);

// Runs the command (argv[0] found on PATH), output to outFile; the seconds it
// took. Ends the benchmark with a message when the command fails.
double TimeTool(const std::vector<std::string>& argv, const std::string& outFile);

// Runs isql-fb on the script text against the database, output to outFile;
// the seconds it took. Ends the benchmark with a message when isql-fb fails.
double TimeIsql(const std::string& scriptFile, const std::string& scriptText, const std::string& outFile,
                const std::string& dbPath);

// The journal of a tax benchmark: every tax code of the category table, 52
// accounts over the refund groups, entries of two rows (SIWAKE and SIWAKE2)
// over the year from 2020-04-01 with rate keys 0 .. 4, a few deleted, some linked.
struct TaxJournalOptions {
    // Import goods keep the current rates (at 3 % or 5 % they refuse the export).
    bool importsAtCurrentRate = false;
    // Net amounts carry half a yen.
    bool halfYenAmounts = false;
};
void PopulateTaxJournal(platform::fb::Database& db, int entries, const TaxJournalOptions& options);

}  // namespace hxbench
