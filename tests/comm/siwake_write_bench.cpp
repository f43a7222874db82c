// Benchmark of the journal writer, not a test: 10,000 entries (or the count
// given) written through TSiwakeWrite.PutSiwake into a demo company, and, in
// the same run, the same entries as EXECUTE PROCEDURE SP_SIWAKE_INS
// statements of one script run by isql-fb on a copy of the same database.
// Prints entries per second of both and their ratio.
//
//   scripts/bench-siwake-write [entries]
#include "comm/exchange/siwake_write.h"
#include "db/common/accrecord.h"
#include "db/common/string_utils.h"
#include "db/data_module.h"
#include "platform/datetime.h"
#include "platform/firebird/database.h"
#include "platform/firebird/query.h"
#include "platform/process.h"
#include "tools/demo_data.h"
#include "tools/schema_tool.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
// The steady clock never runs backwards, so a change of the system time during a run cannot
// distort the result.
double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

struct Account {
    std::string user;
};

// Reads up to 20 user codes in a transaction of its own, finished before the timed work begins.
// The list can be empty, and the caller must check that, because EntryFor divides by its size.
std::vector<Account> Accounts()
{
    std::vector<Account> out;
    platform::fb::Transaction tr(&DM->IBDatabaseDAT);
    tr.StartTransaction();
    platform::fb::Query q(&DM->IBDatabaseDAT, &tr);
    q.SQL.Add("SELECT FIRST 20 USERCODE FROM KAMOKUMST WHERE USERCODE <> '' ORDER BY KCODE");
    for (q.ExecQuery(); !q.Eof(); q.Next()) out.push_back({q.Fields(0).AsString()});
    q.Close();
    tr.Commit();
    return out;
}

// Entry i: two accounts of the chart, a date of the fiscal year, an amount.
TSWKREC EntryFor(TSiwakeWrite& w, const std::vector<Account>& accounts, int i, TDateTime kishu)
{
    TSWKREC r;
    // The offset runs from 0 to 359 days, so with a start of 2019-04-01 the last date is
    // 2020-03-25, still inside the year.
    w.InitSiwakeRec(r, 0, kishu + (i % 360));
    // Steps by 30 days, not by calendar month, and skips a number after every 90 days: day 89
    // gives 1+2+0 = 3, day 90 gives 1+3+1 = 5, and day 359 gives 15. The values 4, 8 and 12 do not
    // occur.
    r.MNUM = 1 + (i % 360) / 30 + (i % 360) / 90;
    r.L_KCODE = accounts[static_cast<std::size_t>(i) % accounts.size()].user;
    // The two indices differ by 6i+3, which is odd. With an even number of accounts, such as the
    // full 20, the two sides therefore never use the same one.
    r.R_KCODE = accounts[static_cast<std::size_t>(i * 7 + 3) % accounts.size()].user;
    // Amounts run from 1000 to 9999 yen and are the same on both sides, so each entry balances.
    r.KINGAKU = r.L_NUK = r.R_NUK = Currency::FromYen(1000 + i % 9000);
    r.TEKTEXT = "ベンチ摘要 " + std::to_string(i);
    return r;
}

// Makes an SQL literal by doubling each quote inside it: O'N becomes 'O''N'.
std::string Sql(const std::string& s)
{
    std::string out = "'";
    for (char c : s) out += c == '\'' ? std::string("''") : std::string(1, c);
    return out + "'";
}

// The arguments are positional, so their order must match the parameters of the procedure. The
// operator code comes from the SystemDef global, which has to be set before the script is written.
std::string ExecuteLine(const TSWKREC& r)
{
    auto m = [](Currency c) { return FormatText("%.4f", c.ToDouble()); };
    auto n = [](int v) { return std::to_string(v); };
    std::string s = "EXECUTE PROCEDURE SP_SIWAKE_INS(" + Sql(platform::FormatDateTime("yyyy-mm-dd", r.HIZUKE)) + "," +
                    n(r.MNUM) + "," + n(r.KESSAN) + "," + n(r.SDAYNUM) + "," + n(r.MDAYNUM) + "," + n(r.DNUM) + "," +
                    n(r.SNUM) + "," + Sql(r.SCODE) + ",";
    // Both sides have the same run of fields, L first and then R, so one loop body keeps the two
    // in step.
    for (int side = 0; side < 2; ++side) {
        const bool d = side == 0;
        s += Sql(d ? r.L_KGROUP : r.R_KGROUP) + "," + Sql(d ? r.L_KCODE : r.R_KCODE) + "," +
             Sql(d ? r.L_HCODE : r.R_HCODE) + "," + Sql(d ? r.L_BCODE : r.R_BCODE) + "," +
             Sql(d ? r.L_KNAME : r.R_KNAME) + "," + Sql(d ? r.L_HNAME : r.R_HNAME) + "," +
             Sql(d ? r.L_BNAME : r.R_BNAME) + "," + n(d ? r.L_TAXCODE : r.R_TAXCODE) + "," +
             n(d ? r.L_TAXUH : r.R_TAXUH) + "," + n(d ? r.L_TAXDC : r.R_TAXDC) + "," + m(d ? r.L_NUK : r.R_NUK) +
             "," + m(d ? r.L_ZEI : r.R_ZEI) + "," + m(d ? r.L_RIT : r.R_RIT) + "," + n(d ? r.L_SIKIN : r.R_SIKIN) +
             ",";
    }
    s += m(r.KINGAKU) + "," + m(r.ZEIGAKU) + "," + n(r.ZEIRITUNO) + "," + n(r.AUTCALCU) + "," + n(r.TAXCALCU) + "," +
         n(r.OLDRATE) + "," + n(r.TEKCODE) + "," + Sql(r.TEKTEXT) + "," + n(r.TORCODE) + "," + Sql(r.TORTEXT) + "," +
         n(r.FUSEN1) + "," + n(r.FUSEN2) + "," + n(r.FUSEN3) + "," + n(r.FUSEN4) + "," + n(r.FUSEN5) + ",NULL," +
         Sql(r.COMMENT) + "," + Sql(r.AO_COMMENT) + "," + Sql(r.LINKKEY) + "," + n(r.LINKKUB) + "," + n(r.LINKREC) +
         "," + n(r.LOCALFLG) + "," + n(r.RESERVE1) + "," + n(r.RESERVE2) + "," + n(SystemDef.OpCode) + ");\n";
    return s;
}

}  // namespace

int main(int argc, char** argv)
{
    const int entries = argc > 1 ? std::atoi(argv[1]) : 10000;
    // The process id in the name keeps runs at the same time out of each other's files.
    const std::string dir =
        (std::filesystem::temp_directory_path() / ("hx-swkbench-" + std::to_string(getpid()))).string();
    std::filesystem::create_directories(dir);
    schematool::DemoOptions options;
    options.appDataDir = dir + "/appdata";
    const schematool::DemoRoot demo = schematool::CreateDemoRoot(options);
    const std::string source = demo.companies.at(0).folder + "/hxacc.fdb";
    const std::string ours = dir + "/ours.fdb", theirs = dir + "/isql.fdb";
    // Two copies of one source let both writers start from the same contents, with neither seeing
    // the rows of the other.
    std::filesystem::copy_file(source, ours);
    std::filesystem::copy_file(source, theirs);
    // Both copies get the same write setting; changing only one would make the ratio meaningless.
    schematool::SetForcedWrites(ours, false);
    schematool::SetForcedWrites(theirs, false);

    ResetAccRecordGlobals();
    // These values are set after the reset, which would otherwise be free to overwrite them, and
    // before any entry is built.
    AccInf.DataVerMajor = 12;
    SystemDef.OpCode = 100010001;
    CreateDataModule();
    DM->IBDatabaseDAT.DatabaseName = ours;
    DM->IBDatabaseDAT.Params = {"user_name=SYSDBA", "lc_ctype=SJIS_0208"};
    DM->IBDatabaseDAT.Open();
    const auto accounts = Accounts();
    if (accounts.empty()) {
        std::fprintf(stderr, "the demo company has no accounts\n");
        return 1;
    }
    const TDateTime kishu = platform::EncodeDate(2019, 4, 1);

    // The script first, from the same records.
    {
        // This writer only fills in records, so it gets no transaction. The end of the block
        // closes the script file, which flushes it before isql-fb reads it.
        TSiwakeWrite w;
        std::ofstream script(dir + "/ins.sql", std::ios::binary);
        for (int i = 0; i < entries; ++i) script << ExecuteLine(EntryFor(w, accounts, i, kishu));
        script << "COMMIT;\n";
    }

    platform::fb::Transaction tr(&DM->IBDatabaseDAT);
    double ourSeconds = 0;
    {
        TSiwakeWrite w;
        w.SetTransaction(&tr);
        tr.StartTransaction();
        // The clock starts after the transaction has begun but runs until the commit is done.
        // Building each record is included in the time.
        const auto t0 = Clock::now();
        for (int i = 0; i < entries; ++i) {
            TSWKREC r = EntryFor(w, accounts, i, kishu);
            w.PutSiwake(r);
        }
        tr.Commit();
        ourSeconds = Seconds(t0);
    }
    DM->IBDatabaseDAT.Close();

    platform::ProcessOptions opts;
    opts.stdoutFile = dir + "/isql.out";
    opts.mergeStderr = true;
    // This span also covers starting the process, connecting and parsing the script, not just the
    // inserts.
    const auto t0 = Clock::now();
    // With -bail the run stops at the first failing statement, so an error reaches the exit code
    // check instead of giving a time for a partial load. The character set is that of the script's
    // text, not of the connection used above.
    const auto r = platform::RunProcess(
        {"isql-fb", "-q", "-bail", "-ch", "UTF8", "-user", "SYSDBA", "-i", dir + "/ins.sql", theirs}, opts);
    const double isqlSeconds = Seconds(t0);
    // A failed start and a failing script are both caught here. The work directory is left in
    // place on this path, so the output file named in the message can be read.
    if (!r.started || r.exitCode != 0) {
        std::fprintf(stderr, "isql-fb failed (%s, exit %d); see %s\n", r.errorText.c_str(), r.exitCode,
                     opts.stdoutFile.c_str());
        return 1;
    }
    std::printf("entries                                  %d\n", entries);
    std::printf("TSiwakeWrite.PutSiwake                   %.3f s, %.0f entries/s\n", ourSeconds, entries / ourSeconds);
    std::printf("isql-fb EXECUTE PROCEDURE SP_SIWAKE_INS  %.3f s, %.0f entries/s\n", isqlSeconds, entries / isqlSeconds);
    // The entry count cancels out, which turns the ratio of the rates into isql time over
    // PutSiwake time. Above 1 means PutSiwake was faster: 4 s against 2 s gives 2.00.
    std::printf("ratio PutSiwake / isql (entries/s)       %.2f\n", isqlSeconds / ourSeconds);
    FreeDataModule();
    std::filesystem::remove_all(dir);
    return 0;
}
